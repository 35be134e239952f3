#pragma once

// Pooled Shapes for the tests of the shapes layer and above: the mesh-level
// fixtures of MeshFixtures.h in a Shape, and meshes built face by face from
// vertex-index cycles. Grids follow the one index convention of gridIndex.

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "shapes/Shape.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/RandomPoint.h"

namespace zarn::test {

struct ReleaseShape {
    void operator()(Shape* s) const { s->release(); }
};
// A pooled shape that goes back to its pool at the end of the scope.
using ShapePtr = std::unique_ptr<Shape, ReleaseShape>;

inline ShapePtr newShape() { return ShapePtr(new (ObjectPool<Shape>::allocate()) Shape()); }

// Builds faces from vertex-index cycles: each corner gets the edge to the
// next corner (an existing one in either direction, else a new one running
// from this corner), and the face joins the edge's face list. Edges are
// looked up in a map, so large meshes build in n log n.
class MeshBuilder
{
public:
    explicit MeshBuilder(Shape& shape) : shape_(shape)
    {
        for (int i = 0; i < shape.edges.count; ++i)
            known_[key(shape.edges.data[i]->start, shape.edges.data[i]->end)] = shape.edges.data[i];
    }

    Vertex* vertex(float x, float y, float z) { return shape_.addVertex(x, y, z); }

    Edge* edge(Vertex* a, Vertex* b)
    {
        auto found = known_.find(key(a, b));
        if (found != known_.end())
            return found->second;
        Edge* e = new (ObjectPool<Edge>::allocate()) Edge(a, b);
        shape_.edges.append(e);
        known_[key(a, b)] = e;
        return e;
    }

    // Fills a contour (outer or hole) with corners and their edges.
    void contour(Face* face, Face& target, const std::vector<int>& cycle)
    {
        const int n = int(cycle.size());
        for (int c = 0; c < n; ++c) {
            FaceCorner corner;
            corner.vertex = shape_.vertices.data[cycle[c]];
            corner.edge = edge(corner.vertex, shape_.vertices.data[cycle[(c + 1) % n]]);
            target.corners.append(corner);
            corner.edge->addFace(face);
        }
    }

    Face* face(const std::vector<int>& cycle, const std::vector<std::vector<int>>& holes = {})
    {
        Face* f = new (ObjectPool<Face>::allocate()) Face();
        contour(f, *f, cycle);
        for (const std::vector<int>& hole : holes) {
            f->holes.append(Face());
            contour(f, f->holes.data[f->holes.count - 1], hole);
        }
        shape_.faces.append(f);
        return f;
    }

    // Numbers the shape and recomputes its normals.
    void finish()
    {
        shape_.numberElements();
        shape_.recompute(true, false, -1);
    }

private:
    static std::pair<Vertex*, Vertex*> key(Vertex* a, Vertex* b)
    {
        return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
    }

    Shape& shape_;
    std::map<std::pair<Vertex*, Vertex*>, Edge*> known_;
};

// The cube [-s, s]^3: vertex i has x > 0 when bit 0 is set, y bit 1, z bit 2;
// faces -z, +z, -x, +x, -y, +y, all facing outwards.
inline ShapePtr makeCube(float s = 1.0f)
{
    ShapePtr shape = newShape();
    MeshBuilder b(*shape);
    for (int i = 0; i < 8; ++i)
        b.vertex(i & 1 ? s : -s, i & 2 ? s : -s, i & 4 ? s : -s);
    b.face({0, 2, 3, 1});
    b.face({4, 5, 7, 6});
    b.face({0, 4, 6, 2});
    b.face({1, 3, 7, 5});
    b.face({0, 1, 5, 4});
    b.face({2, 6, 7, 3});
    b.finish();
    return shape;
}

// The cube of makeCube with a fin: the quad (6, 7, 8, 9) standing on its edge
// (6, 7) (y = z = s), reaching up to y = 3s; the fin edge has three faces.
inline ShapePtr makeCubeWithFin(float s = 1.0f)
{
    ShapePtr shape = makeCube(s);
    MeshBuilder b(*shape);
    b.vertex(s, 3 * s, s);
    b.vertex(-s, 3 * s, s);
    b.face({6, 7, 8, 9});
    b.finish();
    return shape;
}

// One shape of every kind of place: the cube with a fin of makeCubeWithFin
// (faces 0-6), then a triangle (face 7) at x = 5, a regular pentagon (face 8)
// around (8, 0, 0) and the square [-2, 2]^2 at z = 10 with the square hole
// [-1, 1]^2 (face 9). 10 faces (8 of four outer corners), 26 vertices, 31
// edges (one of three faces).
inline ShapePtr makeMixedMesh()
{
    ShapePtr shape = makeCubeWithFin();
    MeshBuilder b(*shape);
    int first = shape->vertices.count;
    b.vertex(5, 0, 0), b.vertex(6, 0, 0), b.vertex(5, 1, 0);
    b.face({first, first + 1, first + 2});
    first = shape->vertices.count;
    for (int k = 0; k < 5; ++k)
        b.vertex(float(8 + std::cos(k * 1.2566)), float(std::sin(k * 1.2566)), 0.0f);
    b.face({first, first + 1, first + 2, first + 3, first + 4});
    first = shape->vertices.count;
    const float ring[8][2] = {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}, {-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (const auto& p : ring)
        b.vertex(p[0], p[1], 10.0f);
    b.face({first, first + 1, first + 2, first + 3}, {{first + 4, first + 5, first + 6, first + 7}});
    b.finish();
    return shape;
}

// edgeJoining by vertex indices, under the name many shape tests use.
inline Edge* findEdge(const Shape& shape, int i, int j) { return edgeJoining(shape, i, j); }

// The level-1 edge point of a base edge: the end of its first half.
inline Vertex* edgePoint(Shape& shape, Edge* e)
{
    int count = 0;
    Edge** halves = shape.subdivision.childEdges(e, 1, count);
    return count == 2 ? halves[0]->end : nullptr;
}

// The level-1 point of base vertex a (b < 0) or of the base edge (a, b); null
// when there is none.
inline Vertex* levelOnePoint(Shape& shape, int a, int b)
{
    if (b < 0)
        return shape.subdivision.levelVertex(shape.vertices.data[a], 1);
    Edge* e = findEdge(shape, a, b);
    return e ? edgePoint(shape, e) : nullptr;
}

// A row of a table of refinement rules: on the shape built, the level-1 point
// of base vertex a (b = -1) or of the base edge (a, b) lands at expected.
struct LevelPointCase {
    const char* name;
    std::function<ShapePtr()> build;
    int a;
    int b;
    Point3D expected;
};

// The grid of buildGrid as a shape: columns x rows unit quads in the plane
// z = 0, facing +z; vertex (i, j) sits at (i, j, 0) with index
// gridIndex(columns, i, j).
inline ShapePtr makeGrid(int columns, int rows)
{
    ShapePtr shape = newShape();
    buildGrid(*shape, columns, rows);
    shape->numberElements();
    shape->recompute(true, false, -1);
    return shape;
}

// One regular n-gon of radius 1 in the plane z = 0, facing +z.
inline ShapePtr makePolygon(int n)
{
    ShapePtr shape = newShape();
    MeshBuilder b(*shape);
    std::vector<int> cycle;
    for (int i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * i / n;
        b.vertex(float(std::cos(a)), float(std::sin(a)), 0.0f);
        cycle.push_back(i);
    }
    b.face(cycle);
    b.finish();
    return shape;
}

// The holed square of buildFaceWithHole as a shape: [0, 4]^2 (z = 0) with
// the square hole [1, 3]^2.
inline ShapePtr makeQuadWithHole()
{
    ShapePtr shape = newShape();
    buildFaceWithHole(*shape);
    shape->numberElements();
    shape->recompute(true, false, -1);
    return shape;
}

// One face in z = 0 of twelve corners (radius 3 at every third, else 2.2 to
// 2.5) around a triangle hole off the middle (vertices 12 to 14): no
// symmetry pairs its level vertices of one division with those of another.
inline ShapePtr makeTwelveCornersAroundATriangle()
{
    ShapePtr shape = newShape();
    FlatOutline outline;
    for (int k = 0; k < 12; ++k) {
        const float a = float(k) * 0.5235988f, r = k % 3 == 0 ? 3.0f : 2.2f + 0.1f * float(k % 4);
        outline.push_back({r * std::cos(a), r * std::sin(a)});
    }
    buildFlatFace(*shape, outline, {{{0.9f, 0.2f}, {0.3f, 1.1f}, {0.1f, -0.4f}}});
    shape->recompute(true, false, -1);
    return shape;
}

// A closed mesh of 6 n x n quads on the surface of the cube [-1, 1]^3,
// pushed out towards the unit sphere by `bulge` (0 keeps the cube).
inline void buildCubeSphere(Shape& shape, int n, float bulge = 0.0f)
{
    MeshBuilder b(shape);
    std::map<std::tuple<int, int, int>, int> lattice;
    auto point = [&](int i, int j, int k) {
        auto found = lattice.find({i, j, k});
        if (found != lattice.end())
            return found->second;
        float x = 2.0f * i / n - 1.0f, y = 2.0f * j / n - 1.0f, z = 2.0f * k / n - 1.0f;
        const float len = std::sqrt(x * x + y * y + z * z);
        const float scale = (1.0f - bulge) + bulge / len;
        b.vertex(x * scale, y * scale, z * scale);
        const int index = shape.vertices.count - 1;
        lattice[{i, j, k}] = index;
        return index;
    };
    // origin and the two lattice directions of each side; u x v points outwards
    const int sides[6][9] = {
        {0, 0, n, 1, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 1, 0, 1, 0, 0}, {n, 0, 0, 0, 1, 0, 0, 0, 1},
        {0, 0, 0, 0, 0, 1, 0, 1, 0}, {0, n, 0, 0, 0, 1, 1, 0, 0}, {0, 0, 0, 1, 0, 0, 0, 0, 1},
    };
    for (const auto& s : sides) {
        auto at = [&](int a, int c) {
            return point(s[0] + a * s[3] + c * s[6], s[1] + a * s[4] + c * s[7], s[2] + a * s[5] + c * s[8]);
        };
        for (int c = 0; c < n; ++c)
            for (int a = 0; a < n; ++a)
                b.face({at(a, c), at(a + 1, c), at(a + 1, c + 1), at(a, c + 1)});
    }
    b.finish();
}

// Every vertex of levels 1 and 2 displaced at random by up to amount along
// each axis, then the shape recomputed; the shape has both levels.
inline void displaceLevels(Shape& shape, unsigned seed, float amount)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> d(-amount, amount);
    for (int L = 1; L <= 2; ++L) {
        InnerShape* mesh = shape.subdivision.levelMesh(L);
        for (int32_t i = 0; i < mesh->vertices.count; ++i)
            mesh->vertices[i]->setDisplacement(randomPoint(random, d));
    }
    shape.recompute(true, true, -1);
}

} // namespace zarn::test

// The name the shape tests have long used for these builders.
namespace shapetest = zarn::test;
