#pragma once

#include "core/Array.h"
#include "mesh/Geometry.h"

// A falloff as a cubic Bezier curve of four control points (x and y used)
// running from x = 0 (the rim) to x = 1 (the centre), baked into a table so
// that a weight costs one interpolation. Entry k of the table holds the
// curve's y at x = (299 - k) / 300, so entry 299 belongs to x = 0 and entry 0
// to x = 299/300; x = 1 itself is never tabulated.
class FalloffCurve
{
public:
    static constexpr int tableSize = 300;
    // Control points lie within -pointLimit .. pointLimit on both axes: the
    // editor's drags reach a few tens of squares beyond the unit square, and
    // every drawing of the curve turns its values into pixels. Readers and
    // the editor hold points to it (clampedPoint).
    static constexpr float pointLimit = 100.0f;

    // Only the first four are read; whoever changes one calls updateTable.
    Array<Point3D> controlPoints;
    float table[tableSize];

    // The default curve (0, 0), (0.5, 0), (0.5, 1), (1, 1), sampled.
    FalloffCurve();

    // Samples the curve at 1000 parameter values and fills the table by
    // blending the two samples around each abscissa. With fewer than four
    // control points the last stands in for the missing ones; with none the
    // default curve is sampled.
    void updateTable();

    // p held to -pointLimit .. pointLimit on each axis; NaN becomes 0.
    static Point3D clampedPoint(const Point3D& p);

    // The weight for a normalised distance c: c <= 0 (the centre) reads
    // entry 0, c >= 1 (the rim) entry 299, between them the two nearest
    // entries are blended.
    float valueAt(float c) const;
};
