#pragma once

// Small sculpting fixtures: the grid of makeGrid in the plane z = 0 facing
// +z, scaled and centred on the origin, at a chosen subdivision level, with
// mirror partners across x = 0 on request.

#include <new>

#include "core/ObjectPool.h"
#include "mesh/Vertex.h"
#include "shapes/Grid.h"
#include "shapes/Shape.h"
#include "tests/support/shapes/ShapeBuilders.h"

namespace sculpttest {

using zarn::test::ShapePtr;

// A sections x sections grid of the given size centred on the origin.
inline ShapePtr makeGrid(int sections, float size, int level = 0, bool symmetry = false)
{
    ShapePtr shape = zarn::test::makeGrid(sections, sections);
    const float step = size / float(sections);
    for (int32_t i = 0; i < shape->vertices.count; ++i) {
        Vertex* v = shape->vertices[i];
        v->x = v->x * step - 0.5f * size;
        v->y = v->y * step - 0.5f * size;
    }
    shape->recompute(true, false, -1);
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

// The Grid primitive of the same size: in the plane y = 0 facing +y.
inline ShapePtr makePrimitiveGrid(int sections, float size)
{
    return ShapePtr(new (ObjectPool<Shape>::allocate()) Grid(sections, sections, 0, size, size, 0.0f));
}

} // namespace sculpttest
