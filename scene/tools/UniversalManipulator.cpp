/*
 * Puts the move, rotate and scale manipulators behind one range of handle codes. A press stores
 * the code under the pointer in activeCode; target() turns it into a sub-manipulator and that
 * one's own handle number, and drags and cancelDrag() repeat the same lookup. activeCode must
 * therefore hold its value from the press until the drag ends.
 */
#include "scene/tools/Manipulators.h"
#include "shapes/TransformSet.h"

Manipulator* UniversalManipulator::target(int32_t code, int32_t& handle)
{
    if (code >= 0 && code <= 3) {
        handle = code;
        return &move;
    }
    // The codes form blocks, and subtracting the start of a block gives the sub-manipulator's
    // handle: kFirstLever + 1 is handle 1 of rotate.
    if (code >= kFirstLever && code < kFirstEndCube) {
        handle = code - kFirstLever;
        return &rotate;
    }
    if (code >= kFirstEndCube && code < kCentreCube) {
        handle = code - kFirstEndCube;
        return &scale;
    }
    if (code == kCentreCube) {
        handle = ManipulatorHandle::Free;
        return &scale;
    }
    if (code == kRing) {
        handle = ManipulatorHandle::ScreenRing;
        return &rotate;
    }
    handle = ManipulatorHandle::None;
    return nullptr;
}

bool UniversalManipulator::mousePress(int, int, int, int, int, Viewport*)
{
    const int32_t code = currentHandle();
    activeCode = code;
    int32_t handle = ManipulatorHandle::None;
    Manipulator* sub = target(code, handle);
    if (!sub) {
        active = false;
        return false;
    }
    active = true;
    sub->activateHandle(handle);
    return true;
}

bool UniversalManipulator::mouseDrag(int x, int y, Viewport* viewport)
{
    int32_t handle = ManipulatorHandle::None;
    Manipulator* sub = target(activeCode, handle);
    if (!sub)
        return false;
    const bool handled = sub->mouseDrag(x, y, viewport);
    // The drag raises the flag on the sub-manipulator, so it is copied up to this one.
    needsRedrawFlag = sub->needsRedrawFlag;
    return handled;
}

bool UniversalManipulator::mouseRelease(int x, int y, Viewport* viewport)
{
    active = false;
    bool handled = false;
    // Codes 0 to 3 belong to move, whose own release runs; otherwise the bounds are refreshed
    // here.
    if (activeCode >= 0 && activeCode <= 3)
        handled = move.mouseRelease(x, y, viewport);
    else
        updateBounds();
    activeCode = ManipulatorHandle::None;
    return handled;
}

void UniversalManipulator::constrainToScreen()
{
    activeCode = ManipulatorHandle::Free;
    move.activateHandle(ManipulatorHandle::Free);
    active = true;
}

Point3D UniversalManipulator::snapAxis()
{
    return activeCode >= 0 && activeCode <= 2 ? axisVector(activeCode) : Point3D();
}

void UniversalManipulator::activateHandle(int32_t handle)
{
    // the plane constraints have no handle here
    if (handle < 0 || handle > 3)
        return;
    move.activateHandle(handle);
    activeCode = handle;
    active = true;
}

void UniversalManipulator::cancelDrag()
{
    int32_t handle = ManipulatorHandle::None;
    // The lookup needs activeCode, so it is reset only after the sub-manipulator has cancelled.
    if (Manipulator* sub = active ? target(activeCode, handle) : nullptr)
        sub->cancelDrag();
    active = false;
    activeCode = ManipulatorHandle::None;
}
