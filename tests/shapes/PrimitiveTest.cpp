/*
 * Builds box, grid, cylinder, cone, polygon, extrusion and lathe shapes and compares them with
 * tables of expected counts, corner orders and positions. Most tests turn a table row into a shape
 * through make, hand it to a Built owner and run shared mesh checks on it. Outline and vertexList
 * supply the profiles, paths and point lists that the sweeps and polygons read. Corner orders are
 * compared as positions in the vertex array, so a change in creation order fails even when the
 * geometry is the same. The shapes take their storage from the Shape pool and have to be released
 * exactly once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "core/ObjectPool.h"
#include "mesh/InnerShape.h"
#include "shapes/Box.h"
#include "shapes/Cone.h"
#include "shapes/Cylinder.h"
#include "shapes/Grid.h"
#include "shapes/Lathe.h"
#include "shapes/PathExtrude.h"
#include "shapes/PlanarUVs.h"
#include "shapes/StraightExtrude.h"
#include "shapes/ZPolygon.h"
#include "tests/support/EditChecks.h"
#include "tests/support/TopologyCheck.h"

using zarn::test::pointNear;

namespace {

// A primitive built on Shape pool storage, released at the end of the scope.
struct Built {
    // Sole owner of the shape. Copying is deleted because two owners would release the same slot
    // twice. The destructor also runs when an ASSERT macro returns early from a test, so a failing
    // row still gives its slot back.
    Shape* shape = nullptr;
    explicit Built(Shape* s) : shape(s) {}
    Built(const Built&) = delete;
    Built& operator=(const Built&) = delete;
    ~Built()
    {
        if (shape)
            shape->release();
    }
    Shape* operator->() const { return shape; }
    Shape& operator*() const { return *shape; }
};

// T is constructed by placement new inside a slot taken from the Shape pool, and placement new
// checks neither size nor alignment. A type passed here therefore has to fit the slot of a plain
// Shape, and the result has to go back through release(), not delete.
template <class T, class... Args>
Shape* make(Args&&... args)
{
    return new (ObjectPool<Shape>::allocate()) T(std::forward<Args>(args)...);
}

// A bare mesh of loose vertices and edges (an outline, a path).
struct Outline {
    InnerShape* mesh;
    // Links are pairs of positions in points. Vertices are added first, in order, so that those
    // positions already name vertices when the edges are made.
    Outline(const std::vector<Point3D>& points, const std::vector<std::pair<int, int>>& links)
        : mesh(new (ObjectPool<InnerShape>::allocate()) InnerShape())
    {
        for (const Point3D& p : points)
            mesh->addVertex(p.x, p.y, p.z);
        for (const auto& l : links)
            mesh->addEdge(l.first, l.second);
    }
    // An open chain through the points (closed: back to the first).
    static Outline chain(const std::vector<Point3D>& points, bool closed)
    {
        std::vector<std::pair<int, int>> links;
        // A signed count keeps the loop condition plain for short input: one point gives no links,
        // which is how the single-vertex lathe profile is made. Four points give 0-1, 1-2 and 2-3,
        // and closing them adds 3-0. Closed chains are requested here with three points or more.
        const int n = int(points.size());
        for (int i = 0; i + 1 < n; ++i)
            links.push_back({i, i + 1});
        if (closed)
            links.push_back({n - 1, 0});
        return Outline(points, links);
    }
    // Clearing the source leaves one owner, so the mesh is released once. Declaring this move
    // constructor also removes the implicit copy operations, which would have shared the pointer.
    Outline(Outline&& o) noexcept : mesh(o.mesh) { o.mesh = nullptr; }
    ~Outline()
    {
        if (mesh)
            mesh->release();
    }
};

// The vertices of a shape as plain points, for positions in a table.
Array<Vertex*> vertexList(const std::vector<Point3D>& points, std::vector<Vertex>& storage)
{
    // The returned list holds pointers into storage, so storage has to outlive each use of the
    // list. Calling again with the same vector invalidates the earlier list, which is why two
    // lists alive together need two vectors.
    storage.clear();
    storage.reserve(points.size());
    Array<Vertex*> list;
    for (const Point3D& p : points) {
        storage.emplace_back(p.x, p.y, p.z);
    }
    // Addresses are taken only once storage has reached its final size, since growth could move
    // the vertices.
    for (Vertex& v : storage)
        list.append(&v);
    return list;
}

// Turns corner pointers into positions in the vertex array, keeping the starting corner and
// direction. {0, 1, 2} and {1, 2, 0} thus count as different, although they describe the same
// loop.
std::vector<int> cornerIndices(const Shape& s, const Face* f)
{
    std::vector<int> out;
    for (int i = 0; i < f->corners.count; ++i)
        out.push_back(s.vertices.indexOf(f->corners[i].vertex));
    return out;
}

// Signed volume enclosed by the faces (positive when they face outwards).
double signedVolume(const Shape& s)
{
    // Each face is cut into a fan from corner 0, and each triangle adds the signed volume of its
    // tetrahedron with the origin. For the unit box standing on y = 0 the top adds 1/3, the bottom
    // lies in a plane through the origin and adds 0, and the four sides add 1/6 each: 1 in total.
    // The sum is a true volume only for a closed mesh, and each face needs at least one corner
    // because corner 0 is read first.
    double volume = 0.0;
    for (int f = 0; f < s.faces.count; ++f) {
        const Face* face = s.faces[f];
        const Vertex* p0 = face->corners[0].vertex;
        for (int i = 1; i + 1 < face->corners.count; ++i) {
            const Vertex* p1 = face->corners[i].vertex;
            const Vertex* p2 = face->corners[i + 1].vertex;
            volume += double(dot(*p0, cross(*p1, *p2))) / 6.0;
        }
    }
    return volume;
}

// Every edge has exactly two faces, and the faces on both sides run through
// it in opposite directions.
::testing::AssertionResult closedAndConsistent(const Shape& s)
{
    // A mesh without edges passes, so counts have to be checked separately where emptiness
    // matters. A mesh turned wholly inside out passes too, because neighbouring faces still run
    // each shared edge in opposite directions.
    for (int e = 0; e < s.edges.count; ++e) {
        const Edge* edge = s.edges[e];
        if (edge->faces.count != 2)
            return ::testing::AssertionFailure() << "edge " << e << " has " << edge->faces.count << " faces";
        // Counts the corners that hold this edge together with its start vertex. Of two faces
        // running it in opposite directions exactly one does so, giving 1; 0 or 2 means that both
        // run it the same way.
        int forward = 0;
        for (int k = 0; k < 2; ++k) {
            const Face* f = edge->faces[k];
            for (int i = 0; i < f->corners.count; ++i)
                if (f->corners[i].edge == edge && f->corners[i].vertex == edge->start)
                    ++forward;
        }
        if (forward != 1)
            return ::testing::AssertionFailure() << "edge " << e << " is run the same way by both faces";
    }
    return ::testing::AssertionSuccess();
}

// Faces have at least 3 distinct corners and no two faces share a vertex set.
::testing::AssertionResult noDegenerateFaces(const Shape& s)
{
    // Vertices are compared by identity, not position. A box of width 0 therefore passes: its
    // corners coincide in space but are still separate vertices.
    std::vector<std::vector<const Vertex*>> seen;
    for (int f = 0; f < s.faces.count; ++f) {
        std::vector<const Vertex*> set;
        const Face* face = s.faces[f];
        for (int i = 0; i < face->corners.count; ++i) {
            const Vertex* v = face->corners[i].vertex;
            if (std::find(set.begin(), set.end(), v) == set.end())
                set.push_back(v);
        }
        if (set.size() < 3)
            return ::testing::AssertionFailure() << "face " << f << " has " << set.size() << " distinct corners";
        // Sorting by address removes the starting corner and the direction from the comparison, so
        // a face and its reversed copy on the same vertices count as doubles.
        std::sort(set.begin(), set.end());
        if (std::find(seen.begin(), seen.end(), set) != seen.end())
            return ::testing::AssertionFailure() << "face " << f << " doubles an earlier face";
        seen.push_back(set);
    }
    return ::testing::AssertionSuccess();
}

// Shared by the checkTopology calls below, so that each test holds its meshes to the same
// conditions.
constexpr unsigned kChecks = zarn::test::TopologyCheck::Links | zarn::test::TopologyCheck::PoolFlags;

// Expected coordinates of one vertex, addressed by its place in the vertex array. This ties a
// position to a creation order as well as to the geometry.
struct Position {
    int index;
    float x, y, z;
};

// One row of the constructor table. The build function delays construction until the row runs, and
// each call returns a new shape that the caller has to own. The two lists may be shorter than the
// mesh or empty, in which case only the listed faces and vertices are compared.
struct ConstructorCase {
    const char* label;
    std::function<Shape*()> build;
    const char* name;
    int vertices;
    int edges;
    int faces;
    std::vector<std::vector<int>> firstFaces; // corner vertex numbers of the first faces, in order
    std::vector<Position> positions;
};

// The order runs from +z to +x, so the polygon's normal is +Y: (0, 0, 1) x (1, 0, 0) = (0, 1, 0).
// Extrusion along the normal relies on this to go up; the reverse order would send it down.
std::vector<Point3D> squareUp() { return {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}; }

} // namespace

// Vertex and face orders are part of the saved-scene format: counts, corner
// orders and positions of the documented examples.
TEST(Primitive, ConstructorsBuildTheDocumentedMeshes)
{
    // The polygon rows capture these lists by reference and read them only when the row is built,
    // so both vectors have to live to the end of the test.
    std::vector<Vertex> storage;
    const Array<Vertex*> triangle = vertexList({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}, storage);
    std::vector<Vertex> squareStorage;
    const Array<Vertex*> square = vertexList({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, squareStorage);
    const float third = 1.0f / 3.0f;

    // Counts can be derived by hand. Box 2x3x4 has 3 * 4 * 5 = 60 lattice points less 1 * 2 * 3 =
    // 6 inside, so 54 vertices, and 2 * (6 + 8 + 12) = 52 faces with two edges per face, 104.
    // Cylinder 12 by 4 has 12 * 5 = 60 vertices, 60 ring edges plus 48 upright ones, and 48 walls
    // plus 2 caps. Spokes replace each cap by a centre vertex and one triangle per section: 8 + 2
    // vertices and 4 + 8 faces for four sections.
    const std::vector<ConstructorCase> cases = {
        {"box 1x1x1",
         [] { return make<Box>(1, 1, 1, 1.0f, 1.0f, 1.0f); },
         "Cube",
         8,
         12,
         6,
         {{3, 1, 0, 2}, {5, 7, 6, 4}, {5, 4, 0, 1}, {7, 5, 1, 3}, {6, 7, 3, 2}, {4, 6, 2, 0}},
         {{0, -0.5f, 0, -0.5f},
          {1, 0.5f, 0, -0.5f},
          {2, -0.5f, 1, -0.5f},
          {3, 0.5f, 1, -0.5f},
          {4, -0.5f, 0, 0.5f},
          {5, 0.5f, 0, 0.5f},
          {6, -0.5f, 1, 0.5f},
          {7, 0.5f, 1, 0.5f}}},
        {"box counts 0 as 1",
         [] { return make<Box>(0, 0, 0, 1.0f, 1.0f, 1.0f); },
         "Cube",
         8,
         12,
         6,
         {{3, 1, 0, 2}, {5, 7, 6, 4}, {5, 4, 0, 1}},
         {{7, 0.5f, 1, 0.5f}}},
        {"box 2x2x2",
         [] { return make<Box>(2, 2, 2, 2.0f, 2.0f, 2.0f); },
         "Cube",
         26,
         48,
         24,
         {{4, 1, 0, 3}, {5, 2, 1, 4}, {7, 4, 3, 6}},
         {{8, 1, 2, -1}, {9, -1, 0, 0}, {16, -1, 1, 0}, {17, -1, 0, 1}, {25, 1, 2, 1}}},
        {"box 2x3x4", [] { return make<Box>(2, 3, 4, 2.0f, 3.0f, 4.0f); }, "Cube", 54, 104, 52, {}, {}},
        {"box of width 0",
         [] { return make<Box>(1, 1, 1, 0.0f, 1.0f, 1.0f); },
         "Cube",
         8,
         12,
         6,
         {{3, 1, 0, 2}},
         {{0, 0, 0, -0.5f}, {7, 0, 1, 0.5f}}},
        {"grid 1x1",
         [] { return make<Grid>(1, 1, 0, 1.0f, 1.0f, 0.0f); },
         "Grid",
         4,
         4,
         1,
         {{2, 3, 1, 0}},
         {{0, -0.5f, 0, -0.5f}, {1, 0.5f, 0, -0.5f}, {2, -0.5f, 0, 0.5f}, {3, 0.5f, 0, 0.5f}}},
        {"grid 2x2 in column order",
         [] { return make<Grid>(2, 2, 0, 1.0f, 1.0f, 0.0f); },
         "Grid",
         9,
         12,
         4,
         {{3, 4, 1, 0}, {6, 7, 4, 3}, {4, 5, 2, 1}, {7, 8, 5, 4}},
         {{4, 0, 0, 0}}},
        {"grid folded once",
         [] { return make<Grid>(1, 1, 1, 1.0f, 1.0f, 1.0f); },
         "Grid",
         8,
         10,
         3,
         {{2, 3, 1, 0}, {4, 5, 7, 6}, {0, 1, 5, 4}},
         {{4, -0.5f, 1, -0.5f}}},
        {"grid with height 5 but no height sections",
         [] { return make<Grid>(1, 1, 0, 1.0f, 1.0f, 5.0f); },
         "Grid",
         4,
         4,
         1,
         {{2, 3, 1, 0}},
         {{3, 0.5f, 0, 0.5f}}},
        {"grid of depth 0 stands in XY",
         [] { return make<Grid>(1, 0, 1, 1.0f, 0.0f, 1.0f); },
         "Grid",
         4,
         4,
         1,
         {{0, 1, 3, 2}},
         {{0, -0.5f, 0, 0}, {1, 0.5f, 0, 0}, {2, -0.5f, 1, 0}, {3, 0.5f, 1, 0}}},
        {"grid of width 0 stands in YZ",
         [] { return make<Grid>(0, 2, 1, 1.0f, 1.0f, 1.0f); },
         "Grid",
         6,
         7,
         2,
         {{1, 0, 3, 4}, {2, 1, 4, 5}},
         {{0, 0, 0, -0.5f}, {5, 0, 1, 0.5f}}},
        {"grid of vertices only",
         [] { return make<Grid>(2, 0, 0, 1.0f, 1.0f, 1.0f); },
         "Grid",
         3,
         0,
         0,
         {},
         {{0, -0.5f, 0, 0}, {2, 0.5f, 0, 0}}},
        {"cylinder with caps",
         [] { return make<Cylinder>(4, 1, false, 1.0f, 1.0f); },
         "Cylinder",
         8,
         12,
         6,
         {{2, 0, 1, 3}, {4, 2, 3, 5}, {6, 4, 5, 7}, {0, 6, 7, 1}, {7, 5, 3, 1}, {0, 2, 4, 6}},
         {{0, 1, 0, 0}, {1, 1, 1, 0}, {2, 0, 0, 1}, {3, 0, 1, 1}, {4, -1, 0, 0}, {6, 0, 0, -1}, {7, 0, 1, -1}}},
        {"cylinder with spokes",
         [] { return make<Cylinder>(4, 1, true, 1.0f, 1.0f); },
         "Cylinder",
         10,
         20,
         12,
         {{2, 0, 1, 3}, {3, 1, 8}, {0, 2, 9}, {4, 2, 3, 5}, {5, 3, 8}, {2, 4, 9}},
         {{8, 0, 1, 0}, {9, 0, 0, 0}}},
        {"cylinder initial options",
         [] { return make<Cylinder>(12, 4, false, 1.0f, 2.0f); },
         "Cylinder",
         60,
         108,
         50,
         {{5, 0, 1, 6}},
         {{1, 1, 0.5f, 0}, {2, 1, 1, 0}, {4, 1, 2, 0}}},
        {"cylinder counts 0 as 1, sections below 3 as 3",
         [] { return make<Cylinder>(0, 0, false, 1.0f, 1.0f); },
         "Cylinder",
         6,
         9,
         5,
         {{2, 0, 1, 3}},
         {}},
        {"cone initial options",
         [] { return make<Cone>(12, 1, false, 0.0f, 1.0f, 2.0f); },
         "Cone",
         13,
         24,
         13,
         {{1, 0, 12}, {2, 1, 12}},
         {{0, 1, 0, 0}, {12, 0, 2, 0}}},
        {"cone frustum",
         [] { return make<Cone>(4, 2, false, 1.0f, 2.0f, 2.0f); },
         "Cone",
         12,
         20,
         10,
         {{3, 0, 1, 4}, {4, 1, 2, 5}},
         {{0, 2, 0, 0}, {1, 1.5f, 1, 0}, {2, 1, 2, 0}}},
        {"cone upside down",
         [] { return make<Cone>(4, 2, false, 1.0f, 0.0f, 2.0f); },
         "Cone",
         9,
         16,
         9,
         {{2, 0, 1, 3}, {0, 2, 8}},
         {{0, 0.5f, 1, 0}, {1, 1, 2, 0}, {8, 0, 0, 0}}},
        {"cone counts 0 as 1, sections below 3 as 3",
         [] { return make<Cone>(0, 0, false, 0.0f, 1.0f, 1.0f); },
         "Cone",
         4,
         6,
         4,
         {{1, 0, 3}, {2, 1, 3}, {0, 2, 3}, {0, 1, 2}},
         {{3, 0, 1, 0}}},
        {"cone with spokes",
         [] { return make<Cone>(4, 1, true, 1.0f, 2.0f, 1.0f); },
         "Cone",
         10,
         20,
         12,
         {{2, 0, 1, 3}, {3, 1, 8}, {0, 2, 9}},
         {{8, 0, 1, 0}, {9, 0, 0, 0}}},
        {"polygon", [&] { return make<ZPolygon>(triangle, 1); }, "Polygon", 3, 3, 1, {{0, 1, 2}}, {{1, 1, 0, 0}}},
        {"polygon with subsegments",
         [&] { return make<ZPolygon>(square, 3); },
         "Polygon",
         12,
         12,
         1,
         {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
         {{1, third, 0, 0}, {2, 2 * third, 0, 0}, {3, 1, 0, 0}, {10, 0, 0, 2 * third}, {11, 0, 0, third}}},
        {"polygon counts 0 subsegments as 1",
         [&] { return make<ZPolygon>(square, 0); },
         "Polygon",
         4,
         4,
         1,
         {{0, 1, 2, 3}},
         {{2, 1, 0, 1}}},
    };

    for (const ConstructorCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Ownership is taken at once, before a check can leave the test.
        Built s(c.build());
        EXPECT_STREQ(s->name.text(), c.name);
        EXPECT_EQ(s->vertices.count, c.vertices);
        EXPECT_EQ(s->edges.count, c.edges);
        // Stops the test here because the next loop indexes the faces; with too few of them it
        // would read past the end. The return leaves the whole test, so later rows are not run
        // after this failure.
        ASSERT_EQ(s->faces.count, c.faces);
        for (size_t f = 0; f < c.firstFaces.size(); ++f)
            EXPECT_EQ(cornerIndices(*s, s->faces[int(f)]), c.firstFaces[f]) << "face " << f;
        for (const Position& p : c.positions)
            EXPECT_TRUE(pointNear(*s->vertices[p.index], p.x, p.y, p.z, 1e-5f)) << "vertex " << p.index;
        EXPECT_TRUE(zarn::test::checkTopology(*s, kChecks));
        // Run for each row, which makes the clamped counts meaningful: a cylinder with fewer than
        // three sections would have caps without three distinct corners.
        EXPECT_TRUE(noDegenerateFaces(*s));
        // The same three values are expected whatever the primitive, so no constructor may leave a
        // state of its own behind.
        EXPECT_EQ(s->shadeMode(), 0);
        EXPECT_FALSE(s->flags & 0x1);
        EXPECT_EQ(s->shapeKind(), 1);
    }
}

// Closed solids: every edge between two faces, run both ways, and every face
// facing outwards (positive enclosed volume).
TEST(Primitive, ClosedSolidsFaceOutwards)
{
    std::vector<Vertex> storage;
    // The extrusion rows read this shape through a reference when they are built, so it has to
    // stay alive until the loop ends.
    Built squareFace(make<ZPolygon>(vertexList(squareUp(), storage), 1));
    // The rows mix caps made of one polygon, caps made of spokes and cones that end in a single
    // point, since each closes the solid in a different way.
    const std::vector<std::pair<const char*, std::function<Shape*()>>> cases = {
        {"box", [] { return make<Box>(1, 1, 1, 1.0f, 1.0f, 1.0f); }},
        {"box 2x3x4", [] { return make<Box>(2, 3, 4, 2.0f, 3.0f, 4.0f); }},
        {"cylinder", [] { return make<Cylinder>(12, 4, false, 1.0f, 2.0f); }},
        {"cylinder with spokes", [] { return make<Cylinder>(7, 2, true, 0.5f, 1.0f); }},
        {"cone", [] { return make<Cone>(12, 1, false, 0.0f, 1.0f, 2.0f); }},
        {"frustum", [] { return make<Cone>(5, 3, false, 0.5f, 1.0f, 2.0f); }},
        {"upside-down cone with spokes", [] { return make<Cone>(6, 2, true, 1.0f, 0.0f, 2.0f); }},
        {"extruded square", [&] { return make<StraightExtrude>(*squareFace, 1, ExtrudeAxis::WorldY, 2.0f); }},
        {"extruded square in 3 sections",
         [&] { return make<StraightExtrude>(*squareFace, 3, ExtrudeAxis::Normal, 2.0f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Built s(c.second());
        EXPECT_TRUE(zarn::test::checkTopology(*s, kChecks));
        EXPECT_TRUE(closedAndConsistent(*s));
        // Needed beside the edge check, which cannot tell a solid from its inside-out copy.
        // Reversed faces would give a negative volume and a collapsed solid about 0. The smallest
        // solid here, the 7-section cylinder of radius 0.5, encloses about 0.68, far above the
        // threshold.
        EXPECT_GT(signedVolume(*s), 1e-3);
    }
}

// Planar texture coordinates from above, fitted with the layout spacing.
TEST(Primitive, PlanarTexCoordsProjectFromAbove)
{
    // The factor on the next line is worked out from this spacing, so a changed constant stops the
    // test here instead of showing up as wrong coordinates.
    ASSERT_FLOAT_EQ(layoutSpacing, 0.01f);
    // Both shapes below have an extent of 1, and the spacing is added to it before dividing. With
    // s about 0.990, a point half a unit from the centre lands at about 0.995 or 0.005, just
    // inside the unit square.
    const float s = 1.0f / 1.01f;
    Built box(make<Box>(1, 1, 1, 1.0f, 1.0f, 1.0f));
    // every corner of V7 = (0.5, 1, 0.5)
    int found = 0;
    // Coordinates belong to face corners, not vertices, so one vertex is looked up in each face
    // that uses it. The values have to agree in all of them because the projection ignores which
    // way a face points.
    for (int f = 0; f < box->faces.count; ++f) {
        const Face* face = box->faces[f];
        for (int i = 0; i < face->corners.count; ++i) {
            const FaceCorner& c = face->corners[i];
            if (c.vertex != box->vertices[7])
                continue;
            ++found;
            EXPECT_NEAR(c.u, 0.5f + 0.5f * s, 1e-6);
            EXPECT_NEAR(c.v, 0.5f - 0.5f * s, 1e-6);
            EXPECT_NEAR(c.w, 0.5f * s, 1e-6);
        }
    }
    // Guards against a loop that matches nothing and so checks nothing. Vertex 7 belongs to the
    // faces {5, 7, 6, 4}, {7, 5, 1, 3} and {6, 7, 3, 2}.
    EXPECT_EQ(found, 3);

    std::vector<Vertex> storage;
    Built triangle(make<ZPolygon>(vertexList({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}, storage), 1));
    // Corner 1 is the point (1, 0, 0), half a unit right of the centre in x and half a unit below
    // it in z. Since v runs against z, both coordinates come out as 0.5 + 0.5 * s.
    const FaceCorner& c = triangle->faces[0]->corners[1];
    EXPECT_NEAR(c.u, 0.5f + 0.5f * s, 1e-6);
    EXPECT_NEAR(c.v, 0.5f + 0.5f * s, 1e-6);
    // The polygon faces down, yet its coordinates above follow the same formula as the box: the
    // view from above is not mirrored for faces pointing away.
    EXPECT_TRUE(pointNear(triangle->faces[0]->normal, 0, -1, 0, 1e-5f));

    // a list without extent in x and z stays finite; a null list is left alone
    Built column(make<Cylinder>(4, 1, false, 0.0f, 1.0f));
    for (int f = 0; f < column->faces.count; ++f)
        for (int i = 0; i < column->faces[f]->corners.count; ++i) {
            const FaceCorner& k = column->faces[f]->corners[i];
            EXPECT_TRUE(std::isfinite(k.u) && std::isfinite(k.v) && std::isfinite(k.w));
        }
    // Nothing is asserted afterwards; the call passes by returning.
    assignPlanarTexCoords(nullptr);
}

// The axis frame sits at the centre of the bounding box, on the world axes.
TEST(Primitive, AxisFrameAtBoundingBoxCentre)
{
    // Twelve sections include the four axis directions, so the box spans -1 to 1 in x and z and
    // its centre lies on the cylinder's axis. Three sections would span only -0.5 to 1 in x and
    // move the centre to 0.25. Height runs from 0 to 2, hence y = 1.
    Built cylinder(make<Cylinder>(12, 4, false, 1.0f, 2.0f));
    EXPECT_TRUE(pointNear(cylinder->axisOrigin, 0, 1, 0, 1e-5f));
    EXPECT_TRUE(pointNear(cylinder->axisX, 1, 0, 0, 1e-5f));
    EXPECT_TRUE(pointNear(cylinder->axisY, 0, 1, 0, 1e-5f));
    EXPECT_TRUE(pointNear(cylinder->axisZ, 0, 0, 1, 1e-5f));
}

// Releasing a primitive puts it back on the Shape pool.
TEST(Primitive, ReleaseReturnsToShapePool)
{
    // A raw pointer is used instead of Built because the release is the step under test, and an
    // owner would release a second time at the end of the scope.
    Shape* box = make<Box>(1, 1, 1, 1.0f, 1.0f, 1.0f);
    box->release();
    EXPECT_GE(ObjectPool<Shape>::shared.freeList.indexOf(box), 0);
    // The slot freed last is expected to be handed out first. This also takes it off the free list
    // again, so it has to be given back.
    EXPECT_EQ(ObjectPool<Shape>::allocate(), box);
    // This test has constructed no new shape in the slot, so it returns through the pool directly
    // and not through the shape's own release().
    ObjectPool<Shape>::release(box);
}

// Extrusion: rings along the axis, walls along the border edges, caps from the faces.
TEST(PrimitiveSweep, StraightExtrudeBuildsRingsWallsAndCaps)
{
    std::vector<Vertex> storage;
    Built squareFace(make<ZPolygon>(vertexList(squareUp(), storage), 1));
    // The same four points as the polygon but with edges only. With no face to copy, its extrusion
    // gets walls and no caps.
    Outline outline = Outline::chain(squareUp(), true);
    Built cube(make<Box>(1, 1, 1, 1.0f, 1.0f, 1.0f));

    // Sources are borrowed from the objects above and are not released through the table. The axis
    // is a plain int so that a value outside the named ones can be passed.
    struct Case {
        const char* label;
        const InnerShape* source;
        int sections;
        int axis;
        float height;
        int vertices;
        int faces;
        Point3D farCorner; // where the copy of source vertex 2 ends up in the last ring
    };
    // With four source vertices a row has 4 * (sections + 1) vertices and 4 * sections walls, plus
    // two caps when the source has a face: 3 sections give 16 vertices and 12 + 2 faces. The far
    // corner is source vertex 2, (1, 0, 1), moved by the full height, so (1, 2, 1) for height 2
    // along Y.
    const Case cases[] = {
        {"square face, 1 section", squareFace.shape, 1, ExtrudeAxis::WorldY, 2.0f, 8, 6, {1, 2, 1}},
        {"square face, 3 sections", squareFace.shape, 3, ExtrudeAxis::WorldY, 2.0f, 16, 14, {1, 2, 1}},
        {"sections 0 as 1", squareFace.shape, 0, ExtrudeAxis::WorldY, 2.0f, 8, 6, {1, 2, 1}},
        {"along the face normal", squareFace.shape, 1, ExtrudeAxis::Normal, 1.0f, 8, 6, {1, 1, 1}},
        {"unknown axis is world Y", squareFace.shape, 1, 7, 1.0f, 8, 6, {1, 1, 1}},
        {"outline: walls only", outline.mesh, 2, ExtrudeAxis::WorldZ, 1.0f, 12, 8, {1, 0, 2}},
        {"outline along its loop normal", outline.mesh, 1, ExtrudeAxis::Normal, 1.0f, 8, 4, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Built s(make<StraightExtrude>(*c.source, c.sections, c.axis, c.height));
        EXPECT_STREQ(s->name.text(), "Extrusion");
        EXPECT_EQ(s->vertices.count, c.vertices);
        ASSERT_EQ(s->faces.count, c.faces);
        EXPECT_TRUE(zarn::test::checkTopology(*s, kChecks));
        // Holds because each source in the table has four vertices, and rings are stored from the
        // source end to the far end. With 16 vertices the last ring starts at 12, and the copy of
        // source vertex 2 is vertex 14.
        const int lastRing = s->vertices.count - 4;
        EXPECT_TRUE(pointNear(*s->vertices[lastRing + 2], c.farCorner.x, c.farCorner.y, c.farCorner.z, 1e-5f));
    }

    // the square: walls first, then the bottom cap facing down and the top cap facing up
    Built prism(make<StraightExtrude>(*squareFace, 1, ExtrudeAxis::WorldY, 2.0f));
    // The source polygon faces up, so the bottom cap has to be its reversed copy and the top cap
    // an unreversed one. The height check below ties face 5 to the far end, which its direction
    // alone would not prove.
    EXPECT_TRUE(pointNear(prism->faces[4]->normal, 0, -1, 0, 1e-5f));
    EXPECT_TRUE(pointNear(prism->faces[5]->normal, 0, 1, 0, 1e-5f));
    EXPECT_NEAR(prism->faces[5]->corners[0].vertex->y, 2.0f, 1e-6);
    for (int f = 0; f < 4; ++f) {
        const Point3D n = prism->faces[f]->normal;
        // The point subtracted is the centre of the 1 by 2 by 1 prism, so the difference points
        // outwards through the wall. Only the sign of the dot product matters.
        const Point3D out = prism->faces[f]->centroid() - Point3D(0.5f, 1.0f, 0.5f);
        EXPECT_GT(dot(n, out), 0.0f) << "wall " << f;
    }

    // a closed source has no border: two shells of caps only
    Built shells(make<StraightExtrude>(*cube, 1, ExtrudeAxis::WorldY, 1.0f));
    EXPECT_EQ(shells->vertices.count, 16);
    EXPECT_EQ(shells->faces.count, 12);
    EXPECT_TRUE(closedAndConsistent(*shells));
}

// Path extrusion along a straight path: the first ring sits where the path
// crosses the profile plane, rings scale geometrically and turn evenly.
TEST(PrimitiveSweep, PathExtrudeScalesAndTwistsRings)
{
    const std::vector<Point3D> square = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
    Outline profile = Outline::chain(square, true);
    // The profile lies in the plane y = 0, which the first path edge crosses between y = -1 and y
    // = 1. The sweep therefore counts its scale and turn from ring 0.
    Outline path = Outline::chain({{0, -1, 0}, {0, 1, 0}, {0, 3, 0}}, false);

    struct Case {
        const char* label;
        bool caps;
        float scale;
        float rotation;
        int faces;
        float sizes[3];
        float turns[3]; // degrees, clockwise seen from the far end of the path
    };
    // Scale is spread over the two steps between rings, so 4 gives a factor of 4^(1/2) = 2 per
    // step and sizes 1, 2, 4. Rotation is divided by the three rings instead: 90 gives 30 degrees
    // per ring, and the last ring stops at 60. Two bands of four walls make 8 faces, and caps add
    // 2.
    const Case cases[] = {
        {"plain", false, 1.0f, 0.0f, 8, {1, 1, 1}, {0, 0, 0}},
        {"capped", true, 1.0f, 0.0f, 10, {1, 1, 1}, {0, 0, 0}},
        {"scale 4", false, 4.0f, 0.0f, 8, {1, 2, 4}, {0, 0, 0}},
        {"rotation 90", false, 1.0f, 90.0f, 8, {1, 1, 1}, {0, 30, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Built s(make<PathExtrude>(*profile.mesh, path.mesh->edges, c.caps, c.scale, c.rotation));
        EXPECT_STREQ(s->name.text(), "Path Extrusion");
        ASSERT_EQ(s->vertices.count, 12);
        ASSERT_EQ(s->faces.count, c.faces);
        EXPECT_TRUE(zarn::test::checkTopology(*s, kChecks));
        for (int ring = 0; ring < 3; ++ring) {
            const float y = -1.0f + 2.0f * ring;
            // profile vertex 0 at angle 225 degrees in XZ, radius sqrt(0.5)
            const Vertex* v = s->vertices[ring * 4];
            // Angles run from +x towards +z, which is clockwise when seen from +y, so a turn is
            // added. For the 90-degree row, ring 1 is at 225 + 30 = 255 degrees and its vertex 0
            // is expected near (-0.183, 1, -0.683).
            const double a = (225.0 + c.turns[ring]) * 3.141592653589793 / 180.0;
            const float r = float(std::sqrt(0.5) * c.sizes[ring]);
            EXPECT_TRUE(pointNear(*v, r * float(std::cos(a)), y, r * float(std::sin(a)), 1e-4f)) << "ring " << ring;
        }
        if (c.caps) {
            // Caps follow the eight walls. The start cap uses ring 0 and the end cap ring 2, in
            // opposite orders so that they face opposite ways.
            EXPECT_EQ(cornerIndices(*s, s->faces[8]), (std::vector<int>{3, 2, 1, 0}));
            EXPECT_EQ(cornerIndices(*s, s->faces[9]), (std::vector<int>{8, 9, 10, 11}));
        }
        // first wall: ring 1 [b], ring 0 [b], ring 0 [a], ring 1 [a] of border edge 0-1
        EXPECT_EQ(cornerIndices(*s, s->faces[0]), (std::vector<int>{5, 1, 0, 4}));
    }
}

// The sweep starts at the path edge crossing the profile plane: rings below
// shrink and rings above grow, all turning the same way.
TEST(PrimitiveSweep, PathExtrudeStartsAtTheCrossingEdge)
{
    const std::vector<Point3D> square = {{-0.5f, 1, -0.5f}, {0.5f, 1, -0.5f}, {0.5f, 1, 0.5f}, {-0.5f, 1, 0.5f}};
    Outline profile = Outline::chain(square, true);
    // The plane y = 1 is crossed by the edge from y = 0 to y = 2, so ring 2 is the reference. No
    // ring is added at y = 1 itself: five path vertices give five rings and 20 vertices.
    Outline path = Outline::chain({{0, -4, 0}, {0, -2, 0}, {0, 0, 0}, {0, 2, 0}, {0, 4, 0}}, false);
    Built s(make<PathExtrude>(*profile.mesh, path.mesh->edges, false, 16.0f, 0.0f));
    ASSERT_EQ(s->vertices.count, 20);
    EXPECT_EQ(s->faces.count, 16);
    // f = 16^(1/4) = 2; the ring at y = 0 (s = 2) keeps the profile's size
    const float sizes[5] = {0.25f, 0.5f, 1.0f, 2.0f, 4.0f};
    for (int ring = 0; ring < 5; ++ring) {
        // The second vertex of each ring comes from the profile point (0.5, 1, -0.5). Its x and z
        // scale with the ring, while its height comes from the path vertex alone.
        const Vertex* v = s->vertices[ring * 4 + 1];
        EXPECT_TRUE(pointNear(*v, 0.5f * sizes[ring], -4.0f + 2.0f * ring, -0.5f * sizes[ring], 1e-4f)) << ring;
    }
}

// A closed square path: four rings, four bands, mitred corners stretched by
// 1 / cos 45 along the bisector; no caps even when asked for.
TEST(PrimitiveSweep, PathExtrudeMitresAClosedPath)
{
    // a small square profile in the YZ plane at x = 0, crossed by the path side z = -2
    const std::vector<Point3D> profilePoints = {
        {0, -0.25f, -2.25f}, {0, 0.25f, -2.25f}, {0, 0.25f, -1.75f}, {0, -0.25f, -1.75f}};
    Outline profile = Outline::chain(profilePoints, true);
    Outline path = Outline::chain({{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}}, true);
    // Caps are requested on purpose. Four bands of four walls already make the 16 faces expected
    // below, so a cap would show up as a 17th.
    Built s(make<PathExtrude>(*profile.mesh, path.mesh->edges, true, 1.0f, 0.0f));
    ASSERT_EQ(s->vertices.count, 16);
    EXPECT_EQ(s->faces.count, 16);
    EXPECT_TRUE(zarn::test::checkTopology(*s, kChecks));
    EXPECT_TRUE(closedAndConsistent(*s));
    // every ring lies in the bisector plane of its corner, stretched along it
    const Point3D corners[4] = {{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}};
    for (int ring = 0; ring < 4; ++ring) {
        // The sum relies on a default Point3D being the origin. The mean of the four vertices is
        // the ring's centre and has to fall on the path corner.
        Point3D centre;
        float widest = 0.0f;
        for (int i = 0; i < 4; ++i)
            centre = centre + *s->vertices[ring * 4 + i];
        centre = centre * 0.25f;
        EXPECT_TRUE(pointNear(centre, corners[ring].x, corners[ring].y, corners[ring].z, 1e-4f)) << ring;
        for (int i = 0; i < 4; ++i) {
            const Point3D d = *s->vertices[ring * 4 + i] - centre;
            widest = std::max(widest, std::sqrt(d.x * d.x + d.z * d.z));
            // the corner's diagonal direction through the ring (towards or away from the origin)
            const Point3D diagonal = normalized(Point3D(corners[ring].x, 0, corners[ring].z));
            const Point3D flat(d.x, 0, d.z);
            // The absolute value accepts vertices on either side of the centre. Normalizing is
            // possible because each vertex lies off the centre horizontally.
            EXPECT_NEAR(std::fabs(dot(normalized(flat), diagonal)), 1.0f, 1e-4f);
        }
        // The profile reaches 0.25 to each side horizontally. Cut by a plane at 45 degrees this
        // becomes 0.25 / cos 45, about 0.354; an unmitred ring would stay at 0.25.
        EXPECT_NEAR(widest, 0.25f * 1.41421f, 1e-4f) << ring;
    }
}

// A profile of faces with an interior vertex, capped: both caps copy every
// face (the end caps reversed), the interior copies follow the rings, start
// copies first.
TEST(PrimitiveSweep, PathExtrudeCapsWithProfileFaces)
{
    Built grid(make<Grid>(2, 2, 0, 2.0f, 2.0f, 0.0f)); // centre vertex 4 is interior
    Outline path = Outline::chain({{0, -1, 0}, {0, 1, 0}}, false);
    Built s(make<PathExtrude>(*grid, path.mesh->edges, true, 1.0f, 0.0f));
    // Eight border vertices are copied into both rings, and the interior vertex is copied once per
    // cap: 16 + 2. The single band has 8 walls, and each cap copies the 4 grid faces.
    ASSERT_EQ(s->vertices.count, 2 * 8 + 2);
    ASSERT_EQ(s->faces.count, 8 + 2 * 4);
    EXPECT_TRUE(zarn::test::checkTopology(*s, kChecks));
    EXPECT_TRUE(closedAndConsistent(*s));
    // Interior copies come after the complete rings, so these two numbers depend on the ring size
    // of 8 and on there being two rings.
    const Vertex* startCentre = s->vertices[16];
    const Vertex* endCentre = s->vertices[17];
    EXPECT_TRUE(pointNear(*startCentre, 0, -1, 0, 1e-5f));
    EXPECT_TRUE(pointNear(*endCentre, 0, 1, 0, 1e-5f));
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE(f);
        const Face* source = grid->faces[f];
        // Cap faces are stored in pairs after the eight walls, start before end for each source
        // face. Source face 3 therefore has its copies at 14 and 15.
        const Face* start = s->faces[8 + 2 * f];
        const Face* end = s->faces[9 + 2 * f];
        // Both corner counts have to be 4 before the loop below may use i and 3 - i as indices.
        ASSERT_EQ(start->corners.count, 4);
        ASSERT_EQ(end->corners.count, 4);
        for (int i = 0; i < 4; ++i) {
            // the start cap keeps the source's corner order one unit below it,
            // the end cap runs the other way one unit above it
            const Vertex* v = source->corners[i].vertex;
            EXPECT_TRUE(pointNear(*start->corners[i].vertex, v->x, -1, v->z, 1e-5f));
            const Vertex* w = end->corners[3 - i].vertex;
            EXPECT_TRUE(pointNear(*w, v->x, 1, v->z, 1e-5f));
        }
    }
}

// When the crossing edge is the one that closes the path, the profile stays
// where it is as an extra ring between the last ring and the first.
TEST(PrimitiveSweep, PathExtrudeKeepsTheProfileWhenTheClosingEdgeCrosses)
{
    const std::vector<Point3D> profilePoints = {
        {0, -0.25f, -2.25f}, {0, 0.25f, -2.25f}, {0, 0.25f, -1.75f}, {0, -0.25f, -1.75f}};
    Outline profile = Outline::chain(profilePoints, true);
    // The same square path as in the mitre test, listed from one corner later. The side through
    // the profile plane x = 0 is now the closing link from vertex 3 back to vertex 0.
    Outline path = Outline::chain({{2, 0, -2}, {2, 0, 2}, {-2, 0, 2}, {-2, 0, -2}}, true);
    Built s(make<PathExtrude>(*profile.mesh, path.mesh->edges, false, 1.0f, 0.0f));
    // Four corner rings and the profile's own ring make 5 * 4 = 20 vertices, and the five bands
    // joining them in a circle make 20 faces.
    ASSERT_EQ(s->vertices.count, 20);
    EXPECT_EQ(s->faces.count, 20);
    EXPECT_TRUE(closedAndConsistent(*s));
    // The extra ring is stored last, as vertices 16 to 19, in the profile's order and at its exact
    // positions, neither moved nor stretched.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(pointNear(*s->vertices[16 + i], profilePoints[i].x, profilePoints[i].y, profilePoints[i].z, 1e-5f))
            << i;
}

// Lathe: rings about the axis, poles where an end lies on it, caps that close
// the end circles.
TEST(PrimitiveSweep, LatheRevolvesTheProfile)
{
    Outline polyline = Outline::chain({{0, 1, 0}, {0.5f, 0.7f, 0}, {1, 0, 0}, {0.5f, -0.7f, 0}, {0, -1, 0}}, false);
    Outline segment = Outline::chain({{1, 0, 0}, {1, 2, 0}}, false);
    std::vector<Vertex> storage;
    Built squareFace(make<ZPolygon>(vertexList({{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}}, storage), 1));
    // The lathe takes its axis as two points, not as a point and a direction. With the origin as
    // the first point the two readings agree; the shifted axis further down tells them apart.
    const Point3D origin(0, 0, 0);
    const Point3D up(0, 1, 0);

    struct Case {
        const char* label;
        const InnerShape* profile;
        int sections;
        float degrees;
        bool caps;
        int vertices;
        int faces;
        int triangles;
        int capCorners; // corners of the last face, 0 when there is no cap
    };
    // A full turn reuses its first ring, while a partial one needs an extra ring at the end: the
    // quarter in 3 sections has 4 rings of 2 vertices. In the pole row, three profile points give
    // 3 * 8 vertices and each end on the axis gives one, so 26. Its four profile edges give 32
    // faces, and the 16 touching a pole are triangles. Both ends are closed by the poles, so
    // asking for caps adds nothing.
    const Case cases[] = {
        {"poles", polyline.mesh, 8, 360.0f, true, 26, 32, 16, 0},
        {"tube with caps", segment.mesh, 12, 360.0f, true, 24, 14, 0, 12},
        {"quarter with chord caps", segment.mesh, 3, 90.0f, true, 8, 5, 0, 4},
        {"720 degrees as 360", segment.mesh, 12, 720.0f, false, 24, 12, 0, 0},
        {"sections 0 as 1", segment.mesh, 0, 90.0f, false, 4, 1, 0, 0},
        {"full turn of 2 sections as 3", segment.mesh, 2, 360.0f, false, 6, 3, 0, 0},
        {"a face in the profile: only its edges count", squareFace.shape, 4, 360.0f, false, 16, 16, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Built s(make<Lathe>(*c.profile, c.sections, c.degrees, origin, up, 0.01f, c.caps));
        EXPECT_STREQ(s->name.text(), "Lathe");
        EXPECT_EQ(s->vertices.count, c.vertices);
        ASSERT_EQ(s->faces.count, c.faces);
        int triangles = 0;
        for (int f = 0; f < s->faces.count; ++f)
            triangles += s->faces[f]->corners.count == 3;
        EXPECT_EQ(triangles, c.triangles);
        // A row without caps says nothing about its last face; the face count above already shows
        // that no cap was added.
        if (c.capCorners) {
            EXPECT_EQ(s->faces[s->faces.count - 1]->corners.count, c.capCorners);
        }
        EXPECT_TRUE(zarn::test::checkTopology(*s, kChecks));
        EXPECT_TRUE(noDegenerateFaces(*s));
    }

    // the quarter: rings at 30, 60, 90 degrees, (1, 0, 0) turning towards (0, 0, 1)
    Built quarter(make<Lathe>(*segment.mesh, 3, 90.0f, origin, up, 0.01f, false));
    const float c30 = std::cos(3.14159265f / 6), s30 = std::sin(3.14159265f / 6);
    // Vertices are stored ring by ring, two per ring here. Vertex 2 is the lower profile point
    // after one step of 30 degrees, and vertex 7 is the upper one after the full 90.
    EXPECT_TRUE(pointNear(*quarter->vertices[2], c30, 0, s30, 1e-5f));
    EXPECT_TRUE(pointNear(*quarter->vertices[7], 0, 2, 1, 1e-5f));
    EXPECT_EQ(cornerIndices(*quarter, quarter->faces[0]), (std::vector<int>{1, 0, 2, 3}));

    // about a shifted axis the rings turn about that axis
    Built shifted(make<Lathe>(*segment.mesh, 2, 180.0f, Point3D(2, 0, 0), Point3D(2, 1, 0), 0.0f, false));
    // Two sections over 180 degrees give rings at 0, 90 and 180 degrees, and vertex 4 opens the
    // last one. Half a turn about the line x = 2 carries (1, 0, 0) to (3, 0, 0).
    EXPECT_TRUE(pointNear(*shifted->vertices[4], 3, 0, 0, 1e-5f));

    // the closed tube is watertight
    Built tube(make<Lathe>(*segment.mesh, 12, 360.0f, origin, up, 0.01f, true));
    // Along both rims the second face is the cap, so a cap left out or joined to copied vertices
    // would leave rim edges with a single face.
    for (int e = 0; e < tube->edges.count; ++e)
        EXPECT_EQ(tube->edges[e]->faces.count, 2);
}

// Empty and degenerate inputs give valid (possibly empty) meshes.
TEST(PrimitiveSweep, DegenerateInputsGiveValidMeshes)
{
    // The rows below capture these objects by reference and build from them later, so they are
    // declared before the table and stay alive through the loop.
    std::vector<Vertex> storage;
    const Array<Vertex*> two = vertexList({{0, 0, 0}, {1, 0, 0}}, storage);
    const Array<Vertex*> none;
    Outline emptyMesh({}, {});
    Outline onAxis = Outline::chain({{0, 0, 0}, {0, 1, 0}}, false);
    Outline triangle = Outline::chain({{0, 0, 0}, {1, 0.5f, 0}, {0, 1, 0}}, true);
    Outline single = Outline::chain({{1, 0, 0}}, false);
    Outline segment = Outline::chain({{1, 0, 0}, {1, 1, 0}}, false);
    Outline line = Outline::chain({{0, 0, 0}, {0, 1, 0}}, false);
    Built cube(make<Box>(1, 1, 1, 1.0f, 1.0f, 1.0f));
    const Point3D origin(0, 0, 0);
    const Point3D up(0, 1, 0);

    struct Case {
        const char* label;
        std::function<Shape*()> build;
        int vertices;
        int faces;
    };
    // Small counts follow from what is left out. The cone with radii 0 and 3 height sections keeps
    // two inner rings of 4 plus two end points, 10 vertices. The triangle's side on the axis
    // sweeps no faces, leaving two poles, a ring of 6 and 12 triangles. A single vertex makes one
    // circle, and one cap is enough for it, since a second would use the same vertices. A
    // two-vertex outline gives a wall but no caps, which would have only two corners.
    const std::vector<Case> cases = {
        {"polygon of no points", [&] { return make<ZPolygon>(none, 1); }, 0, 0},
        {"polygon of two points", [&] { return make<ZPolygon>(two, 2); }, 0, 0},
        {"cylinder of 1 section", [] { return make<Cylinder>(1, 1, false, 1.0f, 1.0f); }, 6, 5},
        {"cylinder of 2 sections with spokes", [] { return make<Cylinder>(2, 1, true, 1.0f, 1.0f); }, 8, 9},
        {"cone with both radii 0", [] { return make<Cone>(12, 1, false, 0.0f, 0.0f, 2.0f); }, 0, 0},
        {"cone with both radii 0 and 3 height sections", [] { return make<Cone>(4, 3, false, 0.0f, 0.0f, 2.0f); }, 10,
         12},
        {"extrusion of an empty source",
         [&] { return make<StraightExtrude>(*emptyMesh.mesh, 1, ExtrudeAxis::Normal, 1.0f); }, 0, 0},
        {"path extrusion along no path",
         [&] { return make<PathExtrude>(*segment.mesh, emptyMesh.mesh->edges, true, 1.0f, 0.0f); }, 0, 0},
        {"path extrusion of a closed profile",
         [&] { return make<PathExtrude>(*cube, line.mesh->edges, true, 1.0f, 0.0f); }, 0, 0},
        {"path extrusion of a two-vertex outline with caps",
         [&] { return make<PathExtrude>(*segment.mesh, line.mesh->edges, true, 0.0f, 0.0f); }, 4, 1},
        {"lathe of an empty profile", [&] { return make<Lathe>(*emptyMesh.mesh, 8, 360.0f, origin, up, 0.01f, true); },
         0, 0},
        {"lathe of an edge on the axis", [&] { return make<Lathe>(*onAxis.mesh, 8, 360.0f, origin, up, 0.01f, true); },
         2, 0},
        {"lathe of a triangle with one side on the axis",
         [&] { return make<Lathe>(*triangle.mesh, 6, 360.0f, origin, up, 0.01f, true); }, 8, 12},
        {"lathe of a single vertex with caps",
         [&] { return make<Lathe>(*single.mesh, 4, 360.0f, origin, up, 0.01f, true); }, 4, 1},
        {"lathe about a zero axis: both ends count as on it",
         [&] { return make<Lathe>(*segment.mesh, 4, 90.0f, origin, origin, 0.0f, true); }, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Built s(c.build());
        // For empty meshes the counts carry the test, because noDegenerateFaces has no faces to
        // look at and succeeds.
        EXPECT_EQ(s->vertices.count, c.vertices);
        EXPECT_EQ(s->faces.count, c.faces);
        EXPECT_TRUE(zarn::test::checkTopology(*s, kChecks));
        EXPECT_TRUE(noDegenerateFaces(*s));
    }
}

// A primitive is an ordinary shape: it subdivides like one.
TEST(Primitive, SubdividesLikeAnyShape)
{
    struct Case {
        const char* label;
        std::function<Shape*()> build;
        int vertices;
        int edges;
        int faces;
    };
    // One level adds a vertex for each edge and each face, makes one quad per face corner, and
    // splits each edge while adding one more edge per corner. The cube gives 8 + 12 + 6 = 26
    // vertices, 24 faces and 2 * 12 + 24 = 48 edges. The cone with 4 vertices, 6 edges and 4
    // triangles gives 14, 12 and 24.
    const std::vector<Case> cases = {
        {"cube", [] { return make<Box>(1, 1, 1, 2.0f, 2.0f, 2.0f); }, 26, 48, 24},
        // four side quads and two 4-cornered caps: the topology of a cube
        {"capped cylinder", [] { return make<Cylinder>(4, 1, false, 1.0f, 1.0f); }, 26, 48, 24},
        {"cone with an apex fan", [] { return make<Cone>(3, 1, false, 0.0f, 1.0f, 1.0f); }, 14, 24, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Built s(c.build());
        s->subdivide();
        // Checked before the level mesh is fetched, so that the counts below are compared with the
        // first subdivided level.
        ASSERT_EQ(s->subdivision.currentLevel, 1);
        InnerShape* level = s->currentLevelMesh();
        // The refined mesh has to be a separate object, with the primitive itself kept as the
        // base. The test only borrows it: Built releases the primitive and nothing else.
        ASSERT_NE(level, s.shape);
        EXPECT_EQ(level->vertices.count, c.vertices);
        EXPECT_EQ(level->edges.count, c.edges);
        EXPECT_EQ(level->faces.count, c.faces);
        EXPECT_TRUE(zarn::test::checkTopology(*level, kChecks));
    }
}
