/*
 * Checks the text a LengthUnit gives for a value under different kinds and scales, what a zero
 * scale turns into, and the unit the process starts with.
 */
#include "core/LengthUnit.h"

#include <gtest/gtest.h>

TEST(LengthUnit, Format)
{
    // Values are in metres: 0.4572 / 0.3048 is 1.5 feet, hence 1' 6.000". Just below a whole foot
    // the result snaps up: 0.99992 feet gives 1', while 0.9999 feet is 11.9988 inches and stays
    // 11.999.
    constexpr double foot = 0.3048;
    struct Case {
        int kind;
        double scale;
        double value;
        const char* expected;
    } cases[] = {
        // feet and inches
        {2, 1, foot, "1'"},
        {2, 1, 0.4572, "1' 6.000\""},
        {2, 1, 3.048, "10'"},
        {2, 1, 0, "0'"},
        {2, 1, -0.1524, "-0' 6.000\""},
        {2, 1, -0.4572, "-1' 6.000\""},
        {2, 1, 0.01, "0' 0.394\""},
        {2, 1, 2.99995 * foot, "3'"},
        {2, 1, -2.99995 * foot, "-3'"},
        {2, 1, 0.99992 * foot, "1'"},
        {2, 1, 0.9999 * foot, "0' 11.999\""},
        {2, 1, 1.00005 * foot, "1'"},
        {2, 1, -0.0001 * foot, "-0' 0.001\""},
        {2, 1, -0.00001 * foot, "0'"},
        {2, 2, 2 * foot, "1'"},
        {2, 1, 1e30, "2147483647'"},
        // metres and plain numbers
        {1, 1, 0.5, "0.5m"},
        {1, 1, 123456, "1.235e+05m"},
        {1, 2, 3, "1.5m"},
        {0, 4, 10, "2.5"},
        {0, 0, 1, "10000"},
        // any other kind ignores the scale
        {3, 5, 1234.5678, "1235"},
        {-1, 0, 0.5, "0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " scale " << c.scale << " value " << c.value);
        LengthUnit unit(c.kind, c.scale);
        EXPECT_STREQ(unit.format(c.value).text(), c.expected);
    }
}

TEST(LengthUnit, ZeroScaleBecomesSinglePrecisionTenThousandth)
{
    LengthUnit unit(0, 0.0);
    unit.format(1.0);
    // The comparison is exact: 0.0001f widened to double differs from the double 0.0001, so a
    // double constant would fail here.
    EXPECT_EQ(unit.scale, double(0.0001f));
    EXPECT_EQ(unit.scale, 9.9999997473787516e-05);
}

TEST(LengthUnit, ProcessWideUnitStartsInMetres)
{
    ASSERT_NE(lengthUnit, nullptr);
    EXPECT_EQ(lengthUnit->kind, 1);
    EXPECT_EQ(lengthUnit->scale, 1.0);
}
