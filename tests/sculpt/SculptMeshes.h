#pragma once

// Small sculpting fixtures: pooled grids in the XZ plane facing +Y, at a
// chosen subdivision level, with mirror partners across x = 0 on request.

#include <memory>
#include <new>

#include "core/ObjectPool.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "shapes/Grid.h"
#include "shapes/Shape.h"

namespace sculpttest {

struct Release {
    void operator()(Shape* s) const { s->release(); }
};
using ShapePtr = std::unique_ptr<Shape, Release>;

// A sections x sections grid of the given size centred on the origin.
inline ShapePtr makeGrid(int sections, float size, int level = 0, bool symmetry = false)
{
    ShapePtr shape(new (ObjectPool<Shape>::allocate()) Grid(sections, sections, 0, size, size, 0.0f));
    if (symmetry) {
        shape->display |= DisplayFlags::Symmetry;
        shape->calculateSymmetry(nullptr, nullptr, nullptr, 2e-4f);
    }
    if (level > 0)
        shape->setSubdivisionLevel(level);
    if (symmetry)
        shape->syncSymmetryToLevels();
    return shape;
}

} // namespace sculpttest
