// The Boolean operations: two working copies are triangulated, cut along
// the curves where their surfaces cross, classified face by face as inside
// or outside the other, and what the operation keeps is joined into one
// mesh whose triangulation diagonals and straight vertices are dissolved.
// Cuts and sides are decided with the second copy slightly perturbed, so
// that surfaces that touch or coincide meet in general position; the result
// stands on the unperturbed geometry, with what shrank to nothing folded
// away.
//
//   Subtract (A on B): B outside A  +  A inside B, turned inside out
//   Combine:           B outside A  +  A outside B
//   Intersect:         B inside A   +  A inside B

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <new>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "mesh/edit/Boolean.h"
#include "mesh/edit/EditContract.h"

const char* const kBooleanSelectTwoShapes =
    "You must select exactly two shapes in order to perform a boolean operation";
const char* const kBooleanNonManifold =
    "Could not perform the boolean operation (mesh has edges with more than 2 adjacent faces)";
const char* const kBooleanOpenResult =
    "Could not perform the boolean operation (the result would not be a closed surface)";

namespace {

bool hasManifoldEdges(const InnerShape& mesh)
{
    for (int32_t i = 0; i < mesh.edges.count; ++i)
        if (mesh.edges[i]->faces.count > 2)
            return false;
    return true;
}

bool hasClosedEdges(const InnerShape& mesh)
{
    for (int32_t i = 0; i < mesh.edges.count; ++i)
        if (mesh.edges[i]->faces.count != 2)
            return false;
    return true;
}

// Every edge has two faces whose loops run it once each way.
bool isClosedAndOriented(InnerShape& mesh)
{
    if (!hasClosedEdges(mesh))
        return false;
    for (int32_t i = 0; i < mesh.edges.count; ++i) {
        mesh.edges[i]->mark = 0;
        mesh.edges[i]->key = 0;
    }
    for (int32_t i = 0; i < mesh.faces.count; ++i) {
        Face* f = mesh.faces[i];
        for (int32_t l = 0; l < 1 + f->holes.count; ++l) {
            const Face* loop = l == 0 ? f : &f->holes[l - 1];
            const int32_t n = loop->corners.count;
            for (int32_t k = 0; k < n; ++k) {
                Edge* e = loop->corners[k].edge;
                if (!e)
                    return false;
                const Vertex* from = loop->corners[k].vertex;
                const Vertex* to = loop->corners[(k + 1) % n].vertex;
                if (e->start == from && e->end == to)
                    ++e->mark;
                else if (e->start == to && e->end == from)
                    ++e->key;
                else
                    return false;
            }
        }
    }
    for (int32_t i = 0; i < mesh.edges.count; ++i)
        if (mesh.edges[i]->mark != 1 || mesh.edges[i]->key != 1)
            return false;
    return true;
}

// Whether the loop runs e from start to end (1), from end to start (-1) or
// does not hold it (0).
int directionInLoop(const Face& loop, const Edge* e)
{
    const int32_t n = loop.corners.count;
    for (int32_t k = 0; k < n; ++k) {
        if (loop.corners[k].edge != e)
            continue;
        return loop.corners[k].vertex == e->start && loop.corners[(k + 1) % n].vertex == e->end ? 1 : -1;
    }
    return 0;
}

// Turns every hole that runs its edges the same way as the outer contour of
// the face beyond them, so that the hole runs against its own face's
// contour. Merging the faces on both sides of the triangulation diagonals
// can leave a hole turned the wrong way.
void orientHolesAgainstNeighbours(InnerShape& mesh)
{
    for (int32_t i = 0; i < mesh.faces.count; ++i) {
        Face* f = mesh.faces[i];
        for (int32_t h = 0; h < f->holes.count; ++h) {
            Face& hole = f->holes[h];
            for (int32_t k = 0; k < hole.corners.count; ++k) {
                const Edge* e = hole.corners[k].edge;
                if (!e || e->faces.count != 2)
                    continue;
                const Face* other = e->faces[0] == f ? e->faces[1] : e->faces[0];
                if (other == f)
                    continue;
                const int theirs = directionInLoop(*other, e);
                if (theirs == 0)
                    continue;
                if (theirs == directionInLoop(hole, e))
                    hole.reverse();
                break;
            }
        }
    }
}

// Distance within which two corners of one face of the result stand at one
// point: where the two surfaces touch or coincide, the cuts of the
// perturbed copies leave edges and faces that shrink to nothing once the
// geometry is restored.
double collapseTolerance(const InnerShape& mesh)
{
    Point3D lo;
    Point3D hi;
    if (!vertexBox(mesh, lo, hi))
        return 0.0;
    return 1e-6 * std::max({double(hi.x) - lo.x, double(hi.y) - lo.y, double(hi.z) - lo.z});
}

bool isSamePoint(const Vertex* v, const Vertex* w, double tolerance)
{
    return std::fabs(double(v->x) - w->x) <= tolerance && std::fabs(double(v->y) - w->y) <= tolerance &&
           std::fabs(double(v->z) - w->z) <= tolerance;
}

// Calls visit(v, w) for every two corners of one face (contour and holes)
// whose distinct vertices stand at the same point, within the tolerance.
template <class Visit>
void forEachCoincidentPair(const InnerShape& mesh, double tolerance, Visit visit)
{
    std::vector<Vertex*> corners;
    auto near = [tolerance](float a, float b) { return std::fabs(double(a) - b) <= tolerance; };
    for (int32_t i = 0; i < mesh.faces.count; ++i) {
        const Face* f = mesh.faces[i];
        if (f->holes.count == 0 && f->corners.count == 3) {
            Vertex* p[3] = {f->corners[0].vertex, f->corners[1].vertex, f->corners[2].vertex};
            for (int j = 0; j < 3; ++j) {
                Vertex* v = p[j];
                Vertex* w = p[(j + 1) % 3];
                if (near(v->x, w->x) && v != w && isSamePoint(v, w, tolerance))
                    visit(v, w);
            }
            continue;
        }
        corners.clear();
        for (int32_t l = 0; l < 1 + f->holes.count; ++l) {
            const Face& loop = l == 0 ? *f : f->holes[l - 1];
            for (int32_t k = 0; k < loop.corners.count; ++k)
                corners.push_back(loop.corners[k].vertex);
        }
        for (size_t j = 0; j < corners.size(); ++j)
            for (size_t k = j + 1; k < corners.size(); ++k)
                if (near(corners[j]->x, corners[k]->x) && corners[j] != corners[k] &&
                    isSamePoint(corners[j], corners[k], tolerance))
                    visit(corners[j], corners[k]);
    }
}

// Unit vector from v to w, in single precision with the root in double;
// zero for coincident points.
Point3D unitTowards(const Vertex* v, const Vertex* w) { return normalized(*w - *v); }

// Vertices with two edges whose neighbours on a contour lie straight on
// (or straight back along) one line.
void collectStraightVertices(InnerShape& mesh, Array<Vertex*>& out, const std::vector<Face*>* only = nullptr)
{
    for (int32_t i = 0; i < mesh.vertices.count; ++i) {
        mesh.vertices[i]->mark = i;
        mesh.vertices[i]->key = 0;
    }
    const int32_t nv = mesh.vertices.count;
    auto inMesh = [&](const Vertex* v) { return v->mark >= 0 && v->mark < nv && mesh.vertices[v->mark] == v; };
    for (int32_t i = 0; i < mesh.edges.count; ++i) {
        Edge* e = mesh.edges[i];
        if (inMesh(e->start))
            ++e->start->key;
        if (inMesh(e->end))
            ++e->end->key;
    }
    const int32_t count = only ? int32_t(only->size()) : mesh.faces.count;
    for (int32_t i = 0; i < count; ++i) {
        Face* f = only ? (*only)[size_t(i)] : mesh.faces[i];
        for (int32_t l = 0; l < 1 + f->holes.count; ++l) {
            Face* loop = l == 0 ? f : &f->holes[l - 1];
            const int32_t n = loop->corners.count;
            for (int32_t k = 0; k < n; ++k) {
                Vertex* v = loop->corners[k].vertex;
                if (!inMesh(v) || v->key != 2)
                    continue;
                const Point3D d1 = unitTowards(v, loop->corners[(k + 1) % n].vertex);
                const Point3D d2 = unitTowards(v, loop->corners[(k + n - 1) % n].vertex);
                const float c = dot(d1, d2);
                if (double(c) > 0.999 || double(c) < -0.999)
                    out.append(v);
            }
        }
    }
}

// Step 4 of the operation: every face a triangle without holes, and exactly
// the edges the triangulation adds carry TriangulationEdge. Faces that are
// triangles already keep their place; the others go through
// triangulateFaces, as triangulateAll would take them.
void triangulateCopy(InnerShape& mesh)
{
    ++mesh.revision;
    Array<Face*> polygons;
    for (int32_t i = 0; i < mesh.faces.count; ++i)
        if (mesh.faces[i]->corners.count != 3 || mesh.faces[i]->holes.count > 0)
            polygons.append(mesh.faces[i]);
    std::unordered_set<uint64_t> joined;
    auto pairKey = [](const Vertex* v, const Vertex* w) {
        const uint64_t a = uint64_t(uint32_t(v->mark));
        const uint64_t b = uint64_t(uint32_t(w->mark));
        return a < b ? (a << 32) | b : (b << 32) | a;
    };
    if (polygons.count > 0) {
        // the triangles are turned to agree with their polygon's normal
        for (int32_t i = 0; i < polygons.count; ++i)
            polygons[i]->computeNormal();
        for (int32_t i = 0; i < mesh.vertices.count; ++i)
            mesh.vertices[i]->mark = i;
        joined.reserve(size_t(mesh.edges.count) * 2);
        for (int32_t i = 0; i < mesh.edges.count; ++i)
            joined.insert(pairKey(mesh.edges[i]->start, mesh.edges[i]->end));
        mesh.triangulateFaces(polygons);
        for (int32_t i = 0; i < mesh.vertices.count; ++i)
            mesh.vertices[i]->mark = i;
    }
    for (int32_t i = 0; i < mesh.edges.count; ++i) {
        Edge* e = mesh.edges[i];
        if (polygons.count > 0 && joined.count(pairKey(e->start, e->end)) == 0)
            e->flags = uint16_t(e->flags | ElementFlags::TriangulationEdge);
        else
            e->flags = uint16_t(e->flags & ~ElementFlags::TriangulationEdge);
    }
}

// The elements the working copies held on the way; those the result does
// not hold are returned to their pools at the end.
struct Scrap {
    std::vector<Vertex*> vertices;
    std::vector<Edge*> edges;
    std::vector<Face*> faces;

    void reserve(size_t n)
    {
        vertices.reserve(n);
        edges.reserve(n);
        faces.reserve(n);
    }

    void note(const InnerShape& mesh)
    {
        vertices.insert(vertices.end(), mesh.vertices.data, mesh.vertices.data + mesh.vertices.count);
        edges.insert(edges.end(), mesh.edges.data, mesh.edges.data + mesh.edges.count);
        faces.insert(faces.end(), mesh.faces.data, mesh.faces.data + mesh.faces.count);
    }

    template <class T>
    static void releaseUnkept(std::vector<T*>& noted, const Array<T*>& kept)
    {
        for (T* x : noted)
            x->mark = 0;
        for (int32_t i = 0; i < kept.count; ++i)
            kept[i]->mark = 1;
        std::vector<T*> drop;
        for (T* x : noted) {
            if (x->mark == 0 && (x->flags & ElementFlags::InUse)) {
                x->mark = 2;
                drop.push_back(x);
            }
        }
        for (T* x : drop)
            x->release();
    }

    void releaseAllBut(const InnerShape& result)
    {
        releaseUnkept(faces, result.faces);
        releaseUnkept(edges, result.edges);
        releaseUnkept(vertices, result.vertices);
    }
};

using VertexPair = std::pair<Vertex*, Vertex*>;

struct PairHash {
    size_t operator()(const VertexPair& p) const
    {
        return std::hash<const void*>()(p.first) * 31u + std::hash<const void*>()(p.second);
    }
};

VertexPair unorderedPair(Vertex* v, Vertex* w)
{
    return std::less<Vertex*>()(v, w) ? VertexPair(v, w) : VertexPair(w, v);
}

// Calls visit on the contour of f and on each of its holes.
template <class Visit>
void forEachLoop(Face* f, Visit visit)
{
    visit(static_cast<Face&>(*f));
    for (int32_t h = 0; h < f->holes.count; ++h)
        visit(f->holes[h]);
}

// The index of v in the numbered mesh; -1 when v is not there.
int32_t numberedIndex(const InnerShape& mesh, const Vertex* v)
{
    return v->index >= 0 && v->index < mesh.vertices.count && mesh.vertices[v->index] == v ? v->index : -1;
}

// Per vertex index of the numbered mesh: the first vertex of its group of
// coincident vertices (pairs joined into groups), or -1 outside any group;
// empty when no pair lies in the mesh.
std::vector<int32_t> groupCoincidentVertices(const InnerShape& mesh, const std::vector<VertexPair>& pairs)
{
    // per vertex index: -1 when in no group, else the parent in its group
    std::vector<int32_t> parent;
    auto root = [&](int32_t i) {
        while (parent[size_t(i)] != i)
            i = parent[size_t(i)];
        return i;
    };
    for (const auto& [v, w] : pairs) {
        const int32_t i = numberedIndex(mesh, v);
        const int32_t j = numberedIndex(mesh, w);
        if (i < 0 || j < 0)
            continue;
        if (parent.empty())
            parent.assign(size_t(mesh.vertices.count), -1);
        for (const int32_t k : {i, j})
            if (parent[size_t(k)] < 0)
                parent[size_t(k)] = k;
        const int32_t a = root(i);
        const int32_t b = root(j);
        if (a != b)
            parent[size_t(std::max(a, b))] = std::min(a, b);
    }
    if (parent.empty())
        return parent;
    std::vector<int32_t> first(parent.size(), -1);
    for (size_t i = 0; i < parent.size(); ++i)
        if (parent[i] >= 0)
            first[i] = root(int32_t(i));
    return first;
}

// A face that foldCoincidentCorners changes, with its folded loops; kept is
// false when the face goes.
struct FoldedFace {
    Face* face;
    Array<FaceCorner> contour;
    Array<Array<FaceCorner>> holes;
    bool kept;
};

// What foldCoincidentCorners works on: the groups of coincident vertices,
// the faces that change and those near them, and the folded faces.
struct CornerFold {
    InnerShape& mesh;
    // per vertex index: the group's first vertex, or -1 outside any group
    std::vector<int32_t> first;
    std::vector<Face*> changing; // a merged corner
    std::vector<Face*> near;     // a grouped corner, or across an edge of a changing face
    std::vector<FoldedFace> folded;

    bool isGrouped(const Vertex* v) const
    {
        const int32_t i = numberedIndex(mesh, v);
        return i >= 0 && first[size_t(i)] >= 0;
    }
    Vertex* representative(Vertex* v) const { return isGrouped(v) ? mesh.vertices[first[size_t(v->index)]] : v; }
    bool isMerged(const Vertex* v) const { return isGrouped(v) && first[size_t(v->index)] != v->index; }
};

// The faces with a merged corner change; those with a grouped corner or
// across an edge of a changing face share the vertex pairs that change.
// Face marks: 1 changing, 2 near, 0 neither.
void findFacesToFold(CornerFold& fold)
{
    InnerShape& mesh = fold.mesh;
    mesh.setFaceMarks(0);
    for (int32_t i = 0; i < mesh.faces.count; ++i) {
        Face* f = mesh.faces[i];
        bool merged = false;
        bool grouped = false;
        forEachLoop(f, [&](Face& loop) {
            for (int32_t k = 0; k < loop.corners.count; ++k) {
                if (!fold.isGrouped(loop.corners[k].vertex))
                    continue;
                grouped = true;
                merged = merged || fold.isMerged(loop.corners[k].vertex);
            }
        });
        if (merged) {
            f->mark = 1;
            fold.changing.push_back(f);
        } else if (grouped) {
            f->mark = 2;
            fold.near.push_back(f);
        }
    }
    for (Face* f : fold.changing)
        forEachLoop(f, [&](Face& loop) {
            for (int32_t k = 0; k < loop.corners.count; ++k)
                if (const Edge* e = loop.corners[k].edge)
                    for (int32_t j = 0; j < e->faces.count; ++j)
                        if (e->faces[j]->mark == 0) {
                            e->faces[j]->mark = 2;
                            fold.near.push_back(e->faces[j]);
                        }
        });
}

// A loop folded onto representatives, without repeated corners and spikes.
Array<FaceCorner> foldLoop(const CornerFold& fold, const Face& loop)
{
    Array<FaceCorner> out;
    for (int32_t k = 0; k < loop.corners.count; ++k) {
        FaceCorner c = loop.corners[k];
        c.vertex = fold.representative(c.vertex);
        c.edge = nullptr;
        if (out.count > 0 && out[out.count - 1].vertex == c.vertex)
            continue;
        if (out.count > 1 && out[out.count - 2].vertex == c.vertex) {
            --out.count; // a spike a-b-a folds back to a
            continue;
        }
        out.append(c);
    }
    bool folding = true;
    while (folding && out.count > 0) {
        folding = false;
        const int32_t n = out.count;
        if (n > 1 && out[n - 1].vertex == out[0].vertex) {
            --out.count;
            folding = true;
        } else if (n > 2 && out[n - 2].vertex == out[0].vertex) {
            out.count -= 2;
            folding = true;
        } else if (n > 2 && out[n - 1].vertex == out[1].vertex) {
            for (int32_t k = 0; k + 1 < n; ++k)
                out[k] = out[k + 1];
            out.count -= 2;
            folding = true;
        }
    }
    return out;
}

// Whether the folded loops of a face run every vertex pair as often one way
// as the other: the face lay flat on a curve.
bool edgesCancel(const FoldedFace& entry)
{
    std::unordered_map<VertexPair, int32_t, PairHash> balance;
    auto add = [&](const Array<FaceCorner>& corners) {
        for (int32_t k = 0; k < corners.count; ++k) {
            Vertex* u = corners[k].vertex;
            Vertex* w = corners[(k + 1) % corners.count].vertex;
            balance[unorderedPair(u, w)] += std::less<Vertex*>()(u, w) ? 1 : -1;
        }
    };
    add(entry.contour);
    for (int32_t h = 0; h < entry.holes.count; ++h)
        add(entry.holes[h]);
    bool flat = true;
    for (const auto& b : balance)
        flat = flat && b.second == 0;
    return flat;
}

// Per pair: runs from the lower to the higher address and back, and whether
// the fold touches the pair (only those are checked: a pair of a near face
// away from the merged vertices is as it was).
struct Runs {
    int32_t up = 0;
    int32_t down = 0;
    bool touched = false;
};
using RunCounts = std::unordered_map<VertexPair, Runs, PairHash>;
enum class RunUse { Touch, Run, RunAndTouch };

void countRuns(const CornerFold& fold, RunCounts& runs, const Array<FaceCorner>& corners, RunUse use)
{
    const int32_t n = corners.count;
    for (int32_t k = 0; k < n; ++k) {
        Vertex* u = corners[k].vertex;
        Vertex* w = corners[(k + 1) % n].vertex;
        Runs& r = runs[unorderedPair(u, w)];
        if (use != RunUse::Run || fold.isGrouped(u) || fold.isGrouped(w))
            r.touched = true;
        if (use != RunUse::Touch)
            (std::less<Vertex*>()(u, w) ? r.up : r.down) += 1;
    }
}

// Folds the changing faces into fold.folded (a face that keeps no contour,
// or whose edges cancel, goes); false when a vertex pair the fold touches
// would not be run once each way.
bool foldChangingFaces(CornerFold& fold)
{
    RunCounts runs;
    fold.folded.reserve(fold.changing.size());
    for (Face* f : fold.changing) {
        FoldedFace entry{f, foldLoop(fold, *f), {}, true};
        for (int32_t h = 0; h < f->holes.count; ++h) {
            Array<FaceCorner> hole = foldLoop(fold, f->holes[h]);
            if (hole.count >= 3)
                entry.holes.append(hole);
        }
        entry.kept = entry.contour.count >= 3 && !edgesCancel(entry);
        // the pairs the face ran before, as they end up, must stay matched
        forEachLoop(f, [&](Face& loop) {
            Array<FaceCorner> mapped = loop.corners;
            for (int32_t k = 0; k < mapped.count; ++k)
                mapped[k].vertex = fold.representative(mapped[k].vertex);
            countRuns(fold, runs, mapped, RunUse::Touch);
        });
        if (entry.kept) {
            countRuns(fold, runs, entry.contour, RunUse::RunAndTouch);
            for (int32_t h = 0; h < entry.holes.count; ++h)
                countRuns(fold, runs, entry.holes[h], RunUse::RunAndTouch);
        }
        fold.folded.push_back(std::move(entry));
    }
    for (Face* f : fold.near)
        forEachLoop(f, [&](Face& loop) { countRuns(fold, runs, loop.corners, RunUse::Run); });
    for (const auto& r : runs)
        if (r.second.touched && r.first.first != r.first.second && (r.second.up != 1 || r.second.down != 1))
            return false;
    return true;
}

// The edges the folded loops are linked with: one per vertex pair, and the
// edges whose face lists change.
struct FoldEdges {
    std::unordered_map<VertexPair, Edge*, PairHash> edgeOf;
    std::unordered_set<Edge*> touched;
    std::set<VertexPair> creased;
};

// The face lists that change: edges with a grouped end, edges of the
// changing faces and new edges; the edges the loops keep, per pair.
void collectFoldEdges(const CornerFold& fold, FoldEdges& edges)
{
    for (Face* f : fold.near)
        forEachLoop(f, [&](Face& loop) {
            for (int32_t k = 0; k < loop.corners.count; ++k)
                if (Edge* e = loop.corners[k].edge) {
                    edges.edgeOf.emplace(unorderedPair(e->start, e->end), e);
                    if (fold.isGrouped(e->start) || fold.isGrouped(e->end))
                        edges.touched.insert(e);
                }
        });
    for (const FoldedFace& entry : fold.folded)
        forEachLoop(entry.face, [&](Face& loop) {
            for (int32_t k = 0; k < loop.corners.count; ++k) {
                Edge* e = loop.corners[k].edge;
                if (!e)
                    continue;
                edges.touched.insert(e);
                if (e->flags & ElementFlags::Crease)
                    edges.creased.insert(unorderedPair(fold.representative(e->start), fold.representative(e->end)));
                if (!fold.isMerged(e->start) && !fold.isMerged(e->end))
                    edges.edgeOf.emplace(unorderedPair(e->start, e->end), e);
            }
        });
}

// The kept faces take their folded loops, linked through the edge of each
// pair (a new one, creased as the pair was, where none is left); then the
// touched edges list again the faces that run them.
void applyFoldedLoops(CornerFold& fold, FoldEdges& edges)
{
    auto link = [&](Array<FaceCorner>& corners) {
        const int32_t n = corners.count;
        for (int32_t k = 0; k < n; ++k) {
            Vertex* u = corners[k].vertex;
            Vertex* w = corners[(k + 1) % n].vertex;
            Edge*& e = edges.edgeOf[unorderedPair(u, w)];
            if (!e) {
                e = newEditEdge(u, w);
                if (edges.creased.count(unorderedPair(u, w)))
                    e->flags = uint16_t(e->flags | ElementFlags::Crease);
                fold.mesh.edges.append(e);
                edges.touched.insert(e);
            }
            corners[k].edge = e;
        }
    };
    for (FoldedFace& entry : fold.folded) {
        if (!entry.kept)
            continue;
        Face* f = entry.face;
        f->corners = entry.contour;
        Array<Face> holes;
        for (int32_t h = 0; h < entry.holes.count; ++h) {
            Face hole;
            hole.corners = entry.holes[h];
            holes.append(hole);
        }
        f->holes = holes;
        link(f->corners);
        for (int32_t h = 0; h < f->holes.count; ++h)
            link(f->holes[h].corners);
    }
    for (Edge* e : edges.touched)
        e->faces.clear();
    auto refill = [&](Face* f) {
        forEachLoop(f, [&](Face& loop) {
            for (int32_t k = 0; k < loop.corners.count; ++k)
                if (Edge* e = loop.corners[k].edge; e && edges.touched.count(e))
                    e->addFace(f);
        });
    };
    for (Face* f : fold.near)
        refill(f);
    for (const FoldedFace& entry : fold.folded)
        if (entry.kept)
            refill(entry.face);
}

// What the surface no longer uses goes to the scrap: the dropped faces,
// stale edges (a merged end, or no face left) and unused vertices; changed
// lists the kept folded faces.
void scrapUnusedElements(CornerFold& fold, const std::unordered_set<Edge*>& touched, Scrap& scrap,
                         std::vector<Face*>& changed)
{
    InnerShape& mesh = fold.mesh;
    changed.clear();
    for (const FoldedFace& entry : fold.folded) {
        entry.face->mark = entry.kept ? 1 : 3;
        if (entry.kept)
            changed.push_back(entry.face);
    }
    Array<Face*> faces;
    for (int32_t i = 0; i < mesh.faces.count; ++i) {
        if (mesh.faces[i]->mark == 3)
            scrap.faces.push_back(mesh.faces[i]);
        else
            faces.append(mesh.faces[i]);
    }
    mesh.faces = faces;
    mesh.setEdgeMarks(0);
    for (Edge* e : touched)
        e->mark = e->faces.count == 0 || fold.isMerged(e->start) || fold.isMerged(e->end) ? 1 : 0;
    Array<Edge*> edges;
    for (int32_t i = 0; i < mesh.edges.count; ++i) {
        Edge* e = mesh.edges[i];
        if (e->mark == 0)
            edges.append(e);
        else
            scrap.edges.push_back(e);
    }
    mesh.edges = edges;
    mesh.setVertexKeys(0);
    for (int32_t i = 0; i < mesh.faces.count; ++i)
        forEachLoop(mesh.faces[i], [&](Face& loop) {
            for (int32_t k = 0; k < loop.corners.count; ++k)
                loop.corners[k].vertex->key = 1;
        });
    Array<Vertex*> vertices;
    for (int32_t i = 0; i < mesh.vertices.count; ++i) {
        if (mesh.vertices[i]->key == 1)
            vertices.append(mesh.vertices[i]);
        else
            scrap.vertices.push_back(mesh.vertices[i]);
    }
    mesh.vertices = vertices;
}

// Folds away what shrank to nothing where the surfaces touched: the
// vertices of a face that stand at one point (within the tolerance) become
// the earliest of them, repeated corners and spikes leave the loops, and a
// face whose edges then cancel within itself (it lay flat on a curve) goes.
// Done only when every vertex pair that this touches stays run once each
// way, so that a closed, oriented surface stays one; only the faces around
// the merged vertices are looked at and changed. True when it was done.
bool foldCoincidentCorners(InnerShape& mesh, Scrap& scrap, std::vector<Face*>& changed)
{
    std::vector<VertexPair> pairs;
    forEachCoincidentPair(mesh, collapseTolerance(mesh), [&](Vertex* v, Vertex* w) { pairs.emplace_back(v, w); });
    if (pairs.empty())
        return false;
    mesh.numberElements();
    CornerFold fold{mesh, groupCoincidentVertices(mesh, pairs), {}, {}, {}};
    if (fold.first.empty())
        return false;
    findFacesToFold(fold);
    if (!foldChangingFaces(fold))
        return false;
    FoldEdges edges;
    collectFoldEdges(fold, edges);
    applyFoldedLoops(fold, edges);
    scrapUnusedElements(fold, edges.touched, scrap, changed);
    mesh.numberElements();
    ++mesh.revision;
    return true;
}

// Step 11: the vertices left on straight runs are dissolved; those of the
// listed faces only, when faces are listed.
void dropStraightVertices(InnerShape& mesh, Scrap& scrap, const std::vector<Face*>* only = nullptr)
{
    Array<Vertex*> straight;
    collectStraightVertices(mesh, straight, only);
    if (straight.count > 0) {
        scrap.note(mesh);
        mesh.deleteVertices(straight);
    }
}

} // namespace

InnerShape* InnerShape::booleanOperation(InnerShape* other, int operation)
{
    return booleanOperationOf(*this, other, operation, nullptr);
}

InnerShape* booleanOperationOf(InnerShape& self, InnerShape* other, int operation, const char** message)
{
    if (message)
        *message = nullptr;
    if (!other || operation < BooleanOperation::Subtract || operation > BooleanOperation::Intersect)
        return nullptr;
    if (!hasManifoldEdges(self) || !hasManifoldEdges(*other)) {
        if (message)
            *message = kBooleanNonManifold;
        return nullptr;
    }
    const bool closedInputs = hasClosedEdges(self) && hasClosedEdges(*other);

    // working copies, both triangulated; their normals are not read (but
    // those of the faces that are triangulated) and the result's are
    // computed at the end
    InnerShape* a = new (ObjectPool<InnerShape>::allocate()) InnerShape(self, false);
    InnerShape* b = new (ObjectPool<InnerShape>::allocate()) InnerShape(*other, false);
    Scrap scrap;
    scrap.reserve(size_t(a->faces.count + b->faces.count) * 8);
    scrap.note(*a);
    scrap.note(*b);
    triangulateCopy(*a);
    triangulateCopy(*b);

    BooleanCrossings st;
    st.a = a;
    st.b = b;
    st.edgeListsA.resize(size_t(a->edges.count));
    st.edgeListsB.resize(size_t(b->edges.count));
    st.faceListsA.resize(size_t(a->faces.count));
    st.faceListsB.resize(size_t(b->faces.count));
    a->numberElements();
    b->numberElements();

    // topology is decided with B' perturbed, the result's geometry is not
    perturbSecondCopy(st, operation);
    findBooleanCrossings(st);
    cutAlongCrossings(st);
    classifyBooleanSides(st, operation);
    restoreUnperturbedGeometry(st);
    // from here on elements only go: what both copies hold now is noted
    scrap.note(*a);
    scrap.note(*b);

    // a loop face lies on the other side of the curve from its host; in A'
    // of Subtract the part of a face inside B is the cap that the
    // difference needs, turned inside out with the rest of that side
    if (operation == BooleanOperation::Subtract) {
        for (int32_t i = 0; i < st.loopFaces.count; ++i)
            if (st.loopInA[size_t(i)] && st.loopHosts[i]->mark == BooleanSide::Outside)
                st.loopFaces[i]->mark = BooleanSide::Inside;
    }

    // keep what the operation keeps
    const int removedFromB = operation == BooleanOperation::Intersect ? BooleanSide::Outside : BooleanSide::Inside;
    Array<Face*> removed;
    for (int32_t i = 0; i < b->faces.count; ++i)
        if (b->faces[i]->mark == removedFromB)
            removed.append(b->faces[i]);
    b->deleteFaces(removed);
    removed.count = 0;
    for (int32_t i = 0; i < a->faces.count; ++i) {
        Face* f = a->faces[i];
        if (operation == BooleanOperation::Subtract) {
            if (f->mark == BooleanSide::Inside)
                f->reverse();
            else
                removed.append(f);
        } else if (f->mark == (operation == BooleanOperation::Combine ? BooleanSide::Inside : BooleanSide::Outside)) {
            removed.append(f);
        }
    }
    a->deleteFaces(removed);
    b->absorbShape(a);

    // a loop face goes when the face holding its ring as a hole stayed
    b->setFaceMarks(BooleanSide::Outside);
    for (int32_t i = 0; i < st.loopFaces.count; ++i)
        st.loopFaces[i]->mark = BooleanSide::OnCurve;
    removed.count = 0;
    for (int32_t i = 0; i < b->faces.count; ++i) {
        Face* f = b->faces[i];
        for (int32_t h = 0; h < f->holes.count; ++h) {
            const Face& hole = f->holes[h];
            if (hole.corners.count == 0 || !hole.corners[0].edge)
                continue;
            const Edge* e = hole.corners[0].edge;
            for (int32_t j = 0; j < e->faces.count; ++j) {
                Face* g = e->faces[j];
                if (g->mark == BooleanSide::OnCurve) {
                    g->mark = BooleanSide::Outside; // collected once
                    removed.append(g);
                }
            }
        }
    }
    b->deleteFaces(removed);

    // dissolve the triangulation diagonals and their pieces
    Array<Edge*> diagonals;
    for (int32_t i = 0; i < b->edges.count; ++i)
        if (b->edges[i]->flags & ElementFlags::TriangulationEdge)
            diagonals.append(b->edges[i]);
    // an empty list would only raise the revision and recompute normals,
    // which the end of the operation does anyway
    if (diagonals.count > 0)
        b->deleteEdges(diagonals);
    else
        ++b->revision;
    b->rebuildTopology(false);
    orientHolesAgainstNeighbours(*b);
    ++b->revision;

    dropStraightVertices(*b, scrap);

    // where the surfaces touched, corners and faces of no extent are folded
    // away
    std::vector<Face*> folded;
    if (closedInputs && foldCoincidentCorners(*b, scrap, folded))
        dropStraightVertices(*b, scrap, &folded);

    // nothing left is an empty mesh; a broken surface is no result
    const bool empty = b->faces.count == 0;
    if (empty || (closedInputs && !isClosedAndOriented(*b))) {
        scrap.note(*b);
        b->vertices.clear();
        b->edges.clear();
        b->faces.clear();
        if (!empty) {
            scrap.releaseAllBut(*b);
            b->release();
            if (message)
                *message = kBooleanOpenResult;
            return nullptr;
        }
    }
    b->recompute(true, false, -1);
    scrap.releaseAllBut(*b);
    return b;
}
