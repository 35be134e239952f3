#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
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
extern const char* const kBooleanOpenResult;

// Where an edge of one working copy passes through a triangle of the other.
struct CrossingRecord {
    Face* crossed = nullptr;   // the triangle passed through (other copy)
    Face* firstFace = nullptr; // faces of the crossing edge; null when absent
    Face* secondFace = nullptr;
    // the crossing edge's ends, where along it the crossing lies (0 at
    // edgeStart), and whether edgeEnd lies in front of the crossed triangle
    // (exact, in the perturbed geometry of the search)
    Vertex* edgeStart = nullptr;
    Vertex* edgeEnd = nullptr;
    double along = 0.0;
    bool endInFront = false;
    // the crossing point on the unperturbed surfaces
    Point3D exact;
};

// State of one booleanOperation call, shared by its stages.
struct BooleanCrossings {
    InnerShape* a = nullptr;             // A'
    InnerShape* b = nullptr;             // B', perturbed during the search and the cuts
    Array<Vertex*> crossings;            // crossing vertices in order of discovery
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
    // per loop face: the face that holds its ring as a hole, and whether
    // both belong to A'
    Array<Face*> loopHosts;
    std::vector<bool> loopInA;
    Array<Edge*> intersectionEdgesA, intersectionEdgesB;
    // B's vertices with their unperturbed positions
    std::vector<std::pair<Vertex*, Point3D>> originalB;

    // Crossing index of v; -1 for a vertex that is no crossing vertex.
    int32_t indexOf(const Vertex* v) const
    {
        auto it = crossingIndex.find(v);
        return it == crossingIndex.end() ? -1 : it->second;
    }
};

// Moves every vertex of B' a little off its place, so that faces and edges
// of B' that lay on the surface of A' leave it: along the vertex normal, outward for Combine and inward for Subtract
// and Intersect, so that the coinciding parts of the two surfaces fall on the side the operation keeps or drops as one,
// plus a small fixed shift that breaks symmetric contacts. Notes the unperturbed positions.
void perturbSecondCopy(BooleanCrossings& state, int operation);
// Finds the crossings (edges of B' against faces of A', then the reverse)
// by exact orientation tests in the perturbed geometry, each with its point
// on the unperturbed surfaces, and decides the side of a copy that no
// crossing reached by ray parity.
void findBooleanCrossings(BooleanCrossings& state);
// Inserts the crossing vertices into their edges, cuts the faces of both
// copies along the crossing paths and closes the rings inside single faces
// into holes and loop faces.
void cutAlongCrossings(BooleanCrossings& state);
// Gives every face of both copies its BooleanSide in its mark.
void classifyBooleanSides(BooleanCrossings& state, int operation);
// Puts B's vertices back and every crossing vertex at its point on the
// unperturbed surfaces.
void restoreUnperturbedGeometry(BooleanCrossings& state);

// Sets the marks of mesh's edges by the side their crossing-vertex end
// leaves toward: Outside in front of the crossed face, Inside behind it,
// OnCurve for the listed intersection edges, Unclassified otherwise. The
// side comes from the crossing's record, decided exactly during the search.
void classifyCrossingEdges(InnerShape& mesh, const BooleanCrossings& state, const Array<Edge*>& intersectionEdges);

// Whether p lies inside the closed triangle mesh by the parity of the
// triangles a ray from p passes through, each decided by exact orientation
// tests; a ray that grazes an edge or a vertex is tried in another direction.
bool insideByRayParity(const Point3D& p, InnerShape& mesh);

// The box around the mesh's vertices; false (lo and hi untouched) when it
// has none.
bool vertexBox(const InnerShape& mesh, Point3D& lo, Point3D& hi);

// The Boolean operation of InnerShape::booleanOperation (A is a, B other)
// with the reason for a null result: message becomes kBooleanNonManifold
// when an input edge has more than two faces and kBooleanOpenResult when
// both inputs are closed but the result would not be; null otherwise.
InnerShape* booleanOperationOf(InnerShape& a, InnerShape* other, int operation, const char** message);
