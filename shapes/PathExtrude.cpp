#include "shapes/PathExtrude.h"

#include <cmath>
#include <new>

#include "core/ObjectPool.h"
#include "mesh/VectorMath.h"
#include "shapes/PlanarUVs.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// How a ring turns at a path vertex between the directions t1 (back along the
// path) and t2 (on along it): bend angle md (radians), bend axis a, and the
// axis g and angle gamma (radians) that bring the bisector onto +X.
struct Bend {
    float md = 0.0f;
    Point3D a;
    Point3D g;
    float gamma = 0.0f;
};

Bend bendBetween(const Point3D& t1, const Point3D& t2)
{
    Bend bend;
    float d = dot(t1, t2);
    if (d < -0.99999f)
        d = -1.0f;
    else if (d > 0.99999f)
        d = 1.0f;
    bend.md = float(3.141592653589793 - std::acos(double(d)));
    bend.a = normalized(cross(t1, t2));
    const Point3D b = normalized(t1 + t2);
    bend.g = Point3D(0.0f, -b.z, b.y);
    bend.gamma = float(std::acos(double(b.x)));
    if (bend.md <= 0.001f || double(bend.md) >= 3.1405926535897932) {
        bend.a = Point3D(0.0f, 1.0f, 0.0f);
        bend.g = Point3D(1.0f, 0.0f, 0.0f);
    }
    return bend;
}

void turn(const Array<Vertex*>& list, double radians, const Point3D& axis)
{
    rotateVertices(list, axis.x, axis.y, axis.z, float(radians * kDegreesPerRadian));
}

void turnDegrees(const Array<Vertex*>& list, float degrees, const Point3D& axis)
{
    rotateVertices(list, axis.x, axis.y, axis.z, degrees);
}

void scalePositions(const Array<Vertex*>& list, float factor)
{
    for (int32_t i = 0; i < list.count; ++i) {
        Vertex* v = list[i];
        v->x *= factor;
        v->y *= factor;
        v->z *= factor;
    }
}

// Turns a ring centred at the origin into the plane that halves the bend and
// stretches it along the bisector to fill the mitre joint.
void mitre(const Array<Vertex*>& ring, const Bend& bend)
{
    turn(ring, bend.md / 2.0f, bend.a);
    turn(ring, bend.gamma, bend.g);
    const float c = std::cos(bend.md / 2.0f);
    const float stretch = c == 0.0f ? 999.99994f : 1.0f / c;
    for (int32_t i = 0; i < ring.count; ++i)
        ring[i]->x *= stretch;
    turn(ring, -bend.gamma, bend.g);
}

float power(float f, int exponent) { return float(std::pow(double(f), double(exponent))); }

// Walks the path edges into one chain: from the first vertex with a single
// path edge (else from the first edge's first vertex), following at each
// vertex its first other path edge until an end or an edge already walked.
void walkPath(const Array<Edge*>& path, Array<Vertex*>& chain, Array<Edge*>& walked)
{
    if (path.count == 0)
        return;
    for (int32_t i = 0; i < path.count; ++i) {
        path[i]->mark = -1;
        path[i]->start->mark = -1;
        path[i]->end->mark = -1;
    }
    // the path's vertices by first appearance, with their path edges in list order
    Array<Vertex*> pathVertices;
    Array<Array<Edge*>> vertexEdges;
    for (int32_t i = 0; i < path.count; ++i) {
        Edge* e = path[i];
        Vertex* ends[2] = {e->start, e->end};
        for (Vertex* v : ends) {
            if (v->mark == -1) {
                v->mark = pathVertices.count;
                pathVertices.append(v);
                vertexEdges.append(Array<Edge*>());
            }
        }
        vertexEdges[e->start->mark].append(e);
        vertexEdges[e->end->mark].append(e);
    }

    Vertex* current = nullptr;
    Edge* edge = nullptr;
    for (int32_t i = 0; i < pathVertices.count && !current; ++i) {
        if (vertexEdges[i].count == 1) {
            current = pathVertices[i];
            edge = vertexEdges[i][0];
        }
    }
    if (!current) {
        edge = path[0];
        current = edge->start;
    }
    const int32_t walkedMark = 1;
    for (;;) {
        chain.append(current);
        walked.append(edge);
        edge->mark = walkedMark;
        Vertex* other = edge->start == current ? edge->end : edge->start;
        const Array<Edge*>& around = vertexEdges[other->mark];
        if (around.count == 1) {
            chain.append(other);
            break;
        }
        Edge* next = nullptr;
        for (int32_t i = 0; i < around.count && !next; ++i)
            if (around[i] != edge)
                next = around[i];
        if (!next || next->mark == walkedMark)
            break;
        current = other;
        edge = next;
    }
    for (int32_t j = 0; j < walked.count; ++j)
        walked[j]->mark = j;
    for (int32_t j = 0; j < chain.count; ++j)
        chain[j]->mark = j;
}

} // namespace

PathExtrude::PathExtrude(const InnerShape& profile, const Array<Edge*>& path, bool capEnds, float scale,
                         float rotation)
    : Primitive("Path Extrusion")
{
    // walk the path
    Array<Vertex*> P;
    Array<Edge*> walked;
    walkPath(path, P, walked);
    const int m = P.count;
    if (m < 2) {
        finishPrimitive();
        return;
    }
    const Edge* lastEdge = walked[walked.count - 1];
    const bool closed = m >= 3 && (lastEdge->start == P[0] || lastEdge->end == P[0]);
    auto at = [&](int k) { return Point3D(*P[((k % m) + m) % m]); };

    // classify the profile: border edges, border vertices by first appearance, interior vertices
    for (int32_t i = 0; i < profile.vertices.count; ++i)
        profile.vertices[i]->mark = -1;
    Array<Edge*> borderEdges;
    Array<Vertex*> border;
    for (int32_t i = 0; i < profile.edges.count; ++i) {
        Edge* e = profile.edges[i];
        if (e->faces.count > 1)
            continue;
        borderEdges.append(e);
        Vertex* ends[2] = {e->start, e->end};
        for (Vertex* v : ends) {
            if (v->mark < 0) {
                v->mark = border.count;
                border.append(v);
            }
        }
    }
    if (borderEdges.count == 0) {
        finishPrimitive();
        return;
    }
    Array<Vertex*> interior;
    for (int32_t i = 0; i < profile.vertices.count; ++i) {
        Vertex* v = profile.vertices[i];
        if (v->mark < 0) {
            v->mark = -(interior.count + 1);
            interior.append(v);
        }
    }
    const int B = border.count;

    // interior copies for the caps at both ends
    Array<Vertex*> startCopies;
    Array<Vertex*> endCopies;
    for (int32_t i = 0; i < interior.count; ++i) {
        startCopies.append(newLooseVertexCopy(interior[i]));
        endCopies.append(newLooseVertexCopy(interior[i]));
    }

    // profile centre and normal
    Point3D centre;
    for (int i = 0; i < B; ++i)
        centre = centre + *border[i];
    centre = centre * (1.0f / float(B));
    Point3D normal;
    if (B >= 2)
        normal = normalized(cross(*border[0] - centre, *border[1] - centre));

    // the start edge: crosses the profile plane, midpoint nearest the centre
    const int segments = closed ? m : m - 1;
    int s = 0;
    double best = -1.0;
    for (int j = 0; j < segments; ++j) {
        const Point3D p = at(j);
        const Point3D q = at(j + 1);
        const float sideP = dot(normalized(p - centre), normal);
        const float sideQ = dot(normalized(q - centre), normal);
        if (sideP * sideQ < 0.0f) {
            const double distance = length((p + q) * 0.5f - centre);
            if (best < 0.0 || distance < best) {
                best = distance;
                s = j;
            }
        }
    }

    // per-step twist (degrees) and scale
    const float r = rotation / float(m);
    float f = m == 1 ? 1.0f : float(std::pow(double(scale), 1.0 / double(m - 1)));
    if (f == 0.0f)
        f = 0.001f;

    // the forward set F waits; W is the working ring of the backward sweep
    Array<Vertex*> forward;
    for (int i = 0; i < B; ++i)
        forward.append(appendVertexCopy(border[i]));
    Array<Vertex*> W;
    for (int i = 0; i < B; ++i)
        W.append(appendVertexCopy(border[i]));

    // the ring to carry on from: copies of W (centred on pk) turned by the
    // bend and moved back onto pk
    auto nextRing = [&](const Array<Vertex*>& ring, const Bend& bend, const Point3D& pk) {
        Array<Vertex*> copies;
        for (int i = 0; i < B; ++i)
            copies.append(appendVertexCopy(ring[i]));
        turn(copies, bend.md, bend.a);
        translateVertices(copies, pk);
        return copies;
    };

    // backward sweep: rings at P[s], P[s-1], ..., P[0]
    for (int k = s; k >= 0; --k) {
        const Point3D pk = at(k);
        const Point3D along = pk - at(k + 1);
        const Point3D offset = k == s ? pk - centre : along;
        translateVertices(W, offset);
        translateVertices(startCopies, offset);
        const Bend bend = bendBetween(normalized(at(k + 1) - pk), normalized(at(k - 1) - pk));
        translateVertices(W, -pk);
        translateVertices(startCopies, -pk);
        Array<Vertex*> C;
        if (k >= 1)
            C = nextRing(W, bend, pk);
        turnDegrees(W, float(k - s) * r, along);
        scalePositions(W, power(f, k - s));
        if (k >= 1) {
            turnDegrees(startCopies, -r, along);
            scalePositions(startCopies, 1.0f / f);
            turn(startCopies, bend.md, bend.a);
            translateVertices(startCopies, pk);
        }
        if (k >= 1 || closed)
            mitre(W, bend);
        translateVertices(W, pk);
        if (k >= 1)
            W = C;
        else
            translateVertices(startCopies, pk);
    }

    // reorder into ring at P[0], ..., ring at P[s], then F
    {
        const int blocks = vertices.count / B;
        Array<Vertex*> ordered;
        for (int blk = blocks - 1; blk >= 1; --blk)
            for (int i = 0; i < B; ++i)
                ordered.append(vertices[blk * B + i]);
        for (int i = 0; i < B; ++i)
            ordered.append(vertices[i]);
        vertices = ordered;
    }

    // forward sweep: rings at P[s+1], ..., P[m-1]
    W = forward;
    for (int k = s + 1; k <= m - 1; ++k) {
        const Point3D pk = at(k);
        const Point3D along = pk - at(k - 1);
        const Point3D offset = k == s + 1 ? at(s + 1) - centre : along;
        translateVertices(W, offset);
        translateVertices(endCopies, offset);
        const Bend bend = bendBetween(normalized(at(k - 1) - pk), normalized(at(k + 1) - pk));
        translateVertices(W, -pk);
        translateVertices(endCopies, -pk);
        Array<Vertex*> C;
        if (k < m - 1)
            C = nextRing(W, bend, pk);
        turnDegrees(W, float(k - s) * r, along);
        scalePositions(W, power(f, k - s));
        scalePositions(endCopies, f);
        turnDegrees(endCopies, r, along);
        if (k < m - 1) {
            turn(endCopies, bend.md, bend.a);
            translateVertices(endCopies, pk);
        }
        if (k < m - 1 || closed)
            mitre(W, bend);
        translateVertices(W, pk);
        if (k < m - 1)
            W = C;
        else
            translateVertices(endCopies, pk);
    }

    // walls between neighbouring rings, and the closing band of a closed path
    const int R = vertices.count / B;
    auto ring = [&](int i, int place) { return vertices[i * B + place]; };
    auto appendQuad = [&](Vertex* a, Vertex* b, Vertex* c, Vertex* d) {
        faces.append(new (ObjectPool<Face>::allocate()) Face(a, b, c, d));
    };
    for (int i = 0; i + 1 < R; ++i) {
        for (int32_t e = 0; e < borderEdges.count; ++e) {
            const int a = borderEdges[e]->start->mark;
            const int b = borderEdges[e]->end->mark;
            if (a != b)
                appendQuad(ring(i + 1, b), ring(i, b), ring(i, a), ring(i + 1, a));
        }
    }
    if (closed) {
        for (int32_t e = 0; e < borderEdges.count; ++e) {
            const int a = borderEdges[e]->start->mark;
            const int b = borderEdges[e]->end->mark;
            if (a != b)
                appendQuad(ring(0, b), ring(R - 1, b), ring(R - 1, a), ring(0, a));
        }
    }

    // caps at both ends of an open path
    bool copiesUsed = false;
    if (capEnds && !closed) {
        if (profile.faces.count == 0) {
            if (B >= 3) {
                Array<Vertex*> startCap;
                for (int i = B - 1; i >= 0; --i)
                    startCap.append(ring(0, i));
                appendFace(startCap);
                Array<Vertex*> endCap;
                for (int i = 0; i < B; ++i)
                    endCap.append(ring(R - 1, i));
                appendFace(endCap);
            }
        } else {
            copiesUsed = true;
            for (int32_t i = 0; i < startCopies.count; ++i)
                vertices.append(startCopies[i]);
            for (int32_t i = 0; i < endCopies.count; ++i)
                vertices.append(endCopies[i]);
            for (int32_t fi = 0; fi < profile.faces.count; ++fi) {
                const Face* face = profile.faces[fi];
                Array<Vertex*> startCap;
                Array<Vertex*> endCap;
                for (int32_t c = 0; c < face->corners.count; ++c) {
                    const int mark = face->corners[c].vertex->mark;
                    if (mark >= 0) {
                        startCap.append(ring(0, mark));
                        endCap.append(ring(R - 1, mark));
                    } else {
                        startCap.append(startCopies[-mark - 1]);
                        endCap.append(endCopies[-mark - 1]);
                    }
                }
                appendFace(startCap);
                appendFace(endCap)->reverse();
            }
        }
    }
    if (!copiesUsed) {
        for (int32_t i = 0; i < startCopies.count; ++i)
            startCopies[i]->release();
        for (int32_t i = 0; i < endCopies.count; ++i)
            endCopies[i]->release();
    }

    finishPrimitive();
}

