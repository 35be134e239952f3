/*
 * Moves the transform set by dragging a handle. A press or activateHandle() only arms the drag;
 * the first mouse move whose view ray meets the drag plane records that plane, the hit point and
 * the start state, and then the undo step is pushed. Later moves measure their travel from that
 * same first hit, not from the previous move, so rounding and snapping do not add up. Release
 * disarms the drag and refreshes the bounds.
 */
#include <cmath>

#include "scene/options/OptionVariables.h"
#include "scene/display/Viewport.h"
#include "scene/tools/Manipulators.h"
#include "shapes/TransformSet.h"

namespace {

bool finite(const Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

} // namespace

bool TranslateManipulator::mousePress(int, int, int, int, int, Viewport*)
{
    if (!viewToggles.showManipulators)
        return false;
    dragging = false;
    if (!hasVerticesToMove())
        return false;
    activeHandle = currentHandle();
    if (activeHandle == ManipulatorHandle::None)
        return false;
    dragPending = dragging = true;
    return true;
}

bool TranslateManipulator::mouseDrag(int x, int y, Viewport* viewport)
{
    // A miss leaves the drag pending and still reports it as handled; the next move tries again.
    if (dragPending) {
        // the drag starts with the first ray that meets its plane
        if (!beginDrag(x, y, viewport))
            return dragging;
        dragPending = false;
        pushDragUndo(false);
    }
    if (!dragging)
        return false;
    dragTo(x, y, viewport, snapStep);
    needsRedrawFlag = true;
    return true;
}

bool TranslateManipulator::mouseRelease(int, int, Viewport*)
{
    dragging = false;
    dragPending = false;
    updateBounds();
    return false;
}

Point3D TranslateManipulator::snapAxis()
{
    if (activeHandle >= ManipulatorHandle::X && activeHandle <= ManipulatorHandle::Z)
        return axisVector(activeHandle);
    return Point3D();
}

void TranslateManipulator::activateHandle(int32_t handle)
{
    dragging = false;
    if (!hasVerticesToMove())
        return;
    activeHandle = handle;
    if (handle != ManipulatorHandle::None)
        dragPending = dragging = true;
}

void TranslateManipulator::cancelDrag() { dropDrag(dragging, dragPending, false); }

bool TranslateManipulator::beginDrag(int x, int y, Viewport* viewport)
{
    Point3D plane[3];
    Point3D hit;
    if (!viewport || !buildDragPlane(activeHandle, viewport, plane) || !hitPlane(viewport, x, y, plane, hit))
        return false;
    // Copied only once the ray has hit, so a miss leaves the stored plane untouched.
    for (int i = 0; i < 3; ++i)
        planePoints[i] = plane[i];
    startHit = hit;
    transformSet->storeStartState();
    return true;
}

void TranslateManipulator::dragTo(int x, int y, Viewport* viewport, float step)
{
    Point3D hit;
    if (!hitPlane(viewport, x, y, planePoints, hit))
        return;
    const Point3D travel = hit - startHit;
    Point3D offset = travel;
    if (activeHandle >= ManipulatorHandle::X && activeHandle <= ManipulatorHandle::Z) {
        const Point3D a = axisVector(activeHandle);
        // Keeps the part of the travel along the axis: (3, 4, 0) on the axis (1, 0, 0) becomes (3,
        // 0, 0).
        offset = a * dot(travel, a);
    }
    const float L = float(length(offset));
    if (step > 0.0f && L > 0.0f) {
        // the nearest multiple of the step, when it lies within 5 pixels
        const float u = viewport->worldLengthOfPixels(5, anchor());
        // With step 0.5 and L 1.3, k is 3 and the target 1.5: the offset is stretched by 1.5 / 1.3
        // if u is at least 0.2, else it stays free. A k of 0 snaps back to the start.
        const float k = std::round(L / step);
        if (std::isfinite(u) && std::fabs(L - k * step) <= u)
            offset = offset * (k * step / L);
    }
    if (!finite(offset))
        return;
    transformSet->translate(offset);
    refreshFollowers();
}
