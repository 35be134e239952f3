// Fill hole: one face closing the border loop through a border edge.
//
//   +---+---+---+        +---+---+---+
//   |   |   |   |        |   |   |   |
//   +---a...b---+  -->   +---a---b---+     the shortest border path from
//   |   .   .   |        |   |new|   |     b back to a, closed by the
//   +---d...c---+        +---d---c---+     start edge a-b
//
// The search is breadth first over edges with at most one face, so the loop
// found has the fewest edges. Vertex marks: -1 unvisited, -2 the goal,
// otherwise the index of the edge by which the vertex was reached (the
// start holds 1); vertex keys: the pass that visited the vertex.

#include "mesh/InnerShape.h"
#include "mesh/edit/EditContract.h"

namespace {

constexpr int32_t kUnvisited = -1;
constexpr int32_t kGoal = -2;

// Visits `to` from an edge; true when `to` was the goal.
bool visit(Vertex* to, const Edge* e, int32_t pass)
{
    const bool goal = to->mark == kGoal;
    to->mark = e->mark;
    if (!goal)
        to->key = pass;
    return goal;
}

} // namespace

void InnerShape::fillHole(Edge* start, int cornerLimit)
{
    ++revision;
    // a start edge that already has two faces is no border of a hole
    if (!start || start->faces.count > 1 || start->start == start->end)
        return;

    numberEdgeMarks();
    setVertexMarks(kUnvisited);
    setVertexKeys(-1);
    Vertex* from = start->start;
    Vertex* goal = start->end;
    from->mark = 1;
    goal->mark = kGoal;

    // breadth-first passes along border edges
    auto canReachOut = [](const Vertex* v, int32_t pass) { return v->mark >= 0 && v->key != pass; };
    bool found = false;
    for (int32_t pass = 0; !found; ++pass) {
        bool visited = false;
        for (int32_t i = 0; i < edges.count && !found; ++i) {
            Edge* e = edges[i];
            if (e == start || e->faces.count > 1)
                continue;
            if (canReachOut(e->start, pass) && e->end->mark < 0) {
                found = visit(e->end, e, pass);
                visited = true;
            } else if (canReachOut(e->end, pass) && e->start->mark < 0) {
                found = visit(e->start, e, pass);
                visited = true;
            }
        }
        if (!visited)
            break;
    }
    if (goal->mark < 0)
        return;

    // walk back from the goal to the start
    from->mark = kGoal;
    Array<Vertex*> loop;
    loop.append(goal);
    Vertex* v = goal;
    for (;;) {
        if (cornerLimit > 0 && loop.count >= cornerLimit)
            return;
        if (v->mark < 0 || v->mark >= edges.count || loop.count > vertices.count)
            return; // not a path of this search
        Vertex* previous = otherEnd(edges[v->mark], v);
        if (previous == from)
            break;
        loop.append(previous);
        v = previous;
    }
    loop.append(from);
    appendPolygon(loop);
}
