#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "mesh/ExactPredicates.h"

TEST(ExactPredicates, FrontOfACounterClockwiseTriangleIsPositive)
{
    const double a[3] = {0, 0, 0};
    const double b[3] = {1, 0, 0};
    const double c[3] = {0, 1, 0};
    const double above[3] = {0.2, 0.3, 1};
    const double below[3] = {0.2, 0.3, -1};
    const double inPlane[3] = {5, -7, 0};
    EXPECT_GT(orient3d(a, b, c, above), 0.0);
    EXPECT_LT(orient3d(a, b, c, below), 0.0);
    EXPECT_EQ(orient3d(a, b, c, inPlane), 0.0);
    EXPECT_LT(orient3d(b, a, c, above), 0.0);
}

TEST(ExactPredicates, SignsStayExactOneUlpOffAPlane)
{
    // points on the plane z = x + y, far from the origin and with many
    // significant bits, so that the rounded determinant is mostly noise;
    // a point in the plane gives exactly 0, one ulp above or below it the
    // sign of a point well above or below
    uint64_t state = 12345;
    auto next = [&state]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state >> 24) / double(1 << 20); // < 2^20, 20 fraction bits: x + y stays exact
    };
    auto onPlane = [&](double p[3]) {
        p[0] = 3e5 + next();
        p[1] = 7e5 + next();
        p[2] = p[0] + p[1];
    };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        double a[3], b[3], c[3], d[3];
        onPlane(a);
        onPlane(b);
        onPlane(c);
        onPlane(d);
        const double far[3] = {a[0], a[1], a[2] + 1e6};
        const double upSign = orient3d(a, b, c, far);
        ASSERT_NE(upSign, 0.0);
        EXPECT_EQ(orient3d(a, b, c, d), 0.0);
        const double up[3] = {d[0], d[1], std::nextafter(d[2], 1e300)};
        const double down[3] = {d[0], d[1], std::nextafter(d[2], -1e300)};
        EXPECT_EQ(orient3d(a, b, c, up) > 0.0, upSign > 0.0);
        EXPECT_EQ(orient3d(a, b, c, down) > 0.0, upSign < 0.0);
        EXPECT_NE(orient3d(a, b, c, down), 0.0);
    }
}
