#pragma once

// Shapes for the query tests: the shared fixtures in pooled shapes, and a few
// helpers to add faces, find edges and make temporary segments.

#include <initializer_list>
#include <memory>
#include <new>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "tests/support/MeshFixtures.h"

namespace querytest {

struct ReleaseShape {
    void operator()(InnerShape* s) const { s->release(); }
};
using ShapePtr = std::unique_ptr<InnerShape, ReleaseShape>;

inline ShapePtr newShape() { return ShapePtr(new (ObjectPool<InnerShape>::allocate()) InnerShape()); }

inline Face* addFace(InnerShape& s, std::initializer_list<int> indices)
{
    Array<int> list;
    for (int i : indices)
        list.append(i);
    return s.addFace(list);
}

// The edge joining the vertices at positions a and b, or null.
inline Edge* edgeBetween(InnerShape& s, int a, int b)
{
    Vertex* va = s.vertices[a];
    Vertex* vb = s.vertices[b];
    for (int32_t i = 0; i < s.edges.count; ++i) {
        Edge* e = s.edges[i];
        if ((e->start == va && e->end == vb) || (e->start == vb && e->end == va))
            return e;
    }
    return nullptr;
}

// The shared fixtures, each in a new shape.
inline ShapePtr grid(int nx, int ny)
{
    ShapePtr s = newShape();
    zarn::test::buildGrid(*s, nx, ny);
    return s;
}

inline int gridIndex(int nx, int i, int j) { return j * (nx + 1) + i; }

// n quads around, `rows` quads along z; vertex (k, j) at index j * n + k.
inline ShapePtr tube(int n, int rows)
{
    ShapePtr s = newShape();
    zarn::test::buildTube(*s, n, rows);
    return s;
}

// The cube [-0.5, 0.5]^3 with outward faces; the open box lacks the top face.
inline ShapePtr box(bool withTop)
{
    ShapePtr s = newShape();
    if (withTop)
        zarn::test::buildCube(*s, 0.5f);
    else
        zarn::test::buildOpenBox(*s, 0.5f);
    return s;
}

// A vertex and an edge from their pools, released together.
struct TempEdge {
    Vertex* a;
    Vertex* b;
    Edge* edge;
    TempEdge(const Point3D& from, const Point3D& to)
    {
        a = new (ObjectPool<Vertex>::allocate()) Vertex(from.x, from.y, from.z);
        b = new (ObjectPool<Vertex>::allocate()) Vertex(to.x, to.y, to.z);
        edge = new (ObjectPool<Edge>::allocate()) Edge(a, b);
    }
    ~TempEdge()
    {
        edge->release();
        b->release();
        a->release();
    }
    TempEdge(const TempEdge&) = delete;
    TempEdge& operator=(const TempEdge&) = delete;
};

} // namespace querytest
