#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/Array.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"

// The Boolean operations: union (Combine), difference (Subtract) and
// intersection of two closed meshes, InnerShape::booleanOperation. The
// stages below work on two triangulated working copies A' and B' and share
// one BooleanCrossings record; they are used by booleanOperation alone.

// Code of a Boolean command. Subtract on A with B yields B minus A.
namespace BooleanOperation {
enum : int { Subtract = 0, Combine = 1, Intersect = 2 };
}

// Side of a face or edge relative to the other mesh, in the marks.
namespace BooleanSide {
enum : int { Unclassified = -1, Inside = 0, Outside = 1, OnCurve = 2 };
}

// Messages of the Boolean command.
extern const char* const kBooleanSelectTwoShapes;
extern const char* const kBooleanNonManifold;

// Where an edge of one working copy passes through a triangle of the other.
struct CrossingRecord {
    Face* crossed = nullptr;   // the triangle passed through (other copy)
    Face* firstFace = nullptr; // faces of the crossing edge; null when absent
    Face* secondFace = nullptr;
};

// State of one booleanOperation call, shared by its stages.
struct BooleanCrossings {
    InnerShape* a = nullptr; // A'
    InnerShape* b = nullptr; // B'
    Array<Vertex*> crossings; // crossing vertices in order of discovery
    std::vector<CrossingRecord> records; // parallel to crossings
    std::unordered_map<const Vertex*, int32_t> crossingIndex;
    // per edge and per face of each copy, by position before the cuts
    std::vector<Array<Vertex*>> edgeListsA, edgeListsB;
    std::vector<Array<Vertex*>> faceListsA, faceListsB;
    bool bIntoA = false; // an edge of B' crossed a face of A'
    bool aIntoB = false; // an edge of A' crossed a face of B'
    // side of a whole copy that no crossing reached, by a ray-parity test
    int sideOfA = BooleanSide::Outside;
    int sideOfB = BooleanSide::Outside;
    Array<Face*> loopFaces;
    Array<Edge*> intersectionEdgesA, intersectionEdgesB;

    // Crossing index of v; -1 for a vertex that is no crossing vertex.
    int32_t indexOf(const Vertex* v) const
    {
        auto it = crossingIndex.find(v);
        return it == crossingIndex.end() ? -1 : it->second;
    }
};

// Offset added to B' during the crossing search so that exact contacts
// between the two surfaces become rare.
extern const Point3D kBooleanCrossingOffset;

// Finds the crossings (edges of B' against faces of A', then the reverse)
// with B' moved by the offset, decides the side of a copy that no crossing
// reached by ray parity, then removes the offset.
void findBooleanCrossings(BooleanCrossings& state);
// Inserts the crossing vertices into their edges, cuts the faces of both
// copies along the crossing paths and closes the rings inside single faces
// into holes and loop faces.
void cutAlongCrossings(BooleanCrossings& state);
// Gives every face of both copies its BooleanSide in its mark.
void classifyBooleanSides(BooleanCrossings& state, int operation);

// Sets the marks of mesh's edges by the side their crossing-vertex end
// leaves toward: Outside in front of the crossed face, Inside behind it,
// OnCurve for the listed intersection edges, Unclassified otherwise. The
// mesh's own vertices are taken moved by searchOffset, where the crossing
// search saw them.
void classifyCrossingEdges(InnerShape& mesh, const BooleanCrossings& state, const Array<Edge*>& intersectionEdges,
                           const Point3D& searchOffset);

// Whether p lies inside the closed triangle mesh by the parity of the
// triangles a ray from p passes through.
bool insideByRayParity(const Point3D& p, InnerShape& mesh);
