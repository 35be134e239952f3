// InnerShape: construction, copies, release, the adjacency rebuild, kind,
// shade mode, axis and revision, visit stamps and the Changed flags.

#include "mesh/InnerShape.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "core/AddressOrder.h"
#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "core/Prefetch.h"
#include "core/SlotArena.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"

int32_t visitStamp = kFirstVisitStamp;

namespace {

// Releases every element still carrying InUse and empties the arrays. An
// element whose InUse bit is clear has gone back to its pool already (a mesh
// that shared it released it), so it is left alone rather than released twice.
void releaseOwnedElements(ShapeCore& mesh)
{
    const slotArena::Batch blocks;
    const ObjectPool<Vertex>::ReleaseBatch vertices;
    const ObjectPool<Face>::ReleaseBatch faces;
    const ObjectPool<Edge>::ReleaseBatch edges;
    for (int i = 0; i < mesh.vertices.count; ++i)
        if (mesh.vertices.data[i]->flags & ElementFlags::InUse)
            mesh.vertices.data[i]->release();
    for (int i = 0; i < mesh.faces.count; ++i)
        if (mesh.faces.data[i]->flags & ElementFlags::InUse)
            mesh.faces.data[i]->release();
    for (int i = 0; i < mesh.edges.count; ++i)
        if (mesh.edges.data[i]->flags & ElementFlags::InUse)
            mesh.edges.data[i]->release();
    mesh.clearElementArrays();
}

void setPosition(Vertex& v, float x, float y, float z)
{
    v.x = x;
    v.y = y;
    v.z = z;
}

void copyAxisVertex(Vertex& to, const Vertex& from)
{
    setPosition(to, from.x, from.y, from.z);
    to.normal = from.normal;
}

void clearNormal(Vertex& v) { v.normal = Point3D(0.0f, 0.0f, 0.0f); }

// Whether no two of the edges join the same two vertices; ends holds the
// positions of each edge's ends among count vertices.
bool edgesPairDistinct(int count, const std::vector<std::pair<int32_t, int32_t>>& ends)
{
    // each edge listed under its lower end, then each list looked through
    std::vector<int32_t> first(static_cast<size_t>(count) + 1, 0);
    for (const auto& e : ends)
        ++first[static_cast<size_t>(std::min(e.first, e.second)) + 1];
    for (size_t i = 1; i < first.size(); ++i)
        first[i] += first[i - 1];
    std::vector<int32_t> other(ends.size());
    std::vector<int32_t> fill(first.begin(), first.end() - 1);
    for (const auto& e : ends)
        other[static_cast<size_t>(fill[static_cast<size_t>(std::min(e.first, e.second))]++)] =
            std::max(e.first, e.second);
    for (size_t v = 0; v + 1 < first.size(); ++v)
        for (int32_t i = first[v]; i < first[v + 1]; ++i)
            for (int32_t j = first[v]; j < i; ++j)
                if (other[static_cast<size_t>(i)] == other[static_cast<size_t>(j)])
                    return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------- lifecycle

InnerShape::InnerShape() : ShapeCore()
{
    changeCounter = &revision;
    display = DisplayFlags::ResetValue;
    resetDefaults();
}

InnerShape::InnerShape(const InnerShape& s, bool normals) : ShapeCore()
{
    changeCounter = &revision;
    display = DisplayFlags::ResetValue;
    resetDefaults();

    name = s.name;
    const uint16_t taken = DisplayFlags::ShadeModeMask | DisplayFlags::Wireframe;
    display = static_cast<uint16_t>((display & ~taken) | (s.display & taken));
    copyAxisVertex(axisOrigin, s.axisOrigin);
    copyAxisVertex(axisX, s.axisX);
    copyAxisVertex(axisY, s.axisY);
    copyAxisVertex(axisZ, s.axisZ);
    mirrorPlane = s.mirrorPlane;

    // storage for every element, each kind taken from its pool at once
    std::vector<Vertex*> vertexStorage(static_cast<size_t>(s.vertices.count));
    std::vector<Edge*> edgeStorage(static_cast<size_t>(s.edges.count));
    std::vector<Face*> faceStorage(static_cast<size_t>(s.faces.count));
    ObjectPool<Vertex>::allocate(vertexStorage.data(), s.vertices.count);
    ObjectPool<Edge>::allocate(edgeStorage.data(), s.edges.count);
    ObjectPool<Face>::allocate(faceStorage.data(), s.faces.count);
    // in address order, so that walks over the copy in order run through
    // memory the same way
    sortByAddress(vertexStorage);
    sortByAddress(edgeStorage);
    sortByAddress(faceStorage);
    size_t edgesTaken = 0;
    size_t facesTaken = 0;

    // the source's elements may lie scattered, and the new storage has gaps
    // where the pool's objects are in use: the walks below ask for them a
    // few elements ahead
    constexpr int kAhead = 8;

    // vertices: position and normal only
    for (int i = 0; i < s.vertices.count; ++i) {
        if (i + kAhead < s.vertices.count) {
            prefetch(s.vertices.data[i + kAhead]);
            prefetch(vertexStorage[static_cast<size_t>(i + kAhead)]);
        }
        Vertex* sv = s.vertices.data[i];
        sv->mark = i;
        Vertex* v = new (vertexStorage[static_cast<size_t>(i)]) Vertex(*sv);
        vertices.append(v);
    }
    // The new element standing for a source element, found through the mark
    // the loops above give it; null for an element the source does not hold.
    auto newVertexFor = [this, &s](const Vertex* sv) -> Vertex* {
        if (!sv || sv->mark < 0 || sv->mark >= s.vertices.count || s.vertices.data[sv->mark] != sv)
            return nullptr;
        return vertices.data[sv->mark];
    };

    // edges between the new vertices; of the flags only the crease. The
    // positions of each edge's ends are kept for the check below.
    std::vector<Edge*> newEdges(static_cast<size_t>(s.edges.count), nullptr);
    std::vector<std::pair<int32_t, int32_t>> ends;
    ends.reserve(static_cast<size_t>(s.edges.count));
    for (int j = 0; j < s.edges.count; ++j) {
        if (j + kAhead < s.edges.count) {
            prefetch(s.edges.data[j + kAhead]);
            prefetch(edgeStorage[static_cast<size_t>(j + kAhead)]);
        }
        if (j + kAhead / 2 < s.edges.count) {
            const Edge* ahead = s.edges.data[j + kAhead / 2];
            prefetch(ahead->start);
            prefetch(ahead->end);
        }
        Edge* se = s.edges.data[j];
        se->mark = j;
        Vertex* a = newVertexFor(se->start);
        Vertex* b = newVertexFor(se->end);
        if (!a || !b)
            continue; // an edge that leaves the mesh is not copied
        Edge* e = new (edgeStorage[edgesTaken++]) Edge(a, b);
        e->flags = static_cast<uint16_t>((e->flags & 0xc080) | (se->flags & ElementFlags::Crease));
        edges.append(e);
        newEdges[static_cast<size_t>(j)] = e;
        ends.emplace_back(se->start->mark, se->end->mark);
    }
    auto newEdgeFor = [&s, &newEdges](const Edge* se) -> Edge* {
        if (!se || se->mark < 0 || se->mark >= s.edges.count || s.edges.data[se->mark] != se)
            return nullptr;
        return newEdges[static_cast<size_t>(se->mark)];
    };

    // the copies' corner lists come out of the arena in ascending address
    // order, so that walks over the faces in order run through them the same
    // way even when edits have shuffled the arena's free slots
    std::vector<int32_t> cornerListsOfSize;
    for (int k = 0; k < s.faces.count; ++k) {
        const Face* f = s.faces.data[k];
        if (!f->corners.inArena())
            continue;
        const size_t n = static_cast<size_t>(f->corners.count);
        if (n >= cornerListsOfSize.size())
            cornerListsOfSize.resize(n + 1, 0);
        ++cornerListsOfSize[n];
    }
    for (size_t n = 1; n < cornerListsOfSize.size(); ++n)
        if (cornerListsOfSize[n])
            slotArena::orderReleasedSlots(n * sizeof(FaceCorner), size_t(cornerListsOfSize[n]));

    // faces as copies, with corners pointed at the new vertices and edges;
    // joined means every corner's edge runs between the corner and the next
    bool joined = true;
    for (int k = 0; k < s.faces.count; ++k) {
        if (k + kAhead < s.faces.count) {
            prefetch(s.faces.data[k + kAhead]);
            prefetch(faceStorage[static_cast<size_t>(k + kAhead)]);
        }
        if (k + kAhead / 2 < s.faces.count)
            prefetch(s.faces.data[k + kAhead / 2]->corners.data);
        if (k + kAhead / 4 < s.faces.count) {
            const Face* ahead = s.faces.data[k + kAhead / 4];
            for (int c = 0; c < ahead->corners.count; ++c) {
                prefetch(ahead->corners.data[c].vertex);
                prefetch(ahead->corners.data[c].edge);
            }
        }
        Face* f = new (faceStorage[facesTaken++]) Face(*s.faces.data[k]);
        bool complete = true;
        auto remap = [&](Face& contour) {
            for (int c = 0; c < contour.corners.count; ++c) {
                FaceCorner& corner = contour.corners.data[c];
                corner.vertex = newVertexFor(corner.vertex);
                corner.edge = newEdgeFor(corner.edge);
                complete = complete && corner.vertex;
            }
            const int n = contour.corners.count;
            for (int c = 0; c < n && joined; ++c) {
                const FaceCorner& corner = contour.corners.data[c];
                const Vertex* next = contour.corners.data[c + 1 < n ? c + 1 : 0].vertex;
                const Edge* e = corner.edge;
                joined = e && ((e->start == corner.vertex && e->end == next) ||
                               (e->start == next && e->end == corner.vertex));
            }
        };
        remap(*f);
        for (int h = 0; h < f->holes.count; ++h)
            remap(f->holes.data[h]);
        if (!complete) {
            f->release(); // a corner outside the source mesh: the face is not copied
            continue;
        }
        faces.append(f);
    }

    // the storage of edges that were not copied goes back
    for (size_t j = edgesTaken; j < edgeStorage.size(); ++j)
        ObjectPool<Edge>::release(edgeStorage[j]);

    if (joined && edgesPairDistinct(vertices.count, ends)) {
        // the rebuild would keep every edge and corner as they are: only the
        // face lists, border flags and numbers are filled in, as it would
        ++revision;
        for (int i = 0; i < vertices.count; ++i)
            vertices.data[i]->mark = i;
        // an edge's face list is made at its first face, two faces long
        slotArena::orderReleasedSlots(2 * sizeof(Face*), static_cast<size_t>(edges.count));
        for (int k = 0; k < faces.count; ++k) {
            if (k + kAhead < faces.count) {
                const Face* ahead = faces.data[k + kAhead];
                for (int c = 0; c < ahead->corners.count; ++c)
                    prefetch(ahead->corners.data[c].edge);
            }
            Face* f = faces.data[k];
            for (int c = 0; c < f->corners.count; ++c)
                f->corners.data[c].edge->addFace(f);
            for (int h = 0; h < f->holes.count; ++h)
                for (int c = 0; c < f->holes.data[h].corners.count; ++c)
                    f->holes.data[h].corners.data[c].edge->addFace(f);
        }
        for (int j = 0; j < edges.count; ++j)
            if (edges.data[j]->faces.count <= 1)
                edges.data[j]->flags |= ElementFlags::Border;
        numberElements();
    } else {
        rebuildTopology(false);
    }
    if (normals)
        recompute(true, false, -1);
}

InnerShape::~InnerShape()
{
    ++revision;
    releaseOwnedElements(*this);
    stamps.clear();
    name.drop();
    cornerNormals.clear();
}

void InnerShape::release()
{
    ++revision;
    releaseOwnedElements(*this);
    stamps.clear();
    cornerNormals.clear();
    cornerNormalsBasis = CornerNormalsBasis();
    name.drop();
    ObjectPool<InnerShape>::release(this);
}

// The target lists the source's elements afterwards: both meshes hold the
// same pointers and neither array is a copy of the elements. Ownership rule:
// the elements belong to the mesh the scene (or the edit) works on; a mesh
// filled by copyFrom to keep or exchange a state (undo snapshots, merge
// records, temporaries) is a holder and must call clearElementArrays before
// it is released or destroyed. release and the destructor also skip elements
// whose InUse bit is already clear.
void InnerShape::copyFrom(const Geometry* source)
{
    ++revision;
    if (!source || source->kind() != 4)
        return;
    const InnerShape& s = *static_cast<const InnerShape*>(source);
    vertices = s.vertices;
    edges = s.edges;
    faces = s.faces;
    name = s.name;
    const uint16_t taken = DisplayFlags::ShadeModeMask | DisplayFlags::Textured | DisplayFlags::Seams;
    display = static_cast<uint16_t>((display & ~taken) | (s.display & taken));
    copyAxisVertex(axisOrigin, s.axisOrigin);
    copyAxisVertex(axisX, s.axisX);
    copyAxisVertex(axisY, s.axisY);
    copyAxisVertex(axisZ, s.axisZ);
}

// ---------------------------------------------------------------- counted topology changes

void InnerShape::rebuildTopology(bool releaseUnused)
{
    ++revision;
    ShapeCore::rebuildTopology(releaseUnused);
}

// ---------------------------------------------------------------- kind and display word

int InnerShape::shapeKind() const { return 0; }

bool InnerShape::isInnerShape() const { return true; }

int InnerShape::shadeMode() const
{
    int bits = (display >> 7) & 0xf;
    return bits >= 8 ? bits - 16 : bits;
}

void InnerShape::setShadeMode(int mode)
{
    const unsigned w = display;
    display = static_cast<uint16_t>((w & 0x807f) | ((static_cast<unsigned>(mode) & 0xf) << 7) | ((w << 4) & 0x7800));
}

void InnerShape::resetDefaults()
{
    name = String("Generic");
    display = static_cast<uint16_t>((display & 0xf800) | DisplayFlags::ResetValue);
    flags = static_cast<uint16_t>(flags & ~(ElementFlags::Selected | ElementFlags::Hidden));
    revision = 0;
    setPosition(axisX, 1.0f, 0.0f, 0.0f);
    setPosition(axisY, 0.0f, 1.0f, 0.0f);
    setPosition(axisZ, 0.0f, 0.0f, 1.0f);
    setPosition(axisOrigin, 0.0f, 0.0f, 0.0f);
    clearNormal(axisX);
    clearNormal(axisY);
    clearNormal(axisZ);
    clearNormal(axisOrigin);
}

void InnerShape::resetAxis()
{
    if (vertices.count == 0)
        return;
    const Vertex* first = vertices.data[0];
    float minX = first->x, minY = first->y, minZ = first->z;
    float maxX = minX, maxY = minY, maxZ = minZ;
    for (int i = 0; i < vertices.count; ++i) {
        const Vertex* v = vertices.data[i];
        if (v->x < minX)
            minX = v->x;
        if (v->y < minY)
            minY = v->y;
        if (v->z < minZ)
            minZ = v->z;
        if (v->x > maxX)
            maxX = v->x;
        if (v->y > maxY)
            maxY = v->y;
        if (v->z > maxZ)
            maxZ = v->z;
    }
    setPosition(axisOrigin, (minX + maxX) * 0.5f, (minY + maxY) * 0.5f, (minZ + maxZ) * 0.5f);
    setPosition(axisX, 1.0f, 0.0f, 0.0f);
    setPosition(axisY, 0.0f, 1.0f, 0.0f);
    setPosition(axisZ, 0.0f, 0.0f, 1.0f);
    clearNormal(axisX);
    clearNormal(axisY);
    clearNormal(axisZ);
}

void InnerShape::stampRevision()
{
    bool open = false;
    for (int i = 0; i < stamps.count; ++i) {
        if (stamps.data[i].flag == 0) {
            stamps.data[i].revision = revision;
            open = true;
        }
    }
    if (!open) {
        RevisionStamp stamp;
        stamp.revision = revision;
        stamp.flag = 0;
        stamps.append(stamp);
    }
}

int32_t takeVisitStamps(int32_t count, bool* restarted)
{
    if (count < 0)
        count = 0;
    const bool restart = visitStamp > INT32_MAX - count;
    if (restart)
        visitStamp = kFirstVisitStamp;
    if (restarted)
        *restarted = restart;
    const int32_t first = visitStamp;
    visitStamp += count;
    return first;
}

int32_t InnerShape::takeVisitStamps(int32_t count)
{
    bool restarted = false;
    const int32_t first = ::takeVisitStamps(count, &restarted);
    if (restarted) {
        // restart the range; marks and keys of this mesh that hold stamp
        // values would otherwise read as visited
        auto clear = [](auto& array) {
            for (int i = 0; i < array.count; ++i) {
                if (array.data[i]->mark >= kFirstVisitStamp)
                    array.data[i]->mark = 0;
                if (array.data[i]->key >= kFirstVisitStamp)
                    array.data[i]->key = 0;
            }
        };
        clear(vertices);
        clear(edges);
        clear(faces);
    }
    return first;
}

// ---------------------------------------------------------------- flags and per-vertex lists

void InnerShape::recomputeChanged() {}

void InnerShape::clearChangedFlags()
{
    for (int i = 0; i < vertices.count; ++i)
        vertices.data[i]->flags = static_cast<uint16_t>(vertices.data[i]->flags & ~ElementFlags::Changed);
}

void InnerShape::setChangedFlags()
{
    for (int i = 0; i < vertices.count; ++i)
        vertices.data[i]->flags = static_cast<uint16_t>(vertices.data[i]->flags | ElementFlags::Changed);
}

void InnerShape::unifyNormals()
{
    ++revision;
    if (faces.count >= 2)
        unifyNormalsFrom(faces);
}

// ---------------------------------------------------------------- editing slots
// Each body comes with its edit; until then a slot changes nothing.
