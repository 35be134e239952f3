/*
 * Collects clicked points in order and, on Return, turns them into a face or an edge chain, added
 * to the one selected shape or made into a new shape. A press appends to the point list and the
 * preview together, a drag moves the last point if the tool made it, and the release renders the
 * picking buffer again. Vertices made here are also listed in newVertices, which decides what the
 * tool still has to release. After a build, a mesh has taken those vertices or they go back to the
 * pool, and reset then starts the next sequence.
 */
#include "scene/tools/AddPointsTool.h"

#include <cmath>
#include <new>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Intersections.h"
#include "mesh/Vertex.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/ToolDrawing.h"
#include "scene/selection/SelectionBuffer.h"
#include "scene/undo/ShapeSetUndo.h"
#include "scene/undo/URChangeGeometry.h"
#include "scene/display/Viewport.h"
#include "scene/ZarnWindow.h"
#include "shapes/Lineseg.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"
#include "shapes/ZPolygon.h"

namespace {

constexpr int32_t edgeToolOptions = 172;
constexpr int32_t polygonToolOptions = 173;

// Exactly one selected shape: the target of an append.
Shape* onlySelectedShape()
{
    const Array<Shape*>& shapes = currentScene->selectionManager->shapeList;
    return shapes.count == 1 ? shapes[0] : nullptr;
}

// The switch to vertex mode around a tool's own change of mode.
void switchToVertexMode(bool& modeChangeAllowed)
{
    // The append tools report this flag through allowsSelectionModeChange, so it must be up before
    // the mode is set. It ends up false whatever it was before.
    modeChangeAllowed = true;
    SceneSelectionManager& selection = *currentScene->selectionManager;
    if (selection.mode != SelectionMode::Vertex)
        selection.setSelectionMode(SelectionMode::Vertex);
    modeChangeAllowed = false;
}

// The face of the corners, its sides divided into subsegments (below 1
// counts as 1).
Shape* buildPolygon(const Array<Vertex*>& corners, int subsegments)
{
    return new (ObjectPool<Shape>::allocate()) ZPolygon(corners, subsegments < 1 ? 1 : subsegments);
}

} // namespace

AddPointsTool::~AddPointsTool() { releaseNewVertices(); }

void AddPointsTool::releaseNewVertices()
{
    for (int32_t i = 0; i < newVertices.count; ++i)
        newVertices[i]->release();
    // Emptying the list keeps a later reset or the destructor from releasing the same vertices a
    // second time.
    newVertices.clear();
}

void AddPointsTool::handOverNewVertices(const Shape* shape)
{
    // With no shape, every vertex is released. Otherwise those found in the shape's vertices now
    // belong to its mesh and stay alive; a point removed with the delete key is not among them and
    // is released here.
    for (int32_t i = 0; i < newVertices.count; ++i)
        if (!shape || shape->vertices.indexOf(newVertices[i]) < 0)
            newVertices[i]->release();
    newVertices.clear();
}

void AddPointsTool::reset()
{
    // From here until the next two lines have run, points and preview may still hold released
    // vertices, so nothing may read them in between.
    releaseNewVertices();
    points.clear();
    preview.corners.clear();
    updateTransformSet(true);
    draggingNewPoint = false;
    targetShapes = currentScene->selectionManager->shapeList;
}

bool AddPointsTool::begin(bool reuse, bool close, bool closeBuild)
{
    allowReuse = reuse;
    allowClose = close;
    closeBuilds = closeBuild;
    reset();
    return true;
}

bool AddPointsTool::beginAppending(int cursor, bool& modeChangeAllowed)
{
    // Earlier points cannot be clicked again, except the first, and clicking that one builds at
    // once.
    begin(false, true, true);
    needsRedrawFlag = true;
    currentScene->window->setViewCursor(cursor);
    modeChangeAllowed = true;
    if (onlySelectedShape())
        switchToVertexMode(modeChangeAllowed);
    modeChangeAllowed = false;
    // the vertices of the targets can be hovered before the first press
    refreshPickBuffer();
    return true;
}

bool AddPointsTool::buildOnReturn(const Array<Vertex*>& list, int32_t fewest, bool polygon, int32_t optionsComID,
                                  Shape* (*build)(const Array<Vertex*>&, int), bool& modeChangeAllowed)
{
    // A build leaves the list empty through reset, so a second Return straight after it ends the
    // tools.
    if (points.count == 0) {
        currentScene->toolManager->endTools();
        return true;
    }
    // Too short a list is thrown away by the reset below without an undo record: the polygon
    // clicks A, B, A leave A, B, which is 2 of the 3 needed. The result is kept in a variable
    // because the edge tool passes points itself as list, and reset empties it.
    const bool builds = list.count >= fewest;
    if (builds) {
        if (Shape* shape = onlySelectedShape()) {
            // The subsegment option is not read on this path; it applies to new shapes only.
            appendToSelectedShape(shape, polygon, list);
        } else {
            const int s = currentScene->applicationManager->getIntOption(optionsComID, "Subsegments");
            auto* record = new URaddShapes(currentScene->objectManager, true);
            addNewShape(build(list, s), record, modeChangeAllowed);
        }
    }
    reset();
    // This must follow reset, which takes the current selection as the target shapes that the
    // buffer draws.
    if (builds)
        refreshPickBuffer(); // the changed or new shape's vertices
    needsRedrawFlag = true;
    return true;
}

void AddPointsTool::deactivate()
{
    currentScene->selectionManager->selectionChanged(true);
    currentScene->window->setViewCursor(0); // the arrow
    // Points that were clicked but not built are dropped here, and their new vertices return to
    // the pool.
    reset();
}

void AddPointsTool::refreshPickBuffer()
{
    // Every pointer move of a drag would otherwise cost a render. Code that ends a drag has to
    // clear the flag before calling this.
    if (draggingNewPoint)
        return;
    Scene& scene = *currentScene;
    SelectionBuffer* buffer = scene.displayManager->selectionBuffer;
    Viewport* viewport = scene.toolManager->activeViewport();
    if (!buffer || !viewport)
        return;
    scene.window->makeViewCurrent();
    buffer->render(targetShapes, Array<Shape*>(), SelectionMode::Vertex, viewport);
}

void AddPointsTool::updateTransformSet(bool empty)
{
    Array<Vertex*> last;
    if (!empty && points.count > 0)
        last.append(points[points.count - 1]);
    // An empty list is passed on as well, so the set does not keep the previous point. The active
    // tools are told of the change even when there is no set.
    if (transformSet)
        transformSet->buildFromVertices(last, targetShapes, true);
    const Array<Tool*>& tools = currentScene->toolManager->activeTools;
    for (int32_t i = 0; i < tools.count; ++i)
        tools[i]->selectionChanged();
    currentScene->applicationManager->numericWindowsDirty = true;
}

void AddPointsTool::appendPoint(Vertex* v)
{
    // The preview gets one corner per point, repeats included, so that deleteKey can shorten both
    // lists by one.
    points.append(v);
    FaceCorner corner;
    corner.vertex = v;
    preview.corners.append(corner);
}

bool AddPointsTool::mousePress(int x, int y, int button, int, int, Viewport*)
{
    if (button == MouseButtonCode::Right)
        return returnKey();

    bool result = true;
    // A hovered vertex wins over an earlier point under the pointer. It is not entered in
    // newVertices, so the tool neither drags nor releases it.
    Vertex* hovered = currentScene->selectionManager->hoverVertex;
    if (hovered) {
        appendPoint(hovered);
        draggingNewPoint = false;
        needsRedrawFlag = true;
        snapsAnchor = false;
    } else {
        // an earlier point within reach of the pointer
        int32_t reached = -1;
        Viewport* viewport = currentScene->toolManager->activeViewport();
        // The search ends at the lowest index in reach, so with points 0 and 2 both under the
        // pointer the first point is found and the sequence can close. A distance of exactly 8
        // pixels is out of reach.
        for (int32_t i = 0; i < points.count && reached < 0 && viewport; ++i) {
            const Point3D w = viewport->project(*points[i]);
            if (std::hypot(w.x - float(x), w.y - float(y)) < float(reuseRadius))
                reached = i;
        }
        if (reached >= 0 && (allowReuse || (reached == 0 && allowClose))) {
            Vertex* again = points[reached];
            appendPoint(again);
            // Only a vertex made by this tool may follow the pointer; a repeated mesh vertex stays
            // where it is.
            draggingNewPoint = newVertices.indexOf(again) >= 0;
            needsRedrawFlag = true;
            snapsAnchor = true;
            if (reached == 0 && closeBuilds)
                return returnKey();
        } else {
            Vertex* v = new (ObjectPool<Vertex>::allocate()) Vertex(0.0f, 0.0f, 0.0f);
            v->weight = 1.0f;
            newVertices.append(v);
            // The vertex has to be in the list before placeLastPoint runs, since that moves
            // whichever point is last.
            appendPoint(v);
            needsRedrawFlag = true;
            placeLastPoint(x, y);
            snapsAnchor = true;
        }
    }
    updateTransformSet(false);
    refreshPickBuffer();
    return result;
}

void AddPointsTool::placeLastPoint(int x, int y)
{
    // This also starts the drag, so the refresh at the end of a press does no rendering and the
    // one on release does.
    draggingNewPoint = true;
    const int32_t n = points.count;
    Viewport* viewport = currentScene->toolManager->activeViewport();
    if (n == 0 || !viewport)
        return;
    Vertex* last = points[n - 1];
    // The count includes the point being moved, so 4 means that three earlier points exist to span
    // the plane. The view line through the pointer, taken between depths 0 and 1, is cut with it;
    // without a hit the point is not moved.
    if (n >= 4) {
        const Point3D a = viewport->unproject(x, y, 0.0f);
        const Point3D b = viewport->unproject(x, y, 1.0f);
        const Vertex* p0 = points[n - 2];
        const Vertex* p1 = points[n - 3];
        const Vertex* p2 = points[n - 4];
        float out[3];
        if (intersectLineWithTriangle(out, a.x, a.y, a.z, b.x, b.y, b.z, p0->x, p0->y, p0->z, p1->x, p1->y, p1->z,
                                      p2->x, p2->y, p2->z))
            *last = Point3D(out[0], out[1], out[2]);
    } else if (n >= 2) {
        *last = viewport->unprojectAtPointDepth(*points[n - 2], x, y);
    } else {
        const Vertex* pivot = transformSet ? transformSet->pivot : nullptr;
        const Point3D depth = pivot ? Point3D(*pivot) : Point3D();
        *last = viewport->unprojectAtPointDepth(depth, x, y);
    }
    if (transformSet && transformSet->pivot)
        *transformSet->pivot = Point3D(*last);
    updateTransformSet(false);
    needsRedrawFlag = true;
}

bool AddPointsTool::mouseDrag(int x, int y, Viewport*)
{
    // A press on a hovered vertex starts no drag, and the move is then reported as not handled.
    if (!draggingNewPoint)
        return false;
    placeLastPoint(x, y);
    return true;
}

bool AddPointsTool::mouseRelease(int, int, Viewport*)
{
    // The flag goes down first because refreshPickBuffer returns early while it is set.
    draggingNewPoint = false;
    if (points.count > 0) {
        updateTransformSet(false);
        refreshPickBuffer();
    }
    return false;
}

bool AddPointsTool::deleteKey()
{
    // The vertex is not released here, because it may be listed earlier too. If the tool made it,
    // it stays in newVertices until a build or reset settles it. Undo takes this path as well.
    if (points.count > 0)
        --points.count;
    if (preview.corners.count > 0)
        --preview.corners.count;
    updateTransformSet(false);
    needsRedrawFlag = true;
    return true;
}

bool AddPointsTool::collectPoints(Array<Vertex*>& list)
{
    if (points.count == 0)
        return false;
    list.append(points[points.count - 1]);
    return true;
}

Array<Vertex*> AddPointsTool::buildPoints(bool dropRepeat) const
{
    // The list is copied so that dropping the repeat leaves the tool's own points alone. Vertices
    // are compared by identity, not position: A, B, C, A becomes A, B, C.
    Array<Vertex*> list = points;
    if (dropRepeat && list.count > 1 && list[list.count - 1] == list[0])
        --list.count;
    return list;
}

void AddPointsTool::appendToSelectedShape(Shape* shape, bool polygon, const Array<Vertex*>& list)
{
    // The record is made while the shape still has its old geometry, and pushed once the change is
    // complete.
    auto* record = new URChangeGeometry(shape, true);
    if (polygon)
        shape->appendPolygon(list);
    else
        shape->appendEdges(list);
    currentScene->commandManager->pushModelRecord(record);
    // This has to come after the append, since the shape's vertex list shows which new vertices
    // were taken.
    handOverNewVertices(shape);
}

void AddPointsTool::addNewShape(Shape* shape, UndoCommand* record, bool& modeChangeAllowed)
{
    Scene& scene = *currentScene;
    scene.objectManager->addShape(shape);
    scene.commandManager->pushModelRecord(record);
    if (!(shape->flags & ElementFlags::NotSelectable))
        shape->flags |= ElementFlags::Selected;
    // The flag is raised already for selectionChanged; switchToVertexMode lowers it again.
    modeChangeAllowed = true;
    scene.selectionManager->selectionChanged(true);
    switchToVertexMode(modeChangeAllowed);
    // the shape holds copies of the points
    releaseNewVertices();
}

void AddPointsTool::draw3D() { toolDrawing().drawAddPointsTool(*this); }

// ---- The polygon tool ----------------------------------------------------------------------

bool AppendPolygonTool::activate()
{
    return beginAppending(2, modeChangeAllowed); // add polygon
}

void AppendPolygonTool::deactivate()
{
    AddPointsTool::deactivate();
    needsRedrawFlag = true;
}

bool AppendPolygonTool::returnKey()
{
    // a close click repeats the first point; the face takes it once
    return buildOnReturn(buildPoints(true), 3, true, polygonToolOptions, buildPolygon, modeChangeAllowed);
}

void AppendPolygonTool::draw3D() { toolDrawing().drawAppendPolygonTool(*this); }

// ---- The edge tool -------------------------------------------------------------------------

bool AppendEdgesTool::activate()
{
    return beginAppending(1, modeChangeAllowed); // add line
}

void AppendEdgesTool::deactivate()
{
    AddPointsTool::deactivate();
    needsRedrawFlag = true;
}

Shape* buildLineSegment(const Array<Vertex*>& points, int subsegments)
{
    // The divisor for t is held to at least 1. Three different points with 2 subsegments give a
    // path of 5 vertices and 4 edges.
    const int s = subsegments < 1 ? 1 : subsegments;
    auto* shape = new (ObjectPool<Shape>::allocate()) Lineseg();
    Array<Vertex*> made; // the vertex of each point, shared by its repeats
    Array<Vertex*> path;
    for (int32_t k = 0; k < points.count; ++k) {
        const Vertex* b = points[k];
        if (k > 0) {
            const Vertex* a = points[k - 1];
            // Only the inner points of a side are made here, ahead of its end point: 4 subsegments
            // give t = 0.25, 0.5 and 0.75.
            for (int i = 1; i < s; ++i) {
                const float t = float(i) / float(s);
                path.append(
                    newLooseVertex(a->x + (b->x - a->x) * t, a->y + (b->y - a->y) * t, a->z + (b->z - a->z) * t));
            }
        }
        // made grows by one entry per point, so an earlier index is already filled. For A, B, C, A
        // the last point finds index 0 and the path returns to the first vertex, closing the loop.
        const int32_t first = points.indexOf(points[k]);
        made.append(first == k ? newLooseVertex(b->x, b->y, b->z) : made[first]);
        path.append(made[k]);
    }
    for (int32_t j = 0; j + 1 < path.count; ++j)
        shape->edges.append(new (ObjectPool<Edge>::allocate()) Edge(path[j], path[j + 1]));
    // A closed path names its first vertex twice, but the shape must list it once.
    for (int32_t j = 0; j < path.count; ++j)
        shape->vertices.appendUnique(path[j]);
    shape->rebuildTopology(false);
    shape->recompute(false, true, -1);
    shape->resetAxis();
    return shape;
}

bool AppendEdgesTool::returnKey()
{
    // The points go in with a closing repeat kept, unlike in the polygon tool, because that repeat
    // produces the last edge back to the start.
    return buildOnReturn(points, 2, false, edgeToolOptions, buildLineSegment, modeChangeAllowed);
}
