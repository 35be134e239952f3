#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "shapes/SubdivisionLevels.h"

class Face;
class Shape;

namespace zarn::test {

// Checks the subdivision levels of a shape against its base mesh:
// - every level record's maps have one entry per base element, entry i
//   naming base element i;
// - the children of each base face are a run of cornerCount * 4^(L-1)
//   consecutive quads (cornerCount: the face's corners, or for a face with
//   holes the corners of its cells, the same on every level), and the runs cover the level's faces without overlap;
//   the children of each base edge are 2^L consecutive edges running as a
//   chain from the level vertex of its first vertex to that of its second,
//   and they alone carry kBaseEdgeChild;
// - the record's count of creased edges is that of its mesh;
// - every corner edge joins its corner's vertex to the next corner's and
//   lists the face; indices equal array positions;
// - every level vertex has a stencil whose weights, face-point entries
//   expanded, sum to 1 (within 1e-5).
::testing::AssertionResult checkLevels(const Shape& shape);

// Compares the displayed level meshes of two shapes whose bases have the same
// faces in the same order, child run by child run and corner by corner (the
// element order of the level meshes may differ): vertex positions, and vertex
// normals when asked, within the tolerance (for positions, scaled with the
// larger coordinate past 1).
::testing::AssertionResult sameLevelSurface(const Shape& a, const Shape& b, float tolerance, bool normals = false);

// Per base face, the positions of the vertices under it on levels 1 to the
// shown one, sorted (the level arrays' order follows how they were built).
std::vector<std::vector<float>> positionsUnderFaces(Shape& shape);
// Whether two results of positionsUnderFaces agree within 1e-5.
::testing::AssertionResult samePositions(const std::vector<std::vector<float>>& a,
                                         const std::vector<std::vector<float>>& b);
// The division a face with holes keeps: u, v and w of each corner of its
// first hole's holes.
std::vector<float> keptDivision(const Face& face);

// Level elements of the shown levels carry the hidden bit of the base
// element they continue (fatal failures on the first that does not).
void expectHiddenFlagsFollowTheBase(Shape& shape);

// Turns the partial level rebuild on or off for as long as it lives.
struct PartialSwitch {
    bool was = SubdivisionLevels::partialRebuildEnabled;
    explicit PartialSwitch(bool on) { SubdivisionLevels::partialRebuildEnabled = on; }
    ~PartialSwitch() { SubdivisionLevels::partialRebuildEnabled = was; }
};

} // namespace zarn::test
