// ShapeCore::rebuildTopology: edges brought back into agreement with the
// face corners.

#include <cstdint>
#include <new>

#include "core/LargeBlocks.h"
#include "core/ObjectPool.h"
#include "mesh/ShapeCore.h"

namespace {

// The one edge that stands for each pair of vertices met so far, under the
// pair's positions (held in the vertices' marks during the rebuild): an
// open-addressing table in one block, so that a large mesh's rebuild makes
// no allocation per vertex, and a kept one at that, so that the rebuild
// after every edit of a large mesh does not fault its pages in again.
class PairTable
{
public:
    PairTable(const Array<Vertex*>& vertices, int32_t expected) : vertices_(vertices)
    {
        size_t size = 64;
        while (size < 2 * size_t(expected))
            size *= 2;
        slots_.assign(size, Slot{kEmpty, nullptr});
    }

    // The edge recorded for the pair (a, b) in either order, or null.
    Edge* find(const Vertex* a, const Vertex* b) const
    {
        uint64_t key;
        if (!keyOf(a, b, key))
            return nullptr;
        const size_t mask = slots_.size() - 1;
        for (size_t i = slotOf(key, mask);; i = (i + 1) & mask) {
            if (slots_[i].key == key)
                return slots_[i].edge;
            if (slots_[i].key == kEmpty)
                return nullptr;
        }
    }

    // Records e for a pair that has no edge yet; false (nothing recorded) for
    // a vertex that is not in the mesh.
    bool record(const Vertex* a, const Vertex* b, Edge* e)
    {
        uint64_t key;
        if (!keyOf(a, b, key))
            return false;
        if (2 * (count_ + 1) > slots_.size())
            grow();
        const size_t mask = slots_.size() - 1;
        size_t i = slotOf(key, mask);
        while (slots_[i].key != kEmpty)
            i = (i + 1) & mask;
        slots_[i] = Slot{key, e};
        ++count_;
        return true;
    }

    // find, then record e when the pair has no edge yet, in one probe: the
    // edge found (null when e was recorded or a vertex is not in the mesh);
    // recorded tells whether e was.
    Edge* findOrRecord(Edge* e, bool& recorded)
    {
        recorded = false;
        uint64_t key;
        if (!keyOf(e->start, e->end, key))
            return nullptr;
        if (2 * (count_ + 1) > slots_.size())
            grow();
        const size_t mask = slots_.size() - 1;
        size_t i = slotOf(key, mask);
        for (; slots_[i].key != kEmpty; i = (i + 1) & mask)
            if (slots_[i].key == key)
                return slots_[i].edge;
        slots_[i] = Slot{key, e};
        ++count_;
        recorded = true;
        return nullptr;
    }

private:
    struct Slot {
        uint64_t key;
        Edge* edge;
    };
    static constexpr uint64_t kEmpty = ~uint64_t(0);

    bool keyOf(const Vertex* a, const Vertex* b, uint64_t& key) const
    {
        if (!inMesh(a) || !inMesh(b))
            return false;
        const uint64_t i = uint32_t(a->mark);
        const uint64_t j = uint32_t(b->mark);
        key = i < j ? (i << 32) | j : (j << 32) | i;
        return true;
    }
    bool inMesh(const Vertex* v) const
    {
        return v && v->mark >= 0 && v->mark < vertices_.count && vertices_[v->mark] == v;
    }
    static size_t slotOf(uint64_t key, size_t mask)
    {
        key ^= key >> 29;
        key *= 0xbf58476d1ce4e5b9ULL;
        key ^= key >> 32;
        return size_t(key) & mask;
    }
    void grow()
    {
        LargeVector<Slot> old;
        old.swap(slots_);
        slots_.assign(old.size() * 2, Slot{kEmpty, nullptr});
        const size_t mask = slots_.size() - 1;
        for (const Slot& s : old) {
            if (s.key == kEmpty)
                continue;
            size_t i = slotOf(s.key, mask);
            while (slots_[i].key != kEmpty)
                i = (i + 1) & mask;
            slots_[i] = s;
        }
    }

    const Array<Vertex*>& vertices_;
    LargeVector<Slot> slots_;
    size_t count_ = 0;
};

} // namespace

void ShapeCore::rebuildTopology(bool releaseUnused)
{
    dropLookupTables();
    for (int32_t i = 0; i < vertices.count; ++i)
        vertices[i]->mark = i;

    // every corner without an edge gets a new one to the next corner
    for (int32_t f = 0; f < faces.count; ++f) {
        Face* face = faces[f];
        for (int32_t h = -1; h < face->holes.count; ++h) {
            Array<FaceCorner>& corners = (h < 0) ? face->corners : face->holes[h].corners;
            const int32_t n = corners.count;
            for (int32_t i = 0; i < n; ++i) {
                if (corners[i].edge)
                    continue;
                Edge* e = new (ObjectPool<Edge>::allocate()) Edge(corners[i].vertex, corners[(i + 1) % n].vertex);
                edges.append(e);
                corners[i].edge = e;
            }
        }
    }

    // (a pair per edge at most: corners on edges outside the array are rare
    // and grow the table)
    PairTable pairs(vertices, edges.count);

    // one edge per pair of vertices: the first in array order stays, and the
    // array keeps those in order (compacted in place). An edge recorded for
    // its pair holds its new place as index until the numbering at the end
    // (any other edge holds -1), so that a corner on it needs no look-up.
    int32_t kept = 0;
    Array<Edge*> discarded;
    // (face lists are emptied keeping their blocks, which they refill)
    for (int32_t i = 0; i < edges.count; ++i) {
        Edge* e = edges[i];
        e->faces.count = 0;
        bool recordedNow = false;
        Edge* recorded = pairs.findOrRecord(e, recordedNow);
        if (recorded) {
            if (recorded != e)
                discarded.append(e);
            continue;
        }
        e->index = recordedNow ? kept : -1;
        edges.data[kept++] = e;
    }
    edges.count = kept;
    auto recordedAtIndex = [this](const Edge* e) {
        return e->index >= 0 && e->index < edges.count && edges.data[e->index] == e;
    };

    // point every corner at its pair's edge and refill the face lists
    for (int32_t f = 0; f < faces.count; ++f) {
        Face* face = faces[f];
        for (int32_t h = -1; h < face->holes.count; ++h) {
            Array<FaceCorner>& corners = (h < 0) ? face->corners : face->holes[h].corners;
            for (int32_t i = 0; i < corners.count; ++i) {
                Edge* e = corners[i].edge;
                if (recordedAtIndex(e)) {
                    e->addFace(face);
                    continue;
                }
                Edge* recorded = pairs.find(e->start, e->end);
                if (recorded) {
                    recorded->addFace(face);
                    if (recorded != e) {
                        corners[i].edge = recorded;
                        discarded.append(e);
                    }
                    continue;
                }
                e->faces.count = 0;
                edges.append(e);
                e->addFace(face);
                e->index = pairs.record(e->start, e->end, e) ? edges.count - 1 : -1;
            }
        }
    }

    // border edges
    for (int32_t i = 0; i < edges.count; ++i) {
        if (edges[i]->faces.count <= 1)
            edges[i]->flags |= ElementFlags::Border;
    }

    // each discarded edge once
    for (int32_t i = 0; i < discarded.count; ++i)
        discarded[i]->mark = 0;
    Array<Edge*> distinct;
    for (int32_t i = 0; i < discarded.count; ++i) {
        if (discarded[i]->mark == 0) {
            discarded[i]->mark = 1;
            distinct.append(discarded[i]);
        }
    }
    if (releaseUnused) {
        for (int32_t i = 0; i < distinct.count; ++i)
            distinct[i]->release();
    }

    numberElements();
}
