// The surface tool in the program's window, driven through the 3D view's
// events: its start and end, polygons clicked point by point, drags of
// vertices, edges and faces, quad strips with corners and bridges, and every
// step undone and redone exactly.

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "InterfaceQt/QTZ_GLWidget.h"
#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/commands/CommandNames.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/undo/ShapeSetUndo.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "scene/tools/SurfaceTool.h"
#include "shapes/Grid.h"
#include "shapes/Shape.h"
#include "tests/support/EditChecks.h"
#include "tests/support/TopologyCheck.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::checkTopology;
using zarn::test::DataFolderSandbox;
using zarn::test::MeshSnapshot;
using zarn::test::ModalScript;
using zarn::test::pointNear;
using zarn::test::ProgramInView;
using zarn::test::ProgramWindow;

// The program seen from the top; positions in device pixels from the top
// left.
struct SurfaceWindow : ProgramInView {
    SurfaceTool& tool = *static_cast<SurfaceTool*>(scene.toolManager->surfaceTool);

    SurfaceWindow() { run("Top Orthographic View"); }

    // A flat grid of w x d unit quads centred on the origin, recorded as
    // the Grid command would, then framed and seen from farther away.
    Shape* addGrid(int w, int d, int zoomOut = 3)
    {
        auto* record = new URaddShapes(scene.objectManager, true);
        Shape* grid = new (ObjectPool<Shape>::allocate()) Grid(w, d, 0, float(w), float(d), 0.0f);
        scene.objectManager->addShape(grid);
        scene.commandManager->pushModelRecord(record);
        frameAll(zoomOut);
        return grid;
    }
    void start()
    {
        run("Surface Tool");
        program.viewImage();
    }
    bool active() { return tools.activeTools.indexOf(&tool) >= 0; }
    // The view's window coordinates (y from the bottom) of a device pixel.
    Point3D window(QPoint p) { return Point3D(float(p.x()), float(viewHeight() - p.y()), 0.0f); }
    // Motion without a button, the view drawn after it.
    void hover(QPoint p)
    {
        ProgramInView::hover(p);
        program.viewImage();
    }
    void press(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        hover(p);
        program.mouseEvent(QEvent::MouseButtonPress, p.x(), p.y(), button, button);
    }
    void click(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        press(p, button);
        release(p, button);
    }
    void drag(QPoint from, QPoint to, int steps = 8)
    {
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
    // Switches the mode while the tool waits, as the mode commands do.
    void mode(const char* command)
    {
        run(command);
        program.viewImage();
    }
};

Edge* edgeBetween(const Shape& shape, const Point3D& a, const Point3D& b)
{
    for (int32_t i = 0; i < shape.edges.count; ++i) {
        Edge* e = shape.edges[i];
        if ((pointNear(*e->start, a, 1e-4f) && pointNear(*e->end, b, 1e-4f)) ||
            (pointNear(*e->start, b, 1e-4f) && pointNear(*e->end, a, 1e-4f)))
            return e;
    }
    return nullptr;
}

Face* faceAround(const Shape& shape, const Point3D& centre)
{
    for (int32_t i = 0; i < shape.faces.count; ++i)
        if (length(shape.faces[i]->centroid() - centre) < 1e-4)
            return shape.faces[i];
    return nullptr;
}

Point3D mid(const Edge* e) { return (*e->start + *e->end) * 0.5f; }

TEST(SurfaceToolWindow, StartsOnTheSelectedShapeOrOneOfItsOwnAndEndsCleanly)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    SurfaceWindow w;
    ASSERT_TRUE(w.program.exposed);
    Shape* grid = w.addGrid(2, 2);
    for (int i = 1; i <= 2; ++i) {
        w.run("Cube");
        ASSERT_EQ(w.shapes().count, i + 1);
        Shape* cube = w.shapes()[i];
        for (int32_t v = 0; v < cube->vertices.count; ++v)
            cube->vertices[v]->x += 3.0f * float(i);
        cube->refreshAfterEdit();
        cube->recompute(true, false, -1);
    }
    // the grid and the first cube selected, the second cube not
    auto selectTwo = [&]() {
        w.selection.setSelectionMode(SelectionMode::Object);
        w.selection.clearSelection();
        w.shapes()[0]->flags |= ElementFlags::Selected;
        w.shapes()[1]->flags |= ElementFlags::Selected;
        w.selection.selectionChanged(true);
    };
    selectTwo();
    snappingMode = SnappingMode::Grid;
    const int shadeBefore[3] = {w.shapes()[0]->shadeMode(), w.shapes()[1]->shadeMode(), w.shapes()[2]->shadeMode()};
    const int32_t steps = w.stack.undoList.count;
    const int32_t undone = w.stack.redoList.count;

    // two shapes selected: one empty shape of its own, selected, vertex mode;
    // two starts in a row and Escape give everything back
    for (int round = 0; round < 2; ++round) {
        w.start();
        if (round == 1)
            w.start();
        ASSERT_TRUE(w.active());
        ASSERT_EQ(w.shapes().count, 4);
        EXPECT_NE(w.shapes()[2]->shadeMode(), shadeBefore[2]) << "ghosted";
        Shape* own = w.shapes()[3];
        EXPECT_EQ(own->faces.count, 0);
        ASSERT_EQ(w.selection.shapeList.count, 1);
        EXPECT_EQ(w.selection.shapeList[0], own);
        EXPECT_EQ(w.selection.mode, SelectionMode::Vertex);
        EXPECT_EQ(snappingMode, SnappingMode::Surface);
        w.key(Qt::Key_Escape);
        EXPECT_FALSE(w.active());
        EXPECT_EQ(w.shapes().count, 3);
        EXPECT_EQ(w.stack.undoList.count, steps);
        EXPECT_EQ(w.stack.redoList.count, undone);
        EXPECT_EQ(snappingMode, SnappingMode::Grid);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(w.shapes()[i]->shadeMode(), shadeBefore[i]) << "round " << round;
        w.tool.deactivate(); // a second end finds nothing to undo
        EXPECT_EQ(w.shapes().count, 3);
        EXPECT_EQ(snappingMode, SnappingMode::Grid);
        selectTwo();
    }
    snappingMode = SnappingMode::None;

    // one shape selected: no new shape, multi mode; a first press on a face,
    // an edge or a vertex returns to multi mode at the end, on empty space not
    struct Case {
        Point3D at;
        int32_t modeAfterPress;
        int32_t modeAtEnd;
    };
    const Case cases[] = {
        {Point3D(-0.5f, 0.0f, -0.5f), SelectionMode::Face, SelectionMode::Multi},
        {Point3D(-1.0f, 0.0f, -0.5f), SelectionMode::Edge, SelectionMode::Multi},
        {Point3D(-1.0f, 0.0f, -1.0f), SelectionMode::Vertex, SelectionMode::Multi},
        {Point3D(-3.0f, 0.0f, -3.0f), SelectionMode::Vertex, SelectionMode::Vertex},
    };
    for (const Case& c : cases) {
        w.selection.setSelectionMode(SelectionMode::Object);
        w.selection.clearSelection();
        grid->flags |= ElementFlags::Selected;
        w.selection.selectionChanged(true);
        w.start();
        ASSERT_EQ(w.shapes().count, 3);
        EXPECT_EQ(w.selection.mode, SelectionMode::Multi);
        w.press(w.at(c.at));
        EXPECT_EQ(w.selection.mode, c.modeAfterPress) << c.at.x << " " << c.at.z;
        w.key(Qt::Key_Escape);
        EXPECT_FALSE(w.active());
        EXPECT_EQ(w.selection.mode, c.modeAtEnd) << c.at.x << " " << c.at.z;
        w.release(w.at(c.at));
    }
}

TEST(SurfaceToolWindow, PolygonsCloseOnTheFirstPointReturnOrTheRightButton)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    SurfaceWindow w;
    ASSERT_TRUE(w.program.exposed);
    w.addGrid(1, 1, 2);
    // nothing selected: the polygons go into the tool's own shape
    w.selection.setSelectionMode(SelectionMode::Object);
    w.selection.clearSelection();
    snappingMode = SnappingMode::None;
    w.start();
    ASSERT_EQ(w.shapes().count, 2);
    Shape& own = *w.shapes()[1];
    const int32_t steps = w.stack.undoList.count;

    const QPoint a = w.at(Point3D(2.0f, 0.0f, 2.0f));
    const QPoint b = a + QPoint(80, 0);
    const QPoint c = a + QPoint(80, 80);
    const QPoint d = a + QPoint(0, 80);
    // a close click, Return and the right button each build one face with
    // the first point once
    for (int way = 0; way < 3; ++way) {
        const QPoint shift(0, 120 * way);
        const MeshSnapshot before(own);
        for (QPoint p : {a, b, c, d})
            w.click(p + shift);
        EXPECT_EQ(w.tool.points.count, 4);
        if (way == 0)
            w.click(a + shift);
        else if (way == 1)
            w.key(Qt::Key_Return);
        else
            w.click(c + shift + QPoint(20, 20), Qt::RightButton);
        ASSERT_EQ(own.faces.count, way + 1) << way;
        EXPECT_EQ(own.faces[way]->corners.count, 4);
        EXPECT_EQ(own.vertices.count, 4 * (way + 1));
        EXPECT_EQ(w.tool.points.count, 0);
        EXPECT_EQ(w.selection.mode, SelectionMode::Multi);
        EXPECT_TRUE(checkTopology(own));
        EXPECT_EQ(w.stack.undoList.count, steps + way + 1);
        const MeshSnapshot after(own);
        w.run("Undo");
        EXPECT_TRUE(before.matches(own));
        w.run("Redo");
        EXPECT_TRUE(after.matches(own));
    }

    // [A, A] builds nothing and resets
    const QPoint far = a + QPoint(-200, 0);
    const int32_t faces = own.faces.count;
    w.click(far);
    w.click(far);
    EXPECT_EQ(own.faces.count, faces);
    EXPECT_EQ(w.tool.points.count, 0);
    EXPECT_EQ(w.selection.mode, SelectionMode::Multi);

    // 7.9 pixels from the first point reuse it, 8.0 make a new point
    for (double gap : {7.9, 8.0}) {
        w.click(far);
        ASSERT_EQ(w.tool.points.count, 1);
        Vertex* first = w.tool.points[0];
        const Point3D q = w.window(far);
        const Point3D step = (w.viewport()->unprojectAtPointDepth(*first, int(q.x) + 100, int(q.y)) -
                              w.viewport()->unprojectAtPointDepth(*first, int(q.x), int(q.y))) *
                             0.01f;
        const Point3D base = w.viewport()->unprojectAtPointDepth(*first, int(q.x), int(q.y));
        static_cast<Point3D&>(*first) = base + step * float(gap);
        auto distance = [&]() {
            const Point3D p = w.viewport()->project(*first);
            return std::hypot(double(p.x) - q.x, double(p.y) - q.y);
        };
        for (int i = 0; i < 50 && distance() < gap; ++i)
            static_cast<Point3D&>(*first) = *first + step * 0.001f;
        ASSERT_NEAR(distance(), gap, 0.01);
        w.press(far);
        EXPECT_EQ(w.tool.points.count, gap < 8.0 ? 0 : 2) << gap;
        w.release(far);
        w.key(Qt::Key_Delete);
        EXPECT_EQ(w.tool.points.count, 0);
    }

    // Undo with points pending drops them all and still undoes the last step
    const int32_t built = own.faces.count;
    for (QPoint p : {far, far + QPoint(0, 60)})
        w.click(p);
    EXPECT_EQ(w.tool.points.count, 2);
    w.run("Undo");
    EXPECT_EQ(w.tool.points.count, 0);
    EXPECT_EQ(own.faces.count, built - 1);
    // Undo down to the tool's own shape ends the tool, and the empty shape
    // goes with its step
    for (int i = 0; i < 2; ++i)
        w.run("Undo");
    EXPECT_EQ(own.faces.count, 0);
    w.run("Undo");
    EXPECT_FALSE(w.active());
    EXPECT_EQ(w.shapes().count, 1);
    EXPECT_EQ(w.stack.undoList.count, steps - 1);
    EXPECT_EQ(w.stack.redoList.count, 0);
}

TEST(SurfaceToolWindow, DragsMoveVerticesEdgesAndFacesInOneStep)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    SurfaceWindow w;
    ASSERT_TRUE(w.program.exposed);
    Shape& grid = *w.addGrid(2, 2);
    snappingMode = SnappingMode::None;
    w.start();
    ASSERT_EQ(w.shapes().count, 1);

    struct Case {
        const char* mode;
        Point3D at; // the vertex, edge midpoint or face centre pressed
        int moved;
    };
    const Case cases[] = {
        {"Vertex Selection Mode", Point3D(0.0f, 0.0f, 0.0f), 1},
        {"Edge Selection Mode", Point3D(0.0f, 0.0f, -0.5f), 2}, // two faces: no strip
        {"Face Selection Mode", Point3D(0.5f, 0.0f, 0.5f), 4},
    };
    for (const Case& c : cases) {
        w.mode(c.mode);
        // the partial recompute's marks are no part of the mesh
        const MeshSnapshot before(grid, ElementFlags::Changed);
        const int32_t steps = w.stack.undoList.count;
        const QPoint from = w.at(c.at);
        w.hover(from);
        // within 2 pixels nothing is recorded or moved
        w.press(from);
        w.moveHeld(from + QPoint(1, 1));
        EXPECT_EQ(w.stack.undoList.count, steps) << c.mode;
        EXPECT_TRUE(before.matches(grid)) << c.mode;
        for (int i = 1; i <= 6; ++i)
            w.moveHeld(from + QPoint(6 * i, 0));
        EXPECT_EQ(w.stack.undoList.count, steps + 1) << c.mode;
        w.release(from + QPoint(36, 0));
        int moved = 0;
        for (int32_t i = 0; i < grid.vertices.count; ++i)
            moved += std::fabs(grid.vertices[i]->x - std::round(grid.vertices[i]->x)) > 0.05f ? 1 : 0;
        EXPECT_EQ(moved, c.moved) << c.mode;
        if (c.moved != 4) {
            EXPECT_EQ(w.tool.startEdge, nullptr) << c.mode;
            // the release abandons the polygon and starts no strip
            EXPECT_EQ(w.tool.points.count, 0) << c.mode;
            EXPECT_EQ(w.selection.mode, SelectionMode::Multi) << c.mode;
        }
        w.key(Qt::Key_Return);
        const MeshSnapshot after(grid, ElementFlags::Changed);
        w.run("Undo");
        EXPECT_TRUE(before.matches(grid)) << c.mode;
        w.run("Redo");
        EXPECT_TRUE(after.matches(grid)) << c.mode;
        w.run("Undo");
        if (!w.active())
            w.start();
    }
}

TEST(SurfaceToolWindow, EdgeStripsFollowThePointerTurnCornersAndBridgeGaps)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    SurfaceWindow w;
    ASSERT_TRUE(w.program.exposed);
    Shape& grid = *w.addGrid(2, 2);
    // a notch: the quad over (0..1, 0..1) goes
    Array<Face*> notch;
    notch.append(faceAround(grid, Point3D(0.5f, 0.0f, 0.5f)));
    ASSERT_TRUE(notch[0]);
    grid.deleteFaces(notch);
    w.program.viewImage();
    snappingMode = SnappingMode::None;
    w.start();
    w.mode("Edge Selection Mode");

    // a release on an open edge starts a strip
    Edge* start = edgeBetween(grid, Point3D(-1.0f, 0.0f, -1.0f), Point3D(0.0f, 0.0f, -1.0f));
    ASSERT_TRUE(start);
    w.click(w.at(mid(start)));
    ASSERT_EQ(w.tool.startEdge, start);
    ASSERT_EQ(w.tool.points.count, 4);

    // the preview edge: as long as the start edge, centred on the pointer,
    // across the pull
    const Point3D pulled(-0.5f, 0.0f, -1.6f);
    w.hover(w.at(pulled));
    const Vertex& a = *w.tool.points[3];
    const Vertex& b = *w.tool.points[2];
    EXPECT_NEAR(length(b - a), 1.0, 1e-3);
    EXPECT_NEAR(length((a + b) * 0.5f - pulled), 0.0, 0.03);
    EXPECT_NEAR(dot(b - a, Point3D(0.0f, 0.0f, 1.0f)), 0.0, 0.01);
    EXPECT_LT(length(a - *start->start), length(a - *start->end));
    // near an end the new edge swings about the far end
    const Point3D nearEnd(0.1f, 0.0f, -1.3f);
    w.hover(w.at(nearEnd));
    const Point3D far =
        length(nearEnd - *start->start) > length(nearEnd - *start->end) ? Point3D(*start->start) : Point3D(*start->end);
    EXPECT_NEAR(dot(b - a, nearEnd - far), 0.0, 0.02);
    EXPECT_NEAR(length((a + b) * 0.5f - nearEnd), 0.0, 0.03);

    // each press builds one quad and goes on from its far edge
    const MeshSnapshot before(grid);
    const int32_t verticesBefore = grid.vertices.count;
    w.click(w.at(pulled));
    EXPECT_EQ(grid.faces.count, 4);
    EXPECT_EQ(grid.vertices.count, verticesBefore + 2);
    ASSERT_TRUE(w.tool.startEdge);
    EXPECT_EQ(w.tool.startEdge->faces.count, 1);
    EXPECT_NEAR(length(mid(w.tool.startEdge) - pulled), 0.0, 0.03);
    EXPECT_TRUE(checkTopology(grid));
    const MeshSnapshot after(grid);
    w.run("Undo");
    EXPECT_TRUE(before.matches(grid));
    EXPECT_EQ(w.tool.points.count, 0);
    w.run("Redo");
    EXPECT_TRUE(after.matches(grid));

    // the notch's corner: an open edge sharing a vertex closes a
    // parallelogram, and the held drag moves its free corner
    w.mode("Edge Selection Mode");
    Edge* floor = edgeBetween(grid, Point3D(0.0f, 0.0f, 0.0f), Point3D(1.0f, 0.0f, 0.0f));
    Edge* wall = edgeBetween(grid, Point3D(0.0f, 0.0f, 0.0f), Point3D(0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(floor && wall);
    w.click(w.at(mid(floor)));
    ASSERT_EQ(w.tool.startEdge, floor);
    w.hover(w.at(mid(wall)));
    EXPECT_EQ(w.tool.cornerEdge, wall);
    const Point3D corner(1.0f, 0.0f, 1.0f);
    for (const Vertex* p : {w.tool.points[2], w.tool.points[3]})
        EXPECT_TRUE(length(*p - Point3D(0.0f, 0.0f, 1.0f)) < 1e-4 || length(*p - corner) < 1e-4);
    const MeshSnapshot beforeCorner(grid);
    const int32_t vertices = grid.vertices.count;
    w.press(w.at(mid(wall)));
    EXPECT_EQ(grid.faces.count, 5);
    EXPECT_EQ(grid.vertices.count, vertices + 1) << "the wall's far vertex is reused";
    ASSERT_TRUE(w.tool.freeCorner);
    EXPECT_NEAR(length(*w.tool.freeCorner - corner), 0.0, 1e-4);
    Vertex* freeCorner = w.tool.freeCorner;
    const Point3D pulledCorner(1.3f, 0.0f, 1.2f);
    for (int i = 1; i <= 4; ++i)
        w.moveHeld(w.at(mid(wall)) + (w.at(pulledCorner) - w.at(mid(wall))) * i / 4);
    EXPECT_NEAR(length(*freeCorner - pulledCorner), 0.0, 0.03);
    w.release(w.at(pulledCorner));
    EXPECT_EQ(w.tool.freeCorner, nullptr);
    EXPECT_TRUE(checkTopology(grid));
    const MeshSnapshot afterCorner(grid);
    w.run("Undo");
    EXPECT_TRUE(beforeCorner.matches(grid));
    w.run("Redo");
    EXPECT_TRUE(afterCorner.matches(grid));

    // a distant open edge is bridged without a new edge; with two faces it
    // ends the strip
    w.mode("Edge Selection Mode");
    Edge* left = edgeBetween(grid, Point3D(-1.0f, 0.0f, 0.0f), Point3D(-1.0f, 0.0f, 1.0f));
    Edge* across = edgeBetween(grid, Point3D(1.0f, 0.0f, -1.0f), Point3D(1.0f, 0.0f, 0.0f));
    ASSERT_TRUE(left && across);
    w.click(w.at(mid(across)));
    ASSERT_EQ(w.tool.startEdge, across);
    const MeshSnapshot beforeBridge(grid);
    const int32_t edges = grid.edges.count;
    const int32_t verticesBeforeBridge = grid.vertices.count;
    w.hover(w.at(mid(left)));
    EXPECT_EQ(w.tool.bridgeEdge, left);
    w.click(w.at(mid(left)));
    EXPECT_EQ(grid.faces.count, 6);
    EXPECT_EQ(grid.vertices.count, verticesBeforeBridge);
    EXPECT_EQ(grid.edges.count, edges + 2);
    EXPECT_EQ(left->faces.count, 2);
    EXPECT_EQ(w.tool.points.count, 0);
    EXPECT_TRUE(checkTopology(grid));
    const MeshSnapshot afterBridge(grid);
    w.run("Undo");
    EXPECT_TRUE(beforeBridge.matches(grid));
    w.run("Redo");
    EXPECT_TRUE(afterBridge.matches(grid));
}

// In edge mode a press that builds a quad and is held resizes the strip's
// new start edge with the drag: the build and the drag undo to the mesh
// before the press and redo to the mesh at the release, also when the quad
// bridged onto an edge without faces whose vertices the drag then moves.
TEST(SurfaceToolWindow, HeldEdgeStripResizesUndoExactly)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    for (bool ontoLoneEdge : {false, true}) {
        SCOPED_TRACE(ontoLoneEdge ? "bridged onto an edge without faces" : "a new quad");
        SurfaceWindow w;
        ASSERT_TRUE(w.program.exposed);
        Shape& grid = *w.addGrid(2, 2);
        // an edge without faces in front of the grid's far side
        Vertex* loneA = grid.addVertex(-1.0f, 0.0f, -1.8f);
        Vertex* loneB = grid.addVertex(0.0f, 0.0f, -1.8f);
        Edge* lone = grid.addEdge(loneA, loneB);
        grid.refreshAfterEdit();
        grid.recompute(true, true, -1);
        w.frameAll(3);
        snappingMode = SnappingMode::None;
        w.start();
        w.mode("Edge Selection Mode");
        Edge* start = edgeBetween(grid, Point3D(-1.0f, 0.0f, -1.0f), Point3D(0.0f, 0.0f, -1.0f));
        ASSERT_TRUE(start);
        w.click(w.at(mid(start)));
        ASSERT_EQ(w.tool.startEdge, start);

        const Point3D target = ontoLoneEdge ? mid(lone) : Point3D(-0.5f, 0.0f, -1.6f);
        w.hover(w.at(target));
        EXPECT_EQ(w.tool.bridgeEdge, ontoLoneEdge ? lone : nullptr);
        const MeshSnapshot before(grid);
        const int32_t steps = w.stack.undoList.count;
        // the press builds; held, the drag along the new start edge widens it
        w.press(w.at(target));
        ASSERT_EQ(grid.faces.count, 5);
        ASSERT_TRUE(w.tool.startEdge);
        const Point3D end = target + Point3D(0.9f, 0.0f, 0.0f);
        for (int i = 1; i <= 4; ++i)
            w.moveHeld(w.at(target) + (w.at(end) - w.at(target)) * i / 4);
        w.release(w.at(end));
        EXPECT_GT(length(*w.tool.startEdge->end - *w.tool.startEdge->start), 1.5) << "resized";
        if (ontoLoneEdge)
            EXPECT_GT(length(*loneA - Point3D(-1.0f, 0.0f, -1.8f)), 0.2) << "the lone edge's ends moved";
        const MeshSnapshot after(grid);
        const int32_t recorded = w.stack.undoList.count - steps;
        ASSERT_GE(recorded, 1);
        for (int i = 0; i < recorded; ++i)
            w.run("Undo");
        EXPECT_TRUE(before.matches(grid));
        for (int i = 0; i < recorded; ++i)
            w.run("Redo");
        EXPECT_TRUE(after.matches(grid));
    }
}

TEST(SurfaceToolWindow, FaceStripsBuildWhileDraggingAway)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    SurfaceWindow w;
    ASSERT_TRUE(w.program.exposed);
    Shape& grid = *w.addGrid(2, 2, 4);
    snappingMode = SnappingMode::None;
    w.start();
    w.mode("Face Selection Mode");
    Face* face = faceAround(grid, Point3D(-0.5f, 0.0f, -0.5f));
    ASSERT_TRUE(face);
    w.click(w.at(face->centroid()));
    ASSERT_TRUE(w.tool.startEdge);
    EXPECT_EQ(w.tool.extendedFace, face);
    EXPECT_EQ(w.selection.mode, SelectionMode::Edge);
    EXPECT_EQ(w.tool.toolMode, SelectionMode::Face);

    // the screenshot: points green, lines blue, the stippled fill, the start
    // edge red
    const Point3D m = mid(w.tool.startEdge);
    const Point3D out = normalized(m - face->centroid());
    w.hover(w.at(m + out * 0.3f));
    const QImage picture = w.program.viewImage();
    for (QColor colour : {QColor(51, 230, 102), QColor(51, 51, 204), QColor(51, 128, 51), QColor(230, 51, 51)})
        EXPECT_GT(zarn::test::countPixelsNear(picture, picture.rect(), colour, 20), 0) << colour.name().toStdString();

    // dragging away lays quads about as long as the face's sides
    const MeshSnapshot before(grid);
    const QPoint from = w.at(m + out * 1.0f);
    const QPoint to = w.at(m + out * 3.6f);
    ASSERT_GT((to - from).manhattanLength(), 100);
    w.drag(from, to, 52);
    EXPECT_EQ(grid.faces.count, 7);
    for (int32_t f = 4; f < grid.faces.count; ++f) {
        const Face* quad = grid.faces[f];
        ASSERT_EQ(quad->corners.count, 4);
        for (int32_t i = 0; i < 4; ++i) {
            const double side = length(*quad->corners[i].vertex - *quad->corners[(i + 1) % 4].vertex);
            EXPECT_GT(side, 0.95);
            EXPECT_LT(side, 1.15);
        }
    }
    EXPECT_TRUE(checkTopology(grid));
    w.key(Qt::Key_Return);
    const MeshSnapshot after(grid);
    for (int i = 0; i < 3; ++i)
        w.run("Undo");
    EXPECT_TRUE(before.matches(grid));
    for (int i = 0; i < 3; ++i)
        w.run("Redo");
    EXPECT_TRUE(after.matches(grid));
}

TEST(SurfaceToolStrips, TheReferenceSwingsAboutTheFarEndInsideFourFifths)
{
    const Point3D v0(-1.0f, 0.0f, 0.0f), v1(1.0f, 0.0f, 0.0f);
    struct Case {
        Point3D target;
        Point3D reference;
    };
    const Case cases[] = {
        {Point3D(0.0f, 0.0f, 2.0f), Point3D()},  // far from both ends
        {Point3D(-5.0f, 0.0f, 0.0f), Point3D()}, // exactly 0.8: the midpoint stays
        {Point3D(-4.9f, 0.0f, 0.0f), v1},        // inside: about the far end
        {Point3D(1.2f, 0.0f, 0.3f), v0},
    };
    for (const Case& c : cases) {
        const Point3D r = SurfaceTool::stripReference(c.target, v0, v1);
        EXPECT_EQ(length(r - c.reference), 0.0) << c.target.x << " " << c.target.z;
    }
}

} // namespace
