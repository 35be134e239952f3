// The value manipulators in the program's window: Inset Scale on a grid face
// and Slide on a cylinder loop, started by their commands, driven by pointer
// motion without a button, ended by Return and undone and redone exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "InterfaceQt/QTZ_GLWidget.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/CommandNames.h"
#include "scene/options/OptionVariables.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::DataFolderSandbox;
using zarn::test::MeshSnapshot;
using zarn::test::ModalScript;
using zarn::test::ProgramWindow;

// The program with one primitive made by its command.
struct PrimitiveInWindow {
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene& scene = *program.scene();
    SceneToolManager& tools = *scene.toolManager;
    Shape* shape = nullptr;

    explicit PrimitiveInWindow(int comID)
    {
        program.window->resize(1000, 800);
        QCoreApplication::processEvents();
        run(comID);
        if (scene.objectManager->modelShapes.count == 1)
            shape = scene.objectManager->modelShapes[0];
    }

    void run(int comID, int phase = CommandPhase::Menu)
    {
        program.window->zarnWindow->executeCommand(comID, "", phase, 0, 0);
        QCoreApplication::processEvents();
    }
    void run(const char* name) { run(comIDFromName(name)); }
    Viewport* viewport() { return scene.displayManager->currentLayout->activeViewport; }
    Point3D pivot() { return *tools.transformSet->pivot; }
    int pivotX() { return int(std::lround(viewport()->project(pivot()).x)); }
    int pivotY() { return scene.displayManager->viewHeight - int(std::lround(viewport()->project(pivot()).y)); }
    void hover(int x, int y)
    {
        program.view()->doneCurrent();
        program.mouseEvent(QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton);
    }
    bool active(Tool* tool) { return tools.activeTools.indexOf(tool) >= 0; }
    // Moves the pointer without a button from the pivot by dx pixels; the
    // world length of the motion at the pivot's depth.
    float moveRight(int dx)
    {
        program.viewImage();
        const int x = pivotX(), y = pivotY();
        const float length = viewport()->worldLengthOfPixels(dx, pivot());
        hover(x, y);
        for (int step = 1; step <= 4; ++step)
            hover(x + dx * step / 4, y);
        return length;
    }
    // Return ends the tool; Undo three times gives the mesh back, Redo three
    // times the mesh as it was at the end.
    void endUndoRedo(Tool* tool, const MeshSnapshot& before)
    {
        const MeshSnapshot after(*shape);
        program.key(Qt::Key_Return);
        EXPECT_FALSE(active(tool));
        for (int i = 0; i < 3; ++i)
            run("Undo");
        EXPECT_TRUE(before.matches(*shape));
        for (int i = 0; i < 3; ++i)
            run("Redo");
        EXPECT_TRUE(after.matches(*shape));
    }
};

double distance(const Point3D& a, const Point3D& b) { return length(a - b); }

TEST(ValueManipulatorWindow, InsetScaleFollowsThePointerAndUndoesExactly)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    PrimitiveInWindow f(ComID::Grid);
    ASSERT_TRUE(f.program.exposed);
    ASSERT_NE(f.shape, nullptr);
    // the face nearest the grid's centre, seen along its normal
    Point3D centre;
    for (int32_t i = 0; i < f.shape->vertices.count; ++i)
        centre = centre + *f.shape->vertices[i] * (1.0f / float(f.shape->vertices.count));
    Face* face = f.shape->faces[0];
    for (int32_t i = 0; i < f.shape->faces.count; ++i)
        if (distance(f.shape->faces[i]->centroid(), centre) < distance(face->centroid(), centre))
            face = f.shape->faces[i];
    ASSERT_EQ(face->corners.count, 4);
    const Point3D n = face->normal;
    f.run(std::fabs(n.y) > 0.9f   ? "Top Orthographic View"
          : std::fabs(n.z) > 0.9f ? "Front Orthographic View"
                                  : "Right Orthographic View");
    f.scene.selectionManager->setSelectionMode(SelectionMode::Face);
    f.scene.selectionManager->setSelection(zarn::test::arrayOf<Geometry*>({face}));

    const MeshSnapshot before(*f.shape);
    Point3D start[4];
    for (int c = 0; c < 4; ++c)
        start[c] = *face->corners[c].vertex;
    // as while the command's key is held: a menu run ends the following
    f.run(ComID::InsetScale, CommandPhase::Press);
    ASSERT_TRUE(f.active(f.tools.insetManipulator));
    const float travel = f.moveRight(40);
    EXPECT_NEAR(f.tools.transformSet->amount, travel, 1e-3f);
    // each right-angled corner out along its diagonal: (default + travel) x sqrt 2
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(distance(*face->corners[c].vertex, start[c]), (toolDefaults.insetAmount + travel) * std::sqrt(2.0),
                    1e-3)
            << c;
    f.endUndoRedo(f.tools.insetManipulator, before);
}

TEST(ValueManipulatorWindow, SlideOnACylinderLoopFollowsThePointerAndUndoesExactly)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    PrimitiveInWindow f(ComID::Cylinder);
    ASSERT_TRUE(f.program.exposed);
    ASSERT_NE(f.shape, nullptr);
    Shape& shape = *f.shape;
    // the axis: the coordinate with the fewest distinct values; a loop at
    // a height between the lowest and highest, or the highest
    int axis = 0;
    std::map<long, int> heights[3];
    for (int32_t i = 0; i < shape.vertices.count; ++i)
        for (int k = 0; k < 3; ++k) {
            const float value = k == 0 ? shape.vertices[i]->x : k == 1 ? shape.vertices[i]->y : shape.vertices[i]->z;
            ++heights[k][std::lround(value * 1000.0f)];
        }
    for (int k = 1; k < 3; ++k)
        if (heights[k].size() < heights[axis].size())
            axis = k;
    auto along = [axis](const Point3D& p) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; };
    // the distance from the axis through the vertices' mean: cap centres lie on it
    Point3D mean;
    for (int32_t i = 0; i < shape.vertices.count; ++i)
        mean = mean + *shape.vertices[i] * (1.0f / float(shape.vertices.count));
    auto radial = [&](const Point3D& p) {
        Point3D d = p - mean;
        (axis == 0 ? d.x : axis == 1 ? d.y : d.z) = 0.0f;
        return length(d);
    };
    std::vector<long> levels;
    for (const auto& entry : heights[axis])
        levels.push_back(entry.first);
    ASSERT_GE(levels.size(), 2u);
    const long level = levels.size() > 2 ? levels[1] : levels.back();
    Array<Geometry*> loop;
    for (int32_t i = 0; i < shape.edges.count; ++i) {
        Edge* e = shape.edges[i];
        if (std::lround(along(*e->start) * 1000.0f) == level && std::lround(along(*e->end) * 1000.0f) == level &&
            e->faces.count > 0 && radial(*e->start) > 0.1 && radial(*e->end) > 0.1)
            loop.append(e);
    }
    ASSERT_GE(loop.count, 3);
    f.run(axis == 1 ? "Front Orthographic View" : "Top Orthographic View");
    f.scene.selectionManager->setSelectionMode(SelectionMode::Edge);
    f.scene.selectionManager->setSelection(loop);

    const MeshSnapshot before(shape);
    f.run(ComID::Slide, CommandPhase::Press);
    ASSERT_TRUE(f.active(f.tools.slideManipulator));
    const Point3D atDefault = *static_cast<Edge*>(loop[0])->start;
    const float travel = f.moveRight(30);
    EXPECT_NEAR(f.tools.transformSet->amount, travel, 1e-3f);
    EXPECT_GT(distance(*static_cast<Edge*>(loop[0])->start, atDefault), 0.0);
    f.endUndoRedo(f.tools.slideManipulator, before);
}

} // namespace
