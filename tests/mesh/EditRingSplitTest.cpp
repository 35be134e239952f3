/*
 * Checks splitEdgeRing on strips of quads and on single faces: the crossed edges get midpoints,
 * the faces are cut between them, and the moves for a following drag are recorded through a
 * handle. RecordedMoves supplies that handle and keeps vertices and directions in parallel arrays,
 * so index i refers to the same midpoint in both. The made list and the handle may both be null,
 * as the single-face test shows. Directions have to agree along the whole ring, however its edges
 * happen to be stored.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/RecordedMoves.h"
#include "tests/support/TopologyCheck.h"

using namespace zarn::test;

TEST(EditSplitEdgeRing, StripGetsOneLoopWithParallelDirections)
{
    struct Case {
        const char* name;
        bool flipSomeEdges; // store some ring edges the other way round
    };
    for (const Case& c : {Case{"edges as built", false}, Case{"some edges reversed", true}}) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        buildGrid(mesh, 3, 1);
        if (c.flipSomeEdges) {
            for (float x : {1.0f, 3.0f}) {
                Edge* e = edgeJoining(mesh, vertexAt(mesh, x, 0, 0), vertexAt(mesh, x, 1, 0));
                // Swapping the ends of the rungs at x = 1 and x = 3 makes stored directions
                // alternate along the ring, so a direction copied from start to end would fail the
                // check below.
                std::swap(e->start, e->end);
            }
        }
        mesh.faces[1]->flags |= ElementFlags::Selected;
        RecordedMoves moves;
        Array<Face*> made;
        mesh.splitEdgeRing(mesh.faces, moves.handle(), &made);

        EXPECT_EQ(mesh.faces.count, 6);
        EXPECT_EQ(made.count, 3);
        // A 3 x 1 grid has 8 vertices and 4 rungs, and each rung adds one midpoint.
        EXPECT_EQ(mesh.vertices.count, 8 + 4);
        EXPECT_TRUE(checkTopology(mesh));
        EXPECT_TRUE(checkOrientation(mesh));
        // the midpoints of the four rungs, each moving along its whole rung,
        // all the same way
        ASSERT_EQ(moves.vertices.count, 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(moves.vertices[i]->y, 0.5f);
            EXPECT_FLOAT_EQ(moves.directions[i].x, 0.0f);
            EXPECT_FLOAT_EQ(std::fabs(moves.directions[i].y), 1.0f);
            EXPECT_EQ(moves.directions[i].y, moves.directions[0].y) << "direction " << i;
        }
        // one half beside every new edge, all on one side
        int selected = 0;
        float side = 0.0f;
        for (int f = 0; f < mesh.faces.count; ++f) {
            const Face* face = mesh.faces[f];
            if (!(face->flags & ElementFlags::Selected))
                continue;
            ++selected;
            const float y = face->centroid().y - 0.5f;
            // The first selected half sets the reference side. Halves lie at y = 0.25 or 0.75, so
            // the offset is -0.25 or 0.25 and the product is positive only on the same side.
            if (side == 0.0f)
                side = y;
            EXPECT_GT(y * side, 0.0f) << "face " << f;
        }
        EXPECT_EQ(selected, 3);
    }
}

TEST(EditSplitEdgeRing, SingleFacesAreCutBetweenTheirOwnEdges)
{
    struct Case {
        const char* name;
        int corners;
        int firstEdge, secondEdge; // corners whose edges get the midpoints
    };
    // A quad is cut between opposite edges; a triangle has none, so its edges 0 and 1 are used,
    // with midpoints (1, 0) and (2, 1).
    const Case cases[] = {{"quad", 4, 0, 2}, {"triangle", 3, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        const float xy[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
        for (int i = 0; i < c.corners; ++i)
            mesh.addVertex(xy[i][0], xy[i][1], 0);
        Array<int> corners;
        for (int i = 0; i < c.corners; ++i)
            corners.append(i);
        Face* face = mesh.addFace(corners);
        mesh.rebuildTopology(false);
        // Both midpoints are worked out before the call, because the split changes the corner list
        // these indices refer to.
        const Point3D m1 =
            (*face->corners[c.firstEdge].vertex + *face->corners[(c.firstEdge + 1) % c.corners].vertex) * 0.5f;
        const Point3D m2 =
            (*face->corners[c.secondEdge].vertex + *face->corners[(c.secondEdge + 1) % c.corners].vertex) * 0.5f;

        mesh.splitEdgeRing(mesh.faces, nullptr, nullptr);
        EXPECT_EQ(mesh.faces.count, 2);
        Vertex* a = vertexAt(mesh, m1.x, m1.y, 0);
        Vertex* b = vertexAt(mesh, m2.x, m2.y, 0);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(edgeJoining(mesh, a, b), nullptr);
        EXPECT_TRUE(checkTopology(mesh));
    }
}

TEST(EditSplitEdgeRing, LongRingKeepsOneDirection)
{
    InnerShape mesh;
    buildGrid(mesh, 2000, 1);
    RecordedMoves moves;
    mesh.splitEdgeRing(mesh.faces, moves.handle(), nullptr);
    // A strip of 2000 quads has 2001 rungs, the two end edges included.
    ASSERT_EQ(moves.vertices.count, 2001);
    for (int i = 0; i < moves.directions.count; ++i)
        ASSERT_EQ(moves.directions[i].y, moves.directions[0].y) << "direction " << i;
    EXPECT_EQ(mesh.faces.count, 4000);
}
