// ShapeCore::rebuildTopology: edges brought back into agreement with the
// face corners.

#include <new>
#include <vector>

#include "core/ObjectPool.h"
#include "mesh/ShapeCore.h"

namespace {

// For every vertex (by its position, held in its mark during the rebuild)
// the neighbours met so far and, in step, the one edge that stands for each
// pair.
class PairTable {
public:
    explicit PairTable(const Array<Vertex*>& vertices) : vertices_(vertices), rows_(size_t(vertices.count)) {}

    // The edge recorded for the pair (a, b) in either order, or null.
    Edge* find(Vertex* a, Vertex* b)
    {
        Row* row = rowOf(a);
        if (!row || !rowOf(b))
            return nullptr;
        for (int32_t i = 0; i < row->neighbours.count; ++i) {
            if (row->neighbours[i] == b)
                return row->edges[i];
        }
        return nullptr;
    }

    void record(Vertex* a, Vertex* b, Edge* e)
    {
        Row* rowA = rowOf(a);
        Row* rowB = rowOf(b);
        if (!rowA || !rowB)
            return;
        rowA->neighbours.append(b);
        rowA->edges.append(e);
        rowB->neighbours.append(a);
        rowB->edges.append(e);
    }

private:
    struct Row {
        Array<Vertex*> neighbours;
        Array<Edge*> edges;
    };

    // A vertex that is not in the mesh has no row.
    Row* rowOf(Vertex* v)
    {
        if (!v || v->mark < 0 || v->mark >= vertices_.count || vertices_[v->mark] != v)
            return nullptr;
        return &rows_[size_t(v->mark)];
    }

    const Array<Vertex*>& vertices_;
    std::vector<Row> rows_;
};

} // namespace

void ShapeCore::rebuildTopology(bool releaseUnused)
{
    dropLookupTables();
    for (int32_t i = 0; i < vertices.count; ++i)
        vertices[i]->mark = i;
    PairTable pairs(vertices);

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

    // one edge per pair of vertices: the first in array order stays
    Array<Edge*> kept;
    Array<Edge*> discarded;
    for (int32_t i = 0; i < edges.count; ++i) {
        Edge* e = edges[i];
        e->faces.clear();
        Edge* recorded = pairs.find(e->start, e->end);
        if (recorded) {
            if (recorded != e)
                discarded.append(e);
            continue;
        }
        pairs.record(e->start, e->end, e);
        kept.append(e);
    }
    edges = kept;

    // point every corner at its pair's edge and refill the face lists
    for (int32_t f = 0; f < faces.count; ++f) {
        Face* face = faces[f];
        for (int32_t h = -1; h < face->holes.count; ++h) {
            Array<FaceCorner>& corners = (h < 0) ? face->corners : face->holes[h].corners;
            for (int32_t i = 0; i < corners.count; ++i) {
                Edge* e = corners[i].edge;
                Edge* recorded = pairs.find(e->start, e->end);
                if (recorded) {
                    recorded->addFace(face);
                    if (recorded != e) {
                        corners[i].edge = recorded;
                        discarded.append(e);
                    }
                    continue;
                }
                e->faces.clear();
                edges.append(e);
                e->addFace(face);
                pairs.record(e->start, e->end, e);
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
