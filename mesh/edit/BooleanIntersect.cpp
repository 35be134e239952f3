// Boolean stage one: where the surfaces of the two working copies cross,
// and the cuts of both copies along the intersection curves.
//
//   edge of B' through triangle T of A'  ->  crossing vertex, shared:
//   inserted into the edge in B', a corner of T's pieces in A'

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <unordered_set>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "core/Prefetch.h"
#include "mesh/ExactPredicates.h"
#include "mesh/edit/Boolean.h"
#include "mesh/edit/EditContract.h"

namespace {

constexpr uint16_t kBorderMark = ElementFlags::Changed;

void growBox(Point3D& lo, Point3D& hi, const Point3D& p)
{
    lo = Point3D(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
    hi = Point3D(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
}

// The faces of F whose boxes meet the box of some edge of E, found through
// a grid of cells over the common box of the two meshes in which the cells
// touched by E's edge boxes are marked, with the box of each (low and high
// corner in turn) and the box of them all; and the edges of E (by position,
// in order) whose boxes share a cell with one of those faces. An edge and a
// face that cross have overlapping boxes, so they share a cell: no other
// edge can cross a face of F.
void collectReachableFaces(const InnerShape& E, const InnerShape& F, Array<Face*>& out, std::vector<Point3D>& boxes,
                           Point3D& outLo, Point3D& outHi, std::vector<int32_t>& edgesInReach)
{
    Point3D eLo;
    Point3D eHi;
    Point3D fLo;
    Point3D fHi;
    if (!vertexBox(E, eLo, eHi) || !vertexBox(F, fLo, fHi))
        return;
    const double lo[3] = {std::max(eLo.x, fLo.x), std::max(eLo.y, fLo.y), std::max(eLo.z, fLo.z)};
    const double hi[3] = {std::min(eHi.x, fHi.x), std::min(eHi.y, fHi.y), std::min(eHi.z, fHi.z)};
    double pad = 1e-5;
    for (int k = 0; k < 3; ++k)
        pad = std::max(pad, 1e-5 * (std::fabs(lo[k]) + std::fabs(hi[k])));
    for (int k = 0; k < 3; ++k)
        if (hi[k] + pad < lo[k] - pad)
            return; // the boxes do not meet
    constexpr int kCells = 48;
    double origin[3];
    double step[3];
    for (int k = 0; k < 3; ++k) {
        origin[k] = lo[k] - pad;
        step[k] = std::max((hi[k] - lo[k] + 2 * pad) / kCells, 1e-12);
    }
    // cell range of a box, clamped to the grid; false when outside it
    auto range = [&](const Point3D& bLo, const Point3D& bHi, int from[3], int to[3]) {
        const double b0[3] = {bLo.x, bLo.y, bLo.z};
        const double b1[3] = {bHi.x, bHi.y, bHi.z};
        for (int k = 0; k < 3; ++k) {
            const double a = (b0[k] - origin[k]) / step[k];
            const double b = (b1[k] - origin[k]) / step[k];
            if (b < 0.0 || a >= kCells)
                return false;
            // b >= 0 and a < kCells: truncation floors what clamping keeps
            from[k] = a > 0.0 ? int(a) : 0;
            to[k] = std::min(kCells - 1, int(b));
        }
        return true;
    };
    // per cell: bit 1 an edge of E touches it, bit 2 a reachable face does
    std::vector<uint8_t> marked(size_t(kCells) * kCells * kCells, 0);
    auto cell = [](int x, int y, int z) { return (size_t(z) * kCells + size_t(y)) * kCells + size_t(x); };
    // each edge's cell range, kept for the last pass; edges outside the
    // grid are not kept
    struct EdgeCells {
        int32_t edge;
        uint8_t from[3];
        uint8_t to[3];
    };
    std::vector<EdgeCells> edgeCells;
    edgeCells.reserve(size_t(E.edges.count));
    int from[3];
    int to[3];
    // the elements lie scattered: both walks ask for them a few ahead
    constexpr int32_t kAhead = 8;
    for (int32_t i = 0; i < E.edges.count; ++i) {
        if (i + kAhead < E.edges.count)
            prefetch(E.edges[i + kAhead]);
        if (i + kAhead / 2 < E.edges.count) {
            prefetch(E.edges[i + kAhead / 2]->start);
            prefetch(E.edges[i + kAhead / 2]->end);
        }
        const Edge* e = E.edges[i];
        Point3D bLo = *e->start;
        Point3D bHi = bLo;
        growBox(bLo, bHi, *e->end);
        if (!range(bLo, bHi, from, to))
            continue;
        edgeCells.push_back(EdgeCells{i,
                                      {uint8_t(from[0]), uint8_t(from[1]), uint8_t(from[2])},
                                      {uint8_t(to[0]), uint8_t(to[1]), uint8_t(to[2])}});
        for (int z = from[2]; z <= to[2]; ++z)
            for (int y = from[1]; y <= to[1]; ++y)
                for (int x = from[0]; x <= to[0]; ++x)
                    marked[cell(x, y, z)] = 1;
    }
    for (int32_t i = 0; i < F.faces.count; ++i) {
        if (i + kAhead < F.faces.count)
            prefetch(F.faces[i + kAhead]);
        if (i + kAhead / 2 < F.faces.count)
            prefetch(F.faces[i + kAhead / 2]->corners.data);
        if (i + kAhead / 4 < F.faces.count) {
            const Face* ahead = F.faces[i + kAhead / 4];
            for (int32_t k = 0; k < ahead->corners.count; ++k)
                prefetch(ahead->corners[k].vertex);
        }
        Face* f = F.faces[i];
        if (f->corners.count == 0)
            continue;
        Point3D bLo = *f->corners[0].vertex;
        Point3D bHi = bLo;
        for (int32_t k = 1; k < f->corners.count; ++k)
            growBox(bLo, bHi, *f->corners[k].vertex);
        if (!range(bLo, bHi, from, to))
            continue;
        bool reached = false;
        for (int z = from[2]; z <= to[2] && !reached; ++z)
            for (int y = from[1]; y <= to[1] && !reached; ++y)
                for (int x = from[0]; x <= to[0] && !reached; ++x)
                    reached = (marked[cell(x, y, z)] & 1) != 0;
        if (!reached)
            continue;
        for (int z = from[2]; z <= to[2]; ++z)
            for (int y = from[1]; y <= to[1]; ++y)
                for (int x = from[0]; x <= to[0]; ++x)
                    marked[cell(x, y, z)] |= 2;
        if (out.count == 0) {
            outLo = bLo;
            outHi = bHi;
        }
        growBox(outLo, outHi, bLo);
        growBox(outLo, outHi, bHi);
        out.append(f);
        boxes.push_back(bLo);
        boxes.push_back(bHi);
    }
    for (const EdgeCells& c : edgeCells) {
        bool reaches = false;
        for (int z = c.from[2]; z <= c.to[2] && !reaches; ++z)
            for (int y = c.from[1]; y <= c.to[1] && !reaches; ++y)
                for (int x = c.from[0]; x <= c.to[0] && !reaches; ++x)
                    reaches = (marked[cell(x, y, z)] & 2) != 0;
        if (reaches)
            edgesInReach.push_back(c.edge);
    }
}

void toDouble(const Point3D& p, double out[3])
{
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

// Sign of orient3d(p, q, u, v) for the line p-q against the triangle side
// u-v; a line through the side counts as passing on the side that the order
// of the two vertices' indices picks, the opposite for v-u, so that of the
// two triangles on an edge exactly one is crossed.
inline int sideOfLine(const double p[3], const double q[3], const double* du, const double* dv, const Vertex* u,
                      const Vertex* v)
{
    const double o = orient3d(p, q, du, dv);
    if (o > 0.0)
        return 1;
    if (o < 0.0)
        return -1;
    return u->index < v->index ? 1 : -1;
}

// Unperturbed position of a vertex of E or F: B's from the noted list, A's
// where it stands.
Point3D unperturbed(const Vertex* v, const std::vector<std::pair<Vertex*, Point3D>>* original)
{
    if (original && v->index >= 0 && size_t(v->index) < original->size() && (*original)[size_t(v->index)].first == v)
        return (*original)[size_t(v->index)].second;
    return *v;
}

// Where the unperturbed edge p-q meets the unperturbed plane of a, b, c, as
// a parameter along p-q; `fallback` (the perturbed parameter) when the edge
// runs in or along that plane. Kept on the edge.
double unperturbedParameter(const Point3D& p, const Point3D& q, const Point3D& a, const Point3D& b, const Point3D& c,
                            double fallback)
{
    const double ab[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    const double ac[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
    const double n[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2], ab[0] * ac[1] - ab[1] * ac[0]};
    const double dp = n[0] * (double(p.x) - a.x) + n[1] * (double(p.y) - a.y) + n[2] * (double(p.z) - a.z);
    const double dq = n[0] * (double(q.x) - a.x) + n[1] * (double(q.y) - a.y) + n[2] * (double(q.z) - a.z);
    const double pq[3] = {double(q.x) - p.x, double(q.y) - p.y, double(q.z) - p.z};
    const double scale =
        std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) * std::sqrt(pq[0] * pq[0] + pq[1] * pq[1] + pq[2] * pq[2]);
    const double denominator = dp - dq;
    double t = fallback;
    if (std::fabs(denominator) > 1e-9 * scale)
        t = dp / denominator;
    return std::min(1.0, std::max(0.0, t));
}

// The reachable faces filed by the cells of a grid over their common box,
// some faces to a cell: an edge is tested against the faces filed in the
// cells its box meets, each face once.
class FaceGrid
{
public:
    FaceGrid(const Array<Face*>& faces, const std::vector<Point3D>& boxes, const Point3D& lo, const Point3D& hi)
        : faces_(faces), boxes_(boxes)
    {
        // about two faces to a cell along each axis
        const int n = std::max(1, std::min(64, int(std::cbrt(double(faces.count)) * 1.5)));
        const double from[3] = {lo.x, lo.y, lo.z};
        const double to[3] = {hi.x, hi.y, hi.z};
        for (int k = 0; k < 3; ++k) {
            const double pad = 1e-6 * (1.0 + std::fabs(from[k]) + std::fabs(to[k]));
            origin_[k] = from[k] - pad;
            const double width = to[k] - from[k] + 2 * pad;
            cells_[k] = width > 0.0 ? n : 1;
            scale_[k] = cells_[k] / width;
        }
        first_.assign(size_t(cells_[0]) * cells_[1] * cells_[2] + 1, 0);
        int lower[3];
        int upper[3];
        for (int pass = 0; pass < 2; ++pass) {
            for (int32_t f = 0; f < faces.count; ++f) {
                if (!range(boxes[2 * size_t(f)], boxes[2 * size_t(f) + 1], lower, upper))
                    continue;
                for (int z = lower[2]; z <= upper[2]; ++z)
                    for (int y = lower[1]; y <= upper[1]; ++y)
                        for (int x = lower[0]; x <= upper[0]; ++x) {
                            const size_t c = cell(x, y, z);
                            if (pass == 0)
                                ++first_[c + 1];
                            else
                                filed_[size_t(fill_[c]++)] = f;
                        }
            }
            if (pass == 0) {
                for (size_t c = 1; c < first_.size(); ++c)
                    first_[c] += first_[c - 1];
                filed_.resize(size_t(first_.back()));
                fill_.assign(first_.begin(), first_.end() - 1);
            }
        }
    }

    // Appends the faces filed in the cells that the box of a-b meets whose
    // own boxes meet it, and that seen does not mark with stamp yet, marking
    // them.
    void collect(const Point3D& a, const Point3D& b, int32_t stamp, std::vector<int32_t>& seen, Array<Face*>& out) const
    {
        Point3D lo = a;
        Point3D hi = a;
        growBox(lo, hi, b);
        int lower[3];
        int upper[3];
        if (!range(lo, hi, lower, upper))
            return;
        for (int z = lower[2]; z <= upper[2]; ++z)
            for (int y = lower[1]; y <= upper[1]; ++y)
                for (int x = lower[0]; x <= upper[0]; ++x) {
                    const size_t c = cell(x, y, z);
                    for (int32_t k = first_[c]; k < first_[c + 1]; ++k) {
                        const int32_t f = filed_[size_t(k)];
                        if (seen[size_t(f)] == stamp)
                            continue;
                        seen[size_t(f)] = stamp;
                        const Point3D& fLo = boxes_[2 * size_t(f)];
                        const Point3D& fHi = boxes_[2 * size_t(f) + 1];
                        if (fLo.x > hi.x || fHi.x < lo.x || fLo.y > hi.y || fHi.y < lo.y || fLo.z > hi.z ||
                            fHi.z < lo.z)
                            continue;
                        out.append(faces_[f]);
                    }
                }
    }

private:
    // The cells a box meets, clamped to the grid; false when it misses it.
    bool range(const Point3D& lo, const Point3D& hi, int lower[3], int upper[3]) const
    {
        const double a[3] = {lo.x, lo.y, lo.z};
        const double b[3] = {hi.x, hi.y, hi.z};
        for (int k = 0; k < 3; ++k) {
            const double from = (a[k] - origin_[k]) * scale_[k];
            const double to = (b[k] - origin_[k]) * scale_[k];
            if (to < 0.0 || from >= cells_[k])
                return false;
            lower[k] = from > 0.0 ? int(from) : 0;
            upper[k] = std::min(cells_[k] - 1, int(to));
        }
        return true;
    }
    size_t cell(int x, int y, int z) const
    {
        return (size_t(z) * size_t(cells_[1]) + size_t(y)) * size_t(cells_[0]) + size_t(x);
    }

    const Array<Face*>& faces_;
    const std::vector<Point3D>& boxes_;
    double origin_[3];
    double scale_[3];
    int cells_[3];
    std::vector<int32_t> first_; // per cell, where its faces start in filed_
    std::vector<int32_t> fill_;
    std::vector<int32_t> filed_;
};

// One phase of the crossing search: every edge of E against the faces of F,
// in the perturbed geometry; `originalE` and `originalF` give the
// unperturbed positions of B's vertices when E or F is B'.
void searchPhase(BooleanCrossings& st, InnerShape& E, InnerShape& F, std::vector<Array<Vertex*>>& edgeLists,
                 std::vector<Array<Vertex*>>& faceLists, bool& flag,
                 const std::vector<std::pair<Vertex*, Point3D>>* originalE,
                 const std::vector<std::pair<Vertex*, Point3D>>* originalF)
{
    if (E.edges.count == 0 || F.faces.count == 0)
        return;
    // only faces of F within reach of E's edges can be crossed: those whose
    // boxes share a cell of a coarse grid with the box of an edge of E
    Array<Face*> reachable;
    std::vector<Point3D> boxes;
    Point3D reachLo;
    Point3D reachHi;
    std::vector<int32_t> edgesInReach;
    collectReachableFaces(E, F, reachable, boxes, reachLo, reachHi, edgesInReach);
    if (reachable.count == 0)
        return;
    const FaceGrid grid(reachable, boxes, reachLo, reachHi);
    Array<Face*> candidates;
    std::vector<int32_t> seen(size_t(reachable.count), -1);
    // per triangle of F, formed when first met: its first corner, the
    // normal as orient3d rounds it and the products' absolute values, so
    // that the side of a point takes one dot product and the same error
    // bound as orient3d
    std::unique_ptr<double[]> planes(new double[size_t(F.faces.count) * 9]);
    std::vector<uint8_t> planeReady(size_t(F.faces.count), 0);
    auto side = [&](const Face* t, const double* d) {
        double* plane = &planes[size_t(t->index) * 9];
        if (!planeReady[size_t(t->index)]) {
            const Vertex* a = t->corners[0].vertex;
            const Vertex* b = t->corners[1].vertex;
            const Vertex* c = t->corners[2].vertex;
            const double ux = double(b->x) - a->x;
            const double uy = double(b->y) - a->y;
            const double uz = double(b->z) - a->z;
            const double vx = double(c->x) - a->x;
            const double vy = double(c->y) - a->y;
            const double vz = double(c->z) - a->z;
            const double terms[6] = {uy * vz, uz * vy, uz * vx, ux * vz, ux * vy, uy * vx};
            const double values[9] = {a->x,
                                      a->y,
                                      a->z,
                                      terms[0] - terms[1],
                                      terms[2] - terms[3],
                                      terms[4] - terms[5],
                                      std::fabs(terms[0]) + std::fabs(terms[1]),
                                      std::fabs(terms[2]) + std::fabs(terms[3]),
                                      std::fabs(terms[4]) + std::fabs(terms[5])};
            std::copy(values, values + 9, plane);
            planeReady[size_t(t->index)] = 1;
        }
        const double wx = d[0] - plane[0];
        const double wy = d[1] - plane[1];
        const double wz = d[2] - plane[2];
        const double det = wx * plane[3] + wy * plane[4] + wz * plane[5];
        const double permanent = std::fabs(wx) * plane[6] + std::fabs(wy) * plane[7] + std::fabs(wz) * plane[8];
        if (std::fabs(det) > kOrient3dErrorBound * permanent)
            return det;
        double a[3];
        double b[3];
        double c[3];
        toDouble(*t->corners[0].vertex, a);
        toDouble(*t->corners[1].vertex, b);
        toDouble(*t->corners[2].vertex, c);
        return orient3dExact(a, b, c, d);
    };
    for (const int32_t i : edgesInReach) {
        Edge* e = E.edges[i];
        double p[3];
        double q[3];
        toDouble(*e->start, p);
        toDouble(*e->end, q);
        candidates.count = 0;
        grid.collect(*e->start, *e->end, i, seen, candidates);
        {
            for (int32_t j = 0; j < candidates.count; ++j) {
                Face* t = candidates[j];
                if (t->corners.count < 3)
                    continue;
                const Vertex* ta = t->corners[0].vertex;
                const Vertex* tb = t->corners[1].vertex;
                const Vertex* tc = t->corners[2].vertex;
                if (t->index < 0 || t->index >= F.faces.count || F.faces[t->index] != t)
                    continue;
                // ends on opposite sides of the plane; an end in the plane
                // counts as in front
                const double dp = side(t, p);
                const double dq = side(t, q);
                const bool pInFront = dp >= 0.0;
                const bool qInFront = dq >= 0.0;
                if (pInFront == qInFront)
                    continue;
                // the line passes inside the triangle
                double a[3];
                double b[3];
                double c[3];
                toDouble(*ta, a);
                toDouble(*tb, b);
                toDouble(*tc, c);
                const int s0 = sideOfLine(p, q, a, b, ta, tb);
                if (sideOfLine(p, q, b, c, tb, tc) != s0 || sideOfLine(p, q, c, a, tc, ta) != s0)
                    continue;

                const double along = dp / (dp - dq);
                const Point3D at(float(p[0] + along * (q[0] - p[0])), float(p[1] + along * (q[1] - p[1])),
                                 float(p[2] + along * (q[2] - p[2])));
                Vertex* v = newEditVertex(at);
                v->flags = uint16_t(v->flags | kBorderMark);
                const int32_t index = st.crossings.count;
                st.crossings.append(v);
                CrossingRecord record;
                record.crossed = t;
                record.firstFace = e->faces.count > 0 ? e->faces[0] : nullptr;
                record.secondFace = e->faces.count > 1 ? e->faces[1] : nullptr;
                record.edgeStart = e->start;
                record.edgeEnd = e->end;
                record.along = along;
                record.endInFront = qInFront;
                const Point3D p0 = unperturbed(e->start, originalE);
                const Point3D q0 = unperturbed(e->end, originalE);
                const double s = unperturbedParameter(p0, q0, unperturbed(ta, originalF), unperturbed(tb, originalF),
                                                      unperturbed(tc, originalF), along);
                record.exact = Point3D(float(p0.x + s * (double(q0.x) - p0.x)), float(p0.y + s * (double(q0.y) - p0.y)),
                                       float(p0.z + s * (double(q0.z) - p0.z)));
                st.records.push_back(record);
                st.crossingIndex[v] = index;
                edgeLists[size_t(i)].append(v);
                if (t->index >= 0 && size_t(t->index) < faceLists.size())
                    faceLists[size_t(t->index)].append(v);
                flag = true;
            }
        }
    }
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

// Newell's normal of the closed polygon through the points, not unit.
void newellNormal(Vertex* const* points, int32_t count, double n[3])
{
    n[0] = n[1] = n[2] = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const Vertex* u = points[i];
        const Vertex* w = points[(i + 1) % count];
        n[0] += (double(u->y) - w->y) * (double(u->z) + w->z);
        n[1] += (double(u->z) - w->z) * (double(u->x) + w->x);
        n[2] += (double(u->x) - w->x) * (double(u->y) + w->y);
    }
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
            double winding[3];
            double hostNormal[3];
            newellNormal(ring.data, ring.count, winding);
            Array<Vertex*> hostContour;
            for (int32_t i = 0; i < host->corners.count; ++i)
                hostContour.append(host->corners[i].vertex);
            newellNormal(hostContour.data, hostContour.count, hostNormal);
            if (winding[0] * hostNormal[0] + winding[1] * hostNormal[1] + winding[2] * hostNormal[2] > 0.0) {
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
            st.loopHosts.append(host);
            st.loopInA.push_back(&X == st.a);
        }
    }
}

} // namespace

bool vertexBox(const InnerShape& mesh, Point3D& lo, Point3D& hi)
{
    if (mesh.vertices.count == 0)
        return false;
    lo = *mesh.vertices[0];
    hi = lo;
    for (int32_t i = 1; i < mesh.vertices.count; ++i)
        growBox(lo, hi, *mesh.vertices[i]);
    return true;
}

void perturbSecondCopy(BooleanCrossings& st, int operation)
{
    InnerShape& a = *st.a;
    InnerShape& b = *st.b;
    st.originalB.clear();
    st.originalB.reserve(size_t(b.vertices.count));
    for (int32_t i = 0; i < b.vertices.count; ++i)
        st.originalB.emplace_back(b.vertices[i], Point3D(*b.vertices[i]));
    if (b.vertices.count == 0)
        return;

    // the amount: small against the scene, large against the float spacing
    // of its coordinates
    Point3D lo;
    Point3D hi;
    vertexBox(b, lo, hi);
    Point3D aLo;
    Point3D aHi;
    if (vertexBox(a, aLo, aHi)) {
        growBox(lo, hi, aLo);
        growBox(lo, hi, aHi);
    }
    const double size = std::sqrt(double(hi.x - lo.x) * (hi.x - lo.x) + double(hi.y - lo.y) * (hi.y - lo.y) +
                                  double(hi.z - lo.z) * (hi.z - lo.z));
    const double reach = std::max(
        {std::fabs(lo.x), std::fabs(lo.y), std::fabs(lo.z), std::fabs(hi.x), std::fabs(hi.y), std::fabs(hi.z)});
    const double floatSpacing = reach * std::numeric_limits<float>::epsilon();
    const double amount = std::max(1e-5 * size, 256.0 * floatSpacing);
    if (amount == 0.0)
        return;
    const double grow = operation == BooleanOperation::Combine ? amount : -amount;
    // a shift well below the normal move, along no axis or diagonal, and
    // still some float spacings long
    const double shift = amount / (8.0 * std::sqrt(14.0));

    // vertex normals weighted by the corner angles, so that they hardly
    // depend on the triangulation (the vertices are numbered)
    std::vector<double> normals(size_t(b.vertices.count) * 3, 0.0);
    // a pseudo-angle of a corner from its sine and cosine times the same
    // length: exact at 0, 45, 90 and 180 degrees and monotone between, so
    // that the split corners of a triangulated polygon add up to nearly the
    // corner they split
    auto pseudoAngle = [](double sine, double cosine) {
        return cosine >= 0.0 ? sine / (sine + cosine) : 2.0 - sine / (sine - cosine);
    };
    auto addCorner = [&](const Vertex* v, const double* unit, double weight) {
        if (v->index < 0 || v->index >= b.vertices.count)
            return;
        double* n = &normals[size_t(v->index) * 3];
        n[0] += weight * unit[0];
        n[1] += weight * unit[1];
        n[2] += weight * unit[2];
    };
    for (int32_t i = 0; i < b.faces.count; ++i) {
        const Face* f = b.faces[i];
        const int32_t n = f->corners.count;
        if (n < 3)
            continue;
        // one normal for all corners of a triangle
        for (int32_t k = 0; k < n; k += n == 3 ? 3 : 1) {
            const Vertex* p0 = f->corners[k].vertex;
            const Vertex* p1 = f->corners[k + 1 < n ? k + 1 : 0].vertex;
            const Vertex* p2 = f->corners[k > 0 ? k - 1 : n - 1].vertex;
            const double u[3] = {double(p1->x) - p0->x, double(p1->y) - p0->y, double(p1->z) - p0->z};
            const double w[3] = {double(p2->x) - p0->x, double(p2->y) - p0->y, double(p2->z) - p0->z};
            const double c[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
            const double cl = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
            if (cl == 0.0)
                continue;
            const double unit[3] = {c[0] / cl, c[1] / cl, c[2] / cl};
            if (n != 3) {
                addCorner(p0, unit, pseudoAngle(cl, u[0] * w[0] + u[1] * w[1] + u[2] * w[2]));
                continue;
            }
            // the triangle's three corners: at p0 between u and w, at p1
            // between p2 - p1 and -u, at p2 between -w and p1 - p2
            const double e[3] = {w[0] - u[0], w[1] - u[1], w[2] - u[2]}; // p2 - p1
            const double d0 = u[0] * w[0] + u[1] * w[1] + u[2] * w[2];
            const double d1 = -(e[0] * u[0] + e[1] * u[1] + e[2] * u[2]);
            const double d2 = e[0] * w[0] + e[1] * w[1] + e[2] * w[2];
            addCorner(p0, unit, pseudoAngle(cl, d0));
            addCorner(p1, unit, pseudoAngle(cl, d1));
            addCorner(p2, unit, pseudoAngle(cl, d2));
        }
    }
    for (int32_t i = 0; i < b.vertices.count; ++i) {
        const double* n = &normals[size_t(i) * 3];
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const double m = len > 0.0 ? grow / len : 0.0;
        Vertex* v = b.vertices[i];
        v->x = float(v->x + m * n[0] + shift);
        v->y = float(v->y + m * n[1] + 2.0 * shift);
        v->z = float(v->z + m * n[2] + 3.0 * shift);
    }
}

void restoreUnperturbedGeometry(BooleanCrossings& st)
{
    for (const auto& [v, p] : st.originalB) {
        v->x = p.x;
        v->y = p.y;
        v->z = p.z;
    }
    for (int32_t i = 0; i < st.crossings.count; ++i) {
        const Point3D& p = st.records[size_t(i)].exact;
        st.crossings[i]->x = p.x;
        st.crossings[i]->y = p.y;
        st.crossings[i]->z = p.z;
    }
}

void findBooleanCrossings(BooleanCrossings& st)
{
    InnerShape& a = *st.a;
    InnerShape& b = *st.b;
    searchPhase(st, b, a, st.edgeListsB, st.faceListsA, st.bIntoA, &st.originalB, nullptr);
    searchPhase(st, a, b, st.edgeListsA, st.faceListsB, st.aIntoB, nullptr, &st.originalB);

    // a copy that no crossing reached lies wholly on one side of the other
    if (!st.bIntoA && b.vertices.count > 0)
        st.sideOfB = insideByRayParity(*b.vertices[0], a) ? BooleanSide::Inside : BooleanSide::Outside;
    if (!st.aIntoB && a.vertices.count > 0)
        st.sideOfA = insideByRayParity(*a.vertices[0], b) ? BooleanSide::Inside : BooleanSide::Outside;
}

void cutAlongCrossings(BooleanCrossings& st)
{
    InnerShape& a = *st.a;
    InnerShape& b = *st.b;

    // crossing vertices into their edges, A' first; each is a fresh vertex
    // listed for one edge only
    const int32_t edgesOfA = a.edges.count;
    for (int32_t i = 0; i < edgesOfA && size_t(i) < st.edgeListsA.size(); ++i)
        if (st.edgeListsA[size_t(i)].count > 0)
            a.splitEdgeAtPoints(a.edges[i], st.edgeListsA[size_t(i)], true);
    const int32_t edgesOfB = b.edges.count;
    for (int32_t i = 0; i < edgesOfB && size_t(i) < st.edgeListsB.size(); ++i)
        if (st.edgeListsB[size_t(i)].count > 0)
            b.splitEdgeAtPoints(b.edges[i], st.edgeListsB[size_t(i)], true);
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
