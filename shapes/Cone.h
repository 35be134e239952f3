#pragma once

#include "shapes/Primitive.h"

// The primitive "Cone": a frustum about the Y axis from the bottom radius at
// y = 0 to the top radius at the height. An end of radius exactly 0 drops
// out of the profile column and becomes the apex of a fan of triangles; with
// spokes both ends are fans, otherwise a non-zero end is one cap polygon.
// Counts of 0 are taken as 1 and fewer than 3 sections as 3. When both radii
// are 0 with one height section the column is empty and so is the shape.
class Cone : public Primitive
{
public:
    Cone(int sections, int heightSections, bool spokes, float topRadius, float bottomRadius, float height);
    ~Cone() override = default;
};
