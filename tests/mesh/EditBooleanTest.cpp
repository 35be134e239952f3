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
    // crossing points are found with the second mesh moved by the crossing
    // offset, (0.001, 0.002, 0.003), and keep those positions
    EXPECT_NEAR(enclosedVolume(*result), volume, 3e-3);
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
        mesh.vertices.append(new (ObjectPool<Vertex>::allocate()) Vertex(
            c.x + float(radius * x), c.y + float(radius * y), c.z + float(radius * z)));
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
    const Case cases[] = {{BooleanOperation::Combine, 1.79}, {BooleanOperation::Intersect, 0.21},
                          {BooleanOperation::Subtract, 0.79}};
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
    // B = A moved by (0.5, 0, 0): four pairs of faces lie in one plane; the
    // crossing offset keeps the contacts off the faces' planes
    struct Case {
        int op;
        double volume;
    };
    const Case cases[] = {{BooleanOperation::Combine, 1.5}, {BooleanOperation::Intersect, 0.5},
                          {BooleanOperation::Subtract, 0.5}};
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
