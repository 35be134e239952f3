#include <gtest/gtest.h>

#include <vector>

#include "mesh/Face.h"
#include "mesh/Material.h"
#include "mesh/ShapeCore.h"
#include "mesh/Vertex.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/TopologyCheck.h"

using zarn::test::arrayOf;
using zarn::test::checkTopology;
using zarn::test::pointNear;

namespace {

void addHole(Face& face, std::initializer_list<Vertex*> vertices)
{
    Face hole;
    for (Vertex* v : vertices) {
        FaceCorner c;
        c.vertex = v;
        hole.corners.append(c);
    }
    face.holes.append(hole);
}

TEST(Face, Constructors)
{
    Vertex a(0, 0, 0), b(1, 0, 0), c(1, 1, 0), d(0, 1, 0);
    struct Row {
        const char* name;
        Face face;
        std::vector<Vertex*> vertices;
        std::vector<std::pair<float, float>> uvs;
        int32_t capacity;
    } rows[] = {
        {"default", Face(), {}, {}, 4},
        {"triangle", Face(&a, &b, &c), {&a, &b, &c}, {{0, 0}, {0, 1}, {1, 1}}, 3},
        {"quad", Face(&a, &b, &c, &d), {&a, &b, &c, &d}, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 4},
        {"list",
         Face(arrayOf<Vertex*>({&d, &c, &b, &a, &c})),
         {&d, &c, &b, &a, &c},
         {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},
         5},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Face& f = row.face;
        ASSERT_EQ(f.corners.count, int32_t(row.vertices.size()));
        for (int32_t i = 0; i < f.corners.count; ++i) {
            EXPECT_EQ(f.corners[i].vertex, row.vertices[i]);
            EXPECT_EQ(f.corners[i].edge, nullptr);
            EXPECT_EQ(f.corners[i].u, row.uvs[i].first);
            EXPECT_EQ(f.corners[i].v, row.uvs[i].second);
            EXPECT_EQ(f.corners[i].w, 0.0f);
        }
        EXPECT_EQ(f.holes.count, 0);
        EXPECT_EQ(f.material, defaultMaterial);
        EXPECT_EQ(f.mirror, nullptr);
        EXPECT_EQ(f.mark, 0);
        EXPECT_EQ(f.kind(), 3);
    }
}

TEST(Face, CopyAssignAndCopyFrom)
{
    Vertex a(0, 0, 0), b(4, 0, 0), c(4, 4, 0), d(0, 4, 0), e(2, 6, 0);
    Vertex h1(1, 1, 0), h2(1, 2, 0), h3(2, 1, 0);
    Face source(arrayOf<Vertex*>({&a, &b, &c, &e, &d}));
    addHole(source, {&h1, &h2, &h3});
    addHole(source.holes[0], {&h3, &h2, &h1}); // a hole inside the hole
    source.corners[2].u = 0.5f;
    source.flags |= ElementFlags::Selected | ElementFlags::Subdivided;
    Face partner;
    source.mirror = &partner;

    {
        SCOPED_TRACE("copy construction");
        Face copy(source);
        EXPECT_EQ(copy.corners.capacity, 5);
        EXPECT_EQ(copy.corners[2].u, 0.5f);
        EXPECT_TRUE(copy.flags & ElementFlags::Subdivided);
        EXPECT_FALSE(copy.flags & ElementFlags::Selected);
        EXPECT_EQ(copy.mirror, nullptr);
        ASSERT_EQ(copy.holes.count, 1);
        EXPECT_NE(copy.holes.data, source.holes.data);
        EXPECT_TRUE(copy.equals(source));
    }
    {
        SCOPED_TRACE("assignment of another corner count replaces the array");
        Face target(&a, &b, &c, &d);
        target.flags |= ElementFlags::Selected;
        target.mirror = &partner;
        target = source;
        EXPECT_EQ(target.corners.count, 5);
        EXPECT_EQ(target.corners.capacity, 5);
        EXPECT_TRUE(target.flags & ElementFlags::Selected);
        EXPECT_TRUE(target.flags & ElementFlags::Subdivided);
        EXPECT_EQ(target.mirror, &partner);
        EXPECT_EQ(target.holes[0].holes.count, 1);
    }
    {
        SCOPED_TRACE("assignment of the same corner count overwrites in place");
        Face target(&d, &c, &b, &a);
        const FaceCorner* block = target.corners.data;
        target = Face(&a, &b, &c, &d);
        EXPECT_EQ(target.corners.data, block);
        EXPECT_EQ(target.corners[0].vertex, &a);
        EXPECT_FALSE(target.flags & ElementFlags::Subdivided);
    }
    {
        SCOPED_TRACE("copyFrom keeps normal, mirror and flags");
        Face target(&a, &b, &c);
        target.normal = Point3D(0, 0, -1);
        target.mirror = &partner;
        target.flags |= ElementFlags::Hidden;
        target.copyFrom(source);
        EXPECT_EQ(target.corners.count, 5);
        EXPECT_EQ(target.normal.z, -1.0f);
        EXPECT_EQ(target.mirror, &partner);
        EXPECT_TRUE(target.flags & ElementFlags::Hidden);
        EXPECT_FALSE(target.flags & ElementFlags::Subdivided);
        ASSERT_EQ(target.holes.count, 1);
        ASSERT_EQ(target.holes[0].holes.count, 1);
        EXPECT_EQ(target.holes[0].holes[0].corners[0].vertex, &h3);
        EXPECT_TRUE(target.equals(source));
    }
}

TEST(Face, ComputeNormal)
{
    Vertex p0(0, 0, 0), p1(1, 0, 0), p2(1, 1, 0), p3(0, 1, 0), lifted(0, 1, 5);
    std::vector<Vertex> pentagon;
    for (int k = 0; k < 5; ++k)
        pentagon.emplace_back(float(std::cos(2 * M_PI * k / 5)), float(std::sin(2 * M_PI * k / 5)), 0.0f);
    std::vector<Vertex> lShape = {Vertex(0, 0, 0), Vertex(2, 0, 0), Vertex(2, 1, 0),
                                  Vertex(1, 1, 0), Vertex(1, 2, 0), Vertex(0, 2, 0)};
    auto list = [](std::vector<Vertex>& vs, bool reversed) {
        Array<Vertex*> a;
        for (size_t i = 0; i < vs.size(); ++i)
            a.append(&vs[reversed ? vs.size() - 1 - i : i]);
        return a;
    };
    struct Row {
        const char* name;
        Face face;
        Point3D expected;
    } rows[] = {
        {"quad", Face(&p0, &p1, &p2, &p3), Point3D(0, 0, 1)},
        {"reversed quad", Face(&p3, &p2, &p1, &p0), Point3D(0, 0, -1)},
        {"fourth corner ignored", Face(&p0, &p1, &p2, &lifted), Point3D(0, 0, 1)},
        {"pentagon", Face(list(pentagon, false)), Point3D(0, 0, 1)},
        {"concave hexagon", Face(list(lShape, false)), Point3D(0, 0, 1)},
        {"concave hexagon reversed", Face(list(lShape, true)), Point3D(0, 0, -1)},
        {"coincident corners", Face(&p0, &p0, &p2), Point3D(0, 0, 0)},
        {"two corners", Face(arrayOf<Vertex*>({&p0, &p1})), Point3D(0, 0, 0)},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.face.computeNormal();
        EXPECT_TRUE(pointNear(row.face.normal, row.expected.x, row.expected.y, row.expected.z, 1e-6));
    }
}

TEST(Face, ContainsPointOutsideHolesOnly)
{
    ShapeCore mesh;
    Face* square = zarn::test::buildFaceWithHole(mesh); // [0,4]^2 minus [1,3]^2
    struct Row {
        Point3D p;
        bool inside;
    } rows[] = {
        {Point3D(0.5f, 0.5f, 0), true}, {Point3D(2, 2, 0), false},       {Point3D(3.5f, 2, 0), true},
        {Point3D(5, 2, 0), false},      {Point3D(2, -1, 0), false},      {Point3D(0.5f, 3.9f, 7), true},
        {Point3D(2, 0.5f, 0), true},    {Point3D(2.9f, 2.9f, 0), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.p.x << ", " << row.p.y << ", " << row.p.z);
        EXPECT_EQ(square->containsPoint(row.p), row.inside);
    }
    // a face in the plane x = 0 projects onto (y, z)
    Vertex a(0, 0, 0), b(0, 1, 0), c(0, 1, 1), d(0, 0, 1);
    Face side(&a, &b, &c, &d);
    EXPECT_TRUE(side.containsPoint(Point3D(3, 0.5f, 0.5f)));
    EXPECT_FALSE(side.containsPoint(Point3D(0, 1.5f, 0.5f)));
}

TEST(Face, ReverseKeepsTextureCoordinatesWithTheirVertices)
{
    ShapeCore mesh;
    Face* face = zarn::test::buildFaceWithHole(mesh);
    // give every corner texture coordinates derived from its vertex
    auto uvOf = [](const Vertex* v) { return std::make_pair(v->x * 0.25f, v->y * 0.25f + 0.01f * v->z); };
    Array<FaceCorner> before;
    face->collectCorners(before);
    for (int32_t h = -1; h < face->holes.count; ++h) {
        Array<FaceCorner>& cs = h < 0 ? face->corners : face->holes[h].corners;
        for (int32_t i = 0; i < cs.count; ++i) {
            cs[i].u = uvOf(cs[i].vertex).first;
            cs[i].v = uvOf(cs[i].vertex).second;
            cs[i].w = float(i);
        }
    }
    face->computeNormal();
    const Point3D normalBefore = face->normal;
    face->reverse();

    EXPECT_TRUE(pointNear(face->normal, -normalBefore.x, -normalBefore.y, -normalBefore.z, 1e-6f));
    EXPECT_TRUE(checkTopology(mesh));
    for (int32_t h = -1; h < face->holes.count; ++h) {
        const Array<FaceCorner>& cs = h < 0 ? face->corners : face->holes[h].corners;
        for (int32_t i = 0; i < cs.count; ++i) {
            EXPECT_EQ(cs[i].u, uvOf(cs[i].vertex).first);
            EXPECT_EQ(cs[i].v, uvOf(cs[i].vertex).second);
        }
    }
    // the outer contour runs backwards: old corner n-1-k is new corner k
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(face->corners[k].vertex, before[3 - k].vertex);
    EXPECT_EQ(face->corners[0].w, 3.0f);

    // a triangle: (A, B, C) with (AB, BC, CA) becomes (C, B, A) with (BC, AB, CA)
    ShapeCore tri;
    Vertex* a = tri.addVertex(0, 0, 0);
    Vertex* b = tri.addVertex(1, 0, 0);
    Vertex* c = tri.addVertex(0, 1, 0);
    Face* t = tri.addFace(arrayOf<Vertex*>({a, b, c}));
    Edge* ab = t->corners[0].edge;
    Edge* bc = t->corners[1].edge;
    Edge* ca = t->corners[2].edge;
    t->reverse();
    EXPECT_EQ(t->corners[0].vertex, c);
    EXPECT_EQ(t->corners[1].vertex, b);
    EXPECT_EQ(t->corners[2].vertex, a);
    EXPECT_EQ(t->corners[0].edge, bc);
    EXPECT_EQ(t->corners[1].edge, ab);
    EXPECT_EQ(t->corners[2].edge, ca);
    EXPECT_TRUE(pointNear(t->normal, 0, 0, -1, 1e-6f));
}

TEST(Face, ReversingEveryFaceOfAClosedMeshKeepsItValid)
{
    for (auto build :
         {+[](ShapeCore& m) { zarn::test::buildCube(m); }, +[](ShapeCore& m) { zarn::test::buildTube(m, 5, 2); },
          +[](ShapeCore& m) { zarn::test::buildKeyholeFace(m); }}) {
        ShapeCore mesh;
        build(mesh);
        std::vector<Point3D> normals;
        for (int32_t f = 0; f < mesh.faces.count; ++f) {
            mesh.faces[f]->computeNormal();
            normals.push_back(mesh.faces[f]->normal);
            mesh.faces[f]->reverse();
        }
        EXPECT_TRUE(checkTopology(mesh));
        for (int32_t f = 0; f < mesh.faces.count; ++f)
            EXPECT_TRUE(pointNear(mesh.faces[f]->normal, -normals[f].x, -normals[f].y, -normals[f].z, 1e-5));
    }
}

TEST(Face, ReplaceVertexTouchesOnlyTheFirstCornerOfEachContour)
{
    Vertex a(0, 0, 0), b(1, 0, 0), c(1, 1, 0), n(5, 5, 5);
    Face f(arrayOf<Vertex*>({&a, &b, &a, &c}));
    addHole(f, {&c, &a, &b, &a});
    f.replaceVertex(&a, &n);
    EXPECT_EQ(f.corners[0].vertex, &n);
    EXPECT_EQ(f.corners[2].vertex, &a);
    EXPECT_EQ(f.holes[0].corners[1].vertex, &n);
    EXPECT_EQ(f.holes[0].corners[3].vertex, &a);
}

TEST(Face, ReplaceVertexInFanFollowsTheConnectedFanOnly)
{
    {
        SCOPED_TRACE("inner vertex of a grid");
        ShapeCore mesh;
        zarn::test::buildGrid(mesh, 2, 2);
        Vertex* old = mesh.vertices[4];
        Vertex* fresh = mesh.addVertex(1, 1, 1);
        mesh.faces[0]->replaceVertexInFan(old, fresh);
        for (int32_t f = 0; f < mesh.faces.count; ++f) {
            Array<Vertex*> vs;
            mesh.faces[f]->collectVertices(vs);
            EXPECT_EQ(vs.indexOf(old), -1);
            EXPECT_NE(vs.indexOf(fresh), -1);
        }
        int touching = 0;
        for (int32_t e = 0; e < mesh.edges.count; ++e) {
            EXPECT_FALSE(mesh.edges[e]->start == old || mesh.edges[e]->end == old);
            touching += (mesh.edges[e]->start == fresh || mesh.edges[e]->end == fresh) ? 1 : 0;
        }
        EXPECT_EQ(touching, 4);
    }
    {
        SCOPED_TRACE("two fans meeting only at the vertex");
        ShapeCore mesh;
        Vertex* centre = mesh.addVertex(0, 0, 0);
        Vertex* a = mesh.addVertex(1, 0, 0);
        Vertex* b = mesh.addVertex(1, 1, 0);
        Vertex* c = mesh.addVertex(-1, 0, 0);
        Vertex* d = mesh.addVertex(-1, -1, 0);
        Face* right = mesh.addFace(arrayOf<Vertex*>({centre, a, b}));
        Face* left = mesh.addFace(arrayOf<Vertex*>({centre, c, d}));
        Vertex* fresh = mesh.addVertex(0, 0, 1);
        right->replaceVertexInFan(centre, fresh);
        EXPECT_EQ(right->corners[0].vertex, fresh);
        EXPECT_EQ(left->corners[0].vertex, centre);
        EXPECT_EQ(left->corners[0].edge->start, centre);
    }
}

TEST(Face, AverageFaceNormal)
{
    struct Row {
        const char* name;
        std::vector<Point3D> normals;
        Point3D expected;
    } rows[] = {
        {"agreeing", {Point3D(0, 0, 1), Point3D(0, 1, 0)}, Point3D(0, 0.70710677f, 0.70710677f)},
        {"opposite: the last one once more", {Point3D(0, 0, 1), Point3D(0, 0, -1)}, Point3D(0, 0, -1)},
        {"all zero", {Point3D(), Point3D()}, Point3D(0, 1, 0)},
        {"none", {}, Point3D(0, 0, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Face> faces(row.normals.size());
        std::vector<Face*> pointers;
        for (size_t i = 0; i < faces.size(); ++i) {
            faces[i].normal = row.normals[i];
            pointers.push_back(&faces[i]);
        }
        const Point3D n = averageFaceNormal(pointers.data(), int32_t(pointers.size()));
        EXPECT_TRUE(pointNear(n, row.expected.x, row.expected.y, row.expected.z, 1e-6f));
    }
}

TEST(Face, CollectVerticesAndEquals)
{
    ShapeCore mesh;
    zarn::test::buildGrid(mesh, 2, 1);
    Array<Vertex*> out;
    mesh.faces[0]->collectVertices(out);
    mesh.faces[1]->collectVertices(out);
    EXPECT_EQ(out.count, 6);

    Face copy(*mesh.faces[0]);
    EXPECT_TRUE(copy.equals(*mesh.faces[0]));
    copy.corners[1].u = 7; // texture coordinates do not count
    EXPECT_TRUE(copy.equals(*mesh.faces[0]));
    copy.corners[1].edge = mesh.faces[1]->corners[0].edge;
    EXPECT_FALSE(copy.equals(*mesh.faces[0]));
    EXPECT_FALSE(mesh.faces[0]->equals(*mesh.faces[1]));
}

TEST(Face, CentroidAndRotateAboutCentroid)
{
    ShapeCore mesh;
    Face* face = zarn::test::buildKeyholeFace(mesh); // vertices 0 and 4 stand at two corners each
    const Point3D c = face->centroid();
    // mean of the 10 outer corners, repeats included
    EXPECT_TRUE(pointNear(c, 1.7f, 1.7f, 0.0f, 1e-6));
    std::vector<double> distances;
    for (int32_t i = 0; i < mesh.vertices.count; ++i)
        distances.push_back(length(*mesh.vertices[i] - c));

    face->rotateAboutCentroid(Point3D(0, 0, 1), Point3D(1, 0, 0));
    EXPECT_TRUE(pointNear(face->centroid(), c.x, c.y, c.z, 1e-5));
    face->computeNormal();
    EXPECT_TRUE(pointNear(face->normal, 1, 0, 0, 1e-5));
    // a rigid turn: every vertex (each turned once) keeps its distance
    for (int32_t i = 0; i < mesh.vertices.count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(mesh.vertices[i]->x, c.x, 1e-5);
        EXPECT_NEAR(length(*mesh.vertices[i] - c), distances[size_t(i)], 1e-5);
    }
    Face empty;
    EXPECT_TRUE(pointNear(empty.centroid(), 0, 0, 0, 1e-6f));
}

} // namespace
