/*
 * Snaps the moving geometry to faces, components or the grid. update renders the candidates into
 * the snapping buffer and lists the faces that move with the selection; the surface and component
 * snaps then pick from that buffer, so it must be current when they run. Component and grid
 * snapping move the whole TransformSet by its pivot, while surface snapping places points one by
 * one. snapToTarget chooses between them by the snapping mode and by what the tool supports, then
 * updates the set's dependents. Grid snapping needs no buffer and works from the pivot and the
 * grid spacing alone.
 */
#include <cmath>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Intersections.h"
#include "mesh/Vertex.h"
#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/selection/SelectionBuffer.h"
#include "scene/tools/Tool.h"
#include "scene/display/ViewCamera.h"
#include "scene/ZarnWindow.h"
#include "scene/display/Viewport.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"

namespace {

bool finite(const Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// A set without a pivot counts as standing at the origin. The result is a copy, so it keeps the
// old position while the set moves.
Point3D pivotOf(const TransformSet& set) { return set.pivot ? static_cast<const Point3D&>(*set.pivot) : Point3D(); }

// Where the line through a and b meets the plane through t0, t1, t2.
bool meetPlane(const Point3D& a, const Point3D& b, const Point3D& t0, const Point3D& t1, const Point3D& t2,
               Point3D& out)
{
    float p[3];
    if (!intersectLineWithTriangle(p, a.x, a.y, a.z, b.x, b.y, b.z, t0.x, t0.y, t0.z, t1.x, t1.y, t1.z, t2.x, t2.y,
                                   t2.z))
        return false;
    out = Point3D(p[0], p[1], p[2]);
    // Use out only when the result is true: it is left alone when there is no intersection, but is
    // already overwritten when a coordinate turns out infinite or NaN.
    return finite(out);
}

// Where the view ray under window pixel (x, y) meets the plane of the
// face's first three corners.
bool rayOntoFace(Viewport& viewport, int x, int y, const Face& face, Point3D& out)
{
    if (face.corners.count < 3)
        return false;
    // Depths 0 and 1 give two points of the view ray, one at each end of the depth range. The hit
    // lies in the plane of three corners, so on a bent quad it can be slightly off the drawn
    // surface.
    const Point3D nearPoint = viewport.unproject(x, y, 0.0f);
    const Point3D farPoint = viewport.unproject(x, y, 1.0f);
    if (!finite(nearPoint) || !finite(farPoint))
        return false;
    return meetPlane(nearPoint, farPoint, *face.corners[0].vertex, *face.corners[1].vertex, *face.corners[2].vertex,
                     out);
}

// True also for an unselected face with a selected corner vertex or edge: such a face deforms when
// the selection moves, so snapping to it would chase its own movement.
bool faceTouchesSelection(const Face& face)
{
    if (face.flags & ElementFlags::Selected)
        return true;
    for (int32_t c = 0; c < face.corners.count; ++c) {
        const FaceCorner& corner = face.corners[c];
        if ((corner.vertex && (corner.vertex->flags & ElementFlags::Selected)) ||
            (corner.edge && (corner.edge->flags & ElementFlags::Selected)))
            return true;
    }
    return false;
}

Point3D unitAxis(int k)
{
    return k == 0 ? Point3D(1.0f, 0.0f, 0.0f) : k == 1 ? Point3D(0.0f, 1.0f, 0.0f) : Point3D(0.0f, 0.0f, 1.0f);
}

float coordinate(const Point3D& p, int k) { return k == 0 ? p.x : k == 1 ? p.y : p.z; }

// Marks 1 the vertices of mesh (the shape itself or one of its level
// meshes) that move with the set's vertices, 0 the others: on a level, the
// vertices whose stencil reaches a moving vertex of the level below (through
// a face point's own stencil).
void markMovingVertices(Shape& shape, InnerShape& mesh, const TransformSet& set)
{
    shape.setVertexMarks(0);
    for (int32_t i = 0; i < set.vertices.count; ++i)
        set.vertices[i]->mark = 1;
    // Reads the marks of the level below. A face point entry is not a vertex of that level, so the
    // lookup goes one step further, to the entries of its own stencil.
    auto moving = [](const Vertex& v) {
        for (int32_t i = 0; i < v.stencil.count; ++i) {
            const StencilEntry& e = v.stencil[i];
            if (!e.isFacePoint()) {
                if (e.source()->mark == 1)
                    return true;
                continue;
            }
            const Array<StencilEntry>& inner = e.source()->stencil;
            for (int32_t k = 0; k < inner.count; ++k)
                if (inner[k].source()->mark == 1)
                    return true;
        }
        return false;
    };
    // Climbs level by level until mesh itself has been marked. For the mesh of level 2 it marks
    // levels 1 and 2 and stops at L = 3, because levelMesh(2) is mesh; for the shape itself, as
    // level 0, it stops at once.
    for (int32_t L = 1; L < shape.subdivision.levels.count && shape.subdivision.levelMesh(L - 1) != &mesh; ++L) {
        InnerShape* level = shape.subdivision.levelMesh(L);
        if (!level || level == &shape)
            return;
        // the level below keeps its marks while this one is read from it
        Array<Vertex*> moved;
        for (int32_t i = 0; i < level->vertices.count; ++i)
            if (moving(*level->vertices[i]))
                moved.append(level->vertices[i]);
        level->setVertexMarks(0);
        for (int32_t i = 0; i < moved.count; ++i)
            moved[i]->mark = 1;
    }
}

} // namespace

void SceneToolManager::update()
{
    int32_t code = SnappingMode::None;
    // The first active tool that asks for a buffer decides, and its need overrides the user's
    // snapping mode. A tool that asks for both gets surface.
    for (int32_t i = 0; i < activeTools.count && code == SnappingMode::None; ++i) {
        if (activeTools[i]->needsSurfacePickBuffer())
            code = SnappingMode::Surface;
        else if (activeTools[i]->needsComponentPickBuffer())
            code = SnappingMode::Component;
    }
    if (code == SnappingMode::None)
        code = snappingMode;
    // Without a mode that picks, the old buffer and the old excluded faces stay as they are.
    if (code != SnappingMode::Component && code != SnappingMode::Surface)
        return;
    Viewport* viewport = activeViewport();
    if (!viewport)
        return;

    const SceneSelectionManager& selection = *sceneRecord->selectionManager;
    const Array<Shape*>& models = sceneRecord->objectManager->modelShapes;
    Array<Shape*> pickShapes;
    Array<InnerShape*> pickMeshes;
    for (int32_t i = 0; i < models.count; ++i) {
        Shape* shape = models[i];
        const bool selected = (shape->flags & ElementFlags::Selected) != 0;
        if (shape->flags & ElementFlags::Hidden)
            continue;
        // In surface mode a selected shape is never a target. In component mode it drops out only
        // when whole objects are selected; with components selected, its resting parts remain
        // available and the marks and excluded faces rule out the moving ones.
        if (selected && (code == SnappingMode::Surface || selection.mode == SelectionMode::Object))
            continue;
        // a shape shown at a subdivision level is offered by that level
        pickShapes.append(shape);
        pickMeshes.append(shape->currentLevelMesh());
    }

    // a shape's excluded faces stand for their children on its shown level
    excludedFaces.clear();
    Array<Face*> touching;
    for (int32_t i = 0; i < selection.holdingShapeList.count; ++i) {
        Shape* shape = selection.holdingShapeList[i];
        touching.clear();
        for (int32_t f = 0; f < shape->faces.count; ++f)
            if (faceTouchesSelection(*shape->faces[f]))
                touching.append(shape->faces[f]);
        for (int32_t f = 0; f < touching.count; ++f)
            excludedFaces.append(touching[f]);
        // On a shown level the picture holds that level's faces, so the base faces alone would not
        // match a pick; their children are added to the same list.
        if (shape->currentLevelMesh() != shape)
            shape->childFacesOnLevel(touching, excludedFaces, shape->subdivision.currentLevel);
    }

    if (sceneRecord->window)
        sceneRecord->window->makeViewCurrent();
    snapBuffer->renderMeshes(pickShapes, pickMeshes, code == SnappingMode::Component ? 3 : 2, viewport);
}

void SceneToolManager::snapToTarget(Tool* tool, int x, int y)
{
    // A tool that supports both ways is snapped point by point in surface mode and by its anchor
    // in the other modes. An anchor-only tool in surface mode is not moved, though its dependents
    // are still updated.
    if (!tool || snappingMode == SnappingMode::None)
        return;
    if (tool->snapsEachPoint() && snappingMode == SnappingMode::Surface) {
        Array<Vertex*> points;
        if (tool->collectPoints(points))
            for (int32_t i = 0; i < points.count; ++i)
                snapPointToSurface(points[i]);
        transformSet->updateDependents();
    } else if (tool->snapsAnchorPoint()) {
        if (snappingMode == SnappingMode::Component)
            snapPointToComponent(x, y, tool->snapAxis());
        else if (snappingMode == SnappingMode::Grid)
            snapPointToGrid(tool->snapAxis());
        transformSet->updateDependents();
    }
}

void SceneToolManager::snapPointToSurface(Vertex* point)
{
    Viewport* viewport = activeViewport();
    if (!point || !viewport)
        return;
    const Point3D w = viewport->project(*point);
    // Converting a float beyond the int range is undefined, so far-off projections are refused
    // before the casts below.
    if (!finite(w) || std::fabs(w.x) > 1.0e7f || std::fabs(w.y) > 1.0e7f)
        return;
    const int x = int(w.x), y = int(w.y);
    Geometry* element = nullptr;
    Shape* shape = nullptr;
    snapBuffer->pickAt(x, y, element, shape);
    if (!element || element->kind() != GeometryKind::FaceKind)
        return;
    Point3D hit;
    if (!rayOntoFace(*viewport, x, y, *static_cast<Face*>(element), hit))
        return;
    // Assigning through the base type replaces only the coordinates and keeps the rest of the
    // vertex. The ray goes through the whole pixel rather than the exact projection, so the point
    // can also shift slightly across the view.
    static_cast<Point3D&>(*point) = hit;
    point->normal = Point3D();
}

bool SceneToolManager::pickSnapComponent(int x, int y, Geometry*& element, InnerShape*& mesh)
{
    element = nullptr;
    mesh = nullptr;
    Geometry* found = nullptr;
    Shape* shape = nullptr;
    snapBuffer->pickNear(x, y, 20, found, shape, 5);
    if (!found || !shape)
        return false;
    // Only faces are tested here. A vertex or edge of an excluded face passes, and the caller has
    // to refuse it by the marks set below.
    if (found->kind() == GeometryKind::FaceKind && excludedFaces.indexOf(static_cast<Face*>(found)) >= 0)
        return false;
    InnerShape* drawn = snapBuffer->drawnMeshOf(shape);
    if (!drawn)
        return false;
    // Must run before the caller reads any mark, and on the mesh that was drawn, since that is
    // where the picked element lives.
    markMovingVertices(*shape, *drawn, *transformSet);
    element = found;
    mesh = drawn;
    return true;
}

void SceneToolManager::snapPointToComponent(int x, int y, const Point3D& axis)
{
    // Cleared first, so a miss or a refused element leaves no earlier target highlighted.
    clearSnapTarget();
    Geometry* element = nullptr;
    InnerShape* mesh = nullptr;
    if (!pickSnapComponent(x, y, element, mesh))
        return;
    TransformSet& set = *transformSet;

    Point3D target;
    switch (element->kind()) {
    case GeometryKind::VertexKind: {
        const Vertex& v = *static_cast<Vertex*>(element);
        if (v.mark == 1)
            return;
        target = v;
        break;
    }
    case GeometryKind::EdgeKind: {
        const Edge& e = *static_cast<Edge*>(element);
        // One moving end is enough to refuse the edge, because its midpoint would shift with every
        // snap. Ends at (0, 0, 0) and (4, 2, 0) give the target (2, 1, 0).
        if (e.start->mark == 1 || e.end->mark == 1)
            return;
        target = (static_cast<const Point3D&>(*e.start) + *e.end) * 0.5f;
        break;
    }
    case GeometryKind::FaceKind: {
        const Face& f = *static_cast<Face*>(element);
        for (int32_t c = 0; c < f.corners.count; ++c)
            if (f.corners[c].vertex->mark == 1)
                return;
        target = f.centroid();
        break;
    }
    default: return;
    }
    snapTargetElement = element;
    snapTargetMesh = mesh;

    const Point3D n = normalized(axis);
    // A zero axis means free movement, and the target is used as it is. With the pivot at (1, 0,
    // 0), the axis along y and a target at (5, 3, 0), the offset (4, 3, 0) has 3 along the axis,
    // so the set moves to (1, 3, 0).
    if (length(n) > 0.0) {
        // the target's projection onto the line through the pivot
        const Point3D p = pivotOf(set);
        target = p + n * dot(target - p, n);
    }
    if (finite(target))
        set.moveTo(target);
}

void SceneToolManager::snapPointToGrid(const Point3D& axis)
{
    TransformSet& set = *transformSet;
    const Point3D p = pivotOf(set);
    const Point3D n = normalized(axis);
    const bool constrained = length(n) > 0.0;
    Viewport* viewport = activeViewport();
    if (!viewport || !viewport->camera || !viewport->camera->constructionPlane)
        return;
    const float s =
        viewport->camera->constructionPlane->uvPlane ? displayOptions.uvGridSpacing : displayOptions.workGridSpacing;
    // The 5 pixels become a world distance at the pivot, so the catch range follows the zoom.
    const float reach = viewport->worldLengthOfPixels(5, p);
    // The negated comparison also rejects a NaN spacing; a zero spacing would divide by zero
    // below.
    if (!(s > 0.0f) || !std::isfinite(s) || !std::isfinite(reach) || !finite(p))
        return;

    // g and h are the grid coordinates on either side of the pivot. With spacing 1, 2.7 gives 2
    // and 3, and -2.7 gives -2 and -3, since trunc rounds towards zero. A pivot already on a line
    // finds it in g at distance 0.
    Point3D g, h;
    float* gc[3] = {&g.x, &g.y, &g.z};
    float* hc[3] = {&h.x, &h.y, &h.z};
    for (int k = 0; k < 3; ++k) {
        const float c = coordinate(p, k);
        *gc[k] = s * std::trunc(c / s);
        *hc[k] = c > 0.0f ? *gc[k] + s : *gc[k] - s;
    }

    bool found[3] = {false, false, false};
    Point3D r[3];
    // Each pass tests the two grid planes across axis k and keeps the nearer crossing within
    // reach. The probing line follows the constraint axis when there is one, otherwise axis k
    // itself, so that the coordinates snap independently.
    for (int k = 0; k < 3; ++k) {
        const Point3D dir = constrained ? n : unitAxis(k);
        const Point3D a = p - dir * (2.0f * s), b = p + dir * (2.0f * s);
        const Point3D u1 = unitAxis((k + 1) % 3), u2 = unitAxis((k + 2) % 3);
        Point3D q;
        if (meetPlane(a, b, g, g + u1, g + u2, q) && length(p - q) < reach) {
            r[k] = q;
            found[k] = true;
        }
        if (meetPlane(a, b, h, h + u1, h + u2, q) && length(p - q) < reach &&
            (!found[k] || length(p - q) < length(p - r[k]))) {
            r[k] = q;
            found[k] = true;
        }
    }

    // All three crossings lie on the constraint line, so the nearest is taken whole; mixing their
    // coordinates would leave the line. With none in reach the set stays put.
    if (constrained) {
        int best = -1;
        for (int k = 0; k < 3; ++k)
            if (found[k] && (best < 0 || length(p - r[k]) < length(p - r[best])))
                best = k;
        if (best >= 0)
            set.moveTo(r[best]);
        return;
    }
    // Spacing 1, reach 0.2 and a pivot at (2.9, 0.4, 1.95) give (3, 0.4, 2): x and z are within
    // reach of a line, y keeps its value.
    Point3D result = p;
    if (found[0])
        result.x = r[0].x;
    if (found[1])
        result.y = r[1].y;
    if (found[2])
        result.z = r[2].z;
    set.moveTo(result);
}

void SceneToolManager::snapToolPoints(Tool* tool)
{
    // Covers the surface mode only; in the other modes the points stay where the tool put them.
    // The dependents are updated even when the tool offers no points.
    if (!tool || snappingMode != SnappingMode::Surface || !tool->snapsEachPoint())
        return;
    Array<Vertex*> points;
    if (tool->collectPoints(points))
        for (int32_t i = 0; i < points.count; ++i)
            snapPointToSurface(points[i]);
    transformSet->updateDependents();
}
