#pragma once

#include "scene/tools/Manipulator.h"

// The one reference frame of the snapping manipulator: a ball at the origin
// of a world-axis frame, drawn at the start of a snapping drag and never
// active. It has no pick shape, no kind and no drag. It owns its TransformSet.
class ReferenceManipulator : public Manipulator
{
public:
    // Takes ownership of set.
    explicit ReferenceManipulator(TransformSet* set);
    ~ReferenceManipulator() override;

    // An octahedron ball of radius 0.08 in "Manipulator Center".
    void drawHandles() override;
};

// Made before main: a ReferenceManipulator owning a TransformSet with the
// world axes and the pivot at the origin. Never freed.
extern ReferenceManipulator* referenceManipulator;
