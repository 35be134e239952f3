// Boolean stage two: the side of every face of both working copies relative
// to the other mesh, read off the edges that leave the crossing vertices and
// flooded over the faces, flipping across the intersection edges.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "mesh/ExactPredicates.h"
#include "mesh/edit/Boolean.h"

namespace {

int opposite(int side) { return side == BooleanSide::Inside ? BooleanSide::Outside : BooleanSide::Inside; }

bool isSide(int mark) { return mark == BooleanSide::Inside || mark == BooleanSide::Outside; }

// Gives face f the side of its first corner edge that has one and spreads
// it over the faces around, depth first: each corner edge gets the side (the
// opposite across an intersection edge), then each unclassified face beyond
// it is handled before the next face and the next corner. The stack holds
// the walk that recursion would hold.
void propagateFaceSide(Face* start)
{
    struct Frame {
        Face* face;
        int side;
        int32_t corner;
        int32_t next; // next entry of the corner edge's face list
    };
    auto enter = [](Face* f, std::vector<Frame>& stack) {
        for (int32_t k = 0; k < f->corners.count; ++k) {
            const Edge* e = f->corners[k].edge;
            if (e && isSide(e->mark)) {
                f->mark = e->mark;
                stack.push_back(Frame{f, e->mark, 0, -1});
                return;
            }
        }
    };
    std::vector<Frame> stack;
    enter(start, stack);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.corner >= top.face->corners.count) {
            stack.pop_back();
            continue;
        }
        Edge* e = top.face->corners[top.corner].edge;
        if (!e) {
            ++top.corner;
            continue;
        }
        if (top.next < 0) {
            e->mark = e->mark == BooleanSide::OnCurve ? opposite(top.side) : top.side;
            top.next = 0;
        }
        if (top.next >= e->faces.count) {
            ++top.corner;
            top.next = -1;
            continue;
        }
        Face* g = e->faces[top.next++];
        if (g != top.face && g->mark == BooleanSide::Unclassified)
            enter(g, stack); // may reallocate: top is not used after this
    }
}

void floodSides(InnerShape& mesh)
{
    mesh.setFaceMarks(BooleanSide::Unclassified);
    for (int32_t i = 0; i < mesh.faces.count; ++i)
        if (mesh.faces[i]->mark == BooleanSide::Unclassified)
            propagateFaceSide(mesh.faces[i]);
}

// Segment o-f against triangle (a, b, c) by exact orientation tests: 1 when
// it passes through the inside, 0 when it misses, -1 when it touches the
// triangle at an end, runs in its plane or meets a side or corner, so that
// another direction must be tried.
int segmentHitsTriangle(const double o[3], const double f[3], const Point3D& pa, const Point3D& pb, const Point3D& pc)
{
    const double a[3] = {pa.x, pa.y, pa.z};
    const double b[3] = {pb.x, pb.y, pb.z};
    const double c[3] = {pc.x, pc.y, pc.z};
    const double so = orient3d(a, b, c, o);
    const double sf = orient3d(a, b, c, f);
    if (so == 0.0 && sf == 0.0)
        return -1;
    if (so != 0.0 && sf != 0.0 && (so > 0.0) == (sf > 0.0))
        return 0;
    const double s0 = orient3d(o, f, a, b);
    const double s1 = orient3d(o, f, b, c);
    const double s2 = orient3d(o, f, c, a);
    if ((s0 > 0.0 && s1 > 0.0 && s2 > 0.0) || (s0 < 0.0 && s1 < 0.0 && s2 < 0.0))
        return so == 0.0 || sf == 0.0 ? -1 : 1;
    if ((s0 >= 0.0 && s1 >= 0.0 && s2 >= 0.0) || (s0 <= 0.0 && s1 <= 0.0 && s2 <= 0.0))
        return -1;
    return 0;
}

} // namespace

bool insideByRayParity(const Point3D& p, InnerShape& mesh)
{
    static const double directions[][3] = {{0.5424, 0.6130, 0.5744},   {-0.3187, 0.8311, -0.4558},
                                           {0.7071, -0.1729, 0.6856},  {-0.6229, -0.5341, 0.5716},
                                           {0.1111, -0.9203, -0.3752}, {-0.8016, 0.2478, -0.5441}};
    // the ray ends well beyond the mesh's box
    Point3D lo;
    Point3D hi;
    if (!vertexBox(mesh, lo, hi))
        return false;
    double reach = 1.0;
    for (const double value : {lo.x - p.x, lo.y - p.y, lo.z - p.z, hi.x - p.x, hi.y - p.y, hi.z - p.z})
        reach += std::fabs(value);
    const double o[3] = {p.x, p.y, p.z};
    int crossings = 0;
    for (const auto& d : directions) {
        const double f[3] = {o[0] + 2.0 * reach * d[0], o[1] + 2.0 * reach * d[1], o[2] + 2.0 * reach * d[2]};
        crossings = 0;
        bool clean = true;
        for (int32_t i = 0; i < mesh.faces.count && clean; ++i) {
            const Face* face = mesh.faces[i];
            for (int32_t k = 1; k + 1 < face->corners.count; ++k) {
                const int hit = segmentHitsTriangle(o, f, *face->corners[0].vertex, *face->corners[k].vertex,
                                                    *face->corners[k + 1].vertex);
                if (hit < 0) {
                    clean = false;
                    break;
                }
                crossings += hit;
            }
        }
        if (clean)
            break;
    }
    return (crossings & 1) != 0;
}

void classifyCrossingEdges(InnerShape& mesh, const BooleanCrossings& st, const Array<Edge*>& intersectionEdges)
{
    mesh.setEdgeMarks(BooleanSide::Unclassified);
    mesh.setVertexMarks(-1);
    for (int32_t i = 0; i < intersectionEdges.count; ++i)
        intersectionEdges[i]->mark = BooleanSide::OnCurve;
    for (int32_t i = 0; i < st.crossings.count; ++i)
        st.crossings[i]->mark = i;
    const int32_t count = st.crossings.count;
    auto crossingOf = [&](const Vertex* v) -> const CrossingRecord* {
        if (v->mark >= 0 && v->mark < count && st.crossings[v->mark] == v)
            return &st.records[size_t(v->mark)];
        return nullptr;
    };
    // the side toward which the piece from the crossing vertex at `at` to
    // `far` leaves the crossed triangle, as the search found it; -1 when far
    // is not on the crossing edge
    auto sideTowards = [&](const CrossingRecord& at, const Vertex* far) {
        bool towardEnd;
        if (far == at.edgeEnd) {
            towardEnd = true;
        } else if (far == at.edgeStart) {
            towardEnd = false;
        } else {
            const CrossingRecord* other = crossingOf(far);
            if (!other || other->edgeStart != at.edgeStart || other->edgeEnd != at.edgeEnd)
                return int(BooleanSide::Unclassified);
            towardEnd = other->along > at.along;
        }
        return towardEnd == at.endInFront ? int(BooleanSide::Outside) : int(BooleanSide::Inside);
    };
    for (int32_t i = 0; i < mesh.edges.count; ++i) {
        Edge* e = mesh.edges[i];
        if (e->mark == BooleanSide::OnCurve)
            continue;
        e->mark = BooleanSide::Unclassified;
        if (const CrossingRecord* r = crossingOf(e->end))
            e->mark = sideTowards(*r, e->start);
        if (e->mark == BooleanSide::Unclassified)
            if (const CrossingRecord* r = crossingOf(e->start))
                e->mark = sideTowards(*r, e->end);
    }
}

void classifyBooleanSides(BooleanCrossings& st, int)
{
    classifyCrossingEdges(*st.a, st, st.intersectionEdgesA);
    classifyCrossingEdges(*st.b, st, st.intersectionEdgesB);
    floodSides(*st.a);
    floodSides(*st.b);

    // a copy that no crossing reached through its own edges takes the side
    // its ray-parity test found
    if (!st.bIntoA)
        st.b->setFaceMarks(st.sideOfB);
    if (!st.aIntoB)
        st.a->setFaceMarks(st.sideOfA);
    for (int32_t i = 0; i < st.loopFaces.count; ++i)
        st.loopFaces[i]->mark = BooleanSide::OnCurve;
}
