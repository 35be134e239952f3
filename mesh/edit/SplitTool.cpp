// The edits behind the split tool: a closed loop inside a face, a slicing
// quad dragged across the mesh, and points pressed onto an edge.

#include <cmath>
#include <cstdint>
#include <new>
#include <unordered_set>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "mesh/edit/EditContract.h"

// Punches the loop into the face as a hole and fills it with a new face. Both run over the same
// new edges, so each edge lists the outer and the inner face. Nothing changes for fewer than three
// vertices or a face outside the face array.
void InnerShape::splitFaceByLoop(const Array<Vertex*>& loop, Face* face)
{
    ++revision;
    const int32_t n = loop.count;
    if (n < 3 || !face || faces.indexOf(face) < 0)
        return;

    Face hole(loop);
    Face* inner = new (ObjectPool<Face>::allocate()) Face(loop);
    inner->mark = 0;
    for (int32_t k = 0; k < n; ++k) {
        vertices.appendUnique(loop[k]);
        Edge* e = newEditEdge(loop[k], loop[(k + 1) % n]);
        edges.append(e);
        hole.corners[k].edge = e;
        inner->corners[k].edge = e;
        e->addFace(face);
        e->addFace(inner);
    }

    face->computeNormal();
    inner->computeNormal();
    // The inner face is turned to agree with the outer normal; the hole keeps the order of the
    // loop.
    if (dot(face->normal, inner->normal) < 0.0f)
        inner->reverse();
    face->holes.append(hole);
    faces.append(inner);
}

// Works in three passes: collect where mesh edges cross the quad, insert those points into the
// edges, then join the points pairwise across each face.
void InnerShape::sliceByQuad(Vertex* q0, Vertex* q1, Vertex* q2, Vertex* q3)
{
    ++revision;
    Vertex c0(q0->x, q0->y, q0->z);
    Vertex c1(q1->x, q1->y, q1->z);
    Vertex c2(q2->x, q2->y, q2->z);
    Vertex c3(q3->x, q3->y, q3->z);
    Face quad(&c0, &c1, &c2, &c3);

    Point3D m = cross(c1 - c0, c2 - c0);
    if (!(dot(m, m) > 0.0f))
        m = Point3D();
    else
        m = normalized(m);

    // the crossings, in edge-array order; an end on the plane is reused
    struct Crossing {
        Vertex* vertex;
        Edge* edge; // null for a reused end
    };
    Array<Crossing> crossings;
    std::unordered_set<const Vertex*> cutVertices;
    const int32_t edgeCount = edges.count;
    for (int32_t i = 0; i < edgeCount; ++i) {
        Edge* e = edges[i];
        const Point3D p0 = *e->start;
        const Point3D p1 = *e->end;
        const double d = dot(m, p1 - p0);
        // Skips edges parallel to the plane, those lying in it included; their ends can still be
        // picked up through other edges that meet it there.
        if (std::fabs(d) < 1e-9)
            continue;
        // With m = (0, 0, 1), c0 at z = 0 and an edge from z = -1 to z = 3, d is 4 and t is 1 / 4.
        const double t = dot(m, c0 - p0) / d;
        if (t < 0.0 || t > 1.0)
            continue;
        const Point3D x = p0 + (p1 - p0) * float(t);
        if (!quad.containsPoint(x))
            continue;
        if (t == 0.0 || t == 1.0) {
            Vertex* end = t == 0.0 ? e->start : e->end;
            // Several edges can meet at this vertex; the set lets it be recorded once.
            if (cutVertices.insert(end).second)
                crossings.append(Crossing{end, nullptr});
            continue;
        }
        Vertex* v = newEditVertex(x);
        vertices.append(v);
        cutVertices.insert(v);
        crossings.append(Crossing{v, e});
    }
    // Splitting waits until all crossings are known, because it appends to the edge array and
    // moves the start of the edge.
    for (int32_t i = 0; i < crossings.count; ++i) {
        if (!crossings[i].edge)
            continue;
        Array<Vertex*> one;
        one.append(crossings[i].vertex);
        splitEdgeAtPoints(crossings[i].edge, one);
    }
    if (crossings.count == 0)
        return;

    // split every face that holds exactly two of them; the faces made here
    // are visited too, within a bound
    const int64_t limit = 2 * (int64_t(faces.count) + crossings.count) + 16;
    // The count is read anew each round, so appended faces get their turn. A piece just cut has
    // both points as contour neighbours, and chordSplit declines those.
    for (int64_t i = 0; i < faces.count && i < limit; ++i) {
        Face* f = faces[int32_t(i)];
        Vertex* found[2] = {nullptr, nullptr};
        int hits = 0;
        for (int32_t k = 0; k < f->corners.count; ++k) {
            if (cutVertices.count(f->corners[k].vertex)) {
                if (hits < 2)
                    found[hits] = f->corners[k].vertex;
                ++hits;
            }
        }
        // Corners are counted on the contour alone; a face with three or more hits stays whole.
        if (hits == 2)
            splitFace(found, 2, f);
    }
}

void InnerShape::addPointsOnEdge(Edge* edge, const Array<Vertex*>& points)
{
    // The partner is looked up before the split, while the edge still has its original ends.
    Edge* mirrored = nullptr;
    if (symmetryOn(*this)) {
        Array<Edge*> pair;
        pair.append(edge);
        addMirrorEdges(pair);
        for (int32_t i = 0; i < pair.count; ++i) {
            if (pair[i] != edge)
                mirrored = pair[i];
        }
    }
    splitEdgeAtPoints(edge, points);
    mirrorPlane.updateMatrix();

    if (mirrored) {
        Array<Vertex*> copies;
        for (int32_t i = 0; i < points.count; ++i) {
            Vertex* m = newEditVertex(mirrorPosition(*this, *points[i]));
            m->mirror = points[i];
            points[i]->mirror = m;
            copies.append(m);
        }
        splitEdgeAtPoints(mirrored, copies);
        return;
    }
    // only a point on the plane is its own partner
    for (int32_t i = 0; i < points.count; ++i) {
        Vertex* p = points[i];
        const Point3D r = mirrorPosition(*this, *p);
        // A reflection moves a point by twice its distance from the plane, so points within half
        // the tolerance qualify.
        if (length(r - *p) <= kEditSymmetryTolerance) {
            p->mirror = p;
            p->flags = uint16_t(p->flags | ElementFlags::OnMirrorPlane);
        }
    }
}
