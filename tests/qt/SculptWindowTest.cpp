// The sculpt brush in the program's window: strokes of every operation on a
// subdivided cube through the 3D view's mouse events, one undo step each,
// the tool's start and end, the radius and strength drag, brush keys and
// the cursor circle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "InterfaceQt/QTZ_GLWidget.h"
#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "scene/commands/CommandNames.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/ViewportLayout.h"
#include "sculpt/DisplacementTool.h"
#include "shapes/Shape.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::arrayOf;
using zarn::test::DataFolderSandbox;
using zarn::test::ModalScript;
using zarn::test::ProgramInView;
using zarn::test::ProgramWindow;

// Every position and displacement of a mesh, bit for bit.
struct LevelState {
    // Six floats per vertex in vertex order: position x, y, z, then displacement x, y, z.
    std::vector<float> values;
    // A vertex without a displacement is recorded as three zeros, so a missing displacement and a
    // zero one compare as equal. Given the shape itself, this captures the base mesh; given the
    // result of currentLevelMesh(), the displayed level.
    explicit LevelState(const InnerShape* mesh)
    {
        for (int32_t i = 0; i < mesh->vertices.count; ++i) {
            const Vertex* v = mesh->vertices[i];
            const Displacement* d = v->displacement;
            for (float x : {v->x, v->y, v->z, d ? d->x : 0.0f, d ? d->y : 0.0f, d ? d->z : 0.0f})
                values.push_back(x);
        }
    }
    // The sizes are compared first, so memcmp stays inside both buffers. The comparison is of
    // bits, with no tolerance: an undo that recomputed a position and landed one rounding step
    // away would count as a difference.
    bool operator==(const LevelState& o) const
    {
        return values.size() == o.values.size() &&
               std::memcmp(values.data(), o.values.data(), values.size() * sizeof(float)) == 0;
    }
};

// The program with a cube at subdivision level 2, selected, in the front
// view; the sculpt tool started on it.
struct SculptedCube : ProgramInView {
    // Null when the installed tool is of another type, since dynamic_cast on a pointer yields null
    // on a mismatch.
    DisplacementTool* tool = dynamic_cast<DisplacementTool*>(scene.toolManager->displacementTool);
    // Stays null when the constructor returns early, so each test asserts on it before going
    // further.
    Shape* cube = nullptr;

    // The level is the number of times Subdivide runs; 0 leaves the cube as created.
    explicit SculptedCube(int level = 2)
    {
        run("Cube");
        run("Front Orthographic View");
        if (scene.objectManager->modelShapes.count != 1)
            return;
        cube = scene.objectManager->modelShapes[0];
        scene.selectionManager->setSelectionMode(SelectionMode::Object);
        scene.selectionManager->setSelection(arrayOf<Geometry*>({cube}));
        // the cube fills most of the view's height
        viewport()->camera->orthoHalfHeight = 0.9;
        for (int i = 0; i < level; ++i)
            run("Subdivide");
        program.viewImage();
    }

    // True only when this tool is the single active one, so a second tool running beside it also
    // counts as not sculpting.
    bool sculpting() { return tools.activeTools.count == 1 && tools.activeTools[0] == tool; }
    // The bounds of the sculpted surface in device pixels from the top of
    // the view, read from the tool's picking buffer (the tool is active).
    QRect surface()
    {
        // The picks below read this buffer, so it is renewed first to match the present mesh and
        // view.
        tool->refreshPickBuffer();
        // Every fourth pixel in each direction is sampled, which keeps the scan short and leaves
        // the box up to a few pixels smaller than the surface on each side.
        const int w = scene.displayManager->viewWidth, h = scene.displayManager->viewHeight;
        QRect box;
        for (int y = 0; y < h; y += 4)
            for (int x = 0; x < w; x += 4) {
                Face* face = nullptr;
                InnerShape* mesh = nullptr;
                // The margin is zero just for the pick, so that a near miss does not widen the
                // box, and is then put back so that strokes run with the tool's own value.
                const int kept = tool->pickMargin;
                tool->pickMargin = 0;
                tool->pickFace(x, y, face, mesh);
                tool->pickMargin = kept;
                // Pick rows count from the bottom and mouse events from the top, hence the flip:
                // with h = 600, row 0 becomes 599. The box starts out null, and uniting a null
                // rectangle with another gives the other, so the first hit begins the box.
                if (face)
                    box |= QRect(x, h - 1 - y, 1, 1);
            }
        return box;
    }
    // Scans the whole view again on each call, so the point follows a changed mesh or camera. The
    // tool has to be active.
    QPoint front() { return surface().center(); }
    // The largest z of the displayed level.
    float frontZ()
    {
        // The level is looked up on each call, so the result follows Subdivide and Unsubdivide.
        const InnerShape* level = cube->currentLevelMesh();
        float z = -1e9f;
        for (int32_t i = 0; i < level->vertices.count; ++i)
            z = std::max(z, level->vertices[i]->z);
        return z;
    }
    void stroke(QPoint from, int dx, Qt::MouseButton button = Qt::LeftButton,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Picking may have left the widget's GL context current; it is released before events
        // reach the view.
        program.view()->doneCurrent();
        program.drag(from.x(), from.y(), from.x() + dx, from.y(), {button}, modifiers);
    }
    // The summed displacement of the displayed level.
    Point3D displacementSum()
    {
        // Opposite displacements cancel in the sum, so it tells the overall direction of a stroke
        // and not how much was moved.
        Point3D sum;
        const InnerShape* level = cube->currentLevelMesh();
        for (int32_t i = 0; i < level->vertices.count; ++i)
            if (const Displacement* d = level->vertices[i]->displacement)
                sum = sum + Point3D(d->x, d->y, d->z);
        return sum;
    }
    // Refers to the brush that is current at the time of the call; a reference kept by a caller
    // stays with that brush after the tool changes to another.
    BrushSettings& brush() { return *tool->currentBrush(); }
};

// Has to be asked before a SculptedCube is constructed, because the fixture opens the program's
// window.
bool skipWithoutWindow() { return !zarn::test::haveWidgetApplication(); }

TEST(SculptWindow, EveryOperationSculptsTheLevelAndUndoesAsOneStep)
{
    if (skipWithoutWindow())
        GTEST_SKIP() << "no widget application";
    SculptedCube f;
    ASSERT_NE(f.cube, nullptr);
    ASSERT_NE(f.tool, nullptr) << "the sculpt layer's tool is installed";
    f.run("Paint Displacement");
    ASSERT_TRUE(f.sculpting());
    f.brush().radiusType = BrushRadiusType::Screen;
    f.brush().screenRadius = 60.0f;
    f.brush().strength = 1.0f;

    struct Case {
        const char* name;
        int32_t operation;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        int zSign; // sign of the summed z displacement, 0: any change
    };
    const Case cases[] = {
        {"push", BrushOperation::PushPull, Qt::LeftButton, Qt::NoModifier, +1},
        {"pull", BrushOperation::PushPull, Qt::RightButton, Qt::NoModifier, -1},
        {"smooth", BrushOperation::SmoothNoise, Qt::LeftButton, Qt::NoModifier, 0},
        {"noise", BrushOperation::SmoothNoise, Qt::RightButton, Qt::NoModifier, 0},
        {"pinch", BrushOperation::PinchInflate, Qt::LeftButton, Qt::NoModifier, 0},
        {"smudge", BrushOperation::Smudge, Qt::LeftButton, Qt::NoModifier, 0},
        {"flatten", BrushOperation::Flatten, Qt::LeftButton, Qt::NoModifier, 0},
        {"move", BrushOperation::Move, Qt::LeftButton, Qt::NoModifier, 0},
        {"shift smooths a push brush", BrushOperation::PushPull, Qt::LeftButton, Qt::ShiftModifier, 0},
    };
    // Measured once, before the first stroke, so all cases run along the same line of the view
    // although the surface changes between them.
    const QRect surface = f.surface();
    ASSERT_GT(surface.width(), 100);
    // Starts a quarter of the width in and runs for half of it: a surface from x = 100 and 400
    // wide gives a stroke from 200 to 400, well clear of both edges. The start is a tenth of the
    // height above the centre, as y grows downwards.
    const QPoint start(surface.left() + surface.width() / 4, surface.center().y() - surface.height() / 10);
    const int across = surface.width() / 2;
    for (const Case& c : cases) {
        // a bump to smooth, pinch, flatten or smudge
        f.brush().operation = BrushOperation::PushPull;
        f.tool->setCurrentBrush(&f.brush());
        f.stroke(start, across);
        f.brush().operation = c.operation;
        f.tool->setCurrentBrush(&f.brush());

        InnerShape* level = f.cube->currentLevelMesh();
        // Both states are taken after the bump stroke, so the checks below measure the case's own
        // stroke alone.
        const LevelState base(f.cube), before(level);
        const Point3D sumBefore = f.displacementSum();
        // Counted after the bump, which is a step of its own.
        const int32_t steps = f.scene.commandManager->modelUndoStack.changeCount;
        f.stroke(start, across, c.button, c.modifiers);
        const LevelState after(level);
        EXPECT_FALSE(after == before) << c.name;
        // On a subdivided shape the stroke may write to the displayed level only.
        EXPECT_TRUE(LevelState(f.cube) == base) << c.name << ": the base keeps its shape";
        // The change is compared, not the total, because each case ends with its stroke redone and
        // the displacements of earlier cases remain in the sum.
        const float dz = f.displacementSum().z - sumBefore.z;
        // Multiplying by the sign lets one check serve both directions: a pull with dz = -0.3
        // gives -0.3 * -1 = 0.3, which is above zero.
        if (c.zSign != 0) {
            EXPECT_GT(dz * float(c.zSign), 0.0f) << c.name;
        }
        // The press, the moves and the release together have to record a single step.
        EXPECT_EQ(f.scene.commandManager->modelUndoStack.changeCount, steps + 1) << c.name;

        // Takes back the case's stroke but not the bump. The level pointer from before is used
        // again, so undo and redo must restore values in the same mesh object.
        f.run("Undo");
        EXPECT_TRUE(LevelState(level) == before) << c.name;
        f.run("Redo");
        EXPECT_TRUE(LevelState(level) == after) << c.name;
    }

    // the right button with a modifier does nothing
    const LevelState still(f.cube->currentLevelMesh());
    f.stroke(start, across, Qt::RightButton, Qt::ControlModifier);
    EXPECT_TRUE(LevelState(f.cube->currentLevelMesh()) == still);
}

// With no subdivision the displayed level is the shape itself, so the stroke moves its own
// vertices.
TEST(SculptWindow, AnUnsubdividedShapeStrokeRestoresPositions)
{
    if (skipWithoutWindow())
        GTEST_SKIP() << "no widget application";
    SculptedCube f(0);
    ASSERT_NE(f.cube, nullptr);
    f.run("Paint Displacement");
    ASSERT_TRUE(f.sculpting());
    // The unsubdivided cube has its vertices at the corners, far from the middle of the face where
    // the stroke runs, so the brush must be wide enough to reach them.
    f.brush().screenRadius = 300.0f;
    f.brush().strength = 1.0f;
    const LevelState before(f.cube);
    f.stroke(f.front(), 40);
    const LevelState after(f.cube);
    EXPECT_FALSE(after == before);
    f.run("Undo");
    EXPECT_TRUE(LevelState(f.cube) == before);
    f.run("Redo");
    EXPECT_TRUE(LevelState(f.cube) == after);
}

TEST(SculptWindow, StartAndEndOfTheTool)
{
    if (skipWithoutWindow())
        GTEST_SKIP() << "no widget application";
    SculptedCube f;
    ASSERT_NE(f.cube, nullptr);
    UndoStack& stack = f.scene.commandManager->modelUndoStack;

    // only locked shapes: the tool ends at once with nothing recorded
    f.cube->display |= DisplayFlags::Locked;
    int32_t steps = stack.undoList.count;
    f.run("Paint Displacement");
    EXPECT_FALSE(f.sculpting());
    EXPECT_EQ(stack.undoList.count, steps);
    // The complement is computed as int, and the cast brings it back to 16 bits before the mask is
    // applied.
    f.cube->display &= uint16_t(~DisplayFlags::Locked);

    // a selection limits the shapes
    f.run("Cube");
    ASSERT_EQ(f.scene.objectManager->modelShapes.count, 2);
    f.scene.selectionManager->setSelectionMode(SelectionMode::Object);
    // Leaves the second cube unselected, so the tool should take one shape of the two.
    f.scene.selectionManager->setSelection(arrayOf<Geometry*>({f.cube}));
    f.run("Paint Displacement");
    ASSERT_TRUE(f.sculpting());
    EXPECT_EQ(f.tool->sculptShapes.count, 1);
    EXPECT_EQ(f.tool->sculptShapes[0], f.cube);
    // The tool works in face mode, which is why each way out below has to bring the earlier mode
    // back.
    EXPECT_EQ(f.scene.selectionManager->mode, SelectionMode::Face);

    // each way out ends the tool and brings the mode back
    struct Exit {
        const char* name;
        std::function<void()> leave;
    };
    const Exit exits[] = {
        {"command again", [&] { f.run("Paint Displacement"); }},
        {"Escape", [&] { f.program.key(Qt::Key_Escape); }},
        {"selection mode", [&] { f.run("Vertex Selection Mode"); }},
        {"undo past the start", [&] { f.run("Undo"); }},
    };
    for (const Exit& exit : exits) {
        // A known mode to return to. On the first pass the tool may still be running from the
        // check above, and running its command then would end it, so the command is sent only when
        // the tool is not active.
        f.scene.selectionManager->setSelectionMode(SelectionMode::Object);
        if (!f.sculpting())
            f.run("Paint Displacement");
        ASSERT_TRUE(f.sculpting()) << exit.name;
        exit.leave();
        EXPECT_FALSE(f.sculpting()) << exit.name;
        // Picks out "selection mode", the one name here that begins with a small s: its command
        // asks for vertex mode, and that request wins over the restored object mode. Another entry
        // starting with s would be expected to end in vertex mode too.
        const int32_t expected = exit.name[0] == 's' ? SelectionMode::Vertex : SelectionMode::Object;
        EXPECT_EQ(f.scene.selectionManager->mode, expected) << exit.name;
    }
}

TEST(SculptWindow, OffTheSurfaceOrbitsAndSubdivideSculptsTheNewLevel)
{
    if (skipWithoutWindow())
        GTEST_SKIP() << "no widget application";
    SculptedCube f;
    ASSERT_NE(f.cube, nullptr);
    // the top of the unsculpted level 3, which lies below level 2's; then
    // back to level 2 with no level above it
    f.run("Subdivide");
    // Needed later as the reference height, since refining rounds the cube off and lowers its
    // front even without a stroke.
    const float flat3 = f.frontZ();
    f.run("Unsubdivide");
    f.run("Clear Higher Subdivision");
    // The list counts the base as well: base, level 1 and level 2 make 3. A level 3 left in place
    // would make 4, and the later Subdivide could then show it instead of building a new one.
    ASSERT_EQ(f.cube->subdivision.levels.count, 3);
    f.run("Paint Displacement");
    ASSERT_TRUE(f.sculpting());
    f.brush().screenRadius = 60.0f;
    f.brush().strength = 1.0f;
    const float flat = f.frontZ();
    f.stroke(f.front(), 40);
    const float raised = f.frontZ();
    ASSERT_GT(raised, flat);
    // Copied before the press below, so the orbit is compared with the centre that the stroke
    // left.
    const Point3D centre = f.tool->brushCentre;

    // a left press off the surface orbits about the brush centre
    f.program.view()->doneCurrent();
    // A corner of the view, outside the cube's outline.
    f.program.mouseEvent(QEvent::MouseButtonPress, 5, 5, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(f.scene.displayManager->navigationState, NavigationState::Orbit);
    EXPECT_FLOAT_EQ(f.scene.displayManager->orbitCentre.z, centre.z);
    // Ends the orbit before the next command runs.
    f.program.mouseEvent(QEvent::MouseButtonRelease, 5, 5, Qt::LeftButton, Qt::NoButton);

    // Subdivide while sculpting: the next stroke lands on level 3
    InnerShape* level2 = f.cube->currentLevelMesh();
    f.run("Subdivide");
    ASSERT_TRUE(f.sculpting());
    InnerShape* level3 = f.cube->currentLevelMesh();
    ASSERT_NE(level3, level2);
    // the new level is refined from the sculpted one: the stroke shows there,
    // smoothed
    EXPECT_GT(f.frontZ(), flat3 + 0.5f * (raised - flat));
    const LevelState before(level3);
    f.stroke(f.front() + QPoint(0, 30), 40);
    EXPECT_FALSE(LevelState(level3) == before);
    EXPECT_EQ(f.tool->currentMesh, level3);
}

TEST(SculptWindow, MiddleDragKeysAndCursor)
{
    if (skipWithoutWindow())
        GTEST_SKIP() << "no widget application";
    SculptedCube f;
    ASSERT_NE(f.cube, nullptr);
    f.run("Paint Displacement");
    ASSERT_TRUE(f.sculpting());
    // Stays with this first brush throughout, also while the key below makes another one current.
    BrushSettings& brush = f.brush();
    brush.radiusType = BrushRadiusType::Screen;
    const QPoint at = f.front();

    // horizontal: the radius; vertical: the strength
    struct Case {
        int dx, dy; // device pixels, y down
        float startRadius, startStrength;
        float radius, strength;
    };
    // The radius follows the drag pixel for pixel and is held within 1 to 499: 100 + 30 = 130, 100
    // + 600 stops at 499, 100 - 300 stops at 1. Dragging up raises the strength, which may pass 1;
    // dragging down stops it at 0. In the last case the 10 pixels of vertical movement leave the
    // strength alone.
    const Case cases[] = {
        {30, 0, 100.0f, 0.5f, 130.0f, 0.5f},
        {600, 0, 100.0f, 0.5f, 499.0f, 0.5f},
        {-300, 0, 100.0f, 0.5f, 1.0f, 0.5f},
        {0, -100, 100.0f, 0.5f, 100.0f, 1.1467f},
        {0, 300, 100.0f, 0.5f, 100.0f, 0.0f},
        // the axis stays with the larger excursion
        {30, -10, 100.0f, 0.5f, 130.0f, 0.5f},
    };
    for (const Case& c : cases) {
        // Both values are set again for each case, so no drag builds on the one before.
        brush.screenRadius = c.startRadius;
        brush.strength = c.startStrength;
        f.program.view()->doneCurrent();
        f.program.drag(at.x(), at.y(), at.x() + c.dx, at.y() + c.dy, {Qt::MiddleButton});
        EXPECT_FLOAT_EQ(brush.screenRadius, c.radius) << c.dx << "," << c.dy;
        // The expected strength is written with four decimals, so it is compared with a tolerance.
        EXPECT_NEAR(brush.strength, c.strength, 1e-4) << c.dx << "," << c.dy;
    }

    // a brush key tapped keeps its brush; held until repeat it returns
    auto* keyed = new BrushSettings();
    keyed->shortcutKey = Qt::Key_K;
    f.tool->addBrush(keyed);
    BrushSettings* first = &brush;
    f.program.key(Qt::Key_K);
    EXPECT_EQ(f.tool->current, keyed);
    // Back to the first brush, so that the held key starts from a different brush than its own.
    f.tool->setCurrentBrush(first);
    // Sent one by one, because the outcome depends on the repeat arriving between press and
    // release. The last argument of the second event marks it as an auto-repeat. sendEvent
    // delivers at once and takes no ownership, so events on the stack will do.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "k");
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "k", true);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_K, Qt::NoModifier, "k");
    QCoreApplication::sendEvent(f.program.view(), &press);
    EXPECT_EQ(f.tool->current, keyed);
    QCoreApplication::sendEvent(f.program.view(), &repeat);
    QCoreApplication::sendEvent(f.program.view(), &release);
    EXPECT_EQ(f.tool->current, first);

    // the cursor circle: red over the surface, faint off it, at most 500 px
    brush.screenRadius = 40.0f;
    f.program.view()->doneCurrent();
    // No button is held, so this is a hover and starts no stroke.
    f.program.mouseEvent(QEvent::MouseMove, at.x(), at.y(), Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(f.tool->overSurface);
    const QImage over = f.program.viewImage();
    // A square of 90 pixels about the pointer holds the circle of radius 40 with 5 pixels to spare
    // on each side.
    const QRect ring(at.x() - 45, at.y() - 45, 90, 90);
    const int reddish = zarn::test::countPixelsNear(over, ring, QColor(220, 60, 60), 70);
    f.program.mouseEvent(QEvent::MouseMove, 20, 20, Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(f.tool->overSurface);
    brush.screenRadius = 2000.0f;
    // One pixel away from the last position: the radius was written straight to the brush, and
    // this move lets the tool work out its circle again.
    f.program.mouseEvent(QEvent::MouseMove, 20, 21, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(f.tool->cursorRadius, 500);
    EXPECT_GT(reddish, 0) << "a red ring over the surface";
}

TEST(SculptWindow, FastModeShowsTheStrokeBeforeTheRelease)
{
    if (skipWithoutWindow())
        GTEST_SKIP() << "no widget application";
    SculptedCube f;
    ASSERT_NE(f.cube, nullptr);
    f.run("Fast Shade Mode");
    f.run("Paint Displacement");
    ASSERT_TRUE(f.sculpting());
    // The stroke has to start from valid fast arrays, or a full rebuild could hide a missing
    // update during the drag.
    ASSERT_TRUE(f.cube->fastArraysCurrent());
    f.brush().screenRadius = 80.0f;
    f.brush().strength = 1.0f;
    const QPoint at = f.front();
    // the pointer where the stroke will stop, so that the cursor stands
    // in the same place in both frames
    f.program.view()->doneCurrent();
    f.program.mouseEvent(QEvent::MouseMove, at.x() + 40, at.y(), Qt::NoButton, Qt::NoButton);
    const QImage before = f.program.viewImage();
    // The events are sent singly because stroke() would include the release, and the picture has
    // to be taken before it.
    f.program.mouseEvent(QEvent::MouseButtonPress, at.x(), at.y(), Qt::LeftButton, Qt::LeftButton);
    // Ten moves of 4 pixels end at at.x() + 40, where the pointer stood for the first picture.
    for (int i = 1; i <= 10; ++i)
        f.program.mouseEvent(QEvent::MouseMove, at.x() + 4 * i, at.y(), Qt::NoButton, Qt::LeftButton);
    const QImage during = f.program.viewImage();
    f.program.mouseEvent(QEvent::MouseButtonRelease, at.x() + 40, at.y(), Qt::LeftButton, Qt::NoButton);
    // Covers the 40 pixels of the stroke and 100 on either side, 240 in all, which leaves 20
    // beyond the brush radius of 80. Changes elsewhere in the view do not count.
    const QRect face(at.x() - 100, at.y() - 100, 240, 200);
    EXPECT_NE(before.copy(face), during.copy(face));
}

// On a cube with a creased edge the shown level draws with corner normals:
// a stroke and its undo leave them as a whole build gives them.
TEST(SculptWindow, AStrokeOnACreasedCubeKeepsItsCornerNormals)
{
    if (skipWithoutWindow())
        GTEST_SKIP() << "no widget application";
    // Starts unsubdivided, because the crease has to be on the base edge before the levels are
    // refined from it.
    SculptedCube f(0);
    ASSERT_NE(f.cube, nullptr);
    f.cube->edges[0]->flags |= ElementFlags::Crease;
    f.run("Subdivide");
    f.run("Subdivide");
    f.run("Paint Displacement");
    ASSERT_TRUE(f.sculpting());
    f.brush().radiusType = BrushRadiusType::Screen;
    f.brush().screenRadius = 60.0f;
    f.brush().strength = 1.0f;
    InnerShape* level = f.cube->currentLevelMesh();
    // A level without corner normals fails here, so the comparison cannot pass with nothing to
    // compare.
    auto matchesWholeBuild = [level] {
        if (level->cornerNormals.count == 0)
            return ::testing::AssertionFailure() << "no corner normals";
        return zarn::test::cornerNormalsAsWholeBuild(*level, 1e-5f);
    };
    // Checked before the stroke too, so that a later mismatch can be put down to the stroke or its
    // undo.
    ASSERT_TRUE(matchesWholeBuild());
    const LevelState before(level);
    f.stroke(f.front(), 60);
    // Without a real change to the level, the check of the normals would prove nothing.
    ASSERT_FALSE(LevelState(level) == before);
    EXPECT_TRUE(matchesWholeBuild()) << "after the stroke";
    f.run("Undo");
    EXPECT_TRUE(matchesWholeBuild()) << "after its undo";
}

} // namespace
