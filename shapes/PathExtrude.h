#pragma once

#include "core/Array.h"
#include "mesh/Edge.h"
#include "mesh/InnerShape.h"
#include "shapes/Primitive.h"

// The primitive "Path Extrusion": sweeps the open outline of a profile mesh
// along a path of edges. The path edges are walked into one chain P[0] ..
// P[m-1] (closed when its last edge returns to P[0]); a ring of the profile's
// border vertices is placed at every path vertex, turned at each bend into
// the plane that halves it and stretched to fill the mitre. The sweep starts
// at the path edge that crosses the profile's plane nearest its centre (s),
// moving the profile's centre onto P[s]; ring k is scaled by f^(k - s), with
// f^(m-1) = scale, and turned by |k - s| rotation / m degrees about the path.
// Neighbouring rings are joined by quads, a closed path back to its start;
// an open path with `capEnds` gets copies of the profile's faces at both ends
// (the end copies reversed), or the outline when the profile has none.
//
// A profile without border edges, or an empty path, gives an empty shape.
// Both inputs are read only, apart from the scratch marks of the profile's
// vertices and of the path's vertices and edges.
class PathExtrude : public Primitive
{
public:
    PathExtrude(const InnerShape& profile, const Array<Edge*>& path, bool capEnds, float scale, float rotation);
    ~PathExtrude() override = default;

private:
    // Copies of the listed vertices, appended to the shape, in list order.
    Array<Vertex*> appendCopiesOf(const Array<Vertex*>& list);
    // Closes both ends of an open sweep of B-vertex rings: with copies of the
    // profile's faces, whose interior corners take the given copies (then
    // appended to the shape; returns true), or, for a profile without faces,
    // with the outline (returns false: the copies are not used).
    bool capProfileEnds(const InnerShape& profile, const Array<Vertex*>& startCopies, const Array<Vertex*>& endCopies,
                        int B);
};
