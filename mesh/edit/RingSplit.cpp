// Edge ring split: a vertex at the midpoint of every edge of the ring through
// a set of faces, each face cut between its first two, the ring's edge
// vectors (signed to point one way along the ring) as move directions, and
// the faces on one side of the new loop selected.

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "mesh/edit/EditContract.h"
#include "mesh/edit/MoveDirections.h"

namespace {

// The last corner of the contour whose edge is e (or, for e null, whose edge
// has mark 0); -1 when none.
int lastCornerWithEdge(const Face* face, const Edge* e)
{
    int found = -1;
    for (int32_t k = 0; k < face->corners.count; ++k) {
        const Edge* here = face->corners[k].edge;
        if (e ? here == e : (here && here->mark == 0))
            found = k;
    }
    return found;
}

// Whether some contour edge of face with two or more faces has one of its
// first two faces selected.
bool touchesSelection(const Face* face)
{
    for (int32_t k = 0; k < face->corners.count; ++k) {
        const Edge* e = face->corners[k].edge;
        if (!e || e->faces.count < 2)
            continue;
        if ((e->faces[0]->flags & ElementFlags::Selected) || (e->faces[1]->flags & ElementFlags::Selected))
            return true;
    }
    return false;
}

void selectFace(Face* face)
{
    if (!(face->flags & ElementFlags::NotSelectable))
        face->flags = uint16_t(face->flags | ElementFlags::Selected);
}

} // namespace

void InnerShape::orientEdgeRing(Edge* start)
{
    // depth first through the first face of each edge before its others, with
    // an explicit stack of (edge, next face to look at)
    struct Frame {
        Edge* edge;
        int32_t nextFace;
    };
    std::vector<Frame> stack;
    ++revision;
    stack.push_back(Frame{start, 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        Edge* e = top.edge;
        if (top.nextFace >= e->faces.count) {
            stack.pop_back();
            continue;
        }
        const Face* g = e->faces[top.nextFace++];
        if (!g)
            continue;
        const int i = lastCornerWithEdge(g, e);
        const int r = lastCornerWithEdge(g, nullptr);
        if (i < 0 || r < 0)
            continue;
        Edge* next = g->corners[r].edge;
        const Vertex* a = g->corners[i].vertex;
        const Vertex* b = g->corners[r].vertex;
        // stored the same way round in the face's winding: opposite in space
        const bool sameSense = (a == e->start && b == next->start) || (a == e->end && b == next->end);
        next->mark = sameSense ? -e->mark : e->mark;
        ++revision;
        stack.push_back(Frame{next, 0});
    }
}

namespace {

// The listed faces of mesh, each once.
Array<Face*> listedFacesOf(InnerShape& mesh, const Array<Face*>& list)
{
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->mark = 0;
    for (int32_t i = 0; i < mesh.faces.count; ++i)
        mesh.faces[i]->mark = 1;
    Array<Face*> ringFaces;
    for (int32_t i = 0; i < list.count; ++i) {
        if (list[i]->mark == 1) {
            ringFaces.append(list[i]);
            list[i]->mark = 0;
        }
    }
    return ringFaces;
}

// The ring's edges: those two ring faces share, then those a face adds that
// shares none (two opposite ones) or one (the one across from it).
Array<Edge*> ringEdgesOf(InnerShape& mesh, const Array<Face*>& ringFaces)
{
    mesh.setEdgeMarks(0);
    for (int32_t i = 0; i < ringFaces.count; ++i) {
        const Face* f = ringFaces[i];
        for (int32_t k = 0; k < f->corners.count; ++k) {
            if (f->corners[k].edge)
                ++f->corners[k].edge->mark;
        }
    }
    Array<Edge*> ring;
    for (int32_t i = 0; i < mesh.edges.count; ++i) {
        if (mesh.edges[i]->mark >= 2)
            ring.append(mesh.edges[i]);
    }
    for (int32_t i = 0; i < ringFaces.count; ++i) {
        const Face* f = ringFaces[i];
        const int32_t n = f->corners.count;
        int shared = 0;
        int32_t c = -1;
        for (int32_t k = 0; k < n; ++k) {
            const Edge* e = f->corners[k].edge;
            if (e && e->mark >= 2) {
                ++shared;
                c = k;
            }
        }
        Edge* add[2] = {nullptr, nullptr};
        if (n > 0 && shared == 0) {
            add[0] = f->corners[0].edge;
            add[1] = f->corners[n / 2].edge;
        } else if (shared == 1) {
            add[0] = f->corners[(c + n / 2) % n].edge;
        }
        for (Edge* e : add) {
            if (e)
                ring.append(e);
        }
    }
    return ring;
}

// The edge vectors of the ring, signed to point one way along it.
Array<Point3D> ringDirections(InnerShape& mesh, const Array<Edge*>& ring)
{
    mesh.setEdgeMarks(-2);
    for (int32_t i = 0; i < ring.count; ++i)
        ring[i]->mark = 0;
    for (int32_t i = 0; i < ring.count; ++i) {
        if (ring[i]->mark == 0) {
            ring[i]->mark = 1;
            mesh.orientEdgeRing(ring[i]);
        }
    }
    Array<Point3D> directions;
    for (int32_t i = 0; i < ring.count; ++i) {
        const Edge* e = ring[i];
        directions.append(e->mark > 0 ? *e->end - *e->start : *e->start - *e->end);
    }
    return directions;
}

// The edges between the new midpoints, chained end to end from an open end
// where there is one.
Array<Edge*> chainLoopEdges(InnerShape& mesh, const Array<Vertex*>& midpoints)
{
    mesh.setVertexMarks(-1);
    for (int32_t i = 0; i < midpoints.count; ++i)
        midpoints[i]->mark = 1;
    Array<Edge*> loopEdges;
    for (int32_t i = 0; i < mesh.edges.count; ++i) {
        if (mesh.edges[i]->start->mark == 1 && mesh.edges[i]->end->mark == 1)
            loopEdges.append(mesh.edges[i]);
    }
    // the vertices of the loop edges in the order first met, with their edges
    for (int32_t i = 0; i < loopEdges.count; ++i) {
        loopEdges[i]->start->mark = -1;
        loopEdges[i]->end->mark = -1;
    }
    std::vector<Vertex*> order;
    std::vector<std::vector<Edge*>> around;
    for (int32_t i = 0; i < loopEdges.count; ++i) {
        Edge* e = loopEdges[i];
        e->mark = -1;
        Vertex* ends[2] = {e->start, e->end};
        for (Vertex* v : ends) {
            if (v->mark < 0) {
                v->mark = int32_t(order.size());
                order.push_back(v);
                around.emplace_back();
            }
            around[size_t(v->mark)].push_back(e);
        }
    }

    // chain the loop edges
    Array<Edge*> chained;
    while (chained.count < loopEdges.count) {
        Vertex* v = nullptr;
        Edge* e = nullptr;
        for (size_t k = 0; k < order.size() && !e; ++k) {
            if (around[k].size() == 1 && around[k][0]->mark != 1) {
                v = order[k];
                e = around[k][0];
            }
        }
        if (!e) {
            for (int32_t i = loopEdges.count - 1; i >= 0 && !e; --i) {
                if (loopEdges[i]->mark != 1) {
                    e = loopEdges[i];
                    v = e->start;
                }
            }
        }
        while (e && e->mark != 1) {
            e->mark = 1;
            chained.append(e);
            v = otherEnd(e, v);
            const std::vector<Edge*>& at = around[size_t(v->mark)];
            if (at.size() == 1)
                break;
            Edge* next = at[0] != e ? at[0] : (at.size() > 1 ? at[1] : nullptr);
            e = next;
        }
    }
    return chained;
}

} // namespace

void InnerShape::splitEdgeRing(const Array<Face*>& list, TransformSet* set, Array<Face*>* newFaces)
{
    ++revision;
    const Array<Face*> ringFaces = listedFacesOf(*this, list);
    const Array<Edge*> ring = ringEdgesOf(*this, ringFaces);
    const Array<Point3D> directions = ringDirections(*this, ring);

    // midpoints
    Array<Vertex*> midpoints;
    std::unordered_set<const Vertex*> isMidpoint;
    for (int32_t i = 0; i < ring.count; ++i) {
        Edge* e = ring[i];
        Vertex* v = newEditVertex((*e->start + *e->end) * 0.5f);
        midpoints.append(v);
        isMidpoint.insert(v);
        Array<Vertex*> one;
        one.append(v);
        splitEdgeAtPoints(e, one);
    }

    // each face cut between its first two midpoints
    for (int32_t i = 0; i < ringFaces.count; ++i) {
        Face* f = ringFaces[i];
        Vertex* path[2] = {nullptr, nullptr};
        int found = 0;
        for (int32_t k = 0; k < f->corners.count && found < 2; ++k) {
            if (isMidpoint.count(f->corners[k].vertex))
                path[found++] = f->corners[k].vertex;
        }
        if (found < 2)
            continue;
        Face* made = splitFace(path, 2, f);
        if (made && newFaces)
            newFaces->append(made);
    }

    if (set && midpoints.count > 0 && midpoints.count == directions.count) {
        for (int32_t j = 0; j < midpoints.count; ++j)
            recordMoveDirection(set, midpoints[j], directions[j]);
    }
    rebuildTopology(false);

    // select the faces along the new loop: one face beside each loop edge,
    // on the side where the selection grows
    for (int32_t i = 0; i < faces.count; ++i)
        faces[i]->flags = uint16_t(faces[i]->flags & ~ElementFlags::Selected);
    const Array<Edge*> chained = chainLoopEdges(*this, midpoints);
    for (int32_t i = 0; i < chained.count; ++i) {
        const Edge* e = chained[i];
        if (e->faces.count == 0)
            continue;
        Face* first = e->faces[0];
        Face* second = e->faces.count > 1 ? e->faces[1] : nullptr;
        if (touchesSelection(first))
            selectFace(first);
        else if (second && touchesSelection(second))
            selectFace(second);
        else
            selectFace(first);
    }
}
