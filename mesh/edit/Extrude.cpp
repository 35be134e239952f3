// Extrusions: edges into quads, faces as one region or each on its own, and
// the break of vertices. Every new vertex starts on the vertex it copies, so
// the extrusion has zero height until the caller moves it.
//
//   extrude an edge           extrude a region (side view)
//
//   A'----B'                    +--F--+          F moved onto the copies,
//   |quad |                     |     |          a side quad on each
//   A-----B                  ---+     +---       border edge

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "core/ObjectPool.h"
#include "mesh/InnerShape.h"
#include "mesh/edit/EditContract.h"
#include "mesh/edit/MoveDirections.h"

namespace {

// How far copies stand out while mirror partners are paired.
constexpr float kPairingOffset = 0.01f;

// A new vertex on top of v: its position and normal.
Vertex* copyOfVertex(const Vertex* v)
{
    Vertex* copy = newEditVertex(*v);
    copy->normal = v->normal;
    return copy;
}

// Replaces every end of e that is a border vertex (mark >= 0) by its copy.
void moveEdgeEnds(Edge* e, const std::vector<Vertex*>& copies)
{
    if (!e)
        return;
    if (e->start->mark >= 0)
        e->start = copies[size_t(e->start->mark)];
    if (e->end->mark >= 0)
        e->end = copies[size_t(e->end->mark)];
}

// Corners of the side quad on border edge e (ends a, b, copies a2, b2): it runs
// along the cap edge against the region face that held e, and along e the way
// that face ran over it. The loop of the face that runs the cap edge decides.
void sideQuadCorners(Face* f, Edge* cap, Vertex* a, Vertex* b, Vertex* a2, Vertex* b2, Vertex* out[4])
{
    bool aFirst = true;
    if (f) {
        const int32_t n = f->corners.count;
        const int32_t ia = cornerAtVertex(f, a2);
        const int32_t ib = cornerAtVertex(f, b2);
        if (ia >= 0 && ib >= 0) {
            const bool fromB = ia == (ib + 1) % n || (ia == 0 && ib != 1 % n);
            aFirst = !fromB;
        } else {
            // an edge of a hole: the hole contour gives the direction
            for (int l = 1; l < loopCount(f); ++l) {
                Face* loop = loopAt(f, l);
                const int32_t k = cornerWithEdge(loop, cap);
                if (k >= 0) {
                    aFirst = loop->corners[k].vertex == a2;
                    break;
                }
            }
        }
    }
    if (aFirst) {
        out[0] = a;
        out[1] = b;
        out[2] = b2;
        out[3] = a2;
    } else {
        out[0] = b;
        out[1] = a;
        out[2] = a2;
        out[3] = b2;
    }
}

// The listed faces and, with symmetry on, their mirror partners, in the
// mesh's face order; leaves those faces marked 1 and every other face 0.
Array<Face*> listedFacesInOrder(InnerShape& mesh, const Array<Face*>& list)
{
    Array<Face*> work(list);
    extendByMirrorPartners(mesh, work);
    mesh.setFaceMarks(0);
    for (int32_t i = 0; i < work.count; ++i)
        work[i]->mark = 1;
    Array<Face*> listed;
    for (int32_t i = 0; i < mesh.faces.count; ++i) {
        if (mesh.faces[i]->mark == 1)
            listed.append(mesh.faces[i]);
    }
    return listed;
}

} // namespace

// ---------------------------------------------------------------- extrude edges

void InnerShape::extrudeEdges(const Array<Edge*>& list, Array<Edge*>& newCapEdges, int)
{
    ++revision;
    Array<Edge*> work(list);
    extendByMirrorPartners(*this, work);

    // edges to extrude: listed edges of this shape, each once; key 1 marks the caller's own
    setEdgeKeys(-1);
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->key = 1;
    setEdgeMarks(-1);
    for (int32_t i = 0; i < work.count; ++i)
        ++work[i]->mark;
    Array<Edge*> extruded;
    for (int32_t i = 0; i < edges.count; ++i) {
        if (edges[i]->mark >= 0)
            extruded.append(edges[i]);
    }

    // ends in vertex order
    setVertexMarks(-1);
    for (int32_t i = 0; i < extruded.count; ++i) {
        extruded[i]->start->mark = 1;
        extruded[i]->end->mark = 1;
    }
    Array<Vertex*> ends;
    for (int32_t i = 0; i < vertices.count; ++i) {
        if (vertices[i]->mark == 1)
            ends.append(vertices[i]);
    }

    // a copy and a rail per end
    std::vector<Vertex*> copies;
    std::vector<Edge*> rails;
    for (int32_t i = 0; i < ends.count; ++i) {
        Vertex* copy = copyOfVertex(ends[i]);
        vertices.append(copy);
        ends[i]->mark = i;
        copy->mark = i;
        Edge* rail = newEditEdge(ends[i], copy);
        edges.append(rail);
        copies.push_back(copy);
        rails.push_back(rail);
    }

    // a cap edge per extruded edge
    std::vector<Edge*> caps;
    for (int32_t j = 0; j < extruded.count; ++j) {
        Edge* e = extruded[j];
        Edge* cap = newEditEdge(copies[size_t(e->start->mark)], copies[size_t(e->end->mark)]);
        edges.append(cap);
        if (e->key == 1)
            newCapEdges.append(cap);
        e->mark = j;
        cap->mark = j;
        caps.push_back(cap);
    }

    // a quad per extruded edge: A, B, B', A'
    Array<Face*> quads;
    for (int32_t j = 0; j < extruded.count; ++j) {
        Edge* e = extruded[j];
        const size_t a = size_t(e->start->mark);
        const size_t b = size_t(e->end->mark);
        Face* quad = newEditFace();
        appendCorner(quad, e->start, e);
        appendCorner(quad, e->end, rails[b]);
        appendCorner(quad, copies[b], caps[size_t(j)]);
        appendCorner(quad, copies[a], rails[a]);
        faces.append(quad);
        quads.append(quad);
    }

    rebuildTopology(false);
    unifyNormalsFrom(quads);
    recalculateSymmetry(*this);
}

// ---------------------------------------------------------------- extrude faces as one region

void InnerShape::extrudeFacesTogether(const Array<Face*>& list, TransformSet* set)
{
    Array<Face*> around;
    extrudeRegion(list, set, around);
}

bool InnerShape::extrudeRegion(const Array<Face*>& list, TransformSet* set, Array<Face*>& around)
{
    ++revision;
    // the region
    Array<Face*> region = listedFacesInOrder(*this, list);

    // border edges: odd counts among the region's corners, in the order in
    // which each was last appended (an edge met again leaves the list)
    forEachCorner(region, [](Face*, FaceCorner& corner) {
        if (corner.edge)
            corner.edge->mark = 0;
    });
    int32_t sequence = 0;
    forEachCorner(region, [&sequence](Face*, FaceCorner& corner) {
        if (Edge* e = corner.edge) {
            e->mark ^= 1;
            if (e->mark == 1)
                e->key = sequence++;
        }
    });
    // refused where the region meets a non-manifold edge: an edge of three
    // or more faces, or one the region runs twice while a face outside it
    // holds it too, cannot be split between the region and the rest
    const bool manifold = forEachCorner(region, [](Face*, FaceCorner& corner) {
        const Edge* e = corner.edge;
        if (e && e->faces.count > 2)
            return false;
        for (int32_t k = 0; e && e->mark == 0 && k < e->faces.count; ++k) {
            if (e->faces[k]->mark != 1)
                return false;
        }
        return true;
    });
    if (!manifold)
        return false;
    std::vector<Edge*> border;
    forEachCorner(region, [&border](Face*, FaceCorner& corner) {
        Edge* e = corner.edge;
        if (e && e->mark == 1) {
            border.push_back(e);
            e->mark = 2;
        }
    });
    std::sort(border.begin(), border.end(), [](const Edge* a, const Edge* b) { return a->key < b->key; });

    // open-boundary rule: open edges get no walls when the border also runs inside the mesh
    bool innerBorder = false;
    for (Edge* e : border)
        innerBorder = innerBorder || e->faces.count > 1;
    if (innerBorder) {
        border.erase(std::remove_if(border.begin(), border.end(), [](const Edge* e) { return e->faces.count <= 1; }),
                     border.end());
    }

    // border vertices, their copies and the cap edges
    setVertexMarks(-1);
    std::vector<Vertex*> borderVertices;
    for (Edge* e : border) {
        Vertex* ends[2] = {e->start, e->end};
        for (Vertex* v : ends) {
            if (v->mark < 0) {
                v->mark = int32_t(borderVertices.size());
                borderVertices.push_back(v);
            }
        }
    }
    std::vector<Vertex*> copies;
    for (size_t i = 0; i < borderVertices.size(); ++i) {
        Vertex* copy = copyOfVertex(borderVertices[i]);
        copy->mark = int32_t(i);
        vertices.append(copy);
        copies.push_back(copy);
    }
    forEachCorner(region, [](Face*, FaceCorner& corner) {
        if (corner.edge)
            corner.edge->key = -1;
    });
    std::vector<Edge*> caps;
    for (size_t i = 0; i < border.size(); ++i) {
        Edge* e = border[i];
        e->key = int32_t(i);
        Edge* cap = newEditEdge(copies[size_t(e->start->mark)], copies[size_t(e->end->mark)]);
        edges.append(cap);
        caps.push_back(cap);
    }

    // the region moves onto the copies
    forEachCorner(region, [&](Face*, FaceCorner& corner) {
        if (corner.vertex->mark >= 0)
            corner.vertex = copies[size_t(corner.vertex->mark)];
        if (corner.edge && corner.edge->key >= 0)
            corner.edge = caps[size_t(corner.edge->key)];
    });

    // side quads
    Array<Face*> sideQuads;
    for (size_t i = 0; i < border.size(); ++i) {
        Edge* e = border[i];
        Face* f = nullptr;
        for (int32_t k = 0; k < e->faces.count && !f; ++k) {
            if (e->faces[k]->mark == 1)
                f = e->faces[k];
        }
        Vertex* corners[4];
        sideQuadCorners(f, caps[i], e->start, e->end, copies[size_t(e->start->mark)], copies[size_t(e->end->mark)],
                        corners);
        Face* quad = new (ObjectPool<Face>::allocate()) Face(corners[0], corners[1], corners[2], corners[3]);
        if (f)
            quad->material = f->material;
        faces.append(quad);
        sideQuads.append(quad);
    }

    // inner edges that touch the border now join the copies (the region's
    // edges are all on the copies afterwards, holes included)
    forEachCorner(region, [&copies](Face*, FaceCorner& corner) { moveEdgeEnds(corner.edge, copies); });

    rebuildTopology(false);
    mapTexCoordsOfNewFaces(sideQuads);
    // this mesh only, around the region: a subdivided shape refreshes its
    // levels after the edit
    collectFacesAround(region, around);
    InnerShape::recomputeForFaces(around, true, false, -1);
    recalculateSymmetry(*this);

    if (!set)
        return true;

    // move directions: every vertex of the region's faces keeps up to three
    // reference faces of different planes
    setVertexMarks(-1);
    forEachCorner(region, [](Face*, FaceCorner& corner) { corner.vertex->mark = 1; });
    Array<Vertex*> moving;
    for (int32_t i = 0; i < vertices.count; ++i) {
        if (vertices[i]->mark == 1) {
            vertices[i]->mark = moving.count;
            moving.append(vertices[i]);
        }
    }
    std::vector<Face*> places(size_t(moving.count) * 3, nullptr);
    forEachCorner(region, [&places](Face* face, FaceCorner& corner) {
        Face** p = &places[size_t(corner.vertex->mark) * 3];
        const Point3D& n = face->normal;
        if (!p[0])
            p[0] = face;
        else if (!p[1]) {
            if (std::fabs(dot(n, p[0]->normal)) < 0.999f)
                p[1] = face;
        } else if (!p[2]) {
            if (std::fabs(dot(n, p[0]->normal)) < 0.999f && std::fabs(dot(n, p[1]->normal)) < 0.999f)
                p[2] = face;
        }
    });
    Array<Point3D> directions;
    Array<Point3D> start;
    for (int32_t i = 0; i < moving.count; ++i) {
        Face** p = &places[size_t(i) * 3];
        const int count = p[2] ? 3 : (p[1] ? 2 : 1);
        const Point3D d = offsetDirection(*moving[i], p, count);
        recordMoveDirection(set, moving[i], d);
        directions.append(d);
        start.append(Point3D(*moving[i]));
    }

    // normals as they will be once the region is out, then back to zero height
    moveAlongDirections(moving, start, directions, 1.0f);
    InnerShape::recomputeForFaces(around, true, false, -1);
    moveAlongDirections(moving, start, directions, 0.0f);
    return true;
}

// ---------------------------------------------------------------- extrude faces separately

void InnerShape::extrudeFacesSeparately(const Array<Face*>& list, TransformSet* set)
{
    ++revision;
    Array<Face*> extruded = listedFacesInOrder(*this, list);

    Array<Face*> sideFaces;
    Array<Vertex*> allCopies;
    Array<Point3D> copyNormals;
    std::vector<Vertex*> p, c;
    std::vector<Edge*> e, k, r;
    for (int32_t fi = 0; fi < extruded.count; ++fi) {
        Face* f = extruded[fi];
        const int32_t n = f->corners.count;
        if (n == 0)
            continue;
        p.clear();
        c.clear();
        e.clear();
        k.clear();
        r.clear();
        for (int32_t i = 0; i < n; ++i) {
            p.push_back(f->corners[i].vertex);
            e.push_back(f->corners[i].edge);
        }
        // copies, with the face's normal as their direction
        for (int32_t i = 0; i < n; ++i) {
            Vertex* copy = copyOfVertex(p[size_t(i)]);
            vertices.append(copy);
            c.push_back(copy);
            recordMoveDirection(set, copy, f->normal);
            allCopies.append(copy);
            copyNormals.append(f->normal);
        }
        // cap edge and rail per corner
        for (int32_t i = 0; i < n; ++i) {
            Edge* cap = newEditEdge(c[size_t(i)], c[size_t((i + 1) % n)]);
            edges.append(cap);
            k.push_back(cap);
            Edge* rail = newEditEdge(c[size_t(i)], p[size_t(i)]);
            edges.append(rail);
            r.push_back(rail);
        }
        // side faces: Pk, P(k+1), C(k+1), Ck
        for (int32_t j = 0; j < n; ++j) {
            const size_t a = size_t(j);
            const size_t b = size_t((j + 1) % n);
            Face* side = newEditFace();
            appendCorner(side, p[a], e[a]);
            appendCorner(side, p[b], r[b]);
            appendCorner(side, c[b], k[a]);
            appendCorner(side, c[a], r[a]);
            if (e[a]) {
                e[a]->faces.removeValue(f);
                e[a]->addFace(side);
            }
            r[b]->addFace(side);
            k[a]->addFace(side);
            r[a]->addFace(side);
            faces.append(side);
            sideFaces.append(side);
        }
        // the face moves onto its copies
        for (int32_t i = 0; i < n; ++i) {
            f->corners[i].vertex = c[size_t(i)];
            f->corners[i].edge = k[size_t(i)];
            k[size_t(i)]->addFace(f);
        }
    }

    // the edge face lists are kept above; the indices follow the arrays again
    numberElements();
    // partners are paired with the copies a little out along their faces'
    // normals: a vertex shared by several extruded faces has several copies
    // on one spot, which no pairing by position can tell apart
    if (symmetryOn(*this)) {
        Array<Point3D> start;
        for (int32_t i = 0; i < allCopies.count; ++i)
            start.append(Point3D(*allCopies[i]));
        moveAlongDirections(allCopies, start, copyNormals, kPairingOffset);
        recalculateSymmetry(*this);
        moveAlongDirections(allCopies, start, copyNormals, 0.0f);
    }
    mapTexCoordsOfNewFaces(sideFaces);
}

// ---------------------------------------------------------------- break vertices

namespace {

// Detaches face f from the edge of one of its corners; the edge is marked for
// removal once it has no faces left.
void detachCorner(Face* f, FaceCorner& corner)
{
    Edge* e = corner.edge;
    if (!e)
        return;
    e->faces.removeValue(f);
    if (e->faces.count == 0)
        e->mark = 1;
    corner.edge = nullptr;
}

} // namespace

void InnerShape::breakVertices(const Array<Vertex*>& list)
{
    ++revision;
    // -1 not listed, 0 listed and unused, 1 used once
    setVertexMarks(-1);
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->mark = 0;

    // the first user keeps the vertex, every later one gets a copy
    auto userVertex = [this](Vertex* v) -> Vertex* {
        if (v->mark == 0) {
            v->mark = 1;
            return v;
        }
        if (v->mark == 1) {
            Vertex* copy = copyOfVertex(v);
            copy->mark = -1;
            vertices.append(copy);
            return copy;
        }
        return v;
    };

    const int32_t edgeCount = edges.count;
    for (int32_t i = 0; i < edgeCount; ++i) {
        Edge* e = edges[i];
        e->mark = -1;
        if (e->faces.count == 0) {
            e->start = userVertex(e->start);
            e->end = userVertex(e->end);
        }
    }
    for (int32_t fi = 0; fi < faces.count; ++fi) {
        Face* f = faces[fi];
        const int32_t n = f->corners.count;
        for (int32_t j = 0; j < n; ++j) {
            FaceCorner& corner = f->corners[j];
            Vertex* v = corner.vertex;
            Vertex* kept = userVertex(v);
            if (kept == v)
                continue;
            corner.vertex = kept;
            detachCorner(f, corner);
            detachCorner(f, f->corners[(j - 1 + n) % n]);
        }
    }

    // edges left without faces leave the array
    Array<Edge*> kept;
    for (int32_t i = 0; i < edges.count; ++i) {
        if (edges[i]->mark == -1)
            kept.append(edges[i]);
    }
    edges = kept;
    rebuildTopology(false);
}
