/*
 * Checks how buildEdgesFromFaces derives edges, their face lists and their border flags from faces
 * that know only their vertices. LoopMesh puts such faces and holes together by hand; vertices
 * have to be added first because loops refer to them by index. The first test runs one build per
 * case and compares the edge count and case-specific links. The second builds twice to see which
 * existing edges survive, then tries a mesh without faces.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/TopologyCheck.h"

using namespace zarn::test;

namespace {

// Bare loops: faces whose corners name vertices but no edges.
struct LoopMesh {
    InnerShape mesh;

    // Numbers continue from the vertices already present, so cubeLoops can call this once per
    // corner and still get indices 0 to 7.
    void points(std::initializer_list<Point3D> list)
    {
        for (const Point3D& p : list)
            mesh.vertices.append(new (ObjectPool<Vertex>::allocate()) Vertex(p.x, p.y, p.z));
    }
    // Returns the new face so that a hole can be attached to it in the same expression.
    Face* loop(std::initializer_list<int> corners)
    {
        Array<Vertex*> list;
        for (int i : corners)
            list.append(mesh.vertices[i]);
        Face* f = new (ObjectPool<Face>::allocate()) Face(list);
        mesh.faces.append(f);
        return f;
    }
    void hole(Face* f, std::initializer_list<int> corners)
    {
        // This Face is a local that only carries the corner list; the owner's hole list holds its
        // entries by value.
        Face h;
        for (int i : corners) {
            FaceCorner c;
            c.vertex = mesh.vertices[i];
            h.corners.append(c);
        }
        f->holes.append(h);
    }
    Vertex* v(int i) { return mesh.vertices[i]; }
};

// The bits of the index choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. Vertex 5 is
// binary 101, hence (1, -1, 1).
void cubeLoops(LoopMesh& m)
{
    for (int i = 0; i < 8; ++i)
        m.points({Point3D((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f)});
    // All six loops wind outward, so the two faces at an edge run along it in opposite directions.
    m.loop({0, 2, 3, 1});
    m.loop({0, 1, 5, 4});
    m.loop({2, 6, 7, 3});
    m.loop({0, 4, 6, 2});
    m.loop({1, 3, 7, 5});
    m.loop({4, 5, 7, 6});
}

// Points 0 to 3 go counterclockwise around the outer square, points 4 to 7 clockwise around the
// inner one, as suits a hole.
void squarePoints(LoopMesh& m)
{
    m.points({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}});
}

} // namespace

TEST(EditEdgesFromFaces, LinksFaceLoops)
{
    struct Case {
        const char* name;
        std::function<void(LoopMesh&)> build;
        int edges;
        std::function<void(LoopMesh&)> expect;
    };
    const Case cases[] = {
        {"a cube: twelve edges with two faces each", cubeLoops, 12,
         [](LoopMesh& m) {
             EXPECT_TRUE(checkClosed(m.mesh));
             for (int i = 0; i < m.mesh.edges.count; ++i)
                 EXPECT_EQ(m.mesh.edges[i]->flags & ElementFlags::Border, 0);
         }},
        {"a pair run the same way by two faces shares one edge",
         [](LoopMesh& m) {
             // Two triangles have six sides; the pair 0-1 counts once, which leaves five edges.
             m.points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, -1, 0}});
             m.loop({0, 1, 2});
             m.loop({0, 1, 3});
         },
         5,
         [](LoopMesh& m) {
             Edge* e = edgeJoining(m.mesh, m.v(0), m.v(1));
             EXPECT_EQ(e->faces.count, 2);
             EXPECT_EQ(e->flags & ElementFlags::Border, 0);
         }},
        {"a pair used by three faces",
         [](LoopMesh& m) {
             m.points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}});
             m.loop({0, 1, 2});
             m.loop({1, 0, 3});
             m.loop({0, 1, 4});
         },
         7, [](LoopMesh& m) { EXPECT_EQ(edgeJoining(m.mesh, m.v(0), m.v(1))->faces.count, 3); }},
        {"hole edges list the face that owns the hole",
         [](LoopMesh& m) {
             squarePoints(m);
             m.hole(m.loop({0, 1, 2, 3}), {4, 5, 6, 7});
         },
         8,
         [](LoopMesh& m) {
             Edge* e = edgeJoining(m.mesh, m.v(4), m.v(5));
             ASSERT_EQ(e->faces.count, 1);
             EXPECT_EQ(e->faces[0], m.mesh.faces[0]);
             EXPECT_NE(e->flags & ElementFlags::Border, 0);
         }},
        {"a keyhole contour lists itself twice on its bridge",
         [](LoopMesh& m) {
             // The ten corners give ten sides. 0-4 and the closing 4-0 are the same pair, so nine
             // edges remain and the bridge holds this face in two entries.
             squarePoints(m);
             m.loop({0, 1, 2, 3, 0, 4, 5, 6, 7, 4});
         },
         9, [](LoopMesh& m) { EXPECT_EQ(edgeJoining(m.mesh, m.v(0), m.v(4))->faces.count, 2); }},
        {"faces that would give edges from a vertex to itself are dropped",
         [](LoopMesh& m) {
             m.points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
             // Only the quad should remain. The second loop repeats vertex 1 in a row and the
             // third has just two corners; neither may leave an edge behind.
             m.loop({0, 1, 2, 3});
             m.loop({0, 1, 1});
             m.loop({2, 3});
         },
         4, [](LoopMesh& m) { EXPECT_EQ(m.mesh.faces.count, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopMesh m;
        c.build(m);
        // Read after the case is built, so that the difference of one belongs to the call alone.
        const int revision = m.mesh.revision;
        m.mesh.buildEdgesFromFaces();
        EXPECT_EQ(m.mesh.revision, revision + 1);
        EXPECT_EQ(m.mesh.edges.count, c.edges);
        EXPECT_TRUE(checkTopology(m.mesh));
        c.expect(m);
    }
}

TEST(EditEdgesFromFaces, EdgesAlreadyThere)
{
    // a free edge beside a loop on the same pair survives next to the loop's
    // own edge; an edge a contour or hole already used is made again
    LoopMesh m;
    squarePoints(m);
    Face* f = m.loop({0, 1, 2, 3});
    m.hole(f, {4, 5, 6, 7});
    m.mesh.buildEdgesFromFaces();
    // Joins the same pair as the first side of the loop, in the opposite direction, but no corner
    // refers to it.
    Edge* free = new (ObjectPool<Edge>::allocate()) Edge(m.v(1), m.v(0));
    m.mesh.edges.append(free);
    // Kept for its address: after the second build it is looked up in the list but not
    // dereferenced.
    Edge* holeEdge = edgeJoining(m.mesh, m.v(4), m.v(5));

    m.mesh.buildEdgesFromFaces();

    // Four contour edges and four hole edges are made anew and the free edge stays, with the
    // survivor at the front of the list.
    ASSERT_EQ(m.mesh.edges.count, 9);
    EXPECT_EQ(m.mesh.edges[0], free);
    EXPECT_EQ(free->faces.count, 0);
    // An edge without faces counts as border, just like one with a single face.
    EXPECT_NE(free->flags & ElementFlags::Border, 0);
    EXPECT_EQ(m.mesh.edges.indexOf(holeEdge), -1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(f->corners[i].edge, free);
        EXPECT_EQ(f->holes[0].corners[i].edge->faces[0], f);
    }

    // without faces nothing changes but the revision
    InnerShape empty;
    Vertex* a = empty.addVertex(0, 0, 0);
    Vertex* b = empty.addVertex(1, 0, 0);
    empty.addEdge(a, b);
    const MeshSnapshot before(empty);
    empty.buildEdgesFromFaces();
    EXPECT_TRUE(before.matches(empty));
}
