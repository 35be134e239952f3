#pragma once

#include <cstdint>

#include "core/Array.h"
#include "mesh/Geometry.h"

class Face;
class InnerShape;
class TransformSet;
class Vertex;

// The edits that a drag follows (extrude, bevel, shell) record a move
// direction per new vertex in a TransformSet. TransformSet belongs to the
// shapes layer above this one, so the edits reach it through these hooks,
// which the shapes layer installs; to the edits a TransformSet* is an opaque
// handle. Unset hooks record nothing.
struct EditMoveHooks {
    // Appends the vertex with its direction (TransformSet::addVertexDirection).
    void (*addVertexDirection)(TransformSet* set, Vertex* vertex, const Point3D& direction) = nullptr;
    // Replaces the shape's list of faces whose texture coordinates are mapped
    // again after every move of the set.
    void (*setTexCoordFaces)(TransformSet* set, InnerShape* shape, const Array<Face*>& faces) = nullptr;
};

extern EditMoveHooks editMoveHooks;

// The hooks, doing nothing for a null set or an unset hook.
void recordMoveDirection(TransformSet* set, Vertex* vertex, const Point3D& direction);
void recordTexCoordFaces(TransformSet* set, InnerShape* shape, const Array<Face*>& faces);

// Moves each listed vertex to start + amount x weight x direction (the lists
// run parallel); amount 0 puts them back on their start positions.
void moveAlongDirections(const Array<Vertex*>& list, const Array<Point3D>& start, const Array<Point3D>& directions,
                         float amount);

// The direction that moves a vertex so that each of its reference faces
// (one to three, normals already current, pairwise not parallel) moves one
// unit along its normal:
// - three faces: to the point one unit in front of the three planes, minus
//   the position; when the normals are nearly dependent (|det| below
//   kOffsetDeterminantTolerance) the two-face rule with the first two instead;
// - two faces: the normalised bisector over the cosine of half their angle
//   (kHugeFactor in place of a vanishing or undefined reciprocal);
// - one face: its normal.
constexpr float kOffsetDeterminantTolerance = 0.01f;
// The float just below 1000: the edits' stand-in for the reciprocal of 0.
constexpr float kHugeFactor = 999.99994f;
Point3D offsetDirection(const Point3D& position, Face* const* referenceFaces, int count);
