// Spin edge: an edge turned one corner further inside the polygon of its two
// faces, the faces rebuilt around it with their corner counts.
//
//   a-------d        a-------d
//   |  F  / |        | \  F  |
//   |   /   |   ->   |   \   |
//   | /  G  |        |  G  \ |
//   b-------c        b-------c

#include <cstdint>

#include "mesh/Adjacency.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "mesh/edit/EditContract.h"

namespace {

void replaceFace(Edge* edge, Face* from, Face* to)
{
    if (!edge)
        return;
    for (int32_t i = 0; i < edge->faces.count; ++i) {
        if (edge->faces[i] == from)
            edge->faces[i] = to;
    }
}

bool joins(const Edge* e, const Vertex* a, const Vertex* b)
{
    return (e->start == a && e->end == b) || (e->start == b && e->end == a);
}

// Whether the new contour of the face shares an edge with one of its holes.
bool meetsAHole(const Array<FaceCorner>& contour, const Face* face)
{
    for (int32_t h = 0; h < face->holes.count; ++h)
        if (sharesAnEdge(contour, face->holes[h]))
            return true;
    return false;
}

bool passesAVertexTwice(const Array<FaceCorner>& contour)
{
    for (int32_t i = 0; i < contour.count; ++i) {
        for (int32_t j = i + 1; j < contour.count; ++j) {
            if (contour[i].vertex == contour[j].vertex)
                return true;
        }
    }
    return false;
}

} // namespace

bool InnerShape::spinEdge(Edge* edge, bool spinMirror)
{
    if (!edge)
        return false;
    ++revision;
    const bool symmetric = symmetryOn(*this);
    Edge* mirrorOfEdge = symmetric && spinMirror ? mirrorEdge(edge) : nullptr;

    edge->mark = 0;
    setEdgeMarks(1);
    if (edge->mark != 1 || edge->faces.count != 2)
        return false;
    Face* f = edge->faces[0];
    Face* g = edge->faces[1];
    if (!f || !g || f == g)
        return false;
    const int32_t nF = f->corners.count;
    const int32_t nG = g->corners.count;

    // the polygon around both faces in F's winding, without the edge
    for (int32_t k = 0; k < nF; ++k)
        f->corners[k].vertex->mark = k;
    const int32_t s = edge->start->mark;
    if (s < 0 || s >= nF || f->corners[s].vertex != edge->start)
        return false;
    Array<FaceCorner> merged;
    for (int32_t k = 0; k < nF; ++k) {
        const FaceCorner& c = f->corners[(s + k) % nF];
        if (c.edge != edge)
            merged.append(c);
    }
    if (merged.count != nF - 1 || merged.count == 0)
        return false;

    Vertex* m0 = merged[0].vertex;
    if (m0 != edge->start && m0 != edge->end)
        return false;
    Vertex* other = m0 == edge->start ? edge->end : edge->start;
    for (int32_t k = 0; k < nG; ++k)
        g->corners[k].vertex->mark = k;
    const int32_t t = other->mark;
    if (t < 0 || t >= nG || g->corners[t].vertex != other)
        return false;
    if (g->corners[t].edge == edge) {
        // G runs along the edge the same way as F: read it backwards
        for (int32_t k = 0; k < nG - 1; ++k) {
            const int32_t at = ((t - k) % nG + nG) % nG;
            const int32_t before = (at - 1 + nG) % nG;
            FaceCorner c = g->corners[at];
            c.edge = g->corners[before].edge;
            merged.append(c);
        }
    } else {
        for (int32_t k = 0; k < nG - 1; ++k)
            merged.append(g->corners[(t + k) % nG]);
    }
    const int32_t total = merged.count; // nF + nG - 2

    // the new contours, each closed by the edge
    Array<FaceCorner> newF;
    for (int32_t k = 1; k <= nF; ++k)
        newF.append(merged[k % total]);
    newF[nF - 1].edge = edge;
    Array<FaceCorner> newG;
    for (int32_t k = nF; k < total; ++k)
        newG.append(merged[k]);
    newG.append(merged[0]);
    newG.append(merged[1 % total]);
    newG[nG - 1].edge = edge;

    // refused when the turned edge would run from a vertex to itself or
    // double an edge that already joins its new ends, when a new contour
    // would pass a vertex twice (the faces share a vertex besides the edge's),
    // or share an edge with a hole of its face (an edge of the other face
    // that the hole runs along)
    Vertex* newStart = newF[0].vertex;
    Vertex* newEnd = newG[0].vertex;
    if (newStart == newEnd || passesAVertexTwice(newF) || passesAVertexTwice(newG) || meetsAHole(newF, f) ||
        meetsAHole(newG, g))
        return false;
    for (int32_t i = 0; i < edges.count; ++i) {
        if (edges[i] != edge && joins(edges[i], newStart, newEnd))
            return false;
    }

    // the two edges that change sides
    Edge* beforeInF = newF[nF - 2].edge;
    Edge* beforeInG = newG[nG - 2].edge;
    replaceFace(beforeInF, g, f);
    replaceFace(beforeInG, f, g);

    f->corners = newF;
    g->corners = newG;
    edge->start = newStart;
    edge->end = newEnd;

    removeFaceSpikes(f);
    removeFaceSpikes(g);

    // turn the mirror edge until it is the mirror image of this one
    if (mirrorOfEdge && mirrorOfEdge != edge && spinMirror && symmetric) {
        Vertex* u = edge->start->mirror;
        Vertex* w = edge->end->mirror;
        if (u && w) {
            const int32_t limit = 20 * (nF + nG) + 2;
            for (int32_t i = 0; i < limit && !joins(mirrorOfEdge, u, w); ++i) {
                if (!spinEdge(mirrorOfEdge, false))
                    break;
            }
        }
        recalculateSymmetry(*this);
    }
    return true;
}

void InnerShape::removeFaceSpikes(Face* face)
{
    ++revision;
    Array<Vertex*> tips;
    Array<Edge*> spikes;
    bool found = true;
    while (found && face->corners.count >= 3) {
        found = false;
        const int32_t n = face->corners.count;
        for (int32_t k = 0; k < n; ++k) {
            const int32_t next = (k + 1) % n;
            Edge* e = face->corners[k].edge;
            if (!e || e != face->corners[next].edge)
                continue;
            spikes.append(e);
            tips.append(face->corners[next].vertex);
            const int32_t high = next > k ? next : k;
            const int32_t low = next > k ? k : next;
            for (int32_t i = high; i + 1 < face->corners.count; ++i)
                face->corners[i] = face->corners[i + 1];
            --face->corners.count;
            for (int32_t i = low; i + 1 < face->corners.count; ++i)
                face->corners[i] = face->corners[i + 1];
            --face->corners.count;
            found = true;
            break;
        }
    }
    for (int32_t i = 0; i < tips.count; ++i)
        vertices.removeValue(tips[i]);
    for (int32_t i = 0; i < spikes.count; ++i)
        edges.removeValue(spikes[i]);
}
