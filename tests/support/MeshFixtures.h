#pragma once

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "core/Array.h"
#include "mesh/InnerShape.h"
#include "mesh/ShapeCore.h"

// Small named meshes for tests, and the edge lookup by its ends. Each
// builder adds to the mesh it is given (any ShapeCore-derived class:
// InnerShape, Shape ...) through its virtual add operations and ends with rebuildTopology(false), so edges, face lists,
// Border flags and indices are complete. Faces face outwards (closed and
// open solids) or towards +z (flat meshes); texture coordinates are 0.

namespace zarn::test {

// An Array holding the listed values in order.
template <class T>
Array<T> arrayOf(std::initializer_list<T> values)
{
    Array<T> a;
    for (const T& v : values)
        a.append(v);
    return a;
}

// An InnerShape from its pool, released back to it when the pointer goes.
struct ReleaseMesh {
    void operator()(InnerShape* m) const { m->release(); }
};
using MeshPtr = std::unique_ptr<InnerShape, ReleaseMesh>;
MeshPtr newMesh();
// A vertex from its pool at (x, y, z), in no mesh yet.
Vertex* newVertex(float x, float y, float z);

// The edge of the mesh joining a and b (either direction); null when none.
Edge* edgeJoining(const ShapeCore& mesh, const Vertex* a, const Vertex* b);
// The same for the vertices at indices a and b.
Edge* edgeJoining(const ShapeCore& mesh, int a, int b);

// Axis-aligned cube [-half, half]^3: 8 vertices, 12 edges, 6 quads.
// Vertex i sits at x = bit 0, y = bit 1, z = bit 2 of i (0 -> -half, 1 -> +half).
void buildCube(ShapeCore& mesh, float half = 1.0f);

// The index of grid vertex (i, j), column i and row j, in a grid of
// `columns` quads across: rows of columns + 1 vertices, one after another.
// Every grid fixture numbers its vertices this way.
inline int gridIndex(int columns, int i, int j) { return j * (columns + 1) + i; }

// Flat grid of columns x rows unit quads in z = 0, from (0, 0) to
// (columns, rows); vertex (i, j) is at index gridIndex(columns, i, j).
void buildGrid(ShapeCore& mesh, int columns, int rows);

// buildCube without its top (+z) face: 8 vertices, 12 edges, 5 quads, a rim
// of 4 border edges.
void buildOpenBox(ShapeCore& mesh, float half = 1.0f);

// Open cylinder of radius 1 around the z axis: `segments` quads around and
// `rings` quads high (unit height each); ring r's vertex s is at index
// r * segments + s, at angle 360 * s / segments degrees. Both ends are open.
void buildTube(ShapeCore& mesh, int segments, int rings);

// Closed torus around the y axis, ring radius 1 and tube radius 0.4:
// `around` quads around the ring, `tube` around the tube; vertex j of ring
// step i is at index i * tube + j. With 3 by 3 it is the smallest quad torus.
void buildTorus(ShapeCore& mesh, int around, int tube);

// The square [0, 4]^2 in z = 0 with a square hole [1, 3]^2 (hole contour
// clockwise seen from +z): one face, 8 vertices, 8 edges. Returns the face.
Face* buildFaceWithHole(ShapeCore& mesh);

// The same outline as one contour that runs in along a bridge from (0, 0) to
// (1, 1), around the hole and back: 10 corners, 8 vertices, 9 edges; the
// bridge edge lists the face twice. Returns the face.
Face* buildKeyholeFace(ShapeCore& mesh);

// One face in z = 0 through the outline's (x, y) points, with a hole per
// listed loop (hole corners are vertices of the mesh too, added after the
// outline's). Returns the face.
using FlatOutline = std::vector<std::pair<float, float>>;
Face* buildFlatFace(ShapeCore& mesh, const FlatOutline& outline, const std::vector<FlatOutline>& holes);

// A centre vertex (index 0, at the origin) with `valence` triangles around
// it in z = 0; rim vertex k (index k + 1) on the unit circle.
void buildFan(ShapeCore& mesh, int valence);

} // namespace zarn::test
