#pragma once

#include <cstdint>

#include "core/String.h"

// How a scene length is shown: the length is divided by scale (scene units
// per metre, or per displayed unit for kind 0) and printed as a plain
// number (kind 0), in metres (kind 1) or in feet and inches (kind 2); any
// other kind prints the raw length.
class LengthUnit
{
public:
    int32_t kind;
    double scale;
    char buffer[256];

    LengthUnit(int32_t kind, double scale);

    // The text of a scene length. A scale of exactly 0 is first replaced by
    // 0.0001 (in single precision). Prints into buffer, so not reentrant.
    String format(double value);
};

// The process-wide unit: metres, scale 1, until the settings are read.
extern LengthUnit* lengthUnit;
