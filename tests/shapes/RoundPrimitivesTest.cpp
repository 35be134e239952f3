// The ring, tube, spiral and sphere primitives: element counts and order,
// positions, face orientation and the raising of counts below the minimums.

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "shapes/ArcSpiral.h"
#include "shapes/Circle.h"
#include "shapes/Sphere.h"
#include "shapes/Torus.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/EditChecks.h"
#include "tests/support/TopologyCheck.h"
#include "tests/support/VolumeChecks.h"

using shapetest::ShapePtr;
using zarn::test::checkTopology;
using zarn::test::enclosedVolume;
using zarn::test::pointNear;

namespace {

// Vertices store floats while the expected values are worked out in double, so positions are
// compared within this distance.
constexpr float tolerance = 1e-4f;
constexpr double pi = 3.14159265358979323846;

// Constructs T in memory taken from the Shape pool, so T must fit in a slot of that pool. The
// arguments are passed by value, so their types must match what the constructor of T accepts.
template <class T, class... Args>
ShapePtr make(Args... args)
{
    return ShapePtr(new (ObjectPool<Shape>::allocate()) T(args...));
}

double radians(double degrees) { return degrees * pi / 180.0; }

// Turns a face corner into its position in the shape's vertex list, so that winding can be checked
// as plain numbers.
int cornerIndex(const Shape& shape, const Face* face, int corner)
{
    return shape.vertices.indexOf(face->corners[corner].vertex);
}

TEST(CirclePrimitive, RingLineAndBothFills)
{
    ShapePtr line = make<Circle>(1.0f, 5, false, true); // spokes without fill are ignored
    EXPECT_STREQ(line->name.text(), "Line Segment");
    ASSERT_EQ(line->vertices.count, 5);
    EXPECT_EQ(line->faces.count, 0);
    // Five segments are 72 degrees apart. Z is negated, so the ring runs from +X towards -Z:
    // vertex 1 is near (0.309, 0, -0.951).
    for (int k = 0; k < 5; ++k)
        EXPECT_TRUE(
            pointNear(line->vertices[k], std::cos(radians(72.0 * k)), 0.0, -std::sin(radians(72.0 * k)), tolerance));
    ASSERT_EQ(line->edges.count, 5);
    for (int k = 0; k < 5; ++k) {
        // Edge k runs from vertex k to the next one, and edge 4 closes the ring back to vertex 0.
        EXPECT_EQ(line->edges[k]->start, line->vertices[k]) << k;
        EXPECT_EQ(line->edges[k]->end, line->vertices[(k + 1) % 5]) << k;
    }
    EXPECT_TRUE(checkTopology(*line));

    ShapePtr pentagon = make<Circle>(1.0f, 5, true, false);
    EXPECT_STREQ(pentagon->name.text(), "Polygon");
    ASSERT_EQ(pentagon->faces.count, 1);
    ASSERT_EQ(pentagon->faces[0]->corners.count, 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(cornerIndex(*pentagon, pentagon->faces[0], k), k);
    // counter-clockwise from above: the normal points up
    EXPECT_GT(pentagon->faces[0]->normal.y, 0.9f);
    EXPECT_TRUE(checkTopology(*pentagon));

    ShapePtr fan = make<Circle>(2.0f, 5, true, true);
    // The centre comes after the five rim vertices, at index 5, so rim indices are the same with
    // and without spokes.
    ASSERT_EQ(fan->vertices.count, 6);
    EXPECT_TRUE(pointNear(fan->vertices[5], 0.0, 0.0, 0.0, tolerance));
    ASSERT_EQ(fan->faces.count, 5);
    for (int i = 0; i < 5; ++i) {
        // Each triangle starts at the centre and follows the rim order, which keeps its normal up.
        // The last one uses rim vertices 4 and 0.
        EXPECT_EQ(cornerIndex(*fan, fan->faces[i], 0), 5);
        EXPECT_EQ(cornerIndex(*fan, fan->faces[i], 1), i);
        EXPECT_EQ(cornerIndex(*fan, fan->faces[i], 2), (i + 1) % 5);
        EXPECT_GT(fan->faces[i]->normal.y, 0.9f);
    }
    // Five rim edges and five spokes: a spoke shared by two triangles must exist once.
    EXPECT_EQ(fan->edges.count, 10);
    EXPECT_TRUE(checkTopology(*fan));
}

TEST(TorusPrimitive, TubeRingsAndOutwardFaces)
{
    ShapePtr torus = make<Torus>(1.0f, 2.0f, 10, 10);
    EXPECT_STREQ(torus->name.text(), "Torus");
    ASSERT_EQ(torus->vertices.count, 100);
    ASSERT_EQ(torus->faces.count, 100);
    for (int f = 0; f < torus->faces.count; ++f)
        EXPECT_EQ(torus->faces[f]->corners.count, 4);
    // 100 quads have 400 sides, and on a closed surface two quads share each edge, which leaves
    // 200.
    EXPECT_EQ(torus->edges.count, 200);
    EXPECT_TRUE(checkTopology(*torus));
    // vertex j of ring i: tube radius 0.5 around the centre circle of radius 1.5
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            // Distance from the Y axis: 2.0 at j = 0 on the outer side and 1.0 at j = 5 on the
            // inner side. The ten vertices of a ring are stored together, hence i * 10 + j.
            const double r = 1.5 + 0.5 * std::cos(radians(36.0 * j));
            EXPECT_TRUE(pointNear(torus->vertices[i * 10 + j], r * std::cos(radians(36.0 * i)),
                                  -0.5 * std::sin(radians(36.0 * j)), r * std::sin(radians(36.0 * i)), tolerance));
        }
    // The sign of the volume tells the orientation: it is positive when the faces point outwards.
    EXPECT_GT(enclosedVolume(*torus), 0.0);
    // the object axis stays at the origin
    EXPECT_TRUE(pointNear(&torus->axisOrigin, 0.0, 0.0, 0.0, tolerance));

    // inner radius above outer: tube 1, centred 4 from the axis
    ShapePtr swapped = make<Torus>(3.0f, 1.0f, 10, 10);
    // Vertex 0 lies at 4 + 1 = 5, and vertex 5, half-way round the tube, at 4 - 1 = 3.
    EXPECT_TRUE(pointNear(swapped->vertices[0], 5.0, 0.0, 0.0, tolerance));
    EXPECT_TRUE(pointNear(swapped->vertices[5], 3.0, 0.0, 0.0, tolerance));
    // Radii given in the other order must not turn the surface inside out.
    EXPECT_GT(enclosedVolume(*swapped), 0.0);
}

TEST(ArcPrimitive, HelixQuarterArcAndSpiral)
{
    ShapePtr helix = make<ArcSpiral>(1.0f, 1.0f, 1.0f, 360.0f, 20);
    EXPECT_STREQ(helix->name.text(), "Line Segment");
    // Twenty segments need 21 vertices, because the curve stays open even after a full turn.
    ASSERT_EQ(helix->vertices.count, 21);
    ASSERT_EQ(helix->edges.count, 20);
    EXPECT_EQ(helix->faces.count, 0);
    EXPECT_TRUE(pointNear(helix->vertices[0], 1.0, 0.0, 0.0, tolerance));
    EXPECT_TRUE(pointNear(helix->vertices[20], 1.0, 1.0, 0.0, tolerance)); // above the start, not merged
    EXPECT_TRUE(pointNear(helix->vertices[5], 0.0, 0.25, 1.0, tolerance)); // +X turns towards +Z
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(helix->edges[k]->start, helix->vertices[k]);
        EXPECT_EQ(helix->edges[k]->end, helix->vertices[k + 1]);
    }

    // Equal start and end radii without height give a flat circular arc, so each vertex must keep
    // the distance 2 from the axis.
    ShapePtr quarter = make<ArcSpiral>(2.0f, 2.0f, 0.0f, 90.0f, 4);
    EXPECT_TRUE(pointNear(quarter->vertices[4], 0.0, 0.0, 2.0, tolerance));
    for (int k = 0; k <= 4; ++k)
        EXPECT_NEAR(std::hypot(quarter->vertices[k]->x, quarter->vertices[k]->z), 2.0, tolerance);

    // The radius grows evenly from 1 to 3: it is 2 at 90 degrees, on +Z, and 3 at 180 degrees, on
    // -X.
    ShapePtr spiral = make<ArcSpiral>(1.0f, 3.0f, 0.0f, 180.0f, 2);
    EXPECT_TRUE(pointNear(spiral->vertices[1], 0.0, 0.0, 2.0, tolerance));
    EXPECT_TRUE(pointNear(spiral->vertices[2], -3.0, 0.0, 0.0, tolerance));
}

TEST(SpherePrimitive, RingsPolesAndOutwardFaces)
{
    ShapePtr sphere = make<Sphere>(1.0f, 12, 6);
    EXPECT_STREQ(sphere->name.text(), "Sphere");
    // Twelve meridians of five vertices and two poles make 62. Six bands of twelve faces make 72,
    // of which the two bands at the poles are triangles.
    ASSERT_EQ(sphere->vertices.count, 62);
    ASSERT_EQ(sphere->faces.count, 72);
    int triangles = 0;
    for (int f = 0; f < sphere->faces.count; ++f)
        triangles += sphere->faces[f]->corners.count == 3;
    EXPECT_EQ(triangles, 24);
    EXPECT_TRUE(checkTopology(*sphere));
    // first profile vertex 30 degrees down from the top pole, resting on y = 0
    EXPECT_TRUE(pointNear(sphere->vertices[0], 0.5, 1.866025, 0.0, tolerance));
    // The poles follow all the meridians, the top one first.
    EXPECT_TRUE(pointNear(sphere->vertices[60], 0.0, 2.0, 0.0, tolerance));
    EXPECT_TRUE(pointNear(sphere->vertices[61], 0.0, 0.0, 0.0, tolerance));
    // ring 1 is turned 30 degrees from +X towards +Z
    EXPECT_TRUE(pointNear(sphere->vertices[5], 0.5 * std::cos(radians(30.0)), 1.866025, 0.5 * std::sin(radians(30.0)),
                          tolerance));
    // The sphere rests on y = 0, so distances are measured from its centre at (0, 1, 0).
    for (int v = 0; v < sphere->vertices.count; ++v) {
        const Vertex* p = sphere->vertices[v];
        EXPECT_NEAR(std::sqrt(p->x * p->x + (p->y - 1.0) * (p->y - 1.0) + p->z * p->z), 1.0, tolerance);
    }
    const double volume = enclosedVolume(*sphere);
    // The flat faces cut inside the true sphere, so the volume stays below 4/3 pi, about 4.19. The
    // lower bound fails if faces are missing or turned inwards.
    EXPECT_GT(volume, 3.0);
    EXPECT_LT(volume, 4.0 * pi / 3.0);
    EXPECT_TRUE(pointNear(&sphere->axisOrigin, 0.0, 1.0, 0.0, tolerance));

    // the smallest sphere: two meridians of one vertex each, four triangles
    ShapePtr least = make<Sphere>(1.0f, 2, 2);
    // Two meridian vertices and two poles; each of the two bands has two faces.
    EXPECT_EQ(least->vertices.count, 4);
    EXPECT_EQ(least->faces.count, 4);
}

// Counts below the option minimums are raised, never read past the rings.
TEST(RoundPrimitives, CountsBelowTheMinimumsAreRaised)
{
    struct Case {
        const char* what;
        ShapePtr shape;
        int vertices;
        int edges;
        int faces;
    };
    // Circles are raised to 3 segments, the torus to 3 x 3, the sphere to 2 x 2 and the arc to one
    // segment. The sphere has 5 edges: four run to the poles, and one joins the two meridian
    // vertices and is shared by all four triangles.
    Case cases[] = {
        {"circle 0", make<Circle>(1.0f, 0, false, false), 3, 3, 0},
        {"circle -4 filled", make<Circle>(1.0f, -4, true, false), 3, 3, 1},
        {"circle 1 spokes", make<Circle>(1.0f, 1, true, true), 4, 6, 3},
        {"torus 1 x 0", make<Torus>(1.0f, 2.0f, 1, 0), 9, 18, 9},
        {"sphere 0 x 1", make<Sphere>(1.0f, 0, 1), 4, 5, 4},
        {"arc 0", make<ArcSpiral>(1.0f, 1.0f, 1.0f, 360.0f, 0), 2, 1, 0},
        {"arc -3", make<ArcSpiral>(1.0f, 1.0f, 1.0f, 360.0f, -3), 2, 1, 0},
    };
    // The texts streamed after the checks name the failing case, as there is no scoped trace here.
    for (const Case& c : cases) {
        EXPECT_EQ(c.shape->vertices.count, c.vertices) << c.what;
        EXPECT_EQ(c.shape->edges.count, c.edges) << c.what;
        EXPECT_EQ(c.shape->faces.count, c.faces) << c.what;
        EXPECT_TRUE(checkTopology(*c.shape)) << c.what;
    }
}

} // namespace
