// Bevel, Orient and the multi manipulator in the program's window: started
// by their commands (the multi manipulator put in place by hand), driven by
// the pointer over the view, ended and undone in their steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "InterfaceQt/QTZ_GLWidget.h"
#include "core/ElementFlags.h"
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
#include "scene/tools/Manipulators.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::arrayOf;
using zarn::test::DataFolderSandbox;
using zarn::test::MeshSnapshot;
using zarn::test::ModalScript;
using zarn::test::ProgramWindow;

struct ProgramScene {
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene& scene = *program.scene();
    SceneToolManager& tools = *scene.toolManager;
    TransformSet& set = *scene.toolManager->transformSet;
    UndoStack& stack = scene.commandManager->modelUndoStack;

    ProgramScene()
    {
        program.window->resize(1000, 800);
        QCoreApplication::processEvents();
    }
    void run(int comID, int phase = CommandPhase::Menu)
    {
        program.window->zarnWindow->executeCommand(comID, "", phase, 0, 0);
        QCoreApplication::processEvents();
    }
    void run(const char* name) { run(comIDFromName(name)); }
    Viewport* viewport() { return scene.displayManager->currentLayout->activeViewport; }
    Point3D pivot() { return *set.pivot; }
    int pivotX() { return int(std::lround(viewport()->project(pivot()).x)); }
    int pivotY() { return scene.displayManager->viewHeight - int(std::lround(viewport()->project(pivot()).y)); }
    void hover(int x, int y)
    {
        program.view()->doneCurrent();
        program.mouseEvent(QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton);
    }
    // From (x, y) right by dx pixels in four steps; the world length of the
    // motion at the pivot's depth.
    float moveRight(int x, int y, int dx)
    {
        const float length = viewport()->worldLengthOfPixels(dx, pivot());
        for (int step = 1; step <= 4; ++step)
            hover(x + dx * step / 4, y);
        return length;
    }
    bool active(Tool* tool) { return tools.activeTools.indexOf(tool) >= 0; }
};

std::vector<Point3D> positions(const Shape& shape)
{
    std::vector<Point3D> out;
    for (int32_t i = 0; i < shape.vertices.count; ++i)
        out.push_back(*shape.vertices[i]);
    return out;
}

bool samePositions(const Shape& shape, const std::vector<Point3D>& list)
{
    if (size_t(shape.vertices.count) != list.size())
        return false;
    for (int32_t i = 0; i < shape.vertices.count; ++i)
        if (length(*shape.vertices[i] - list[size_t(i)]) != 0.0f)
            return false;
    return true;
}

// The narrowest side of the face.
float narrowestSide(const Face& face)
{
    float side = 1e9f;
    for (int32_t c = 0; c < face.corners.count; ++c)
        side =
            std::min(side, float(length(*face.corners[c].vertex - *face.corners[(c + 1) % face.corners.count].vertex)));
    return side;
}

// The face whose corners all move with the set: the bevel's new face.
Face* movingFace(const Shape& shape, const TransformSet& set)
{
    for (int32_t i = 0; i < shape.faces.count; ++i) {
        Face* f = shape.faces[i];
        bool all = f->corners.count == 4;
        for (int32_t c = 0; c < f->corners.count && all; ++c)
            all = set.vertices.indexOf(f->corners[c].vertex) >= 0;
        if (all)
            return f;
    }
    return nullptr;
}

TEST(ShapeEditManipulatorWindow, BevelWidthFollowsThePointerAndUndoesInItsSteps)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    ProgramScene f;
    ASSERT_TRUE(f.program.exposed);
    f.run("Cube");
    ASSERT_EQ(f.scene.objectManager->modelShapes.count, 1);
    Shape& cube = *f.scene.objectManager->modelShapes[0];
    f.run("Front Orthographic View");
    // the edge along the view at the cube's top right
    Edge* edge = nullptr;
    float best = -1e9f;
    for (int32_t i = 0; i < cube.edges.count; ++i) {
        Edge* e = cube.edges[i];
        const float score = e->start->x + e->start->y + e->end->x + e->end->y;
        if (std::fabs(e->start->z - e->end->z) > 0.5f && score > best) {
            best = score;
            edge = e;
        }
    }
    ASSERT_NE(edge, nullptr);
    f.scene.selectionManager->setSelectionMode(SelectionMode::Edge);
    f.scene.selectionManager->setSelection(arrayOf<Geometry*>({edge}));
    f.run("Frame Selection");

    // the selection and change marks are not part of the edit's undo
    const MeshSnapshot before(cube, ElementFlags::Selected | ElementFlags::Changed);
    const int32_t steps = f.stack.undoList.count;
    f.run(ComID::Bevel, CommandPhase::Press);
    ASSERT_TRUE(f.active(f.tools.bevelManipulator));
    const float amount = f.set.amount;
    ASSERT_GT(amount, 0.0f);
    Face* bevel = movingFace(cube, f.set);
    ASSERT_NE(bevel, nullptr);
    const float perUnit = narrowestSide(*bevel) / amount;
    const std::vector<Point3D> atDefault = positions(cube);
    // positions and the new faces' texture coordinates
    const MeshSnapshot atDefaultWhole(cube, ElementFlags::Selected | ElementFlags::Changed);

    f.program.viewImage();
    const int x = f.pivotX(), y = f.pivotY();
    f.hover(x, y);
    const float travel = f.moveRight(x, y, 30);
    EXPECT_NEAR(f.set.amount, travel, 1e-3f) << "the drag counts from the default amount";
    EXPECT_NEAR(narrowestSide(*bevel), (amount + travel) * perUnit, 1e-3f) << "the new face widens";

    // a press and drag anywhere continue
    const float widthBefore = narrowestSide(*bevel);
    const int px = x - 200, py = y + 150;
    f.program.drag(px, py, px + 20, py, {Qt::LeftButton});
    const float more = f.viewport()->worldLengthOfPixels(20, f.pivot());
    EXPECT_NEAR(narrowestSide(*bevel), widthBefore + more * perUnit, 2e-3f);
    const MeshSnapshot after(cube);

    f.program.key(Qt::Key_Return);
    EXPECT_FALSE(f.active(f.tools.bevelManipulator));
    EXPECT_EQ(f.stack.undoList.count, steps + 2);
    f.run("Undo");
    EXPECT_TRUE(samePositions(cube, atDefault)) << "back to the width before the drag";
    EXPECT_TRUE(atDefaultWhole.matches(cube)) << "with the coordinates of that width";
    f.run("Undo");
    EXPECT_TRUE(before.matches(cube)) << "the whole bevel";
    f.run("Redo");
    EXPECT_TRUE(atDefaultWhole.matches(cube));
    f.run("Redo");
    EXPECT_TRUE(after.matches(cube));
}

// A 2 x 2 column two segments high along y: the cap's four quads at y = 2.
struct Column {
    Scene* scene;
    Shape shape;
    Array<Face*> cap;

    explicit Column(Scene* s) : scene(s)
    {
        Vertex* v[3][3][3]; // [level][i along x][k along z]
        for (int level = 0; level < 3; ++level)
            for (int i = 0; i < 3; ++i)
                for (int k = 0; k < 3; ++k)
                    v[level][i][k] = shape.addVertex(float(i), float(level), float(k));
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 2; ++k) {
                cap.append(
                    shape.addFace(arrayOf<Vertex*>({v[2][i][k], v[2][i][k + 1], v[2][i + 1][k + 1], v[2][i + 1][k]})));
                shape.addFace(arrayOf<Vertex*>({v[0][i][k], v[0][i + 1][k], v[0][i + 1][k + 1], v[0][i][k + 1]}));
            }
        // the walls round the border, outward
        const int ring[8][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
        for (int level = 0; level < 2; ++level)
            for (int s = 0; s < 8; ++s) {
                const int* a = ring[s];
                const int* b = ring[(s + 1) % 8];
                shape.addFace(arrayOf<Vertex*>(
                    {v[level][a[0]][a[1]], v[level][b[0]][b[1]], v[level + 1][b[0]][b[1]], v[level + 1][a[0]][a[1]]}));
            }
        for (int32_t i = 0; i < shape.faces.count; ++i)
            shape.faces[i]->computeNormal();
        shape.resetAxis();
        scene->objectManager->addShapes(arrayOf<Shape*>({&shape}));
    }
    ~Column() { scene->objectManager->removeShapes(arrayOf<Shape*>({&shape}), false); }

    Vertex* at(float x, float y, float z)
    {
        for (int32_t i = 0; i < shape.vertices.count; ++i)
            if (length(*shape.vertices[i] - Point3D(x, y, z)) < 1e-5f)
                return shape.vertices[i];
        return nullptr;
    }
};

TEST(ShapeEditManipulatorWindow, OrientTurnsTheCapAwayFromTheRing)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    ProgramScene f;
    ASSERT_TRUE(f.program.exposed);
    Column column(&f.scene);
    f.run("Front Orthographic View");
    f.scene.selectionManager->setSelectionMode(SelectionMode::Face);
    Array<Geometry*> cap;
    for (int32_t i = 0; i < column.cap.count; ++i)
        cap.append(column.cap[i]);
    f.scene.selectionManager->setSelection(cap);
    f.run("Frame Selection");
    Vertex* centre = column.at(1.0f, 2.0f, 1.0f);
    Vertex* left = column.at(0.0f, 2.0f, 1.0f);
    Vertex* right = column.at(2.0f, 2.0f, 1.0f);
    ASSERT_TRUE(centre && left && right);

    const MeshSnapshot before(column.shape);
    const int32_t steps = f.stack.undoList.count;
    f.run(ComID::Orient, CommandPhase::Press);
    auto& orient = *static_cast<OrientManipulator*>(f.tools.orientingManipulator);
    ASSERT_TRUE(f.active(&orient));
    EXPECT_EQ(orient.ringFace.corners.count, 8) << "the loop one segment down";
    EXPECT_NEAR(length(orient.referencePoint - Point3D(1.0f, 1.0f, 1.0f)), 0.0f, 1e-5f);

    f.program.viewImage();
    const int x = f.pivotX(), y = f.pivotY();
    f.hover(x, y);
    EXPECT_TRUE(before.matches(column.shape)) << "the first step neither moves nor turns";
    const float travel = f.moveRight(x, y, 60);
    f.hover(x + 60, y); // the turn catches up with the last position
    EXPECT_NEAR(centre->x, 1.0f + travel, 1e-3f) << "the cap follows the pointer";
    EXPECT_NEAR(centre->y, 2.0f, 1e-3f);
    // the cap's across direction turned as its normal now faces from the ring
    const Point3D across = normalized(*right - *left);
    const Point3D away = normalized(*centre - orient.referencePoint);
    EXPECT_NEAR(dot(across, away), 0.0f, 1e-3f) << "the cap faces away from the ring's centre";
    EXPECT_LT(across.y, -0.05f) << "turned towards the drag";
    EXPECT_EQ(f.stack.undoList.count, steps + 2) << "the start, then one step for the drag";

    f.program.mouseEvent(QEvent::MouseButtonRelease, x + 60, y, Qt::LeftButton, Qt::NoButton);
    f.run("Undo");
    EXPECT_TRUE(before.matches(column.shape));
    f.tools.endTools();
}

// The multi manipulator, put in place of the Move manipulator (no command
// offers it): its six balls stand on a line up and to the right of the
// pivot, each ball under the pointer is the highlighted one, and a drag that
// starts on the Local Move ball moves the face along its normal while one
// that starts on the Inset Scale ball grows its border in its plane; each
// drag is undone in its steps.
TEST(MultiManipulatorWindow, BallsUpAndRightEachDrivingItsOwnPart)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    ProgramScene f;
    ASSERT_TRUE(f.program.exposed);
    f.run("Cube");
    f.run("Front Orthographic View");
    ASSERT_EQ(f.scene.objectManager->modelShapes.count, 1);
    Shape& cube = *f.scene.objectManager->modelShapes[0];
    Face* top = zarn::test::ProgramInView::topFace(cube);
    ASSERT_NE(top, nullptr);
    f.scene.selectionManager->setSelectionMode(SelectionMode::Face);
    f.scene.selectionManager->setSelection(arrayOf<Geometry*>({top}));
    auto& multi = *static_cast<MultiManipulator*>(f.tools.multiManipulator);
    f.scene.commandManager->switchToToolActivatingLast(&multi);
    ASSERT_EQ(f.tools.activeTools.count, 1);
    ASSERT_EQ(f.tools.activeTools[0], &multi);
    f.program.viewImage();

    // the balls: each further along one screen line, up and to the right
    ASSERT_EQ(multi.subPositions.count, 6);
    std::vector<QPoint> balls(6);
    QPoint pivot;
    // where the balls and the pivot show, read in the view's context
    auto place = [&] {
        f.program.view()->makeCurrent();
        for (int32_t k = 0; k < 6; ++k) {
            const Point3D w = f.viewport()->project(multi.worldPosition(multi.subPositions[k]));
            balls[size_t(k)] =
                QPoint(int(std::lround(w.x)), f.scene.displayManager->viewHeight - int(std::lround(w.y)));
        }
        pivot = QPoint(f.pivotX(), f.pivotY());
        f.program.view()->doneCurrent();
    };
    place();
    for (size_t k = 0; k < balls.size(); ++k) {
        SCOPED_TRACE(k);
        const QPoint d = balls[k] - pivot;
        EXPECT_GT(d.x(), 0);
        EXPECT_LT(d.y(), 0) << "up on screen";
        EXPECT_NEAR(std::hypot(d.x(), d.y()), (0.3 + 0.17 * double(k)) * toolOptions.manipulatorSize, 2.0);
        EXPECT_LE(std::abs(d.x() * (balls[5] - pivot).y() - d.y() * (balls[5] - pivot).x()),
                  2.0 * std::hypot((balls[5] - pivot).x(), (balls[5] - pivot).y()))
            << "on the line to the last ball";
        f.hover(balls[k].x(), balls[k].y());
        EXPECT_EQ(multi.highlightedHandle, int32_t(k));
    }

    // Local Move: the top face rises along its normal; Inset Scale: the
    // border moves in the face's plane
    struct Part {
        int32_t ball;
        bool alongNormal;
    };
    for (const Part part : {Part{0, true}, Part{3, false}}) {
        SCOPED_TRACE(part.ball);
        const std::vector<Point3D> before = positions(cube);
        std::vector<Point3D> corners;
        for (int32_t c = 0; c < top->corners.count; ++c)
            corners.push_back(*top->corners[c].vertex);
        const int32_t steps = f.stack.undoList.count;
        const QPoint at = balls[size_t(part.ball)];
        f.hover(at.x(), at.y());
        ASSERT_EQ(multi.highlightedHandle, part.ball);
        f.program.view()->doneCurrent();
        f.program.drag(at.x(), at.y(), at.x() + 40, at.y(), {Qt::LeftButton});
        f.program.viewImage();
        bool rose = false, spread = false;
        for (int32_t c = 0; c < top->corners.count; ++c) {
            const Point3D move = *top->corners[c].vertex - corners[size_t(c)];
            rose = rose || std::fabs(move.y) > 0.01f;
            spread = spread || std::fabs(move.x) + std::fabs(move.z) > 0.01f;
        }
        EXPECT_EQ(rose, part.alongNormal);
        EXPECT_EQ(spread, !part.alongNormal);
        EXPECT_GT(f.stack.undoList.count, steps);
        EXPECT_EQ(f.tools.activeTools[0], &multi) << "the multi manipulator stays";
        while (f.stack.undoList.count > steps)
            f.run("Undo");
        EXPECT_TRUE(samePositions(cube, before));
        f.program.viewImage();
        place();
    }
}

} // namespace
