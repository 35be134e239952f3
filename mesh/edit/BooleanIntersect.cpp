// Boolean stage one: where the surfaces of the two working copies cross,
// and the cuts of both copies along the intersection curves.
//
//   edge of B' through triangle T of A'  ->  crossing vertex, shared:
//   inserted into the edge in B', a corner of T's pieces in A'

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <unordered_set>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "mesh/PickTree.h"
#include "mesh/edit/Boolean.h"
#include "mesh/edit/EditContract.h"

const Point3D kBooleanCrossingOffset(0.001f, 0.002f, 0.003f);

namespace {

constexpr uint16_t kBorderMark = ElementFlags::Changed;

// Whether the segment a-b meets the node's box (slightly widened).
bool segmentMeetsBox(const Point3D& a, const Point3D& b, const PickTree* node)
{
    double t0 = 0.0;
    double t1 = 1.0;
    const double from[3] = {a.x, a.y, a.z};
    const double to[3] = {b.x, b.y, b.z};
    const double lo[3] = {node->min.x, node->min.y, node->min.z};
    const double hi[3] = {node->max.x, node->max.y, node->max.z};
    for (int k = 0; k < 3; ++k) {
        const double pad = 1e-6 * (1.0 + std::fabs(lo[k]) + std::fabs(hi[k]));
        const double l = lo[k] - pad;
        const double h = hi[k] + pad;
        const double d = to[k] - from[k];
        if (d == 0.0) {
            if (from[k] < l || from[k] > h)
                return false;
            continue;
        }
        double ta = (l - from[k]) / d;
        double tb = (h - from[k]) / d;
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1)
            return false;
    }
    return true;
}

// Nodes that hold items and whose box the edge's segment meets, each node
// before its children. A parent's box holds its children's boxes, so a
// missed box ends the descent.
void collectNodesOnSegment(PickTree* root, const Edge* e, Array<PickTree*>& nodes, std::vector<PickTree*>& stack)
{
    stack.clear();
    stack.push_back(root);
    while (!stack.empty()) {
        PickTree* node = stack.back();
        stack.pop_back();
        if (!segmentMeetsBox(*e->start, *e->end, node))
            continue;
        if (node->items.count > 0)
            nodes.append(node);
        for (int32_t c = node->children.count - 1; c >= 0; --c)
            stack.push_back(node->children[c]);
    }
}

// One phase of the crossing search: every edge of E against the faces of F.
void searchPhase(BooleanCrossings& st, InnerShape& E, InnerShape& F, std::vector<Array<Vertex*>>& edgeLists,
                 std::vector<Array<Vertex*>>& faceLists, bool& flag)
{
    if (E.edges.count == 0 || F.faces.count == 0)
        return;
    // only faces of F within reach of E's edges can be crossed: the tree
    // holds the faces whose boxes meet E's box
    Point3D lo = *E.vertices[0];
    Point3D hi = lo;
    for (int32_t i = 1; i < E.vertices.count; ++i) {
        const Vertex* v = E.vertices[i];
        lo = Point3D(std::min(lo.x, v->x), std::min(lo.y, v->y), std::min(lo.z, v->z));
        hi = Point3D(std::max(hi.x, v->x), std::max(hi.y, v->y), std::max(hi.z, v->z));
    }
    const float pad = 1e-5f * (1.0f + std::max({std::fabs(lo.x), std::fabs(lo.y), std::fabs(lo.z), std::fabs(hi.x),
                                                std::fabs(hi.y), std::fabs(hi.z)}));
    lo = lo - Point3D(pad, pad, pad);
    hi = hi + Point3D(pad, pad, pad);
    Array<Face*> reachable;
    Point3D treeLo;
    Point3D treeHi;
    for (int32_t i = 0; i < F.faces.count; ++i) {
        Face* f = F.faces[i];
        if (f->corners.count == 0)
            continue;
        Point3D fLo = *f->corners[0].vertex;
        Point3D fHi = fLo;
        for (int32_t k = 1; k < f->corners.count; ++k) {
            const Vertex* v = f->corners[k].vertex;
            fLo = Point3D(std::min(fLo.x, v->x), std::min(fLo.y, v->y), std::min(fLo.z, v->z));
            fHi = Point3D(std::max(fHi.x, v->x), std::max(fHi.y, v->y), std::max(fHi.z, v->z));
        }
        if (fHi.x < lo.x || fLo.x > hi.x || fHi.y < lo.y || fLo.y > hi.y || fHi.z < lo.z || fLo.z > hi.z)
            continue;
        if (reachable.count == 0) {
            treeLo = fLo;
            treeHi = fHi;
        }
        treeLo = Point3D(std::min(treeLo.x, fLo.x), std::min(treeLo.y, fLo.y), std::min(treeLo.z, fLo.z));
        treeHi = Point3D(std::max(treeHi.x, fHi.x), std::max(treeHi.y, fHi.y), std::max(treeHi.z, fHi.z));
        reachable.append(f);
    }
    if (reachable.count == 0)
        return;
    PickTree* root = new PickTree(10);
    root->min = treeLo;
    root->max = treeHi;
    for (int32_t i = 0; i < reachable.count; ++i)
        root->insert(reachable[i]);
    root->prune();
    root->fitBounds();
    Vertex* scratch = newEditVertex(Point3D());
    Array<PickTree*> nodes;
    Array<Face*> candidates;
    std::vector<PickTree*> stack;
    for (int32_t i = 0; i < E.edges.count; ++i) {
        Edge* e = E.edges[i];
        nodes.count = 0;
        collectNodesOnSegment(root, e, nodes, stack);
        for (int32_t n = 0; n < nodes.count; ++n) {
            candidates.count = 0;
            nodes[n]->appendFaces(candidates);
            for (int32_t j = 0; j < candidates.count; ++j) {
                Face* t = candidates[j];
                if (t->corners.count == 0)
                    continue;
                const Point3D& c = *t->corners[0].vertex;
                const float d0 = dot(t->normal, *e->start - c);
                const float d1 = dot(t->normal, *e->end - c);
                if (d0 * d1 > 0.0f)
                    continue;
                if (!t->intersectEdge(e, scratch))
                    continue;
                Vertex* v = newEditVertex(*scratch);
                v->flags = uint16_t(v->flags | kBorderMark);
                const int32_t index = st.crossings.count;
                st.crossings.append(v);
                CrossingRecord record;
                record.crossed = t;
                record.firstFace = e->faces.count > 0 ? e->faces[0] : nullptr;
                record.secondFace = e->faces.count > 1 ? e->faces[1] : nullptr;
                st.records.push_back(record);
                st.crossingIndex[v] = index;
                edgeLists[size_t(i)].append(v);
                if (t->index >= 0 && size_t(t->index) < faceLists.size())
                    faceLists[size_t(t->index)].append(v);
                flag = true;
            }
        }
    }
    scratch->release();
    delete root;
}

void moveAll(InnerShape& mesh, const Point3D& by)
{
    for (int32_t i = 0; i < mesh.vertices.count; ++i)
        *mesh.vertices[i] = *mesh.vertices[i] + by;
}

// Removes the element at position i, keeping the order of the rest.
void removeAt(Array<Vertex*>& list, int32_t i)
{
    for (int32_t k = i; k + 1 < list.count; ++k)
        list[k] = list[k + 1];
    --list.count;
}

// Takes from list the first crossing vertex whose crossing edge borders g,
// moving g across that edge; null when none.
Vertex* takeNextOnCurve(BooleanCrossings& st, Array<Vertex*>& list, Face*& g)
{
    for (int32_t j = 0; j < list.count; ++j) {
        const CrossingRecord& r = st.records[size_t(st.indexOf(list[j]))];
        if (r.firstFace == g || r.secondFace == g) {
            Vertex* v = list[j];
            removeAt(list, j);
            g = r.firstFace == g ? r.secondFace : r.firstFace;
            return v;
        }
    }
    return nullptr;
}

// A face-splitting pass over X: every face with crossing vertices on its
// border is cut along the crossing paths between them. A cut face and its
// new piece go to the back of the queue to be looked at again; a piece that
// no path cuts any more is done.
void cutPass(BooleanCrossings& st, InnerShape& X, std::vector<Array<Vertex*>>& faceLists)
{
    for (int32_t i = 0; i < X.faces.count; ++i)
        X.faces[i]->mark = i;
    std::deque<Face*> queue(X.faces.data, X.faces.data + X.faces.count);
    Array<Face*> done;

    // each accepted cut uses two border ends of a crossing path, so the cuts
    // are bounded by the crossings; the visits by faces plus cuts
    const int64_t maxCuts = 4 * int64_t(st.crossings.count) + 16;
    int64_t cuts = 0;
    Array<Vertex*> path;
    while (!queue.empty()) {
        Face* s = queue.front();
        bool cut = false;
        const int32_t listIndex = s->mark;
        if (s->corners.count > 3 && cuts < maxCuts && listIndex >= 0 && size_t(listIndex) < faceLists.size()) {
            Array<Vertex*>& inside = faceLists[size_t(listIndex)];
            for (int32_t k = 0; k < s->corners.count && !cut; ++k) {
                Vertex* first = s->corners[k].vertex;
                if (!(first->flags & kBorderMark))
                    continue;
                const int32_t fi = st.indexOf(first);
                if (fi < 0)
                    continue;
                path.count = 0;
                path.append(first);
                Face* g = st.records[size_t(fi)].crossed;
                while (Vertex* v = takeNextOnCurve(st, inside, g))
                    path.append(v);
                for (int32_t c = 0; c < s->corners.count; ++c) {
                    Vertex* w = s->corners[c].vertex;
                    if (w == first || !(w->flags & kBorderMark))
                        continue;
                    const int32_t wi = st.indexOf(w);
                    if (wi >= 0 && st.records[size_t(wi)].crossed == g) {
                        path.append(w);
                        break;
                    }
                }
                if (path.count < 2)
                    continue;
                Face* piece = X.splitFace(path.data, path.count, s);
                if (!piece)
                    continue;
                ++cuts;
                cut = true;
                // the split appended the piece to the face array; the order
                // is settled from the queue at the end of the pass
                piece->mark = s->mark;
                queue.pop_front();
                if (piece != s)
                    queue.push_back(piece);
                queue.push_back(s);
            }
        }
        if (!cut) {
            done.append(s);
            queue.pop_front();
        }
    }
    X.faces = done;
}

// Closes the rings of crossing vertices left inside single faces of X: the
// ring becomes a hole of its host face and a loop face filling it.
void loopStep(BooleanCrossings& st, InnerShape& X, std::vector<Array<Vertex*>>& faceLists)
{
    std::unordered_set<const Vertex*> appended;
    Array<Vertex*> ring;
    for (size_t t = 0; t < faceLists.size(); ++t) {
        Array<Vertex*>& list = faceLists[t];
        while (list.count > 0) {
            Vertex* r0 = list[list.count - 1];
            --list.count;
            Face* g = st.records[size_t(st.indexOf(r0))].firstFace;
            ring.count = 0;
            ring.append(r0);
            while (Vertex* v = takeNextOnCurve(st, list, g))
                ring.append(v);
            // a ring of one or two vertices encloses nothing
            if (ring.count < 3)
                continue;

            Face* host = nullptr;
            Face* lastWithMark = nullptr;
            for (int32_t i = 0; i < X.faces.count && !host; ++i) {
                Face* f = X.faces[i];
                if (f->mark != int32_t(t))
                    continue;
                lastWithMark = f;
                if (f->containsPoint(*r0))
                    host = f;
            }
            if (!host)
                host = lastWithMark;
            if (!host)
                continue;

            // the ring's vertices join X (once); r0 too, so that no corner
            // of X refers to a vertex outside both copies' arrays
            for (int32_t i = 0; i < ring.count; ++i)
                if (appended.insert(ring[i]).second)
                    X.vertices.append(ring[i]);

            // the hole runs against its host and the loop face with it, so
            // that both keep the orientation of the surface they cut
            Point3D winding;
            for (int32_t i = 0; i < ring.count; ++i)
                winding = winding + cross(*ring[i], *ring[(i + 1) % ring.count]);
            if (dot(winding, host->normal) > 0.0f) {
                for (int32_t i = 1, j = ring.count - 1; i < j; ++i, --j)
                    std::swap(ring[i], ring[j]);
            }
            Face* loop = newEditFace();
            Face hole;
            const int32_t n = ring.count;
            Array<Edge*> sides;
            for (int32_t i = 0; i < n; ++i) {
                Edge* e = newEditEdge(ring[i], ring[(i + 1) % n]);
                e->faces.append(host);
                e->faces.append(loop);
                X.edges.append(e);
                sides.append(e);
                appendCorner(&hole, ring[i], e);
            }
            for (int32_t j = 0; j < n; ++j)
                appendCorner(loop, ring[(n - j) % n], sides[(n - j - 1) % n]);
            host->holes.append(hole);
            loop->mark = BooleanSide::Unclassified;
            loop->computeNormal();
            X.faces.append(loop);
            st.loopFaces.append(loop);
        }
    }
}

} // namespace

void findBooleanCrossings(BooleanCrossings& st)
{
    InnerShape& a = *st.a;
    InnerShape& b = *st.b;
    searchPhase(st, b, a, st.edgeListsB, st.faceListsA, st.bIntoA);
    searchPhase(st, a, b, st.edgeListsA, st.faceListsB, st.aIntoB);

    // a copy that no crossing reached lies wholly on one side of the other
    if (!st.bIntoA && b.vertices.count > 0)
        st.sideOfB = insideByRayParity(*b.vertices[0], a) ? BooleanSide::Inside : BooleanSide::Outside;
    if (!st.aIntoB && a.vertices.count > 0)
        st.sideOfA = insideByRayParity(*a.vertices[0], b) ? BooleanSide::Inside : BooleanSide::Outside;

    moveAll(b, -kBooleanCrossingOffset);
}

void cutAlongCrossings(BooleanCrossings& st)
{
    InnerShape& a = *st.a;
    InnerShape& b = *st.b;

    // crossing vertices into their edges, A' first
    const int32_t edgesOfA = a.edges.count;
    for (int32_t i = 0; i < edgesOfA && size_t(i) < st.edgeListsA.size(); ++i)
        if (st.edgeListsA[size_t(i)].count > 0)
            a.splitEdgeAtPoints(a.edges[i], st.edgeListsA[size_t(i)]);
    const int32_t edgesOfB = b.edges.count;
    for (int32_t i = 0; i < edgesOfB && size_t(i) < st.edgeListsB.size(); ++i)
        if (st.edgeListsB[size_t(i)].count > 0)
            b.splitEdgeAtPoints(b.edges[i], st.edgeListsB[size_t(i)]);
    const int32_t curveStartA = a.edges.count;
    const int32_t curveStartB = b.edges.count;

    // border marks: pass 0 cuts B' along the crossings on its edges, pass 1
    // cuts A' along those on its edges
    for (int32_t i = 0; i < b.vertices.count; ++i)
        b.vertices[i]->flags = uint16_t(b.vertices[i]->flags & ~kBorderMark);
    for (int32_t i = 0; i < st.crossings.count; ++i)
        st.crossings[i]->flags = uint16_t(st.crossings[i]->flags | kBorderMark);
    for (int32_t i = 0; i < a.vertices.count; ++i)
        a.vertices[i]->flags = uint16_t(a.vertices[i]->flags & ~kBorderMark);
    cutPass(st, b, st.faceListsB);
    for (int32_t i = 0; i < st.crossings.count; ++i)
        st.crossings[i]->flags = uint16_t(st.crossings[i]->flags ^ kBorderMark);
    cutPass(st, a, st.faceListsA);

    loopStep(st, b, st.faceListsB);
    loopStep(st, a, st.faceListsA);

    for (int32_t i = curveStartA; i < a.edges.count; ++i)
        st.intersectionEdgesA.append(a.edges[i]);
    for (int32_t i = curveStartB; i < b.edges.count; ++i)
        st.intersectionEdgesB.append(b.edges[i]);
}
