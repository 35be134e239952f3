// Shell: gives a whole mesh thickness. The faces turn round and become the
// inner skin; a copy of every vertex, edge and face in the former
// orientation becomes the outer skin; a wall of quads closes every open
// border between the two.
//
//   before          after (side view, outer skin dragged out)
//
//   +-----+          +-----+   outer skin (copies)
//                    |     |   walls on the border edges
//                    +-----+   inner skin (the faces, reversed)

#include <cmath>
#include <vector>

#include "core/ElementFlags.h"
#include "mesh/InnerShape.h"
#include "mesh/edit/EditContract.h"
#include "mesh/edit/MoveDirections.h"

namespace {

// The offset points are placed this far out, then scaled by kThicknessScale.
constexpr float kOffsetDistance = 50.0f;
constexpr float kThicknessScale = 0.006f;
// How far the outer skin stands out while mirror partners are paired.
constexpr float kPairingOffset = 0.01f;

bool isZero(const Point3D& p) { return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f; }

// i mod m in 0 to m - 1, also for negative i.
int32_t wrap(int32_t i, int32_t m) { return ((i % m) + m) % m; }

// Copies a loop in reverse corner order onto the vertex copies; corner k
// takes the edge copy of old corner m - 2 - k, which joins the same two
// vertices, and that copy takes the old edge's triangulation bit.
void copyLoopReversed(const Face& from, Face& to, const std::vector<Vertex*>& vertexCopies,
                      const std::vector<Edge*>& edgeCopies)
{
    const int32_t m = from.corners.count;
    for (int32_t k = 0; k < m; ++k) {
        const FaceCorner& old = from.corners[m - 1 - k];
        const Edge* oldEdge = from.corners[wrap(m - 2 - k, m)].edge;
        Edge* edgeCopy = oldEdge ? edgeCopies[size_t(oldEdge->mark)] : nullptr;
        if (edgeCopy)
            edgeCopy->flags = uint16_t(edgeCopy->flags | (oldEdge->flags & ElementFlags::TriangulationEdge));
        appendCorner(&to, vertexCopies[size_t(old.vertex->mark)], edgeCopy, old.u, old.v, old.w);
    }
}

} // namespace

bool InnerShape::shell(TransformSet* set)
{
    revision += 2;
    for (int32_t i = 0; i < edges.count; ++i) {
        if (edges[i]->faces.count == 0 || edges[i]->faces.count > 2)
            return false;
    }

    // the faces turn round: from here on every normal points to the former back
    Array<Face*> all(faces);
    reverseFaces(all);
    recompute(true, false, -1);

    const int32_t vertexCount = vertices.count;
    const int32_t edgeCount = edges.count;
    const int32_t faceCount = faces.count;

    // copies of the vertices, edges and faces
    std::vector<Vertex*> copies;
    for (int32_t i = 0; i < vertexCount; ++i) {
        Vertex* v = vertices[i];
        v->mark = i;
        Vertex* copy = newEditVertex(*v);
        copy->normal = v->normal;
        copy->mark = i;
        copies.push_back(copy);
    }
    std::vector<Edge*> edgeCopies;
    Array<Edge*> newEdges;
    for (int32_t j = 0; j < edgeCount; ++j) {
        Edge* e = edges[j];
        Edge* copy = newEditEdge(copies[size_t(e->start->mark)], copies[size_t(e->end->mark)]);
        e->mark = j;
        copy->mark = j;
        edgeCopies.push_back(copy);
        newEdges.append(copy);
    }
    Array<Face*> newFaces;
    for (int32_t i = 0; i < faceCount; ++i) {
        Face* f = faces[i];
        Face* copy = newEditFace();
        copyLoopReversed(*f, *copy, copies, edgeCopies);
        for (int32_t h = 0; h < f->holes.count; ++h) {
            Face hole;
            copyLoopReversed(f->holes[h], hole, copies, edgeCopies);
            copy->holes.append(hole);
        }
        newFaces.append(copy);
    }

    // walls on the open borders: E's second end, its first end, their copies
    Array<Face*> walls;
    for (int32_t j = 0; j < edgeCount; ++j) {
        Edge* e = edges[j];
        if (e->faces.count != 1)
            continue;
        e->flags = uint16_t(e->flags & ~ElementFlags::Seam);
        Vertex* corners[4] = {e->end, e->start, copies[size_t(e->start->mark)], copies[size_t(e->end->mark)]};
        Face* wall = newEditFace();
        for (int k = 0; k < 4; ++k) {
            Edge* side = newEditEdge(corners[k], corners[(k + 1) % 4]);
            newEdges.append(side);
            appendCorner(wall, corners[k], side);
        }
        newFaces.append(wall);
        walls.append(wall);
    }

    // offset points: per vertex the edge whose faces bend most decides
    std::vector<float> smallestDot(size_t(vertexCount), 1.0f);
    std::vector<Point3D> slide(static_cast<size_t>(vertexCount));
    std::vector<float> bestAlignment(size_t(vertexCount), 0.05f);
    std::vector<Face*> correction(size_t(vertexCount), nullptr);
    for (int32_t j = 0; j < edgeCount; ++j) {
        Edge* e = edges[j];
        // faces without a normal tell nothing about the offset
        Point3D normals[2];
        int count = 0;
        for (int32_t k = 0; k < e->faces.count; ++k) {
            if (!isZero(e->faces[k]->normal))
                normals[count++] = e->faces[k]->normal;
        }
        if (count == 0)
            continue;
        Point3D dir;
        Point3D n;
        float t;
        if (count == 1) {
            dir = normalized(Point3D(*e->end) - Point3D(*e->start));
            n = normals[0];
            t = 1.0f;
        } else {
            const Point3D& a = normals[0];
            const Point3D& b = normals[1];
            dir = normalized(Point3D(*e->start) - Point3D(*e->end));
            const Point3D h = normalized(a + b);
            const float k = dot(a, h);
            n = k == 0.0f ? h * kHugeFactor : h * (1.0f / k);
            t = dot(a, b);
        }
        for (Vertex* v : {e->start, e->end}) {
            const size_t i = size_t(v->mark);
            if (t <= smallestDot[i]) {
                smallestDot[i] = t;
                *copies[i] = Point3D(*v) - n * kOffsetDistance;
                slide[i] = dir;
            }
        }
    }

    // correction faces: the face most aligned with the slide direction
    for (int32_t j = 0; j < edgeCount; ++j) {
        Edge* e = edges[j];
        for (Vertex* v : {e->start, e->end}) {
            const size_t i = size_t(v->mark);
            for (int32_t k = 0; k < e->faces.count; ++k) {
                const float x = std::fabs(dot(e->faces[k]->normal, slide[i]));
                if (x > bestAlignment[i]) {
                    bestAlignment[i] = x;
                    correction[i] = e->faces[k];
                }
            }
        }
    }

    // slide each offset point along its edge onto the correction face's offset plane
    for (int32_t i = 0; i < vertexCount; ++i) {
        Face* f = correction[size_t(i)];
        const Point3D& d = slide[size_t(i)];
        if (!f || isZero(d))
            continue;
        const Point3D normal = normalized(f->normal);
        const Point3D planePoint = f->centroid() - f->normal * kOffsetDistance;
        const Point3D from = *copies[size_t(i)];
        const Point3D along = -d;
        const float u = dot(along, normal);
        if (std::fabs(u) < 1e-9f)
            continue;
        const float s = dot(planePoint - from, normal) / u;
        *copies[size_t(i)] = from + along * s;
        copies[size_t(i)]->mark = -1;
    }

    // thickness, directions, and every copy back onto its vertex
    Array<Vertex*> outer;
    Array<Point3D> directions;
    Array<Point3D> start;
    for (int32_t i = 0; i < vertexCount; ++i) {
        Vertex* v = vertices[i];
        Vertex* copy = copies[size_t(i)];
        *copy = Point3D(*v) + (Point3D(*copy) - Point3D(*v)) * kThicknessScale;
        const Point3D direction = Point3D(*copy) - Point3D(*v);
        recordMoveDirection(set, copy, direction);
        *copy = Point3D(*v);
        copy->normal = v->normal;
        outer.append(copy);
        directions.append(direction);
        start.append(Point3D(*v));
    }

    for (Vertex* copy : copies)
        vertices.append(copy);
    for (int32_t i = 0; i < newFaces.count; ++i)
        faces.append(newFaces[i]);
    for (int32_t i = 0; i < newEdges.count; ++i)
        edges.append(newEdges[i]);
    ShapeCore::rebuildTopology(false);
    mapTexCoordsOfNewFaces(walls);
    unifyNormalsFrom(walls);

    // mirror partners are paired with the skins apart, so none crosses skins
    if (symmetryOn(*this)) {
        moveAlongDirections(outer, start, directions, kPairingOffset);
        recalculateSymmetry(*this);
        moveAlongDirections(outer, start, directions, 0.0f);
    }
    return true;
}
