#pragma once

// The closed quad mesh of the benchmarks: the cube [-1, 1]^3 divided
// n x n on each side and bulged halfway to the unit sphere (6 n^2 quads),
// built by the shared test builder.

#include "tests/support/shapes/ShapeBuilders.h"

namespace zarn::bench {

// A new pooled shape holding the mesh; the caller releases it.
inline Shape* buildCubeSphere(int n)
{
    Shape* shape = zarn::test::newShape().release();
    zarn::test::buildCubeSphere(*shape, n, 0.5f);
    return shape;
}

} // namespace zarn::bench
