/*
 * Exercises ShapeCore::rebuildTopology, which makes the edges of a mesh agree again with the
 * vertex cycles of its faces: one edge per pair of neighbouring vertices, correct face lists and
 * the Border flag on open edges. A table of fixtures supplies meshes with known counts;
 * scrambleCornerEdges damages them, and checkTopology and Snapshot judge the result. Edges come
 * from a shared pool, whose free list is compared before and after to see that dropped edges go
 * back. The argument of rebuildTopology decides whether dropped edges are released or left to the
 * caller.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>
#include <random>
#include <set>
#include <vector>

#include "core/ObjectPool.h"
#include "mesh/ShapeCore.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/TopologyCheck.h"

using zarn::test::arrayOf;
using zarn::test::checkTopology;

namespace {

// The counts can be derived by hand. A grid of 2 by 3 has 3 * 4 = 12 vertices, 2 * 4 + 3 * 3 = 17
// edges and 2 * (2 + 3) = 10 on the border; a fan of n has n + 1 vertices and 2n edges, half of
// them border. The keyhole's ninth edge is not a border edge although the mesh has a single face.
struct Fixture {
    const char* name;
    std::function<void(ShapeCore&)> build;
    int vertices, edges, faces, borderEdges;
};

const std::vector<Fixture>& fixtures()
{
    static const std::vector<Fixture> all = {
        {"cube", [](ShapeCore& m) { zarn::test::buildCube(m); }, 8, 12, 6, 0},
        {"grid 2x3", [](ShapeCore& m) { zarn::test::buildGrid(m, 2, 3); }, 12, 17, 6, 10},
        {"open box", [](ShapeCore& m) { zarn::test::buildOpenBox(m); }, 8, 12, 5, 4},
        {"tube 6x2", [](ShapeCore& m) { zarn::test::buildTube(m, 6, 2); }, 18, 30, 12, 12},
        {"face with hole", [](ShapeCore& m) { zarn::test::buildFaceWithHole(m); }, 8, 8, 1, 8},
        {"keyhole face", [](ShapeCore& m) { zarn::test::buildKeyholeFace(m); }, 8, 9, 1, 8},
        {"fan of 5", [](ShapeCore& m) { zarn::test::buildFan(m, 5); }, 6, 10, 5, 5},
        // more edges at one vertex than a bucket searched in order holds
        {"fan of 40", [](ShapeCore& m) { zarn::test::buildFan(m, 40); }, 41, 80, 40, 40},
    };
    return all;
}

int borderEdgeCount(const ShapeCore& mesh)
{
    int n = 0;
    for (int32_t i = 0; i < mesh.edges.count; ++i)
        n += (mesh.edges[i]->flags & ElementFlags::Border) ? 1 : 0;
    return n;
}

// Everything a rebuild may change, for comparing two states.
struct Snapshot {
    // Edges are compared as pointers and in array order, so an edge replaced by an equal one
    // between the same vertices counts as a change. faceLists and edgeFlags run parallel to edges.
    std::vector<Edge*> edges;
    std::vector<Edge*> cornerEdges;
    std::vector<std::vector<Face*>> faceLists;
    std::vector<uint16_t> edgeFlags;

    explicit Snapshot(const ShapeCore& mesh)
    {
        for (int32_t i = 0; i < mesh.edges.count; ++i) {
            Edge* e = mesh.edges[i];
            edges.push_back(e);
            faceLists.emplace_back(e->faces.data, e->faces.data + e->faces.count);
            edgeFlags.push_back(e->flags);
        }
        for (int32_t f = 0; f < mesh.faces.count; ++f) {
            Array<FaceCorner> all;
            mesh.faces[f]->collectCorners(all);
            for (int32_t i = 0; i < all.count; ++i)
                cornerEdges.push_back(all[i].edge);
        }
    }
    bool operator==(const Snapshot& o) const
    {
        return edges == o.edges && cornerEdges == o.cornerEdges && faceLists == o.faceLists && edgeFlags == o.edgeFlags;
    }
};

TEST(RebuildTopology, FixturesAreValidMeshes)
{
    for (const Fixture& fixture : fixtures()) {
        SCOPED_TRACE(fixture.name);
        ShapeCore mesh;
        fixture.build(mesh);
        EXPECT_TRUE(checkTopology(mesh));
        EXPECT_EQ(mesh.vertices.count, fixture.vertices);
        EXPECT_EQ(mesh.edges.count, fixture.edges);
        EXPECT_EQ(mesh.faces.count, fixture.faces);
        EXPECT_EQ(borderEdgeCount(mesh), fixture.borderEdges);
    }
}

// Every corner edge is left, cleared, or replaced by a new edge between the
// same vertices (either direction), which is appended to the edge array.
void scrambleCornerEdges(ShapeCore& mesh, std::mt19937& random)
{
    for (int32_t f = 0; f < mesh.faces.count; ++f) {
        Face* face = mesh.faces[f];
        // -1 stands for the outer loop, 0 and up for the holes, so both kinds get the same
        // treatment.
        for (int32_t h = -1; h < face->holes.count; ++h) {
            Array<FaceCorner>& corners = h < 0 ? face->corners : face->holes[h].corners;
            for (int32_t i = 0; i < corners.count; ++i) {
                switch (random() % 3) {
                case 0: break;
                case 1: corners[i].edge = nullptr; break;
                default: {
                    Vertex* a = corners[i].vertex;
                    // The edge of corner i joins it to corner i + 1, and the last one leads back
                    // to corner 0, hence the remainder.
                    Vertex* b = corners[(i + 1) % corners.count].vertex;
                    if (random() % 2)
                        std::swap(a, b);
                    Edge* e = new (ObjectPool<Edge>::allocate()) Edge(a, b);
                    mesh.edges.append(e);
                    corners[i].edge = e;
                }
                }
            }
        }
    }
    // stale face lists and flags
    for (int32_t i = 0; i < mesh.edges.count; ++i) {
        mesh.edges[i]->faces.clear();
        // About half of the edges list the first face whether they belong to it or not, and the
        // rest list none, so a rebuild that kept the old lists would be caught.
        if (random() % 2)
            mesh.edges[i]->addFace(mesh.faces[0]);
    }
}

TEST(RebuildTopology, RestoresScrambledCornerEdgesAndIsIdempotent)
{
    std::mt19937 random(11);
    for (const Fixture& fixture : fixtures()) {
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(std::string(fixture.name) + " round " + std::to_string(round));
            ShapeCore mesh;
            fixture.build(mesh);
            // Recorded before the damage. Since the scramble appends its edges at the end, the
            // rebuild meets the originals first and keeps them.
            const std::vector<Edge*> original(mesh.edges.data, mesh.edges.data + mesh.edges.count);
            const int32_t edgeFree = ObjectPool<Edge>::shared.freeList.count;
            scrambleCornerEdges(mesh, random);
            ASSERT_GT(mesh.edges.count, int32_t(original.size()));

            mesh.rebuildTopology(true);
            EXPECT_TRUE(checkTopology(mesh));
            // the edges that were there first are the ones kept
            EXPECT_EQ(std::vector<Edge*>(mesh.edges.data, mesh.edges.data + mesh.edges.count), original);
            EXPECT_EQ(borderEdgeCount(mesh), fixture.borderEdges);
            // every duplicate, and every edge made for a cleared corner, went back
            EXPECT_EQ(ObjectPool<Edge>::shared.freeList.count, edgeFree);

            const Snapshot first(mesh);
            mesh.rebuildTopology(true);
            EXPECT_TRUE(Snapshot(mesh) == first);
            EXPECT_EQ(ObjectPool<Edge>::shared.freeList.count, edgeFree);
        }
    }
}

TEST(RebuildTopology, ShuffledEdgeArrayStillGivesOneEdgePerPair)
{
    std::mt19937 random(5);
    for (const Fixture& fixture : fixtures()) {
        SCOPED_TRACE(fixture.name);
        ShapeCore mesh;
        fixture.build(mesh);
        scrambleCornerEdges(mesh, random);
        // Once shuffled, a duplicate may stand before the original and be the one kept, so the
        // count is compared instead of the pointers.
        std::shuffle(mesh.edges.data, mesh.edges.data + mesh.edges.count, random);
        mesh.rebuildTopology(true);
        EXPECT_TRUE(checkTopology(mesh));
        EXPECT_EQ(mesh.edges.count, fixture.edges);
    }
}

TEST(RebuildTopology, BuildsEdgesForBareVertexCycles)
{
    ShapeCore mesh;
    Vertex* a = mesh.addVertex(0, 0, 0);
    Vertex* b = mesh.addVertex(1, 0, 0);
    Vertex* c = mesh.addVertex(1, 1, 0);
    Vertex* d = mesh.addVertex(0, 1, 0);
    for (const std::vector<Vertex*>& cycle : {std::vector<Vertex*>{a, b, c}, std::vector<Vertex*>{a, c, d}}) {
        // The corners get a vertex but no edge, so everything has to be made from the cycles. The
        // second triangle runs a to c and finds the edge made for c to a, which is why there are 5
        // edges and not 6.
        Face* f = new (ObjectPool<Face>::allocate()) Face();
        for (Vertex* v : cycle) {
            FaceCorner corner;
            corner.vertex = v;
            f->corners.append(corner);
        }
        mesh.faces.append(f);
    }
    mesh.rebuildTopology(false);
    EXPECT_TRUE(checkTopology(mesh));
    ASSERT_EQ(mesh.edges.count, 5);
    // in face and corner order, each running like the first corner that needed it
    const Vertex* expected[5][2] = {{a, b}, {b, c}, {c, a}, {c, d}, {d, a}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(mesh.edges[i]->start, expected[i][0]);
        EXPECT_EQ(mesh.edges[i]->end, expected[i][1]);
    }
    ASSERT_EQ(mesh.edges[2]->faces.count, 2);
    EXPECT_EQ(mesh.edges[2]->faces[0], mesh.faces[0]);
    EXPECT_EQ(mesh.edges[2]->faces[1], mesh.faces[1]);
    // A rebuild also leaves each vertex's mark equal to its index, so marks a caller has stored
    // there do not survive it.
    for (int32_t i = 0; i < mesh.vertices.count; ++i)
        EXPECT_EQ(mesh.vertices[i]->mark, i);
}

TEST(RebuildTopology, OppositeDuplicateIsDiscardedAndReleasedOnlyWhenAsked)
{
    for (bool releaseUnused : {false, true}) {
        SCOPED_TRACE(releaseUnused);
        ShapeCore mesh;
        zarn::test::buildGrid(mesh, 2, 1);
        // give the second quad its own copy of the shared edge, reversed
        Face* right = mesh.faces[1];
        Edge* shared = right->corners[3].edge;
        ASSERT_EQ(shared->faces.count, 2);
        Edge* copy = new (ObjectPool<Edge>::allocate()) Edge(shared->end, shared->start);
        right->corners[3].edge = copy;
        mesh.edges.append(copy);
        // Used as a tag: a dropped edge that is not released must keep the flags it had.
        copy->flags |= ElementFlags::Seam;

        mesh.rebuildTopology(releaseUnused);
        EXPECT_TRUE(checkTopology(mesh));
        EXPECT_EQ(right->corners[3].edge, shared);
        EXPECT_EQ(mesh.edges.indexOf(copy), -1);
        // Dropped edges are marked 1, even when released. If release was not asked for, the edge
        // is out of the mesh but still in use, and the caller has to give it back, as this test
        // does.
        EXPECT_EQ(copy->mark, 1);
        EXPECT_EQ(bool(copy->flags & ElementFlags::InUse), !releaseUnused);
        if (!releaseUnused) {
            EXPECT_EQ(copy->faces.count, 0);
            EXPECT_TRUE(copy->flags & ElementFlags::Seam);
            copy->release();
        }
    }
}

TEST(RebuildTopology, EdgeCases)
{
    {
        SCOPED_TRACE("an unused edge stays and becomes a border edge");
        ShapeCore mesh;
        zarn::test::buildGrid(mesh, 1, 1);
        // Vertices 0 and 3 are opposite corners of the quad, so no face uses this edge. It follows
        // the four sides at index 4.
        Edge* wire = mesh.addEdge(0, 3);
        mesh.rebuildTopology(false);
        EXPECT_EQ(mesh.edges.indexOf(wire), 4);
        EXPECT_EQ(wire->faces.count, 0);
        EXPECT_TRUE(wire->flags & ElementFlags::Border);
    }
    {
        SCOPED_TRACE("an edge standing twice stays once and is not discarded");
        ShapeCore mesh;
        zarn::test::buildGrid(mesh, 1, 1);
        Edge* twice = mesh.edges[1];
        mesh.edges.append(twice);
        // A value the rebuild would overwrite with 1 if it took the second entry for a duplicate;
        // releasing it then would take away an edge the face still uses.
        twice->mark = 7;
        mesh.rebuildTopology(true);
        EXPECT_EQ(mesh.edges.count, 4);
        EXPECT_TRUE(twice->flags & ElementFlags::InUse);
        EXPECT_EQ(twice->mark, 7);
        EXPECT_TRUE(checkTopology(mesh));
    }
    {
        SCOPED_TRACE("Border is never cleared");
        ShapeCore mesh;
        zarn::test::buildCube(mesh);
        // The cube is closed, so this flag contradicts the two faces on the edge, and the rebuild
        // still leaves it. Code that closes a border has to clear the flag itself.
        mesh.edges[0]->flags |= ElementFlags::Border;
        mesh.rebuildTopology(false);
        EXPECT_TRUE(mesh.edges[0]->flags & ElementFlags::Border);
        EXPECT_EQ(mesh.edges[0]->faces.count, 2);
    }
    {
        SCOPED_TRACE("hole edges list the face that owns the hole");
        ShapeCore mesh;
        Face* face = zarn::test::buildFaceWithHole(mesh);
        for (int32_t i = 0; i < face->holes[0].corners.count; ++i) {
            const Edge* e = face->holes[0].corners[i].edge;
            ASSERT_EQ(e->faces.count, 1);
            EXPECT_EQ(e->faces[0], face);
        }
    }
    {
        SCOPED_TRACE("an empty mesh is only renumbered");
        ShapeCore mesh;
        mesh.rebuildTopology(true);
        EXPECT_EQ(mesh.edges.count, 0);
    }
}

// The ends listed for a later rebuild are those of the edges it drops.
TEST(RebuildTopology, EndsOfEdgesToJoinAreThoseOfTheEdgesItDrops)
{
    struct Case {
        const char* name;
        std::function<void(ShapeCore&)> build;
        size_t ends;
    };
    auto copyOfEdge = [](ShapeCore& mesh, Edge* e) {
        // The copy runs the other way, so pairs have to be matched regardless of direction. No
        // corner refers to it until the caller sets one.
        Edge* copy = new (ObjectPool<Edge>::allocate()) Edge(e->end, e->start);
        mesh.edges.append(copy);
        return copy;
    };
    const Case cases[] = {
        {"a closed mesh", [](ShapeCore& m) { zarn::test::buildCube(m); }, 0},
        {"an open mesh", [](ShapeCore& m) { zarn::test::buildGrid(m, 2, 3); }, 0},
        {"twins of one face each, as a break leaves them",
         [&](ShapeCore& m) {
             zarn::test::buildGrid(m, 2, 1);
             Face* right = m.faces[1];
             Edge* shared = right->corners[3].edge;
             // With the right face moved over to the twin, each edge is left with one face; the
             // rebuild joins them and drops one, so its 2 vertices are expected.
             shared->faces.removeValue(right);
             Edge* twin = copyOfEdge(m, shared);
             twin->addFace(right);
             right->corners[3].edge = twin;
         },
         2},
        {"a loose edge on the pair of an edge of two faces",
         [&](ShapeCore& m) {
             zarn::test::buildGrid(m, 2, 1);
             copyOfEdge(m, m.faces[1]->corners[3].edge);
         },
         2},
        {"an edge standing twice",
         [](ShapeCore& m) {
             zarn::test::buildGrid(m, 1, 1);
             m.edges.append(m.edges[1]);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeCore mesh;
        c.build(mesh);
        Array<Vertex*> listed;
        // This must run before the rebuild, while the duplicates are still in the mesh. The sets
        // remove repeats, so listing a vertex twice is no error.
        mesh.appendEndsOfEdgesToJoin(listed);
        const std::set<Vertex*> found(listed.data, listed.data + listed.count);
        const std::set<Edge*> before(mesh.edges.data, mesh.edges.data + mesh.edges.count);
        // false keeps the dropped edges alive, because their ends are read below; the loop then
        // releases each one by hand.
        mesh.rebuildTopology(false);
        const std::set<Edge*> after(mesh.edges.data, mesh.edges.data + mesh.edges.count);
        std::set<Vertex*> dropped;
        for (Edge* e : before)
            if (!after.count(e)) {
                dropped.insert(e->start);
                dropped.insert(e->end);
                e->release();
            }
        EXPECT_EQ(found, dropped);
        EXPECT_EQ(found.size(), c.ends);
    }
}

} // namespace
