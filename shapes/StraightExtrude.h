#pragma once

#include "mesh/InnerShape.h"
#include "shapes/Primitive.h"

// Axis choices of StraightExtrude ("Axis" of the "Extrusion" options).
namespace ExtrudeAxis {
enum : int { WorldX = 0, WorldY = 1, WorldZ = 2, Normal = 3 };
}

// The primitive "Extrusion": sweeps the open outline of a source mesh along a
// straight line. Every border edge (at most one face) becomes a wall of
// `sections` quads, every source face a bottom cap (reversed) at the source's
// place and a top cap at the full height. The direction is a world axis or,
// for Normal, the unit sum of the face normals (the loop normal of a faceless
// source, world Y when that is zero); any other choice is world Y. When the
// direction opposes the faces' normals the result is turned inside out, and
// orientations are unified from the first face. The source is read only,
// apart from its vertices' scratch marks. Sections of 0 are taken as 1.
class StraightExtrude : public Primitive
{
public:
    StraightExtrude(const InnerShape& source, int sections, int axis, float height);
    ~StraightExtrude() override = default;
};
