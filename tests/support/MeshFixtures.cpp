/*
 * Builds small meshes by appending vertices, then faces as loops over them, and calls
 * rebuildTopology(false) last, once all faces and holes are in place. The grid, tube, torus, fan
 * and hole builders note the vertex count they start from and add it to their indices, so they can
 * extend a mesh that already has vertices. The cube and the open box count from 0 and need a mesh
 * without vertices. buildFlatFace works with the vertex pointers that addVertex returns instead of
 * indices.
 */
#include "tests/support/MeshFixtures.h"

#include <cmath>
#include <new>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"

namespace zarn::test {

namespace {

void addFaceByIndices(ShapeCore& mesh, std::initializer_list<int> indices) { mesh.addFace(arrayOf<int>(indices)); }

// The face lists in addCubeSides and buildCube rely on this numbering: i = 5 is binary 101 and
// gives (half, -half, half).
void addCubeVertices(ShapeCore& mesh, float half)
{
    for (int i = 0; i < 8; ++i)
        mesh.addVertex((i & 1) ? half : -half, (i & 2) ? half : -half, (i & 4) ? half : -half);
}

// Loops run counter-clockwise seen from outside: {0, 2, 3, 1} goes along +y, then +x, and the
// cross product of those steps is -z. The top is left out so that buildOpenBox can share the list.
void addCubeSides(ShapeCore& mesh)
{
    addFaceByIndices(mesh, {0, 2, 3, 1}); // -z
    addFaceByIndices(mesh, {0, 1, 5, 4}); // -y
    addFaceByIndices(mesh, {2, 6, 7, 3}); // +y
    addFaceByIndices(mesh, {0, 4, 6, 2}); // -x
    addFaceByIndices(mesh, {1, 3, 7, 5}); // +x
}

// The outer square [0, 4]^2 and the hole square [1, 3]^2 of the hole
// fixtures: vertices 0..3 outer counter-clockwise, 4..7 hole clockwise.
void addHoleOutlineVertices(ShapeCore& mesh)
{
    mesh.addVertex(0, 0, 0);
    mesh.addVertex(4, 0, 0);
    mesh.addVertex(4, 4, 0);
    mesh.addVertex(0, 4, 0);
    mesh.addVertex(1, 1, 0);
    mesh.addVertex(1, 3, 0);
    mesh.addVertex(3, 3, 0);
    mesh.addVertex(3, 1, 0);
}

} // namespace

// The object is constructed in pool storage, so it has to go back through release(), as
// ReleaseMesh does, and not through delete.
MeshPtr newMesh() { return MeshPtr(new (ObjectPool<InnerShape>::allocate()) InnerShape()); }

Vertex* newVertex(float x, float y, float z) { return new (ObjectPool<Vertex>::allocate()) Vertex(x, y, z); }

// Scans the edge array from the front, so the cost grows with the edge count and the first match
// wins.
Edge* edgeJoining(const ShapeCore& mesh, const Vertex* a, const Vertex* b)
{
    for (int i = 0; i < mesh.edges.count; ++i) {
        Edge* e = mesh.edges[i];
        if ((e->start == a && e->end == b) || (e->start == b && e->end == a))
            return e;
    }
    return nullptr;
}

// The indices are used unchecked: both must be below mesh.vertices.count.
Edge* edgeJoining(const ShapeCore& mesh, int a, int b) { return edgeJoining(mesh, mesh.vertices[a], mesh.vertices[b]); }

void buildCube(ShapeCore& mesh, float half)
{
    addCubeVertices(mesh, half);
    addCubeSides(mesh);
    addFaceByIndices(mesh, {4, 5, 7, 6}); // +z
    mesh.rebuildTopology(false);
}

void buildOpenBox(ShapeCore& mesh, float half)
{
    addCubeVertices(mesh, half);
    addCubeSides(mesh);
    mesh.rebuildTopology(false);
}

void buildGrid(ShapeCore& mesh, int columns, int rows)
{
    const int base = mesh.vertices.count;
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= columns; ++i)
            mesh.addVertex(float(i), float(j), 0.0f);
    }
    // In a grid 2 columns wide, quad (0, 0) gets offsets {0, 1, 4, 3}: right, up, then back left,
    // which is counter-clockwise seen from +z.
    auto at = [&](int i, int j) { return base + gridIndex(columns, i, j); };
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i)
            addFaceByIndices(mesh, {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
    }
    mesh.rebuildTopology(false);
}

void buildTube(ShapeCore& mesh, int segments, int rings)
{
    const int base = mesh.vertices.count;
    for (int r = 0; r <= rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const double angle = 2.0 * M_PI * s / segments;
            mesh.addVertex(float(std::cos(angle)), float(std::sin(angle)), float(r));
        }
    }
    // The wrap joins the last quad of a ring to its first vertex: with 4 segments, s + 1 = 4
    // becomes 0. r needs no wrap, because the vertex loop lays down rings + 1 rows.
    auto at = [&](int r, int s) { return base + r * segments + (s % segments); };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s)
            addFaceByIndices(mesh, {at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r + 1, s)});
    }
    mesh.rebuildTopology(false);
}

void buildTorus(ShapeCore& mesh, int around, int tube)
{
    const int base = mesh.vertices.count;
    const double turn = 6.283185307179586;
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < tube; ++j) {
            // Ring steps sit half a step off angle 0: with around = 4 they fall at 45, 135, 225
            // and 315 degrees.
            const double a = turn * (i + 0.5) / around;
            const double b = turn * j / tube;
            const double r = 1.0 + 0.4 * std::cos(b);
            mesh.addVertex(float(r * std::cos(a)), float(0.4 * std::sin(b)), float(r * std::sin(a)));
        }
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < tube; ++j) {
            // Both directions wrap, which closes the surface without duplicate vertices. With 3 by
            // 3, the quad at i = 2, j = 2 has offsets {8, 2, 0, 6}.
            const int i1 = (i + 1) % around;
            const int j1 = (j + 1) % tube;
            addFaceByIndices(mesh,
                             {base + i * tube + j, base + i1 * tube + j, base + i1 * tube + j1, base + i * tube + j1});
        }
    mesh.rebuildTopology(false);
}

Face* buildFaceWithHole(ShapeCore& mesh)
{
    const int base = mesh.vertices.count;
    addHoleOutlineVertices(mesh);
    Face* face = mesh.addFace(arrayOf<int>({base, base + 1, base + 2, base + 3}));
    // Hole corners are given just a vertex; the hole must be on the face before rebuildTopology
    // runs, as that completes the edges.
    Face hole;
    for (int i = 4; i < 8; ++i) {
        FaceCorner corner;
        corner.vertex = mesh.vertices[base + i];
        hole.corners.append(corner);
    }
    face->holes.append(hole);
    mesh.rebuildTopology(false);
    return face;
}

Face* buildKeyholeFace(ShapeCore& mesh)
{
    const int b = mesh.vertices.count;
    addHoleOutlineVertices(mesh);
    // The bridge is run from b to b + 4 in the middle of the list, and back by the closing step
    // from the last corner to the first. That is why b and b + 4 each appear twice.
    Face* face = mesh.addFace(arrayOf<int>({b, b + 1, b + 2, b + 3, b, b + 4, b + 5, b + 6, b + 7, b + 4}));
    mesh.rebuildTopology(false);
    return face;
}

Face* buildFlatFace(ShapeCore& mesh, const FlatOutline& outline, const std::vector<FlatOutline>& holes)
{
    Array<Vertex*> outer;
    for (const auto& p : outline)
        outer.append(mesh.addVertex(p.first, p.second, 0));
    Face* face = mesh.addFace(outer);
    for (const FlatOutline& holePoints : holes) {
        Face hole;
        for (const auto& p : holePoints) {
            FaceCorner c;
            c.vertex = mesh.addVertex(p.first, p.second, 0);
            hole.corners.append(c);
        }
        face->holes.append(hole);
    }
    mesh.rebuildTopology(false);
    return face;
}

void buildFan(ShapeCore& mesh, int valence)
{
    const int base = mesh.vertices.count;
    mesh.addVertex(0, 0, 0);
    for (int k = 0; k < valence; ++k) {
        const double angle = 2.0 * M_PI * k / valence;
        mesh.addVertex(float(std::cos(angle)), float(std::sin(angle)), 0.0f);
    }
    // The modulo closes the fan: with valence 4, k = 3 gives offsets {0, 4, 1}.
    for (int k = 0; k < valence; ++k)
        addFaceByIndices(mesh, {base, base + 1 + k, base + 1 + (k + 1) % valence});
    mesh.rebuildTopology(false);
}

} // namespace zarn::test
