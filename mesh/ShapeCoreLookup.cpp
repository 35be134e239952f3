// The lookups behind ShapeCore's adds: vertices, edges by their ends and faces by
// their vertex cycle, in tables refreshed when the mesh changes.

#include "mesh/ShapeCoreLookup.h"

#include <algorithm>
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

constexpr int kRegionBits = 8;

using Key = ShapeCoreLookup::Key;

Key keyOf(uint64_t lowest, uint64_t hash) { return Key{(lowest >> kRegionBits) + 1, uint32_t(hash >> 32)}; }

uint64_t regionOf(const Vertex* v) { return (uint64_t(uintptr_t(v)) >> kRegionBits) + 1; }

Key edgeKey(const Vertex* a, const Vertex* b)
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
Key cycleKey(int32_t n, VertexAt vertexAt)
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

Key faceKey(const Face* face)
{
    const FaceCorner* corners = face->corners.data;
    return cycleKey(face->corners.count, [corners](int32_t k) { return corners[k].vertex; });
}

Key listKey(const Array<Vertex*>& list)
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
// when a candidate's element is no longer filed where it was found.
struct Search {
    int32_t position = -1;
    bool stale = false;
};

// Visits the positions filed under key in the order they were filed (that
// of the array) up to the first match; check(position) returns 1 for a
// match, 0 for none, -1 for an element that has changed since it was filed.
template <class Check>
Search search(const ShapeCoreLookup::Table& table, const Key& key, Check check)
{
    Search found;
    const ShapeCoreLookup::Region* region = table.find(key.region);
    if (!region)
        return found;
    for (int32_t b = region->head; b >= 0; b = table.blocks[size_t(b)].next) {
        const ShapeCoreLookup::Block& block = table.blocks[size_t(b)];
        for (int32_t i = 0; i < block.count; ++i) {
            if (block.entries[i].hash != key.hash)
                continue;
            const int verdict = check(block.entries[i].position);
            if (verdict < 0)
                found.stale = true;
            if (verdict != 0) {
                found.position = block.entries[i].position;
                return found;
            }
        }
    }
    return found;
}

size_t slotOf(uint64_t region, size_t size) { return size_t(mix(region)) & (size - 1); }

} // namespace

void ShapeCoreLookup::Table::reset(int32_t elements)
{
    // a region holds some 8 vertices and so some 16 to 24 edges or faces
    size_t size = 16;
    while (size < size_t(elements) / 8)
        size *= 2;
    regions.assign(size, Region{0, -1, -1});
    regionCount = 0;
    direct = false;
    base = 0;
    lastRegion = 0;
    blocks.clear();
    blocks.reserve(size_t(elements) / 6 + 16);
    pendingPosition = -1;
}

void ShapeCoreLookup::Table::indexDirectly(uint64_t first, uint64_t last)
{
    regions.assign(size_t(last - first + 1), Region{0, -1, -1});
    regionCount = 0;
    direct = true;
    base = first;
    lastRegion = 0;
}

void ShapeCoreLookup::Table::free()
{
    std::vector<Region>().swap(regions);
    std::vector<Block>().swap(blocks);
    regionCount = 0;
    direct = false;
    base = 0;
    lastRegion = 0;
    pendingPosition = -1;
}

size_t ShapeCoreLookup::Table::hashedSlot(uint64_t region) const
{
    const size_t mask = regions.size() - 1;
    size_t i = slotOf(region, regions.size());
    while (regions[i].id != 0 && regions[i].id != region)
        i = (i + 1) & mask;
    return i;
}

const ShapeCoreLookup::Region* ShapeCoreLookup::Table::find(uint64_t region) const
{
    if (direct) {
        const uint64_t at = region - base;
        if (at >= regions.size() || regions[size_t(at)].id == 0)
            return nullptr;
        return &regions[size_t(at)];
    }
    // the searches of one face mostly stay in one region
    if (region == lastRegion)
        return &regions[lastSlot];
    const size_t i = hashedSlot(region);
    if (regions[i].id == 0)
        return nullptr;
    lastRegion = region;
    lastSlot = i;
    return &regions[i];
}

void ShapeCoreLookup::Table::widen(uint64_t region)
{
    const uint64_t size = regions.size();
    const uint64_t top = base + size - 1;
    // at least twice as wide, towards the new region
    uint64_t first = base;
    uint64_t last = top;
    if (region < base)
        first = std::min(region, base > size ? base - size : 1);
    else
        last = std::max(region, top + size);
    if (last - first + 1 <= 8 * uint64_t(regionCount) + 65536) {
        std::vector<Region> wider(size_t(last - first + 1), Region{0, -1, -1});
        std::copy(regions.begin(), regions.end(), wider.begin() + std::ptrdiff_t(base - first));
        regions.swap(wider);
        base = first;
        return;
    }
    // the regions lie too far apart: a hashed directory takes them
    std::vector<Region> old;
    old.swap(regions);
    size_t hashed = 16;
    while (hashed < 2 * size_t(regionCount + 1))
        hashed *= 2;
    regions.assign(hashed, Region{0, -1, -1});
    direct = false;
    base = 0;
    lastRegion = 0;
    for (const Region& r : old)
        if (r.id != 0)
            regions[hashedSlot(r.id)] = r;
}

ShapeCoreLookup::Region& ShapeCoreLookup::Table::regionFor(uint64_t region)
{
    if (direct) {
        if (region - base >= regions.size())
            widen(region);
    }
    if (direct) {
        Region& r = regions[size_t(region - base)];
        if (r.id == 0) {
            r = Region{region, -1, -1};
            ++regionCount;
        }
        return r;
    }
    if (region == lastRegion)
        return regions[lastSlot];
    if (size_t(regionCount + 1) * 2 > regions.size()) {
        std::vector<Region> old;
        old.swap(regions);
        regions.assign(old.size() * 2, Region{0, -1, -1});
        for (const Region& r : old)
            if (r.id != 0)
                regions[hashedSlot(r.id)] = r;
    }
    const size_t i = hashedSlot(region);
    if (regions[i].id == 0) {
        regions[i] = Region{region, -1, -1};
        ++regionCount;
    }
    lastRegion = region;
    lastSlot = i;
    return regions[i];
}

void ShapeCoreLookup::Table::insert(const Key& key, int32_t position)
{
    Region& region = regionFor(key.region);
    if (region.tail < 0 || blocks[size_t(region.tail)].count == 7) {
        const int32_t fresh = int32_t(blocks.size());
        Block block;
        block.count = 0;
        block.next = -1;
        blocks.push_back(block);
        if (region.tail < 0)
            region.head = fresh;
        else
            blocks[size_t(region.tail)].next = fresh;
        region.tail = fresh;
    }
    Block& tail = blocks[size_t(region.tail)];
    tail.entries[tail.count++] = Entry{key.hash, position};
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

void ShapeCoreLookup::beginAdd(const ShapeCore& mesh)
{
    trusted = false;
    trusted = ready(mesh);
}

bool ShapeCoreLookup::ready(const ShapeCore& mesh)
{
    if (trusted)
        return made;
    if (made) {
        const int32_t e = mesh.edges.count;
        const int32_t f = mesh.faces.count;
        if (mesh.edges.data == stamp.edgeBlock && e == stamp.edgeCount &&
            (e == 0 || mesh.edges[e - 1] == stamp.lastEdge) && mesh.faces.data == stamp.faceBlock &&
            f == stamp.faceCount && (f == 0 || mesh.faces[f - 1] == stamp.lastFace) &&
            (mesh.changeCounter ? *mesh.changeCounter : 0) == stamp.changes)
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
    edgeTable.reset(int32_t(std::min<int64_t>(std::max<int64_t>(mesh.edges.count, 3 * vertexCount), INT32_MAX / 2)));
    // edges are filed under an end: where the vertices' regions lie close
    // together (a region holds about one vertex; the pool may have handed
    // out some of them from other parts of its memory), the directory is
    // indexed by them
    uint64_t first = ~uint64_t(0);
    uint64_t last = 0;
    for (int32_t i = 0; i < mesh.vertices.count; ++i) {
        const uint64_t region = regionOf(mesh.vertices[i]);
        first = std::min(first, region);
        last = std::max(last, region);
    }
    if (first <= last && last - first < 4 * uint64_t(vertexCount) + 65536)
        edgeTable.indexDirectly(first, last);
    for (int32_t i = 0; i < mesh.edges.count; ++i)
        edgeTable.insert(edgeKey(mesh.edges[i]->start, mesh.edges[i]->end), i);
    facesByEdges = facesOnTheirEdges(mesh);
    if (!facesByEdges) {
        faceTable.reset(
            int32_t(std::min<int64_t>(std::max<int64_t>(mesh.faces.count, 2 * vertexCount), INT32_MAX / 2)));
        for (int32_t i = 0; i < mesh.faces.count; ++i)
            faceTable.insert(faceKey(mesh.faces[i]), i);
    }
    made = true;
    stamp = stampOf(mesh);
}

bool ShapeCoreLookup::facesOnTheirEdges(const ShapeCore& mesh)
{
    for (int32_t i = 0; i < mesh.faces.count; ++i) {
        const Face* face = mesh.faces[i];
        const int32_t n = face->corners.count;
        for (int32_t k = 0; k < n; ++k) {
            const Vertex* a = face->corners[k].vertex;
            const Vertex* b = face->corners[(k + 1) % n].vertex;
            const Search found = search(edgeTable, edgeKey(a, b),
                                        [&](int32_t position) { return joins(mesh.edges[position], a, b) ? 1 : 0; });
            if (found.position < 0)
                return false;
            const Array<Face*>& listed = mesh.edges[found.position]->faces;
            if (listed.indexOf(const_cast<Face*>(face)) < 0)
                return false;
        }
    }
    return true;
}

void ShapeCoreLookup::drop()
{
    edgeTable.free();
    faceTable.free();
    made = false;
    facesByEdges = false;
    trusted = false;
    walked = 0;
}

template <class T, class KeyNow, class Matches, class KeyOf>
T* ShapeCoreLookup::find(const ShapeCore& mesh, const Array<T*>& array, Table& table, KeyNow keyNow, Matches matches,
                         KeyOf keyOf)
{
    if (ready(mesh)) {
        const Key key = keyNow();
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
        mesh, mesh.edges, edgeTable, [a, b] { return edgeKey(a, b); }, [a, b](const Edge* e) { return joins(e, a, b); },
        [](const Edge* e) { return edgeKey(e->start, e->end); });
}

Face* ShapeCoreLookup::findFace(const ShapeCore& mesh, const Array<Vertex*>& list, Edge*& firstEdge, bool& firstAbsent)
{
    firstEdge = nullptr;
    firstAbsent = false;
    auto matches = [&list](const Face* f) { return sameCycle(f, list); };
    if (ready(mesh) && !facesByEdges)
        return find(
            mesh, mesh.faces, faceTable, [&list] { return listKey(list); }, matches,
            [](const Face* f) { return faceKey(f); });
    if (made) {
        // a face through the cycle lies on the list of the edge joining its
        // first two vertices, and there is only one: adds never make a
        // second, and the faces there were when the tables were made were
        // looked at
        Edge* first = findEdge(mesh, list[0], list[1]);
        if (made) {
            firstEdge = first;
            firstAbsent = !first;
            Face* found = nullptr;
            bool twice = false;
            for (int32_t i = 0; first && i < first->faces.count; ++i) {
                Face* f = first->faces[i];
                if (f != found && matches(f)) {
                    twice = found != nullptr;
                    found = f;
                }
            }
            if (!twice)
                return found;
        }
    }
    walked += mesh.faces.count;
    for (int32_t i = 0; i < mesh.faces.count; ++i)
        if (matches(mesh.faces[i]))
            return mesh.faces[i];
    return nullptr;
}

void ShapeCoreLookup::edgeAppended(const ShapeCore& mesh)
{
    if (!made)
        return;
    const int32_t last = mesh.edges.count - 1;
    if (edgeTable.pendingPosition == last)
        edgeTable.insert(edgeTable.pendingKey, last);
    else
        edgeTable.insert(edgeKey(mesh.edges[last]->start, mesh.edges[last]->end), last);
    edgeTable.pendingPosition = -1;
    stamp.edgeBlock = mesh.edges.data;
    stamp.edgeCount = mesh.edges.count;
    stamp.lastEdge = mesh.edges[last];
}

void ShapeCoreLookup::faceAppended(const ShapeCore& mesh)
{
    if (!made)
        return;
    const int32_t last = mesh.faces.count - 1;
    if (facesByEdges) {
        // insertFace put the face on the lists of its edges
    } else if (faceTable.pendingPosition == last)
        faceTable.insert(faceTable.pendingKey, last);
    else
        faceTable.insert(faceKey(mesh.faces[last]), last);
    faceTable.pendingPosition = -1;
    stamp.faceBlock = mesh.faces.data;
    stamp.faceCount = mesh.faces.count;
    stamp.lastFace = mesh.faces[last];
}
