#include "mesh/ShapeCoreLookup.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "mesh/ShapeCore.h"

namespace {

uint64_t mix(uint64_t x)
{
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

// A key has 32 bits: the high 16 choose a window of slots by the memory
// region of the element's lowest-addressed vertex, the low 16 come from the
// element's own hash and place it within the window. Vertices made one after
// another lie side by side in their pool, so a build that follows its vertex
// order keeps its searches within a few windows that stay in the cache.
constexpr int kRegionBits = 10;
constexpr int kOwnBits = 16;

uint32_t keyOf(uint64_t lowest, uint64_t hash)
{
    const uint32_t window = uint32_t(mix(lowest >> kRegionBits) >> (64 - (32 - kOwnBits)));
    return (window << kOwnBits) | uint32_t(hash & ((1u << kOwnBits) - 1));
}

uint32_t edgeKey(const Vertex* a, const Vertex* b)
{
    const uint64_t p = uint64_t(uintptr_t(a));
    const uint64_t q = uint64_t(uintptr_t(b));
    const uint64_t lo = std::min(p, q);
    const uint64_t hi = std::max(p, q);
    return keyOf(lo, mix(lo * 0x9e3779b97f4a7c15ULL ^ hi));
}

// Key of the multiset of n vertices, vertexAt(k) for k < n: the same for
// every rotation and either direction of a cycle.
template <class VertexAt>
uint32_t cycleKey(int32_t n, VertexAt vertexAt)
{
    uint64_t sum = uint64_t(n) * 0xd6e8feb86659fd93ULL;
    uint64_t lowest = ~uint64_t(0);
    for (int32_t k = 0; k < n; ++k) {
        const uint64_t p = uint64_t(uintptr_t(vertexAt(k)));
        sum += mix(p);
        lowest = std::min(lowest, p);
    }
    return keyOf(lowest, mix(sum));
}

uint32_t faceKey(const Face* face)
{
    const FaceCorner* corners = face->corners.data;
    return cycleKey(face->corners.count, [corners](int32_t k) { return corners[k].vertex; });
}

uint32_t listKey(const Array<Vertex*>& list)
{
    Vertex* const* vertices = list.data;
    return cycleKey(list.count, [vertices](int32_t k) { return vertices[k]; });
}

bool joins(const Edge* e, const Vertex* a, const Vertex* b)
{
    return (e->start == a && e->end == b) || (e->start == b && e->end == a);
}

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

// Outcome of a table search: the lowest matching position, or -1; stale
// when a candidate's element no longer has the key it is filed under; the
// empty slot that ended a search without a match.
struct Search {
    int32_t position = -1;
    bool stale = false;
    size_t empty = 0;
};

// Visits the slots filed under key from its home slot, in the order they
// were filed (that of their positions), up to the first match or empty slot;
// check(position) returns 1 for a match, 0 for none, -1 for an element that
// has changed since it was filed.
template <class Check>
Search search(const ShapeCoreLookup::Table& table, uint32_t key, Check check)
{
    Search found;
    for (size_t i = table.home(key);; i = table.next(i)) {
        const ShapeCoreLookup::Slot& slot = table.slots[i];
        if (slot.position < 0) {
            found.empty = i;
            return found;
        }
        if (slot.key != key)
            continue;
        const int verdict = check(slot.position);
        if (verdict < 0)
            found.stale = true;
        if (verdict != 0) {
            found.position = slot.position;
            return found;
        }
    }
}

} // namespace

void ShapeCoreLookup::Table::resize(size_t size)
{
    slots.assign(size, Slot{ 0, -1 });
    filled = 0;
    pendingPosition = -1;
    withinMask = 63;
    // 2^16 windows cover the table
    while (withinMask < 0xffff && (size_t(withinMask) + 1) << (32 - kOwnBits) < size)
        withinMask = withinMask * 2 + 1;
}

size_t ShapeCoreLookup::Table::home(uint32_t key) const
{
    // the window's start spread over the whole table, then the place in a
    // window of 64 slots, or wider where 2^16 windows would not cover it
    const size_t start = size_t((uint64_t(key >> kOwnBits) * slots.size()) >> (32 - kOwnBits));
    const size_t at = start + (key & withinMask);
    return at < slots.size() ? at : at % slots.size();
}

void ShapeCoreLookup::Table::reset(int32_t elements)
{
    resize(std::max<size_t>(64, size_t(elements) * 2));
}

void ShapeCoreLookup::Table::insert(uint32_t key, int32_t position)
{
    if (size_t(filled + 1) * 4 > slots.size() * 3) {
        // filed again in the order of their positions, which are 0 to
        // filled - 1, so that searches keep meeting them in that order
        std::vector<uint32_t> keys(size_t(filled), 0);
        for (const Slot& s : slots) {
            if (s.position >= 0)
                keys[size_t(s.position)] = s.key;
        }
        resize(slots.size() * 2);
        for (size_t p = 0; p < keys.size(); ++p)
            place(keys[p], int32_t(p), home(keys[p]));
    }
    place(key, position, home(key));
}

bool ShapeCoreLookup::Table::filePending(int32_t position)
{
    if (position != pendingPosition || pendingSlot >= slots.size())
        return false;
    pendingPosition = -1;
    if (size_t(filled + 1) * 4 > slots.size() * 3)
        insert(pendingKey, position);
    else
        place(pendingKey, position, pendingSlot);
    return true;
}

void ShapeCoreLookup::Table::place(uint32_t key, int32_t position, size_t from)
{
    size_t i = from;
    while (slots[i].position >= 0)
        i = next(i);
    slots[i] = Slot{ key, position };
    ++filled;
}

void ShapeCoreLookup::Table::free()
{
    std::vector<Slot>().swap(slots);
    filled = 0;
    pendingPosition = -1;
}

ShapeCoreLookup::Stamp ShapeCoreLookup::stampOf(const ShapeCore& mesh)
{
    Stamp s;
    s.edgeBlock = mesh.edges.data;
    s.edgeCount = mesh.edges.count;
    s.lastEdge = s.edgeCount > 0 ? mesh.edges[s.edgeCount - 1] : nullptr;
    s.faceBlock = mesh.faces.data;
    s.faceCount = mesh.faces.count;
    s.lastFace = s.faceCount > 0 ? mesh.faces[s.faceCount - 1] : nullptr;
    s.changes = mesh.changeCounter ? *mesh.changeCounter : 0;
    return s;
}

bool ShapeCoreLookup::ready(const ShapeCore& mesh)
{
    if (made) {
        const int32_t e = mesh.edges.count;
        const int32_t f = mesh.faces.count;
        if (mesh.edges.data == stamp.edgeBlock && e == stamp.edgeCount && (e == 0 || mesh.edges[e - 1] == stamp.lastEdge)
            && mesh.faces.data == stamp.faceBlock && f == stamp.faceCount
            && (f == 0 || mesh.faces[f - 1] == stamp.lastFace)
            && (mesh.changeCounter ? *mesh.changeCounter : 0) == stamp.changes)
            return true;
        drop();
    }
    // making the tables costs some ten steps of a walk per element
    const int64_t cost = 8 * (int64_t(mesh.edges.count) + mesh.faces.count) + 256;
    if (walked < cost)
        return false;
    make(mesh);
    return true;
}

void ShapeCoreLookup::make(const ShapeCore& mesh)
{
    // a mesh being built has its vertices first: room for the edges and
    // faces of a triangle mesh on them spares the tables their growth
    const int64_t vertexCount = mesh.vertices.count;
    edgeTable.reset(int32_t(std::min<int64_t>(std::max<int64_t>(mesh.edges.count, 3 * vertexCount), INT32_MAX / 4)));
    for (int32_t i = 0; i < mesh.edges.count; ++i)
        edgeTable.insert(edgeKey(mesh.edges[i]->start, mesh.edges[i]->end), i);
    faceTable.reset(int32_t(std::min<int64_t>(std::max<int64_t>(mesh.faces.count, 2 * vertexCount), INT32_MAX / 4)));
    for (int32_t i = 0; i < mesh.faces.count; ++i)
        faceTable.insert(faceKey(mesh.faces[i]), i);
    made = true;
    stamp = stampOf(mesh);
}

void ShapeCoreLookup::drop()
{
    edgeTable.free();
    faceTable.free();
    made = false;
    walked = 0;
}

template <class T, class KeyNow, class Matches, class KeyOf>
T* ShapeCoreLookup::find(const ShapeCore& mesh, const Array<T*>& array, Table& table, KeyNow keyNow, Matches matches,
                         KeyOf keyOf)
{
    if (ready(mesh)) {
        const uint32_t key = keyNow();
        const Search found = search(table, key, [&](int32_t position) {
            const T* element = array[position];
            if (matches(element))
                return 1;
            return keyOf(element) == key ? 0 : -1;
        });
        if (!found.stale) {
            if (found.position >= 0)
                return array[found.position];
            table.pendingKey = key;
            table.pendingSlot = found.empty;
            table.pendingPosition = array.count;
            return nullptr;
        }
        drop();
    }
    walked += array.count;
    for (int32_t i = 0; i < array.count; ++i) {
        if (matches(array[i]))
            return array[i];
    }
    return nullptr;
}

Edge* ShapeCoreLookup::findEdge(const ShapeCore& mesh, const Vertex* a, const Vertex* b)
{
    return find(
        mesh, mesh.edges, edgeTable, [a, b] { return edgeKey(a, b); },
        [a, b](const Edge* e) { return joins(e, a, b); }, [](const Edge* e) { return edgeKey(e->start, e->end); });
}

Face* ShapeCoreLookup::findFace(const ShapeCore& mesh, const Array<Vertex*>& list)
{
    return find(
        mesh, mesh.faces, faceTable, [&list] { return listKey(list); },
        [&list](const Face* f) { return sameCycle(f, list); }, [](const Face* f) { return faceKey(f); });
}

void ShapeCoreLookup::edgeAppended(const ShapeCore& mesh)
{
    if (!made)
        return;
    const int32_t last = mesh.edges.count - 1;
    if (!edgeTable.filePending(last))
        edgeTable.insert(edgeKey(mesh.edges[last]->start, mesh.edges[last]->end), last);
    stamp.edgeBlock = mesh.edges.data;
    stamp.edgeCount = mesh.edges.count;
    stamp.lastEdge = mesh.edges[last];
}

void ShapeCoreLookup::faceAppended(const ShapeCore& mesh)
{
    if (!made)
        return;
    const int32_t last = mesh.faces.count - 1;
    if (!faceTable.filePending(last))
        faceTable.insert(faceKey(mesh.faces[last]), last);
    stamp.faceBlock = mesh.faces.data;
    stamp.faceCount = mesh.faces.count;
    stamp.lastFace = mesh.faces[last];
}
