#pragma once

#include "core/Array.h"
#include "mesh/Geometry.h"

// A falloff as a cubic Bezier curve of four control points (x and y used)
// running from x = 0 to x = 1, sampled into a table for fast lookup. Entry k
// of the table holds the curve's y at x = (299 - k) / 300, so entry 299
// belongs to x = 0 and entry 0 to the far end.
class FalloffCurve
{
public:
    static constexpr int tableSize = 300;

    Array<Point3D> controlPoints;
    float table[tableSize];

    // The default curve (0, 0), (0.5, 0), (0.5, 1), (1, 1), sampled.
    FalloffCurve();

    // Samples the curve at 1000 parameter values and fills the table by
    // linear interpolation between the two samples around each abscissa.
    // Needs exactly four control points; otherwise the table stays.
    void updateTable();
};
