/*
 * Checks distances and intersections of edges, faces and planes in two ways: with random input,
 * where a brute-force search or a geometric identity supplies the expected value, and with small
 * hand-made cases whose answers are known. The random engines have fixed seeds, so repeated runs
 * of one build draw the same points. Several checks fill an output with a marker value first,
 * because whether a failing call writes its output or leaves it alone is part of what is tested.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Intersections.h"
#include "mesh/ShapeCore.h"
#include "mesh/Vertex.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/RandomPoint.h"

using zarn::test::arrayOf;
using zarn::test::expectPoint;

namespace {

Point3D pointInCube(std::mt19937& random, float range = 2.0f)
{
    std::uniform_real_distribution<float> d(-range, range);
    return zarn::test::randomPoint(random, d);
}

// Distance from p to the segment a-b, and to the line through it, by sampling.
double sampledDistance(const Point3D& a, const Point3D& b, const Point3D& p, int samples)
{
    double best = 1e30;
    for (int i = 0; i <= samples; ++i) {
        // Both ends are among the samples, so apart from rounding the result is never below the
        // true distance to the segment.
        const Point3D q = a + (b - a) * (float(i) / samples);
        best = std::min(best, length(p - q));
    }
    return best;
}

// Distance of q from the segment a-b (0 when q lies on it).
double offSegment(const Point3D& a, const Point3D& b, const Point3D& q)
{
    Vertex va(a.x, a.y, a.z);
    Vertex vb(b.x, b.y, b.z);
    Edge e(&va, &vb);
    return e.distanceToPoint(nullptr, q.x, q.y, q.z);
}

TEST(Intersection, DistanceToPointMatchesSampling)
{
    std::mt19937 random(21);
    for (int i = 0; i < 300; ++i) {
        Vertex a, b;
        a = pointInCube(random);
        b = pointInCube(random);
        Edge e(&a, &b);
        const Point3D p = pointInCube(random, 3.0f);
        Point3D closest;
        const float d = e.distanceToPoint(&closest, p.x, p.y, p.z);
        const double sampled = sampledDistance(a, b, p, 2000);
        EXPECT_LE(d, sampled + 1e-5);
        // The sampled value exceeds the true one by at most the spacing of the samples, one 2000th
        // of the edge's length, which bounds d from below.
        EXPECT_GE(d, sampled - length(b - a) / 2000 - 1e-5);
        EXPECT_NEAR(length(p - closest), d, 1e-4);
        EXPECT_NEAR(length(closest - a) + length(b - closest), length(b - a), 1e-4); // on the segment
    }
    struct Row {
        const char* name;
        Point3D p;
        float distance;
        Point3D closest;
    } rows[] = {
        {"beside the middle", Point3D(1, 1, 0), 1.0f, Point3D(1, 0, 0)},
        {"beyond the end", Point3D(3, 1, 0), 1.4142135f, Point3D(2, 0, 0)},
        {"before the start", Point3D(-1, 0, 0), 1.0f, Point3D(0, 0, 0)},
    };
    Vertex a(0, 0, 0), b(2, 0, 0);
    Edge e(&a, &b);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Point3D closest;
        EXPECT_NEAR(e.distanceToPoint(&closest, row.p.x, row.p.y, row.p.z), row.distance, 1e-6);
        expectPoint(closest, row.closest, 1e-6);
    }
    // an edge of length 0 is a point
    Edge point(&b, &b);
    Point3D closest;
    // The point is (0, 3, 4) away from the edge's only position (2, 0, 0), which makes the
    // distance 5.
    EXPECT_NEAR(point.distanceToPoint(&closest, 2, 3, 4), 5.0f, 1e-6);
    expectPoint(closest, b, 0);
}

TEST(Intersection, DistanceToEdgeMatchesSampling)
{
    std::mt19937 random(8);
    for (int i = 0; i < 60; ++i) {
        Vertex a, b, c, d;
        a = pointInCube(random);
        b = pointInCube(random);
        c = pointInCube(random);
        d = pointInCube(random);
        // Parallel edges can have many equally close pairs, so the checks below test the gap and
        // that both points lie on their edges, not particular positions.
        if (i % 10 == 0) // parallel pairs too
            d = c + (b - a) * 0.7f;
        Edge here(&a, &b);
        Edge there(&c, &d);
        Point3D direction(9, 9, 9), closestHere, closestThere;
        const float dist = here.distanceToEdge(&there, &direction, &closestHere, &closestThere);

        double sampled = 1e30;
        const int n = 300;
        for (int s = 0; s <= n; ++s) {
            const Point3D p = a + (b - a) * (float(s) / n);
            for (int t = 0; t <= n; ++t)
                sampled = std::min(sampled, length(p - (c + (d - c) * (float(t) / n))));
        }
        // The nearest sampled pair is at most one spacing off along each edge, so the two spacings
        // together limit the error.
        const double step = (length(b - a) + length(d - c)) / n;
        EXPECT_LE(dist, sampled + 1e-4);
        EXPECT_GE(dist, sampled - step);
        EXPECT_NEAR(length(closestThere - closestHere), dist, 1e-4);
        EXPECT_LT(offSegment(a, b, closestHere), 1e-4);
        EXPECT_LT(offSegment(c, d, closestThere), 1e-4);
        // The starting 9 shows whether a direction was written at all. For a gap near zero,
        // normalizing the difference would mostly amplify rounding, so that case is not compared.
        if (direction.x != 9.0f && dist > 1e-3f)
            expectPoint(direction, normalized(closestThere - closestHere), 1e-4);
    }
}

TEST(Intersection, DistanceToEdgeCases)
{
    Vertex a(0, 0, 0), b(2, 0, 0), c(1, -1, 1), d(1, 1, 1), e(5, 5, 5);
    Edge here(&a, &b);
    Edge crossing(&c, &d);
    Point3D direction, closestHere, closestThere;
    // The first edge runs along x and the second parallel to y one unit above it, so they are
    // closest at x = 1; the direction points from the calling edge to the other.
    EXPECT_NEAR(here.distanceToEdge(&crossing, &direction, &closestHere, &closestThere), 1.0f, 1e-6);
    expectPoint(direction, Point3D(0, 0, 1), 1e-6);
    expectPoint(closestHere, Point3D(1, 0, 0), 1e-6);
    expectPoint(closestThere, Point3D(1, 0, 1), 1e-6);

    Edge point(&e, &e);
    Point3D untouched(7, 7, 7);
    // An edge of length 0 on either side gives -1 and leaves the outputs as they were; one
    // variable can stand for several outputs because none may be written.
    EXPECT_EQ(here.distanceToEdge(&point, &untouched, &untouched, nullptr), -1.0f);
    EXPECT_EQ(point.distanceToEdge(&here, &untouched, nullptr, &untouched), -1.0f);
    expectPoint(untouched, Point3D(7, 7, 7), 0);
}

TEST(Intersection, LineMeetsPlaneOnBothLineAndPlane)
{
    std::mt19937 random(17);
    for (int i = 0; i < 200; ++i) {
        const Point3D A = pointInCube(random), B = pointInCube(random);
        const Point3D t0 = pointInCube(random), t1 = pointInCube(random), t2 = pointInCube(random);
        float out[3] = {0, 0, 0};
        const bool hit = intersectLineWithTriangle(out, A.x, A.y, A.z, B.x, B.y, B.z, t0.x, t0.y, t0.z, t1.x, t1.y,
                                                   t1.z, t2.x, t2.y, t2.z);
        ASSERT_TRUE(hit);
        const Point3D x(out[0], out[1], out[2]);
        const Point3D n = normalized(cross(t1 - t0, t2 - t0));
        // A hit is required even beyond A-B or outside the triangle, so the crossing can lie far
        // away when the line is nearly parallel to the plane; the tolerance therefore grows with
        // its distance from the origin.
        const double scale = 1.0 + length(x);
        EXPECT_NEAR(dot(n, x - t0), 0.0, 1e-4 * scale);
        // With a unit direction the length of this cross product is the distance of x from the
        // line.
        EXPECT_LT(length(cross(normalized(B - A), x - A)), 1e-4 * scale);

        // the same through an edge and a plane given by normal and point
        Vertex va(A.x, A.y, A.z), vb(B.x, B.y, B.z), result;
        Edge e(&va, &vb);
        // The factor 3 shows that the plane's normal need not have unit length.
        ASSERT_TRUE(e.intersectPlane(&result, n.x * 3, n.y * 3, n.z * 3, t0.x, t0.y, t0.z));
        expectPoint(result, x, 1e-3 * scale);
    }
    float out[3] = {0, 0, 0};
    EXPECT_TRUE(intersectLineWithTriangle(out, 0, 0, -1, 0, 0, 1, -1, -1, 0, 1, -1, 0, 0, 1, 0));
    expectPoint(Point3D(out[0], out[1], out[2]), Point3D(0, 0, 0), 1e-7);
    out[0] = 4;
    EXPECT_FALSE(intersectLineWithTriangle(out, 0, 0, 1, 1, 0, 1, -1, -1, 0, 1, -1, 0, 0, 1, 0));
    EXPECT_EQ(out[0], 4.0f);

    Vertex a(0, 0, 1), b(1, 0, 1), untouched(3, 3, 3);
    Edge flat(&a, &b);
    EXPECT_FALSE(flat.intersectPlane(&untouched, 0, 0, 1, 0, 0, 0));
    EXPECT_FALSE(flat.intersectPlane(&untouched, 0, 0, 0, 0, 0, 0));
    expectPoint(untouched, Point3D(3, 3, 3), 0);
}

TEST(Intersection, FacePlanes)
{
    {
        SCOPED_TRACE("three axis planes");
        Vertex o(0, 0, 0), x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
        Face fx(&o, &y, &z), fy(&o, &z, &x), fz(&o, &x, &y);
        float out[3];
        intersectFacePlanes(out, &fx, &fy, &fz);
        expectPoint(fx.normal, Point3D(1, 0, 0), 1e-7);
        // The three planes meet at the origin, yet (1, 1, 1) is expected: the result is where they
        // meet after each is moved one unit along its normal.
        expectPoint(Point3D(out[0], out[1], out[2]), Point3D(1, 1, 1), 1e-6);
    }
    {
        SCOPED_TRACE("corner of a cube: one unit further out along each face");
        ShapeCore mesh;
        zarn::test::buildCube(mesh); // faces 0, 1, 3 are -z, -y, -x at vertex 0
        float out[3];
        intersectFacePlanes(out, mesh.faces[0], mesh.faces[1], mesh.faces[3]);
        expectPoint(Point3D(out[0], out[1], out[2]), Point3D(-2, -2, -2), 1e-6);
    }
    {
        SCOPED_TRACE("parallel planes");
        ShapeCore mesh;
        zarn::test::buildCube(mesh);
        float out[3] = {5, 5, 5};
        // Faces 0 and 5 are parallel, so there is no common point; the output is then set to zero,
        // not left at 5.
        intersectFacePlanes(out, mesh.faces[0], mesh.faces[5], mesh.faces[1]);
        expectPoint(Point3D(out[0], out[1], out[2]), Point3D(0, 0, 0), 0);
    }
}

TEST(Intersection, EdgeThroughFaceReportsSideAndInside)
{
    Vertex p0(0, 0, 0), p1(4, 0, 0), p2(0, 4, 0), extra(-1, 5, 0);
    Face triangle(&p0, &p1, &p2);
    triangle.computeNormal();
    Face quad(&p0, &p1, &p2, &extra); // only the first three corners count
    quad.computeNormal();
    struct Row {
        const char* name;
        Point3D at;
        bool inside;
        int mark;
    } rows[] = {
        {"inside", Point3D(1, 1, 0), true, -1},    {"on side 0", Point3D(2, 0, 0), false, 0},
        {"on side 1", Point3D(2, 2, 0), false, 1}, {"on side 2", Point3D(0, 2, 0), false, 2},
        {"outside", Point3D(5, 5, 0), false, -1},  {"beyond side 0's line", Point3D(6, 0, 0), false, -1},
    };
    // For the quad, side 2 is the diagonal from p2 to p0 and not one of its own sides, yet (0, 2,
    // 0) must still be reported on it with mark 2.
    for (Face* face : {&triangle, &quad}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            // The edge crosses z = 0 at three quarters of its length, so its midpoint would not
            // pass for the crossing.
            Vertex top(row.at.x, row.at.y, 3), bottom(row.at.x, row.at.y, -1);
            Edge e(&top, &bottom);
            Vertex out;
            EXPECT_EQ(face->intersectEdge(&e, &out), row.inside);
            // The mark is the number of the side that was hit, or -1 both for an inside hit and
            // for a miss, so it has to be read together with the return value. The crossing point
            // is expected in all these rows, also when the result is false.
            EXPECT_EQ(out.mark, row.mark);
            expectPoint(out, row.at, 1e-6);
        }
    }
    // a reversed triangle still finds inside points
    Face reversed(&p2, &p1, &p0);
    reversed.computeNormal();
    Vertex top(1, 1, 3), bottom(1, 1, -1), out;
    Edge e(&top, &bottom);
    EXPECT_TRUE(reversed.intersectEdge(&e, &out));

    Face line(arrayOf<Vertex*>({&p0, &p1}));
    Vertex untouched(7, 7, 7);
    // Two corners span no plane, so the call fails and writes no point.
    EXPECT_FALSE(line.intersectEdge(&e, &untouched));
    expectPoint(untouched, Point3D(7, 7, 7), 0);
}

} // namespace
