#pragma once

#include <cstdint>

#include "mesh/Geometry.h"

class TransformSet;

// The one reference frame of the snapping manipulator: a frame at the origin
// along the world axes, drawn at the start of a snapping drag and never active.
// It owns its TransformSet.
//
// The manipulator family is not here yet; this class carries the fields and
// answers its Tool and Manipulator bases will give it (the Tool's set and
// redraw and update flags, the Manipulator's frame scale, anchor and
// highlighted handle) so that the start-up objects exist with their real state.
class ReferenceManipulator {
public:
    TransformSet* transformSet;    // owned by the reference manipulator
    bool needsRedraw = false;
    bool needsUpdate = false;
    float drawScale = 0.0f;
    bool useOwnAnchor = false;
    Point3D ownAnchor;
    int32_t highlightedHandle = -1; // no handle under the pointer

    // Takes ownership of set.
    explicit ReferenceManipulator(TransformSet* set);
    ReferenceManipulator(const ReferenceManipulator&) = delete;
    ReferenceManipulator& operator=(const ReferenceManipulator&) = delete;
    virtual ~ReferenceManipulator();

    // The reference frame has no drag handle and no manipulator kind.
    virtual void activateHandle(int32_t) {}
    virtual int kind() const { return -1; }
    virtual bool isDragging() const { return false; }
};

// Made before main: a ReferenceManipulator owning a TransformSet with the
// world axes and the pivot at the origin. Never freed.
extern ReferenceManipulator* referenceManipulator;
