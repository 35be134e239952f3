#pragma once

#include "mesh/InnerShape.h"
#include "shapes/Primitive.h"

// The primitive "Lathe": revolves a profile mesh about the axis through A
// towards B. Every profile vertex traces a circle of rings (clockwise seen
// from B towards A), every profile edge a band of walls between neighbouring
// rings. A first or last profile vertex within `mergeTolerance` of the axis
// is shared by all rings (a pole), making the walls next to it triangles.
// With `capEnds` the circles of the first and last vertex are closed by one
// face each when they hold 3 or more vertices. A sweep of 360 degrees or
// more is a full turn that joins the last ring back to ring 0.
//
// The profile is read only, apart from its vertices' scratch marks. Sections
// of 0 are taken as 1, and a full turn of fewer than 3 sections as 3. An
// empty profile gives an empty shape; walls that would have fewer than 3
// distinct corners (an edge lying on the axis) are left out.
class Lathe : public Primitive
{
public:
    Lathe(const InnerShape& profile, int sections, float degrees, const Point3D& a, const Point3D& b,
          float mergeTolerance, bool capEnds);
    ~Lathe() override = default;
};
