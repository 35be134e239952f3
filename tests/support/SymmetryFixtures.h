#pragma once

#include <initializer_list>

#include <gtest/gtest.h>

#include "mesh/InnerShape.h"
#include "mesh/ShapeCore.h"

// Meshes that are mirror-symmetric about the plane x = 0, for the symmetry
// tests. Like the other fixtures, each builder adds to the given mesh through
// its virtual add operations, ends with rebuildTopology(false) and gives
// every face an outward normal (computed).

namespace zarn::test {

// The box [-1, 1] x [-0.5, 0.5]^2 cut at x = 0 into two cells: 12 vertices
// (4 on the plane), 20 edges, 10 quads. Vertex 4 xi + 2 yi + zi sits at
// x = -1, 0, 1 for xi = 0, 1, 2 and y, z = -0.5, 0.5 for yi, zi = 0, 1.
void buildCutBar(ShapeCore& mesh);

// Two unit cubes, [1, 2] x [-0.5, 0.5]^2 and its mirror image [-2, -1] x
// [-0.5, 0.5]^2: no vertex on the plane, no face across it. Vertices 0-7
// belong to the cube at positive x, 8-15 to the other.
void buildSeparateHalves(ShapeCore& mesh);

// A face through the listed vertex positions (in mesh.vertices), wound so
// that its normal points away from `inside`.
Face* addFaceFacingAway(ShapeCore& mesh, std::initializer_list<int> corners, const Point3D& inside);

// Whether every vertex and face of the mesh has a partner that partners it
// back and sits at its reflection across mesh.mirrorPlane (for a face: at its
// reflected centroid), within tolerance; and whether exactly the vertices
// that are their own partners carry OnMirrorPlane.
::testing::AssertionResult checkMirrorPartners(const InnerShape& mesh, float tolerance = 1e-4f);

} // namespace zarn::test
