#pragma once

#include "shapes/Primitive.h"

// A ring of vertices in the XZ plane around the Y axis, counter-clockwise
// seen from above: vertex k at (r cos(k 360/n), 0, -r sin(k 360/n)). Without
// fill it is a closed line "Line Segment" (edges k -> k+1, then the closing
// edge last) and spokes are ignored; with fill a "Polygon": one n-gon, or
// with spokes n triangles around a centre vertex appended last. Fewer than
// 3 sections are raised to 3.
class Circle : public Primitive
{
public:
    Circle(float radius, int sections, bool fill, bool spokes);
    ~Circle() override = default;
};
