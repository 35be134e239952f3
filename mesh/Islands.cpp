// Face islands, boundary edges and whole-shape triangulation.

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/MeshQueries.h"
#include "mesh/Vertex.h"

void groupFacesIntoIslands(const Array<Face*>& faces, Array<Array<Face*>>& islands)
{
    // a: listed, not yet reached; a + 1: done; a + 2: waiting in the queue
    bool restarted = false;
    const int32_t a = takeVisitStamps(3, &restarted);
    if (faces.count == 0)
        return;
    // Old marks could now equal one of the new stamps, and an unlisted neighbour would then pass
    // for a listed one. The clearing has to come before the listed faces are stamped, since it
    // also resets them.
    if (restarted) {
        // the faces this walk reads are the listed ones and their neighbours
        for (int32_t i = 0; i < faces.count; ++i) {
            const Face* f = faces[i];
            for (int32_t c = 0; c < f->corners.count; ++c) {
                const Edge* e = f->corners[c].edge;
                for (int32_t j = 0; e && j < e->faces.count; ++j)
                    e->faces[j]->mark = 0;
            }
        }
    }
    for (int32_t i = 0; i < faces.count; ++i)
        faces[i]->mark = a;

    for (int32_t i = 0; i < faces.count; ++i) {
        Face* first = faces[i];
        // Faces already taken into an earlier island, and repeated entries in the list, no longer
        // carry a and are skipped.
        if (first->mark != a)
            continue;
        // breadth-first over shared outer-contour edges; the queue is the island
        Array<Face*> queue;
        queue.append(first);
        for (int32_t k = 0; k < queue.count; ++k) {
            Face* q = queue[k];
            q->mark = a + 1;
            for (int32_t c = 0; c < q->corners.count; ++c) {
                Edge* e = q->corners[c].edge;
                if (!e)
                    continue;
                for (int32_t j = 0; j < e->faces.count; ++j) {
                    Face* s = e->faces[j];
                    // Stamping a + 2 on entry keeps a face that touches the island along several
                    // edges from being queued twice. Unlisted faces never carry a, so the walk
                    // stops at them.
                    if (s != q && s->mark == a) {
                        queue.append(s);
                        s->mark = a + 2;
                    }
                }
            }
        }
        islands.append(queue);
    }
}

// Overwrites the face marks: 1 for listed, 0 for the rest. Listing one face of a closed cube
// yields its four edges; listing all six yields none.
Array<Edge*> InnerShape::boundaryEdges(const Array<Face*>& list)
{
    Array<Edge*> result;
    setFaceMarks(0);
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->mark = 1;

    for (int32_t i = 0; i < edges.count; ++i) {
        Edge* e = edges[i];
        const int32_t c = e->faces.count;
        // An edge with a single face lies on the rim of the mesh, so it bounds the list as soon as
        // that face is listed.
        if (c == 1) {
            if (e->faces[0]->mark == 1)
                result.append(e);
        } else if (c >= 2) {
            bool inside = false;
            bool outside = false;
            for (int32_t j = 0; j < c; ++j) {
                if (e->faces[j]->mark != 0)
                    inside = true;
                else
                    outside = true;
            }
            if (inside && outside)
                result.append(e);
        }
    }
    return result;
}

// Flags the edges the triangulation adds and clears the flag on the others. Old and new are told
// apart by the pair of end vertices, not by the edge object, so an edge rebuilt between the same
// two vertices still counts as old.
void InnerShape::triangulateAll()
{
    ++revision;

    // number the vertices and keep the array: the triangulation reuses marks
    Array<Vertex*> kept(vertices);
    for (int32_t i = 0; i < kept.count; ++i)
        kept[i]->mark = i;

    // neighbours of each vertex before the triangulation
    Array<Array<int32_t>> neighbours;
    for (int32_t i = 0; i < kept.count; ++i)
        neighbours.append(Array<int32_t>());
    for (int32_t i = 0; i < edges.count; ++i) {
        Edge* e = edges[i];
        if (!e->start || !e->end)
            continue;
        const int32_t s = e->start->mark;
        const int32_t t = e->end->mark;
        if (s < 0 || s >= kept.count || t < 0 || t >= kept.count)
            continue;
        // Stored in both directions, so the later lookup works whichever end an edge starts from.
        neighbours[s].append(t);
        neighbours[t].append(s);
    }

    triangulateFaces(faces);

    for (int32_t i = 0; i < kept.count; ++i)
        kept[i]->mark = i;

    // an edge whose ends were joined before is an old edge
    for (int32_t i = 0; i < edges.count; ++i) {
        Edge* e = edges[i];
        bool old = false;
        if (e->start && e->end) {
            const int32_t s = e->start->mark;
            const int32_t t = e->end->mark;
            // A vertex outside kept may carry a mark that happens to be in range; comparing the
            // pointer rules that out. If a quad 0-1-2-3 is split along 0-2, neighbours[0] holds
            // only 1 and 3, so the diagonal is flagged.
            if (s >= 0 && s < kept.count && kept[s] == e->start && t >= 0 && t < kept.count && kept[t] == e->end)
                old = neighbours[s].indexOf(t) >= 0;
        }
        if (old)
            e->flags = uint16_t(e->flags & ~ElementFlags::TriangulationEdge);
        else
            e->flags = uint16_t(e->flags | ElementFlags::TriangulationEdge);
    }
}
