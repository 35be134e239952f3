#pragma once

#include <cstdint>

#include "core/Array.h"
#include "mesh/Geometry.h"

class Edge;
class Material;
class Vertex;

// One corner of a face contour: its vertex, the edge to the next corner's
// vertex (the last corner's edge leads back to the first; null until the
// topology is built) and its texture coordinates.
struct FaceCorner {
    Vertex* vertex = nullptr;
    Edge* edge = nullptr;
    float u = 0.0f;
    float v = 0.0f;
    float w = 0.0f;
};

// The most corners a face may have. Readers refuse a face with more before
// they hold its corners: the tessellator that draws a face takes time that
// grows faster than its corners (seconds for each picture at 200k corners,
// minutes at 300k).
constexpr int32_t maxFaceCorners = 100000;

// Display option "Triangulate Quads": when on, quads are drawn through the
// tessellator instead of as GL quads. Off unless the user sets it.
extern bool triangulateQuads;

// A polygon: the outer contour `corners` (counter-clockwise seen from the
// front, where `normal` points), any number of holes (each a whole Face held
// by value, of which only the corners matter), a material and a mirror
// partner. Pooled faces come from ObjectPool<Face>; holes, snapshots and
// temporaries are values.
//
// Every walk over "all corners" of a face takes the outer contour and then
// each hole in order. The holes' own `holes` are no contours: the first hole
// keeps there how the face is divided for subdivision (see HoleCells), which
// copies of the face carry along and no walk over corners reads.
class Face : public Geometry
{
public:
    int32_t mark;
    Array<FaceCorner> corners;
    Array<Face> holes;
    Float3 normal;
    // Place among the faces its mesh's corner normals were last noted over
    // (CornerNormalsBasis), -1 when never; meant only where the basis holds
    // this face at that place. Never copied; fills padding.
    int32_t cornerNormalsPlace = -1;
    Material* material;
    Face* mirror;

    // No corners (room for 4), no holes, the default material.
    Face();
    // A triangle with (u, v) = (0, 0), (0, 1), (1, 1).
    Face(Vertex* a, Vertex* b, Vertex* c);
    // A quad with (u, v) = (0, 0), (0, 1), (1, 1), (1, 0).
    Face(Vertex* a, Vertex* b, Vertex* c, Vertex* d);
    // One corner per listed vertex, texture coordinates 0.
    explicit Face(const Array<Vertex*>& list);
    // Corners, holes and material of f and its Subdivided flag; no mirror,
    // normal (0, 0, 0).
    Face(const Face& f);
    // Takes f's material, Subdivided flag, corners and holes; normal, mirror,
    // mark, key, index and the other flags stay.
    Face& operator=(const Face& f);
    ~Face() override;

    // Frees corners and holes, clears mirror and material, then returns the
    // face to its pool when it is in use. The face must be constructed again
    // before any further use.
    void release() override;
    // Replaces corners and holes by copies of the other face's and takes its
    // material; normal, mirror, flags, mark, key and index stay.
    void copyFrom(const Geometry* other) override;
    void copyFrom(const Face& other);
    int kind() const override { return GeometryKind::FaceKind; }

    // Recomputes `normal` from the outer contour; (0, 0, 0) when degenerate.
    void computeNormal();
    // Mean position of the outer contour's vertices; (0, 0, 0) without corners.
    Point3D centroid() const;
    // Area of the face with its holes cut out, from its triangulation. Writes
    // the corner vertices' marks.
    float area();
    // Same corner and hole counts and, position by position, the same vertex
    // and edge at every corner of the contour and of each hole.
    bool equals(const Face& other) const;
    // Whether p, projected along the dominant normal axis, lies inside the
    // outer contour and in none of the holes. Recomputes the normals.
    bool containsPoint(const Point3D& p);
    // Appends every vertex of the contour and the holes that is not yet in out.
    void collectVertices(Array<Vertex*>& out) const;
    // Appends copies of all corners of the contour, then of each hole.
    void collectCorners(Array<FaceCorner>& out) const;

    // Reverses the corner order of the contour and of every hole; each corner
    // keeps its vertex and texture coordinates and takes the edge to its new
    // successor. Then recomputes the normal. A kept division goes with the
    // old order, also when only a hole is reversed.
    void reverse();
    // In the contour and in each hole, the first corner holding old gets new.
    void replaceVertex(Vertex* oldVertex, Vertex* newVertex);
    // In the contour and in each hole, the first corner whose edge is old gets new.
    void replaceEdge(Edge* oldEdge, Edge* newEdge);
    // Replaces old by new in this face, in the two edges at that corner and,
    // spreading across those edges, in the whole fan of faces around old.
    void replaceVertexInFan(Vertex* oldVertex, Vertex* newVertex);
    // Turns the face's vertices about its centroid so that direction `from`
    // becomes direction `to`.
    void rotateAboutCentroid(const Point3D& from, const Point3D& to);

    // Runs a GLU tessellator over the contour and the holes and appends its
    // primitives to record: a code (-1 fan, -2 strip, -3 triangles, -4 line
    // loop) followed by the marks of the primitive's vertices. Makes no GL call.
    void tessellate(Array<int32_t>& record);
    // Appends one triple of vertex marks per triangle of the face; a fan from
    // the first corner when the tessellator gives nothing. Callers set the
    // corner vertices' marks first. Makes no GL call.
    void triangulate(Array<int32_t>& out);

    // Immediate-mode drawing, nothing for a Hidden face. Quads (unless
    // triangulateQuads) and triangles go straight to GL; other faces go
    // through the shared tessellator with the callbacks the caller installed.
    void draw();
    // As draw with a normal per corner: cornerNormals[i] for outer corner i
    // when given, else the corner vertex's normal.
    void drawSmooth(const Array<Float3>* cornerNormals);
    // The face filled in one colour for picking.
    void drawInColor(const uint8_t rgb[3]);

    // Where e's line meets this face's plane goes into out's position; out's
    // mark gets the side (0, 1, 2) of the first triangle the point lies on, or
    // -1. True when the point is strictly inside that triangle; false for a
    // face of fewer than 3 corners (out untouched).
    bool intersectEdge(const Edge* e, Vertex* out) const;
};

// Appends the triangles of a tessellation record to out as triples of marks:
// triangle lists, fans and strips expanded (strips keep their orientation);
// codes and values that make no triangle are skipped.
void appendTrianglesFromRecord(const Array<int32_t>& record, Array<int32_t>& out);

// Unit sum of the stored normals of faces[0..count-1]; while the sum is
// shorter than 0.001 the last normal is added again (after 100 tries the sum
// becomes (0, 1, 0)).
Point3D averageFaceNormal(Face** faces, int32_t count);
