/*
 * Forwards pointer events to the sub-manipulator whose index is the highlighted handle, looked up
 * again on each event; without a match the event is not handled. The part is activated at the
 * press and deactivated at the release, and its redraw request is copied back.
 */
#include "scene/tools/Manipulators.h"
#include "shapes/TransformSet.h"

Manipulator* MultiManipulator::picked() const
{
    const int32_t i = highlightedHandle;
    return i >= 0 && i < subManipulators.count ? subManipulators[i] : nullptr;
}

bool MultiManipulator::mousePress(int x, int y, int button, int modifiers, int comID, Viewport* viewport)
{
    Manipulator* part = picked();
    if (!part)
        return false;
    part->activate();
    const bool handled = part->mousePress(x, y, button, modifiers, comID, viewport);
    needsRedrawFlag = part->needsRedrawFlag;
    return handled;
}

bool MultiManipulator::mouseDrag(int x, int y, Viewport* viewport)
{
    Manipulator* part = picked();
    if (!part)
        return false;
    const bool handled = part->mouseDrag(x, y, viewport);
    needsRedrawFlag = part->needsRedrawFlag;
    return handled;
}

bool MultiManipulator::mouseRelease(int x, int y, Viewport* viewport)
{
    Manipulator* part = picked();
    if (!part)
        return false;
    const bool handled = part->mouseRelease(x, y, viewport);
    part->deactivate();
    // Copied after deactivate so that a redraw requested there is not lost.
    needsRedrawFlag = part->needsRedrawFlag;
    if (transformSet) {
        transformSet->computePivot();
        transformSet->computeAxes();
    }
    return handled;
}

Point3D MultiManipulator::worldPosition(const Point3D& framePoint) const
{
    const Point3D local = axisVector(0) * framePoint.x + axisVector(1) * framePoint.y + axisVector(2) * framePoint.z;
    // With drawScale 2, frame point (0.47, 0, 0) lands 0.94 times axis 0 away from the anchor.
    return anchor() + local * drawScale;
}
