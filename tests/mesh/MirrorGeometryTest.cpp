#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/MirrorGeometry.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/SymmetryFixtures.h"
#include "tests/support/TopologyCheck.h"

using namespace zarn::test;

namespace {

float coordinate(const Point3D& p, int axis) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }

Face* faceWithCentroidOnAxis(const Array<Face*>& faces, int axis, float value)
{
    for (int i = 0; i < faces.count; ++i) {
        if (coordinate(faces[i]->centroid(), axis) == value)
            return faces[i];
    }
    return nullptr;
}

// Every kept vertex and its copy are partners at mirrored positions; plane
// vertices are their own partners and carry OnMirrorPlane.
void expectVertexPartners(const InnerShape& mesh, float tolerance = 1e-6f)
{
    for (int i = 0; i < mesh.vertices.count; ++i) {
        SCOPED_TRACE("vertex " + std::to_string(i));
        const Vertex* v = mesh.vertices[i];
        ASSERT_NE(v->mirror, nullptr);
        EXPECT_EQ(v->mirror->mirror, v);
        const Point3D r = mesh.mirrorPlane.reflectPoint(v->x, v->y, v->z);
        EXPECT_NEAR(r.x, v->mirror->x, tolerance);
        EXPECT_NEAR(r.y, v->mirror->y, tolerance);
        EXPECT_NEAR(r.z, v->mirror->z, tolerance);
        EXPECT_EQ((v->flags & ElementFlags::OnMirrorPlane) != 0, v->mirror == v);
    }
}

const FaceCorner* cornerAt(const Face* f, const Vertex* v)
{
    for (int c = 0; c < f->corners.count; ++c) {
        if (f->corners[c].vertex == v)
            return &f->corners[c];
    }
    return nullptr;
}

} // namespace

// A cube from -1 to 1 mirrored along each world axis, both ways: the kept
// side face stays, the far one goes, the four crossing faces become quads
// through the kept vertices and their copies: a closed 8/12/6 cube again,
// every face facing out.
TEST(MirrorGeometry, MirroredCubeIsClosedAgain)
{
    const char* names[] = {"World X", "World Y", "World Z", "World -X", "World -Y", "World -Z"};
    for (int code = 0; code < 6; ++code) {
        SCOPED_TRACE(names[code]);
        const int axis = code % 3;
        const float keptSide = code < 3 ? 1.0f : -1.0f;
        InnerShape mesh;
        buildCube(mesh, 1.0f);
        Face* keptFace = faceWithCentroidOnAxis(mesh.faces, axis, keptSide);
        Face* farFace = faceWithCentroidOnAxis(mesh.faces, axis, -keptSide);
        const int revision = mesh.revision;

        mesh.mirrorGeometry(code, 0.0f);

        EXPECT_EQ(mesh.revision, revision + 2);
        EXPECT_EQ(mesh.vertices.count, 8);
        EXPECT_EQ(mesh.edges.count, 12);
        EXPECT_EQ(mesh.faces.count, 6);
        EXPECT_TRUE(checkTopology(mesh));
        for (int i = 0; i < mesh.edges.count; ++i)
            EXPECT_EQ(mesh.edges[i]->faces.count, 2);
        EXPECT_GE(mesh.faces.indexOf(keptFace), 0);
        EXPECT_LT(mesh.faces.indexOf(farFace), 0);
        for (int i = 0; i < mesh.vertices.count; ++i) {
            const Vertex* v = mesh.vertices[i];
            EXPECT_EQ(std::fabs(v->x), 1.0f);
            EXPECT_EQ(std::fabs(v->y), 1.0f);
            EXPECT_EQ(std::fabs(v->z), 1.0f);
        }
        for (int i = 0; i < mesh.faces.count; ++i) {
            Face* f = mesh.faces[i];
            f->computeNormal();
            EXPECT_GT(dot(f->normal, f->centroid()), 0.9f) << "face " << i << " faces inwards";
        }
        expectVertexPartners(mesh);
        EXPECT_EQ(coordinate(mesh.mirrorPlane.normal, axis), 1.0f);
        EXPECT_EQ(coordinate(mesh.mirrorPlane.point, axis), 0.0f);
    }
}

// A quad on the kept side with one edge on the plane: the copy shares the
// plane edge, mirrors the texture coordinates corner by corner and the crease
// edge by edge.
TEST(MirrorGeometry, MirrorsTextureCoordinatesAndCreases)
{
    InnerShape mesh;
    Vertex* p0 = mesh.addVertex(0, 0, 0);
    Vertex* k1 = mesh.addVertex(1, 0, 0);
    Vertex* k2 = mesh.addVertex(1, 1, 0);
    Vertex* p3 = mesh.addVertex(0, 1, 0);
    Face* quad = mesh.addFace(arrayOf<Vertex*>({p0, k1, k2, p3}));
    mesh.rebuildTopology(false);
    for (int c = 0; c < 4; ++c) {
        quad->corners[c].u = 0.1f * float(c + 1);
        quad->corners[c].v = 0.2f * float(c + 1);
        quad->corners[c].w = 0.3f * float(c + 1);
    }
    quad->corners[1].edge->flags |= ElementFlags::Crease; // k1 - k2

    mesh.mirrorGeometry(0, 0.0f);

    ASSERT_EQ(mesh.faces.count, 2);
    EXPECT_EQ(mesh.vertices.count, 6);
    EXPECT_EQ(mesh.edges.count, 7);
    EXPECT_TRUE(checkTopology(mesh));
    EXPECT_EQ(mesh.faces[0], quad);
    Face* copy = mesh.faces[1];
    EXPECT_EQ(copy->material, quad->material);
    ASSERT_EQ(copy->corners.count, 4);
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        const FaceCorner& original = quad->corners[c];
        const FaceCorner* image = cornerAt(copy, original.vertex->mirror);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->u, original.u);
        EXPECT_EQ(image->v, original.v);
        EXPECT_EQ(image->w, original.w);
    }
    int creased = 0;
    for (int i = 0; i < mesh.edges.count; ++i) {
        const Edge* e = mesh.edges[i];
        if (!(e->flags & ElementFlags::Crease))
            continue;
        ++creased;
        EXPECT_EQ(std::fabs(e->start->x), 1.0f);
        EXPECT_EQ(std::fabs(e->end->x), 1.0f);
    }
    EXPECT_EQ(creased, 2);
    copy->computeNormal();
    quad->computeNormal();
    EXPECT_EQ(copy->normal.z, quad->normal.z); // same side up, as a mirror image is
    expectVertexPartners(mesh);
}

// Rows of small meshes in the plane z = 0 mirrored with World X, and what
// comes out.
TEST(MirrorGeometry, ContourCases)
{
    struct Case {
        const char* name;
        std::vector<Point3D> vertices;
        std::vector<std::vector<int>> faces;
        float tolerance;
        int vertexCount, edgeCount;
        std::vector<int> cornerCounts; // per output face
    };
    const Case cases[] = {
        // kept, kept, plane, beyond, beyond: kept, kept, plane, image, image
        {"pentagon crossing the plane",
         {{1, 0, 0}, {1, 1, 0}, {0, 1.5f, 0}, {-1, 1, 0}, {-1, 0, 0}},
         {{0, 1, 2, 3, 4}},
         0.0f,
         5,
         5,
         {5}},
        // two runs of kept corners separated by beyond corners
        {"two runs",
         {{1, 0, 0}, {2, 0, 0}, {-1, 1, 0}, {2, 2, 0}, {1, 2, 0}, {-1, 3, 0}},
         {{0, 1, 2, 3, 4, 5}},
         0.0f,
         8,
         8,
         {4, 4}},
        {"an isolated kept corner yields no face", {{1, 0, 0}, {-1, 1, 0}, {-1, -1, 0}}, {{0, 1, 2}}, 0.0f, 2, 0, {}},
        // kept, beyond, plane, plane, beyond: the run of two plane corners
        // would make a two-corner face; their edge stays as a wire
        {"a run of plane corners alone makes no face",
         {{1, 0, 0}, {-1, 0.5f, 0}, {0, 1, 0}, {0, 2, 0}, {-1, 2.5f, 0}},
         {{0, 1, 2, 3, 4}},
         0.0f,
         4,
         1,
         {}},
        {"face in the plane stays once", {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, {{0, 1, 2, 3}}, 0.0f, 4, 4, {4}},
        {"face beyond the plane goes", {{-1, 0, 0}, {-2, 0, 0}, {-2, 1, 0}}, {{0, 1, 2}}, 0.0f, 0, 0, {}},
        {"tolerance 0 counts 5e-7 as on the plane",
         {{5e-7f, 0, 0}, {1, 0, 0}, {1, 1, 0}, {5e-7f, 1, 0}},
         {{0, 1, 2, 3}},
         0.0f,
         6,
         7,
         {4, 4}},
        {"tolerance decides what is on the plane",
         {{0.05f, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.05f, 1, 0}},
         {{0, 1, 2, 3}},
         0.1f,
         6,
         7,
         {4, 4}},
        {"far from the plane: doubled apart", {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}}, {{0, 1, 2}}, 0.0f, 6, 6, {3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InnerShape mesh;
        for (const Point3D& p : c.vertices)
            mesh.addVertex(p.x, p.y, p.z);
        for (const std::vector<int>& f : c.faces) {
            Array<int> indices;
            for (int i : f)
                indices.append(i);
            mesh.addFace(indices);
        }
        mesh.rebuildTopology(false);

        mesh.mirrorGeometry(0, c.tolerance);

        EXPECT_EQ(mesh.vertices.count, c.vertexCount);
        EXPECT_EQ(mesh.edges.count, c.edgeCount);
        ASSERT_EQ(mesh.faces.count, int(c.cornerCounts.size()));
        for (int i = 0; i < mesh.faces.count; ++i)
            EXPECT_EQ(mesh.faces[i]->corners.count, c.cornerCounts[i]);
        EXPECT_TRUE(checkTopology(mesh));
        expectVertexPartners(mesh, 2.0f * c.tolerance + 1e-5f);
    }
}

TEST(MirrorGeometry, CrossingFaceGetsZeroTextureCoordinates)
{
    InnerShape mesh;
    for (const Point3D& p :
         {Point3D(1, 0, 0), Point3D(1, 1, 0), Point3D(0, 1.5f, 0), Point3D(-1, 1, 0), Point3D(-1, 0, 0)})
        mesh.addVertex(p.x, p.y, p.z);
    Face* f = mesh.addFace(arrayOf<int>({0, 1, 2, 3, 4}));
    mesh.rebuildTopology(false);
    for (int c = 0; c < 5; ++c)
        f->corners[c].u = f->corners[c].v = 0.5f;
    Vertex* k0 = mesh.vertices[0];
    Vertex* k1 = mesh.vertices[1];
    Vertex* plane = mesh.vertices[2];

    mesh.mirrorGeometry(0, 0.0f);

    ASSERT_EQ(mesh.faces.count, 1);
    const Face* out = mesh.faces[0];
    EXPECT_NE(out, f);
    ASSERT_EQ(out->corners.count, 5);
    const Vertex* expected[] = {k0, k1, plane, k1->mirror, k0->mirror};
    for (int c = 0; c < 5; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(out->corners[c].vertex, expected[c]);
        EXPECT_EQ(out->corners[c].u, 0.0f);
        EXPECT_EQ(out->corners[c].v, 0.0f);
    }
    EXPECT_EQ(k0->mirror->x, -1.0f);
    EXPECT_EQ(k1->mirror->y, 1.0f);
}

// A face-less edge from a kept vertex to the plane ends up joining the kept
// vertex to its own copy; one between two kept vertices is copied.
TEST(MirrorGeometry, WireEdges)
{
    InnerShape mesh;
    Vertex* kept = mesh.addVertex(1, 0, 0);
    Vertex* onPlane = mesh.addVertex(0, 0, 0);
    Vertex* kept2 = mesh.addVertex(2, 1, 0);
    Vertex* beyond = mesh.addVertex(-3, 0, 0);
    Edge* toPlane = mesh.addEdge(kept, onPlane);
    Edge* between = mesh.addEdge(kept, kept2);
    mesh.addEdge(onPlane, beyond);
    mesh.rebuildTopology(false);

    mesh.mirrorGeometry(0, 0.0f);

    EXPECT_EQ(mesh.vertices.count, 5);
    EXPECT_EQ(mesh.edges.count, 3);
    EXPECT_TRUE(checkTopology(mesh));
    EXPECT_EQ(toPlane->start, kept);
    EXPECT_EQ(toPlane->end, kept->mirror);
    EXPECT_EQ(between->start, kept);
    EXPECT_EQ(between->end, kept2);
    const Edge* copied = mesh.edges[2];
    EXPECT_EQ(copied->start, kept->mirror);
    EXPECT_EQ(copied->end, kept2->mirror);
    EXPECT_LT(mesh.vertices.indexOf(beyond), 0);
}

TEST(MirrorGeometry, HolesAreMirroredWithTheirFace)
{
    InnerShape mesh;
    Face* holed = buildFaceWithHole(mesh); // x from 0 to 4: the left side lies on the plane

    mesh.mirrorGeometry(0, 0.0f);

    ASSERT_EQ(mesh.faces.count, 2);
    EXPECT_EQ(mesh.faces[0], holed);
    const Face* copy = mesh.faces[1];
    ASSERT_EQ(copy->holes.count, 1);
    EXPECT_EQ(copy->holes[0].corners.count, 4);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(copy->holes[0].corners[c].vertex->mirror, holed->holes[0].corners[3 - c].vertex);
    EXPECT_EQ(mesh.vertices.count, 14);
    EXPECT_EQ(mesh.edges.count, 15);
    EXPECT_TRUE(checkTopology(mesh));
}

// The command's work on one shape: mirrored, paired on the plane just set
// (faces too), the axis recentred and symmetry switched on when asked.
TEST(MirrorShapeGeometry, PairsRecentresAndSwitchesSymmetryOn)
{
    struct Levels : MirrorGeometryLevels {
        std::string calls;
        void rebuildKeepingDisplacements() override { calls += "rebuild "; }
        void syncSymmetryToLevels() override { calls += "sync "; }
    };
    for (bool enable : {true, false}) {
        SCOPED_TRACE(enable ? "symmetry enabled" : "symmetry left as it was");
        InnerShape mesh;
        buildCube(mesh, 1.0f);
        for (int i = 0; i < mesh.vertices.count; ++i)
            mesh.vertices[i]->x += 3.0f; // x from 2 to 4, all on the kept side
        MirrorGeometryOptions options;
        options.enableSymmetry = enable;
        Levels levels;

        testing::internal::CaptureStdout();
        mirrorShapeGeometry(mesh, options, &levels);
        testing::internal::GetCapturedStdout();

        EXPECT_EQ(mesh.vertices.count, 16);
        EXPECT_EQ(mesh.faces.count, 12);
        EXPECT_TRUE(checkTopology(mesh));
        EXPECT_TRUE(checkMirrorPartners(mesh));
        EXPECT_FLOAT_EQ(mesh.axisOrigin.x, 0.0f);
        EXPECT_EQ((mesh.display & DisplayFlags::Symmetry) != 0, enable);
        EXPECT_EQ(levels.calls, enable ? "rebuild sync sync " : "rebuild sync ");
    }
    EXPECT_STREQ(kMirrorGeometryNeedsObjectMessage,
                 "You must select at least one object to perform the mirror command");
}
