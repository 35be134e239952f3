/*
 * Turns a scene length into text: kind picks the printf form, and the feet case splits the value
 * into truncated whole feet and inches, settling carry and sign before anything is printed into
 * the member buffer.
 */
#include "core/LengthUnit.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace {

// Truncation toward zero, held inside the int range (NaN gives 0).
int wholeFeet(double feet)
{
    // Written negated so that NaN lands here too: feet < 0 is then false and the result is 0.
    if (!(feet > double(INT_MIN)))
        return feet < 0 ? INT_MIN : 0;
    if (!(feet < double(INT_MAX)))
        return INT_MAX;
    return int(feet);
}

} // namespace

LengthUnit::LengthUnit(int32_t unitKind, double unitScale) : kind(unitKind), scale(unitScale), buffer{} {}

String LengthUnit::format(double value)
{
    if (scale == 0.0)
        scale = double(0.0001f);

    switch (kind) {
    case 0: std::snprintf(buffer, sizeof buffer, "%g", value / scale); break;
    case 1: std::snprintf(buffer, sizeof buffer, "%.4gm", value / scale); break;
    case 2: {
        const double feet = value / (scale * 0.3048);
        int whole = wholeFeet(feet);
        // inches in single precision, from feet and whole rounded to float
        float inches = std::fabs(float(feet) - float(whole)) * 12.0f;
        // Three decimals would show 11.9999 as 12.000, so 5.99999 feet becomes 6' instead of 5'
        // 12.000".
        if (inches > 11.999) {
            // carry into the next foot, away from zero
            if (feet >= 0)
                whole = whole < INT_MAX ? whole + 1 : whole;
            else
                whole = whole > INT_MIN ? whole - 1 : whole;
            inches = 0.0f;
        }
        if (inches < 0.001)
            inches = 0.0f;
        // Minus half a foot truncates to 0, which carries no sign, so the minus is printed
        // literally: -0' 6.000".
        if (inches == 0.0f)
            std::snprintf(buffer, sizeof buffer, "%i'", whole);
        else if (feet < 0 && whole == 0)
            std::snprintf(buffer, sizeof buffer, "-%i' %.3f\"", 0, double(inches));
        else
            std::snprintf(buffer, sizeof buffer, "%i' %.3f\"", whole, double(inches));
        break;
    }
    default: std::snprintf(buffer, sizeof buffer, "%.4g", value); break;
    }
    return String(buffer);
}
