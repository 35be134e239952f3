// InnerShape normals: face and vertex normals (whole mesh or listed faces),
// creased corner normals, face reversal and the vertex face lists.

#include "mesh/InnerShape.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include "core/ElementFlags.h"
#include "core/Prefetch.h"
#include "core/SlotArena.h"
#include "mesh/Adjacency.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"

namespace {

bool needsVertexNormals(int mode) { return mode == 1 || mode == 2 || mode == 3; }

// Unit vector of a single-precision sum: the length in double precision from
// the float sum of squares, each component divided in double precision.
template <class V>
void normaliseInPlace(V& n)
{
    const float squares = (n.x * n.x + n.y * n.y) + n.z * n.z;
    const double length = std::sqrt(static_cast<double>(squares));
    if (length == 0.0) {
        n.x = n.y = n.z = 0.0f;
        return;
    }
    n.x = static_cast<float>(n.x / length);
    n.y = static_cast<float>(n.y / length);
    n.z = static_cast<float>(n.z / length);
}

template <class V>
void setZero(V& n)
{
    n.x = n.y = n.z = 0.0f;
}

template <class V>
void addTo(V& n, const Point3D& p)
{
    n.x += p.x;
    n.y += p.y;
    n.z += p.z;
}

// Moves a level vertex to its stencil sum. A vertex without a stencil is an
// ordinary mesh vertex and keeps its position (an empty sum would be the origin).
bool placeFromStencil(Vertex& v)
{
    if (v.stencil.count == 0)
        return false;
    const Point3D p = v.stencilSum();
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    return true;
}

// Starts loading a vertex's position and its stencil header.
inline void fetchVertex(const Vertex* v)
{
    prefetch(&v->x);
    prefetch(&v->stencil);
}

// Starts loading the sources of v's stencil.
inline void fetchSources(const Vertex& v)
{
    for (int i = 0; i < v.stencil.count; ++i)
        fetchVertex(v.stencil.data[i].source());
}

// Starts loading the stencil blocks of v's expanded sources.
inline void fetchExpandedBlocks(const Vertex& v)
{
    for (int i = 0; i < v.stencil.count; ++i) {
        const StencilEntry& e = v.stencil.data[i];
        if (e.isFacePoint())
            prefetch(e.source()->stencil.data);
    }
}

// placeFromStencil over a whole vertex array (zeroing the normals too when
// asked); returns whether a vertex it moved carries a displacement. The
// sources lie scattered over the level below, so the loop loads ahead in
// stages along the chain stencilSum follows: vertex objects, their stencil
// blocks, the sources, then the blocks of expanded sources.
bool placeAllFromStencils(Vertex* const* list, int count, bool zeroNormals)
{
    constexpr int kObjectsAhead = 32;
    constexpr int kBlocksAhead = 16;
    constexpr int kSourcesAhead = 8;
    constexpr int kExpandedAhead = 3;
    bool displaced = false;
    for (int i = 0; i < count; ++i) {
        if (i + kObjectsAhead < count)
            fetchVertex(list[i + kObjectsAhead]);
        if (i + kBlocksAhead < count)
            prefetch(list[i + kBlocksAhead]->stencil.data);
        if (i + kSourcesAhead < count)
            fetchSources(*list[i + kSourcesAhead]);
        if (i + kExpandedAhead < count)
            fetchExpandedBlocks(*list[i + kExpandedAhead]);
        Vertex& v = *list[i];
        if (placeFromStencil(v) && v.displacement)
            displaced = true;
        if (zeroNormals)
            setZero(v.normal);
    }
    return displaced;
}

// Starts loading the corner vertices of f (corner block already loading).
inline void fetchCornerVertices(const Face& f)
{
    for (int k = 0; k < f.corners.count; ++k)
        fetchVertex(f.corners.data[k].vertex);
}

// Face normals, each added to its corner vertices' normals; loads faces,
// corner blocks and corner vertices ahead, as placeAllFromStencils does.
void addFaceNormalsToCorners(Face* const* list, int count)
{
    constexpr int kObjectsAhead = 24;
    constexpr int kBlocksAhead = 12;
    constexpr int kCornersAhead = 5;
    for (int i = 0; i < count; ++i) {
        if (i + kObjectsAhead < count)
            prefetch(&list[i + kObjectsAhead]->corners);
        if (i + kBlocksAhead < count)
            prefetch(list[i + kBlocksAhead]->corners.data);
        if (i + kCornersAhead < count)
            fetchCornerVertices(*list[i + kCornersAhead]);
        Face& f = *list[i];
        f.computeNormal();
        for (int k = 0; k < f.corners.count; ++k)
            addTo(f.corners.data[k].vertex->normal, f.normal);
    }
}

void addDisplacement(Vertex& v)
{
    if (!v.displacement || v.stencil.count == 0)
        return;
    v.x += v.displacement->x;
    v.y += v.displacement->y;
    v.z += v.displacement->z;
}

// Position of the first outer corner of f at v, or -1.
int outerCornerOf(const Face& f, const Vertex* v)
{
    for (int k = 0; k < f.corners.count; ++k)
        if (f.corners.data[k].vertex == v)
            return k;
    return -1;
}

bool contains(const Array<Face*>& list, const Face* f)
{
    for (int i = 0; i < list.count; ++i)
        if (list.data[i] == f)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------- recompute

void InnerShape::recompute(bool normals, bool positions, int mode)
{
    if (mode == -1)
        mode = shadeMode();
    const bool smooth = needsVertexNormals(mode);
    if (mode == 1)
        buildCornerNormals();

    if (positions) {
        if (placeAllFromStencils(vertices.data, vertices.count, normals && smooth))
            for (int i = 0; i < vertices.count; ++i)
                addDisplacement(*vertices.data[i]);
    } else {
        if (!normals)
            return;
        for (int i = 0; i < vertices.count; ++i)
            setZero(vertices.data[i]->normal);
    }
    if (!normals)
        return;

    if (!smooth) {
        for (int i = 0; i < faces.count; ++i)
            faces.data[i]->computeNormal();
        return;
    }
    addFaceNormalsToCorners(faces.data, faces.count);
    for (int i = 0; i < vertices.count; ++i) {
        if (i + 16 < vertices.count)
            prefetch(&vertices.data[i + 16]->normal);
        normaliseInPlace(vertices.data[i]->normal);
    }
}

void InnerShape::collectFacesAround(const Array<Face*>& seed, Array<Face*>& out, const Array<Vertex*>& moved,
                                    bool acrossWireEdges)
{
    const int32_t s = takeVisitStamps(2);
    auto markCorners = [](const Face& f, int32_t value) {
        for (int k = 0; k < f.corners.count; ++k)
            f.corners.data[k].vertex->mark = value;
        for (int h = 0; h < f.holes.count; ++h)
            for (int k = 0; k < f.holes.data[h].corners.count; ++k)
                f.holes.data[h].corners.data[k].vertex->mark = value;
    };
    auto touches = [](const Face& f, int32_t value) {
        for (int k = 0; k < f.corners.count; ++k)
            if (f.corners.data[k].vertex->mark == value)
                return true;
        for (int h = 0; h < f.holes.count; ++h)
            for (int k = 0; k < f.holes.data[h].corners.count; ++k)
                if (f.holes.data[h].corners.data[k].vertex->mark == value)
                    return true;
        return false;
    };
    for (int i = 0; i < seed.count; ++i)
        markCorners(*seed.data[i], s);
    for (int i = 0; i < moved.count; ++i)
        if (moved.data[i])
            moved.data[i]->mark = s;
    // a wire edge carries a move to its other end, whose level vertex point
    // follows both ends
    if (acrossWireEdges)
        for (int i = 0; i < edges.count; ++i) {
            Edge* e = edges.data[i];
            if (e->faces.count == 0 && (e->start->mark == s || e->end->mark == s)) {
                e->start->mark = s;
                e->end->mark = s;
            }
        }
    Array<Face*> first;
    for (int i = 0; i < faces.count; ++i)
        if (touches(*faces.data[i], s))
            first.append(faces.data[i]);
    for (int i = 0; i < first.count; ++i)
        markCorners(*first.data[i], s + 1);
    for (int i = 0; i < faces.count; ++i)
        if (touches(*faces.data[i], s + 1))
            out.append(faces.data[i]);
}

namespace {

// Places the corner vertices of the listed faces, each once (marked s).
void placeCornersOf(const Array<Face*>& list, int32_t s, Array<Vertex*>& moved)
{
    for (int i = 0; i < list.count; ++i) {
        Face& f = *list.data[i];
        for (int k = 0; k < f.corners.count; ++k) {
            Vertex* v = f.corners.data[k].vertex;
            if (v->mark == s)
                continue;
            v->mark = s;
            placeFromStencil(*v);
            moved.append(v);
        }
    }
}

} // namespace

void InnerShape::recomputeForFacesOnly(const Array<Face*>& list, bool creased, int mode, bool topologyKept)
{
    if (mode == -1)
        mode = shadeMode();
    Array<Vertex*> moved;
    placeCornersOf(list, takeVisitStamps(1), moved);
    for (int i = 0; i < moved.count; ++i)
        addDisplacement(*moved.data[i]);
    if (!creased)
        cornerNormals.clear();
    else if (topologyKept)
        updateCornerNormals(list);
    else
        buildCornerNormals();
    recomputeNormalsForFaces(list, mode);
}

void InnerShape::recomputeForFaces(const Array<Face*>& list, bool normals, bool positions, int mode)
{
    if (mode == -1)
        mode = shadeMode();
    refreshCornerNormals(list);
    const int32_t s = takeVisitStamps(1);

    if (positions) {
        Array<Vertex*> moved;
        placeCornersOf(list, s, moved);
        // level vertices on no face (along wire edges, or on no edge at all)
        // are placed too: the face list cannot tell whether their sources moved
        for (int i = 0; i < edges.count; ++i) {
            const Edge* e = edges.data[i];
            if (e->faces.count != 0)
                continue;
            for (Vertex* v : {e->start, e->end})
                if (v->mark != s && v->stencil.count != 0) {
                    v->mark = s;
                    placeFromStencil(*v);
                    moved.append(v);
                }
        }
        for (int i = 0; i < edges.count; ++i) {
            edges.data[i]->start->mark = s;
            edges.data[i]->end->mark = s;
        }
        for (int i = 0; i < vertices.count; ++i) {
            Vertex* v = vertices.data[i];
            if (v->mark != s && v->stencil.count != 0) {
                placeFromStencil(*v);
                moved.append(v);
            }
        }
        for (int i = 0; i < moved.count; ++i)
            addDisplacement(*moved.data[i]);
    }
    if (normals)
        recomputeNormalsForFaces(list, mode);
}

void InnerShape::recomputeNormalsForFaces(const Array<Face*>& list, int mode)
{
    if (!needsVertexNormals(mode)) {
        for (int i = 0; i < list.count; ++i)
            list.data[i]->computeNormal();
        return;
    }

    // the ring of faces across the listed faces' edges
    const int32_t h = takeVisitStamps(2);
    const int32_t o = h + 1;
    Array<Face*> ring;
    for (int i = 0; i < list.count; ++i) {
        Face& f = *list.data[i];
        f.computeNormal();
        f.mark = h;
        for (int k = 0; k < f.corners.count; ++k) {
            const Edge* e = f.corners.data[k].edge;
            if (!e || e->faces.count != 2)
                continue;
            Face* a = e->faces.data[0];
            Face* b = e->faces.data[1];
            if (a->mark == h) {
                if (b->mark != h && b->mark != o) {
                    b->mark = o;
                    ring.append(b);
                }
            } else if (a->mark != o) {
                ring.append(a);
                a->mark = o;
            }
        }
    }
    // vertices of faces outside the list keep their normals
    for (int i = 0; i < ring.count; ++i) {
        Face& r = *ring.data[i];
        if (r.mark != o)
            continue;
        for (int k = 0; k < r.corners.count; ++k)
            r.corners.data[k].vertex->mark = o;
    }
    Array<Vertex*> summed;
    for (int i = 0; i < list.count; ++i) {
        Face& f = *list.data[i];
        for (int k = 0; k < f.corners.count; ++k) {
            Vertex* x = f.corners.data[k].vertex;
            if (x->mark == o)
                continue;
            if (x->mark != h) {
                setZero(x->normal);
                x->mark = h;
                summed.append(x);
            }
            addTo(x->normal, f.normal);
        }
    }
    for (int i = 0; i < summed.count; ++i)
        normaliseInPlace(summed.data[i]->normal);
}

void InnerShape::recomputeNormalsAround(const Array<Face*>& changed, int mode)
{
    if (!needsVertexNormals(mode)) {
        for (int i = 0; i < changed.count; ++i) {
            Face& f = *changed.data[i];
            f.computeNormal();
            for (int k = 0; k < f.corners.count; ++k)
                setZero(f.corners.data[k].vertex->normal);
        }
        return;
    }
    if (mode == 1)
        buildCornerNormals();
    Array<Vertex*> around;
    Array<int32_t> marks;
    const int32_t s = takeVisitStamps(1);
    for (int i = 0; i < changed.count; ++i) {
        const Face& f = *changed.data[i];
        for (int k = 0; k < f.corners.count; ++k) {
            Vertex* v = f.corners.data[k].vertex;
            if (v->mark == s)
                continue;
            marks.append(v->mark);
            around.append(v);
            v->mark = s;
            setZero(v->normal);
        }
    }
    for (int i = 0; i < faces.count; ++i) {
        Face& f = *faces.data[i];
        int k = 0;
        while (k < f.corners.count && f.corners.data[k].vertex->mark != s)
            ++k;
        if (k == f.corners.count)
            continue;
        f.computeNormal();
        for (; k < f.corners.count; ++k)
            if (f.corners.data[k].vertex->mark == s)
                addTo(f.corners.data[k].vertex->normal, f.normal);
    }
    for (int i = 0; i < around.count; ++i) {
        normaliseInPlace(around.data[i]->normal);
        around.data[i]->mark = marks.data[i];
    }
}

// ---------------------------------------------------------------- creased corner normals

namespace {

// collectSmoothingFan's depth-first walk, with its stack kept between walks;
// with acrossCreases it crosses creased edges too, for every face around v
// that edges join to start.
class SmoothingFanWalk
{
public:
    void collect(Vertex* v, Face* start, Array<Face*>& fan, bool acrossCreases = false)
    {
        fan.append(start);
        stack_.clear();
        stack_.push_back(frameFor(v, start));
        while (!stack_.empty()) {
            Frame& fr = stack_.back();
            if (fr.which >= 2) {
                stack_.pop_back();
                continue;
            }
            const Edge* e = fr.edge[fr.which];
            if (!e || (!acrossCreases && (e->flags & ElementFlags::Crease)) || fr.next >= e->faces.count) {
                ++fr.which;
                fr.next = 0;
                continue;
            }
            Face* g = e->faces.data[fr.next++];
            if (g == fr.face || contains(fan, g))
                continue;
            fan.append(g);
            stack_.push_back(frameFor(v, g));
        }
    }

private:
    // A face on the stack, with which of its two edges at v (leaving, then
    // arriving) it is scanning and how far.
    struct Frame {
        Face* face;
        Edge* edge[2];
        int which;
        int next;
    };
    static Frame frameFor(const Vertex* v, Face* f)
    {
        Frame fr{f, {nullptr, nullptr}, 0, 0};
        const int n = f->corners.count;
        const int k = outerCornerOf(*f, v);
        if (k >= 0) {
            fr.edge[0] = f->corners.data[k].edge;
            fr.edge[1] = f->corners.data[(n + k - 1) % n].edge;
        }
        return fr;
    }

    std::vector<Frame> stack_;
};

bool anyCreased(const Array<Edge*>& edges)
{
    for (int i = 0; i < edges.count; ++i)
        if (edges.data[i]->flags & ElementFlags::Crease)
            return true;
    return false;
}

// The normal a smoothing fan gives its corners at the vertex: a lone face's
// own, else the normalised sum of the fan's in face order (the fan is
// sorted so), which a build and an update both reach whatever face they
// walk it from.
Point3D fanNormal(Array<Face*>& fan)
{
    if (fan.count == 1)
        return fan.data[0]->normal;
    std::sort(fan.data, fan.data + fan.count, [](const Face* a, const Face* b) { return a->index < b->index; });
    Point3D n(0.0f, 0.0f, 0.0f);
    for (int j = 0; j < fan.count; ++j)
        addTo(n, fan.data[j]->normal);
    normaliseInPlace(n);
    return n;
}

// Whether every face has only an outer contour: the basis holds no holes.
bool withoutHoles(const Array<Face*>& faces)
{
    for (int i = 0; i < faces.count; ++i)
        if (faces.data[i]->holes.count != 0)
            return false;
    return true;
}

// The mesh's creased edges, in edge order.
LargeVector<Edge*> creasedEdges(const InnerShape& mesh)
{
    LargeVector<Edge*> creased;
    for (int i = 0; i < mesh.edges.count; ++i)
        if (mesh.edges.data[i]->flags & ElementFlags::Crease)
            creased.push_back(mesh.edges.data[i]);
    return creased;
}

void noteCornerNormalsBasis(InnerShape& mesh)
{
    CornerNormalsBasis& basis = mesh.cornerNormalsBasis;
    basis.faces.clear();
    basis.cornerStart.clear();
    basis.corners.clear();
    basis.creased.clear();
    if (!withoutHoles(mesh.faces))
        return;
    basis.faces.assign(mesh.faces.data, mesh.faces.data + mesh.faces.count);
    basis.cornerStart.reserve(size_t(mesh.faces.count) + 1);
    basis.cornerStart.push_back(0);
    for (int i = 0; i < mesh.faces.count; ++i) {
        Face& f = *mesh.faces.data[i];
        f.cornerNormalsPlace = i;
        for (int k = 0; k < f.corners.count; ++k)
            basis.corners.emplace_back(f.corners.data[k].vertex, f.corners.data[k].edge);
        basis.cornerStart.push_back(int32_t(basis.corners.size()));
    }
    basis.creased = creasedEdges(mesh);
}

// The basis place whose corner normals face f may keep: its noted place,
// when the basis holds f there with the same corners, else -1.
int32_t placeInBasis(const CornerNormalsBasis& basis, const Face& f)
{
    const int32_t i = f.cornerNormalsPlace;
    if (i < 0 || size_t(i) >= basis.faces.size() || basis.faces[size_t(i)] != &f || f.holes.count != 0)
        return -1;
    const int32_t at = basis.cornerStart[size_t(i)];
    if (basis.cornerStart[size_t(i) + 1] - at != f.corners.count)
        return -1;
    for (int k = 0; k < f.corners.count; ++k)
        if (basis.corners[size_t(at + k)].first != f.corners.data[k].vertex ||
            basis.corners[size_t(at + k)].second != f.corners.data[k].edge)
            return -1;
    return i;
}

// Appends to `changed` the faces at each edge whose crease differs from the
// basis: creased now and not then, or then and not now.
void facesAtChangedCreases(const InnerShape& mesh, const LargeVector<Edge*>& now, Array<Face*>& changed)
{
    std::vector<Edge*> then(mesh.cornerNormalsBasis.creased.begin(), mesh.cornerNormalsBasis.creased.end());
    std::vector<Edge*> sortedNow(now.begin(), now.end());
    std::sort(then.begin(), then.end());
    std::sort(sortedNow.begin(), sortedNow.end());
    auto appendFaces = [&changed](const Edge* e) {
        for (int j = 0; j < e->faces.count; ++j)
            changed.append(e->faces.data[j]);
    };
    std::vector<Edge*> gained;
    std::set_difference(sortedNow.begin(), sortedNow.end(), then.begin(), then.end(), std::back_inserter(gained));
    for (const Edge* e : gained)
        appendFaces(e);
    // an edge creased then and still here is found among the mesh's edges,
    // never through the noted pointer
    std::vector<Edge*> lost;
    std::set_difference(then.begin(), then.end(), sortedNow.begin(), sortedNow.end(), std::back_inserter(lost));
    if (lost.empty())
        return;
    for (int i = 0; i < mesh.edges.count; ++i) {
        const Edge* e = mesh.edges.data[i];
        if (!(e->flags & ElementFlags::Crease) && std::binary_search(lost.begin(), lost.end(), e))
            appendFaces(e);
    }
}

// Carries the mesh's corner normals from the basis to its faces as they are
// now: a face at its noted corners, in the order of the faces carried before
// it, takes its normals along; any other face gets zeroed normals and is
// appended to `changed`, as are the faces at an edge whose crease changed.
// The basis follows when anything moved. False, leaving the normals and
// `changed` as they were, when the mesh keeps no usable basis, has no
// creased edge or a hole, or more than an eighth of its faces would have to
// be redone: the caller builds whole then, which notes the basis again.
bool carryCornerNormals(InnerShape& mesh, Array<Face*>& changed)
{
    const CornerNormalsBasis& basis = mesh.cornerNormalsBasis;
    const int32_t n = int32_t(basis.faces.size());
    if (n == 0 || mesh.cornerNormals.count != n || basis.cornerStart.size() != size_t(n) + 1)
        return false;
    LargeVector<Edge*> creased = creasedEdges(mesh);
    if (creased.empty())
        return false;

    // the new basis is the old one up to the first face off its place
    // (`moved`, at most n: no face past the basis is at its place), then the
    // faces from there on, noted in the same pass
    const int32_t m = mesh.faces.count;
    std::vector<int32_t> from(static_cast<size_t>(m));
    int32_t last = -1;
    int32_t fresh = 0;
    int32_t moved = m;
    bool numbered = true;
    LargeVector<Face*> tailFaces;
    LargeVector<int32_t> tailEnds; // each tail face's corner end, from the tail's start
    LargeVector<std::pair<Vertex*, Edge*>> tailCorners;
    for (int32_t j = 0; j < m; ++j) {
        Face& f = *mesh.faces.data[j];
        if (f.holes.count != 0)
            return false;
        int32_t i = placeInBasis(basis, f);
        if (i <= last)
            i = -1;
        from[size_t(j)] = i;
        if (i < 0)
            ++fresh;
        else
            last = i;
        numbered = numbered && f.index == j;
        if (i != j && moved == m) {
            moved = j;
            tailFaces.reserve(size_t(m - j));
            tailEnds.reserve(size_t(m - j));
            const size_t left = basis.corners.size() - size_t(basis.cornerStart[size_t(j)]);
            tailCorners.reserve(left + left / 8 + 64);
        }
        if (moved < m) {
            f.cornerNormalsPlace = j;
            tailFaces.push_back(&f);
            for (int k = 0; k < f.corners.count; ++k)
                tailCorners.emplace_back(f.corners.data[k].vertex, f.corners.data[k].edge);
            tailEnds.push_back(int32_t(tailCorners.size()));
        }
    }
    if (fresh > m / 8)
        return false;
    const bool inPlace = m == n && moved == m;
    const bool sameCreases = creased == basis.creased;
    if (!sameCreases)
        facesAtChangedCreases(mesh, creased, changed);
    if (inPlace && sameCreases)
        return true;

    if (!numbered)
        mesh.numberElements();
    Array<Array<Float3>>& normals = mesh.cornerNormals;
    Array<Float3>* block = m > 0 ? Array<Array<Float3>>::newBlock(m, false) : nullptr;
    for (int32_t j = 0; j < m; ++j) {
        Face* f = mesh.faces.data[j];
        if (from[size_t(j)] >= 0) {
            takeBlock(block[j], normals.data[from[size_t(j)]]);
            continue;
        }
        makeZeroedCornerNormals(block[j], f->corners.count);
        changed.append(f);
    }
    Array<Array<Float3>>::freeBlock(normals.data, normals.capacity);
    normals.data = block;
    normals.count = normals.capacity = m;

    CornerNormalsBasis& noted = mesh.cornerNormalsBasis;
    const int32_t kept = noted.cornerStart[size_t(moved)];
    noted.faces.resize(size_t(moved));
    noted.faces.insert(noted.faces.end(), tailFaces.begin(), tailFaces.end());
    noted.cornerStart.resize(size_t(moved) + 1);
    for (const int32_t end : tailEnds)
        noted.cornerStart.push_back(kept + end);
    noted.corners.resize(size_t(kept));
    noted.corners.insert(noted.corners.end(), tailCorners.begin(), tailCorners.end());
    noted.creased = std::move(creased);
    return true;
}

// One flag per corner of a list of faces, each face found through its mark:
// its last place in the list, as a negative value (no visit stamp is one),
// checked against the list, so that a value left from another walk is never
// taken for it.
class CornerFlags
{
public:
    explicit CornerFlags(const Array<Face*>& list) : list_(list), offsets_(size_t(list.count) + 1, 0)
    {
        for (int32_t i = 0; i < list.count; ++i) {
            list.data[i]->mark = -2 - i;
            offsets_[size_t(i) + 1] = offsets_[size_t(i)] + list.data[i]->corners.count;
        }
        flags_.assign(size_t(offsets_.back()), 0);
    }
    bool holds(const Face* f) const { return placeOf(f) >= 0; }
    // Whether place i is f's last in the list.
    bool lastAt(const Face* f, int32_t i) const { return placeOf(f) == i; }
    // The flag of f's corner k; null when f is not listed or k is not a corner.
    char* at(const Face* f, int k)
    {
        const int32_t c = cornerIndex(f, k);
        return c < 0 ? nullptr : &flags_[size_t(c)];
    }
    // The place of f's corner k among all the flags, or -1.
    int32_t cornerIndex(const Face* f, int k) const
    {
        const int32_t i = placeOf(f);
        if (i < 0 || k < 0 || k >= f->corners.count)
            return -1;
        return offsets_[size_t(i)] + k;
    }
    int32_t size() const { return offsets_.back(); }
    char& flag(int32_t corner) { return flags_[size_t(corner)]; }

private:
    int32_t placeOf(const Face* f) const
    {
        const int64_t i = -2 - int64_t(f->mark);
        return i >= 0 && i < list_.count && list_.data[i] == f ? int32_t(i) : -1;
    }

    const Array<Face*>& list_;
    std::vector<int32_t> offsets_;
    std::vector<char> flags_;
};

} // namespace

void collectSmoothingFan(Vertex* v, Face* start, Array<Face*>& fan)
{
    SmoothingFanWalk walk;
    walk.collect(v, start, fan);
}

void InnerShape::buildCornerNormals()
{
    // the old blocks go back and the new ones come from the arena in batches
    const slotArena::Batch batch;
    cornerNormals.clear();
    cornerNormalsBasis.faces.clear();
    if (!anyCreased(edges))
        return;
    if (keepsCornerNormalsBasis)
        noteCornerNormalsBasis(*this);

    numberElements();
    const int32_t V = vertices.count;
    const int32_t F = faces.count;
    auto own = [this, V](const Vertex* v) { return v->index >= 0 && v->index < V && vertices.data[v->index] == v; };
    // the vertices at a creased edge: the others' fans are found without a walk
    std::vector<char> atCrease(size_t(V), 0);
    for (int i = 0; i < edges.count; ++i) {
        const Edge* e = edges.data[i];
        if (e->flags & ElementFlags::Crease)
            for (const Vertex* v : {e->start, e->end})
                if (v && own(v))
                    atCrease[size_t(v->index)] = 1;
    }
    // the faces at each vertex, one entry for each outer corner there, in
    // face order: vertex i's are around[start[i]] .. around[start[i + 1] - 1],
    // each with the corner and its two edges at the vertex, copied in face
    // order so that the pass over vertices reads no face
    struct Entry {
        int32_t face;
        int32_t corner;
        const Edge* sides[2];
    };
    bool holed = false;
    std::vector<int32_t> start(size_t(V) + 1, 0);
    std::vector<Float3> normals(static_cast<size_t>(F));
    for (int i = 0; i < F; ++i) {
        Face* f = faces.data[i];
        f->computeNormal();
        normals[size_t(i)] = f->normal;
        holed = holed || f->holes.count != 0;
        for (int k = 0; k < f->corners.count; ++k)
            if (own(f->corners.data[k].vertex))
                ++start[size_t(f->corners.data[k].vertex->index) + 1];
    }
    for (int32_t i = 0; i < V; ++i)
        start[size_t(i) + 1] += start[size_t(i)];
    std::vector<Entry> around(static_cast<size_t>(start[size_t(V)]));
    std::vector<int32_t> next(start.begin(), start.end() - 1);
    for (int32_t i = 0; i < F; ++i) {
        const Face* f = faces.data[i];
        const int32_t n = f->corners.count;
        for (int32_t k = 0; k < n; ++k)
            if (own(f->corners.data[k].vertex))
                around[size_t(next[size_t(f->corners.data[k].vertex->index)]++)] =
                    Entry{i, k, {f->corners.data[k].edge, f->corners.data[k == 0 ? n - 1 : k - 1].edge}};
    }

    // one zeroed normal per outer corner, each face's block made at its size
    // (in the arena when small)
    if (F > 0) {
        cornerNormals.data = Array<Array<Float3>>::newBlock(F, false);
        cornerNormals.count = cornerNormals.capacity = F;
    }
    for (int i = 0; i < F; ++i)
        makeZeroedCornerNormals(cornerNormals.data[i], faces.data[i]->corners.count);

    // writes n into the corner normal of g at v, when g is one of this mesh's
    // faces and holds v in its outer contour
    auto store = [this](Face* g, const Vertex* v, const Point3D& n) {
        const int k = outerCornerOf(*g, v);
        if (k < 0 || g->index < 0 || g->index >= faces.count || faces.data[g->index] != g)
            return;
        Array<Float3>& entry = cornerNormals.data[g->index];
        if (k < entry.count)
            entry.data[k] = n;
    };

    // Away from creases and holes, with each face once at v and not too many,
    // v's fans are its faces joined by the edges they share at v, as the walk
    // would cross them; they are summed in face order as fanNormal does.
    constexpr int32_t kQuickFaces = 16;
    int32_t fanOf[kQuickFaces];
    auto quickFans = [&](int32_t first, int32_t end) {
        const int32_t count = end - first;
        if (count > kQuickFaces)
            return false;
        const Entry* at = around.data() + first;
        for (int32_t j = 0; j < count; ++j) {
            if (j > 0 && at[j].face == at[j - 1].face)
                return false;
            fanOf[j] = -1;
        }
        // fans labelled by their first face, spread through shared edges
        int32_t stack[kQuickFaces];
        for (int32_t j = 0; j < count; ++j) {
            if (fanOf[j] >= 0)
                continue;
            fanOf[j] = j;
            int32_t depth = 0;
            stack[depth++] = j;
            while (depth > 0) {
                const Edge* const* sa = at[stack[--depth]].sides;
                for (int32_t b = j + 1; b < count; ++b) {
                    const Edge* const* sb = at[b].sides;
                    if (fanOf[b] < 0 && ((sa[0] && (sa[0] == sb[0] || sa[0] == sb[1])) ||
                                         (sa[1] && (sa[1] == sb[0] || sa[1] == sb[1])))) {
                        fanOf[b] = j;
                        stack[depth++] = b;
                    }
                }
            }
        }
        for (int32_t j = 0; j < count; ++j) {
            if (fanOf[j] != j)
                continue;
            Point3D n = normals[size_t(at[j].face)];
            bool alone = true;
            for (int32_t b = j + 1; b < count; ++b)
                if (fanOf[b] == j) {
                    addTo(n, normals[size_t(at[b].face)]);
                    alone = false;
                }
            if (!alone)
                normaliseInPlace(n);
            for (int32_t b = j; b < count; ++b)
                if (fanOf[b] == j)
                    cornerNormals.data[at[b].face].data[at[b].corner] = n;
        }
        return true;
    };

    // elsewhere each vertex's faces split into fans, each from the first face
    // in face order no earlier fan took; a face in the fan at each of its
    // corners there is taken with all of them (marks: s listed, s + 1 in the fan)
    const int32_t s = takeVisitStamps(2);
    SmoothingFanWalk walk;
    Array<Face*> fan;
    std::vector<char> taken;
    for (int32_t i = 0; i < V; ++i) {
        Vertex* v = vertices.data[i];
        const int32_t first = start[size_t(i)];
        const int32_t end = start[size_t(i) + 1];
        if (!holed && !atCrease[size_t(i)] && quickFans(first, end))
            continue;
        taken.assign(size_t(end - first), 0);
        int32_t left = end - first;
        for (int32_t j = first; j < end; ++j) {
            if (taken[size_t(j - first)])
                continue;
            Face* f0 = faces.data[around[size_t(j)].face];
            fan.count = 0;
            if (left == 1)
                fan.append(f0);
            else
                walk.collect(v, f0, fan);
            if (fan.count == 1) {
                store(f0, v, f0->normal);
                taken[size_t(j - first)] = 1;
                --left;
                continue;
            }
            for (int32_t k = j; k < end; ++k)
                faces.data[around[size_t(k)].face]->mark = s;
            for (int32_t k = 0; k < fan.count; ++k)
                fan.data[k]->mark = s + 1;
            const Point3D n = fanNormal(fan);
            for (int32_t k = 0; k < fan.count; ++k)
                store(fan.data[k], v, n);
            for (int32_t k = j; k < end; ++k)
                if (!taken[size_t(k - first)] && faces.data[around[size_t(k)].face]->mark == s + 1) {
                    taken[size_t(k - first)] = 1;
                    --left;
                }
        }
    }
}

void InnerShape::refreshCornerNormals(const Array<Face*>& list)
{
    Array<Face*> changed;
    if (!keepsCornerNormalsBasis || !carryCornerNormals(*this, changed)) {
        buildCornerNormals();
        return;
    }
    if (changed.count == 0) {
        updateCornerNormals(list);
        return;
    }
    for (int i = 0; i < list.count; ++i)
        changed.append(list.data[i]);
    updateCornerNormals(changed);
}

void InnerShape::updateCornerNormals(const Array<Face*>& list)
{
    // each fan through the faces is redone once, from any of its faces
    // (fanNormal sums it in face order, as buildCornerNormals does); cases
    // that build could treat otherwise (a face on the fan's edges without an
    // outer corner at the vertex, or with two) and normals that do not match
    // the faces rebuild them whole
    auto owned = [this](const Face* g) {
        return g->index >= 0 && g->index < faces.count && faces.data[g->index] == g &&
               cornerNormals.data[g->index].count == g->corners.count;
    };
    // corners at v: one in the outer contour and none in a hole is the plain case
    auto plainAt = [](const Face& g, const Vertex* v) {
        int outer = 0;
        for (int k = 0; k < g.corners.count; ++k)
            outer += g.corners.data[k].vertex == v;
        for (int h = 0; h < g.holes.count; ++h)
            if (cornerAtVertex(&g.holes.data[h], v) >= 0)
                return false;
        return outer == 1;
    };
    auto creasedAt = [](const Face& g, int k) {
        const int n = g.corners.count;
        const Edge* a = g.corners.data[k].edge;
        const Edge* b = g.corners.data[k == 0 ? n - 1 : k - 1].edge;
        return (a && (a->flags & ElementFlags::Crease)) || (b && (b->flags & ElementFlags::Crease));
    };
    if (cornerNormals.count != faces.count || faces.count == 0) {
        buildCornerNormals();
        return;
    }
    // the listed faces and every face around their corners, creases crossed:
    // the corners may have moved, so those faces' normals are taken again
    // and every fan at their corners redone; a walk around a vertex covers
    // the corner there of each listed face it meets
    SmoothingFanWalk walk;
    Array<Face*> fan;
    Array<Face*> around;
    // the fans walked from the listed faces, kept for the second pass: with
    // every face of a fan plain at its vertex, a walk from any of them finds
    // the same faces, and the fan normal does not depend on their order
    std::vector<Face*> walkedFans;
    std::vector<int32_t> fanStarts{0};
    // the fan of each corner of around's listed faces (its first ones), or -1
    std::vector<int32_t> fanOfListedCorner;
    int32_t listed = 0;
    {
        const int32_t s = takeVisitStamps(1);
        CornerFlags walked(list);
        for (int i = 0; i < list.count; ++i)
            if (walked.lastAt(list.data[i], i))
                around.append(list.data[i]);
        listed = around.count;
        std::vector<int32_t> fanOf(size_t(walked.size()), -1);
        for (int i = 0; i < list.count; ++i) {
            Face* f = list.data[i];
            for (int k = 0; k < f->corners.count; ++k) {
                const int32_t w = walked.cornerIndex(f, k);
                if (walked.flag(w))
                    continue;
                Vertex* v = f->corners.data[k].vertex;
                fan.count = 0;
                walk.collect(v, f, fan, true);
                const int32_t id = int32_t(fanStarts.size()) - 1;
                walkedFans.insert(walkedFans.end(), fan.data, fan.data + fan.count);
                fanStarts.push_back(int32_t(walkedFans.size()));
                for (int j = 0; j < fan.count; ++j) {
                    Face* g = fan.data[j];
                    const int32_t c = walked.cornerIndex(g, outerCornerOf(*g, v));
                    if (c >= 0) {
                        walked.flag(c) = 1;
                        fanOf[size_t(c)] = id;
                    } else if (!walked.holds(g) && g->mark != s) {
                        g->mark = s;
                        around.append(g);
                    }
                }
                walked.flag(w) = 1;
                fanOf[size_t(w)] = id;
            }
        }
        for (int i = 0; i < listed; ++i)
            for (int k = 0; k < around.data[i]->corners.count; ++k)
                fanOfListedCorner.push_back(fanOf[size_t(walked.cornerIndex(around.data[i], k))]);
    }
    for (int i = 0; i < around.count; ++i) {
        if (!owned(around.data[i])) {
            buildCornerNormals();
            return;
        }
        around.data[i]->computeNormal();
    }
    // the faces at each of their corners, split into fans where an edge
    // there is creased; a vertex's faces are done together
    CornerFlags redone(around);
    Array<Face*> all;
    std::vector<char> taken;
    auto write = [this](const Array<Face*>& to, const Vertex* v, const Point3D& n) {
        for (int j = 0; j < to.count; ++j) {
            const Face* g = to.data[j];
            cornerNormals.data[g->index].data[outerCornerOf(*g, v)] = n;
        }
    };
    int32_t listedCorner = 0;
    for (int i = 0; i < around.count; ++i) {
        Face* f = around.data[i];
        const int32_t firstCorner = listedCorner;
        if (i < listed)
            listedCorner += f->corners.count;
        for (int k = 0; k < f->corners.count; ++k) {
            if (*redone.at(f, k))
                continue;
            Vertex* v = f->corners.data[k].vertex;
            all.count = 0;
            const int32_t id = i < listed ? fanOfListedCorner[size_t(firstCorner + k)] : -1;
            if (id >= 0)
                for (int32_t j = fanStarts[size_t(id)]; j < fanStarts[size_t(id) + 1]; ++j)
                    all.append(walkedFans[size_t(j)]);
            else
                walk.collect(v, f, all, true);
            bool creased = false;
            for (int j = 0; j < all.count; ++j) {
                const Face* g = all.data[j];
                if (!owned(g) || !plainAt(*g, v)) {
                    buildCornerNormals();
                    return;
                }
                creased = creased || creasedAt(*g, outerCornerOf(*g, v));
            }
            if (!creased) {
                write(all, v, fanNormal(all));
            } else {
                taken.assign(size_t(all.count), 0);
                for (int j = 0; j < all.count; ++j) {
                    if (taken[size_t(j)])
                        continue;
                    fan.count = 0;
                    walk.collect(v, all.data[j], fan);
                    for (int b = 0; b < fan.count; ++b)
                        for (int c = j; c < all.count; ++c)
                            if (all.data[c] == fan.data[b])
                                taken[size_t(c)] = 1;
                    write(fan, v, fanNormal(fan));
                }
            }
            for (int j = 0; j < all.count; ++j)
                if (char* m = redone.at(all.data[j], outerCornerOf(*all.data[j], v)))
                    *m = 1;
        }
    }
}

// ---------------------------------------------------------------- orientation and per-vertex lists

void InnerShape::reverseFaces(const Array<Face*>& list)
{
    ++revision;
    setFaceMarks(0);
    for (int i = 0; i < list.count; ++i)
        list.data[i]->mark = 1;
    for (int i = 0; i < faces.count; ++i)
        if (faces.data[i]->mark == 1)
            faces.data[i]->reverse();
}

void InnerShape::buildVertexFaceLists()
{
    const int V = vertices.count;
    for (int i = 0; i < V; ++i)
        if (vertices.data[i]->index != i)
            vertices.data[i]->index = i;
    auto own = [this, V](const Vertex* v) { return v->index >= 0 && v->index < V && vertices.data[v->index] == v; };
    vertexFaceStart.assign(size_t(V) + 1, 0);
    for (int i = 0; i < faces.count; ++i) {
        const Array<FaceCorner>& corners = faces.data[i]->corners;
        for (int k = 0; k < corners.count; ++k)
            if (own(corners.data[k].vertex))
                vertexFaceStart[size_t(corners.data[k].vertex->index) + 1] += 1;
    }
    for (int i = 0; i < V; ++i)
        vertexFaceStart[size_t(i) + 1] += vertexFaceStart[size_t(i)];
    vertexFaces.assign(size_t(vertexFaceStart[size_t(V)]), nullptr);
    std::vector<int32_t> next(vertexFaceStart.begin(), vertexFaceStart.end() - 1);
    for (int i = 0; i < faces.count; ++i) {
        const Array<FaceCorner>& corners = faces.data[i]->corners;
        for (int k = 0; k < corners.count; ++k)
            if (own(corners.data[k].vertex))
                vertexFaces[size_t(next[size_t(corners.data[k].vertex->index)]++)] = faces.data[i];
    }
}

void InnerShape::freeVertexFaceLists()
{
    std::vector<int32_t>().swap(vertexFaceStart);
    std::vector<Face*>().swap(vertexFaces);
}

FacesAround InnerShape::facesAround(const Vertex* v) const
{
    const int i = v->index;
    if (i < 0 || i >= vertices.count || size_t(i) + 1 >= vertexFaceStart.size() || vertices.data[i] != v)
        return {};
    const int32_t first = vertexFaceStart[size_t(i)];
    return {vertexFaces.data() + first, vertexFaceStart[size_t(i) + 1] - first};
}

void InnerShape::setNormalFromFaces(Vertex* v) const
{
    const FacesAround around = facesAround(v);
    Point3D sum;
    for (int32_t i = 0; i < around.count; ++i)
        sum = sum + around[i]->normal;
    v->normal = normalized(sum);
}
