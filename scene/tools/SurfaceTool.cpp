/*
 * Builds polygons from clicked points and grows strips of quads from open edges and faces. begin
 * selects or creates the shape to build into and saves the snapping and shading that deactivate
 * restores. In between, toolMode decides how presses, drags and hovers fill points: Vertex
 * collects an outline, while Edge and Face keep a four-point quad whose far side follows the
 * pointer. build turns the points into geometry, and reset clears the pending input. createdPoints
 * lists the vertices that the tool itself owns; those a shape has taken must leave that list
 * before reset releases the rest.
 */
#include "scene/tools/SurfaceTool.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Intersections.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/options/OptionVariables.h"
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
#include "scene/undo/URmovePoints.h"
#include "scene/display/Viewport.h"
#include "scene/ZarnWindow.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"
#include "shapes/ZPolygon.h"

namespace {

// Needs a current scene. The viewport from activeView below may be null, so its users test it
// before they project.
SceneSelectionManager& selection() { return *currentScene->selectionManager; }
Viewport* activeView() { return currentScene->toolManager->activeViewport(); }

// A pooled copy of the vertex's position and normal, part of no mesh.
Vertex* newPoint(const Vertex* source)
{
    Vertex* v =
        source ? new (ObjectPool<Vertex>::allocate()) Vertex(*source) : new (ObjectPool<Vertex>::allocate()) Vertex();
    // Set after either construction, so a copy does not carry over the weight and mark of its
    // source.
    v->weight = 1.0f;
    v->mark = 0;
    return v;
}

Array<Vertex*> outerVertices(const Face* face)
{
    Array<Vertex*> list;
    for (int32_t i = 0; i < face->corners.count; ++i)
        list.append(face->corners[i].vertex);
    return list;
}

Array<Vertex*> edgeVertices(const Edge* edge)
{
    Array<Vertex*> list;
    list.append(edge->start);
    list.append(edge->end);
    return list;
}

// An empty list gives the origin instead of a division by zero.
Point3D meanOf(const Array<Vertex*>& list)
{
    Point3D sum;
    for (int32_t i = 0; i < list.count; ++i)
        sum = sum + *list[i];
    return list.count > 0 ? sum * (1.0f / float(list.count)) : sum;
}

// The vertex p shares with e, in the order p.start = e.start, p.end =
// e.start, p.start = e.end, p.end = e.end; null when none.
Vertex* sharedVertex(const Edge* p, const Edge* e)
{
    // The result is one of e's own end pointers, so a caller can compare it with e->start to learn
    // at which end the two edges meet.
    if (p->start == e->start || p->end == e->start)
        return e->start;
    if (p->start == e->end || p->end == e->end)
        return e->end;
    return nullptr;
}

// The strip code uses this to refuse a snap to an edge that already borders a face of the start
// edge.
bool sharesFace(const Edge* p, const Edge* e)
{
    for (int32_t i = 0; i < p->faces.count; ++i)
        if (e->faces.indexOf(p->faces[i]) >= 0)
            return true;
    return false;
}

void pushRecord(UndoCommand* record) { currentScene->commandManager->pushModelRecord(record); }

} // namespace

SurfaceTool::SurfaceTool(TransformSet* set) : Tool(set) {}

SurfaceTool::~SurfaceTool()
{
    for (int32_t i = 0; i < createdPoints.count; ++i)
        createdPoints[i]->release();
}

// Null unless exactly one shape is selected. buildPolygon then makes a new shape, while
// buildStripQuad builds nothing.
Shape* SurfaceTool::builtShape() const
{
    const Array<Shape*>& shapes = selection().shapeList;
    return shapes.count == 1 ? shapes[0] : nullptr;
}

// points and previewFace.corners run in parallel, index for index. Code that replaces an entry in
// one must replace it in the other too, as trackFaceStrip does when the base edge changes.
void SurfaceTool::appendPoint(Vertex* vertex)
{
    points.append(vertex);
    FaceCorner corner;
    corner.vertex = vertex;
    previewFace.corners.append(corner);
}

// The flag is up only during the call and marks the change of mode as the tool's own. begin and
// buildPolygon raise it by hand instead, since they need it over several calls and this helper
// would lower it after the first.
void SurfaceTool::setModeGuarded(int32_t mode)
{
    changingSelectionMode = true;
    selection().setSelectionMode(mode);
    changingSelectionMode = false;
}

// reset may itself switch the selection to Face when a face strip is running, so Multi has to be
// set after it.
void SurfaceTool::abandon()
{
    reset();
    selection().clearSelection();
    setModeGuarded(SelectionMode::Multi);
}

// An edge with no face or one face still has a free side to build on. The list holds plain
// pointers into the meshes, so it must be collected again after a mesh has changed; reset and
// commandExecuted do that.
void SurfaceTool::collectOpenEdges()
{
    openEdges.clear();
    const Array<Shape*>& shapes = selection().shapeList;
    for (int32_t s = 0; s < shapes.count; ++s)
        for (int32_t i = 0; i < shapes[s]->edges.count; ++i)
            if (shapes[s]->edges[i]->faces.count <= 1)
                openEdges.append(shapes[s]->edges[i]);
}

// ---- Start and end -------------------------------------------------------------

bool SurfaceTool::activate() { return begin(false, true, true); }

// The arguments steer pointStep: whether a click near an earlier point takes that point again,
// whether this is allowed for the first point in order to close the outline, and whether closing
// it builds at once. activate passes false, true and true, so a click near the first point
// finishes the polygon.
bool SurfaceTool::begin(bool reuseAny, bool closeAtFirst, bool finishAtClose)
{
    // a start while running ends the run first, so its own shape, shading
    // and snapping come back before they are saved again
    if (running)
        deactivate();
    Scene& scene = *currentScene;
    anyPointReusable = reuseAny;
    closeAtFirstPoint = closeAtFirst;
    finishOnClose = finishAtClose;
    // Compared with the sum of the horizontal and vertical pointer travel, which must be greater:
    // 1 + 1 is still a click, 2 + 1 is a drag.
    dragThreshold = 2;
    // Cleared before the reset below, which would otherwise take a face strip to be running and
    // switch the selection to Face.
    extendedFace = nullptr;
    startEdge = nullptr;
    ownShape = nullptr;
    ownShapeRecord = nullptr;
    leftMultiMode = false;
    snappingForced = false;
    shapesGhosted = false;
    // Saved before the start option may overwrite it.
    savedSnappingMode = snappingMode;
    running = true;
    if (toolOptions.surfaceSnappingOnStart) {
        snappingForced = true;
        snappingMode = SnappingMode::Surface;
        needsRedrawFlag = true;
        needsUpdateFlag = true;
    }
    if (toolOptions.ghostUnselectedOnStart) {
        shapesGhosted = true;
        ghostedShapes.clear();
        // The shade modes are noted before ghostUnselectedShapes changes them.
        const Array<Shape*> all = scene.objectManager->collectShapes(true, true);
        for (int32_t i = 0; i < all.count; ++i)
            ghostedShapes.append(GhostedShape{all[i], all[i]->shadeMode()});
        scene.selectionManager->ghostUnselectedShapes();
    }
    reset();
    // reset leaves this one alone, so a new run has to clear it itself.
    freeCorner = nullptr;
    if (scene.window)
        scene.window->setViewCursor(2);
    needsRedrawFlag = true;

    changingSelectionMode = true;
    SceneSelectionManager& chosen = *scene.selectionManager;
    if (chosen.shapeList.count == 1) {
        if (chosen.mode != SelectionMode::Multi)
            chosen.setSelectionMode(SelectionMode::Multi);
    } else {
        // With no shape or several selected, the tool creates one empty shape to build into. The
        // record is constructed before the shape is added and pushed afterwards.
        chosen.clearSelection();
        auto* record = new URaddShapes(scene.objectManager, true);
        Shape* shape = new (ObjectPool<Shape>::allocate()) Shape();
        scene.objectManager->addShape(shape);
        pushRecord(record);
        // The flag goes up before selectionChanged, so that the selection manager finds the new
        // shape selected when it is told.
        if (!(shape->flags & ElementFlags::NotSelectable))
            shape->flags |= ElementFlags::Selected;
        chosen.selectionChanged(true);
        if (chosen.mode != SelectionMode::Vertex)
            chosen.setSelectionMode(SelectionMode::Vertex);
        // Remembered together with its record, so that deactivate can take the shape out again
        // when nothing was built into it.
        ownShape = shape;
        ownShapeRecord = record;
    }
    changingSelectionMode = false;
    toolMode = chosen.mode;
    return true;
}

void SurfaceTool::deactivate()
{
    // a second end in a row finds nothing to undo
    if (!running)
        return;
    // Lowered before the calls below, so that one of them coming back into deactivate ends at the
    // test above.
    running = false;
    Scene& scene = *currentScene;
    scene.selectionManager->selectionChanged(true);
    if (scene.window)
        scene.window->setViewCursor(0);
    // Pending points are dropped before the shape is examined. A shape that has received a face
    // stays in the scene; only one without faces is removed.
    reset();
    if (ownShape && ownShape->faces.count == 0)
        removeEmptyOwnShape();
    ownShape = nullptr;
    ownShapeRecord = nullptr;
    if (leftMultiMode) {
        scene.selectionManager->clearSelection();
        setModeGuarded(SelectionMode::Multi);
        leftMultiMode = false;
    }
    if (shapesGhosted) {
        // only shapes still in the scene; a removed one may be gone
        const Array<Shape*>& present = scene.objectManager->allShapes;
        for (int32_t i = 0; i < ghostedShapes.count; ++i)
            if (ghostedShapes[i].shape && present.indexOf(ghostedShapes[i].shape) >= 0)
                ghostedShapes[i].shape->setShadeMode(ghostedShapes[i].shadeMode);
        ghostedShapes.clear();
        shapesGhosted = false;
    }
    // Without the start option the mode is left as it is, including a change made while the tool
    // was running.
    if (snappingForced) {
        snappingMode = savedSnappingMode;
        snappingForced = false;
    }
    needsRedrawFlag = true;
    needsUpdateFlag = true;
}

// removeEmptyOwnShape calls undo right after a true answer. The record must therefore be the
// newest step with no group open, or a different step would be taken back.
bool SurfaceTool::ownShapeRecordOnTop() const
{
    // the stack may have dropped the record as its oldest: the top must be
    // an adding record of the own shape, not only at the same address
    const UndoStack& stack = currentScene->commandManager->modelUndoStack;
    if (!ownShapeRecord || !ownShape || stack.groupDepth != 0 || stack.undoList.count == 0 ||
        stack.undoList[stack.undoList.count - 1] != ownShapeRecord)
        return false;
    const auto* top = dynamic_cast<const URaddShapes*>(stack.undoList[stack.undoList.count - 1]);
    return top && top->live.indexOf(ownShape) >= 0;
}

void SurfaceTool::removeEmptyOwnShape()
{
    Scene& scene = *currentScene;
    UndoStack& stack = scene.commandManager->modelUndoStack;
    const bool inScene = scene.objectManager->allShapes.indexOf(ownShape) >= 0;
    if (!inScene)
        return; // a record holds it
    if (ownShapeRecordOnTop()) {
        // the adding step is taken back and forgotten with everything undone
        // after it: no record can bring the released shape back
        stack.undo();
        for (int32_t i = 0; i < stack.redoList.count; ++i)
            delete stack.redoList[i]; // the adding record releases the shape
        stack.redoList.clear();
        if (stack.changeCount == 0)
            scene.applicationManager->updateWindowTitle();
        return;
    }
    // later steps may refer to the shape: its removal is a step of its own
    auto* record = new URdeleteShapes(scene.objectManager, true);
    Array<Shape*> gone;
    gone.append(ownShape);
    scene.objectManager->removeShapes(gone, false);
    pushRecord(record);
}

// ---- Pending input -----------------------------------------------------------------

void SurfaceTool::reset()
{
    // startFaceStrip put the selection into Edge mode, so the way back to Face is taken here,
    // while extendedFace still tells that a face strip was running.
    if (extendedFace)
        setModeGuarded(SelectionMode::Face);
    // the set lets go of the points before they go back to their pool
    points.clear();
    previewFace.corners.clear();
    updateTransformSet(true);
    // Everything still listed is released. A vertex that a shape has taken must be out of the list
    // by now, or the mesh would keep a released vertex; both build methods empty the list before
    // they call reset.
    for (int32_t i = 0; i < createdPoints.count; ++i)
        createdPoints[i]->release();
    createdPoints.clear();
    tracking = false;
    startEdge = nullptr;
    pressedEdge = nullptr;
    extendedFace = nullptr;
    pressedFace = nullptr;
    stripVertex1 = nullptr;
    stripVertex0 = nullptr;
    stripPoint1 = nullptr;
    stripPoint0 = nullptr;
    // freeCorner is left out of this clearing: buildStripQuad sets it and then calls reset, and
    // the rest of the same drag still moves that corner. mouseRelease clears it.
    cornerEdge = nullptr;
    bridgeEdge = nullptr;
    halfEdge = Point3D();
    moveRecorded = false;
    collectOpenEdges();
    toolMode = selection().mode;
}

// With empty set, the transform set is built from no vertices at all; otherwise it is built from
// the last point alone. Without points the second form returns early and leaves the set as it was.
void SurfaceTool::updateTransformSet(bool empty)
{
    Array<Vertex*> list;
    if (!empty) {
        if (points.count == 0)
            return;
        list.append(points[points.count - 1]);
    }
    transformSet->buildFromVertices(list, Array<Shape*>(), true);
    // The active tools are told after the set has been rebuilt; for this tool that call reads
    // toolMode again.
    const Array<Tool*>& active = currentScene->toolManager->activeTools;
    for (int32_t i = 0; i < active.count; ++i)
        active[i]->selectionChanged();
    currentScene->applicationManager->numericWindowsDirty = true;
}

// Fills the set with just the given vertices. The pivot is put at their mean before
// storeStartState, so the stored state already contains it: vertices at x = 0 and x = 4 give a
// pivot at x = 2.
void SurfaceTool::prepareMove(const Array<Vertex*>& vertices)
{
    TransformSet& set = *transformSet;
    set.clear();
    set.addShapes(selection().shapeList);
    set.addVertices(vertices);
    if (set.pivot)
        *set.pivot = meanOf(vertices);
    set.storeStartState();
}

// Pushes a record on the first call and returns on the later ones, so a whole drag becomes one
// undo step. It has to be called before the vertices move. A press, a release and reset each arm
// it again.
void SurfaceTool::recordMoveOnce(const Array<Vertex*>& vertices)
{
    if (moveRecorded)
        return;
    moveRecorded = true;
    pushRecord(new URmovePoints(vertices, selection().shapeList, false, false));
}

// A face strip keeps the selection in Edge mode so that edges can be hovered, while the tool
// itself must go on working in Face mode.
void SurfaceTool::selectionChanged() { toolMode = extendedFace ? SelectionMode::Face : selection().mode; }

void SurfaceTool::commandExecuted(int, int)
{
    // any command may have changed the meshes the open edges come from
    if (running)
        collectOpenEdges();
}

// ---- Presses --------------------------------------------------------------------------

bool SurfaceTool::mousePress(int x, int y, int button, int modifiers, int comID, Viewport* viewport)
{
    // Press and pointer position start out equal, so the travel compared with dragThreshold begins
    // at zero.
    pointerX = pressX = x;
    pointerY = pressY = y;
    dragging = false;
    moveRecorded = false;
    if (button == MouseButtonCode::Right)
        return returnKey();
    SceneSelectionManager& chosen = selection();
    Viewport* view = activeView();
    switch (toolMode) {
    case SelectionMode::Vertex: pointStep(x, y); break;
    case SelectionMode::Edge:
        // Nothing is built yet. A drag beyond the threshold moves the edge, and the release starts
        // a strip from it if the edge is open.
        if (!startEdge && chosen.hoverEdge) {
            pressedEdge = chosen.hoverEdge;
            const Point3D m = edgeMidpoint(pressedEdge);
            // The distance from the pointer to the midpoint, at the midpoint's depth, is added
            // again while dragging so that the edge does not jump to the pointer. A midpoint at x
            // = 5 grabbed at x = 4 gives 1; with the pointer at x = 6 the midpoint goes to x = 7.
            edgeGrabOffset = view ? m - view->unprojectAtPointDepth(m, x, y) : Point3D();
            prepareMove(edgeVertices(pressedEdge));
        } else {
            stripPress();
        }
        break;
    case SelectionMode::Face:
        if (!extendedFace && chosen.hoverFace) {
            pressedFace = chosen.hoverFace;
            const Point3D c = pressedFace->centroid();
            faceGrabOffset = view ? c - view->unprojectAtPointDepth(c, x, y) : Point3D();
            prepareMove(outerVertices(pressedFace));
        } else {
            stripPress();
        }
        break;
    case SelectionMode::Multi:
        // The first press in Multi settles the mode. A hovered face wins over an edge and an edge
        // over a vertex, and empty space counts as Vertex.
        if (Face* face = chosen.hoverFace) {
            pressedFace = face;
            const Point3D c = face->centroid();
            faceGrabOffset = view ? c - view->unprojectAtPointDepth(c, x, y) : Point3D();
            setModeGuarded(SelectionMode::Face);
            toolMode = SelectionMode::Face;
        } else if (Edge* edge = chosen.hoverEdge) {
            pressedEdge = edge;
            const Point3D m = edgeMidpoint(edge);
            edgeGrabOffset = view ? m - view->unprojectAtPointDepth(m, x, y) : Point3D();
            setModeGuarded(SelectionMode::Edge);
            toolMode = SelectionMode::Edge;
        } else if (Vertex* vertex = chosen.hoverVertex) {
            appendPoint(vertex);
            tracking = true;
            needsRedrawFlag = true;
            setModeGuarded(SelectionMode::Vertex);
            toolMode = SelectionMode::Vertex;
        } else {
            setModeGuarded(SelectionMode::Vertex);
            toolMode = SelectionMode::Vertex;
            // The press is run again in Vertex mode so that pointStep places a free point.
            // toolMode is no longer Multi by then, so the call goes one level deep.
            return mousePress(x, y, button, modifiers, comID, viewport);
        }
        leftMultiMode = true;
        break;
    default: break;
    }
    updateTransformSet(false);
    return true;
}

void SurfaceTool::stripPress()
{
    // With a strip under way its far side already follows the pointer, so the press only has to
    // turn the points into a quad.
    if (points.count >= 3) {
        updateTransformSet(false);
        build();
    }
    // An edge with two faces has no free side left, so the strip cannot go on from it.
    if (startEdge && startEdge->faces.count == 2)
        reset();
    // From the second press of a strip on, trackEdgeStrip may let a drag resize the start edge;
    // while this flag is set it does not.
    stripJustStarted = false;
}

void SurfaceTool::pointStep(int x, int y)
{
    lastPointIsExisting = false;
    // A point comes from one of three sources, tried in this order: a hovered mesh vertex, an
    // earlier point of the outline close to the pointer, or a fresh vertex that the tool owns.
    if (Vertex* hovered = selection().hoverVertex) {
        appendPoint(hovered);
        tracking = true;
        needsRedrawFlag = true;
        lastPointIsExisting = true;
    } else {
        int32_t near = -1;
        if (Viewport* view = activeView()) {
            for (int32_t i = 0; i < points.count && near < 0; ++i) {
                const Point3D w = view->project(*points[i]);
                const double dx = double(w.x) - x, dy = double(w.y) - y;
                // The limit is a circle of 8 pixels: an offset of 5 and 6 is about 7.8 and hits, 6
                // and 6 is about 8.5 and misses. The earliest point within it wins, so the first
                // point goes before later ones.
                if (std::sqrt(dx * dx + dy * dy) < 8.0)
                    near = i;
            }
        }
        if (near >= 0 && (anyPointReusable || (near == 0 && closeAtFirstPoint))) {
            Vertex* again = points[near];
            appendPoint(again);
            transformSet->addVertex(again);
            // Only a vertex made by the tool follows the pointer after being taken again; a mesh
            // vertex stays where it is.
            tracking = createdPoints.indexOf(again) >= 0;
            needsRedrawFlag = true;
            // returnKey builds the polygon and clears points, which is why the code at the end of
            // this method tests the count before it reads the last point.
            if (near == 0 && finishOnClose)
                returnKey();
            lastPointIsExisting = true;
        } else {
            Vertex* fresh = newPoint(nullptr);
            createdPoints.append(fresh);
            appendPoint(fresh);
            transformSet->addVertex(fresh);
            needsRedrawFlag = true;
            // The fresh vertex has no useful position yet; tracking puts it under the pointer
            // within the same press.
            trackPoint(x, y);
        }
    }
    transformSet->clear();
    if (points.count > 0) {
        Array<Vertex*> last;
        last.append(points[points.count - 1]);
        transformSet->addVertices(last);
    }
}

void SurfaceTool::trackPoint(int x, int y)
{
    tracking = true;
    if (points.count == 0)
        return;
    // Without a drag the travel counts as zero, whatever positions were stored before.
    const int w = dragging ? std::abs(pointerX - pressX) + std::abs(pointerY - pressY) : 0;
    Vertex* last = points[points.count - 1];
    const bool created = createdPoints.indexOf(last) >= 0;
    // The vertex the tool made last follows the pointer at once. Another vertex moves only after a
    // real drag, so a plain click on a mesh vertex does not shift it.
    const bool mayMove =
        w > dragThreshold || (createdPoints.count > 0 && last == createdPoints[createdPoints.count - 1]);
    Viewport* view = activeView();
    TransformSet& set = *transformSet;
    if (toolMode == SelectionMode::Vertex && view && mayMove) {
        // an existing vertex's move is recorded once per press; the tool's
        // own points are not recorded
        auto moveExisting = [&](const Point3D& target) {
            Array<Vertex*> one;
            one.append(last);
            recordMoveOnce(one);
            set.addShapes(selection().shapeList);
            set.storeStartState();
            set.moveTo(target);
            needsUpdateFlag = true;
        };
        // The depth of a point comes from what is already there: the pivot for the first point,
        // the previous point for the second and third, and the triangle of the three preceding
        // points from the fourth on. Without an intersection the fourth and later points keep
        // their position.
        const int32_t n = points.count;
        if (n == 1) {
            const Point3D at = set.pivot ? Point3D(*set.pivot) : Point3D();
            const Point3D target = view->unprojectAtPointDepth(at, x, y);
            if (created)
                *last = target;
            else
                moveExisting(target);
        } else if (n <= 3) {
            const Point3D target = view->unprojectAtPointDepth(*points[n - 2], x, y);
            if (lastPointIsExisting && !created)
                moveExisting(target);
            else if (created)
                *last = target;
        } else {
            const Point3D a = view->unproject(x, y, 0.0f);
            const Point3D b = view->unproject(x, y, 1.0f);
            const Vertex& p0 = *points[n - 2];
            const Vertex& p1 = *points[n - 3];
            const Vertex& p2 = *points[n - 4];
            float out[3];
            if (intersectLineWithTriangle(out, a.x, a.y, a.z, b.x, b.y, b.z, p0.x, p0.y, p0.z, p1.x, p1.y, p1.z, p2.x,
                                          p2.y, p2.z)) {
                const Point3D target(out[0], out[1], out[2]);
                if (lastPointIsExisting && !created) {
                    moveExisting(target);
                } else if (created) {
                    *last = target;
                    last->normal = Point3D();
                }
            }
        }
    }
    if (toolMode == SelectionMode::Vertex && set.pivot)
        *set.pivot = Point3D(*last);
    updateTransformSet(false);
    needsRedrawFlag = true;
}

// ---- Drags, hovers and releases ---------------------------------------------------

bool SurfaceTool::mouseDrag(int x, int y, Viewport*)
{
    pointerX = x;
    pointerY = y;
    dragging = true;
    if (toolMode == SelectionMode::Vertex && tracking) {
        trackPoint(x, y);
        // Snapping corrects the position that tracking has just written, so it has to come second.
        currentScene->toolManager->snapToolPoints(this);
        return false;
    }
    if (toolMode == SelectionMode::Face && tracking) {
        trackFaceStrip(x, y);
        return false;
    }
    if (toolMode == SelectionMode::Edge && tracking) {
        trackEdgeStrip(x, y);
        return false;
    }
    // Reached only while no strip or outline is being tracked; the drag then moves the pressed
    // face or edge itself.
    if ((toolMode == SelectionMode::Face && pressedFace) || (toolMode == SelectionMode::Edge && pressedEdge))
        dragPressedElement(x, y);
    return true;
}

void SurfaceTool::dragPressedElement(int x, int y)
{
    Viewport* view = activeView();
    // The travel is measured from the press and not from the previous step.
    if (!view || std::abs(x - pressX) + std::abs(y - pressY) <= dragThreshold)
        return;
    const bool face = toolMode == SelectionMode::Face;
    const Array<Vertex*> vertices = face ? outerVertices(pressedFace) : edgeVertices(pressedEdge);
    // Recorded before the set is filled and moved, so that the undo step belongs to the positions
    // before the drag.
    recordMoveOnce(vertices);
    TransformSet& set = *transformSet;
    set.clear();
    set.addShapes(selection().shapeList);
    set.addVertices(vertices);
    // the pivot sits on the element, as after every step
    if (set.pivot)
        *set.pivot = face ? pressedFace->centroid() : edgeMidpoint(pressedEdge);
    // Unprojecting at the pivot's depth keeps the element at its distance from the viewer while it
    // follows the pointer.
    const Point3D at = set.pivot ? Point3D(*set.pivot) : Point3D();
    const Point3D p = view->unprojectAtPointDepth(at, x, y);
    set.storeStartState();
    set.moveTo(p + (face ? faceGrabOffset : edgeGrabOffset));
    if (set.pivot)
        *set.pivot = face ? pressedFace->centroid() : edgeMidpoint(pressedEdge);
    needsRedrawFlag = true;
    needsUpdateFlag = true;
}

bool SurfaceTool::mouseHover(int x, int y, Viewport*)
{
    pointerX = x;
    pointerY = y;
    dragging = false;
    // Between presses the far side of a strip follows the hovering pointer, so the next press
    // builds what is shown. An outline in Vertex mode does not follow.
    if (toolMode == SelectionMode::Face && points.count > 0) {
        trackFaceStrip(x, y);
        return false;
    }
    if (toolMode == SelectionMode::Edge && points.count > 0) {
        trackEdgeStrip(x, y);
        currentScene->toolManager->snapToolPoints(this);
        return true;
    }
    return false;
}

bool SurfaceTool::mouseRelease(int x, int y, Viewport*)
{
    pointerX = x;
    pointerY = y;
    dragging = false;
    tracking = false;
    moveRecorded = false;
    // The corner left over from a quad built during this drag can be moved only until the button
    // comes up.
    freeCorner = nullptr;
    if (toolMode == SelectionMode::Face) {
        // A released face starts a strip even if it has just been dragged. startFaceStrip abandons
        // the input when the face has no open edge.
        if (pressedFace) {
            startFaceStrip(pressedFace, nullptr);
            stripJustStarted = true;
        }
        pressedFace = nullptr;
    }
    if (toolMode == SelectionMode::Edge) {
        // Only an edge with a free side can start a strip. If the pressed edge has none and no
        // strip was running, startEdge is still null and the input is abandoned.
        if (pressedEdge && pressedEdge->faces.count <= 1) {
            startEdge = pressedEdge;
            startEdgeStrip(startEdge);
            stripJustStarted = true;
        }
        if (!startEdge)
            abandon();
        pressedEdge = nullptr;
    }
    if (toolMode == SelectionMode::Vertex && points.count > 0) {
        // The last point may be the vertex the tool made last or a vertex on an open edge. Any
        // other vertex, such as one surrounded by faces, has no border to build on, and the
        // outline is abandoned.
        const Vertex* last = points[points.count - 1];
        bool onBorder = false;
        for (int32_t i = 0; i < openEdges.count && !onBorder; ++i)
            onBorder = openEdges[i]->start == last || openEdges[i]->end == last;
        if (!onBorder && !(createdPoints.count > 0 && last == createdPoints[createdPoints.count - 1]))
            abandon();
        updateTransformSet(false);
    }
    return false;
}

// ---- Keys ---------------------------------------------------------------------------------

bool SurfaceTool::returnKey()
{
    // In Vertex mode the outline is built first. A strip has nothing left to build here: its
    // finished quads are already in the shape, and only the loose far side is dropped.
    if (points.count > 0) {
        if (toolMode == SelectionMode::Vertex)
            build();
        abandon();
    } else {
        deactivate();
        currentScene->toolManager->endTools();
    }
    return true;
}

bool SurfaceTool::deleteKey()
{
    // Drops the whole pending outline or strip side, not just the last point.
    if (points.count > 0)
        reset();
    return false;
}

bool SurfaceTool::undo()
{
    if (points.count > 0)
        reset();
    // Unless the newest step is the one that added the tool's own shape, the tool stays active and
    // the answer is false.
    if (!ownShapeRecordOnTop())
        return false;
    const UndoStack& stack = currentScene->commandManager->modelUndoStack;
    const UndoCommand* top = stack.undoList[stack.undoList.count - 1];
    // this Undo takes the own shape out: the tool ends with it, and an empty
    // own shape leaves together with its record
    currentScene->toolManager->endTools();
    const UndoCommand* after = stack.undoList.count > 0 ? stack.undoList[stack.undoList.count - 1] : nullptr;
    // The top differs when ending the tool has taken the adding record off the stack, as happens
    // for an own shape without faces. If the record is still there, the answer is false.
    return after != top;
}

// ---- Building -----------------------------------------------------------------------------

void SurfaceTool::build()
{
    if (toolMode == SelectionMode::Vertex)
        buildPolygon();
    else if (toolMode == SelectionMode::Edge || toolMode == SelectionMode::Face)
        buildStripQuad();
}

void SurfaceTool::buildPolygon()
{
    if (points.count == 0) {
        currentScene->toolManager->endTools();
        return;
    }
    // A copy, so the closing duplicate can be cut off without disturbing points and previewFace.
    Array<Vertex*> polygon = points;
    // a close click passes the first point again at the end
    if (polygon.count >= 2 && polygon[0] == polygon[polygon.count - 1])
        --polygon.count;
    // Clicks on A, B, C and A again leave three points and build a triangle; A, B and A leave two,
    // and nothing is built.
    if (polygon.count < 3)
        return;
    Scene& scene = *currentScene;
    Shape* holder = nullptr;
    if (Shape* shape = builtShape()) {
        auto* record = new URChangeGeometry(shape, true);
        shape->appendPolygon(polygon);
        pushRecord(record);
        holder = shape;
    } else {
        // A setting of zero or less is raised to one subsegment.
        const int s = scene.applicationManager->getIntOption(ComID::PolygonToolOptions, "Subsegments");
        changingSelectionMode = true;
        auto* record = new URaddShapes(scene.objectManager, true);
        Shape* made = new (ObjectPool<Shape>::allocate()) ZPolygon(polygon, s > 1 ? s : 1);
        scene.objectManager->addShape(made);
        pushRecord(record);
        if (!(made->flags & ElementFlags::NotSelectable))
            made->flags |= ElementFlags::Selected;
        scene.selectionManager->selectionChanged(true);
        if (scene.selectionManager->mode != SelectionMode::Vertex)
            scene.selectionManager->setSelectionMode(SelectionMode::Vertex);
        changingSelectionMode = false;
    }
    // the shape holds the points it took; the polygon shape made copies
    for (int32_t i = 0; i < createdPoints.count; ++i)
        if (!holder || holder->vertices.indexOf(createdPoints[i]) < 0)
            createdPoints[i]->release();
    // Each created point now belongs to the shape or has been released, so the list must be empty
    // before reset goes through it.
    createdPoints.clear();
    needsUpdateFlag = true;
    reset();
}

void SurfaceTool::buildStripQuad()
{
    const int32_t n = points.count;
    // In Face mode a quad built against a corner edge leaves freeCorner set until the button is
    // released, and no further quad is built before that.
    if (toolMode == SelectionMode::Face && freeCorner)
        return;
    if (n == 2) {
        reset();
        return;
    }
    if (n == 0) {
        currentScene->toolManager->endTools();
        return;
    }
    if (n < 4)
        return;
    Shape* shape = builtShape();
    if (!shape)
        return;
    auto* record = new URChangeGeometry(shape, true);
    // The last snap comes before the points become part of the shape, so the quad gets their final
    // positions.
    currentScene->toolManager->snapToolPoints(this);
    bool took1 = false, took0 = false;
    Edge* closing = bridgeEdge;
    // Without an existing edge to bridge to, the far side gets a new one. Each end is the mesh
    // vertex it was snapped to or else the strip's own point, which then joins the shape; took1
    // and took0 note this so that only points not taken are released below.
    if (!closing) {
        Vertex* first = stripVertex1;
        if (!first) {
            first = points[n - 2];
            shape->vertices.append(first);
            took1 = true;
        }
        Vertex* second = stripVertex0;
        if (!second) {
            second = points[n - 1];
            shape->vertices.append(second);
            took0 = true;
        }
        closing = new (ObjectPool<Edge>::allocate()) Edge(first, second);
        shape->edges.append(closing);
    }
    if (cornerEdge) {
        // One end of the closing edge lies on the corner edge and was there before. The other end
        // is the new corner of the quad, and it is the one the rest of the drag may move.
        const Vertex* shared = sharedVertex(closing, cornerEdge);
        if (shared)
            freeCorner = closing->start == shared ? closing->end : closing->start;
    }
    Array<Edge*> pair;
    pair.append(startEdge);
    pair.append(closing);
    shape->bridgeEdges(pair);
    pushRecord(record);
    // the new points the shape did not take go back to their pool
    if (!took1 && stripPoint1)
        stripPoint1->release();
    if (!took0 && stripPoint0)
        stripPoint0->release();
    // Both strip points have by now joined the shape or been released, so reset must not find them
    // here.
    createdPoints.clear();
    needsUpdateFlag = true;

    // Copied first, because reset clears these members and may change toolMode.
    Edge* grownFrom = startEdge;
    Face* extended = extendedFace;
    const bool faceMode = toolMode == SelectionMode::Face;
    reset();
    if (!faceMode) {
        // The far edge becomes the next start edge while it still has a free side. After a bridge
        // to an edge that had a face already, both sides are taken and the strip ends.
        if (closing->faces.count <= 1)
            startEdgeStrip(closing);
        return;
    }
    Face* next = nullptr;
    // The start edge now borders the face the strip came from and the new quad. The one that is
    // not the old face is extended next, starting at the closing edge.
    for (int32_t i = grownFrom->faces.count - 1; i >= 0 && !next; --i)
        if (grownFrom->faces[i] != extended)
            next = grownFrom->faces[i];
    if (next) {
        toolMode = SelectionMode::Face;
        startFaceStrip(next, closing);
    }
}

// ---- Strips -------------------------------------------------------------------------------

void SurfaceTool::startEdgeStrip(Edge* edge)
{
    // Fixes the order the other strip code relies on: entries 0 and 1 are the edge's start and
    // end, entry 2 is the new vertex beside the end and entry 3 the one beside the start. The four
    // thus run round the quad.
    appendPoint(edge->start);
    appendPoint(edge->end);
    tracking = true;
    needsRedrawFlag = true;
    // The vector from the midpoint to the end: an edge from (0, 0, 0) to (4, 0, 0) gives (2, 0,
    // 0).
    halfEdge = *edge->end - (*edge->start + *edge->end) * 0.5f;
    startEdge = edge;
    stripPoint0 = newPoint(edge->start);
    stripPoint1 = newPoint(edge->end);
    createdPoints.append(stripPoint1);
    createdPoints.append(stripPoint0);
    appendPoint(stripPoint1);
    appendPoint(stripPoint0);
    // For a face strip the caller does the tracking itself, with the face rules.
    if (!extendedFace)
        trackEdgeStrip(pointerX, pointerY);
}

void SurfaceTool::startFaceStrip(Face* face, Edge* edge)
{
    // Takes the first edge of the face that has exactly one face; when an edge is passed, only
    // that one qualifies. buildStripQuad passes the closing edge so that the strip leaves the new
    // quad on its far side. Without such an edge the input is abandoned.
    Edge* open = nullptr;
    for (int32_t i = 0; i < face->corners.count && !open; ++i) {
        Edge* e = face->corners[i].edge;
        if (e && e->faces.count == 1 && (!edge || e == edge))
            open = e;
    }
    if (!open) {
        abandon();
        return;
    }
    // Set before startEdgeStrip, which tests it, and before the change to Edge mode, so that
    // selectionChanged keeps toolMode at Face.
    extendedFace = face;
    startEdgeStrip(open);
    trackFaceStrip(pointerX, pointerY);
    setModeGuarded(SelectionMode::Edge);
}

// Gives the point the strip's direction is measured from: usually the midpoint, but the farther
// end once the target is clearly nearer to one end. For ends (0, 0, 0) and (4, 0, 0), a target at
// (2, 3, 0) gives the midpoint. A target at (5, 1, 0) is 1.4 from the second end and 3.2 from the
// midpoint, so the first end is returned and the strip swings round it.
Point3D SurfaceTool::stripReference(const Point3D& t, const Point3D& v0, const Point3D& v1)
{
    const Point3D m = (v0 + v1) * 0.5f;
    const float dA = float(length(t - v0));
    const float dB = float(length(t - v1));
    const float dM = float(length(t - m));
    if (dA < 0.8 * dM || dB < 0.8 * dM)
        return dA > dB ? v0 : v1;
    return m;
}

bool SurfaceTool::stripTarget(int x, int y, Point3D& target)
{
    Viewport* view = activeView();
    if (!view || !startEdge)
        return false;
    const Edge& e = *startEdge;
    // An edge without a face has no surface to continue, so the target is taken at the depth of
    // its midpoint.
    if (e.faces.count == 0) {
        target = view->unprojectAtPointDepth(edgeMidpoint(&e), x, y);
        return true;
    }
    const Point3D a = view->unproject(x, y, 0.0f);
    const Point3D b = view->unproject(x, y, 1.0f);
    // The edge and the centroid of its first face form the triangle that the view ray is tested
    // against, so the strip goes on in the plane of that face. On a miss the target is left unset,
    // and callers must check the result.
    const Point3D c = e.faces[0]->centroid();
    float out[3];
    if (!intersectLineWithTriangle(out, a.x, a.y, a.z, b.x, b.y, b.z, e.start->x, e.start->y, e.start->z, e.end->x,
                                   e.end->y, e.end->z, c.x, c.y, c.z))
        return false;
    target = Point3D(out[0], out[1], out[2]);
    return true;
}

void SurfaceTool::placeStripPoints(const Point3D& target, const Point3D& reference)
{
    // k is the half edge turned square to the direction of growth, at unchanged length. With
    // halfEdge (2, 0, 0), reference (2, 0, 0) and target (2, 3, 0), dn is (0, 1, 0), c is (0, 0,
    // 1) and k is (2, 0, 0). The new points become (0, 3, 0) beside the start and (4, 3, 0) beside
    // the end.
    const Point3D hn = normalized(halfEdge);
    const Point3D dn = normalized(target - reference);
    const Point3D c = normalized(cross(hn, dn));
    const Point3D k = cross(dn, c) * float(length(halfEdge));
    Vertex* a = points[points.count - 1];
    Vertex* b = points[points.count - 2];
    *a = target - k;
    *b = target + k;
    a->normal = Point3D();
    b->normal = Point3D();
}

void SurfaceTool::snapStripTo(Edge* p)
{
    // Expects a running strip with four points, and the results of the previous snap already
    // cleared, since only the members for the case at hand are set here.
    const Edge& e = *startEdge;
    Vertex* a = points[points.count - 1];
    Vertex* b = points[points.count - 2];
    const Vertex* shared = sharedVertex(p, &e);
    // The edge meets the start edge in a corner: the new point beside that corner goes onto the
    // edge's other end, and the opposite one is offset by the start edge, giving a parallelogram.
    // A start edge from (0, 0, 0) to (4, 0, 0) and a corner edge up to (0, 3, 0) put the points at
    // (0, 3, 0) and (4, 3, 0).
    if (shared) {
        cornerEdge = p;
        Vertex* other = p->start == shared ? p->end : p->start;
        if (shared == e.start) {
            stripVertex0 = other;
            *a = Point3D(*other);
            a->normal = other->normal;
            *b = *other + (*e.end - *e.start);
            b->normal = Point3D();
        } else {
            stripVertex1 = other;
            *b = Point3D(*other);
            b->normal = other->normal;
            *a = *other + (*e.start - *e.end);
            a->normal = Point3D();
        }
    } else {
        *a = Point3D(*p->end);
        a->normal = p->end->normal;
        *b = Point3D(*p->start);
        b->normal = p->start->normal;
        // Without a common vertex the whole far side lies on this edge, and buildStripQuad uses it
        // instead of making a new one.
        bridgeEdge = p;
    }
}

void SurfaceTool::trackEdgeStrip(int x, int y)
{
    tracking = true;
    Edge* picked = nullptr;
    Shape* pickedShape = nullptr;
    if (const SelectionBuffer* buffer = currentScene->displayManager->selectionBuffer) {
        Geometry* element = nullptr;
        buffer->pickNear(x, y, 10, element, pickedShape, -1);
        if (element && element->kind() == GeometryKind::EdgeKind)
            picked = static_cast<Edge*>(element);
    }
    if (toolMode == SelectionMode::Edge) {
        if (points.count < 4) {
            std::fputs(points.count == 2 ? "should move existing edge?" : "should move existing edge", stdout);
            std::fflush(stdout);
        } else {
            Edge& e = *startEdge;
            Point3D t;
            if (stripTarget(x, y, t)) {
                Point3D m = edgeMidpoint(&e);
                const int w = dragging ? std::abs(pointerX - pressX) + std::abs(pointerY - pressY) : 0;
                // While hovering, the far side may swing round an end of the start edge; during a
                // drag the midpoint stays the reference.
                if (!dragging)
                    m = stripReference(t, *e.start, *e.end);
                if (dragging && freeCorner && w > dragThreshold) {
                    // the free corner is a vertex of the quad just built,
                    // whose record takes the drag in
                    Array<Vertex*> one;
                    one.append(freeCorner);
                    prepareMove(one);
                    transformSet->moveTo(t);
                    needsUpdateFlag = true;
                } else if (dragging && !stripJustStarted && !cornerEdge && w > dragThreshold) {
                    // the start edge resized about its midpoint; its ends
                    // are vertices of the shape (built or bridged onto)
                    const float r = float(length(t - m));
                    // The pointer's distance from the midpoint becomes the new half length. With
                    // the midpoint at (2, 0, 0), a half edge along x and a distance of 3, the ends
                    // go to (-1, 0, 0) and (5, 0, 0). The strip's own points serve to hold the two
                    // targets.
                    const Point3D hn = normalized(halfEdge);
                    Vertex* a = points[points.count - 1];
                    Vertex* b = points[points.count - 2];
                    *a = m - hn * r;
                    *b = m + hn * r;
                    // Both ends go into one record before either moves, although the set then
                    // carries them one after the other.
                    recordMoveOnce(edgeVertices(&e));
                    Array<Vertex*> one;
                    one.append(e.start);
                    prepareMove(one);
                    transformSet->moveTo(*a);
                    one[0] = e.end;
                    prepareMove(one);
                    transformSet->moveTo(*b);
                    needsUpdateFlag = true;
                } else {
                    placeStripPoints(t, m);
                }
            }
            // Snaps are found anew at each step, so the far side comes free again when the pointer
            // leaves an edge. What the last step leaves here is what the next press builds with.
            stripVertex1 = stripVertex0 = nullptr;
            cornerEdge = bridgeEdge = nullptr;
            // only open edges of the shape being built into
            if (!dragging && picked && picked != &e && picked->faces.count <= 1 && pickedShape &&
                pickedShape == builtShape() && !sharesFace(picked, &e))
                snapStripTo(picked);
        }
        if (points.count > 0 && transformSet->pivot)
            *transformSet->pivot = Point3D(*points[points.count - 1]);
    }
    updateTransformSet(false);
    needsRedrawFlag = true;
}

void SurfaceTool::trackFaceStrip(int x, int y)
{
    tracking = true;
    // Without a complete face strip there is nothing to place, and only the transform set and the
    // view are refreshed.
    if (toolMode != SelectionMode::Face || points.count < 4 || !startEdge) {
        updateTransformSet(false);
        needsRedrawFlag = true;
        return;
    }
    Edge* e = startEdge;
    Point3D t;
    const bool hasTarget = stripTarget(x, y, t);
    if (hasTarget) {
        const Point3D m = stripReference(t, *e->start, *e->end);
        const int w = dragging ? std::abs(pointerX - pressX) + std::abs(pointerY - pressY) : 0;
        if (dragging && freeCorner && w > dragThreshold) {
            TransformSet& set = *transformSet;
            set.clear();
            set.addShapes(selection().shapeList);
            Array<Vertex*> one;
            one.append(freeCorner);
            set.addVertices(one);
            if (set.pivot)
                *set.pivot = Point3D(*freeCorner);
            set.storeStartState();
            set.moveTo(t);
            needsUpdateFlag = true;
        } else {
            placeStripPoints(t, m);
        }
    }

    stripVertex1 = stripVertex0 = nullptr;
    cornerEdge = bridgeEdge = nullptr;
    const SceneSelectionManager& chosen = selection();
    // hoverEdge is read only in Edge mode, which startFaceStrip switches on after its own first
    // call of this method.
    Edge* p = chosen.mode == SelectionMode::Edge ? chosen.hoverEdge : nullptr;
    if (p && p != e && p->faces.count <= 1) {
        if (p->faces.count == 1 && p->faces[0] == extendedFace) {
            // the strip's base moves to another open edge of the same face
            points[0] = p->start;
            // The preview corner has to change along with the point, or the drawn quad would keep
            // the old base.
            previewFace.corners[0].vertex = p->start;
            points[1] = p->end;
            previewFace.corners[1].vertex = p->end;
            startEdge = p;
            // The local pointer moves along too, so that the reach below is measured on the new
            // base edge.
            e = p;
            halfEdge = *p->end - (*p->start + *p->end) * 0.5f;
        } else if (chosen.hoverShape && chosen.hoverShape == builtShape() && !sharesFace(p, e)) {
            snapStripTo(p);
        }
    }

    bool buildNow = false;
    if (dragging && !freeCorner && hasTarget) {
        float reach = 0.0f;
        bool haveReach = true;
        // reach is how far the pointer must get from the base edge before a drag builds the quad.
        // A loose edge uses its own length, and a corner edge counts for 80 percent of its length,
        // so a length of 5 gives 4.
        if (e->faces.count == 0) {
            reach = float(length(*e->end - *e->start));
        } else if (cornerEdge) {
            reach = 0.8f * float(length(*cornerEdge->end - *cornerEdge->start));
        } else {
            // Otherwise the reach is the mean length of the face's sides that touch the base edge,
            // so new quads come out about as long as the face: sides of 3 and 5 give 4. If no side
            // touches it, nothing is built by dragging.
            const Face* face = e->faces[0];
            double sum = 0.0;
            int32_t count = 0;
            for (int32_t i = 0; i < face->corners.count; ++i) {
                const Edge* side = face->corners[i].edge;
                if (!side || side == e || !sharedVertex(side, e))
                    continue;
                sum += length(*side->end - *side->start);
                ++count;
            }
            haveReach = count > 0;
            reach = haveReach ? float(sum / count) : 0.0f;
        }
        buildNow = haveReach && length(t - edgeMidpoint(e)) > reach;
    }
    // build may start the next strip, which calls this method again with the same pointer
    // position, so one long drag step can lay several quads in a row. The locals are out of date
    // afterwards; the code below reads members only.
    if (buildNow)
        build();
    if (points.count > 0 && transformSet->pivot)
        *transformSet->pivot = Point3D(*points[points.count - 1]);
    updateTransformSet(false);
    needsRedrawFlag = true;
}

// ---- Drawing and snapping -------------------------------------------------------------

bool SurfaceTool::collectPoints(Array<Vertex*>& list)
{
    // only the tool's own points, and an existing vertex or element once its
    // move is recorded: nothing of a mesh moves unrecorded
    if (points.count > 0) {
        // The caller's list may already hold entries, so the result tells whether this tool added
        // a point. A closed outline has its first point twice, and appendUnique keeps it from
        // being listed twice.
        const int before = list.count;
        for (int32_t i = 0; i < points.count; ++i)
            if (createdPoints.indexOf(points[i]) >= 0 || (moveRecorded && i == points.count - 1))
                list.appendUnique(points[i]);
        return list.count > before;
    }
    if (!moveRecorded)
        return false;
    if (pressedEdge) {
        list.append(pressedEdge->start);
        list.append(pressedEdge->end);
        return true;
    }
    if (pressedFace) {
        for (int32_t i = 0; i < pressedFace->corners.count; ++i)
            list.append(pressedFace->corners[i].vertex);
        return true;
    }
    return false;
}

void SurfaceTool::draw3D() { toolDrawing().drawSurfaceTool(*this); }
