/*
 * Checks that a delete call on a mesh whose Symmetry display bit is set also removes the mirror
 * elements, and without the bit just the listed ones. A mesh is built, paired on x = 0 by
 * calculateSymmetry and then handed to the delete; the pairing comes first because the expected
 * results rest on the partner links. Elements are looked up by position, and counts, links and
 * partners are compared afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/SymmetryFixtures.h"
#include "tests/support/TopologyCheck.h"

using namespace zarn::test;

namespace {

const Point3D kOrigin;
const Point3D kNormalX(1.0f, 0.0f, 0.0f);

// The cut bar (vertex 4 xi + 2 yi + zi at x = xi - 1, y, z = +-0.5), paired
// on x = 0, with the symmetry bit as given.
void buildBar(InnerShape& mesh, bool symmetryOn)
{
    // Partners are calculated in both settings and just the display bit differs, so the rows with
    // symmetry off show that partner links alone do not make a delete symmetric.
    buildCutBar(mesh);
    mesh.calculateSymmetry(&kOrigin, &kNormalX, nullptr, 0.002f);
    if (symmetryOn)
        mesh.display |= DisplayFlags::Symmetry;
}

Vertex* barVertex(InnerShape& mesh, int xi, int yi, int zi) { return mesh.vertices[4 * xi + 2 * yi + zi]; }

Face* faceWithCentroid(InnerShape& mesh, const Point3D& c)
{
    // Exact comparison works because the centroids looked up here are multiples of 0.5, which
    // float holds without rounding.
    for (int i = 0; i < mesh.faces.count; ++i) {
        const Point3D f = mesh.faces[i]->centroid();
        if (f.x == c.x && f.y == c.y && f.z == c.z)
            return mesh.faces[i];
    }
    return nullptr;
}

// Compares pointers and does not read the face, so it can be asked about a face that has just been
// deleted.
bool contains(const Array<Face*>& faces, const Face* f) { return faces.indexOf(const_cast<Face*>(f)) >= 0; }

} // namespace

// Each delete operation removes the listed element of the x > 0 cell and,
// with symmetry on, its mirror element; the caller's list stays as it was and
// the partners of what remains are recalculated.
TEST(SymmetricDelete, RemovesBothHalvesAndKeepsPartners)
{
    struct Case {
        const char* name;
        bool symmetryOn;
        std::function<void(InnerShape&)> erase; // deletes one element of the x > 0 cell
        int vertices, edges, faces;
    };
    auto deleteTopRightFace = [](InnerShape& m) {
        Array<Face*> list = arrayOf<Face*>({faceWithCentroid(m, Point3D(0.5f, 0.0f, 0.5f))});
        const Array<Face*> before(list);
        m.deleteFaces(list);
        ASSERT_EQ(list.count, 1);
        EXPECT_EQ(list[0], before[0]);
        EXPECT_FALSE(contains(m.faces, list[0]));
    };
    auto deleteTopFrontEdge = [](InnerShape& m) {
        Array<Edge*> list = arrayOf<Edge*>({edgeJoining(m, barVertex(m, 1, 0, 1), barVertex(m, 2, 0, 1))});
        Edge* listed = list[0];
        m.deleteEdges(list);
        ASSERT_EQ(list.count, 1);
        EXPECT_EQ(list[0], listed);
    };
    auto deleteCorner = [](InnerShape& m) {
        Array<Vertex*> list = arrayOf<Vertex*>({barVertex(m, 2, 0, 0)});
        Vertex* listed = list[0];
        m.deleteVertices(list);
        ASSERT_EQ(list.count, 1);
        EXPECT_EQ(list[0], listed);
    };
    // The bar starts with 12 vertices, 20 edges and 10 faces. Without one top face each edge still
    // has a face, so 20 stay; without both, their shared edge at x = 0 has none and goes, giving
    // 19. Deleting an edge joins its two faces, 10 to 9. Deleting a corner takes its 3 edges and
    // turns its 3 faces into one, 10 to 8.
    const Case cases[] = {
        {"faces, symmetry on", true, deleteTopRightFace, 12, 19, 8},
        {"faces, symmetry off", false, deleteTopRightFace, 12, 20, 9},
        {"edges, symmetry on", true, deleteTopFrontEdge, 12, 18, 8},
        {"edges, symmetry off", false, deleteTopFrontEdge, 12, 19, 9},
        {"vertices, symmetry on", true, deleteCorner, 10, 14, 6},
        {"vertices, symmetry off", false, deleteCorner, 11, 17, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        buildBar(mesh, c.symmetryOn);
        // a stale partner shows whether the symmetry was calculated again
        Face* keptFace = faceWithCentroid(mesh, Point3D(-0.5f, 0.5f, 0.0f));
        // This face on y = 0.5 outlives the delete in each row, so its partner can still be read
        // afterwards.
        keptFace->mirror = keptFace;
        const int revision = mesh.revision;

        c.erase(mesh);

        EXPECT_EQ(mesh.vertices.count, c.vertices);
        EXPECT_EQ(mesh.edges.count, c.edges);
        EXPECT_EQ(mesh.faces.count, c.faces);
        EXPECT_TRUE(checkTopology(mesh, TopologyCheck::Links));
        if (c.symmetryOn) {
            EXPECT_TRUE(checkMirrorPartners(mesh));
            EXPECT_NE(keptFace->mirror, keptFace);
        } else {
            EXPECT_EQ(keptFace->mirror, keptFace);
        }
        if (std::string(c.name).rfind("vertices", 0) != 0) {
            // One step even when two elements went; the vertex rows leave the revision unchecked.
            EXPECT_EQ(mesh.revision, revision + 1);
        }
    }
}

TEST(SymmetricDelete, FaceThatIsItsOwnPartnerGoesOnce)
{
    InnerShape mesh;
    buildCube(mesh, 1.0f);
    testing::internal::CaptureStdout();
    mesh.calculateSymmetry(&kOrigin, &kNormalX, nullptr, 0.002f);
    testing::internal::GetCapturedStdout();
    mesh.display |= DisplayFlags::Symmetry;
    // The plane x = 0 runs through the middle of this face, so its image is the face itself and 6
    // faces must become 5.
    Face* across = faceWithCentroid(mesh, Point3D(0.0f, 0.0f, 1.0f));
    ASSERT_NE(across, nullptr);
    ASSERT_EQ(across->mirror, across);

    testing::internal::CaptureStdout();
    mesh.deleteFaces(arrayOf<Face*>({across}));
    testing::internal::GetCapturedStdout();

    EXPECT_EQ(mesh.faces.count, 5);
    EXPECT_FALSE(contains(mesh.faces, across));
    EXPECT_TRUE(checkTopology(mesh, TopologyCheck::Links));
    EXPECT_TRUE(checkMirrorPartners(mesh));
}
