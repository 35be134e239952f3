/*
 * Flips chosen faces or holes and checks how unifyNormals and unifyNormalsFrom bring neighbours
 * back into agreement. The first takes the whole mesh and the second a list of faces, where
 * unlisted neighbours serve as fixed references. Agreement alone does not say which way a surface
 * faces, so the tests pair checkOrientation with the sign of a normal or of the enclosed volume.
 * In the table, run builds and edits the mesh, the shared loop checks the topology, and expect
 * looks at the outcome.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/SymmetryFixtures.h"
#include "tests/support/TopologyCheck.h"

using namespace zarn::test;

namespace {

// Whether the face's normal points away from the point.
bool facesAwayFrom(Face* face, const Point3D& inside)
{
    // The comparison is strict, so a point in the plane of the face gives 0 and counts as not
    // facing away.
    return dot(contourNormal(face), face->centroid() - inside) > 0.0f;
}

} // namespace

TEST(EditOrientation, FlippedFaceOfAClosedMeshTurnsBack)
{
    // two separate cubes; one face of each is flipped, and the walk from
    // the first never reaches the other island
    InnerShape mesh;
    buildSeparateHalves(mesh);
    // The sign of the face centroid's x picks the cube: anything above zero belongs to the centre
    // at x = 1.5, the rest to the one at -1.5.
    auto centreOf = [](Face* f) { return Point3D(f->centroid().x > 0.0f ? 1.5f : -1.5f, 0.0f, 0.0f); };
    Face* flipped = mesh.faces[2];
    Face* other = nullptr;
    for (int i = 0; i < mesh.faces.count && !other; ++i) {
        if (centreOf(mesh.faces[i]).x != centreOf(flipped).x)
            other = mesh.faces[i];
    }
    ASSERT_NE(other, nullptr);
    flipped->reverse();
    other->reverse();
    // The corners are copied after the reversal, so the later comparison proves that the other
    // island kept its flipped order, not its original one.
    Array<FaceCorner> otherBefore = other->corners;
    const int revision = mesh.revision;

    mesh.unifyNormalsFrom(arrayOf<Face*>({flipped}));

    EXPECT_EQ(mesh.revision, revision + 1);
    for (int i = 0; i < mesh.faces.count; ++i) {
        if (mesh.faces[i] != other) {
            EXPECT_TRUE(facesAwayFrom(mesh.faces[i], centreOf(mesh.faces[i]))) << "face " << i;
        }
    }
    EXPECT_FALSE(facesAwayFrom(other, centreOf(other)));
    for (int c = 0; c < otherBefore.count; ++c)
        EXPECT_EQ(other->corners[c].vertex, otherBefore[c].vertex);
    EXPECT_TRUE(checkTopology(mesh));
    // The other island still holds its flipped face, so the check must fail here; turning that
    // face back by hand makes it pass, which shows it was the last disagreement.
    EXPECT_FALSE(checkOrientation(mesh));
    other->reverse();
    EXPECT_TRUE(checkOrientation(mesh));
}

TEST(EditOrientation, WalkCases)
{
    struct Case {
        const char* name;
        std::function<void(InnerShape&)> run;
        std::function<void(InnerShape&)> expect;
    };
    const Case cases[] = {
        {"the whole cube unified from its flipped first face turns inside out",
         [](InnerShape& m) {
             buildCube(m);
             m.faces[0]->reverse();
             m.unifyNormals();
         },
         [](InnerShape& m) {
             EXPECT_TRUE(checkOrientation(m));
             // The first face is the reference, so the five others turn to match its flipped
             // winding and the volume comes out negative.
             EXPECT_LT(signedVolume(m), 0.0);
         }},
        {"every face of a large grid follows its flipped first face",
         [](InnerShape& m) {
             buildGrid(m, 60, 60);
             m.faces[0]->reverse();
             m.unifyNormals();
         },
         [](InnerShape& m) {
             EXPECT_TRUE(checkOrientation(m));
             // The last of 3600 faces lies at the far end of the grid, so its negative z shows
             // that the walk got all the way there.
             EXPECT_LT(contourNormal(m.faces[m.faces.count - 1]).z, 0.0f);
         }},
        {"listed faces without a fixed neighbour keep their orientation",
         [](InnerShape& m) {
             buildGrid(m, 1, 1); // an island that is not listed
             buildGrid(m, 2, 1);
             m.faces[2]->reverse();
             // Faces 1 and 2 touch each other but not the unlisted face 0, so there is no fixed
             // neighbour to follow and their disagreement stays.
             m.unifyNormalsFrom(arrayOf<Face*>({m.faces[1], m.faces[2]}));
         },
         [](InnerShape& m) {
             EXPECT_GT(contourNormal(m.faces[1]).z, 0.0f);
             EXPECT_LT(contourNormal(m.faces[2]).z, 0.0f);
         }},
        {"when every face is listed the first one is the reference",
         [](InnerShape& m) {
             buildGrid(m, 2, 1);
             m.faces[1]->reverse();
             // The list begins with the flipped face 1, yet that face ends up with positive z: the
             // reference is the first face of the mesh, not the first entry of the list.
             m.unifyNormalsFrom(arrayOf<Face*>({m.faces[1], m.faces[0]}));
         },
         [](InnerShape& m) {
             EXPECT_TRUE(checkOrientation(m));
             EXPECT_GT(contourNormal(m.faces[1]).z, 0.0f);
         }},
        {"a hole wound with its face is wound against it",
         [](InnerShape& m) {
             Face* holed = buildFaceWithHole(m);
             // a neighbour on the right so that the walk starts
             Vertex* a = m.addVertex(5, 0, 0);
             Vertex* b = m.addVertex(5, 4, 0);
             m.addFace(arrayOf<Vertex*>({m.vertices[1], a, b, m.vertices[2]}));
             m.rebuildTopology(false);
             holed->computeNormal();
             holed->holes[0].reverse();
             m.unifyNormals();
         },
         [](InnerShape& m) {
             Face* holed = m.faces[0];
             // The hole's normal is computed afresh so that the dot product reflects its present
             // corner order.
             holed->holes[0].computeNormal();
             EXPECT_LT(dot(holed->holes[0].normal, contourNormal(holed)), 0.0f);
             EXPECT_TRUE(checkOrientation(m));
         }},
        {"a face reached across a hole edge runs it against the hole",
         [](InnerShape& m) {
             buildFaceWithHole(m);
             m.faces[0]->computeNormal();
             // the plug of the hole, wound like the hole (the wrong way)
             m.addFace(arrayOf<Vertex*>({m.vertices[4], m.vertices[5], m.vertices[6], m.vertices[7]}));
             m.rebuildTopology(false);
             // Only the plug is listed, so face 0 stays as it is and the plug has to turn to
             // positive z.
             m.unifyNormalsFrom(arrayOf<Face*>({m.faces[1]}));
         },
         [](InnerShape& m) {
             EXPECT_GT(contourNormal(m.faces[1]).z, 0.0f);
             EXPECT_TRUE(checkOrientation(m));
         }},
        {"a single face is left alone",
         [](InnerShape& m) {
             buildGrid(m, 1, 1);
             // With no neighbour to agree with, the flipped face keeps its negative z.
             m.faces[0]->reverse();
             m.unifyNormals();
         },
         [](InnerShape& m) { EXPECT_LT(contourNormal(m.faces[0]).z, 0.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        c.run(mesh);
        EXPECT_TRUE(checkTopology(mesh));
        c.expect(mesh);
    }
}
