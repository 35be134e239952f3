// The merge and split tools in the program's window, driven through the 3D
// view's events: welds within and across shapes, edge points slid and
// dissolved, chains, face loops, slicing lines, and every step undone and
// redone exactly.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "InterfaceQt/QTZ_GLWidget.h"
#include "core/ObjectPool.h"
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
#include "scene/selection/SelectionBuffer.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "scene/tools/MergeTool.h"
#include "scene/tools/SplitTool.h"
#include "shapes/Shape.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/TopologyCheck.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::arrayOf;
using zarn::test::checkTopology;
using zarn::test::DataFolderSandbox;
using zarn::test::MeshSnapshot;
using zarn::test::ModalScript;
using zarn::test::ProgramInView;
using zarn::test::ProgramWindow;

// The program with the given number of cubes, each moved 3 units further
// along X than the one before, seen in a view; positions in device pixels
// from the top left.
struct ToolWindow : ProgramInView {
    // Runs the Cube command once per cube, so every shape is made at the same place and then
    // shifted: cube 0 stays, cube 1 moves by 3, cube 2 by 6. With 0 cubes the scene stays empty
    // and only the view is set up.
    explicit ToolWindow(int cubes, const char* view = "Front Orthographic View", int zoomOut = 0)
    {
        for (int i = 0; i < cubes; ++i) {
            run("Cube");
            // The count check keeps a Cube command that made nothing from being followed by a read
            // past the end of the list. The tests assert the shape count, or use only the first
            // cube.
            if (i > 0 && shapes().count == i + 1) {
                Shape* moved = shapes()[i];
                for (int32_t v = 0; v < moved->vertices.count; ++v)
                    moved->vertices[v]->x += 3.0f * float(i);
                // The coordinates were written straight into the vertices, so the shape has to be
                // brought up to date before it is framed, drawn or picked.
                moved->refreshAfterEdit();
                moved->recompute(true, false, -1);
            }
        }
        // The view is chosen before framing, so that the framing applies to the view the test then
        // projects its points through.
        run(view);
        frameAll(zoomOut);
    }

    // As the Merge and Cut commands start their tools.
    void start(Tool* tool)
    {
        scene.commandManager->switchToToolActivatingLast(tool);
        program.viewImage();
    }
    // A press at from, motion in steps to to, the release there.
    void drag(QPoint from, QPoint to, int steps = 8)
    {
        // The steps divide the way evenly: 80 pixels in 8 steps move 10 at a time, and the last
        // step, i == steps, lands exactly on to. With from equal to to, every motion stays on the
        // pressed pixel.
        press(from);
        for (int i = 1; i <= steps; ++i)
            moveHeld(from + (to - from) * i / steps);
        release(to);
    }
    void key(Qt::Key k)
    {
        program.key(k);
        program.viewImage();
    }
};

// Finds a vertex by position, within 1e-4 on each axis, and gives the first match or null. Callers
// assert the result before they use it, and must ask before an edit moves or removes the vertex.
Vertex* vertexAt(const Shape& shape, float x, float y, float z)
{
    for (int32_t i = 0; i < shape.vertices.count; ++i) {
        const Vertex* v = shape.vertices[i];
        if (std::fabs(v->x - x) < 1e-4f && std::fabs(v->y - y) < 1e-4f && std::fabs(v->z - z) < 1e-4f)
            return shape.vertices[i];
    }
    return nullptr;
}

// The half size of the cube the program makes (it stands on y = 0).
float halfSize(const Shape& cube)
{
    // The largest x is the half size only for a cube centred on x = 0, so it is asked of the first
    // cube, never of a shifted one. A shape without vertices gives 0.
    float h = 0.0f;
    for (int32_t i = 0; i < cube.vertices.count; ++i)
        h = std::max(h, cube.vertices[i]->x);
    return h;
}

// Welds two diagonal corners of the front face, which share no edge, and follows the drag through
// every kind of place the pointer can pass before the release.
TEST(MergeToolWindow, WeldsOntoTheTargetAndEndsAsReturn)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    ToolWindow w(1);
    ASSERT_TRUE(w.program.exposed);
    ASSERT_EQ(w.shapes().count, 1);
    Shape& cube = *w.shapes()[0];
    const float h = halfSize(cube);
    // Face mode is set before the tool starts so that the end of the test can tell a restored mode
    // from the tool's own vertex mode.
    w.selection.setSelectionMode(SelectionMode::Face);
    w.start(w.tools.mergeTool);
    ASSERT_TRUE(w.onlyTool(w.tools.mergeTool));
    EXPECT_EQ(w.selection.mode, SelectionMode::Vertex);
    // The call returns the mode in force after it, so a refused change shows as Vertex rather than
    // the Edge that was asked for.
    EXPECT_EQ(w.selection.setSelectionMode(SelectionMode::Edge), SelectionMode::Vertex) << "locked while active";

    Vertex* start = vertexAt(cube, -h, 1.0f, h);
    Vertex* target = vertexAt(cube, h, 0.0f, h);
    ASSERT_TRUE(start && target);
    // A copy, since target points at the live vertex and would show any move the weld made to it.
    const Point3D targetAt = *target;
    const MeshSnapshot before(cube);
    // Read after the tool has started, so whatever the start itself recorded is already in the
    // count and only the drags are measured.
    const int32_t steps = w.stack.undoList.count;

    // released over the start vertex: nothing
    w.drag(w.at(*start), w.at(*start));
    EXPECT_TRUE(before.matches(cube));
    EXPECT_EQ(w.stack.undoList.count, steps);

    // onto the far target, then over an edge, over a face and out of the
    // view: the last target holds. The tool keeps vertex mode, whose display
    // buffer holds vertices alone; an edge or a face comes under the pointer
    // once the buffer holds them, as it is drawn for edge and face mode.
    MergeTool& tool = *static_cast<MergeTool*>(w.tools.mergeTool);
    SelectionBuffer& buffer = *w.scene.displayManager->selectionBuffer;
    w.press(w.at(*start));
    for (QPoint p : {w.at(*start) + QPoint(5, 5), w.at(*target)})
        w.moveHeld(p);
    ASSERT_EQ(tool.targetVertex, target);
    struct Over {
        int32_t mode;
        Point3D at;
        int kind;
    };
    // The cube stands on y = 0, so (0, 0, h) is the middle of the front face's bottom edge and (0,
    // 0.5, h) is the middle of that face.
    const Over overs[] = {{SelectionMode::Edge, Point3D(0.0f, 0.0f, h), GeometryKind::EdgeKind},
                          {SelectionMode::Face, Point3D(0.0f, 0.5f, h), GeometryKind::FaceKind}};
    for (const Over& over : overs) {
        SCOPED_TRACE(over.mode);
        // The selection buffer is rendered here outside the view's own paint, so the view's OpenGL
        // context has to be made current first.
        w.program.view()->makeCurrent();
        const QPoint p = w.at(over.at);
        buffer.render(w.selection.shapeList, Array<Shape*>(), over.mode, w.viewport());
        Geometry* under = nullptr;
        Shape* holder = nullptr;
        // Qt counts y from the top and the pick counts it from the bottom, hence the flip: y = 10
        // in a view 400 high is asked for as 390.
        buffer.pickNear(p.x(), w.viewHeight() - p.y(), generalOptions.selectionRadius, under, holder, -1);
        // Without this check the next expectation could pass merely because the pointer was over
        // empty space.
        ASSERT_TRUE(under && under->kind() == over.kind) << "the element under the pointer";
        w.moveHeld(p);
        EXPECT_EQ(tool.targetVertex, target);
    }
    // One point before the top left corner and one far past the bottom right, so both lie outside
    // the view while the button is still held.
    for (QPoint p : {QPoint(-40, -40), QPoint(5000, 5000)})
        w.moveHeld(p);
    EXPECT_EQ(tool.targetVertex, target);
    w.release(QPoint(5000, 5000));
    // The whole drag is one record, whatever the pointer passed over on the way. Of the 8 corners
    // only start goes, which leaves 7.
    EXPECT_EQ(w.stack.undoList.count, steps + 1);
    EXPECT_EQ(cube.vertices.count, 7);
    EXPECT_LT(cube.vertices.indexOf(start), 0);
    ASSERT_GE(cube.vertices.indexOf(target), 0);
    // Compared exactly, not within a tolerance: in a plain weld the target keeps its place and
    // start alone gives way.
    EXPECT_TRUE(target->x == targetAt.x && target->y == targetAt.y && target->z == targetAt.z);
    EXPECT_TRUE(checkTopology(cube));
    const MeshSnapshot after(cube);
    w.run("Undo");
    EXPECT_TRUE(before.matches(cube));
    w.run("Redo");
    EXPECT_TRUE(after.matches(cube));
    EXPECT_TRUE(w.onlyTool(w.tools.mergeTool));

    // the right button is Return: the tool ends, the mode comes back
    w.press(w.at(*target), Qt::RightButton);
    w.release(w.at(*target), Qt::RightButton);
    EXPECT_TRUE(w.onlyTool(w.tools.moveManipulator));
    EXPECT_EQ(w.selection.mode, SelectionMode::Face);
}

// With no shape to work on, either tool hands over to the move manipulator as soon as it is
// started, and the selection is left in object mode.
TEST(MergeToolWindow, EmptySceneEndsAtOnce)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    ToolWindow w(0);
    ASSERT_TRUE(w.program.exposed);
    for (Tool* tool : {w.tools.mergeTool, w.tools.splitTool}) {
        w.start(tool);
        EXPECT_TRUE(w.onlyTool(w.tools.moveManipulator));
        EXPECT_EQ(w.selection.mode, SelectionMode::Object);
    }
}

// Welding a vertex onto its own mirror partner is the one weld here that moves the target: both
// sides must stay symmetric, so the survivor goes to the middle of the two.
TEST(MergeToolWindow, MirrorPartnersMeetOnThePlane)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    ToolWindow w(1);
    ASSERT_TRUE(w.program.exposed);
    Shape& cube = *w.shapes()[0];
    const float h = halfSize(cube);
    cube.display |= DisplayFlags::Symmetry;
    const Point3D origin, normal(1, 0, 0);
    // Pairs the vertices across the plane x = 0, within 1e-4. It has to run before the mirror
    // pointers are read below.
    cube.calculateSymmetry(&origin, &normal, nullptr, 1e-4f);
    Vertex* start = vertexAt(cube, -h, 1.0f, h);
    // The partner must be a different vertex, as a vertex paired with itself would leave nothing
    // to weld.
    ASSERT_TRUE(start && start->mirror && start->mirror != start);
    Vertex* partner = start->mirror;
    w.start(w.tools.mergeTool);
    w.drag(w.at(*start), w.at(*partner));
    EXPECT_EQ(cube.vertices.count, 7);
    EXPECT_LT(cube.vertices.indexOf(start), 0);
    ASSERT_GE(cube.vertices.indexOf(partner), 0);
    // The x values -h and h average to 0, while y = 1 and z = h are shared by both corners and
    // stay as they are.
    EXPECT_NEAR(partner->x, 0.0f, 1e-5f);
    EXPECT_NEAR(partner->y, 1.0f, 1e-5f);
    EXPECT_NEAR(partner->z, h, 1e-5f);
    EXPECT_TRUE(checkTopology(cube));
}

// A weld between two shapes also has to join the shapes, and both changes must be undone and
// redone as a single step.
TEST(MergeToolWindow, AcrossShapesCombinesInOneStep)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    ToolWindow w(2);
    ASSERT_TRUE(w.program.exposed);
    ASSERT_EQ(w.shapes().count, 2);
    Shape* left = w.shapes()[0];
    Shape* right = w.shapes()[1];
    w.selection.setSelectionMode(SelectionMode::Object);
    // Both shapes are selected before the tool starts, so that its shape list holds the two it is
    // to weld across; the count is asserted once it runs.
    w.selection.setSelection(arrayOf<Geometry*>({left, right}));
    w.selection.selectionChanged(true);
    const float h = halfSize(*left);
    Vertex* start = vertexAt(*left, h, 1.0f, h);
    // The second cube is centred on x = 3, so its left side, the one facing the first cube, lies
    // at 3 - h.
    Vertex* target = vertexAt(*right, 3.0f - h, 0.0f, h);
    ASSERT_TRUE(start && target);
    const MeshSnapshot leftBefore(*left), rightBefore(*right);
    w.start(w.tools.mergeTool);
    ASSERT_EQ(w.selection.shapeList.count, 2);
    const int32_t steps = w.stack.undoList.count;

    w.drag(w.at(*start), w.at(*target));
    EXPECT_EQ(w.stack.undoList.count, steps + 1);
    ASSERT_EQ(w.shapes().count, 1);
    // The shape of the start vertex is the one that lives on, and it takes over the other's
    // vertices: 8 + 8 - 1 = 15, with target now found in left.
    EXPECT_EQ(w.shapes()[0], left);
    EXPECT_EQ(left->vertices.count, 15);
    EXPECT_LT(left->vertices.indexOf(start), 0);
    EXPECT_GE(left->vertices.indexOf(target), 0);
    EXPECT_TRUE(checkTopology(*left));
    const MeshSnapshot after(*left);

    w.run("Undo");
    ASSERT_EQ(w.shapes().count, 2);
    EXPECT_TRUE(leftBefore.matches(*left));
    // The right shape comes back as the same object, so the pointer taken before the weld can be
    // used again after Undo.
    EXPECT_TRUE(rightBefore.matches(*right));
    w.run("Redo");
    ASSERT_EQ(w.shapes().count, 1);
    EXPECT_TRUE(after.matches(*left));
}

SplitTool& splitter(ToolWindow& w) { return *static_cast<SplitTool*>(w.tools.splitTool); }

// t is not held to 0..1: between y = 0 and y = 1, t = 0.25 gives 0.25 and t = -0.3 gives -0.3, a
// point before a, which the tests use to drag past an edge's end.
Point3D lerp(const Point3D& a, const Point3D& b, float t) { return a + (b - a) * t; }

// The cube in a view from the front, right and above: its front (z = 0.5),
// right (x = 0.5) and top faces show.
struct SplitCube : ToolWindow {
    // Bound once the ToolWindow base has made the cube, and before the constructor body starts the
    // tool. The shape is read unchecked, so the base must have made one.
    Shape& cube = *shapes()[0];
    SplitCube() : ToolWindow(1, "Free Perspective View", 6) { start(tools.splitTool); }
    // The middle of the edge between two corners, in device pixels.
    QPoint middle(const Point3D& a, const Point3D& b) { return at(lerp(a, b, 0.5f)); }
};

// Takes one edge point through insertion, sliding and settling on a corner, then cuts two
// neighbouring faces in one chain and walks the undo records back past the tool's own start.
TEST(SplitToolWindow, EdgePointsSlideSettleAndChainAcrossFaces)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    SplitCube w;
    ASSERT_TRUE(w.program.exposed);
    ASSERT_TRUE(w.onlyTool(w.tools.splitTool));
    EXPECT_EQ(w.selection.mode, SelectionMode::Multi);
    SplitTool& tool = splitter(w);
    const Point3D frontLeftLow(-0.5f, 0, 0.5f), frontLeftHigh(-0.5f, 1, 0.5f);
    const Point3D nearLow(0.5f, 0, 0.5f), nearHigh(0.5f, 1, 0.5f);
    const Point3D backLow(0.5f, 0, -0.5f), backHigh(0.5f, 1, -0.5f);
    // Counted after the tool's start, whose own record therefore lies just below this mark; the
    // last Undo of the test reaches it.
    const int32_t steps = w.stack.undoList.count;
    const MeshSnapshot cube(w.cube);

    // slid to t = d0 / (d0 + d1) of the pointer's distances from the ends
    w.press(w.middle(frontLeftLow, frontLeftHigh));
    ASSERT_EQ(tool.cutPoints.count, 1);
    ASSERT_TRUE(tool.cutPoints[0].edge);
    // The press alone inserts the vertex and records it; the slide that follows moves that same
    // vertex.
    EXPECT_EQ(w.stack.undoList.count, steps + 1);
    // The ends come from the tool because its edge may run either way, and t is measured from the
    // start it holds. They are copied as plain points.
    const Point3D a = *tool.pressedEdgeStart, b = *tool.pressedEdgeEnd;
    const QPoint quarter = w.at(lerp(a, b, 0.25f));
    w.moveHeld(quarter);
    const int height = w.scene.displayManager->viewHeight;
    // Projected heights count from the bottom of the view and pointer heights from the top, so the
    // pointer's y is flipped in the distances below.
    const Point3D pa = w.viewport()->project(a), pb = w.viewport()->project(b);
    const float d0 = std::hypot(pa.x - quarter.x(), pa.y - float(height - quarter.y()));
    const float d1 = std::hypot(pb.x - quarter.x(), pb.y - float(height - quarter.y()));
    // Distances of 30 and 90 pixels give t = 30 / 120 = 0.25. In a perspective view equal pixels
    // are not equal lengths along the edge, so the expected point is worked out from pixels
    // instead of taken as lerp(a, b, 0.25).
    const Point3D expected = lerp(a, b, d0 / (d0 + d1));
    const Vertex* slid = tool.cutPoints[0].vertex;
    EXPECT_NEAR(slid->x, expected.x, 0.01f);
    EXPECT_NEAR(slid->y, expected.y, 0.01f);
    EXPECT_NEAR(slid->z, expected.z, 0.01f);

    // past the end and released: the end itself, the mesh as before the press
    w.moveHeld(w.at(lerp(a, b, -0.3f)));
    w.release(w.at(lerp(a, b, -0.3f)));
    ASSERT_EQ(tool.cutPoints.count, 1);
    // The chain now holds the existing corner. The inserted vertex and its record are both gone,
    // so the count is back at steps.
    EXPECT_EQ(tool.cutPoints[0].vertex, tool.pressedEdgeStart);
    EXPECT_TRUE(cube.matches(w.cube));
    EXPECT_EQ(w.stack.undoList.count, steps);

    // Return drops the pending chain and keeps the tool
    w.key(Qt::Key_Return);
    EXPECT_EQ(tool.cutPoints.count, 0);
    ASSERT_TRUE(w.onlyTool(w.tools.splitTool));

    // two edges of the front face split it; the chain goes on over the right face
    w.click(w.middle(frontLeftLow, frontLeftHigh));
    w.click(w.middle(nearLow, nearHigh));
    // One face of the 6 became two. The last point stays in the chain as the start of the next
    // cut, which is why one more click is enough to split the right face.
    EXPECT_EQ(w.cube.faces.count, 7);
    EXPECT_EQ(tool.cutPoints.count, 1);
    const MeshSnapshot frontCut(w.cube);
    w.click(w.middle(backLow, backHigh));
    EXPECT_EQ(w.cube.faces.count, 8);
    // The 8 corners and one inserted vertex on each of three edges make 11.
    EXPECT_EQ(w.cube.vertices.count, 11);
    EXPECT_EQ(w.stack.undoList.count, steps + 5) << "three insertions, two splits";
    EXPECT_TRUE(checkTopology(w.cube));
    const MeshSnapshot bothCut(w.cube);

    // Undo while cutting resets the cut first, then takes one step back
    w.run("Undo");
    EXPECT_EQ(tool.cutPoints.count, 0);
    // The first Undo took back the second split and this one the third insertion, which leaves the
    // three records that made frontCut. Two Redos then restore all five.
    w.run("Undo");
    EXPECT_TRUE(frontCut.matches(w.cube));
    w.run("Redo");
    w.run("Redo");
    EXPECT_TRUE(bothCut.matches(w.cube));
    for (int i = 0; i < 5; ++i)
        w.run("Undo");
    EXPECT_TRUE(cube.matches(w.cube));
    ASSERT_TRUE(w.onlyTool(w.tools.splitTool));
    // The five steps of the cut are already undone, so this one takes back the start of the tool.
    w.run("Undo");
    EXPECT_TRUE(w.onlyTool(w.tools.moveManipulator)) << "the start record's undo ends the tool";
}

// Delete shortens the chain without touching the mesh, and Return acts by what is left: with
// points pending it drops them, with an empty chain it ends the tool.
TEST(SplitToolWindow, DeleteDropsOnlyTheLastPointAndReturnEnds)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    SplitCube w;
    ASSERT_TRUE(w.program.exposed);
    SplitTool& tool = splitter(w);
    const Point3D low(-0.5f, 0, 0.5f), high(-0.5f, 1, 0.5f);
    w.click(w.middle(low, high));
    ASSERT_EQ(tool.cutPoints.count, 1);
    Vertex* inserted = tool.cutPoints[0].vertex;
    w.key(Qt::Key_Delete);
    EXPECT_EQ(tool.cutPoints.count, 0);
    EXPECT_GE(w.cube.vertices.indexOf(inserted), 0) << "the inserted vertex stays in its edge";
    // 8 corners and the inserted vertex, which is no longer part of a chain but still splits its
    // edge in two.
    EXPECT_EQ(w.cube.vertices.count, 9);
    EXPECT_TRUE(checkTopology(w.cube));
    w.key(Qt::Key_Return);
    EXPECT_TRUE(w.onlyTool(w.tools.moveManipulator));
    EXPECT_EQ(w.selection.mode, SelectionMode::Object);

    // the right button ends it as Return does
    w.start(w.tools.splitTool);
    ASSERT_TRUE(w.onlyTool(w.tools.splitTool));
    w.press(w.middle(low, high), Qt::RightButton);
    w.release(w.middle(low, high), Qt::RightButton);
    EXPECT_TRUE(w.onlyTool(w.tools.moveManipulator));
}

// A chain back to its own start through one face point would join them by
// two edges: the point is dropped and nothing is cut.
TEST(SplitToolWindow, ChainBackToItsStartCutsNothing)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    SplitCube w;
    ASSERT_TRUE(w.program.exposed);
    SplitTool& tool = splitter(w);
    const MeshSnapshot cube(w.cube);
    const Point3D corner(-0.5f, 1, 0.5f);
    w.click(w.at(corner));
    // A point inside the front face, which lies at z = 0.5. It belongs to the chain alone until a
    // cut is made, so the mesh still matches the snapshot afterwards.
    w.click(w.at(Point3D(0.0f, 0.4f, 0.5f)));
    w.click(w.at(corner));
    // The corner and the face point remain; the third click added nothing.
    EXPECT_EQ(tool.cutPoints.count, 2);
    EXPECT_TRUE(cube.matches(w.cube));
    EXPECT_TRUE(checkTopology(w.cube));
}

// Points clicked inside a face, with no edge or corner first, form a loop. Return closes it into a
// new face from three points on and abandons it below that.
TEST(SplitToolWindow, FaceLoopCutsAFaceIntoTheFace)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    SplitCube w;
    ASSERT_TRUE(w.program.exposed);
    SplitTool& tool = splitter(w);
    const MeshSnapshot cube(w.cube);
    // The pool's free count before any click. A pending loop point holds a pooled vertex, so a
    // dropped loop must bring the count back to exactly this.
    const int32_t freeBefore = ObjectPool<Vertex>::shared.freeList.count;

    // two points only abandon; their vertices go back to the pool
    w.click(w.at(Point3D(-0.25f, 0.25f, 0.5f)));
    w.click(w.at(Point3D(0.25f, 0.25f, 0.5f)));
    ASSERT_EQ(tool.cutPoints.count, 2);
    EXPECT_TRUE(tool.faceLoopMode);
    w.key(Qt::Key_Return);
    EXPECT_EQ(tool.cutPoints.count, 0);
    EXPECT_TRUE(cube.matches(w.cube));
    EXPECT_EQ(ObjectPool<Vertex>::shared.freeList.count, freeBefore);

    w.click(w.at(Point3D(-0.25f, 0.25f, 0.5f)));
    w.click(w.at(Point3D(0.25f, 0.25f, 0.5f)));
    w.click(w.at(Point3D(0.0f, 0.75f, 0.5f)));
    ASSERT_EQ(tool.cutPoints.count, 3);
    Face* front = tool.loopFace;
    ASSERT_TRUE(front);
    // z is held tightly because the point must lie in the plane of the face; y gets more room
    // because a click lands on a whole pixel.
    EXPECT_NEAR(tool.cutPoints[2].vertex->z, 0.5f, 1e-3f);
    EXPECT_NEAR(tool.cutPoints[2].vertex->y, 0.75f, 0.02f);
    w.key(Qt::Key_Return);
    // The loop adds one face to the 6 and three vertices to the 8, and the front face gains a hole
    // that the new face fills.
    EXPECT_EQ(w.cube.faces.count, 7);
    EXPECT_EQ(w.cube.vertices.count, 11);
    EXPECT_EQ(front->holes.count, 1);
    EXPECT_TRUE(checkTopology(w.cube));
    EXPECT_TRUE(w.onlyTool(w.tools.splitTool));
    const MeshSnapshot looped(w.cube);
    w.run("Undo");
    EXPECT_TRUE(cube.matches(w.cube));
    w.run("Redo");
    EXPECT_TRUE(looped.matches(w.cube));
}

// A drag that begins beside the shapes, not on them, draws a line that slices all the selected
// shapes, and one record covers them all.
TEST(SplitToolWindow, SlicingLineCutsEverySelectedShapeInOneStep)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    ToolWindow w(2);
    ASSERT_TRUE(w.program.exposed);
    Shape* left = w.shapes()[0];
    Shape* right = w.shapes()[1];
    w.start(w.tools.splitTool);
    ASSERT_EQ(w.selection.shapeList.count, 2);
    const MeshSnapshot leftBefore(*left), rightBefore(*right);
    const int32_t steps = w.stack.undoList.count;
    // The line runs at half height from x = -1.5 to x = 4.5, past the outer sides of both cubes,
    // which end at -0.5 and 3.5.
    w.drag(w.at(Point3D(-1.5f, 0.5f, 0.5f)), w.at(Point3D(4.5f, 0.5f, 0.5f)));
    EXPECT_EQ(w.stack.undoList.count, steps + 1);
    // The level cut halves the four upright faces and misses top and bottom: 6 + 4 = 10.
    EXPECT_EQ(left->faces.count, 10);
    EXPECT_EQ(right->faces.count, 10);
    EXPECT_TRUE(checkTopology(*left));
    EXPECT_TRUE(checkTopology(*right));
    EXPECT_EQ(splitter(w).cutPoints.count, 0);
    const MeshSnapshot leftAfter(*left), rightAfter(*right);
    w.run("Undo");
    EXPECT_TRUE(leftBefore.matches(*left));
    EXPECT_TRUE(rightBefore.matches(*right));
    w.run("Redo");
    EXPECT_TRUE(leftAfter.matches(*left));
    EXPECT_TRUE(rightAfter.matches(*right));
}

// With symmetry on, a point put on one edge gets a partner on the mirrored edge, and the pair must
// stay mirrored while the first is slid.
TEST(SplitToolWindow, MirrorPartnerFollowsTheSlidPoint)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    SplitCube w;
    ASSERT_TRUE(w.program.exposed);
    w.cube.display |= DisplayFlags::Symmetry;
    const Point3D origin, normal(1, 0, 0);
    w.cube.calculateSymmetry(&origin, &normal, nullptr, 1e-4f);
    w.program.viewImage();
    SplitTool& tool = splitter(w);
    const Point3D low(-0.5f, 0, 0.5f), high(-0.5f, 1, 0.5f);
    w.press(w.middle(low, high));
    ASSERT_EQ(tool.cutPoints.count, 1);
    Vertex* slid = tool.cutPoints[0].vertex;
    // The press itself must have made and paired both vertices, since the slide below is checked
    // through this link.
    ASSERT_TRUE(slid->mirror && slid->mirror != slid);
    w.moveHeld(w.at(lerp(low, high, 0.3f)));
    w.release(w.at(lerp(low, high, 0.3f)));
    // The point started at y = 0.5, the middle of the edge. Had it not moved, the mirror checks
    // below would pass without testing the slide.
    EXPECT_GT(std::fabs(slid->y - 0.5f), 0.05f) << "it moved";
    EXPECT_NEAR(slid->mirror->x, -slid->x, 1e-4f);
    EXPECT_NEAR(slid->mirror->y, slid->y, 1e-4f);
    EXPECT_NEAR(slid->mirror->z, slid->z, 1e-4f);
}

// Vertices of every model shape, subdivision levels included.
int32_t meshVertices(Scene& scene)
{
    int32_t n = 0;
    const Array<Shape*>& shapes = scene.objectManager->modelShapes;
    for (int32_t i = 0; i < shapes.count; ++i) {
        n += shapes[i]->vertices.count;
        // The shape's own vertices are already added, so the levels are counted from 1; a level
        // without a mesh adds nothing.
        for (int32_t level = 1; level < shapes[i]->subdivision.levelCount(); ++level)
            if (InnerShape* mesh = shapes[i]->subdivision.levelMesh(level))
                n += mesh->vertices.count;
    }
    return n;
}

// The vertices taken from the pool since free was read, with no undo
// record holding any.
int32_t takenSince(Scene& scene, int32_t free)
{
    // Both stacks are emptied before the pool is read, because vertices kept by undo records would
    // otherwise count as taken. A free count of 6000 then and 5990 now gives 10. The undo history
    // is gone afterwards.
    scene.commandManager->modelUndoStack.clear();
    scene.commandManager->selectionUndoStack.clear();
    return free - ObjectPool<Vertex>::shared.freeList.count;
}

// Drives both tools with random presses, drags, keys, undo and redo, then checks the balance: the
// vertices gone from the pool must equal those the meshes gained.
TEST(MergeSplitToolsWindow, SeededRunLosesNoPooledVertex)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    SplitCube w;
    ASSERT_TRUE(w.program.exposed);
    // room enough that no new block of storage comes during the run
    Array<Vertex*> room;
    // All 6000 are taken before any is given back, as releasing each at once would hand out the
    // same vertex again. A block added later would raise the free count and upset the balance at
    // the end.
    for (int i = 0; i < 6000; ++i)
        room.append(ObjectPool<Vertex>::allocate());
    for (int32_t i = 0; i < room.count; ++i)
        ObjectPool<Vertex>::release(room[i]);
    // Ends the tool that SplitCube started, so that no pending point holds a vertex when the
    // counts are taken.
    w.key(Qt::Key_Escape);
    // Called only to clear the undo stacks; the result means nothing here and is dropped.
    takenSince(w.scene, 0);
    const int32_t freeBefore = ObjectPool<Vertex>::shared.freeList.count;
    const int32_t meshBefore = meshVertices(w.scene);

    std::vector<Point3D> spots;
    for (float x : {-0.5f, 0.0f, 0.5f})
        for (float y : {0.0f, 0.5f, 1.0f})
            for (float z : {-0.5f, 0.0f, 0.5f})
                if (std::fabs(x) == 0.5f || y != 0.5f || std::fabs(z) == 0.5f)
                    spots.push_back(Point3D(x, y, z));
    for (Point3D p : {Point3D(-0.25f, 0.3f, 0.5f), Point3D(0.2f, 0.7f, 0.5f), Point3D(0.5f, 0.3f, 0.2f),
                      Point3D(0.1f, 1.0f, -0.2f), Point3D(-3.0f, 0.5f, 0.0f), Point3D(3.0f, 2.0f, 0.0f)})
        spots.push_back(p);
    // A fixed seed gives the same sequence on every run, so a failure comes back at the same step.
    std::mt19937 random(54);
    auto anySpot = [&]() { return w.at(spots[random() % spots.size()]); };
    for (int step = 0; step < 80; ++step) {
        // Return, Undo or Redo may have ended the tool in the step before, so one of the two is
        // started again whenever the move manipulator is active.
        if (w.onlyTool(w.tools.moveManipulator))
            w.start(random() % 2 ? w.tools.splitTool : w.tools.mergeTool);
        w.press(anySpot());
        for (int moves = int(random() % 3); moves > 0; --moves)
            w.moveHeld(anySpot());
        w.release(anySpot());
        // Values 4 and 5 do nothing, so about a third of the steps leave the pending chain for the
        // next press to carry on.
        switch (random() % 6) {
        case 0: w.key(Qt::Key_Delete); break;
        case 1: w.key(Qt::Key_Return); break;
        case 2: w.run("Undo"); break;
        case 3: w.run("Redo"); break;
        default: break;
        }
        // Checked after every step, so that a failure names the step that broke the mesh rather
        // than showing up only at the end.
        ASSERT_TRUE(checkTopology(w.cube, zarn::test::TopologyCheck::Links | zarn::test::TopologyCheck::PoolFlags))
            << "step " << step;
    }
    // Pending points must go back to the pool before the count, or they would look like lost
    // vertices; the assertion confirms that no tool still holds any.
    w.key(Qt::Key_Escape);
    ASSERT_TRUE(w.onlyTool(w.tools.moveManipulator));
    // If the meshes grew from 8 to 11 vertices, exactly 3 may be gone from the pool. A larger
    // number is a vertex never given back, a smaller one a vertex released while still in use.
    EXPECT_EQ(takenSince(w.scene, freeBefore), meshVertices(w.scene) - meshBefore);
}

} // namespace
