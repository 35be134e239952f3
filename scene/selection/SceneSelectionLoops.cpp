// Loop and ring selection: whole loops and rings through the mesh walks, and
// the stretch between the last two selected edges or faces of a shape.
#include "scene/selection/SceneSelectionManager.h"

#include <vector>

#include "mesh/Adjacency.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/Scene.h"
#include "scene/ZarnWindow.h"
#include "shapes/Shape.h"

namespace {

constexpr int32_t kMaxBorderSteps = 10000;
constexpr int32_t kWalkA = 1, kWalkB = 2;

void select(Geometry* g)
{
    if ((g->flags & ElementFlags::NotSelectable) == 0)
        g->flags = uint16_t(g->flags | ElementFlags::Selected);
}

bool sharesFace(const Edge* a, const Edge* b)
{
    for (int32_t i = 0; i < a->faces.count; ++i)
        if (b->faces.indexOf(a->faces[i]) >= 0)
            return true;
    return false;
}

bool sharesVertex(const Edge* a, const Edge* b)
{
    return a->start == b->start || a->start == b->end || a->end == b->start || a->end == b->end;
}

// One walk of the edge-loop stretch search: its current edge and the vertex
// it entered that edge from.
struct LoopWalk {
    Edge* edge = nullptr;
    Vertex* from = nullptr;
    int32_t mark = 0;
};

// The edges at each vertex (by vertex mark = array position), in the order
// of the shape's edge array.
class VertexEdges
{
public:
    explicit VertexEdges(Shape& shape) : lists_(size_t(shape.vertices.count))
    {
        shape.numberVertexMarks();
        for (int32_t i = 0; i < shape.edges.count; ++i) {
            Edge* e = shape.edges[i];
            if (e->start)
                lists_[size_t(e->start->mark)].push_back(e);
            if (e->end && e->end != e->start)
                lists_[size_t(e->end->mark)].push_back(e);
        }
    }
    const std::vector<Edge*>& at(const Vertex* v) const { return lists_[size_t(v->mark)]; }

private:
    std::vector<std::vector<Edge*>> lists_;
};

// The first edge at v, other than current, that shares no face with current.
Edge* acrossVertex(const VertexEdges& lists, const Vertex* v, const Edge* current)
{
    for (Edge* e : lists.at(v))
        if (e != current && !sharesFace(e, current))
            return e;
    return nullptr;
}

// The first edge at v, other than the skipped ones, with fewer than two faces.
Edge* alongBorder(const VertexEdges& lists, const Vertex* v, const Edge* skip1, const Edge* skip2)
{
    for (Edge* e : lists.at(v))
        if (e != skip1 && e != skip2 && e->faces.count < 2)
            return e;
    return nullptr;
}

// The stretch between the last two of the shape's selected edges, walked
// both ways from the second-last; the whole loops when there is none.
void edgeLoopOfShape(Shape& shape, const Array<Edge*>& edges, Array<Edge*>& result)
{
    Array<Edge*> own;
    shape.filterOwnEdges(edges, own);
    if (own.count <= 1) {
        shape.collectEdgeLoop(own, result);
        return;
    }
    Edge* e1 = own[own.count - 2];
    Edge* e2 = own[own.count - 1];
    const VertexEdges lists(shape);
    for (int32_t i = 0; i < shape.edges.count; ++i)
        shape.edges[i]->mark = shape.edges[i]->key = -1;
    if (sharesVertex(e1, e2) || !e1->start || !e1->end) {
        shape.collectEdgeLoop(own, result);
        return;
    }

    // the two walks start at the ends of e1
    const bool border = e1->faces.count < 2;
    LoopWalk walks[2];
    walks[0].from = e1->start, walks[0].mark = kWalkA;
    walks[1].from = e1->end, walks[1].mark = kWalkB;
    for (LoopWalk& walk : walks) {
        if (border)
            walk.edge = alongBorder(lists, walk.from, e1, walk.mark == kWalkB ? e2 : nullptr);
        else if (lists.at(walk.from).size() == 4)
            walk.edge = acrossVertex(lists, walk.from, e1);
        if (walk.edge)
            walk.edge->mark = walk.mark;
    }

    // step in turns; a closed interior loop can take no more steps than
    // there are edges
    const int32_t maxSteps = border ? kMaxBorderSteps : shape.edges.count + 1;
    bool found = false;
    for (int32_t step = 0; step < maxSteps; ++step) {
        if (!walks[0].edge && !walks[1].edge)
            break;
        if (!border)
            for (LoopWalk& walk : walks)
                if (walk.edge == e1)
                    walk.edge = nullptr;
        if (walks[0].edge == e2 || walks[1].edge == e2) {
            found = true;
            break;
        }
        for (LoopWalk& walk : walks) {
            if (!walk.edge)
                continue;
            Vertex* next = otherEnd(walk.edge, walk.from);
            if (!next)
                continue;
            Edge* following = nullptr;
            if (border) {
                following = alongBorder(lists, next, walk.edge, nullptr);
                if (!following)
                    continue; // the walk keeps its edge
            } else if (lists.at(next).size() == 4) {
                following = acrossVertex(lists, next, walk.edge);
            }
            walk.from = next;
            walk.edge = following;
            if (following)
                following->mark = walk.mark;
        }
    }
    if (!found) {
        shape.collectEdgeLoop(own, result);
        return;
    }
    const int32_t mark = e2->mark;
    for (int32_t i = 0; i < shape.edges.count; ++i)
        if (shape.edges[i]->mark == mark)
            result.append(shape.edges[i]);
}

bool shareOuterEdge(const Face* a, const Face* b)
{
    for (int32_t c = 0; c < a->corners.count; ++c)
        if (a->corners[c].edge && cornerWithEdge(b, a->corners[c].edge) >= 0)
            return true;
    return false;
}

// The shortest strip of quads from f2 to f1, starting through each side of
// f2 in turn; empty when none exists.
Array<Edge*> shortestStrip(Shape& shape, Face* f1, Face* f2)
{
    Array<Edge*> best;
    for (int32_t k = 0; k < f2->corners.count; ++k) {
        if (!f2->corners[k].edge)
            continue;
        shape.setFaceMarks(0);
        f2->mark = 1;
        Array<Edge*> path;
        path.append(f2->corners[k].edge);
        bool reached = false;
        for (int32_t p = 0; p < path.count && !reached; ++p) {
            Edge* edge = path[p];
            if (edge->faces.count != 2)
                break;
            Face* next = edge->faces[0]->mark == 0   ? edge->faces[0]
                         : edge->faces[1]->mark == 0 ? edge->faces[1]
                                                     : nullptr;
            if (!next)
                break;
            if (next == f1) {
                reached = true;
                break;
            }
            next->mark = 1;
            if (next->corners.count != 4)
                break;
            const int32_t c = cornerWithEdge(next, edge);
            if (c < 0 || !next->corners[(c + 2) % 4].edge)
                break;
            path.append(next->corners[(c + 2) % 4].edge);
        }
        if (reached && (best.count == 0 || path.count < best.count))
            best = path;
    }
    return best;
}

// The strip between the last two of the shape's selected faces; the face
// loops when they touch or no strip joins them.
void faceLoopOfShape(Shape& shape, const Array<Face*>& faces, Array<Face*>& result)
{
    for (int32_t i = 0; i < faces.count; ++i)
        faces[i]->mark = 0;
    shape.setFaceMarks(1);
    Array<Face*> own;
    for (int32_t i = 0; i < faces.count; ++i)
        if (faces[i]->mark == 1)
            own.append(faces[i]);
    if (own.count <= 1) {
        shape.collectFaceLoop(own, result);
        return;
    }
    Face* f1 = own[own.count - 2];
    Face* f2 = own[own.count - 1];
    const Array<Edge*> strip = shareOuterEdge(f1, f2) ? Array<Edge*>() : shortestStrip(shape, f1, f2);
    if (strip.count == 0) {
        shape.collectFaceLoop(own, result);
        return;
    }
    // the faces of the strip's edges, each once
    for (int32_t i = 0; i < strip.count; ++i)
        for (int32_t j = 0; j < strip[i]->faces.count; ++j)
            strip[i]->faces[j]->mark = 0;
    for (int32_t i = 0; i < strip.count; ++i)
        for (int32_t j = 0; j < strip[i]->faces.count; ++j) {
            Face* face = strip[i]->faces[j];
            if (face->mark == 0) {
                face->mark = 1;
                result.append(face);
            }
        }
}

// The shortest ring stretch from e2 to e1, breadth-first across faces; the
// whole rings when there is none.
void edgeRingOfShape(Shape& shape, const Array<Edge*>& edges, Array<Edge*>& result)
{
    Array<Edge*> own;
    shape.filterOwnEdges(edges, own);
    if (own.count <= 1) {
        shape.collectEdgeRing(own.data, own.count, result);
        return;
    }
    Edge* e1 = own[own.count - 2];
    Edge* e2 = own[own.count - 1];
    for (int32_t i = 0; i < shape.edges.count; ++i) {
        shape.edges[i]->mark = i;
        shape.edges[i]->key = -2;
    }
    shape.setFaceMarks(0);
    e2->key = -1;
    for (int32_t i = 0; i < e2->faces.count; ++i)
        e2->faces[i]->mark = 1;

    Edge* entry = nullptr;
    bool found = false;
    for (int32_t level = 1; !found; ++level) {
        bool any = false;
        for (int32_t f = 0; f < shape.faces.count && !found; ++f) {
            Face* h = shape.faces[f];
            if (h->mark != level)
                continue;
            any = true;
            h->mark = -1;
            // entered through the last side already reached
            Edge* p = nullptr;
            for (int32_t c = 0; c < h->corners.count; ++c)
                if (h->corners[c].edge && h->corners[c].edge->key != -2)
                    p = h->corners[c].edge;
            if (!p)
                continue;
            for (int32_t c = 0; c < h->corners.count; ++c) {
                Edge* t = h->corners[c].edge;
                if (!t || sharesVertex(t, p))
                    continue;
                if (t == e1) {
                    entry = p;
                    found = true;
                    break;
                }
                if (t->key == -2) {
                    t->key = p->mark;
                    if (Face* beyond = otherFace(t, h))
                        beyond->mark = level + 1;
                }
            }
        }
        if (!any)
            break;
    }
    if (!found) {
        shape.collectEdgeRing(own.data, own.count, result);
        return;
    }
    e1->key = entry->mark;
    result.append(e2);
    result.append(e1);
    Edge* at = e1;
    for (int32_t n = 0; n < shape.edges.count; ++n) {
        const int32_t k = at->key;
        if (k < 0 || k >= shape.edges.count || shape.edges[k] == e2)
            break;
        at = shape.edges[k];
        result.append(at);
    }
}

} // namespace

void SceneSelectionManager::selectLoop()
{
    if (selectionRefused())
        return;
    const Array<Edge*> edges = selectedEdges();
    const Array<Face*> faces = selectedFaces();
    const Array<Shape*> shapes = selectedShapes();
    if (faces.count == 1) {
        expandSelection();
        return;
    }
    if (faces.count >= 2) {
        for (int32_t s = 0; s < shapes.count; ++s) {
            Array<Face*> result;
            faceLoopOfShape(*shapes[s], faces, result);
            for (int32_t i = 0; i < result.count; ++i)
                select(result[i]);
        }
    } else if (edges.count >= 1) {
        for (int32_t s = 0; s < shapes.count; ++s) {
            Array<Edge*> result;
            edgeLoopOfShape(*shapes[s], edges, result);
            for (int32_t i = 0; i < result.count; ++i)
                select(result[i]);
        }
    } else {
        sceneRecord->window->showStatusPopup(String("You must select at least one edge or two faces to select a loop"));
        needsRedrawFlag = true;
        return;
    }
    selectionChanged(true);
    needsRedrawFlag = true;
}

void SceneSelectionManager::selectRing()
{
    if (selectionRefused())
        return;
    const Array<Edge*> edges = selectedEdges();
    if (selectedFaces().count > 0) {
        selectLoop();
        return;
    }
    if (edges.count == 0) {
        sceneRecord->window->showStatusPopup(String("You must select at least one edge or two faces to select a ring"));
        needsRedrawFlag = true;
        return;
    }
    const Array<Shape*> shapes = selectedShapes();
    for (int32_t s = 0; s < shapes.count; ++s) {
        Array<Edge*> result;
        edgeRingOfShape(*shapes[s], edges, result);
        for (int32_t i = 0; i < result.count; ++i)
            select(result[i]);
    }
    selectionChanged(true);
    needsRedrawFlag = true;
}
