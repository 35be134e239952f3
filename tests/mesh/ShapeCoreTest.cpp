/*
 * Builds small meshes by hand and checks what ShapeCore's add, numbering and release operations
 * leave in the element arrays. Faces may be given as indices or as vertex pointers, and adding one
 * finds or creates an edge for each side, so most checks compare edge counts, edge directions and
 * face lists after a known order of adds. Array positions matter, because new elements are
 * expected at the end in the order they were made. The later tests turn to the elements' pool
 * state, which must outlive clearing the arrays and return to its starting counts after a release.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/ObjectPool.h"
#include "mesh/ShapeCore.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/TopologyCheck.h"

using zarn::test::arrayOf;
using zarn::test::checkTopology;
using zarn::test::verticesAt;

namespace {

// What add operations alone guarantee: links, one edge per pair, face lists
// and pool flags (indices and Border come with rebuildTopology).
constexpr unsigned kAddedLinks = TopologyCheck::Links | TopologyCheck::PoolFlags;

TEST(ShapeCore, CubeFromIndexListsSharesEveryEdge)
{
    ShapeCore mesh;
    // The bits of i are the coordinates: bit 0 is x, bit 1 is y, bit 2 is z, so vertex 5 (binary
    // 101) lies at (1, 0, 1).
    for (int i = 0; i < 8; ++i)
        mesh.addVertex(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
    // Neighbouring quads run along their common side in opposite directions, for example 0 to 2 in
    // the first and 2 to 0 in the fifth. The 24 sides therefore give 12 edges only if the edge
    // lookup ignores direction.
    const std::vector<std::vector<int>> quads = {
        {0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5},
    };
    for (const std::vector<int>& q : quads) {
        Array<int> indices;
        for (int i : q)
            indices.append(i);
        Face* f = mesh.addFace(indices);
        // Stops the test on null, since the corner checks below read through f.
        ASSERT_NE(f, nullptr);
        for (int32_t c = 0; c < 4; ++c) {
            EXPECT_EQ(f->corners[c].vertex, mesh.vertices[q[c]]);
            EXPECT_EQ(f->corners[c].u, 0.0f);
            EXPECT_EQ(f->corners[c].v, 0.0f);
            EXPECT_EQ(f->corners[c].w, 0.0f);
        }
    }
    EXPECT_EQ(mesh.vertices.count, 8);
    EXPECT_EQ(mesh.edges.count, 12);
    EXPECT_EQ(mesh.faces.count, 6);
    EXPECT_TRUE(checkTopology(mesh, kAddedLinks));
    for (int32_t i = 0; i < mesh.edges.count; ++i)
        EXPECT_EQ(mesh.edges[i]->faces.count, 2);
    // new edges run from each corner to the next, in corner order
    EXPECT_EQ(mesh.edges[0]->start, mesh.vertices[0]);
    // The first quad 0, 2, 3, 1 creates its edges in the order 0-2, 2-3, 3-1, 1-0, which puts the
    // closing side 1-0 at position 3.
    EXPECT_EQ(mesh.edges[0]->end, mesh.vertices[2]);
    EXPECT_EQ(mesh.edges[3]->start, mesh.vertices[1]);
    EXPECT_EQ(mesh.edges[3]->end, mesh.vertices[0]);
}

TEST(ShapeCore, SameCycleInAnyRotationOrDirectionIsTheSameFace)
{
    ShapeCore mesh;
    for (int i = 0; i < 4; ++i)
        mesh.addVertex(float(i), float(i * i), 0);
    // The first add goes through vertex pointers and the repeats through indices, so both forms
    // must find the same face.
    Face* first = mesh.addFace(verticesAt(mesh, {0, 1, 2, 3}));
    ASSERT_NE(first, nullptr);
    const std::vector<std::vector<int>> again = {
        {0, 1, 2, 3}, {2, 3, 0, 1}, {0, 3, 2, 1}, {1, 0, 3, 2}, {3, 0, 1, 2},
    };
    for (const std::vector<int>& order : again) {
        SCOPED_TRACE(::testing::PrintToString(order));
        Array<int> indices;
        for (int i : order)
            indices.append(i);
        EXPECT_EQ(mesh.addFace(indices), first);
        EXPECT_EQ(mesh.faces.count, 1);
        EXPECT_EQ(mesh.edges.count, 4);
        // A repeat that returned the old face but listed it again on its edges would show here as
        // a count of 2.
        for (int32_t e = 0; e < mesh.edges.count; ++e)
            EXPECT_EQ(mesh.edges[e]->faces.count, 1);
    }
    // a different cycle through the same vertices is a different face
    Array<int> crossed = arrayOf<int>({0, 2, 1, 3});
    // The cycle 0, 2, 1, 3 has the sides 0-2, 2-1, 1-3 and 3-0. It shares only 1-2 and 3-0 with
    // the first face, so comparing vertex sets would wrongly match the two.
    Face* other = mesh.addFace(crossed);
    EXPECT_NE(other, first);
    EXPECT_EQ(mesh.faces.count, 2);
}

TEST(ShapeCore, BadInputCreatesNothing)
{
    ShapeCore mesh;
    for (int i = 0; i < 4; ++i)
        mesh.addVertex(float(i), 1.0f, 0);
    // Lives on the stack and is in no mesh's vertex array, so the pointer is valid but must still
    // be refused.
    Vertex stranger(0, 0, 0);
    struct Row {
        const char* name;
        Face* result;
    };
    // The adds run while the table is being filled, before the first check. The mesh has 4
    // vertices, so index 4 is the first one past the end.
    const Row rows[] = {
        {"index equal to the count", mesh.addFace(arrayOf<int>({0, 1, 4}))},
        {"negative index", mesh.addFace(arrayOf<int>({0, 1, 2, -1}))},
        {"two vertices", mesh.addFace(arrayOf<int>({0, 1}))},
        {"empty list", mesh.addFace(Array<Vertex*>())},
        {"vertex of no mesh", mesh.addFace(arrayOf<Vertex*>({mesh.vertices[0], mesh.vertices[1], &stranger}))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.result, nullptr);
    }
    EXPECT_EQ(mesh.addEdge(0, 4), nullptr);
    EXPECT_EQ(mesh.addEdge(-1, 2), nullptr);
    EXPECT_EQ(mesh.addEdge(mesh.vertices[0], &stranger), nullptr);
    EXPECT_EQ(mesh.faces.count, 0);
    // Several of the refused lists begin with the valid pair 0, 1. An add that created edges
    // before it had checked its whole list would leave 0-1 behind.
    EXPECT_EQ(mesh.edges.count, 0);

    ShapeCore empty;
    Vertex a, b, c;
    EXPECT_EQ(empty.addFace(arrayOf<Vertex*>({&a, &b, &c})), nullptr);
}

TEST(ShapeCore, FacesShareEdgesWhateverTheirDirection)
{
    ShapeCore mesh;
    Vertex* a = mesh.addVertex(0, 0, 0);
    Vertex* b = mesh.addVertex(1, 0, 0);
    Vertex* c = mesh.addVertex(1, 1, 0);
    Vertex* d = mesh.addVertex(0, 1, 0);
    Face* triangle = mesh.addFace(arrayOf<Vertex*>({a, b, c}));
    // The triangle has already made both of these edges, so the calls return them and the count
    // stays at 3.
    Edge* bc = mesh.addEdge(b, c);
    Edge* ca = mesh.addEdge(c, a);
    EXPECT_EQ(mesh.edges.count, 3);
    // a quad through the same vertices plus d reuses c-a and b-c
    Face* quad = mesh.addFace(arrayOf<Vertex*>({a, c, b, d}));
    ASSERT_NE(quad, nullptr);
    EXPECT_NE(quad, triangle);
    // The sides a-c and c-b exist already; only b-d and d-a are new, so 3 + 2 = 5.
    EXPECT_EQ(mesh.edges.count, 5);
    EXPECT_EQ(quad->corners[0].edge, ca);
    EXPECT_EQ(quad->corners[1].edge, bc);
    EXPECT_EQ(bc->start, b); // made by the triangle, keeps its direction
    ASSERT_EQ(bc->faces.count, 2);
    // Faces stand on an edge's list in the order they were added.
    EXPECT_EQ(bc->faces[0], triangle);
    EXPECT_EQ(bc->faces[1], quad);
    // The first edge the quad had to create, directed the way the quad runs, from b to d.
    EXPECT_EQ(mesh.edges[3]->start, b);
    EXPECT_EQ(mesh.edges[3]->end, d);
    EXPECT_TRUE(checkTopology(mesh, kAddedLinks));
    // wire edges: existing or new, never twice
    Edge* wire = mesh.addEdge(3, 2);
    // The same pair as 3, 2 above, now by pointer and in the other direction.
    EXPECT_EQ(mesh.addEdge(c, d), wire);
    EXPECT_EQ(wire->faces.count, 0);
    EXPECT_EQ(mesh.edges.count, 6);
}

TEST(ShapeCore, AddVertexCopyTakesPositionAndNormalOnly)
{
    ShapeCore mesh;
    Vertex* source = mesh.addVertex(1, 2, 3);
    Vertex* partner = mesh.addVertex(-1, 2, 3);
    // From here the source gets values that differ from a new vertex's, so a field copied by
    // mistake can be told from a default.
    source->normal = Point3D(0, 1, 0);
    source->mirror = partner;
    source->weight = 0.5f;
    source->stencil.append({partner, 1.0f, 0});
    source->setDisplacement(Point3D(0, 0, 1));
    Vertex* copy = mesh.addVertexCopy(source);
    EXPECT_EQ(mesh.vertices.count, 3);
    EXPECT_EQ(copy->x, source->x);
    EXPECT_EQ(copy->z, source->z);
    EXPECT_EQ(copy->normal.y, 1.0f);
    EXPECT_EQ(copy->mirror, nullptr);
    EXPECT_EQ(copy->displacement, nullptr);
    // The value of a new vertex, not the source's 0.5.
    EXPECT_EQ(copy->weight, 1.0f);
    EXPECT_EQ(copy->stencil.count, 0);
    EXPECT_EQ(copy->mark, 0);
    EXPECT_TRUE(copy->flags & ElementFlags::InUse);
}

TEST(ShapeCore, ClearElementArraysLeavesElementsAlone)
{
    ShapeCore mesh;
    zarn::test::buildCube(mesh);
    std::vector<Geometry*> elements;
    // The pointers are collected first, because after the arrays are cleared the mesh no longer
    // leads to its elements.
    for (int32_t i = 0; i < mesh.vertices.count; ++i)
        elements.push_back(mesh.vertices[i]);
    for (int32_t i = 0; i < mesh.edges.count; ++i)
        elements.push_back(mesh.edges[i]);
    for (int32_t i = 0; i < mesh.faces.count; ++i)
        elements.push_back(mesh.faces[i]);
    Face* face = mesh.faces[2];
    mesh.clearElementArrays();
    EXPECT_EQ(mesh.vertices.count + mesh.edges.count + mesh.faces.count, 0);
    // Clearing gives up the array's storage as well, rather than only setting the count to 0.
    EXPECT_EQ(mesh.vertices.data, nullptr);
    EXPECT_EQ(face->corners.count, 4);
    for (Geometry* g : elements)
        EXPECT_TRUE(g->flags & ElementFlags::InUse);
    // The mesh's destructor finds empty arrays and has nothing to release, so the test must hand
    // each element back to its pool itself.
    for (Geometry* g : elements)
        g->release();
}

TEST(ShapeCore, NumberingAndMarking)
{
    ShapeCore mesh;
    zarn::test::buildGrid(mesh, 2, 1);
    // Set before the numbering calls: the -5 checked below shows that none of them writes the face
    // keys.
    mesh.setFaceKeys(-5);
    mesh.numberElements();
    mesh.setVertexMarks(9);
    mesh.numberEdgeMarks();
    mesh.numberFaceMarks();
    mesh.numberVertexKeys();
    for (int32_t i = 0; i < mesh.faces.count; ++i) {
        EXPECT_EQ(mesh.faces[i]->index, i);
        EXPECT_EQ(mesh.faces[i]->mark, i);
        EXPECT_EQ(mesh.faces[i]->key, -5);
    }
    for (int32_t i = 0; i < mesh.edges.count; ++i)
        EXPECT_EQ(mesh.edges[i]->mark, i);
    for (int32_t i = 0; i < mesh.vertices.count; ++i) {
        // The constant mark must survive numberVertexKeys, which writes the key and not the mark.
        EXPECT_EQ(mesh.vertices[i]->mark, 9);
        EXPECT_EQ(mesh.vertices[i]->key, i);
    }
    // marking does not renumber
    mesh.numberEdgeKeys();
    mesh.setEdgeMarks(3);
    EXPECT_EQ(mesh.edges[4]->index, 4);
}

TEST(ShapeCore, ReleaseReturnsEveryElementToItsPool)
{
    {
        ShapeCore warmUp; // the pools hold a block from here on
        zarn::test::buildCube(warmUp);
    }
    // Taken after the warm-up mesh is gone. If a pool first had to allocate a block during the
    // measured part, its free count would grow and the comparison at the end would fail.
    const int32_t vertexFree = ObjectPool<Vertex>::shared.freeList.count;
    const int32_t edgeFree = ObjectPool<Edge>::shared.freeList.count;
    const int32_t faceFree = ObjectPool<Face>::shared.freeList.count;
    {
        ShapeCore mesh;
        zarn::test::buildCube(mesh);
        mesh.releaseElements();
        // The arrays must be empty by now, because the destructor releases whatever they still
        // hold and would otherwise return the same elements twice.
        EXPECT_EQ(mesh.vertices.count, 0);
    }
    {
        ShapeCore mesh;
        zarn::test::buildCube(mesh);
    } // the destructor releases
    // Equal counts mean that both ways of releasing gave back as many elements as were taken: a
    // leak would leave the count lower, a double release higher.
    EXPECT_EQ(ObjectPool<Vertex>::shared.freeList.count, vertexFree);
    EXPECT_EQ(ObjectPool<Edge>::shared.freeList.count, edgeFree);
    EXPECT_EQ(ObjectPool<Face>::shared.freeList.count, faceFree);
}

} // namespace
