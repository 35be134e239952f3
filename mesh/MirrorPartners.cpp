// InnerShape mirror partner lists: faces and edges with their partners, and
// the faces around listed vertices.

#include "mesh/MirrorPartners.h"

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"

namespace {

// Appends the partner of every entry present on entry, then drops repeats
// (first occurrences stay in order) and trims the storage to the count.
template <class T>
void addPartners(Array<T*>& list)
{
    const int32_t listed = list.count;
    for (int32_t i = 0; i < listed; ++i) {
        if (list[i]->mirror)
            list.append(list[i]->mirror);
    }

    // drop repeats
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->mark = 0;
    Array<T*> kept;
    for (int32_t i = 0; i < list.count; ++i) {
        if (list[i]->mark == 0) {
            kept.append(list[i]);
            list[i]->mark = 1;
        }
    }
    list = kept; // an exact copy: capacity equals count, no storage when empty
}

bool joins(const Edge* e, const Vertex* a, const Vertex* b)
{
    return (e->start == a && e->end == b) || (e->start == b && e->end == a);
}

} // namespace

void addMirrorVertices(Array<Vertex*>& list) { addPartners(list); }

void markPairNumbers(Array<Vertex*>& vertices)
{
    for (int32_t i = 0; i < vertices.count; ++i) {
        Vertex* v = vertices[i];
        v->mark = i;
        if (v->mirror)
            v->mirror->mark = i;
        v->key = -1;
    }
}

void InnerShape::addMirrorFaces(Array<Face*>& list) { addPartners(list); }

void InnerShape::addMirrorEdges(Array<Edge*>& list)
{
    markPairNumbers(vertices);
    for (int32_t i = 0; i < edges.count; ++i) {
        edges[i]->key = -1;
        edges[i]->mark = -1;
    }

    // key every listed edge by the sum of its vertices' pair numbers
    for (int32_t i = 0; i < list.count; ++i) {
        Edge* e = list[i];
        Vertex* ends[2] = {e->start, e->end};
        for (Vertex* v : ends) {
            v->key = 1;
            if (v->mirror)
                v->mirror->key = 1;
        }
        e->key = e->start->mark + e->end->mark;
    }
    Array<Edge*> sorted(list);
    sortFacesByKey(0, sorted.count - 1, sorted);
    Array<Edge*> found;
    for (int32_t i = 0; i < sorted.count; ++i)
        found.append(nullptr);

    // look every candidate edge up among the listed ones
    for (int32_t i = 0; i < edges.count; ++i) {
        Edge* r = edges[i];
        if (r->start->key != 1 || r->end->key != 1)
            continue;
        const int32_t s = r->start->mark + r->end->mark;
        for (int32_t at = firstIndexWithKey(sorted, s); at < sorted.count; ++at) {
            Edge* y = sorted[at];
            if (y->key != s)
                break;
            r->start->key = 0;
            r->end->key = 0;
            const bool match =
                y->start->mirror && y->end->mirror && y->start->mirror->key == 0 && y->end->mirror->key == 0;
            r->start->key = 1;
            r->end->key = 1;
            if (match) {
                found[at] = r;
                break;
            }
        }
    }

    for (int32_t i = 0; i < found.count; ++i) {
        if (found[i])
            list.append(found[i]);
    }
}

Edge* InnerShape::mirrorEdge(Edge* e)
{
    Vertex* a = e->start->mirror;
    Vertex* b = e->end->mirror;
    if (!a || !b)
        return nullptr;

    // through the first partnered face of the edge
    for (int32_t i = 0; i < e->faces.count; ++i) {
        const Face* m = e->faces[i]->mirror;
        if (!m)
            continue;
        for (int32_t c = 0; c < m->corners.count; ++c) {
            Edge* candidate = m->corners[c].edge;
            if (candidate && joins(candidate, a, b))
                return candidate;
        }
        return nullptr;
    }

    // no partnered face: search by pair numbers
    Array<Edge*> one;
    one.append(e);
    addMirrorEdges(one);
    return one.count > 1 ? one[1] : nullptr;
}

void InnerShape::collectFacesOfVertices(const Array<Vertex*>& list, Array<Face*>& out)
{
    for (int32_t i = 0; i < vertices.count; ++i)
        vertices[i]->mark = -1;
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->mark = 1;
    for (int32_t i = 0; i < faces.count; ++i) {
        Face* f = faces[i];
        for (int32_t c = 0; c < f->corners.count; ++c) {
            if (f->corners[c].vertex->mark == 1) {
                out.append(f);
                break;
            }
        }
    }
}
