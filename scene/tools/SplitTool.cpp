/*
 * Gathers the points of a cut in cutPoints and turns them into mesh edits. mousePress chooses the
 * kind of point from the hovered element, placeLastPoint keeps the newest one under the pointer,
 * and mouseRelease or returnKey carries out the cut. Around an edit, the undo record is created
 * before the mesh changes and pushed after it. Who owns a point's vertex follows from the flags of
 * its SplitPoint, which resetCut relies on when it gives vertices back, so the flags must be set
 * before a point is appended.
 */
#include "scene/tools/SplitTool.h"

#include <cmath>
#include <new>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/SceneManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/ToolDrawing.h"
#include "scene/undo/URChangeGeometry.h"
#include "scene/undo/URinitTool.h"
#include "scene/display/Viewport.h"
#include "scene/ZarnWindow.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"

namespace {

// A new pooled vertex at the origin, part of no mesh.
Vertex* newPointVertex() { return new (ObjectPool<Vertex>::allocate()) Vertex(0.0f, 0.0f, 0.0f); }

bool symmetryOn(const Shape* shape) { return shape && (shape->display & DisplayFlags::Symmetry) != 0; }

// The distance in pixels from (x, y) to p and the unit vector towards it;
// zero when (x, y) lies on p.
float towards(const Point3D& p, int x, int y, float& ux, float& uy)
{
    const float dx = p.x - float(x);
    const float dy = p.y - float(y);
    const float d = std::sqrt(dx * dx + dy * dy);
    ux = d > 0.0f ? dx / d : 0.0f;
    uy = d > 0.0f ? dy / d : 0.0f;
    return d;
}

} // namespace

SplitTool::~SplitTool()
{
    for (int32_t i = 0; i < scratchVertices.count; ++i)
        scratchVertices[i]->release();
}

// Only a vertex made for a free face point can be released here; picked vertices and edge points
// belong to the mesh, and slice ends are released through scratchVertices. A vertex listed in the
// cut shape has been taken over by a cut, and releasing it would leave the mesh pointing at a dead
// vertex.
void SplitTool::releaseIfUnused(const SplitPoint& point)
{
    if (!point.face || point.inMesh || point.slicePoint || !point.vertex)
        return;
    if (cutShape && cutShape->vertices.indexOf(point.vertex) >= 0)
        return;
    point.vertex->release();
}

void SplitTool::resetCut()
{
    selectionModeLocked = true;
    // Slice ends stand in scratchVertices and in cutPoints. They are released here, and
    // releaseIfUnused skips them by slicePoint, so none goes back twice.
    for (int32_t i = 0; i < scratchVertices.count; ++i)
        scratchVertices[i]->release();
    scratchVertices.clear();
    // cutShape must still be set at this point, because releaseIfUnused looks the vertices up in
    // it.
    for (int32_t i = 0; i < cutPoints.count; ++i)
        releaseIfUnused(cutPoints[i]);
    cutPoints.clear();
    draggingPoint = false;
    faceLoopMode = false;
    cutShape = nullptr;
    loopFace = nullptr;
    // Just the pointer is forgotten; the record itself was pushed onto the undo stack.
    insertionRecord = nullptr;
}

bool SplitTool::activate()
{
    Scene& scene = *currentScene;
    resetCut();
    scene.commandManager->pushModelRecord(new URinitTool(scene.toolManager));
    // resetCut has just closed the lock, and allowsSelectionModeChange answers with it, so it is
    // opened for the tool's own change of mode and closed again afterwards.
    selectionModeLocked = false;
    savedSelectionMode = scene.selectionManager->mode;
    scene.selectionManager->setSelectionMode(SelectionMode::Multi);
    selectionModeLocked = true;
    scene.window->setViewCursor(3); // the cut cursor
    if (scene.selectionManager->shapeList.count == 0)
        scene.toolManager->endTools();
    return true;
}

void SplitTool::deactivate()
{
    Scene& scene = *currentScene;
    // The lock has to be open while the saved mode is restored; resetCut at the end closes it
    // again.
    selectionModeLocked = false;
    scene.selectionManager->selectionChanged(true);
    scene.window->setViewCursor(0); // the arrow
    scene.selectionManager->setSelectionMode(savedSelectionMode);
    resetCut();
}

void SplitTool::refreshCutShape()
{
    if (cutShape)
        cutShape->recompute(true, false, -1);
}

// Rewrites the newest point's vertex in place, so a mesh that already holds it moves along. An
// edge point slides on the pressed edge, a face point lands where the view ray meets the face, and
// a slice end takes its depth from the pivot or, for the second end, from the first. Without a
// viewport or a point nothing happens.
void SplitTool::placeLastPoint(int x, int y)
{
    Viewport* viewport = currentScene->toolManager->activeViewport();
    if (!viewport || cutPoints.count == 0)
        return;
    const SplitPoint& point = cutPoints[cutPoints.count - 1];
    Vertex* vertex = point.vertex;
    if (point.edge && pressedEdgeStart && pressedEdgeEnd) {
        // along the edge by the pointer's screen distances from its ends
        float ux, uy, wx, wy;
        const float d0 = towards(viewport->project(*pressedEdgeStart), x, y, ux, uy);
        const float d1 = towards(viewport->project(*pressedEdgeEnd), x, y, wx, wy);
        // Between the two ends the unit vectors point apart and their dot product is negative.
        // With the ends at x = 100 and 300 in one row and the pointer at 150, d0 is 50, d1 is 150
        // and t is 0.25. With the pointer at 350 both vectors point the same way, and the nearer
        // end is taken, position and normal.
        if (ux * wx + uy * wy < 0.0f) {
            const float t = d0 / (d0 + d1);
            *vertex = *pressedEdgeStart + (*pressedEdgeEnd - *pressedEdgeStart) * t;
            vertex->normal = Point3D();
        } else {
            const Vertex* nearer = d0 < d1 ? pressedEdgeStart : pressedEdgeEnd;
            *vertex = Point3D(*nearer);
            vertex->normal = nearer->normal;
        }
    } else if (point.face) {
        // where the view ray meets the face, triangle by triangle
        const Point3D nearEnd = viewport->unproject(x, y, 0.0f);
        const Point3D farEnd = viewport->unproject(x, y, 1.0f);
        Vertex rayStart(nearEnd.x, nearEnd.y, nearEnd.z);
        Vertex rayEnd(farEnd.x, farEnd.y, farEnd.z);
        Edge ray(&rayStart, &rayEnd);
        Array<FaceCorner> all;
        point.face->collectCorners(all);
        // The marks are overwritten with each corner's position in the list before triangulate
        // runs. Its results are read as such positions, and a triangle with an index outside the
        // list is skipped.
        for (int32_t i = 0; i < all.count; ++i)
            all[i].vertex->mark = i;
        Array<int32_t> triangles;
        point.face->triangulate(triangles);
        for (int32_t t = 0; t + 2 < triangles.count; t += 3) {
            const int32_t i0 = triangles[t], i1 = triangles[t + 1], i2 = triangles[t + 2];
            if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= all.count || i1 >= all.count || i2 >= all.count)
                continue;
            Face triangle(all[i0].vertex, all[i1].vertex, all[i2].vertex);
            triangle.computeNormal();
            const Point3D& corner = *all[i0].vertex;
            const float s0 = dot(triangle.normal, nearEnd - corner);
            const float s1 = dot(triangle.normal, farEnd - corner);
            // s0 and s1 are signed distances of the ray's ends from the triangle's plane. Equal
            // signs, such as 2 and 5, mean that the ray does not cross it; 2 and -3 go on to the
            // exact test, and so does an end lying in the plane.
            if (s0 * s1 > 0.0f)
                continue;
            Vertex crossing;
            // The first triangle hit decides. When none is hit, the vertex keeps its position, so
            // a pointer dragged off the face leaves the point at its last hit.
            if (triangle.intersectEdge(&ray, &crossing)) {
                *vertex = Point3D(crossing);
                break;
            }
        }
    } else if (cutPoints.count == 1) {
        const Vertex* pivot = transformSet ? transformSet->pivot : currentScene->toolManager->transformSet->pivot;
        *vertex = viewport->unprojectAtPointDepth(pivot ? Point3D(*pivot) : Point3D(), x, y);
    } else {
        *vertex = viewport->unprojectAtPointDepth(*cutPoints[cutPoints.count - 2].vertex, x, y);
    }
    // With symmetry on, the mirror twin has to follow at once, and the plane's matrix is brought
    // up to date before it is used. A vertex that is its own twin is left alone.
    if (symmetryOn(cutShape) && vertex->mirror && vertex->mirror != vertex) {
        cutShape->mirrorPlane.updateMatrix();
        *vertex->mirror = cutShape->mirrorPlane.reflectPoint(vertex->x, vertex->y, vertex->z);
    }
    needsRedrawFlag = true;
}

// The hovered element decides in the order vertex, edge, face; a press over none of them drops the
// cut and begins a slicing line. Once a face loop has begun, vertices and edges are passed over
// and only the hovered face counts. The right button acts as Return.
bool SplitTool::mousePress(int x, int y, int button, int, int, Viewport*)
{
    if (button == MouseButtonCode::Right)
        return returnKey();
    if (!lastPressOnFace)
        lastPointFace = nullptr;
    const SceneSelectionManager& selection = *currentScene->selectionManager;
    Shape* hovered =
        selection.hoverShape && selection.hoverShape->shapeKind() == ShapeKind::Shape ? selection.hoverShape : nullptr;
    // The first press over a shape fixes it for the whole cut; resetCut lets go of it.
    if (!cutShape)
        cutShape = hovered;
    if (hovered && hovered != cutShape)
        return true; // one cut stays on one shape

    if (!selection.hoverVertex && !selection.hoverEdge && !selection.hoverFace) {
        // a slicing line from empty space
        resetCut();
        // Both ends start at the press position. placeLastPoint moves just the last entry, so the
        // drag pulls the second end while the first stays.
        for (int i = 0; i < 2; ++i) {
            Vertex* end = newPointVertex();
            scratchVertices.append(end);
            SplitPoint point;
            point.vertex = end;
            point.slicePoint = true;
            cutPoints.append(point);
            placeLastPoint(x, y);
        }
        draggingPoint = true;
        lastPressOnFace = false;
        needsRedrawFlag = true;
    } else if (!cutShape) {
        draggingPoint = false;
    } else if (selection.hoverVertex && !faceLoopMode) {
        SplitPoint point;
        point.vertex = selection.hoverVertex;
        point.inMesh = true;
        cutPoints.append(point);
        draggingPoint = false;
        lastPressOnFace = false;
        needsRedrawFlag = true;
    } else if (selection.hoverEdge && !faceLoopMode) {
        Edge* edge = selection.hoverEdge;
        // The ends are kept from before the split, because the drag goes on sliding the new vertex
        // between them after addPointsOnEdge has divided the edge.
        pressedEdgeStart = edge->start;
        pressedEdgeEnd = edge->end;
        SplitPoint point;
        point.vertex = newPointVertex();
        point.edge = edge;
        point.inMesh = true;
        cutPoints.append(point);
        placeLastPoint(x, y);
        // The record is made while the shape does not yet hold the new vertex. insertionRecord
        // remembers it so that mouseRelease can take this one step back if the point ends up on an
        // edge end.
        auto* record = new URChangeGeometry(cutShape, true);
        Array<Vertex*> inserted;
        inserted.append(point.vertex);
        cutShape->addPointsOnEdge(edge, inserted);
        currentScene->commandManager->pushModelRecord(record);
        insertionRecord = record;
        draggingPoint = true;
        lastPressOnFace = false;
        needsRedrawFlag = true;
        needsUpdateFlag = true;
    } else if (selection.hoverFace) {
        Face* face = selection.hoverFace;
        bool counted = true;
        // A face loop starts only when the very first point lies in a face, and later presses
        // count only in that face. After an edge or vertex point, a face press just adds a free
        // point to the open chain.
        if (faceLoopMode) {
            counted = cutPoints.count > 0 && cutPoints[cutPoints.count - 1].face == face;
        } else if (cutPoints.count == 0) {
            faceLoopMode = true;
            loopFace = face;
        }
        if (lastPressOnFace && lastPointFace && face != lastPointFace)
            counted = false; // consecutive face points lie in one face
        if (counted) {
            SplitPoint point;
            point.vertex = newPointVertex();
            point.face = face;
            cutPoints.append(point);
            placeLastPoint(x, y);
            draggingPoint = true;
            needsRedrawFlag = true;
            lastPressOnFace = true;
            lastPointFace = face;
        }
    }
    refreshCutShape();
    return true;
}

bool SplitTool::mouseDrag(int x, int y, Viewport*)
{
    if (!draggingPoint)
        return false;
    placeLastPoint(x, y);
    refreshCutShape();
    return true;
}

void SplitTool::settleOnEdgeEnd(SplitPoint& point, Vertex* end)
{
    // the insertion, still the newest step, is taken back and forgotten:
    // the mesh is exactly what it was before the press
    SceneCommandManager& commands = *currentScene->commandManager;
    UndoStack& stack = commands.modelUndoStack;
    stack.undo();
    // undo has moved the record to the end of the redo list. It is cut off there before it is
    // deleted, so the list keeps no dead pointer and Redo cannot bring the insertion back.
    if (stack.redoList.count > 0 && stack.redoList[stack.redoList.count - 1] == insertionRecord) {
        --stack.redoList.count;
        delete insertionRecord; // releases the inserted vertex
    }
    insertionRecord = nullptr;
    // The point still refers to the inserted vertex, which goes with the record, so it is switched
    // to the edge end before anything reads it.
    point.vertex = end;
    if (stack.changeCount == 0)
        currentScene->applicationManager->updateWindowTitle();
    needsUpdateFlag = true;
}

// The chain must hold at least one point, as the last entry is read without a test; with exactly
// one point the answer is false.
bool SplitTool::revisitsChainVertex() const
{
    const Vertex* last = cutPoints[cutPoints.count - 1].vertex;
    for (int32_t i = 0; i + 1 < cutPoints.count; ++i)
        if (cutPoints[i].vertex == last)
            return true;
    return false;
}

bool SplitTool::mouseRelease(int, int, Viewport*)
{
    UndoStack& stack = currentScene->commandManager->modelUndoStack;
    // Settling works by undoing the newest step, so it is allowed only while the insertion is that
    // step and no group is open. Otherwise some other edit would be taken back.
    if (cutPoints.count > 0 && insertionRecord && stack.groupDepth == 0 && stack.undoList.count > 0 &&
        stack.undoList[stack.undoList.count - 1] == insertionRecord) {
        SplitPoint& last = cutPoints[cutPoints.count - 1];
        if (last.edge && last.vertex != pressedEdgeStart && last.vertex != pressedEdgeEnd) {
            if (length(*last.vertex - *pressedEdgeStart) <= 1e-4f)
                settleOnEdgeEnd(last, pressedEdgeStart);
            else if (length(*last.vertex - *pressedEdgeEnd) <= 1e-4f)
                settleOnEdgeEnd(last, pressedEdgeEnd);
        }
    }
    // From here on the insertion is an ordinary step; further records may now be pushed on top of
    // it.
    insertionRecord = nullptr;

    SceneCommandManager& commands = *currentScene->commandManager;
    // Tested after settling and before the cut, because settling may just have replaced the last
    // vertex by one that the chain already contains.
    if (cutPoints.count >= 2 && cutPoints[cutPoints.count - 1].inMesh && revisitsChainVertex()) {
        // a cut through a vertex twice would join it to one point by two
        // edges: the point is dropped as Delete would
        --cutPoints.count;
    } else if (cutPoints.count >= 2 && cutPoints[0].inMesh && cutPoints[cutPoints.count - 1].inMesh && cutShape) {
        // Both ends of the chain lie in the mesh, and the points between them may be free ones in
        // a face. That face is handed to the split, or null when the chain has no such point.
        Array<Vertex*> path;
        Face* face = nullptr;
        for (int32_t i = 0; i < cutPoints.count; ++i) {
            path.append(cutPoints[i].vertex);
            if (cutPoints[i].face)
                face = cutPoints[i].face;
        }
        Shape* shape = cutShape;
        auto* record = new URChangeGeometry(shape, true);
        shape->InnerShape::splitFace(path.data, path.count, face);
        shape->recompute(true, false, -1);
        commands.pushModelRecord(record);
        // the chain goes on from its last point
        const SplitPoint kept = cutPoints[cutPoints.count - 1];
        resetCut();
        cutPoints.append(kept);
        cutShape = shape;
        shape->refreshAfterEdit();
        needsUpdateFlag = true;
    } else if (cutPoints.count == 2 && cutPoints[0].slicePoint && cutPoints[1].slicePoint) {
        Viewport* viewport = currentScene->toolManager->activeViewport();
        if (viewport) {
            const Point3D p0 = viewport->project(*cutPoints[0].vertex);
            const Point3D p1 = viewport->project(*cutPoints[1].vertex);
            const int x0 = int(p0.x), y0 = int(p0.y), x1 = int(p1.x), y1 = int(p1.y);
            // The corners run near and far at the first end, then far and near at the second. The
            // quad therefore contains the view rays through both ends and is seen edge-on as the
            // drawn line.
            const Point3D q[4] = {viewport->unproject(x0, y0, 0.0f), viewport->unproject(x0, y0, 1.0f),
                                  viewport->unproject(x1, y1, 1.0f), viewport->unproject(x1, y1, 0.0f)};
            Vertex c0(q[0].x, q[0].y, q[0].z), c1(q[1].x, q[1].y, q[1].z);
            Vertex c2(q[2].x, q[2].y, q[2].z), c3(q[3].x, q[3].y, q[3].z);
            // A copy, so the loop runs over a fixed list whatever the edits do to the selection.
            const Array<Shape*> shapes = currentScene->selectionManager->shapeList;
            commands.openModelGroup();
            for (int32_t i = 0; i < shapes.count; ++i) {
                if (shapes[i]->shapeKind() != ShapeKind::Shape)
                    continue;
                auto* record = new URChangeGeometry(shapes[i], true);
                shapes[i]->sliceByQuad(&c0, &c1, &c2, &c3);
                commands.pushModelRecord(record);
            }
            commands.closeModelGroup();
            needsUpdateFlag = true;
        }
        resetCut();
    }
    draggingPoint = false;
    needsRedrawFlag = true;
    return false;
}

bool SplitTool::returnKey()
{
    // Fewer than three points enclose no area, so such a loop is dropped without an edit. After a
    // cut, resetCut below releases just the loop vertices that the shape did not take.
    if (faceLoopMode && cutPoints.count >= 3 && cutShape) {
        Array<Vertex*> loop;
        for (int32_t i = 0; i < cutPoints.count; ++i)
            loop.append(cutPoints[i].vertex);
        auto* record = new URChangeGeometry(cutShape, true);
        cutShape->splitFaceByLoop(loop, loopFace);
        currentScene->commandManager->pushModelRecord(record);
        needsUpdateFlag = true;
    }
    // While points are pending, Return ends by clearing them; a further Return with an empty chain
    // ends the tool.
    if (cutPoints.count == 0)
        currentScene->toolManager->endTools();
    else
        resetCut();
    needsRedrawFlag = true;
    return true;
}

// Drops the newest point from the chain only. A free face point is released, while a vertex
// inserted on an edge stays in the mesh, and its insertion remains a step of its own.
bool SplitTool::deleteKey()
{
    if (cutPoints.count > 0) {
        const SplitPoint dropped = cutPoints[cutPoints.count - 1];
        --cutPoints.count;
        releaseIfUnused(dropped);
        needsRedrawFlag = true;
    }
    return true;
}

bool SplitTool::undo()
{
    // The chain may hold vertices that belong to the step about to be undone, so it is dropped
    // first.
    resetCut();
    return false;
}

bool SplitTool::collectPoints(Array<Vertex*>& points)
{
    if (cutPoints.count == 0)
        return false;
    points.append(cutPoints[cutPoints.count - 1].vertex);
    return true;
}

void SplitTool::draw3D() { toolDrawing().drawSplitTool(*this); }
