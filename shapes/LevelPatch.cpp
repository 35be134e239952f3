// The patch stage of the partial level rebuild: the changed and new faces are
// subdivided on a temporary shape that borrows the base elements, their
// children are joined to the kept children along the seam edges, and the new
// level elements and map entries move into the shape's levels.

#include <new>
#include <vector>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "shapes/LevelMaps.h"
#include "shapes/Shape.h"
#include "shapes/SubdivisionLevels.h"

namespace {

// The 2^level children of a base edge in a level record of `levels`, found
// through the edge's key first (the position it had in the patch shape's
// base), else through childEdges.
Edge** patchChildEdges(const SubdivisionLevels& levels, Edge* edge, int level, int& count)
{
    count = 0;
    const SubdivisionLevel* record = levels.levels.data[level];
    const int at = edge->key;
    if (at >= 0 && at < record->edgeMap.count && record->edgeMap.data[at].base == edge) {
        Edge* first = record->edgeMap.data[at].firstChild;
        const InnerShape* mesh = record->mesh;
        const int n = 1 << level;
        if (first && first->index >= 0 && first->index + n <= mesh->edges.count &&
            mesh->edges.data[first->index] == first) {
            count = n;
            return mesh->edges.data + first->index;
        }
    }
    return levels.childEdges(edge, level, count);
}

// The patch shape: it borrows the patch faces with their corner vertices and
// edges (keys keep the duplicates out) and is subdivided to the shape's level
// count. Afterwards the base edges of the patch carry their patch position as
// key.
Shape* subdividePatchShape(const SubdivisionLevels& levels, LevelPatchLists& lists)
{
    Shape* patch = new (ObjectPool<Shape>::allocate()) Shape();
    // (the holes' corners too: their contours are refined with the face)
    for (int i = 0; i < lists.patch.count; ++i)
        forEachCorner(*lists.patch.data[i], [](const FaceCorner& corner) {
            corner.vertex->key = 0;
            corner.edge->key = 0;
        });
    for (int i = 0; i < lists.patch.count; ++i) {
        Face* f = lists.patch.data[i];
        patch->faces.append(f);
        lists.borrowedFaceIndices.push_back(f->index);
        forEachCorner(*f, [patch, &lists](const FaceCorner& corner) {
            Vertex* v = corner.vertex;
            Edge* e = corner.edge;
            if (v->key == 0) {
                v->key = 1;
                patch->vertices.append(v);
                lists.borrowedVertexIndices.push_back(v->index);
            }
            if (e->key == 0) {
                e->key = 1;
                patch->edges.append(e);
                lists.borrowedEdgeIndices.push_back(e->index);
            }
        });
    }
    patch->display = levels.owner->display;
    patch->subdivision.holeShape = levels.holeShape ? levels.holeShape : levels.owner;
    for (int k = 1; k < levels.levels.count; ++k)
        patch->subdivision.subdivide();
    return patch;
}

// The patch's children of the seam edges on every level, with both ends of
// each, collected before the stitching.
void collectSeamChildren(const SubdivisionLevels& patchLevels, int levelCount, LevelPatchLists& lists)
{
    for (int k = 1; k < levelCount; ++k)
        for (int s = 0; s < lists.seams.count; ++s) {
            int count = 0;
            Edge** children = patchChildEdges(patchLevels, lists.seams.data[s], k, count);
            for (int j = 0; j < count; ++j) {
                lists.seamEdges.append(children[j]);
                lists.seamVertices.append(children[j]->start);
                lists.seamVertices.append(children[j]->end);
            }
        }
}

// Stitches: the patch's children along the seams take the kept ones' place
// in the faces of the patch levels.
void stitchSeams(const SubdivisionLevels& levels, const SubdivisionLevels& patchLevels, const LevelPatchLists& lists)
{
    for (int k = 1; k < levels.levels.count; ++k)
        for (int s = 0; s < lists.seams.count; ++s) {
            Edge* e = lists.seams.data[s];
            int kept = 0;
            const auto found = lists.oldEdgePositions.find(e);
            Edge** old = found == lists.oldEdgePositions.end()
                             ? levels.childEdges(e, k, kept)
                             : childEdgesAt(levels.levels.data[k], found->second, k, kept);
            int made = 0;
            Edge** fresh = patchChildEdges(patchLevels, e, k, made);
            for (int j = 0; j < kept && j < made; ++j) {
                Edge* o = old[j];
                Edge* p = fresh[j];
                Vertex* pStart = p->start;
                Vertex* pEnd = p->end;
                const bool startDiffers = pStart != o->start;
                const bool endDiffers = pEnd != o->end;
                for (int i = 0; i < p->faces.count; ++i) {
                    Face* f = p->faces.data[i];
                    o->addFace(f);
                    f->replaceEdge(p, o);
                    if (startDiffers)
                        f->replaceVertexInFan(pStart, o->start);
                    if (endDiffers)
                        f->replaceVertexInFan(pEnd, o->end);
                }
                p->start = o->start;
                p->end = o->end;
            }
        }
}

// A patch vertex whose kept faces share no seam edge with the patch (two fans
// meeting at the vertex) still has its level vertices in the shape: the patch
// uses those instead of its own, which join the seam vertices.
void useKeptFanVertices(const SubdivisionLevels& levels, const Shape& patch, LevelPatchLists& lists)
{
    const SubdivisionLevels& patchLevels = patch.subdivision;
    std::vector<Vertex*> replacement;
    for (int k = 1; k < levels.levels.count; ++k) {
        const SubdivisionLevel* record = levels.levels.data[k];
        const SubdivisionLevel* patchRecord = patchLevels.levels.data[k];
        InnerShape* patchMesh = patchRecord->mesh;
        const InnerShape* mesh = record->mesh;
        replacement.clear();
        for (int i = 0; i < patchMesh->vertices.count; ++i)
            patchMesh->vertices.data[i]->key = -1;
        for (int i = 0; i < record->vertexMap.count; ++i) {
            const VertexMapEntry& entry = record->vertexMap.data[i];
            const Vertex* b = entry.base;
            if (!b || !holdsAt(mesh->vertices, entry.levelVertex) || b->key < 0 || b->key >= patch.vertices.count ||
                patch.vertices.data[b->key] != b || b->key >= patchRecord->vertexMap.count)
                continue;
            Vertex* own = patchRecord->vertexMap.data[b->key].levelVertex;
            if (!own || own == entry.levelVertex || !holdsAt(patchMesh->vertices, own))
                continue;
            own->key = int(replacement.size());
            replacement.push_back(entry.levelVertex);
            lists.seamVertices.append(own);
        }
        if (replacement.empty())
            continue;
        auto replaced = [&replacement, patchMesh](Vertex* v) {
            return holdsAt(patchMesh->vertices, v) && v->key >= 0 ? replacement[size_t(v->key)] : v;
        };
        for (int i = 0; i < patchMesh->faces.count; ++i) {
            Face* f = patchMesh->faces.data[i];
            for (int c = 0; c < f->corners.count; ++c)
                f->corners.data[c].vertex = replaced(f->corners.data[c].vertex);
        }
        for (int i = 0; i < patchMesh->edges.count; ++i) {
            Edge* e = patchMesh->edges.data[i];
            e->start = replaced(e->start);
            e->end = replaced(e->end);
        }
    }
}

// Moves the elements of one patch level into the shape's level of the same
// number, save the duplicates along the seams (marked non-zero here), and
// numbers the ones that came; the kept elements are numbered already.
void mergePatchElements(SubdivisionLevel& record, InnerShape& patchMesh, const LevelPatchLists& lists)
{
    InnerShape* mesh = record.mesh;
    patchMesh.setVertexMarks(0);
    patchMesh.setEdgeMarks(0);
    for (int i = 0; i < lists.seamVertices.count; ++i)
        lists.seamVertices.data[i]->mark += 1;
    for (int i = 0; i < lists.seamEdges.count; ++i)
        lists.seamEdges.data[i]->mark += 1;
    const int oldVertices = mesh->vertices.count;
    const int oldEdges = mesh->edges.count;
    const int oldFaces = mesh->faces.count;
    reserveMore(mesh->vertices, patchMesh.vertices.count);
    reserveMore(mesh->edges, patchMesh.edges.count);
    reserveMore(mesh->faces, patchMesh.faces.count);
    for (int i = 0; i < patchMesh.vertices.count; ++i)
        if (patchMesh.vertices.data[i]->mark == 0)
            mesh->vertices.append(patchMesh.vertices.data[i]);
    for (int i = 0; i < patchMesh.edges.count; ++i) {
        Edge* e = patchMesh.edges.data[i];
        if (e->mark != 0)
            continue;
        mesh->edges.append(e);
        if (e->flags & ElementFlags::Crease)
            record.creasedEdges += 1;
    }
    for (int i = 0; i < patchMesh.faces.count; ++i)
        mesh->faces.append(patchMesh.faces.data[i]);
    patchMesh.vertices.count = 0;
    patchMesh.edges.count = 0;
    patchMesh.faces.count = 0;
    for (int i = oldVertices; i < mesh->vertices.count; ++i)
        mesh->vertices.data[i]->index = i;
    for (int i = oldEdges; i < mesh->edges.count; ++i)
        mesh->edges.data[i]->index = i;
    for (int i = oldFaces; i < mesh->faces.count; ++i)
        mesh->faces.data[i]->index = i;
}

// The patch level's map entries follow the old ones, save those of the
// duplicates along the seams (the kept children stand for them); reads the
// marks mergePatchElements left.
void appendPatchMapEntries(SubdivisionLevel& record, const SubdivisionLevel& patchRecord)
{
    reserveMore(record.faceMap, patchRecord.faceMap.count);
    reserveMore(record.edgeMap, patchRecord.edgeMap.count);
    reserveMore(record.vertexMap, patchRecord.vertexMap.count);
    for (int i = 0; i < patchRecord.faceMap.count; ++i)
        record.faceMap.append(patchRecord.faceMap.data[i]);
    for (int i = 0; i < patchRecord.edgeMap.count; ++i) {
        const EdgeMapEntry& entry = patchRecord.edgeMap.data[i];
        if (entry.firstChild && entry.firstChild->mark == 0)
            record.edgeMap.append(entry);
    }
    for (int i = 0; i < patchRecord.vertexMap.count; ++i) {
        const VertexMapEntry& entry = patchRecord.vertexMap.data[i];
        if (entry.levelVertex && entry.levelVertex->mark == 0)
            record.vertexMap.append(entry);
    }
}

// The replaced duplicates go back to their pools, each once: the marks pick
// them out before any is released.
void releaseSeamDuplicates(const LevelPatchLists& lists)
{
    for (int i = 0; i < lists.seamVertices.count; ++i)
        lists.seamVertices.data[i]->mark = 0;
    for (int i = 0; i < lists.seamEdges.count; ++i)
        lists.seamEdges.data[i]->mark = 0;
    Array<Vertex*> vertices;
    Array<Edge*> edges;
    for (int i = 0; i < lists.seamVertices.count; ++i) {
        Vertex* v = lists.seamVertices.data[i];
        if (v->mark == 0) {
            v->mark = 1;
            vertices.append(v);
        }
    }
    for (int i = 0; i < lists.seamEdges.count; ++i) {
        Edge* e = lists.seamEdges.data[i];
        if (e->mark == 0) {
            e->mark = 1;
            edges.append(e);
        }
    }
    for (int i = 0; i < vertices.count; ++i)
        vertices.data[i]->release();
    for (int i = 0; i < edges.count; ++i)
        edges.data[i]->release();
}

} // namespace

void SubdivisionLevels::buildPatchLevels(LevelPatchLists& lists)
{
    Shape* patch = subdividePatchShape(*this, lists);
    lists.patchShape = patch;
    SubdivisionLevels& patchLevels = patch->subdivision;
    collectSeamChildren(patchLevels, levels.count, lists);
    stitchSeams(*this, patchLevels, lists);
    useKeptFanVertices(*this, *patch, lists);
    for (int k = 1; k < levels.count; ++k) {
        SubdivisionLevel* record = levels.data[k];
        SubdivisionLevel* patchRecord = patchLevels.levels.data[k];
        const int32_t oldFaces = record->mesh->faces.count;
        mergePatchElements(*record, *patchRecord->mesh, lists);
        // the patch's faces get zeroed corner normals, which the update
        // around the ring fills
        if (lists.carriesCornerNormals[size_t(k)]) {
            InnerShape& mesh = *record->mesh;
            resizeCornerNormals(mesh.cornerNormals, mesh.faces.count);
            for (int32_t i = oldFaces; i < mesh.faces.count; ++i)
                makeZeroedCornerNormals(mesh.cornerNormals.data[i], mesh.faces.data[i]->corners.count);
        }
        appendPatchMapEntries(*record, *patchRecord);
    }
    releaseSeamDuplicates(lists);
}

void SubdivisionLevels::disposePatch(LevelPatchLists& lists)
{
    Shape* patch = lists.patchShape;
    if (!patch)
        return;
    // the base elements belong to the shape
    patch->vertices.count = 0;
    patch->edges.count = 0;
    patch->faces.count = 0;
    patch->release();
    lists.patchShape = nullptr;
}
