#pragma once

#include <cstdint>

#include "core/Array.h"
#include "mesh/Geometry.h"

class Face;
class Vertex;

// Joins two vertices and lists the faces that use it: a face stands in
// `faces` once for every corner (outer contour or hole) that holds the edge.
// Edges come from ObjectPool<Edge>.
//
// TriangulationEdge (0x100) never survives recycling: the constructors and
// release clear it, because the Boolean operations delete every edge that
// carries it and a new edge must not inherit it from the storage.
class Edge : public Geometry
{
public:
    int32_t mark;
    Vertex* start;
    Vertex* end;
    Array<Face*> faces;

    Edge();
    Edge(Vertex* a, Vertex* b);
    ~Edge() override;

    // Frees the face list, clears the ends and TriangulationEdge, then returns
    // the edge to its pool when it is in use.
    void release() override;
    // Takes ends, face list and mark of another edge, and of its flags exactly
    // TriangulationEdge and Subdivided; the other flags stay.
    void copyFrom(const Geometry* other) override;
    void copyFrom(const Edge& other);
    int kind() const override { return GeometryKind::EdgeKind; }

    // Appends f to the face list (no duplicate check). The list lives in the
    // slot arena, with room for two faces at first.
    void addFace(Face* f)
    {
        if (!faces.data)
            faces.reserveInArena(2);
        faces.append(f);
    }

    // Where the edge's line meets the plane (normal n, through point p): true
    // and out's position set; false (out untouched) when parallel.
    bool intersectPlane(Vertex* out, float nx, float ny, float nz, float px, float py, float pz) const;
    // Distance from P to the segment; closest (when given) gets the nearest point.
    float distanceToPoint(Point3D* closest, float px, float py, float pz) const;
    // Shortest distance between the two segments, or -1 when either has
    // length 0 (nothing written). direction gets the unit vector from here to
    // there when the closest points are inside both segments.
    float distanceToEdge(const Edge* other, Point3D* direction, Point3D* closestHere, Point3D* closestThere) const;
};

// Representative direction of a set of edges: the face normals of two-faced
// edges, else the plane the other edges span; (0, 0, 0) when degenerate.
Point3D averageEdgeNormal(const Array<Edge*>& edges);
