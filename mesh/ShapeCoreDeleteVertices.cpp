// Vertex and face deletion. Deleting faces drops the edges and vertices that
// no longer border a remaining face. Deleting vertices dissolves a vertex
// between exactly two edges and hands the edges of any other vertex to the
// edge deletion, so the faces around it merge into one:
//
//   dissolve:  a---v---b   ->   a-------b
//
// Removed elements only leave the arrays; nothing is released.

#include "mesh/ShapeCore.h"

#include <initializer_list>
#include <utility>
#include <vector>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"

namespace {

// The contour of f holding v (outer first, then the holes in order) and the
// position of v's first corner in it; null when f does not hold v.
Face* contourHolding(Face* f, const Vertex* v, int& position)
{
    auto find = [v](const Face& c) {
        for (int k = 0; k < c.corners.count; ++k)
            if (c.corners.data[k].vertex == v)
                return k;
        return -1;
    };
    position = find(*f);
    if (position >= 0)
        return f;
    for (int h = 0; h < f->holes.count; ++h) {
        position = find(f->holes.data[h]);
        if (position >= 0)
            return &f->holes.data[h];
    }
    return nullptr;
}

// Takes v's corner out of every face of e and lets e join v's neighbours;
// a face that holds v only through e2 (the tip of a spike along e2) loses
// its corner too. The faces it changes get mark 1.
void dissolveVertex(Vertex* v, Edge* e, Edge* e2)
{
    const bool hadFaces = e->faces.count > 0;
    for (const Edge* along : {e, e2})
        for (int i = 0; i < along->faces.count; ++i) {
            Face* face = along->faces.data[i];
            int b = -1;
            Face* contour = contourHolding(face, v, b);
            if (!contour)
                continue;
            face->mark = 1;
            Array<FaceCorner>& corners = contour->corners;
            const int m = corners.count;
            const int p = (b - 1 + m) % m;
            const int x = (b + 1) % m;
            if (along == e) {
                e->start = corners.data[p].vertex;
                e->end = corners.data[x].vertex;
            }
            if (corners.data[b].edge == e)
                corners.data[p].edge = e;
            // when both neighbours are one vertex (the loop ran out to v and
            // back, or around v and a dissolved neighbour), the corner before
            // v would run from that vertex to itself, and goes as well
            const int alsoGone = corners.data[p].vertex == corners.data[x].vertex ? p : b;
            int kept = 0;
            for (int j = 0; j < m; ++j)
                if (j != b && j != alsoGone)
                    corners.data[kept++] = corners.data[j];
            corners.count = kept;
        }
    if (!hadFaces) {
        Vertex* other = e2->start != v ? e2->start : (e2->end != v ? e2->end : nullptr);
        if (other) {
            if (e->start == v)
                e->start = other;
            if (e->end == v)
                e->end = other;
        }
    }
}

} // namespace

void ShapeCore::deleteFaces(const Array<Face*>& input)
{
    Array<Face*> list(input);

    // edges without faces before anything changes
    Array<Edge*> wire;
    for (int i = 0; i < edges.count; ++i)
        if (edges.data[i]->faces.count == 0)
            wire.append(edges.data[i]);

    for (int i = 0; i < faces.count; ++i)
        faces.data[i]->mark = -1;
    for (int i = 0; i < list.count; ++i)
        list.data[i]->mark = 1;
    Array<Face*> keptFaces;
    for (int i = 0; i < faces.count; ++i)
        if (faces.data[i]->mark < 0)
            keptFaces.append(faces.data[i]);
    faces = keptFaces;

    for (int i = 0; i < edges.count; ++i)
        edges.data[i]->mark = -1;
    for (int i = 0; i < wire.count; ++i)
        wire.data[i]->mark = 1;
    Array<Edge*> keptEdges;
    for (int i = 0; i < edges.count; ++i) {
        Edge* e = edges.data[i];
        // the remaining faces move up in place, in their order
        int remaining = 0;
        for (int j = 0; j < e->faces.count; ++j)
            if (e->faces.data[j]->mark < 0)
                e->faces.data[remaining++] = e->faces.data[j];
        if (remaining != e->faces.count) {
            e->faces.count = remaining;
            // left on the border of the hole
            if (e->faces.count == 1)
                e->flags = uint16_t(e->flags | ElementFlags::Border);
        }
        if (e->faces.count > 0 || e->mark > 0)
            keptEdges.append(e);
    }
    edges = keptEdges;

    keepVerticesOnEdges(Array<Vertex*>());
}

void ShapeCore::keepVerticesOnEdges(const Array<Vertex*>& alsoKeep)
{
    for (int i = 0; i < vertices.count; ++i)
        vertices.data[i]->mark = 0;
    for (int i = 0; i < alsoKeep.count; ++i)
        alsoKeep.data[i]->mark = 1;
    for (int i = 0; i < edges.count; ++i) {
        edges.data[i]->start->mark = 1;
        edges.data[i]->end->mark = 1;
    }
    Array<Vertex*> kept;
    for (int i = 0; i < vertices.count; ++i)
        if (vertices.data[i]->mark == 1)
            kept.append(vertices.data[i]);
    vertices = kept;
}

void ShapeCore::deleteVertices(const Array<Vertex*>& input)
{
    Array<Vertex*> list(input);

    // phase 1: isolated vertices, dangling wire ends and dissolves
    for (int i = 0; i < faces.count; ++i)
        faces.data[i]->mark = 0;
    for (int i = 0; i < list.count; ++i) {
        Vertex* v = list.data[i];
        Array<Edge*> around;
        for (int j = 0; j < edges.count; ++j)
            if (edges.data[j]->start == v || edges.data[j]->end == v)
                around.append(edges.data[j]);
        if (around.count == 0) {
            vertices.removeValue(v);
        } else if (around.count == 1) {
            if (around.data[0]->faces.count == 0) {
                edges.removeValue(around.data[0]);
                vertices.removeValue(v);
            }
        } else if (around.count == 2) {
            // a wire edge stays and reaches v's other neighbour
            Edge* kept = around.data[0];
            Edge* gone = around.data[1];
            if (kept->faces.count > 0 && gone->faces.count == 0)
                std::swap(kept, gone);
            dissolveVertex(v, kept, gone);
            vertices.removeValue(v);
            edges.removeValue(gone);
        }
    }

    // phase 2: faces reduced to two corners or fewer; holes so reduced close,
    // and the edges and vertices only they held go with them
    Array<Face*> keptFaces;
    for (int i = 0; i < faces.count; ++i)
        if (faces.data[i]->corners.count > 2)
            keptFaces.append(faces.data[i]);
    if (keptFaces.count != faces.count)
        faces = keptFaces;
    Array<Edge*> emptied;
    for (int i = 0; i < faces.count; ++i) {
        Face* f = faces.data[i];
        Array<Face> keptHoles;
        for (int h = 0; h < f->holes.count; ++h) {
            const Face& hole = f->holes.data[h];
            if (hole.corners.count > 2) {
                keptHoles.append(hole);
                continue;
            }
            for (int c = 0; c < hole.corners.count; ++c)
                if (Edge* e = hole.corners.data[c].edge) {
                    e->faces.removeValue(f);
                    if (e->faces.count == 0)
                        emptied.appendUnique(e);
                }
        }
        if (keptHoles.count != f->holes.count)
            f->holes = keptHoles;
    }
    if (emptied.count > 0) {
        for (int i = 0; i < emptied.count; ++i)
            edges.removeValue(emptied.data[i]);
        for (int i = 0; i < emptied.count; ++i) {
            emptied.data[i]->start->mark = 0;
            emptied.data[i]->end->mark = 0;
        }
        for (int i = 0; i < edges.count; ++i) {
            edges.data[i]->start->mark = 1;
            edges.data[i]->end->mark = 1;
        }
        for (int i = 0; i < emptied.count; ++i)
            for (Vertex* v : {emptied.data[i]->start, emptied.data[i]->end})
                if (v->mark == 0) {
                    vertices.removeValue(v);
                    v->mark = 1;
                }
    }

    // phase 3: merge the edges that now join the same vertices; dissolving
    // both vertices beside a third that had only two neighbours leaves an
    // edge from that third vertex to itself, and no face on it
    rebuildTopology(false);
    for (int i = 0; i < edges.count;) {
        if (edges.data[i]->start == edges.data[i]->end)
            edges.removeValue(edges.data[i]);
        else
            ++i;
    }

    // phase 4: the listed vertices still here lose their edges, and so does
    // every edge that a dissolve left twice in one face (a loop running out
    // along it and back, or along it in two places): edge deletion cuts it
    // out of the face
    for (int i = 0; i < vertices.count; ++i)
        vertices.data[i]->mark = 0;
    for (int i = 0; i < list.count; ++i)
        list.data[i]->mark = 1;
    Array<Vertex*> remaining;
    for (int i = 0; i < vertices.count; ++i)
        if (vertices.data[i]->mark == 1)
            remaining.append(vertices.data[i]);
    for (int i = 0; i < remaining.count; ++i)
        remaining.data[i]->mark = 2 + i;
    std::vector<Array<Edge*>> edgesOf(static_cast<size_t>(remaining.count));
    for (int j = 0; j < edges.count; ++j) {
        Edge* e = edges.data[j];
        if (e->start->mark >= 2)
            edgesOf[static_cast<size_t>(e->start->mark - 2)].append(e);
        if (e->end->mark >= 2 && e->end != e->start)
            edgesOf[static_cast<size_t>(e->end->mark - 2)].append(e);
    }
    Array<Edge*> toDelete;
    for (int i = 0; i < remaining.count; ++i) {
        const Array<Edge*>& own = edgesOf[static_cast<size_t>(i)];
        if (own.count == 0 || own.count == 2)
            continue;
        for (int j = 0; j < own.count; ++j)
            toDelete.appendUnique(own.data[j]);
    }
    for (int j = 0; j < edges.count; ++j) {
        const Array<Face*>& around = edges.data[j]->faces;
        for (int a = 0; a < around.count; ++a)
            for (int b = a + 1; b < around.count; ++b)
                if (around.data[a] == around.data[b] && around.data[a]->mark == 1)
                    toDelete.appendUnique(edges.data[j]);
    }
    if (toDelete.count > 0)
        deleteEdges(toDelete);
}
