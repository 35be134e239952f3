#pragma once

// Pooled shape instances for the tests, and the scale and mirror steps that
// shape an instance's frame.

#include <memory>
#include <new>
#include <vector>

#include "core/ObjectPool.h"
#include "shapes/ShapeInstance.h"

namespace zarn::test {

struct ReleaseInstance {
    void operator()(ShapeInstance* s) const { s->release(); }
};
// A pooled instance that goes back to its pool at the end of the scope.
using InstancePtr = std::unique_ptr<ShapeInstance, ReleaseInstance>;

inline InstancePtr newInstance(Shape* source, bool follow = false)
{
    return InstancePtr(new (ObjectPool<ShapeInstance>::allocate()) ShapeInstance(source, follow));
}

// An instance step: a scale along an axis or a mirror along a direction.
struct InstanceStep {
    bool mirror;
    Point3D axis;
    float factor;
};

inline void applySteps(ShapeInstance& instance, const std::vector<InstanceStep>& steps)
{
    for (const InstanceStep& s : steps) {
        if (s.mirror)
            instance.mirrorAlongAxis(s.axis);
        else
            instance.scaleAlongAxis(s.axis, s.factor);
    }
}

} // namespace zarn::test
