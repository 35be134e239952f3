/*
 * Bridges pairs of faces and pairs of edge chains in small meshes and checks the resulting strip
 * or tunnel. Each test builds a fresh mesh, picks the elements to join by position or index, calls
 * bridgeFaces or bridgeEdges, and then compares element counts, the Euler characteristic and the
 * topology checks with hand-counted values. The last test runs edits that must be refused and
 * compares the mesh with a snapshot taken just before the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/ElementFlags.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/SymmetryFixtures.h"
#include "tests/support/TopologyCheck.h"

using namespace zarn::test;

namespace {

// The face whose centroid is at x (within 1e-6), facing along x.
Face* faceAtX(InnerShape& mesh, float x)
{
    // The first match in list order wins. The normal test keeps out faces that merely have their
    // centroid at x but lie along the x axis, and the absolute value accepts normals towards
    // either side.
    for (int i = 0; i < mesh.faces.count; ++i) {
        if (std::fabs(mesh.faces[i]->centroid().x - x) < 1e-6f && std::fabs(contourNormal(mesh.faces[i]).x) > 0.5f)
            return mesh.faces[i];
    }
    return nullptr;
}

// Two parallel open chains of three edges, y = 0 (vertices 0-3) and
// y = 1 (vertices 4-7), as free edges.
void buildTwoChains(InnerShape& mesh)
{
    // Vertex (i, j) gets index j * 4 + i, which the quad lookup in the strip test relies on.
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 4; ++i)
            mesh.addVertex(float(i), float(j), 0.0f);
    }
    // Three edges per row, so no edge links vertex 3 to vertex 4. Edges 0-2 form the lower chain
    // and 3-5 the upper one; the case tables use these positions.
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 3; ++i)
            mesh.addEdge(j * 4 + i, j * 4 + i + 1);
    }
    mesh.rebuildTopology(false);
}

} // namespace

TEST(EditBridge, FacingFacesOfTwoBoxesMakeOneClosedSurface)
{
    // cubes [1, 2] x [-0.5, 0.5]^2 and its mirror image: a tunnel joins
    // their faces at x = 1 and x = -1; with symmetry on those two faces are
    // each other's partners and every tunnel quad is its own mirror image
    for (bool symmetry : {false, true}) {
        SCOPED_TRACE(symmetry ? "symmetry on" : "symmetry off");
        InnerShape mesh;
        buildSeparateHalves(mesh);
        if (symmetry) {
            const Point3D origin;
            const Point3D normal(1.0f, 0.0f, 0.0f);
            mesh.calculateSymmetry(&origin, &normal, nullptr, 0.002f);
            mesh.display |= DisplayFlags::Symmetry;
        }
        // Both faces are looked up before the bridge, because the tunnel takes their place and a
        // later search would no longer find them.
        Face* right = faceAtX(mesh, 1.0f);
        Face* left = faceAtX(mesh, -1.0f);
        ASSERT_NE(right, nullptr);
        ASSERT_NE(left, nullptr);

        EXPECT_TRUE(mesh.bridgeFaces(right, left));

        // The vertices are reused: 2 * 8 = 16. Four new edges join the two rims, 2 * 12 + 4 = 28,
        // and four quads replace the two faces, 12 - 2 + 4 = 14. That gives 16 - 28 + 14 = 2, the
        // value of a sphere-like surface.
        EXPECT_EQ(mesh.vertices.count, 16);
        EXPECT_EQ(mesh.edges.count, 28);
        EXPECT_EQ(mesh.faces.count, 14);
        EXPECT_EQ(eulerCharacteristic(mesh), 2);
        EXPECT_TRUE(checkTopology(mesh));
        EXPECT_TRUE(checkClosed(mesh));
        EXPECT_TRUE(checkOrientation(mesh));
        // two unit cubes and the 2 x 1 x 1 tunnel, facing outwards
        EXPECT_NEAR(signedVolume(mesh), 4.0, 1e-5);
        // every tunnel quad joins two vertices at x = 1 to their partners
        for (int f = 10; f < 14; ++f) {
            // Ten box faces remain after the two bridged ones go, so the tunnel quads are expected
            // at indices 10 to 13.
            const Face* quad = mesh.faces[f];
            int atRight = 0;
            for (int i = 0; i < 4; ++i)
                atRight += quad->corners[i].vertex->x == 1.0f ? 1 : 0;
            EXPECT_EQ(atRight, 2);
        }
        // The new tunnel quads need partners too, not just the elements that were there when the
        // symmetry was calculated.
        if (symmetry) {
            EXPECT_TRUE(checkMirrorPartners(mesh));
        }
    }
}

TEST(EditBridge, TwoOpenChainsGiveAStripOfQuads)
{
    struct Case {
        const char* name;
        std::initializer_list<int> order; // edge positions in the list
    };
    // The order of the list must not matter, and a repeated edge must count once; each case
    // expects the same three quads.
    const Case cases[] = {
        {"chain order", {0, 1, 2, 3, 4, 5}},
        {"second chain first, edges shuffled", {5, 3, 4, 1, 2, 0}},
        {"an edge listed twice", {0, 0, 1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        buildTwoChains(mesh);
        Array<Edge*> list;
        for (int i : c.order)
            list.append(mesh.edges[i]);
        // Selected beforehand so that the check after the bridge can show that a successful edit
        // clears the flag.
        mesh.edges[0]->flags |= ElementFlags::Selected;

        EXPECT_TRUE(mesh.bridgeEdges(list));

        ASSERT_EQ(mesh.faces.count, 3);
        for (int i = 0; i < 3; ++i) {
            // Read after the bridge, so the pointer refers to the current vertex array. For i = 0
            // the quad runs through vertices 0, 1, 5 and 4.
            Vertex* const* v = mesh.vertices.data;
            EXPECT_NE(faceThrough(mesh, {v[i], v[i + 1], v[i + 5], v[i + 4]}), nullptr) << "quad " << i;
        }
        // Six chain edges plus four rungs make 10, and 8 - 10 + 3 = 1 is the value of a disc.
        EXPECT_EQ(mesh.edges.count, 10);
        EXPECT_EQ(eulerCharacteristic(mesh), 1);
        EXPECT_EQ(mesh.edges[0]->flags & ElementFlags::Selected, 0);
        EXPECT_TRUE(checkTopology(mesh));
        EXPECT_TRUE(checkOrientation(mesh));
    }
}

TEST(EditBridge, TwoLoneQuadsGiveAnOpenTube)
{
    InnerShape mesh;
    buildSeparateHalves(mesh);
    // keep only the two facing faces
    Face* right = faceAtX(mesh, 1.0f);
    Face* left = faceAtX(mesh, -1.0f);
    // The faces are collected first and deleted in one call, so the loop does not walk a list that
    // is shrinking.
    Array<Face*> others;
    for (int i = 0; i < mesh.faces.count; ++i) {
        if (mesh.faces[i] != right && mesh.faces[i] != left)
            others.append(mesh.faces[i]);
    }
    mesh.deleteFaces(others);
    ASSERT_EQ(mesh.faces.count, 2);

    EXPECT_TRUE(mesh.bridgeFaces(right, left));

    // The two quads are replaced by four tunnel sides. With 4 + 4 rim vertices and 4 + 4 + 4 edges
    // the sum is 8 - 12 + 4 = 0, as for a tube open at both ends.
    EXPECT_EQ(mesh.faces.count, 4);
    EXPECT_EQ(mesh.vertices.count, 8);
    EXPECT_EQ(eulerCharacteristic(mesh), 0);
    EXPECT_TRUE(checkTopology(mesh));
    EXPECT_TRUE(checkOrientation(mesh));
}

TEST(EditBridge, FailureLeavesTheMeshUnchanged)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough here, since the builder lambdas capture nothing and
        // convert to it.
        void (*build)(InnerShape&);
        std::function<bool(InnerShape&)> edit;
    };
    auto chains = [](InnerShape& m) { buildTwoChains(m); };
    auto grid = [](InnerShape& m) { buildGrid(m, 2, 1); };
    auto cube = [](InnerShape& m) { buildCube(m); };
    const Case cases[] = {
        {"one chain only", chains,
         [](InnerShape& m) {
             return m.bridgeEdges(arrayOf<Edge*>({m.edges[0], m.edges[1]}));
         }},
        {"an empty list", chains, [](InnerShape& m) { return m.bridgeEdges(Array<Edge*>()); }},
        {"two faces sharing an edge", grid, [](InnerShape& m) { return m.bridgeFaces(m.faces[0], m.faces[1]); }},
        {"the same face twice", grid, [](InnerShape& m) { return m.bridgeFaces(m.faces[0], m.faces[0]); }},
        {"opposite faces of one box: every quad would be an existing side", cube,
         [](InnerShape& m) { return m.bridgeFaces(faceAtX(m, -1.0f), faceAtX(m, 1.0f)); }},
        {"the edges of opposite faces of one box", cube,
         [](InnerShape& m) {
             // Gathers two closed rings of four edges. They could be paired, but the quads between
             // them would repeat the four sides the cube already has.
             Array<Edge*> list;
             for (Face* f : {faceAtX(m, -1.0f), faceAtX(m, 1.0f)}) {
                 for (int i = 0; i < 4; ++i)
                     list.append(f->corners[i].edge);
             }
             return m.bridgeEdges(list);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        c.build(mesh);
        // Set before the snapshot, so the state to be preserved contains a selected edge, unlike a
        // successful bridge, which clears the flag.
        mesh.edges[0]->flags |= ElementFlags::Selected;
        const MeshSnapshot before(mesh);
        EXPECT_FALSE(c.edit(mesh));
        EXPECT_TRUE(before.matches(mesh));
    }
}
