/*
 * Checks a plane given by a point and a normal, and the matrix that mirrors points in it. A caller
 * sets point and normal and then calls updateMatrix; reflectPoint answers from the matrix as last
 * computed, so a changed normal has no effect until the next update. Fixed, random and non-unit
 * planes are covered, as well as copying.
 */
#include <gtest/gtest.h>

#include <random>

#include "mesh/MirrorPlane.h"
#include "tests/support/EditChecks.h"
#include "tests/support/RandomPoint.h"

using zarn::test::expectPoint;

namespace {

TEST(MirrorPlane, DefaultIsThePlaneXEqualsZero)
{
    MirrorPlane plane;
    const double expected[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(plane.matrix[i], expected[i]);
    expectPoint(plane.reflectPoint(2, 3, 4), Point3D(-2, 3, 4), 0);
    expectPoint(plane.projectPoint(2, 3, 4), Point3D(0, 3, 4), 0);
    // The constructor fills the matrix itself, so recomputing it from the default point and normal
    // must give the same sixteen values, with no allowance for rounding.
    plane.updateMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(plane.matrix[i], expected[i]);
}

TEST(MirrorPlane, ReflectTwiceIsIdentityAndProjectionLiesOnThePlane)
{
    std::mt19937 random(31);
    std::uniform_real_distribution<float> d(-3.0f, 3.0f);
    for (int i = 0; i < 100; ++i) {
        MirrorPlane plane;
        plane.point = zarn::test::randomPoint(random, d);
        // Two reflections cancel because the normal has unit length: with the normal (2, 0, 0) at
        // the origin, (1, 1, 1) would go to (-4, 4, 4) and then to (16, 16, 16).
        plane.normal = normalized(zarn::test::randomPoint(random, d));
        plane.updateMatrix();
        const Point3D n = plane.normal;
        for (int k = 0; k < 5; ++k) {
            const Point3D p = zarn::test::randomPoint(random, d);
            const Point3D r = plane.reflectPoint(p.x, p.y, p.z);
            expectPoint(plane.reflectPoint(r.x, r.y, r.z), p, 1e-4);
            // the reflection sits as far behind the plane as p before it
            EXPECT_NEAR(dot(r - plane.point, n), -dot(p - plane.point, n), 1e-4);
            const Point3D q = plane.projectPoint(p.x, p.y, p.z);
            EXPECT_NEAR(dot(q - plane.point, n), 0.0, 1e-4);
            EXPECT_LT(length(cross(p - q, n)), 1e-4); // straight along the normal
        }
        // a point on the plane stays where it is
        const Point3D onPlane = plane.point;
        expectPoint(plane.reflectPoint(onPlane.x, onPlane.y, onPlane.z), onPlane, 1e-5);
    }
}

TEST(MirrorPlane, PlanesAndTheirMatrices)
{
    // The projection is the midpoint of input and reflection: for y = 1, (3 - 1) / 2 = 1. The
    // reflection is |n|^2 v - 2 (n . v) n, with v measured from the plane's point, so the normal
    // (2, 0, 0) turns (1, 1, 1) into 4 - 8 = -4 in x and 4 in y and z.
    struct Row {
        const char* name;
        Point3D point, normal, input, reflected, projected;
    } rows[] = {
        {"y = 1", Point3D(0, 1, 0), Point3D(0, 1, 0), Point3D(5, 3, 7), Point3D(5, -1, 7), Point3D(5, 1, 7)},
        {"normal of length 2 scales by 4 about the point", Point3D(0, 0, 0), Point3D(2, 0, 0), Point3D(1, 1, 1),
         Point3D(-4, 4, 4), Point3D(-1.5f, 2.5f, 2.5f)},
        {"zero normal maps everything to the point", Point3D(1, 2, 3), Point3D(0, 0, 0), Point3D(5, 5, 5),
         Point3D(1, 2, 3), Point3D(3, 3.5f, 4)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MirrorPlane plane;
        plane.point = row.point;
        plane.normal = row.normal;
        plane.updateMatrix();
        expectPoint(plane.reflectPoint(row.input.x, row.input.y, row.input.z), row.reflected, 1e-6);
        expectPoint(plane.projectPoint(row.input.x, row.input.y, row.input.z), row.projected, 1e-6);
    }
}

TEST(MirrorPlane, AssignmentCopiesPlaneAndMatrixWithoutRecomputing)
{
    MirrorPlane source;
    source.point = Point3D(0, 1, 0);
    source.normal = Point3D(0, 1, 0);
    source.updateMatrix();
    source.normal = Point3D(0, 0, 1); // matrix now stale on purpose
    MirrorPlane target;
    target.point.flags |= ElementFlags::Selected;
    // Assignment takes over the coordinates but leaves the target point's own flags. If it
    // recomputed the matrix from the new normal, (5, 3, 7) would go to (5, 3, -7) below.
    target = source;
    expectPoint(target.normal, Point3D(0, 0, 1), 0);
    expectPoint(target.reflectPoint(5, 3, 7), Point3D(5, -1, 7), 1e-6);
    EXPECT_TRUE(target.point.flags & ElementFlags::Selected);
    const MirrorPlane copy(source);
    expectPoint(copy.reflectPoint(5, 3, 7), Point3D(5, -1, 7), 1e-6);
}

} // namespace
