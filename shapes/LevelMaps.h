#pragma once

// Small steps over the level meshes, their maps and stencils, shared by the
// level build, the partial rebuild and the edits that carry levels along.

#include <cassert>
#include <cstdint>

#include "core/Array.h"
#include "core/ElementFlags.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "shapes/SubdivisionLevels.h"

// Whether a numbered array holds the element at its index.
template <class T>
bool holdsAt(const Array<T*>& list, const T* element)
{
    return element && element->index >= 0 && element->index < list.count && list.data[element->index] == element;
}

// Makes the block of an array hold at least n elements, in one step.
template <class T>
void reserveAtLeast(Array<T>& array, int32_t n)
{
    if (n <= array.capacity)
        return;
    T* block = Array<T>::newBlock(n, array.inArena());
    for (int32_t i = 0; i < array.count; ++i)
        block[i] = array.data[i];
    Array<T>::freeBlock(array.data, array.capacity);
    array.data = block;
    array.capacity = n;
}

// Room for `more` elements behind the count, with a quarter more to spare
// when the block has to grow, so that the next updates append in place.
template <class T>
void reserveMore(Array<T>& array, int32_t more)
{
    if (array.count + more > array.capacity)
        reserveAtLeast(array, array.count + more + array.count / 4);
}

// A level's corner normals kept in step with its face array while the
// partial rebuild moves faces: entry `from` (and its block) goes to the empty
// entry `to`, leaving `from` empty.
inline void moveCornerNormals(Array<Array<Float3>>& normals, int32_t from, int32_t to)
{
    takeBlock(normals.data[to], normals.data[from]);
}

// Gives the corner normals n entries, the new ones empty, those dropped freed;
// a larger block takes the kept blocks over without copying them, with a
// quarter more to spare. Entries behind the count stay empty.
inline void resizeCornerNormals(Array<Array<Float3>>& normals, int32_t n)
{
    for (int32_t i = n; i < normals.count; ++i)
        normals.data[i].clear();
    if (n > normals.capacity) {
        const int32_t capacity = n + n / 4;
        Array<Float3>* block = Array<Array<Float3>>::newBlock(capacity, false);
        for (int32_t i = 0; i < normals.count; ++i)
            takeBlock(block[i], normals.data[i]);
        Array<Array<Float3>>::freeBlock(normals.data, normals.capacity);
        normals.data = block;
        normals.capacity = capacity;
    }
    normals.count = n;
}

inline bool isCreaseOrBorder(const Geometry* g)
{
    return (g->flags & (ElementFlags::Crease | ElementFlags::Border)) != 0;
}

inline void addStencilEntry(Vertex* v, Vertex* source, float weight, int32_t kind)
{
    v->stencil.append(StencilEntry(source, weight, kind));
}

// The run of children on a level of the face-map entry at position `at`
// (count set): false when there is no such entry or child.
inline bool childFaceRunAt(const SubdivisionLevel* record, int at, int level, Face**& run, int& count)
{
    if (at < 0 || at >= record->faceMap.count || !record->mesh)
        return false;
    const FaceMapEntry& entry = record->faceMap.data[at];
    if (!entry.firstChild)
        return false;
    const InnerShape* mesh = record->mesh;
    const int first = entry.firstChild->index;
    count = entry.cornerCount << (2 * (level - 1));
    if (first < 0 || first + count > mesh->faces.count || mesh->faces.data[first] != entry.firstChild) {
        assert(!"face map entry outside its level mesh");
        return false;
    }
    run = mesh->faces.data + first;
    return true;
}

// The 2^level children of the base edge whose entry is at position `at` in a
// level's edge map (count set), or null (count 0) when it has none.
inline Edge** childEdgesAt(const SubdivisionLevel* record, int at, int level, int& count)
{
    count = 0;
    if (at < 0 || at >= record->edgeMap.count || !record->mesh)
        return nullptr;
    const Edge* first = record->edgeMap.data[at].firstChild;
    const Array<Edge*>& edges = record->mesh->edges;
    const int n = 1 << level;
    if (!first || first->index < 0 || first->index + n > edges.count || edges.data[first->index] != first)
        return nullptr;
    count = n;
    return edges.data + first->index;
}

// The run of children of a base face on a level (maps in base order).
inline bool childFaceRun(const SubdivisionLevel* record, const Face* face, int level, Face**& run, int& count)
{
    const int at = face->index;
    return at >= 0 && at < record->faceMap.count && record->faceMap.data[at].base == face &&
           childFaceRunAt(record, at, level, run, count);
}

// Exchanges the blocks of two arrays.
template <class T>
void swapArrays(Array<T>& a, Array<T>& b)
{
    T* data = a.data;
    const int32_t count = a.count;
    const int32_t capacity = a.capacity;
    a.data = b.data;
    a.count = b.count;
    a.capacity = b.capacity;
    b.data = data;
    b.count = count;
    b.capacity = capacity;
}
