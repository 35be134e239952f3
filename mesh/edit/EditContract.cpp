/*
 * Shared helpers that the topology edits call between their own steps. Symmetry work is gated on
 * one display flag, so edits can call those steps unconditionally. The vertex gatherers use marks
 * as a seen flag, in a clearing pass followed by a collecting pass. The self-loop clean-up works
 * from edges to faces: only when a collapsed edge is found are the face loops shortened.
 */
#include "mesh/edit/EditContract.h"

#include <new>

#include "core/ObjectPool.h"
#include "mesh/MirrorPartners.h"

bool symmetryOn(const InnerShape& mesh) { return (mesh.display & DisplayFlags::Symmetry) != 0; }

void recalculateSymmetry(InnerShape& mesh)
{
    if (symmetryOn(mesh))
        mesh.calculateSymmetry(nullptr, nullptr, nullptr, kEditSymmetryTolerance);
}

void extendByMirrorPartners(InnerShape& mesh, Array<Vertex*>& vertices)
{
    if (symmetryOn(mesh))
        addMirrorVertices(vertices);
}

void extendByMirrorPartners(InnerShape& mesh, Array<Edge*>& edges)
{
    if (symmetryOn(mesh))
        mesh.addMirrorEdges(edges);
}

void extendByMirrorPartners(InnerShape& mesh, Array<Face*>& faces)
{
    if (symmetryOn(mesh))
        mesh.addMirrorFaces(faces);
}

Point3D mirrorPosition(const InnerShape& mesh, const Point3D& p)
{
    return mesh.mirrorPlane.reflectPoint(p.x, p.y, p.z);
}

Vertex* newEditVertex(const Point3D& position)
{
    return new (ObjectPool<Vertex>::allocate()) Vertex(position.x, position.y, position.z);
}

Edge* newEditEdge(Vertex* a, Vertex* b)
{
    Edge* e = new (ObjectPool<Edge>::allocate()) Edge(a, b);
    e->mark = 0;
    return e;
}

Face* newEditFace() { return new (ObjectPool<Face>::allocate()) Face(); }

void appendCorner(Face* face, Vertex* vertex, Edge* edge, float u, float v, float w)
{
    FaceCorner corner;
    corner.vertex = vertex;
    corner.edge = edge;
    corner.u = u;
    corner.v = v;
    corner.w = w;
    face->corners.append(corner);
}

void verticesOfFaces(const Array<Face*>& faces, Array<Vertex*>& out)
{
    Array<Vertex*> gathered;
    for (int32_t i = 0; i < faces.count; ++i)
        faces[i]->collectVertices(gathered);
    // Marks may hold anything on entry, so all are cleared before the first test; clearing inside
    // the next loop would let a vertex shared by two faces in again.
    for (int32_t i = 0; i < gathered.count; ++i)
        gathered[i]->mark = 0;
    for (int32_t i = 0; i < gathered.count; ++i) {
        if (gathered[i]->mark == 0) {
            out.append(gathered[i]);
            gathered[i]->mark = 1;
        }
    }
}

void verticesOfEdges(const Array<Edge*>& edges, Array<Vertex*>& out)
{
    for (int32_t i = 0; i < edges.count; ++i) {
        edges[i]->start->mark = 0;
        edges[i]->end->mark = 0;
    }
    // Edges A-B and B-C give A, B, C: B is marked by the first edge and passed over at the second.
    for (int32_t i = 0; i < edges.count; ++i) {
        Vertex* ends[2] = {edges[i]->start, edges[i]->end};
        for (Vertex* v : ends) {
            if (v->mark == 0) {
                out.append(v);
                v->mark = 1;
            }
        }
    }
}

namespace {

// Drops the corners of the loop that repeat the next corner's vertex; true
// when some were dropped.
bool dropRepeatedCorners(Face* loop)
{
    bool dropped = false;
    // k stays put after a removal, so a run of equal corners shrinks to its last one, whose edge
    // leads on to a different vertex. A, A, B, A becomes A, B, A, then A, B as the last corner
    // wraps round to the first. The count test keeps a lone corner from being compared with
    // itself.
    for (int32_t k = 0; loop->corners.count > 1 && k < loop->corners.count;) {
        const int32_t next = (k + 1) % loop->corners.count;
        if (loop->corners[k].vertex != loop->corners[next].vertex) {
            ++k;
            continue;
        }
        for (int32_t i = k; i + 1 < loop->corners.count; ++i)
            loop->corners[i] = loop->corners[i + 1];
        --loop->corners.count;
        dropped = true;
    }
    return dropped;
}

} // namespace

bool dropSelfLoops(InnerShape& mesh, Array<Face*>* alsoFrom)
{
    bool dropped = false;
    for (int32_t i = 0; i < mesh.edges.count;) {
        Edge* e = mesh.edges[i];
        if (e->start != e->end) {
            ++i;
            continue;
        }
        // The index does not advance here, as this slot may now hold an untested edge.
        mesh.edges.removeValue(e);
        dropped = true;
    }
    if (!dropped)
        return false;

    for (int32_t i = 0; i < mesh.faces.count;) {
        Face* f = mesh.faces[i];
        dropRepeatedCorners(f);
        for (int32_t h = 0; h < f->holes.count;) {
            dropRepeatedCorners(&f->holes[h]);
            if (f->holes[h].corners.count >= 3) {
                ++h;
                continue;
            }
            // Later holes move down by their corner lists, and h stays to test the one moved in.
            for (int32_t j = h; j + 1 < f->holes.count; ++j)
                f->holes[j].corners = f->holes[j + 1].corners;
            --f->holes.count;
        }
        if (f->corners.count >= 3) {
            ++i;
            continue;
        }
        mesh.faces.removeValue(f);
        if (alsoFrom)
            alsoFrom->removeValue(f);
    }
    return true;
}
