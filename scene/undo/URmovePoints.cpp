/*
 * Swaps saved vertex positions with the current ones, so that one routine serves both undo and
 * redo. The constructor finds a lasting address for each vertex (shape and index, level and frame
 * point, or plain pointer), saves its value and optionally a displacement snapshot per shape, then
 * holds the divisions of the faces with holes around the saved vertices. Undo exchanges positions
 * first, divisions next and level displacement last, and finally recomputes the shapes. The
 * constructor uses the vertices' key and mark fields as scratch space, so values other code left
 * there are lost.
 */
#include "scene/undo/URmovePoints.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "mesh/Vertex.h"
#include "shapes/Shape.h"
#include "shapes/SubdivisionLevels.h"
#include "shapes/TextureProxy.h"

namespace {

// Decides what the saved coordinates mean: the displacement vector when this holds, the position
// otherwise. Saving and exchanging both ask it.
bool isDisplacedLevelVertex(const Vertex* vertex) { return vertex->displacement && vertex->stencil.count > 0; }

// The vertex that holds a saved place now; null when the place is gone.
Vertex* resolve(const URmovePoints::SavedPosition& saved)
{
    // Without an owner the pointer is all there is, so such a vertex must still exist when undo
    // runs.
    if (!saved.owner)
        return saved.vertex;
    // For example, level 2 with index -3 gives the mirror-plane point of level mesh 2, and null
    // once levelCount() has dropped to 2.
    if (saved.level > 0) {
        if (saved.level >= saved.owner->subdivision.levelCount())
            return nullptr;
        InnerShape* level = saved.owner->subdivision.levelMesh(saved.level);
        if (!level || level == saved.owner)
            return nullptr;
        return saved.index == URmovePoints::AxisOrigin    ? &level->axisOrigin
               : saved.index == URmovePoints::MirrorPoint ? &level->mirrorPlane.point
                                                          : &level->mirrorPlane.normal;
    }
    const Array<Vertex*>& base = saved.owner->vertices;
    return saved.index >= 0 && saved.index < base.count ? base[saved.index] : nullptr;
}

// A snapshot leaves the vertices that had no displacement when it was taken
// as they are; zeroing every level first makes its restore exact.
void clearLevelDisplacement(Shape* shape)
{
    for (int L = 1; L < shape->subdivision.levelCount(); ++L) {
        InnerShape* mesh = shape->subdivision.levelMesh(L);
        for (int32_t i = 0; mesh && i < mesh->vertices.count; ++i)
            if (isDisplacedLevelVertex(mesh->vertices[i]))
                mesh->vertices[i]->setDisplacement(Point3D());
    }
}

} // namespace

URmovePoints::URmovePoints(const Array<Vertex*>& list, const Array<Shape*>& shapeList, bool includeMirrors,
                           bool withLevels)
    : vertices(list), shapes(shapeList)
{
    // keys: the listed shape holding each vertex in its base mesh, else -1;
    // marks: the position there
    for (int32_t i = 0; i < vertices.count; ++i) {
        // Reset before the shapes number their vertices: a key left from other use would be taken
        // as an index into shapes.
        vertices[i]->key = -1;
        if (includeMirrors && vertices[i]->mirror)
            vertices[i]->mirror->key = -1;
    }
    for (int32_t s = 0; s < shapes.count; ++s) {
        const Array<Vertex*>& base = shapes[s]->vertices;
        for (int32_t j = 0; j < base.count; ++j) {
            base[j]->key = s;
            base[j]->mark = j;
        }
    }
    // the level meshes' frame points of the listed shapes, by address
    std::unordered_map<const Vertex*, SavedPosition> levelPoints;
    for (int32_t s = 0; s < shapes.count; ++s)
        for (int L = 1; L < shapes[s]->subdivision.levelCount(); ++L)
            if (InnerShape* level = shapes[s]->subdivision.levelMesh(L); level && level != shapes[s]) {
                levelPoints[&level->axisOrigin] = SavedPosition{shapes[s], nullptr, AxisOrigin, 0, 0, 0, L};
                levelPoints[&level->mirrorPlane.point] = SavedPosition{shapes[s], nullptr, MirrorPoint, 0, 0, 0, L};
                levelPoints[&level->mirrorPlane.normal] = SavedPosition{shapes[s], nullptr, MirrorNormal, 0, 0, 0, L};
            }
    auto save = [this, &levelPoints](Vertex* vertex, int32_t index) {
        auto* saved = new SavedPosition;
        saved->owner = vertex->key != -1 ? shapes[vertex->key] : nullptr;
        saved->vertex = vertex;
        saved->index = index;
        // A vertex outside the listed base meshes may still be a frame point of a level mesh; if
        // it is neither, owner stays null and the index goes unread.
        if (!saved->owner) {
            const auto found = levelPoints.find(vertex);
            if (found != levelPoints.end()) {
                saved->owner = found->second.owner;
                saved->index = found->second.index;
                saved->level = found->second.level;
            }
        }
        if (isDisplacedLevelVertex(vertex)) {
            saved->x = vertex->displacement->x;
            saved->y = vertex->displacement->y;
            saved->z = vertex->displacement->z;
        } else {
            saved->x = vertex->x;
            saved->y = vertex->y;
            saved->z = vertex->z;
        }
        savedPositions.append(saved);
    };
    // a vertex listed twice is saved once: a second exchange would undo the first
    std::unordered_set<const Vertex*> listed;
    for (int32_t i = 0; i < vertices.count; ++i)
        if (listed.insert(vertices[i]).second)
            save(vertices[i], vertices[i]->mark);

    if (includeMirrors) {
        // the partners' places, before the marks turn into "listed" flags
        Array<int32_t> partnerIndex;
        // Entry i belongs to vertices[i], so a vertex without a partner adds a 0 to keep the two
        // lists in step.
        for (int32_t i = 0; i < vertices.count; ++i)
            partnerIndex.append(vertices[i]->mirror ? vertices[i]->mirror->mark : 0);
        // a stale -1 on a partner must not pass it off as listed
        for (int32_t i = 0; i < vertices.count; ++i)
            if (vertices[i]->mirror)
                vertices[i]->mirror->mark = 0;
        // Runs after the partners are zeroed, since a partner can be listed itself and then has to
        // end at -1.
        for (int32_t i = 0; i < vertices.count; ++i)
            vertices[i]->mark = -1;
        for (int32_t i = 0; i < vertices.count; ++i) {
            Vertex* partner = vertices[i]->mirror;
            if (!partner || partner->mark == -1)
                continue;
            save(partner, partnerIndex[i]);
            // Two listed vertices can share a partner; the -1 keeps the second from saving it
            // again.
            partner->mark = -1;
        }
    }

    if (withLevels) {
        for (int32_t s = 0; s < shapes.count; ++s) {
            auto* snapshot = new DisplacementSnapshot;
            snapshot->capture(shapes[s]);
            levelSnapshots.append(snapshot);
        }
    }
    // Comes last, because it overwrites marks with stamps and reads the finished savedPositions
    // and levelSnapshots.
    holdDivisions();
}

void URmovePoints::holdDivisions()
{
    for (int32_t s = 0; s < shapes.count; ++s) {
        Shape* shape = shapes[s];
        if (shape->subdivision.levelCount() < 2)
            continue;
        // A fresh stamp singles out this shape's saved vertices without clearing the marks of the
        // others first.
        const int32_t stamp = shape->takeVisitStamps(1);
        bool any = false;
        for (int32_t i = 0; i < savedPositions.count; ++i)
            if (const SavedPosition& saved = *savedPositions[i]; saved.owner == shape && saved.level == 0)
                if (Vertex* v = resolve(saved)) {
                    v->mark = stamp;
                    any = true;
                }
        Array<Face*> held;
        for (int32_t f = 0; any && f < shape->faces.count; ++f) {
            Face* face = shape->faces[f];
            if (face->holes.count == 0)
                continue;
            bool touched = false;
            forEachCorner(*face, [&](const FaceCorner& corner) { touched = touched || corner.vertex->mark == stamp; });
            if (touched) {
                divisions.push_back({s, f, face, face->holes[0].holes});
                held.append(face);
            }
        }
        // With level snapshots the displacement is already held for the whole shape, so a separate
        // record is kept only without them.
        if (held.count > 0 && levelSnapshots.count == 0 && shape->hasDisplacements()) {
            HeldDisplacement& kept = displacements.emplace_back();
            kept.shape = s;
            kept.values.captureFaces(shape, held);
        }
    }
}

namespace {

// Whether two kept divisions hold the same cells (their records of folds
// and positions aside).
bool sameCells(const Array<Face>& a, const Array<Face>& b)
{
    if (a.count != b.count)
        return false;
    for (int32_t i = 0; i < a.count; ++i) {
        if (a[i].corners.count != b[i].corners.count)
            return false;
        for (int32_t c = 0; c < a[i].corners.count; ++c)
            if (a[i].corners[c].u != b[i].corners[c].u)
                return false;
    }
    return true;
}

} // namespace

void URmovePoints::exchangeDivisions(int32_t s)
{
    Shape* shape = shapes[s];
    // the held faces still in their places
    std::vector<HeldDivision*> live;
    Array<Face*> faces;
    bool rebuild = false;
    // The tests run left to right: the index is checked against the face count, the pointer
    // against the face now at that index, and only then is the face read, since it may be gone.
    for (HeldDivision& held : divisions)
        if (held.shape == s && held.index < shape->faces.count && shape->faces[held.index] == held.face &&
            held.face->holes.count > 0) {
            live.push_back(&held);
            faces.append(held.face);
            rebuild = rebuild || !sameCells(held.face->holes[0].holes, held.division);
        }
    HeldDisplacement* sculpted = nullptr;
    for (HeldDisplacement& kept : displacements)
        if (kept.shape == s)
            sculpted = &kept;
    DisplacementSnapshot now;
    // Taken before the swap, while the level vertices still belong to the division being left.
    if (rebuild && sculpted)
        now.captureFaces(shape, faces);
    // the whole record, so that the folds it settled with come back too
    for (HeldDivision* held : live)
        std::swap(held->face->holes[0].holes, held->division);
    // Same cells everywhere: the swapped records suffice and the existing level meshes still fit.
    if (!rebuild)
        return;
    shape->subdivision.rebuildKeepingDisplacements();
    if (sculpted) {
        // Has to follow the rebuild, which makes the level vertices these values go to. The swap
        // then stores the displacement of the state just left for the next exchange.
        sculpted->values.restoreUnder(faces);
        std::swap(sculpted->values, now);
    }
    shape->refreshLevels();
}

URmovePoints::~URmovePoints()
{
    for (int32_t i = 0; i < savedPositions.count; ++i)
        delete savedPositions[i];
    for (int32_t i = 0; i < levelSnapshots.count; ++i)
        delete levelSnapshots[i];
}

// There is nothing to take after the change: undo picks up the new values itself while it puts the
// old ones back.
bool URmovePoints::commit() { return true; }

bool URmovePoints::changesScene() const { return savedPositions.count > 0 || levelSnapshots.count > 0; }

bool URmovePoints::undo()
{
    // With x saved as 1 and now 5, this pass leaves the vertex at 1 and 5 in the record; the next
    // pass reverses that. A place that no longer resolves is skipped and keeps its saved value.
    for (int32_t i = 0; i < savedPositions.count; ++i) {
        SavedPosition& saved = *savedPositions[i];
        Vertex* vertex = resolve(saved);
        if (!vertex)
            continue;
        const Point3D other(saved.x, saved.y, saved.z);
        if (isDisplacedLevelVertex(vertex)) {
            saved.x = vertex->displacement->x;
            saved.y = vertex->displacement->y;
            saved.z = vertex->displacement->z;
            vertex->setDisplacement(other);
        } else {
            saved.x = vertex->x;
            saved.y = vertex->y;
            saved.z = vertex->z;
            vertex->x = other.x;
            vertex->y = other.y;
            vertex->z = other.z;
        }
    }

    // each level snapshot takes the state it leaves before a division of the
    // other state changes the level vertices
    Array<DisplacementSnapshot*> current;
    for (int32_t s = 0; s < levelSnapshots.count; ++s) {
        current.append(new DisplacementSnapshot);
        current[s]->capture(shapes[s]);
    }
    for (int32_t s = 0; s < shapes.count && !divisions.empty(); ++s)
        exchangeDivisions(s);
    for (int32_t s = 0; s < levelSnapshots.count; ++s) {
        clearLevelDisplacement(shapes[s]);
        levelSnapshots[s]->restore();
        delete levelSnapshots[s];
        // The state captured above takes the slot of the one just applied, ready for the next
        // call.
        levelSnapshots[s] = current[s];
    }

    // base vertices of the listed shapes alone: only the faces around them
    // and their children are recomputed
    bool aroundOnly = levelSnapshots.count == 0;
    // One vertex without an owner or on a level mesh switches all shapes to the full recompute,
    // since its surroundings cannot be found through a base index.
    for (int32_t i = 0; i < savedPositions.count && aroundOnly; ++i)
        aroundOnly = savedPositions[i]->owner != nullptr && savedPositions[i]->level == 0;
    for (int32_t s = 0; s < shapes.count; ++s) {
        if (aroundOnly) {
            Array<Vertex*> moved;
            for (int32_t i = 0; i < savedPositions.count; ++i) {
                const SavedPosition& saved = *savedPositions[i];
                const Array<Vertex*>& base = shapes[s]->vertices;
                if (saved.owner == shapes[s] && saved.index >= 0 && saved.index < base.count)
                    moved.append(base[saved.index]);
            }
            shapes[s]->recomputeAroundFaces(Array<Face*>(), true, moved);
        } else {
            shapes[s]->recompute(true, true, -1);
        }
        if (TextureProxy* proxy = asTextureProxy(shapes[s]))
            proxy->writeTexCoords();
    }
    return true;
}

// The exchange is its own inverse, so the same call goes forward again.
bool URmovePoints::redo() { return undo(); }
