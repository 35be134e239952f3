#include "mesh/ShapeCore.h"

#include <new>

#include "core/ObjectPool.h"

ShapeCore::~ShapeCore()
{
    releaseElements();
}

void ShapeCore::release()
{
    releaseElements();
    ObjectPool<ShapeCore>::release(this);
}

Vertex* ShapeCore::addVertex(float x, float y, float z)
{
    Vertex* v = new (ObjectPool<Vertex>::allocate()) Vertex(x, y, z);
    vertices.append(v);
    return v;
}

Vertex* ShapeCore::addVertexCopy(const Vertex* source)
{
    Vertex* v = new (ObjectPool<Vertex>::allocate()) Vertex(*source);
    vertices.append(v);
    return v;
}

Edge* ShapeCore::addEdge(int i, int j)
{
    if (i < 0 || j < 0 || i >= vertices.count || j >= vertices.count)
        return nullptr;
    return insertEdge(vertices[i], vertices[j]);
}

Edge* ShapeCore::addEdge(Vertex* a, Vertex* b)
{
    if (vertices.indexOf(a) < 0 || vertices.indexOf(b) < 0)
        return nullptr;
    return insertEdge(a, b);
}

Face* ShapeCore::addFace(const Array<int>& indices)
{
    Array<Vertex*> list;
    for (int32_t k = 0; k < indices.count; ++k) {
        const int i = indices[k];
        if (i < 0 || i >= vertices.count)
            return nullptr;
        list.append(vertices[i]);
    }
    return insertFace(list);
}

Face* ShapeCore::addFace(const Array<Vertex*>& list)
{
    if (list.count == 0)
        return insertFace(list);
    if (vertices.count == 0)
        return nullptr;
    for (int32_t k = 0; k < list.count; ++k) {
        if (vertices.indexOf(list[k]) < 0)
            return nullptr;
    }
    const Array<Vertex*> copy(list);
    return insertFace(copy);
}

void ShapeCore::clearElementArrays()
{
    vertices.clear();
    edges.clear();
    faces.clear();
}

void ShapeCore::numberElements()
{
    for (int32_t i = 0; i < faces.count; ++i)
        faces[i]->index = i;
    for (int32_t i = 0; i < edges.count; ++i)
        edges[i]->index = i;
    for (int32_t i = 0; i < vertices.count; ++i)
        vertices[i]->index = i;
}

void ShapeCore::setFaceMarks(int value)
{
    for (int32_t i = 0; i < faces.count; ++i)
        faces[i]->mark = value;
}

void ShapeCore::setEdgeMarks(int value)
{
    for (int32_t i = 0; i < edges.count; ++i)
        edges[i]->mark = value;
}

void ShapeCore::setVertexMarks(int value)
{
    for (int32_t i = 0; i < vertices.count; ++i)
        vertices[i]->mark = value;
}

void ShapeCore::setFaceKeys(int value)
{
    for (int32_t i = 0; i < faces.count; ++i)
        faces[i]->key = value;
}

void ShapeCore::setEdgeKeys(int value)
{
    for (int32_t i = 0; i < edges.count; ++i)
        edges[i]->key = value;
}

void ShapeCore::setVertexKeys(int value)
{
    for (int32_t i = 0; i < vertices.count; ++i)
        vertices[i]->key = value;
}

void ShapeCore::numberFaceMarks()
{
    for (int32_t i = 0; i < faces.count; ++i)
        faces[i]->mark = i;
}

void ShapeCore::numberEdgeMarks()
{
    for (int32_t i = 0; i < edges.count; ++i)
        edges[i]->mark = i;
}

void ShapeCore::numberVertexMarks()
{
    for (int32_t i = 0; i < vertices.count; ++i)
        vertices[i]->mark = i;
}

void ShapeCore::numberFaceKeys()
{
    for (int32_t i = 0; i < faces.count; ++i)
        faces[i]->key = i;
}

void ShapeCore::numberEdgeKeys()
{
    for (int32_t i = 0; i < edges.count; ++i)
        edges[i]->key = i;
}

void ShapeCore::numberVertexKeys()
{
    for (int32_t i = 0; i < vertices.count; ++i)
        vertices[i]->key = i;
}

namespace {

// Whether the outer contour of face runs through list as a cycle, in either
// direction, starting at the first corner that holds list[0].
bool sameCycle(const Face* face, const Array<Vertex*>& list)
{
    const int32_t n = list.count;
    const Array<FaceCorner>& corners = face->corners;
    if (corners.count != n)
        return false;
    int32_t j = 0;
    while (j < n && corners[j].vertex != list[0])
        ++j;
    if (j == n)
        return false;
    bool forward = true;
    for (int32_t k = 1; k < n && forward; ++k)
        forward = corners[(j + k) % n].vertex == list[k];
    if (forward)
        return true;
    for (int32_t k = 1; k < n; ++k) {
        if (corners[(j - k + n) % n].vertex != list[k])
            return false;
    }
    return true;
}

} // namespace

Face* ShapeCore::insertFace(const Array<Vertex*>& list)
{
    const int32_t n = list.count;
    if (n < 3)
        return nullptr;
    for (int32_t f = 0; f < faces.count; ++f) {
        if (sameCycle(faces[f], list))
            return faces[f];
    }
    Face* face = new (ObjectPool<Face>::allocate()) Face();
    for (int32_t i = 0; i < n; ++i) {
        Edge* e = insertEdge(list[i], list[(i + 1) % n]);
        FaceCorner corner;
        corner.vertex = list[i];
        corner.edge = e;
        face->corners.append(corner);
        e->addFace(face);
    }
    faces.append(face);
    return face;
}

Edge* ShapeCore::insertEdge(Vertex* a, Vertex* b)
{
    for (int32_t i = 0; i < edges.count; ++i) {
        Edge* e = edges[i];
        if ((e->start == a && e->end == b) || (e->start == b && e->end == a))
            return e;
    }
    Edge* e = new (ObjectPool<Edge>::allocate()) Edge(a, b);
    edges.append(e);
    return e;
}

void ShapeCore::releaseElements()
{
    for (int32_t i = 0; i < vertices.count; ++i)
        vertices[i]->release();
    for (int32_t i = 0; i < faces.count; ++i)
        faces[i]->release();
    for (int32_t i = 0; i < edges.count; ++i)
        edges[i]->release();
    vertices.clear();
    edges.clear();
    faces.clear();
}
