// The move and scale manipulators on a cube's top face in a known view: the
// drag planes and the moves they give, picking, drawing, undo, and the drags
// that must leave nothing behind (Escape, edge-on planes, eye-side pivots).

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <FTGL/ftgl.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/ProcessGlobals.h"
#include "core/TextureFont.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/options/OptionVariables.h"
#include "scene/tools/ReferenceManipulator.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/OverlayText.h"
#include "scene/tools/Manipulators.h"
#include "shapes/ShapeDrawOptions.h"
#include "tests/support/EditChecks.h"
#include "tests/support/gl/GLContext.h"
#include "tests/support/scene/SelectionFixtures.h"

using namespace zarn::test;

namespace {

// The view's middle, (400, 300), appears as a literal in many tests below; a change of size has to
// be carried through to them.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Restores the manipulator options and toggles a test changes.
struct OptionGuard {
    // The copies are made as the guard is constructed, so it must exist before a test changes an
    // option. Its destructor also runs when a failed ASSERT or a skip leaves the test early.
    ToolOptions tools = toolOptions;
    GeneralOptions general = generalOptions;
    ViewToggles toggles = viewToggles;
    bool editMode = manipulatorEditMode;
    float ratio = devicePixelRatio;
    ~OptionGuard()
    {
        toolOptions = tools;
        generalOptions = general;
        viewToggles = toggles;
        manipulatorEditMode = editMode;
        devicePixelRatio = ratio;
    }
};

// Cube A's top face (y = 1) selected in face mode; the known camera looks at
// the face's centre from 10 units in front, so the pivot shows at the
// middle of the 800 x 600 view.
struct ManipulatorScene : SelectionScene {
    // Members are built in this order: the context first, then the saved options, then the
    // references into the scene, which the base class has already created.
    GLContext gl{kWidth, kHeight};
    OptionGuard options;
    SceneToolManager& tools = *scene->toolManager;
    Viewport* viewport = nullptr;
    Face* top = nullptr;
    TranslateManipulator& move = *static_cast<TranslateManipulator*>(scene->toolManager->moveManipulator);
    ScaleManipulator& scale = *static_cast<ScaleManipulator*>(scene->toolManager->scaleManipulator);

    ManipulatorScene()
    {
        // Without a context viewport and top stay null, so each test has to go through NEEDS_GL
        // before it uses the fixture.
        if (!gl.isValid())
            return;
        viewport = useKnownCamera(*scene->displayManager, kWidth, kHeight);
        // Seen from here X points right, Y up and Z towards the viewer, which is what the expected
        // moves in the tests rely on.
        lookFrom(Point3D(0.0f, 1.0f, 10.0f), Point3D(0.0f, 1.0f, 0.0f), Point3D(0.0f, 1.0f, 0.0f));
        // Takes the first face with all its corners above y = 0.5. A side face fails because it
        // also has corners at the bottom.
        for (int32_t i = 0; i < cubeA.faces.count && !top; ++i) {
            Face* f = cubeA.faces[i];
            bool up = true;
            for (int32_t c = 0; c < f->corners.count; ++c)
                up = up && f->corners[c].vertex->y > 0.5f;
            if (up)
                top = f;
        }
        selection().setSelectionMode(SelectionMode::Face);
        selection().setSelection(arrayOf<Geometry*>({top}));
        // Picking depends on the scale taken while drawing. Only the move manipulator gets one
        // here, so a test that picks on the scale manipulator must draw that one first.
        draw(move);
    }
    // Ends a drag that a test left open, while the options and the scene still exist.
    ~ManipulatorScene() { tools.mouseRelease(-1, -1); }

    void lookFrom(const Point3D& eye, const Point3D& target, const Point3D& up)
    {
        ViewCamera* camera = viewport->camera;
        // Assigning through Point3D references sets the coordinates alone and leaves whatever else
        // the camera's points may carry.
        static_cast<Point3D&>(camera->eye) = eye;
        static_cast<Point3D&>(camera->target) = target;
        static_cast<Point3D&>(camera->up) = up;
    }

    // Sets the view's camera matrices as the paint pass does and draws the
    // manipulator's handles, which also takes its drawing scale.
    void draw(Manipulator& manipulator)
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Both matrices are reset so that nothing from an earlier draw is multiplied into the
        // camera's own.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glViewport(0, 0, kWidth, kHeight);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_DEPTH_TEST);
        viewport->camera->applyProjection(kWidth, kHeight);
        manipulator.draw3D();
        // Waits for the drawing to complete, so that pixels read afterwards show the finished
        // picture.
        glFinish();
    }

    // Returns a copy of the current pivot: a value kept before a drag stays put, while a new call
    // follows the move.
    Point3D pivot() { return *transformSet().pivot; }
    Point3D window(const Point3D& p) { return viewport->project(p); }
    // Pointer positions are whole pixels, so a world point is hit only to within half a pixel; the
    // tolerances of the drag tests leave room for that.
    int wx(const Point3D& p) { return int(std::lround(window(p).x)); }
    int wy(const Point3D& p) { return int(std::lround(window(p).y)); }
    // The length is measured at the pivot's depth, so the same number of pixels stands for more
    // world length when the eye is farther away.
    float pixels(int n) { return viewport->worldLengthOfPixels(n, pivot()); }
    Vertex* topCorner(int c) { return top->corners[c].vertex; }
    bool allFinite()
    {
        for (int32_t i = 0; i < cubeA.vertices.count; ++i) {
            const Vertex* v = cubeA.vertices[i];
            if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z))
                return false;
        }
        return std::isfinite(pivot().x) && std::isfinite(pivot().y) && std::isfinite(pivot().z);
    }
    // A drag armed on the handle, started a little off the pivot (a scale
    // needs a grab point apart from it) and moved by (dx, dy).
    void dragHandle(Manipulator& manipulator, int handle, int dx, int dy)
    {
        // Arming by setConstraint needs no hit on the handle. The first mouseDrag then fixes the
        // grab point and the second makes the move, so dx and dy count from the first position.
        manipulator.setConstraint(handle);
        const int x = wx(pivot()) + 20, y = wy(pivot()) + 10;
        manipulator.mouseDrag(x, y, viewport);
        manipulator.mouseDrag(x + dx, y + dy, viewport);
    }
    void run(int comID) { scene->commandManager->runCommand(comID, "", CommandPhase::Press, 0, 0); }
};

// GTEST_SKIP returns from the function it stands in, so the macro belongs directly in a test body.
// Inside a loop it ends the whole test, not just one pass.
#define NEEDS_GL(f)                                                                                                    \
    if (!(f).gl.isValid())                                                                                             \
    GTEST_SKIP() << "no OpenGL context"

} // namespace

TEST(MoveManipulator, EachHandleMovesAlongItsAxisPlaneOrTheScreen)
{
    // Window y grows upwards: dy = -20 on the Y handle lowers the face by 20 pixels' length. In
    // the first case the pointer goes 40 right and 30 up, yet only x may change.
    const struct {
        int handle;
        int dx, dy;
        float ex, ey, ez; // expected move in pixels' world lengths
    } cases[] = {
        {ManipulatorHandle::X, 40, 30, 40, 0, 0}, // stays on X whatever the pointer does
        {ManipulatorHandle::Y, 25, -20, 0, -20, 0},
        {ManipulatorHandle::Free, 40, 30, 40, 30, 0},
        {ManipulatorHandle::XY, -15, 10, -15, 10, 0},
    };
    for (const auto& c : cases) {
        // A new scene for each case, so every drag starts from the untouched cube and pivot.
        ManipulatorScene f;
        NEEDS_GL(f);
        const Point3D before = *f.topCorner(0);
        // Taken before the drag, because the length of a pixel is measured at the pivot and the
        // drag moves the pivot.
        const float unit = f.pixels(1);
        f.dragHandle(f.move, c.handle, c.dx, c.dy);
        const Point3D after = *f.topCorner(0);
        EXPECT_NEAR(after.x - before.x, c.ex * unit, 0.02f) << c.handle;
        EXPECT_NEAR(after.y - before.y, c.ey * unit, 0.02f) << c.handle;
        EXPECT_NEAR(after.z - before.z, c.ez * unit, 1e-4f) << c.handle;
    }
}

TEST(MoveManipulator, AxisPlaneTakesTheAxisLeastForeshortened)
{
    ManipulatorScene f;
    NEEDS_GL(f);
    // Setting the handle and calling beginDrag directly exposes the chosen plane without moving
    // anything.
    f.move.activeHandle = ManipulatorHandle::X;
    // front view: Z is seen end-on, so the X plane is XY
    ASSERT_TRUE(f.move.beginDrag(400, 300, f.viewport));
    // The third plane point is the pivot (0, 1, 0) plus one unit along the plane's second axis:
    // (0, 2, 0) means Y was taken, and (0, 1, 1) below means Z.
    EXPECT_TRUE(pointNear(f.move.planePoints[2], 0.0f, 2.0f, 0.0f, 1e-5f));
    // looking down Y: the plane is XZ
    f.lookFrom(Point3D(0.0f, 11.0f, 0.0f), Point3D(0.0f, 1.0f, 0.0f), Point3D(0.0f, 0.0f, -1.0f));
    ASSERT_TRUE(f.move.beginDrag(400, 300, f.viewport));
    EXPECT_TRUE(pointNear(f.move.planePoints[2], 0.0f, 1.0f, 1.0f, 1e-5f));
}

TEST(MoveManipulator, DragsThatMissTheirPlaneOrStartBehindTheEyeChangeNothing)
{
    {
        // looking along Z, every plane through the Z axis is edge-on
        ManipulatorScene f;
        NEEDS_GL(f);
        const MeshSnapshot before(f.cubeA);
        f.dragHandle(f.move, ManipulatorHandle::Z, 30, 40);
        // A further motion after the failed start must not find a half-begun drag and apply it.
        f.move.mouseDrag(400 + 60, 300 - 10, f.viewport);
        EXPECT_TRUE(before.matches(f.cubeA));
        EXPECT_TRUE(f.allFinite());
    }
    for (int handle : {ManipulatorHandle::X, ManipulatorHandle::Free, ManipulatorHandle::XY}) {
        // the pivot lies behind the eye
        ManipulatorScene f;
        NEEDS_GL(f);
        // The eye is at z = -5 and looks towards z = -10, which leaves the pivot at z = 0 five
        // units behind it.
        f.lookFrom(Point3D(0.0f, 1.0f, -5.0f), Point3D(0.0f, 1.0f, -10.0f), Point3D(0.0f, 1.0f, 0.0f));
        f.move.setConstraint(handle);
        // The pointer goes through (400, 300), (437, 277), (474, 254) and (511, 231), so the start
        // and three motions are all computed with the pivot behind the eye. What is checked
        // afterwards is that no coordinate became infinite or NaN.
        for (int step = 0; step < 4; ++step)
            f.move.mouseDrag(400 + 37 * step, 300 - 23 * step, f.viewport);
        f.scale.setConstraint(handle);
        for (int step = 0; step < 4; ++step)
            f.scale.mouseDrag(400 + 37 * step, 300 - 23 * step, f.viewport);
        EXPECT_TRUE(f.allFinite()) << handle;
    }
}

TEST(MoveManipulator, DistanceStepSnapsToTheNearestMultipleWithinFivePixels)
{
    // step 0.5; the pointer travels to a raw distance; the result
    const struct {
        // At distance 90 a pixel covers nine times the length it has at distance 10, so the
        // five-pixel reach grows beyond the step. Then 1.3 goes to 1.5, which is 0.2 away, and not
        // to 1.0, which is 0.3 away.
        float eyeDistance;
        float raw;
        float expected; // < 0: the raw distance stays
    } cases[] = {
        {10.0f, 0.53f, 0.5f}, {10.0f, 0.72f, -1.0f}, {10.0f, 0.04f, 0.0f},
        {10.0f, 1.46f, 1.5f}, {90.0f, 1.3f, 1.5f}, // 5 px exceed the step: nearest, not 2.5
        {90.0f, 0.9f, 1.0f},
    };
    for (const auto& c : cases) {
        ManipulatorScene f;
        NEEDS_GL(f);
        f.lookFrom(Point3D(0.0f, 1.0f, c.eyeDistance), Point3D(0.0f, 1.0f, 0.0f), Point3D(0.0f, 1.0f, 0.0f));
        f.move.setConstraint(ManipulatorHandle::X);
        // The grab point is the pivot's own pixel, so the pointer's later offset equals the
        // distance dragged.
        f.move.mouseDrag(400, 300, f.viewport);
        // The pointer can stand only on whole pixels, so the wished distance is rounded to n
        // pixels and turned back into a length. Where no snap is expected, this reachable length
        // is the one to compare with.
        const int n = int(std::lround(c.raw / f.pixels(1)));
        const float raw = float(n) * f.pixels(1);
        f.move.dragTo(400 + n, 300, f.viewport, 0.5f);
        // The pivot started at x = 0, so its x is the distance moved.
        const float moved = f.pivot().x;
        EXPECT_NEAR(moved, c.expected < 0.0f ? raw : c.expected, 2e-3f) << c.eyeDistance << " " << c.raw;
    }
}

TEST(MoveManipulator, EditModeMovesOnlyThePivotAndScaleNothing)
{
    ManipulatorScene f;
    NEEDS_GL(f);
    const MeshSnapshot before(f.cubeA);
    manipulatorEditMode = true;
    f.dragHandle(f.move, ManipulatorHandle::X, 40, 0);
    EXPECT_NEAR(f.pivot().x, 40 * f.pixels(1), 0.02f);
    // Ends the move before the other manipulator starts a drag of its own.
    f.move.mouseRelease(0, 0, f.viewport);
    f.dragHandle(f.scale, ManipulatorHandle::Free, 40, 0);
    EXPECT_TRUE(before.matches(f.cubeA));
}

TEST(ScaleManipulator, AxisFactorFollowsTheGrabPointsDistance)
{
    // grab half a unit out on X, then move the pointer to: the factor
    const struct {
        // The factor is the pointer's distance from the pivot divided by the grab distance of 0.5:
        // 1.0 gives 2, and -0.5 on the far side gives -1, which mirrors the face.
        float to;
        float factor;
    } cases[] = {{1.0f, 2.0f}, {0.0f, 0.0f}, {-0.5f, -1.0f}, {0.5f, 1.0f}};
    for (const auto& c : cases) {
        ManipulatorScene f;
        NEEDS_GL(f);
        float startX[4];
        for (int k = 0; k < 4; ++k)
            startX[k] = f.topCorner(k)->x;
        f.scale.setConstraint(ManipulatorHandle::X);
        const Point3D p = f.pivot();
        f.scale.mouseDrag(f.wx(p + Point3D(0.5f, 0, 0)), f.wy(p), f.viewport);
        f.scale.mouseDrag(f.wx(p + Point3D(c.to, 0, 0)), f.wy(p), f.viewport);
        for (int k = 0; k < 4; ++k) {
            // The pivot lies at x = 0, so scaling about it is a plain multiplication of the
            // starting x.
            EXPECT_NEAR(f.topCorner(k)->x, startX[k] * c.factor, 0.03f) << c.to;
            EXPECT_NEAR(std::fabs(f.topCorner(k)->z), 1.0f, 1e-5f);
        }
    }
}

TEST(ScaleManipulator, PlaneAndUniformFactors)
{
    // uniform: pointer travel in pixels -> factor
    const struct {
        // Without travel the factor is already 1.01, and each pixel to the right adds 0.01, so 10
        // pixels give 1.11. Travel to the left gives the reciprocal: -10 pixels yield 1 / 1.11.
        int dx;
        float factor;
    } uniform[] = {{0, 1.01f}, {10, 1.11f}, {-10, 1.0f / 1.11f}};
    for (const auto& c : uniform) {
        ManipulatorScene f;
        NEEDS_GL(f);
        f.dragHandle(f.scale, ManipulatorHandle::Free, c.dx, 0);
        // The corners start at x = 1 or -1, so the expected value is the factor with the corner's
        // sign. Reading that sign after the drag works because these factors are positive.
        EXPECT_NEAR(f.topCorner(0)->x, (f.topCorner(0)->x < 0 ? -1.0f : 1.0f) * c.factor, 1e-4f) << c.dx;
        // The pivot lies in the face's own plane, so even a uniform scale leaves y at 1.
        EXPECT_NEAR(f.topCorner(0)->y - 1.0f, 0.0f, 1e-4f);
    }
    {
        // the XY square follows X travel only
        ManipulatorScene f;
        NEEDS_GL(f);
        Point3D start[4];
        for (int k = 0; k < 4; ++k)
            start[k] = *f.topCorner(k);
        f.scale.setConstraint(ManipulatorHandle::XY);
        const Point3D p = f.pivot();
        f.scale.mouseDrag(f.wx(p + Point3D(0.5f, 0.2f, 0)), f.wy(p + Point3D(0.5f, 0.2f, 0)), f.viewport);
        // Only y changes, from 0.2 to 0.9 above the pivot, while x stays 0.5 out; the factor is
        // therefore 1 and the corners keep their places.
        f.scale.mouseDrag(f.wx(p + Point3D(0.5f, 0.2f, 0)), f.wy(p + Point3D(0.5f, 0.9f, 0)), f.viewport);
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(pointNear(*f.topCorner(k), start[k].x, start[k].y, start[k].z, 1e-4f));
    }
    {
        // a grab point on the pivot has no distance: factor 1, no NaN
        ManipulatorScene f;
        NEEDS_GL(f);
        f.scale.setConstraint(ManipulatorHandle::X);
        // Grabs exactly at the pivot, which would make the grab distance the zero divisor of the
        // factor.
        f.scale.mouseDrag(400, 300, f.viewport);
        f.scale.mouseDrag(450, 300, f.viewport);
        EXPECT_TRUE(f.allFinite());
        EXPECT_NEAR(std::fabs(f.topCorner(0)->x), 1.0f, 1e-5f);
    }
}

TEST(ManipulatorPicking, PickSquareSensitivityOrderAndPlanarHandles)
{
    ManipulatorScene f;
    NEEDS_GL(f);
    const int px = 400, py = 300; // the pivot
    // One handle unit spans this many pixels. With a size of 80, the shaft point 0.4 out lies at x
    // = 432 and the square's point 0.6 out at x = 448.
    const float unit = float(toolOptions.manipulatorSize);
    // the X shaft 0.4 units out: 4 pixels off is a hit, 5 is not
    const int shaftX = px + int(0.4f * unit);
    EXPECT_EQ(f.move.pickHandle(shaftX, py + 4, f.viewport), ManipulatorHandle::X);
    EXPECT_EQ(f.move.pickHandle(shaftX, py + 5, f.viewport), ManipulatorHandle::None);
    EXPECT_EQ(f.move.pickHandle(px, py, f.viewport), ManipulatorHandle::Free);
    // at 0.6 units the XY square and the X shaft overlap: the square is drawn first
    const int squareX = px + int(0.6f * unit);
    EXPECT_EQ(f.move.pickHandle(squareX, py, f.viewport), ManipulatorHandle::XY);
    // With the squares switched off, the same pixel falls through to the shaft beneath.
    toolOptions.showPlanarHandles = false;
    EXPECT_EQ(f.move.pickHandle(squareX, py, f.viewport), ManipulatorHandle::X);
    // scale: the end cube at the offset, the axis line between is not pickable
    toolOptions.showPlanarHandles = true;
    // The fixture has drawn only the move manipulator, so the scale manipulator needs this draw to
    // get its drawing scale before it is picked.
    f.draw(f.scale);
    EXPECT_EQ(f.scale.pickHandle(px + int(toolOptions.manipulatorHandleOffset * unit), py, f.viewport),
              ManipulatorHandle::X);
    EXPECT_EQ(f.scale.pickHandle(px + int(0.3f * unit), py, f.viewport), ManipulatorHandle::None);
    // nothing to move: nothing to pick
    static_cast<TranslateManipulator&>(f.move).hidden = true;
    EXPECT_EQ(f.move.pickHandle(px, py, f.viewport), ManipulatorHandle::None);
    static_cast<TranslateManipulator&>(f.move).hidden = false;
}

TEST(ManipulatorPicking, SizeCountsInDevicePixels)
{
    ManipulatorScene f;
    NEEDS_GL(f);
    devicePixelRatio = 2.0f;
    f.draw(f.move);
    // 160 pixels are the size option of 80 times the device ratio of 2.
    EXPECT_NEAR(f.move.drawScale, f.pixels(160), 1e-4f);
    toolOptions.manipulatorSize = 0; // below the option's minimum: one pixel
    f.draw(f.move);
    EXPECT_NEAR(f.move.drawScale, f.pixels(1), 1e-5f);
}

TEST(ManipulatorEvents, HoverHighlightsOnceAndPressDragReleaseIsOneUndoStep)
{
    ManipulatorScene f;
    NEEDS_GL(f);
    UndoStack& stack = f.scene->commandManager->modelUndoStack;
    // 0.85 units out lies on the X arrow, beyond the XY square that would win the pick at 0.6.
    const int arrowX = 400 + int(0.85f * toolOptions.manipulatorSize);
    // Clears the request left from setting up, so the flag checked below can come only from the
    // hover.
    f.move.clearRedraw();
    EXPECT_FALSE(f.tools.mouseHover(arrowX, 300));
    EXPECT_EQ(f.move.highlightedHandle, ManipulatorHandle::X);
    EXPECT_TRUE(f.move.needsRedrawFlag);
    f.move.clearRedraw();
    f.tools.mouseHover(arrowX + 1, 300);
    EXPECT_FALSE(f.move.needsRedrawFlag) << "the same handle asks for no second redraw";
    EXPECT_TRUE(f.move.hasHighlightedHandle());

    const MeshSnapshot before(f.cubeA);
    const Point3D start = *f.topCorner(0);
    const int32_t steps = stack.undoList.count;
    ASSERT_TRUE(f.tools.mousePress(arrowX, 300, 0, 0, 0, false));
    // The 17 pixels upwards are there to be ignored: the handle under the press was X, so y and z
    // of the corners must stay.
    f.tools.mouseDrag(arrowX + 40, 300 + 17);
    f.tools.mouseRelease(arrowX + 40, 300 + 17);
    EXPECT_FALSE(f.move.isDragging());
    // The whole gesture adds one entry to the undo list, however many motions it had.
    EXPECT_EQ(stack.undoList.count, steps + 1);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(f.topCorner(k)->y, 1.0f, 1e-6f);
        EXPECT_NEAR(std::fabs(f.topCorner(k)->z), 1.0f, 1e-6f);
    }
    const float moved = f.topCorner(0)->x - start.x;
    EXPECT_NEAR(moved, 40 * f.pixels(1), 0.01f);
    const MeshSnapshot after(f.cubeA);
    stack.undo();
    EXPECT_TRUE(before.matches(f.cubeA));
    stack.redo();
    EXPECT_TRUE(after.matches(f.cubeA));

    // a click without motion: one step that changes nothing
    ASSERT_TRUE(f.tools.mousePress(f.wx(f.pivot()) + int(0.85f * toolOptions.manipulatorSize), 300, 0, 0, 0, false));
    // The release position is far from the press, but with no drag in between it must not count as
    // a motion.
    f.tools.mouseRelease(0, 0);
    EXPECT_EQ(stack.undoList.count, steps + 2);
    EXPECT_TRUE(after.matches(f.cubeA));
}

TEST(ManipulatorEvents, ConstraintCommandDragsWithoutAButtonAlsoUnderNone)
{
    for (int32_t kind : {ManipulatorKind::Move, ManipulatorKind::None, ManipulatorKind::Scale}) {
        ManipulatorScene f;
        NEEDS_GL(f);
        f.tools.setManipulatorKind(kind);
        const Point3D start = *f.topCorner(0);
        f.run(ComID::ConstrainToXAxis);
        // No button is pressed: after the command plain hovering carries the drag, until a release
        // ends it.
        f.tools.mouseHover(440, 300);
        f.tools.mouseHover(480, 330);
        f.tools.mouseRelease(480, 330);
        const Point3D after = *f.topCorner(0);
        EXPECT_NE(after.x, start.x) << kind;
        EXPECT_EQ(after.y, start.y) << kind;
        EXPECT_EQ(after.z, start.z) << kind;
        // A motion after the release must find no armed constraint; the position it repeats is
        // compared with the corner's x kept above.
        f.tools.mouseHover(480, 330);
        EXPECT_EQ(f.topCorner(0)->x, after.x) << "the release ended the drag";
    }
}

TEST(ManipulatorEvents, NothingSelectedTakesNoPressAndDrawsNothing)
{
    ManipulatorScene f;
    NEEDS_GL(f);
    f.selection().setSelection(Array<Geometry*>());
    EXPECT_FALSE(f.tools.mousePress(400, 300, 0, 0, 0, false));
    // Arming a handle with nothing to transform has no effect, so no drag is pending afterwards.
    f.move.setConstraint(ManipulatorHandle::X);
    EXPECT_FALSE(f.move.isDragging());
    f.draw(f.move);
    // The clear colour is opaque black, so an untouched picture holds only 0 for the colours and
    // 255 for alpha. A shaded handle would bring in values between them.
    for (uint8_t byte : f.gl.readPixels())
        ASSERT_TRUE(byte == 0 || byte == 255);
}

TEST(ManipulatorFaults, EscapeMidDragRestoresEverythingAndLeavesNoStep)
{
    for (bool scaling : {false, true}) {
        ManipulatorScene f;
        NEEDS_GL(f);
        Manipulator& m = scaling ? static_cast<Manipulator&>(f.scale) : f.move;
        // escapeKey goes through the tool manager, so in the scaling pass the scale manipulator is
        // first made the current kind.
        if (scaling)
            f.tools.setManipulatorKind(ManipulatorKind::Scale);
        UndoStack& stack = f.scene->commandManager->modelUndoStack;
        const MeshSnapshot before(f.cubeA);
        const Point3D pivot = f.pivot();
        const int32_t steps = stack.undoList.count;
        // The change count is kept along with the length of the undo list, since a cancelled drag
        // must not make the model count as changed either.
        const int32_t changes = stack.changeCount;
        f.dragHandle(m, ManipulatorHandle::XY, 30, 25);
        // Makes sure the drag really moved something; otherwise the comparison after Escape would
        // prove nothing.
        ASSERT_FALSE(before.matches(f.cubeA));
        f.tools.escapeKey();
        EXPECT_TRUE(before.matches(f.cubeA)) << scaling;
        EXPECT_TRUE(pointNear(f.pivot(), pivot.x, pivot.y, pivot.z, 0.0f));
        EXPECT_EQ(stack.undoList.count, steps);
        // An empty redo list shows that the drag was discarded and not undone, so redo cannot
        // bring it back.
        EXPECT_EQ(stack.redoList.count, 0);
        EXPECT_EQ(stack.changeCount, changes);
        EXPECT_FALSE(m.isDragging());
        f.tools.mouseHover(470, 350);
        EXPECT_TRUE(before.matches(f.cubeA)) << "no later motion applies the drag";
    }
    {
        // armed only: disarmed, nothing recorded
        ManipulatorScene f;
        NEEDS_GL(f);
        const int32_t steps = f.scene->commandManager->modelUndoStack.undoList.count;
        f.move.setConstraint(ManipulatorHandle::X);
        f.tools.escapeKey();
        EXPECT_FALSE(f.move.isDragging());
        EXPECT_EQ(f.scene->commandManager->modelUndoStack.undoList.count, steps);
    }
}

TEST(ManipulatorFaults, ReleaseOutsideKeepsTheLastStepAndFastModeFollows)
{
    ManipulatorScene f;
    NEEDS_GL(f);
    f.cubeA.subdivide();
    f.cubeA.setShadeMode(ShadeMode::Fast);
    f.selection().setSelection(arrayOf<Geometry*>({f.top}));
    f.dragHandle(f.move, ManipulatorHandle::Y, 0, 30);
    const Point3D last = *f.topCorner(0);
    // (-1, -1) lies outside the view. Were it taken as one more motion, the corner would leave the
    // position kept in last.
    f.tools.mouseRelease(-1, -1);
    EXPECT_TRUE(pointNear(*f.topCorner(0), last.x, last.y, last.z, 0.0f));
    EXPECT_GT(last.y, 1.0f);
    // the fast arrays show the moved level surface
    InnerShape* level = f.cubeA.currentLevelMesh();
    // After the subdivision the current level must be a mesh of its own, or the comparison below
    // would look at the cage and not at the smoothed surface.
    ASSERT_NE(level, static_cast<InnerShape*>(&f.cubeA));
    ASSERT_EQ(f.cubeA.fastPositions.count, 3 * level->vertices.count);
    float highest = -1.0f;
    for (int32_t i = 0; i < level->vertices.count; ++i) {
        // The array holds three floats for each vertex in the level's order, so 3 * i + 1 is the y
        // of vertex i.
        EXPECT_EQ(f.cubeA.fastPositions[3 * i + 1], level->vertices[i]->y);
        highest = std::max(highest, f.cubeA.fastPositions[3 * i + 1]);
    }
    EXPECT_GT(highest, 1.0f);
}

TEST(ManipulatorDrawing, HandlesShowInTheirColoursAndTheHighlightWhite)
{
    ManipulatorScene f;
    NEEDS_GL(f);
    // the strongest channel somewhere 60-76 px out along a screen direction
    auto dominant = [&](int dx, int dy, int channel) {
        // Walks outwards along (dx, dy) and a few pixels to each side of it. For (1, 0) d moves x
        // and across moves y; for (0, 1) they change places.
        for (int d = 60; d <= 76; ++d)
            for (int across = -3; across <= 3; ++across) {
                const uint32_t rgba = f.gl.pixel(400 + dx * d + dy * across, 300 + dy * d + dx * across);
                const int c[3] = {int(rgba & 0xff), int((rgba >> 8) & 0xff), int((rgba >> 16) & 0xff)};
                // The handles are lit, so their brightness varies. The test therefore asks for a
                // channel above 20 that is more than twice each of the others, not for a fixed
                // colour.
                if (c[channel] > 20 && c[channel] > 2 * c[(channel + 1) % 3] && c[channel] > 2 * c[(channel + 2) % 3])
                    return true;
            }
        return false;
    };
    f.draw(f.move);
    EXPECT_TRUE(dominant(1, 0, 0)) << "X red";
    EXPECT_TRUE(dominant(0, 1, 1)) << "Y green";
    const uint32_t centre = f.gl.pixel(400, 300);
    EXPECT_GT(int((centre >> 16) & 0xff), int(centre & 0xff) + 20) << "the Z arrow points at the eye, blue";
    f.move.highlightedHandle = ManipulatorHandle::X;
    f.draw(f.move);
    bool white = false;
    for (int d = 60; d <= 76 && !white; ++d)
        for (int across = -3; across <= 3 && !white; ++across) {
            const uint32_t rgba = f.gl.pixel(400 + d, 300 + across);
            const int r = int(rgba & 0xff), g = int((rgba >> 8) & 0xff), b = int((rgba >> 16) & 0xff);
            // White under lighting may be any grey above 30, so the three channels only have to
            // lie within 8 of each other.
            white = r > 30 && std::abs(r - g) < 8 && std::abs(r - b) < 8;
        }
    EXPECT_TRUE(white);
    // "Show Manipulators" off: the late pass draws nothing
    viewToggles.showManipulators = false;
    // The last draw is still in the buffer and has to be cleared, or its handles would be taken
    // for the late pass's.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    f.tools.drawLate();
    glFinish();
    EXPECT_EQ(f.gl.pixel(400, 300) & 0xffffff, 0u);
}

TEST(ManipulatorDrawing, ReferenceBallStandsAtItsAnchor)
{
    ManipulatorScene f;
    NEEDS_GL(f);
    // Looks at the origin now, so (400, 300) shows the origin and not the face's centre.
    f.lookFrom(Point3D(0.0f, 0.0f, 10.0f), Point3D(), Point3D(0.0f, 1.0f, 0.0f));
    f.draw(*referenceManipulator);
    EXPECT_NE(f.gl.pixel(400, 300) & 0xffffff, 0u);
    // Background 20 pixels to the side bounds the ball's size and shows that no arrows are drawn.
    EXPECT_EQ(f.gl.pixel(400 + 20, 300) & 0xffffff, 0u);
    EXPECT_EQ(referenceManipulator->pickHandle(400, 300, f.viewport), ManipulatorHandle::None);
    referenceManipulator->useOwnAnchor = true;
    referenceManipulator->ownAnchor = Point3D(1.0f, 0.0f, 0.0f);
    f.draw(*referenceManipulator);
    // The reference manipulator is shared by the whole program and OptionGuard does not cover it,
    // so the switch is put back before any check.
    referenceManipulator->useOwnAnchor = false;
    const int at = f.wx(Point3D(1.0f, 0.0f, 0.0f));
    EXPECT_NE(f.gl.pixel(at, 300) & 0xffffff, 0u);
    EXPECT_EQ(f.gl.pixel(400, 300) & 0xffffff, 0u);
}
