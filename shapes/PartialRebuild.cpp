// The partial level rebuild after a topology edit of the base mesh: change
// detection against the face copies, removal of the old children, then the
// patch (LevelPatch.cpp) and the map and stencil refresh (LevelMaps.cpp).

#include <algorithm>
#include <cassert>
#include <set>
#include <utility>
#include <vector>

#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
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

// Adds the run of children on a level of the base face at copy position i.
void addChildRun(const SubdivisionLevel* record, int level, int i, std::vector<std::pair<int, int>>& runs)
{
    if (i < 0 || i >= record->faceMap.count || !record->mesh)
        return;
    const FaceMapEntry& entry = record->faceMap.data[i];
    if (!entry.firstChild)
        return;
    const InnerShape* mesh = record->mesh;
    const int first = entry.firstChild->index;
    const int count = entry.cornerCount << (2 * (level - 1));
    if (first < 0 || first >= mesh->faces.count || mesh->faces.data[first] != entry.firstChild) {
        assert(!"face map entry outside its level mesh");
        return;
    }
    runs.emplace_back(first, std::min(count, mesh->faces.count - first));
}

// Keeps the elements of a numbered array whose flag is 0, in order, and
// numbers them from the first one that moved.
template <class T>
void compact(Array<T*>& list, const std::vector<char>& gone)
{
    int w = 0;
    int i = 0;
    while (i < list.count && !gone[size_t(i)])
        ++i;
    w = i;
    for (; i < list.count; ++i)
        if (!gone[size_t(i)]) {
            list.data[w] = list.data[i];
            list.data[w]->index = w;
            ++w;
        }
    list.count = w;
}

// Takes the listed child runs out of a numbered level mesh together with the
// edges and vertices that no remaining face uses, drops the removed faces from
// the face lists of the edges that stay and releases the removed elements; the
// kept elements keep their order and the mesh stays numbered. Only the
// neighbourhood of the runs is read, besides one pass over the arrays. A
// level vertex used by remaining faces only through a vertex (two fans
// meeting there) continues a base vertex: `keptCorner` (its key 1) tells it.
void removeRuns(InnerShape* mesh, const SubdivisionLevel* record, const std::vector<std::pair<int, int>>& runs,
                const InnerShape* base)
{
    if (runs.empty())
        return;
    std::vector<char> faceGone(size_t(mesh->faces.count), 0);
    std::vector<char> edgeGone(size_t(mesh->edges.count), 0);
    std::vector<char> vertexGone(size_t(mesh->vertices.count), 0);
    std::vector<Face*> faces;
    std::vector<Edge*> edges;
    std::vector<Vertex*> vertices;
    for (const auto& run : runs)
        for (int i = run.first; i < run.first + run.second; ++i)
            if (!faceGone[size_t(i)]) {
                faceGone[size_t(i)] = 1;
                faces.push_back(mesh->faces.data[i]);
            }
    // the mesh is numbered after every build and update; anything else found
    // here is numbered again before the indices are used
    bool numbered = true;
    for (size_t i = 0; i < faces.size() && numbered; ++i)
        for (int c = 0; c < faces[i]->corners.count && numbered; ++c) {
            const Vertex* v = faces[i]->corners.data[c].vertex;
            const Edge* e = faces[i]->corners.data[c].edge;
            numbered = v->index >= 0 && v->index < mesh->vertices.count && mesh->vertices.data[v->index] == v &&
                       (!e || (e->index >= 0 && e->index < mesh->edges.count && mesh->edges.data[e->index] == e));
            for (int j = 0; e && numbered && j < e->faces.count; ++j) {
                const Face* g = e->faces.data[j];
                numbered = g->index >= 0 && g->index < mesh->faces.count && mesh->faces.data[g->index] == g;
            }
        }
    if (!numbered)
        mesh->numberElements();

    // candidates: the corners of the removed faces
    for (Face* f : faces)
        for (int c = 0; c < f->corners.count; ++c) {
            Edge* e = f->corners.data[c].edge;
            Vertex* v = f->corners.data[c].vertex;
            if (e && !edgeGone[size_t(e->index)]) {
                edgeGone[size_t(e->index)] = 1;
                edges.push_back(e);
            }
            if (!vertexGone[size_t(v->index)]) {
                vertexGone[size_t(v->index)] = 1;
                vertices.push_back(v);
            }
        }
    // an edge stays while a remaining face lists it; its ends stay with it
    for (Edge* e : edges) {
        int w = 0;
        for (int j = 0; j < e->faces.count; ++j) {
            Face* f = e->faces.data[j];
            if (!faceGone[size_t(f->index)])
                e->faces.data[w++] = f;
        }
        if (w == 0)
            continue;
        e->faces.count = w;
        edgeGone[size_t(e->index)] = 0;
        vertexGone[size_t(e->start->index)] = 0;
        vertexGone[size_t(e->end->index)] = 0;
    }
    for (int i = 0; i < record->vertexMap.count; ++i) {
        const VertexMapEntry& entry = record->vertexMap.data[i];
        const Vertex* b = entry.base;
        Vertex* v = entry.levelVertex;
        if (!b || !v || v->index < 0 || v->index >= mesh->vertices.count || mesh->vertices.data[v->index] != v)
            continue;
        if (vertexGone[size_t(v->index)] && b->index >= 0 && b->index < base->vertices.count &&
            base->vertices.data[b->index] == b && b->key == 1)
            vertexGone[size_t(v->index)] = 0;
    }

    std::vector<Vertex*> releasedVertices;
    for (Vertex* v : vertices)
        if (vertexGone[size_t(v->index)])
            releasedVertices.push_back(v);
    std::vector<Edge*> releasedEdges;
    for (Edge* e : edges)
        if (edgeGone[size_t(e->index)])
            releasedEdges.push_back(e);
    compact(mesh->faces, faceGone);
    compact(mesh->edges, edgeGone);
    compact(mesh->vertices, vertexGone);
    for (Vertex* v : releasedVertices)
        v->release();
    for (Edge* e : releasedEdges)
        e->release();
    for (Face* f : faces)
        f->release();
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

} // namespace

bool SubdivisionLevels::rebuildPartially()
{
    Shape* shape = owner;
    const int n = levels.count;
    if (n < 2)
        return false;

    // an element on no face, in the base or (left by the last build) on level
    // 1: the whole rebuild takes over
    if (hasLooseElements(*shape) || (levels.data[1]->mesh && hasLooseElements(*levels.data[1]->mesh)))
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
    // Faces glued back to back, now or before the edit, sharpen edges by a
    // rule over both faces that a kept face's children do not follow: the
    // whole rebuild takes over. Glued faces run through the same corners, so
    // a kept face was glued to a changed or deleted one when their old
    // corners are its corners.
    for (int i = 0; i < lists.affected.count; ++i) {
        const Face* f = lists.affected.data[i];
        for (int c = 0; c < f->corners.count; ++c)
            if (f->corners.data[c].edge && gluedBackToBack(f->corners.data[c].edge))
                return false;
    }
    // An edge sharpened before the edit (its faces glued then) keeps creased
    // halves under a kept face once a face joins or leaves it: the whole
    // rebuild derives them again.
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
    {
        auto cornerSet = [](const Face& f) {
            std::vector<const Vertex*> set;
            for (int c = 0; c < f.corners.count; ++c)
                set.push_back(f.corners.data[c].vertex);
            std::sort(set.begin(), set.end());
            return set;
        };
        std::set<std::vector<const Vertex*>> kept;
        for (int i = 0; i < lists.affected.count; ++i) {
            const Face* f = lists.affected.data[i];
            if (f->mark == kUnchanged && f->holes.count == 0)
                kept.insert(cornerSet(*f));
        }
        for (int i = 0; i < faceCopies.count && !kept.empty(); ++i) {
            const int32_t mark = faceCopies.data[i].source->mark;
            if ((mark == kChanged || mark == kDeleted) && kept.count(cornerSet(faceCopies.data[i].copy)))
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
    std::vector<std::pair<int, int>> runs;
    for (int k = 1; k < n; ++k) {
        SubdivisionLevel* record = levels.data[k];
        InnerShape* mesh = record->mesh;
        if (!mesh)
            continue;
        runs.clear();
        for (int i = 0; i < lists.patch.count; ++i)
            if (lists.patch.data[i]->mark == kChanged)
                addChildRun(record, k, lists.patch.data[i]->key, runs);
        for (int i = 0; i < lists.deleted.count; ++i)
            addChildRun(record, k, lists.deleted.data[i]->key, runs);
        removeRuns(mesh, record, runs, shape);
    }

    buildPatchLevels(lists);
    refreshLevelMaps(lists);
    disposePatch(lists);
    return true;
}
