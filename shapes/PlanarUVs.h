#pragma once

#include "core/Array.h"
#include "mesh/Face.h"

// Live value of the option "Layout Spacing" ("Recreate UVs Options"): the
// margin, as a fraction of the laid-out size, that UV layouts keep free.
extern float layoutSpacing;

// Gives every corner of the listed faces (outer contours and holes) texture
// coordinates by projecting from above (+Y): over the bounding box of the
// outer-contour vertices, u grows with x, v towards -z and w with y, and the
// larger of the x and z extents is fitted to 1 / (1 + layoutSpacing) around
// (0.5, 0.5). A null or empty list is left alone; faces whose outer vertices
// all share their x and z are mapped as if the extent were 1.
//
// Lives beside the primitives rather than with the UV tools because every
// generated shape needs it and the shapes layer lies below the UV layer.
void assignPlanarTexCoords(const Array<Face*>* faces);

