/*
 * Turns mouse movement into a rotation of the TransformSet about the manipulator's anchor. A press
 * or activateHandle only chooses the handle and marks a drag as pending; the first drag that
 * beginDrag accepts records the start point, the start axes and the set's start state. From then
 * on each drag asks rotationAt for the whole angle since the start, passes it through snapAngle
 * and applies it, so steps do not add up rounding errors. planePoints holds a plane for the levers
 * but a start pixel for the other handles.
 */
#include <algorithm>
#include <cmath>

#include "scene/options/OptionVariables.h"
#include "scene/display/Viewport.h"
#include "scene/tools/Manipulators.h"
#include "shapes/TransformSet.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

bool finite(const Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The angle in degrees between two vectors taken as unit; a cosine rounded
// past +-1 stays inside.
double angleBetween(const Point3D& a, const Point3D& b)
{
    const double c = std::max(-1.0, std::min(1.0, double(dot(a, b))));
    return std::acos(c) * kDegreesPerRadian;
}

} // namespace

// ---- Events ------------------------------------------------------------------------

bool RotateManipulator::mousePress(int, int, int, int, int, Viewport*)
{
    if (!viewToggles.showManipulators)
        return false;
    activeHandle = currentHandle();
    if (activeHandle == ManipulatorHandle::None)
        return false;
    dragging = dragPending = true;
    return true;
}

bool RotateManipulator::mouseDrag(int x, int y, Viewport* viewport)
{
    if (dragPending && dragging) {
        // a lever's drag starts with the first ray that meets its plane
        if (!beginDrag(x, y, viewport))
            return true;
        // The undo record is pushed only once beginDrag has succeeded, so a drag that never meets
        // its plane leaves none behind.
        dragPending = false;
        pushDragUndo(true);
    }
    if (!dragging)
        return false;
    dragTo(x, y, viewport, snapStep);
    needsRedrawFlag = true;
    return true;
}

bool RotateManipulator::mouseRelease(int, int, Viewport*)
{
    dragging = false;
    dragPending = false;
    updateBounds();
    return false;
}

// Starts a screen ring drag without a press; the next mouseDrag supplies the start pixel.
void RotateManipulator::constrainToScreen()
{
    activateHandle(ManipulatorHandle::ScreenRing);
    highlightedHandle = ManipulatorHandle::ScreenRing;
}

void RotateManipulator::activateHandle(int32_t handle)
{
    activeHandle = handle;
    if (handle != ManipulatorHandle::None)
        dragging = dragPending = true;
}

void RotateManipulator::cancelDrag() { dropDrag(dragging, dragPending, true); }

// ---- The drag ----------------------------------------------------------------------

bool RotateManipulator::beginDrag(int x, int y, Viewport* viewport)
{
    if (!viewport)
        return false;
    const Point3D p = anchor();
    const Point3D ax = axisVector(0), ay = axisVector(1), az = axisVector(2);
    Point3D plane[3] = {p, p, p};
    // The range test relies on X, Y and Z being consecutive handle values.
    const bool lever = activeHandle >= ManipulatorHandle::X && activeHandle <= ManipulatorHandle::Z;
    // Each lever's plane is spanned by two frame axes, and rotationAt turns about the third: X
    // uses axes 0 and 1 and turns about axis 2. The two tables must change together.
    if (activeHandle == ManipulatorHandle::X) {
        plane[1] = p + ax;
        plane[2] = p + ay;
    } else if (activeHandle == ManipulatorHandle::Y) {
        plane[1] = p + ay;
        plane[2] = p + az;
    } else if (activeHandle == ManipulatorHandle::Z) {
        plane[1] = p + az;
        plane[2] = p + ax;
    }
    Point3D hit;
    if (lever && !hitPlane(viewport, x, y, plane, hit))
        return false;
    if (lever) {
        for (int i = 0; i < 3; ++i)
            planePoints[i] = plane[i];
        startHit = hit;
    } else {
        // There is no plane here, so the slot keeps the start pixel, which rotationAt casts back
        // to int.
        planePoints[0] = Point3D(float(x), float(y), 0.0f);
    }
    // The axes are frozen at the start so that the rotation axis does not turn along with the
    // frame during the drag.
    startAxisX = ax;
    startAxisY = ay;
    startAxisZ = az;
    transformSet->storeStartState();
    return true;
}

bool RotateManipulator::rotationAt(int x, int y, Viewport* viewport, Point3D& axis, float& angle) const
{
    axis = Point3D();
    angle = 0.0f;
    if (!viewport)
        return false;
    const Point3D p = anchor();
    double degrees = 0.0;
    switch (activeHandle) {
    case ManipulatorHandle::X:
    case ManipulatorHandle::Y:
    case ManipulatorHandle::Z: {
        Point3D hit;
        if (!hitPlane(viewport, x, y, planePoints, hit))
            return false;
        axis = activeHandle == ManipulatorHandle::X   ? startAxisZ
               : activeHandle == ManipulatorHandle::Y ? startAxisX
                                                      : startAxisY;
        const Point3D u1 = normalized(hit - p);
        const Point3D u0 = normalized(startHit - p);
        degrees = angleBetween(u1, u0);
        // The angle is negative when the hit moves counterclockwise about the axis. With axis
        // (0,0,1), from (1,0,0) to (0,1,0), the cross product is (0,0,-1), so 90 becomes -90.
        if (dot(cross(u1, u0), axis) < 0.0f)
            degrees = -degrees;
        break;
    }
    case ManipulatorHandle::ScreenRing: {
        const Point3D w = viewport->project(p);
        const int sx = int(planePoints[0].x), sy = int(planePoints[0].y);
        const double s[2] = {sx - double(w.x), sy - double(w.y)};
        const double c[2] = {x - double(w.x), y - double(w.y)};
        const double ls = std::hypot(s[0], s[1]), lc = std::hypot(c[0], c[1]);
        // A start or current pixel exactly on the projected anchor has no direction; the zero axis
        // returned with true makes dragTo restore the start state.
        if (!(ls > 0.0) || !(lc > 0.0))
            return true;
        const double cosine = std::max(-1.0, std::min(1.0, (s[0] * c[0] + s[1] * c[1]) / (ls * lc)));
        degrees = std::acos(cosine) * kDegreesPerRadian;
        const Point3D w0 = viewport->unprojectAtPointDepth(p, sx, sy);
        const Point3D w1 = viewport->unprojectAtPointDepth(p, x, y);
        axis = normalized(cross(w1 - p, w0 - p));
        if (degrees == 0.0 || length(axis) < 0.5) {
            axis = Point3D();
            return true;
        }
        break;
    }
    case ManipulatorHandle::Free: {
        const int sx = int(planePoints[0].x), sy = int(planePoints[0].y);
        const Point3D d = normalized(viewport->unprojectAtPointDepth(p, x, y) - p);
        const Point3D v = normalized(viewport->unproject(sx, sy, 1.0f) - viewport->unproject(sx, sy, 0.0f));
        axis = normalized(cross(d, v));
        // One degree per pixel of distance from the start pixel: 30 across and 40 down give -50.
        // The axis is perpendicular to both the view ray and the line from anchor to mouse.
        degrees = -std::hypot(double(x - sx), double(y - sy));
        break;
    }
    default: return true;
    }
    angle = float(degrees);
    // False tells dragTo to leave the set as the last good step left it.
    if (!finite(axis) || !std::isfinite(angle)) {
        axis = Point3D();
        angle = 0.0f;
        return false;
    }
    return true;
}

float RotateManipulator::snapAngle(float angle, float step)
{
    if (!(step > 0.0f) || !std::isfinite(step))
        return angle;
    // The catch range is a third of the step, at most 5 degrees. With step 15, angle 43 spans 38
    // to 48, whose truncated quotients 2 and 3 differ, so it becomes 45; 37 spans 32 to 42 and
    // stays.
    const float w = std::min(step / 3.0f, 5.0f);
    const float k1 = std::trunc((angle - w) / step);
    const float k2 = std::trunc((angle + w) / step);
    // Truncation gives 0 on both sides of zero, so a range around zero needs its own test.
    if (k1 != k2 || (angle - w < 0.0f && 0.0f < angle + w)) {
        const float sigma = angle < 0.0f ? -1.0f : 1.0f;
        return std::trunc((angle + sigma * w) / step) * step;
    }
    return angle;
}

void RotateManipulator::dragTo(int x, int y, Viewport* viewport, float step)
{
    Point3D axis;
    float angle = 0.0f;
    if (!rotationAt(x, y, viewport, axis, angle))
        return;
    angle = snapAngle(angle, step);
    if (length(axis) == 0.0) {
        // no turn: the start state
        axis = Point3D(0.0f, 0.0f, 1.0f);
        angle = 0.0f;
    }
    transformSet->rotate(anchor(), axis, false, angle);
    refreshFollowers();
}
