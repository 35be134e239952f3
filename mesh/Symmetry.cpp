// InnerShape symmetry: mirror partners found by topology, by position and by
// matching faces.

#include <cmath>
#include <vector>

#include "core/ElementFlags.h"
#include "mesh/Adjacency.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/MirrorPartners.h"
#include "mesh/VectorMath.h"

// Mirror partners are found in three ways, in this order: by topology,
// walking face by face outward from the plane across shared edges and
// pairing corners on the way; by position, for vertices the walk cannot
// reach; and by matching faces whose vertices are each other's partners.

namespace {

constexpr float kSmallestPlaneTolerance = 0.0002f;
constexpr float kDegenerateSeamLength = 1e-6f;
constexpr float kPositionPairDistance = 0.002f;
// Marks a vertex that has more than one unpaired neighbour in a pass of the
// neighbour propagation; no vertex index and not -1.
constexpr int32_t kAmbiguous = -2;

void linkVertices(Vertex* a, Vertex* b)
{
    a->mirror = b;
    b->mirror = a;
}

void linkFaces(Face* a, Face* b)
{
    a->mirror = b;
    b->mirror = a;
}

void setOnPlane(Vertex* v)
{
    v->mirror = v;
    v->flags = uint16_t(v->flags | ElementFlags::OnMirrorPlane);
}

void clearOnPlane(Vertex* v)
{
    v->mirror = nullptr;
    v->flags = uint16_t(v->flags & ~ElementFlags::OnMirrorPlane);
}

bool onPlane(const Vertex* v) { return (v->flags & ElementFlags::OnMirrorPlane) != 0; }

bool bothOnPlane(const Edge* e) { return onPlane(e->start) && onPlane(e->end); }

// Whether every coordinate of the point's reflection lies within t of it.
bool reflectsOntoItself(const MirrorPlane& plane, const Point3D& p, float t)
{
    const Point3D r = plane.reflectPoint(p.x, p.y, p.z);
    return std::fabs(r.x - p.x) < t && std::fabs(r.y - p.y) < t && std::fabs(r.z - p.z) < t;
}

// The first outer-corner edge of f joining a and b in either direction.
Edge* cornerEdgeJoining(const Face* f, const Vertex* a, const Vertex* b)
{
    for (int32_t c = 0; c < f->corners.count; ++c) {
        Edge* e = f->corners[c].edge;
        if (e && ((e->start == a && e->end == b) || (e->start == b && e->end == a)))
            return e;
    }
    return nullptr;
}

// The neighbour of o along f's outer corner edges other than t; the last
// such edge wins. Null when there is none.
Vertex* neighbourAwayFrom(const Face* f, const Vertex* o, const Vertex* t)
{
    Vertex* found = nullptr;
    for (int32_t c = 0; c < f->corners.count; ++c) {
        const Edge* e = f->corners[c].edge;
        if (!e)
            continue;
        if (e->start == o && e->end != t)
            found = e->end;
        else if (e->end == o && e->start != t)
            found = e->start;
    }
    return found;
}

// Pairs the corners of f and h (equal corner counts) walking away from the
// edge (o, t) of f and its image (u, v) of h: the corner k steps from o pairs
// with the corner k steps from u. Needs no orientation, so faces of opposite
// winding pair correctly.
void walkCorners(const Face* f, Vertex* o, Vertex* t, const Face* h, Vertex* u, Vertex* v)
{
    const int32_t n = f->corners.count;
    for (int32_t step = 0; step < n; ++step) {
        Vertex* o2 = neighbourAwayFrom(f, o, t);
        Vertex* u2 = neighbourAwayFrom(h, u, v);
        if (!o2 || !u2)
            return;
        linkVertices(o2, u2);
        t = o;
        o = o2;
        v = u;
        u = u2;
    }
}

// Appends every distinct vertex of the faces' contours and holes, in order
// of first appearance; entries already in out are not compared.
void appendVerticesOfFaces(const Array<Face*>& list, Array<Vertex*>& out, int32_t stamp)
{
    auto take = [&](const Face& contour) {
        for (int32_t c = 0; c < contour.corners.count; ++c) {
            Vertex* v = contour.corners[c].vertex;
            if (v->mark != stamp) {
                v->mark = stamp;
                out.append(v);
            }
        }
    };
    for (int32_t i = 0; i < list.count; ++i) {
        take(*list[i]);
        for (int32_t h = 0; h < list[i]->holes.count; ++h)
            take(list[i]->holes[h]);
    }
}

int32_t outerCornersOnPlane(const Face* f)
{
    int32_t n = 0;
    for (int32_t c = 0; c < f->corners.count; ++c) {
        if (onPlane(f->corners[c].vertex))
            ++n;
    }
    return n;
}

// The plane through the seam edge, across its faces; its ends on the plane.
void placePlaneOnSeam(MirrorPlane& mirrorPlane, Edge* seamEdge)
{
    Vertex* a = seamEdge->start;
    Vertex* b = seamEdge->end;
    setOnPlane(a);
    setOnPlane(b);
    mirrorPlane.point.x = (a->x + b->x) * 0.5f;
    mirrorPlane.point.y = (a->y + b->y) * 0.5f;
    mirrorPlane.point.z = (a->z + b->z) * 0.5f;
    Array<Edge*> seam;
    seam.append(seamEdge);
    const Point3D across = averageEdgeNormal(seam); // unit, or zero
    const Point3D along = normalized(*a - *b);
    const Point3D n = normalized(cross(across, along));
    mirrorPlane.normal.x = n.x;
    mirrorPlane.normal.y = n.y;
    mirrorPlane.normal.z = n.z;
    mirrorPlane.updateMatrix();
}

// Of the faces touching the plane, those lying in it take their corners off
// the plane but for the ends of an edge two such faces share.
void takeFacesInPlaneOffIt(InnerShape& mesh, const Array<Face*>& touched)
{
    // faces lying in the plane: distinct outer edges of the touched faces
    Array<Edge*> outerEdges;
    const int32_t edgeStamp = mesh.takeVisitStamps(1);
    for (int32_t i = 0; i < touched.count; ++i) {
        const Face* f = touched[i];
        for (int32_t c = 0; c < f->corners.count; ++c) {
            Edge* e = f->corners[c].edge;
            if (e && e->mark != edgeStamp) {
                e->mark = edgeStamp;
                outerEdges.append(e);
            }
        }
    }
    for (int32_t i = 0; i < mesh.faces.count; ++i)
        mesh.faces[i]->mark = -1;
    for (int32_t i = 0; i < outerEdges.count; ++i) {
        const Edge* e = outerEdges[i];
        if (!bothOnPlane(e))
            continue;
        const bool degenerate = length(*e->end - *e->start) < kDegenerateSeamLength;
        for (int32_t k = 0; k < e->faces.count; ++k) {
            if (degenerate)
                e->faces[k]->mark = -2;
            else if (e->faces[k]->mark == -1)
                e->faces[k]->mark = 0;
        }
    }
    // a face touching the plane along an edge lies in it when more than
    // two of its corners are on the plane
    Array<Face*> inPlane;
    for (int32_t i = 0; i < mesh.faces.count; ++i) {
        Face* f = mesh.faces[i];
        if (f->mark == 0 && outerCornersOnPlane(f) > 2) {
            f->mark = 1;
            inPlane.append(f);
        }
    }
    for (int32_t i = 0; i < inPlane.count; ++i) {
        const Face* f = inPlane[i];
        for (int32_t c = 0; c < f->corners.count; ++c)
            clearOnPlane(f->corners[c].vertex);
    }
    // only an edge shared by two such faces keeps its ends on the plane
    for (int32_t i = 0; i < inPlane.count; ++i) {
        const Face* f = inPlane[i];
        Edge* last = nullptr;
        for (int32_t c = 0; c < f->corners.count; ++c) {
            Edge* e = f->corners[c].edge;
            if (!e || e->faces.count != 2)
                continue;
            const Face* other = e->faces[0] == f ? e->faces[1] : e->faces[0];
            if (other->mark == 1)
                last = e;
        }
        if (last) {
            setOnPlane(last->start);
            setOnPlane(last->end);
        }
    }
}

// Within tolerance of the mesh's plane (the given one, when both are given):
// the vertices on it, the faces across it, and the faces lying in it.
void markOnPlane(InnerShape& mesh, const Point3D* planePoint, const Point3D* planeNormal, float tolerance)
{
    MirrorPlane& mirrorPlane = mesh.mirrorPlane;
    if (planePoint && planeNormal) {
        mirrorPlane.point.x = planePoint->x;
        mirrorPlane.point.y = planePoint->y;
        mirrorPlane.point.z = planePoint->z;
        mirrorPlane.normal.x = planeNormal->x;
        mirrorPlane.normal.y = planeNormal->y;
        mirrorPlane.normal.z = planeNormal->z;
        mirrorPlane.updateMatrix();
    }
    const float t = tolerance > kSmallestPlaneTolerance ? tolerance : kSmallestPlaneTolerance;

    // vertices on the plane
    for (int32_t i = 0; i < mesh.vertices.count; ++i) {
        if (reflectsOntoItself(mirrorPlane, *mesh.vertices[i], t))
            setOnPlane(mesh.vertices[i]);
    }

    // faces across the plane
    Array<Face*> touched;
    mesh.collectFacesOfVertices(mesh.vertices, touched);
    for (int32_t i = 0; i < touched.count; ++i) {
        if (reflectsOntoItself(mirrorPlane, touched[i]->centroid(), t))
            touched[i]->mirror = touched[i];
    }

    takeFacesInPlaneOffIt(mesh, touched);
}

// The faces and vertices without a partner yet.
struct Unpaired {
    Array<Face*> faces;
    Array<Vertex*> vertices;

    void collect(const InnerShape& mesh)
    {
        faces.clear();
        vertices.clear();
        for (int32_t i = 0; i < mesh.faces.count; ++i) {
            if (!mesh.faces[i]->mirror)
                faces.append(mesh.faces[i]);
        }
        for (int32_t i = 0; i < mesh.vertices.count; ++i) {
            if (!mesh.vertices[i]->mirror)
                vertices.append(mesh.vertices[i]);
        }
    }
    void matchFaces(InnerShape& mesh) const
    {
        Array<Face*> matches;
        mesh.matchMirrorFaces(faces, matches);
        for (int32_t i = 0; i < faces.count; ++i)
            faces[i]->mirror = matches[i];
    }
};

// Spreads pairs from paired vertices to their single unpaired neighbours,
// round after round while any pair is made, over the edges near the
// unpaired vertices and faces.
void spreadPairsToNeighbours(InnerShape& mesh, const Unpaired& unpaired)
{
    const int32_t stamp = mesh.takeVisitStamps(2);
    Array<Vertex*> region(unpaired.vertices);
    for (int32_t i = 0; i < region.count; ++i)
        region[i]->mark = stamp;
    appendVerticesOfFaces(unpaired.faces, region, stamp);

    Array<Edge*> nearEdges;
    for (int32_t i = 0; i < mesh.edges.count; ++i) {
        Edge* e = mesh.edges[i];
        if (e->start->mark == stamp || e->end->mark == stamp) {
            e->key = -1;
            e->mark = -1;
            nearEdges.append(e);
        }
    }
    Array<Vertex*> nearVertices;
    for (int32_t i = 0; i < nearEdges.count; ++i) {
        Vertex* ends[2] = {nearEdges[i]->start, nearEdges[i]->end};
        for (Vertex* v : ends) {
            if (v->mark != stamp + 1) {
                v->mark = stamp + 1;
                nearVertices.append(v);
            }
        }
    }

    const Array<Vertex*>& vertices = mesh.vertices;
    for (;;) {
        for (int32_t i = 0; i < vertices.count; ++i) {
            vertices[i]->mark = -1;
            vertices[i]->key = i;
        }
        for (int32_t i = 0; i < nearEdges.count; ++i) {
            Vertex* a = nearEdges[i]->start;
            Vertex* b = nearEdges[i]->end;
            if ((a->mirror == nullptr) == (b->mirror == nullptr))
                continue;
            Vertex* q = a->mirror ? b : a;
            Vertex* p = a->mirror ? a : b;
            p->mark = p->mark == -1 ? q->key : kAmbiguous;
        }
        int32_t paired = 0;
        for (int32_t i = 0; i < nearVertices.count; ++i) {
            Vertex* a = nearVertices[i];
            Vertex* m = a->mirror;
            if (a->mark < 0 || !m || m->mark < 0 || m->mark == a->mark)
                continue;
            linkVertices(vertices[a->mark], vertices[m->mark]);
            a->mark = kAmbiguous;
            m->mark = kAmbiguous;
            ++paired;
        }
        if (paired == 0)
            break;
    }
}

} // namespace

void InnerShape::calculateSymmetry(const Point3D* planePoint, const Point3D* planeNormal, Edge* seamEdge,
                                   float tolerance)
{
    for (int32_t i = 0; i < vertices.count; ++i)
        clearOnPlane(vertices[i]);
    for (int32_t i = 0; i < faces.count; ++i)
        faces[i]->mirror = nullptr;

    if (seamEdge)
        placePlaneOnSeam(mirrorPlane, seamEdge);
    else
        markOnPlane(*this, planePoint, planeNormal, tolerance);

    pairFacesByTopology(faces);

    // first clean-up: pair what is left by position, then match faces
    Unpaired unpaired;
    unpaired.collect(*this);
    if (unpaired.vertices.count > 0) {
        pairVerticesByPosition(unpaired.vertices.data, unpaired.vertices.count);
        unpaired.matchFaces(*this);

        // second clean-up: spread pairs from paired vertices to their
        // single unpaired neighbours
        unpaired.collect(*this);
        if (unpaired.vertices.count > 0) {
            spreadPairsToNeighbours(*this, unpaired);
            unpaired.matchFaces(*this);
            pairFacesByTopology(faces);
        }
    }

    for (int32_t i = 0; i < vertices.count; ++i) {
        if (vertices[i]->mirror == vertices[i])
            vertices[i]->flags = uint16_t(vertices[i]->flags | ElementFlags::OnMirrorPlane);
    }
}

void InnerShape::pairFacesByTopology(const Array<Face*>& list)
{
    // faces on both sides of an edge in the plane
    for (int32_t i = 0; i < edges.count; ++i) {
        const Edge* e = edges[i];
        if (bothOnPlane(e) && e->faces.count == 2)
            linkFaces(e->faces[0], e->faces[1]);
    }
    for (int32_t i = 0; i < faces.count; ++i) {
        Face* f = faces[i];
        f->mark = -1;
        for (int32_t c = 0; c < f->corners.count; ++c) {
            if (f->corners[c].edge)
                f->corners[c].edge->mark = -1;
            f->corners[c].vertex->mark = -1;
        }
    }

    // seeds: each listed face across its last edge in the plane
    int32_t seeds = 0;
    for (int32_t i = 0; i < list.count; ++i) {
        Face* f = list[i];
        Edge* g = nullptr;
        for (int32_t c = 0; c < f->corners.count; ++c) {
            Edge* e = f->corners[c].edge;
            if (e && bothOnPlane(e))
                g = e;
        }
        if (!g)
            continue;
        Face* h = otherFace(g, f);
        if (!h)
            continue;
        linkFaces(f, h);
        if (f->corners.count == h->corners.count)
            walkCorners(f, g->start, g->end, h, g->start->mirror, g->end->mirror);
        g->start->mirror = g->start;
        g->end->mirror = g->end;
        ++seeds;
    }
    if (seeds == 0) {
        // faces across the plane seed the walk through their corners
        for (int32_t i = 0; i < list.count; ++i) {
            Face* f = list[i];
            if (f->mirror != f)
                continue;
            Array<Vertex*> corners;
            for (int32_t c = 0; c < f->corners.count; ++c)
                corners.append(f->corners[c].vertex);
            pairVerticesByPosition(corners.data, corners.count);
            ++seeds;
        }
    }
    if (seeds == 0)
        return;

    // spread face by face across shared edges until nothing new is paired
    for (int32_t i = 0; i < faces.count; ++i)
        faces[i]->mark = 0;
    bool productive = true;
    while (productive) {
        productive = false;
        for (int32_t i = 0; i < faces.count; ++i) {
            Face* f = faces[i];
            Face* m = f->mirror;
            if (f->mark == 2 || !m)
                continue;
            f->mark = 2;
            for (int32_t c = 0; c < f->corners.count; ++c) {
                Edge* e = f->corners[c].edge;
                if (!e)
                    continue;
                Face* g = otherFace(e, f);
                if (!g || g->mark != 0)
                    continue;
                Vertex* a = e->start->mirror;
                Vertex* b = e->end->mirror;
                if (!a || !b)
                    continue;
                const Edge* image = cornerEdgeJoining(m, a, b);
                if (!image)
                    continue;
                Face* h = otherFace(image, m);
                if (!h)
                    continue;
                linkFaces(g, h);
                g->mark = 1;
                h->mark = 1;
                productive = true;
                if (g != h && g->corners.count == h->corners.count)
                    walkCorners(g, e->start, e->end, h, a, b);
            }
        }
    }
}

void InnerShape::pairVerticesByPosition(Vertex** list, int32_t count)
{
    Array<Vertex*> sorted;
    for (int32_t i = 0; i < count; ++i)
        sorted.append(list[i]);
    sortVerticesByPosition(sorted);

    // coincident vertices take no part
    const int32_t stamp = takeVisitStamps(1);
    Array<Vertex*> kept;
    const int32_t n = sorted.count;
    if (n > 1) {
        auto samePosition = [](const Vertex* a, const Vertex* b) {
            return a->x == b->x && a->y == b->y && a->z == b->z;
        };
        for (int32_t i = 0; i < n; ++i) {
            Vertex* v = sorted[i];
            if (!samePosition(v, sorted[(i + n - 1) % n]) && !samePosition(v, sorted[(i + 1) % n]))
                kept.append(v);
        }
    }
    for (int32_t i = 0; i < kept.count; ++i) {
        kept[i]->mark = stamp;
        kept[i]->key = 1;
    }

    // bring everything to the side the normal points to; key -1 marks a
    // vertex that was moved, and its position is put back exactly at the end
    Array<Vertex*> moved;
    Array<Point3D> movedFrom;
    const Point3D normal(mirrorPlane.normal.x, mirrorPlane.normal.y, mirrorPlane.normal.z);
    for (int32_t i = 0; i < kept.count; ++i) {
        Vertex* v = kept[i];
        const Point3D q = mirrorPlane.projectPoint(v->x, v->y, v->z);
        if (dot(*v - q, normal) <= 0.0f) {
            moved.append(v);
            movedFrom.append(Point3D(v->x, v->y, v->z));
            *v = mirrorPlane.reflectPoint(v->x, v->y, v->z);
            v->key = -1;
        }
    }
    sortVerticesByPosition(kept);

    // each vertex pairs with the first vertex from the other side within
    // reach; the list is sorted by x, so the search ends where x is too far
    const int32_t m = kept.count;
    for (int32_t i = 0; i < m; ++i) {
        Vertex* v = kept[i];
        for (int32_t k = 1; k < m; ++k) {
            if (i + k >= m && i != m - 1)
                break;
            Vertex* c = kept[(i + k) % m];
            if (std::fabs(c->x - v->x) >= kPositionPairDistance)
                break;
            if (float(length(*v - *c)) >= kPositionPairDistance)
                continue;
            if (!v->mirror && !c->mirror && !onPlane(v) && !onPlane(c) && v->key + c->key == 0) {
                linkVertices(v, c);
                break;
            }
        }
    }

    for (int32_t i = 0; i < moved.count; ++i)
        *moved[i] = movedFrom[i];
}

void InnerShape::matchMirrorFaces(const Array<Face*>& list, Array<Face*>& out)
{
    markPairNumbers(vertices);
    for (int32_t i = 0; i < faces.count; ++i)
        faces[i]->key = -1;
    out.clear();
    for (int32_t i = 0; i < list.count; ++i)
        out.append(nullptr);

    // key every listed face by the sum of its corners' pair numbers
    for (int32_t i = 0; i < list.count; ++i) {
        Face* f = list[i];
        int32_t sum = 0;
        for (int32_t c = 0; c < f->corners.count; ++c) {
            Vertex* v = f->corners[c].vertex;
            v->key = 1;
            if (v->mirror)
                v->mirror->key = 1;
            sum += v->mark;
        }
        f->key = sum;
        f->mark = i;
    }
    Array<Face*> sorted(list);
    sortFacesByKey(0, sorted.count - 1, sorted);

    auto setCornerKeys = [](const Face* f, int32_t key) {
        for (int32_t c = 0; c < f->corners.count; ++c)
            f->corners[c].vertex->key = key;
    };
    // whether the partner of every corner of y is a corner of the face whose
    // corners hold key 0
    auto partnersAmongZeroKeys = [](const Face* y) {
        for (int32_t c = 0; c < y->corners.count; ++c) {
            const Vertex* p = y->corners[c].vertex->mirror;
            if (!p || p->key != 0)
                return false;
        }
        return true;
    };

    // listed faces already matched with each other: such a pair is final
    // and takes no part again, so that faces on the same corners (a face
    // doubled back on itself, and its image) pair one to one and every link
    // is mutual, whatever order the sort left them in
    std::vector<char> paired(size_t(list.count), 0);
    for (int32_t i = 0; i < faces.count; ++i) {
        Face* x = faces[i];
        const bool listed = x->key >= 0;
        if (x->corners.count == 0 || (listed && paired[size_t(x->mark)]))
            continue;
        bool candidate = true;
        int32_t s = 0;
        for (int32_t c = 0; c < x->corners.count && candidate; ++c) {
            candidate = x->corners[c].vertex->key == 1;
            s += x->corners[c].vertex->mark;
        }
        if (!candidate)
            continue;

        bool selfListed = false;
        bool matched = false;
        for (int32_t at = firstIndexWithKey(sorted, s); at < sorted.count; ++at) {
            Face* y = sorted[at];
            if (y == x) {
                selfListed = true;
                continue;
            }
            if (y->key != s)
                break;
            if (y->corners.count != x->corners.count || paired[size_t(y->mark)])
                continue;
            setCornerKeys(x, 0);
            const bool match = partnersAmongZeroKeys(y);
            setCornerKeys(x, 1);
            if (match) {
                out.setAt(y->mark, x);
                if (listed) {
                    out.setAt(x->mark, y);
                    paired[size_t(x->mark)] = paired[size_t(y->mark)] = 1;
                }
                matched = true;
                break;
            }
        }
        if (!matched && selfListed) {
            setCornerKeys(x, 0);
            if (partnersAmongZeroKeys(x))
                out.setAt(x->mark, x);
            setCornerKeys(x, 1);
        }
    }
}
