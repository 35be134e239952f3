// The last stage of the partial level rebuild: border flags of the levels,
// the level maps rebuilt in base order, the stencils of the level vertices
// under the affected faces (with the rules of the full level build), their
// positions, and fresh face copies.

#include <cassert>
#include <utility>
#include <vector>

#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "shapes/Shape.h"
#include "shapes/SubdivisionLevels.h"

namespace {

constexpr uint16_t kFlaggedBits = ElementFlags::Crease | ElementFlags::Border;

// Vertex marks handed to the stencil rebuild.
enum : int32_t { kRebuild = -1, kKeep = -2, kClaimed = -3 };

// Separates the face passes of one stencil rebuild from every other.
int32_t parentStamp = 57000000;

bool isFlagged(const Geometry* g) { return (g->flags & kFlaggedBits) != 0; }

// Whether a numbered array holds the element at its index.
template <class T>
bool inMesh(const Array<T*>& list, const T* element)
{
    return element && element->index >= 0 && element->index < list.count && list.data[element->index] == element;
}

void addEntry(Vertex* v, Vertex* source, float weight, int32_t kind)
{
    StencilEntry entry;
    entry.source = source;
    entry.weight = weight;
    entry.flags = kind;
    v->stencil.append(entry);
}

// The run of children of a base face on a level (record maps in base order).
bool childRun(const SubdivisionLevel* record, const Face* face, int level, Face**& run, int& count)
{
    const int at = face->index;
    if (at < 0 || at >= record->faceMap.count || !record->mesh)
        return false;
    const FaceMapEntry& entry = record->faceMap.data[at];
    if (entry.base != face || !entry.firstChild)
        return false;
    const InnerShape* mesh = record->mesh;
    const int first = entry.firstChild->index;
    count = entry.cornerCount << (2 * (level - 1));
    if (first < 0 || first + count > mesh->faces.count || mesh->faces.data[first] != entry.firstChild) {
        assert(!"face map entry outside its level mesh");
        return false;
    }
    run = mesh->faces.data + first;
    return true;
}

// What one level vertex continues, found through the child faces of its
// parents: a face, an edge or a vertex of the level below.
struct StencilJob {
    Vertex* target;
    Face* face = nullptr;
    Edge* edge = nullptr;
    Vertex* vertex = nullptr;
    std::vector<Vertex*> facePoints; // vertex point: one per face corner at it
    std::vector<Edge*> edges;        // vertex point: its edges, each once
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
    auto isSharp = [fromBase](const Edge* e) {
        return isFlagged(e) || e->faces.count > 2 || (fromBase && gluedBackToBack(e));
    };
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
                addEntry(t, g->corners.data[c].vertex, w, StencilKind::Source);
        } else if (job.edge) {
            const Edge* e = job.edge;
            if (isSharp(e) && isFlagged(e->start) && isFlagged(e->end)) {
                addEntry(t, e->start, 0.5f, StencilKind::Source);
                addEntry(t, e->end, 0.5f, StencilKind::Source);
            } else {
                addEntry(t, e->start, 0.25f, StencilKind::Source);
                addEntry(t, e->end, 0.25f, StencilKind::Source);
                for (int j = 0; j < e->faces.count; ++j)
                    if (Vertex* fp = facePointOf(e->faces.data[j]))
                        addEntry(t, fp, 0.25f, StencilKind::FacePoint);
            }
        } else if (job.vertex) {
            Vertex* v = job.vertex;
            // valence and sharp edges count edge ends, as the full build
            // does (an edge from v to itself counts twice)
            int n = 0;
            int sharpEdges = 0;
            for (const Edge* e : job.edges) {
                const int ends = (e->start == v ? 1 : 0) + (e->end == v ? 1 : 0);
                n += ends;
                sharpEdges += isSharp(e) ? ends : 0;
            }
            // fixed: a free end, a corner, a flagged vertex on one sharp edge,
            // separate fans meeting, or the continuation of a fixed vertex
            const bool fixed = n < 2 || sharpEdges >= 3 || (sharpEdges == 1 && isFlagged(v)) ||
                               (fromBase ? separateFans(job)
                                         : (v->flags & kVertexPointFlag) && v->stencil.count == 1);
            if (fixed) {
                addEntry(t, v, 1.0f, StencilKind::Source);
                continue;
            }
            const bool flagged = isFlagged(v);
            const float neighbourWeight = 1.0f / float(n * n);
            if (flagged)
                addEntry(t, v, 0.75f, StencilKind::Parent);
            else
                addEntry(t, v, float(n - 2) / float(n), StencilKind::Parent);
            if (!flagged)
                for (Vertex* fp : job.facePoints)
                    addEntry(t, fp, neighbourWeight, StencilKind::FacePoint);
            for (const Edge* e : job.edges)
                for (int end = 0; end < 2; ++end) {
                    if ((end == 0 ? e->start : e->end) != v)
                        continue;
                    Vertex* other = end == 0 ? e->end : e->start;
                    if (isSharp(e))
                        addEntry(t, other, flagged ? 0.125f : neighbourWeight, StencilKind::Source);
                    else if (!flagged)
                        addEntry(t, other, neighbourWeight, StencilKind::Source);
                }
        }
    }
    for (StencilJob& job : jobs)
        job.target->mark = 0;
}

} // namespace

void SubdivisionLevels::refreshLevelMaps(LevelPatchLists& lists)
{
    Shape* shape = owner;
    const int n = levels.count;

    // the level meshes are numbered by the removal and the merge
    shape->ShapeCore::numberElements();

    // the maps in base order, from the live entries of every level
    const Array<Face*>& faces = shape->faces;
    const Array<Edge*>& edges = shape->edges;
    const Array<Vertex*>& vertices = shape->vertices;
    Array<FaceMapEntry> faceWork;
    Array<EdgeMapEntry> edgeWork;
    Array<VertexMapEntry> vertexWork;
    for (int i = 0; i < faces.count; ++i)
        faceWork.append(FaceMapEntry{faces.data[i], faces.data[i], faces.data[i]->corners.count});
    for (int i = 0; i < edges.count; ++i)
        edgeWork.append(EdgeMapEntry{edges.data[i], edges.data[i]});
    for (int i = 0; i < vertices.count; ++i)
        vertexWork.append(VertexMapEntry{vertices.data[i], vertices.data[i]});
    bool complete = true;
    for (int k = 0; k < n; ++k) {
        SubdivisionLevel* record = levels.data[k];
        InnerShape* mesh = record->mesh;

        // an entry is live when its child is still in the level mesh (all
        // meshes are numbered), and it counts only for a face still in the base
        for (int i = 0; i < record->faceMap.count; ++i) {
            const FaceMapEntry& entry = record->faceMap.data[i];
            const Face* b = entry.base;
            if (!inMesh(mesh->faces, entry.firstChild) || !inMesh(faces, b))
                continue;
            faceWork.data[b->index].firstChild = entry.firstChild;
            faceWork.data[b->index].cornerCount = entry.cornerCount;
        }
        record->faceMap = faceWork;

        for (int i = 0; i < record->edgeMap.count; ++i) {
            const EdgeMapEntry& entry = record->edgeMap.data[i];
            const Edge* b = entry.base;
            if (!inMesh(mesh->edges, entry.firstChild) || !inMesh(edges, b))
                continue;
            edgeWork.data[b->index].firstChild = entry.firstChild;
        }
        record->edgeMap = edgeWork;

        for (int i = 0; i < record->vertexMap.count; ++i) {
            const VertexMapEntry& entry = record->vertexMap.data[i];
            const Vertex* b = entry.base;
            if (!inMesh(mesh->vertices, entry.levelVertex) || !inMesh(vertices, b))
                continue;
            vertexWork.data[b->index].levelVertex = entry.levelVertex;
        }
        record->vertexMap = vertexWork;

        // a base element without children of its own on this level keeps the
        // entry of a lower level, which must never lead a lookup elsewhere:
        // such entries are cleared and the levels rebuilt whole below
        if (k >= 1) {
            for (int i = 0; i < record->faceMap.count; ++i) {
                FaceMapEntry& entry = record->faceMap.data[i];
                const Face* child = entry.firstChild;
                if (!child || child->index < 0 || child->index >= mesh->faces.count ||
                    mesh->faces.data[child->index] != child) {
                    entry.firstChild = nullptr;
                    complete = complete && faces.data[i]->corners.count == 0;
                }
            }
            for (int i = 0; i < record->edgeMap.count; ++i) {
                EdgeMapEntry& entry = record->edgeMap.data[i];
                const Edge* child = entry.firstChild;
                if (!child || child->index < 0 || child->index >= mesh->edges.count ||
                    mesh->edges.data[child->index] != child) {
                    entry.firstChild = nullptr;
                    complete = false;
                }
            }
            for (int i = 0; i < record->vertexMap.count; ++i) {
                VertexMapEntry& entry = record->vertexMap.data[i];
                const Vertex* child = entry.levelVertex;
                if (!child || child->index < 0 || child->index >= mesh->vertices.count ||
                    mesh->vertices.data[child->index] != child) {
                    entry.levelVertex = nullptr;
                    complete = false;
                }
            }
        }
    }
    if (!complete) {
        // children the patch could not give (a new vertex without faces):
        // rebuild everything instead of leaving entries that lead elsewhere
        refillFaceCopies();
        rebuildKeepingDisplacements();
        return;
    }

    // border flags of the levels: only the children of the affected faces
    // can have gained or lost a face (the source levels' vertex flags are
    // derived again below, before the stencils read them)
    for (int k = 1; k < n; ++k) {
        const SubdivisionLevel* record = levels.data[k];
        for (int i = 0; i < lists.affected.count; ++i) {
            Face** run = nullptr;
            int count = 0;
            if (!childRun(record, lists.affected.data[i], k, run, count))
                continue;
            for (int j = 0; j < count; ++j)
                for (int c = 0; c < run[j]->corners.count; ++c) {
                    Edge* e = run[j]->corners.data[c].edge;
                    if (e->faces.count > 1) {
                        e->flags &= uint16_t(~ElementFlags::Border);
                    } else {
                        e->flags |= ElementFlags::Border;
                        e->start->flags |= ElementFlags::Border;
                        e->end->flags |= ElementFlags::Border;
                    }
                }
        }
    }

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
    for (int k = 1; k < n; ++k) {
        const SubdivisionLevel* record = levels.data[k];
        for (int i = 0; i < lists.affected.count; ++i) {
            Face** run = nullptr;
            int count = 0;
            if (!childRun(record, lists.affected.data[i], k, run, count))
                continue;
            for (int j = 0; j < count; ++j)
                for (int c = 0; c < run[j]->corners.count; ++c)
                    run[j]->corners.data[c].vertex->mark = kRebuild;
        }
    }
    // a corner of the ring whose faces outside it share no edge with it (two
    // fans meeting at one vertex) is on the boundary as well
    for (int i = 0; i < vertices.count; ++i)
        vertices.data[i]->key = 0;
    for (int i = 0; i < faces.count; ++i)
        forEachCorner(*faces.data[i], [](const FaceCorner& corner) { corner.vertex->key += 1; });
    for (int i = 0; i < lists.affected.count; ++i)
        forEachCorner(*lists.affected.data[i], [](const FaceCorner& corner) { corner.vertex->key -= 1; });
    for (int i = 0; i < lists.affected.count; ++i)
        forEachCorner(*lists.affected.data[i], [this, n](const FaceCorner& corner) {
            const Vertex* v = corner.vertex;
            if (v->key <= 0)
                return;
            for (int k = 1; k < n; ++k)
                if (Vertex* continued = levels.data[k]->vertexMap.data[v->index].levelVertex)
                    continued->mark = kKeep;
        });
    for (int k = 1; k < n; ++k)
        for (int i = 0; i < boundary.count; ++i) {
            int count = 0;
            Edge** children = childEdges(boundary.data[i], k, count);
            for (int j = 0; j < count; ++j) {
                children[j]->start->mark = kKeep;
                children[j]->end->mark = kKeep;
            }
        }

    // Stencils, level by level, with the full build's rules on sources whose
    // border and crease flags are derived again first. On the base, faces with
    // holes give way to their cells; a division that no longer matches the
    // children it made (its corners moved since and the tessellation turned)
    // sends the update to the whole rebuild.
    bool cellsMatch = true;
    {
        HoleCells holeCells(holeShape ? holeShape : owner);
        for (int i = 0; i < lists.affected.count && cellsMatch; ++i) {
            Face* f = lists.affected.data[i];
            Face** run = nullptr;
            int count = 0;
            if (holeCells.divide(f) && childRun(levels.data[1], f, 1, run, count))
                cellsMatch = holeCells.madeChildren(f, run, count, *this);
        }
        std::vector<Face*> parents;
        std::vector<Face**> runs;
        for (int k = 1; k < n && cellsMatch; ++k) {
            InnerShape* source = levelMesh(k - 1);
            std::vector<char> glued;
            if (k == 1) {
                glued.assign(size_t(source->edges.count), 0);
                for (int j = 0; j < source->edges.count; ++j)
                    glued[size_t(j)] = gluedBackToBack(source->edges.data[j]);
            }
            classifyBordersAndCreases(source->vertices, source->edges, &Vertex::key, k == 1 ? &glued : nullptr);
            parents.clear();
            runs.clear();
            const SubdivisionLevel* record = levels.data[k];
            const SubdivisionLevel* below = levels.data[k - 1];
            for (int i = 0; i < lists.affected.count; ++i) {
                Face* f = lists.affected.data[i];
                Face** run = nullptr;
                int count = 0;
                if (!childRun(record, f, k, run, count))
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
                if (!childRun(below, f, k - 1, parentRun, parentCount) || parentCount * 4 != count)
                    continue;
                for (int j = 0; j < parentCount; ++j) {
                    parents.push_back(parentRun[j]);
                    runs.push_back(run + 4 * j);
                }
            }
            rebuildStencils(parents, runs, k == 1);
        }
    }
    if (!cellsMatch) {
        refillFaceCopies();
        rebuildKeepingDisplacements();
        return;
    }

    // positions and normals under the ring
    shape->recomputeForFaces(lists.affected, true, true, -1);

    refillFaceCopies();
}
