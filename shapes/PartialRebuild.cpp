// The partial level rebuild after a topology edit of the base mesh: change
// detection against the face copies, removal of the old children, then the
// patch (LevelPatch.cpp) and the map and stencil refresh (LevelMaps.cpp).

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "core/ElementFlags.h"
#include "core/Prefetch.h"
#include "core/SlotArena.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "shapes/LevelMaps.h"
#include "shapes/Shape.h"
#include "shapes/SubdivisionLevels.h"

bool SubdivisionLevels::partialRebuildEnabled = true;

namespace {

// Face marks of the change detection.
enum : int32_t { kDeleted = 0, kNew = 1, kChanged = 2, kUnchanged = 3 };
// Vertex marks: a corner of a changed, new or deleted face, or untouched;
// an untouched corner of a kept face outside the affected ones, and such a
// corner once listed among the outside corners.
enum : int32_t { kTouched = 2, kUntouchedVertex = 3, kOutsideCorner = 4, kOutsideListed = 5 };

void markCorners(const Face& face, int32_t value)
{
    forEachCorner(face, [value](const FaceCorner& corner) { corner.vertex->mark = value; });
}

// Adds the run of children on a level of the base face at map position i.
void addChildRun(const SubdivisionLevel* record, int level, int i, std::vector<std::pair<int, int>>& runs)
{
    Face** run = nullptr;
    int count = 0;
    if (childFaceRunAt(record, i, level, run, count))
        runs.emplace_back(int(run - record->mesh->faces.data), count);
}

// What moveDown and compactFrom tell of each element they move (its old and
// new place) when the caller keeps nothing in step.
struct NoMoves {
    void operator()(int, int) const {}
};

// Moves the elements of a numbered array in [from, end) down to `to` (below
// from), numbering them, and empties the places they left (above the new end).
template <class T, class Moved = NoMoves>
void moveDown(Array<T*>& list, int from, int end, int to, Moved moved = {})
{
    for (int i = from; i < end; ++i) {
        T* element = list.data[i];
        list.data[to + i - from] = element;
        element->index = to + i - from;
        list.data[i] = nullptr;
        moved(i, to + i - from);
    }
}

// Keeps the elements of a numbered array that are not null, in order, from
// position `first` on, numbering the ones that moved.
template <class T, class Moved = NoMoves>
void compactFrom(Array<T*>& list, int first, Moved moved = {})
{
    int w = first;
    for (int i = first; i < list.count; ++i)
        if (T* element = list.data[i]) {
            if (w != i) {
                list.data[w] = element;
                element->index = w;
                moved(i, w);
            }
            ++w;
        }
    list.count = w;
}

// Takes the vertices marked `gone` out of a numbered array: each hole takes
// the last element, so only the moved ones are renumbered. The table records
// the rows that changed and the places vacated.
void swapRemove(Array<Vertex*>& list, const std::vector<Vertex*>& candidates, int32_t gone, LevelStencilTable& table)
{
    for (Vertex* v : candidates) {
        if (v->mark != gone)
            continue;
        const int at = v->index;
        Vertex* last = list.data[list.count - 1];
        list.data[at] = last;
        last->index = at;
        list.count -= 1;
        v->index = -1;
        if (table.patchPending) {
            table.changedRows.push_back(at);
            table.vacatedFrom = std::min(table.vacatedFrom, int32_t(list.count));
        }
    }
}

// The base elements that may lose their children on the levels, with their
// positions in the level maps.
struct RemovalCandidates {
    std::vector<int> facePositions;       // changed and deleted faces
    std::vector<int> edgePositions;       // edges of their old corners
    std::vector<int> vertexPositions;     // vertices of their old corners
    std::vector<int> keptVertexPositions; // of those, the corners of kept faces
};

// Takes the listed child runs out of a numbered level mesh together with the
// edges and vertices that no remaining face uses, drops the removed faces from
// the face lists of the edges that stay, clears the map entries whose
// children went and releases the removed elements. Vertices are swap-removed;
// the places of the faces and edges stay empty (null), listed in faceHoles and
// edgeHoles for the stage after the merge (closeHoles). Only the
// neighbourhood of the runs is read. A level vertex used by remaining faces
// only through a vertex (two fans meeting there) continues the corner of a
// kept base face: it stays.
void removeRuns(InnerShape* mesh, SubdivisionLevel* record, const std::vector<std::pair<int, int>>& runs,
                const RemovalCandidates& candidates, std::vector<std::pair<int32_t, int32_t>>& faceHoles,
                std::vector<int32_t>& edgeHoles)
{
    if (runs.empty())
        return;
    const int32_t gone = mesh->takeVisitStamps(2);
    const int32_t seen = gone + 1;
    std::vector<Face*> faces;
    std::vector<Edge*> edges;
    std::vector<Vertex*> vertices;
    for (const auto& run : runs) {
        for (int i = run.first; i < run.first + run.second; ++i) {
            Face* f = mesh->faces.data[i];
            if (f->mark != gone) {
                f->mark = gone;
                faces.push_back(f);
            }
        }
    }
    // the mesh is numbered after every build and update; anything else found
    // around the runs is numbered again before the indices are used
    bool numbered = true;
    for (size_t i = 0; i < faces.size() && numbered; ++i)
        for (int c = 0; c < faces[i]->corners.count && numbered; ++c) {
            const Edge* e = faces[i]->corners.data[c].edge;
            numbered = holdsAt(mesh->vertices, faces[i]->corners.data[c].vertex) && (!e || holdsAt(mesh->edges, e));
            for (int j = 0; e && numbered && j < e->faces.count; ++j)
                numbered = holdsAt(mesh->faces, e->faces.data[j]);
        }
    if (!numbered)
        mesh->numberElements();

    // candidates: the corners of the removed faces
    for (Face* f : faces)
        for (int c = 0; c < f->corners.count; ++c) {
            Edge* e = f->corners.data[c].edge;
            Vertex* v = f->corners.data[c].vertex;
            if (e && e->mark != gone) {
                e->mark = gone;
                edges.push_back(e);
            }
            if (v->mark != gone) {
                v->mark = gone;
                vertices.push_back(v);
            }
        }
    // an edge stays while a remaining face lists it; its ends stay with it
    for (Edge* e : edges) {
        int w = 0;
        for (int j = 0; j < e->faces.count; ++j) {
            Face* f = e->faces.data[j];
            if (f->mark != gone)
                e->faces.data[w++] = f;
        }
        if (w == 0)
            continue;
        e->faces.count = w;
        e->mark = seen;
        e->start->mark = seen;
        e->end->mark = seen;
    }
    for (int i : candidates.keptVertexPositions)
        if (Vertex* v = record->vertexMap.data[i].levelVertex)
            if (v->mark == gone)
                v->mark = seen;

    // map entries whose children go
    for (int i : candidates.facePositions)
        if (Face* f = record->faceMap.data[i].firstChild)
            if (f->mark == gone)
                record->faceMap.data[i].firstChild = nullptr;
    for (int i : candidates.edgePositions)
        if (Edge* e = record->edgeMap.data[i].firstChild)
            if (e->mark == gone)
                record->edgeMap.data[i].firstChild = nullptr;
    for (int i : candidates.vertexPositions)
        if (Vertex* v = record->vertexMap.data[i].levelVertex)
            if (v->mark == gone)
                record->vertexMap.data[i].levelVertex = nullptr;

    for (Edge* e : edges)
        if (e->mark == gone) {
            if (e->flags & ElementFlags::Crease)
                record->creasedEdges -= 1;
            edgeHoles.push_back(e->index);
            mesh->edges.data[e->index] = nullptr;
        }
    for (const auto& run : runs) {
        faceHoles.emplace_back(run.first, run.second);
        for (int i = run.first; i < run.first + run.second; ++i)
            mesh->faces.data[i] = nullptr;
    }
    swapRemove(mesh->vertices, vertices, gone, record->stencilTable);
    for (Vertex* v : vertices)
        if (v->mark == gone)
            v->release();
    for (Edge* e : edges)
        if (e->mark == gone)
            e->release();
    for (Face* f : faces)
        f->release();
}

// Positions in a level map (named in the order of the base at the last
// build) of the listed base elements.
template <class Entry, class T>
std::vector<int> mapPositions(const Array<Entry>& map, T* Entry::*base, std::vector<const T*> wanted)
{
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::vector<int> positions;
    for (int i = 0; i < map.count && positions.size() < wanted.size(); ++i)
        if (std::binary_search(wanted.begin(), wanted.end(), map.data[i].*base))
            positions.push_back(i);
    return positions;
}

// Whether the mesh has an edge without faces or a vertex on no edge. Leaves
// every vertex marked kUntouchedVertex with key 0 when there is none.
bool hasLooseElements(InnerShape& mesh)
{
    const int32_t onEdge = mesh.takeVisitStamps(1);
    for (int i = 0; i < mesh.edges.count; ++i) {
        Edge* e = mesh.edges.data[i];
        if (e->faces.count == 0)
            return true;
        e->start->mark = onEdge;
        e->end->mark = onEdge;
    }
    for (int i = 0; i < mesh.vertices.count; ++i) {
        Vertex* v = mesh.vertices.data[i];
        if (v->mark != onEdge)
            return true;
        v->mark = kUntouchedVertex;
        v->key = 0;
    }
    return false;
}

// Whether level 1 holds an edge without faces or a vertex on no edge, read at
// base size from what the last build left: the children of the base edges of
// that time, and the corners of the face copies. While every one of those
// edges had faces, each vertex on an edge was a face corner, so a vertex of
// the time that no copy names was on no edge. Vertex marks are used.
bool firstLevelHasLooseElements(const SubdivisionLevels& levels)
{
    const SubdivisionLevel* record = levels.levels.data[1];
    const InnerShape* mesh = record->mesh;
    if (!mesh)
        return false;
    // (the walks load the elements of a map entry a few entries ahead)
    constexpr int kAhead = 16;
    for (int i = 0; i < record->edgeMap.count; ++i) {
        if (i + kAhead < record->edgeMap.count)
            prefetch(record->edgeMap.data[i + kAhead].firstChild);
        const Edge* first = record->edgeMap.data[i].firstChild;
        if (!holdsAt(mesh->edges, first) || first->index + 1 >= mesh->edges.count)
            return true;
        if (first->faces.count == 0 || mesh->edges.data[first->index + 1]->faces.count == 0)
            return true;
    }
    const Array<VertexMapEntry>& vertexMap = record->vertexMap;
    for (int i = 0; i < vertexMap.count; ++i) {
        if (i + kAhead < vertexMap.count)
            prefetchForWrite(vertexMap.data[i + kAhead].base);
        if (vertexMap.data[i].base)
            vertexMap.data[i].base->mark = 0;
    }
    for (int i = 0; i < levels.faceCopies.count; ++i) {
        if (i + kAhead < levels.faceCopies.count)
            prefetch(levels.faceCopies.data[i + kAhead].copy.corners.data);
        markCorners(levels.faceCopies.data[i].copy, 1);
    }
    for (int i = 0; i < vertexMap.count; ++i) {
        if (i + kAhead < vertexMap.count)
            prefetch(vertexMap.data[i + kAhead].base);
        if (!vertexMap.data[i].base || vertexMap.data[i].base->mark == 0)
            return true;
    }
    return false;
}

// The sources of copies no longer in the base into the deleted list; their
// old corners are touched, and their old edges still in the (numbered) base
// and left with at most one face become borders.
void listDeletedFace(const Shape& shape, Face* source, const Face& old, LevelPatchLists& lists)
{
    lists.deleted.append(source);
    // the copy holds the corners the face had; the face itself may have
    // been released and emptied by the edit, and an old edge released, kept
    // by an undo record or moved into another shape with the face
    markCorners(old, kTouched);
    forEachCorner(old, [&shape](const FaceCorner& corner) {
        Edge* e = corner.edge;
        if (holdsAt(shape.edges, e) && e->start && e->end && e->faces.count <= 1) {
            e->flags |= ElementFlags::Border;
            e->start->flags |= ElementFlags::Border;
            e->end->flags |= ElementFlags::Border;
        }
    });
}

// The changed faces in copy order, then the new ones, into the patch list,
// against the copies of the last build, and the deleted ones into theirs:
// marks every copy's source (kDeleted when not in the numbered shape, keyed by
// copy position) and base face, and marks kTouched the corners of the patch
// and deleted faces, old and new, and lists the copy positions of the
// changed and deleted ones in order. The vertices are marked kUntouchedVertex.
void listPatchFaces(Shape& shape, const Array<FaceCopy>& faceCopies, LevelPatchLists& lists,
                    std::vector<int>& replacedCopies)
{
    shape.setFaceMarks(kNew);
    int32_t lastPlace = -1;
    for (int i = 0; i < faceCopies.count; ++i) {
        Face* source = faceCopies.data[i].source;
        source->key = i;
        if (!holdsAt(shape.faces, source)) {
            source->mark = kDeleted;
            lists.deletedCopies.push_back(i);
            replacedCopies.push_back(i);
            listDeletedFace(shape, source, faceCopies.data[i].copy, lists);
            continue;
        }
        const int32_t place = source->index;
        lists.copiesInOrder = lists.copiesInOrder && place > lastPlace && place <= i;
        lists.copiesInOrderUp = lists.copiesInOrderUp && place > lastPlace && place >= i;
        lists.copiesInPlace = lists.copiesInPlace && place == i;
        lastPlace = place;
        if (source->mark != kNew)
            continue;
        if (source->equals(faceCopies.data[i].copy)) {
            source->mark = kUnchanged;
            continue;
        }
        source->mark = kChanged;
        replacedCopies.push_back(i);
        lists.patch.append(source);
        markCorners(*source, kTouched);
        // the corners it had lost a face too
        markCorners(faceCopies.data[i].copy, kTouched);
    }
    for (int i = 0; i < shape.faces.count; ++i) {
        Face* f = shape.faces.data[i];
        if (f->mark != kNew)
            continue;
        lists.patch.append(f);
        markCorners(*f, kTouched);
    }
}

// The patch faces, then the kept faces with a touched corner, and the faces
// with holes; the corners of unchanged faces take key 1 (from 0), those of the
// faces left out are marked kOutsideCorner.
void listAffectedFaces(const Shape& shape, LevelPatchLists& lists, std::vector<Face*>& holed)
{
    lists.affected = lists.patch;
    for (int i = 0; i < shape.faces.count; ++i) {
        Face* f = shape.faces.data[i];
        if (f->holes.count > 0)
            holed.push_back(f);
        if (f->mark == kNew || f->mark == kChanged)
            continue;
        bool touched = false;
        forEachCorner(*f, [&touched](const FaceCorner& corner) {
            touched = touched || corner.vertex->mark == kTouched;
            corner.vertex->key = 1;
        });
        if (touched)
            lists.affected.append(f);
        else
            markCorners(*f, kOutsideCorner);
    }
}

// The corners of the affected faces that are corners of a face left out
// (two fans may meet at one), each once, in the order the affected faces
// list them.
void listOutsideCorners(LevelPatchLists& lists)
{
    for (int i = 0; i < lists.affected.count; ++i)
        forEachCorner(*lists.affected.data[i], [&lists](const FaceCorner& corner) {
            Vertex* v = corner.vertex;
            if (v->mark != kOutsideCorner)
                return;
            v->mark = kOutsideListed;
            lists.outsideCorners.append(v);
        });
}

// The map positions of the affected faces' edges, in one pass over a map.
void recordOldEdgePositions(const SubdivisionLevels& levels, LevelPatchLists& lists)
{
    std::vector<const Edge*> wanted;
    for (int i = 0; i < lists.affected.count; ++i)
        forEachCorner(*lists.affected.data[i], [&wanted](const FaceCorner& corner) { wanted.push_back(corner.edge); });
    const Array<EdgeMapEntry>& map = levels.levels.data[1]->edgeMap;
    const std::vector<int> at = mapPositions(map, &EdgeMapEntry::base, wanted);
    for (int i : at)
        lists.oldEdgePositions[map.data[i].base] = i;
}

// Whether an uncreased edge of an affected face has creased halves on level
// 1: an edge sharpened before the edit (a hole contour of a face that could
// not be divided) keeps them under a kept face once a face joins or leaves
// it, and only the whole rebuild derives them again.
bool hasSharpenedEdge(const SubdivisionLevels& levels, const LevelPatchLists& lists)
{
    for (int i = 0; i < lists.affected.count; ++i) {
        const Face* f = lists.affected.data[i];
        for (int c = 0; c < f->corners.count; ++c) {
            Edge* e = f->corners.data[c].edge;
            if (!e || (e->flags & ElementFlags::Crease))
                continue;
            const auto found = lists.oldEdgePositions.find(e);
            int count = 0;
            Edge** halves = found == lists.oldEdgePositions.end()
                                ? nullptr
                                : childEdgesAt(levels.levels.data[1], found->second, 1, count);
            for (int j = 0; j < count; ++j)
                if (halves[j]->flags & ElementFlags::Crease)
                    return true;
        }
    }
    return false;
}

// Whether a level vertex is the vertex point of `parent`, read from its
// stencil: the parent entry, or the single source of a fixed vertex point.
bool continues(const Vertex* v, const Vertex* parent)
{
    if (v->stencil.count == 1)
        return v->stencil.data[0].source() == parent;
    for (int k = 0; k < v->stencil.count; ++k)
        if (v->stencil.data[k].kind() == StencilKind::Parent)
            return v->stencil.data[k].source() == parent;
    return false;
}

// Whether a base edge between a patch face and an unchanged one runs against
// its children on level 1: an undo that puts a spun edge's ends back can turn
// it in place while a face beside it stays as it was. The stitch joins the
// patch's children to the kept ones in order along the edge, and would join
// each end's vertex point to the other's; the whole rebuild takes over.
bool hasTurnedSeam(const SubdivisionLevels& levels, const LevelPatchLists& lists)
{
    bool turned = false;
    for (int i = 0; i < lists.patch.count && !turned; ++i)
        forEachCorner(*lists.patch.data[i], [&](const FaceCorner& corner) {
            const Edge* e = corner.edge;
            bool keptBeside = false;
            for (int j = 0; e && j < e->faces.count; ++j)
                keptBeside = keptBeside || e->faces.data[j]->mark == kUnchanged;
            const auto found = keptBeside ? lists.oldEdgePositions.find(e) : lists.oldEdgePositions.end();
            if (found == lists.oldEdgePositions.end())
                return;
            int count = 0;
            Edge** halves = childEdgesAt(levels.levels.data[1], found->second, 1, count);
            turned =
                turned || (count > 0 && !continues(halves[0]->start, e->start) && continues(halves[0]->start, e->end));
        });
    return turned;
}

// Whether a face with holes needs the whole rebuild: one in the affected
// ring that cannot be divided into cells (self-intersecting, a vertex met
// twice) leaves its hole contours to the rules of the whole rebuild, and an
// unchanged one whose division no longer gives its children (its mirror
// partner changed) is divided afresh there.
bool holedFaceNeedsFullRebuild(const SubdivisionLevels& levels, const LevelPatchLists& lists,
                               const std::vector<Face*>& holed)
{
    for (Face* f : holed) {
        HoleCells probe(levels.holeShape ? levels.holeShape : levels.owner);
        if (!probe.divide(f) && lists.affected.indexOf(f) >= 0)
            return true;
        if (f->mark != kUnchanged)
            continue;
        const SubdivisionLevel* record = levels.levels.data[1];
        const InnerShape* mesh = record->mesh;
        const FaceMapEntry* entry =
            f->key >= 0 && f->key < record->faceMap.count ? &record->faceMap.data[f->key] : nullptr;
        if (!entry || !entry->firstChild || !mesh)
            continue;
        const int first = entry->firstChild->index;
        if (first < 0 || first + entry->cornerCount > mesh->faces.count ||
            mesh->faces.data[first] != entry->firstChild ||
            !probe.madeChildren(f, mesh->faces.data + first, entry->cornerCount, levels))
            return true;
    }
    return false;
}

// The base edges between a kept face and a patch face, in base order: edges
// of the patch faces in the numbered base.
void listSeams(const Shape& shape, LevelPatchLists& lists)
{
    std::vector<Edge*> candidates;
    for (int i = 0; i < lists.patch.count; ++i)
        forEachCorner(*lists.patch.data[i], [&](const FaceCorner& corner) {
            if (holdsAt(shape.edges, corner.edge))
                candidates.push_back(corner.edge);
        });
    std::sort(candidates.begin(), candidates.end(), [](const Edge* a, const Edge* b) { return a->index < b->index; });
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (Edge* e : candidates) {
        bool unchanged = false;
        bool patched = false;
        for (int j = 0; j < e->faces.count; ++j) {
            const int32_t mark = e->faces.data[j]->mark;
            unchanged = unchanged || mark == kUnchanged;
            patched = patched || mark == kNew || mark == kChanged;
        }
        if (unchanged && patched)
            lists.seams.append(e);
    }
}

// The map positions of the changed and deleted faces (their copies' positions,
// listed by listPatchFaces) and of their old corners, and the map sizes
// before the patch. A base vertex has key 1 where it keeps its level vertices
// (a corner of a kept face, see listAffectedFaces).
void collectRemovalCandidates(const SubdivisionLevels& levels, const std::vector<int>& replacedCopies,
                              LevelPatchLists& lists, RemovalCandidates& candidates)
{
    Shape& shape = *levels.owner;
    const Array<FaceCopy>& faceCopies = levels.faceCopies;
    std::vector<const Edge*> oldEdges;
    std::vector<const Vertex*> oldVertices;
    std::vector<const Vertex*> keptCorners;
    for (int i : replacedCopies) {
        candidates.facePositions.push_back(i);
        forEachCorner(faceCopies.data[i].copy, [&](const FaceCorner& corner) {
            oldEdges.push_back(corner.edge);
            oldVertices.push_back(corner.vertex);
            if (holdsAt(shape.vertices, corner.vertex) && corner.vertex->key == 1)
                keptCorners.push_back(corner.vertex);
        });
    }
    const SubdivisionLevel* first = levels.levels.data[1];
    candidates.edgePositions = mapPositions(first->edgeMap, &EdgeMapEntry::base, oldEdges);
    candidates.vertexPositions = mapPositions(first->vertexMap, &VertexMapEntry::base, oldVertices);
    candidates.keptVertexPositions = mapPositions(first->vertexMap, &VertexMapEntry::base, keptCorners);
    lists.mappedFaces = faceCopies.count;
    lists.mappedEdges = first->edgeMap.count;
    lists.mappedVertices = first->vertexMap.count;
}

// The children of the changed and deleted faces leave every level, leaving
// holes listed per level for closeHoles.
void removeOldChildren(const SubdivisionLevels& levels, const RemovalCandidates& candidates, LevelPatchLists& lists)
{
    const int n = levels.levels.count;
    std::vector<std::pair<int, int>> runs;
    lists.faceHoles.resize(size_t(n));
    lists.edgeHoles.resize(size_t(n));
    for (int k = 1; k < n; ++k) {
        SubdivisionLevel* record = levels.levels.data[k];
        InnerShape* mesh = record->mesh;
        if (!mesh)
            continue;
        runs.clear();
        for (int i : candidates.facePositions)
            addChildRun(record, k, i, runs);
        removeRuns(mesh, record, runs, candidates, lists.faceHoles[size_t(k)], lists.edgeHoles[size_t(k)]);
        if (lists.carriesCornerNormals[size_t(k)])
            for (const auto& run : runs)
                for (int i = run.first; i < run.first + run.second; ++i)
                    mesh->cornerNormals.data[i].clear();
        if (k + 1 < n) {
            int32_t& above = levels.levels.data[k + 1]->stencilTable.belowVacatedFrom;
            above = std::min(above, record->stencilTable.vacatedFrom);
        }
    }
}

} // namespace

bool SubdivisionLevels::rebuildPartially()
{
    Shape* shape = owner;
    if (levels.count < 2)
        return false;

    // an element on no face, in the base or (left by the last build) on level
    // 1: the whole rebuild takes over; level 1 is read until a patch of it
    // completes
    SubdivisionLevel* first = levels.data[1];
    if ((!first->knownFreeOfLoose && firstLevelHasLooseElements(*this)) || hasLooseElements(*shape))
        return false;

    shape->ShapeCore::numberElements();
    LevelPatchLists lists;
    std::vector<int> replacedCopies;
    listPatchFaces(*shape, faceCopies, lists, replacedCopies);
    std::vector<Face*> holed;
    listAffectedFaces(*shape, lists, holed);
    listOutsideCorners(lists);
    recordOldEdgePositions(*this, lists);
    if (hasSharpenedEdge(*this, lists) || hasTurnedSeam(*this, lists) || holedFaceNeedsFullRebuild(*this, lists, holed))
        return false;

    // the shown levels' corner normals move with their faces through the
    // patch, for an update around the ring; the others are built whole when
    // those levels are next recomputed
    lists.carriesCornerNormals.assign(size_t(levels.count), 0);
    lists.movedFaces.resize(size_t(levels.count));
    // the patch may give a level edges that are not manifold
    for (int L = 1; L < levels.count; ++L)
        levels.data[L]->edgesManifold = false;
    {
        const slotArena::Batch batch;
        for (int L = 1; L < levels.count; ++L)
            if (InnerShape* mesh = levels.data[L]->mesh) {
                if (L <= currentLevel && levels.data[L]->creasedEdges > 0 && mesh->cornerNormals.count > 0 &&
                    mesh->cornerNormals.count == mesh->faces.count)
                    lists.carriesCornerNormals[size_t(L)] = 1;
                else
                    mesh->cornerNormals.clear();
            }
    }

    RemovalCandidates candidates;
    collectRemovalCandidates(*this, replacedCopies, lists, candidates);
    listSeams(*shape, lists);
    removeOldChildren(*this, candidates, lists);

    buildPatchLevels(lists);
    closeHoles(lists);
    refreshLevelMaps(lists);
    disposePatch(lists);
    // (a patch that fell back to the whole rebuild left new levels)
    if (lastUpdatePatched)
        levels.data[1]->knownFreeOfLoose = true;
    return true;
}

namespace {

// Run starts under their run ends (face positions, never negative): open
// addressing in one block, as a walk over most of a large map files a
// hundred thousand of them.
class RunEnds
{
public:
    bool find(int32_t end, int32_t& start) const
    {
        if (slots_.empty())
            return false;
        for (size_t i = slotOf(end);; i = (i + 1) & mask_) {
            if (slots_[i].end == end) {
                start = slots_[i].start;
                return true;
            }
            if (slots_[i].end < 0)
                return false;
        }
    }
    void set(int32_t end, int32_t start)
    {
        if (2 * (count_ + 1) > slots_.size())
            grow();
        size_t i = slotOf(end);
        while (slots_[i].end >= 0 && slots_[i].end != end)
            i = (i + 1) & mask_;
        if (slots_[i].end < 0)
            ++count_;
        slots_[i] = Slot{end, start};
    }

private:
    struct Slot {
        int32_t end;
        int32_t start;
    };
    size_t slotOf(int32_t end) const { return size_t((uint64_t(uint32_t(end)) * 0x9e3779b97f4a7c15ULL) >> 32) & mask_; }
    void grow()
    {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(std::max<size_t>(64, 4 * old.size()), Slot{-1, 0});
        mask_ = slots_.size() - 1;
        count_ = 0;
        for (const Slot& slot : old)
            if (slot.end >= 0)
                set(slot.end, slot.start);
    }

    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

// Run starts by run end for the tail-run walk below: ends in a window under
// the array's end in a direct array, as the walk over the face map meets runs
// ending anywhere but is asked for few, all near the end; other ends (runs
// moved down into holes) in a RunEnds. A look-up below the window widens it,
// and the walk then goes over the map again.
class TailRunIndex
{
public:
    TailRunIndex(int32_t top, int32_t window) : top_(top) { place(std::max(0, top - window)); }

    int32_t from() const { return from_; }
    bool find(int32_t end, int32_t& start) const
    {
        if (end >= from_ && end <= top_ && starts_[size_t(end - from_)] >= 0) {
            start = starts_[size_t(end - from_)];
            return true;
        }
        return others_.find(end, start);
    }
    void set(int32_t end, int32_t start)
    {
        if (end >= from_ && end <= top_)
            starts_[size_t(end - from_)] = start;
        else
            others_.set(end, start);
    }
    // Covers `end` and at least twice the window so far.
    void widen(int32_t end) { place(std::max(0, std::min(end, top_ - 2 * (top_ - from_) - 1))); }

private:
    void place(int32_t from)
    {
        std::vector<int32_t> starts(size_t(top_ - from + 1), -1);
        std::copy(starts_.begin(), starts_.end(), starts.begin() + (from_ - from));
        starts_.swap(starts);
        from_ = from;
    }

    int32_t top_;
    int32_t from_ = 0;
    std::vector<int32_t> starts_;
    RunEnds others_;
};

// Closes the holes the removal left in a level's face array. The runs at its
// tail move into holes of their length, so that only as many faces move as
// went; their owners are found from the back of the face map, where the runs
// appended last are listed last. Holes no tail run fits (runs of another
// length) are closed by compacting the array in order from the lowest one.
// With `normals` (corner normals carried through the patch) those move with
// their faces, and the faces moved out of order are added to `outOfOrder`.
void closeFaceHoles(SubdivisionLevel& record, int level, std::vector<std::pair<int32_t, int32_t>>& holes,
                    Array<Array<Float3>>* normals, std::vector<Face*>& outOfOrder)
{
    Array<Face*>& faces = record.mesh->faces;
    if (holes.empty())
        return;
    auto runMoved = [&](int from, int to) {
        if (normals) {
            moveCornerNormals(*normals, from, to);
            outOfOrder.push_back(faces.data[to]);
        }
    };
    auto keptInOrder = [&](int from, int to) {
        if (normals)
            moveCornerNormals(*normals, from, to);
    };
    std::sort(holes.begin(), holes.end());
    std::vector<char> open(holes.size(), 1);
    size_t openCount = holes.size();
    // runs by where they end, from the back of the map (after edits and
    // undos the run at the tail may belong to any base face, so the walk can
    // cover most of the map: its first children load well ahead of use, and
    // only runs ending near the array's end are filed)
    int32_t holeTotal = 0;
    for (const auto& hole : holes)
        holeTotal += hole.second;
    TailRunIndex startOfRunEndingAt(faces.count, 4 * holeTotal + 1024);
    const int shift = 2 * (level - 1);
    int scanned = record.faceMap.count;
    constexpr int kAhead = 16;
    auto prefetchAhead = [&]() {
        for (int i = 1; i <= kAhead && scanned - i >= 0; ++i)
            prefetch(record.faceMap.data[scanned - i].firstChild);
    };
    prefetchAhead();
    auto tailRunStart = [&](int32_t end, int32_t& start) {
        if (end < startOfRunEndingAt.from()) {
            startOfRunEndingAt.widen(end);
            scanned = record.faceMap.count;
            prefetchAhead();
        }
        for (;;) {
            if (startOfRunEndingAt.find(end, start))
                return true;
            if (scanned == 0)
                return false;
            const FaceMapEntry& entry = record.faceMap.data[--scanned];
            if (scanned >= kAhead)
                prefetch(record.faceMap.data[scanned - kAhead].firstChild);
            if (!entry.firstChild)
                continue;
            // (the window is tested before the face array is read)
            const int32_t first = entry.firstChild->index;
            const int64_t runEnd = int64_t(first) + (int64_t(entry.cornerCount) << shift);
            if (runEnd >= startOfRunEndingAt.from() && runEnd <= faces.count && holdsAt(faces, entry.firstChild))
                startOfRunEndingAt.set(int32_t(runEnd), first);
        }
    };
    int32_t end = faces.count;
    while (openCount > 0) {
        // an open hole at the tail shortens the array
        size_t last = holes.size();
        while (last > 0 && !open[last - 1])
            --last;
        if (holes[last - 1].first + holes[last - 1].second == end) {
            end = holes[last - 1].first;
            open[last - 1] = 0;
            --openCount;
            continue;
        }
        int32_t start = 0;
        if (!tailRunStart(end, start))
            break;
        const int32_t length = end - start;
        size_t fit = holes.size();
        for (size_t h = 0; h < holes.size() && fit == holes.size(); ++h)
            if (open[h] && holes[h].second == length && holes[h].first < start)
                fit = h;
        if (fit == holes.size())
            break;
        moveDown(faces, start, end, holes[fit].first, runMoved);
        startOfRunEndingAt.set(holes[fit].first + length, holes[fit].first);
        open[fit] = 0;
        --openCount;
        end = start;
    }
    // holes no tail run fits (the patch's runs have other lengths): each,
    // from the lowest, takes the highest run of its length below the runs
    // walked so far, which leaves its hole up there, where the compaction
    // has little to move
    int32_t lowest = end;
    int32_t cursor = end;
    auto openHoleEndingAt = [&](int32_t at) {
        for (size_t h = 0; h < holes.size(); ++h)
            if (open[h] && holes[h].first + holes[h].second == at)
                return int(h);
        return -1;
    };
    for (size_t h = 0; h < holes.size() && openCount > 0; ++h) {
        if (!open[h])
            continue;
        const int32_t holeEnd = holes[h].first + holes[h].second;
        bool moved = false;
        for (int32_t walk = cursor, start = 0; walk > holeEnd && !moved; walk = start) {
            const int skipped = openHoleEndingAt(walk);
            if (skipped >= 0) {
                start = holes[size_t(skipped)].first;
                continue;
            }
            if (!tailRunStart(walk, start) || start < holeEnd)
                break;
            if (walk - start != holes[h].second)
                continue;
            moveDown(faces, start, walk, holes[h].first, runMoved);
            startOfRunEndingAt.set(holeEnd, holes[h].first);
            open[h] = 0;
            --openCount;
            lowest = start;
            cursor = start;
            moved = true;
        }
        if (!moved)
            break;
    }
    faces.count = end;
    for (size_t h = 0; h < holes.size(); ++h)
        if (open[h])
            lowest = std::min(lowest, holes[h].first);
    if (lowest < end)
        compactFrom(faces, lowest, keptInOrder);
    if (normals)
        resizeCornerNormals(*normals, faces.count);
}

// The same for the edge array: an edge at the tail that is no child of a base
// edge moves alone into the lowest hole, a run of children of a base edge
// (2^level edges) into the lowest run of as many holes in a row.
void closeEdgeHoles(Array<Edge*>& edges, int level, std::vector<int32_t>& holes)
{
    if (holes.empty())
        return;
    std::sort(holes.begin(), holes.end());
    const int32_t runLength = 1 << level;
    std::vector<char> open(holes.size(), 1);
    size_t openCount = holes.size();
    size_t lowest = 0; // no open hole below it
    int32_t end = edges.count;
    size_t last = holes.size();
    while (openCount > 0) {
        while (!open[last - 1])
            --last;
        if (holes[last - 1] == end - 1) {
            --end;
            open[last - 1] = 0;
            --openCount;
            continue;
        }
        while (!open[lowest])
            ++lowest;
        Edge* tail = edges.data[end - 1];
        if (!(tail->flags & kBaseEdgeChild)) {
            if (holes[lowest] > end - 1)
                break;
            moveDown(edges, end - 1, end, holes[lowest]);
            open[lowest] = 0;
            --openCount;
            --end;
            continue;
        }
        // a whole run ends at the tail: it needs as many open holes in a row
        const int32_t start = end - runLength;
        bool whole = start >= 0;
        for (int32_t i = start; whole && i < end; ++i)
            whole = edges.data[i] && (edges.data[i]->flags & kBaseEdgeChild);
        size_t row = holes.size();
        for (size_t h = lowest; whole && row == holes.size() && h + size_t(runLength) <= holes.size(); ++h) {
            bool fits = holes[h] < start;
            for (int32_t j = 0; fits && j < runLength; ++j)
                fits = open[h + size_t(j)] && holes[h + size_t(j)] == holes[h] + j;
            if (fits)
                row = h;
        }
        if (row == holes.size())
            break;
        moveDown(edges, start, end, holes[row]);
        for (int32_t j = 0; j < runLength; ++j)
            open[row + size_t(j)] = 0;
        openCount -= size_t(runLength);
        end = start;
    }
    edges.count = end;
    if (openCount > 0) {
        int32_t from = end;
        for (size_t h = 0; h < holes.size(); ++h)
            if (open[h])
                from = std::min(from, holes[h]);
        compactFrom(edges, from);
    }
}

} // namespace

void SubdivisionLevels::closeHoles(LevelPatchLists& lists)
{
    for (int k = 1; k < levels.count && k < int(lists.faceHoles.size()); ++k) {
        SubdivisionLevel* record = levels.data[k];
        if (!record->mesh)
            continue;
        closeFaceHoles(*record, k, lists.faceHoles[size_t(k)],
                       lists.carriesCornerNormals[size_t(k)] ? &record->mesh->cornerNormals : nullptr,
                       lists.movedFaces[size_t(k)]);
        closeEdgeHoles(record->mesh->edges, k, lists.edgeHoles[size_t(k)]);
    }
}
