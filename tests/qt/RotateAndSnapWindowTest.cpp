// The rotate, universal and snapping manipulators and the snapping modes in
// the program's window: handles dragged through the 3D view's events, each
// drag undone to the exact mesh and redone, and the handles' pictures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "InterfaceQt/QTZ_GLWidget.h"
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

// Two cubes in the front view, the second moved by `apart`; the first
// cube's top face selected. Pixel positions are device pixels from the top.
struct TwoCubes : ProgramInView {
    // The constructor gives up early unless exactly two shapes came into the scene, and then all
    // three pointers stay null. top is set last, so a test that asserts top is not null has also
    // made sure of cube and other.
    Shape* cube = nullptr;
    Shape* other = nullptr;
    Face* top = nullptr;
    // snappingMode is a global that outlives the window. Its value is taken here, before the
    // constructor body runs any command, and put back by the destructor, so a mode switched on in
    // one test does not leak into the next.
    int32_t modeBefore = snappingMode;

    explicit TwoCubes(const Point3D& apart = Point3D(3.0f, 0.0f, 0.0f))
    {
        run("Cube");
        run("Cube");
        run("Front Orthographic View");
        if (scene.objectManager->modelShapes.count != 2)
            return;
        cube = scene.objectManager->modelShapes[0];
        other = scene.objectManager->modelShapes[1];
        // The cast assigns the position part of the vertex alone and leaves its other members as
        // they are. The positions are written straight into the mesh, past any command, so
        // refreshAfterEdit and updateBounds have to follow before anything is selected or drawn.
        for (int32_t i = 0; i < other->vertices.count; ++i)
            static_cast<Point3D&>(*other->vertices[i]) = *other->vertices[i] + apart;
        other->refreshAfterEdit();
        scene.objectManager->updateBounds();
        top = topFace(*cube);
        // The mode is set before each selection because setSelection is given elements of the
        // mode's own kind: first the shape, then a face of it. The picture at the end makes the
        // view paint once with this selection before a test reads pixel positions.
        scene.selectionManager->setSelectionMode(SelectionMode::Object);
        scene.selectionManager->setSelection(arrayOf<Geometry*>({cube}));
        scene.selectionManager->setSelectionMode(SelectionMode::Face);
        scene.selectionManager->setSelection(arrayOf<Geometry*>({top}));
        program.viewImage();
    }
    // The middle of the other cube's front face.
    Point3D otherFront()
    {
        // x and y are the mean over the vertices, which is the centre for a box, while z is the
        // largest one found, since the eye of the front view looks from +Z. Vertices at z = 1 and
        // z = 3 therefore give 3 and not the mean of 2. A shape that is not symmetric would give a
        // point off its front face.
        Point3D c;
        float z = -1.0e9f;
        for (int32_t i = 0; i < other->vertices.count; ++i) {
            c = c + *other->vertices[i];
            z = std::max(z, other->vertices[i]->z);
        }
        c = c * (1.0f / float(other->vertices.count));
        return Point3D(c.x, c.y, z);
    }
    ~TwoCubes() { snappingMode = modeBefore; }

    Point3D pivot() { return *tools.transformSet->pivot; }
    int screenX(const Point3D& p) { return int(std::lround(viewport()->project(p).x)); }
    int screenY(const Point3D& p)
    {
        // project counts y from the bottom of the view and mouse events count it from the top, so
        // y is taken from the view height: in a view 600 high a projected y of 450 becomes 150.
        // screenX needs no such turn.
        return scene.displayManager->viewHeight - int(std::lround(viewport()->project(p).y));
    }
    int pivotX() { return screenX(pivot()); }
    int pivotY() { return screenY(pivot()); }
    // Handle distances are given as fractions of the manipulator's size and become whole pixels
    // here. At size 80 a handle at 0.8 lies 64 pixels from the pivot, and one at 0.62 lies at
    // 49.6, rounded to 50.
    int px(float units) { return int(std::lround(units * toolOptions.manipulatorSize)); }
    void hover(int x, int y)
    {
        // The view's GL context is released before the event goes in, so the handler cannot lean
        // on a context that an earlier step left current. The move carries no button: it only
        // highlights the handle under the pointer, which the tests check before they press.
        program.view()->doneCurrent();
        program.mouseEvent(QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton);
    }
    void drag(int x, int y, int toX, int toY)
    {
        program.view()->doneCurrent();
        program.drag(x, y, toX, toY, {Qt::LeftButton});
    }
    // The whole first cube: its frame is the world's.
    void selectCube()
    {
        scene.selectionManager->setSelectionMode(SelectionMode::Object);
        scene.selectionManager->setSelection(arrayOf<Geometry*>({cube}));
        program.viewImage();
    }
    void selectVertex(Vertex* v)
    {
        scene.selectionManager->setSelectionMode(SelectionMode::Vertex);
        scene.selectionManager->setSelection(arrayOf<Geometry*>({v}));
        program.viewImage();
    }
    // The vertex of the shape nearest the eye at the given corner signs.
    static Vertex* corner(Shape* shape, float sx, float sy)
    {
        // The x sign is measured from the shape's own centre but the y sign from zero, so the
        // shape has to straddle y = 0. For a cube centred on x = 3, a vertex at x = 2 passes with
        // sx = -1, since (2 - 3) * -1 = 1. Of those that pass, the one with the largest z wins,
        // the first on a tie; if none passes the result is null.
        Vertex* best = nullptr;
        for (int32_t i = 0; i < shape->vertices.count; ++i) {
            Vertex* v = shape->vertices[i];
            const Point3D c = *v;
            if ((c.x - centreX(shape)) * sx > 0.0f && c.y * sy > 0.0f && (!best || c.z > best->z))
                best = v;
        }
        return best;
    }
    static float centreX(Shape* shape)
    {
        float sum = 0.0f;
        for (int32_t i = 0; i < shape->vertices.count; ++i)
            sum += shape->vertices[i]->x;
        return sum / float(shape->vertices.count);
    }
    // Undo gives the mesh of before, redo that of after.
    void expectUndoRedo(const MeshSnapshot& before, const char* what)
    {
        // The state after the edit is copied before Undo runs, so this must be called once the
        // drag is finished, with the button up. A single Undo has to bring back the whole mesh,
        // which also proves that a drag makes one undo step and not one for each mouse move. The
        // cube is left in its redone state.
        const MeshSnapshot after(*cube);
        run("Undo");
        EXPECT_TRUE(before.matches(*cube)) << what;
        run("Redo");
        EXPECT_TRUE(after.matches(*cube)) << what;
    }
};

// This has to be a macro: the skip and the assertions return from the function they stand in, and
// f must live on in the caller's block. A skip inside a loop or an inner block therefore ends the
// whole test. The last line has no semicolon, so the caller writes it.
#define NEEDS_WINDOW(f)                                                                                                \
    if (!zarn::test::haveWidgetApplication())                                                                          \
        GTEST_SKIP() << "no widget application";                                                                       \
    TwoCubes f;                                                                                                        \
    ASSERT_TRUE(f.program.exposed);                                                                                    \
    ASSERT_NE(f.top, nullptr)

// The vertex of the shape nearest p.
Vertex* nearestVertex(Shape* shape, const Point3D& p)
{
    // The shape must have at least one vertex, as the first is taken without a check. The
    // comparison is strict, so of several vertices equally near the one with the lowest index is
    // returned.
    Vertex* best = shape->vertices[0];
    for (int32_t i = 1; i < shape->vertices.count; ++i)
        if (length(*shape->vertices[i] - p) < length(*best - p))
            best = shape->vertices[i];
    return best;
}

// The loose test of a colour: the channel order of the strongest one.
bool orange(const QColor& c) { return c.red() > 120 && c.green() > 60 && c.blue() < 80 && c.red() > c.green(); }

// Looks through a square of 2 * reach + 1 pixels a side, so reach 2 tests up to 25 pixels and
// allows for rounding and smoothed lines. Pixels outside the image are passed over, which means
// that a square wholly outside gives false. The test is a plain function pointer, so a lambda
// passed here may not capture anything.
bool anyNear(const QImage& image, int x, int y, int reach, bool (*test)(const QColor&))
{
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx)
            if (image.valid(x + dx, y + dy) && test(image.pixelColor(x + dx, y + dy)))
                return true;
    return false;
}

} // namespace

TEST(RotateWindow, XLeverQuarterTurnTurnsAboutTheFramesZ)
{
    NEEDS_WINDOW(f);
    f.selectCube();
    f.run("Rotate Manipulator Tool");
    ASSERT_EQ(f.tools.manipulatorKind, ManipulatorKind::Rotate);
    f.program.viewImage();
    const Point3D p = f.pivot();
    const Point3D z = *f.tools.transformSet->axisZ;
    // The pull goes from a point right of the pivot to one the same distance above it. In the
    // front view that is a quarter turn in the screen plane, so the handle called X turns the cube
    // about the axis that points at the eye.
    const int lever = f.px(toolOptions.manipulatorHandleOffset);
    f.hover(f.pivotX() + lever, f.pivotY());
    ASSERT_EQ(static_cast<Manipulator*>(f.tools.rotateManipulator)->highlightedHandle, ManipulatorHandle::X);
    const MeshSnapshot before(*f.cube);
    Point3D start[4];
    for (int c = 0; c < 4; ++c)
        start[c] = *f.top->corners[c].vertex;
    f.drag(f.pivotX() + lever, f.pivotY(), f.pivotX(), f.pivotY() - lever);
    for (int c = 0; c < 4; ++c) {
        // a quarter turn about Z through the pivot: (x, y) -> (-y, x) either way round
        Point3D was = start[c] - p, now = *f.top->corners[c].vertex - p;
        // The height along the turning axis must not change. It is compared before the next line
        // takes the Z part out of both vectors, leaving only what lies in the plane of the turn.
        EXPECT_NEAR(dot(now, z), dot(was, z), 1e-4f) << c;
        was = was - z * dot(was, z), now = now - z * dot(now, z);
        // After a quarter turn the old and new arms are at right angles, so their dot product is
        // zero: (2, 1) becomes (-1, 2) and -2 + 2 = 0. The other direction, (1, -2), gives zero as
        // well, so the sense of the turn is left open. The equal lengths checked below rule out
        // any scaling.
        EXPECT_NEAR(dot(now, was), 0.0f, 1e-2f) << c; // within a degree: pixel rounding
        EXPECT_NEAR(dot(now, z), dot(was, z), 1e-4f) << c;
        EXPECT_NEAR(length(now), length(was), 1e-4f) << c;
    }
    f.expectUndoRedo(before, "rotate lever");
}

TEST(UniversalWindow, ArrowLeverAndEndCubeMoveTurnAndScale)
{
    // Three handles lie on the same line to the right of the pivot and are told apart by distance
    // alone. At size 80 the grab points are 50, 64 and 78 pixels out, for the arrow (0), the lever
    // (4) and the end cube (7).
    const struct {
        float along; // distance of the handle's grab point from the pivot
        int32_t code;
    } rows[] = {{0.62f, 0}, {0.8f, 4}, {0.98f, 7}};
    for (const auto& row : rows) {
        // Each row gets a window and cubes of its own, since f is declared inside the loop body
        // and destroyed at its end. No row starts from a mesh, a tool or an undo history left by
        // the one before.
        NEEDS_WINDOW(f);
        f.selectCube();
        f.run("Universal Manipulator Tool");
        ASSERT_EQ(f.tools.manipulatorKind, ManipulatorKind::Universal);
        f.program.viewImage();
        auto& universal = *static_cast<UniversalManipulator*>(f.tools.universalManipulator);
        const int x = f.pivotX() + f.px(row.along), y = f.pivotY();
        f.hover(x, y);
        ASSERT_EQ(universal.highlightedHandle, row.code);
        const MeshSnapshot before(*f.cube);
        // Corners 0 and 2 lie across the top face from each other, so they differ in x. Equal
        // shifts of both then mean a move, and a growing distance between them means a scale.
        const Point3D a = *f.top->corners[0].vertex, b = *f.top->corners[2].vertex;
        const Point3D p = f.pivot();
        // The lever is led round the pivot at a constant distance, from the right of it to above
        // it, for a quarter turn. The arrow and the end cube are pulled 40 pixels outward along X,
        // which moves or widens the cube.
        if (row.code == 4)
            f.drag(x, y, f.pivotX(), f.pivotY() - f.px(row.along));
        else
            f.drag(x, y, x + 40, y);
        const Point3D a1 = *f.top->corners[0].vertex, b1 = *f.top->corners[2].vertex;
        if (row.code == 0) {
            EXPECT_NEAR(a1.x - a.x, b1.x - b.x, 1e-4f);
            EXPECT_GT(a1.x - a.x, 0.1f);
            EXPECT_EQ(a1.y, a.y);
        } else if (row.code == 4) {
            const Point3D z(0.0f, 0.0f, 1.0f);
            Point3D was = a - p, now = a1 - f.pivot();
            was = was - z * dot(was, z), now = now - z * dot(now, z);
            EXPECT_NEAR(dot(now, was), 0.0f, 1e-2f);
        } else {
            EXPECT_GT(std::fabs(a1.x - b1.x), std::fabs(a.x - b.x) + 0.1f);
            EXPECT_EQ(a1.y, a.y);
        }
        f.expectUndoRedo(before, "universal");
    }
}

TEST(SnappingWindow, GridComponentAndSurfaceSnapping)
{
    {
        // grid: the X arrow stops on the line x = 2 within 5 pixels
        NEEDS_WINDOW(f);
        f.run("Grid Snapping");
        ASSERT_EQ(snappingMode, SnappingMode::Grid);
        Vertex* v = TwoCubes::corner(f.cube, 1.0f, 1.0f);
        f.selectVertex(v);
        const Point3D start = *v;
        const float pixel = f.viewport()->worldLengthOfPixels(1, start);
        const int x = f.pivotX() + f.px(0.85f), y = f.pivotY();
        f.hover(x, y);
        const MeshSnapshot before(*f.cube);
        // The pointer ends two pixels past the line x = 2, inside the snapping reach. With a start
        // at x = 1 and a pixel of 0.01 units that is 100 + 2 = 102 pixels. Without the snap the
        // vertex would stop about two pixels beyond the line, far outside the tolerance below.
        const int travel = int(std::lround((2.0f - start.x) / pixel)) + 2;
        f.drag(x, y, x + travel, y);
        EXPECT_NEAR(v->x, 2.0f, 1e-5f);
        EXPECT_EQ(v->y, start.y);
        f.expectUndoRedo(before, "grid");
    }
    {
        // component: the centre of the move onto the other cube's vertex
        NEEDS_WINDOW(f);
        f.run("Component Snapping");
        Vertex* v = TwoCubes::corner(f.cube, 1.0f, 1.0f);
        Vertex* target = TwoCubes::corner(f.other, -1.0f, 1.0f);
        f.selectVertex(v);
        const MeshSnapshot before(*f.cube);
        const int x = f.pivotX(), y = f.pivotY();
        f.hover(x, y);
        ASSERT_EQ(static_cast<Manipulator*>(f.tools.moveManipulator)->highlightedHandle, ManipulatorHandle::Free);
        // Press, move and release are sent one by one here because the snap target has to be read
        // while the button is still down. The move ends 2 pixels right of the target and 1 above
        // it, so the vertex can only land exactly on the target by snapping.
        f.program.view()->doneCurrent();
        f.program.mouseEvent(QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
        f.program.mouseEvent(QEvent::MouseMove, f.screenX(*target) + 2, f.screenY(*target) - 1, Qt::NoButton,
                             Qt::LeftButton);
        EXPECT_EQ(f.tools.snapTargetElement, target) << "drawn highlighted";
        f.program.viewImage();
        f.program.mouseEvent(QEvent::MouseButtonRelease, f.screenX(*target), f.screenY(*target), Qt::LeftButton,
                             Qt::NoButton);
        EXPECT_NEAR(length(*v - *target), 0.0, 1e-5);
        f.expectUndoRedo(before, "component");
    }
    {
        // surface: each moved vertex onto the face under it (the other
        // cube's front face, z = 1 + 2)
        if (!zarn::test::haveWidgetApplication())
            GTEST_SKIP();
        // The macro always builds the cubes with the default shift, so this block makes its own
        // pair. The other cube is also moved 2 toward the eye, which puts its front face at a
        // depth the dragged vertex could not reach by a move in the screen plane.
        TwoCubes f(Point3D(3.0f, 0.0f, 2.0f));
        ASSERT_TRUE(f.program.exposed);
        f.run("Surface Snapping");
        Vertex* v = TwoCubes::corner(f.cube, 1.0f, 1.0f);
        f.selectVertex(v);
        const MeshSnapshot before(*f.cube);
        const int x = f.pivotX(), y = f.pivotY();
        f.hover(x, y);
        const Point3D face = f.otherFront();
        f.drag(x, y, f.screenX(face), f.screenY(face));
        // Only the depth is compared: x and y follow the pointer and carry the rounding to whole
        // pixels, while z comes from the face.
        EXPECT_NEAR(v->z, face.z, 1e-4f);
        f.expectUndoRedo(before, "surface");
    }
}

// On a shape shown at level 2 the snapping picture holds that level: a
// surface snap lands on the level surface, a component snap on a level
// vertex, a level edge's midpoint or a level face's centre (none of them a
// base vertex, base edge midpoint or base face centre).
TEST(SnappingWindow, SnapsOntoTheShownLevelOfASubdividedShape)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    TwoCubes f(Point3D(3.0f, 0.0f, 2.0f));
    ASSERT_TRUE(f.program.exposed);
    f.other->setSubdivisionLevel(2);
    f.other->recompute(true, true, -1);
    // The level's mesh must be a different one from the base shape, otherwise the targets chosen
    // below would be base elements and prove nothing. The pointer is used to the end of the test,
    // during which only the first cube is edited.
    InnerShape* level = f.other->currentLevelMesh();
    ASSERT_NE(level, f.other);
    f.frameAll();   // a level face some 25 pixels wide
    f.selectCube(); // the other cube unselected, so in the surface picture
    Vertex* v = TwoCubes::corner(f.cube, 1.0f, 1.0f);
    f.selectVertex(v);
    const MeshSnapshot before(*f.cube);
    const Point3D front = f.otherFront(); // the base face's centre, z = 3

    // the level element nearest to a point of the front face, among those
    // that face the eye
    auto facing = [](const Point3D& n) { return n.z > 0.9f * length(n); };
    // Finds the candidate nearest to a point as seen from the front, so the distance is taken in x
    // and y alone. The position callback fills in the point of an element and returns false to
    // leave it out. If it leaves out every one, the result is a default Point3D and not an error.
    auto nearest = [&](auto candidates, auto position, const Point3D& near) {
        float best = 1.0e9f;
        Point3D at;
        for (int32_t i = 0; i < candidates.count; ++i) {
            Point3D p;
            if (!position(candidates[i], p))
                continue;
            const float d = std::hypot(p.x - near.x, p.y - near.y);
            if (d < best)
                best = d, at = p;
        }
        return at;
    };
    // An element counts as facing the eye when its normal is within about 26 degrees of Z (cosine
    // 0.9); the length is part of the comparison, so normals need not be unit vectors. The three
    // targets are sought in different quarters around the middle of the front, away from the base
    // face's centre.
    const Point3D levelVertex = nearest(
        level->vertices,
        [&](Vertex* w, Point3D& p) {
            p = *w;
            return facing(w->normal) && w->z > front.z - 0.2f;
        },
        front + Point3D(0.22f, 0.2f, 0.0f));
    const Point3D edgeMiddle = nearest(
        level->edges,
        [&](Edge* e, Point3D& p) {
            p = (static_cast<const Point3D&>(*e->start) + *e->end) * 0.5f;
            return facing(e->start->normal) && facing(e->end->normal) && p.z > front.z - 0.2f;
        },
        front + Point3D(-0.2f, 0.15f, 0.0f));
    const Point3D faceCentre = nearest(
        level->faces,
        [&](Face* face, Point3D& p) {
            p = face->centroid();
            return facing(face->normal) && p.z > front.z - 0.2f;
        },
        front + Point3D(-0.18f, -0.22f, 0.0f));

    const struct {
        const char* name;
        Point3D target;
        int32_t mode;
    } rows[] = {
        {"surface", front, SnappingMode::Surface},
        {"level vertex", levelVertex, SnappingMode::Component},
        {"level edge midpoint", edgeMiddle, SnappingMode::Component},
        {"level face centre", faceCentre, SnappingMode::Component},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The commands are toggles: three rows in a run ask for component snapping, and running
        // the command with the mode still on would switch it off. The mode is therefore cleared by
        // hand before each row.
        snappingMode = SnappingMode::None;
        f.run(row.mode == SnappingMode::Surface ? "Surface Snapping" : "Component Snapping");
        f.program.viewImage();
        const int x = f.pivotX(), y = f.pivotY();
        f.hover(x, y);
        ASSERT_EQ(static_cast<Manipulator*>(f.tools.moveManipulator)->highlightedHandle, ManipulatorHandle::Free);
        f.drag(x, y, f.screenX(row.target), f.screenY(row.target));
        if (row.mode == SnappingMode::Surface) {
            // the level's front lies well inside the base face's plane
            const Point3D centre = nearest(
                level->vertices,
                [&](Vertex* w, Point3D& p) {
                    p = *w;
                    return w->z > front.z - 0.5f;
                },
                front);
            EXPECT_LT(centre.z, front.z - 0.05f);
            EXPECT_NEAR(v->z, centre.z, 0.01f);
        } else {
            EXPECT_NEAR(length(*v - row.target), 0.0f, 1e-4f);
        }
        // Taking the drag back gives each row the same starting mesh, and the pivot's pixel is
        // read anew at the top of the loop.
        f.run("Undo");
        EXPECT_TRUE(before.matches(*f.cube));
    }
}

// The snapping modes from the View menu: a mode chosen again goes back to
// none, another replaces it. With component snapping the X arrow carries a
// vertex along X alone to the target's place on that line; a whole cube
// dragged by the centre never snaps onto itself, only onto the other cube.
// With surface snapping a selected object is not put onto the surface.
TEST(SnappingWindow, ModesFromTheMenuAxisComponentSnapAndObjectsThatStayOff)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    {
        TwoCubes f;
        ASSERT_TRUE(f.program.exposed);
        ASSERT_NE(f.top, nullptr);
        QTZ_CustomMenuBar* bar = f.program.window->menuBar;
        struct Step {
            const char* command;
            int32_t mode;
        };
        // The order matters, as each step starts from the mode the previous one left. Grid turns
        // on, off and on again, is replaced by component and that by surface, and surface turns
        // itself off. The last step leaves component snapping on, which the arrow drag below
        // needs.
        const Step steps[] = {
            {"Grid Snapping", SnappingMode::Grid},          {"Grid Snapping", SnappingMode::None},
            {"Grid Snapping", SnappingMode::Grid},          {"Component Snapping", SnappingMode::Component},
            {"Surface Snapping", SnappingMode::Surface},    {"Surface Snapping", SnappingMode::None},
            {"Component Snapping", SnappingMode::Component}};
        for (const Step& step : steps) {
            chooseMenuRow(bar, comIDFromName(step.command));
            EXPECT_EQ(snappingMode, step.mode) << step.command;
        }

        // the X arrow onto the other cube's lower front corner: along X only
        Vertex* v = TwoCubes::corner(f.cube, 1.0f, 1.0f);
        Vertex* target = nearestVertex(f.other, Point3D(2.5f, 0.0f, 0.5f));
        f.selectVertex(v);
        const Point3D start = *v;
        // The target must differ from the vertex in height. Otherwise an unchanged y after the
        // drag would not show that the arrow held the move to X.
        ASSERT_NE(target->y, start.y);
        const MeshSnapshot before(*f.cube);
        const int x = f.pivotX() + f.px(0.85f), y = f.pivotY();
        f.hover(x, y);
        ASSERT_EQ(static_cast<Manipulator*>(f.tools.moveManipulator)->highlightedHandle, ManipulatorHandle::X);
        f.drag(x, y, f.screenX(*target) + 2, f.screenY(*target) - 1);
        EXPECT_NEAR(v->x, target->x, 1e-5f);
        EXPECT_EQ(v->y, start.y);
        EXPECT_EQ(v->z, start.z);
        f.expectUndoRedo(before, "component along X");
    }
    {
        // object mode: the cube's own corner is no target, the other's is
        TwoCubes f;
        ASSERT_TRUE(f.program.exposed);
        f.run("Component Snapping");
        f.selectCube();
        Vertex* own = nearestVertex(f.cube, Point3D(-0.5f, 0.0f, 0.5f));
        Vertex* target = nearestVertex(f.other, Point3D(2.5f, 0.0f, 0.5f));
        const MeshSnapshot before(*f.cube);
        const Point3D start = f.pivot();
        const int x = f.pivotX(), y = f.pivotY();
        f.hover(x, y);
        ASSERT_EQ(static_cast<Manipulator*>(f.tools.moveManipulator)->highlightedHandle, ManipulatorHandle::Free);
        f.program.view()->doneCurrent();
        f.program.mouseEvent(QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
        f.program.viewImage();
        f.program.mouseEvent(QEvent::MouseMove, f.screenX(*own) + 1, f.screenY(*own) - 1, Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(f.tools.snapTargetElement, nullptr) << "no target on the moving cube";
        // The corner is copied after the cube has already followed the pointer once. The distance
        // checked at the end thus covers only the second move, the one onto the other cube.
        const Point3D ownCorner = *own;
        EXPECT_GT(length(f.pivot() - start), 0.1f) << "it follows the pointer";
        f.program.mouseEvent(QEvent::MouseMove, f.screenX(*target) + 1, f.screenY(*target) - 1, Qt::NoButton,
                             Qt::LeftButton);
        EXPECT_EQ(f.tools.snapTargetElement, target);
        f.program.mouseEvent(QEvent::MouseButtonRelease, f.screenX(*target), f.screenY(*target), Qt::LeftButton,
                             Qt::NoButton);
        EXPECT_NEAR(length(f.pivot() - *target), 0.0, 1e-5);
        EXPECT_GT(length(*own - ownCorner), 1.0f) << "the cube moved with its pivot";
        f.expectUndoRedo(before, "object onto a component");
    }
    {
        // surface snapping leaves a selected object in the screen plane
        TwoCubes f(Point3D(3.0f, 0.0f, 2.0f));
        ASSERT_TRUE(f.program.exposed);
        f.run("Surface Snapping");
        f.selectCube();
        const Point3D start = f.pivot();
        const int x = f.pivotX(), y = f.pivotY();
        f.hover(x, y);
        ASSERT_EQ(static_cast<Manipulator*>(f.tools.moveManipulator)->highlightedHandle, ManipulatorHandle::Free);
        std::vector<float> depths;
        // The depth of every vertex is kept, not just the pivot's, so that a part of the cube
        // pressed onto the surface would show even if the pivot stayed in its plane.
        for (int32_t i = 0; i < f.cube->vertices.count; ++i)
            depths.push_back(f.cube->vertices[i]->z);
        const Point3D face = f.otherFront();
        f.drag(x, y, f.screenX(face), f.screenY(face));
        EXPECT_GT(f.pivot().x - start.x, 2.0f) << "moved across";
        EXPECT_NEAR(f.pivot().z, start.z, 1e-4f) << "not onto the face at z = " << face.z;
        for (int32_t i = 0; i < f.cube->vertices.count; ++i)
            EXPECT_NEAR(f.cube->vertices[i]->z, depths[size_t(i)], 1e-4f) << "vertex " << i;
    }
}

TEST(SnappingWindow, SnappingManipulatorCentreBallOntoASurfaceWithMarkerAndReadout)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    TwoCubes f(Point3D(3.0f, 0.0f, 2.0f));
    ASSERT_TRUE(f.program.exposed);
    f.run("Snap Manipulator Tool");
    ASSERT_EQ(f.tools.manipulatorKind, ManipulatorKind::Snap);
    f.program.viewImage();
    auto& snapper = *static_cast<SnappingManipulator*>(f.tools.snapManipulator);
    const int x = f.pivotX(), y = f.pivotY();
    f.hover(x, y);
    ASSERT_EQ(snapper.highlightedHandle, ManipulatorHandle::Free);
    const MeshSnapshot before(*f.cube);
    f.program.view()->doneCurrent();
    f.program.mouseEvent(QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
    f.program.viewImage(); // the update pass fills the surface buffer
    const Point3D face = f.otherFront();
    const int tx = f.screenX(face), ty = f.screenY(face);
    f.program.mouseEvent(QEvent::MouseMove, tx, ty, Qt::NoButton, Qt::LeftButton);
    EXPECT_NEAR(f.pivot().z, face.z, 1e-4f);
    // The picture is taken with the button still down. x and y are the pixels where the drag
    // began, and the pivot has moved away from them, so an orange spot there is the marker and not
    // the manipulator itself.
    const QImage during = f.program.viewImage();
    EXPECT_TRUE(anyNear(during, x, y, 3, orange)) << "the start marker";
    f.program.mouseEvent(QEvent::MouseButtonRelease, tx, ty, Qt::LeftButton, Qt::NoButton);
    f.expectUndoRedo(before, "snapping centre ball");

    // an arrow drag writes its distance 10 px right of and 5 px below the pivot
    f.program.viewImage();
    const int ax = f.pivotX() + f.px(toolOptions.manipulatorHandleOffset - 0.18f), ay = f.pivotY();
    f.hover(ax, ay);
    ASSERT_EQ(snapper.highlightedHandle, ManipulatorHandle::X);
    f.program.view()->doneCurrent();
    f.program.mouseEvent(QEvent::MouseButtonPress, ax, ay, Qt::LeftButton, Qt::LeftButton);
    f.program.mouseEvent(QEvent::MouseMove, ax + 60, ay, Qt::NoButton, Qt::LeftButton);
    const QImage text = f.program.viewImage();
    int bright = 0;
    // The pivot is read again after the move, so the searched box of 100 by 20 pixels follows it.
    // Counting more than 20 bright pixels shows that text was drawn there without depending on the
    // font or on the exact digits.
    for (int yy = f.pivotY() + 5; yy < f.pivotY() + 25; ++yy)
        for (int xx = f.pivotX() + 10; xx < f.pivotX() + 110; ++xx)
            if (text.valid(xx, yy) && qGray(text.pixel(xx, yy)) > 200)
                ++bright;
    EXPECT_GT(bright, 20) << snapper.readout();
    f.program.mouseEvent(QEvent::MouseButtonRelease, ax + 60, ay, Qt::LeftButton, Qt::NoButton);
}

TEST(ManipulatorPictures, RingsAndLeversAtTheirDistances)
{
    NEEDS_WINDOW(f);
    // The offsets below are plain pixel numbers worked out for this size, so any other size has to
    // stop the test here.
    ASSERT_EQ(toolOptions.manipulatorSize, 80);
    f.run("Rotate Manipulator Tool");
    QImage image = f.program.viewImage();

    const int x = f.pivotX(), y = f.pivotY();
    // the ring on the diagonal, 80 px out; the X lever 64 px right
    EXPECT_TRUE(anyNear(image, x + 57, y + 57, 2, orange));
    // A point 45 right and 45 down is only about 64 pixels out, inside the ring, while 57 and 57
    // gives 80.6. Finding no orange here shows that the ring is a line and not a filled disc.
    EXPECT_FALSE(anyNear(image, x + 45, y + 45, 2, orange));
    auto red = [](const QColor& c) { return c.red() > 80 && c.red() > 2 * c.green() && c.red() > 2 * c.blue(); };
    EXPECT_TRUE(anyNear(image, x + 64, y, 3, red));
    f.run("Universal Manipulator Tool");
    image = f.program.viewImage();
    // The universal manipulator's ring is wider: 65 and 65 is about 92 pixels out. The place where
    // the rotate ring was found must now be empty, which also shows that the tool's picture really
    // changed.
    EXPECT_TRUE(anyNear(image, x + 65, y + 65, 2, orange));
    EXPECT_FALSE(anyNear(image, x + 57, y + 57, 2, orange));
}
