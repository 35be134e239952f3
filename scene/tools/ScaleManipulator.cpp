/*
 * Scales the TransformSet along one axis, in a plane or uniformly while a handle is dragged. A
 * press or activateHandle marks the drag as pending, and the first ray that meets the drag plane
 * fixes the mode flag, the centre, the start hit and the set's start state. Later drags compute a
 * factor from that start, not from the previous step. Release and cancel clear the mode flags.
 */
#include <cmath>
#include <cstdlib>

#include "scene/options/OptionVariables.h"
#include "scene/display/Viewport.h"
#include "scene/tools/Manipulators.h"
#include "shapes/TransformSet.h"

bool ScaleManipulator::mousePress(int, int, int, int, int, Viewport*)
{
    if (!viewToggles.showManipulators || !hasVerticesToMove())
        return false;
    activeHandle = currentHandle();
    if (activeHandle == ManipulatorHandle::None)
        return false;
    dragging = dragPending = true;
    return true;
}

void ScaleManipulator::clearModes()
{
    scaleX = scaleY = scaleZ = scaleUniform = false;
    scaleXY = scaleXZ = scaleYZ = false;
}

bool ScaleManipulator::mouseDrag(int x, int y, Viewport* viewport)
{
    TransformSet& set = *transformSet;
    if (dragPending && dragging) {
        // the drag starts with the first ray that meets its plane
        Point3D plane[3];
        Point3D hit;
        // The order matters: buildDragPlane fills the plane that hitPlane reads. Until all three
        // tests pass, the drag stays pending but still counts as handled.
        if (!viewport || !buildDragPlane(activeHandle, viewport, plane) || !hitPlane(viewport, x, y, plane, hit))
            return true;
        // Clearing first means at most one mode is set for the whole drag.
        clearModes();
        switch (activeHandle) {
        case ManipulatorHandle::Free: scaleUniform = true; break;
        case ManipulatorHandle::XY: scaleXY = true; break;
        case ManipulatorHandle::YZ: scaleYZ = true; break;
        case ManipulatorHandle::XZ: scaleXZ = true; break;
        case ManipulatorHandle::X: scaleX = true; break;
        case ManipulatorHandle::Y: scaleY = true; break;
        case ManipulatorHandle::Z: scaleZ = true; break;
        default: break;
        }
        startX = x;
        for (int i = 0; i < 3; ++i)
            planePoints[i] = plane[i];
        centre = anchor();
        startHit = hit;
        set.storeStartState();
        dragPending = false;
        pushDragUndo(true);
    }
    if (!dragging)
        return false;

    Point3D hit;
    // A ray that misses the plane leaves axis and plane scaling at the last step; uniform scaling
    // below needs only the mouse's x.
    if (hitPlane(viewport, x, y, planePoints, hit)) {
        const Point3D travel = hit - startHit;
        const Point3D pivot = anchor();
        const double d = length(startHit - pivot);
        // a grab point on the pivot (to rounding) has no size to compare
        // with: factor 1
        const bool onPivot = d <= 1.0e-6 * (1.0 + length(pivot));
        auto factor = [&](int32_t axis) {
            // The factor is 1 plus the travel along the axis divided by the grab point's distance
            // from the pivot: grabbed at distance 2, travel 1 gives 1.5 and travel -1 gives 0.5.
            const double f = onPivot ? 1.0 : double(dot(axisVector(axis), travel)) / d + 1.0;
            return std::isfinite(f) ? float(f) : 1.0f;
        };
        // A single axis passes itself with false, a plane mode passes the plane's normal with
        // true. XY takes its factor from travel along axis 0, YZ from axis 1 and XZ from axis 2.
        if (scaleX || scaleXY) {
            const float f = factor(0);
            if (scaleX)
                set.scale(centre, axisVector(0), false, f);
            else
                set.scale(centre, axisVector(2), true, f);
        }
        if (scaleY || scaleYZ) {
            const float f = factor(1);
            if (scaleY)
                set.scale(centre, axisVector(1), false, f);
            else
                set.scale(centre, axisVector(0), true, f);
        }
        if (scaleZ || scaleXZ) {
            const float f = factor(2);
            if (scaleZ)
                set.scale(centre, axisVector(2), false, f);
            else
                set.scale(centre, axisVector(1), true, f);
        }
    }
    if (scaleUniform) {
        // Left and right are reciprocal: 99 pixels to the right give 2, 99 to the left give 0.5.
        const float r = 1.0f + 0.01f * float(std::abs(x - startX) + 1);
        set.scale(centre, Point3D(), false, x >= startX ? r : 1.0f / r);
    }
    refreshFollowers();
    needsRedrawFlag = true;
    return true;
}

bool ScaleManipulator::mouseRelease(int, int, Viewport*)
{
    dragging = false;
    dragPending = false;
    clearModes();
    updateBounds();
    return false;
}

void ScaleManipulator::activateHandle(int32_t handle)
{
    // The modes are cleared even when there is nothing to move; the handle and the drag flags then
    // stay as they were.
    clearModes();
    if (!hasVerticesToMove())
        return;
    activeHandle = handle;
    if (handle != ManipulatorHandle::None)
        dragging = dragPending = true;
}

void ScaleManipulator::cancelDrag()
{
    dropDrag(dragging, dragPending, true);
    clearModes();
}
