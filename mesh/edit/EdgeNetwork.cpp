// Faces from a network of bare edges: a normal is estimated at every vertex,
// the edges around each vertex are ordered by angle about it, and the cycles
// of that planar map become faces.
//
//   +---+---+        +---+---+
//   |   |   |   ->   | F | F |     cells of 3 to maxCorners corners; the
//   +---+---+        +---+---+     outer cycle and taken cells stay open

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "mesh/edit/EditContract.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// One entry of a vertex's edge list: the edge, its angle about the vertex
// normal, and whether the wedge leaving along it is taken.
struct Spoke {
    Edge* edge = nullptr;
    float angle = 0.0f;
    bool taken = false;
};

Point3D unitAlong(const Vertex* from, const Edge* e) { return normalized(*otherEnd(e, from) - *from); }

bool isZero(const Point3D& p) { return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f; }

// Per-vertex edge lists in edge-array order (each edge at both its ends);
// vertex marks become array positions.
void buildSpokes(InnerShape& mesh, std::vector<std::vector<Spoke>>& spokes)
{
    const int32_t nv = mesh.vertices.count;
    spokes.assign(size_t(nv), std::vector<Spoke>());
    for (int32_t i = 0; i < nv; ++i)
        mesh.vertices[i]->mark = i;
    auto position = [&](const Vertex* v) {
        return v && v->mark >= 0 && v->mark < nv && mesh.vertices[v->mark] == v ? v->mark : -1;
    };
    for (int32_t i = 0; i < mesh.edges.count; ++i) {
        Edge* e = mesh.edges[i];
        const int32_t a = position(e->start);
        const int32_t b = position(e->end);
        if (a < 0 || b < 0)
            continue;
        Spoke s;
        s.edge = e;
        spokes[size_t(a)].push_back(s);
        spokes[size_t(b)].push_back(s);
    }
}

// Normal estimate of every vertex: the sum of its face normals, or for a
// vertex without faces the sum of the cross products of its edge pairs;
// then the signs made to agree along the edges.
void estimateNormals(InnerShape& mesh, const std::vector<std::vector<Spoke>>& spokes)
{
    const int32_t nv = mesh.vertices.count;
    for (int32_t i = 0; i < nv; ++i)
        mesh.vertices[i]->normal = Point3D();
    for (int32_t i = 0; i < mesh.faces.count; ++i) {
        Face* f = mesh.faces[i];
        for (int32_t k = 0; k < f->corners.count; ++k) {
            Vertex* v = f->corners[k].vertex;
            v->normal = v->normal + f->normal;
            v->mark = -1;
        }
    }
    for (int32_t i = 0; i < nv; ++i) {
        Vertex* v = mesh.vertices[i];
        const std::vector<Spoke>& list = spokes[size_t(i)];
        if (v->mark == -1 || list.empty())
            continue;
        Point3D sum;
        for (size_t j = 0; j < list.size(); ++j) {
            const Point3D u = unitAlong(v, list[j].edge);
            int64_t pick = -1;
            int64_t last = -1;
            for (size_t o = 0; o < list.size(); ++o) {
                if (o == j)
                    continue;
                last = int64_t(o);
                const Point3D w = unitAlong(v, list[o].edge);
                if (std::acos(double(dot(u, w))) * kDegreesPerRadian < 90.0) {
                    pick = int64_t(o);
                    break;
                }
            }
            if (pick < 0)
                pick = last;
            if (pick < 0)
                continue;
            Point3D c = cross(u, unitAlong(v, list[size_t(pick)].edge));
            const double len = length(sum);
            if (j >= 1 && len > 0.0 && double(dot(c, sum)) / len < 0.0)
                c = -c;
            sum = sum + c;
        }
        v->normal = normalized(sum);
    }
    for (int32_t i = 0; i < nv; ++i) {
        Vertex* v = mesh.vertices[i];
        if (v->mark == -1)
            v->normal = normalized(v->normal);
    }

    // orientation: spread a consistent sign over the edges
    if (nv == 0)
        return;
    for (int32_t i = 0; i < nv; ++i)
        mesh.vertices[i]->mark = -1;
    mesh.vertices[0]->mark = 1;
    for (;;) {
        bool marked = false;
        Edge* remembered = nullptr;
        for (int32_t i = 0; i < mesh.edges.count; ++i) {
            Edge* e = mesh.edges[i];
            Vertex* a = e->start;
            Vertex* b = e->end;
            Vertex* fresh = nullptr;
            Vertex* from = nullptr;
            if (a->mark == 1 && b->mark == -1) {
                fresh = b;
                from = a;
            } else if (b->mark == 1 && a->mark == -1) {
                fresh = a;
                from = b;
            } else if (a->mark == -1 && b->mark == -1) {
                remembered = e;
            }
            if (fresh) {
                fresh->mark = 1;
                marked = true;
                if (dot(fresh->normal, from->normal) < 0.0f)
                    fresh->normal = -fresh->normal;
            }
        }
        if (marked) {
            if (!remembered)
                break;
        } else {
            if (!remembered)
                break;
            remembered->start->mark = 1;
        }
    }
}

// Sorts each list by ascending angle about the vertex's ordering normal.
void orderSpokes(InnerShape& mesh, std::vector<std::vector<Spoke>>& spokes, std::vector<Point3D>& axes)
{
    const int32_t nv = mesh.vertices.count;
    axes.assign(size_t(nv), Point3D(0.0f, 1.0f, 0.0f));
    for (int32_t i = 0; i < nv; ++i) {
        Vertex* v = mesh.vertices[i];
        std::vector<Spoke>& list = spokes[size_t(i)];
        if (list.empty())
            continue;
        const Point3D n = isZero(v->normal) ? Point3D(0.0f, 1.0f, 0.0f) : normalized(v->normal);
        axes[size_t(i)] = n;
        const Point3D r = unitAlong(v, list[0].edge);
        list[0].angle = 0.0f;
        for (size_t j = 1; j < list.size(); ++j) {
            const Point3D d = unitAlong(v, list[j].edge);
            double a = std::acos(double(dot(r, d))) * kDegreesPerRadian;
            if (dot(cross(r, d), n) < 0.0f)
                a = -a;
            if (std::isnan(a))
                a = 0.0;
            list[j].angle = float(a);
        }
        for (size_t p = 0; p < list.size(); ++p)
            for (size_t q = p + 1; q < list.size(); ++q)
                if (list[q].angle < list[p].angle)
                    std::swap(list[p], list[q]);
    }
}

// Position of e in v's list; -1 when absent.
int32_t spokeOf(const std::vector<Spoke>& list, const Edge* e)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].edge == e)
            return int32_t(i);
    return -1;
}

std::vector<Vertex*> sortedVertexSet(const Face* f)
{
    std::vector<Vertex*> set;
    for (int32_t k = 0; k < f->corners.count; ++k)
        set.push_back(f->corners[k].vertex);
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    return set;
}

} // namespace

void InnerShape::facesFromEdgeNetwork(int maxCorners)
{
    ++revision;
    const int32_t nv = vertices.count;
    std::vector<std::vector<Spoke>> spokes;

    if (nv > 1) {
        buildSpokes(*this, spokes);
        estimateNormals(*this, spokes);
    }

    buildSpokes(*this, spokes);
    std::vector<Point3D> axes;
    orderSpokes(*this, spokes, axes);

    // wedges of existing faces are taken, in either winding
    std::set<std::vector<Vertex*>> occupied;
    for (int32_t i = 0; i < faces.count; ++i) {
        Face* f = faces[i];
        const int32_t n = f->corners.count;
        if (n == 0)
            continue;
        occupied.insert(sortedVertexSet(f));
        for (int32_t k = 0; k < n; ++k) {
            Vertex* v = f->corners[k].vertex;
            if (v->mark < 0 || v->mark >= nv || vertices[v->mark] != v)
                continue;
            std::vector<Spoke>& list = spokes[size_t(v->mark)];
            const int32_t size = int32_t(list.size());
            const int32_t m = spokeOf(list, f->corners[(k + n - 1) % n].edge);
            const int32_t own = spokeOf(list, f->corners[k].edge);
            if (m < 0 || own < 0 || size == 0)
                continue;
            if (own == (m + 1) % size)
                list[size_t(own)].taken = true;
            else if (own == (m + size - 1) % size)
                list[size_t(m)].taken = true;
        }
    }

    // walk the free wedges
    bool added = false;
    std::vector<FaceCorner> cycle;
    for (int32_t k = 0; k < nv; ++k) {
        Vertex* origin = vertices[k];
        for (size_t l = 0; l < spokes[size_t(k)].size(); ++l) {
            if (spokes[size_t(k)][l].taken)
                continue;
            cycle.clear();
            FaceCorner first;
            first.vertex = origin;
            first.edge = spokes[size_t(k)][l].edge;
            cycle.push_back(first);
            Edge* walked = first.edge;
            Vertex* v = otherEnd(walked, origin);
            bool closed = true;
            while (v != origin) {
                std::vector<Spoke>& list = spokes[size_t(v->mark)];
                const int32_t m = spokeOf(list, walked);
                const size_t next = size_t((m + 1) % int32_t(list.size()));
                if (list[next].taken) {
                    closed = false;
                    break;
                }
                list[next].taken = true;
                FaceCorner c;
                c.vertex = v;
                c.edge = list[next].edge;
                cycle.push_back(c);
                walked = c.edge;
                v = otherEnd(walked, v);
            }
            if (!closed || cycle.size() < 3 || int64_t(cycle.size()) > maxCorners)
                continue;

            // an enclosed cell turns clockwise about the vertex normals; a
            // cycle turning the other way runs around the outside
            Point3D winding;
            Point3D axis;
            for (size_t c = 0; c < cycle.size(); ++c) {
                const Vertex* a = cycle[c].vertex;
                const Vertex* b = cycle[(c + 1) % cycle.size()].vertex;
                winding = winding + cross(*a, *b);
                axis = axis + axes[size_t(a->mark)];
            }
            if (dot(winding, axis) > 0.0f)
                continue;

            // the face runs the other way round, counter-clockwise about the
            // normals, so that it faces the way the faces around it do
            Face* face = newEditFace();
            const size_t n = cycle.size();
            for (size_t j = 0; j < n; ++j)
                appendCorner(face, cycle[(n - j) % n].vertex, cycle[(n - j - 1) % n].edge);
            std::vector<Vertex*> set = sortedVertexSet(face);
            if (!occupied.insert(set).second) {
                face->release();
                continue;
            }
            faces.append(face);
            added = true;
        }
    }

    display = uint16_t(display & ~DisplayFlags::ShadeModeMask);
    if (added) {
        rebuildTopology(false);
        recompute(true, true, -1);
    }
}
