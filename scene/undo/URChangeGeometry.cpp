#include "scene/undo/URChangeGeometry.h"

#include <algorithm>
#include <cassert>
#include <new>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "shapes/Shape.h"
#include "shapes/SubdivisionLevels.h"

namespace {

// Face::copyFrom leaves the Changed mark an edit spreads; the record restores
// it with the rest of a face's state.
void copyFaceState(Face& to, const Face& from)
{
    to.copyFrom(from);
    to.flags = uint16_t((to.flags & ~ElementFlags::Changed) | (from.flags & ElementFlags::Changed));
}

Face* copyOf(const Face* face)
{
    Face* copy = new (ObjectPool<Face>::allocate()) Face();
    copyFaceState(*copy, *face);
    return copy;
}

// Edge::copyFrom leaves the Border flag, which the edits keep on the base
// mesh, and the Changed mark an edit spreads; the record restores them with
// the rest of an edge's state.
constexpr uint16_t kEdgeStateFlags = ElementFlags::Border | ElementFlags::Changed;

void copyEdgeState(Edge& to, const Edge& from)
{
    to.copyFrom(from);
    to.flags = uint16_t((to.flags & ~kEdgeStateFlags) | (from.flags & kEdgeStateFlags));
}

Edge* copyOf(const Edge* edge)
{
    Edge* copy = new (ObjectPool<Edge>::allocate()) Edge();
    copyEdgeState(*copy, *edge);
    return copy;
}

// The flags an edit derives with a vertex's place and partner: the mirror
// plane and the border and crease classification, and the Changed mark an
// edit spreads around what it changed (a bevel marks one ring beyond its
// skin). Vertex::copyFrom leaves them; the record exchanges them with the rest
// of a vertex's state.
constexpr uint16_t kVertexStateFlags =
    ElementFlags::OnMirrorPlane | ElementFlags::Border | ElementFlags::Crease | ElementFlags::Changed;

void copyVertexState(Vertex& to, const Vertex& from)
{
    to.copyFrom(from);
    to.flags = uint16_t((to.flags & ~kVertexStateFlags) | (from.flags & kVertexStateFlags));
}

Vertex* copyOf(const Vertex* vertex)
{
    Vertex* copy = new (ObjectPool<Vertex>::allocate()) Vertex();
    copy->weight = 1.0f;
    copyVertexState(*copy, *vertex);
    return copy;
}

bool sameState(const Face& a, const Face& b)
{
    return a.equals(b) && (a.flags & ElementFlags::Changed) == (b.flags & ElementFlags::Changed);
}

bool sameState(const Edge& a, const Edge& b)
{
    // the flags copyEdgeState carries
    constexpr uint16_t kept = kEdgeStateFlags | ElementFlags::TriangulationEdge | ElementFlags::Subdivided;
    if (a.start != b.start || a.end != b.end || a.faces.count != b.faces.count || (a.flags & kept) != (b.flags & kept))
        return false;
    for (int32_t i = 0; i < a.faces.count; ++i)
        if (a.faces[i] != b.faces[i])
            return false;
    return true;
}

// A NaN on either side compares unequal.
bool sameState(const Vertex& a, const Vertex& b)
{
    return a.mirror == b.mirror && a.x == b.x && a.y == b.y && a.z == b.z &&
           (a.flags & kVertexStateFlags) == (b.flags & kVertexStateFlags);
}

// Sorts the before elements of one kind by what the edit did to them, using
// the marks as scratch: copies of unchanged elements go back to their pools.
template <class T>
void sortOutKind(const Array<T*>& before, const Array<T*>& after, Array<T*>& copies, URChangeGeometry& record)
{
    const int32_t n = after.count;
    for (int32_t i = 0; i < before.count; ++i)
        before[i]->mark = -1;
    for (int32_t i = 0; i < n; ++i)
        after[i]->mark = i;
    for (int32_t i = 0; i < before.count; ++i) {
        T* element = before[i];
        T* copy = copies[i];
        if (element->mark == -1)
            record.removedElements.append(element);
        if (sameState(*copy, *element)) {
            copy->release();
        } else {
            record.changedElements.append(element);
            record.savedStates.append(copy);
        }
        element->mark = n + 2;
    }
    for (int32_t i = 0; i < n; ++i)
        if (after[i]->mark < n + 2)
            record.addedElements.append(after[i]);
    copies.clear();
}

// Exchanges the states of a live element and its saved copy through a
// temporary of the same kind.
template <class T>
void exchange(Geometry* live, Geometry* saved)
{
    T temporary;
    temporary.copyFrom(*static_cast<T*>(live));
    static_cast<T*>(live)->copyFrom(*static_cast<T*>(saved));
    static_cast<T*>(saved)->copyFrom(temporary);
}

template <>
void exchange<Face>(Geometry* live, Geometry* saved)
{
    Face temporary;
    copyFaceState(temporary, *static_cast<Face*>(live));
    copyFaceState(*static_cast<Face*>(live), *static_cast<Face*>(saved));
    copyFaceState(*static_cast<Face*>(saved), temporary);
}

template <>
void exchange<Edge>(Geometry* live, Geometry* saved)
{
    Edge temporary;
    copyEdgeState(temporary, *static_cast<Edge*>(live));
    copyEdgeState(*static_cast<Edge*>(live), *static_cast<Edge*>(saved));
    copyEdgeState(*static_cast<Edge*>(saved), temporary);
}

template <>
void exchange<Vertex>(Geometry* live, Geometry* saved)
{
    Vertex temporary;
    copyVertexState(temporary, *static_cast<Vertex*>(live));
    copyVertexState(*static_cast<Vertex*>(live), *static_cast<Vertex*>(saved));
    copyVertexState(*static_cast<Vertex*>(saved), temporary);
}

void exchangeShapes(Geometry* live, Geometry* saved)
{
    Shape temporary;
    temporary.copyFrom(live);
    live->copyFrom(saved);
    saved->copyFrom(&temporary);
    temporary.clearElementArrays();
}

void releaseCopies(Array<Face*>& faces, Array<Edge*>& edges, Array<Vertex*>& vertices)
{
    for (int32_t i = 0; i < faces.count; ++i)
        faces[i]->release();
    for (int32_t i = 0; i < edges.count; ++i)
        edges[i]->release();
    for (int32_t i = 0; i < vertices.count; ++i)
        vertices[i]->release();
    faces.clear();
    edges.clear();
    vertices.clear();
}

} // namespace

namespace {

bool touchesMark(const Face& face, int32_t stamp)
{
    for (int32_t c = 0; c < face.corners.count; ++c)
        if (face.corners[c].vertex->mark == stamp)
            return true;
    for (int32_t h = 0; h < face.holes.count; ++h)
        if (touchesMark(face.holes[h], stamp))
            return true;
    return false;
}

void appendCorners(const Face& face, int32_t stamp, Array<Vertex*>& out)
{
    for (int32_t c = 0; c < face.corners.count; ++c) {
        Vertex* v = face.corners[c].vertex;
        if (v->mark != stamp) {
            v->mark = stamp;
            out.append(v);
        }
    }
    for (int32_t h = 0; h < face.holes.count; ++h)
        appendCorners(face.holes[h], stamp, out);
}

} // namespace

URChangeGeometry::URChangeGeometry(Shape* target, bool owns) : URChangeGeometry(target, owns, Array<Vertex*>()) {}

URChangeGeometry::URChangeGeometry(Shape* target, bool owns, const Array<Vertex*>& reach)
    : shape(target), ownsRemoved(owns)
{
    levelCount = shape->subdivision.levelCount();
    shownLevel = shape->subdivision.currentLevel;
    if (shape->hasDisplacements()) {
        displacements = new DisplacementSnapshot;
        // a partial record needs the partial rebuild on undo, and the level
        // count the edit keeps: an edit under a lower level drops the levels
        // above it
        const SubdivisionLevels& levels = shape->subdivision;
        if (reach.count == 0 || !SubdivisionLevels::partialRebuildEnabled ||
            levels.currentLevel != levels.levelCount() - 1) {
            displacements->capture(shape);
        } else {
            const int32_t stamp = shape->takeVisitStamps(3);
            for (int32_t i = 0; i < reach.count; ++i) {
                reach[i]->mark = stamp;
                if (reach[i]->mirror)
                    reach[i]->mirror->mark = stamp;
            }
            Array<Face*> touching;
            for (int32_t i = 0; i < shape->faces.count; ++i)
                if (touchesMark(*shape->faces[i], stamp))
                    touching.append(shape->faces[i]);
            // and the faces next to those: an edit may merge a face beside
            // its vertices or dissolve a corner there
            Array<Vertex*> ring;
            for (int32_t i = 0; i < touching.count; ++i)
                appendCorners(*touching[i], stamp + 1, ring);
            for (int32_t i = 0; i < shape->faces.count; ++i)
                if (touchesMark(*shape->faces[i], stamp + 1))
                    reachFaces.append(shape->faces[i]);
            for (int32_t i = 0; i < reachFaces.count; ++i)
                appendCorners(*reachFaces[i], stamp + 2, reachCorners);
            // the faces within the stencils of any corner of those, the
            // faces around a corner the edit moves included
            Array<Face*> kept;
            shape->collectFacesAround(reachFaces, kept);
            displacements->captureFaces(shape, kept);
        }
    }
    shapeCopy = new (ObjectPool<Shape>::allocate()) Shape();
    shapeCopy->copyFrom(shape);
    for (int32_t i = 0; i < shapeCopy->faces.count; ++i)
        faceCopies.append(copyOf(shapeCopy->faces[i]));
    for (int32_t i = 0; i < shapeCopy->edges.count; ++i) {
        const Edge* edge = shapeCopy->edges[i];
        edgeCopies.append(copyOf(edge));
        if (edge->flags & ElementFlags::Seam)
            seamEdgeIndices.append(i);
    }
    for (int32_t i = 0; i < shapeCopy->vertices.count; ++i)
        vertexCopies.append(copyOf(shapeCopy->vertices[i]));
}

URChangeGeometry::~URChangeGeometry()
{
    shapeCopy->clearElementArrays();
    shapeCopy->release();
    releaseCopies(faceCopies, edgeCopies, vertexCopies);
    for (int32_t i = 0; i < savedStates.count; ++i)
        if (savedStates[i] != shapeCopy)
            savedStates[i]->release();
    if (ownsRemoved)
        releaseEachOnce(removedElements);
    delete displacements;
}

bool URChangeGeometry::commit()
{
    sortOutKind(shapeCopy->faces, shape->faces, faceCopies, *this);
    sortOutKind(shapeCopy->edges, shape->edges, edgeCopies, *this);
    sortOutKind(shapeCopy->vertices, shape->vertices, vertexCopies, *this);
    assert(editWithinReach());
    reachFaces.clear();
    reachCorners.clear();
    changedElements.append(shape);
    savedStates.append(shapeCopy);
    return true;
}

namespace {

bool movedFrom(const Geometry* vertex, const Geometry* saved)
{
    const Vertex& v = *static_cast<const Vertex*>(vertex);
    const Vertex& s = *static_cast<const Vertex*>(saved);
    return v.x != s.x || v.y != s.y || v.z != s.z;
}

} // namespace

bool URChangeGeometry::editWithinReach() const
{
    if (!displacements || !displacements->partial)
        return true;
    const int32_t stamp = shape->takeVisitStamps(1);
    for (int32_t i = 0; i < reachFaces.count; ++i)
        reachFaces[i]->mark = stamp;
    for (int32_t i = 0; i < reachCorners.count; ++i)
        reachCorners[i]->mark = stamp;
    // the faces changed or removed, and the vertices changed
    for (const Array<Geometry*>* list : {&changedElements, &removedElements})
        for (int32_t i = 0; i < list->count; ++i) {
            const Geometry* element = (*list)[i];
            // a face outside may take the Changed mark alone
            if (element->kind() == GeometryKind::FaceKind && static_cast<const Face*>(element)->mark != stamp &&
                !(list == &changedElements &&
                  static_cast<const Face*>(element)->equals(*static_cast<const Face*>(savedStates[i]))))
                return false;
            // a vertex outside may change its pairing or numbering, not its place
            if (list == &changedElements && element->kind() == GeometryKind::VertexKind &&
                static_cast<const Vertex*>(element)->mark != stamp && movedFrom(element, savedStates[i]))
                return false;
        }
    return true;
}

namespace {

bool liveFace(const Shape& shape, const Face* face)
{
    return face->index >= 0 && face->index < shape.faces.count && shape.faces[face->index] == face;
}

// The faces of the shape among the listed elements, each once (face marks
// hold the stamp).
void appendLiveFaces(const Shape& shape, const Array<Geometry*>& elements, int32_t stamp, Array<Face*>& out)
{
    for (int32_t i = 0; i < elements.count; ++i) {
        if (elements[i]->kind() != GeometryKind::FaceKind)
            continue;
        Face* face = static_cast<Face*>(elements[i]);
        if (face->mark != stamp && liveFace(shape, face)) {
            face->mark = stamp;
            out.append(face);
        }
    }
}

// The faces whose level children an exchange replaces: the live faces among
// the exchanged and the added elements.
Array<Face*> patchedFaces(const Shape& shape, const Array<Geometry*>& changed, const Array<Geometry*>& added)
{
    const int32_t stamp = takeVisitStamps(1);
    Array<Face*> out;
    appendLiveFaces(shape, changed, stamp, out);
    appendLiveFaces(shape, added, stamp, out);
    return out;
}

// The faces whose level displacement an exchange gives back: the patched
// faces and every face a moved vertex reaches, those that share a corner
// with a face around it included (the reach of the vertex's level stencils).
// A vertex moved by the edit (a bake carrying the levels down) changes the
// displacement of the levels there without changing a face.
Array<Face*> displacedFaces(Shape& shape, const Array<Geometry*>& changed, const Array<Geometry*>& added)
{
    Array<Face*> out = patchedFaces(shape, changed, added);
    Array<Vertex*> moved;
    for (int32_t i = 0; i < changed.count; ++i)
        if (changed[i]->kind() == GeometryKind::VertexKind)
            moved.append(static_cast<Vertex*>(changed[i]));
    if (moved.count == 0)
        return out;
    Array<Face*> around;
    shape.collectFacesAround(Array<Face*>(), around, moved);
    const int32_t stamp = takeVisitStamps(1);
    for (int32_t i = 0; i < out.count; ++i)
        out[i]->mark = stamp;
    for (int32_t i = 0; i < around.count; ++i)
        if (around[i]->mark != stamp) {
            around[i]->mark = stamp;
            out.append(around[i]);
        }
    return out;
}

} // namespace

bool URChangeGeometry::undo()
{
    if (changedElements.count != savedStates.count)
        return false;
    SubdivisionLevels& levels = shape->subdivision;
    // The levels follow by the partial rebuild around the exchanged faces
    // while the other state has as many levels and the displacement kept
    // covers them; otherwise the other state's level count and shown level
    // come back and a whole rebuild follows. A partial record holds too
    // little for a whole rebuild: it patches with the top level shown for
    // the while.
    constexpr bool kPatchAfterExchange = true;
    const int32_t currentCount = levels.levelCount(), currentShown = levels.currentLevel;
    const int32_t top = currentCount - 1;
    const bool patchable = kPatchAfterExchange && SubdivisionLevels::partialRebuildEnabled &&
                           currentCount == levelCount && top > 0 &&
                           (!displacements || displacements->levelCount == top);
    const bool showTop = patchable && currentShown != top && displacements && displacements->partial;
    const bool patch = patchable && (currentShown == top || showTop);
    if (showTop)
        levels.currentLevel = top;
    DisplacementSnapshot* current = nullptr;
    if (displacements) {
        if (patch) {
            current = new DisplacementSnapshot;
            current->captureFaces(shape, displacedFaces(*shape, changedElements, addedElements));
        } else {
            current = new DisplacementSnapshot;
            current->capture(shape);
        }
    }
    Array<int32_t> currentSeams;
    for (int32_t i = 0; i < shape->edges.count; ++i)
        if (shape->edges[i]->flags & ElementFlags::Seam)
            currentSeams.append(i);

    // exchange every recorded state with the live one
    for (int32_t i = 0; i < changedElements.count; ++i) {
        Geometry* live = changedElements[i];
        switch (live->kind()) {
        case GeometryKind::VertexKind: exchange<Vertex>(live, savedStates[i]); break;
        case GeometryKind::EdgeKind: exchange<Edge>(live, savedStates[i]); break;
        case GeometryKind::FaceKind: exchange<Face>(live, savedStates[i]); break;
        default: exchangeShapes(live, savedStates[i]); break;
        }
    }

    // the elements leaving the shape go unselected
    Array<Geometry*> leaving = addedElements;
    addedElements = removedElements;
    removedElements = leaving;
    for (int32_t i = 0; i < removedElements.count; ++i)
        removedElements[i]->flags = uint16_t(removedElements[i]->flags & ~ElementFlags::Selected);

    shape->numberElements();
    if (!patch && (currentCount != levelCount || currentShown != shownLevel)) {
        // the other state's levels, which the rebuild below keeps
        if (levelCount > currentCount)
            shape->ensureLevels(levelCount - 1);
        else if (levelCount < currentCount)
            levels.destroyLevelsAbove(levelCount - 1);
        levels.currentLevel = std::min(shownLevel, levels.levelCount() - 1);
    }
    levelCount = currentCount;
    shownLevel = currentShown;
    if (patch) {
        levels.updateAfterEdit();
        if (current) {
            // the displacement of the faces now in place, under them alone
            displacements->restoreUnder(displacedFaces(*shape, changedElements, addedElements));
            delete displacements;
            displacements = current;
        }
    } else if (current) {
        // the live displacement belongs to the other state's faces
        levels.rebuildApplying(*displacements);
        delete displacements;
        displacements = current;
    } else {
        levels.rebuildKeepingDisplacements();
    }
    // the levels, patched or rebuilt, take the hidden bits of the state now in place
    shape->propagateHiddenFlags();

    // seams of the state now in place
    for (int32_t i = 0; i < shape->edges.count; ++i)
        shape->edges[i]->flags = uint16_t(shape->edges[i]->flags & ~ElementFlags::Seam);
    for (int32_t i = 0; i < seamEdgeIndices.count; ++i) {
        const int32_t at = seamEdgeIndices[i];
        if (at >= 0 && at < shape->edges.count)
            shape->edges[at]->flags |= ElementFlags::Seam;
    }
    seamEdgeIndices = currentSeams;

    if (!patch) {
        shape->recompute(true, false, -1);
        return true;
    }
    // normals and level places around every face and vertex the exchange
    // touched, the faces that left included
    Array<Face*> seed;
    Array<Vertex*> moved;
    for (int32_t i = 0; i < changedElements.count; ++i) {
        Geometry* element = changedElements[i];
        if (element->kind() == GeometryKind::FaceKind)
            seed.append(static_cast<Face*>(element));
        else if (element->kind() == GeometryKind::VertexKind)
            moved.append(static_cast<Vertex*>(element));
        else if (element->kind() == GeometryKind::EdgeKind) {
            moved.append(static_cast<Edge*>(element)->start);
            moved.append(static_cast<Edge*>(element)->end);
        }
    }
    for (const Array<Geometry*>* list : {&addedElements, &removedElements})
        for (int32_t i = 0; i < list->count; ++i)
            if ((*list)[i]->kind() == GeometryKind::FaceKind)
                seed.append(static_cast<Face*>((*list)[i]));
    shape->recomputeAroundFaces(seed, true, moved);
    if (showTop) {
        levels.currentLevel = currentShown;
        shape->recompute(true, true, -1);
    }
    return true;
}

bool URChangeGeometry::redo() { return undo(); }
