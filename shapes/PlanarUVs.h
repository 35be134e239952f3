#pragma once

#include "core/Array.h"
#include "mesh/Face.h"

class Vertex;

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

// UV vertices hold (u, v, w) in x, y, z. Fits the list into the unit square:
// the centre of its x-y bounding box goes to (0.5, 0.5) and x, y and z are
// scaled so that the larger of the x and y extents becomes
// 1 / (1 + layoutSpacing). Nothing for fewer than two vertices; vertices
// that all share their x and y are scaled as if the extent were 1.
void centreVertexListXY(const Array<Vertex*>& vertices);

// Lays the islands (lists of UV vertices, moved in place) out in rows from
// the origin: each stood upright (a quarter turn counter-clockwise when
// wider than tall) with its minimum corner at the origin, tallest first,
// layoutSpacing times the first row width apart, with a row width searched
// (at most ten passes) for a layout about as tall as wide.
void packUVIslands(const Array<Array<Vertex*>>& islands);

// Splits the faces into edge-connected islands, packs their vertices with
// packUVIslands and fits them all into the unit square together.
void arrangeUVIslands(const Array<Face*>& faces);

// One island while packing, with its size after it has been stood upright.
struct UVIslandEntry {
    const Array<Vertex*>* island = nullptr;
    float height = 0.0f;
    float width = 0.0f;
};

// Quicksort of entries[first..last] by height, ascending; the pivot comes
// from rand(), so equal heights end in no fixed order.
void sortIslandsByHeight(Array<UVIslandEntry>& entries, int32_t first, int32_t last);
