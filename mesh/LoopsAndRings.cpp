// Loops, rings and connected pieces of one mesh. Every walk keeps its queue
// in a growing list that is also its result; marks serve as visited flags.

#include "mesh/Adjacency.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/MeshQueries.h"
#include "mesh/Vertex.h"

namespace {

bool isQuad(const Face* f) { return f->corners.count == 4; }

bool isMarked(const Vertex* v) { return v && v->mark == 1; }

// One pass along the edges: a marked end marks the other end.
bool spreadPassAlongEdges(Array<Edge*>& edges)
{
    // Marks change in place, so one pass may carry a mark along many edges or just one, depending
    // on the order of the list. That is why the caller repeats the pass until nothing changes.
    bool changed = false;
    for (int32_t i = 0; i < edges.count; ++i) {
        Edge* e = edges[i];
        if (!e->start || !e->end)
            continue;
        const bool s = isMarked(e->start);
        const bool t = isMarked(e->end);
        if (s && !t) {
            e->end->mark = 1;
            changed = true;
        } else if (!s && t) {
            e->start->mark = 1;
            changed = true;
        }
    }
    return changed;
}

// Visits the corner vertices of a face, outer contour first, then each hole.
template <class Visit>
void forEachCornerVertex(Face* f, Visit visit)
{
    for (int32_t i = 0; i < f->corners.count; ++i)
        visit(f->corners[i].vertex);
    for (int32_t h = 0; h < f->holes.count; ++h) {
        const Face& hole = f->holes[h];
        for (int32_t i = 0; i < hole.corners.count; ++i)
            visit(hole.corners[i].vertex);
    }
}

// One pass across the faces: a face with a marked corner vertex gets mark 1
// and marks all its corner vertices.
bool spreadPassAcrossFaces(Array<Face*>& faces)
{
    bool changed = false;
    for (int32_t i = 0; i < faces.count; ++i) {
        Face* f = faces[i];
        bool some = false;
        bool all = true;
        forEachCornerVertex(f, [&](Vertex* v) {
            if (isMarked(v))
                some = true;
            else
                all = false;
        });
        if (!some)
            continue;
        // The face is marked even when all its corners already were, but only newly marked
        // vertices count as a change; otherwise the repeated passes would never end.
        f->mark = 1;
        if (!all) {
            forEachCornerVertex(f, [](Vertex* v) {
                if (v)
                    v->mark = 1;
            });
            changed = true;
        }
    }
    return changed;
}

// The two spreading phases hand over to each other until a pass of each kind
// has changed nothing; a loop, so the depth never grows with the passes.
void spreadMarks(Array<Edge*>& edges, Array<Face*>& faces, bool alongEdgesFirst)
{
    bool alongEdges = alongEdgesFirst;
    for (;;) {
        if (alongEdges) {
            // The walk ends only here, on an edge pass that changes nothing straight after the
            // switch. A change sends it back to the faces, since new vertices may touch further
            // ones.
            if (!spreadPassAlongEdges(edges))
                return;
            while (spreadPassAlongEdges(edges)) {
            }
        } else {
            while (spreadPassAcrossFaces(faces)) {
            }
        }
        alongEdges = !alongEdges;
    }
}

} // namespace

void InnerShape::filterOwnEdges(const Array<Edge*>& list, Array<Edge*>& out)
{
    // The order matters: the listed edges are cleared first, then the mesh sets 1 on its own, so a
    // foreign edge cannot slip through with a 1 left over from earlier use. Order and repeats of
    // the list are kept.
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->mark = 0;
    setEdgeMarks(1);
    for (int32_t i = 0; i < list.count; ++i) {
        if (list[i]->mark == 1)
            out.append(list[i]);
    }
}

// Walks from each start edge to the opposite side of the quads beside it, then on from there. The
// ring stops at faces that are not quads. Edge marks are overwritten and stay set on the ring.
void InnerShape::collectEdgeRing(Edge* const* start, int32_t count, Array<Edge*>& out)
{
    setEdgeMarks(0);
    for (int32_t i = 0; i < count; ++i)
        start[i]->mark = 1;

    // Seeding from the mesh's edges rather than from start drops repeated start edges, which would
    // otherwise enter the ring twice.
    Array<Edge*> ring;
    for (int32_t i = 0; i < edges.count; ++i) {
        if (edges[i]->mark == 1)
            ring.append(edges[i]);
    }

    for (int32_t k = 0; k < ring.count; ++k) {
        Edge* e = ring[k];
        for (int32_t j = 0; j < e->faces.count; ++j) {
            Face* f = e->faces[j];
            if (!isQuad(f))
                continue;
            // cross only a quad whose one marked side is e itself
            int32_t marked = 0;
            for (int32_t c = 0; c < 4; ++c) {
                const Edge* side = f->corners[c].edge;
                if (side && side->mark == 1)
                    ++marked;
            }
            // Two marked sides mean the quad has already been crossed or holds two start edges.
            // This check also guarantees that the opposite side is not yet in the ring, so a
            // closed ring ends by itself.
            if (marked != 1)
                continue;
            const int32_t i = cornerWithEdge(f, e);
            if (i < 0)
                continue;
            Edge* opposite = f->corners[(i + 2) % 4].edge;
            if (!opposite)
                continue;
            opposite->mark = 1;
            ring.append(opposite);
        }
    }

    for (int32_t i = 0; i < ring.count; ++i)
        out.append(ring[i]);
}

// Steps across two faces around v: from edge over face f to e1, then over the next face g to e2.
// Where four edges meet, e2 is the one straight ahead of edge. The first face of edge that allows
// both steps decides; null means the loop ends at v.
Edge* nextLoopEdge(Edge* edge, Vertex* v)
{
    for (int32_t j = 0; j < edge->faces.count; ++j) {
        Face* f = edge->faces[j];
        const int32_t n = f->corners.count;
        const int32_t a = cornerAtVertex(f, v);
        if (a < 0)
            continue;

        // the other edge of f at v
        Edge* e1 = f->corners[a].edge;
        // The two edges of a face at a corner are the corner's own and that of the corner before
        // it. Adding n keeps the index positive: for a = 0 and n = 4 it gives 3.
        if (e1 == edge)
            e1 = f->corners[(a - 1 + n) % n].edge;
        if (e1 == edge || !e1)
            continue;

        // the face across that edge
        Face* g = nullptr;
        for (int32_t k = 0; k < e1->faces.count; ++k) {
            if (e1->faces[k] != f) {
                g = e1->faces[k];
                break;
            }
        }
        if (!g)
            continue;
        const int32_t m = g->corners.count;
        if (m < 1 || m > 4)
            continue;
        const int32_t b = cornerAtVertex(g, v);
        if (b < 0)
            continue;

        // g's other edge at v continues the loop
        Edge* e2 = g->corners[b].edge;
        if (e2 == e1) {
            e2 = g->corners[(b - 1 + m) % m].edge;
            if (e2 == e1)
                continue;
        }
        if (!e2)
            continue;
        return e2;
    }
    return nullptr;
}

void InnerShape::collectEdgeLoop(const Array<Edge*>& start, Array<Edge*>& out)
{
    // vertex marks hold the valence
    setEdgeMarks(0);
    setVertexMarks(0);
    for (int32_t i = 0; i < edges.count; ++i) {
        if (edges[i]->start)
            edges[i]->start->mark += 1;
        if (edges[i]->end)
            edges[i]->end->mark += 1;
    }

    Array<Edge*> all;
    for (int32_t i = 0; i < start.count; ++i) {
        Edge* s = start[i];
        s->mark = 1;
        Array<Edge*> walk;
        walk.append(s);
        // The start edge sets the rule for its whole walk. Normally the loop passes only vertices
        // with exactly four edges; if both ends of the start edge have three, as on a cube, it
        // passes any with up to four.
        const bool threeValence = s->start && s->end && s->start->mark == 3 && s->end->mark == 3;
        for (int32_t k = 0; k < walk.count; ++k) {
            Edge* e = walk[k];
            Vertex* ends[2] = {e->start, e->end};
            for (Vertex* v : ends) {
                if (!v)
                    continue;
                const bool passes = threeValence ? v->mark <= 4 : v->mark == 4;
                if (!passes)
                    continue;
                Edge* next = nextLoopEdge(e, v);
                // The edge marks are shared by all walks, so a later walk does not follow edges an
                // earlier one has taken, and a closed loop ends when it comes round.
                if (next && next->mark == 0) {
                    next->mark = 1;
                    walk.append(next);
                }
            }
        }
        // A start edge that an earlier walk reached still opens its own walk, so all may hold it
        // twice; the last pass removes such repeats.
        for (int32_t k = 0; k < walk.count; ++k)
            all.append(walk[k]);
    }

    // each loop edge once, at its first position
    for (int32_t i = 0; i < all.count; ++i)
        all[i]->mark = 0;
    for (int32_t i = 0; i < all.count; ++i) {
        if (all[i]->mark == 0) {
            out.append(all[i]);
            all[i]->mark = 1;
        }
    }
}

// Needs at least two listed faces sharing an edge, which sets the direction of the strip. A single
// listed quad in a closed mesh has no edge with both faces listed, so nothing is found.
void InnerShape::collectFaceLoop(const Array<Face*>& list, Array<Face*>& out)
{
    setFaceMarks(0);
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->mark = 1;

    // start at the edges whose faces are all listed
    Array<Edge*> startEdges;
    for (int32_t i = 0; i < edges.count; ++i) {
        Edge* e = edges[i];
        bool allListed = true;
        for (int32_t j = 0; j < e->faces.count; ++j) {
            if (e->faces[j]->mark != 1) {
                allListed = false;
                break;
            }
        }
        if (allListed)
            startEdges.append(e);
    }
    setEdgeMarks(0);
    for (int32_t i = 0; i < startEdges.count; ++i)
        startEdges[i]->mark = 1;

    Array<Face*> found;
    for (int32_t i = 0; i < startEdges.count; ++i) {
        Array<Edge*> walk;
        walk.append(startEdges[i]);
        for (int32_t k = 0; k < walk.count; ++k) {
            Edge* e = walk[k];
            // Rim edges and edges without faces can pass the all-listed test above; they are
            // dropped here, which also ends a strip at the rim.
            if (e->faces.count != 2)
                continue;
            for (int32_t j = 0; j < 2; ++j) {
                Face* f = e->faces[j];
                if (!isQuad(f))
                    continue;
                // A quad inside the strip is added from both of the edges it is crossed by, hence
                // the removal of repeats at the end.
                found.append(f);
                const int32_t c = cornerWithEdge(f, e);
                if (c < 0)
                    continue;
                Edge* opposite = f->corners[(c + 2) % 4].edge;
                if (opposite && opposite->mark == 0) {
                    opposite->mark = 1;
                    walk.append(opposite);
                }
            }
        }
    }

    for (int32_t i = 0; i < found.count; ++i)
        found[i]->mark = 0;
    for (int32_t i = 0; i < found.count; ++i) {
        if (found[i]->mark == 0) {
            out.append(found[i]);
            found[i]->mark = 1;
        }
    }
}

void InnerShape::spreadMarksAlongEdges() { spreadMarks(edges, faces, true); }

// Starting with the faces guarantees a face pass, so faces at marked vertices get their mark even
// if no edge has anything to spread. spreadMarksAlongEdges returns before any face pass in that
// case.
void InnerShape::spreadMarksAcrossFaces() { spreadMarks(edges, faces, false); }

// Breadth-first search over faces that works through marks set by the caller: -2 is the target, -5
// is never entered, and 0 or more means reached. Faces in front should already count as reached,
// or the search can turn back into them.
void expandShortestPathFront(const Array<Face*>& front)
{
    // one front per layer, in a loop, so the depth never grows with the mesh
    Array<Face*> current = front;
    while (current.count > 0) {
        Array<Face*> next;
        for (int32_t i = 0; i < current.count; ++i) {
            Face* f = current[i];
            // The target itself is in the front: it takes its last corner whose neighbour has been
            // reached, or -1 if there is none.
            if (f->mark == -2) {
                int32_t last = -1;
                for (int32_t c = 0; c < f->corners.count; ++c) {
                    const Edge* e = f->corners[c].edge;
                    const Face* g = e ? otherFace(e, f) : nullptr;
                    if (g && g->mark >= 0)
                        last = c;
                }
                f->mark = last;
                return;
            }
            for (int32_t c = 0; c < f->corners.count; ++c) {
                Edge* e = f->corners[c].edge;
                Face* g = e ? otherFace(e, f) : nullptr;
                if (!g || g->mark >= 0 || g->mark == -5)
                    continue;
                const bool target = g->mark == -2;
                // The mark is the corner of g whose edge leads back to f, so following marks from
                // the target retraces the path. Whole layers are finished in turn, so that path
                // crosses the fewest faces.
                g->mark = cornerWithEdge(g, e);
                if (target)
                    return;
                next.append(g);
            }
        }
        current = next;
    }
}
