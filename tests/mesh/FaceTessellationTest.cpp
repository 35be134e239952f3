#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "mesh/Face.h"
#include "mesh/ShapeCore.h"
#include "mesh/Vertex.h"
#include "tests/support/MeshFixtures.h"

using zarn::test::arrayOf;

// Triangulation runs through the GLU tessellator with callbacks that make no
// GL call: none of these tests has a GL context.

namespace {

std::vector<int> toVector(const Array<int32_t>& a) { return std::vector<int>(a.data, a.data + a.count); }

TEST(FaceTessellation, RecordDecoding)
{
    struct Row {
        const char* name;
        std::vector<int> record;
        std::vector<int> triangles;
    } rows[] = {
        {"strip keeps its orientation", {-2, 5, 7, 9, 0}, {5, 7, 9, 9, 7, 0}},
        {"long strip", {-2, 0, 1, 2, 3, 4}, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {"fan", {-1, 4, 0, 1, 2}, {4, 0, 1, 4, 1, 2}},
        {"triangles then a short strip", {-3, 1, 2, 3, -2, 4, 5}, {1, 2, 3}},
        {"triangles with a leftover", {-3, 1, 2, 3, 4, 5, 6, 7, -1, 0, 1, 2}, {1, 2, 3, 4, 5, 6, 0, 1, 2}},
        {"line loop makes nothing", {-4, 1, 2, 3, 4}, {}},
        {"unknown code and bare values", {-7, 1, 2, 3, 8, 9}, {}},
        {"short fan", {-1, 1, 2}, {}},
        {"empty", {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Array<int32_t> record;
        for (int v : row.record)
            record.append(v);
        Array<int32_t> out;
        out.append(99); // appended to, never cleared
        appendTrianglesFromRecord(record, out);
        std::vector<int> expected = {99};
        expected.insert(expected.end(), row.triangles.begin(), row.triangles.end());
        EXPECT_EQ(toVector(out), expected);
    }
}

// Shoelace area of a contour in z = 0.
double contourArea(const std::vector<std::pair<float, float>>& points)
{
    double twice = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        const auto& p = points[i];
        const auto& q = points[(i + 1) % points.size()];
        twice += double(p.first) * q.second - double(q.first) * p.second;
    }
    return std::fabs(twice) * 0.5;
}

struct Polygon {
    const char* name;
    std::vector<std::pair<float, float>> outer;
    std::vector<std::vector<std::pair<float, float>>> holes;
};

std::vector<std::pair<float, float>> star(int points, float inner, float outer, float cx, float cy)
{
    std::vector<std::pair<float, float>> p;
    for (int k = 0; k < 2 * points; ++k) {
        const double angle = M_PI * k / points;
        const float r = (k % 2) ? inner : outer;
        p.emplace_back(cx + float(r * std::cos(angle)), cy + float(r * std::sin(angle)));
    }
    return p;
}

std::vector<std::pair<float, float>> reversed(std::vector<std::pair<float, float>> p)
{
    return std::vector<std::pair<float, float>>(p.rbegin(), p.rend());
}

std::vector<Polygon> polygons()
{
    return {
        {"square", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {}},
        {"L shape", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}, {}},
        {"comb", {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, {}},
        {"star", star(7, 0.4f, 2.0f, 0, 0), {}},
        {"clockwise star", reversed(star(5, 1.0f, 3.0f, 1, 1)), {}},
        {"square with a hole", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{{1, 1}, {1, 3}, {3, 3}, {3, 1}}}},
        {"hole wound like the outline", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{{1, 1}, {3, 1}, {3, 3}, {1, 3}}}},
        {"concave outline with two holes",
         star(6, 3.0f, 5.0f, 0, 0),
         {star(3, 0.3f, 0.8f, -1.5f, 0), reversed(star(4, 0.2f, 0.6f, 1.5f, 0.2f))}},
    };
}

// Builds the polygon as one face of a new mesh (hole corners are vertices of
// the mesh too), with every vertex's mark set to its array position.
Face* buildPolygon(ShapeCore& mesh, const Polygon& polygon)
{
    Face* face = zarn::test::buildFlatFace(mesh, polygon.outer, polygon.holes);
    mesh.numberVertexMarks();
    return face;
}

double triangleArea(const Vertex& a, const Vertex& b, const Vertex& c)
{
    return std::fabs(double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y)) * 0.5;
}

TEST(FaceTessellation, TrianglesCoverThePolygonWithoutItsHoles)
{
    for (const Polygon& polygon : polygons()) {
        SCOPED_TRACE(polygon.name);
        ShapeCore mesh;
        Face* face = buildPolygon(mesh, polygon);
        double expected = contourArea(polygon.outer);
        for (const auto& hole : polygon.holes)
            expected -= contourArea(hole);

        Array<int32_t> triangles;
        face->triangulate(triangles);
        ASSERT_EQ(triangles.count % 3, 0);
        double sum = 0.0;
        for (int32_t t = 0; t < triangles.count; t += 3) {
            for (int k = 0; k < 3; ++k) {
                ASSERT_GE(triangles[t + k], 0);
                ASSERT_LT(triangles[t + k], mesh.vertices.count); // only existing vertices
            }
            const Vertex& a = *mesh.vertices[triangles[t]];
            const Vertex& b = *mesh.vertices[triangles[t + 1]];
            const Vertex& c = *mesh.vertices[triangles[t + 2]];
            sum += triangleArea(a, b, c);
            // no triangle lies in a hole or outside
            const Point3D centre((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, 0);
            EXPECT_TRUE(face->containsPoint(centre)) << "triangle " << t / 3;
        }
        EXPECT_NEAR(sum, expected, 1e-4 * expected);
        EXPECT_NEAR(face->area(), expected, 1e-4 * expected);
    }
}

TEST(FaceTessellation, AreaCountsEveryCornerOfFacesWithHoles)
{
    struct Row {
        const char* name;
        Face* (*build)(ShapeCore&);
        float expected;
    } rows[] = {
        {"face with a hole", &zarn::test::buildFaceWithHole, 12.0f},
        {"keyhole face", &zarn::test::buildKeyholeFace, 12.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ShapeCore mesh;
        Face* face = row.build(mesh);
        mesh.setVertexMarks(-5);
        EXPECT_NEAR(face->area(), row.expected, 1e-4);
    }
    // a tilted quad: area does not depend on the plane
    Vertex a(0, 0, 0), b(3, 0, 0), c(3, 4, 4), d(0, 4, 4);
    Face quad(&a, &b, &c, &d);
    EXPECT_NEAR(quad.area(), 3.0f * std::sqrt(32.0f), 1e-4);
}

TEST(FaceTessellation, QuadGivesTwoTrianglesOfItsCorners)
{
    Vertex v[4] = {Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(1, 1, 0), Vertex(0, 1, 0)};
    for (int i = 0; i < 4; ++i)
        v[i].mark = 10 + i;
    Face quad(&v[0], &v[1], &v[2], &v[3]);
    Array<int32_t> triangles;
    quad.triangulate(triangles);
    ASSERT_EQ(triangles.count, 6);
    std::set<int> used(triangles.data, triangles.data + triangles.count);
    EXPECT_EQ(used, (std::set<int>{10, 11, 12, 13}));

    Array<int32_t> record;
    quad.tessellate(record);
    ASSERT_GT(record.count, 0);
    EXPECT_LT(record[0], 0); // a primitive code comes first
}

TEST(FaceTessellation, FanWhenTheTessellatorGivesNothing)
{
    // a self-intersecting pentagram needs new vertices, which no callback
    // provides: the tessellator records nothing and the fan stands in
    std::vector<Vertex> vs;
    for (int k = 0; k < 5; ++k) {
        const double angle = 2 * M_PI * (2 * k) / 5;
        vs.emplace_back(float(std::cos(angle)), float(std::sin(angle)), 0.0f);
    }
    Array<Vertex*> list;
    for (int k = 0; k < 5; ++k) {
        vs[size_t(k)].mark = 20 + k;
        list.append(&vs[size_t(k)]);
    }
    Face pentagram(list);
    Array<int32_t> record;
    pentagram.tessellate(record);
    EXPECT_EQ(record.count, 0);
    Array<int32_t> triangles;
    pentagram.triangulate(triangles);
    EXPECT_EQ(toVector(triangles), (std::vector<int>{20, 21, 22, 20, 22, 23, 20, 23, 24}));

    Vertex a(0, 0, 0), b(1, 0, 0);
    Face line(arrayOf<Vertex*>({&a, &b}));
    Array<int32_t> none;
    line.triangulate(none);
    EXPECT_EQ(none.count, 0);
}

} // namespace
