#pragma once

#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "core/Array.h"
#include "mesh/InnerShape.h"
#include "mesh/ShapeCore.h"
#include "tests/support/MeshFixtures.h"

// Checks and lookups shared by the mesh and shape tests.

namespace zarn::test {

// V - E + F of the mesh's arrays (2 for a closed surface of genus 0 whose
// faces have no holes).
int eulerCharacteristic(const ShapeCore& mesh);

// Every edge listed by exactly two distinct faces is run in opposite
// directions by the loops (contour or hole) of those faces that hold it.
::testing::AssertionResult checkOrientation(const ShapeCore& mesh);

// Every edge lists exactly two faces.
::testing::AssertionResult checkClosed(const ShapeCore& mesh);

// Every loop of every face (contour and holes) has three corners or more,
// and each face runs along each of its edges once: a level build cannot
// refine a loop that runs out along an edge and back, or passes an edge
// twice. The failure names the first face that does not.
::testing::AssertionResult checkLoops(const ShapeCore& mesh);

// Volume enclosed by the face contours (fans from each face's first
// corner, holes ignored): positive when a closed mesh faces outwards.
double signedVolume(const ShapeCore& mesh);

// Unit normal of a face's contour, recomputed from its corners.
Point3D contourNormal(Face* face);
// The first vertex of the mesh at exactly (x, y, z); null when none.
Vertex* vertexAt(const ShapeCore& mesh, float x, float y, float z);
// The mesh's vertices or faces at the listed indices, in the listed order.
Array<Vertex*> verticesAt(const ShapeCore& mesh, std::initializer_list<int> indices);
Array<Face*> facesAt(const ShapeCore& mesh, std::initializer_list<int> indices);
// The first face of the mesh whose contour holds exactly the listed
// vertices (in any order); null when none.
Face* faceThrough(const ShapeCore& mesh, std::initializer_list<const Vertex*> corners);

// The vertices of a face's contour corners, in order.
std::vector<Vertex*> contour(const Face* face);
// Whether the loop holds the expected vertices in the same cyclic order,
// read from some start.
bool sameCycle(const std::vector<Vertex*>& loop, const std::vector<Vertex*>& expected);

// p and q agree within the tolerance on every axis.
void expectPoint(const Point3D& p, const Point3D& q, double tolerance);
// Whether p lies within eps of (x, y, z) on every axis; the failure names both.
::testing::AssertionResult pointNear(const Point3D& p, float x, float y, float z, float eps);
::testing::AssertionResult pointNear(const Point3D& p, const Point3D& q, float eps);
// As above for a vertex; a null vertex fails.
::testing::AssertionResult pointNear(const Vertex* v, float x, float y, float z, float eps);

// Whether the mesh's corner normals are, within eps, those a whole build
// gives it (none when they are empty); the failure names the first face and
// corner that differ. The mesh keeps the normals it had.
::testing::AssertionResult cornerNormalsAsWholeBuild(InnerShape& mesh, float eps);

// The two meshes have as many vertices, each at its counterpart's position
// within the tolerance on every axis.
void expectSamePositions(const ShapeCore& a, const ShapeCore& b, double tolerance = 1e-5);

// A copy of what a mesh is made of: the element pointers in array order,
// vertex positions, edge ends and face lists, every corner of every loop
// (vertex, edge, texture coordinates), and the flags of every element.
class MeshSnapshot
{
public:
    // Flags in ignoredFlags are left out of the record and the comparison.
    explicit MeshSnapshot(const ShapeCore& mesh, int ignoredFlags = 0);
    // Whether the mesh is made of the same elements as when taken; the
    // message names the first difference.
    ::testing::AssertionResult matches(const ShapeCore& mesh) const;

private:
    struct CornerRecord {
        const void* vertex;
        const void* edge;
        float u, v, w;
    };
    Array<const void*> vertices;
    Array<const void*> edges;
    Array<const void*> faces;
    Array<float> positions;
    Array<const void*> edgeLinks; // per edge: start, end, then its faces
    Array<int> edgeFaceCounts;
    Array<CornerRecord> corners; // per face: contour, then holes
    Array<int> loopSizes;
    Array<int> flags;
    int ignoredFlags;
};

} // namespace zarn::test
