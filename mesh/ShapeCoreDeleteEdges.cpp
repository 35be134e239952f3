// Edge deletion: the faces on both sides of a deleted edge become one face,
// spikes are cut out, a bridge between two loops of one contour turns the
// inner loop into a hole, a border edge takes its face with it, and hole
// edges fill, split or grow their hole, or join two holes of one face. An
// edge left with one face is flagged Border.
//
//   merge:   +---+---+        +-------+
//            | a | b |   ->   |   a   |      (a survives, b leaves)
//            +---+---+        +-------+
//
//   bridge:  +-------+        +-------+
//            | +-+   |        | +-+   |
//            | | |---|   ->   | | |   |      (inner loop becomes a hole)
//            | +-+   |        | +-+   |
//            +-------+        +-------+
//
// Removed faces, edges and vertices only leave the arrays; nothing is released.

#include "mesh/ShapeCore.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/ElementFlags.h"
#include "mesh/Adjacency.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"

namespace {

const FaceCorner& cornerAt(const Face& contour, int k)
{
    const int n = contour.corners.count;
    return contour.corners.data[((k % n) + n) % n];
}

// Replaces every entry `from` in the face lists of the contour's edges by `to`.
void reassignFace(const Face& contour, Face* from, Face* to)
{
    for (int k = 0; k < contour.corners.count; ++k) {
        Edge* e = contour.corners.data[k].edge;
        if (!e)
            continue;
        for (int j = 0; j < e->faces.count; ++j)
            if (e->faces.data[j] == from)
                e->faces.data[j] = to;
    }
}

// Appends the corners of `from` that follow its corner i (k - 1 corners),
// running on from i when the contours meet the shared edge in opposite
// directions, or backwards from i (each corner taking the edge to its new
// successor) when they run it the same way.
void appendCornersAfterEdge(Array<FaceCorner>& out, const Face& from, int i, bool sameDirection)
{
    const int k = from.corners.count;
    if (!sameDirection) {
        for (int j = 1; j < k; ++j)
            out.append(cornerAt(from, i + j));
        return;
    }
    for (int j = 0; j <= k - 2; ++j) {
        FaceCorner c = cornerAt(from, i - j);
        c.edge = cornerAt(from, i - j - 1).edge;
        out.append(c);
    }
}

// The loop around a and b joined across the edge of a's corner i and b's
// corner k: a's other corners from i on, then b's.
Array<FaceCorner> joinedAcross(const Face& a, int i, const Face& b, int k)
{
    Array<FaceCorner> joined;
    for (int j = 1; j < a.corners.count; ++j)
        joined.append(cornerAt(a, i + j));
    appendCornersAfterEdge(joined, b, k, b.corners.data[k].vertex == a.corners.data[i].vertex);
    return joined;
}

// Whether two corners of the contour start at the same vertex along the same
// edge: faces of opposite windings that share a second edge merge into such
// a contour, which no cut can mend; the edge between them then stays.
bool runsAnEdgeTwiceOneWay(const Array<FaceCorner>& contour)
{
    for (int a = 0; a < contour.count; ++a)
        for (int b = a + 1; b < contour.count; ++b)
            if (contour.data[a].edge == contour.data[b].edge && contour.data[a].vertex == contour.data[b].vertex)
                return true;
    return false;
}

// Whether two edges that the contour runs twice interleave (a ... b ... a ...
// b): cutting either out as a bridge leaves the other on both the contour and
// the new hole, so no cut mends such a contour.
bool twiceRunEdgesInterleave(const Array<FaceCorner>& contour)
{
    std::vector<std::pair<int, int>> runs;
    for (int a = 0; a < contour.count; ++a)
        for (int b = a + 1; b < contour.count; ++b)
            if (contour.data[a].edge && contour.data[a].edge == contour.data[b].edge)
                runs.emplace_back(a, b);
    for (const auto& r : runs)
        for (const auto& s : runs)
            if (r.first < s.first && s.first < r.second && r.second < s.second)
                return true;
    return false;
}

void removeCorner(Array<FaceCorner>& corners, int b)
{
    for (int j = b; j + 1 < corners.count; ++j)
        corners.data[j] = corners.data[j + 1];
    --corners.count;
}

// An edge that lost a face: without faces it leaves the mesh, with one it
// is on the border.
void afterFaceLost(Edge* e, Array<Edge*>& removed)
{
    if (e->faces.count == 0)
        removed.append(e);
    else if (e->faces.count == 1)
        e->flags = uint16_t(e->flags | ElementFlags::Border);
}

// Removes the first occurrence of f from the face lists of every corner edge
// of the contour; edges left without faces go to `removed`.
void detachContour(const Face& contour, Face* f, Array<Edge*>& removed)
{
    for (int k = 0; k < contour.corners.count; ++k) {
        Edge* e = contour.corners.data[k].edge;
        if (!e)
            continue;
        e->faces.removeValue(f);
        afterFaceLost(e, removed);
    }
}

// Takes the listed elements out of the array, keeping the order of the rest:
// a few by search and shift, many by one rebuild into an exact allocation.
template <class T>
void takeOut(Array<T*>& array, const Array<T*>& removed)
{
    if (removed.count == 0)
        return;
    if (removed.count <= 5) {
        for (int i = 0; i < removed.count; ++i)
            array.removeValue(removed.data[i]);
        return;
    }
    for (int i = 0; i < array.count; ++i)
        array.data[i]->mark = 1;
    for (int i = 0; i < removed.count; ++i)
        removed.data[i]->mark = 0;
    Array<T*> kept;
    for (int i = 0; i < array.count; ++i)
        if (array.data[i]->mark != 0)
            kept.append(array.data[i]);
    array = kept;
}

struct EdgeDeletion {
    ShapeCore& mesh;
    Array<Edge*> removedEdges;
    Array<Face*> removedFaces;
    Array<Edge*> deferred;

    // two different faces on both sides: f0 takes over f1, unless the
    // merged contour would run an edge twice one way, run two edges twice
    // interleaved, or share one with a hole of the two faces, or a hole of
    // f0 would share one with a hole of f1 (the edge then stays)
    void mergeFaces(Edge* e, Face* f0, int i0, Face* f1, int i1)
    {
        const Array<FaceCorner> contour = joinedAcross(*f0, i0, *f1, i1);
        if (runsAnEdgeTwiceOneWay(contour) || twiceRunEdgesInterleave(contour))
            return;
        for (const Face* f : {f0, f1})
            for (int h = 0; h < f->holes.count; ++h)
                if (sharesAnEdge(contour, f->holes.data[h]))
                    return;
        for (int h = 0; h < f0->holes.count; ++h)
            for (int g = 0; g < f1->holes.count; ++g)
                if (sharesAnEdge(f0->holes.data[h].corners, f1->holes.data[g]))
                    return;
        f0->corners = contour;
        reassignFace(*f0, f1, f0);
        for (int h = 0; h < f1->holes.count; ++h) {
            f0->holes.append(f1->holes.data[h]);
            reassignFace(f0->holes.data[f0->holes.count - 1], f1, f0);
        }
        removedEdges.append(e);
        removedFaces.append(f1);
    }

    // The edge leaves the mesh, or, when other faces hold it too, only f's
    // two entries leave its face list.
    void dropEdgeFrom(Edge* e, Face* f)
    {
        e->faces.removeValue(f);
        e->faces.removeValue(f);
        afterFaceLost(e, removedEdges);
    }

    // the same face on both sides: a spike or a bridge between two loops
    void cutWithinFace(Edge* e, Face* f, int a)
    {
        const int n = f->corners.count;
        int b = -1;
        for (int k = a + 1; k < n; ++k) {
            if (f->corners.data[k].edge == e) {
                b = k;
                break;
            }
        }
        if (b < 0)
            return;
        if (b == a + 1 || (a == 0 && b == n - 1)) {
            removeCorner(f->corners, b);
            removeCorner(f->corners, a);
            dropEdgeFrom(e, f);
            return;
        }
        Face inner;
        Face outer;
        for (int k = a + 1; k < b; ++k)
            inner.corners.append(f->corners.data[k]);
        for (int k = b + 1; k < a + n; ++k)
            outer.corners.append(cornerAt(*f, k));
        Face* keep = &inner;
        Face* hole = &outer;
        if (outer.containsPoint(*inner.corners.data[0].vertex)) {
            keep = &outer;
            hole = &inner;
        }
        hole->reverse();
        f->corners = keep->corners;
        Face newHole;
        newHole.corners = hole->corners;
        f->holes.append(newHole);
        dropEdgeFrom(e, f);
    }

    // A face whose contour or hole runs along an edge twice (merged faces
    // that shared it besides the deleted edge, or a face absorbed into a hole
    // that shared two edges with it) cannot be subdivided. The edge leaves the
    // loop: cut out as a spike, or as a bridge that splits the loop, the inner
    // part of a contour becoming a hole and a hole parting in two. An edge
    // that other faces hold too only leaves this face; a loop that runs the
    // edge twice the same way (faces of opposite windings merged) stays.
    void cutTwiceRunEdges()
    {
        for (int i = 0; i < mesh.faces.count; ++i) {
            Face* f = mesh.faces.data[i];
            if (removedFaces.indexOf(f) >= 0)
                continue;
            while (f->corners.count >= 3 && cutTwiceRunEdge(f, *f))
                ;
            for (int h = 0; h < f->holes.count; ++h)
                while (f->holes.data[h].corners.count >= 3 && cutTwiceRunEdge(f, f->holes.data[h]))
                    ;
        }
    }

    // Cuts the first edge the loop of f runs twice; false when there is none.
    bool cutTwiceRunEdge(Face* f, Face& loop)
    {
        const int n = loop.corners.count;
        for (int a = 0; a < n; ++a) {
            Edge* e = loop.corners.data[a].edge;
            int b = a + 1;
            while (e && b < n && loop.corners.data[b].edge != e)
                ++b;
            if (!e || b == n || loop.corners.data[a].vertex == loop.corners.data[b].vertex)
                continue;
            if (&loop == f) {
                cutWithinFace(e, f, a);
                return true;
            }
            // a hole: the corners between the two runs part from the rest
            Face inner;
            for (int k = a + 1; k < b; ++k)
                inner.corners.append(loop.corners.data[k]);
            Array<FaceCorner> rest;
            for (int k = b + 1; k < a + n; ++k)
                rest.append(cornerAt(loop, k));
            loop.corners = rest;
            if (inner.corners.count > 0)
                f->holes.append(inner);
            dropEdgeFrom(e, f);
            return true;
        }
        return false;
    }

    void processDeferred(Edge* e)
    {
        Face* F = nullptr;
        int iF = -1;
        Face* G = nullptr;
        int hole = -1;
        int iH = -1;
        for (int j = 0; j < e->faces.count; ++j) {
            Face* g = e->faces.data[j];
            const int k = cornerWithEdge(g, e);
            if (k >= 0) {
                F = g;
                iF = k;
                continue;
            }
            for (int h = 0; h < g->holes.count; ++h) {
                const int kh = cornerWithEdge(&g->holes.data[h], e);
                if (kh >= 0) {
                    G = g;
                    hole = h;
                    iH = kh;
                    break;
                }
            }
        }
        if (!F && !G)
            return;
        if (!G) {
            removeFace(F);
            removedEdges.append(e);
            return;
        }

        Face& H = G->holes.data[hole];
        bool allSingle = true;
        for (int k = 0; k < H.corners.count && allSingle; ++k) {
            const Edge* he = H.corners.data[k].edge;
            allSingle = he && he->faces.count == 1;
        }
        if (allSingle) {
            // fill the hole
            for (int k = 0; k < H.corners.count; ++k)
                removedEdges.append(H.corners.data[k].edge);
            removeHole(G, hole);
            return;
        }
        if (e->faces.count < 2)
            return;
        if (e->faces.data[0] == e->faces.data[1]) {
            int runs = 0;
            for (int k = 0; k < H.corners.count; ++k)
                runs += H.corners.data[k].edge == e;
            if (runs < 2) {
                joinHoles(G, hole, iH, e);
                return;
            }
            // split the hole at the edge's two corners
            Array<FaceCorner> stay;
            Array<FaceCorner> split;
            bool between = false;
            for (int k = 0; k < H.corners.count; ++k) {
                const FaceCorner& c = H.corners.data[k];
                if (c.edge == e) {
                    between = !between;
                    continue;
                }
                (between ? split : stay).append(c);
            }
            H.corners = stay;
            Face newHole;
            newHole.corners = split;
            G->holes.append(newHole);
            removedEdges.append(e);
            return;
        }
        if (!F)
            return;
        // F lies inside the hole: the hole grows by F, unless the grown hole
        // would run an edge twice one way or share one with another loop of G
        // (the edge then stays)
        const Array<FaceCorner> grown = joinedAcross(H, iH, *F, iF);
        if (runsAnEdgeTwiceOneWay(grown) || sharesAnEdge(grown, *G))
            return;
        for (int h = 0; h < G->holes.count; ++h)
            if (h != hole && sharesAnEdge(grown, G->holes.data[h]))
                return;
        H.corners = grown;
        reassignFace(H, F, G);
        // F's own holes lie inside the grown hole now: their edges forget F
        for (int h = 0; h < F->holes.count; ++h)
            detachContour(F->holes.data[h], F, removedEdges);
        removedEdges.append(e);
        removedFaces.append(F);
    }

    // The edge runs once along hole a of g (at corner i) and once along
    // another hole of g: the two join into one across it, unless the joined
    // loop would run an edge twice one way or share one with another loop of
    // g. The edge stays then, and when no other hole runs it.
    void joinHoles(Face* g, int a, int i, Edge* e)
    {
        for (int b = 0; b < g->holes.count; ++b) {
            const int k = b == a ? -1 : cornerWithEdge(&g->holes.data[b], e);
            if (k < 0)
                continue;
            const Array<FaceCorner> joined = joinedAcross(g->holes.data[a], i, g->holes.data[b], k);
            if (runsAnEdgeTwiceOneWay(joined) || sharesAnEdge(joined, *g))
                return;
            for (int h = 0; h < g->holes.count; ++h)
                if (h != a && h != b && sharesAnEdge(joined, g->holes.data[h]))
                    return;
            g->holes.data[a].corners = joined;
            removeHole(g, b);
            dropEdgeFrom(e, g);
            return;
        }
    }

    // f leaves the mesh: every entry of it leaves the face lists of its
    // loops' edges, also one that a hole grown by a neighbour listed twice
    // and runs once
    void removeFace(Face* f)
    {
        for (int l = 0; l <= f->holes.count; ++l) {
            const Face& loop = l == 0 ? *f : f->holes.data[l - 1];
            for (int k = 0; k < loop.corners.count; ++k) {
                Edge* e = loop.corners.data[k].edge;
                if (!e)
                    continue;
                Face** end = std::remove(e->faces.data, e->faces.data + e->faces.count, f);
                if (end == e->faces.data + e->faces.count)
                    continue;
                e->faces.count = int32_t(end - e->faces.data);
                afterFaceLost(e, removedEdges);
            }
        }
        removedFaces.append(f);
    }

    static void removeHole(Face* g, int hole)
    {
        Array<Face> kept;
        for (int h = 0; h < g->holes.count; ++h)
            if (h != hole)
                kept.append(g->holes.data[h]);
        g->holes = kept;
    }
};

} // namespace

void ShapeCore::deleteEdges(const Array<Edge*>& input)
{
    // preparation: count each listed edge's places in the edge array
    Array<Edge*> list(input);
    for (int i = 0; i < vertices.count; ++i)
        vertices.data[i]->mark = 0;
    for (int i = 0; i < list.count; ++i)
        list.data[i]->mark = 0;
    for (int i = 0; i < edges.count; ++i) {
        Edge* e = edges.data[i];
        ++e->mark;
        e->start->mark = 1;
        e->end->mark = 1;
    }
    Array<Vertex*> isolated;
    for (int i = 0; i < vertices.count; ++i)
        if (vertices.data[i]->mark == 0)
            isolated.append(vertices.data[i]);

    // choose each listed edge of this shape once
    Array<Edge*> chosen;
    for (int i = 0; i < list.count; ++i) {
        Edge* e = list.data[i];
        if (e->mark == 1 && e->faces.count <= 2)
            chosen.append(e);
        --e->mark;
    }

    // first pass: merges, spikes and bridges
    EdgeDeletion del{*this, {}, {}, {}};
    for (int i = 0; i < chosen.count; ++i) {
        Edge* e = chosen.data[i];
        const int n = e->faces.count;
        if (n == 0) {
            del.removedEdges.append(e);
        } else if (n == 1) {
            del.deferred.append(e);
        } else if (n == 2) {
            Face* f0 = e->faces.data[0];
            Face* f1 = e->faces.data[1];
            const int i0 = cornerWithEdge(f0, e);
            const int i1 = cornerWithEdge(f1, e);
            if (i0 < 0 || i1 < 0)
                del.deferred.append(e);
            else if (f0 != f1)
                del.mergeFaces(e, f0, i0, f1, i1);
            else
                del.cutWithinFace(e, f0, i0);
        }
    }

    // second pass: border faces and hole edges
    for (int i = 0; i < del.deferred.count; ++i)
        del.processDeferred(del.deferred.data[i]);

    del.cutTwiceRunEdges();

    // a face that the deletions left with fewer than three corners runs out
    // along an edge and back: it goes with the edges it alone used; a hole
    // left so is emptied, and dropped with the empty holes below
    for (int i = 0; i < faces.count; ++i) {
        Face* f = faces.data[i];
        if (del.removedFaces.indexOf(f) >= 0)
            continue;
        if (f->corners.count < 3) {
            del.removeFace(f);
            continue;
        }
        for (int h = 0; h < f->holes.count; ++h) {
            Face& hole = f->holes.data[h];
            if (hole.corners.count > 0 && hole.corners.count < 3) {
                detachContour(hole, f, del.removedEdges);
                hole.corners.count = 0;
            }
        }
    }

    takeOut(faces, del.removedFaces);
    takeOut(edges, del.removedEdges);

    // prune vertices that lost their last edge
    keepVerticesOnEdges(isolated);

    // drop holes left without corners
    for (int i = 0; i < faces.count; ++i) {
        Face* f = faces.data[i];
        bool empty = false;
        for (int h = 0; h < f->holes.count && !empty; ++h)
            empty = f->holes.data[h].corners.count == 0;
        if (!empty)
            continue;
        Array<Face> kept;
        for (int h = 0; h < f->holes.count; ++h)
            if (f->holes.data[h].corners.count > 0)
                kept.append(f->holes.data[h]);
        f->holes = kept;
    }
}
