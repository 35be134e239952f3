// The polygon and edge tools and the topology brush in the program's
// window, driven through the 3D view: clicked points become a new shape or
// join the selected one, every build undoes and redoes exactly, the pool
// gets back every vertex no mesh took, and drawn strokes become a new mesh.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "InterfaceQt/QTZ_StatusPopup.h"
#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "core/PrefItem.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"
#include "scene/options/PrefGroup.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "scene/tools/AddPointsTool.h"
#include "scene/tools/TopologyBrush.h"
#include "shapes/Shape.h"
#include "tests/support/EditChecks.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::DataFolderSandbox;
using zarn::test::MeshSnapshot;
using zarn::test::ModalScript;
using zarn::test::pointNear;
using zarn::test::ProgramInView;
using zarn::test::ProgramWindow;

// The program with the named objects, framed in a view; positions in device
// pixels from the top left.
struct PointWindow : ProgramInView {
    PointWindow(std::vector<const char*> objects, const char* view)
    {
        for (const char* object : objects)
            run(object);
        run(view);
        frameAll();
    }

    using ProgramInView::run;
    // Runs a command by its number. The using-declaration above keeps the base class's overloads
    // visible, which this one would otherwise hide. Pending events are handled before returning,
    // so a check can follow at once.
    void run(int comID)
    {
        program.window->zarnWindow->executeCommand(comID, "", CommandPhase::Menu, 0, 0);
        QCoreApplication::processEvents();
    }
    // Splits the way into equal held moves, and the last one, at i == steps, lands exactly on the
    // end point. From x 100 to x 340 in 24 steps, the pointer moves 10 pixels at a time.
    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton, int steps = 24)
    {
        press(from, button);
        for (int i = 1; i <= steps; ++i)
            moveHeld(from + (to - from) * i / steps, button);
        release(to, button);
    }
    void key(Qt::Key k)
    {
        program.key(k);
        program.viewImage();
    }
};

// Each coordinate must be within 1e-4 on its own. The result is the shape's own vertex, so a test
// can compare pointers and tell a reused vertex from a new one at the same place. Null means no
// vertex is there.
Vertex* vertexAt(const Shape& shape, const Point3D& p)
{
    for (int32_t i = 0; i < shape.vertices.count; ++i) {
        const Vertex* v = shape.vertices[i];
        if (std::fabs(v->x - p.x) < 1e-4f && std::fabs(v->y - p.y) < 1e-4f && std::fabs(v->z - p.z) < 1e-4f)
            return shape.vertices[i];
    }
    return nullptr;
}

// The largest x is half the width only for a cube centred on x = 0. The tests use it for x and z,
// but not for the height, where the corners are at 0 and 1.
float cubeHalfSize(const Shape& cube)
{
    float h = 0.0f;
    for (int32_t i = 0; i < cube.vertices.count; ++i)
        h = std::max(h, cube.vertices[i]->x);
    return h;
}

int32_t freeVertices() { return ObjectPool<Vertex>::shared.freeList.count; }

// Enough free vertices that no new pool block changes the count.
void warmVertexPool()
{
    // All the vertices are taken before the first is released. Releasing each one straight away
    // would keep only one out at a time and would not make the pool grow.
    std::vector<Vertex*> warm(6000);
    for (Vertex*& v : warm)
        v = ObjectPool<Vertex>::allocate();
    for (Vertex* v : warm)
        ObjectPool<Vertex>::release(v);
}

} // namespace

TEST(PolygonToolWindow, ClicksInEmptySpaceMakeAPolygonUndoneAfterTheTool)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    PointWindow w({}, "Front Orthographic View");
    ASSERT_TRUE(w.program.exposed);
    auto& tool = *static_cast<AppendPolygonTool*>(w.tools.appendPolygonTool);
    w.run("Polygon Tool");
    ASSERT_TRUE(w.onlyTool(&tool));
    // Counted after the tool has started, so the difference below is the build alone.
    const int32_t steps = w.stack.undoList.count;

    for (QPoint p : {QPoint(300, 400), QPoint(600, 400), QPoint(450, 200)})
        w.click(p);
    ASSERT_EQ(tool.points.count, 3);
    // the last point is where it was clicked
    EXPECT_EQ(w.at(*tool.points[2]), QPoint(450, 200));
    w.key(Qt::Key_Return);
    ASSERT_EQ(w.shapes().count, 1);
    const Shape& polygon = *w.shapes()[0];
    EXPECT_EQ(polygon.name, String("Polygon"));
    EXPECT_EQ(polygon.faces.count, 1);
    EXPECT_EQ(polygon.vertices.count, 3);
    EXPECT_TRUE(polygon.flags & ElementFlags::Selected);
    EXPECT_EQ(w.selection.mode, SelectionMode::Vertex);
    EXPECT_EQ(w.stack.undoList.count, steps + 1);
    // The new shape holds these vertices now. If the tool still listed them, dropping its points
    // would touch vertices that belong to a mesh.
    EXPECT_TRUE(tool.points.count == 0 && tool.newVertices.count == 0);
    EXPECT_TRUE(w.onlyTool(&tool)) << "the tool stays for the next sequence";

    // while active Undo drops points only
    w.run("Undo");
    // The point list is empty here, and Undo must still not fall through to the model stack and
    // remove the polygon.
    EXPECT_EQ(w.shapes().count, 1);
    w.key(Qt::Key_Escape);
    EXPECT_TRUE(w.onlyTool(w.tools.moveManipulator));
    w.run("Undo");
    EXPECT_EQ(w.shapes().count, 0);
    w.run("Redo");
    EXPECT_EQ(w.shapes().count, 1);
}

TEST(PolygonToolWindow, FaceAppendedToTheSelectedShapeUndoesAndRedoesExactly)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    PointWindow w({"Cube"}, "Front Orthographic View");
    ASSERT_TRUE(w.program.exposed);
    ASSERT_EQ(w.shapes().count, 1);
    Shape& cube = *w.shapes()[0];
    const float h = cubeHalfSize(cube);
    auto& tool = *static_cast<AppendPolygonTool*>(w.tools.appendPolygonTool);
    w.run("Polygon Tool");
    ASSERT_TRUE(w.onlyTool(&tool));
    EXPECT_EQ(w.selection.mode, SelectionMode::Vertex);

    // three front corners: a face across the front
    // the undo marks the faces it touched as changed
    const MeshSnapshot before(cube, ElementFlags::Changed);
    const int32_t faces = cube.faces.count;
    // Seen from the front, the corners at z = h and z = -h fall on the same pixels. The pointer
    // comparison in the loop shows that a click takes the front vertex of the cube itself.
    const Point3D corners[3] = {Point3D(-h, 0.0f, h), Point3D(h, 0.0f, h), Point3D(h, 1.0f, h)};
    for (const Point3D& c : corners) {
        w.click(w.at(c));
        ASSERT_EQ(tool.points[tool.points.count - 1], vertexAt(cube, c));
    }
    // All three points are vertices of the cube, so the tool has made none of its own.
    EXPECT_EQ(tool.newVertices.count, 0);
    w.key(Qt::Key_Return);
    EXPECT_EQ(cube.faces.count, faces + 1);
    EXPECT_EQ(w.shapes().count, 1);
    const MeshSnapshot after(cube, ElementFlags::Changed);
    // The tool has to end first, because Undo goes to its points for as long as it is active.
    w.key(Qt::Key_Escape);
    w.run("Undo");
    EXPECT_TRUE(before.matches(cube));
    w.run("Redo");
    EXPECT_TRUE(after.matches(cube));
}

TEST(PolygonToolWindow, ClosingRadiusPlaneDeleteUndoReturnAndRightButton)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    PointWindow w({}, "Front Orthographic View");
    ASSERT_TRUE(w.program.exposed);
    auto& tool = *static_cast<AppendPolygonTool*>(w.tools.appendPolygonTool);
    w.run("Polygon Tool");

    // the first point moved so that the click lands 7.9 or 8.0 pixels away
    for (float reach : {7.9f, 8.0f}) {
        for (QPoint p : {QPoint(300, 400), QPoint(600, 400), QPoint(450, 200)})
            w.click(p);
        Vertex& first = *tool.points[0];
        // Clicks land on whole pixels, so a distance of 7.9 cannot be had by moving the click. The
        // click stays at x 308 and the first point is moved instead.
        const QPoint target(300 + 8, 400);
        const Point3D seen = w.viewport()->project(first);
        const float distance = float(target.x()) - seen.x;
        // Shifts the point by the missing pixels, converted to world units. If it is seen at x
        // 300, the distance is 8; for a reach of 7.9 it moves 0.1 pixel to the right, to 300.1.
        first.x -= (reach - distance) * w.viewport()->worldLengthOfPixels(1, first);
        const int32_t shapes = w.shapes().count;
        w.click(target);
        // The closing radius excludes its limit: 7.9 pixels closes the polygon, 8.0 adds a fourth
        // point.
        if (reach < 8.0f) {
            EXPECT_EQ(w.shapes().count, shapes + 1) << "closed and built";
            EXPECT_EQ(w.shapes()[shapes]->vertices.count, 3) << "the repeated first point is taken once";
            EXPECT_EQ(tool.points.count, 0);
        } else {
            EXPECT_EQ(w.shapes().count, shapes);
            EXPECT_EQ(tool.points.count, 4) << "a new point";
            // Escape drops the four open points. The part below indexes the list from 0 and needs
            // it empty, with the tool running again.
            w.key(Qt::Key_Escape);
            w.run("Polygon Tool");
        }
    }

    // in a perspective view the fourth point slides in the plane of the three before
    w.run("Free Perspective View");
    w.program.viewImage();
    const QPoint clicks[3] = {QPoint(300, 400), QPoint(600, 420), QPoint(450, 200)};
    for (QPoint p : clicks)
        w.click(p);
    // tilt the plane of the three out of the view's
    tool.points[1]->z += 1.0f;
    tool.points[2]->y += 0.5f;
    // The press adds the fourth point, and the held moves then drag it.
    w.press(QPoint(350, 250));
    for (QPoint p : {QPoint(360, 240), QPoint(420, 300)}) {
        w.moveHeld(p);
        Vertex& fourth = *tool.points[3];
        const Point3D a = *tool.points[0], b = *tool.points[1], c = *tool.points[2];
        // The cross product of b - a and c - a is normal to the plane of the first three points.
        // Divided by its length, the dot product below is the fourth point's distance from that
        // plane.
        const Point3D n((b.y - a.y) * (c.z - a.z) - (b.z - a.z) * (c.y - a.y),
                        (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z),
                        (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        const float off = ((fourth.x - a.x) * n.x + (fourth.y - a.y) * n.y + (fourth.z - a.z) * n.z) / length;
        EXPECT_NEAR(off, 0.0f, 1e-3f);
        const QPoint seen = w.at(fourth);
        EXPECT_LE(std::abs(seen.x() - p.x()) + std::abs(seen.y() - p.y()), 2) << "under the pointer";
    }
    w.release(QPoint(420, 300));

    // Delete and Undo drop the last point; the model stack is left alone
    const int32_t steps = w.stack.undoList.count;
    w.key(Qt::Key_Delete);
    EXPECT_EQ(tool.points.count, 3);
    w.run("Undo");
    EXPECT_EQ(tool.points.count, 2);
    EXPECT_EQ(w.stack.undoList.count, steps);
    // Return with too few points drops them; with none it ends the tool
    w.key(Qt::Key_Delete);
    w.key(Qt::Key_Return);
    EXPECT_EQ(tool.points.count, 0);
    EXPECT_TRUE(w.onlyTool(&tool));
    // the right button is Return
    w.click(QPoint(500, 500), Qt::RightButton);
    EXPECT_TRUE(w.onlyTool(w.tools.moveManipulator));
}

TEST(EdgeToolWindow, SubsegmentsClosedChainAndAppendedEdges)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    PointWindow w({}, "Front Orthographic View");
    ASSERT_TRUE(w.program.exposed);
    auto& tool = *static_cast<AppendEdgesTool*>(w.tools.appendEdgesTool);
    w.scene.applicationManager->prefGroup(ComID::EdgeToolOptions)->findItem("Subsegments")->setIntValue(3);
    w.run("Edge Tool");
    ASSERT_TRUE(w.onlyTool(&tool));
    const QPoint clicks[3] = {QPoint(300, 400), QPoint(600, 400), QPoint(450, 200)};
    std::vector<Point3D> at;
    for (QPoint p : clicks) {
        w.click(p);
        // The position is copied now, because the build empties the tool's point list.
        at.push_back(*tool.points[tool.points.count - 1]);
    }
    w.click(clicks[0]); // closes and builds
    ASSERT_EQ(w.shapes().count, 1);
    Shape& chain = *w.shapes()[0];
    EXPECT_EQ(chain.name, String("Line Segment"));
    EXPECT_EQ(chain.faces.count, 0);
    // Three corners and two inner points on each of three sides give 3 + 3 * 2 = 9 vertices, and
    // three sides of three parts give 9 edges. A closing side with an end vertex of its own would
    // make it 10.
    EXPECT_EQ(chain.vertices.count, 9) << "the closing side ends on the first vertex";
    EXPECT_EQ(chain.edges.count, 9);
    for (int k = 0; k < 3; ++k) {
        const Point3D& a = at[size_t(k)];
        // The remainder wraps the last side round, from the third point back to the first.
        const Point3D& b = at[size_t((k + 1) % 3)];
        for (float f : {1.0f / 3.0f, 2.0f / 3.0f})
            EXPECT_TRUE(vertexAt(chain, Point3D(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f)))
                << k << " " << f;
    }
    // The lists have to be built before facesAround is asked, and they are freed again after the
    // loop. A chain of edges has no faces, so each answer is empty.
    chain.buildVertexFaceLists();
    for (int32_t i = 0; i < chain.vertices.count; ++i)
        EXPECT_EQ(chain.facesAround(chain.vertices[i]).count, 0);
    chain.freeVertexFaceLists();

    // the new chain is the one selected shape: edges join it
    EXPECT_EQ(w.selection.shapeList.count, 1);
    const MeshSnapshot before(chain, ElementFlags::Changed);
    w.click(w.at(*chain.vertices[0]));
    w.click(QPoint(700, 600));
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.shapes().count, 1);
    // The first click reuses a vertex of the chain and the second makes one, so 9 edges and 9
    // vertices become 10 and 10. The added edge is not split, although Subsegments is still 3.
    EXPECT_EQ(chain.edges.count, 10);
    EXPECT_EQ(chain.vertices.count, 10);
    const MeshSnapshot after(chain, ElementFlags::Changed);
    w.key(Qt::Key_Escape);
    w.run("Undo");
    EXPECT_TRUE(before.matches(chain));
    w.run("Redo");
    EXPECT_TRUE(after.matches(chain));
    w.scene.applicationManager->prefGroup(ComID::EdgeToolOptions)->findItem("Subsegments")->setIntValue(0);
}

// Every vertex the tools took and no mesh holds is back in the pool.
TEST(PointToolsWindow, SeededRunKeepsThePoolExact)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    PointWindow w({}, "Front Orthographic View");
    ASSERT_TRUE(w.program.exposed);
    warmVertexPool();
    // Taken after the pool has been warmed, since a new block during the run would raise the count
    // and hide vertices that were not returned.
    const int32_t free0 = freeVertices();
    // The fixed seed gives the same numbers in each run, so a failure can be repeated.
    std::mt19937 random(53);
    for (const char* name : {"Polygon Tool", "Edge Tool"}) {
        w.run(name);
        for (int step = 0; step < 60; ++step) {
            // Escape, or Return with no points, ends the tool. Starting it again keeps the later
            // steps on a point tool, and keeps Undo on its points instead of on shapes already
            // built.
            if (w.tools.activeTools.count != 1 || w.tools.activeTools[0] == w.tools.moveManipulator)
                w.run(name);
            // Six of the ten values click and the other four actions get one each, so sequences
            // often grow long enough to be built.
            const int action = int(random() % 10);
            if (action < 6)
                w.click(QPoint(200 + int(random() % 600), 150 + int(random() % 500)));
            else if (action == 6)
                w.key(Qt::Key_Delete);
            else if (action == 7)
                w.run("Undo");
            else if (action == 8)
                w.key(Qt::Key_Return);
            else
                w.key(Qt::Key_Escape);
        }
        // Drops the points still open. Their vertices would otherwise be in neither the pool nor a
        // mesh, and the balance below would be off.
        w.key(Qt::Key_Escape);
    }
    int32_t held = 0;
    for (int32_t i = 0; i < w.shapes().count; ++i)
        held += w.shapes()[i]->vertices.count;
    // With no shape built, the balance could hold as 0 == 0 and prove little.
    EXPECT_GT(w.shapes().count, 0);
    EXPECT_EQ(free0 - freeVertices(), held);
}

TEST(TopologyBrushWindow, StrokesOverAGridBecomeANewShape)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    {
        PointWindow empty({}, "Top Orthographic View");
        ASSERT_TRUE(empty.program.exposed);
        // With nothing to draw on, the tool does not start: the move manipulator stays active and
        // the status popup gives the reason.
        empty.run("Topology Tool");
        EXPECT_TRUE(empty.onlyTool(empty.tools.moveManipulator));
        EXPECT_EQ(empty.program.window->statusPopup->label->text(),
                  QString("You must have at least one object in the scene to draw on with the topology tool"));
    }
    PointWindow w({"Grid"}, "Top Orthographic View");
    ASSERT_TRUE(w.program.exposed);
    ASSERT_EQ(w.shapes().count, 1);
    auto& brush = *static_cast<TopologyBrush*>(w.tools.topologyBrush);
    // Strokes outlive a run of the tool, as the end of this test shows, so the counts below need
    // an empty start.
    w.run(ComID::DeleteAllStrokes);
    w.run("Topology Tool");
    ASSERT_TRUE(w.onlyTool(&brush));

    // the grid's extent on the screen
    const Shape& grid = *w.shapes()[0];
    // The limits start far outside the screen, each on the wrong side, so the first vertex
    // replaces all four. Screen y grows downwards, so the top is the smallest y.
    int left = 1 << 20, right = -(1 << 20), top = 1 << 20, bottom = -(1 << 20);
    for (int32_t i = 0; i < grid.vertices.count; ++i) {
        const QPoint p = w.at(*grid.vertices[i]);
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    ASSERT_GT(right - left, 100);
    ASSERT_GT(bottom - top, 100);
    // Turns a fraction of the grid's extent into a pixel: with left at 200 and right at 600, 0.5
    // gives 400.
    auto px = [&](float f) { return left + int(float(right - left) * f); };
    auto py = [&](float f) { return top + int(float(bottom - top) * f); };
    const int32_t steps = w.stack.undoList.count;
    // Two strokes across and two down meet at four places, at 0.3 and 0.7 each way. Their ends at
    // 0.1 and 0.9 reach past the crossings.
    w.drag(QPoint(px(0.1f), py(0.3f)), QPoint(px(0.9f), py(0.3f)));
    w.drag(QPoint(px(0.1f), py(0.7f)), QPoint(px(0.9f), py(0.7f)));
    w.drag(QPoint(px(0.3f), py(0.1f)), QPoint(px(0.3f), py(0.9f)));
    w.drag(QPoint(px(0.7f), py(0.1f)), QPoint(px(0.7f), py(0.9f)));
    ASSERT_EQ(brush.strokes.count, 4);
    // The number of points in a stroke is recorded, not fixed in advance, and compared again after
    // the tool restarts.
    std::vector<int32_t> drawn;
    for (int32_t s = 0; s < 4; ++s) {
        EXPECT_GT(brush.strokes[s].count, 10) << s;
        drawn.push_back(brush.strokes[s].count);
    }

    // a fifth stroke: Delete and Undo remove the current stroke only
    w.drag(QPoint(px(0.2f), py(0.5f)), QPoint(px(0.4f), py(0.5f)));
    ASSERT_EQ(brush.strokes.count, 5);
    w.key(Qt::Key_Delete);
    EXPECT_EQ(brush.strokes.count, 4);
    w.drag(QPoint(px(0.2f), py(0.5f)), QPoint(px(0.4f), py(0.5f)));
    w.run("Undo");
    EXPECT_EQ(brush.strokes.count, 4);
    EXPECT_EQ(w.stack.undoList.count, steps);

    // the middle button near the first point of a stroke reverses it, and
    // the press point continues it from there
    const Point3D firstPoint = *brush.strokes[0][0];
    // Both ends are copied as positions before the click, because the reversal changes which point
    // each index holds.
    const Point3D lastPoint = *brush.strokes[0][brush.strokes[0].count - 1];
    w.click(w.at(firstPoint), Qt::MiddleButton);
    EXPECT_EQ(brush.currentStroke, 0);
    EXPECT_TRUE(pointNear(*brush.strokes[0][0], lastPoint, 0.0f));
    ++drawn[0];
    ASSERT_EQ(brush.strokes[0].count, drawn[0]);
    // With 25 points before the click, the old first point moves to index 24 and the press point
    // is added at 25. The count is then 26, and 26 - 2 = 24. The tolerance is zero because the
    // reversal must not alter the positions.
    EXPECT_TRUE(pointNear(*brush.strokes[0][drawn[0] - 2], firstPoint, 0.0f));

    w.key(Qt::Key_Return);
    EXPECT_TRUE(w.onlyTool(w.tools.moveManipulator));
    ASSERT_EQ(w.shapes().count, 2);
    const Shape& mesh = *w.shapes()[1];
    // One vertex for each crossing and one edge between neighbouring crossings; the loose stroke
    // ends add nothing.
    EXPECT_EQ(mesh.vertices.count, 4);
    EXPECT_EQ(mesh.edges.count, 4);
    EXPECT_EQ(w.stack.undoList.count, steps + 1);
    w.run("Undo");
    EXPECT_EQ(w.shapes().count, 1);

    // the strokes are there at the next start, as drawn
    w.run("Topology Tool");
    ASSERT_TRUE(w.onlyTool(&brush));
    ASSERT_EQ(brush.strokes.count, 4);
    for (int32_t s = 0; s < 4; ++s)
        EXPECT_EQ(brush.strokes[s].count, drawn[size_t(s)]);
    w.run(ComID::DeleteAllStrokes);
    EXPECT_EQ(brush.strokes.count, 0);
    // With no strokes left there is no current one, which is marked by -1.
    EXPECT_EQ(brush.currentStroke, -1);
    w.key(Qt::Key_Escape);
}
