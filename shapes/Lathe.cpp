/*
 * Builds a swept surface ring by ring: each section copies the previous ring, turns the copies by
 * one step and joins both rings with a wall per usable profile edge. Edges are first reduced to
 * index pairs through the vertex marks, so walls need only places within a ring. Turning happens
 * with the axis point at the origin, and the mesh is moved back before finishing.
 */
#include "shapes/Lathe.h"

#include <algorithm>
#include <cmath>

#include "mesh/Edge.h"
#include "mesh/VectorMath.h"

namespace {

// Distance of p from the axis through a along u, |u| given.
double axisDistance(const Point3D& u, float uLength, const Point3D& p, const Point3D& a)
{
    // The cross product's length is |u| times the distance: u = (0, 2, 0) and p - a = (3, 5, 0)
    // give 6 / 2 = 3.
    const Point3D c = cross(u, p - a);
    return std::sqrt(double(c.x) * c.x + double(c.y) * c.y + double(c.z) * c.z) / uLength;
}

bool hasThreeDistinct(const Array<Vertex*>& corners)
{
    int distinct = 0;
    for (int32_t i = 0; i < corners.count; ++i) {
        bool seen = false;
        for (int32_t j = 0; j < i; ++j)
            seen = seen || corners[j] == corners[i];
        if (!seen)
            ++distinct;
    }
    return distinct >= 3;
}

} // namespace

Lathe::Lathe(const InnerShape& profile, int sections, float degrees, const Point3D& a, const Point3D& b,
             float mergeTolerance, bool capEnds)
    : Primitive("Lathe")
{
    const int n = profile.vertices.count;
    if (n == 0) {
        finishPrimitive();
        return;
    }
    int S = sections < 1 ? 1 : sections;
    const float sweep = std::min(360.0f, degrees);
    const bool fullTurn = sweep >= 360.0f;
    if (fullTurn && S < 3)
        S = 3;

    const Point3D F = *profile.vertices[0];
    const Point3D L = *profile.vertices[n - 1];

    // ring 0: copies of the profile vertices, marks set to their places
    Array<Vertex*> ring0;
    for (int i = 0; i < n; ++i) {
        Vertex* v = profile.vertices[i];
        v->mark = i;
        ring0.append(appendVertexCopy(v));
    }
    struct EdgePair {
        int a;
        int b;
    };
    Array<EdgePair> pairs;
    // A mark counts only if the vertex at that place is the edge's own end; this rejects edges
    // whose ends are not in the profile's vertex list.
    for (int32_t i = 0; i < profile.edges.count; ++i) {
        const Edge* e = profile.edges[i];
        const int pa = e->start->mark;
        const int pb = e->end->mark;
        if (pa >= 0 && pa < n && pb >= 0 && pb < n && profile.vertices[pa] == e->start &&
            profile.vertices[pb] == e->end)
            pairs.append(EdgePair{pa, pb});
    }
    translateVertices(ring0, -a);

    // which end vertices lie on the axis
    const Point3D u = b - a;
    // With a equal to b the distance would be 0 / 0, which compares false; the substitute makes it
    // 0, so both ends count as on the axis for any tolerance of 0 or more.
    float uLength = float(length(u));
    if (uLength == 0.0f)
        uLength = 0.001f;
    const bool firstOnAxis = double(mergeTolerance) >= axisDistance(u, uLength, F, a);
    const bool lastOnAxis = double(mergeTolerance) >= axisDistance(u, uLength, L, a);
    const float angle = sweep / float(S);

    Array<Vertex*> firstList;
    Array<Vertex*> lastList;
    firstList.append(ring0[0]);
    if (n > 1)
        lastList.append(ring0[n - 1]);

    // rings and walls, section by section
    Array<Vertex*> previous = ring0;
    for (int k = 0; k < S; ++k) {
        Array<Vertex*> next;
        // A full turn of 4 sections adds 3 rings and closes on ring 0; a partial sweep of 4 adds
        // 4.
        if (!fullTurn || k < S - 1) {
            for (int i = 0; i < n; ++i) {
                const bool first = i == 0;
                const bool last = i == n - 1 && n > 1;
                if ((first && firstOnAxis) || (last && lastOnAxis)) {
                    next.append(previous[i]);
                    continue;
                }
                Vertex* copy = appendVertexCopy(previous[i]);
                next.append(copy);
                if (first)
                    firstList.append(copy);
                else if (last)
                    lastList.append(copy);
            }
            rotateVertices(next, u.x, u.y, u.z, angle);
        } else {
            next = ring0;
        }
        for (int32_t e = 0; e < pairs.count; ++e) {
            const int pa = pairs[e].a;
            const int pb = pairs[e].b;
            Array<Vertex*> corners;
            corners.append(previous[pb]);
            corners.append(previous[pa]);
            // A pole is the same vertex in both rings and enters once, so the quad becomes a
            // triangle; an edge between two poles keeps 2 corners and gets no wall.
            if (next[pa] != previous[pa])
                corners.append(next[pa]);
            if (next[pb] != previous[pb])
                corners.append(next[pb]);
            if (hasThreeDistinct(corners))
                appendFace(corners);
        }
        previous = next;
    }

    // end caps in the order of rotation
    if (capEnds) {
        // A pole's list stays at one vertex, so that end gets no cap.
        if (firstList.count >= 3)
            appendFace(firstList);
        if (lastList.count >= 3)
            appendFace(lastList);
    }

    translateVertices(vertices, a);
    finishPrimitive();
}
