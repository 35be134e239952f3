// Nearest segment hits through the PickTree against testing every face.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/PickTree.h"
#include "mesh/Vertex.h"
#include "tests/support/RandomPoint.h"

namespace {

// Times nearest-hit queries of 256 segments against a cloud of random triangles, through a built
// PickTree and through one node that holds the whole face list, and times the tree's construction
// as well. Each benchmark makes its own Scene, whose fixed seed gives the same input for the same
// face count. Both timed query loops go through throughTree, so they differ only in the tree they
// pass. Before its loop, the tree benchmark compares its answers with bruteForce and aborts the
// run on a mismatch.
struct Segment {
    Edge* edge;
    Point3D dir;
};

// A sphere-like cloud of small random triangles and segments through it.
struct Scene {
    InnerShape* shape;
    std::vector<Segment> segments;

    explicit Scene(int faceCount)
    {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> pos(-10.0f, 10.0f);
        // Corners lie within 0.6 of the centre on each axis, so the cloud stays inside ±10.6, and
        // segments from z = -12 to z = 12 start and end outside it.
        std::uniform_real_distribution<float> off(-0.6f, 0.6f);
        shape = new (ObjectPool<InnerShape>::allocate()) InnerShape();
        for (int f = 0; f < faceCount; ++f) {
            const Point3D c = zarn::test::randomPoint(rng, pos);
            Array<int> indices;
            for (int k = 0; k < 3; ++k) {
                const Point3D o = zarn::test::randomPoint(rng, off);
                shape->addVertex(c.x + o.x, c.y + o.y, c.z + o.z)->normal = Point3D(0, 0, 1);
                indices.append(shape->vertices.count - 1);
            }
            shape->addFace(indices);
        }
        for (int s = 0; s < 256; ++s) {
            const float ax = pos(rng), ay = pos(rng);
            const float bx = pos(rng), by = pos(rng);
            Vertex* a = shape->addVertex(ax, ay, -12.0f);
            Vertex* b = shape->addVertex(bx, by, 12.0f);
            // Made directly and not through the shape, so the Scene has to release the edge
            // itself.
            Edge* e = new (ObjectPool<Edge>::allocate()) Edge(a, b);
            segments.push_back({e, normalized(*b - *a)});
        }
    }
    // The edges go first, because their end vertices came from the shape.
    ~Scene()
    {
        for (const Segment& s : segments)
            s.edge->release();
        shape->release();
    }
};

// The nearest hit over all faces, by the tree's own triangle test on a
// single leaf that holds every face.
Face* bruteForce(InnerShape* shape, const Segment& s)
{
    PickTree all(0);
    for (int32_t i = 0; i < shape->faces.count; ++i)
        all.insert(shape->faces[i]);
    // The bounds are set by hand because the faces went in through insert and not build; ±1e6
    // encloses the whole cloud, so no segment can miss the box.
    all.min = Point3D(-1e6f, -1e6f, -1e6f);
    all.max = Point3D(1e6f, 1e6f, 1e6f);
    Face* face = nullptr;
    Point3D point;
    Point3D normal;
    float distance = -1.0f;
    all.intersectSegment(s.edge, s.dir, face, point, normal, distance);
    return face;
}

Face* throughTree(PickTree& root, const Segment& s)
{
    Face* face = nullptr;
    Point3D point;
    Point3D normal;
    float distance = -1.0f;
    root.intersectSegment(s.edge, s.dir, face, point, normal, distance);
    return face;
}

void BM_PickTreeSegments(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    PickTree root(10);
    root.build(scene.shape);
    for (const Segment& s : scene.segments) {
        // Compares face pointers, so two nulls, a miss on both sides, count as agreement.
        if (throughTree(root, s) != bruteForce(scene.shape, s)) {
            std::fprintf(stderr, "PickTree and brute force disagree\n");
            std::abort();
        }
    }
    for (auto _ : state) {
        for (const Segment& s : scene.segments)
            benchmark::DoNotOptimize(throughTree(root, s));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(scene.segments.size()));
}

void BM_BruteForceSegments(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    // Filled once before timing; calling bruteForce in the loop would add a refill per segment.
    PickTree all(0);
    for (int32_t i = 0; i < scene.shape->faces.count; ++i)
        all.insert(scene.shape->faces[i]);
    all.min = Point3D(-1e6f, -1e6f, -1e6f);
    all.max = Point3D(1e6f, 1e6f, 1e6f);
    for (auto _ : state) {
        for (const Segment& s : scene.segments)
            benchmark::DoNotOptimize(throughTree(all, s));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(scene.segments.size()));
}

void BM_PickTreeBuild(benchmark::State& state)
{
    Scene scene(int(state.range(0)));
    for (auto _ : state) {
        // Local to the iteration, so the tree's destruction is timed along with its build.
        PickTree root(10);
        root.build(scene.shape);
        benchmark::DoNotOptimize(root.children.count);
    }
}

} // namespace

BENCHMARK(BM_PickTreeSegments)->Arg(1000)->Arg(20000);
BENCHMARK(BM_BruteForceSegments)->Arg(1000)->Arg(20000);
BENCHMARK(BM_PickTreeBuild)->Arg(1000)->Arg(20000);
