#include <cmath>

#include <gtest/gtest.h>

#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/TopologyCheck.h"

using namespace zarn::test;

namespace {

// A 2 x 2 grid whose centre vertex (index 4) is lifted to z = 1: its four
// edge neighbours average (1, 1, 0).
void buildTent(InnerShape& mesh, int shadeMode)
{
    buildGrid(mesh, 2, 2);
    mesh.vertices[4]->z = 1.0f;
    mesh.setShadeMode(shadeMode);
    mesh.recompute(true, false, -1);
}

} // namespace

TEST(EditSmooth, RelaxTowardsNeighbours)
{
    struct Case {
        const char* name;
        float weight;
        int iterations;
        float z; // of the centre afterwards, without volume preservation
    };
    const Case cases[] = {{"weight 0 stays", 0.0f, 3, 1.0f},
                          {"one iteration moves a fifth of the way", 1.0f, 1, 0.8f},
                          {"half weight moves half as far", 0.5f, 1, 0.9f},
                          {"two iterations", 1.0f, 2, 0.64f},
                          {"no iterations", 1.0f, 0, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        buildTent(mesh, 1);
        Vertex* centre = mesh.vertices[4];
        centre->weight = c.weight;
        const int revision = mesh.revision;
        mesh.smoothVertices(arrayOf<Vertex*>({centre}), c.iterations, 0.0f);
        EXPECT_NEAR(centre->z, c.z, 1e-5f);
        EXPECT_NEAR(centre->x, 1.0f, 1e-6f);
        EXPECT_NEAR(centre->y, 1.0f, 1e-6f);
        EXPECT_EQ(mesh.revision, revision);
        // unlisted vertices stay
        EXPECT_EQ(mesh.vertices[0]->z, 0.0f);
    }
}

TEST(EditSmooth, VolumePreservationPushesInEveryShadeMode)
{
    // the centre moves down by 0.2, then back up along its normal by the
    // factor times 0.2; flat and wireframe shading push as smooth does
    float smoothZ = 0.0f;
    for (int mode : {1, 0, 4}) {
        SCOPED_TRACE(mode);
        InnerShape mesh;
        buildTent(mesh, mode);
        Vertex* centre = mesh.vertices[4];
        mesh.smoothVertices(arrayOf<Vertex*>({centre}), 1, 1.0f);
        EXPECT_NEAR(centre->z, 1.0f, 1e-3f); // the normal at the tip is about +z
        if (mode == 1)
            smoothZ = centre->z;
        EXPECT_EQ(centre->z, smoothZ);
        EXPECT_FALSE(std::isnan(centre->x) || std::isnan(centre->y));
    }
}

TEST(EditSmooth, VertexWithoutEdgesStays)
{
    InnerShape mesh;
    buildGrid(mesh, 1, 1);
    Vertex* lone = mesh.addVertex(5.0f, 6.0f, 7.0f);
    mesh.smoothVertices(arrayOf<Vertex*>({lone, mesh.vertices[0]}), 2, 0.5f);
    EXPECT_EQ(lone->x, 5.0f);
    EXPECT_EQ(lone->y, 6.0f);
    EXPECT_EQ(lone->z, 7.0f);
    EXPECT_FALSE(std::isnan(mesh.vertices[0]->x));
    EXPECT_TRUE(checkTopology(mesh, TopologyCheck::Links));
}
