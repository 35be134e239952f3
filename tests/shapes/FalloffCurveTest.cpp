// The falloff curve: its table, its lookup, and control-point lists of
// other lengths than four.

#include <cmath>

#include <gtest/gtest.h>

#include "shapes/FalloffCurve.h"

namespace {

constexpr int kLast = FalloffCurve::tableSize - 1;

void setPoints(FalloffCurve& curve, std::initializer_list<Point3D> points)
{
    curve.controlPoints.clear();
    for (const Point3D& p : points)
        curve.controlPoints.append(p);
    curve.updateTable();
}

} // namespace

TEST(FalloffCurve, DefaultTableAndLookup)
{
    const FalloffCurve curve;
    EXPECT_EQ(curve.table[kLast], 0.0f);
    EXPECT_NEAR(curve.table[149], 0.5f, 1e-4f);
    EXPECT_NEAR(curve.table[150], 0.4933f, 1e-3f);
    EXPECT_NEAR(curve.table[0], 0.99998f, 2e-5f);
    for (int k = 1; k < FalloffCurve::tableSize; ++k)
        EXPECT_LE(curve.table[k], curve.table[k - 1]) << k;

    // the centre reads the top of the curve, the rim its start
    EXPECT_EQ(curve.valueAt(0.0f), curve.table[0]);
    EXPECT_NEAR(curve.valueAt(0.5f), 0.4967f, 1e-3f);
    EXPECT_EQ(curve.valueAt(1.0f), 0.0f);
    EXPECT_EQ(curve.valueAt(-3.0f), curve.table[0]);
    EXPECT_EQ(curve.valueAt(7.0f), curve.table[kLast]);
    // between entries the two nearest are blended
    const float c = 10.25f / 299.0f;
    EXPECT_NEAR(curve.valueAt(c), 0.75f * curve.table[10] + 0.25f * curve.table[11], 1e-6f);
}

TEST(FalloffCurve, ControlPointLists)
{
    const FalloffCurve standard;

    // a flat curve is its value everywhere; a fifth point is never read
    FalloffCurve flat;
    setPoints(flat, {Point3D(0, 0.3f, 0), Point3D(0.4f, 0.3f, 0), Point3D(0.6f, 0.3f, 0), Point3D(1, 0.3f, 0),
                     Point3D(0.5f, 9.0f, 0)});
    for (int k = 0; k < FalloffCurve::tableSize; ++k)
        ASSERT_NEAR(flat.table[k], 0.3f, 1e-6f) << k;
    for (float c : {-1.0f, 0.0f, 0.37f, 0.999f, 1.0f, 4.0f})
        EXPECT_NEAR(flat.valueAt(c), 0.3f, 1e-6f) << c;

    // moving the inner points changes every entry between the ends
    FalloffCurve moved;
    moved.controlPoints[1] = Point3D(0.2f, 0.6f, 0.0f);
    moved.controlPoints[2] = Point3D(0.7f, 0.3f, 0.0f);
    moved.updateTable();
    EXPECT_EQ(moved.table[kLast], 0.0f) << "a curve starting at x = 0 starts the table at P0.y";
    for (int k = 1; k < kLast; ++k)
        EXPECT_NE(moved.table[k], standard.table[k]) << k;

    // shorter lists repeat their last point; none gives the default curve;
    // coinciding samples keep the table finite
    struct Case {
        const char* name;
        std::initializer_list<Point3D> points;
        float first, last; // expected t[0] and t[299]; NAN: any finite value
    };
    const Case cases[] = {
        {"none", {}, standard.table[0], standard.table[kLast]},
        {"one point", {Point3D(0.5f, 0.25f, 0)}, 0.25f, 0.25f},
        {"two points", {Point3D(0, 0, 0), Point3D(1, 1, 0)}, NAN, 0.0f},
        {"all at one x",
         {Point3D(0.5f, 0, 0), Point3D(0.5f, 1, 0), Point3D(0.5f, 0, 0), Point3D(0.5f, 1, 0)},
         NAN,
         NAN},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        FalloffCurve curve;
        setPoints(curve, row.points);
        for (int k = 0; k < FalloffCurve::tableSize; ++k)
            ASSERT_TRUE(std::isfinite(curve.table[k])) << k;
        if (!std::isnan(row.first)) {
            EXPECT_NEAR(curve.table[0], row.first, 1e-6f);
        }
        if (!std::isnan(row.last)) {
            EXPECT_NEAR(curve.table[kLast], row.last, 1e-6f);
        }
    }
}
