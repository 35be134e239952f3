#pragma once

#include <gtest/gtest.h>

class Shape;

namespace zarn::test {

// Checks the subdivision levels of a shape against its base mesh:
// - every level record's maps have one entry per base element, entry i
//   naming base element i;
// - the children of base face i are cornerCount * 4^(L-1) consecutive quads,
//   the runs following one another in base face order; the 2^L children of
//   base edge k start at edge k * 2^L and run as a chain from the level vertex
//   of the edge's first vertex to that of its second;
// - every corner edge joins its corner's vertex to the next corner's and
//   lists the face; indices equal array positions;
// - every level vertex has a stencil whose weights, face-point entries
//   expanded, sum to 1 (within 1e-5).
::testing::AssertionResult checkLevels(const Shape& shape);

} // namespace zarn::test
