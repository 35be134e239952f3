#include <algorithm>
#include <array>
#include <cmath>
#include <new>

#include <gtest/gtest.h>

#include "core/ObjectPool.h"

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "mesh/edit/Boolean.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/TopologyCheck.h"
#include "tests/support/VolumeChecks.h"

using namespace zarn::test;

namespace {

// An axis-aligned box of half size `half` centred at c.
void buildBoxAt(InnerShape& mesh, float half, const Point3D& c)
{
    buildCube(mesh, half);
    for (int i = 0; i < mesh.vertices.count; ++i)
        *mesh.vertices[i] = *mesh.vertices[i] + c;
    mesh.recompute(true, false, -1);
}

// A box between the two corners.
void buildBox(InnerShape& mesh, const Point3D& lo, const Point3D& hi)
{
    buildCube(mesh, 0.5f);
    for (int i = 0; i < mesh.vertices.count; ++i) {
        Vertex* v = mesh.vertices[i];
        v->x = v->x < 0.0f ? lo.x : hi.x;
        v->y = v->y < 0.0f ? lo.y : hi.y;
        v->z = v->z < 0.0f ? lo.z : hi.z;
    }
    mesh.recompute(true, false, -1);
}

const char* operationName(int op)
{
    return op == BooleanOperation::Subtract ? "subtract" : op == BooleanOperation::Combine ? "combine" : "intersect";
}

// The result is a closed, manifold, consistently oriented surface of the
// given volume, or empty when the volume is 0.
void expectSolid(InnerShape* result, double volume)
{
    ASSERT_NE(result, nullptr);
    // crossing points lie on both input surfaces, so volumes come out exact
    EXPECT_NEAR(enclosedVolume(*result), volume, 5e-4 * std::max(volume, 1.0));
    EXPECT_TRUE(checkTopology(*result));
    if (volume == 0.0) {
        EXPECT_EQ(result->faces.count, 0);
        return;
    }
    EXPECT_TRUE(checkClosed(*result));
    EXPECT_TRUE(checkOrientation(*result));
}

// Whether the result has a face of exactly these four corner positions.
bool hasQuadAt(const InnerShape& mesh, const Point3D (&corners)[4])
{
    for (int i = 0; i < mesh.faces.count; ++i) {
        const Face* f = mesh.faces[i];
        if (f->corners.count != 4)
            continue;
        int found = 0;
        for (const Point3D& p : corners)
            for (int k = 0; k < 4; ++k) {
                const Vertex* v = f->corners[k].vertex;
                if (std::fabs(v->x - p.x) < 1e-5f && std::fabs(v->y - p.y) < 1e-5f && std::fabs(v->z - p.z) < 1e-5f) {
                    ++found;
                    break;
                }
            }
        if (found == 4)
            return true;
    }
    return false;
}

// A latitude-longitude sphere of triangles, faces outward, built face by
// face without the searches of addFace.
void buildSphere(InnerShape& mesh, float radius, const Point3D& c, int segments, int rings)
{
    const double pi = 3.14159265358979323846;
    auto add = [&](double x, double y, double z) {
        mesh.vertices.append(new (ObjectPool<Vertex>::allocate())
                                 Vertex(c.x + float(radius * x), c.y + float(radius * y), c.z + float(radius * z)));
    };
    add(0, 0, 1);
    for (int r = 1; r < rings; ++r)
        for (int k = 0; k < segments; ++k) {
            const double theta = pi * r / rings;
            const double phi = 2 * pi * k / segments;
            add(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
        }
    add(0, 0, -1);
    const int south = 1 + (rings - 1) * segments;
    auto at = [&](int r, int k) { return mesh.vertices[1 + (r - 1) * segments + (k % segments)]; };
    auto tri = [&](Vertex* p, Vertex* q, Vertex* t) {
        mesh.faces.append(new (ObjectPool<Face>::allocate()) Face(p, q, t));
    };
    for (int k = 0; k < segments; ++k) {
        tri(mesh.vertices[0], at(1, k), at(1, k + 1));
        tri(mesh.vertices[south], at(rings - 1, k + 1), at(rings - 1, k));
    }
    for (int r = 1; r + 1 < rings; ++r)
        for (int k = 0; k < segments; ++k) {
            tri(at(r, k), at(r + 1, k), at(r + 1, k + 1));
            tri(at(r, k), at(r + 1, k + 1), at(r, k + 1));
        }
    mesh.rebuildTopology(false);
    mesh.recompute(true, false, -1);
}

} // namespace

TEST(EditBoolean, OverlappingCubes)
{
    // A = [-0.5, 0.5]^3, B the same moved by (0.5, 0.4, 0.3); the common
    // block is 0.5 x 0.6 x 0.7
    struct Case {
        int op;
        double volume;
    };
    const Case cases[] = {
        {BooleanOperation::Combine, 1.79}, {BooleanOperation::Intersect, 0.21}, {BooleanOperation::Subtract, 0.79}};
    for (const Case& c : cases) {
        SCOPED_TRACE(operationName(c.op));
        InnerShape a;
        InnerShape b;
        buildBoxAt(a, 0.5f, Point3D());
        buildBoxAt(b, 0.5f, Point3D(0.5f, 0.4f, 0.3f));
        const MeshSnapshot beforeA(a);
        const MeshSnapshot beforeB(b);
        InnerShape* result = a.booleanOperation(&b, c.op);
        expectSolid(result, c.volume);
        EXPECT_TRUE(beforeA.matches(a));
        EXPECT_TRUE(beforeB.matches(b));
        if (!result)
            continue;
        // faces the curve does not touch come back whole: A's -x side in the
        // union, B's +x side in the union and the difference
        const Point3D aLeft[4] = {
            {-0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f}, {-0.5f, -0.5f, 0.5f}};
        const Point3D bRight[4] = {{1, -0.1f, -0.2f}, {1, 0.9f, -0.2f}, {1, 0.9f, 0.8f}, {1, -0.1f, 0.8f}};
        if (c.op == BooleanOperation::Combine) {
            EXPECT_TRUE(hasQuadAt(*result, aLeft));
        }
        if (c.op != BooleanOperation::Intersect) {
            EXPECT_TRUE(hasQuadAt(*result, bRight));
        }
        // no triangulation diagonal and no vertex on a straight run is left:
        // every vertex has at least three edges
        for (int i = 0; i < result->vertices.count; ++i) {
            int valence = 0;
            for (int j = 0; j < result->edges.count; ++j)
                valence +=
                    (result->edges[j]->start == result->vertices[i]) + (result->edges[j]->end == result->vertices[i]);
            EXPECT_GE(valence, 3) << "vertex " << i;
        }
        result->release();
    }
}

TEST(EditBoolean, NestedAndDisjointCubes)
{
    // small: half 0.25 (volume 0.125); big: half 1 (volume 8)
    struct Case {
        const char* name;
        float halfA;
        Point3D centreA;
        float halfB;
        double subtract; // B minus A
        double combine;
        double intersect;
    };
    const Case cases[] = {
        {"A inside B", 0.25f, Point3D(0.1f, 0.2f, 0.3f), 1.0f, 8.0 - 0.125, 8.0, 0.125},
        {"B inside A", 1.0f, Point3D(0.1f, 0.2f, 0.3f), 0.25f, 0.0, 8.0, 0.125},
        {"apart", 0.25f, Point3D(5.0f, 0.0f, 0.0f), 1.0f, 8.0, 8.125, 0.0},
    };
    for (const Case& c : cases) {
        for (int op : {BooleanOperation::Subtract, BooleanOperation::Combine, BooleanOperation::Intersect}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", " << operationName(op));
            InnerShape a;
            InnerShape b;
            buildBoxAt(a, c.halfA, c.centreA);
            buildBoxAt(b, c.halfB, Point3D());
            InnerShape* result = a.booleanOperation(&b, op);
            const double expected = op == BooleanOperation::Subtract  ? c.subtract
                                    : op == BooleanOperation::Combine ? c.combine
                                                                      : c.intersect;
            expectSolid(result, expected);
            if (result)
                result->release();
        }
    }
}

TEST(EditBoolean, RodThroughOneFace)
{
    // a thin rod pierces the top of a big box inside one triangle of its
    // triangulation, crossing none of its edges: the top keeps a hole
    struct Case {
        int op;
        double volume;
        int holes; // on the box's top in the result
    };
    // in the intersection the loop face that fills the ring is the rod's cap
    const Case cases[] = {{BooleanOperation::Combine, 8.0 + 0.005, 1},
                          {BooleanOperation::Subtract, 8.0 - 0.005, 1},
                          {BooleanOperation::Intersect, 0.005, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(operationName(c.op));
        InnerShape rod;
        InnerShape box;
        buildBox(rod, Point3D(0.3f, 0.1f, 0.5f), Point3D(0.4f, 0.2f, 1.5f));
        buildBoxAt(box, 1.0f, Point3D());
        InnerShape* result = rod.booleanOperation(&box, c.op);
        expectSolid(result, c.volume);
        if (!result)
            continue;
        int holes = 0;
        for (int i = 0; i < result->faces.count; ++i)
            holes += result->faces[i]->holes.count;
        EXPECT_EQ(holes, c.holes);
        result->release();
    }
}

TEST(EditBoolean, EdgeWithThreeFacesGivesNull)
{
    // three quads on the edge 0-1
    InnerShape fin;
    fin.addVertex(0, 0, 0);
    fin.addVertex(1, 0, 0);
    fin.addVertex(1, 1, 0);
    fin.addVertex(0, 1, 0);
    fin.addVertex(1, 0, 1);
    fin.addVertex(0, 0, 1);
    fin.addVertex(1, -1, 0);
    fin.addVertex(0, -1, 0);
    fin.addFace(arrayOf<int>({0, 1, 2, 3}));
    fin.addFace(arrayOf<int>({1, 0, 5, 4}));
    fin.addFace(arrayOf<int>({0, 1, 6, 7}));
    fin.rebuildTopology(false);
    ASSERT_EQ(edgeJoining(fin, fin.vertices[0], fin.vertices[1])->faces.count, 3);
    InnerShape cube;
    buildCube(cube);

    for (bool finFirst : {true, false}) {
        SCOPED_TRACE(finFirst ? "on the first mesh" : "on the second mesh");
        const MeshSnapshot beforeFin(fin);
        const MeshSnapshot beforeCube(cube);
        InnerShape* result = finFirst ? fin.booleanOperation(&cube, BooleanOperation::Combine)
                                      : cube.booleanOperation(&fin, BooleanOperation::Combine);
        EXPECT_EQ(result, nullptr);
        EXPECT_TRUE(beforeFin.matches(fin));
        EXPECT_TRUE(beforeCube.matches(cube));
    }
}

TEST(EditBoolean, AbsorbShapeTakesEachElementOnce)
{
    InnerShape mesh;
    buildGrid(mesh, 1, 1);
    InnerShape* source = new (ObjectPool<InnerShape>::allocate()) InnerShape();
    buildGrid(*source, 1, 1);
    for (int i = 0; i < source->vertices.count; ++i)
        source->vertices[i]->x += 1.0f;
    // a vertex both hold stays once, at its place among the mesh's own
    Vertex* shared = mesh.vertices[1];
    source->vertices.append(shared);
    mesh.absorbShape(source);
    EXPECT_EQ(mesh.vertices.count, 8);
    EXPECT_EQ(mesh.vertices[1], shared);
    EXPECT_EQ(mesh.faces.count, 2);
    EXPECT_TRUE(checkTopology(mesh));
}

TEST(EditBoolean, OverlappingSpheresAddUp)
{
    // union + intersection = A + B and B - A = B - intersection, on curved
    // surfaces where the curve crosses many small triangles and passes close
    // to vertices of both meshes
    InnerShape a;
    InnerShape b;
    buildSphere(a, 1.0f, Point3D(), 60, 61);
    buildSphere(b, 1.0f, Point3D(0.6137f, 0.3121f, 0.1733f), 60, 61);
    const double va = enclosedVolume(a);
    const double vb = enclosedVolume(b);
    double volumes[3] = {0, 0, 0};
    for (int op : {BooleanOperation::Subtract, BooleanOperation::Combine, BooleanOperation::Intersect}) {
        SCOPED_TRACE(operationName(op));
        InnerShape* result = a.booleanOperation(&b, op);
        ASSERT_NE(result, nullptr);
        volumes[op] = enclosedVolume(*result);
        EXPECT_TRUE(checkTopology(*result));
        EXPECT_TRUE(checkClosed(*result));
        EXPECT_TRUE(checkOrientation(*result));
        result->release();
    }
    EXPECT_NEAR(volumes[BooleanOperation::Combine] + volumes[BooleanOperation::Intersect], va + vb, 0.02);
    EXPECT_NEAR(volumes[BooleanOperation::Subtract], vb - volumes[BooleanOperation::Intersect], 0.02);
    EXPECT_GT(volumes[BooleanOperation::Intersect], 0.5);
}

TEST(EditBoolean, CubesWithCoplanarFaces)
{
    // B = A moved by (0.5, 0, 0): four pairs of faces lie in one plane, and
    // the coinciding parts count once
    struct Case {
        int op;
        double volume;
    };
    const Case cases[] = {
        {BooleanOperation::Combine, 1.5}, {BooleanOperation::Intersect, 0.5}, {BooleanOperation::Subtract, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(operationName(c.op));
        InnerShape a;
        InnerShape b;
        buildBoxAt(a, 0.5f, Point3D());
        buildBoxAt(b, 0.5f, Point3D(0.5f, 0.0f, 0.0f));
        InnerShape* result = a.booleanOperation(&b, c.op);
        expectSolid(result, c.volume);
        if (result)
            result->release();
    }
}

namespace {

// A regular icosahedron of circumradius about 1.9 around c, faces outward.
void buildIcosahedron(InnerShape& mesh, const Point3D& c)
{
    const float g = 1.6180340f;
    const float p[12][3] = {{-1, g, 0},  {1, g, 0},  {-1, -g, 0}, {1, -g, 0}, {0, -1, g},  {0, 1, g},
                            {0, -1, -g}, {0, 1, -g}, {g, 0, -1},  {g, 0, 1},  {-g, 0, -1}, {-g, 0, 1}};
    for (const auto& q : p)
        mesh.addVertex(q[0] + c.x, q[1] + c.y, q[2] + c.z);
    const int f[20][3] = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                          {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                          {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (const auto& t : f)
        mesh.addFace(arrayOf<int>({t[0], t[1], t[2]}));
    mesh.rebuildTopology(false);
    mesh.recompute(true, false, -1);
}

// One input mesh of the configuration table: its kind and where it lies.
enum class Solid { Box, Sphere, Icosahedron };

struct SolidShape {
    Solid kind;
    Point3D lo; // box corners; sphere and icosahedron: lo is the centre
    Point3D hi;
};

void buildSolid(InnerShape& mesh, const SolidShape& s)
{
    switch (s.kind) {
    case Solid::Box: buildBox(mesh, s.lo, s.hi); break;
    case Solid::Sphere:
        // segments a multiple of 4 and an even ring count: the coordinate
        // planes through the centre are planes of symmetry of the mesh, and
        // hold whole meridians and the equator
        buildSphere(mesh, 1.0f, s.lo, 32, 16);
        break;
    case Solid::Icosahedron: buildIcosahedron(mesh, s.lo); break;
    }
}

SolidShape box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return {Solid::Box, Point3D(x0, y0, z0), Point3D(x1, y1, z1)};
}

// Distance from p to the triangle a, b, c.
double distanceToTriangle(const Point3D& p, const Point3D& a, const Point3D& b, const Point3D& c)
{
    auto sub = [](const Point3D& u, const Point3D& v) {
        return std::array<double, 3>{double(u.x) - v.x, double(u.y) - v.y, double(u.z) - v.z};
    };
    auto dotd = [](const std::array<double, 3>& u, const std::array<double, 3>& v) {
        return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    };
    const auto ab = sub(b, a);
    const auto ac = sub(c, a);
    const auto ap = sub(p, a);
    // closest point by the regions of the triangle (Ericson's method)
    const double d1 = dotd(ab, ap);
    const double d2 = dotd(ac, ap);
    double u = 0.0;
    double v = 0.0;
    if (d1 <= 0 && d2 <= 0) {
    } else {
        const auto bp = sub(p, b);
        const double d3 = dotd(ab, bp);
        const double d4 = dotd(ac, bp);
        const auto cp = sub(p, c);
        const double d5 = dotd(ab, cp);
        const double d6 = dotd(ac, cp);
        const double vc = d1 * d4 - d3 * d2;
        const double vb = d5 * d2 - d1 * d6;
        const double va = d3 * d6 - d5 * d4;
        if (d3 >= 0 && d4 <= d3) {
            u = 1;
        } else if (d6 >= 0 && d5 <= d6) {
            v = 1;
        } else if (vc <= 0 && d1 >= 0 && d3 <= 0) {
            u = d1 / (d1 - d3);
        } else if (vb <= 0 && d2 >= 0 && d6 <= 0) {
            v = d2 / (d2 - d6);
        } else if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
            const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
            u = 1 - w;
            v = w;
        } else {
            const double denom = 1.0 / (va + vb + vc);
            u = vb * denom;
            v = vc * denom;
        }
    }
    const std::array<double, 3> q = {a.x + u * ab[0] + v * ac[0], a.y + u * ab[1] + v * ac[1],
                                     a.z + u * ab[2] + v * ac[2]};
    const double dx = p.x - q[0];
    const double dy = p.y - q[1];
    const double dz = p.z - q[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Distance from p to the surface of the mesh (faces fanned from their first
// corner).
double distanceToSurface(const Point3D& p, const InnerShape& mesh)
{
    double best = 1e30;
    for (int i = 0; i < mesh.faces.count; ++i) {
        const Face* f = mesh.faces[i];
        for (int k = 1; k + 1 < f->corners.count; ++k)
            best = std::min(
                best, distanceToTriangle(p, *f->corners[0].vertex, *f->corners[k].vertex, *f->corners[k + 1].vertex));
    }
    return best;
}

// Calls check(op, a, b) for each operation on meshes freshly built from the
// two solids.
template <class Check>
void forEachOperation(const char* name, const SolidShape& first, const SolidShape& second, Check check)
{
    for (int op : {BooleanOperation::Subtract, BooleanOperation::Combine, BooleanOperation::Intersect}) {
        SCOPED_TRACE(::testing::Message() << name << ", " << operationName(op));
        InnerShape a;
        InnerShape b;
        buildSolid(a, first);
        buildSolid(b, second);
        check(op, a, b);
    }
}

bool isInputVertex(const Point3D& p, const InnerShape& mesh)
{
    for (int i = 0; i < mesh.vertices.count; ++i) {
        const Vertex* v = mesh.vertices[i];
        if (v->x == p.x && v->y == p.y && v->z == p.z)
            return true;
    }
    return false;
}

} // namespace

TEST(EditBoolean, SolidsForEveryConfiguration)
{
    // Unit cube A = [0,1]^3 unless given otherwise; volumes of B minus A
    // (Subtract on A with B), of the union and of the intersection. The
    // sphere is the unit sphere mesh; its volume V is measured, and the cube
    // [0,2]^3 meets exactly one eighth of it.
    struct Case {
        const char* name;
        SolidShape a;
        SolidShape b;
        double subtract; // negative: a multiple of the sphere or icosahedron volume, see below
        double combine;
        double intersect;
    };
    const SolidShape unit = box(0, 0, 0, 1, 1, 1);
    constexpr double V = -1.0; // stands for the measured volume of A's mesh
    const Case cases[] = {
        {"faces partly overlapping in two shared planes", unit, box(0.5f, 0.5f, 0, 1.5f, 1.5f, 1), 0.75, 1.75, 0.25},
        {"a face partly touching a face", unit, box(1, 0.5f, 0.5f, 2, 1.5f, 1.5f), 1.0, 2.0, 0.0},
        {"piercing one face inside its edges", box(0, 0, 0, 2, 2, 2), box(1.5f, 0.5f, 0.5f, 2.5f, 1.5f, 1.5f), 0.5, 8.5,
         0.5},
        // inside one triangle of A's face: B minus A is capped by the disc
        // cut out of that face
        {"piercing one triangle of a face", box(0, 0, 0, 2, 2, 2), box(1.5f, 0.2f, 0.7f, 2.5f, 0.6f, 1.1f), 0.08, 8.08,
         0.08},
        {"crossing in general position", unit, box(0.5f, 0.4f, 0.3f, 1.5f, 1.4f, 1.3f), 0.79, 1.79, 0.21},
        {"sharing one full face", unit, box(1, 0, 0, 2, 1, 1), 1.0, 2.0, 0.0},
        {"sitting on a larger box", box(0, 0, 0, 2, 2, 1), box(0.5f, 0.5f, 1, 1.5f, 1.5f, 2), 1.0, 5.0, 0.0},
        {"flush with a corner, on top", unit, box(0, 0, 1, 0.5f, 0.5f, 1.5f), 0.125, 1.125, 0.0},
        {"flush in a corner, inside", unit, box(0, 0, 0, 0.5f, 0.5f, 0.5f), 0.0, 1.0, 0.125},
        {"flush in a corner, around", box(0, 0, 0, 0.5f, 0.5f, 0.5f), unit, 0.875, 1.0, 0.125},
        {"nested", unit, box(0.25f, 0.25f, 0.25f, 0.75f, 0.75f, 0.75f), 0.0, 1.0, 0.125},
        {"nested, around", box(0.25f, 0.25f, 0.25f, 0.75f, 0.75f, 0.75f), unit, 0.875, 1.0, 0.125},
        {"disjoint", unit, box(3, 0, 0, 4, 1, 1), 1.0, 2.0, 0.0},
        {"identical boxes", unit, unit, 0.0, 1.0, 1.0},
        {"identical icosahedra",
         {Solid::Icosahedron, Point3D(0.1f, 0.2f, 0.3f), Point3D()},
         {Solid::Icosahedron, Point3D(0.1f, 0.2f, 0.3f), Point3D()},
         0.0,
         V,
         V},
        {"sphere against a cube", {Solid::Sphere, Point3D(), Point3D()}, box(0, 0, 0, 2, 2, 2), 8.0, 8.0, 0.0},
    };
    for (const Case& c : cases) {
        forEachOperation(c.name, c.a, c.b, [&](int op, InnerShape& a, InnerShape& b) {
            const double va = enclosedVolume(a);
            double expected = op == BooleanOperation::Subtract  ? c.subtract
                              : op == BooleanOperation::Combine ? c.combine
                                                                : c.intersect;
            if (expected == V)
                expected = va;
            if (c.a.kind == Solid::Sphere) {
                // the cube holds one eighth of the sphere
                expected = op == BooleanOperation::Subtract  ? 8.0 - va / 8
                           : op == BooleanOperation::Combine ? 8.0 + va - va / 8
                                                             : va / 8;
            }
            const MeshSnapshot beforeA(a);
            const MeshSnapshot beforeB(b);
            InnerShape* result = a.booleanOperation(&b, op);
            EXPECT_TRUE(beforeA.matches(a));
            EXPECT_TRUE(beforeB.matches(b));
            ASSERT_NE(result, nullptr);
            EXPECT_TRUE(checkTopology(*result));
            if (expected == 0.0) {
                // an empty result holds nothing at all
                EXPECT_EQ(result->faces.count, 0);
                EXPECT_EQ(result->edges.count, 0);
                EXPECT_EQ(result->vertices.count, 0);
            } else {
                EXPECT_TRUE(checkClosed(*result));
                EXPECT_TRUE(checkOrientation(*result));
                EXPECT_NEAR(enclosedVolume(*result), expected, 5e-4 * expected);
                // no sliver: no edge and no face shrunk to nothing
                for (int i = 0; i < result->edges.count; ++i) {
                    const Point3D d = *result->edges[i]->end - *result->edges[i]->start;
                    EXPECT_GT(std::sqrt(dot(d, d)), 1e-5f) << "edge " << i;
                }
                for (int i = 0; i < result->faces.count; ++i)
                    EXPECT_GT(result->faces[i]->area(), 1e-6f) << "face " << i;
            }
            result->release();
        });
    }
}

TEST(EditBoolean, CrossingPointsLieOnBothSurfaces)
{
    // every vertex of the result that is no vertex of A or B lies on both
    // surfaces, within 1e-5 of the scene's size
    struct Case {
        const char* name;
        SolidShape a;
        SolidShape b;
        double size;
    };
    const Case cases[] = {
        {"boxes in general position", box(0, 0, 0, 1, 1, 1), box(0.5f, 0.4f, 0.3f, 1.5f, 1.4f, 1.3f), 1.5},
        {"piercing one face", box(0, 0, 0, 2, 2, 2), box(1.5f, 0.5f, 0.5f, 2.5f, 1.5f, 1.5f), 2.5},
        {"box half sunk into a larger box", box(0, 0, 0, 2, 2, 1), box(0.5f, 0.5f, 0.5f, 1.5f, 1.5f, 1.5f), 2.0},
        {"sphere against a cube", {Solid::Sphere, Point3D(0.3f, 0.2f, 0.1f), Point3D()}, box(0, 0, 0, 2, 2, 2), 2.5},
        {"icosahedron against a box",
         {Solid::Icosahedron, Point3D(0.1f, 0.2f, 0.3f), Point3D()},
         box(0.4f, 0.3f, 0.2f, 2.5f, 2.5f, 2.5f),
         4.0},
    };
    for (const Case& c : cases) {
        forEachOperation(c.name, c.a, c.b, [&](int op, InnerShape& a, InnerShape& b) {
            InnerShape* result = a.booleanOperation(&b, op);
            ASSERT_NE(result, nullptr);
            int crossings = 0;
            for (int i = 0; i < result->vertices.count; ++i) {
                const Vertex* v = result->vertices[i];
                if (isInputVertex(*v, a) || isInputVertex(*v, b))
                    continue;
                ++crossings;
                EXPECT_LE(distanceToSurface(*v, a), 1e-5 * c.size) << "vertex " << i;
                EXPECT_LE(distanceToSurface(*v, b), 1e-5 * c.size) << "vertex " << i;
            }
            EXPECT_GT(crossings, 0);
            result->release();
        });
    }
}
