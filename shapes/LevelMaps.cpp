// The last stage of the partial level rebuild: border flags of the levels,
// the level maps rebuilt in base order, the stencils of the level vertices
// under the affected faces (with the rules of the full level build), their
// positions, and fresh face copies.

#include <algorithm>
#include <cassert>
#include <utility>
#include <vector>

#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "shapes/LevelMaps.h"
#include "shapes/Shape.h"
#include "shapes/SubdivisionLevels.h"

namespace {

// Vertex marks handed to the stencil rebuild.
enum : int32_t { kRebuild = -1, kKeep = -2, kClaimed = -3 };

// Separates the face passes of one stencil rebuild from every other.
int32_t parentStamp = 57000000;

// What one level vertex continues, found through the child faces of its
// parents: a face, an edge or a vertex of the level below.
struct StencilJob {
    Vertex* target;
    Face* face = nullptr;
    Edge* edge = nullptr;
    Vertex* vertex = nullptr;
    std::vector<Vertex*> facePoints;       // vertex point: one per face corner at it
    std::vector<Edge*> edges;              // vertex point: its edges, each once
    std::vector<std::pair<int, int>> fans; // vertex point: the two edges (in `edges`) of each corner
};

// Whether the edges of a vertex, joined pairwise by the face corners at it,
// fall into more than one fan.
bool separateFans(const StencilJob& job)
{
    std::vector<int> parent(job.edges.size());
    for (size_t i = 0; i < parent.size(); ++i)
        parent[i] = int(i);
    auto root = [&parent](int x) {
        while (parent[size_t(x)] != x)
            x = parent[size_t(x)];
        return x;
    };
    for (const auto& corner : job.fans) {
        const int a = root(corner.first);
        const int b = root(corner.second);
        if (a != b)
            parent[size_t(a)] = b;
    }
    for (size_t i = 1; i < parent.size(); ++i)
        if (root(int(i)) != root(0))
            return true;
    return false;
}

// Rebuilds, with the rules of SubdivisionLevels::buildLevel, the stencils of
// the level vertices marked kRebuild under the listed parent faces (each with
// its child run). Every face around such a vertex is among the parents.
// fromBase: the parents are base faces (and cells of base faces with holes).
void rebuildStencils(const std::vector<Face*>& parents, const std::vector<Face**>& runs, bool fromBase)
{
    auto isSharp = [](const Edge* e) { return isCreaseOrBorder(e) || nonManifoldEdge(e); };
    const int32_t stamp = ++parentStamp;
    std::vector<Vertex*> facePoint(parents.size());
    for (size_t i = 0; i < parents.size(); ++i) {
        parents[i]->mark = stamp;
        parents[i]->key = int32_t(i);
        facePoint[i] = runs[i][0]->corners.data[0].vertex;
    }

    std::vector<StencilJob> jobs;
    auto claim = [&jobs](Vertex* v) -> StencilJob* {
        if (v->mark == kRebuild) {
            v->mark = kClaimed;
            v->key = int32_t(jobs.size());
            jobs.emplace_back();
            jobs.back().target = v;
        }
        return v->mark == kClaimed ? &jobs[size_t(v->key)] : nullptr;
    };
    auto addEdgeOnce = [](StencilJob* job, Edge* e) {
        for (size_t i = 0; i < job->edges.size(); ++i)
            if (job->edges[i] == e)
                return int(i);
        job->edges.push_back(e);
        return int(job->edges.size()) - 1;
    };

    for (size_t i = 0; i < parents.size(); ++i) {
        Face* g = parents[i];
        Face** children = runs[i];
        const int m = g->corners.count;
        if (StencilJob* job = claim(facePoint[i]))
            job->face = g;
        for (int c = 0; c < m; ++c) {
            const FaceCorner& here = g->corners.data[c];
            const FaceCorner& next = g->corners.data[(c + 1) % m];
            const Face* child = children[c];
            if (StencilJob* job = claim(child->corners.data[1].vertex))
                job->edge = here.edge;
            if (StencilJob* job = claim(child->corners.data[3].vertex))
                job->edge = next.edge;
            if (StencilJob* job = claim(child->corners.data[2].vertex)) {
                job->vertex = next.vertex;
                job->facePoints.push_back(facePoint[i]);
                const int in = addEdgeOnce(job, here.edge);
                const int out = addEdgeOnce(job, next.edge);
                job->fans.emplace_back(in, out);
            }
        }
    }

    auto facePointOf = [&](const Face* f) -> Vertex* {
        if (f->mark != stamp) {
            assert(!"a rebuilt edge point next to a face outside the ring");
            return nullptr;
        }
        return facePoint[size_t(f->key)];
    };

    for (StencilJob& job : jobs) {
        Vertex* t = job.target;
        t->stencil.clear();
        if (job.face) {
            const Face* g = job.face;
            const int m = g->corners.count;
            const float w = float(1.0 / m);
            for (int c = 0; c < m; ++c)
                addStencilEntry(t, g->corners.data[c].vertex, w, StencilKind::Source);
        } else if (job.edge) {
            const Edge* e = job.edge;
            if (isSharp(e) && isCreaseOrBorder(e->start) && isCreaseOrBorder(e->end)) {
                addStencilEntry(t, e->start, 0.5f, StencilKind::Source);
                addStencilEntry(t, e->end, 0.5f, StencilKind::Source);
            } else {
                addStencilEntry(t, e->start, 0.25f, StencilKind::Source);
                addStencilEntry(t, e->end, 0.25f, StencilKind::Source);
                for (int j = 0; j < e->faces.count; ++j)
                    if (Vertex* fp = facePointOf(e->faces.data[j]))
                        addStencilEntry(t, fp, 0.25f, StencilKind::FacePoint);
            }
        } else if (job.vertex) {
            Vertex* v = job.vertex;
            // valence and sharp edges count edge ends, as the full build
            // does (an edge from v to itself counts twice)
            int n = 0;
            int sharpEdges = 0;
            int nonManifoldEnds = 0;
            int borderEnds = 0;
            for (const Edge* e : job.edges) {
                const int ends = (e->start == v ? 1 : 0) + (e->end == v ? 1 : 0);
                n += ends;
                sharpEdges += isSharp(e) ? ends : 0;
                nonManifoldEnds += nonManifoldEdge(e) ? ends : 0;
                borderEnds += e->faces.count <= 1 ? ends : 0;
            }
            // fixed: a free end, a corner, a flagged vertex on one sharp edge,
            // on the base a vertex at non-manifold edges outside a
            // non-manifold crease or where separate fans meet, on a level the
            // continuation of a fixed vertex
            const bool fixedByPlace =
                !fromBase             ? (v->flags & ElementFlags::VertexPoint) && v->stencil.count == 1
                : nonManifoldEnds > 0 ? nonManifoldCorner(nonManifoldEnds, borderEnds, n, int(job.facePoints.size()))
                                      : separateFans(job);
            const bool fixed = n < 2 || sharpEdges >= 3 || (sharpEdges == 1 && isCreaseOrBorder(v)) || fixedByPlace;
            if (fixed) {
                addStencilEntry(t, v, 1.0f, StencilKind::Source);
                continue;
            }
            const bool flagged = isCreaseOrBorder(v);
            const float neighbourWeight = 1.0f / float(n * n);
            if (flagged)
                addStencilEntry(t, v, 0.75f, StencilKind::Parent);
            else
                addStencilEntry(t, v, float(n - 2) / float(n), StencilKind::Parent);
            if (!flagged)
                for (Vertex* fp : job.facePoints)
                    addStencilEntry(t, fp, neighbourWeight, StencilKind::FacePoint);
            for (const Edge* e : job.edges)
                for (int end = 0; end < 2; ++end) {
                    if ((end == 0 ? e->start : e->end) != v)
                        continue;
                    Vertex* other = end == 0 ? e->end : e->start;
                    if (isSharp(e))
                        addStencilEntry(t, other, flagged ? 0.125f : neighbourWeight, StencilKind::Source);
                    else if (!flagged)
                        addStencilEntry(t, other, neighbourWeight, StencilKind::Source);
                }
        }
    }
    for (StencilJob& job : jobs)
        job.target->mark = 0;
}

// One level's map rebuilt in base order: each base element takes its old
// entry when that has children (the first `mapped` entries found through
// `at`, the rest by their base) and a fresh one otherwise. True when every
// element that needs children has them.
template <class Entry, class Element, class Child, class Fresh, class NeedsChildren>
bool remapInBaseOrder(Array<Entry>& map, const Array<Element*>& list, int mapped, const std::vector<int32_t>& at,
                      Child* Entry::*child, Fresh fresh, NeedsChildren needsChildren)
{
    Array<Entry> work;
    reserveAtLeast(work, list.count + list.count / 4);
    work.count = list.count;
    for (int i = 0; i < map.count; ++i) {
        const Entry& entry = map.data[i];
        const int to = i < mapped ? at[size_t(i)] : holdsAt(list, entry.base) ? entry.base->index : -1;
        if (to >= 0 && entry.*child)
            work.data[to] = entry;
    }
    // the places no old entry took (reserveAtLeast leaves them zeroed)
    bool complete = true;
    for (int i = 0; i < list.count; ++i)
        if (!(work.data[i].*child)) {
            work.data[i] = fresh(list.data[i]);
            complete = complete && !needsChildren(list.data[i]);
        }
    swapArrays(map, work);
    return complete;
}

// The same without a second block when the old base elements kept their
// order, all moving the same way or not at all (the edit appended elements,
// dropped some or changed some in place; an undo put dropped ones back):
// `at` is empty when every one kept its place (never when upward). The old
// entries move to their element's place, the patch's from behind them to
// theirs, and the places left without children take fresh entries.
template <class Entry, class Element, class Child, class Fresh, class NeedsChildren>
bool remapInPlace(Array<Entry>& map, const Array<Element*>& list, int mapped, const std::vector<int32_t>& at,
                  bool upward, Child* Entry::*child, Fresh fresh, NeedsChildren needsChildren)
{
    const std::vector<Entry> patch(map.data + mapped, map.data + map.count);
    if (list.count > map.count)
        reserveMore(map, list.count - map.count);
    if (!at.empty() && !upward) {
        // a place below the one read is read already
        int next = 0;
        for (int i = 0; i < mapped; ++i) {
            const int to = at[size_t(i)];
            if (to < 0 || !(map.data[i].*child))
                continue;
            for (; next < to; ++next)
                map.data[next] = Entry{};
            if (to != i)
                map.data[to] = map.data[i];
            next = to + 1;
        }
        for (; next < mapped; ++next)
            map.data[next] = Entry{};
    }
    if (upward) {
        // a place above the one read is read already (or past the old ones);
        // every place no entry takes is emptied on the way
        int next = list.count - 1;
        for (int i = mapped - 1; i >= 0; --i) {
            const int to = at[size_t(i)];
            if (to < 0 || !(map.data[i].*child))
                continue;
            for (; next > to; --next)
                map.data[next] = Entry{};
            if (to != i)
                map.data[to] = map.data[i];
            next = to - 1;
        }
        for (; next >= 0; --next)
            map.data[next] = Entry{};
    }
    for (int i = mapped; i < list.count && !upward; ++i)
        map.data[i] = Entry{};
    map.count = list.count;
    for (const Entry& entry : patch)
        if (entry.*child && holdsAt(list, entry.base))
            map.data[entry.base->index] = entry;
    bool complete = true;
    for (int i = 0; i < list.count; ++i)
        if (!(map.data[i].*child)) {
            map.data[i] = fresh(list.data[i]);
            complete = complete && !needsChildren(list.data[i]);
        }
    return complete;
}

// The maps of every level in base order, from the entries whose children
// stayed (the old ones, in the base order of the last build) and the patch's
// (behind them); no level element is read. False when a base element has no
// children left on some level (a new vertex without faces, say).
bool reorderMaps(SubdivisionLevels& levels, const LevelPatchLists& lists)
{
    const Shape* shape = levels.owner;
    const Array<Face*>& faces = shape->faces;
    const Array<Edge*>& edges = shape->edges;
    const Array<Vertex*>& vertices = shape->vertices;
    // whether every old base element stands where it stood (the base is
    // numbered, so its place holds it)
    auto samePlaces = [](const auto& map, int mapped, auto base, const auto& list) {
        if (mapped > list.count || mapped > map.count)
            return false;
        for (int i = 0; i < mapped; ++i)
            if (map.data[i].*base != list.data[i])
                return false;
        return true;
    };
    // where each old base element stands now, or -1 (empty when in place)
    auto newPositions = [](const auto& map, int mapped, auto base, const auto& list, bool same) {
        std::vector<int32_t> at(size_t(same ? 0 : mapped), -1);
        for (int i = 0; i < mapped && !same; ++i)
            if (holdsAt(list, map.data[i].*base))
                at[size_t(i)] = (map.data[i].*base)->index;
        return at;
    };
    // whether the old elements kept their order with none moved up (with
    // none moved down when upward)
    auto orderKept = [](const std::vector<int32_t>& at, bool upward) {
        int32_t last = -1;
        for (size_t i = 0; i < at.size(); ++i)
            if (at[i] >= 0) {
                if (at[i] <= last || (upward ? at[i] < int32_t(i) : at[i] > int32_t(i)))
                    return false;
                last = at[i];
            }
        return true;
    };
    const SubdivisionLevel* first = levels.levels.data[1];
    const bool facesSame = samePlaces(first->faceMap, lists.mappedFaces, &FaceMapEntry::base, faces);
    const bool edgesSame = samePlaces(first->edgeMap, lists.mappedEdges, &EdgeMapEntry::base, edges);
    const bool verticesSame = samePlaces(first->vertexMap, lists.mappedVertices, &VertexMapEntry::base, vertices);
    const std::vector<int32_t> faceAt =
        newPositions(first->faceMap, lists.mappedFaces, &FaceMapEntry::base, faces, facesSame);
    const std::vector<int32_t> edgeAt =
        newPositions(first->edgeMap, lists.mappedEdges, &EdgeMapEntry::base, edges, edgesSame);
    const std::vector<int32_t> vertexAt =
        newPositions(first->vertexMap, lists.mappedVertices, &VertexMapEntry::base, vertices, verticesSame);
    // how each kind's old entries can move in their block: down, up, or not
    // (a second block then)
    enum class Moves { Down, Up, Apart };
    auto movesOf = [&orderKept](bool same, const std::vector<int32_t>& at) {
        return same || orderKept(at, false) ? Moves::Down : orderKept(at, true) ? Moves::Up : Moves::Apart;
    };
    const Moves faceMoves = movesOf(facesSame, faceAt);
    const Moves edgeMoves = movesOf(edgesSame, edgeAt);
    const Moves vertexMoves = movesOf(verticesSame, vertexAt);
    // every level's maps list the same old elements as level 1's
    auto remap = [](auto& map, const auto& list, int mapped, const std::vector<int32_t>& at, Moves moves, auto child,
                    auto fresh, auto needsChildren) {
        if (moves != Moves::Apart && map.count >= mapped)
            return remapInPlace(map, list, mapped, at, moves == Moves::Up, child, fresh, needsChildren);
        return remapInBaseOrder(map, list, mapped, at, child, fresh, needsChildren);
    };

    bool complete = true;
    for (int k = 1; k < levels.levels.count; ++k) {
        SubdivisionLevel* record = levels.levels.data[k];

        complete = remap(
                       record->faceMap, faces, lists.mappedFaces, faceAt, faceMoves, &FaceMapEntry::firstChild,
                       [](Face* f) {
                           return FaceMapEntry{f, nullptr, f->corners.count};
                       },
                       [](const Face* f) { return f->corners.count != 0; }) &&
                   complete;
        complete = remap(
                       record->edgeMap, edges, lists.mappedEdges, edgeAt, edgeMoves, &EdgeMapEntry::firstChild,
                       [](Edge* e) {
                           return EdgeMapEntry{e, nullptr};
                       },
                       [](const Edge*) { return true; }) &&
                   complete;
        complete =
            remap(
                record->vertexMap, vertices, lists.mappedVertices, vertexAt, vertexMoves, &VertexMapEntry::levelVertex,
                [](Vertex* v) {
                    return VertexMapEntry{v, nullptr};
                },
                [](const Vertex*) { return true; }) &&
            complete;
    }
    return complete;
}

// Calls fn with every child on level k (of record) of the affected faces.
template <class Fn>
void forEachAffectedChild(const SubdivisionLevel* record, int k, const LevelPatchLists& lists, Fn fn)
{
    for (int i = 0; i < lists.affected.count; ++i) {
        Face** run = nullptr;
        int count = 0;
        if (!childFaceRun(record, lists.affected.data[i], k, run, count))
            continue;
        for (int j = 0; j < count; ++j)
            fn(*run[j]);
    }
}

// Border flags of the levels: only the children of the affected faces can
// have gained or lost a face (the source levels' vertex flags are derived
// again before the stencils read them).
void refreshBorderFlags(const SubdivisionLevels& levels, const LevelPatchLists& lists)
{
    for (int k = 1; k < levels.levels.count; ++k)
        forEachAffectedChild(levels.levels.data[k], k, lists, [](Face& child) {
            for (int c = 0; c < child.corners.count; ++c) {
                Edge* e = child.corners.data[c].edge;
                if (e->faces.count > 1) {
                    e->flags &= uint16_t(~ElementFlags::Border);
                } else {
                    e->flags |= ElementFlags::Border;
                    e->start->flags |= ElementFlags::Border;
                    e->end->flags |= ElementFlags::Border;
                }
            }
        });
}

// Marks the level vertices whose stencils are rebuilt (under the affected
// faces, kRebuild) and those kept (on the boundary of the affected ring, kKeep).
void markRingVertices(const SubdivisionLevels& levels, const LevelPatchLists& lists)
{
    const int n = levels.levels.count;

    // the outer boundary of the affected ring
    Array<Edge*> ring;
    for (int i = 0; i < lists.affected.count; ++i)
        forEachCorner(*lists.affected.data[i], [&ring](const FaceCorner& corner) { ring.append(corner.edge); });
    for (int i = 0; i < ring.count; ++i)
        ring.data[i]->mark = 0;
    for (int i = 0; i < ring.count; ++i)
        ring.data[i]->mark += 1;
    Array<Edge*> boundary;
    for (int i = 0; i < ring.count; ++i)
        if (ring.data[i]->mark < ring.data[i]->faces.count)
            boundary.append(ring.data[i]);

    // level vertices to rebuild (under the ring) and to keep (its boundary)
    for (int k = 1; k < n; ++k)
        forEachAffectedChild(levels.levels.data[k], k, lists, [](Face& child) {
            for (int c = 0; c < child.corners.count; ++c)
                child.corners.data[c].vertex->mark = kRebuild;
        });
    // a corner of the ring with faces outside it (listed with the affected
    // faces), even where they share no edge with it (two fans meeting at one
    // vertex), is on the boundary as well
    for (int i = 0; i < lists.outsideCorners.count; ++i) {
        const Vertex* v = lists.outsideCorners.data[i];
        for (int k = 1; k < n; ++k)
            if (Vertex* continued = levels.levels.data[k]->vertexMap.data[v->index].levelVertex)
                continued->mark = kKeep;
    }
    for (int k = 1; k < n; ++k)
        for (int i = 0; i < boundary.count; ++i) {
            int count = 0;
            Edge** children = levels.childEdges(boundary.data[i], k, count);
            for (int j = 0; j < count; ++j) {
                children[j]->start->mark = kKeep;
                children[j]->end->mark = kKeep;
            }
        }
}

// The border and crease flags that classifyBordersAndCreases gives the
// corners of the parent faces (on `source`, the level below theirs), and the
// border flags of their edges, read from the parents' edges alone. A corner
// with a face outside the parents (across one of their edges, or a corner
// of the base that `outside` lists: fans meeting there) keeps its flags: its
// edges are those of unchanged faces, which no edit near it changed. Every
// other corner has all its edges among the parents'. Non-manifold edges count
// as sharp; on the base the cells' diagonals (no edges of the base) are left
// out as the whole classification leaves them. Vertex and edge marks are
// used; the parents' face marks hold a stamp.
void classifyAroundParents(InnerShape* source, const std::vector<Face*>& parents, bool fromBase,
                           const Array<Vertex*>& outside)
{
    const int32_t s = source->takeVisitStamps(3);
    const int32_t listed = s;     // a corner or edge of the parents
    const int32_t keeps = s + 1;  // a corner that keeps its flags
    const int32_t parent = s + 2; // face mark of the parents
    for (Face* f : parents)
        f->mark = parent;
    std::vector<Edge*> edges;
    std::vector<Vertex*> corners;
    for (Face* f : parents)
        for (int c = 0; c < f->corners.count; ++c) {
            Vertex* v = f->corners.data[c].vertex;
            Edge* e = f->corners.data[c].edge;
            if (v->mark != listed && v->mark != keeps) {
                v->mark = listed;
                corners.push_back(v);
            }
            if (e && e->mark != listed && (!fromBase || holdsAt(source->edges, e))) {
                e->mark = listed;
                edges.push_back(e);
            }
        }
    for (int i = 0; i < outside.count; ++i)
        if (outside.data[i]->mark == listed)
            outside.data[i]->mark = keeps;
    for (Edge* e : edges) {
        bool across = false;
        for (int j = 0; j < e->faces.count && !across; ++j)
            across = e->faces.data[j]->mark != parent;
        if (across) {
            e->start->mark = keeps;
            e->end->mark = keeps;
        }
        if (e->faces.count > 1)
            e->flags &= uint16_t(~ElementFlags::Border);
        else
            e->flags |= ElementFlags::Border;
    }
    constexpr uint16_t kFlaggedBits = ElementFlags::Crease | ElementFlags::Border;
    for (Vertex* v : corners)
        if (v->mark == listed) {
            v->flags &= uint16_t(~kFlaggedBits);
            v->key = 0; // creased edges
        }
    for (Edge* e : edges) {
        const bool sharp = e->faces.count <= 1 || nonManifoldEdge(e);
        const bool creased = (e->flags & ElementFlags::Crease) != 0;
        for (Vertex* v : {e->start, e->end}) {
            if (v->mark != listed)
                continue;
            if (sharp)
                v->flags |= ElementFlags::Border;
            if (creased)
                v->key += 1;
        }
    }
    for (Vertex* v : corners)
        if (v->mark == listed && v->key >= 2)
            v->flags |= ElementFlags::Crease;
}

// Rebuilds the stencils under the affected faces, level by level, with the
// full build's rules on sources whose border and crease flags are derived
// again first (around the parents alone). On the base, faces with holes give way to their cells; false
// when a division no longer matches the children it made (its corners moved
// since and the tessellation turned): the whole rebuild takes over.
bool rebuildRingStencils(const SubdivisionLevels& levels, const LevelPatchLists& lists)
{
    const int n = levels.levels.count;
    bool cellsMatch = true;
    {
        HoleCells holeCells(levels.holeShape ? levels.holeShape : levels.owner);
        for (int i = 0; i < lists.affected.count && cellsMatch; ++i) {
            Face* f = lists.affected.data[i];
            Face** run = nullptr;
            int count = 0;
            if (holeCells.divide(f) && childFaceRun(levels.levels.data[1], f, 1, run, count))
                cellsMatch = holeCells.madeChildren(f, run, count, levels);
        }
        std::vector<Face*> parents;
        std::vector<Face**> runs;
        Array<Vertex*> outside;
        for (int k = 1; k < n && cellsMatch; ++k) {
            InnerShape* source = levels.levelMesh(k - 1);
            // the corners with faces outside, on the level below
            outside.count = 0;
            for (int i = 0; i < lists.outsideCorners.count; ++i) {
                Vertex* v = lists.outsideCorners.data[i];
                if (k == 1)
                    outside.append(v);
                else if (Vertex* continued = levels.levels.data[k - 1]->vertexMap.data[v->index].levelVertex)
                    outside.append(continued);
            }
            parents.clear();
            runs.clear();
            const SubdivisionLevel* record = levels.levels.data[k];
            const SubdivisionLevel* below = levels.levels.data[k - 1];
            for (int i = 0; i < lists.affected.count; ++i) {
                Face* f = lists.affected.data[i];
                Face** run = nullptr;
                int count = 0;
                if (!childFaceRun(record, f, k, run, count))
                    continue;
                if (k == 1) {
                    if (const HoleCells::Division* d = holeCells.find(f)) {
                        for (int j = 0, offset = 0; j < d->cellCount; ++j) {
                            Face* cell = &holeCells.cells[size_t(d->firstCell + j)];
                            parents.push_back(cell);
                            runs.push_back(run + offset);
                            offset += cell->corners.count;
                        }
                        continue;
                    }
                    parents.push_back(f);
                    runs.push_back(run);
                    continue;
                }
                Face** parentRun = nullptr;
                int parentCount = 0;
                if (!childFaceRun(below, f, k - 1, parentRun, parentCount) || parentCount * 4 != count)
                    continue;
                for (int j = 0; j < parentCount; ++j) {
                    parents.push_back(parentRun[j]);
                    runs.push_back(run + 4 * j);
                }
            }
            classifyAroundParents(source, parents, k == 1, outside);
            rebuildStencils(parents, runs, k == 1);
        }
    }
    return cellsMatch;
}

// Positions and normals under the affected faces, on every level up to the
// displayed one, as Shape::recomputeForFaces gives them, without its passes
// over the whole level meshes (which hold no vertex off their faces here).
void placeRing(SubdivisionLevels& levels, const LevelPatchLists& lists)
{
    Shape* shape = levels.owner;
    const Array<Face*>& list = lists.affected;
    if (list.count == 0 || list.count == shape->faces.count) {
        shape->recompute(true, true, -1);
        return;
    }
    const int s = shape->effectiveShadeMode();
    shape->InnerShape::recomputeForFaces(list, true, false, s);
    Array<Face*> children;
    Array<Face*> moved;
    for (int L = 1; L <= levels.currentLevel && L < levels.levels.count; ++L) {
        const SubdivisionLevel* record = levels.levels.data[L];
        InnerShape* mesh = record->mesh;
        if (!mesh)
            continue;
        children.count = 0;
        shape->childFacesOnLevel(list, children, L);
        // corner normals carried through the patch are updated around the
        // ring and the faces moved out of order (whose fans sum in face
        // order), else built whole
        const bool carried = size_t(L) < lists.carriesCornerNormals.size() && lists.carriesCornerNormals[size_t(L)] &&
                             mesh->cornerNormals.count == mesh->faces.count;
        moved.count = 0;
        if (carried) {
            const int32_t stamp = mesh->takeVisitStamps(1);
            for (int i = 0; i < children.count; ++i)
                children.data[i]->mark = stamp;
            for (Face* f : lists.movedFaces[size_t(L)])
                if (f->mark != stamp && holdsAt(mesh->faces, f)) {
                    f->mark = stamp;
                    moved.append(f);
                }
        }
        mesh->recomputeForFacesOnly(children, record->creasedEdges > 0, s, carried);
        if (carried && moved.count > 0 && mesh->cornerNormals.count == mesh->faces.count)
            mesh->updateCornerNormals(moved);
    }
    shape->rebuildFastDrawArrays();
}

// The face copies updated in their block, when the faces the base kept kept
// their order, all moving the same way or not at all (the edit appended faces,
// dropped some or changed some in place; an undo put dropped ones back) and
// the block holds the base: the copies of kept faces move to their face's
// place, and the patched faces and those without a copy are copied afresh.
// False, with nothing changed, otherwise.
bool updateFaceCopiesInPlace(SubdivisionLevels& levels, const LevelPatchLists& lists)
{
    const Array<Face*>& faces = levels.owner->faces;
    Array<FaceCopy>& copies = levels.faceCopies;
    // (the change detection found the order of the sources)
    if (faces.count > copies.capacity || !(lists.copiesInOrder || lists.copiesInOrderUp))
        return false;
    std::vector<char> fresh(size_t(faces.count), 1);
    if (lists.copiesInPlace) {
        // the copies of kept faces stand at their places: only those of the
        // deleted ones and the patch's are made again
        std::fill(fresh.begin(), fresh.begin() + std::min(copies.count, faces.count), 0);
        for (int32_t j : lists.deletedCopies)
            if (j < faces.count)
                fresh[size_t(j)] = 1;
    }
    // Each kept copy moves to its source's place, walking from the end the
    // copies move towards: the place it takes was read already, and what it
    // holds is left over.
    auto moveCopy = [&](int j) {
        FaceCopy& old = copies.data[j];
        if (!holdsAt(faces, old.source))
            return;
        const int to = old.source->index;
        fresh[size_t(to)] = 0;
        if (to == j)
            return;
        FaceCopy& entry = copies.data[to];
        entry.source = old.source;
        swapArrays(entry.copy.corners, old.copy.corners);
        swapArrays(entry.copy.holes, old.copy.holes);
        entry.copy.material = old.copy.material;
        old.source = nullptr;
    };
    if (!lists.copiesInPlace && lists.copiesInOrder)
        for (int j = 0; j < copies.count; ++j)
            moveCopy(j);
    else if (!lists.copiesInPlace)
        for (int j = copies.count - 1; j >= 0; --j)
            moveCopy(j);
    for (int i = 0; i < lists.patch.count; ++i)
        if (holdsAt(faces, lists.patch.data[i]))
            fresh[size_t(lists.patch.data[i]->index)] = 1;
    for (int i = faces.count; i < copies.count; ++i) {
        FaceCopy& entry = copies.data[i];
        entry.source = nullptr;
        entry.copy.corners.clear();
        entry.copy.holes.clear();
    }
    for (int i = 0; i < faces.count; ++i) {
        if (!fresh[size_t(i)])
            continue;
        FaceCopy& entry = copies.data[i];
        entry.source = faces.data[i];
        entry.copy.copyFrom(*faces.data[i]);
    }
    copies.count = faces.count;
    return true;
}

// The face copies in base order: the copies of unchanged faces move to their
// face's place; changed and new faces are copied afresh. A block the faces
// outgrew is replaced by one with room for the faces later edits append.
void updateFaceCopies(SubdivisionLevels& levels, const LevelPatchLists& lists)
{
    if (updateFaceCopiesInPlace(levels, lists))
        return;
    const Array<Face*>& faces = levels.owner->faces;
    std::vector<char> patched(size_t(faces.count), 0);
    for (int i = 0; i < lists.patch.count; ++i)
        if (holdsAt(faces, lists.patch.data[i]))
            patched[size_t(lists.patch.data[i]->index)] = 1;
    Array<FaceCopy> fresh;
    const bool grown = faces.count > levels.faceCopies.capacity;
    reserveAtLeast(fresh, faces.count + (grown ? faces.count / 8 : 0));
    fresh.count = faces.count;
    for (int j = 0; j < levels.faceCopies.count; ++j) {
        FaceCopy& old = levels.faceCopies.data[j];
        if (!holdsAt(faces, old.source) || patched[size_t(old.source->index)])
            continue;
        FaceCopy& entry = fresh.data[old.source->index];
        entry.source = old.source;
        swapArrays(entry.copy.corners, old.copy.corners);
        swapArrays(entry.copy.holes, old.copy.holes);
        entry.copy.material = old.copy.material;
    }
    for (int i = 0; i < faces.count; ++i) {
        FaceCopy& entry = fresh.data[i];
        if (entry.source)
            continue;
        entry.source = faces.data[i];
        entry.copy.copyFrom(*faces.data[i]);
    }
    swapArrays(levels.faceCopies, fresh);
}

// Gives the base elements the patch shape borrowed their base indices back.
void restoreBorrowedIndices(const LevelPatchLists& lists)
{
    const Shape* patch = lists.patchShape;
    if (!patch)
        return;
    assert(size_t(patch->faces.count) == lists.borrowedFaceIndices.size() &&
           size_t(patch->edges.count) == lists.borrowedEdgeIndices.size() &&
           size_t(patch->vertices.count) == lists.borrowedVertexIndices.size());
    for (int i = 0; i < patch->faces.count; ++i)
        patch->faces.data[i]->index = lists.borrowedFaceIndices[size_t(i)];
    for (int i = 0; i < patch->edges.count; ++i)
        patch->edges.data[i]->index = lists.borrowedEdgeIndices[size_t(i)];
    for (int i = 0; i < patch->vertices.count; ++i)
        patch->vertices.data[i]->index = lists.borrowedVertexIndices[size_t(i)];
}

#ifndef NDEBUG
// Whether every base element's index is its place.
bool baseIsNumbered(const Shape& shape)
{
    auto numbered = [](const auto& list) {
        for (int i = 0; i < list.count; ++i)
            if (list.data[i]->index != i)
                return false;
        return true;
    };
    return numbered(shape.faces) && numbered(shape.edges) && numbered(shape.vertices);
}
#endif

// Lists the rows of the levels' stencil tables the patch changed: the
// corners of the affected faces' children, which are every new vertex and
// every vertex with a new stencil (the removal listed the moved ones). A
// table listing four times as many rows as its level has vertices (edits
// in a row that changed about all of it) is built again instead.
void noteChangedRows(const SubdivisionLevels& levels, const LevelPatchLists& lists)
{
    for (int k = 1; k < levels.levels.count; ++k) {
        SubdivisionLevel* record = levels.levels.data[k];
        LevelStencilTable& table = record->stencilTable;
        if (table.stale || !table.patchPending)
            continue;
        forEachAffectedChild(record, k, lists, [&table](Face& child) {
            for (int c = 0; c < child.corners.count; ++c)
                table.changedRows.push_back(child.corners.data[c].vertex->index);
        });
        if (table.changedRows.size() > 4 * size_t(record->mesh->vertices.count))
            table.clear();
    }
}

} // namespace

void SubdivisionLevels::refreshLevelMaps(LevelPatchLists& lists)
{
    // the elements the patch borrowed take their base indices back (its build
    // numbered them); the level meshes are kept numbered by the removal and
    // the merge
    restoreBorrowedIndices(lists);
    assert(baseIsNumbered(*owner));
    // children the patch could not give (a new vertex without faces): rebuild
    // everything instead of leaving entries that lead elsewhere
    if (!reorderMaps(*this, lists)) {
        refillFaceCopies();
        rebuildKeepingDisplacements();
        return;
    }
    refreshBorderFlags(*this, lists);
    markRingVertices(*this, lists);
    if (!rebuildRingStencils(*this, lists)) {
        refillFaceCopies();
        rebuildKeepingDisplacements();
        return;
    }
    // listed before the ring is placed, which may evaluate every level
    noteChangedRows(*this, lists);
    placeRing(*this, lists);
    updateFaceCopies(*this, lists);
    patchedFaces.clear();
    for (int i = 0; i < lists.patch.count; ++i)
        if (holdsAt(owner->faces, lists.patch.data[i]))
            patchedFaces.append(lists.patch.data[i]);
    lastUpdatePatched = true;
}
