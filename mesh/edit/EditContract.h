#pragma once

#include <cstdint>

#include "core/Array.h"
#include "mesh/Adjacency.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"

// Steps shared by the topology edits of InnerShape.
//
// Every edit follows one pattern, taking from these steps what it needs:
//   R   revision + 1 on entry (also when the edit then changes nothing)
//   M*  with symmetry on, the input list extended by its mirror partners
//       (extendByMirrorPartners)
//   T   adjacency rebuilt by rebuildTopology(false); new edges may duplicate
//       old ones, the oldest edge survives and lists every face
//   O   new faces oriented against their neighbours (unifyNormalsFrom; an
//       edit that recomputes the normals around its new faces itself takes
//       orientFrom)
//   N   normals recomputed (recompute(true, false, -1))
//   U   texture coordinates of the new faces (mapTexCoordsOfNewFaces)
//   S   with symmetry on, mirror links recalculated (recalculateSymmetry)
//   D   a move direction recorded per new vertex in the TransformSet
//
// Scratch fields: the keys and marks of elements carry no meaning between
// operations. An edit sets those it uses right before using them; walks
// that must tell visited elements take fresh values with
// InnerShape::takeVisitStamps. New elements go to the end of their array.

// Tolerance of the symmetry recalculation that ends an edit.
constexpr float kEditSymmetryTolerance = 2e-4f;

// Whether the mesh keeps mirror partners in step (DisplayFlags::Symmetry).
bool symmetryOn(const InnerShape& mesh);

// Step S: with symmetry on, recalculates the mirror links on the stored
// plane with kEditSymmetryTolerance; does nothing with symmetry off.
void recalculateSymmetry(InnerShape& mesh);

// Step M: with symmetry on, appends the mirror partners of the listed
// elements that are not listed yet; nothing with symmetry off.
void extendByMirrorPartners(InnerShape& mesh, Array<Vertex*>& vertices);
void extendByMirrorPartners(InnerShape& mesh, Array<Edge*>& edges);
void extendByMirrorPartners(InnerShape& mesh, Array<Face*>& faces);

// The reflection of p through the mesh's mirror plane.
Point3D mirrorPosition(const InnerShape& mesh, const Point3D& p);

// New elements from their pools, initialised as every edit expects and not
// yet in any array: a vertex (weight 1, no partner, mark 0), an edge
// between two vertices with an empty face list (mark 0), an empty face with
// the default material (mark 0).
Vertex* newEditVertex(const Point3D& position);
Edge* newEditEdge(Vertex* a, Vertex* b);
Face* newEditFace();

// Appends a contour corner at the vertex whose edge leads to the next corner.
void appendCorner(Face* face, Vertex* vertex, Edge* edge, float u = 0.0f, float v = 0.0f, float w = 0.0f);

// Appends to out, in first-seen order, each distinct corner vertex of the
// listed faces (contour and holes) or end vertex of the listed edges (first
// end, then second). Vertices in out before the call are not compared with.
// Overwrites the marks of the gathered vertices.
void verticesOfFaces(const Array<Face*>& faces, Array<Vertex*>& out);
void verticesOfEdges(const Array<Edge*>& edges, Array<Vertex*>& out);

// Clean-up for steps that can make an edge from a vertex to itself in
// passing. When the edge array holds such edges, drops them (not released),
// every loop corner whose next corner stands at the same vertex, every hole
// left with fewer than three corners, and every face whose contour is left
// with fewer than three (from the face array and from `alsoFrom` when given;
// not released). Face lists are left to the adjacency rebuild that follows.
// Returns whether anything was dropped.
bool dropSelfLoops(InnerShape& mesh, Array<Face*>* alsoFrom);
