// ShapeCore: adding vertices, edges and faces (found first when they exist),
// marks, keys and numbering, and the release of the elements.

#include "mesh/ShapeCore.h"

#include <new>

#include "core/ObjectPool.h"
#include "core/Prefetch.h"
#include "mesh/ShapeCoreLookup.h"

ShapeCore::~ShapeCore() { releaseElements(); }

void ShapeCore::release()
{
    // Empties the lists as well, so a further call to releaseElements finds nothing to release
    // twice.
    releaseElements();
    ObjectPool<ShapeCore>::release(this);
}

// Always makes a new vertex, even at a position already taken; unlike edges and faces, vertices
// are not searched for first.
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

namespace {

// Whether v is in vertices: at its own index when that is current, else
// found by a walk.
bool holdsVertex(const Array<Vertex*>& vertices, Vertex* v)
{
    // The index is only a hint, as it goes stale when the list changes. It counts only if that
    // slot really holds v; otherwise the whole list is searched.
    if (v && v->index >= 0 && v->index < vertices.count && vertices[v->index] == v)
        return true;
    return vertices.indexOf(v) >= 0;
}

} // namespace

Edge* ShapeCore::addEdge(Vertex* a, Vertex* b)
{
    if (!holdsVertex(vertices, a) || !holdsVertex(vertices, b))
        return nullptr;
    return insertEdge(a, b);
}

Face* ShapeCore::addFace(const Array<int>& indices)
{
    // A scratch list kept in the lookup tables and reused between calls, hence the reset. A bad
    // index returns before any edge or face is made.
    Array<Vertex*>& list = lookupTables().vertexList;
    list.count = 0;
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
    // Ends in null, since insertFace refuses fewer than three vertices.
    if (list.count == 0)
        return insertFace(list);
    if (vertices.count == 0)
        return nullptr;
    for (int32_t k = 0; k < list.count; ++k) {
        if (!holdsVertex(vertices, list[k]))
            return nullptr;
    }
    // insertFace works on a copy, so it does not depend on the caller's array while the mesh's own
    // lists grow.
    const Array<Vertex*> copy(list);
    return insertFace(copy);
}

// Forgets the elements without releasing them, unlike releaseElements; whoever calls this must
// have them held elsewhere. The lookup tables go too, as they describe the lists being emptied.
void ShapeCore::clearElementArrays()
{
    dropLookupTables();
    vertices.clear();
    edges.clear();
    faces.clear();
}

namespace {

// Calls set(element, i) on every element of the list, each element loaded for
// writing a few ahead: the elements of a large mesh lie all over its pools.
template <class T, class Set>
void writeEach(const Array<T*>& list, Set set)
{
    constexpr int32_t kAhead = 16;
    for (int32_t i = 0; i < list.count; ++i) {
        // Keeps the look-ahead inside the list. With 20 elements, steps 0 to 3 prefetch elements
        // 16 to 19 and the rest prefetch nothing.
        if (i + kAhead < list.count)
            prefetchForWrite(list.data[i + kAhead]);
        set(*list.data[i], i);
    }
}

} // namespace

// Sets each index to the element's list position, which lets holdsVertex succeed without a search
// until the list changes again.
void ShapeCore::numberElements()
{
    writeEach(faces, [](Face& f, int32_t i) { f.index = i; });
    writeEach(edges, [](Edge& e, int32_t i) { e.index = i; });
    writeEach(vertices, [](Vertex& v, int32_t i) { v.index = i; });
}

void ShapeCore::setFaceMarks(int value)
{
    writeEach(faces, [value](Face& f, int32_t) { f.mark = value; });
}

void ShapeCore::setEdgeMarks(int value)
{
    writeEach(edges, [value](Edge& e, int32_t) { e.mark = value; });
}

void ShapeCore::setVertexMarks(int value)
{
    writeEach(vertices, [value](Vertex& v, int32_t) { v.mark = value; });
}

// Keys are a field apart from marks, so a pass can use one without disturbing the other.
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

// The mark becomes the face's position in the list, leaving index and key alone. It holds only
// until the list is reordered or the marks are reused.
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

// Returns the existing face if the tables find one, else builds the face, reusing or creating an
// edge per side. It does not check that the vertices belong to this shape; the addFace overloads
// do that first.
Face* ShapeCore::insertFace(const Array<Vertex*>& list)
{
    const int32_t n = list.count;
    if (n < 3)
        return nullptr;
    ShapeCoreLookup& tables = lookupTables();
    tables.beginAdd(*this);
    // the search may have looked for the first edge already
    Edge* firstEdge = nullptr;
    bool firstAbsent = false;
    if (Face* found = tables.findFace(*this, list, firstEdge, firstAbsent)) {
        // Each beginAdd is matched by an endAdd, on this early return as well as at the end.
        tables.endAdd();
        return found;
    }
    Face* face = new (ObjectPool<Face>::allocate()) Face();
    for (int32_t i = 0; i < n; ++i) {
        // The edge leaving corner i runs to the next corner, and the modulo closes the loop: with
        // n = 4, corner 3 joins back to corner 0. Side 0 uses what findFace learned: the edge
        // itself, that it is absent, or nothing, which calls for a normal search.
        Edge* e = i > 0         ? insertEdge(list[i], list[(i + 1) % n])
                  : firstEdge   ? firstEdge
                  : firstAbsent ? appendNewEdge(list[0], list[1])
                                : insertEdge(list[0], list[1]);
        FaceCorner corner;
        corner.vertex = list[i];
        corner.edge = e;
        face->corners.append(corner);
        // Links both ways: the corner knows its edge and the edge knows its face.
        e->addFace(face);
    }
    faces.append(face);
    // Reported after the append, so that the tables see the face already in the list.
    tables.faceAppended(*this);
    tables.endAdd();
    return face;
}

Edge* ShapeCore::insertEdge(Vertex* a, Vertex* b)
{
    if (Edge* found = lookupTables().findEdge(*this, a, b))
        return found;
    return appendNewEdge(a, b);
}

// Does not search, so the caller must already know that no such edge exists, or the mesh gets a
// duplicate.
Edge* ShapeCore::appendNewEdge(Vertex* a, Vertex* b)
{
    Edge* e = new (ObjectPool<Edge>::allocate()) Edge(a, b);
    edges.append(e);
    lookupTables().edgeAppended(*this);
    return e;
}

void ShapeCore::releaseElements()
{
    // Dropped before the elements go, so no table outlives the elements it was built from.
    dropLookupTables();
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

ShapeCoreLookup& ShapeCore::lookupTables()
{
    // Made on first use, so a shape that never adds or looks up an edge or face carries no tables.
    if (!lookup)
        lookup = new ShapeCoreLookup();
    return *lookup;
}

void ShapeCore::dropLookupTables()
{
    delete lookup;
    // The null makes lookupTables start afresh, and lets this be called again without a second
    // delete.
    lookup = nullptr;
}
