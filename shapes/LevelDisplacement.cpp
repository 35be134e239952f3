// Displacement across levels: snapshots filed by base face, the full rebuild
// that keeps them, baking a level down and copying displacement between faces.

#include <algorithm>
#include <cassert>
#include <limits>
#include <vector>

#include "core/ElementFlags.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "shapes/Shape.h"
#include "shapes/SubdivisionLevels.h"

bool displacementIsNonZero(const Vertex* v)
{
    const Displacement* d = v->displacement;
    // a NaN component compares unequal to 0
    return d && (d->x != 0.0f || d->y != 0.0f || d->z != 0.0f);
}

namespace {

bool meshHasDisplacement(const InnerShape* mesh)
{
    for (int i = 0; mesh && i < mesh->vertices.count; ++i)
        if (displacementIsNonZero(mesh->vertices.data[i]))
            return true;
    return false;
}

// The face-map entry of a base face on a level: the one at its index, else
// the first naming it.
const FaceMapEntry* findFaceEntry(const SubdivisionLevel* record, const Face* face)
{
    const Array<FaceMapEntry>& map = record->faceMap;
    const int at = face ? face->index : -1;
    if (at >= 0 && at < map.count && map.data[at].base == face)
        return &map.data[at];
    for (int i = 0; i < map.count; ++i)
        if (map.data[i].base == face)
            return &map.data[i];
    return nullptr;
}

// Appends, each once, the corner vertices of the entry's child run on level L.
// The vertices collected are told apart by a visit stamp of the level mesh,
// which no other walk's stamp can equal.
void collectRunVertices(const SubdivisionLevel* record, const FaceMapEntry* entry, int level, Array<Vertex*>& out)
{
    InnerShape* mesh = record->mesh;
    if (!entry || !entry->firstChild || !mesh)
        return;
    const int count = int(double(entry->cornerCount) * double(1LL << (2 * (level - 1))));
    const int first = entry->firstChild->index;
    const int32_t stamp = mesh->takeVisitStamps(1);
    if (first < 0 || first >= mesh->faces.count || mesh->faces.data[first] != entry->firstChild) {
        // a map entry must name a face of its own level mesh
        assert(!"face map entry outside its level mesh");
        return;
    }
    for (int j = first; j < first + count && j < mesh->faces.count; ++j) {
        const Face* f = mesh->faces.data[j];
        for (int c = 0; c < f->corners.count; ++c) {
            Vertex* v = f->corners.data[c].vertex;
            if (v->mark != stamp) {
                out.append(v);
                v->mark = stamp;
            }
        }
    }
}

// The value a snapshot or a copy takes from a level vertex.
Point3D displacementValue(const Vertex* v)
{
    if (v->stencil.count == 0)
        return Point3D(v->x, v->y, v->z);
    if (!v->displacement)
        return Point3D(0.0f, 0.0f, 0.0f);
    return Point3D(v->displacement->x, v->displacement->y, v->displacement->z);
}

} // namespace

// ---------------------------------------------------------------- queries

bool Shape::hasDisplacements()
{
    Array<InnerShape*> meshes;
    collectLevelMeshes(meshes);
    if (knownUndisplaced())
        return false;
    // the top level first: sculpting writes the shown level, mostly the top
    for (int i = meshes.count - 1; i >= 1; --i)
        if (meshHasDisplacement(meshes.data[i]))
            return true;
    undisplacedAt_ = displacementWrites + 1;
    return false;
}

void Shape::collectLevelVerticesOfFace(Face* face, int level, Array<Vertex*>& out)
{
    if (level < 1 || level >= subdivision.levels.count)
        return;
    const SubdivisionLevel* record = subdivision.levels.data[level];
    collectRunVertices(record, findFaceEntry(record, face), level, out);
}

void Shape::ensureLevels(int n)
{
    if (subdivision.levelCount() > n)
        return;
    const int d = subdivision.currentLevel;
    while (subdivision.currentLevel < n && subdivision.currentLevel < maxSubdivisionLevel) {
        const int before = subdivision.currentLevel;
        subdivision.subdivide(false); // refreshLevels computes the normals
        if (subdivision.currentLevel == before)
            break;
        refreshLevels();
    }
    // back to the displayed level directly: stepping down would bake
    if (subdivision.currentLevel != d) {
        subdivision.currentLevel = d;
        refreshLevels();
    }
}

void Shape::setLevelCount(int count)
{
    if (count > subdivision.levelCount()) {
        ensureLevels(count - 1);
    } else if (count >= 1 && count < subdivision.levelCount()) {
        subdivision.destroyLevelsAbove(count - 1);
        if (subdivision.currentLevel >= count) {
            subdivision.currentLevel = count - 1;
            refreshLevels();
        }
    }
}

// ---------------------------------------------------------------- snapshots

namespace {

// Whether the face's corners are `corners` in some order.
bool sameCornerSet(const Face* f, const Array<Vertex*>& corners)
{
    for (int c = 0; c < f->corners.count; ++c) {
        bool found = false;
        for (int k = 0; k < corners.count && !found; ++k)
            found = corners.data[k] == f->corners.data[c].vertex;
        if (!found)
            return false;
    }
    return true;
}

// The index in the entry's places [first, first + count) nearest to `at`; of
// places equally near, the one whose undisplaced position is nearest to
// `smooth`, and of vertices that share both (a face through a vertex twice
// holds such), one not yet taken.
int nearestPlace(const DisplacementSnapshot::FaceDisplacements& entry, int first, int count, const Point3D& at,
                 const Point3D& smooth, const std::vector<char>& taken)
{
    // positions closer than this (squared, as rounding grows with the
    // coordinates) stand at one place
    const float onePlace = 1e-10f * (1.0f + smooth.x * smooth.x + smooth.y * smooth.y + smooth.z * smooth.z);
    int best = first;
    float bestDistance = std::numeric_limits<float>::max();
    float bestApart = std::numeric_limits<float>::max();
    for (int k = first; k < first + count; ++k) {
        const Point3D offset = entry.places.data[k] - at;
        const float distance = dot(offset, offset);
        if (distance > bestDistance)
            continue;
        const Point3D shift = k < entry.smooth.count ? entry.smooth.data[k] - smooth : Point3D();
        const float apart = dot(shift, shift);
        const bool closer = distance < bestDistance || apart < bestApart - onePlace;
        const bool free = apart <= bestApart + onePlace && taken[size_t(best - first)] && !taken[size_t(k - first)];
        if (closer || free) {
            bestDistance = distance;
            bestApart = apart;
            best = k;
        }
    }
    return best;
}

// A point of the unit cube drawn from a base vertex's index alone.
Point3D genericPlace(int index)
{
    uint64_t x = uint64_t(index) + 0x9e3779b97f4a7c15ULL;
    auto next = [&x] {
        x += 0x9e3779b97f4a7c15ULL;
        uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return float((z ^ (z >> 31)) >> 40) / float(1 << 24);
    };
    const float px = next(), py = next();
    return Point3D(px, py, next());
}

// Where every vertex of levels 0 to `levels` would sit if each level were
// refined linearly (a face point at its corners' mean, an edge point midway,
// a vertex point on its parent), by level and vertex index. Unlike the
// smoothed position, this place does not depend on the refinement rules,
// which a face's winding can change (its edges turn non-manifold), so it
// pairs the level vertices under a reversed or turned face with the ones they
// were. The base vertices stand at generic places of their own, not at their
// positions: a face flattened onto a line or a point would give several of
// its level vertices one place.
using LinearPlaces = std::vector<std::vector<Point3D>>;

LinearPlaces linearPlaces(Shape* shape, int levels)
{
    LinearPlaces places(size_t(levels) + 1);
    // every vertex is found by its index
    for (int L = 0; L <= levels; ++L) {
        const Array<Vertex*>& list = shape->subdivision.levelMesh(L)->vertices;
        for (int i = 0; i < list.count; ++i)
            list.data[i]->index = i;
    }
    const Array<Vertex*>& base = shape->vertices;
    for (int i = 0; i < base.count; ++i)
        places[0].push_back(genericPlace(i));
    for (int L = 1; L <= levels; ++L) {
        const Array<Vertex*>& below = shape->subdivision.levelMesh(L - 1)->vertices;
        const Array<Vertex*>& here = shape->subdivision.levelMesh(L)->vertices;
        auto placeOf = [&](const Vertex* source) -> Point3D {
            const int k = source->index;
            return k >= 0 && k < below.count && below.data[k] == source ? places[size_t(L - 1)][size_t(k)]
                                                                        : static_cast<const Point3D&>(*source);
        };
        for (int i = 0; i < here.count; ++i) {
            const Vertex* v = here.data[i];
            // a vertex point continues its parent (the single source of a
            // fixed one); face and edge points take the mean of the level
            // below's vertices they name
            const StencilEntry* parent = nullptr;
            double x = 0.0, y = 0.0, z = 0.0;
            int sources = 0;
            for (int k = 0; k < v->stencil.count; ++k) {
                const StencilEntry& e = v->stencil.data[k];
                const int kind = e.kind();
                if (kind == StencilKind::Parent)
                    parent = &e;
                if (kind == StencilKind::FacePoint)
                    continue;
                const Point3D p = placeOf(e.source());
                x += p.x;
                y += p.y;
                z += p.z;
                sources += 1;
            }
            if (!parent && (v->flags & ElementFlags::VertexPoint) && v->stencil.count == 1)
                parent = &v->stencil.data[0];
            if (parent)
                places[size_t(L)].push_back(placeOf(parent->source()));
            else if (sources > 0)
                places[size_t(L)].push_back(Point3D(float(x / sources), float(y / sources), float(z / sources)));
            else
                places[size_t(L)].push_back(*v);
        }
    }
    return places;
}

// Gives the level vertices under f, levels 1 to `levels`, the entry's values
// (with places: each at the vertex whose linear place is nearest to its own's);
// an untouched value leaves its vertex alone unless clearUntouched.
void applyEntry(Shape* shape, Face* f, const DisplacementSnapshot::FaceDisplacements& entry, int levels,
                const LinearPlaces* places, bool clearUntouched)
{
    Array<Vertex*> collected;
    std::vector<char> taken;
    int p = 0;
    for (int L = 1; L <= levels; ++L) {
        collected.count = 0;
        shape->collectLevelVerticesOfFace(f, L, collected);
        const int handled = std::min(collected.count, entry.values.count - p);
        if (places)
            taken.assign(size_t(handled), 0);
        for (int k = 0; k < handled; ++k) {
            const Vertex* v = collected.data[k];
            int from = p + k;
            if (places) {
                from = nearestPlace(entry, p, handled, (*places)[size_t(L)][size_t(v->index)], v->stencilSum(), taken);
                taken[size_t(from - p)] = 1;
            }
            const Point3D& value = entry.values.data[from];
            if (value.x != kUntouchedDisplacement)
                collected.data[k]->setDisplacement(value);
            else if (clearUntouched && collected.data[k]->displacement)
                collected.data[k]->setDisplacement(Point3D(0.0f, 0.0f, 0.0f));
        }
        p += handled;
    }
}

} // namespace

void DisplacementSnapshot::capture(Shape* source, bool withPlaces)
{
    entries.clear();
    shape = nullptr;
    partial = false;
    levelCount = source ? source->subdivision.levelCount() - 1 : 0;
    if (levelCount <= 0) {
        levelCount = 0;
        return;
    }
    shape = source;
    SubdivisionLevels& levels = source->subdivision;

    for (int L = 1; L <= levelCount; ++L) {
        const InnerShape* mesh = levels.levels.data[L]->mesh;
        for (int i = 0; mesh && i < mesh->vertices.count; ++i) {
            Vertex* v = mesh->vertices.data[i];
            v->key = displacementIsNonZero(v) ? 1 : 0;
        }
    }

    const Array<Face*>& faces = source->faces;
    delete[] entries.data;
    entries.data = new DisplacementSnapshot::FaceDisplacements[faces.count + 1]();
    entries.capacity = faces.count + 1;
    entries.count = faces.count;
    for (int i = 0; i < faces.count; ++i) {
        DisplacementSnapshot::FaceDisplacements& entry = entries.data[i];
        Face* f = faces.data[i];
        entry.face = f;
        for (int c = 0; c < f->corners.count; ++c)
            entry.corners.append(f->corners.data[c].vertex);
    }

    // per level: the face keys lead to the map entries (the maps may still be
    // in the order of an earlier base)
    const LinearPlaces places = withPlaces ? linearPlaces(source, levelCount) : LinearPlaces();
    Array<Vertex*> collected;
    for (int L = 1; L <= levelCount; ++L) {
        const SubdivisionLevel* record = levels.levels.data[L];
        for (int i = 0; i < faces.count; ++i)
            faces.data[i]->key = -1;
        for (int i = 0; i < record->faceMap.count; ++i)
            if (Face* b = record->faceMap.data[i].base)
                b->key = i;
        for (int i = 0; i < faces.count; ++i) {
            Face* f = faces.data[i];
            const FaceMapEntry* entry = nullptr;
            if (f->key >= 0 && f->key < record->faceMap.count && record->faceMap.data[f->key].base == f)
                entry = &record->faceMap.data[f->key];
            collected.count = 0;
            collectRunVertices(record, entry, L, collected);
            Array<Point3D>& values = entries.data[i].values;
            for (int k = 0; k < collected.count; ++k) {
                const Vertex* v = collected.data[k];
                values.append(v->key == 1 ? displacementValue(v) : Point3D(kUntouchedDisplacement, 0.0f, 0.0f));
                if (withPlaces) {
                    entries.data[i].places.append(places[size_t(L)][size_t(v->index)]);
                    entries.data[i].smooth.append(v->stencilSum());
                }
            }
        }
    }
}

void DisplacementSnapshot::restore()
{
    if (!shape || levelCount <= 0)
        return;
    // no face of a base without faces carries displacement to restore
    if (shape->subdivision.levelCount() < levelCount + 1 && shape->faces.count > 0)
        shape->ensureLevels(levelCount);
    const int m = std::min(levelCount, shape->subdivision.levelCount() - 1);

    for (int i = 0; i < entries.count; ++i)
        if (entries.data[i].face)
            entries.data[i].face->mark = -1;
    shape->setFaceMarks(1);

    LinearPlaces places;
    for (int i = 0; i < entries.count; ++i) {
        const DisplacementSnapshot::FaceDisplacements& entry = entries.data[i];
        Face* f = entry.face;
        if (!f || f->mark != 1 || f->corners.count != entry.corners.count)
            continue;
        // a face whose storage was reused by another face has other corners
        bool sameCorners = true;
        for (int c = 0; c < f->corners.count && sameCorners; ++c)
            sameCorners = f->corners.data[c].vertex == entry.corners.data[c];
        const bool byPlace =
            !sameCorners && entry.places.count == entry.values.count && sameCornerSet(f, entry.corners);
        if (!sameCorners && !byPlace)
            continue;
        if (byPlace && places.empty())
            places = linearPlaces(shape, m);
        // by place, the snapshot holds the whole face
        applyEntry(shape, f, entry, m, byPlace ? &places : nullptr, byPlace);
    }
    shape->recompute(true, true, -1);
}

void DisplacementSnapshot::captureFaces(Shape* source, const Array<Face*>& faces)
{
    entries.clear();
    shape = source;
    partial = true;
    levelCount = source->subdivision.levelCount() - 1;
    Array<Vertex*> collected;
    for (int i = 0; i < faces.count; ++i) {
        FaceDisplacements entry;
        entry.face = faces.data[i];
        for (int c = 0; c < entry.face->corners.count; ++c)
            entry.corners.append(entry.face->corners.data[c].vertex);
        for (int L = 1; L <= levelCount; ++L) {
            collected.count = 0;
            source->collectLevelVerticesOfFace(entry.face, L, collected);
            for (int k = 0; k < collected.count; ++k) {
                const Vertex* v = collected.data[k];
                entry.values.append(displacementIsNonZero(v) ? displacementValue(v)
                                                             : Point3D(kUntouchedDisplacement, 0.0f, 0.0f));
            }
        }
        entries.append(entry);
    }
}

void DisplacementSnapshot::restoreUnder(const Array<Face*>& faces)
{
    if (!shape)
        return;
    const int32_t stamp = takeVisitStamps(1);
    for (int i = 0; i < faces.count; ++i)
        faces.data[i]->mark = stamp;
    const int levels = std::min(levelCount, shape->subdivision.levelCount() - 1);
    for (int i = 0; i < entries.count; ++i) {
        const FaceDisplacements& entry = entries.data[i];
        Face* f = entry.face;
        if (!f || f->mark != stamp || f->corners.count != entry.corners.count)
            continue;
        bool sameCorners = true;
        for (int c = 0; c < f->corners.count && sameCorners; ++c)
            sameCorners = f->corners.data[c].vertex == entry.corners.data[c];
        if (sameCorners)
            applyEntry(shape, f, entry, levels, nullptr, true);
    }
}

// ---------------------------------------------------------------- rebuild, bake

void SubdivisionLevels::rebuildKeepingDisplacements()
{
    if (!base || !owner)
        return;
    DisplacementSnapshot snapshot;
    snapshot.capture(owner);
    rebuildApplying(snapshot);
}

void SubdivisionLevels::rebuildApplying(DisplacementSnapshot& snapshot)
{
    levelsBehind = false;
    if (!base || !owner)
        return;
    const int d = currentLevel;
    // the cache above the displayed level holds nothing of a base without
    // faces, as after any other edit
    const int c = owner->faces.count == 0 && d >= 0 && d < levels.count ? d + 1 : levels.count;
    destroyLevelsAbove(0);
    currentLevel = 0;
    owner->numberElements();
    // the restore recomputes every level's normals; without it, they are
    // computed here, once the levels stand
    const bool restoring = snapshot.shape && snapshot.levelCount > 0;
    for (int i = 1; i < c; ++i)
        subdivide(false);
    if (restoring)
        snapshot.restore();
    else
        computeLevelNormals();
    if (d >= 0 && d < levels.count)
        currentLevel = d;
    owner->numberElements();
}

void SubdivisionLevels::bakeDown(int top, int lowest)
{
    if (!propagateDisplacementToLower || !owner)
        return;
    const int stop = lowest != 0 ? lowest : (propagateDisplacementToBase ? 0 : 1);
    const int highest = levels.count - 1;
    const int t = (top <= 0 || top > highest) ? highest : top;
    const int lo = std::min(stop, t);
    const int hi = std::max(stop, t);
    if (!propagateDisplacementToBase && lo == 0)
        return;
    if (lo < 0 || hi > highest)
        return;
    // the levels above the shown one are a cache whose places a move below
    // them leaves behind (showing a level brings it up to date): update them
    // before they are copied down
    if (hi > currentLevel) {
        const int placed = evaluateLevels(hi);
        for (int L = std::max(currentLevel, placed) + 1; L <= hi; ++L)
            levelMesh(L)->recompute(false, true, owner->effectiveShadeMode());
    }

    // copy down: each continued vertex takes its descendant's place
    for (int j = hi; j > lo; --j) {
        const InnerShape* mesh = levelMesh(j);
        for (int i = 0; i < mesh->vertices.count; ++i) {
            const Vertex* v = mesh->vertices.data[i];
            if (!(v->flags & ElementFlags::VertexPoint))
                continue;
            for (int k = 0; k < v->stencil.count; ++k) {
                const StencilEntry& e = v->stencil.data[k];
                if (e.kind() != StencilKind::Parent)
                    continue;
                Vertex* parent = e.source();
                parent->x = v->x;
                parent->y = v->y;
                parent->z = v->z;
                parent->normal = v->normal;
                break;
            }
        }
    }

    // re-derive: every vertex keeps its place through a new displacement
    for (int i = std::max(lo, 1); i <= hi; ++i) {
        const InnerShape* mesh = levelMesh(i);
        for (int k = 0; k < mesh->vertices.count; ++k) {
            Vertex* v = mesh->vertices.data[k];
            if (v->stencil.count == 0)
                continue;
            const Point3D sum = v->stencilSum();
            v->setDisplacement(Point3D(v->x - sum.x, v->y - sum.y, v->z - sum.z));
        }
    }
}

void SubdivisionLevels::unsubdivide(bool propagate)
{
    if (!owner || currentLevel == 0)
        return;
    if (propagate) {
        bool displaced = false;
        for (int L = 1; L < levels.count && !displaced; ++L)
            displaced = meshHasDisplacement(levels.data[L]->mesh);
        if (displaced) {
            if (propagateDisplacementToBase)
                bakeDown(currentLevel, 0);
            else if (propagateDisplacementToLower)
                bakeDown(currentLevel, 1);
        }
    }
    currentLevel -= 1;
    owner->recompute(true, false, -1);
}

void Shape::propagateDisplacementToBase()
{
    if (hasDisplacements() && ::propagateDisplacementToBase)
        subdivision.bakeDown(subdivision.levelCount() - 1, 0);
}

void Shape::copyFaceDisplacements(const Array<Face*>& sourceFaces, const Array<Shape*>& sourceShapes,
                                  const Array<Face*>& targetFaces)
{
    if (sourceFaces.count != sourceShapes.count || sourceFaces.count != targetFaces.count)
        return;
    // The sources are read as they are, never baked: a copy must not change
    // its source. Displacement is copied level by level, so the target's
    // surface follows the source's as long as their bases agree.
    setFaceMarks(0);
    for (int i = 0; i < faces.count; ++i)
        faces.data[i]->mark = 1;
    Array<Face*> targets(targetFaces);
    Array<bool> isOwn;
    for (int j = 0; j < targets.count; ++j)
        isOwn.append(targets.data[j] && targets.data[j]->mark == 1);

    Array<Vertex*> from;
    Array<Vertex*> to;
    bool changed = false;
    for (int j = 0; j < targets.count; ++j) {
        Face* source = sourceFaces.data[j];
        Shape* sourceShape = sourceShapes.data[j];
        Face* target = targets.data[j];
        if (!isOwn.data[j] || !source || !sourceShape)
            continue;
        const int c = sourceShape->subdivision.levelCount();
        if (subdivision.levelCount() < c)
            ensureLevels(c - 1);
        for (int l = 0; l < c; ++l) {
            from.count = 0;
            to.count = 0;
            sourceShape->collectLevelVerticesOfFace(source, l, from);
            collectLevelVerticesOfFace(target, l, to);
            if (from.count == 0 || from.count != to.count)
                continue;
            for (int k = 0; k < from.count; ++k)
                to.data[k]->setDisplacement(displacementValue(from.data[k]));
            changed = true;
        }
    }
    if (changed)
        recompute(true, true, -1);
}
