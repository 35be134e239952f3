// Bevels of edges and of vertices. Both make their new vertices on top of the
// vertices they replace and record a move direction for each, so the bevel
// has width zero until the manipulator drags it open.
//
//   bevel of edge B (seen from above)        bevel of vertex V
//
//   ---+-----+---         ---+--+--+---       \   |   /       \  |  /
//      |  B  |      ->       |  |S |             \ | /    ->     +-+-+
//   ---+-----+---         ---+--+--+---       ----V----         cut face
//                         S: strip face
//
// The walk around a bevelled vertex goes from edge to edge through the fan
// of faces at the vertex: across a two-faced edge into its other face, and
// from the end of an open fan to the next unvisited border edge.

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/ElementFlags.h"
#include "mesh/InnerShape.h"
#include "mesh/edit/EditContract.h"
#include "mesh/edit/MoveDirections.h"

namespace {

// How far the new vertices stand out while normals and mirror partners are
// computed, so that no two of them coincide.
constexpr float kPairingOffset = 0.01f;

// The edges of every vertex of a mesh, by vertex position, in edge-array
// order (each edge at its first vertex, then at its second); with `only`,
// of the vertices it flags by position alone (the other lists stay empty).
// Sets every vertex's mark to its position.
std::vector<std::vector<Edge*>> incidentEdges(ShapeCore& mesh, const std::vector<char>* only = nullptr)
{
    mesh.numberVertexMarks();
    std::vector<std::vector<Edge*>> lists(size_t(mesh.vertices.count));
    auto slot = [&mesh, only](const Vertex* v) -> int32_t {
        const int32_t i = v->mark;
        const bool listed = i >= 0 && i < mesh.vertices.count && mesh.vertices[i] == v;
        return listed && (!only || (*only)[size_t(i)]) ? i : -1;
    };
    for (int32_t i = 0; i < mesh.edges.count; ++i) {
        Edge* e = mesh.edges[i];
        const int32_t a = slot(e->start);
        const int32_t b = slot(e->end);
        if (a >= 0)
            lists[size_t(a)].push_back(e);
        if (b >= 0)
            lists[size_t(b)].push_back(e);
    }
    return lists;
}

// The walk around one vertex over its edge list.
class FanWalk
{
public:
    explicit FanWalk(const std::vector<Edge*>& list) : list_(list), visited_(list.size(), 0) {}

    // Starts at the first edge with one face, else at the first edge with a
    // face; false when no edge of the vertex has a face.
    bool start()
    {
        int first = -1;
        for (size_t i = 0; i < list_.size() && first < 0; ++i) {
            if (list_[i]->faces.count == 1)
                first = int(i);
        }
        for (size_t i = 0; i < list_.size() && first < 0; ++i) {
            if (list_[i]->faces.count > 0)
                first = int(i);
        }
        if (first < 0)
            return false;
        index_ = first;
        face_ = list_[size_t(first)]->faces[0];
        return true;
    }

    Edge* edge() const { return list_[size_t(index_)]; }
    Face* face() const { return face_; }
    void visit() { visited_[size_t(index_)] = 1; }

    // The next edge: the first other edge with two faces, one of them the
    // current face (the next face is its other face); else the first
    // unvisited edge with one face. False when there is none.
    bool findNext(int& next, Face*& nextFace) const
    {
        for (size_t i = 0; i < list_.size(); ++i) {
            const Edge* e = list_[i];
            if (int(i) != index_ && e->faces.count == 2 && (e->faces[0] == face_ || e->faces[1] == face_)) {
                next = int(i);
                // an edge held twice by the current face leads back to it
                nextFace = otherFace(e, face_);
                if (!nextFace)
                    nextFace = face_;
                return true;
            }
        }
        for (size_t i = 0; i < list_.size(); ++i) {
            if (!visited_[i] && list_[i]->faces.count == 1) {
                next = int(i);
                nextFace = list_[i]->faces[0];
                return true;
            }
        }
        return false;
    }

    void advance(int next, Face* nextFace)
    {
        index_ = next;
        face_ = nextFace;
    }

private:
    const std::vector<Edge*>& list_;
    std::vector<char> visited_;
    int index_ = 0;
    Face* face_ = nullptr;
};

// Whether the vertex has one fan of faces, each face holding it once, and the
// walk around it finds a next edge on every pass and passes through every
// face at the vertex. A vertex it cannot cover (no edge
// with a face, several fans meeting at one point) would keep corners that
// name it after it has left the mesh.
bool walkCoversFan(const Vertex* v, const std::vector<Edge*>& list)
{
    // one fan has at most two open edges, no edge with more than two faces,
    // and no face that runs through the vertex twice
    int open = 0;
    for (const Edge* e : list) {
        if (e->faces.count > 2)
            return false;
        open += e->faces.count == 1;
        for (int32_t k = 0; k < e->faces.count; ++k) {
            Face* f = e->faces[k];
            int uses = 0;
            forEachCorner(f, [&](const FaceCorner& corner) { uses += corner.vertex == v; });
            if (uses > 1)
                return false;
        }
    }
    if (open > 2)
        return false;
    FanWalk walk(list);
    if (!walk.start())
        return false;
    std::vector<Face*> reached;
    for (size_t pass = 0; pass < list.size(); ++pass) {
        walk.visit();
        int next;
        Face* nextFace;
        if (!walk.findNext(next, nextFace))
            return false;
        reached.push_back(walk.face());
        walk.advance(next, nextFace);
    }
    for (const Edge* e : list) {
        for (int32_t k = 0; k < e->faces.count; ++k) {
            bool found = false;
            for (const Face* f : reached)
                found = found || f == e->faces[k];
            if (!found)
                return false;
        }
    }
    return true;
}

// The end of e that stands for the same vertex as v (equal marks), the
// first end tried first; v itself when neither does.
Vertex* endStandingFor(const Edge* e, const Vertex* v)
{
    if (e) {
        if (e->start->mark == v->mark)
            return e->start;
        if (e->end->mark == v->mark)
            return e->end;
    }
    return const_cast<Vertex*>(v);
}

// The end of e made for the vertex at position p.
Vertex* endMadeFor(const Edge* e, int32_t p) { return e->start->mark == p ? e->start : e->end; }

// Inserts a corner on edge `cut` before corner k of the loop and puts the
// two new vertices on either side so that the loop runs over edge `after`
// from the vertex made for it.
void splitCorner(Face* loop, int32_t k, Edge* cut, Vertex* onBefore, Vertex* onAfter, const Edge* after)
{
    FaceCorner corner;
    corner.edge = cut;
    loop->corners.insertAt(k, corner);
    if (loop->corners[k + 1].edge == after) {
        loop->corners[k].vertex = onBefore;
        loop->corners[k + 1].vertex = onAfter;
    } else {
        loop->corners[k].vertex = onAfter;
        loop->corners[k + 1].vertex = onBefore;
    }
}

// A face through the ring of vertices, one new edge per corner.
Face* ringFace(ShapeCore& mesh, const Array<Vertex*>& ring)
{
    Face* face = newEditFace();
    for (int32_t j = 0; j < ring.count; ++j) {
        Edge* e = newEditEdge(ring[j], ring[(j + 1) % ring.count]);
        mesh.edges.append(e);
        appendCorner(face, ring[j], e);
    }
    mesh.faces.append(face);
    return face;
}

// Direction of a corner vertex placed at corner k of a loop of f: along the
// corner's bisector into the face, 1 / sin of half the corner angle long.
Point3D cornerDirection(Face* f, Face* loop, int32_t k)
{
    const int32_t n = loop->corners.count;
    const Point3D c = *loop->corners[k].vertex;
    const Point3D a = normalized(Point3D(*loop->corners[(k + 1) % n].vertex) - c);
    const Point3D b = normalized(Point3D(*loop->corners[(k - 1 + n) % n].vertex) - c);
    const float d = dot(a, b);
    float factor = 1.0f;
    if (!(std::fabs(d) > 0.95f && std::fabs(d) < 1.05f)) {
        const float s = float(std::sin(std::acos(double(d)) * 0.5));
        factor = s == 0.0f ? kHugeFactor : 1.0f / s;
    }
    Point3D m = normalized(a + b);
    const bool hole = loop != f;
    if (hole)
        loop->computeNormal();
    const Point3D normal = hole ? loop->normal : f->normal;
    const double len = length(m);
    if (len < 0.95 || len > 1.05) {
        m = normalized(cross(b, normal));
        factor = 1.0f;
    }
    if (dot(cross(a, b), normal) < 0.0f)
        m = -m;
    if (hole)
        m = -m;
    return m * factor;
}

// Records the directions, then computes texture coordinates, normals and
// mirror partners while the new vertices stand a little out, and puts them
// back, flagged Changed. Shared by both bevels' finish (the steps between
// out and back are the caller's).
struct OffsetState {
    Array<Point3D> start;
    void out(TransformSet* set, const Array<Vertex*>& list, const Array<Point3D>& directions)
    {
        for (int32_t i = 0; i < list.count; ++i)
            recordMoveDirection(set, list[i], directions[i]);
        start.clear();
        for (int32_t i = 0; i < list.count; ++i)
            start.append(Point3D(*list[i]));
        moveAlongDirections(list, start, directions, kPairingOffset);
    }
    void back(const Array<Vertex*>& list, const Array<Point3D>& directions)
    {
        moveAlongDirections(list, start, directions, 0.0f);
        for (int32_t i = 0; i < list.count; ++i)
            list[i]->flags = uint16_t(list[i]->flags | ElementFlags::Changed);
    }
};

// The faces with a contour corner at one of the new vertices, in the mesh's
// face order; marks the new vertices 2.
Array<Face*> facesAtNewVertices(ShapeCore& mesh, const Array<Vertex*>& nv)
{
    for (int32_t i = 0; i < nv.count; ++i)
        nv[i]->mark = 2;
    Array<Face*> touching;
    for (int32_t i = 0; i < mesh.faces.count; ++i) {
        Face* f = mesh.faces[i];
        bool touches = false;
        for (int32_t c = 0; c < f->corners.count && !touches; ++c)
            touches = f->corners[c].vertex->mark == 2;
        if (touches)
            touching.append(f);
    }
    return touching;
}

// What a bevel of edges works with, per step.
struct EdgeBevel {
    std::vector<char> bevelled;               // per edge key: a listed edge
    std::vector<char> bevelledVertex;         // per vertex mark: an end of one
    std::vector<std::vector<Edge*>> incident; // per vertex mark
    std::vector<Edge*> be;                    // the bevelled edges
    std::vector<Vertex*> bv;                  // the bevelled vertices
    std::vector<Edge*> re;                    // two replacement edges per bevelled edge
    Array<Vertex*> nv;                        // the new vertices
    Array<Point3D> directions;                // one per new vertex
    Array<Face*> nf;                          // the new faces

    bool isBevelled(const Edge* e) const { return bevelled[size_t(e->key)] != 0; }
};

// Whether an end of a bevelled edge is an end of an edge with three or more
// faces as well; numbers the vertex marks.
bool touchesCrowdedVertex(InnerShape& mesh, const EdgeBevel& bevel)
{
    mesh.numberVertexMarks();
    const Array<Vertex*>& vertices = mesh.vertices;
    std::vector<char> crowded(size_t(vertices.count), 0);
    for (int32_t i = 0; i < mesh.edges.count; ++i) {
        if (mesh.edges[i]->faces.count >= 3) {
            for (Vertex* v : {mesh.edges[i]->start, mesh.edges[i]->end}) {
                if (v->mark >= 0 && v->mark < vertices.count && vertices[v->mark] == v)
                    crowded[size_t(v->mark)] = 1;
            }
        }
    }
    for (int32_t i = 0; i < mesh.edges.count; ++i) {
        if (!bevel.bevelled[size_t(i)])
            continue;
        for (Vertex* v : {mesh.edges[i]->start, mesh.edges[i]->end}) {
            if (v->mark >= 0 && v->mark < vertices.count && vertices[v->mark] == v && crowded[size_t(v->mark)])
                return true;
        }
    }
    return false;
}

// The bevelled edges and vertices; false at open edges, at edges running
// twice along one face, and at vertices the walk cannot take all the way
// round.
bool collectBevelledElements(InnerShape& mesh, EdgeBevel& bevel)
{
    mesh.numberVertexMarks();
    bevel.bevelledVertex.assign(size_t(mesh.vertices.count), 0);
    for (int32_t i = 0; i < mesh.edges.count; ++i) {
        if (!bevel.bevelled[size_t(i)])
            continue;
        Edge* e = mesh.edges[i];
        if (e->faces.count != 2 || e->faces[0] == e->faces[1])
            return false;
        for (int32_t k = 0; k < 2; ++k) {
            Face* f = e->faces[k];
            int32_t corner;
            if (!loopWithEdge(f, e, corner))
                return false;
        }
        bevel.be.push_back(e);
        bevel.bevelledVertex[size_t(e->start->mark)] = 1;
        bevel.bevelledVertex[size_t(e->end->mark)] = 1;
    }
    // the edges of the bevelled vertices, the only ones read
    bevel.incident = incidentEdges(mesh, &bevel.bevelledVertex);
    for (int32_t i = 0; i < mesh.vertices.count; ++i) {
        if (!bevel.bevelledVertex[size_t(i)])
            continue;
        if (!walkCoversFan(mesh.vertices[i], bevel.incident[size_t(i)]))
            return false;
        bevel.bv.push_back(mesh.vertices[i]);
    }
    return true;
}

// A slide vertex on each unbevelled edge at each bevelled vertex.
void addSlideVertices(InnerShape& mesh, EdgeBevel& bevel)
{
    for (Vertex* v : bevel.bv) {
        for (Edge* g : bevel.incident[size_t(v->mark)]) {
            if (bevel.isBevelled(g))
                continue;
            Vertex* s = newEditVertex(*v);
            s->normal = v->normal;
            s->mark = v->mark;
            mesh.vertices.append(s);
            bevel.nv.append(s);
            Vertex* other;
            if (g->start == v) {
                g->start = s;
                other = g->end;
            } else {
                g->end = s;
                other = g->start;
            }
            bevel.directions.append(normalized(Point3D(*other) - Point3D(*s)));
        }
    }
}

// Pulls the faces back from each bevelled edge: a replacement edge per face.
void pullFacesBack(InnerShape& mesh, EdgeBevel& bevel)
{
    for (Edge* b : bevel.be) {
        for (int32_t k = 0; k < 2; ++k) {
            Face* f = b->faces[k];
            int32_t i = -1;
            Face* loop = loopWithEdge(f, b, i);
            const int32_t n = loop->corners.count;
            FaceCorner& here = loop->corners[i];
            FaceCorner& next = loop->corners[(i + 1) % n];
            here.vertex = endStandingFor(loop->corners[(i - 1 + n) % n].edge, here.vertex);
            next.vertex = endStandingFor(next.edge, next.vertex);
            Edge* r = newEditEdge(here.vertex, next.vertex);
            mesh.edges.append(r);
            bevel.re.push_back(r);
            here.edge = r;
        }
    }
}

// Walks around a bevelled vertex: cut edges, corner vertices, and the face
// through the ring they make.
void cutAroundVertex(InnerShape& mesh, EdgeBevel& bevel, Vertex* v)
{
    const std::vector<Edge*>& around = bevel.incident[size_t(v->mark)];
    FanWalk walk(around);
    walk.start();
    Array<Vertex*> ring;
    // one pass per edge with a face: the walk never reaches a wire edge,
    // and a pass more would take an edge of the fan twice
    const auto passes = std::count_if(around.begin(), around.end(), [](const Edge* e) { return e->faces.count > 0; });
    for (std::ptrdiff_t pass = 0; pass < passes; ++pass) {
        walk.visit();
        int nextIndex;
        Face* nextFace;
        if (!walk.findNext(nextIndex, nextFace))
            continue;
        Edge* e = walk.edge();
        Edge* e2 = around[size_t(nextIndex)];
        Face* f = walk.face();
        if (!bevel.isBevelled(e)) {
            Vertex* se = endMadeFor(e, v->mark);
            ring.append(se);
            int32_t k;
            Face* loop = loopAtVertex(f, v, k);
            if (!bevel.isBevelled(e2) && loop) {
                Vertex* se2 = endMadeFor(e2, v->mark);
                Edge* cut = newEditEdge(se, se2);
                mesh.edges.append(cut);
                splitCorner(loop, k, cut, se, se2, e2);
            }
        } else if (bevel.isBevelled(e2)) {
            Vertex* corner = newEditVertex(*v);
            corner->normal = v->normal;
            corner->mark = v->mark;
            mesh.vertices.append(corner);
            bevel.nv.append(corner);
            ring.append(corner);
            int32_t k;
            Face* loop = loopAtVertex(f, v, k);
            Point3D direction;
            if (loop) {
                direction = cornerDirection(f, loop, k);
                loop->corners[k].vertex = corner;
                for (int32_t c = 0; c < loop->corners.count; ++c) {
                    Edge* ce = loop->corners[c].edge;
                    if (ce && ce->start == v)
                        ce->start = corner;
                    if (ce && ce->end == v)
                        ce->end = corner;
                }
            }
            bevel.directions.append(direction);
        }
        walk.advance(nextIndex, nextFace);
    }
    if (ring.count >= 3)
        bevel.nf.append(ringFace(mesh, ring));
}

// A strip face along each bevelled edge, between its two replacement edges.
void addStripFaces(InnerShape& mesh, EdgeBevel& bevel)
{
    for (size_t k = 0; k < bevel.be.size(); ++k) {
        Edge* r1 = bevel.re[2 * k];
        Edge* r2 = bevel.re[2 * k + 1];
        Vertex* c0 = r1->start;
        Vertex* c1 = r1->end;
        Vertex* c2 = endStandingFor(r2, c1);
        Vertex* c3 = endStandingFor(r2, c0);
        Edge* end1 = newEditEdge(c1, c2);
        Edge* end2 = newEditEdge(c3, c0);
        mesh.edges.append(end1);
        mesh.edges.append(end2);
        Face* strip = newEditFace();
        appendCorner(strip, c0, r1);
        appendCorner(strip, c1, end1);
        appendCorner(strip, c2, r2);
        appendCorner(strip, c3, end2);
        mesh.faces.append(strip);
        bevel.nf.append(strip);
    }
}

// The bevelled vertices and edges (of the first oldVertexCount and
// oldEdgeCount) leave the mesh, and so do the self-loops the strips made;
// returns the faces at the new vertices.
Array<Face*> dropBevelledElements(InnerShape& mesh, EdgeBevel& bevel, int32_t oldVertexCount, int32_t oldEdgeCount)
{
    // (both arrays keep their order, compacted in place)
    Array<Vertex*>& vertices = mesh.vertices;
    int32_t kept = 0;
    for (int32_t i = 0; i < vertices.count; ++i) {
        if (i >= oldVertexCount || !bevel.bevelledVertex[size_t(i)])
            vertices.data[kept++] = vertices.data[i];
    }
    vertices.count = kept;
    mesh.setVertexMarks(0);
    Array<Face*> tf = facesAtNewVertices(mesh, bevel.nv);
    Array<Edge*>& edges = mesh.edges;
    kept = 0;
    for (int32_t i = 0; i < edges.count; ++i) {
        Edge* e = edges.data[i];
        e->flags = uint16_t(e->flags & ~ElementFlags::Selected);
        if (i >= oldEdgeCount || !bevel.bevelled[size_t(i)])
            edges.data[kept++] = e;
    }
    edges.count = kept;
    // a strip end edge between two slide vertices on one edge (a bevelled
    // vertex with a single unbevelled edge) runs from a vertex to itself
    if (dropSelfLoops(mesh, &bevel.nf))
        tf = facesAtNewVertices(mesh, bevel.nv);
    return tf;
}

} // namespace

// ---------------------------------------------------------------- bevel edges

bool InnerShape::bevelEdges(const Array<Edge*>& list, TransformSet* set)
{
    ++revision;
    Array<Edge*> work(list);
    extendByMirrorPartners(*this, work);

    // the bevelled edges: listed edges of this shape
    numberEdgeKeys();
    EdgeBevel bevel;
    bevel.bevelled.assign(size_t(edges.count), 0);
    for (int32_t i = 0; i < work.count; ++i) {
        const int32_t k = work[i]->key;
        if (k >= 0 && k < edges.count && edges[k] == work[i])
            bevel.bevelled[size_t(k)] = 1;
    }
    const int32_t oldEdgeCount = edges.count;
    const int32_t oldVertexCount = vertices.count;

    // refusal at vertices of edges with three or more faces, at open edges,
    // at edges running twice along one face, and at vertices the walk
    // cannot take all the way round
    if (touchesCrowdedVertex(*this, bevel) || !collectBevelledElements(*this, bevel))
        return false;

    addSlideVertices(*this, bevel);
    pullFacesBack(*this, bevel);
    for (Vertex* v : bevel.bv)
        cutAroundVertex(*this, bevel, v);
    addStripFaces(*this, bevel);
    const Array<Face*> tf = dropBevelledElements(*this, bevel, oldVertexCount, oldEdgeCount);

    rebuildTopology(false);
    // (the normals around the new vertices, the new faces' included, are
    // recomputed below)
    orientFrom(bevel.nf);

    // directions, then texture coordinates, normals and partners at a small width
    OffsetState offset;
    offset.out(set, bevel.nv, bevel.directions);
    mapTexCoordsOfNewFaces(tf);
    recordTexCoordFaces(set, this, tf);
    // only the faces at the new vertices changed
    recomputeNormalsAround(tf, shadeMode());
    recalculateSymmetry(*this);
    offset.back(bevel.nv, bevel.directions);
    return true;
}

// ---------------------------------------------------------------- bevel vertices

bool InnerShape::bevelVertices(const Array<Vertex*>& list, TransformSet* set)
{
    ++revision;
    Array<Vertex*> work(list);
    extendByMirrorPartners(*this, work);

    // index: mark -1 - position, edges per vertex
    std::vector<std::vector<Edge*>> incident = incidentEdges(*this);
    for (int32_t i = 0; i < vertices.count; ++i)
        vertices[i]->mark = -1 - i;

    // choose the listed vertices of this shape with more than two edges that
    // the walk can take all the way round; an edge without faces (a wire edge
    // beside the fan) would leave the ring with no corner for it
    for (int32_t i = 0; i < work.count; ++i) {
        Vertex* v = work[i];
        const int32_t p = -1 - v->mark;
        if (v->mark >= 0 || p >= vertices.count || vertices[p] != v)
            continue;
        const std::vector<Edge*>& around = incident[size_t(p)];
        const bool wire = std::any_of(around.begin(), around.end(), [](const Edge* e) { return e->faces.count == 0; });
        if (around.size() > 2 && !wire && walkCoversFan(v, around))
            v->mark = p;
    }
    std::vector<Vertex*> bevelList;
    for (int32_t i = 0; i < vertices.count; ++i) {
        if (vertices[i]->mark >= 0)
            bevelList.push_back(vertices[i]);
    }

    // split pass: every edge at a chosen vertex gets a vertex of its own there
    Array<Vertex*> nv;
    Array<Point3D> directions;
    for (Vertex* v : bevelList) {
        for (Edge* e : incident[size_t(v->mark)]) {
            Vertex* n = newEditVertex(*v);
            n->normal = v->normal;
            n->mark = v->mark;
            vertices.append(n);
            nv.append(n);
            Point3D d;
            if (e->start == v) {
                e->start = n;
                d = Point3D(*e->end) - Point3D(*n);
            } else if (e->end == v) {
                e->end = n;
                d = Point3D(*e->start) - Point3D(*n);
            }
            directions.append(normalized(d));
        }
    }

    // ring pass: re-corner the faces around each vertex and close the cut
    Array<Face*> newFaces;
    for (Vertex* v : bevelList) {
        const std::vector<Edge*>& around = incident[size_t(v->mark)];
        FanWalk walk(around);
        walk.start();
        for (Edge* e : around)
            e->flags = uint16_t(e->flags & ~ElementFlags::Selected);
        Array<Vertex*> ring;
        for (size_t pass = 0; pass < around.size(); ++pass) {
            Edge* a = walk.edge();
            walk.visit();
            if (!(a->flags & ElementFlags::NotSelectable))
                a->flags = uint16_t(a->flags | ElementFlags::Selected);
            Vertex* na = endMadeFor(a, v->mark);
            int nextIndex;
            Face* nextFace;
            const bool found = walk.findNext(nextIndex, nextFace);
            ring.append(na);
            if (!found)
                continue;
            Edge* b = around[size_t(nextIndex)];
            Vertex* nb = endMadeFor(b, v->mark);
            Edge* cut = newEditEdge(na, nb);
            edges.append(cut);
            int32_t k;
            if (Face* loop = loopAtVertex(walk.face(), v, k))
                splitCorner(loop, k, cut, na, nb, b);
            walk.advance(nextIndex, nextFace);
        }
        if (ring.count >= 3)
            newFaces.append(ringFace(*this, ring));
    }

    // the cut-off vertices leave the mesh
    setVertexMarks(0);
    for (Vertex* v : bevelList)
        v->mark = 1;
    Array<Vertex*> kept;
    for (int32_t i = 0; i < vertices.count; ++i) {
        if (vertices[i]->mark == 0)
            kept.append(vertices[i]);
    }
    vertices = kept;
    dropSelfLoops(*this, &newFaces);
    Array<Face*> textureFaces = facesAtNewVertices(*this, nv);

    ShapeCore::rebuildTopology(false);
    mapTexCoordsOfNewFaces(textureFaces);
    // (the ring faces are among the texture faces, whose normals are
    // recomputed below)
    orientFrom(newFaces);

    OffsetState offset;
    offset.out(set, nv, directions);
    recomputeNormalsAround(textureFaces, shadeMode());
    recalculateSymmetry(*this);
    offset.back(nv, directions);
    return true;
}
