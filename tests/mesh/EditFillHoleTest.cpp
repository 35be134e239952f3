/*
 * Drives InnerShape::fillHole over generated meshes: a grid with its centre face removed, the open
 * end of a tube, and starts that border no fillable hole. Edges are found by their end vertices
 * before the call, and the result is judged by face counts, corner counts and the shared topology
 * and orientation checks. Where nothing may be filled, a MeshSnapshot taken just before the call
 * has to match the mesh afterwards.
 */
#include <gtest/gtest.h>

#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/TopologyCheck.h"

using namespace zarn::test;

TEST(EditFillHole, SquareHoleGetsOneQuadFromAnyOfItsEdges)
{
    // The edges are passed in the order (first + k) % 4, so first = 3 gives 3, 0, 1, 2 and the
    // result may not depend on which edge comes first.
    for (int first = 0; first < 4; ++first) {
        SCOPED_TRACE(first);
        InnerShape mesh;
        buildGrid(mesh, 3, 3);
        mesh.deleteFaces(arrayOf<Face*>({mesh.faces[4]}));
        Vertex* ring[4] = {vertexAt(mesh, 1, 1, 0), vertexAt(mesh, 2, 1, 0), vertexAt(mesh, 2, 2, 0),
                           vertexAt(mesh, 1, 2, 0)};
        Edge* holeEdges[4];
        for (int i = 0; i < 4; ++i)
            holeEdges[i] = edgeJoining(mesh, ring[i], ring[(i + 1) % 4]);

        // the command calls it once per selected edge
        for (int k = 0; k < 4; ++k)
            mesh.fillHole(holeEdges[(first + k) % 4], 0);

        // Deleting the centre of nine faces leaves eight, so nine means that the three later
        // calls, whose edges were no longer open, added nothing.
        ASSERT_EQ(mesh.faces.count, 9);
        Face* plug = faceThrough(mesh, {ring[0], ring[1], ring[2], ring[3]});
        ASSERT_NE(plug, nullptr);
        EXPECT_GT(plug->normal.z, 0.99f);
        for (Edge* e : holeEdges)
            EXPECT_EQ(e->faces.count, 2);
        EXPECT_TRUE(checkTopology(mesh));
        EXPECT_TRUE(checkOrientation(mesh));
    }
}

TEST(EditFillHole, CornerLimit)
{
    // the open ends of a tube are holes of `segments` edges
    struct Case {
        int segments;
        int limit;
        bool fills;
    };
    // Limit 0 stands for no limit, as 7 edges fill under it; otherwise the edge count may equal
    // the limit but not exceed it.
    const Case cases[] = {{6, 6, true}, {7, 6, false}, {7, 0, true}, {3, 3, true}, {4, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.segments << " edges, limit " << c.limit);
        InnerShape mesh;
        buildTube(mesh, c.segments, 1);
        const MeshSnapshot before(mesh);
        mesh.fillHole(edgeJoining(mesh, mesh.vertices[0], mesh.vertices[1]), c.limit);
        if (!c.fills) {
            EXPECT_TRUE(before.matches(mesh));
            continue;
        }
        ASSERT_EQ(mesh.faces.count, c.segments + 1);
        EXPECT_EQ(mesh.faces[c.segments]->corners.count, c.segments);
        EXPECT_TRUE(checkTopology(mesh));
        EXPECT_TRUE(checkOrientation(mesh));
        // One closed end leaves a disc: with 6 segments, 12 vertices - 18 edges + 7 faces = 1.
        EXPECT_EQ(eulerCharacteristic(mesh), 1);
    }
}

TEST(EditFillHole, NothingToFill)
{
    struct Case {
        const char* name;
        // builds the mesh and returns the start edge
        Edge* (*build)(InnerShape&);
    };
    const Case cases[] = {
        {"an inner edge with two faces",
         [](InnerShape& m) {
             buildGrid(m, 2, 2);
             return edgeJoining(m, vertexAt(m, 1, 0, 0), vertexAt(m, 1, 1, 0));
         }},
        {"an open chain of free edges",
         [](InnerShape& m) {
             buildGrid(m, 1, 1);
             Vertex* a = m.addVertex(3, 0, 0);
             Vertex* b = m.addVertex(4, 0, 0);
             Vertex* c = m.addVertex(5, 0, 0);
             // The chain a, b, c ends at a and c without closing, so walking on from a-b finds no
             // loop to fill.
             m.appendEdges(arrayOf<Vertex*>({a, b, c}));
             return edgeJoining(m, a, b);
         }},
        {"no edge",
         [](InnerShape& m) -> Edge* {
             buildGrid(m, 1, 1);
             return nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        Edge* start = c.build(mesh);
        const MeshSnapshot before(mesh);
        const int revision = mesh.revision;
        mesh.fillHole(start, 0);
        EXPECT_TRUE(before.matches(mesh));
        // The revision goes up by one even when nothing is filled, the null edge included.
        EXPECT_EQ(mesh.revision, revision + 1);
    }
}
