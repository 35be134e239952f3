#include "shapes/SubdivisionLevels.h"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "core/Prefetch.h"
#include "core/SlotArena.h"
#include "mesh/InnerShape.h"
#include "shapes/LevelMaps.h"
#include "shapes/Shape.h"

namespace {

constexpr uint16_t kFlaggedBits = ElementFlags::Crease | ElementFlags::Border;

// Why a source edge is sharp beyond its flags: non-manifold (found again on
// every level), or sharpened on the base (its halves are creased).
constexpr char kNonManifold = 1;
constexpr char kSharpened = 2;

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

// The new elements are numbered as they are made (mark 0 from the
// constructors), so that no pass over the new level numbers them again. An
// edge takes its face list as it is made: the lists then lie in the order of
// the edge array, the order in which releasing the level gives them back.
Vertex* newLevelVertex(InnerShape* mesh, PooledStorage<Vertex>& storage)
{
    Vertex* v = new (storage.take()) Vertex(0.0f, 0.0f, 0.0f);
    v->index = mesh->vertices.count;
    mesh->vertices.append(v);
    return v;
}

Edge* newLevelEdge(InnerShape* mesh, PooledStorage<Edge>& storage, Vertex* a, Vertex* b)
{
    Edge* e = new (storage.take()) Edge(a, b);
    e->faces.reserveInArena(2);
    e->index = mesh->edges.count;
    mesh->edges.append(e);
    return e;
}

// A new level vertex's stencil block, from the arena like the faces' corner
// lists: no allocator header on each of a few million small blocks.
void reserveStencil(Vertex* v, int32_t n)
{
    if (n > 0)
        v->stencil.reserveInArena(n);
}

bool hasSource(const Vertex* v, const Vertex* source)
{
    for (int i = 0; i < v->stencil.count; ++i)
        if (v->stencil.data[i].source() == source)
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
                      LargeVector<char>& fixed)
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

// Settles the base vertices at non-manifold edges (numbered by their marks):
// fixed[i] is set unless vertex i lies inside a non-manifold crease, and
// cleared there, whether or not separate fans meet at it.
void markNonManifoldCorners(const Array<Edge*>& edges, const Array<Face*>& faces, const LargeVector<char>& sharpEdges,
                            LargeVector<char>& fixed)
{
    struct Around {
        int nonManifoldEnds = 0;
        int borderEnds = 0;
        int edgeEnds = 0;
        int faceCorners = 0;
    };
    std::vector<Around> around(fixed.size());
    bool any = false;
    for (int k = 0; k < edges.count; ++k) {
        const Edge* e = edges.data[k];
        const bool nonManifold = (sharpEdges[size_t(k)] & kNonManifold) != 0;
        any = any || nonManifold;
        for (const Vertex* v : {e->start, e->end}) {
            Around& a = around[size_t(v->mark)];
            a.edgeEnds += 1;
            a.borderEnds += e->faces.count <= 1;
            a.nonManifoldEnds += nonManifold;
        }
    }
    if (!any)
        return;
    for (int i = 0; i < faces.count; ++i)
        forEachCorner(*faces.data[i],
                      [&around](const FaceCorner& corner) { around[size_t(corner.vertex->mark)].faceCorners += 1; });
    for (size_t i = 0; i < around.size(); ++i) {
        const Around& a = around[i];
        if (a.nonManifoldEnds > 0)
            fixed[i] = nonManifoldCorner(a.nonManifoldEnds, a.borderEnds, a.edgeEnds, a.faceCorners);
    }
}

// How a face runs along one of its edges: 1 from the edge's start to its end,
// -1 the other way, 0 when no corner of the face holds the edge.
int runAlong(const Face& face, const Edge* edge)
{
    auto along = [edge](const Face& contour) {
        for (int c = 0; c < contour.corners.count; ++c)
            if (contour.corners.data[c].edge == edge)
                return contour.corners.data[c].vertex == edge->start ? 1 : -1;
        return 0;
    };
    if (const int outer = along(face))
        return outer;
    for (int h = 0; h < face.holes.count; ++h)
        if (const int inner = along(face.holes.data[h]))
            return inner;
    return 0;
}

} // namespace

void classifyBordersAndCreases(const Array<Vertex*>& vertices, const Array<Edge*>& edges, int32_t Vertex::*counter,
                               const LargeVector<char>& sharpEdges)
{
    for (int i = 0; i < vertices.count; ++i) {
        Vertex* v = vertices.data[i];
        v->flags &= uint16_t(~kFlaggedBits);
        v->*counter = 0;
    }
    for (int k = 0; k < edges.count; ++k) {
        Edge* e = edges.data[k];
        if (e->faces.count > 1)
            e->flags &= uint16_t(~ElementFlags::Border);
        else
            e->flags |= ElementFlags::Border;
        // non-manifold or refined sharp: its ends are flagged like a border's
        if (e->faces.count <= 1 || sharpEdges[size_t(k)]) {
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

bool nonManifoldEdge(const Edge* edge)
{
    const Array<Face*>& faces = edge->faces;
    if (faces.count <= 1)
        return false;
    if (faces.count > 2 || faces.data[0] == faces.data[1])
        return true;
    const int first = runAlong(*faces.data[0], edge);
    return first != 0 && first == runAlong(*faces.data[1], edge);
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
    levelsBehind = false;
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
    patchedFaces.clear();
    lastUpdatePatched = false;
    currentLevel = 0;
    evaluationPositions = LargeVector<float>();
    tableBase = LargeVector<Vertex*>();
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
    // room for the faces later edits append, so that the first of them
    // updates the copies in place
    reserveAtLeast(faceCopies, faces.count + faces.count / 8);
    for (int i = 0; i < faces.count; ++i) {
        FaceCopy& entry = faceCopies.data[i];
        entry.source = faces.data[i];
        entry.copy.copyFrom(*faces.data[i]);
    }
    faceCopies.count = faces.count;
}

void SubdivisionLevels::subdivide(bool normals)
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
        levelMesh(currentLevel)->recompute(normals, true, -1);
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

    InnerShape* mesh = buildLevel(source, record, normals);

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
//
// Non-manifold places follow OpenSubdiv's rules: a non-manifold edge (more
// than two faces, or two faces wound against each other along it) is sharp
// and its ends flagged, on every level; a base vertex at such edges is fixed
// unless it lies inside a non-manifold crease (see nonManifoldCorner), and so
// is one where separate fans of faces meet. Two faces back to back share
// manifold edges and refine smooth, as a closed surface of valence-2 vertices.

// The state one level build hands from step to step.
struct SubdivisionLevels::LevelBuild {
    explicit LevelBuild(const InnerShape* holeShape) : holeCells(holeShape) {}

    InnerShape* M = nullptr;
    InnerShape* mesh = nullptr;
    SubdivisionLevel* record = nullptr;

    // faces with holes are refined as their cells, whose diagonals follow the
    // source's edges
    HoleCells holeCells;
    Array<Face*> cellFaces;
    Array<Edge*> cellEdges;
    const Array<Edge*>* edgeList = nullptr;
    const Array<Face*>* faceList = nullptr;
    int64_t facesWithCorners = 0;
    int64_t cornerCount = 0;
    bool holes = false;

    int V = 0;
    int E = 0;
    int F = 0;
    bool loose = false; // an edge without faces or a vertex without edges
    Vertex* const* sv = nullptr;
    Edge* const* se = nullptr;
    Face* const* sf = nullptr;

    bool fromBase = false;
    // the source is a level known to have no non-manifold edge
    bool sourceManifold = false;
    // per source edge: kNonManifold, kSharpened (creased halves), or 0
    LargeVector<char> sharpEdges;
    LargeVector<int> valence;
    LargeVector<char> fixedVertex;
    LargeVector<float> neighbourWeight; // 1 / valence^2
    // Read once from the scattered source elements, so that later steps
    // walk flat arrays: per source vertex whether it is a crease or border;
    // per corner of the faces with corners, in face order, the vertex's
    // number and the edge's number times two plus 1 when the edge starts
    // at the corner's vertex; per source edge the numbers of its ends.
    LargeVector<char> flagged;
    LargeVector<int32_t> firstCorner; // per source face, then the end
    LargeVector<int32_t> cornerVertex;
    LargeVector<int32_t> cornerEdge;
    LargeVector<int32_t> edgeEnds;
    // The new level's vertices: the face points, then an edge point per
    // source edge and a vertex point per source vertex, each in order.
    int32_t firstEdgePoint = 0;
    int32_t firstVertexPoint = 0;
    Vertex* edgePoint(int32_t k) const { return mesh->vertices.data[firstEdgePoint + k]; }
    Vertex* vertexPoint(int32_t i) const { return mesh->vertices.data[firstVertexPoint + i]; }
    Vertex* facePoint(int32_t i) const
    {
        const int32_t n = facePointNumber[size_t(i)];
        return n < 0 ? nullptr : mesh->vertices.data[n];
    }

    // The new level's stencil rows, written into its table as the stencils
    // are made, with the sources numbered by mark (face points by their
    // vertex number past the source's places, `slots`). Face and edge points' rows are
    // written whole; each vertex point gets room for the entries counted for
    // it, filled up to rowCursor, and placeNewLevel closes the rooms up.
    // rowsWritten turns false when a source's number is out of range or a
    // room is short; the table is then built from the stencils.
    bool rowsWritten = true;
    int32_t slots = 0;
    LargeVector<int32_t> facePointNumber; // per source face, -1 without a point
    LargeVector<int32_t> roomStart;       // per source vertex, then the end
    LargeVector<int32_t> rowCursor;       // per source vertex
    LargeVector<char> fixedRow;           // per source vertex: fixed in place

    // The number a source vertex has in the rows: its mark, which every
    // step of the build trusts to be its place in sv.
    int32_t sourceNumber(const Vertex* v)
    {
        const int k = v->mark;
        if (k < 0 || k >= V) {
            rowsWritten = false;
            return 0;
        }
        return k;
    }
    void appendEntry(LevelStencilTable& table, int32_t source, float weight)
    {
        table.sources.push_back(source);
        table.weights.push_back(weight);
    }
    void putVertexPointEntry(LevelStencilTable& table, size_t i, int32_t source, float weight)
    {
        int32_t& at = rowCursor[i];
        if (at == roomStart[i + 1]) {
            rowsWritten = false;
            return;
        }
        table.sources[size_t(at)] = source;
        table.weights[size_t(at)] = weight;
        ++at;
    }

    std::unique_ptr<PooledStorage<Vertex>> vertexStorage;
    std::unique_ptr<PooledStorage<Edge>> edgeStorage;
    std::unique_ptr<PooledStorage<Face>> faceStorage;

    bool isSharp(const Edge* e, int k) const { return isCreaseOrBorder(e) || sharpEdges[size_t(k)] != 0; }
};

InnerShape* SubdivisionLevels::buildLevel(InnerShape* M, SubdivisionLevel* record, bool normals)
{
    // the large blocks the build gives back (its scratch) go back to the
    // system with it, rather than staying resident for a build of this size
    const size_t given = largeBlocks::givenCount();
    {
        const slotArena::Batch batch;
        LevelBuild b(holeShape ? holeShape : owner);
        b.M = M;
        b.record = record;
        for (int L = 1; L < levels.count; ++L)
            if (levels.data[L]->mesh == M)
                b.sourceManifold = levels.data[L]->edgesManifold;
        b.mesh = new (ObjectPool<InnerShape>::allocate()) InnerShape();
        record->mesh = b.mesh;

        countLevelElements(b);
        classifyLevelSource(b);
        addFacePoints(b);
        addEdgePoints(b);
        addVertexPoints(b);
        fixCornerVertexPoints(b);
        addChildFaces(b);
        continueSharpHalves(b);
        placeNewLevel(b, normals);
    }
    largeBlocks::releaseIdleSince(given);
    return record->mesh;
}

// Exact counts of the new elements, so that their pool storage comes in
// chunks; faces with holes are divided into cells here.
void SubdivisionLevels::countLevelElements(LevelBuild& b)
{
    InnerShape* M = b.M;
    b.faceList = &M->faces;
    b.edgeList = &M->edges;
    for (int i = 0; i < M->faces.count; ++i) {
        const Face* f = M->faces.data[i];
        b.holes = b.holes || f->holes.count != 0;
        if (const int n = f->corners.count) {
            b.facesWithCorners += 1;
            b.cornerCount += n;
        }
    }
    if (b.holes) {
        b.facesWithCorners = 0;
        b.cornerCount = 0;
        for (int i = 0; i < M->faces.count; ++i) {
            Face* f = M->faces.data[i];
            if (!b.holeCells.divide(f)) {
                b.cellFaces.append(f);
                continue;
            }
            const HoleCells::Division& d = b.holeCells.divisions.back();
            for (int j = 0; j < d.cellCount; ++j) {
                Face* cell = &b.holeCells.cells[size_t(d.firstCell + j)];
                cell->key = j == 0 ? f->key : -1;
                b.cellFaces.append(cell);
            }
            f->flags |= ElementFlags::Subdivided;
        }
        for (int i = 0; i < b.cellFaces.count; ++i)
            if (const int n = b.cellFaces.data[i]->corners.count) {
                b.facesWithCorners += 1;
                b.cornerCount += n;
            }
        b.cellEdges = M->edges;
        for (Edge& d : b.holeCells.diagonals)
            b.cellEdges.append(&d);
        b.faceList = &b.cellFaces;
        b.edgeList = &b.cellEdges;
    }

    b.V = M->vertices.count;
    b.E = b.edgeList->count;
    b.F = b.faceList->count;
    b.sv = M->vertices.data;
    b.se = b.edgeList->data;
    b.sf = b.faceList->data;

    // a sixteenth to spare: the partial rebuild adds to these arrays, and
    // growing one copies a whole level
    InnerShape* mesh = b.mesh;
    auto withSpare = [](int32_t n) { return n + n / 16 + 20; };
    reserveAtLeast(mesh->vertices, withSpare(b.F + b.E + b.V));
    b.vertexStorage.reset(new PooledStorage<Vertex>(b.facesWithCorners + b.E + b.V));
    b.edgeStorage.reset(new PooledStorage<Edge>(2 * int64_t(b.E) + b.cornerCount));
    b.faceStorage.reset(new PooledStorage<Face>(b.cornerCount));
    reserveAtLeast(mesh->edges, withSpare(4 * b.F + 2 * b.E));
    reserveAtLeast(mesh->faces, withSpare(4 * b.F));
    // the new faces' corner lists and the new edges' face lists come out of
    // the arena in the order the faces are made, ascending in memory
    slotArena::orderReleasedSlots(4 * sizeof(FaceCorner), size_t(b.cornerCount));
    slotArena::orderReleasedSlots(2 * sizeof(Face*), size_t(2 * int64_t(b.E) + b.cornerCount));
}

// Classify the source: borders, crease vertices, vertex numbers. Non-manifold
// edges are sharp on every level. On the base, the hole contours of a face
// that could not be divided (self-intersecting, a vertex met twice; its
// children cover its outer contour only) are sharpened too, and base vertices
// stay fixed where separate fans of faces meet or at non-manifold edges
// outside a non-manifold crease. On a level, a vertex point that stays fixed
// keeps doing so.
void SubdivisionLevels::classifyLevelSource(LevelBuild& b)
{
    const int V = b.V;
    const int E = b.E;
    const int F = b.F;
    Edge* const* se = b.se;
    Face* const* sf = b.sf;
    b.fromBase = b.M == owner;
    b.sharpEdges.assign(size_t(E), 0);
    bool nonManifold = false;
    for (int k = 0; k < E; ++k) {
        se[k]->mark = k;
        if (!b.sourceManifold && nonManifoldEdge(se[k])) {
            b.sharpEdges[size_t(k)] = kNonManifold;
            nonManifold = true;
        }
    }
    b.record->edgesManifold = !b.fromBase && !b.holes && !nonManifold;
    for (int i = 0; b.fromBase && b.holes && i < F; ++i)
        for (int h = 0; h < sf[i]->holes.count; ++h) {
            const Face& hole = sf[i]->holes.data[h];
            for (int c = 0; c < hole.corners.count; ++c)
                if (const Edge* e = hole.corners.data[c].edge)
                    if (e->mark >= 0 && e->mark < E && se[e->mark] == e)
                        b.sharpEdges[size_t(e->mark)] |= kSharpened;
        }
    classifyBordersAndCreases(b.M->vertices, *b.edgeList, &Vertex::mark, b.sharpEdges);
    b.valence.assign(size_t(V), 0);
    b.fixedVertex.assign(size_t(V), 0);
    b.flagged.resize(size_t(V));
    for (int i = 0; i < V; ++i) {
        Vertex* v = b.sv[i];
        v->mark = i;
        b.flagged[size_t(i)] = isCreaseOrBorder(v);
        // numbered as the table's rows number them
        if (v->index != i)
            v->index = i;
        b.fixedVertex[size_t(i)] = (v->flags & ElementFlags::VertexPoint) && v->stencil.count == 1;
    }
    if (b.fromBase) {
        markSeparateFans(b.M->vertices, *b.edgeList, *b.faceList, b.fixedVertex);
        markNonManifoldCorners(*b.edgeList, *b.faceList, b.sharpEdges, b.fixedVertex);
    }
}

void SubdivisionLevels::addFacePoints(LevelBuild& b)
{
    // the rows: every face's corners and every edge's ends and faces, then
    // the vertex points' rooms (a parent, a face term per corner, a
    // neighbour term per edge end)
    LevelStencilTable& table = b.record->stencilTable;
    table.clear();
    b.slots = LevelStencilTable::sourceSlots(b.V);
    // room to spare lets a patch after an edit grow the rows in place
    reserveWithRoom(table.offsets, size_t(b.facesWithCorners + b.E + b.V) + 1);
    const size_t entries = size_t(3 * b.cornerCount + 4 * int64_t(b.E) + b.V);
    reserveWithRoom(table.sources, entries);
    reserveWithRoom(table.weights, entries);
    table.offsets.push_back(0);
    b.roomStart.assign(size_t(b.V) + 1, 1);
    b.facePointNumber.assign(size_t(b.F), -1);
    b.firstCorner.resize(size_t(b.F) + 1);
    b.cornerVertex.resize(size_t(b.cornerCount));
    b.cornerEdge.resize(size_t(b.cornerCount));

    size_t corner = 0;
    for (int i = 0; i < b.F; ++i) {
        prefetchFace(b.sf, i, b.F);
        Face* f = b.sf[i];
        f->mark = i;
        f->flags |= ElementFlags::Subdivided;
        b.firstCorner[size_t(i)] = int32_t(corner);
        const int n = f->corners.count;
        if (n == 0)
            continue;
        Vertex* fp = newLevelVertex(b.mesh, *b.vertexStorage);
        reserveStencil(fp, n);
        const float w = float(1.0 / n);
        for (int c = 0; c < n; ++c, ++corner) {
            const FaceCorner& fc = f->corners.data[c];
            Vertex* v = fc.vertex;
            addStencilEntry(fp, v, w, StencilKind::Source);
            const int32_t k = b.sourceNumber(v);
            b.appendEntry(table, k, w);
            b.cornerVertex[corner] = v->mark;
            b.cornerEdge[corner] = 2 * fc.edge->mark + (fc.edge->start == v);
            if (!isCreaseOrBorder(v))
                b.roomStart[size_t(k)] += 1;
        }
        table.offsets.push_back(int32_t(table.sources.size()));
        b.facePointNumber[size_t(i)] = fp->index;
    }
    b.firstCorner[size_t(b.F)] = int32_t(corner);
}

void SubdivisionLevels::addEdgePoints(LevelBuild& b)
{
    const int E = b.E;
    const int F = b.F;
    Edge* const* se = b.se;
    auto facePointOf = [&b, F](const Face* f) -> Vertex* {
        return (f->mark >= 0 && f->mark < F) ? b.facePoint(f->mark) : nullptr;
    };
    LevelStencilTable& table = b.record->stencilTable;
    b.firstEdgePoint = b.mesh->vertices.count;
    b.edgeEnds.resize(2 * size_t(E));
    for (int k = 0; k < E; ++k) {
        prefetchEdge(se, k, E);
        if (k + kAhead / 4 < E) {
            const Edge* ahead = se[k + kAhead / 4];
            for (int j = 0; j < ahead->faces.count; ++j)
                prefetch(ahead->faces.data[j]);
        }
        Edge* e = se[k];
        Vertex* a = e->start;
        Vertex* v = e->end;
        b.edgeEnds[2 * size_t(k)] = a->mark;
        b.edgeEnds[2 * size_t(k) + 1] = v->mark;
        b.valence[size_t(a->mark)] += 1;
        b.valence[size_t(v->mark)] += 1;
        Vertex* ep = newLevelVertex(b.mesh, *b.vertexStorage);
        const int32_t ia = b.sourceNumber(a);
        const int32_t iv = b.sourceNumber(v);
        const bool sharp = b.isSharp(e, k);
        const bool flaggedA = isCreaseOrBorder(a);
        const bool flaggedV = isCreaseOrBorder(v);
        if (sharp && flaggedA && flaggedV) {
            reserveStencil(ep, 2);
            addStencilEntry(ep, a, 0.5f, StencilKind::Source);
            addStencilEntry(ep, v, 0.5f, StencilKind::Source);
            b.appendEntry(table, ia, 0.5f);
            b.appendEntry(table, iv, 0.5f);
        } else {
            reserveStencil(ep, 2 + e->faces.count);
            addStencilEntry(ep, a, 0.25f, StencilKind::Source);
            addStencilEntry(ep, v, 0.25f, StencilKind::Source);
            b.appendEntry(table, ia, 0.25f);
            b.appendEntry(table, iv, 0.25f);
            for (int j = 0; j < e->faces.count; ++j) {
                const Face* f = e->faces.data[j];
                if (Vertex* fp = facePointOf(f)) {
                    addStencilEntry(ep, fp, 0.25f, StencilKind::FacePoint);
                    b.appendEntry(table, b.slots + b.facePointNumber[size_t(f->mark)], 0.25f);
                }
            }
        }
        table.offsets.push_back(int32_t(table.sources.size()));
        // the neighbour terms the vertex points at the ends will get
        b.roomStart[size_t(ia)] += sharp || !flaggedA;
        b.roomStart[size_t(iv)] += sharp || !flaggedV;
    }
}

// Vertex points: the parent entry, the face-point terms, then the neighbour
// terms (with the two halves of every source edge).
void SubdivisionLevels::addVertexPoints(LevelBuild& b)
{
    const int V = b.V;
    const int E = b.E;
    const int F = b.F;
    InnerShape* mesh = b.mesh;
    b.neighbourWeight.assign(size_t(V), 0.0f);
    LargeVector<float>& neighbourWeight = b.neighbourWeight;
    VertexMapEntry* vertexMap = b.record->vertexMap.data;
    const int vertexMapCount = b.record->vertexMap.count;
    // the rooms of the vertex points' rows, from the entries counted
    LevelStencilTable& table = b.record->stencilTable;
    int32_t at = int32_t(table.sources.size());
    for (int i = 0; i < V; ++i) {
        const int32_t room = b.roomStart[size_t(i)];
        b.roomStart[size_t(i)] = at;
        at += room;
    }
    b.roomStart[size_t(V)] = at;
    b.rowCursor.assign(b.roomStart.begin(), b.roomStart.begin() + V);
    table.sources.resize(size_t(at));
    table.weights.resize(size_t(at));

    b.firstVertexPoint = mesh->vertices.count;
    for (int i = 0; i < V; ++i) {
        Vertex* v = b.sv[i];
        Vertex* vp = newLevelVertex(mesh, *b.vertexStorage);
        vp->flags |= ElementFlags::VertexPoint;
        if (v->key >= 0 && v->key < vertexMapCount)
            vertexMap[v->key].levelVertex = vp;
        const int n = b.valence[size_t(i)];
        if (n != 0)
            neighbourWeight[size_t(i)] = 1.0f / float(n * n);
        if (isCreaseOrBorder(v))
            b.putVertexPointEntry(table, size_t(i), i, 0.75f);
        else if (n != 0)
            b.putVertexPointEntry(table, size_t(i), i, float(n - 2) / float(n));
    }

    for (int i = 0; i < F; ++i) {
        if (b.facePointNumber[size_t(i)] < 0)
            continue;
        const int32_t row = b.slots + b.facePointNumber[size_t(i)];
        for (int32_t c = b.firstCorner[size_t(i)]; c < b.firstCorner[size_t(i) + 1]; ++c) {
            const size_t k = size_t(b.cornerVertex[size_t(c)]);
            if (b.flagged[k] || b.valence[k] == 0)
                continue;
            b.putVertexPointEntry(table, k, row, neighbourWeight[k]);
        }
    }

    EdgeMapEntry* edgeMap = b.record->edgeMap.data;
    const int edgeMapCount = b.record->edgeMap.count;
    Edge* const* se = b.se;
    for (int k = 0; k < E; ++k) {
        if (k + kAhead < E)
            prefetch(se[k + kAhead]);
        Edge* e = se[k];
        const size_t ia = size_t(b.edgeEnds[2 * size_t(k)]);
        const size_t iv = size_t(b.edgeEnds[2 * size_t(k) + 1]);
        const bool flaggedA = b.flagged[ia];
        const bool flaggedV = b.flagged[iv];
        if (b.isSharp(e, k)) {
            b.putVertexPointEntry(table, ia, int32_t(iv), flaggedA ? 0.125f : neighbourWeight[ia]);
            b.putVertexPointEntry(table, iv, int32_t(ia), flaggedV ? 0.125f : neighbourWeight[iv]);
        } else {
            if (!flaggedA)
                b.putVertexPointEntry(table, ia, int32_t(iv), neighbourWeight[ia]);
            if (!flaggedV)
                b.putVertexPointEntry(table, iv, int32_t(ia), neighbourWeight[iv]);
        }
        Vertex* ep = b.edgePoint(k);
        Edge* first = newLevelEdge(mesh, *b.edgeStorage, b.vertexPoint(int32_t(ia)), ep);
        Edge* second = newLevelEdge(mesh, *b.edgeStorage, ep, b.vertexPoint(int32_t(iv)));
        if (e->faces.count == 0) {
            first->flags |= ElementFlags::Border;
            second->flags |= ElementFlags::Border;
            b.loose = true;
        }
        // the halves of a base edge (not of a cell's diagonal) and of its children
        if (b.fromBase ? k < b.M->edges.count : (e->flags & kBaseEdgeChild) != 0) {
            first->flags |= kBaseEdgeChild;
            second->flags |= kBaseEdgeChild;
        }
        if (e->key >= 0 && e->key < edgeMapCount)
            edgeMap[e->key].firstChild = first;
    }
}

// Isolated vertices, free ends and corners stay where they are: corners are
// where more than two sharp edges meet; a flagged vertex on a single sharp
// edge (the end of a wire edge in a surface) has no sharp path to follow and
// stays too, and so do the base vertices the classification fixed (separate
// fans, non-manifold corners) with their continuations.
void SubdivisionLevels::fixCornerVertexPoints(LevelBuild& b)
{
    const int V = b.V;
    const int E = b.E;
    b.fixedRow.assign(size_t(V), 0);
    for (int i = 0; i < V; ++i) {
        if (b.valence[size_t(i)] < 2 || b.fixedVertex[size_t(i)])
            b.fixedRow[size_t(i)] = 1;
        b.loose = b.loose || b.valence[size_t(i)] == 0;
    }
    // sharp edges at each vertex
    LargeVector<int32_t> sharp(size_t(V), 0);
    for (int k = 0; k < E; ++k)
        if (b.isSharp(b.se[k], k)) {
            sharp[size_t(b.edgeEnds[2 * size_t(k)])] += 1;
            sharp[size_t(b.edgeEnds[2 * size_t(k) + 1])] += 1;
        }
    for (int i = 0; i < V; ++i)
        if (sharp[size_t(i)] >= 3 || (sharp[size_t(i)] == 1 && b.flagged[size_t(i)]))
            b.fixedRow[size_t(i)] = 1;
}

void SubdivisionLevels::addChildFaces(LevelBuild& b)
{
    InnerShape* mesh = b.mesh;
    const int F = b.F;
    FaceMapEntry* faceMap = b.record->faceMap.data;
    const int faceMapCount = b.record->faceMap.count;
    // Edges 2k and 2k + 1 halve source edge k. The half of corner c's edge at
    // the corner's vertex, or the other one (the edge list grows meanwhile).
    auto halfAt = [&b, mesh](int32_t c, bool atVertex) {
        const int32_t ce = b.cornerEdge[size_t(c)];
        return mesh->edges.data[(ce & ~1) + ((ce & 1) != atVertex)];
    };
    std::vector<Edge*> inner;
    for (int i = 0; i < F; ++i) {
        if (i + kAhead < F) {
            prefetch(b.sf[i + kAhead]);
            for (int32_t c = b.firstCorner[size_t(i + kAhead)]; c < b.firstCorner[size_t(i + kAhead) + 1]; ++c)
                prefetch(&mesh->edges.data[b.cornerEdge[size_t(c)] & ~1]);
        }
        if (i + kAhead / 2 < F)
            for (int32_t c = b.firstCorner[size_t(i + kAhead / 2)]; c < b.firstCorner[size_t(i + kAhead / 2) + 1];
                 ++c) {
                prefetch(&halfAt(c, true)->faces);
                prefetch(&halfAt(c, false)->faces);
            }
        Face* f = b.sf[i];
        const int32_t first = b.firstCorner[size_t(i)];
        const int n = b.firstCorner[size_t(i) + 1] - first;
        if (n == 0)
            continue;
        Vertex* fp = b.facePoint(i);
        const int32_t* cornerVertex = &b.cornerVertex[size_t(first)];
        const int32_t* cornerEdge = &b.cornerEdge[size_t(first)];
        inner.resize(size_t(n));
        for (int c = 0; c < n; ++c)
            inner[size_t(c)] = newLevelEdge(mesh, *b.edgeStorage, fp, b.edgePoint(cornerEdge[c] >> 1));
        Face* firstChild = nullptr;
        for (int c = 0; c < n; ++c) {
            const int c1 = (c + 1) % n;
            const int kc = cornerEdge[c] >> 1;
            const int kn = cornerEdge[c1] >> 1;
            // the half of corner c's edge at corner c1, and of corner c1's at it
            Edge* halfIn = halfAt(first + c, false);
            Edge* halfOut = halfAt(first + c1, true);

            Face* child = new (b.faceStorage->take()) Face();
            FaceCorner q[4];
            q[0].vertex = fp;
            q[0].edge = inner[size_t(c)];
            q[1].vertex = b.edgePoint(kc);
            q[1].edge = halfIn;
            q[2].vertex = b.vertexPoint(cornerVertex[c1]);
            q[2].edge = halfOut;
            q[3].vertex = b.edgePoint(kn);
            q[3].edge = inner[size_t(c1)];
            for (int j = 0; j < 4; ++j) {
                child->corners.append(q[j]);
                q[j].edge->addFace(child);
            }
            child->material = f->material;
            child->index = mesh->faces.count;
            mesh->faces.append(child);
            if (c == 0)
                firstChild = child;
        }
        if (f->key >= 0 && f->key < faceMapCount)
            faceMap[f->key].firstChild = firstChild;
    }
    for (const HoleCells::Division& d : b.holeCells.divisions)
        if (d.face->key >= 0 && d.face->key < faceMapCount)
            faceMap[d.face->key].cornerCount = d.cornerCount;
}

// Creases and borders continue on the halves; the halves of sharpened edges
// (and of the holes of undivided faces) are creases.
void SubdivisionLevels::continueSharpHalves(LevelBuild& b)
{
    InnerShape* mesh = b.mesh;
    for (int k = 0; k < b.E; ++k) {
        uint16_t bits = b.se[k]->flags & kFlaggedBits;
        if (b.sharpEdges[size_t(k)] & kSharpened)
            bits |= ElementFlags::Crease;
        mesh->edges.data[2 * k]->flags |= bits;
        mesh->edges.data[2 * k + 1]->flags |= bits;
        if (bits & ElementFlags::Crease)
            b.record->creasedEdges += 2;
    }
    b.record->looseElements = b.loose;
    mesh->display = uint16_t((b.M->display & 0x780) | (mesh->display & 0xf86f) | DisplayFlags::QuadLevel);
}

// Closes up the vertex points' rooms into rows behind the edge points' (a
// fixed one holding its parent alone, weight 1) and gives each vertex point
// its stencil from its row; completes the table, or clears it and returns
// false when the rows written do not cover the level.
bool SubdivisionLevels::closeVertexPointRows(LevelBuild& b)
{
    LevelStencilTable& table = b.record->stencilTable;
    const int V = b.V;
    Vertex* const* levelVertices = b.mesh->vertices.data;
    int32_t* sources = table.sources.data();
    float* weights = table.weights.data();
    int32_t out = b.roomStart[0];
    bool emptyRows = false;
    for (int i = 0; i < V; ++i) {
        Vertex* vp = b.vertexPoint(i);
        const int32_t first = out;
        if (b.fixedRow[size_t(i)]) {
            sources[out] = i;
            weights[out] = 1.0f;
            ++out;
            reserveStencil(vp, 1);
            addStencilEntry(vp, b.sv[i], 1.0f, StencilKind::Source);
        } else {
            const int32_t end = b.rowCursor[size_t(i)];
            reserveStencil(vp, end - b.roomStart[size_t(i)]);
            for (int32_t j = b.roomStart[size_t(i)]; j < end; ++j, ++out) {
                const int32_t k = sources[j];
                sources[out] = k;
                weights[out] = weights[j];
                if (k >= b.slots)
                    addStencilEntry(vp, levelVertices[k - b.slots], weights[j], StencilKind::FacePoint);
                else // the parent comes first; no neighbour is the vertex itself
                    addStencilEntry(vp, b.sv[k], weights[j],
                                    k == i && out == first ? StencilKind::Parent : StencilKind::Source);
            }
            emptyRows = emptyRows || out == first;
        }
        table.offsets.push_back(out);
    }
    const int32_t rows = b.mesh->vertices.count;
    if (!b.rowsWritten || int64_t(table.offsets.size()) != int64_t(rows) + 1) {
        table.clear();
        return false;
    }
    table.sources.resize(size_t(out));
    table.weights.resize(size_t(out));
    // face and edge points always have entries
    table.sourceCount = b.slots;
    table.belowCount = V;
    table.vertexCount = rows;
    table.emptyRows = emptyRows;
    table.stale = false;
    return true;
}

// Builds the new level's stencil table and places its vertices through it
// (over the current positions of the source), then its normals.
void SubdivisionLevels::placeNewLevel(LevelBuild& b, bool normals)
{
    InnerShape* mesh = b.mesh;
    LevelStencilTable& table = b.record->stencilTable;
    if (!closeVertexPointRows(b) && !table.build(mesh->vertices, b.M->vertices)) {
        mesh->recompute(normals, true, -1);
        return;
    }
    if (b.fromBase)
        tableBase.assign(b.sv, b.sv + b.V);
    // the source's and the new level's places go where evaluateLevels keeps
    // them (the base, then each level in turn), so that the first evaluation
    // after the build finds its array grown and touched
    size_t first = 0;
    for (int L = 1; !b.fromBase && L < levels.count; ++L) {
        first += 3 * size_t(levels.data[L]->stencilTable.sourceCount);
        if (levels.data[L]->mesh == b.M)
            break;
    }
    growEvaluationPositions(first + 3 * size_t(table.sourceCount + mesh->vertices.count));
    float* at = evaluationPositions.data() + first;
    for (int i = 0; i < b.V; ++i) {
        at[3 * size_t(i)] = b.sv[i]->x;
        at[3 * size_t(i) + 1] = b.sv[i]->y;
        at[3 * size_t(i) + 2] = b.sv[i]->z;
    }
    table.evaluate(at, mesh->vertices.data, false); // new vertices, none displaced
    if (normals)
        mesh->recompute(true, false, -1);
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
            addStencilEntry(fp, o, inverseN, StencilKind::Source);

        // edge point
        if (touchStencil(ep)) {
            if (ep->mark == 0) {
                const float w = tFlagged ? 0.5f : 0.25f;
                addStencilEntry(ep, o, w, StencilKind::Source);
                addStencilEntry(ep, u, w, StencilKind::Source);
                ep->mark = 1;
            }
            if (!tFlagged)
                addStencilEntry(ep, fp, 0.25f, StencilKind::FacePoint);
        }

        // vertex point of o
        if (touchStencil(vpO)) {
            if (tBorder) {
                if (!hasSource(vpO, o))
                    addStencilEntry(vpO, o, 0.75f, StencilKind::Parent);
                if (!hasSource(vpO, u))
                    addStencilEntry(vpO, u, 0.125f, StencilKind::Source);
            } else if (!(o->flags & ElementFlags::Border) && vpO->key > 0) {
                const int N = vpO->key;
                const float w = 1.0f / float(N * N);
                if (!hasSource(vpO, u))
                    addStencilEntry(vpO, u, w, StencilKind::Source);
                if (!hasSource(vpO, o))
                    addStencilEntry(vpO, o, float(N - 2) / float(N), StencilKind::Parent);
                addStencilEntry(vpO, fp, w, StencilKind::FacePoint);
            }
        }

        // vertex point of u
        if (touchStencil(vpU)) {
            if (tBorder) {
                if (!hasSource(vpU, u))
                    addStencilEntry(vpU, u, 0.75f, StencilKind::Parent);
                if (!hasSource(vpU, o))
                    addStencilEntry(vpU, o, 0.125f, StencilKind::Source);
            } else if (!(u->flags & ElementFlags::Border) && vpU->key > 0) {
                const int N = vpU->key;
                if (!hasSource(vpU, o))
                    addStencilEntry(vpU, o, 1.0f / float(N * N), StencilKind::Source);
                if (!hasSource(vpU, u))
                    addStencilEntry(vpU, u, float(N - 2) / float(N), StencilKind::Parent);
            }
        }
    }
}

void SubdivisionLevels::updateAfterEdit()
{
    levelsBehind = false;
    lastUpdatePatched = false;
    patchedFaces.clear();
    if (!base || !owner)
        return;

    // trim the level cache above the displayed level down to the highest
    // displaced level (a displaced top level keeps everything); a base
    // without faces keeps no displacement
    const int n = levels.count;
    const int d = currentLevel;
    if (n - 1 > d && d >= 0) {
        int h = -1;
        for (int L = n - 1; L > d && h < 0 && owner->faces.count > 0; --L) {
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
    // the patch records what it changes for the stencil tables; a full
    // rebuild makes new ones
    expectStencilPatches();
    if (!partialRebuildEnabled || !rebuildPartially()) {
        markStencilTablesStale();
        rebuildKeepingDisplacements();
    }
}

void SubdivisionLevels::computeLevelNormals()
{
    for (int L = 1; L < levels.count; ++L)
        if (InnerShape* mesh = levels.data[L]->mesh)
            mesh->recompute(true, false, -1);
}

void SubdivisionLevels::rebuildFull()
{
    levelsBehind = false;
    if (!base || !owner)
        return;
    const int d = currentLevel;
    const int c = levels.count;
    destroyLevelsAbove(0);
    currentLevel = 0;
    for (int i = 1; i < c; ++i)
        subdivide(false);
    computeLevelNormals();
    if (d >= 0 && d < levels.count)
        currentLevel = d;
    owner->numberElements();
}
