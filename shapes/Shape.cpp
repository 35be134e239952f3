// Shape: construction, clear and release, kind, shade mode, level meshes
// and children, and the recompute of the base and the levels.

#include "shapes/Shape.h"

#include <new>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "shapes/ShapeInstance.h"

// Holds a base mesh together with the finer level meshes derived from it, and brings normals and
// positions up to date after a change. A recompute handles the base first, normals only, then the
// levels from 1 up to the displayed one, and ends by rebuilding the fast draw arrays. Partial
// recomputes translate base faces into their runs of children through each level's face map, and
// fall back to the whole shape when the list is empty or as long as the base. Shade mode and
// vertex face lists, by contrast, go to every level mesh, cached ones above the displayed level
// included.
int32_t maxSubdivisionLevel = 10;
bool propagateDisplacementToBase = false;
bool propagateDisplacementToLower = true;
int32_t smoothShadeAtSubdivisionLevel = 1;

Shape::Shape()
{
    keepsCornerNormalsBasis = true;
    subdivision.owner = this;
    subdivision.base->mesh = this;
    subdivision.clear();
    undisplacedAt_ = displacementWrites + 1; // no levels yet
}

Shape::Shape(const InnerShape& source) : InnerShape(source)
{
    keepsCornerNormalsBasis = true;
    subdivision.owner = this;
    subdivision.base->mesh = this;
    subdivision.clear();
    undisplacedAt_ = displacementWrites + 1;
    numberElements();
}

Shape::Shape(const Shape& source) : Shape(static_cast<const InnerShape&>(source))
{
    // The copy takes no symmetry, under which faces with holes are divided
    // as mirror images: each keeps the division its source face shows.
    if (!(source.display & DisplayFlags::Symmetry) || faces.count != source.faces.count)
        return;
    // Source and copy faces are paired by index, which is why differing face counts return above.
    HoleCells cells(&source);
    for (int i = 0; i < faces.count; ++i)
        if (faces.data[i]->holes.count != 0)
            cells.keepDivisionIn(source.faces.data[i], *faces.data[i]);
}

Shape::~Shape() { clear(); }

void Shape::clear()
{
    revision += 2;
    releaseElements();
    stamps.clear();
    cornerNormals.clear();
    cornerNormalsBasis = CornerNormalsBasis();
    name.drop();
    subdivision.tearDown();
    changedFaces.clear();
    fastPositions.clear();
    fastNormals.clear();
    fastQuadIndices.clear();
    // Nulling the pointer lets clear run again, as the destructor does after an explicit clear,
    // without releasing the instance twice.
    if (mirroredInstance) {
        mirroredInstance->release();
        mirroredInstance = nullptr;
    }
}

void Shape::release()
{
    clear();
    ObjectPool<Shape>::release(this);
}

void Shape::numberElements() { ShapeCore::numberElements(); }

int Shape::shapeKind() const { return ShapeKind::Shape; }

bool Shape::isInnerShape() const { return false; }

// With the option at 1, a flat shape stays flat at level 0 and shows smooth from level 1 on; with
// the option at 0 the first test fails and flat stays flat on every level. Modes other than flat
// pass through unchanged.
int Shape::effectiveShadeMode() const
{
    const int mode = shadeMode();
    if (mode == ShadeMode::Flat && smoothShadeAtSubdivisionLevel > 0 &&
        subdivision.currentLevel >= smoothShadeAtSubdivisionLevel)
        return ShadeMode::Smooth;
    return mode;
}

void Shape::setShadeMode(int mode)
{
    InnerShape::setShadeMode(mode);
    const int effective = effectiveShadeMode();
    for (int L = 1; L < subdivision.levels.count; ++L)
        if (InnerShape* mesh = subdivision.levels.data[L]->mesh)
            mesh->setShadeMode(effective);
    recompute(true, false, -1);
}

InnerShape* Shape::currentLevelMesh() { return subdivision.levelMesh(subdivision.currentLevel); }

void Shape::collectLevelMeshes(Array<InnerShape*>& list)
{
    subdivision.collectMeshes(list);
    if (list.count == 0)
        list.append(this);
}

// mesh is written even when the answer is false: it may then be null or the shape itself, so use
// it only on true.
bool Shape::levelMeshAt(int level, InnerShape*& mesh) const
{
    mesh = subdivision.levelMesh(level);
    return mesh && mesh != this;
}

bool Shape::childFaceRun(int level, const Face* face, int& first, int& count) const
{
    if (level < 1 || level >= subdivision.levels.count)
        return false;
    const SubdivisionLevel* record = subdivision.levels.data[level];
    const InnerShape* mesh = record->mesh;
    const int at = face->index;
    if (!mesh || at < 0 || at >= record->faceMap.count)
        return false;
    const FaceMapEntry& entry = record->faceMap.data[at];
    if (entry.base != face || !entry.firstChild)
        return false;
    first = entry.firstChild->index;
    // Each corner gives one child on level 1, and each further level splits a child into four: a
    // quad has 4 << 0 = 4 children on level 1 and 4 << 4 = 64 on level 3, a triangle 3 << 2 = 12
    // on level 2.
    count = entry.cornerCount << (2 * (level - 1));
    // The run must lie wholly inside the mesh and the first child must still stand at its own
    // index, otherwise the numbering does not match the map.
    if (count <= 0 || first < 0 || first + count > mesh->faces.count || mesh->faces.data[first] != entry.firstChild)
        return false;
    return true;
}

// Appends to out without emptying it, so a caller reusing the array resets its count first. Level
// 0 skips the face map and takes the face at the same index.
void Shape::childFacesOnLevel(const Array<Face*>& faces, Array<Face*>& out, int level)
{
    if (level < 0 || level >= subdivision.levels.count)
        return;
    const SubdivisionLevel* record = subdivision.levels.data[level];
    const InnerShape* mesh = record->mesh;
    for (int i = 0; i < faces.count; ++i) {
        Face* face = faces.data[i];
        const int a = face->index;
        if (level > 0 && a >= 0 && a < record->faceMap.count) {
            const FaceMapEntry& entry = record->faceMap.data[a];
            if (!entry.firstChild)
                continue;
            const int first = entry.firstChild->index;
            const double runLength = double(entry.cornerCount) * double(1LL << (2 * (level - 1)));
            const int count = int(runLength);
            // The run is cut off at the end of the level's face list.
            for (int j = 0; j < count && first + j < mesh->faces.count; ++j)
                if (first + j >= 0)
                    out.append(mesh->faces.data[first + j]);
        } else if (a >= 0 && a < mesh->faces.count) {
            out.append(mesh->faces.data[a]);
        }
    }
}

bool Shape::redivideFoldedHoleFaces(const Array<Face*>* list)
{
    if (subdivision.levels.count < 2 || redividing_)
        return false;
    bool changed = false;
    const int count = list ? list->count : faces.count;
    for (int i = 0; i < count; ++i) {
        Face* f = list ? list->data[i] : faces.data[i];
        if (f->holes.count != 0)
            changed = HoleCells::keepDivision(*f) || changed;
    }
    if (!changed)
        return false;
    // Set around the rebuild so that a recompute reached from it cannot start another one.
    redividing_ = true;
    subdivision.rebuildKeepingDisplacements();
    refreshLevels();
    redividing_ = false;
    return true;
}

void Shape::recompute(bool normals, bool positions, int shadeMode)
{
    // While the levels lag behind the base, their maps and stencils describe an older mesh, so
    // only the base is recomputed.
    if (subdivision.levelsBehind) {
        InnerShape::recompute(normals, false, shadeMode == -1 ? effectiveShadeMode() : shadeMode);
        return;
    }
    if (positions)
        redivideFoldedHoleFaces(nullptr);
    const int s = shadeMode == -1 ? effectiveShadeMode() : shadeMode;
    InnerShape::recompute(normals, false, s);
    // the levels' flat tables place what they can; their own stencils the rest
    const int placed = positions ? subdivision.evaluateLevels(subdivision.currentLevel) : 0;
    // If placed is 2 and level 3 is displayed, levels 1 and 2 take only normals here and level 3
    // also places its vertices.
    for (int L = 1; L <= subdivision.currentLevel; ++L) {
        InnerShape* mesh;
        if (levelMeshAt(L, mesh))
            mesh->recompute(normals, positions && L > placed, s);
    }
    rebuildFastDrawArrays();
}

void Shape::recomputeChanged() { recomputeChanged(true, true, -1); }

void Shape::recomputeChanged(bool normals, bool positions, int shadeMode)
{
    recomputeForFaces(changedFaces, normals, positions, shadeMode);
}

void Shape::recomputeForFaces(const Array<Face*>& list, bool normals, bool positions, int shadeMode)
{
    const int s = shadeMode == -1 ? effectiveShadeMode() : shadeMode;
    // The order of the tests matters: hole faces are checked here only for a partial list, since
    // recompute checks all of them itself. Once they are divided afresh the levels have been
    // rebuilt, so a partial pass would no longer do.
    if (list.count == 0 || list.count == faces.count || (positions && redivideFoldedHoleFaces(&list))) {
        recompute(normals, positions, s);
        return;
    }
    InnerShape::recomputeForFaces(list, normals, false, s);
    const int D = subdivision.currentLevel;
    if (D > 0) {
        Array<Face*> children;
        for (int L = 1; L <= D; ++L) {
            children.count = 0;
            childFacesOnLevel(list, children, L);
            InnerShape* mesh;
            if (levelMeshAt(L, mesh))
                recomputeLevelFaces(*subdivision.levels.data[L], children, normals, positions, s);
        }
    }
    rebuildFastDrawArrays();
}

void Shape::recomputeLevelFaces(SubdivisionLevel& record, const Array<Face*>& children, bool normals, bool positions,
                                int shadeMode)
{
    InnerShape& mesh = *record.mesh;
    // wire edges and lone vertices on the level: their places depend on
    // sources no face shows, so the whole level is looked at
    if (record.looseElements) {
        mesh.recomputeForFaces(children, normals, positions, shadeMode);
        return;
    }
    if (positions && normals) {
        mesh.recomputeForFacesOnly(children, record.creasedEdges > 0, shadeMode, true);
        return;
    }
    if (record.creasedEdges > 0)
        mesh.updateCornerNormals(children);
    else
        mesh.cornerNormals.clear();
    if (positions) {
        Array<Vertex*> moved;
        // Neighbouring children share corners; the stamp lets each vertex into moved once.
        const int32_t s = mesh.takeVisitStamps(1);
        for (int i = 0; i < children.count; ++i)
            forEachCorner(*children.data[i], [&](const FaceCorner& corner) {
                Vertex* v = corner.vertex;
                if (v->mark != s) {
                    v->mark = s;
                    moved.append(v);
                }
            });
        for (int i = 0; i < moved.count; ++i) {
            Vertex& v = *moved.data[i];
            // A vertex without a stencil has nothing to be placed from and keeps its position.
            if (v.stencil.count == 0)
                continue;
            // The place is computed anew from the stencil before the displacement is added, so
            // repeated calls do not pile the displacement up.
            const Point3D p = v.stencilSum();
            const Displacement* d = v.displacement;
            v.x = d ? p.x + d->x : p.x;
            v.y = d ? p.y + d->y : p.y;
            v.z = d ? p.z + d->z : p.z;
        }
    }
    if (!normals)
        return;
    mesh.recomputeNormalsForFaces(children, shadeMode == -1 ? mesh.shadeMode() : shadeMode);
}

void Shape::recomputeAroundFaces(const Array<Face*>& seed, bool positions, const Array<Vertex*>& moved)
{
    Array<Face*> around;
    collectFacesAround(seed, around, moved, levelsFollowWireEdges());
    // An empty list must stop here, because recomputeForFaces takes it to mean the whole shape.
    if (around.count > 0)
        recomputeForFaces(around, true, positions, -1);
}

void Shape::buildVertexFaceLists()
{
    InnerShape::buildVertexFaceLists();
    // Starts at 1 because level 0 is this shape: calling the virtual method on it would recurse
    // without end.
    for (int L = 1; L < subdivision.levels.count; ++L)
        if (InnerShape* mesh = subdivision.levels.data[L]->mesh)
            mesh->buildVertexFaceLists();
}

void Shape::freeVertexFaceLists()
{
    InnerShape::freeVertexFaceLists();
    for (int L = 1; L < subdivision.levels.count; ++L)
        if (InnerShape* mesh = subdivision.levels.data[L]->mesh)
            mesh->freeVertexFaceLists();
}
