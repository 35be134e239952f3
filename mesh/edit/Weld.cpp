// Weld and merge: several vertices become one, every reference to a
// welded-away vertex is pointed at its survivor, and the faces and edges
// that this makes degenerate are cleaned up.
//
//   weld (C, A) of quad A B C D:        A B A D  ->  face A D + face A B,
//   A at the midpoint of A and C            both dropped (two corners)

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/ElementFlags.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/MirrorPartners.h"
#include "mesh/Vertex.h"
#include "mesh/edit/EditContract.h"

namespace {

void clearSelected(Geometry* g) { g->flags = uint16_t(g->flags & ~ElementFlags::Selected); }

// Removes the first occurrence of v from the vertex array.
void removeVertex(InnerShape& mesh, Vertex* v) { mesh.vertices.removeValue(v); }

// Removes corners [at] from a contour, keeping the order of the rest.
void removeCorner(Face* loop, int32_t at)
{
    for (int32_t i = at; i + 1 < loop->corners.count; ++i)
        loop->corners[i] = loop->corners[i + 1];
    --loop->corners.count;
}

// Drops the first of every two consecutive corners on one vertex, then the
// last corner when it repeats the first.
void dropRepeatedCorners(Face* loop)
{
    bool again = true;
    while (again && loop->corners.count > 0) {
        again = false;
        for (int32_t k = 0; k + 1 < loop->corners.count; ++k) {
            if (loop->corners[k].vertex == loop->corners[k + 1].vertex) {
                removeCorner(loop, k);
                again = true;
                break;
            }
        }
    }
    const int32_t n = loop->corners.count;
    if (n >= 2 && loop->corners[0].vertex == loop->corners[n - 1].vertex)
        removeCorner(loop, n - 1);
}

// The last pair (f, k) of corners on one vertex, f the latest earlier corner
// of k's vertex; false when no vertex repeats. Uses the vertex marks.
bool lastRepeatedPair(Face* face, int32_t& f, int32_t& k)
{
    const int32_t n = face->corners.count;
    for (int32_t i = 0; i < n; ++i)
        face->corners[i].vertex->mark = -1;
    bool found = false;
    for (int32_t i = 0; i < n; ++i) {
        Vertex* v = face->corners[i].vertex;
        if (v->mark >= 0) {
            f = v->mark;
            k = i;
            found = true;
        }
        v->mark = i;
    }
    return found;
}

// Step of the collapse: X[0..n-2] welded one after the other onto their
// successor; the last survives at the centroid of all.
void collapseList(InnerShape& mesh, const Array<Vertex*>& list)
{
    const int32_t n = list.count;
    if (n == 0)
        return;
    Point3D sum;
    for (int32_t k = 0; k + 1 < n; ++k) {
        sum = sum + *list[k];
        mesh.replaceVertexReferences(list[k], list[k + 1]);
        clearSelected(list[k + 1]);
        removeVertex(mesh, list[k]);
    }
    Vertex* last = list[n - 1];
    const float factor = float(1.0 / double(n));
    *last = (sum + *last) * factor;
}

float distanceBetween(const Vertex* a, const Vertex* b)
{
    const float dx = a->x - b->x;
    const float dy = a->y - b->y;
    const float dz = a->z - b->z;
    return float(std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz));
}

// Pairwise weld within the tolerance: for i in list order and j after it,
// alive L[j] close to alive L[i] is welded onto L[i]. Candidates come from
// a grid of cells of the tolerance's size; the welds are those of the plain
// double loop, since L[i] is final when its turn comes. Alive vertices carry
// mark 1, welded-away ones -1.
void weldWithinTolerance(InnerShape& mesh, const Array<Vertex*>& list, float tolerance)
{
    const int32_t n = list.count;
    struct CellKey {
        int64_t x, y, z;
        bool operator==(const CellKey& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct CellHash {
        size_t operator()(const CellKey& c) const
        {
            return size_t(c.x * 73856093LL) ^ size_t(c.y * 19349663LL) ^ size_t(c.z * 83492791LL);
        }
    };

    // Very small tolerances against large coordinates overflow the cells:
    // then every pair is compared.
    float extent = 0.0f;
    for (int32_t i = 0; i < n; ++i)
        extent =
            std::max(extent, std::max(std::fabs(list[i]->x), std::max(std::fabs(list[i]->y), std::fabs(list[i]->z))));
    const bool useGrid = tolerance > 0.0f && double(extent) / tolerance < 1e12 && n > 32;

    std::vector<Vertex*> welded;    // welded-away vertices, in weld order
    std::vector<Vertex*> survivors; // the vertex each was welded onto
    auto weld = [&](int32_t i, int32_t j) {
        welded.push_back(list[j]);
        survivors.push_back(list[i]);
        list[j]->mark = -1;
        clearSelected(list[j]);
    };
    auto close = [&](int32_t i, int32_t j) {
        return list[i] != list[j] && list[i]->mark == 1 && list[j]->mark == 1 &&
               distanceBetween(list[i], list[j]) <= tolerance;
    };

    if (!useGrid) {
        for (int32_t i = 0; i + 1 < n; ++i)
            for (int32_t j = i + 1; j < n; ++j)
                if (close(i, j))
                    weld(i, j);
    } else {
        const double cell = tolerance;
        auto keyOf = [&](const Vertex* v) {
            return CellKey{int64_t(std::floor(v->x / cell)), int64_t(std::floor(v->y / cell)),
                           int64_t(std::floor(v->z / cell))};
        };
        std::unordered_map<CellKey, std::vector<int32_t>, CellHash> grid;
        for (int32_t i = 0; i < n; ++i)
            grid[keyOf(list[i])].push_back(i);
        std::vector<int32_t> candidates;
        for (int32_t i = 0; i + 1 < n; ++i) {
            if (list[i]->mark != 1)
                continue;
            const CellKey c = keyOf(list[i]);
            candidates.clear();
            for (int64_t dx = -1; dx <= 1; ++dx)
                for (int64_t dy = -1; dy <= 1; ++dy)
                    for (int64_t dz = -1; dz <= 1; ++dz) {
                        auto it = grid.find(CellKey{c.x + dx, c.y + dy, c.z + dz});
                        if (it == grid.end())
                            continue;
                        for (int32_t j : it->second)
                            if (j > i)
                                candidates.push_back(j);
                    }
            std::sort(candidates.begin(), candidates.end());
            for (int32_t j : candidates)
                if (close(i, j))
                    weld(i, j);
        }
    }
    if (welded.empty())
        return;

    // each survivor is final, so the references are re-pointed in one sweep
    for (Vertex* v : welded)
        v->key = -1;
    for (size_t w = 0; w < welded.size(); ++w) {
        welded[w]->key = int32_t(w);
        mesh.revision += 1;
    }
    auto survivorOf = [&](Vertex* v) -> Vertex* {
        return v && v->mark == -1 && v->key >= 0 && size_t(v->key) < welded.size() && welded[size_t(v->key)] == v
                   ? survivors[size_t(v->key)]
                   : v;
    };
    for (int32_t i = 0; i < mesh.edges.count; ++i) {
        Edge* e = mesh.edges[i];
        e->start = survivorOf(e->start);
        e->end = survivorOf(e->end);
    }
    for (int32_t i = 0; i < mesh.faces.count; ++i) {
        Face* f = mesh.faces[i];
        for (int32_t l = 0; l < loopCount(f); ++l) {
            Face* loop = loopAt(f, l);
            for (int32_t k = 0; k < loop->corners.count; ++k)
                loop->corners[k].vertex = survivorOf(loop->corners[k].vertex);
        }
    }
    Array<Vertex*> kept;
    for (int32_t i = 0; i < mesh.vertices.count; ++i)
        if (survivorOf(mesh.vertices[i]) == mesh.vertices[i])
            kept.append(mesh.vertices[i]);
    mesh.vertices = kept;
}

// Whether two loops of the face run from one vertex to another the same way:
// a weld that joins an edge of the contour with one of a hole (or two hole
// edges) that way folds the face onto itself there, and no loops can hold it.
bool foldedOntoItself(Face* face)
{
    std::vector<std::pair<const Vertex*, const Vertex*>> steps;
    for (int32_t l = 0; l < loopCount(face); ++l) {
        const Face* loop = loopAt(face, l);
        const int32_t n = loop->corners.count;
        for (int32_t k = 0; k < n; ++k)
            steps.emplace_back(loop->corners[k].vertex, loop->corners[(k + 1) % n].vertex);
    }
    std::sort(steps.begin(), steps.end());
    return std::adjacent_find(steps.begin(), steps.end()) != steps.end();
}

// Face clean-up after a weld: repeated corners dropped, faces of fewer than
// three corners removed, a contour through one vertex twice split in two
// (the split-off part keeps the face's material), a hole so split into two
// holes, short holes removed, faces folded onto themselves removed.
void cleanUpFaces(InnerShape& mesh)
{
    // every split shortens the face it works on and every removal shortens
    // the array, so the passes are bounded by the corners and faces at hand
    int64_t budget = 2 * int64_t(mesh.faces.count) + 16;
    for (int32_t i = 0; i < mesh.faces.count; ++i)
        budget += mesh.faces[i]->corners.count;

    int32_t p = 0;
    while (p < mesh.faces.count && budget-- > 0) {
        Face* face = mesh.faces[p];
        if (face->corners.count == 0) {
            ++p;
            continue;
        }
        dropRepeatedCorners(face);
        if (face->corners.count < 3) {
            for (int32_t i = p; i + 1 < mesh.faces.count; ++i)
                mesh.faces[i] = mesh.faces[i + 1];
            --mesh.faces.count;
            continue;
        }
        int32_t f = 0;
        int32_t k = 0;
        if (lastRepeatedPair(face, f, k)) {
            Face* part = newEditFace();
            part->material = face->material;
            for (int32_t c = f; c < k; ++c)
                part->corners.append(face->corners[c]);
            const int32_t cut = k - f;
            for (int32_t c = f; c + cut < face->corners.count; ++c)
                face->corners[c] = face->corners[c + cut];
            face->corners.count -= cut;
            mesh.faces.append(part);
            continue;
        }
        for (int32_t h = 0; h < face->holes.count;) {
            Face* hole = &face->holes[h];
            dropRepeatedCorners(hole);
            if (hole->corners.count <= 2) {
                for (int32_t j = h; j + 1 < face->holes.count; ++j)
                    face->holes[j] = face->holes[j + 1];
                --face->holes.count;
                continue;
            }
            // a hole through one vertex twice parts there like the contour,
            // into two holes (a part running out along an edge and back has
            // two corners and goes)
            if (lastRepeatedPair(hole, f, k)) {
                Face part;
                for (int32_t c = f; c < k; ++c)
                    part.corners.append(hole->corners[c]);
                const int32_t cut = k - f;
                for (int32_t c = f; c + cut < hole->corners.count; ++c)
                    hole->corners[c] = hole->corners[c + cut];
                hole->corners.count -= cut;
                face->holes.append(part);
                continue;
            }
            ++h;
        }
        ++p;
    }

    // edges reduced to a point, faces reduced below three corners or folded
    // onto themselves
    Array<Edge*> keptEdges;
    for (int32_t i = 0; i < mesh.edges.count; ++i)
        if (mesh.edges[i]->start != mesh.edges[i]->end)
            keptEdges.append(mesh.edges[i]);
    if (keptEdges.count != mesh.edges.count)
        mesh.edges = keptEdges;
    Array<Face*> keptFaces;
    for (int32_t i = 0; i < mesh.faces.count; ++i)
        if (mesh.faces[i]->corners.count > 2 && !foldedOntoItself(mesh.faces[i]))
            keptFaces.append(mesh.faces[i]);
    if (keptFaces.count != mesh.faces.count)
        mesh.faces = keptFaces;
}

} // namespace

void InnerShape::appendCornersOfFacesToCleanUp(Array<Vertex*>& out) const
{
    auto cleanedUp = [](Face* loop) {
        int32_t first = 0, again = 0;
        return loop->corners.count < 3 || lastRepeatedPair(loop, first, again);
    };
    for (int32_t i = 0; i < faces.count; ++i) {
        Face* f = faces[i];
        bool changes = cleanedUp(f) || foldedOntoItself(f);
        for (int32_t h = 0; h < f->holes.count && !changes; ++h)
            changes = cleanedUp(&f->holes[h]);
        if (!changes)
            continue;
        for (int32_t l = 0; l < loopCount(f); ++l) {
            const Face* loop = loopAt(f, l);
            for (int32_t k = 0; k < loop->corners.count; ++k)
                out.append(loop->corners[k].vertex);
        }
    }
}

void InnerShape::replaceVertexReferences(Vertex* old, Vertex* replacement)
{
    ++revision;
    for (int32_t i = 0; i < edges.count; ++i) {
        Edge* e = edges[i];
        if (e->start == old)
            e->start = replacement;
        if (e->end == old)
            e->end = replacement;
    }
    for (int32_t i = 0; i < faces.count; ++i) {
        Face* f = faces[i];
        for (int32_t l = 0; l < loopCount(f); ++l) {
            Face* loop = loopAt(f, l);
            for (int32_t k = 0; k < loop->corners.count; ++k)
                if (loop->corners[k].vertex == old)
                    loop->corners[k].vertex = replacement;
        }
    }
}

void InnerShape::weldVertices(const Array<Vertex*>& list, float tolerance)
{
    ++revision;
    if (list.count < 2)
        return;
    const bool symmetry = symmetryOn(*this);
    const bool pair = list.count == 2 && list[0]->mirror == list[1];

    // working list: the listed vertices that are in this mesh, each once
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->mark = 0;
    for (int32_t i = 0; i < vertices.count; ++i)
        vertices[i]->mark = 1;
    Array<Vertex*> L;
    for (int32_t i = 0; i < list.count; ++i) {
        if (list[i]->mark == 1) {
            L.append(list[i]);
            list[i]->mark = 2;
        }
    }

    // mirror list and plane flag
    bool plane = pair;
    Array<Vertex*> M;
    if (symmetry) {
        // listed vertices carry mark 2 here
        bool overlap = false;
        for (int32_t i = 0; i < L.count; ++i) {
            Vertex* m = L[i]->mirror;
            if (!m)
                continue;
            if (L[i]->flags & ElementFlags::OnMirrorPlane)
                plane = true;
            if (m->mark == 2 && m != L[i])
                overlap = true;
            M.appendUnique(m);
        }
        // a list holding both sides of a mirror pair collapses with its
        // mirror list as one list, onto the plane
        if (overlap)
            plane = true;
    }

    if (tolerance == 0.0f) {
        if (symmetry && plane)
            addMirrorVertices(L);
        else if (symmetry)
            collapseList(*this, M);
        collapseList(*this, L);
        if (plane && L.count > 0) {
            Vertex* survivor = L[L.count - 1];
            *survivor = mirrorPlane.projectPoint(survivor->x, survivor->y, survivor->z);
        }
    } else if (L.count == 2) {
        replaceVertexReferences(L[0], L[1]);
        clearSelected(L[1]);
        removeVertex(*this, L[0]);
        if (symmetry) {
            if (L[0]->mirror == L[1]) {
                *L[1] = (*L[0] + *L[1]) * 0.5f;
            } else {
                addMirrorVertices(L);
                if (L.count == 3) {
                    replaceVertexReferences(L[2], L[1]);
                    removeVertex(*this, L[2]);
                } else if (L.count == 4) {
                    replaceVertexReferences(L[2], L[3]);
                    removeVertex(*this, L[2]);
                }
            }
        }
    } else {
        if (symmetry)
            addMirrorVertices(L);
        // alive: mark 1 on the vertices of this mesh
        for (int32_t i = 0; i < L.count; ++i)
            L[i]->mark = 0;
        for (int32_t i = 0; i < vertices.count; ++i)
            vertices[i]->mark = 1;
        weldWithinTolerance(*this, L, tolerance);
    }

    cleanUpFaces(*this);
    rebuildTopology(false);
    recalculateSymmetry(*this);
}

void InnerShape::mergeEdgesAndFaces(const Array<Edge*>& edgeList, const Array<Face*>& faceList)
{
    ++revision;

    // collect the listed edges and the outer edges of the listed faces
    setVertexMarks(0);
    setEdgeMarks(0);
    for (int32_t i = 0; i < edgeList.count; ++i)
        edgeList[i]->mark = 1;
    for (int32_t i = 0; i < faceList.count; ++i) {
        Face* f = faceList[i];
        for (int32_t k = 0; k < f->corners.count; ++k)
            if (f->corners[k].edge)
                f->corners[k].edge->mark = 1;
    }
    Array<Edge*> collected;
    for (int32_t i = 0; i < edges.count; ++i) {
        Edge* e = edges[i];
        if (e->mark == 1) {
            collected.append(e);
            e->start->mark = 1;
            e->end->mark = 1;
        }
    }
    Array<Vertex*> seeds;
    for (int32_t i = 0; i < vertices.count; ++i)
        if (vertices[i]->mark == 1)
            seeds.append(vertices[i]);

    // edges per vertex, in edge-array order
    const int32_t nv = vertices.count;
    for (int32_t i = 0; i < nv; ++i) {
        vertices[i]->mark = i;
        vertices[i]->key = 0;
    }
    std::vector<int32_t> start(size_t(nv) + 1, 0);
    auto inMesh = [&](const Vertex* v) { return v->mark >= 0 && v->mark < nv && vertices[v->mark] == v; };
    for (int32_t i = 0; i < edges.count; ++i) {
        Edge* e = edges[i];
        if (inMesh(e->start))
            ++start[size_t(e->start->mark) + 1];
        if (inMesh(e->end))
            ++start[size_t(e->end->mark) + 1];
    }
    for (int32_t i = 0; i < nv; ++i)
        start[size_t(i) + 1] += start[size_t(i)];
    std::vector<Edge*> incident(static_cast<size_t>(start[size_t(nv)]));
    std::vector<int32_t> fill(start.begin(), start.end() - 1);
    for (int32_t i = 0; i < edges.count; ++i) {
        Edge* e = edges[i];
        if (inMesh(e->start))
            incident[size_t(fill[size_t(e->start->mark)]++)] = e;
        if (inMesh(e->end))
            incident[size_t(fill[size_t(e->end->mark)]++)] = e;
    }
    setEdgeMarks(-1);
    for (int32_t i = 0; i < collected.count; ++i) {
        collected[i]->mark = 1;
        collected[i]->start->key = 1;
        collected[i]->end->key = 1;
    }

    // connected groups through the collected edges
    Array<Array<Vertex*>> groups;
    for (int32_t s = 0; s < seeds.count; ++s) {
        if (seeds[s]->key == 0)
            continue;
        Array<Vertex*> group;
        group.append(seeds[s]);
        seeds[s]->key = 0;
        for (int32_t g = 0; g < group.count; ++g) {
            Vertex* v = group[g];
            if (!inMesh(v))
                continue;
            for (int32_t j = start[size_t(v->mark)]; j < start[size_t(v->mark) + 1]; ++j) {
                Edge* e = incident[size_t(j)];
                if (e->mark != 1)
                    continue;
                Vertex* ends[2] = {e->start, e->end};
                for (Vertex* w : ends) {
                    if (w->key > 0) {
                        group.append(w);
                        w->key = 0;
                    }
                }
            }
        }
        groups.append(group);
    }

    for (int32_t g = 0; g < groups.count; ++g)
        weldVertices(groups[g], 0.0f);
}
