#include "shapes/SubdivisionLevels.h"

#include <cmath>
#include <new>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "core/Prefetch.h"
#include "mesh/InnerShape.h"
#include "shapes/Shape.h"

namespace {

constexpr uint16_t kFlaggedBits = ElementFlags::Crease | ElementFlags::Border;

// Makes room for n elements in one step; the block only grows.
template <class T>
void reserve(Array<T>& array, int32_t n)
{
    if (n <= array.capacity)
        return;
    T* block = new T[n]();
    for (int32_t i = 0; i < array.count; ++i)
        block[i] = array.data[i];
    delete[] array.data;
    array.data = block;
    array.capacity = n;
}

bool isFlagged(const Geometry* g) { return (g->flags & kFlaggedBits) != 0; }

// How far ahead the walks over source elements start loading them.
constexpr int kAhead = 16;

// Starts loading edge k's ends and the block of its face list; edge k + kAhead
// itself, so that the next calls find it loaded.
void prefetchEdge(Edge* const* edges, int k, int count)
{
    if (k + kAhead < count)
        prefetch(edges[k + kAhead]);
    if (k + kAhead / 2 < count) {
        const Edge* e = edges[k + kAhead / 2];
        prefetch(e->start);
        prefetch(e->end);
        prefetch(e->faces.data);
    }
}

// Starts loading face i's corner block, face i + kAhead itself, and the corner
// vertices and edges of face i + kAhead / 4.
void prefetchFace(Face* const* faces, int i, int count)
{
    if (i + kAhead < count)
        prefetch(&faces[i + kAhead]->corners);
    if (i + kAhead / 2 < count)
        prefetch(faces[i + kAhead / 2]->corners.data);
    if (i + kAhead / 4 < count) {
        const Face* f = faces[i + kAhead / 4];
        for (int c = 0; c < f->corners.count; ++c) {
            prefetch(f->corners.data[c].vertex);
            prefetch(f->corners.data[c].edge);
        }
    }
}

// Pool storage for a known number of objects, taken from the pool a chunk at
// a time (one lock per chunk) and handed out in the pool's order, so the
// objects are the ones single allocations would give. Asking for more than
// announced falls back to single allocations.
template <class T>
class PooledStorage
{
public:
    explicit PooledStorage(int64_t total) : remaining(total) {}
    PooledStorage(const PooledStorage&) = delete;
    PooledStorage& operator=(const PooledStorage&) = delete;
    // Gives back storage taken but not handed out.
    ~PooledStorage()
    {
        for (int32_t i = taken - 1; i >= next; --i)
            ObjectPool<T>::release(chunk[i]);
    }

    T* take()
    {
        if (next == taken) {
            if (remaining <= 0)
                return ObjectPool<T>::allocate();
            taken = remaining < kChunk ? int32_t(remaining) : kChunk;
            remaining -= taken;
            next = 0;
            ObjectPool<T>::allocate(chunk, taken);
        }
        return chunk[next++];
    }

private:
    static constexpr int32_t kChunk = 256;
    T* chunk[kChunk];
    int64_t remaining;
    int32_t taken = 0;
    int32_t next = 0;
};

Vertex* newLevelVertex(InnerShape* mesh, PooledStorage<Vertex>& storage)
{
    Vertex* v = new (storage.take()) Vertex(0.0f, 0.0f, 0.0f);
    mesh->vertices.append(v);
    return v;
}

Edge* newLevelEdge(InnerShape* mesh, PooledStorage<Edge>& storage, Vertex* a, Vertex* b)
{
    Edge* e = new (storage.take()) Edge(a, b);
    mesh->edges.append(e);
    return e;
}

void addEntry(Vertex* v, Vertex* source, float weight, int32_t kind)
{
    StencilEntry entry;
    entry.source = source;
    entry.weight = weight;
    entry.flags = kind;
    v->stencil.append(entry);
}

// The stencil becomes the single entry {v, 1}: the vertex stays where it is.
void fixStencil(Vertex* vertexPoint, Vertex* parent)
{
    vertexPoint->stencil.clear();
    addEntry(vertexPoint, parent, 1.0f, StencilKind::Source);
}

bool hasSource(const Vertex* v, const Vertex* source)
{
    for (int i = 0; i < v->stencil.count; ++i)
        if (v->stencil.data[i].source == source)
            return true;
    return false;
}

// Prepares a vertex for buildFaceStencils: mark -1 asks for a rebuild, so the
// stencil is emptied and the mark becomes 0 on first contact. Returns whether
// entries may be appended (mark 0 or more).
bool touchStencil(Vertex* v)
{
    if (v->mark == -1) {
        v->stencil.clear();
        v->mark = 0;
    }
    return v->mark >= 0;
}

// Sets fixed[i] for every vertex i (numbered by its mark, as are the edges)
// whose edges with faces do not form one fan: separate fans of faces meet
// there. The corners of each face join its two edges at the corner's vertex.
void markSeparateFans(const Array<Vertex*>& vertices, const Array<Edge*>& edges, const Array<Face*>& faces,
                      std::vector<char>& fixed)
{
    for (int k = 0; k < edges.count; ++k)
        edges.data[k]->mark = k;
    // one node per edge end: 2k at the start of edge k, 2k + 1 at its end
    std::vector<int32_t> parent(size_t(2 * edges.count));
    for (size_t i = 0; i < parent.size(); ++i)
        parent[i] = int32_t(i);
    auto root = [&parent](int32_t x) {
        while (parent[size_t(x)] != x) {
            parent[size_t(x)] = parent[size_t(parent[size_t(x)])];
            x = parent[size_t(x)];
        }
        return x;
    };
    auto endAt = [](const Edge* e, const Vertex* v) { return 2 * e->mark + (e->start == v ? 0 : 1); };
    for (int i = 0; i < faces.count; ++i) {
        const Face* f = faces.data[i];
        const int n = f->corners.count;
        for (int c = 0; c < n; ++c) {
            const Vertex* v = f->corners.data[c].vertex;
            const Edge* in = f->corners.data[(c + n - 1) % n].edge;
            const Edge* out = f->corners.data[c].edge;
            if (!in || !out)
                continue;
            const int32_t a = root(endAt(in, v));
            const int32_t b = root(endAt(out, v));
            if (a != b)
                parent[size_t(a)] = b;
        }
    }
    std::vector<int32_t> fan(size_t(vertices.count), -1);
    for (int k = 0; k < edges.count; ++k) {
        const Edge* e = edges.data[k];
        if (e->faces.count == 0)
            continue;
        for (int end = 0; end < 2; ++end) {
            const int32_t i = (end == 0 ? e->start : e->end)->mark;
            const int32_t r = root(2 * k + end);
            if (fan[size_t(i)] < 0)
                fan[size_t(i)] = r;
            else if (fan[size_t(i)] != r)
                fixed[size_t(i)] = 1;
        }
    }
}

bool displacementIsNonZero(const Vertex* v)
{
    const Displacement* d = v->displacement;
    // A NaN component compares unequal to 0 and so counts as non-zero.
    return d && (d->x != 0.0f || d->y != 0.0f || d->z != 0.0f);
}

} // namespace

void classifyBordersAndCreases(const Array<Vertex*>& vertices, const Array<Edge*>& edges,
                               int32_t Vertex::*counter, const std::vector<char>* sharpened)
{
    for (int i = 0; i < vertices.count; ++i) {
        Vertex* v = vertices.data[i];
        v->flags &= uint16_t(~kFlaggedBits);
        v->*counter = 0;
    }
    for (int k = 0; k < edges.count; ++k) {
        Edge* e = edges.data[k];
        const int faces = e->faces.count;
        if (faces > 1) {
            e->flags &= uint16_t(~ElementFlags::Border);
            // non-manifold or sharpened: its ends are flagged like a border's
            if (faces > 2 || (sharpened && (*sharpened)[size_t(k)])) {
                e->start->flags |= ElementFlags::Border;
                e->end->flags |= ElementFlags::Border;
            }
        } else {
            e->flags |= ElementFlags::Border;
            e->start->flags |= ElementFlags::Border;
            e->end->flags |= ElementFlags::Border;
        }
        if (e->flags & ElementFlags::Crease) {
            e->start->*counter += 1;
            e->end->*counter += 1;
        }
    }
    for (int i = 0; i < vertices.count; ++i) {
        Vertex* v = vertices.data[i];
        if (v->*counter >= 2)
            v->flags |= ElementFlags::Crease;
    }
}

SubdivisionLevel::~SubdivisionLevel()
{
    if (mesh)
        mesh->release();
    mesh = nullptr;
}

SubdivisionLevels::SubdivisionLevels()
{
    base = new SubdivisionLevel();
    levels.append(base);
}

SubdivisionLevels::~SubdivisionLevels() { tearDown(); }

void SubdivisionLevels::destroyLevelsAbove(int keep)
{
    while (levels.count > keep + 1) {
        SubdivisionLevel* record = levels.data[levels.count - 1];
        levels.count -= 1;
        delete record;
    }
}

void SubdivisionLevels::clear()
{
    destroyLevelsAbove(0);
    levels.clear();
    if (base)
        levels.append(base);
    currentLevel = 0;
}

void SubdivisionLevels::tearDown()
{
    clear();
    if (base) {
        base->mesh = nullptr; // the shape is not released through its record
        delete base;
        base = nullptr;
    }
    levels.clear();
    faceCopies.clear();
    currentLevel = 0;
}

InnerShape* SubdivisionLevels::levelMesh(int i) const
{
    if (i >= 0 && i < levels.count && levels.data[i]->mesh)
        return levels.data[i]->mesh;
    return owner;
}

void SubdivisionLevels::collectMeshes(Array<InnerShape*>& out) const
{
    for (int i = 0; i < levels.count; ++i)
        out.append(levels.data[i]->mesh);
}

void SubdivisionLevels::refillFaceCopies()
{
    faceCopies.clear();
    const Array<Face*>& faces = owner->faces;
    reserve(faceCopies, faces.count);
    for (int i = 0; i < faces.count; ++i) {
        FaceCopy& entry = faceCopies.data[i];
        entry.source = faces.data[i];
        entry.copy.copyFrom(*faces.data[i]);
    }
    faceCopies.count = faces.count;
}

void SubdivisionLevels::subdivide()
{
    if (!base || !owner)
        return;

    // reuse a cached level
    const int n = levels.count;
    if (n > 0 && currentLevel + 1 < n) {
        if (currentLevel < -1)
            currentLevel = 0;
        else
            currentLevel += 1;
        levelMesh(currentLevel)->recompute(true, true, -1);
        return;
    }

    // the displayed level is the source
    SubdivisionLevel* sourceRecord = base;
    InnerShape* source = owner;
    if (currentLevel >= 0 && currentLevel < n) {
        sourceRecord = levels.data[currentLevel];
        source = sourceRecord->mesh;
    }

    // source keys: the index of the base element each source element continues
    if (source == owner) {
        source->numberFaceKeys();
        source->numberEdgeKeys();
        source->numberVertexKeys();
    } else {
        source->setFaceKeys(-1);
        source->setEdgeKeys(-1);
        source->setVertexKeys(-1);
        for (int i = 0; i < sourceRecord->vertexMap.count; ++i)
            if (Vertex* v = sourceRecord->vertexMap.data[i].levelVertex)
                v->key = i;
        for (int i = 0; i < sourceRecord->edgeMap.count; ++i)
            if (Edge* e = sourceRecord->edgeMap.data[i].firstChild)
                e->key = i;
        for (int i = 0; i < sourceRecord->faceMap.count; ++i)
            if (Face* f = sourceRecord->faceMap.data[i].firstChild)
                f->key = i;
    }

    refillFaceCopies();

    // a new record whose maps name every base element
    SubdivisionLevel* record = new SubdivisionLevel();
    const Array<Face*>& baseFaces = owner->faces;
    const Array<Edge*>& baseEdges = owner->edges;
    const Array<Vertex*>& baseVertices = owner->vertices;
    // the children on level 1 (cells for a face with holes) are counted by the
    // level below, or by buildLevel when the base is the source
    const Array<FaceMapEntry>& below = sourceRecord->faceMap;
    for (int i = 0; i < baseFaces.count; ++i) {
        FaceMapEntry entry;
        entry.base = baseFaces.data[i];
        entry.cornerCount = baseFaces.data[i]->corners.count;
        if (source != owner && i < below.count && below.data[i].base == entry.base)
            entry.cornerCount = below.data[i].cornerCount;
        record->faceMap.append(entry);
    }
    for (int i = 0; i < baseEdges.count; ++i) {
        EdgeMapEntry entry;
        entry.base = baseEdges.data[i];
        record->edgeMap.append(entry);
    }
    for (int i = 0; i < baseVertices.count; ++i) {
        VertexMapEntry entry;
        entry.base = baseVertices.data[i];
        record->vertexMap.append(entry);
    }

    InnerShape* mesh = buildLevel(source, record);

    mesh->mirrorPlane.point = static_cast<const Point3D&>(owner->mirrorPlane.point);
    mesh->mirrorPlane.normal = static_cast<const Point3D&>(owner->mirrorPlane.normal);
    mesh->mirrorPlane.updateMatrix();

    levels.append(record);
    currentLevel = levels.count - 1;
}

// Catmull-Clark refinement of M into a new all-quad mesh.
//
// Vertices: face points, edge points, vertex points (each in source order).
// Edges: the halves 2k and 2k+1 of every source edge k, then the inner edges
// face by face. Faces: the n children of every source face, child c holding
// the face point at corner 0 and the face's corner c+1 at corner 2.
//
// Stencils: face point = mean of the corners; edge point = 1/4 of each end and
// of each adjacent face point, or the midpoint on a creased or border edge
// whose ends are both flagged; smooth vertex point = (n-2)/n parent + 1/n^2 of
// each neighbour and each surrounding face point (n = valence); flagged vertex
// point = 3/4 parent + 1/8 of each neighbour across a flagged edge; fixed with
// more than two flagged edges or a valence below 2.
InnerShape* SubdivisionLevels::buildLevel(InnerShape* M, SubdivisionLevel* record)
{
    InnerShape* mesh = new (ObjectPool<InnerShape>::allocate()) InnerShape();
    record->mesh = mesh;

    // exact counts of the new elements, so their pool storage comes in chunks;
    // faces with holes are refined as their cells, whose diagonals follow the
    // source's edges
    HoleCells holeCells(holeShape ? holeShape : owner);
    Array<Face*> cellFaces;
    Array<Edge*> cellEdges;
    const Array<Face*>* faceList = &M->faces;
    const Array<Edge*>* edgeList = &M->edges;
    int64_t facesWithCorners = 0;
    int64_t cornerCount = 0;
    bool holes = false;
    for (int i = 0; i < M->faces.count; ++i) {
        const Face* f = M->faces.data[i];
        holes = holes || f->holes.count != 0;
        if (const int n = f->corners.count) {
            facesWithCorners += 1;
            cornerCount += n;
        }
    }
    if (holes) {
        facesWithCorners = 0;
        cornerCount = 0;
        for (int i = 0; i < M->faces.count; ++i) {
            Face* f = M->faces.data[i];
            if (!holeCells.divide(f)) {
                cellFaces.append(f);
                continue;
            }
            const HoleCells::Division& d = holeCells.divisions.back();
            for (int j = 0; j < d.cellCount; ++j) {
                Face* cell = &holeCells.cells[size_t(d.firstCell + j)];
                cell->key = j == 0 ? f->key : -1;
                cellFaces.append(cell);
            }
            f->flags |= ElementFlags::Subdivided;
        }
        for (int i = 0; i < cellFaces.count; ++i)
            if (const int n = cellFaces.data[i]->corners.count) {
                facesWithCorners += 1;
                cornerCount += n;
            }
        cellEdges = M->edges;
        for (Edge& d : holeCells.diagonals)
            cellEdges.append(&d);
        faceList = &cellFaces;
        edgeList = &cellEdges;
    }

    const int V = M->vertices.count;
    const int E = edgeList->count;
    const int F = faceList->count;
    Vertex* const* sv = M->vertices.data;
    Edge* const* se = edgeList->data;
    Face* const* sf = faceList->data;

    reserve(mesh->vertices, F + E + V + 20);
    PooledStorage<Vertex> vertexStorage(facesWithCorners + E + V);
    PooledStorage<Edge> edgeStorage(2 * int64_t(E) + cornerCount);
    PooledStorage<Face> faceStorage(cornerCount);
    reserve(mesh->edges, 4 * F + 2 * E + 20);
    reserve(mesh->faces, 4 * F + 20);

    // Classify the source: borders, crease vertices, vertex numbers. On the
    // base, edges between faces glued back to back are sharpened, and so are
    // the hole contours of a face that could not be divided (self-intersecting,
    // a vertex met twice; its children cover its outer contour only); vertices
    // where separate fans of faces meet stay fixed. On a level, a vertex point
    // that stays fixed keeps doing so.
    const bool fromBase = M == owner;
    std::vector<char> sharpened;
    if (fromBase) {
        sharpened.assign(size_t(E), 0);
        for (int k = 0; k < E; ++k) {
            se[k]->mark = k;
            sharpened[size_t(k)] = gluedBackToBack(se[k]);
        }
        for (int i = 0; holes && i < F; ++i)
            for (int h = 0; h < sf[i]->holes.count; ++h) {
                const Face& hole = sf[i]->holes.data[h];
                for (int c = 0; c < hole.corners.count; ++c)
                    if (const Edge* e = hole.corners.data[c].edge)
                        if (e->mark >= 0 && e->mark < E && se[e->mark] == e)
                            sharpened[size_t(e->mark)] = 1;
            }
    }
    classifyBordersAndCreases(M->vertices, *edgeList, &Vertex::mark, fromBase ? &sharpened : nullptr);
    auto isSharp = [&sharpened](const Edge* e, int k) {
        return isFlagged(e) || e->faces.count > 2 || (!sharpened.empty() && sharpened[size_t(k)]);
    };
    std::vector<int> valence(V, 0);
    std::vector<char> fixedVertex(V, 0);
    for (int i = 0; i < V; ++i) {
        Vertex* v = sv[i];
        v->mark = i;
        fixedVertex[size_t(i)] = (v->flags & kVertexPointFlag) && v->stencil.count == 1;
    }
    if (fromBase)
        markSeparateFans(M->vertices, *edgeList, *faceList, fixedVertex);

    // face points
    std::vector<Vertex*> facePoint(F, nullptr);
    for (int i = 0; i < F; ++i) {
        Face* f = sf[i];
        f->mark = i;
        f->flags |= ElementFlags::Subdivided;
        const int n = f->corners.count;
        if (n == 0)
            continue;
        Vertex* fp = newLevelVertex(mesh, vertexStorage);
        reserve(fp->stencil, n);
        const float w = float(1.0 / n);
        for (int c = 0; c < n; ++c)
            addEntry(fp, f->corners.data[c].vertex, w, StencilKind::Source);
        facePoint[i] = fp;
    }
    auto facePointOf = [&](const Face* f) -> Vertex* {
        return (f->mark >= 0 && f->mark < F) ? facePoint[f->mark] : nullptr;
    };

    // edge points
    std::vector<Vertex*> edgePoint(E, nullptr);
    for (int k = 0; k < E; ++k) {
        prefetchEdge(se, k, E);
        if (k + kAhead / 4 < E) {
            const Edge* ahead = se[k + kAhead / 4];
            for (int j = 0; j < ahead->faces.count; ++j)
                prefetch(ahead->faces.data[j]);
        }
        Edge* e = se[k];
        Vertex* a = e->start;
        Vertex* b = e->end;
        valence[a->mark] += 1;
        valence[b->mark] += 1;
        Vertex* ep = newLevelVertex(mesh, vertexStorage);
        if (isSharp(e, k) && isFlagged(a) && isFlagged(b)) {
            reserve(ep->stencil, 2);
            addEntry(ep, a, 0.5f, StencilKind::Source);
            addEntry(ep, b, 0.5f, StencilKind::Source);
        } else {
            reserve(ep->stencil, 2 + e->faces.count);
            addEntry(ep, a, 0.25f, StencilKind::Source);
            addEntry(ep, b, 0.25f, StencilKind::Source);
            for (int j = 0; j < e->faces.count; ++j)
                if (Vertex* fp = facePointOf(e->faces.data[j]))
                    addEntry(ep, fp, 0.25f, StencilKind::FacePoint);
        }
        edgePoint[k] = ep;
    }

    // vertex points: the parent entry
    std::vector<Vertex*> vertexPoint(V, nullptr);
    std::vector<float> neighbourWeight(V, 0.0f); // 1 / valence^2
    VertexMapEntry* vertexMap = record->vertexMap.data;
    const int vertexMapCount = record->vertexMap.count;
    for (int i = 0; i < V; ++i) {
        Vertex* v = sv[i];
        Vertex* vp = newLevelVertex(mesh, vertexStorage);
        vp->flags |= kVertexPointFlag;
        if (v->key >= 0 && v->key < vertexMapCount)
            vertexMap[v->key].levelVertex = vp;
        const int n = valence[i];
        if (n != 0)
            neighbourWeight[i] = 1.0f / float(n * n);
        reserve(vp->stencil, 1 + 2 * n);
        if (isFlagged(v))
            addEntry(vp, v, 0.75f, StencilKind::Parent);
        else if (n != 0)
            addEntry(vp, v, float(n - 2) / float(n), StencilKind::Parent);
        vertexPoint[i] = vp;
    }

    // vertex points: face-point terms
    for (int i = 0; i < F; ++i) {
        prefetchFace(sf, i, F);
        Vertex* fp = facePoint[i];
        if (!fp)
            continue;
        const Face* f = sf[i];
        for (int c = 0; c < f->corners.count; ++c) {
            Vertex* v = f->corners.data[c].vertex;
            if (isFlagged(v) || valence[v->mark] == 0)
                continue;
            addEntry(vertexPoint[v->mark], fp, neighbourWeight[v->mark], StencilKind::FacePoint);
        }
    }

    // vertex points: neighbour terms; edge halves
    EdgeMapEntry* edgeMap = record->edgeMap.data;
    const int edgeMapCount = record->edgeMap.count;
    for (int k = 0; k < E; ++k) {
        prefetchEdge(se, k, E);
        Edge* e = se[k];
        Vertex* a = e->start;
        Vertex* b = e->end;
        const int ia = a->mark;
        const int ib = b->mark;
        const bool flaggedA = isFlagged(a);
        const bool flaggedB = isFlagged(b);
        if (isSharp(e, k)) {
            addEntry(vertexPoint[ia], b, flaggedA ? 0.125f : neighbourWeight[ia], StencilKind::Source);
            addEntry(vertexPoint[ib], a, flaggedB ? 0.125f : neighbourWeight[ib], StencilKind::Source);
        } else {
            if (!flaggedA)
                addEntry(vertexPoint[ia], b, neighbourWeight[ia], StencilKind::Source);
            if (!flaggedB)
                addEntry(vertexPoint[ib], a, neighbourWeight[ib], StencilKind::Source);
        }
        Edge* first = newLevelEdge(mesh, edgeStorage, vertexPoint[ia], edgePoint[k]);
        Edge* second = newLevelEdge(mesh, edgeStorage, edgePoint[k], vertexPoint[ib]);
        if (e->faces.count == 0) {
            first->flags |= ElementFlags::Border;
            second->flags |= ElementFlags::Border;
        }
        if (e->key >= 0 && e->key < edgeMapCount)
            edgeMap[e->key].firstChild = first;
    }

    // isolated vertices and free ends stay where they are
    for (int i = 0; i < V; ++i) {
        if (valence[i] < 2 || fixedVertex[size_t(i)])
            fixStencil(vertexPoint[i], sv[i]);
        sv[i]->mark = 0;
    }

    // corners: more than two sharp edges meet; a flagged vertex on a single
    // sharp edge (the end of a non-manifold or wire edge in a surface) has no
    // sharp path to follow and stays too
    for (int k = 0; k < E; ++k) {
        Edge* e = se[k];
        if (isSharp(e, k)) {
            e->start->mark += 1;
            e->end->mark += 1;
        }
        e->mark = k;
    }
    for (int i = 0; i < V; ++i) {
        if (sv[i]->mark >= 3 || (sv[i]->mark == 1 && isFlagged(sv[i])))
            fixStencil(vertexPoint[i], sv[i]);
        sv[i]->mark = i;
    }
    for (int i = 0; i < mesh->vertices.count; ++i)
        mesh->vertices.data[i]->mark = 0;

    // child faces
    FaceMapEntry* faceMap = record->faceMap.data;
    const int faceMapCount = record->faceMap.count;
    std::vector<Edge*> inner;
    for (int i = 0; i < F; ++i) {
        prefetchFace(sf, i, F);
        Face* f = sf[i];
        const int n = f->corners.count;
        if (n == 0)
            continue;
        Vertex* fp = facePoint[i];
        const FaceCorner* corners = f->corners.data;
        inner.resize(n);
        for (int c = 0; c < n; ++c)
            inner[c] = newLevelEdge(mesh, edgeStorage, fp, edgePoint[corners[c].edge->mark]);
        Face* firstChild = nullptr;
        for (int c = 0; c < n; ++c) {
            const int c1 = (c + 1) % n;
            const FaceCorner& cc = corners[c];
            const FaceCorner& cn = corners[c1];
            Vertex* v1 = cn.vertex;
            const int kc = cc.edge->mark;
            const int kn = cn.edge->mark;
            Edge* halfIn = mesh->edges.data[cc.edge->start == cc.vertex ? 2 * kc + 1 : 2 * kc];
            Edge* halfOut = mesh->edges.data[cn.edge->start == v1 ? 2 * kn : 2 * kn + 1];

            Face* child = new (faceStorage.take()) Face();
            FaceCorner q[4];
            q[0].vertex = fp;
            q[0].edge = inner[c];
            q[1].vertex = edgePoint[kc];
            q[1].edge = halfIn;
            q[2].vertex = vertexPoint[v1->mark];
            q[2].edge = halfOut;
            q[3].vertex = edgePoint[kn];
            q[3].edge = inner[c1];
            for (int j = 0; j < 4; ++j) {
                child->corners.append(q[j]);
                q[j].edge->addFace(child);
            }
            child->material = f->material;
            mesh->faces.append(child);
            if (c == 0)
                firstChild = child;
        }
        if (f->key >= 0 && f->key < faceMapCount)
            faceMap[f->key].firstChild = firstChild;
    }
    for (const HoleCells::Division& d : holeCells.divisions)
        if (d.face->key >= 0 && d.face->key < faceMapCount)
            faceMap[d.face->key].cornerCount = d.cornerCount;

    // creases and borders continue on the halves; the halves of sharpened edges
    // (and of the holes of undivided faces) are creases
    for (int k = 0; k < E; ++k) {
        uint16_t bits = se[k]->flags & kFlaggedBits;
        if (!sharpened.empty() && sharpened[size_t(k)])
            bits |= ElementFlags::Crease;
        mesh->edges.data[2 * k]->flags |= bits;
        mesh->edges.data[2 * k + 1]->flags |= bits;
    }

    mesh->display = uint16_t((M->display & 0x780) | (mesh->display & 0xf86f) | DisplayFlags::QuadLevel);

    mesh->recompute(true, true, -1);
    mesh->numberElements();
    return mesh;
}

Vertex* SubdivisionLevels::levelVertex(Vertex* baseVertex, int level) const
{
    if (!owner || owner->vertices.count == 0)
        return nullptr;
    if (level == 0)
        return baseVertex;
    Vertex* fallback = owner->vertices.data[0];
    if (level < 0 || level >= levels.count)
        return fallback;

    const SubdivisionLevel* record = levels.data[level];
    const Array<VertexMapEntry>& map = record->vertexMap;
    const VertexMapEntry* found = nullptr;
    const int at = baseVertex ? baseVertex->index : -1;
    if (at >= 0 && at < map.count && map.data[at].base == baseVertex) {
        found = &map.data[at];
    } else {
        for (int i = 0; i < map.count; ++i)
            if (map.data[i].base == baseVertex) {
                found = &map.data[i];
                break;
            }
    }
    if (!found || !found->levelVertex || !record->mesh)
        return fallback;
    const int index = found->levelVertex->index;
    const Array<Vertex*>& vertices = record->mesh->vertices;
    if (index < 0 || index >= vertices.count)
        return fallback;
    return vertices.data[index];
}

Edge** SubdivisionLevels::childEdges(Edge* edge, int level, int& count) const
{
    count = 0;
    if (level < 0 || level >= levels.count)
        return nullptr;
    const SubdivisionLevel* record = levels.data[level];
    const Array<EdgeMapEntry>& map = record->edgeMap;
    const EdgeMapEntry* found = nullptr;
    const int at = edge ? edge->index : -1;
    if (at >= 0 && at < map.count && map.data[at].base == edge) {
        found = &map.data[at];
    } else {
        for (int i = 0; i < map.count; ++i)
            if (map.data[i].base == edge) {
                found = &map.data[i];
                break;
            }
    }
    if (!found || !found->firstChild || !record->mesh)
        return nullptr;
    InnerShape* mesh = record->mesh;
    const int first = found->firstChild->index;
    const int n = level == 0 ? 1 : (1 << level);
    if (first < 0 || first + n > mesh->edges.count || mesh->edges.data[first] != found->firstChild)
        return nullptr;
    count = n;
    return mesh->edges.data + first;
}

void SubdivisionLevels::removeMarkedFaces(InnerShape* mesh)
{
    mesh->setEdgeMarks(1);
    mesh->setVertexMarks(1);

    // split the faces; corners of removed faces drop to -1, staying faces restore them
    Array<Face*> removedFaces;
    Array<Face*> keptFaces;
    for (int i = 0; i < mesh->faces.count; ++i) {
        Face* f = mesh->faces.data[i];
        if (f->mark != 1) {
            keptFaces.append(f);
            continue;
        }
        for (int c = 0; c < f->corners.count; ++c) {
            f->corners.data[c].vertex->mark = -1;
            if (Edge* e = f->corners.data[c].edge)
                e->mark = -1;
        }
        removedFaces.append(f);
    }
    for (int i = 0; i < keptFaces.count; ++i) {
        Face* f = keptFaces.data[i];
        for (int c = 0; c < f->corners.count; ++c) {
            f->corners.data[c].vertex->mark = 1;
            if (Edge* e = f->corners.data[c].edge)
                e->mark = 1;
        }
    }
    mesh->faces = keptFaces;

    // edges: the staying ones forget the removed faces
    Array<Edge*> removedEdges;
    Array<Edge*> keptEdges;
    for (int i = 0; i < mesh->edges.count; ++i) {
        Edge* e = mesh->edges.data[i];
        if (e->mark != 1) {
            removedEdges.append(e);
            continue;
        }
        int w = 0;
        for (int j = 0; j < e->faces.count; ++j)
            if (e->faces.data[j]->mark != 1)
                e->faces.data[w++] = e->faces.data[j];
        e->faces.count = w;
        keptEdges.append(e);
    }
    mesh->edges = keptEdges;

    Array<Vertex*> removedVertices;
    Array<Vertex*> keptVertices;
    for (int i = 0; i < mesh->vertices.count; ++i) {
        Vertex* v = mesh->vertices.data[i];
        if (v->mark == 1)
            keptVertices.append(v);
        else
            removedVertices.append(v);
    }
    mesh->vertices = keptVertices;

    mesh->numberElements();
    for (int i = 0; i < removedVertices.count; ++i)
        removedVertices.data[i]->release();
    for (int i = 0; i < removedEdges.count; ++i)
        removedEdges.data[i]->release();
    for (int i = 0; i < removedFaces.count; ++i)
        removedFaces.data[i]->release();
}

void SubdivisionLevels::buildFaceStencils(Face* parent, Face** children)
{
    const int n = parent->corners.count;
    if (n == 0 || !children)
        return;
    Vertex* fp = children[0]->corners.data[0].vertex;
    const float inverseN = float(1.0 / n);
    constexpr uint16_t creaseOrBorder = ElementFlags::Crease | ElementFlags::Border;

    for (int i = 0; i < n; ++i) {
        const FaceCorner& corner = parent->corners.data[i];
        Vertex* o = corner.vertex;
        Vertex* u = parent->corners.data[(i + 1) % n].vertex;
        const Edge* t = corner.edge;
        const bool tFlagged = t && (t->flags & creaseOrBorder);
        const bool tBorder = t && (t->flags & ElementFlags::Border);
        Face* previousChild = children[(i + n - 1) % n];
        Vertex* ep = previousChild->corners.data[3].vertex;
        Vertex* vpO = previousChild->corners.data[2].vertex;
        Vertex* vpU = children[i]->corners.data[2].vertex;

        // face point
        if (touchStencil(fp))
            addEntry(fp, o, inverseN, StencilKind::Source);

        // edge point
        if (touchStencil(ep)) {
            if (ep->mark == 0) {
                const float w = tFlagged ? 0.5f : 0.25f;
                addEntry(ep, o, w, StencilKind::Source);
                addEntry(ep, u, w, StencilKind::Source);
                ep->mark = 1;
            }
            if (!tFlagged)
                addEntry(ep, fp, 0.25f, StencilKind::FacePoint);
        }

        // vertex point of o
        if (touchStencil(vpO)) {
            if (tBorder) {
                if (!hasSource(vpO, o))
                    addEntry(vpO, o, 0.75f, StencilKind::Parent);
                if (!hasSource(vpO, u))
                    addEntry(vpO, u, 0.125f, StencilKind::Source);
            } else if (!(o->flags & ElementFlags::Border) && vpO->key > 0) {
                const int N = vpO->key;
                const float w = 1.0f / float(N * N);
                if (!hasSource(vpO, u))
                    addEntry(vpO, u, w, StencilKind::Source);
                if (!hasSource(vpO, o))
                    addEntry(vpO, o, float(N - 2) / float(N), StencilKind::Parent);
                addEntry(vpO, fp, w, StencilKind::FacePoint);
            }
        }

        // vertex point of u
        if (touchStencil(vpU)) {
            if (tBorder) {
                if (!hasSource(vpU, u))
                    addEntry(vpU, u, 0.75f, StencilKind::Parent);
                if (!hasSource(vpU, o))
                    addEntry(vpU, o, 0.125f, StencilKind::Source);
            } else if (!(u->flags & ElementFlags::Border) && vpU->key > 0) {
                const int N = vpU->key;
                if (!hasSource(vpU, o))
                    addEntry(vpU, o, 1.0f / float(N * N), StencilKind::Source);
                if (!hasSource(vpU, u))
                    addEntry(vpU, u, float(N - 2) / float(N), StencilKind::Parent);
            }
        }
    }
}

void SubdivisionLevels::updateAfterEdit()
{
    if (!base || !owner)
        return;

    // trim the level cache above the displayed level down to the highest
    // displaced level (a displaced top level keeps everything)
    const int n = levels.count;
    const int d = currentLevel;
    if (n - 1 > d && d >= 0) {
        int h = -1;
        for (int L = n - 1; L > d && h < 0; --L) {
            const InnerShape* mesh = levels.data[L]->mesh;
            for (int i = 0; mesh && i < mesh->vertices.count; ++i)
                if (displacementIsNonZero(mesh->vertices.data[i])) {
                    h = L;
                    break;
                }
        }
        if (h != n - 1) {
            const int t = h >= 0 ? h : d;
            destroyLevelsAbove(t);
            currentLevel = t;
        }
    }

    if (levels.count <= 1) {
        owner->numberElements();
        return;
    }
    if (!partialRebuildEnabled || !rebuildPartially())
        rebuildKeepingDisplacements();
}

void SubdivisionLevels::rebuildFull()
{
    if (!base || !owner)
        return;
    const int d = currentLevel;
    const int c = levels.count;
    destroyLevelsAbove(0);
    currentLevel = 0;
    for (int i = 1; i < c; ++i)
        subdivide();
    if (d >= 0 && d < levels.count)
        currentLevel = d;
    owner->numberElements();
}

