// The manipulators in the program's window: the commands and keys that
// switch and end the tools, and the move and scale handles hovered, dragged,
// armed by a constraint command and drawn, all through the 3D view's events.

#include <gtest/gtest.h>

#include <cmath>

#include "InterfaceQt/QTZ_GLWidget.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/CommandNames.h"
#include "scene/OptionVariables.h"
#include "scene/SceneCommandManager.h"
#include "scene/SceneDisplayManager.h"
#include "scene/SceneObjectManager.h"
#include "scene/SceneSelectionManager.h"
#include "scene/SceneToolManager.h"
#include "scene/Viewport.h"
#include "scene/ViewportLayout.h"
#include "scene/tools/Manipulator.h"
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
using zarn::test::ProgramInView;
using zarn::test::ProgramWindow;

// The program with a cube whose top face is selected, seen in the front
// view; positions in the view's pixels (y from the bottom) and in device
// pixels from the top for the events.
struct CubeInFrontView : ProgramInView {
    Shape* cube = nullptr;
    Face* top = nullptr;

    CubeInFrontView()
    {
        run("Cube");
        run("Front Orthographic View");
        if (scene.objectManager->modelShapes.count != 1)
            return;
        cube = scene.objectManager->modelShapes[0];
        top = topFace(*cube);
        scene.selectionManager->setSelectionMode(SelectionMode::Face);
        scene.selectionManager->setSelection(arrayOf<Geometry*>({top}));
        program.viewImage();
    }

    Point3D pivot() { return *tools.transformSet->pivot; }
    // The pivot's position in device pixels from the top of the view.
    int pivotX() { return int(std::lround(viewport()->project(pivot()).x)); }
    int pivotY() { return scene.displayManager->viewHeight - int(std::lround(viewport()->project(pivot()).y)); }
    // Motion without a button, as it comes when no context is current
    // (another window painted last): picking must make the view's own.
    void hover(int x, int y)
    {
        program.view()->doneCurrent();
        program.mouseEvent(QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton);
    }
    void drag(int x, int y, int dx)
    {
        program.view()->doneCurrent();
        program.drag(x, y, x + dx, y, {Qt::LeftButton});
    }
    Vertex* corner(int c) { return top->corners[c].vertex; }
    Manipulator& manipulator(int32_t kind) { return *static_cast<Manipulator*>(tools.manipulatorOfKind(kind)); }
};

TEST(ManipulatorWindow, CommandsAndKeysSwitchAndEndTheTools)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    CubeInFrontView f;
    ASSERT_TRUE(f.program.exposed);
    ASSERT_NE(f.top, nullptr);
    SceneToolManager& tools = f.tools;

    f.run("Scale Manipulator Tool");
    EXPECT_TRUE(f.onlyTool(tools.scaleManipulator));
    EXPECT_EQ(tools.manipulatorKind, ManipulatorKind::Scale);
    f.run("No Manipulator Tool");
    EXPECT_EQ(tools.activeTools.indexOf(tools.scaleManipulator), -1);
    EXPECT_EQ(tools.activeTools.indexOf(tools.moveManipulator), -1);
    f.run("Move Manipulator Tool");
    EXPECT_TRUE(f.onlyTool(tools.moveManipulator));

    // a single tool ends on Escape and on Return; Move comes back
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        tools.startAppendPolygonTool();
        ASSERT_TRUE(f.onlyTool(tools.appendPolygonTool)) << key;
        f.program.key(key);
        EXPECT_TRUE(f.onlyTool(tools.moveManipulator)) << key;
    }
    // undoing a tool's start record ends it; redo does not start it again
    f.scene.selectionManager->setSelectionMode(SelectionMode::Edge);
    f.scene.selectionManager->setSelection(arrayOf<Geometry*>({f.top->corners[0].edge}));
    const float slide = toolDefaults.slideAmount;
    toolDefaults.slideAmount = 0.0f;
    tools.startSlide(true);
    toolDefaults.slideAmount = slide;
    ASSERT_TRUE(f.onlyTool(tools.slideManipulator));
    f.run("Undo");
    EXPECT_TRUE(f.onlyTool(tools.moveManipulator));
    f.run("Redo");
    EXPECT_TRUE(f.onlyTool(tools.moveManipulator));
}

// Each handle at its distance along +X from the pivot, in "Manipulator
// Size" pixels: the move arrow's head and the scale cube.
TEST(ManipulatorWindow, HandlesHoverDragUndoAndArmAlongX)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    struct Row {
        int32_t kind;
        float along;
    };
    const Row rows[] = {{ManipulatorKind::Move, 0.85f}, {ManipulatorKind::Scale, toolOptions.manipulatorHandleOffset}};
    for (const Row& row : rows) {
        CubeInFrontView f;
        ASSERT_TRUE(f.program.exposed);
        ASSERT_NE(f.top, nullptr);
        f.tools.setManipulatorKind(row.kind);
        Manipulator& handles = f.manipulator(row.kind);
        ASSERT_TRUE(f.onlyTool(&handles)) << row.kind;
        f.program.viewImage();
        UndoStack& stack = f.scene.commandManager->modelUndoStack;
        const int x = f.pivotX() + int(std::lround(row.along * toolOptions.manipulatorSize));
        const int y = f.pivotY();

        f.hover(x, y);
        EXPECT_EQ(handles.highlightedHandle, ManipulatorHandle::X) << row.kind;
        const SceneSelectionManager& selection = *f.scene.selectionManager;
        EXPECT_TRUE(!selection.hoverFace && !selection.hoverEdge && !selection.hoverVertex)
            << "no element hover under a handle";

        const MeshSnapshot before(*f.cube);
        Point3D start[4];
        for (int c = 0; c < 4; ++c)
            start[c] = *f.corner(c);
        const int32_t steps = stack.undoList.count;
        const float pixel = f.viewport()->worldLengthOfPixels(1, f.pivot());
        f.drag(x, y, 40);
        EXPECT_EQ(stack.undoList.count, steps + 1) << row.kind;
        bool movedAlongX = false;
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(f.corner(c)->y, start[c].y) << row.kind;
            EXPECT_EQ(f.corner(c)->z, start[c].z) << row.kind;
            movedAlongX = movedAlongX || f.corner(c)->x != start[c].x;
            if (row.kind == ManipulatorKind::Move) {
                EXPECT_NEAR(f.corner(c)->x - start[c].x, 40 * pixel, 0.01f);
            }
        }
        EXPECT_TRUE(movedAlongX) << row.kind;
        const MeshSnapshot after(*f.cube);
        f.run("Undo");
        EXPECT_TRUE(before.matches(*f.cube)) << row.kind;
        f.run("Redo");
        EXPECT_TRUE(after.matches(*f.cube)) << row.kind;

        // a click without motion: one step that changes nothing
        f.program.viewImage();
        const int x2 = f.pivotX() + int(std::lround(row.along * toolOptions.manipulatorSize));
        f.hover(x2, y);
        f.drag(x2, y, 0);
        EXPECT_EQ(stack.undoList.count, steps + 2) << row.kind;
        EXPECT_TRUE(after.matches(*f.cube)) << row.kind;

        // the X constraint arms a drag without a button, also under None,
        // until the release
        for (int32_t kind : {row.kind, int32_t(ManipulatorKind::None)}) {
            f.tools.setManipulatorKind(kind);
            const Point3D armed = *f.corner(0);
            f.run("Constrain To X Axis", CommandPhase::Press);
            f.hover(f.pivotX() + 20, y + 10);
            f.hover(f.pivotX() + 60, y + 30);
            f.program.mouseEvent(QEvent::MouseButtonRelease, f.pivotX() + 60, y + 30, Qt::LeftButton, Qt::NoButton);
            const Point3D released = *f.corner(0);
            EXPECT_NE(released.x, armed.x) << row.kind << " " << kind;
            EXPECT_EQ(released.y, armed.y) << row.kind << " " << kind;
            EXPECT_EQ(released.z, armed.z) << row.kind << " " << kind;
            f.hover(f.pivotX() + 90, y + 30);
            EXPECT_EQ(f.corner(0)->x, released.x) << "the release ended the drag";
        }
    }
}

TEST(ManipulatorWindow, HandleColoursNearThePivotAndNoneWhenHidden)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    CubeInFrontView f;
    ASSERT_TRUE(f.program.exposed);
    ASSERT_NE(f.top, nullptr);
    // a channel clearly strongest somewhere 60-76 px from the pivot along
    // a screen direction (y down)
    auto dominant = [&](const QImage& image, int dx, int dy, int channel) {
        for (int d = 60; d <= 76; ++d)
            for (int across = -3; across <= 3; ++across) {
                const QColor p = image.pixelColor(f.pivotX() + dx * d + dy * across, f.pivotY() + dy * d + dx * across);
                const int c[3] = {p.red(), p.green(), p.blue()};
                if (c[channel] > 60 && c[channel] > 2 * c[(channel + 1) % 3] && c[channel] > 2 * c[(channel + 2) % 3])
                    return true;
            }
        return false;
    };
    const QImage shown = f.program.viewImage();
    EXPECT_TRUE(dominant(shown, 1, 0, 0)) << "X red";
    EXPECT_TRUE(dominant(shown, 0, -1, 1)) << "Y green";

    f.run("Show Manipulator Toggle");
    ASSERT_FALSE(viewToggles.showManipulators);
    const QImage hidden = f.program.viewImage();
    EXPECT_FALSE(dominant(hidden, 1, 0, 0));
    EXPECT_FALSE(dominant(hidden, 0, -1, 1));
    f.run("Show Manipulator Toggle");
    EXPECT_TRUE(viewToggles.showManipulators);
}

} // namespace
