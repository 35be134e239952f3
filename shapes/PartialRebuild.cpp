// The partial level rebuild after a topology edit of the base mesh: change
// detection against the face copies, removal of the old children, then the
// patch (LevelPatch.cpp) and the map and stencil refresh (LevelMaps.cpp).

#include <cassert>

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

void markOuterCorners(const Face& face, int32_t value)
{
    for (int c = 0; c < face.corners.count; ++c)
        face.corners.data[c].vertex->mark = value;
}

// Marks with 1 the children on a level of the base face at copy position i.
void markChildRun(const SubdivisionLevel* record, int level, int i)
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
    for (int j = first; j < first + count && j < mesh->faces.count; ++j)
        mesh->faces.data[j]->mark = 1;
}

} // namespace

bool SubdivisionLevels::rebuildPartially()
{
    Shape* shape = owner;
    const int n = levels.count;
    if (n < 2)
        return false;

    // a base edge without faces: the whole rebuild takes over
    for (int i = 0; i < shape->edges.count; ++i)
        if (shape->edges.data[i]->faces.count == 0)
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
        markOuterCorners(*source, kTouched);
        // the corners it had lost a face too
        markOuterCorners(faceCopies.data[i].copy, kTouched);
    }
    for (int i = 0; i < shape->faces.count; ++i) {
        Face* f = shape->faces.data[i];
        if (f->mark != kNew)
            continue;
        lists.patch.append(f);
        markOuterCorners(*f, kTouched);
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
        markOuterCorners(old, kTouched);
        for (int c = 0; c < old.corners.count; ++c) {
            Edge* e = old.corners.data[c].edge;
            if (e && e->start && e->end && e->faces.count <= 1) {
                e->flags |= ElementFlags::Border;
                e->start->flags |= ElementFlags::Border;
                e->end->flags |= ElementFlags::Border;
            }
        }
    }
    for (int i = 0; i < shape->faces.count; ++i) {
        Face* f = shape->faces.data[i];
        if (f->mark == kNew || f->mark == kChanged)
            continue;
        for (int c = 0; c < f->corners.count; ++c)
            if (f->corners.data[c].vertex->mark == kTouched) {
                lists.affected.append(f);
                break;
            }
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

    // the children of changed and deleted faces leave every level
    for (int k = 1; k < n; ++k) {
        SubdivisionLevel* record = levels.data[k];
        InnerShape* mesh = record->mesh;
        if (!mesh)
            continue;
        mesh->setFaceMarks(0);
        for (int i = 0; i < lists.patch.count; ++i)
            if (lists.patch.data[i]->mark == kChanged)
                markChildRun(record, k, lists.patch.data[i]->key);
        for (int i = 0; i < lists.deleted.count; ++i)
            markChildRun(record, k, lists.deleted.data[i]->key);
        removeMarkedFaces(mesh);
    }

    buildPatchLevels(lists);
    refreshLevelMaps(lists);
    disposePatch(lists);
    return true;
}
