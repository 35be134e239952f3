#pragma once

// Small meshes with non-manifold places, as vertex positions and vertex-index
// cycles, for the subdivision tests and for the benchmark that compares the
// levels with OpenSubdiv's on the same meshes.
//
// Three of them are transcribed from OpenSubdiv's regression shapes
// (regression/shapes/catmark_nonman_edges.h, catmark_val2_back2back.h and
// catmark_val2_nonman.h; Copyright 2019 DreamWorks Animation LLC and 2022
// Pixar, Apache License 2.0 with the OpenSubdiv modification, see
// http://www.apache.org/licenses/LICENSE-2.0). Their OBJ vertex numbers start
// at 1 within each piece here; UVs and tags are left out.

#include <vector>

#include "mesh/Vertex.h"
#include "tests/support/shapes/ShapeBuilders.h"

namespace zarn::test {

struct IndexedMesh {
    const char* name;
    std::vector<Point3D> positions;
    std::vector<std::vector<int>> faces; // 0-based vertex indices
};

namespace detail {

// Appends a piece given with 1-based OBJ numbers local to it.
inline void appendPiece(IndexedMesh& mesh, const std::vector<Point3D>& positions,
                        const std::vector<std::vector<int>>& faces)
{
    const int first = int(mesh.positions.size());
    mesh.positions.insert(mesh.positions.end(), positions.begin(), positions.end());
    for (const std::vector<int>& f : faces) {
        std::vector<int> cycle;
        for (int v : f)
            cycle.push_back(first + v - 1);
        mesh.faces.push_back(cycle);
    }
}

} // namespace detail

// catmark_nonman_edges, pieces 1, 2, 8 and 9 of its nine (the others hold
// faces that pass a vertex twice in a row, an edge from a vertex to itself,
// which a Zarn mesh does not hold): a sheet with two fins along a diagonal
// (a chain of edges with three faces), a grid with a triangle standing on an
// inner edge, a grid whose middle face runs the other way (four edges whose
// two faces run along them the same way), and a tube whose two halves are
// wound against each other.
inline IndexedMesh nonManifoldEdges()
{
    IndexedMesh m{"non-manifold edges", {}, {}};
    detail::appendPiece(
        m, {{-1.25f, 0.00f, 1.58f},  {-1.42f, 0.00f, 1.42f},  {-1.08f, 0.00f, 1.42f},  {-1.58f, 0.00f, 1.25f},
            {-0.92f, 0.00f, 1.25f},  {-1.75f, 0.00f, 1.08f},  {-0.75f, 0.00f, 1.08f},  {-1.58f, 0.00f, 0.92f},
            {-1.42f, 0.00f, 1.08f},  {-1.25f, 0.00f, 1.25f},  {-1.08f, 0.00f, 1.08f},  {-0.92f, 0.00f, 0.92f},
            {-1.58f, 0.17f, 0.92f},  {-1.42f, 0.17f, 1.08f},  {-1.25f, 0.17f, 1.25f},  {-1.08f, 0.17f, 1.08f},
            {-0.92f, 0.17f, 0.92f},  {-1.58f, -0.17f, 0.92f}, {-1.42f, -0.17f, 1.08f}, {-1.25f, -0.17f, 1.25f},
            {-1.08f, -0.17f, 1.08f}, {-0.92f, -0.17f, 0.92f}},
        {{1, 2, 10, 3},
         {2, 4, 9, 10},
         {4, 6, 8, 9},
         {5, 3, 10, 11},
         {7, 5, 11, 12},
         {8, 9, 14, 13},
         {9, 10, 15, 14},
         {10, 11, 16, 15},
         {11, 12, 17, 16},
         {9, 8, 18, 19},
         {10, 9, 19, 20},
         {11, 10, 20, 21},
         {12, 11, 21, 22}});
    detail::appendPiece(m,
                        {{-0.50f, 0.00f, 0.75f},
                         {-0.17f, 0.00f, 0.75f},
                         {0.17f, 0.00f, 0.75f},
                         {0.50f, 0.00f, 0.75f},
                         {0.50f, 0.00f, 1.08f},
                         {0.50f, 0.00f, 1.42f},
                         {0.50f, 0.00f, 1.75f},
                         {0.17f, 0.00f, 1.75f},
                         {-0.17f, 0.00f, 1.75f},
                         {-0.50f, 0.00f, 1.75f},
                         {-0.50f, 0.00f, 1.42f},
                         {-0.50f, 0.00f, 1.08f},
                         {-0.17f, -0.30f, 1.08f},
                         {0.17f, -0.30f, 1.08f},
                         {0.17f, -0.30f, 1.42f},
                         {-0.17f, -0.30f, 1.42f},
                         {0.00f, -0.60f, 1.25f}},
                        {{1, 2, 13, 12},
                         {2, 3, 14, 13},
                         {3, 4, 5, 14},
                         {14, 5, 6, 15},
                         {15, 6, 7, 8},
                         {16, 15, 8, 9},
                         {11, 16, 9, 10},
                         {12, 13, 16, 11},
                         {13, 14, 15, 16},
                         {13, 14, 17}});
    detail::appendPiece(m,
                        {{-0.50f, 0.00f, -1.75f},
                         {-0.17f, 0.00f, -1.75f},
                         {0.17f, 0.00f, -1.75f},
                         {0.50f, 0.00f, -1.75f},
                         {0.50f, 0.00f, -1.42f},
                         {0.50f, 0.00f, -1.08f},
                         {0.50f, 0.00f, -0.75f},
                         {0.17f, 0.00f, -0.75f},
                         {-0.17f, 0.00f, -0.75f},
                         {-0.50f, 0.00f, -0.75f},
                         {-0.50f, 0.00f, -1.08f},
                         {-0.50f, 0.00f, -1.42f},
                         {-0.17f, -0.30f, -1.42f},
                         {0.17f, -0.30f, -1.42f},
                         {0.17f, -0.30f, -1.08f},
                         {-0.17f, -0.30f, -1.08f}},
                        {{1, 2, 13, 12},
                         {2, 3, 14, 13},
                         {3, 4, 5, 14},
                         {14, 5, 6, 15},
                         {15, 6, 7, 8},
                         {16, 15, 8, 9},
                         {11, 16, 9, 10},
                         {12, 13, 16, 11},
                         {16, 15, 14, 13}});
    detail::appendPiece(m,
                        {{1.2500f, -0.5000f, -1.45f},
                         {1.6035f, -0.3535f, -1.45f},
                         {1.7500f, 0.0000f, -1.45f},
                         {1.6035f, 0.3535f, -1.45f},
                         {1.2500f, 0.5000f, -1.45f},
                         {0.8965f, 0.3535f, -1.45f},
                         {0.7500f, 0.0000f, -1.45f},
                         {0.8965f, -0.3535f, -1.45f},
                         {1.2500f, -0.5000f, -1.05f},
                         {1.6035f, -0.3535f, -1.05f},
                         {1.7500f, 0.0000f, -1.05f},
                         {1.6035f, 0.3535f, -1.05f},
                         {1.2500f, 0.5000f, -1.05f},
                         {0.8965f, 0.3535f, -1.05f},
                         {0.7500f, 0.0000f, -1.05f},
                         {0.8965f, -0.3535f, -1.05f}},
                        {{1, 9, 10, 2},
                         {2, 10, 11, 3},
                         {3, 11, 12, 4},
                         {4, 12, 13, 5},
                         {5, 6, 14, 13},
                         {6, 7, 15, 14},
                         {7, 8, 16, 15},
                         {8, 1, 9, 16}});
    return m;
}

// catmark_val2_back2back: a triangle, a quad, a pentagon and a hexagon, each
// with a second face through the same corners the other way round.
inline IndexedMesh valenceTwoBackToBack()
{
    IndexedMesh m{"valence-2 faces back to back", {}, {}};
    detail::appendPiece(m, {{-0.90f, 0, 0.10f}, {-0.10f, 0, 0.10f}, {-0.50f, 0, 0.90f}}, {{1, 2, 3}, {3, 2, 1}});
    detail::appendPiece(m, {{0.10f, 0, 0.10f}, {0.90f, 0, 0.10f}, {0.90f, 0, 0.90f}, {0.10f, 0, 0.90f}},
                        {{1, 2, 3, 4}, {4, 3, 2, 1}});
    detail::appendPiece(
        m, {{-0.70f, 0, -0.90f}, {-0.30f, 0, -0.90f}, {-0.10f, 0, -0.50f}, {-0.50f, 0, -0.10f}, {-0.90f, 0, -0.50f}},
        {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}});
    detail::appendPiece(m,
                        {{0.30f, 0, -0.90f},
                         {0.70f, 0, -0.90f},
                         {0.90f, 0, -0.50f},
                         {0.70f, 0, -0.10f},
                         {0.30f, 0, -0.10f},
                         {0.10f, 0, -0.50f}},
                        {{1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}});
    return m;
}

// catmark_val2_nonman (its unused vertex 12 left out): pairs of faces back to
// back with further faces hanging off an edge of the pair, or off a corner.
inline IndexedMesh valenceTwoNonManifold()
{
    IndexedMesh m{"valence-2 non-manifold vertices", {}, {}};
    detail::appendPiece(m,
                        {{-0.70f, 0, 0.30f},
                         {-0.30f, 0, 0.30f},
                         {-0.30f, 0, 0.70f},
                         {-0.70f, 0, 0.70f},
                         {-0.70f, 0.2f, 0.10f},
                         {-0.30f, 0.2f, 0.10f},
                         {-0.70f, -0.2f, 0.10f},
                         {-0.30f, -0.2f, 0.10f}},
                        {{1, 2, 3, 4}, {4, 3, 2, 1}, {1, 2, 6, 5}, {2, 1, 7, 8}});
    detail::appendPiece(m,
                        {{0.30f, 0, 0.30f},
                         {0.70f, 0, 0.30f},
                         {0.50f, 0, 0.70f},
                         {0.30f, 0.2f, 0.10f},
                         {0.70f, 0.2f, 0.10f},
                         {0.30f, -0.2f, 0.10f},
                         {0.70f, -0.2f, 0.10f}},
                        {{1, 2, 3}, {3, 2, 1}, {1, 2, 5, 4}, {2, 1, 6, 7}});
    detail::appendPiece(m,
                        {{-0.70f, 0, -0.70f},
                         {-0.30f, 0, -0.70f},
                         {-0.30f, 0, -0.30f},
                         {-0.70f, 0, -0.30f},
                         {-0.70f, -0.2f, -0.90f},
                         {-0.30f, -0.2f, -0.90f}},
                        {{1, 2, 3, 4}, {4, 3, 2, 1}, {5, 6, 1}});
    detail::appendPiece(m,
                        {{0.30f, 0, -0.70f},
                         {0.70f, 0, -0.70f},
                         {0.70f, 0, -0.30f},
                         {0.30f, 0, -0.30f},
                         {0.30f, -0.2f, -0.90f},
                         {0.70f, -0.2f, -0.90f}},
                        {{1, 2, 3, 4}, {4, 3, 2, 1}, {5, 6, 1}, {5, 6, 2}});
    return m;
}

// The cube of makeCubeWithFin: a quad standing on the cube edge (6, 7), whose
// edge thus has three faces.
inline IndexedMesh cubeWithFin()
{
    IndexedMesh m{"cube with a fin", {}, {}};
    for (int i = 0; i < 8; ++i)
        m.positions.push_back(Point3D(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f));
    m.positions.push_back(Point3D(1, 3, 1));
    m.positions.push_back(Point3D(-1, 3, 1));
    m.faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {6, 7, 8, 9}};
    return m;
}

// The cube of cubeWithFin without its fin, its face on z = -1 running from
// the corner (-1, 1, -1) out to a tip and back: through that vertex twice.
inline IndexedMesh cubeWithSpike()
{
    IndexedMesh m = cubeWithFin();
    m.name = "cube with a spike on a face";
    m.faces.pop_back();
    m.positions.pop_back();
    m.positions.back() = Point3D(-0.5f, 0.5f, -2.5f);
    m.faces[0] = {0, 2, 8, 2, 3, 1};
    return m;
}

// The four meshes above, the three regression shapes first.
inline std::vector<IndexedMesh> nonManifoldShapes()
{
    return {nonManifoldEdges(), valenceTwoBackToBack(), valenceTwoNonManifold(), cubeWithFin()};
}

// The mesh in a new shape: its vertices in order, its faces in order, an edge
// for each vertex pair whatever the direction of the faces along it.
inline ShapePtr buildShape(const IndexedMesh& mesh)
{
    ShapePtr shape = newShape();
    MeshBuilder b(*shape);
    for (const Point3D& p : mesh.positions)
        b.vertex(p.x, p.y, p.z);
    for (const std::vector<int>& f : mesh.faces)
        b.face(f);
    b.finish();
    return shape;
}

} // namespace zarn::test
