// Edges for meshes whose faces are bare vertex loops (builders, importers).
//
//   faces:  A-B-C-D  and  B-E-F-C        edges: one per vertex pair that
//   (corners without edges)                follows in some loop; B-C lists
//                                          both faces, the others one each
//
// Each vertex keeps a bucket of the edges filed at it (an edge is filed at
// its first vertex only), so finding the edge of a vertex pair looks at two
// small buckets instead of the whole edge array.

#include <utility>
#include <vector>

#include "core/ElementFlags.h"
#include "mesh/InnerShape.h"
#include "mesh/edit/EditContract.h"

namespace {

struct BucketEntry {
    int32_t other;
    int32_t edge; // into the mesh's edges
};

// The buckets of all vertices in one block: a vertex's bucket has room for
// one edge per corner at it, as only a corner files an edge.
struct Buckets {
    std::vector<int32_t> start;  // per vertex, into entries; one more at the end
    std::vector<int32_t> filled; // per vertex
    std::vector<BucketEntry> entries;

    // The index of the edge from at to other filed at at, or -1.
    int32_t find(int32_t at, int32_t other) const
    {
        const BucketEntry* first = entries.data() + start[size_t(at)];
        const BucketEntry* last = first + filled[size_t(at)];
        for (const BucketEntry* entry = first; entry != last; ++entry) {
            if (entry->other == other)
                return entry->edge;
        }
        return -1;
    }
    void file(int32_t at, int32_t other, int32_t edge)
    {
        entries[size_t(start[size_t(at)] + filled[size_t(at)]++)] = {other, edge};
    }
};

// A loop that would give an edge from a vertex to itself, or that names a
// vertex outside the mesh (mark -1), cannot be linked.
bool loopIsLinkable(const Face* loop)
{
    const int32_t n = loop->corners.count;
    if (n < 3)
        return false;
    for (int32_t j = 0; j < n; ++j) {
        const Vertex* v = loop->corners[j].vertex;
        const Vertex* w = loop->corners[(j + 1) % n].vertex;
        if (!v || v->mark < 0 || v == w)
            return false;
    }
    return true;
}

bool faceIsLinkable(Face* face)
{
    for (int i = 0; i < loopCount(face); ++i) {
        if (!loopIsLinkable(loopAt(face, i)))
            return false;
    }
    return true;
}

} // namespace

void InnerShape::buildEdgesFromFaces()
{
    ++revision;
    if (faces.count == 0)
        return;

    // bucket index: the vertex's array position; -1 on corner vertices that
    // are not in the vertex array
    for (int32_t f = 0; f < faces.count; ++f) {
        for (int i = 0; i < loopCount(faces[f]); ++i) {
            const Face* loop = loopAt(faces[f], i);
            for (int32_t j = 0; j < loop->corners.count; ++j) {
                if (loop->corners[j].vertex)
                    loop->corners[j].vertex->mark = -1;
            }
        }
    }
    for (int32_t i = 0; i < vertices.count; ++i)
        vertices[i]->mark = i;

    // faces that cannot be linked (fewer than 3 corners, a corner repeating
    // its neighbour's vertex, a vertex outside the mesh) leave the mesh
    int32_t kept = 0;
    for (int32_t f = 0; f < faces.count; ++f) {
        Face* face = faces[f];
        if (faceIsLinkable(face))
            faces[kept++] = face;
        else
            face->release();
    }
    faces.count = kept;
    if (faces.count == 0)
        return;

    // keep the edges that no face loop uses (free edges); the others are
    // made again below
    for (int32_t i = 0; i < edges.count; ++i)
        edges[i]->mark = 1;
    for (int32_t f = 0; f < faces.count; ++f) {
        for (int i = 0; i < loopCount(faces[f]); ++i) {
            const Face* loop = loopAt(faces[f], i);
            for (int32_t j = 0; j < loop->corners.count; ++j) {
                if (loop->corners[j].edge)
                    loop->corners[j].edge->mark = 0;
            }
        }
    }
    Array<Edge*> old = edges;
    edges.clear();
    for (int32_t i = 0; i < old.count; ++i) {
        Edge* e = old[i];
        if (e->mark != 1)
            continue;
        // no face in the mesh uses a kept edge: whatever it listed is stale
        e->faces.clear();
        e->flags = uint16_t(e->flags | ElementFlags::Border);
        e->mark = 2;
        edges.append(e);
    }

    // one edge per vertex pair; hole corners list the face that owns the hole
    Buckets buckets;
    buckets.start.assign(size_t(vertices.count) + 1, 0);
    buckets.filled.assign(size_t(vertices.count), 0);
    for (int32_t f = 0; f < faces.count; ++f) {
        for (int i = 0; i < loopCount(faces[f]); ++i) {
            const Face* loop = loopAt(faces[f], i);
            for (int32_t j = 0; j < loop->corners.count; ++j)
                ++buckets.start[size_t(loop->corners[j].vertex->mark) + 1];
        }
    }
    for (size_t v = 1; v < buckets.start.size(); ++v)
        buckets.start[v] += buckets.start[v - 1];
    buckets.entries.resize(size_t(buckets.start.back()));
    for (int32_t f = 0; f < faces.count; ++f) {
        Face* face = faces[f];
        for (int i = 0; i < loopCount(face); ++i) {
            Face* loop = loopAt(face, i);
            const int32_t n = loop->corners.count;
            for (int32_t j = 0; j < n; ++j) {
                FaceCorner& corner = loop->corners[j];
                Vertex* v = corner.vertex;
                Vertex* w = loop->corners[(j + 1) % n].vertex;
                int32_t found = buckets.find(v->mark, w->mark);
                if (found < 0)
                    found = buckets.find(w->mark, v->mark);
                Edge* e;
                if (found >= 0) {
                    e = edges[found];
                    e->flags = uint16_t(e->flags & ~ElementFlags::Border);
                } else {
                    e = newEditEdge(v, w);
                    buckets.file(v->mark, w->mark, edges.count);
                    edges.append(e);
                    e->flags = uint16_t(e->flags | ElementFlags::Border);
                }
                e->addFace(face);
                corner.edge = e;
            }
        }
    }

    // the edges made again are no longer referred to
    for (int32_t i = 0; i < old.count; ++i) {
        if (old[i]->mark == 0) {
            old[i]->mark = 2; // listed twice: released once
            old[i]->release();
        }
    }

    numberElements();
}
