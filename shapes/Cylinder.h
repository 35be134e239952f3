#pragma once

#include "shapes/Primitive.h"

// The primitive "Cylinder": a tube of `sections` columns of H + 1 vertices
// about the Y axis, from y = 0 to the height, closed at both ends by one cap
// polygon each, or by fans of triangles to a centre vertex with spokes
// (T at (0, h, 0), then B at the origin, as the last two vertices). Counts of
// 0 are taken as 1, and fewer than 3 sections as 3 (fewer would join a column
// to itself or build coincident faces).
class Cylinder : public Primitive
{
public:
    Cylinder(int sections, int heightSections, bool spokes, float radius, float height);
    ~Cylinder() override = default;
};
