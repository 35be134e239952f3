// The partial level rebuild after a topology edit of the base mesh: change
// detection against the face copies, removal of the old children, then the
// patch (LevelPatch.cpp) and the map and stencil refresh (LevelMaps.cpp).

#include <algorithm>
#include <cassert>
#include <utility>
#include <vector>

#include "core/ElementFlags.h"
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
// Vertex marks: a corner of a changed, new or deleted face, or untouched.
enum : int32_t { kTouched = 2, kUntouchedVertex = 3 };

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

// Keeps the elements of a numbered array whose mark is not `gone`, in order,
// numbering them from the first one that moved. Returns how many went.
template <class T>
int compactFrom(Array<T*>& list, int first, int32_t gone)
{
    int w = first;
    for (int i = first; i < list.count; ++i)
        if (list.data[i]->mark != gone) {
            list.data[w] = list.data[i];
            list.data[w]->index = w;
            ++w;
        }
    const int removed = list.count - w;
    list.count = w;
    return removed;
}

// Takes the vertices marked `gone` out of a numbered array: each hole takes
// the last element, so only the moved ones are renumbered.
void swapRemove(Array<Vertex*>& list, const std::vector<Vertex*>& candidates, int32_t gone)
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
    }
}

// The base elements that may lose their children on the levels, with their
// positions in the level maps.
struct RemovalCandidates {
    std::vector<int> facePositions;   // changed and deleted faces
    std::vector<int> edgePositions;   // edges of their old corners
    std::vector<int> vertexPositions; // vertices of their old corners
    std::vector<int> keptVertexPositions; // of those, the corners of kept faces
};

// Takes the listed child runs out of a numbered level mesh together with the
// edges and vertices that no remaining face uses, drops the removed faces from
// the face lists of the edges that stay, clears the map entries whose
// children went and releases the removed elements. Faces and edges keep their
// order; vertices are swap-removed. Only the neighbourhood of the runs is
// read. A level vertex used by remaining faces only through a vertex (two
// fans meeting there) continues the corner of a kept base face: it stays.
void removeRuns(InnerShape* mesh, SubdivisionLevel* record, const std::vector<std::pair<int, int>>& runs,
                const RemovalCandidates& candidates)
{
    if (runs.empty())
        return;
    const int32_t gone = mesh->takeVisitStamps(2);
    const int32_t seen = gone + 1;
    std::vector<Face*> faces;
    std::vector<Edge*> edges;
    std::vector<Vertex*> vertices;
    int firstFace = mesh->faces.count;
    for (const auto& run : runs) {
        firstFace = std::min(firstFace, run.first);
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

    int firstEdge = mesh->edges.count;
    for (Edge* e : edges)
        if (e->mark == gone) {
            firstEdge = std::min(firstEdge, e->index);
            if (e->flags & ElementFlags::Crease)
                record->creasedEdges -= 1;
        }
    compactFrom(mesh->faces, firstFace, gone);
    compactFrom(mesh->edges, firstEdge, gone);
    swapRemove(mesh->vertices, vertices, gone);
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

// Whether the mesh has an edge without faces or a vertex on no edge.
bool hasLooseElements(InnerShape& mesh)
{
    mesh.setVertexMarks(0);
    for (int i = 0; i < mesh.edges.count; ++i) {
        Edge* e = mesh.edges.data[i];
        if (e->faces.count == 0)
            return true;
        e->start->mark = 1;
        e->end->mark = 1;
    }
    for (int i = 0; i < mesh.vertices.count; ++i)
        if (mesh.vertices.data[i]->mark == 0)
            return true;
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
    for (int i = 0; i < record->edgeMap.count; ++i) {
        const Edge* first = record->edgeMap.data[i].firstChild;
        if (!holdsAt(mesh->edges, first) || first->index + 1 >= mesh->edges.count)
            return true;
        if (first->faces.count == 0 || mesh->edges.data[first->index + 1]->faces.count == 0)
            return true;
    }
    const Array<VertexMapEntry>& vertexMap = record->vertexMap;
    for (int i = 0; i < vertexMap.count; ++i)
        if (vertexMap.data[i].base)
            vertexMap.data[i].base->mark = 0;
    for (int i = 0; i < levels.faceCopies.count; ++i)
        markCorners(levels.faceCopies.data[i].copy, 1);
    for (int i = 0; i < vertexMap.count; ++i)
        if (!vertexMap.data[i].base || vertexMap.data[i].base->mark == 0)
            return true;
    return false;
}

} // namespace

bool SubdivisionLevels::rebuildPartially()
{
    Shape* shape = owner;
    const int n = levels.count;
    if (n < 2)
        return false;

    // an element on no face, in the base or (left by the last build) on level
    // 1: the whole rebuild takes over
    if (hasLooseElements(*shape) || firstLevelHasLooseElements(*this))
        return false;

    LevelPatchLists lists;

    // changes against the copies of the last build
    for (int i = 0; i < faceCopies.count; ++i) {
        Face* source = faceCopies.data[i].source;
        source->mark = kDeleted;
        source->key = i;
    }
    shape->setFaceMarks(kNew);
    shape->setVertexMarks(kUntouchedVertex);
    for (int i = 0; i < faceCopies.count; ++i) {
        Face* source = faceCopies.data[i].source;
        if (source->mark != kNew)
            continue;
        if (source->equals(faceCopies.data[i].copy)) {
            source->mark = kUnchanged;
            continue;
        }
        source->mark = kChanged;
        lists.patch.append(source);
        markCorners(*source, kTouched);
        // the corners it had lost a face too
        markCorners(faceCopies.data[i].copy, kTouched);
    }
    for (int i = 0; i < shape->faces.count; ++i) {
        Face* f = shape->faces.data[i];
        if (f->mark != kNew)
            continue;
        lists.patch.append(f);
        markCorners(*f, kTouched);
    }
    lists.affected = lists.patch;
    for (int i = 0; i < faceCopies.count; ++i) {
        Face* source = faceCopies.data[i].source;
        if (source->mark != kDeleted)
            continue;
        lists.deleted.append(source);
        // the copy holds the corners the face had; the face itself may have
        // been released and emptied by the edit
        const Face& old = faceCopies.data[i].copy;
        markCorners(old, kTouched);
        forEachCorner(old, [](const FaceCorner& corner) {
            Edge* e = corner.edge;
            if (e && e->start && e->end && e->faces.count <= 1) {
                e->flags |= ElementFlags::Border;
                e->start->flags |= ElementFlags::Border;
                e->end->flags |= ElementFlags::Border;
            }
        });
    }
    for (int i = 0; i < shape->faces.count; ++i) {
        Face* f = shape->faces.data[i];
        if (f->mark == kNew || f->mark == kChanged)
            continue;
        bool touched = false;
        forEachCorner(*f, [&touched](const FaceCorner& corner) { touched = touched || corner.vertex->mark == kTouched; });
        if (touched)
            lists.affected.append(f);
    }
    // An edge sharpened before the edit (a hole contour of a face that could
    // not be divided) keeps creased halves under a kept face once a face joins
    // or leaves it: the whole rebuild derives them again.
    for (int i = 0; i < lists.affected.count; ++i) {
        const Face* f = lists.affected.data[i];
        for (int c = 0; c < f->corners.count; ++c) {
            Edge* e = f->corners.data[c].edge;
            if (!e || (e->flags & ElementFlags::Crease))
                continue;
            int count = 0;
            Edge** halves = childEdges(e, 1, count);
            for (int j = 0; j < count; ++j)
                if (halves[j]->flags & ElementFlags::Crease)
                    return false;
        }
    }
    // Faces with holes go to the whole rebuild: one in the affected ring that
    // cannot be divided into cells (self-intersecting, a vertex met twice)
    // leaves its hole contours to the rules of the whole rebuild, and an
    // unchanged one whose division no longer gives its children (its mirror
    // partner changed) is divided afresh there.
    for (int i = 0; i < shape->faces.count; ++i) {
        Face* f = shape->faces.data[i];
        if (f->holes.count == 0)
            continue;
        HoleCells probe(holeShape ? holeShape : owner);
        if (!probe.divide(f) && lists.affected.indexOf(f) >= 0)
            return false;
        if (f->mark != kUnchanged)
            continue;
        const SubdivisionLevel* record = levels.data[1];
        const InnerShape* mesh = record->mesh;
        const FaceMapEntry* entry = f->key >= 0 && f->key < record->faceMap.count ? &record->faceMap.data[f->key] : nullptr;
        if (!entry || !entry->firstChild || !mesh)
            continue;
        const int first = entry->firstChild->index;
        if (first < 0 || first + entry->cornerCount > mesh->faces.count || mesh->faces.data[first] != entry->firstChild ||
            !probe.madeChildren(f, mesh->faces.data + first, entry->cornerCount, *this))
            return false;
    }
    for (int i = 0; i < shape->edges.count; ++i) {
        Edge* e = shape->edges.data[i];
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

    // the children of changed and deleted faces leave every level; a base
    // vertex with key 1 keeps its level vertices (a corner of a kept face)
    shape->ShapeCore::numberElements();
    shape->setVertexKeys(0);
    for (int i = 0; i < shape->faces.count; ++i) {
        const Face* f = shape->faces.data[i];
        if (f->mark == kUnchanged)
            forEachCorner(*f, [](const FaceCorner& corner) { corner.vertex->key = 1; });
    }
    RemovalCandidates candidates;
    {
        std::vector<const Edge*> oldEdges;
        std::vector<const Vertex*> oldVertices;
        std::vector<const Vertex*> keptCorners;
        for (int i = 0; i < faceCopies.count; ++i) {
            const int32_t mark = faceCopies.data[i].source->mark;
            if (mark != kChanged && mark != kDeleted)
                continue;
            candidates.facePositions.push_back(i);
            forEachCorner(faceCopies.data[i].copy, [&](const FaceCorner& corner) {
                oldEdges.push_back(corner.edge);
                oldVertices.push_back(corner.vertex);
                if (holdsAt(shape->vertices, corner.vertex) && corner.vertex->key == 1)
                    keptCorners.push_back(corner.vertex);
            });
        }
        const SubdivisionLevel* first = levels.data[1];
        candidates.edgePositions = mapPositions(first->edgeMap, &EdgeMapEntry::base, oldEdges);
        candidates.vertexPositions = mapPositions(first->vertexMap, &VertexMapEntry::base, oldVertices);
        candidates.keptVertexPositions = mapPositions(first->vertexMap, &VertexMapEntry::base, keptCorners);
        lists.mappedFaces = faceCopies.count;
        lists.mappedEdges = first->edgeMap.count;
        lists.mappedVertices = first->vertexMap.count;
    }
    std::vector<std::pair<int, int>> runs;
    for (int k = 1; k < n; ++k) {
        SubdivisionLevel* record = levels.data[k];
        InnerShape* mesh = record->mesh;
        if (!mesh)
            continue;
        runs.clear();
        for (int i : candidates.facePositions)
            addChildRun(record, k, i, runs);
        removeRuns(mesh, record, runs, candidates);
    }

    buildPatchLevels(lists);
    refreshLevelMaps(lists);
    disposePatch(lists);
    return true;
}
