// ShapeCore::rebuildTopology: edges brought back into agreement with the
// face corners.

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "core/LargeBlocks.h"
#include "core/ObjectPool.h"
#include "mesh/ShapeCore.h"

namespace {

// Vertex positions are held in the marks during the rebuild; a pair key is
// (lower << 32) | upper.
constexpr uint64_t kNoPair = ~uint64_t(0);

bool inMesh(const Array<Vertex*>& vertices, const Vertex* v)
{
    return v && v->mark >= 0 && v->mark < vertices.count && vertices[v->mark] == v;
}

// The pair key of a and b, or kNoPair for a vertex that is not in the mesh.
uint64_t pairKey(const Array<Vertex*>& vertices, const Vertex* a, const Vertex* b)
{
    if (!inMesh(vertices, a) || !inMesh(vertices, b))
        return kNoPair;
    const uint64_t i = uint32_t(a->mark);
    const uint64_t j = uint32_t(b->mark);
    return i < j ? (i << 32) | j : (j << 32) | i;
}

// The edges of the array filed under the lower vertex of their pair, each
// bucket in array order (or, when long, sorted by upper vertex and then
// position): the first edge of a bucket with a given upper vertex is the
// pair's first edge in the array, the one that stays. A count per vertex and
// one pass to fill the buckets, where a hash table over all pairs missed the
// cache on every edge of a large mesh.
class PairIndex
{
public:
    PairIndex(const Array<Vertex*>& vertices, const Array<Edge*>& edges)
        : origin_(edges.data, edges.data + edges.count), first_(size_t(vertices.count) + 1, 0)
    {
        const int32_t m = edges.count;
        keys_.reserve(size_t(m));
        for (int32_t i = 0; i < m; ++i) {
            const Edge* e = edges.data[i];
            const uint64_t key = pairKey(vertices, e->start, e->end);
            keys_.push_back(key);
            if (key != kNoPair)
                ++first_[size_t(key >> 32)];
        }
        // bucket ends, then filled from the back so that each keeps array
        // order and its end moves down to its start
        int32_t total = 0;
        for (int32_t& f : first_) {
            total += f;
            f = total;
        }
        filed_.resize(size_t(total));
        for (int32_t i = m - 1; i >= 0; --i) {
            const uint64_t key = keys_[size_t(i)];
            if (key != kNoPair)
                filed_[size_t(--first_[size_t(key >> 32)])] = Filed{int32_t(uint32_t(key)), i};
        }
        first_.back() = total;
        for (size_t b = 0; b + 1 < first_.size(); ++b)
            if (first_[b + 1] - first_[b] > kLinear)
                std::sort(filed_.begin() + first_[b], filed_.begin() + first_[b + 1]);
    }

    // The edge at position i of the array as it was, and the position of the
    // first edge of its pair (i itself for the first), or -1 for an edge
    // with an end outside the mesh.
    Edge* original(int32_t i) const { return origin_[size_t(i)]; }
    int32_t firstOfPair(int32_t i) const
    {
        const uint64_t key = keys_[size_t(i)];
        return key == kNoPair ? -1 : firstAt(key);
    }

    // The first edge of the array joining a and b in either order, or null.
    Edge* find(const Array<Vertex*>& vertices, const Vertex* a, const Vertex* b) const
    {
        const uint64_t key = pairKey(vertices, a, b);
        if (key == kNoPair)
            return nullptr;
        const int32_t at = firstAt(key);
        return at >= 0 ? origin_[size_t(at)] : nullptr;
    }

private:
    struct Filed {
        int32_t upper;
        int32_t at;
        bool operator<(const Filed& o) const { return upper != o.upper ? upper < o.upper : at < o.at; }
    };
    // longer buckets are sorted and searched by halves
    static constexpr int32_t kLinear = 32;

    int32_t firstAt(uint64_t key) const
    {
        const size_t lower = size_t(key >> 32);
        const int32_t upper = int32_t(uint32_t(key));
        const auto begin = filed_.begin() + first_[lower];
        const auto end = filed_.begin() + first_[lower + 1];
        if (end - begin > kLinear) {
            const auto it = std::lower_bound(begin, end, Filed{upper, -1});
            return it != end && it->upper == upper ? it->at : -1;
        }
        for (auto it = begin; it != end; ++it)
            if (it->upper == upper)
                return it->at;
        return -1;
    }

    LargeVector<Edge*> origin_;
    LargeVector<uint64_t> keys_;
    LargeVector<int32_t> first_;
    LargeVector<Filed> filed_;
};

// Pairs given an edge during the rebuild, after the index was made: corners
// on edges outside the array, which are rare.
class LatePairs
{
public:
    explicit LatePairs(const Array<Vertex*>& vertices) : vertices_(vertices) {}

    Edge* find(const Vertex* a, const Vertex* b) const
    {
        if (count_ == 0)
            return nullptr;
        const uint64_t key = pairKey(vertices_, a, b);
        if (key == kNoPair)
            return nullptr;
        const size_t mask = slots_.size() - 1;
        for (size_t i = slotOf(key, mask);; i = (i + 1) & mask) {
            if (slots_[i].key == key)
                return slots_[i].edge;
            if (slots_[i].key == kNoPair)
                return nullptr;
        }
    }

    // Records e for a pair that has no edge yet; false (nothing recorded) for
    // a vertex that is not in the mesh.
    bool record(const Vertex* a, const Vertex* b, Edge* e)
    {
        const uint64_t key = pairKey(vertices_, a, b);
        if (key == kNoPair)
            return false;
        if (2 * (count_ + 1) > slots_.size())
            grow();
        const size_t mask = slots_.size() - 1;
        size_t i = slotOf(key, mask);
        while (slots_[i].key != kNoPair)
            i = (i + 1) & mask;
        slots_[i] = Slot{key, e};
        ++count_;
        return true;
    }

private:
    struct Slot {
        uint64_t key;
        Edge* edge;
    };

    static size_t slotOf(uint64_t key, size_t mask)
    {
        key ^= key >> 29;
        key *= 0xbf58476d1ce4e5b9ULL;
        key ^= key >> 32;
        return size_t(key) & mask;
    }
    void grow()
    {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(std::max<size_t>(64, old.size() * 2), Slot{kNoPair, nullptr});
        const size_t mask = slots_.size() - 1;
        for (const Slot& s : old) {
            if (s.key == kNoPair)
                continue;
            size_t i = slotOf(s.key, mask);
            while (slots_[i].key != kNoPair)
                i = (i + 1) & mask;
            slots_[i] = s;
        }
    }

    const Array<Vertex*>& vertices_;
    std::vector<Slot> slots_;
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

    PairIndex pairs(vertices, edges);
    LatePairs late(vertices);

    // one edge per pair of vertices: the first in array order stays, and the
    // array keeps those in order (compacted in place). An edge recorded for
    // its pair holds its new place as index until the numbering at the end
    // (any other edge holds -1), so that a corner on it needs no look-up.
    int32_t kept = 0;
    Array<Edge*> discarded;
    // (face lists are emptied keeping their blocks, which they refill)
    const int32_t count = edges.count;
    for (int32_t i = 0; i < count; ++i) {
        Edge* e = pairs.original(i);
        e->faces.count = 0;
        const int32_t first = pairs.firstOfPair(i);
        if (first >= 0 && first != i) {
            if (pairs.original(first) != e)
                discarded.append(e);
            continue;
        }
        e->index = first == i ? kept : -1;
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
                Edge* recorded = pairs.find(vertices, e->start, e->end);
                if (!recorded)
                    recorded = late.find(e->start, e->end);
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
                e->index = late.record(e->start, e->end, e) ? edges.count - 1 : -1;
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

void ShapeCore::appendEndsOfEdgesToJoin(Array<Vertex*>& out) const
{
    struct Ends {
        uintptr_t low = 0; // 0: an empty slot
        uintptr_t high = 0;
        const Edge* edge = nullptr;
        bool samePair(const Ends& o) const { return low == o.low && high == o.high; }
    };
    auto endsOf = [](const Edge* e) {
        const uintptr_t a = reinterpret_cast<uintptr_t>(e->start);
        const uintptr_t b = reinterpret_cast<uintptr_t>(e->end);
        return Ends{std::min(a, b), std::max(a, b), e};
    };
    auto append = [&out](const Edge* e) {
        out.append(e->start);
        out.append(e->end);
    };
    // the pairs of the open edges (at most one face)
    std::vector<Ends> open;
    for (int32_t i = 0; i < edges.count; ++i)
        if (edges[i]->faces.count <= 1)
            open.push_back(endsOf(edges[i]));
    if (open.empty())
        return;
    // hashed: an open twin is met as they go in
    std::vector<Ends> slots(size_t(4) << (31 - __builtin_clz(uint32_t(open.size()))));
    const size_t mask = slots.size() - 1;
    auto slotOf = [&slots, mask](const Ends& ends) -> Ends& {
        size_t i = size_t((ends.low ^ (ends.high * 0x9e3779b97f4a7c15ULL)) * 0xbf58476d1ce4e5b9ULL >> 40) & mask;
        while (slots[i].low != 0 && !slots[i].samePair(ends))
            i = (i + 1) & mask;
        return slots[i];
    };
    for (const Ends& ends : open) {
        Ends& slot = slotOf(ends);
        if (slot.low != 0 && slot.edge != ends.edge)
            append(ends.edge);
        slot = ends;
    }
    // an edge of two faces or more on the pair of an open one
    for (int32_t i = 0; i < edges.count; ++i)
        if (edges[i]->faces.count > 1 && slotOf(endsOf(edges[i])).low != 0)
            append(edges[i]);
}
