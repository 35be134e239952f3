#include "mesh/Edge.h"

#include "core/ObjectPool.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"

// Constructors clear TriangulationEdge besides the usual bits: storage from a
// fresh pool block holds arbitrary bits, and a recycled edge must never come
// back marked as made by triangulation.
Edge::Edge() : start(nullptr), end(nullptr) { flags &= uint16_t(~ElementFlags::TriangulationEdge); }

Edge::Edge(Vertex* a, Vertex* b) : start(a), end(b) { flags &= uint16_t(~ElementFlags::TriangulationEdge); }

Edge::~Edge()
{
    faces.clear();
    start = nullptr;
    end = nullptr;
}

void Edge::release()
{
    faces.clear();
    start = nullptr;
    end = nullptr;
    // the Boolean operations delete every edge carrying this bit: it must not
    // survive into the edge's next life
    flags &= uint16_t(~ElementFlags::TriangulationEdge);
    ObjectPool<Edge>::release(this);
}

void Edge::copyFrom(const Geometry* other)
{
    if (other && other->kind() == GeometryKind::EdgeKind)
        copyFrom(*static_cast<const Edge*>(other));
}

void Edge::copyFrom(const Edge& other)
{
    if (&other == this)
        return;
    start = other.start;
    end = other.end;
    faces.clear();
    for (int32_t i = 0; i < other.faces.count; ++i)
        faces.append(other.faces[i]);
    mark = other.mark;
    const uint16_t copied = ElementFlags::TriangulationEdge | ElementFlags::Subdivided;
    flags = uint16_t((flags & ~copied) | (other.flags & copied));
}

Point3D averageEdgeNormal(const Array<Edge*>& edges)
{
    Point3D sum;
    // faces on both sides: their stored normals
    for (int32_t i = 0; i < edges.count; ++i) {
        const Edge* e = edges[i];
        if (e->faces.count == 2)
            sum = sum + e->faces[0]->normal + e->faces[1]->normal;
    }
    // the other edges: unit normals of the plane each spans with the first one
    const Edge* first = nullptr;
    Point3D lastCross;
    bool haveCross = false;
    for (int32_t i = 0; i < edges.count; ++i) {
        const Edge* e = edges[i];
        if (e->faces.count == 2)
            continue;
        if (!first) {
            first = e;
            continue;
        }
        const Point3D c = cross(*e->end - *e->start, *first->end - *first->start);
        lastCross = c;
        haveCross = true;
        const double len = length(c);
        if (len != 0.0)
            sum = sum + Point3D(float(c.x / len), float(c.y / len), float(c.z / len));
    }
    if (length(sum) < 0.001 && haveCross)
        sum = sum + lastCross;
    return normalized(sum);
}
