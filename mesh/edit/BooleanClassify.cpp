// Boolean stage two: the side of every face of both working copies relative
// to the other mesh, read off the edges that leave the crossing vertices and
// flooded over the faces, flipping across the intersection edges.

#include <cmath>
#include <cstdint>
#include <vector>

#include "mesh/edit/Boolean.h"

namespace {

int opposite(int side)
{
    return side == BooleanSide::Inside ? BooleanSide::Outside : BooleanSide::Inside;
}

bool isSide(int mark)
{
    return mark == BooleanSide::Inside || mark == BooleanSide::Outside;
}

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

// Ray against triangle (a, b, c) in double precision: 1 for a hit ahead of
// the origin, 0 for none, -1 when the ray grazes an edge or the origin lies
// on the triangle, so that another direction must be tried.
int rayHitsTriangle(const double o[3], const double d[3], const Point3D& pa, const Point3D& pb, const Point3D& pc)
{
    const double a[3] = {pa.x, pa.y, pa.z};
    const double e1[3] = {pb.x - a[0], pb.y - a[1], pb.z - a[2]};
    const double e2[3] = {pc.x - a[0], pc.y - a[1], pc.z - a[2]};
    const double p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
    const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    const double scale = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]) *
                         std::sqrt(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]);
    if (scale == 0.0 || std::fabs(det) <= 1e-12 * scale)
        return 0; // degenerate, or parallel to the ray
    const double inv = 1.0 / det;
    const double s[3] = {o[0] - a[0], o[1] - a[1], o[2] - a[2]};
    const double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) * inv;
    const double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
    const double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) * inv;
    const double t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) * inv;
    constexpr double eps = 1e-9;
    if (u < -eps || v < -eps || u + v > 1.0 + eps)
        return 0;
    if (t < -eps)
        return 0;
    if (u < eps || v < eps || u + v > 1.0 - eps || t < eps)
        return -1;
    return 1;
}

} // namespace

bool insideByRayParity(const Point3D& p, InnerShape& mesh)
{
    static const double directions[][3] = {
        {0.5424, 0.6130, 0.5744}, {-0.3187, 0.8311, -0.4558}, {0.7071, -0.1729, 0.6856}, {-0.6229, -0.5341, 0.5716}};
    const double o[3] = {p.x, p.y, p.z};
    int crossings = 0;
    for (const auto& raw : directions) {
        const double len = std::sqrt(raw[0] * raw[0] + raw[1] * raw[1] + raw[2] * raw[2]);
        const double d[3] = {raw[0] / len, raw[1] / len, raw[2] / len};
        crossings = 0;
        bool clean = true;
        for (int32_t i = 0; i < mesh.faces.count && clean; ++i) {
            const Face* f = mesh.faces[i];
            for (int32_t k = 1; k + 1 < f->corners.count; ++k) {
                const int hit = rayHitsTriangle(o, d, *f->corners[0].vertex, *f->corners[k].vertex,
                                                *f->corners[k + 1].vertex);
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

void classifyCrossingEdges(InnerShape& mesh, const BooleanCrossings& st, const Array<Edge*>& intersectionEdges,
                           const Point3D& searchOffset)
{
    mesh.setEdgeMarks(BooleanSide::Unclassified);
    mesh.setVertexMarks(-1);
    for (int32_t i = 0; i < intersectionEdges.count; ++i)
        intersectionEdges[i]->mark = BooleanSide::OnCurve;
    for (int32_t i = 0; i < st.crossings.count; ++i)
        st.crossings[i]->mark = i;
    const int32_t count = st.crossings.count;
    for (int32_t i = 0; i < mesh.edges.count; ++i) {
        Edge* e = mesh.edges[i];
        if (e->mark == BooleanSide::OnCurve)
            continue;
        e->mark = BooleanSide::Unclassified;
        Vertex* at = nullptr;
        Vertex* far = nullptr;
        if (e->end->mark >= 0 && e->end->mark < count && st.crossings[e->end->mark] == e->end) {
            at = e->end;
            far = e->start;
        } else if (e->start->mark >= 0 && e->start->mark < count && st.crossings[e->start->mark] == e->start) {
            at = e->start;
            far = e->end;
        }
        if (!at)
            continue;
        // the far end is taken where it stood during the crossing search, so
        // that an end within the offset of the crossed plane keeps its side
        const Face* crossed = st.records[size_t(at->mark)].crossed;
        const bool farCrosses = far->mark >= 0 && far->mark < count && st.crossings[far->mark] == far;
        const Point3D farAtSearch = farCrosses ? Point3D(*far) : *far + searchOffset;
        e->mark = dot(farAtSearch - *at, crossed->normal) > 0.0f ? BooleanSide::Outside : BooleanSide::Inside;
    }
}

void classifyBooleanSides(BooleanCrossings& st, int)
{
    classifyCrossingEdges(*st.a, st, st.intersectionEdgesA, Point3D());
    classifyCrossingEdges(*st.b, st, st.intersectionEdgesB, kBooleanCrossingOffset);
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
