/*
 * Exercises InnerShape::triangulateFaces on flat faces, on odd input lists and on meshes with
 * symmetry switched on. Texture coordinates are first painted as functions of vertex position,
 * then the mesh is triangulated and each resulting corner is compared with the same functions, so
 * the check does not depend on which diagonals were chosen. Counts, areas, normals and topology
 * cover the geometry. Meshes that must stay unchanged are compared by face pointer, corner count
 * or snapshot.
 */
#include <functional>

#include <gtest/gtest.h>

#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Material.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/SymmetryFixtures.h"
#include "tests/support/TopologyCheck.h"

using namespace zarn::test;

namespace {

// Texture coordinates as a function of the corner's vertex, for every loop.
float paintU(const Vertex* v) { return 0.1f + 0.2f * v->x + 0.05f * v->z; }
float paintV(const Vertex* v) { return 0.3f + 0.1f * v->y; }
// Quadratic in x on purpose of the check: x = 0, 1, 2 gives 0, 0.25, 1, whereas blending linearly
// between the ends would give 0.5 in the middle. Corner values therefore have to be carried over,
// not rebuilt from an affine frame.
float paintW(const Vertex* v) { return 0.25f * v->x * v->x; }

void paintTexCoords(InnerShape& mesh)
{
    for (int f = 0; f < mesh.faces.count; ++f) {
        Face* face = mesh.faces[f];
        // Pass 0 is the outer contour and pass l is holes[l - 1], hence the <= bound; a face with
        // one hole takes two passes.
        for (int l = 0; l <= face->holes.count; ++l) {
            Face* loop = l == 0 ? face : &face->holes[l - 1];
            for (int i = 0; i < loop->corners.count; ++i) {
                FaceCorner& c = loop->corners[i];
                c.u = paintU(c.vertex);
                c.v = paintV(c.vertex);
                c.w = paintW(c.vertex);
            }
        }
    }
}

// Walks outer contours only, which is enough once the faces are triangles without holes.
void expectPainted(const InnerShape& mesh)
{
    for (int f = 0; f < mesh.faces.count; ++f) {
        const Face* face = mesh.faces[f];
        for (int i = 0; i < face->corners.count; ++i) {
            const FaceCorner& c = face->corners[i];
            EXPECT_FLOAT_EQ(c.u, paintU(c.vertex)) << "face " << f << " corner " << i;
            EXPECT_FLOAT_EQ(c.v, paintV(c.vertex)) << "face " << f << " corner " << i;
            EXPECT_FLOAT_EQ(c.w, paintW(c.vertex)) << "face " << f << " corner " << i;
        }
    }
}

} // namespace

TEST(EditTriangulate, FlatFacesBecomeTrianglesCoveringThem)
{
    // Without added vertices, an outline of n corners splits into n - 2 triangles, so the quad
    // gives 2 and the L-shape 6 - 2 = 4. A hole adds its own corner count plus 2.
    struct Case {
        const char* name;
        std::function<void(InnerShape&)> build;
        float area;
        int triangles;
    };
    const Case cases[] = {
        {"quad", [](InnerShape& m) { buildGrid(m, 1, 1); }, 1.0f, 2},
        {"L-shape",
         [](InnerShape& m) {
             // Counterclockwise seen from +z, as the normal check below needs. The area is 2 x 1
             // plus 1 x 1, so 3.
             const float p[6][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
             for (const auto& q : p)
                 m.addVertex(q[0], q[1], 0);
             m.addFace(arrayOf<int>({0, 1, 2, 3, 4, 5}));
             m.rebuildTopology(false);
         },
         3.0f, 4},
        {"face with a hole", [](InnerShape& m) { buildFaceWithHole(m); }, 12.0f, 8},
        {"triangle",
         [](InnerShape& m) {
             m.addVertex(0, 0, 0);
             m.addVertex(1, 0, 0);
             m.addVertex(0, 1, 0);
             m.addFace(arrayOf<int>({0, 1, 2}));
             m.rebuildTopology(false);
         },
         0.5f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        c.build(mesh);
        Material material;
        for (int f = 0; f < mesh.faces.count; ++f)
            mesh.faces[f]->material = &material;
        paintTexCoords(mesh);
        const int vertices = mesh.vertices.count;
        const int revision = mesh.revision;

        // The argument is the mesh's own face array, the same one whose contents the call changes.
        mesh.triangulateFaces(mesh.faces);
        EXPECT_GE(mesh.revision, revision + 2);
        ASSERT_EQ(mesh.faces.count, c.triangles);
        EXPECT_EQ(mesh.vertices.count, vertices);
        double sum = 0.0;
        for (int f = 0; f < mesh.faces.count; ++f) {
            Face* t = mesh.faces[f];
            EXPECT_EQ(t->corners.count, 3);
            EXPECT_EQ(t->holes.count, 0);
            EXPECT_EQ(t->material, &material);
            // Together with the area sum this rules out folded or overlapping triangles: a flipped
            // one fails here, and surplus cover makes the sum too large.
            EXPECT_GT(contourNormal(t).z, 0.99f) << "triangle " << f;
            sum += t->area();
        }
        EXPECT_NEAR(sum, c.area, 1e-4);
        // hole corners keep theirs too
        expectPainted(mesh);
        EXPECT_TRUE(checkTopology(mesh));
        EXPECT_TRUE(checkOrientation(mesh));
    }
}

TEST(EditTriangulate, EachFaceOfThisMeshOnce)
{
    InnerShape mesh;
    buildGrid(mesh, 2, 1);
    InnerShape other;
    buildGrid(other, 1, 1);
    const MeshSnapshot otherBefore(other);
    Face* right = mesh.faces[1];
    Face* left = mesh.faces[0];
    // The list holds a duplicate and a face of another mesh. Only the right quad may be split, and
    // only once: 1 untouched face + 2 triangles = 3.
    mesh.triangulateFaces(arrayOf<Face*>({right, other.faces[0], right}));
    EXPECT_EQ(mesh.faces.count, 3);
    EXPECT_EQ(mesh.faces[0], left);
    EXPECT_TRUE(otherBefore.matches(other));
    EXPECT_TRUE(checkTopology(mesh));
}

TEST(EditTriangulate, FaceWithoutTrianglesStays)
{
    InnerShape mesh;
    for (int i = 0; i < 4; ++i)
        mesh.addVertex(float(i), 0, 0);
    // All four vertices lie on the x axis, so the contour has no area and yields no triangle.
    Face* line = mesh.addFace(arrayOf<int>({0, 1, 2, 3}));
    mesh.rebuildTopology(false);
    const MeshSnapshot before(mesh);
    mesh.triangulateFaces(mesh.faces);
    ASSERT_EQ(mesh.faces.count, 1);
    EXPECT_EQ(mesh.faces[0], line);
    EXPECT_TRUE(before.matches(mesh));
}

TEST(EditTriangulate, SymmetryReplacesTheMirrorFaceByMirrorImages)
{
    struct Case {
        const char* name;
        bool listBothSides;
    };
    for (const Case& c : {Case{"both sides listed", true}, Case{"one side listed", false}}) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        buildCutBar(mesh);
        mesh.display |= DisplayFlags::Symmetry;
        // Has to run before triangulating, since it sets up the mirror links between faces that
        // the symmetric path relies on.
        mesh.calculateSymmetry(nullptr, nullptr, nullptr, 2e-4f);
        paintTexCoords(mesh);
        Array<Face*> list;
        for (int f = 0; f < mesh.faces.count; ++f) {
            // With one side listed, only faces centred at positive x go in. The expected 20
            // triangles stay the same, so the other half must come from the mirror partners.
            if (c.listBothSides || mesh.faces[f]->centroid().x > 0.0f)
                list.append(mesh.faces[f]);
        }
        mesh.triangulateFaces(list);

        ASSERT_EQ(mesh.faces.count, 20);
        for (int f = 0; f < mesh.faces.count; ++f)
            EXPECT_EQ(mesh.faces[f]->corners.count, 3) << "face " << f;
        // mirrored triangles face outward like their side
        EXPECT_TRUE(checkTopology(mesh));
        EXPECT_TRUE(checkClosed(mesh));
        EXPECT_TRUE(checkOrientation(mesh));
        EXPECT_NEAR(signedVolume(mesh), 2.0, 1e-5);
        for (int f = 0; f < mesh.faces.count; ++f) {
            const Face* t = mesh.faces[f];
            // The centroid serves as the direction from the origin, so a positive dot product
            // means the triangle faces away from the centre.
            EXPECT_GT(dot(contourNormal(mesh.faces[f]), t->centroid()), 0.0f) << "face " << f;
        }
        EXPECT_TRUE(checkMirrorPartners(mesh));
        // mirrored triangles take the mirror face's coordinates
        expectPainted(mesh);
    }
}

TEST(EditTriangulate, SelfMirrorFaceKeepsItsCorners)
{
    InnerShape mesh;
    // The outline is symmetric about x = 0, with corners 1 and 4 on the mirror plane, so the face
    // is its own mirror image.
    const float xy[6][2] = {{-1, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};
    for (const auto& p : xy)
        mesh.addVertex(p[0], p[1], 0);
    mesh.addFace(arrayOf<int>({0, 1, 2, 3, 4, 5}));
    mesh.rebuildTopology(false);
    mesh.display |= DisplayFlags::Symmetry;
    mesh.calculateSymmetry(nullptr, nullptr, nullptr, 2e-4f);
    // Guards the precondition: without this self link the test would exercise the ordinary path
    // instead.
    ASSERT_EQ(mesh.faces[0]->mirror, mesh.faces[0]);
    Face* face = mesh.faces[0];
    mesh.triangulateFaces(mesh.faces);
    ASSERT_EQ(mesh.faces.count, 1);
    EXPECT_EQ(mesh.faces[0], face);
    EXPECT_EQ(face->corners.count, 6);
}
