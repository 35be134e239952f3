// Breaking shapes apart: faces into a new shape, and cuts along edges.

#include <initializer_list>
#include <new>
#include <unordered_set>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/MeshQueries.h"
#include "mesh/Vertex.h"
#include "shapes/BreakApart.h"
#include "shapes/Shape.h"
#include "shapes/SubdivisionLevels.h"

namespace {

constexpr float kSymmetryTolerance = 2e-4f;

// A copy of a vertex for a new owner: position and normal only (the copy
// constructor leaves weight 1, no displacement, partner, stencil or flags).
Vertex* copyVertex(const Vertex* source) { return new (ObjectPool<Vertex>::allocate()) Vertex(*source); }

void removeFace(Array<Face*>& list, const Face* face)
{
    int out = 0;
    for (int i = 0; i < list.count; ++i)
        if (list.data[i] != face)
            list.data[out++] = list.data[i];
    list.count = out;
}

// Replaces oldVertex by newVertex in the contours of start (corner vertices
// and both ends of corner edges; a hole's too, since the faces around a
// vertex may reach it through a hole) and spreads across the corner edges
// to every face that still changes; detached corners (no edge) and open
// borders stop the spread. One revision step per face visited.
void replaceVertexInFan(Shape& shape, Face* start, Vertex* oldVertex, Vertex* newVertex)
{
    Array<Face*> stack;
    stack.append(start);
    while (stack.count > 0) {
        Face* face = stack.data[--stack.count];
        shape.revision += 1;
        bool changed = false;
        forEachCorner(*face, [&](FaceCorner& corner) {
            if (Edge* e = corner.edge) {
                if (e->start == oldVertex) {
                    e->start = newVertex;
                    changed = true;
                }
                if (e->end == oldVertex) {
                    e->end = newVertex;
                    changed = true;
                }
            }
            if (corner.vertex == oldVertex) {
                corner.vertex = newVertex;
                changed = true;
            }
        });
        if (!changed)
            continue;
        forEachCorner(*face, [&](FaceCorner& corner) {
            const Edge* e = corner.edge;
            if (!e)
                return;
            for (int i = 0; i < e->faces.count; ++i)
                if (e->faces.data[i] != face)
                    stack.append(e->faces.data[i]);
        });
    }
}

// Whether every face entry of the edge is matched by an outer-contour corner
// holding it (the cut handles outer contours only; an edge of a hole contour
// would be left half detached).
bool onOuterContoursOnly(const Edge* edge)
{
    for (int i = 0; i < edge->faces.count; ++i) {
        const Face* face = edge->faces.data[i];
        int listed = 0;
        for (int j = 0; j < edge->faces.count; ++j)
            listed += edge->faces.data[j] == face ? 1 : 0;
        int outer = 0;
        for (int k = 0; k < face->corners.count; ++k)
            outer += face->corners.data[k].edge == edge ? 1 : 0;
        if (outer < listed)
            return false;
    }
    return true;
}

// The faces that move to a new shape and those that stay, and where each
// vertex and edge of the source goes, by its index.
struct PartSplit {
    Array<Face*> part;
    Array<Face*> rest;
    std::vector<Vertex*> vertexMap; // moving or copied vertices, else null
    std::vector<Edge*> edgeMap;     // moving or copied edges, else null
    std::vector<char> edgeCopied;   // the edge in edgeMap is a copy
};

// Classifies the vertices and edges by the faces that use them (face mark 1
// the part; an edge on no face counts as the rest's): those only the part
// uses map to themselves and leave their slots in the source (null there
// until compacted).
void mapMovingElements(Shape& source, PartSplit& split)
{
    Array<Vertex*>& vertices = source.vertices;
    Array<Edge*>& edges = source.edges;
    source.numberElements();
    std::vector<char> vertexUse(size_t(vertices.count), 0); // bit 1 part, bit 2 rest
    std::vector<char> edgeUse(size_t(edges.count), 0);
    auto ownVertex = [&](const Vertex* v) {
        return v && v->index >= 0 && v->index < vertices.count && vertices.data[v->index] == v;
    };
    auto ownEdge = [&](const Edge* e) {
        return e && e->index >= 0 && e->index < edges.count && edges.data[e->index] == e;
    };
    for (int i = 0; i < source.faces.count; ++i) {
        Face* f = source.faces.data[i];
        const char bit = f->mark ? 1 : 2;
        forEachCorner(*f, [&](FaceCorner& c) {
            if (ownVertex(c.vertex))
                vertexUse[size_t(c.vertex->index)] |= bit;
            if (ownEdge(c.edge))
                edgeUse[size_t(c.edge->index)] |= bit;
        });
    }
    // an edge on no face stays, and its ends with it
    for (int i = 0; i < edges.count; ++i)
        if (edgeUse[size_t(i)] == 0)
            for (const Vertex* v : {edges.data[i]->start, edges.data[i]->end})
                if (ownVertex(v))
                    vertexUse[size_t(v->index)] |= 2;

    split.vertexMap.assign(size_t(vertices.count), nullptr);
    split.edgeMap.assign(size_t(edges.count), nullptr);
    split.edgeCopied.assign(size_t(edges.count), 0);
    for (int i = 0; i < vertices.count; ++i)
        if (vertexUse[size_t(i)] == 1) {
            split.vertexMap[size_t(i)] = vertices.data[i];
            vertices.data[i] = nullptr;
        }
    for (int i = 0; i < edges.count; ++i)
        if (edgeUse[size_t(i)] == 1) {
            split.edgeMap[size_t(i)] = edges.data[i];
            edges.data[i] = nullptr;
        }
}

// The corners of the part take the mapped vertices and edges; a vertex or
// edge the rest shares too gets a copy, and a copied edge lists the part's
// faces.
void copySharedCorners(PartSplit& split)
{
    for (int i = 0; i < split.part.count; ++i) {
        Face* f = split.part.data[i];
        forEachCorner(*f, [&](FaceCorner& c) {
            if (c.vertex && c.vertex->index >= 0 && size_t(c.vertex->index) < split.vertexMap.size()) {
                Vertex*& mapped = split.vertexMap[size_t(c.vertex->index)];
                if (!mapped)
                    mapped = copyVertex(c.vertex);
                c.vertex = mapped;
            }
            if (c.edge && c.edge->index >= 0 && size_t(c.edge->index) < split.edgeMap.size()) {
                const size_t e = size_t(c.edge->index);
                if (!split.edgeMap[e]) {
                    split.edgeMap[e] = new (ObjectPool<Edge>::allocate()) Edge(c.edge->start, c.edge->end);
                    split.edgeCopied[e] = 1;
                }
                if (split.edgeCopied[e])
                    split.edgeMap[e]->addFace(f);
                c.edge = split.edgeMap[e];
            }
        });
    }
}

// The moved edges' ends go through the vertex map; the staying edges drop
// the part from their face lists and the moved ones the rest, each left with
// one face or none a border.
void relinkSplitEdges(Shape& source, PartSplit& split)
{
    auto mappedVertex = [&](Vertex* v) {
        if (v && v->index >= 0 && size_t(v->index) < split.vertexMap.size() && split.vertexMap[size_t(v->index)])
            return split.vertexMap[size_t(v->index)];
        return v;
    };
    for (Edge* e : split.edgeMap)
        if (e) {
            e->start = mappedVertex(e->start);
            e->end = mappedVertex(e->end);
        }

    for (int i = 0; i < source.edges.count; ++i) {
        Edge* e = source.edges.data[i];
        if (!e)
            continue;
        for (int j = 0; j < split.part.count; ++j)
            removeFace(e->faces, split.part.data[j]);
        if (e->faces.count <= 1)
            e->flags |= ElementFlags::Border;
    }
    for (size_t i = 0; i < split.edgeMap.size(); ++i) {
        Edge* e = split.edgeMap[i];
        if (!e)
            continue;
        if (!split.edgeCopied[i])
            for (int j = 0; j < split.rest.count; ++j)
                removeFace(e->faces, split.rest.data[j]);
        if (e->faces.count <= 1)
            e->flags |= ElementFlags::Border;
    }
}

// The new shape takes the part; the source keeps the rest, compacted.
void handOverPart(Shape& source, Shape& shape, const PartSplit& split)
{
    shape.faces = split.part;
    for (Edge* e : split.edgeMap)
        if (e)
            shape.edges.append(e);
    for (Vertex* v : split.vertexMap)
        if (v)
            shape.vertices.append(v);
    source.faces = split.rest;
    int out = 0;
    for (int i = 0; i < source.vertices.count; ++i)
        if (source.vertices.data[i])
            source.vertices.data[out++] = source.vertices.data[i];
    source.vertices.count = out;
    out = 0;
    for (int i = 0; i < source.edges.count; ++i)
        if (source.edges.data[i])
            source.edges.data[out++] = source.edges.data[i];
    source.edges.count = out;
}

} // namespace

// ---------------------------------------------------------------- separateFaces

Shape* Shape::separateFaces(const Array<Face*>& list)
{
    revision += 1;
    Array<Face*> listed = list;

    // displacement guard: baked to the base when the option asks, then
    // filed by face
    DisplacementSnapshot snapshot;
    const bool displaced = hasDisplacements();
    if (displaced) {
        propagateDisplacementToBase();
        snapshot.capture(this);
    }

    if (display & DisplayFlags::Symmetry)
        addMirrorFaces(listed);

    // part and rest, in face order
    std::unordered_set<const Face*> wanted(listed.data, listed.data + listed.count);
    PartSplit split;
    for (int i = 0; i < faces.count; ++i) {
        Face* f = faces.data[i];
        f->mark = wanted.count(f) ? 1 : 0;
        (f->mark ? split.part : split.rest).append(f);
    }
    if (split.part.count == 0)
        return nullptr;

    mapMovingElements(*this, split);
    Shape* shape = new (ObjectPool<Shape>::allocate()) Shape();
    copySharedCorners(split);
    relinkSplitEdges(*this, split);
    handOverPart(*this, *shape, split);

    // source refresh: same levels, same displayed level, own displacement kept
    changedFaces.count = 0; // may name faces that moved
    subdivision.rebuildKeepingDisplacements();
    propagateHiddenFlags();
    rebuildFastDrawArrays();
    propagateTexCoords();
    if (display & DisplayFlags::Symmetry) {
        // links to partners that left with the part, which moves would
        // follow into the new shape, are paired afresh
        calculateSymmetry(nullptr, nullptr, nullptr, kSymmetryTolerance);
        syncSymmetryToLevels();
    }
    recompute(true, false, -1);

    // the new shape: display word, levels, frame, displacement, symmetry
    const uint16_t kept = DisplayFlags::ShadeModeMask | DisplayFlags::Wireframe;
    shape->display = uint16_t((shape->display & ~kept) | (display & kept));
    shape->numberElements();
    shape->recompute(true, false, -1);
    shape->setSubdivisionLevel(subdivision.currentLevel);
    shape->resetAxis();
    shape->setAxisFrame(shape->axisOrigin, axisY, axisZ);
    if (displaced && snapshot.shape) {
        // the moved faces keep their identity; their shared corners are copies now
        for (int i = 0; i < snapshot.entries.count; ++i) {
            DisplacementSnapshot::FaceDisplacements& entry = snapshot.entries.data[i];
            if (!entry.face || !wanted.count(entry.face) || entry.face->corners.count != entry.corners.count)
                continue;
            for (int c = 0; c < entry.corners.count; ++c)
                entry.corners.data[c] = entry.face->corners.data[c].vertex;
        }
        snapshot.shape = shape;
        snapshot.restore();
    }
    if (display & DisplayFlags::Symmetry) {
        shape->display |= DisplayFlags::Symmetry;
        shape->mirrorPlane = mirrorPlane;
        shape->calculateSymmetry(nullptr, nullptr, nullptr, kSymmetryTolerance);
        shape->syncSymmetryToLevels();
    }
    return shape;
}

// ---------------------------------------------------------------- breakEdges

int32_t Shape::breakEdges(const Array<Edge*>& list)
{
    revision += 1;
    Array<Edge*> candidates = list;
    if (display & DisplayFlags::Symmetry)
        addMirrorEdges(candidates);

    // this shape's edges, once each
    numberElements();
    Array<Edge*> cut;
    std::unordered_set<const Edge*> isCut;
    for (int i = 0; i < candidates.count; ++i) {
        Edge* e = candidates.data[i];
        if (!e || e->index < 0 || e->index >= edges.count || edges.data[e->index] != e || isCut.count(e))
            continue;
        if (!onOuterContoursOnly(e))
            continue;
        cut.append(e);
        isCut.insert(e);
    }

    // detach
    for (int i = 0; i < cut.count; ++i) {
        Edge* e = cut.data[i];
        for (int j = 0; j < e->faces.count; ++j) {
            Face* f = e->faces.data[j];
            for (int k = 0; k < f->corners.count; ++k)
                if (f->corners.data[k].edge == e) {
                    f->corners.data[k].edge = nullptr;
                    break;
                }
        }
    }

    // which vertices split: two cut edges, or one cut edge and an open edge
    std::vector<int> cutCount(size_t(vertices.count), 0);
    std::vector<char> openEnd(size_t(vertices.count), 0);
    auto vertexSlot = [this](const Vertex* v) {
        return v && v->index >= 0 && v->index < vertices.count && vertices.data[v->index] == v ? v->index : -1;
    };
    for (int i = 0; i < cut.count; ++i)
        for (const Vertex* v : {cut.data[i]->start, cut.data[i]->end}) {
            const int s = vertexSlot(v);
            if (s >= 0)
                cutCount[size_t(s)] += 1;
        }
    for (int i = 0; i < edges.count; ++i) {
        const Edge* e = edges.data[i];
        if (e->faces.count > 1)
            continue;
        for (const Vertex* v : {e->start, e->end}) {
            const int s = vertexSlot(v);
            if (s >= 0)
                openEnd[size_t(s)] = 1;
        }
    }
    std::unordered_set<const Vertex*> splits;
    for (int i = 0; i < vertices.count; ++i)
        if (cutCount[size_t(i)] >= 2 || (cutCount[size_t(i)] == 1 && openEnd[size_t(i)]))
            splits.insert(vertices.data[i]);

    // rebuild the detached corners, one copy of a splitting vertex per fan
    std::unordered_set<const Face*> visited;
    std::unordered_set<const Vertex*> copies;
    auto splitVertex = [&](Face* f, Vertex* v) {
        if (!splits.count(v) || copies.count(v))
            return v;
        Vertex* copy = copyVertex(v);
        vertices.append(copy);
        copies.insert(copy);
        replaceVertexInFan(*this, f, v, copy);
        return copy;
    };
    for (int i = 0; i < cut.count; ++i) {
        Edge* e = cut.data[i];
        for (int j = 0; j < e->faces.count; ++j) {
            Face* f = e->faces.data[j];
            if (!visited.insert(f).second)
                continue;
            const int n = f->corners.count;
            for (int k = 0; k < n; ++k) {
                if (f->corners.data[k].edge)
                    continue;
                Edge* edge = new (ObjectPool<Edge>::allocate()) Edge();
                edges.append(edge);
                Vertex* a = splitVertex(f, f->corners.data[k].vertex);
                Vertex* b = splitVertex(f, f->corners.data[(k + 1) % n].vertex);
                edge->start = a;
                edge->end = b;
                edge->addFace(f);
                edge->flags |= ElementFlags::Border;
                f->corners.data[k].edge = edge;
                f->corners.data[k].vertex = a;
                f->corners.data[(k + 1) % n].vertex = b;
            }
        }
    }

    // remove the cut edges, and the split vertices that nothing uses any more
    std::unordered_set<const Vertex*> used;
    for (int i = 0; i < faces.count; ++i)
        forEachCorner(*faces.data[i], [&](FaceCorner& c) { used.insert(c.vertex); });
    int out = 0;
    for (int i = 0; i < edges.count; ++i) {
        Edge* e = edges.data[i];
        if (isCut.count(e))
            continue;
        used.insert(e->start);
        used.insert(e->end);
        edges.data[out++] = e;
    }
    edges.count = out;
    out = 0;
    for (int i = 0; i < vertices.count; ++i) {
        Vertex* v = vertices.data[i];
        if (splits.count(v) && !used.count(v))
            continue;
        vertices.data[out++] = v;
    }
    vertices.count = out;

    // refresh
    refreshAfterEdit();
    if (display & DisplayFlags::Symmetry) {
        calculateSymmetry(nullptr, nullptr, nullptr, kSymmetryTolerance);
        syncSymmetryToLevels();
    }
    recompute(true, false, -1);
    return 0;
}

// ---------------------------------------------------------------- Break with objects

void breakIntoParts(Shape& shape, Array<Shape*>& parts)
{
    while (shape.faces.count > 0) {
        Array<Array<Face*>> islands;
        groupFacesIntoIslands(shape.faces, islands);
        if (islands.count == 0)
            break;
        // the island of the first face
        const Array<Face*>* first = &islands.data[0];
        for (int i = 0; i < islands.count; ++i)
            if (islands.data[i].indexOf(shape.faces.data[0]) >= 0)
                first = &islands.data[i];
        if (first->count == 0 || first->count == shape.faces.count)
            break;
        Shape* part = shape.separateFaces(*first);
        if (!part)
            break;
        parts.append(part);
    }
}
