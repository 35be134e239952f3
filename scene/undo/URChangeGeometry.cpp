#include "scene/undo/URChangeGeometry.h"

#include <algorithm>
#include <cassert>
#include <mutex>
#include <new>
#include <vector>

#include "core/LargeBlocks.h"
#include "core/ObjectPool.h"
#include "core/Prefetch.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "shapes/Shape.h"
#include "shapes/SubdivisionLevels.h"

namespace {

// Face::copyFrom leaves the Changed mark an edit spreads and the mirror
// partner its symmetry pass pairs anew (Mirror Geometry's); the record
// exchanges both with the rest of a face's state.
void copyFaceState(Face& to, const Face& from)
{
    to.copyFrom(from);
    to.flags = uint16_t((to.flags & ~ElementFlags::Changed) | (from.flags & ElementFlags::Changed));
    to.mirror = from.mirror;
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

bool sameState(const Face& a, const Face& b)
{
    return a.equals(b) && (a.flags & ElementFlags::Changed) == (b.flags & ElementFlags::Changed) &&
           a.mirror == b.mirror;
}

} // namespace

// The state sameState compares and a saved copy takes, of every element of a
// shape, in the order of its element arrays. A face with holes keeps a whole
// copy instead (its entry's corner count is -1 and first the copy's place in
// faceCopies).
struct ElementSnapshot {
    struct FaceEntry {
        int32_t first;
        int32_t count;
        Material* material;
        Face* mirror;
        uint16_t flags;
    };
    struct EdgeEntry {
        Vertex* start;
        Vertex* end;
        int32_t first;
        int32_t count;
        int32_t mark;
        uint16_t flags;
    };
    struct VertexEntry {
        float x;
        float y;
        float z;
        uint16_t flags;
        Vertex* mirror;
    };
    LargeVector<FaceEntry> faces;
    LargeVector<FaceCorner> corners;
    LargeVector<EdgeEntry> edges;
    LargeVector<Face*> edgeFaces;
    LargeVector<VertexEntry> vertices;
    // scratch of commit: which before elements stayed, which after ones were
    // there before, and the places of the before elements left unpaired
    std::vector<uint8_t> kept;
    std::vector<uint8_t> old;
    std::vector<int32_t> unpaired;

    void clear()
    {
        faces.clear();
        corners.clear();
        edges.clear();
        edgeFaces.clear();
        vertices.clear();
    }
};

namespace {

// Snapshots whose buffers wait for the next record: their memory is already
// mapped, so taking a large shape's state touches no fresh pages (the first
// one's large blocks fault in huge pages). Never destroyed, so a record
// destroyed during exit still finds the list.
std::mutex spareMutex;

std::vector<ElementSnapshot*>& spareSnapshotList()
{
    static auto* spares = new std::vector<ElementSnapshot*>;
    return *spares;
}

ElementSnapshot* takeSnapshot()
{
    std::lock_guard<std::mutex> lock(spareMutex);
    std::vector<ElementSnapshot*>& spares = spareSnapshotList();
    if (spares.empty())
        return new ElementSnapshot;
    ElementSnapshot* snapshot = spares.back();
    spares.pop_back();
    return snapshot;
}

void giveBack(ElementSnapshot* snapshot)
{
    if (!snapshot)
        return;
    snapshot->clear();
    std::lock_guard<std::mutex> lock(spareMutex);
    std::vector<ElementSnapshot*>& spares = spareSnapshotList();
    // two records open at once are rare; more spares would only hold memory
    if (spares.size() < 2)
        spares.push_back(snapshot);
    else
        delete snapshot;
}

// How far ahead the walks over every element start loading them.
constexpr int32_t kAhead = 16;

// Starts loading element i + kAhead, and the corner block or face list of
// element i + kAhead / 2.
void prefetchAhead(Face* const* faces, int32_t i, int32_t count)
{
    if (i + kAhead < count)
        prefetch(&faces[i + kAhead]->corners);
    if (i + kAhead / 2 < count)
        prefetch(faces[i + kAhead / 2]->corners.data);
}

void prefetchAhead(Edge* const* edges, int32_t i, int32_t count)
{
    if (i + kAhead < count)
        prefetch(edges[i + kAhead]);
    if (i + kAhead / 2 < count)
        prefetch(edges[i + kAhead / 2]->faces.data);
}

void prefetchAhead(Vertex* const* vertices, int32_t i, int32_t count)
{
    if (i + kAhead < count)
        prefetch(vertices[i + kAhead]);
}

// Fills the snapshot from the shape's elements, a face with holes taking a
// whole copy in faceCopies, and lists the positions of the seam edges.
void takeState(const ShapeCore& shape, ElementSnapshot& to, Array<Face*>& faceCopies, Array<int32_t>& seamEdges)
{
    to.faces.reserve(size_t(shape.faces.count));
    // a corner for each side of an edge, as on a closed mesh without holes
    to.corners.reserve(2 * size_t(shape.edges.count));
    to.edgeFaces.reserve(2 * size_t(shape.edges.count));
    for (int32_t i = 0; i < shape.faces.count; ++i) {
        prefetchAhead(shape.faces.data, i, shape.faces.count);
        const Face* face = shape.faces[i];
        if (face->holes.count > 0) {
            to.faces.push_back({faceCopies.count, -1, face->material, face->mirror, face->flags});
            faceCopies.append(copyOf(face));
            continue;
        }
        to.faces.push_back(
            {int32_t(to.corners.size()), face->corners.count, face->material, face->mirror, face->flags});
        to.corners.insert(to.corners.end(), face->corners.data, face->corners.data + face->corners.count);
    }
    to.edges.reserve(size_t(shape.edges.count));
    for (int32_t i = 0; i < shape.edges.count; ++i) {
        prefetchAhead(shape.edges.data, i, shape.edges.count);
        const Edge* edge = shape.edges[i];
        to.edges.push_back(
            {edge->start, edge->end, int32_t(to.edgeFaces.size()), edge->faces.count, edge->mark, edge->flags});
        to.edgeFaces.insert(to.edgeFaces.end(), edge->faces.data, edge->faces.data + edge->faces.count);
        if (edge->flags & ElementFlags::Seam)
            seamEdges.append(i);
    }
    to.vertices.reserve(size_t(shape.vertices.count));
    for (int32_t i = 0; i < shape.vertices.count; ++i) {
        prefetchAhead(shape.vertices.data, i, shape.vertices.count);
        const Vertex* vertex = shape.vertices[i];
        to.vertices.push_back({vertex->x, vertex->y, vertex->z, vertex->flags, vertex->mirror});
    }
}

// sameState and copyOf against a snapshot entry, for each kind.
bool sameState(const Face& face, const ElementSnapshot& s, int32_t i, const Array<Face*>& faceCopies)
{
    const ElementSnapshot::FaceEntry& e = s.faces[size_t(i)];
    if (e.count < 0)
        return sameState(*faceCopies[e.first], face);
    if (face.holes.count != 0 || face.corners.count != e.count || face.mirror != e.mirror ||
        (face.flags & ElementFlags::Changed) != (e.flags & ElementFlags::Changed))
        return false;
    const FaceCorner* corners = s.corners.data() + e.first;
    for (int32_t c = 0; c < e.count; ++c)
        if (face.corners.data[c].vertex != corners[c].vertex || face.corners.data[c].edge != corners[c].edge)
            return false;
    return true;
}

Geometry* copyOf(const ElementSnapshot& s, int32_t i, const Face*, Array<Face*>& faceCopies)
{
    const ElementSnapshot::FaceEntry& e = s.faces[size_t(i)];
    if (e.count < 0) {
        Face* copy = faceCopies[e.first];
        faceCopies[e.first] = nullptr;
        return copy;
    }
    Face* copy = new (ObjectPool<Face>::allocate()) Face();
    copy->corners.clear();
    for (int32_t c = 0; c < e.count; ++c)
        copy->corners.append(s.corners[size_t(e.first + c)]);
    copy->material = e.material;
    copy->mirror = e.mirror;
    copy->flags = uint16_t((copy->flags & ~ElementFlags::Changed) | (e.flags & ElementFlags::Changed));
    return copy;
}

bool sameState(const Edge& edge, const ElementSnapshot& s, int32_t i, const Array<Face*>&)
{
    const ElementSnapshot::EdgeEntry& e = s.edges[size_t(i)];
    constexpr uint16_t kept = kEdgeStateFlags | ElementFlags::TriangulationEdge | ElementFlags::Subdivided;
    if (edge.start != e.start || edge.end != e.end || edge.faces.count != e.count ||
        (edge.flags & kept) != (e.flags & kept))
        return false;
    const Face* const* faces = s.edgeFaces.data() + e.first;
    for (int32_t k = 0; k < e.count; ++k)
        if (edge.faces.data[k] != faces[k])
            return false;
    return true;
}

Geometry* copyOf(const ElementSnapshot& s, int32_t i, const Edge*, Array<Face*>&)
{
    const ElementSnapshot::EdgeEntry& e = s.edges[size_t(i)];
    Edge* copy = new (ObjectPool<Edge>::allocate()) Edge();
    copy->start = e.start;
    copy->end = e.end;
    for (int32_t k = 0; k < e.count; ++k)
        copy->faces.append(s.edgeFaces[size_t(e.first + k)]);
    copy->mark = e.mark;
    constexpr uint16_t taken = kEdgeStateFlags | ElementFlags::TriangulationEdge | ElementFlags::Subdivided;
    copy->flags = uint16_t((copy->flags & ~taken) | (e.flags & taken));
    return copy;
}

bool sameState(const Vertex& vertex, const ElementSnapshot& s, int32_t i, const Array<Face*>&)
{
    const ElementSnapshot::VertexEntry& e = s.vertices[size_t(i)];
    return vertex.mirror == e.mirror && vertex.x == e.x && vertex.y == e.y && vertex.z == e.z &&
           (vertex.flags & kVertexStateFlags) == (e.flags & kVertexStateFlags);
}

Geometry* copyOf(const ElementSnapshot& s, int32_t i, const Vertex*, Array<Face*>&)
{
    const ElementSnapshot::VertexEntry& e = s.vertices[size_t(i)];
    Vertex* copy = new (ObjectPool<Vertex>::allocate()) Vertex();
    copy->weight = 1.0f;
    copy->x = e.x;
    copy->y = e.y;
    copy->z = e.z;
    copy->mirror = e.mirror;
    copy->flags = uint16_t((copy->flags & ~kVertexStateFlags) | (e.flags & kVertexStateFlags));
    return copy;
}

// Whether each before element is still in the after array and each after
// element was in the before one, into the two flag lists. Most of an edit
// leaves the arrays in step, so a walk pairs equal entries in place, looking
// a few places ahead on either side where the arrays part; the marks of the
// elements left unpaired (no more than the edit touched when the arrays stay
// in order) sort out the rest. No element is paired twice, as an element is
// in each array once.
template <class T>
void pairElements(const Array<T*>& before, const Array<T*>& after, std::vector<uint8_t>& kept,
                  std::vector<uint8_t>& old, std::vector<int32_t>& unpaired)
{
    constexpr int32_t kLookAhead = 32;
    // walks that keep missing give up to the marks
    int32_t misses = 256;
    const int32_t nb = before.count, na = after.count;
    kept.assign(size_t(nb), 0);
    old.assign(size_t(na), 0);
    unpaired.clear();
    int32_t i = 0, j = 0;
    while (i < nb && j < na && misses > 0) {
        if (before[i] == after[j]) {
            kept[size_t(i++)] = 1;
            old[size_t(j++)] = 1;
            continue;
        }
        int32_t skip = 1;
        while (skip < kLookAhead && i + skip < nb && before[i + skip] != after[j])
            ++skip;
        if (skip < kLookAhead && i + skip < nb) {
            for (; skip > 0; --skip)
                unpaired.push_back(i++);
            continue;
        }
        skip = 1;
        while (skip < kLookAhead && j + skip < na && after[j + skip] != before[i])
            ++skip;
        if (skip < kLookAhead && j + skip < na) {
            j += skip;
            continue;
        }
        --misses;
        unpaired.push_back(i++);
        ++j;
    }
    while (i < nb)
        unpaired.push_back(i++);
    if (unpaired.empty())
        return;
    // an after element unpaired so far holds its index in the mark; a before
    // element absent from the after array may hold a stale one
    for (int32_t k = 0; k < na; ++k)
        if (!old[size_t(k)])
            after[k]->mark = k;
    for (const int32_t at : unpaired) {
        const int32_t mark = before[at]->mark;
        if (mark >= 0 && mark < na && !old[size_t(mark)] && after[mark] == before[at]) {
            kept[size_t(at)] = 1;
            old[size_t(mark)] = 1;
        }
    }
}

// Sorts the before elements of one kind by what the edit did to them against
// their state at construction: the changed and the removed ones get a saved
// copy of that state.
template <class T>
void sortOutKind(const Array<T*>& before, const Array<T*>& after, ElementSnapshot& snapshot, Array<Face*>& faceCopies,
                 URChangeGeometry& record)
{
    std::vector<uint8_t>& kept = snapshot.kept;
    std::vector<uint8_t>& old = snapshot.old;
    pairElements(before, after, kept, old, snapshot.unpaired);
    for (int32_t i = 0; i < before.count; ++i) {
        prefetchAhead(before.data, i, before.count);
        T* element = before[i];
        if (!kept[size_t(i)])
            record.removedElements.append(element);
        if (!sameState(*element, snapshot, i, faceCopies)) {
            record.changedElements.append(element);
            record.savedStates.append(copyOf(snapshot, i, element, faceCopies));
        }
    }
    for (int32_t i = 0; i < after.count; ++i)
        if (!old[size_t(i)])
            record.addedElements.append(after[i]);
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

void releaseCopies(Array<Face*>& faces)
{
    for (int32_t i = 0; i < faces.count; ++i)
        if (faces[i])
            faces[i]->release();
    faces.clear();
}

} // namespace

namespace {

// Walks over the contour and the holes alone: a hole's own holes hold the
// face's kept division, no corners.
bool touchesMark(const Face& face, int32_t stamp)
{
    bool touches = false;
    forEachCorner(face,
                  [stamp, &touches](const FaceCorner& corner) { touches = touches || corner.vertex->mark == stamp; });
    return touches;
}

void appendCorners(const Face& face, int32_t stamp, Array<Vertex*>& out)
{
    forEachCorner(face, [stamp, &out](const FaceCorner& corner) {
        if (corner.vertex->mark != stamp) {
            corner.vertex->mark = stamp;
            out.append(corner.vertex);
        }
    });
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
            // an edit that rebuilds the topology also joins twin edges
            // anywhere in the shape
            Array<Vertex*> around = reach;
            shape->appendEndsOfEdgesToJoin(around);
            const int32_t stamp = shape->takeVisitStamps(3);
            for (int32_t i = 0; i < around.count; ++i) {
                around[i]->mark = stamp;
                if (around[i]->mirror)
                    around[i]->mirror->mark = stamp;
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
            // and the reach vertices themselves: one without faces is no
            // corner, and the edit may still move it
            for (int32_t i = 0; i < around.count; ++i)
                for (Vertex* v : {around[i], around[i]->mirror})
                    if (v && v->mark != stamp + 2) {
                        v->mark = stamp + 2;
                        reachCorners.append(v);
                    }
            // the faces within the stencils of any corner of those, the
            // faces around a corner the edit moves included
            Array<Face*> kept;
            shape->collectFacesAround(reachFaces, kept);
            displacements->captureFaces(shape, kept);
        }
    }
    shapeCopy = new (ObjectPool<Shape>::allocate()) Shape();
    shapeCopy->copyFrom(shape);
    snapshot = takeSnapshot();
    takeState(*shapeCopy, *snapshot, faceCopies, seamEdgeIndices);
}

URChangeGeometry::~URChangeGeometry()
{
    shapeCopy->clearElementArrays();
    shapeCopy->release();
    giveBack(snapshot);
    releaseCopies(faceCopies);
    for (int32_t i = 0; i < savedStates.count; ++i)
        if (savedStates[i] != shapeCopy)
            savedStates[i]->release();
    if (ownsRemoved)
        releaseEachOnce(removedElements);
    delete displacements;
}

bool URChangeGeometry::commit()
{
    sortOutKind(shapeCopy->faces, shape->faces, *snapshot, faceCopies, *this);
    sortOutKind(shapeCopy->edges, shape->edges, *snapshot, faceCopies, *this);
    sortOutKind(shapeCopy->vertices, shape->vertices, *snapshot, faceCopies, *this);
    giveBack(snapshot);
    snapshot = nullptr;
    releaseCopies(faceCopies);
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
// faces and every face a moved vertex or a corner of the other state's faces
// reaches, those that share a corner with a face around it included (the
// reach of the vertex's level stencils). A vertex moved by the edit (a bake
// carrying the levels down) changes the displacement of the levels there
// without changing a face; so does an edit that joins faces to an edge or a
// corner of faces it leaves as they were (a merge of coincident vertices),
// whose shared level vertices then take the joined faces' values.
Array<Face*> displacedFaces(Shape& shape, const Array<Geometry*>& changed, const Array<Geometry*>& saved,
                            const Array<Geometry*>& added, const Array<Geometry*>& removed)
{
    Array<Face*> out = patchedFaces(shape, changed, added);
    Array<Vertex*> reach;
    const int32_t seen = takeVisitStamps(1);
    for (int32_t i = 0; i < changed.count; ++i) {
        if (changed[i]->kind() == GeometryKind::VertexKind) {
            Vertex* v = static_cast<Vertex*>(changed[i]);
            if (v->mark != seen) {
                v->mark = seen;
                reach.append(v);
            }
        } else if (changed[i]->kind() == GeometryKind::FaceKind) {
            appendCorners(*static_cast<const Face*>(saved[i]), seen, reach);
        }
    }
    for (int32_t i = 0; i < removed.count; ++i)
        if (removed[i]->kind() == GeometryKind::FaceKind)
            appendCorners(*static_cast<const Face*>(removed[i]), seen, reach);
    if (reach.count == 0)
        return out;
    Array<Face*> around;
    shape.collectFacesAround(Array<Face*>(), around, reach);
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
            current->captureFaces(shape,
                                  displacedFaces(*shape, changedElements, savedStates, addedElements, removedElements));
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
            displacements->restoreUnder(
                displacedFaces(*shape, changedElements, savedStates, addedElements, removedElements));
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
