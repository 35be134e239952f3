/*
 * Common ground of the manipulators: highlighting a handle, placing the frame at the pivot,
 * turning pointer positions into points on a drag plane, and recording or taking back a drag.
 * buildDragPlane gives three points of a plane for a handle, and hitPlane meets the pointer ray
 * with such a plane. pushDragUndo has to run before a drag changes the set, because revertDrag
 * relies on the undo record and on the start state kept in the set; dropDrag decides whether there
 * is anything to revert.
 */
#include "scene/tools/Manipulator.h"

#include <algorithm>
#include <cmath>

#include "mesh/Vertex.h"
#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/undo/UndoCommand.h"
#include "scene/display/Viewport.h"
#include "shapes/TransformSet.h"

namespace {

bool finite(const Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

} // namespace

Manipulator::Manipulator(TransformSet* set, const char* manipulatorLabel) : Tool(set), label(manipulatorLabel) {}

// ---- Shared Tool bodies -----------------------------------------------------------

bool Manipulator::mousePress(int x, int y, int, int, int, Viewport* viewport)
{
    return pickHandle(x, y, viewport) != ManipulatorHandle::None;
}

bool Manipulator::mouseHover(int x, int y, Viewport* viewport)
{
    if (isDragging())
        return mouseDrag(x, y, viewport);
    const int32_t handle = pickHandle(x, y, viewport);
    // A redraw is asked for only when the highlight changes, not on every pointer move.
    if (handle != highlightedHandle) {
        highlightedHandle = handle;
        needsRedrawFlag = true;
    }
    return false;
}

bool Manipulator::snapsEachPoint() { return transformSet && transformSet->selectedObjects.count == 0; }

void Manipulator::constrainToScreen()
{
    activateHandle(ManipulatorHandle::Free);
    highlightedHandle = ManipulatorHandle::Free;
}

void Manipulator::setConstraint(int handle)
{
    // Set before activateHandle, so an override that reads highlightedHandle finds the new handle.
    highlightedHandle = handle;
    activateHandle(handle);
}

bool Manipulator::collectPoints(Array<Vertex*>& points)
{
    points.clear();
    if (transformSet)
        for (int32_t i = 0; i < transformSet->vertices.count; ++i)
            points.append(transformSet->vertices[i]);
    return true;
}

void Manipulator::activateHandle(int32_t) {}

void Manipulator::setAnchorPoint(const Point3D& point)
{
    if (transformSet && transformSet->pivot) {
        transformSet->pivot->x = point.x;
        transformSet->pivot->y = point.y;
        transformSet->pivot->z = point.z;
    }
}

bool Manipulator::hasVerticesToMove() const { return transformSet && transformSet->vertices.count > 0; }

// ---- The frame -----------------------------------------------------------------------

Point3D Manipulator::anchor() const
{
    if (useOwnAnchor)
        return ownAnchor;
    const Vertex* pivot = transformSet ? transformSet->pivot : nullptr;
    return pivot ? Point3D(pivot->x, pivot->y, pivot->z) : Point3D();
}

Point3D Manipulator::axisVector(int32_t axis) const
{
    if (!transformSet)
        return Point3D();
    const Vertex* v = axis == 0 ? transformSet->axisX : axis == 1 ? transformSet->axisY : transformSet->axisZ;
    return v ? Point3D(v->x, v->y, v->z) : Point3D();
}

void Manipulator::updateDrawScale()
{
    const Point3D at = anchor();
    // The size is scaled to device pixels and cut to a whole number, at least 1 so that the two
    // heights differ: a size of 75 at a ratio of 1.5 gives 112. The world distance between heights
    // 0 and 112 at the anchor's depth is then one unit.
    const int n = std::max(1, int(float(toolOptions.manipulatorSize) * devicePixelRatio));
    const Point3D a = unprojectAtPixelHeight(at, 0);
    const Point3D b = unprojectAtPixelHeight(at, n);
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    drawScale = float(std::sqrt(dx * dx + dy * dy + dz * dz));
}

// ---- Drag support ------------------------------------------------------------------------

bool Manipulator::buildDragPlane(int32_t handle, Viewport* viewport, Point3D plane[3]) const
{
    const Point3D p = anchor();
    const Point3D x = axisVector(0), y = axisVector(1), z = axisVector(2);
    plane[0] = p;
    switch (handle) {
    case ManipulatorHandle::X:
    case ManipulatorHandle::Y:
    case ManipulatorHandle::Z: {
        // The X, Y and Z codes double as axis numbers, so the handle can be passed on as it is; b
        // and c are the other two axes in cyclic order.
        const Point3D a = axisVector(handle);
        const Point3D b = handle == 0 ? y : handle == 1 ? z : x;
        const Point3D c = handle == 0 ? z : handle == 1 ? x : y;
        const Point3D wp = viewport->project(p);
        const Point3D wb = viewport->project(p + b);
        const Point3D wc = viewport->project(p + c);
        const double lb = std::hypot(double(wp.x) - wb.x, double(wp.y) - wb.y);
        const double lc = std::hypot(double(wp.x) - wc.x, double(wp.y) - wc.y);
        plane[1] = p + a;
        // The axis that looks longer on screen is the better second direction. For the Y handle, b
        // is Z and c is X; if Z covers 10 pixels and X covers 80, the plane holds Y and X. A tie
        // goes to b.
        plane[2] = lc > lb ? p + c : p + b;
        break;
    }
    case ManipulatorHandle::Free: {
        const Point3D w = viewport->project(p);
        // Converting a non-finite float to int is undefined, so this test comes before the casts.
        if (!finite(w))
            return false;
        const int wx = int(w.x), wy = int(w.y);
        plane[1] = viewport->unprojectAtPointDepth(p, wx, wy + 5);
        plane[2] = viewport->unprojectAtPointDepth(p, wx + 5, wy);
        break;
    }
    case ManipulatorHandle::XY:
        plane[1] = p + x;
        plane[2] = p + y;
        break;
    case ManipulatorHandle::YZ:
        plane[1] = p + y;
        plane[2] = p + z;
        break;
    case ManipulatorHandle::XZ:
        plane[1] = p + x;
        plane[2] = p + z;
        break;
    // None and ScreenRing have no drag plane.
    default: return false;
    }
    return finite(plane[0]) && finite(plane[1]) && finite(plane[2]);
}

bool Manipulator::hitPlane(Viewport* viewport, int x, int y, const Point3D plane[3], Point3D& hit)
{
    if (!viewport)
        return false;
    const Point3D nearPoint = viewport->unproject(x, y, 0.0f);
    const Point3D farPoint = viewport->unproject(x, y, 1.0f);
    if (!finite(nearPoint) || !finite(farPoint))
        return false;
    // in double: a plane seen edge-on gives no point rather than one far off
    const double d[3] = {double(farPoint.x) - nearPoint.x, double(farPoint.y) - nearPoint.y,
                         double(farPoint.z) - nearPoint.z};
    const double u[3] = {double(plane[1].x) - plane[0].x, double(plane[1].y) - plane[0].y,
                         double(plane[1].z) - plane[0].z};
    const double v[3] = {double(plane[2].x) - plane[0].x, double(plane[2].y) - plane[0].y,
                         double(plane[2].z) - plane[0].z};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double nn = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double dd = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double along = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
    // Written as !(nn > 0.0) so that NaN fails too. A missing axis vector makes two of the plane's
    // points equal, which gives nn = 0. The last test holds the sine of the angle between ray and
    // plane against 1e-6, whatever the lengths of the vectors.
    if (!(nn > 0.0) || !(dd > 0.0) || std::fabs(along) <= 1.0e-6 * nn * dd)
        return false;
    // With the plane z = 0, the near point at z = 10 and the far one at z = -10, the normal (0, 0,
    // 1) gives along = -20 and t = -10 / -20 = 0.5. t is not held to 0 to 1, so a hit may lie
    // before the near point or beyond the far one.
    const double t = (n[0] * (double(plane[0].x) - nearPoint.x) + n[1] * (double(plane[0].y) - nearPoint.y) +
                      n[2] * (double(plane[0].z) - nearPoint.z)) /
                     along;
    hit = Point3D(float(nearPoint.x + t * d[0]), float(nearPoint.y + t * d[1]), float(nearPoint.z + t * d[2]));
    return finite(hit);
}

void Manipulator::pushDragUndo(bool withLevels)
{
    dragUndo = nullptr;
    if (!currentScene) {
        transformSet->storeStartState();
        return;
    }
    currentScene->toolManager->pushTransformUndo(true, withLevels);
    const UndoStack& stack = currentScene->commandManager->modelUndoStack;
    if (stack.undoList.count > 0)
        dragUndo = stack.undoList[stack.undoList.count - 1];
}

void Manipulator::revertDrag(bool displacements)
{
    TransformSet& set = *transformSet;
    if (currentScene && dragUndo) {
        UndoStack& stack = currentScene->commandManager->modelUndoStack;
        // The record is undone only while it is on top; otherwise undo() would take back a later
        // step instead.
        if (stack.undoList.count > 0 && stack.undoList[stack.undoList.count - 1] == dragUndo) {
            stack.undo();
            if (stack.redoList.count > 0 && stack.redoList[stack.redoList.count - 1] == dragUndo) {
                // Once undone, the record is found on the redo list; dropping it there and
                // deleting it keeps the abandoned drag from being redone.
                --stack.redoList.count;
                delete dragUndo;
            }
        }
    }
    dragUndo = nullptr;
    // Positions pair up with vertices by index, so they are written back only when the counts
    // agree. The cast assigns the coordinate part of the vertex alone.
    if (set.startPositions.count == set.vertices.count)
        for (int32_t i = 0; i < set.vertices.count; ++i)
            static_cast<Point3D&>(*set.vertices[i]) = set.startPositions[i];
    for (int32_t i = 0; displacements && i < set.displacedVertices.count && i < set.startDisplacements.count; ++i)
        set.displacedVertices[i]->setDisplacement(set.startDisplacements[i]);
    if (set.pivot)
        static_cast<Point3D&>(*set.pivot) = set.startPivot;
    if (set.axisX && set.axisY && set.axisZ) {
        static_cast<Point3D&>(*set.axisX) = set.startAxisX;
        static_cast<Point3D&>(*set.axisY) = set.startAxisY;
        static_cast<Point3D&>(*set.axisZ) = set.startAxisZ;
    }
    // Comes last, so that the dependents are updated from the restored values.
    set.updateDependents();
}

void Manipulator::dropDrag(bool& dragging, bool& dragPending, bool displacements)
{
    // A drag that is still pending is merely armed, so clearing the flags is enough to end it.
    if (dragging && !dragPending) {
        revertDrag(displacements);
        updateBounds();
    }
    dragging = false;
    dragPending = false;
}

void Manipulator::refreshFollowers()
{
    if (currentScene)
        currentScene->applicationManager->numericWindowsDirty = true;
}

void Manipulator::updateBounds()
{
    if (currentScene)
        currentScene->objectManager->updateBounds();
}
