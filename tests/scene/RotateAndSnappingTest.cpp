// The rotate, universal and snapping manipulators on a cube's top face in a
// known view, and the snap operations on a hand-painted snapping buffer.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/LengthUnit.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/options/OptionVariables.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/selection/SelectionBuffer.h"
#include "scene/tools/Manipulators.h"
#include "tests/support/EditChecks.h"
#include "tests/support/gl/GLContext.h"
#include "tests/support/scene/SelectionFixtures.h"

using namespace zarn::test;

namespace {

// The GL context, the camera and the drawn viewport share this size, so a pixel obtained from
// viewport->project() is also the pixel handed to the mouse calls.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Copies the global options when built and writes them back when destroyed. As a member of TopFace
// it does so even when an ASSERT or a skip leaves a test early, so a changed snappingMode or
// manipulatorEditMode does not reach the next test.
struct OptionGuard {
    ToolOptions tools = toolOptions;
    DisplayOptions display = displayOptions;
    bool editMode = manipulatorEditMode;
    int32_t mode = snappingMode;
    ~OptionGuard()
    {
        toolOptions = tools;
        displayOptions = display;
        manipulatorEditMode = editMode;
        snappingMode = mode;
    }
};

// Cube A's top face (y = 1) selected in face mode, seen from a little above
// its front; cube B stands at x = 3.
struct TopFace : SelectionScene {
    GLContext gl{kWidth, kHeight};
    OptionGuard options;
    SceneToolManager& tools = *scene->toolManager;
    Viewport* viewport = nullptr;
    Face* top = nullptr;
    // The casts are unchecked: they rely on the tool manager keeping exactly these classes in its
    // three slots. The references bind while the members are built, which works because the
    // SelectionScene base has made the scene by then.
    RotateManipulator& rotate = *static_cast<RotateManipulator*>(scene->toolManager->rotateManipulator);
    UniversalManipulator& universal = *static_cast<UniversalManipulator*>(scene->toolManager->universalManipulator);
    SnappingManipulator& snapper = *static_cast<SnappingManipulator*>(scene->toolManager->snapManipulator);
    SelectionBuffer& buffer = *scene->toolManager->snapBuffer;

    // Without a GL context this returns early and leaves viewport and top null, so a test must
    // pass NEEDS_GL before it touches either. With select false the face is still found and face
    // mode still set, but nothing is selected.
    explicit TopFace(bool select = true)
    {
        if (!gl.isValid())
            return;
        viewport = useKnownCamera(*scene->displayManager, kWidth, kHeight);
        lookFrom(Point3D(0.0f, 4.0f, 10.0f), Point3D(0.0f, 1.0f, 0.0f));
        top = faceAlong(cubeA, Point3D(0.0f, 1.0f, 0.0f));
        selection().setSelectionMode(SelectionMode::Face);
        if (select)
            selection().setSelection(arrayOf<Geometry*>({top}));
        // A static outlives the fixture. It goes back to 0 here because the outer ball test counts
        // 14 drag steps over an edge before the axis turns round, and that needs a known start.
        SnappingManipulator::edgeCounter = 0;
    }
    // Ends a drag that a test left open. The destructor body runs before the members and the base
    // go, so the scene, the options and the GL context still exist at that point.
    ~TopFace() { tools.mouseRelease(-1, -1); }

    // Assigns through Point3D&, so just the coordinates of eye, target and up are written. Up is
    // fixed to +y, hence the line from eye to target must not run parallel to y.
    void lookFrom(const Point3D& eye, const Point3D& target)
    {
        ViewCamera* camera = viewport->camera;
        static_cast<Point3D&>(camera->eye) = eye;
        static_cast<Point3D&>(camera->target) = target;
        static_cast<Point3D&>(camera->up) = Point3D(0.0f, 1.0f, 0.0f);
    }
    // Finds a face by the direction from the shape's centre to the face's centroid, not by its
    // normal, so corner order and an outdated normal do not matter. For a cube of half size 1
    // around (3, 0, 0) the top centroid (3, 1, 0) gives (0, 1, 0), whose dot product with +y is 1.
    // The limit 0.99 allows about 8 degrees; null means no face lies that way.
    static Face* faceAlong(Shape& shape, const Point3D& n)
    {
        for (int32_t i = 0; i < shape.faces.count; ++i) {
            Face* f = shape.faces[i];
            Point3D c = f->centroid() - centre(shape);
            if (dot(normalized(c), n) > 0.99f)
                return f;
        }
        return nullptr;
    }
    // The mean of the vertices. The shape needs at least one, since a count of 0 would turn the
    // factor infinite and the result into NaN.
    static Point3D centre(Shape& shape)
    {
        Point3D c;
        for (int32_t i = 0; i < shape.vertices.count; ++i)
            c = c + *shape.vertices[i];
        return c * (1.0f / float(shape.vertices.count));
    }
    // Draws as the paint pass does, which also takes the drawing scale.
    void draw(Manipulator& manipulator)
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Both matrices start from identity, so nothing left over from an earlier draw enters the
        // camera's projection.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glViewport(0, 0, kWidth, kHeight);
        viewport->camera->applyProjection(kWidth, kHeight);
        manipulator.draw3D();
        glFinish();
    }
    // Returned by value, as is axis(): a test can keep the start pivot while a drag or a snap
    // moves the TransformSet's own point.
    Point3D pivot() { return *transformSet().pivot; }
    Point3D axis(int i)
    {
        TransformSet& set = transformSet();
        return i == 0 ? *set.axisX : i == 1 ? *set.axisY : *set.axisZ;
    }
    // Mouse calls take whole pixels, so the projection is rounded to the nearest one: 399.6
    // becomes 400. The result can therefore be half a pixel off, and it holds only until the
    // camera or the point moves.
    int wx(const Point3D& p) { return int(std::lround(viewport->project(p).x)); }
    int wy(const Point3D& p) { return int(std::lround(viewport->project(p).y)); }

    // The snapping buffer painted by hand: cube B's vertices 1..8, faces
    // 9..14, edges 15..26 (or cube A's when moving is set).
    void paintComponents(Shape& shape)
    {
        // The view rectangle covers the whole buffer at scale 1, so window pixel (x, y) is buffer
        // pixel (x, y) and put() can index with the same numbers that the snap calls receive.
        buffer.viewX0 = buffer.viewY0 = 0;
        buffer.viewX1 = buffer.width;
        buffer.viewY1 = buffer.height;
        buffer.scaleX = buffer.scaleY = 1.0f;
        buffer.stride = buffer.width;
        buffer.rows = buffer.height;
        std::memset(buffer.idPixels, 0, SelectionBuffer::pixelBytes);
        buffer.idRanges.clear();
        // Each endId is exclusive and a range starts where the one before ended: id 0 belongs to
        // no shape, 1..8 are the 8 vertices, 9..14 the 6 faces and 15..26 the 12 edges. Id 0 is
        // also what the memset above leaves in unpainted pixels.
        for (int end : {1, 9, 15, 27}) {
            IdRange r;
            r.shape = end == 1 ? nullptr : &shape;
            r.endId = end;
            buffer.idRanges.append(r);
        }
        // The same code that tools.update() leaves in the buffer for component snapping, as
        // ObjectModeLeavesSelectedShapesOutOfThePicture checks.
        buffer.drawnCode = 3;
        // These bounds are inclusive at both ends, unlike endId: the last vertex id is 8 while the
        // vertex range ends at 9.
        buffer.firstVertexId = 1, buffer.lastVertexId = 8;
        buffer.firstFaceId = 9, buffer.lastFaceId = 14;
        buffer.firstEdgeId = 15, buffer.lastEdgeId = 26;
    }
    // Stores the id in the first three bytes, lowest byte first: id 300 (0x12c) becomes 44, 1, 0.
    // That leaves room for 24 bits. Nothing clips x and y, so the caller has to stay inside the
    // buffer.
    void put(int x, int y, uint32_t id)
    {
        uint8_t* p = buffer.idPixels + (x + y * buffer.stride) * 4;
        p[0] = uint8_t(id & 0xff), p[1] = uint8_t((id >> 8) & 0xff), p[2] = uint8_t((id >> 16) & 0xff), p[3] = 0xff;
    }
    // Must number elements just as paintComponents() lays out its ranges: faces[0] is 9 and
    // edges[0] is 15. The element has to belong to the given shape, and the offsets fit a cube's 8
    // vertices and 6 faces only.
    uint32_t idOf(Shape& shape, Geometry* element)
    {
        if (element->kind() == GeometryKind::VertexKind)
            return uint32_t(1 + shape.vertices.indexOf(static_cast<Vertex*>(element)));
        if (element->kind() == GeometryKind::FaceKind)
            return uint32_t(9 + shape.faces.indexOf(static_cast<Face*>(element)));
        return uint32_t(15 + shape.edges.indexOf(static_cast<Edge*>(element)));
    }
    // Paints the element over a square of window pixels around (x, y).
    void paintAt(Shape& shape, Geometry* element, int x, int y, int half = 3)
    {
        // A half of 3 paints 7 x 7 pixels and a half of 1 paints 3 x 3. Later paint replaces
        // earlier ids at the same pixels, which the surface test uses to swap one face for
        // another.
        for (int dy = -half; dy <= half; ++dy)
            for (int dx = -half; dx <= half; ++dx)
                put(x + dx, y + dy, idOf(shape, element));
    }
};

// A macro and not a function, because GTEST_SKIP returns from the function it stands in. Used in a
// test body, also inside a loop, it ends the whole test.
#define NEEDS_GL(f)                                                                                                    \
    if (!(f).gl.isValid())                                                                                             \
    GTEST_SKIP() << "no OpenGL context"

} // namespace

// Drags the levers for real and checks the axes, then asks rotationAt() directly for angles near a
// half turn, where the sign is hardest to keep.
TEST(RotateManipulator, LeversTurnAboutTheirAxesWithSignedHalfTurns)
{
    const struct {
        int lever;
        int fixedAxis; // the start axis the lever turns about
    } levers[] = {{ManipulatorHandle::X, 2}, {ManipulatorHandle::Z, 1}, {ManipulatorHandle::Y, 0}};
    for (const auto& row : levers) {
        // A new fixture for each lever, so the axes and the mesh do not carry the turn of the row
        // before.
        TopFace f;
        NEEDS_GL(f);
        f.lookFrom(Point3D(3.0f, 4.0f, 10.0f), Point3D(0.0f, 1.0f, 0.0f)); // no lever plane edge-on
        f.draw(f.rotate);
        const Point3D fixed = f.axis(row.fixedAxis);
        // The next axis in cyclic order is the lever's own: for the X lever (2 + 1) % 3 = 0, for Z
        // (1 + 1) % 3 = 2, for Y (0 + 1) % 3 = 1. It has to move while the fixed axis stays put.
        const Point3D moved = f.axis((row.fixedAxis + 1) % 3);
        const int px = f.wx(f.pivot()), py = f.wy(f.pivot());
        f.rotate.setConstraint(row.lever);
        f.rotate.mouseDrag(px + 60, py + 25, f.viewport);
        f.rotate.mouseDrag(px - 20, py + 70, f.viewport);
        EXPECT_TRUE(pointNear(f.axis(row.fixedAxis), fixed, 1e-4f)) << row.lever;
        EXPECT_FALSE(pointNear(f.axis((row.fixedAxis + 1) % 3), moved, 1e-2f)) << row.lever;
    }

    // the X lever dragged through the pivot to the far side: +-180, the sign
    // by the side of the pivot-start line
    TopFace f;
    NEEDS_GL(f);
    const int px = f.wx(f.pivot()), py = f.wy(f.pivot());
    f.rotate.activeHandle = ManipulatorHandle::X;
    ASSERT_TRUE(f.rotate.beginDrag(px + 80, py, f.viewport));
    Point3D axis;
    float above = 0.0f, below = 0.0f, through = 0.0f;
    // The drag starts 80 pixels right of the pivot and ends 80 left of it, one pixel to either
    // side of the line. On screen that is about 0.7 degrees short of a half turn, and the
    // tolerance of 3 leaves room for the tilted lever plane and the rounded pivot.
    ASSERT_TRUE(f.rotate.rotationAt(px - 80, py + 1, f.viewport, axis, above));
    ASSERT_TRUE(f.rotate.rotationAt(px - 80, py - 1, f.viewport, axis, below));
    ASSERT_TRUE(f.rotate.rotationAt(px - 80, py, f.viewport, axis, through));
    EXPECT_NEAR(std::fabs(through), 180.0f, 0.5f);
    EXPECT_NEAR(std::fabs(above), 180.0f, 3.0f);
    EXPECT_NEAR(std::fabs(below), 180.0f, 3.0f);
    EXPECT_LT(above * below, 0.0f);
    // With start and end opposite each other their cross product all but vanishes, so an angle
    // derived from it must still come out as a number.
    EXPECT_TRUE(std::isfinite(through));
}

TEST(RotateManipulator, ScreenRingAndFreeRotation)
{
    TopFace f;
    NEEDS_GL(f);
    const int px = f.wx(f.pivot()), py = f.wy(f.pivot());
    Point3D up, down, none;
    float a = 0.0f, b = 0.0f, c = 0.0f;
    f.rotate.activeHandle = ManipulatorHandle::ScreenRing;
    ASSERT_TRUE(f.rotate.beginDrag(px + 50, py, f.viewport));
    // Start (50, 0) and ends (0, 50) and (0, -50) are quarter turns in opposite senses. Both
    // angles come out as +90: for the screen ring the sense is carried by the axis, which is why
    // up equals -down.
    f.rotate.rotationAt(px, py + 50, f.viewport, up, a);
    f.rotate.rotationAt(px, py - 50, f.viewport, down, b);
    // (50, 0) to (90, 0) changes the distance from the pivot but not the direction, so the angle
    // is 0 and the axis stays a zero vector.
    f.rotate.rotationAt(px + 90, py, f.viewport, none, c);
    EXPECT_NEAR(a, 90.0f, 0.5f);
    EXPECT_NEAR(b, 90.0f, 0.5f);
    EXPECT_TRUE(pointNear(up, -down, 1e-3f));
    EXPECT_NEAR(length(up), 1.0, 1e-3);
    EXPECT_EQ(c, 0.0f);
    EXPECT_EQ(length(none), 0.0);

    f.rotate.activeHandle = ManipulatorHandle::Free;
    ASSERT_TRUE(f.rotate.beginDrag(px + 10, py, f.viewport));
    float free1 = 0.0f, free2 = 0.0f;
    Point3D axis1, axis2;
    f.rotate.rotationAt(px + 55, py, f.viewport, axis1, free1);
    // Free rotation gives one degree per pixel between start and pointer. The first pointer is 55
    // - 10 = 45 pixels away; this one is (-27, 36) away, and the root of 729 + 1296 is 45 too.
    f.rotate.rotationAt(px + 10 - 27, py + 36, f.viewport, axis2, free2);
    EXPECT_NEAR(std::fabs(free1), 45.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(free2), 45.0f, 1e-4f);
    EXPECT_FALSE(pointNear(axis1, axis2, 1e-2f)) << "the axis turns with the pointer";
}

TEST(RotateManipulator, AngleStepsSnapWithinTheirWindow)
{
    // With a step of 15 an angle up to 4 away from a multiple is pulled onto it (11 to 15, -13 to
    // -15), while one 6 away stays (9, and 21, which is 6 above 15).
    const struct {
        float in, out;
    } cases[] = {{9, 9}, {11, 15}, {3, 0}, {-13, -15}, {21, 21}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(RotateManipulator::snapAngle(c.in, 15.0f), c.out) << c.in;
    // A step of 0 or NaN has no multiples to snap to, so the angle comes back unchanged.
    EXPECT_FLOAT_EQ(RotateManipulator::snapAngle(11.0f, 0.0f), 11.0f);
    EXPECT_FLOAT_EQ(RotateManipulator::snapAngle(11.0f, NAN), 11.0f);
}

// Each half has its own scope, so the first fixture's OptionGuard has put manipulatorEditMode back
// before the second fixture copies the options.
TEST(RotateManipulator, EditModeTurnsTheFrameOnlyAndNoSelectionNothing)
{
    {
        TopFace f;
        NEEDS_GL(f);
        manipulatorEditMode = true;
        const MeshSnapshot before(f.cubeA);
        const Point3D x = f.axis(0);
        const int px = f.wx(f.pivot()), py = f.wy(f.pivot());
        f.rotate.setConstraint(ManipulatorHandle::X);
        f.rotate.mouseDrag(px + 60, py, f.viewport);
        f.rotate.mouseDrag(px, py + 60, f.viewport);
        EXPECT_TRUE(before.matches(f.cubeA));
        EXPECT_FALSE(pointNear(f.axis(0), x, 1e-2f));
    }
    {
        TopFace f(false);
        NEEDS_GL(f);
        const MeshSnapshot before(f.cubeA);
        f.rotate.setConstraint(ManipulatorHandle::X);
        // With nothing selected the drag is made around the window centre (400, 300), using the
        // same 60 pixel offsets as above.
        f.rotate.mouseDrag(460, 300, f.viewport);
        f.rotate.mouseDrag(400, 360, f.viewport);
        EXPECT_TRUE(before.matches(f.cubeA));
    }
}

TEST(RotateManipulator, EscapeMidDragRestoresTheMeshAndLeavesNoStep)
{
    TopFace f;
    NEEDS_GL(f);
    f.tools.setManipulatorKind(ManipulatorKind::Rotate);
    UndoStack& stack = f.scene->commandManager->modelUndoStack;
    const int32_t steps = stack.undoList.count;
    const MeshSnapshot before(f.cubeA);
    const int px = f.wx(f.pivot()), py = f.wy(f.pivot());
    f.rotate.setConstraint(ManipulatorHandle::X);
    f.rotate.mouseDrag(px + 60, py, f.viewport);
    f.rotate.mouseDrag(px, py + 60, f.viewport);
    // Proves that the drag did change the mesh. Without it the comparison after Escape would also
    // pass for a drag that had done nothing.
    ASSERT_FALSE(before.matches(f.cubeA));
    f.tools.escapeKey();
    EXPECT_TRUE(before.matches(f.cubeA));
    EXPECT_EQ(stack.undoList.count, steps);
}

TEST(UniversalManipulator, HandleCodesReachTheirSubManipulators)
{
    TopFace f;
    NEEDS_GL(f);
    UniversalManipulator& u = f.universal;
    // Codes map by subtracting a base: 0..3 go to move, 4..6 to rotate from 0 (6 - 4 = 2) and
    // 7..10 to scale from 0 (9 - 7 = 2). Code 11 breaks the pattern as rotate handle 7, and 12 has
    // no target, which yields null and -1.
    const struct {
        int code;
        Manipulator* sub;
        int handle;
    } table[] = {{0, &u.move, 0},  {2, &u.move, 2},  {3, &u.move, 3},   {4, &u.rotate, 0},  {6, &u.rotate, 2},
                 {7, &u.scale, 0}, {9, &u.scale, 2}, {10, &u.scale, 3}, {11, &u.rotate, 7}, {12, nullptr, -1}};
    for (const auto& row : table) {
        // Set to a value found in no row, so a call that leaves the handle unwritten fails the
        // comparison.
        int32_t handle = 99;
        EXPECT_EQ(u.target(row.code, handle), row.sub) << row.code;
        EXPECT_EQ(handle, row.handle) << row.code;
    }

    // The move codes start a drag at once, without a press; a rotate code such as 4 below is
    // merely highlighted and waits for one.
    u.setConstraint(0); // command 206
    EXPECT_TRUE(u.active && u.move.dragging && u.move.activeHandle == 0);
    EXPECT_TRUE(u.snapsAnchorPoint());
    EXPECT_TRUE(pointNear(u.snapAxis(), f.axis(0), 1e-6f));
    u.mouseRelease(0, 0, f.viewport);
    EXPECT_FALSE(u.snapsAnchorPoint());
    u.setConstraint(3); // 212
    EXPECT_TRUE(u.active && u.move.activeHandle == 3);
    u.mouseRelease(0, 0, f.viewport);
    u.setConstraint(4); // 209
    EXPECT_EQ(u.highlightedHandle, 4);
    EXPECT_FALSE(u.active);

    // a rotation and a scaling do not snap the anchor
    for (int code : {5, 8}) {
        u.highlightedHandle = code;
        ASSERT_TRUE(u.mousePress(0, 0, 1, 0, 0, f.viewport));
        EXPECT_FALSE(u.snapsAnchorPoint()) << code;
        u.mouseRelease(0, 0, f.viewport);
    }
}

TEST(Snapping, GridSnapsEachCoordinateWithinFivePixels)
{
    // Coordinates snap one by one. With a reach of 0.25, 2.2 goes to 2 (0.2 away), but -0.3 stays
    // where it is (0.3 away) while its neighbours snap. With a reach of 0.1 nothing in the third
    // row is near enough.
    const struct {
        Point3D at;
        float reach;
        Point3D expected;
    } cases[] = {
        {{2.2f, -0.1f, 0.9f}, 0.25f, {2.0f, 0.0f, 1.0f}},
        {{2.2f, -0.3f, 0.9f}, 0.25f, {2.0f, -0.3f, 1.0f}},
        {{2.3f, 0.3f, -0.7f}, 0.1f, {2.3f, 0.3f, -0.7f}},
    };
    for (const auto& c : cases) {
        TopFace f;
        NEEDS_GL(f);
        // the eye put where 5 pixels at the pivot span the reach
        f.lookFrom(c.at + Point3D(0.0f, 0.0f, 10.0f), c.at);
        const float reach = f.viewport->worldLengthOfPixels(5, c.at);
        // In a perspective view the world length of a pixel grows in proportion to the eye's
        // distance. Were 5 pixels to span 0.05 at distance 10, a reach of 0.25 would need distance
        // 50.
        f.lookFrom(c.at + Point3D(0.0f, 0.0f, 10.0f * c.reach / reach), c.at);
        ASSERT_NEAR(f.viewport->worldLengthOfPixels(5, c.at), c.reach, 0.002f);
        f.snapper.setAnchorPoint(c.at);
        // Stored after the anchor is placed, so the start state holds the new pivot and not the
        // one that came with the selection.
        f.transformSet().storeStartState();
        f.tools.snapPointToGrid(Point3D());
        EXPECT_TRUE(pointNear(f.pivot(), c.expected, 1e-4f)) << c.at.x << " " << c.at.y;
    }

    // along an axis: the nearest grid crossing on it
    TopFace f;
    NEEDS_GL(f);
    const Point3D at(2.05f, 0.5f, 0.5f);
    f.lookFrom(at + Point3D(0.0f, 0.0f, 10.0f), at);
    f.snapper.setAnchorPoint(at);
    f.transformSet().storeStartState();
    // The axis is deliberately not of unit length. Only x may change, 2.05 to 2, while y and z
    // keep 0.5 although that is off the grid.
    f.tools.snapPointToGrid(Point3D(3.0f, 0.0f, 0.0f));
    EXPECT_TRUE(pointNear(f.pivot(), Point3D(2.0f, 0.5f, 0.5f), 1e-4f));
}

TEST(Snapping, ComponentSnapOnlyOntoStillGeometry)
{
    TopFace f;
    NEEDS_GL(f);
    Vertex* target = f.cubeB.vertices[0];
    const int x = f.wx(*target), y = f.wy(*target);
    f.transformSet().storeStartState();
    const Point3D start = f.pivot();

    // a non-unit axis: the projection onto the line through the pivot
    f.paintComponents(f.cubeB);
    f.paintAt(f.cubeB, target, x, y);
    // The square reaches 3 pixels from the vertex and the pointer is 4 away, so the target must be
    // found near the pointer and not just under it. Projecting onto an axis of length 2 without
    // normalising would give four times the shift.
    f.tools.snapPointToComponent(x + 4, y, Point3D(2.0f, 0.0f, 0.0f));
    EXPECT_TRUE(pointNear(f.pivot(), Point3D(target->x, start.y, start.z), 1e-5f));
    EXPECT_EQ(f.tools.snapTargetElement, target);

    // A zero axis means no constraint: the pivot lands on the vertex itself.
    f.tools.snapPointToComponent(x, y, Point3D());
    EXPECT_TRUE(pointNear(f.pivot(), *target, 1e-5f));

    // the moving face's own corner and an excluded face are never targets
    f.transformSet().storeStartState();
    // The pivot now sits on cube B's vertex. This position becomes the new start, and the refused
    // snaps below must leave it there.
    const Point3D kept = f.pivot();
    f.paintComponents(f.cubeA);
    Vertex* own = f.top->corners[0].vertex;
    f.paintAt(f.cubeA, own, x, y);
    f.tools.snapPointToComponent(x, y, Point3D());
    EXPECT_TRUE(pointNear(f.pivot(), kept, 1e-6f));
    EXPECT_EQ(f.tools.snapTargetElement, nullptr);

    f.paintComponents(f.cubeB);
    Face* excluded = f.cubeB.faces[0];
    f.paintAt(f.cubeB, excluded, x, y);
    f.tools.excludedFaces.append(excluded);
    f.tools.snapPointToComponent(x, y, Point3D());
    EXPECT_TRUE(pointNear(f.pivot(), kept, 1e-6f));
}

// Both cubes shown at level 2, the pictures holding their level vertices:
// a level vertex that moves with cube A's selected top face is no target, a
// vertex of cube B's level is.
TEST(Snapping, ComponentSnapAtALevelNeverOntoLevelVerticesMovingWithTheSelection)
{
    TopFace f;
    NEEDS_GL(f);
    for (Shape* cube : {&f.cubeA, &f.cubeB}) {
        cube->setSubdivisionLevel(2);
        cube->recompute(true, true, -1);
    }
    f.selection().setSelection(arrayOf<Geometry*>({f.top}));
    f.transformSet().storeStartState();
    const Point3D kept = f.pivot();
    // the level vertex over the middle of the face, the shape's only
    // painted element
    auto paintLevelVertex = [&](Shape& shape, const Point3D& over, int x, int y) {
        // Takes the level vertex nearest to the given point; on a tie the first one stays, as the
        // comparison is strict.
        InnerShape* level = shape.currentLevelMesh();
        Vertex* best = nullptr;
        for (int32_t i = 0; i < level->vertices.count; ++i)
            if (!best || length(*level->vertices[i] - over) < length(*best - over))
                best = level->vertices[i];
        f.paintComponents(shape);
        // Replaces the cube's own numbering with a single range over the level mesh, whose
        // vertices take the ids from 1 up. paintComponents() was needed before this for the view
        // rectangle, the cleared pixels and the drawn code.
        f.buffer.idRanges.clear();
        IdRange none, own;
        none.endId = 1;
        own.shape = &shape;
        own.mesh = level;
        own.endId = 1 + level->vertices.count;
        f.buffer.idRanges.append(none);
        f.buffer.idRanges.append(own);
        f.buffer.firstVertexId = 1, f.buffer.lastVertexId = level->vertices.count;
        // First above last makes the face and edge spans empty: with 10 level vertices, endId is
        // 11 and both run from 11 to 10.
        f.buffer.firstFaceId = f.buffer.firstEdgeId = own.endId;
        f.buffer.lastFaceId = f.buffer.lastEdgeId = own.endId - 1;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                f.put(x + dx, y + dy, uint32_t(1 + level->vertices.indexOf(best)));
        return best;
    };
    const int x = f.wx(kept), y = f.wy(kept);

    paintLevelVertex(f.cubeA, f.top->centroid(), x, y);
    f.tools.snapPointToComponent(x, y, Point3D());
    EXPECT_TRUE(pointNear(f.pivot(), kept, 1e-6f));
    EXPECT_EQ(f.tools.snapTargetElement, nullptr);

    Vertex* still = paintLevelVertex(f.cubeB, TopFace::faceAlong(f.cubeB, Point3D(0, 1, 0))->centroid(), x, y);
    f.tools.snapPointToComponent(x, y, Point3D());
    EXPECT_TRUE(pointNear(f.pivot(), *still, 1e-5f));
    EXPECT_EQ(f.tools.snapTargetElement, still);
}

TEST(Snapping, SurfaceSnapMeetsTheFaceButNotOneSeenEdgeOn)
{
    TopFace f;
    NEEDS_GL(f);
    // The eye sits at the height of the top faces, y = 1, so a ray to the corner runs inside that
    // plane and has no single crossing point with it.
    f.lookFrom(Point3D(0.0f, 1.0f, 10.0f), Point3D(0.0f, 1.0f, 0.0f));
    Vertex* corner = f.top->corners[0].vertex;
    const int x = int(f.viewport->project(*corner).x), y = int(f.viewport->project(*corner).y);
    // cube B's top face: its plane holds the eye's ray to the corner
    f.paintComponents(f.cubeB);
    f.buffer.drawnCode = 3;
    f.paintAt(f.cubeB, TopFace::faceAlong(f.cubeB, Point3D(0.0f, 1.0f, 0.0f)), x, y, 1);
    const Point3D before = *corner;
    f.tools.snapPointToSurface(corner);
    // The tolerance is 0: a refused snap must leave the corner exactly where it was, not move it
    // by a rounding error.
    EXPECT_TRUE(pointNear(*corner, before, 0.0f));

    // cube B's front face (z = 1): the corner goes onto its plane
    Face* front = TopFace::faceAlong(f.cubeB, Point3D(0.0f, 0.0f, 1.0f));
    f.paintAt(f.cubeB, front, x, y, 1);
    // Given a length on purpose, so the zero expected below can only come from the snap clearing
    // the normal.
    corner->normal = Point3D(0.0f, 1.0f, 0.0f);
    f.tools.snapPointToSurface(corner);
    EXPECT_NEAR(corner->z, 1.0f, 1e-4f);
    EXPECT_EQ(length(corner->normal), 0.0);
}

TEST(Snapping, ObjectModeLeavesSelectedShapesOutOfThePicture)
{
    TopFace f(false);
    NEEDS_GL(f);
    f.selection().setSelectionMode(SelectionMode::Object);
    f.selection().setSelection(arrayOf<Geometry*>({&f.cubeA}));
    snappingMode = SnappingMode::Component;
    // Here the buffer is filled by the tool manager itself, not painted by hand, so its id ranges
    // tell which shapes it took in.
    f.tools.update();
    bool hasA = false, hasB = false;
    for (int32_t i = 0; i < f.buffer.idRanges.count; ++i) {
        hasA = hasA || f.buffer.idRanges[i].shape == &f.cubeA;
        hasB = hasB || f.buffer.idRanges[i].shape == &f.cubeB;
    }
    EXPECT_FALSE(hasA);
    EXPECT_TRUE(hasB);
    EXPECT_EQ(f.buffer.drawnCode, 3);
}

TEST(SnappingManipulator, DistanceStepsAndTheirReadout)
{
    TopFace f;
    NEEDS_GL(f);
    f.draw(f.snapper);
    SnappingManipulator& s = f.snapper;
    const Point3D p = f.pivot();
    const Point3D x = normalized(f.axis(0));
    s.highlightedHandle = ManipulatorHandle::X;
    ASSERT_TRUE(s.mousePress(f.wx(p), f.wy(p), 1, 0, 0, f.viewport));
    s.mouseDrag(f.wx(p), f.wy(p), f.viewport);
    for (float d : {0.5f, 1.0f, 1.5f}) {
        // 3 pixels short of the distance
        const Point3D aim = p + x * (d - f.viewport->worldLengthOfPixels(3, p));
        s.mouseDrag(f.wx(aim), f.wy(aim), f.viewport);
        EXPECT_NEAR(length(f.pivot() - p), d, 1e-4f) << d;
        // The expected text goes through lengthUnit as well, so the check holds for whatever unit
        // is current.
        EXPECT_EQ(s.readout(), std::string("Distance: ") + lengthUnit->format(length(f.pivot() - p)).text());
    }
    s.mouseRelease(0, 0, f.viewport);
    EXPECT_EQ(s.readout(), "");
}

TEST(SnappingManipulator, AngleStepsAndTheirReadout)
{
    TopFace f;
    NEEDS_GL(f);
    SnappingManipulator& s = f.snapper;
    const Point3D p = f.pivot();
    const int px = f.wx(p), py = f.wy(p);
    s.highlightedHandle = 4; // the X lever
    ASSERT_TRUE(s.mousePress(px + 80, py, 1, 0, 0, f.viewport));
    s.mouseDrag(px + 80, py, f.viewport);
    const Point3D startX = f.axis(0);
    // The pointer climbs from (80, 0) to (80, 60) relative to the pivot, about 37 degrees on
    // screen, and so passes both snapped and free angles.
    for (int dy = 0; dy <= 60; dy += 6) {
        s.mouseDrag(px + 80, py + dy, f.viewport);
        // The turn is measured from the axes, independently of the readout. The dot product is
        // clamped to -1..1 because rounding can push it past 1, where acos returns NaN.
        const double angle =
            std::acos(std::max(-1.0, std::min(1.0, double(dot(normalized(startX), normalized(f.axis(0))))))) *
            57.29577951308232;
        // The small offset lets 14.9999 count as a full step: the remainder becomes about 0.0009
        // instead of 14.9999. A remainder between 0.01 and 5, such as 18 giving 3, fails, as that
        // angle should have snapped down to 15.
        const double rest = std::fmod(angle + 1e-3, 15.0);
        EXPECT_TRUE(rest < 0.01 || rest > 5.0 - 1e-3) << angle;
        // Skips the 7 characters of "Angle: " to reach the number.
        EXPECT_NEAR(std::atof(s.readout().c_str() + 7), angle, 1e-3);
        EXPECT_EQ(s.readout().rfind("Angle: ", 0), 0u);
    }
}

TEST(SnappingManipulator, OuterBallAlignsAxisWithFaceAndEdges)
{
    TopFace f;
    NEEDS_GL(f);
    SnappingManipulator& s = f.snapper;
    const Point3D p = f.pivot();
    Face* side = TopFace::faceAlong(f.cubeB, Point3D(1.0f, 0.0f, 0.0f));
    // Brings the normal up to date, since the axis is compared with it further down.
    side->computeNormal();
    const int tx = f.wx(side->centroid()), ty = f.wy(side->centroid());
    s.highlightedHandle = 106; // the Z outer ball
    ASSERT_TRUE(s.mousePress(f.wx(p) + 40, f.wy(p) + 40, 1, 0, 0, f.viewport));
    EXPECT_TRUE(s.needsComponentPickBuffer());
    // Painted after the press and before the first drag, because the drag steps read the buffer as
    // they find it. The side faces away from the eye, so these painted pixels are the one thing
    // that makes it a target.
    f.paintComponents(f.cubeB);
    f.paintAt(f.cubeB, side, tx, ty);
    s.mouseDrag(f.wx(p) + 40, f.wy(p) + 40, f.viewport);
    s.mouseDrag(tx, ty, f.viewport);
    EXPECT_TRUE(pointNear(normalized(f.axis(2)), normalized(side->normal), 1e-3f));
    EXPECT_EQ(f.tools.snapTargetElement, side);
    EXPECT_EQ(f.buffer.idRanges[1].shape, &f.cubeB) << "drag steps do not draw the buffer";

    // over an edge: one way for 14 steps, then the other
    Edge* edge = f.cubeB.edges[0];
    f.paintComponents(f.cubeB);
    f.paintAt(f.cubeB, edge, tx, ty);
    const Point3D along = normalized(static_cast<Point3D&>(*edge->start) - *edge->end);
    // Steps 1 to 14 point Z from the edge's end to its start, and 15 and 16 the opposite way,
    // although the pointer does not move.
    for (int step = 1; step <= 16; ++step) {
        s.mouseDrag(tx, ty, f.viewport);
        const Point3D z = normalized(f.axis(2));
        if (step <= 14)
            EXPECT_TRUE(pointNear(z, along, 1e-3f)) << step;
        else
            EXPECT_TRUE(pointNear(z, -along, 1e-3f)) << step;
    }

    // a component of the moving face is never a target
    f.paintComponents(f.cubeA);
    f.paintAt(f.cubeA, f.top->corners[1].vertex, tx, ty);
    const Point3D before = normalized(f.axis(2));
    s.mouseDrag(tx, ty, f.viewport);
    EXPECT_EQ(f.tools.snapTargetElement, nullptr);
    EXPECT_FALSE(pointNear(normalized(f.axis(2)), before, 1e-3f)) << "the lever turn of the step stays";
    s.mouseRelease(0, 0, f.viewport);

    // Unlike the universal manipulator, which starts a move for code 0, this one highlights the
    // handle and starts no drag.
    s.setConstraint(0); // command 206
    EXPECT_EQ(s.highlightedHandle, 0);
    EXPECT_FALSE(s.active);
    EXPECT_FALSE(s.move.dragging);
}

TEST(CompoundManipulators, EscapeMidDragRestoresTheMeshAndLeavesNoStep)
{
    const struct {
        int32_t kind;
        int32_t code;
    } rows[] = {{ManipulatorKind::Universal, 4},
                {ManipulatorKind::Universal, 7},
                {ManipulatorKind::Snap, 0},
                {ManipulatorKind::Snap, 6}};
    for (const auto& row : rows) {
        TopFace f;
        NEEDS_GL(f);
        f.tools.setManipulatorKind(row.kind);
        // The handle is highlighted by hand in place of a hover, and the press then goes through
        // the tool manager, so that escapeKey() meets a drag it started itself.
        auto& m = *static_cast<Manipulator*>(f.tools.manipulatorOfKind(row.kind));
        UndoStack& stack = f.scene->commandManager->modelUndoStack;
        const int32_t steps = stack.undoList.count;
        const MeshSnapshot before(f.cubeA);
        const int px = f.wx(f.pivot()), py = f.wy(f.pivot());
        m.highlightedHandle = row.code;
        ASSERT_TRUE(f.tools.mousePress(px + 60, py + 20, 1, 0, 0, false)) << row.code;
        f.tools.mouseDrag(px + 20, py + 70);
        ASSERT_FALSE(before.matches(f.cubeA)) << row.code;
        f.tools.escapeKey();
        EXPECT_TRUE(before.matches(f.cubeA)) << row.code;
        EXPECT_EQ(stack.undoList.count, steps) << row.code;
        // A drag that stayed open would let the next mouse move change the restored mesh again.
        EXPECT_FALSE(m.isDragging()) << row.code;
    }
}
