/*
 * Checks how the mirror partners of vertices and faces are found. calculateSymmetry is run as a
 * whole with a plane given by point and normal, by a seam edge, or by the mesh's stored plane;
 * pairVerticesByPosition and matchMirrorFaces are also run alone, the latter needing vertex
 * partners to be set first. Results are compared by partner links, by exact positions, which the
 * search must not change, and in several tests by the absence of printed output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/SymmetryFixtures.h"
#include "tests/support/TopologyCheck.h"

using namespace zarn::test;

namespace {

// Partner of every vertex and face as an index (-1 for none).
std::vector<int> partnerIndices(const InnerShape& mesh)
{
    // Vertices come first, then faces. Indices, unlike pointers, can be compared between two
    // meshes built in the same way.
    std::vector<int> out;
    for (int i = 0; i < mesh.vertices.count; ++i)
        out.push_back(mesh.vertices[i]->mirror ? mesh.vertices.indexOf(mesh.vertices[i]->mirror) : -1);
    for (int i = 0; i < mesh.faces.count; ++i)
        out.push_back(mesh.faces[i]->mirror ? mesh.faces.indexOf(mesh.faces[i]->mirror) : -1);
    return out;
}

const Point3D kOrigin(0.0f, 0.0f, 0.0f);
const Point3D kNormalX(1.0f, 0.0f, 0.0f);

} // namespace

// Every strategy ends with involutive partners at reflected positions, and
// none prints anything.
TEST(CalculateSymmetry, PairsEveryElementOfSymmetricFixtures)
{
    struct Case {
        const char* name;
        std::function<void(ShapeCore&)> build;
        int verticesOnPlane;
        int facesAcrossPlane; // their own partners
    };
    // The plane x = 0 passes through four faces of the cube, each its own image, and through none
    // of its vertices. In the bar it runs along the cut, so 4 vertices lie on it and no face
    // crosses it.
    const Case cases[] = {
        {"vertices on the plane", buildCutBar, 4, 0},
        {"two disconnected halves", buildSeparateHalves, 0, 0},
        {"cube cut through its faces", [](ShapeCore& m) { buildCube(m, 1.0f); }, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        c.build(mesh);
        testing::internal::CaptureStdout();
        mesh.calculateSymmetry(&kOrigin, &kNormalX, nullptr, 0.002f);
        const std::string printed = testing::internal::GetCapturedStdout();

        EXPECT_TRUE(checkMirrorPartners(mesh));
        EXPECT_TRUE(checkTopology(mesh, TopologyCheck::All | TopologyCheck::Mirrors));
        EXPECT_EQ(printed, "");
        int onPlane = 0;
        for (int i = 0; i < mesh.vertices.count; ++i)
            onPlane += (mesh.vertices[i]->flags & ElementFlags::OnMirrorPlane) ? 1 : 0;
        EXPECT_EQ(onPlane, c.verticesOnPlane);
        int across = 0;
        for (int i = 0; i < mesh.faces.count; ++i)
            across += mesh.faces[i]->mirror == mesh.faces[i] ? 1 : 0;
        EXPECT_EQ(across, c.facesAcrossPlane);
    }
}

TEST(CalculateSymmetry, SeamEdgeGivesTheSamePairsAsThePlane)
{
    InnerShape reference;
    buildCutBar(reference);
    reference.calculateSymmetry(&kOrigin, &kNormalX, nullptr, 0.002f);
    const std::vector<int> expected = partnerIndices(reference);

    // every edge in the plane between two faces can serve as the seam
    int seams = 0;
    for (int e = 0; e < reference.edges.count; ++e) {
        const Edge* edge = reference.edges[e];
        // Exact comparison with zero is enough, as the bar's vertices on the cut have x = 0
        // without rounding.
        if (edge->start->x != 0.0f || edge->end->x != 0.0f || edge->faces.count != 2)
            continue;
        ++seams;
        SCOPED_TRACE("seam edge " + std::to_string(e));
        // A fresh mesh from the same builder has its edges in the same order, so index e names the
        // same seam as in the reference.
        InnerShape mesh;
        buildCutBar(mesh);
        // the stored plane must not matter
        mesh.mirrorPlane.normal.x = 0.0f;
        mesh.mirrorPlane.normal.y = 1.0f;
        mesh.mirrorPlane.updateMatrix();
        const Point3D ignoredNormal(0.0f, 0.0f, 1.0f);
        // With a seam edge the plane comes from the mesh around that edge: a normal along z and a
        // tolerance of 5 are passed, yet the pairs must equal those of the reference.
        mesh.calculateSymmetry(&kOrigin, &ignoredNormal, mesh.edges[e], 5.0f);

        EXPECT_EQ(partnerIndices(mesh), expected);
        // The normal may point to either side, as both describe the same plane, so its sign is
        // left open.
        EXPECT_NEAR(std::fabs(mesh.mirrorPlane.normal.x), 1.0f, 1e-6f);
        EXPECT_NEAR(mesh.mirrorPlane.point.x, 0.0f, 1e-6f);
        EXPECT_TRUE(checkMirrorPartners(mesh));
    }
    EXPECT_EQ(seams, 4);
}

TEST(CalculateSymmetry, KeepsPositionsAndClearsStalePartners)
{
    InnerShape mesh;
    buildSeparateHalves(mesh);
    std::vector<Point3D> before;
    // Stores a copy of the position and not the vertex pointer, so later changes to the mesh
    // cannot alter it.
    for (int i = 0; i < mesh.vertices.count; ++i)
        before.push_back(*mesh.vertices[i]);
    // stale links from an earlier state
    mesh.vertices[0]->mirror = mesh.vertices[1];
    mesh.vertices[1]->flags |= ElementFlags::OnMirrorPlane;
    mesh.faces[0]->mirror = mesh.faces[0];

    testing::internal::CaptureStdout();
    // With neither point, normal nor seam edge, the plane stored in the mesh is used, here the one
    // it was created with.
    mesh.calculateSymmetry(nullptr, nullptr, nullptr, 2e-4f);
    testing::internal::GetCapturedStdout();

    EXPECT_TRUE(checkMirrorPartners(mesh));
    for (int i = 0; i < mesh.vertices.count; ++i) {
        EXPECT_EQ(mesh.vertices[i]->x, before[i].x);
        EXPECT_EQ(mesh.vertices[i]->y, before[i].y);
        EXPECT_EQ(mesh.vertices[i]->z, before[i].z);
    }
}

// A vertex moved 0.003 off the mirror image of its partner is out of reach of
// the position pairing, whatever the tolerance; the neighbour propagation then
// pairs it with the one unpaired neighbour of its neighbours' partners.
TEST(CalculateSymmetry, PairsOutOfReachVerticesThroughTheirNeighbours)
{
    InnerShape mesh;
    buildSeparateHalves(mesh);
    mesh.vertices[0]->x += 0.003f;
    testing::internal::CaptureStdout();
    mesh.calculateSymmetry(&kOrigin, &kNormalX, nullptr, 0.5f);
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(printed, "");
    // Vertex 12 is the vertex of the second cube with the opposite x and the same y and z as
    // vertex 0.
    EXPECT_EQ(mesh.vertices[0]->mirror, mesh.vertices[12]);
    // The default tolerance is widened because the pair is still 0.003 away from being exact
    // images.
    EXPECT_TRUE(checkMirrorPartners(mesh, 0.01f));
    EXPECT_TRUE(checkTopology(mesh, TopologyCheck::All | TopologyCheck::Mirrors));
}

// Pairing by position: rows of positions and the pairs expected (by index).
TEST(PairVerticesByPosition, PairsMirrorImagesWithinReach)
{
    struct Case {
        const char* name;
        std::vector<Point3D> positions;
        std::vector<std::pair<int, int>> pairs;
    };
    // The reach lies between 0.0015 and 0.0025. Two vertices on the same side stay single even at
    // 0.001 apart. In the last row, mirrored to one side, vertex 3 is 0.0003 from vertex 0 but
    // only about 0.0002 from vertex 1, and still pairs with 0: the choice is not made by least
    // distance, and vertex 1 stays single.
    const Case cases[] = {
        {"exact images", {{1, 0, 0}, {-1, 0, 0}, {2, 3, 4}, {-2, 3, 4}}, {{0, 1}, {2, 3}}},
        {"image 0.0015 away", {{1, 0, 0}, {-1.0015f, 0, 0}}, {{0, 1}}},
        {"image 0.0025 away", {{1, 0, 0}, {-1.0025f, 0, 0}}, {}},
        {"same side only", {{1, 0, 0}, {1.001f, 0, 0}}, {}},
        {"coincident vertices are never paired",
         {{0.5f, 0, 0}, {0.5f, 0, 0}, {-0.5f, 0, 0}, {0.7f, 1, 0}, {-0.7f, 1, 0}},
         {{3, 4}}},
        {"a far vertex sorted between a pair", {{1, 0, 0}, {1.0002f, 5, 0}, {-1.0005f, 0, 0}}, {{0, 2}}},
        {"same-side vertices sorted between a pair",
         {{1, 0, 0}, {1.0001f, 0.0001f, 0}, {1.0001f, 9, 0}, {-1.0003f, 0, 0}, {1.0004f, 7, 0}},
         {{0, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        Array<Vertex*> list;
        for (const Point3D& p : c.positions)
            list.append(mesh.addVertex(p.x, p.y, p.z));
        testing::internal::CaptureStdout();
        mesh.pairVerticesByPosition(list.data, list.count);
        const std::string printed = testing::internal::GetCapturedStdout();

        // Null stands for no partner, so vertices not named in the row are checked to have stayed
        // single; each pair is entered in both directions.
        std::vector<Vertex*> expected(list.count, nullptr);
        for (const auto& pr : c.pairs) {
            expected[pr.first] = list[pr.second];
            expected[pr.second] = list[pr.first];
        }
        for (int i = 0; i < list.count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(list[i]->mirror, expected[i]);
            EXPECT_EQ(list[i]->x, c.positions[i].x); // put back exactly
            EXPECT_EQ(list[i]->y, c.positions[i].y);
        }
        EXPECT_EQ(printed, "");
    }
}

// Vertices are reflected to one side for the search; on a tilted plane a
// second reflection would not give the exact start back, so none may drift.
TEST(PairVerticesByPosition, LeavesPositionsExactlyAsTheyWere)
{
    InnerShape mesh;
    mesh.mirrorPlane.point.x = 0.3f;
    mesh.mirrorPlane.point.y = 0.1f;
    mesh.mirrorPlane.point.z = 0.2f;
    // The normal (0.6, 0.8, 0) has length 1 and is not along an axis, so reflecting mixes x and y
    // and rounds.
    mesh.mirrorPlane.normal.x = 0.6f;
    mesh.mirrorPlane.normal.y = 0.8f;
    mesh.mirrorPlane.normal.z = 0.0f;
    // Has to follow the changes to point and normal and come before reflectPoint, which works with
    // the changed plane.
    mesh.mirrorPlane.updateMatrix();
    Array<Vertex*> list;
    std::vector<Point3D> start;
    // Each round adds a point and its image, 80 vertices in all, so that both sides of the plane
    // hold vertices to be reflected and put back.
    for (int i = 0; i < 40; ++i) {
        const Point3D p(0.37f * float(i % 7) - 1.1f, 0.53f * float(i % 5) - 0.9f, 0.29f * float(i % 3));
        const Point3D r = mesh.mirrorPlane.reflectPoint(p.x, p.y, p.z);
        list.append(mesh.addVertex(p.x, p.y, p.z));
        list.append(mesh.addVertex(r.x, r.y, r.z));
        start.push_back(p);
        start.push_back(r);
    }
    testing::internal::CaptureStdout();
    mesh.pairVerticesByPosition(list.data, list.count);
    testing::internal::GetCapturedStdout();
    for (int i = 0; i < list.count; ++i) {
        SCOPED_TRACE(i);
        // Compared without tolerance, since even a rounding error in the last digit would add up
        // over repeated calls.
        EXPECT_EQ(list[i]->x, start[i].x);
        EXPECT_EQ(list[i]->y, start[i].y);
        EXPECT_EQ(list[i]->z, start[i].z);
    }
}

TEST(MatchMirrorFaces, FindsFacesOverPartneredVertices)
{
    InnerShape mesh;
    buildSeparateHalves(mesh);
    // partners by hand: vertex i of one cube mirrors vertex i of the other
    for (int i = 0; i < 8; ++i) {
        const int xi = (i >> 2) & 1;
        // Flips the x bit of the index and keeps the y and z bits: 1 gives 8 + 4 + 1 = 13, and 5
        // gives 8 + 0 + 1 = 9.
        const int other = 8 + (1 - xi) * 4 + (i & 3);
        mesh.vertices[i]->mirror = mesh.vertices[other];
        mesh.vertices[other]->mirror = mesh.vertices[i];
    }
    Array<Face*> out;
    out.append(mesh.faces[0]); // emptied first
    mesh.matchMirrorFaces(mesh.faces, out);

    // The output runs parallel to the input: out[i] is the partner of faces[i], so the entry put
    // in beforehand must be gone.
    ASSERT_EQ(out.count, mesh.faces.count);
    const Point3D origin;
    for (int i = 0; i < mesh.faces.count; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(out[i], nullptr);
        const Point3D c = mesh.faces[i]->centroid();
        const Point3D m = out[i]->centroid();
        EXPECT_FLOAT_EQ(m.x, -c.x);
        EXPECT_FLOAT_EQ(m.y, c.y);
        EXPECT_FLOAT_EQ(m.z, c.z);
    }
}

// Two faces on the same corners on each side (a face doubled back on itself)
// pair one to one with the doubles across, whichever order the sorts leave
// them in: every link is mutual.
TEST(CalculateSymmetry, PairsFacesDoubledOnBothSidesOneToOne)
{
    for (unsigned pivots = 1; pivots <= 12; ++pivots) {
        SCOPED_TRACE(pivots);
        // Seeds std::rand before each round, so a failing round can be repeated from the number in
        // its trace.
        std::srand(pivots);
        InnerShape mesh;
        buildSeparateHalves(mesh);
        for (int side : {0, 7}) {
            const Face* f = mesh.faces[side];
            Array<Vertex*> reversed;
            // The same corners from last to first give a second face that looks the other way. The
            // array holds pointers, so f stays valid when the append below makes it grow.
            for (int k = f->corners.count - 1; k >= 0; --k)
                reversed.append(f->corners[k].vertex);
            mesh.faces.append(new (ObjectPool<Face>::allocate()) Face(reversed));
        }
        // The doubles were put straight into the face array, so their links to edges have to be
        // built before the symmetry is calculated.
        mesh.rebuildTopology(false);
        testing::internal::CaptureStdout();
        mesh.calculateSymmetry(&kOrigin, &kNormalX, nullptr, 0.002f);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(checkMirrorPartners(mesh, 1e-5f));
    }
}
