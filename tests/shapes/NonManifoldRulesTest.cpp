// Levels of meshes with non-manifold places against a reference refinement
// written from OpenSubdiv's documented Catmull-Clark rules for such places
// (boundary edges sharp, boundary corners not sharpened, as Zarn has them),
// and the partial rebuild against the full one on the same meshes.

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "shapes/Shape.h"
#include "shapes/SubdivisionLevels.h"
#include "tests/support/shapes/LevelChecks.h"
#include "tests/support/shapes/NonManifoldShapes.h"

using namespace zarn::test;

namespace {

using EdgeKey = std::pair<int, int>;

EdgeKey keyOf(int a, int b) { return a < b ? EdgeKey(a, b) : EdgeKey(b, a); }

Point3D scaled(const Point3D& p, double w) { return Point3D(float(p.x * w), float(p.y * w), float(p.z * w)); }

Point3D plus(const Point3D& a, const Point3D& b) { return Point3D(a.x + b.x, a.y + b.y, a.z + b.z); }

// One level of the reference: its mesh, the edges refined sharp and the
// vertices that stay where they are (infinitely sharp).
struct ReferenceLevel {
    std::vector<Point3D> points;
    std::vector<std::vector<int>> faces;
    std::map<EdgeKey, bool> sharp; // every edge, sharp or not
    std::vector<char> corner;
};

struct EdgeUses {
    std::vector<int> faces; // one entry per face corner on the edge
    int up = 0;             // corners running from the lower vertex number to the higher
    int down = 0;
};

std::map<EdgeKey, EdgeUses> edgeUses(const std::vector<std::vector<int>>& faces)
{
    std::map<EdgeKey, EdgeUses> uses;
    for (size_t f = 0; f < faces.size(); ++f)
        for (size_t c = 0; c < faces[f].size(); ++c) {
            const int a = faces[f][c];
            const int b = faces[f][(c + 1) % faces[f].size()];
            EdgeUses& use = uses[keyOf(a, b)];
            use.faces.push_back(int(f));
            (a < b ? use.up : use.down) += 1;
        }
    return uses;
}

// The base tags. An edge is sharp on a boundary (fewer than two faces) and
// where it is non-manifold: more than two faces, or two that run along it
// the same way. A vertex is non-manifold at a non-manifold edge or where its
// faces form more than one fan; it is then sharpened (kept in place) unless
// it lies on a non-manifold crease: exactly two non-manifold edges, no
// boundary edge and more faces than edges.
ReferenceLevel referenceBase(const IndexedMesh& mesh)
{
    ReferenceLevel level;
    level.points = mesh.positions;
    level.faces = mesh.faces;
    const size_t V = mesh.positions.size();
    std::vector<int> nonManifoldEdges(V, 0), boundaryEdges(V, 0), edges(V, 0), faces(V, 0);
    for (const auto& [key, use] : edgeUses(mesh.faces)) {
        const bool boundary = use.faces.size() < 2;
        const bool nonManifold = use.faces.size() > 2 || use.up > 1 || use.down > 1;
        level.sharp[key] = boundary || nonManifold;
        for (int v : {key.first, key.second}) {
            edges[size_t(v)] += 1;
            boundaryEdges[size_t(v)] += boundary;
            nonManifoldEdges[size_t(v)] += nonManifold;
        }
    }
    // fans: the two edges of every face corner at a vertex are joined
    std::map<std::pair<int, EdgeKey>, std::pair<int, EdgeKey>> parent;
    auto root = [&parent](std::pair<int, EdgeKey> x) {
        while (parent.count(x) && parent[x] != x)
            x = parent[x];
        return x;
    };
    for (const std::vector<int>& f : mesh.faces)
        for (size_t c = 0; c < f.size(); ++c) {
            const int v = f[c];
            faces[size_t(v)] += 1;
            const auto in = root({v, keyOf(f[(c + f.size() - 1) % f.size()], v)});
            const auto out = root({v, keyOf(v, f[(c + 1) % f.size()])});
            parent[in] = in;
            parent[out] = in;
        }
    std::vector<std::vector<std::pair<int, EdgeKey>>> fans(V);
    for (const auto& entry : parent)
        if (root(entry.first) == entry.first)
            fans[size_t(entry.first.first)].push_back(entry.first);
    level.corner.assign(V, 0);
    for (size_t v = 0; v < V; ++v) {
        const bool crease = nonManifoldEdges[v] == 2 && boundaryEdges[v] == 0 && faces[v] > edges[v];
        level.corner[v] = nonManifoldEdges[v] > 0 ? !crease : fans[v].size() > 1;
    }
    return level;
}

// One Catmull-Clark step by the masks: face points average their corners;
// a sharp edge's point is its midpoint, a smooth one's a quarter of each end
// and of each face point; a vertex kept in place or with more than two sharp
// edges stays, one with two sharp edges takes 3/4 of itself and 1/8 of their
// other ends, others the smooth mask. The children of sharp edges are sharp,
// and the children of vertices kept in place stay in place.
ReferenceLevel refine(const ReferenceLevel& level)
{
    ReferenceLevel next;
    const std::map<EdgeKey, EdgeUses> uses = edgeUses(level.faces);
    const int F = int(level.faces.size());
    std::map<EdgeKey, int> edgePoint;
    for (const auto& [key, use] : uses)
        edgePoint[key] = F + int(edgePoint.size());
    const int vertexPoint = F + int(uses.size());

    for (const std::vector<int>& f : level.faces) {
        Point3D sum(0, 0, 0);
        for (int v : f)
            sum = plus(sum, level.points[size_t(v)]);
        next.points.push_back(scaled(sum, 1.0 / f.size()));
    }
    for (const auto& [key, use] : uses) {
        const Point3D ends = plus(level.points[size_t(key.first)], level.points[size_t(key.second)]);
        if (level.sharp.at(key)) {
            next.points.push_back(scaled(ends, 0.5));
            continue;
        }
        EXPECT_EQ(use.faces.size(), 2u) << "a smooth edge with other than two faces";
        Point3D p = scaled(ends, 0.25);
        for (int f : use.faces)
            p = plus(p, scaled(next.points[size_t(f)], 0.25));
        next.points.push_back(p);
    }
    std::vector<std::vector<EdgeKey>> edgesAround(level.points.size());
    std::vector<std::vector<int>> facesAround(level.points.size()); // once per corner
    for (const auto& [key, use] : uses) {
        edgesAround[size_t(key.first)].push_back(key);
        edgesAround[size_t(key.second)].push_back(key);
    }
    for (int f = 0; f < F; ++f)
        for (int v : level.faces[size_t(f)])
            facesAround[size_t(v)].push_back(f);
    for (size_t v = 0; v < level.points.size(); ++v) {
        std::vector<int> neighbours, sharpNeighbours;
        for (const EdgeKey& key : edgesAround[v]) {
            const int other = key.first == int(v) ? key.second : key.first;
            neighbours.push_back(other);
            if (level.sharp.at(key))
                sharpNeighbours.push_back(other);
        }
        const Point3D& here = level.points[v];
        if (level.corner[v] || sharpNeighbours.size() > 2 || neighbours.size() < 2) {
            next.points.push_back(here);
        } else if (sharpNeighbours.size() == 2) {
            next.points.push_back(plus(scaled(here, 0.75), scaled(plus(level.points[size_t(sharpNeighbours[0])],
                                                                       level.points[size_t(sharpNeighbours[1])]),
                                                                  0.125)));
        } else {
            const double n = double(neighbours.size());
            EXPECT_EQ(facesAround[v].size(), neighbours.size()) << "a smooth vertex off a closed fan";
            Point3D p = scaled(here, (n - 2) / n);
            for (int u : neighbours)
                p = plus(p, scaled(level.points[size_t(u)], 1 / (n * n)));
            for (int f : facesAround[v])
                p = plus(p, scaled(next.points[size_t(f)], 1 / (n * n)));
            next.points.push_back(p);
        }
    }

    for (int f = 0; f < F; ++f) {
        const std::vector<int>& face = level.faces[size_t(f)];
        const size_t n = face.size();
        for (size_t c = 0; c < n; ++c) {
            const int v = face[(c + 1) % n];
            next.faces.push_back(
                {f, edgePoint.at(keyOf(face[c], v)), vertexPoint + v, edgePoint.at(keyOf(v, face[(c + 2) % n]))});
        }
    }
    for (const auto& [key, use] : edgeUses(next.faces))
        next.sharp[key] = false;
    for (const auto& [key, sharp] : level.sharp)
        if (sharp) {
            next.sharp[keyOf(vertexPoint + key.first, edgePoint.at(key))] = true;
            next.sharp[keyOf(edgePoint.at(key), vertexPoint + key.second)] = true;
        }
    next.corner.assign(next.points.size(), 0);
    for (size_t v = 0; v < level.corner.size(); ++v)
        next.corner[size_t(vertexPoint) + v] = level.corner[v];
    return next;
}

// Every vertex of the level mesh pairs with its own reference point within
// the tolerance, and no point is left over.
::testing::AssertionResult samePoints(const InnerShape& mesh, std::vector<Point3D> expected, float tolerance)
{
    if (size_t(mesh.vertices.count) != expected.size())
        return ::testing::AssertionFailure()
               << mesh.vertices.count << " level vertices, " << expected.size() << " reference points";
    auto byX = [](const Point3D& a, const Point3D& b) { return a.x < b.x; };
    std::sort(expected.begin(), expected.end(), byX);
    std::vector<char> used(expected.size(), 0);
    for (int i = 0; i < mesh.vertices.count; ++i) {
        const Vertex& v = *mesh.vertices.data[i];
        size_t k = size_t(std::lower_bound(expected.begin(), expected.end(), Point3D(v.x - tolerance, 0, 0), byX) -
                          expected.begin());
        for (; k < expected.size() && expected[k].x <= v.x + tolerance; ++k)
            if (!used[k] && std::fabs(expected[k].y - v.y) <= tolerance && std::fabs(expected[k].z - v.z) <= tolerance)
                break;
        if (k == expected.size() || expected[k].x > v.x + tolerance)
            return ::testing::AssertionFailure() << "level vertex " << i << " at (" << v.x << ", " << v.y << ", " << v.z
                                                 << ") has no reference point";
        used[k] = 1;
    }
    return ::testing::AssertionSuccess();
}

// Each shape's levels 1 and 2 lie where the reference puts them, every
// stencil sums to 1, and a non-manifold edge whose ends stay in place stays
// straight (the fin edge, which would bend or lift with smooth ends).
TEST(NonManifoldRules, LevelsFollowTheReferenceRules)
{
    for (const IndexedMesh& mesh : nonManifoldShapes()) {
        SCOPED_TRACE(mesh.name);
        ShapePtr shape = buildShape(mesh);
        shape->setSubdivisionLevel(2);
        ASSERT_TRUE(checkLevels(*shape));
        ReferenceLevel reference = referenceBase(mesh);
        for (int L = 1; L <= 2; ++L) {
            SCOPED_TRACE(testing::Message() << "level " << L);
            reference = refine(reference);
            EXPECT_TRUE(samePoints(*shape->subdivision.levelMesh(L), reference.points, 1e-5f));
        }
    }

    ShapePtr fin = buildShape(cubeWithFin());
    fin->setSubdivisionLevel(2);
    Edge* finEdge = findEdge(*fin, 6, 7);
    ASSERT_EQ(finEdge->faces.count, 3);
    int count = 0;
    Edge** run = fin->subdivision.childEdges(finEdge, 2, count);
    ASSERT_EQ(count, 4);
    for (int j = 0; j < count; ++j) {
        for (const Vertex* v : {run[j]->start, run[j]->end}) {
            EXPECT_FLOAT_EQ(v->y, 1.0f);
            EXPECT_FLOAT_EQ(v->z, 1.0f);
        }
        EXPECT_FLOAT_EQ(std::fabs(run[j]->end->x - run[j]->start->x), 0.5f);
    }
}

// The base of a shape as vertex positions and corner cycles.
IndexedMesh baseOf(const Shape& shape)
{
    IndexedMesh mesh{"base", {}, {}};
    for (int i = 0; i < shape.vertices.count; ++i)
        mesh.positions.push_back(*shape.vertices.data[i]);
    for (int i = 0; i < shape.faces.count; ++i) {
        std::vector<int> cycle;
        for (int c = 0; c < shape.faces.data[i]->corners.count; ++c)
            cycle.push_back(shape.faces.data[i]->corners.data[c].vertex->index);
        mesh.faces.push_back(cycle);
    }
    return mesh;
}

// Deleting any one face, or turning it round (which makes or unmakes edges
// whose faces run along them the same way), patches the levels as a whole
// rebuild of the edited mesh gives them, and where the reference puts them.
TEST(NonManifoldRules, PartialRebuildMatchesTheWholeRebuild)
{
    enum Edit { Delete, Reverse };
    for (const IndexedMesh& mesh : nonManifoldShapes())
        for (Edit edit : {Delete, Reverse})
            for (size_t f = 0; f < mesh.faces.size(); ++f) {
                SCOPED_TRACE(testing::Message()
                             << mesh.name << (edit == Delete ? ": delete face " : ": reverse face ") << f);
                auto edited = [&mesh, edit, f](bool partial) {
                    PartialSwitch use(partial);
                    ShapePtr shape = buildShape(mesh);
                    shape->setSubdivisionLevel(2);
                    Array<Face*> list;
                    list.append(shape->faces.data[f]);
                    if (edit == Delete)
                        shape->deleteFaces(list);
                    else
                        shape->reverseFaces(list);
                    return shape;
                };
                ShapePtr patched = edited(true);
                ShapePtr whole = edited(false);
                EXPECT_TRUE(checkLevels(*patched));
                EXPECT_TRUE(sameLevelSurface(*patched, *whole, 1e-6f));
                ReferenceLevel reference = refine(refine(referenceBase(baseOf(*patched))));
                EXPECT_TRUE(samePoints(*patched->subdivision.levelMesh(2), reference.points, 1e-5f));
            }
}

// A face turned round on a closed, displaced shape makes its edges
// non-manifold (its neighbours run along them the same way), which moves the
// level vertices around it; turned back, every level vertex takes its old
// displacement and place again, none swapped with a neighbour. Also for a
// face with a spike (running along one edge out to a tip and back), whose
// level vertices pair up at the same places under linear refinement.
TEST(NonManifoldRules, AFaceReversedTwiceGivesBackItsDisplacedLevels)
{
    struct Case {
        const char* name;
        std::function<ShapePtr()> build;
    };
    const Case cases[] = {
        {"cube", [] { return makeCube(); }},
        {"cube with a spike on a face", [] { return buildShape(cubeWithSpike()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto displaced = [&c] {
            ShapePtr shape = c.build();
            shape->setSubdivisionLevel(2);
            for (int L = 1; L <= 2; ++L) {
                InnerShape* level = shape->subdivision.levelMesh(L);
                for (int i = 0; i < level->vertices.count; ++i)
                    level->vertices.data[i]->setDisplacement(
                        Point3D(0.01f * float(i % 5), 0.02f * float(i % 3), 0.001f * float(i)));
            }
            shape->recompute(true, true, -1);
            return shape;
        };
        ShapePtr turned = displaced();
        ShapePtr kept = displaced();
        Array<Face*> one;
        one.append(turned->faces.data[0]);
        turned->reverseFaces(one);
        ASSERT_TRUE(nonManifoldEdge(turned->faces.data[0]->corners.data[0].edge));
        turned->reverseFaces(one);
        EXPECT_TRUE(checkLevels(*turned));
        EXPECT_TRUE(sameLevelSurface(*turned, *kept, 1e-6f));
    }
}

} // namespace
