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

// The path walked into one chain, read cyclically.
struct Chain {
    Array<Vertex*> P;
    bool closed = false;

    int count() const { return P.count; }
    Point3D at(int k) const
    {
        const int m = P.count;
        return Point3D(*P[((k % m) + m) % m]);
    }
};

Chain walkChain(const Array<Edge*>& path)
{
    Chain chain;
    Array<Edge*> walked;
    walkPath(path, chain.P, walked);
    const int m = chain.P.count;
    if (m >= 3) {
        const Edge* lastEdge = walked[walked.count - 1];
        chain.closed = lastEdge->start == chain.P[0] || lastEdge->end == chain.P[0];
    }
    return chain;
}

// The profile's open outline: its border edges, its border vertices by first
// appearance (mark = place in `border`) and its other vertices (mark =
// -(place in `interior` + 1)).
struct Outline {
    Array<Edge*> borderEdges;
    Array<Vertex*> border;
    Array<Vertex*> interior;
};

Outline classifyProfile(const InnerShape& profile)
{
    Outline outline;
    for (int32_t i = 0; i < profile.vertices.count; ++i)
        profile.vertices[i]->mark = -1;
    for (int32_t i = 0; i < profile.edges.count; ++i) {
        Edge* e = profile.edges[i];
        if (e->faces.count > 1)
            continue;
        outline.borderEdges.append(e);
        Vertex* ends[2] = {e->start, e->end};
        for (Vertex* v : ends) {
            if (v->mark < 0) {
                v->mark = outline.border.count;
                outline.border.append(v);
            }
        }
    }
    for (int32_t i = 0; i < profile.vertices.count; ++i) {
        Vertex* v = profile.vertices[i];
        if (v->mark < 0) {
            v->mark = -(outline.interior.count + 1);
            outline.interior.append(v);
        }
    }
    return outline;
}

// Two loose copies of every interior vertex of the outline, for the caps at
// the start and at the end.
void interiorCopies(const Outline& outline, Array<Vertex*>& startCopies, Array<Vertex*>& endCopies)
{
    for (int32_t i = 0; i < outline.interior.count; ++i) {
        startCopies.append(newLooseVertexCopy(outline.interior[i]));
        endCopies.append(newLooseVertexCopy(outline.interior[i]));
    }
}

// The mean of the border vertices.
Point3D outlineCentre(const Outline& outline)
{
    const int B = outline.border.count;
    Point3D centre;
    for (int i = 0; i < B; ++i)
        centre = centre + *outline.border[i];
    return centre * (1.0f / float(B));
}

// The profile's normal from its first two border vertices; zero with fewer.
Point3D outlineNormal(const Outline& outline, const Point3D& centre)
{
    if (outline.border.count < 2)
        return Point3D();
    return normalized(cross(*outline.border[0] - centre, *outline.border[1] - centre));
}

// The scale per step f of an m-vertex chain, f^(m-1) = scale; never 0.
float scalePerStep(float scale, int m)
{
    const float f = m == 1 ? 1.0f : float(std::pow(double(scale), 1.0 / double(m - 1)));
    return f == 0.0f ? 0.001f : f;
}

void releaseAll(const Array<Vertex*>& list)
{
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->release();
}

// The path segment that crosses the profile's plane with its midpoint
// nearest the profile's centre; 0 when none crosses.
int startSegment(const Chain& chain, const Point3D& centre, const Point3D& normal)
{
    const int segments = chain.closed ? chain.count() : chain.count() - 1;
    int s = 0;
    double best = -1.0;
    for (int j = 0; j < segments; ++j) {
        const Point3D p = chain.at(j);
        const Point3D q = chain.at(j + 1);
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
    return s;
}

// What both sweeps share: the chain, the start segment s, the twist per step
// r (degrees), the scale per step f, and the shape's vertex list that new
// rings are appended to.
struct Sweep {
    const Chain& chain;
    int s;
    float r;
    float f;
    Array<Vertex*>& vertices;

    // The ring to carry on from: copies of `ring` (centred on pk) turned by
    // the bend and moved back onto pk.
    Array<Vertex*> nextRing(const Array<Vertex*>& ring, const Bend& bend, const Point3D& pk) const
    {
        Array<Vertex*> copies;
        for (int32_t i = 0; i < ring.count; ++i) {
            Vertex* v = newLooseVertexCopy(ring[i]);
            vertices.append(v);
            copies.append(v);
        }
        turn(copies, bend.md, bend.a);
        translateVertices(copies, pk);
        return copies;
    }
};

// Backward sweep: places W at P[s], P[s-1], ..., P[0], each ring carrying the
// next; the start cap's copies follow the ring at P[0].
void sweepBackward(const Sweep& sweep, Array<Vertex*> W, const Array<Vertex*>& startCopies, const Point3D& centre)
{
    const Chain& chain = sweep.chain;
    for (int k = sweep.s; k >= 0; --k) {
        const Point3D pk = chain.at(k);
        const Point3D along = pk - chain.at(k + 1);
        const Point3D offset = k == sweep.s ? pk - centre : along;
        translateVertices(W, offset);
        translateVertices(startCopies, offset);
        const Bend bend = bendBetween(normalized(chain.at(k + 1) - pk), normalized(chain.at(k - 1) - pk));
        translateVertices(W, -pk);
        translateVertices(startCopies, -pk);
        Array<Vertex*> C;
        if (k >= 1)
            C = sweep.nextRing(W, bend, pk);
        turnDegrees(W, float(k - sweep.s) * sweep.r, along);
        scalePositions(W, power(sweep.f, k - sweep.s));
        if (k >= 1) {
            turnDegrees(startCopies, -sweep.r, along);
            scalePositions(startCopies, 1.0f / sweep.f);
            turn(startCopies, bend.md, bend.a);
            translateVertices(startCopies, pk);
        }
        if (k >= 1 || chain.closed)
            mitre(W, bend);
        translateVertices(W, pk);
        if (k >= 1)
            W = C;
        else
            translateVertices(startCopies, pk);
    }
}

// Forward sweep: places W (the waiting copies of the outline) at P[s+1], ...,
// P[m-1]; the end cap's copies follow the ring at P[m-1].
void sweepForward(const Sweep& sweep, Array<Vertex*> W, const Array<Vertex*>& endCopies, const Point3D& centre)
{
    const Chain& chain = sweep.chain;
    const int m = chain.count();
    for (int k = sweep.s + 1; k <= m - 1; ++k) {
        const Point3D pk = chain.at(k);
        const Point3D along = pk - chain.at(k - 1);
        const Point3D offset = k == sweep.s + 1 ? chain.at(sweep.s + 1) - centre : along;
        translateVertices(W, offset);
        translateVertices(endCopies, offset);
        const Bend bend = bendBetween(normalized(chain.at(k - 1) - pk), normalized(chain.at(k + 1) - pk));
        translateVertices(W, -pk);
        translateVertices(endCopies, -pk);
        Array<Vertex*> C;
        if (k < m - 1)
            C = sweep.nextRing(W, bend, pk);
        turnDegrees(W, float(k - sweep.s) * sweep.r, along);
        scalePositions(W, power(sweep.f, k - sweep.s));
        scalePositions(endCopies, sweep.f);
        turnDegrees(endCopies, sweep.r, along);
        if (k < m - 1) {
            turn(endCopies, bend.md, bend.a);
            translateVertices(endCopies, pk);
        }
        if (k < m - 1 || chain.closed)
            mitre(W, bend);
        translateVertices(W, pk);
        if (k < m - 1)
            W = C;
        else
            translateVertices(endCopies, pk);
    }
}

// The vertex list holds the waiting forward ring, then the rings of the
// backward sweep from P[s] down to P[0]; puts them in path order: the rings
// at P[0], ..., P[s], then the forward ring.
void ringsInPathOrder(Array<Vertex*>& vertices, int B)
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

// Walls: a quad per outline edge between neighbouring rings, and the closing
// band of a closed path.
void joinRings(Array<Face*>& faces, const Array<Vertex*>& vertices, const Array<Edge*>& borderEdges, int B, bool closed)
{
    const int R = vertices.count / B;
    auto ring = [&](int i, int place) { return vertices[i * B + place]; };
    auto band = [&](int from, int to) {
        for (int32_t e = 0; e < borderEdges.count; ++e) {
            const int a = borderEdges[e]->start->mark;
            const int b = borderEdges[e]->end->mark;
            if (a != b)
                faces.append(new (ObjectPool<Face>::allocate())
                                 Face(ring(to, b), ring(from, b), ring(from, a), ring(to, a)));
        }
    };
    for (int i = 0; i + 1 < R; ++i)
        band(i, i + 1);
    if (closed)
        band(R - 1, 0);
}

} // namespace

PathExtrude::PathExtrude(const InnerShape& profile, const Array<Edge*>& path, bool capEnds, float scale, float rotation)
    : Primitive("Path Extrusion")
{
    const Chain chain = walkChain(path);
    const int m = chain.count();
    if (m < 2) {
        finishPrimitive();
        return;
    }
    const Outline outline = classifyProfile(profile);
    if (outline.borderEdges.count == 0) {
        finishPrimitive();
        return;
    }
    const int B = outline.border.count;

    Array<Vertex*> startCopies;
    Array<Vertex*> endCopies;
    interiorCopies(outline, startCopies, endCopies);
    const Point3D centre = outlineCentre(outline);
    const Point3D normal = outlineNormal(outline, centre);
    const Sweep sweep{chain, startSegment(chain, centre, normal), rotation / float(m), scalePerStep(scale, m),
                      vertices};

    // the forward ring waits while the backward sweep places the others
    const Array<Vertex*> forward = appendCopiesOf(outline.border);
    const Array<Vertex*> backward = appendCopiesOf(outline.border);
    sweepBackward(sweep, backward, startCopies, centre);
    ringsInPathOrder(vertices, B);
    sweepForward(sweep, forward, endCopies, centre);

    joinRings(faces, vertices, outline.borderEdges, B, chain.closed);
    const bool copiesUsed = capEnds && !chain.closed && capProfileEnds(profile, startCopies, endCopies, B);
    if (!copiesUsed) {
        releaseAll(startCopies);
        releaseAll(endCopies);
    }

    finishPrimitive();
}

Array<Vertex*> PathExtrude::appendCopiesOf(const Array<Vertex*>& list)
{
    Array<Vertex*> copies;
    for (int32_t i = 0; i < list.count; ++i)
        copies.append(appendVertexCopy(list[i]));
    return copies;
}

bool PathExtrude::capProfileEnds(const InnerShape& profile, const Array<Vertex*>& startCopies,
                                 const Array<Vertex*>& endCopies, int B)
{
    const int R = vertices.count / B;
    auto ring = [&](int i, int place) { return vertices[i * B + place]; };
    if (profile.faces.count == 0) {
        // the outline itself closes each end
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
        return false;
    }
    // copies of the profile's faces, the end ones reversed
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
    return true;
}
