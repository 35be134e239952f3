// The manipulators and the tool manager in the program's window: the
// commands and keys that switch and end the tools, the default tool coming
// back, a menu command ending a drag, manipulator edit mode, the move and
// scale handles hovered within the pick square, dragged, armed by a
// constraint command and drawn, all through the 3D view's events.

#include <gtest/gtest.h>

#include <cmath>

#include "InterfaceQt/QTZ_GLWidget.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"
#include "core/PrefItem.h"
#include "scene/options/OptionVariables.h"
#include "scene/options/PrefGroup.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "scene/tools/Manipulator.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/qt/MenuClicks.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::arrayOf;
using zarn::test::chooseMenuRow;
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

// In manipulator edit mode a click on a hovered face moves only the pivot,
// to the face's centre; Escape with only the Move manipulator active keeps
// it and builds the frame from the selection again.
TEST(ToolManagerWindow, EditModeClickMovesOnlyThePivotAndEscapeRebuildsTheFrame)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    CubeInFrontView f;
    ASSERT_TRUE(f.program.exposed);
    ASSERT_NE(f.top, nullptr);
    TransformSet& set = *f.tools.transformSet;
    const Point3D topCentre = f.pivot();
    const Array<Vertex*> moved = set.vertices;
    const MeshSnapshot before(*f.cube);
    const int32_t steps = f.stack.undoList.count;
    Face* front = nullptr;
    for (int32_t i = 0; i < f.cube->faces.count; ++i)
        if (f.cube->faces[i]->normal.z > 0.9f)
            front = f.cube->faces[i];
    ASSERT_NE(front, nullptr);

    f.run("Manipulator Edit Mode Toggle");
    ASSERT_TRUE(manipulatorEditMode);
    const QPoint at = f.at(front->centroid());
    f.hover(at.x(), at.y());
    ASSERT_EQ(f.selection.hoverFace, front);
    f.program.mouseEvent(QEvent::MouseButtonPress, at.x(), at.y(), Qt::LeftButton, Qt::LeftButton);
    f.program.mouseEvent(QEvent::MouseButtonRelease, at.x(), at.y(), Qt::LeftButton, Qt::NoButton);
    f.program.viewImage();
    EXPECT_TRUE(zarn::test::pointNear(f.pivot(), front->centroid(), 1e-5f));
    EXPECT_TRUE(before.matches(*f.cube));
    EXPECT_EQ(f.selection.faceList.count, 1);
    EXPECT_EQ(f.selection.faceList[0], f.top);
    ASSERT_EQ(set.vertices.count, moved.count);
    for (int32_t i = 0; i < moved.count; ++i)
        EXPECT_EQ(set.vertices[i], moved[i]);
    EXPECT_EQ(f.stack.undoList.count, steps);
    f.run("Manipulator Edit Mode Toggle");
    ASSERT_FALSE(manipulatorEditMode);

    f.program.key(Qt::Key_Escape);
    EXPECT_TRUE(f.onlyTool(f.tools.moveManipulator));
    EXPECT_TRUE(zarn::test::pointNear(f.pivot(), topCentre, 1e-5f));
    EXPECT_TRUE(before.matches(*f.cube));
}

// Escape ends a single tool and brings back the persistent manipulator that
// was active before it; choosing a standard manipulator while a value
// manipulator is alone replaces it.
TEST(ToolManagerWindow, SingleToolsGiveWayToTheDefaultOrAChosenManipulator)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    CubeInFrontView f;
    ASSERT_TRUE(f.program.exposed);
    ASSERT_NE(f.top, nullptr);
    QTZ_CustomMenuBar* bar = f.program.window->menuBar;
    chooseMenuRow(bar, comIDFromName("Scale Manipulator Tool"));
    ASSERT_TRUE(f.onlyTool(f.tools.scaleManipulator));

    f.selection.setSelectionMode(SelectionMode::Edge);
    f.selection.setSelection(arrayOf<Geometry*>({f.top->corners[0].edge}));
    chooseMenuRow(bar, comIDFromName("Bevel"));
    ASSERT_TRUE(f.onlyTool(f.tools.bevelManipulator));
    f.program.key(Qt::Key_Escape);
    EXPECT_TRUE(f.onlyTool(f.tools.scaleManipulator));

    f.selection.setSelectionMode(SelectionMode::Face);
    f.selection.setSelection(arrayOf<Geometry*>({f.top}));
    chooseMenuRow(bar, comIDFromName("Inset Scale"));
    ASSERT_TRUE(f.onlyTool(f.tools.insetManipulator));
    chooseMenuRow(bar, comIDFromName("Rotate Manipulator Tool"));
    EXPECT_TRUE(f.onlyTool(f.tools.rotateManipulator));
    EXPECT_EQ(f.tools.manipulatorKind, ManipulatorKind::Rotate);
}

// A command chosen from the menu bar while a handle is held ends the drag
// first: the move made so far stays, one step, and the pointer moves
// nothing more until the button comes up.
TEST(ToolManagerWindow, AMenuCommandDuringADragReleasesItFirst)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    CubeInFrontView f;
    ASSERT_TRUE(f.program.exposed);
    ASSERT_NE(f.top, nullptr);
    const MeshSnapshot before(*f.cube);
    const int32_t steps = f.stack.undoList.count;
    const int x = f.pivotX() + int(std::lround(0.85f * toolOptions.manipulatorSize)), y = f.pivotY();
    const float start = f.corner(0)->x;
    f.hover(x, y);
    ASSERT_EQ(f.manipulator(ManipulatorKind::Move).highlightedHandle, ManipulatorHandle::X);
    f.program.mouseEvent(QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
    for (int dx = 10; dx <= 40; dx += 10)
        f.program.mouseEvent(QEvent::MouseMove, x + dx, y, Qt::NoButton, Qt::LeftButton);
    const float during = f.corner(0)->x;
    ASSERT_GT(during, start);

    chooseMenuRow(f.program.window->menuBar, comIDFromName("Show Work Grids Toggle"));
    for (int dx = 50; dx <= 90; dx += 10)
        f.program.mouseEvent(QEvent::MouseMove, x + dx, y, Qt::NoButton, Qt::LeftButton);
    f.program.mouseEvent(QEvent::MouseButtonRelease, x + 90, y, Qt::LeftButton, Qt::NoButton);
    f.run("Show Work Grids Toggle");
    EXPECT_EQ(f.corner(0)->x, during) << "the drag ended at the command";
    EXPECT_EQ(f.stack.undoList.count, steps + 1);
    f.run("Undo");
    EXPECT_TRUE(before.matches(*f.cube));
}

// The pick square is 1.2 times "Manipulator Sensitivity" wide: 3 pixels off
// the X arrow's shaft hit it and 6 do not, until the sensitivity grows. In
// manipulator edit mode every handle shows in "Manipulator Selected" and a
// drag of the arrow moves the pivot alone.
TEST(ManipulatorWindow, PickSquareFollowsTheSensitivityAndEditModeMovesThePivot)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    CubeInFrontView f;
    ASSERT_TRUE(f.program.exposed);
    ASSERT_NE(f.top, nullptr);
    Manipulator& move = f.manipulator(ManipulatorKind::Move);
    PrefItem* sensitivity =
        f.program.application()->prefGroup(ComID::GeneralSettings)->findItem("Manipulator Sensitivity");
    ASSERT_TRUE(sensitivity);
    const int32_t kept = sensitivity->intValue();
    sensitivity->setIntValue(7);
    const int shaft = f.pivotX() + int(std::lround(0.4f * toolOptions.manipulatorSize));
    struct Row {
        int sensitivity, off, handle;
    };
    const Row rows[] = {{7, 3, ManipulatorHandle::X},
                        {7, 6, ManipulatorHandle::None},
                        {12, 6, ManipulatorHandle::X},
                        {12, 9, ManipulatorHandle::None}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.sensitivity << " " << r.off);
        sensitivity->setIntValue(r.sensitivity);
        f.hover(shaft, f.pivotY() - 20);
        f.hover(shaft, f.pivotY() - r.off);
        EXPECT_EQ(move.highlightedHandle, r.handle);
    }
    sensitivity->setIntValue(kept);

    // the arrows in white rather than red and green
    auto count = [&](const QImage& image, bool (*test)(const QColor&)) {
        int n = 0;
        for (int d = 40; d <= 76; ++d)
            for (int across = -3; across <= 3; ++across) {
                n += test(image.pixelColor(f.pivotX() + d, f.pivotY() + across)) ? 1 : 0;
                n += test(image.pixelColor(f.pivotX() + across, f.pivotY() - d)) ? 1 : 0;
            }
        return n;
    };
    auto white = [](const QColor& c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; };
    auto coloured = [](const QColor& c) {
        return std::max(c.red(), c.green()) > 60 && std::max(c.red(), c.green()) > 2 * c.blue() &&
               std::abs(c.red() - c.green()) > 60;
    };
    f.hover(f.pivotX() - 200, f.pivotY() + 200);
    const QImage plain = f.program.viewImage();
    f.run("Manipulator Edit Mode Toggle");
    ASSERT_TRUE(manipulatorEditMode);
    const QImage editing = f.program.viewImage();
    EXPECT_GT(count(plain, coloured), 20);
    EXPECT_LT(count(editing, coloured), count(plain, coloured) / 4);
    EXPECT_GT(count(editing, white), count(plain, white) + 20);

    const MeshSnapshot before(*f.cube);
    const int32_t steps = f.stack.undoList.count;
    const Point3D pivot = f.pivot();
    const float pixel = f.viewport()->worldLengthOfPixels(1, pivot);
    const int x = f.pivotX() + int(std::lround(0.85f * toolOptions.manipulatorSize));
    f.hover(x, f.pivotY());
    ASSERT_EQ(move.highlightedHandle, ManipulatorHandle::X);
    f.drag(x, f.pivotY(), 40);
    EXPECT_NEAR(f.pivot().x - pivot.x, 40 * pixel, 0.02f);
    EXPECT_EQ(f.pivot().y, pivot.y);
    EXPECT_TRUE(before.matches(*f.cube)) << "the mesh stays";
    EXPECT_EQ(f.stack.undoList.count, steps + 1) << "the drag's step, of the frame's axes and unmoved vertices";
    f.run("Undo");
    EXPECT_TRUE(before.matches(*f.cube));
    f.run("Manipulator Edit Mode Toggle");
    EXPECT_FALSE(manipulatorEditMode);
}

} // namespace
