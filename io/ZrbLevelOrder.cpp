#include "io/ZrbLevelOrder.h"

#include <vector>

#include "mesh/InnerShape.h"
#include "shapes/Shape.h"

namespace {

// The elements of one level in the order a fresh build lists them.
struct FreshLevel {
    std::vector<Face*> faces;
    std::vector<Edge*> edges;
    std::vector<Vertex*> vertices;
};

template <class T>
bool isListed(const Array<T*>& list, const T* element)
{
    return element && element->index >= 0 && element->index < list.count && list.data[element->index] == element;
}

// Derives the fresh order of a level from the fresh order of the level
// below. A build lists its faces as the children of the faces below, in
// their order (child c holds the face point at corner 0, the edge point of
// corner c's edge at corner 1 and the vertex point of corner c + 1 at corner
// 2); its edges as the two halves of every edge below, then the inner edges
// face by face; its vertices as face points, edge points and vertex points.
// The live level keeps the children of each base face in one run, in build
// order, and its face map lists the runs in base order. False when the live
// level does not have that layout, or when an edge or vertex below lies on
// no face (its children cannot be found through the faces).
bool deriveLevel(const SubdivisionLevel& record, int level, const InnerShape* below, const FreshLevel& from,
                 bool withEdges, FreshLevel& to)
{
    const InnerShape* mesh = record.mesh;
    if (!mesh || level < 1 || level > 15)
        return false;
    const Array<Face*>& liveFaces = mesh->faces;
    const int64_t perCorner = int64_t(1) << (2 * (level - 1));

    to.faces.reserve(size_t(liveFaces.count));
    for (int32_t i = 0; i < record.faceMap.count; ++i) {
        const FaceMapEntry& entry = record.faceMap.data[i];
        if (!entry.firstChild || entry.cornerCount <= 0)
            continue;
        const int64_t start = entry.firstChild->index;
        const int64_t count = entry.cornerCount * perCorner;
        if (!isListed(liveFaces, entry.firstChild) || start + count > liveFaces.count)
            return false;
        to.faces.insert(to.faces.end(), liveFaces.data + start, liveFaces.data + start + count);
    }

    std::vector<Vertex*> vertexPoint(size_t(below->vertices.count), nullptr);
    std::vector<Vertex*> edgePoint(size_t(below->edges.count), nullptr);
    std::vector<Edge*> halfAtStart(size_t(below->edges.count), nullptr);
    std::vector<Edge*> halfAtEnd(size_t(below->edges.count), nullptr);
    std::vector<Edge*> inner;
    if (withEdges)
        inner.reserve(to.faces.size());
    size_t at = 0;
    for (const Face* f : from.faces) {
        const int32_t n = f->corners.count;
        if (n == 0)
            continue;
        if (at + size_t(n) > to.faces.size())
            return false;
        Face* const* children = &to.faces[at];
        at += size_t(n);
        for (int32_t c = 0; c < n; ++c)
            if (children[c]->corners.count != 4)
                return false;
        to.vertices.push_back(children[0]->corners.data[0].vertex);
        for (int32_t c = 0; c < n; ++c) {
            const FaceCorner& corner = f->corners.data[c];
            const Vertex* next = f->corners.data[(c + 1) % n].vertex;
            const Edge* e = corner.edge;
            if (!isListed(below->edges, e) || !isListed(below->vertices, next))
                return false;
            vertexPoint[size_t(next->index)] = children[c]->corners.data[2].vertex;
            edgePoint[size_t(e->index)] = children[c]->corners.data[1].vertex;
            Edge* nearCorner = children[(c + n - 1) % n]->corners.data[2].edge;
            Edge* nearNext = children[c]->corners.data[1].edge;
            const bool forward = e->start == corner.vertex;
            halfAtStart[size_t(e->index)] = forward ? nearCorner : nearNext;
            halfAtEnd[size_t(e->index)] = forward ? nearNext : nearCorner;
            if (withEdges)
                inner.push_back(children[c]->corners.data[0].edge);
        }
    }
    if (at != to.faces.size())
        return false;

    for (const Edge* e : from.edges) {
        if (!isListed(below->edges, e) || !edgePoint[size_t(e->index)])
            return false;
        to.vertices.push_back(edgePoint[size_t(e->index)]);
        if (withEdges) {
            to.edges.push_back(halfAtStart[size_t(e->index)]);
            to.edges.push_back(halfAtEnd[size_t(e->index)]);
        }
    }
    for (const Vertex* v : from.vertices) {
        if (!isListed(below->vertices, v) || !vertexPoint[size_t(v->index)])
            return false;
        to.vertices.push_back(vertexPoint[size_t(v->index)]);
    }
    to.edges.insert(to.edges.end(), inner.begin(), inner.end());

    // every live element exactly once
    if (to.vertices.size() != size_t(mesh->vertices.count) || to.faces.size() != size_t(liveFaces.count) ||
        (withEdges && to.edges.size() != size_t(mesh->edges.count)))
        return false;
    std::vector<bool> seen(to.vertices.size(), false);
    for (const Vertex* v : to.vertices) {
        if (!isListed(mesh->vertices, v) || seen[size_t(v->index)])
            return false;
        seen[size_t(v->index)] = true;
    }
    return true;
}

} // namespace

void levelVerticesInBuildOrder(Shape* shape, Array<Array<Vertex*>>& order)
{
    Array<InnerShape*> meshes;
    shape->collectLevelMeshes(meshes);
    order.clear();
    for (int32_t level = 0; level < meshes.count; ++level)
        order.append(meshes.data[level]->vertices);

    const SubdivisionLevels& levels = shape->subdivision;
    const int32_t top = levels.levels.count < order.count ? levels.levels.count : order.count;
    FreshLevel current;
    current.faces.assign(shape->faces.data, shape->faces.data + shape->faces.count);
    current.edges.assign(shape->edges.data, shape->edges.data + shape->edges.count);
    current.vertices.assign(shape->vertices.data, shape->vertices.data + shape->vertices.count);
    const InnerShape* below = shape;
    for (int32_t level = 1; level < top; ++level) {
        FreshLevel next;
        next.vertices.reserve(size_t(order.data[level].count));
        // the edges are needed only to derive the level above
        if (!deriveLevel(*levels.levels.data[level], level, below, current, level + 1 < top, next))
            return; // this level and those above keep the live order
        Array<Vertex*>& list = order.data[level];
        for (int32_t i = 0; i < list.count; ++i)
            list.data[i] = next.vertices[size_t(i)];
        below = levels.levels.data[level]->mesh;
        current = std::move(next);
    }
}
