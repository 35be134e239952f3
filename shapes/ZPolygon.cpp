/*
 * Builds a closed ring of vertices from the outline points, then lays one face over it. The ring
 * has to be complete before the edges are made, because each edge and face corner is taken from
 * neighbouring entries of vertices.
 */
#include "shapes/ZPolygon.h"

#include <new>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"

namespace {

Point3D lerp(const Vertex* a, const Vertex* b, float t)
{
    return Point3D(a->x * (1.0f - t) + b->x * t, a->y * (1.0f - t) + b->y * t, a->z * (1.0f - t) + b->z * t);
}

} // namespace

ZPolygon::ZPolygon(const Array<Vertex*>& points, int subsegments) : Primitive("Polygon")
{
    const int n = points.count;
    const int s = subsegments < 1 ? 1 : subsegments;
    if (n < 3) {
        finishWithoutEdges();
        return;
    }

    // the points, with s - 1 points inserted along every side
    for (int j = 0; j < n; ++j) {
        // Point 0 has no side before it; the side from the last point back to it is filled after
        // this loop.
        if (j > 0) {
            for (int i = 1; i < s; ++i) {
                const Point3D p = lerp(points[j - 1], points[j], float(i) / float(s));
                appendVertex(p.x, p.y, p.z);
            }
        }
        appendVertexCopy(points[j]);
    }
    for (int i = 1; i < s; ++i) {
        const Point3D p = lerp(points[n - 1], points[0], float(i) / float(s));
        appendVertex(p.x, p.y, p.z);
    }

    // one face with its own edges
    const int m = vertices.count;
    Face* face = new (ObjectPool<Face>::allocate()) Face();
    for (int k = 0; k < m; ++k) {
        // The modulo closes the ring: 4 points with s = 2 give m = 8, and the edge for k = 7 runs
        // from vertex 7 to vertex 0.
        Edge* edge = new (ObjectPool<Edge>::allocate()) Edge(vertices[k], vertices[(k + 1) % m]);
        edge->addFace(face);
        FaceCorner corner;
        corner.vertex = vertices[k];
        corner.edge = edge;
        face->corners.append(corner);
        edges.append(edge);
    }
    faces.append(face);

    finishWithoutEdges();
}
