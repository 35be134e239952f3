#pragma once

// Shapes for the query tests: the shared fixtures in pooled shapes, and a few
// helpers to add faces and make temporary segments.

#include <initializer_list>
#include <new>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "tests/support/EditChecks.h"
#include "tests/support/MeshFixtures.h"

namespace querytest {

using zarn::test::edgeJoining;
using zarn::test::gridIndex;
using zarn::test::MeshPtr;
using zarn::test::newMesh;

inline Face* addFace(InnerShape& s, std::initializer_list<int> indices)
{
    Array<int> list;
    for (int i : indices)
        list.append(i);
    return s.addFace(list);
}

// The shared fixtures, each in a new shape.
inline MeshPtr grid(int nx, int ny)
{
    MeshPtr s = newMesh();
    zarn::test::buildGrid(*s, nx, ny);
    return s;
}

// n quads around, `rows` quads along z; vertex (k, j) at index j * n + k.
inline MeshPtr tube(int n, int rows)
{
    MeshPtr s = newMesh();
    zarn::test::buildTube(*s, n, rows);
    return s;
}

// The cube [-0.5, 0.5]^3 with outward faces; the open box lacks the top face.
inline MeshPtr box(bool withTop)
{
    MeshPtr s = newMesh();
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
