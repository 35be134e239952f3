// Shell: inner skin, outer skin, walls and offset directions.

#include <cmath>
#include <functional>
#include <memory>
#include <new>

#include <gtest/gtest.h>

#include "mesh/InnerShape.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/RecordedMoves.h"
#include "tests/support/TopologyCheck.h"

using namespace zarn::test;

// A quad becomes a closed box whose thickness follows the drag.
TEST(EditShell, QuadBecomesBox)
{
    MeshPtr m = newMesh();
    buildGrid(*m, 1, 1);
    m->recompute(true, false, -1);
    RecordedMoves moves;
    ASSERT_TRUE(m->shell(moves.handle()));
    EXPECT_EQ(m->vertices.count, 8);
    EXPECT_EQ(m->edges.count, 12);
    // Two skins and four walls make 6 faces; with 4 + 4 vertices and 4 + 4 + 4 edges the sum is 8
    // - 12 + 6 = 2, a closed box.
    EXPECT_EQ(m->faces.count, 6);
    EXPECT_EQ(eulerCharacteristic(*m), 2);
    EXPECT_TRUE(checkTopology(*m));
    EXPECT_TRUE(checkClosed(*m));
    EXPECT_TRUE(checkOrientation(*m));
    EXPECT_LT(m->faces[0]->normal.z, -0.99f); // the quad turned round
    ASSERT_EQ(moves.vertices.count, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(moves.directions[i].x, 0.0f, 1e-6);
        EXPECT_NEAR(moves.directions[i].y, 0.0f, 1e-6);
        EXPECT_NEAR(moves.directions[i].z, 0.3f, 1e-5);
        EXPECT_EQ(moves.vertices[i]->z, 0.0f); // on its vertex until the drag
    }
    const float a = 2.0f;
    moves.move(a);
    // The direction is 0.3 times the unit normal, so an amount of 2 gives a unit square a
    // thickness of 0.6 and a volume of 0.6.
    EXPECT_NEAR(signedVolume(*m), 0.3 * a, 1e-4);
}

// Every face of a shelled cube moves 0.3 x amount outwards, parallel to itself.
TEST(EditShell, CubeOffsetsItsFaces)
{
    MeshPtr m = newMesh();
    buildCube(*m);
    m->recompute(true, false, -1);
    RecordedMoves moves;
    ASSERT_TRUE(m->shell(moves.handle()));
    // A closed cube has no border to wall, so the counts simply double: 8 to 16 vertices, 12 to 24
    // edges and 6 to 12 faces.
    EXPECT_EQ(m->vertices.count, 16);
    EXPECT_EQ(m->edges.count, 24);
    EXPECT_EQ(m->faces.count, 12);
    EXPECT_TRUE(checkTopology(*m));
    EXPECT_TRUE(checkClosed(*m));
    EXPECT_TRUE(checkOrientation(*m));
    const float a = 0.5f;
    moves.move(a);
    for (int i = 0; i < moves.vertices.count; ++i) {
        const Vertex* v = moves.vertices[i];
        // A corner must move 0.3 along each axis for its three faces to move 0.3 each, so its
        // direction is longer than 0.3. With a = 0.5 a coordinate goes from 1 to 1.15.
        EXPECT_NEAR(std::fabs(v->x), 1.0f + 0.3f * a, 1e-5);
        EXPECT_NEAR(std::fabs(v->y), 1.0f + 0.3f * a, 1e-5);
        EXPECT_NEAR(std::fabs(v->z), 1.0f + 0.3f * a, 1e-5);
    }
    // outer minus inner cube
    const double outer = std::pow(2.0 + 0.6 * a, 3.0);
    // The outer cube has side 2.3 and volume 12.167, and the inward-facing inner skin counts as
    // -8, which leaves 4.167.
    EXPECT_NEAR(signedVolume(*m), outer - 8.0, 1e-3);
}

// Refused meshes keep their faces as they were.
TEST(EditShell, Refusals)
{
    struct Case {
        const char* name;
        std::function<void(InnerShape&)> build;
    };
    const Case cases[] = {
        {"wire edge",
         [](InnerShape& m) {
             buildGrid(m, 1, 1);
             m.addVertex(5, 5, 5);
             // Vertex 4 is the new one, so this edge belongs to no face.
             m.addEdge(m.vertices[0], m.vertices[4]);
             m.rebuildTopology(false);
         }},
        {"edge with three faces",
         [](InnerShape& m) {
             buildGrid(m, 2, 1);
             m.addVertex(1, 0, 1);
             m.addVertex(1, 1, 1);
             // This quad stands on edge 1-4, which the two grid quads already share.
             m.addFace(arrayOf<int>({1, 4, 7, 6}));
             m.rebuildTopology(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshPtr m = newMesh();
        c.build(*m);
        m->recompute(true, false, -1);
        // Taken after recompute, so that a difference can only come from shell itself.
        MeshSnapshot before(*m);
        const int revision = m->revision;
        RecordedMoves moves;
        EXPECT_FALSE(m->shell(moves.handle()));
        EXPECT_TRUE(before.matches(*m));
        // A refused shell still raises the revision, by two.
        EXPECT_EQ(m->revision, revision + 2);
        EXPECT_EQ(moves.vertices.count, 0);
    }
}

// A face without a normal neither spikes its neighbours' offsets nor moves;
// a face with a hole keeps it on both skins and walls its rim.
TEST(EditShell, DegenerateFacesAndHoles)
{
    {
        SCOPED_TRACE("zero-normal neighbour");
        MeshPtr m = newMesh();
        buildGrid(*m, 1, 1); // vertices 0 (0,0) 1 (1,0) 2 (0,1) 3 (1,1)
        m->addVertex(1, 0.3f, 0);
        m->addVertex(1, 0.6f, 0);
        // The four corners lie on x = 1 and the face shares vertices 1 and 3 with the quad.
        m->addFace(arrayOf<int>({1, 4, 5, 3})); // collinear: no normal
        m->rebuildTopology(false);
        m->recompute(true, false, -1);
        RecordedMoves moves;
        ASSERT_TRUE(m->shell(moves.handle()));
        for (int i = 0; i < moves.directions.count; ++i)
            EXPECT_LE(length(moves.directions[i]), 0.3 + 1e-5);
        // The copies follow the six original vertices, so the copy of vertex i has index 6 + i.
        // Vertex 1 also lies on the quad and gets its full 0.3, while vertex 4 lies on the
        // collinear face alone and gets a zero direction.
        EXPECT_NEAR(moves.directionOf(m->vertices[6 + 1]).z, 0.3f, 1e-5);
        EXPECT_NEAR(length(moves.directionOf(m->vertices[6 + 4])), 0.0, 1e-6);
    }
    {
        SCOPED_TRACE("face with a hole");
        MeshPtr m = newMesh();
        buildFaceWithHole(*m);
        m->recompute(true, false, -1);
        RecordedMoves moves;
        ASSERT_TRUE(m->shell(moves.handle()));
        // Two skins, four walls along the outline and four along the rim of the hole.
        EXPECT_EQ(m->faces.count, 2 + 8);
        EXPECT_EQ(m->faces[1]->holes.count, 1);
        EXPECT_TRUE(checkTopology(*m));
        EXPECT_TRUE(checkClosed(*m));
        EXPECT_TRUE(checkOrientation(*m));
        for (int i = 0; i < moves.directions.count; ++i)
            EXPECT_NEAR(moves.directions[i].z, 0.3f, 1e-5);
    }
}
