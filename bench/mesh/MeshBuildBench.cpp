// Building a mesh from an indexed triangle list: Zarn through addVertex and
// addFace (which find shared edges and repeated faces), against OpenSubdiv's
// TopologyRefinerFactory::Create on the same faces (its full base-level
// topology: edges, face and vertex adjacency). Welded sphere and torus of
// about 200k and 1M triangles; the mesh's teardown is not timed. Each pair
// first checks that both find the same edge count.

#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>
#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/far/topologyRefinerFactory.h>

#include "core/ObjectPool.h"
#include "mesh/InnerShape.h"

namespace {

using namespace OpenSubdiv;

struct TriangleList {
    std::vector<float> positions; // x, y, z per vertex
    std::vector<int> corners;     // three vertex indices per triangle
    int vertexCount() const { return int(positions.size() / 3); }
    int triangleCount() const { return int(corners.size() / 3); }
};

constexpr double kPi = 3.14159265358979323846;

// Latitude-longitude unit sphere welded at its seam and poles:
// 2 * segments * (rings - 1) triangles.
TriangleList sphere(int segments, int rings)
{
    TriangleList m;
    auto add = [&](double x, double y, double z) { m.positions.insert(m.positions.end(), {float(x), float(y), float(z)}); };
    auto tri = [&](int a, int b, int c) { m.corners.insert(m.corners.end(), {a, b, c}); };
    add(0, 0, 1);
    for (int r = 1; r < rings; ++r) {
        const double theta = kPi * r / rings;
        for (int k = 0; k < segments; ++k) {
            const double phi = 2 * kPi * k / segments;
            add(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
        }
    }
    add(0, 0, -1);
    const int south = 1 + (rings - 1) * segments;
    auto ring = [&](int r, int k) { return 1 + (r - 1) * segments + k % segments; };
    for (int k = 0; k < segments; ++k)
        tri(0, ring(1, k), ring(1, k + 1));
    for (int r = 1; r + 1 < rings; ++r)
        for (int k = 0; k < segments; ++k) {
            tri(ring(r, k), ring(r + 1, k), ring(r + 1, k + 1));
            tri(ring(r, k), ring(r + 1, k + 1), ring(r, k + 1));
        }
    for (int k = 0; k < segments; ++k)
        tri(south, ring(rings - 1, k + 1), ring(rings - 1, k));
    return m;
}

// Torus (radii 1 and 0.3) welded in both directions: 2 * around * across triangles.
TriangleList torus(int around, int across)
{
    TriangleList m;
    for (int i = 0; i < around; ++i) {
        const double u = 2 * kPi * i / around;
        for (int j = 0; j < across; ++j) {
            const double v = 2 * kPi * j / across;
            const double r = 1.0 + 0.3 * std::cos(v);
            m.positions.insert(m.positions.end(),
                               {float(r * std::cos(u)), float(r * std::sin(u)), float(0.3 * std::sin(v))});
        }
    }
    auto at = [&](int i, int j) { return (i % around) * across + j % across; };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            m.corners.insert(m.corners.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            m.corners.insert(m.corners.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return m;
}

// Shape and size by benchmark argument: 0, 1 sphere of ~200k, ~1M
// triangles; 2, 3 torus of the same.
const TriangleList& meshFor(int which)
{
    static const TriangleList meshes[] = {
        sphere(320, 313),
        sphere(708, 707),
        torus(320, 313),
        torus(708, 706),
    };
    return meshes[which];
}

const char* nameOf(int which)
{
    static const char* names[] = {"sphere 200k", "sphere 1M", "torus 200k", "torus 1M"};
    return names[which];
}

struct ReleaseMesh {
    void operator()(InnerShape* m) const { m->release(); }
};
using MeshPtr = std::unique_ptr<InnerShape, ReleaseMesh>;

MeshPtr buildZarn(const TriangleList& m)
{
    MeshPtr mesh(new (ObjectPool<InnerShape>::allocate()) InnerShape());
    for (int i = 0; i < m.vertexCount(); ++i)
        mesh->addVertex(m.positions[3 * size_t(i)], m.positions[3 * size_t(i) + 1], m.positions[3 * size_t(i) + 2]);
    Array<int> indices;
    for (int t = 0; t < m.triangleCount(); ++t) {
        indices.count = 0;
        for (int c = 0; c < 3; ++c)
            indices.append(m.corners[3 * size_t(t) + size_t(c)]);
        mesh->addFace(indices);
    }
    return mesh;
}

std::unique_ptr<Far::TopologyRefiner> buildOsd(const TriangleList& m, const std::vector<int>& perFace)
{
    Far::TopologyDescriptor desc;
    desc.numVertices = m.vertexCount();
    desc.numFaces = m.triangleCount();
    desc.numVertsPerFace = perFace.data();
    desc.vertIndicesPerFace = m.corners.data();
    using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
    return std::unique_ptr<Far::TopologyRefiner>(
        Factory::Create(desc, Factory::Options(Sdc::SCHEME_LOOP, Sdc::Options())));
}

// Freed memory stays mapped, so that both builders reuse warm pages from one
// iteration to the next (Zarn's elements come back from its pools anyway);
// otherwise fresh page faults dominate the large meshes.
void keepFreedMemoryMapped()
{
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20); // the largest threshold glibc accepts
        mallopt(M_TRIM_THRESHOLD, -1);
        return true;
    }();
    (void)done;
}

bool sameTopology(int which)
{
    keepFreedMemoryMapped();
    const TriangleList& m = meshFor(which);
    const std::vector<int> perFace(size_t(m.triangleCount()), 3);
    MeshPtr mesh = buildZarn(m);
    std::unique_ptr<Far::TopologyRefiner> refiner = buildOsd(m, perFace);
    const Far::TopologyLevel& base = refiner->GetLevel(0);
    const bool same = mesh->faces.count == base.GetNumFaces() && mesh->edges.count == base.GetNumEdges() &&
                      mesh->vertices.count == base.GetNumVertices();
    if (!same)
        std::fprintf(stderr, "%s: Zarn %d faces %d edges, OpenSubdiv %d faces %d edges\n", nameOf(which),
                     mesh->faces.count, mesh->edges.count, base.GetNumFaces(), base.GetNumEdges());
    return same;
}

void BM_ZarnBuild(benchmark::State& state)
{
    const int which = int(state.range(0));
    if (!sameTopology(which)) {
        state.SkipWithError("Zarn and OpenSubdiv differ in the mesh they build");
        return;
    }
    const TriangleList& m = meshFor(which);
    for (auto _ : state) {
        MeshPtr mesh = buildZarn(m);
        benchmark::DoNotOptimize(mesh.get());
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
    state.SetLabel(nameOf(which));
    state.counters["triangles"] = m.triangleCount();
    state.counters["nsPerTriangle"] =
        benchmark::Counter(m.triangleCount(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OsdBuild(benchmark::State& state)
{
    const int which = int(state.range(0));
    if (!sameTopology(which)) {
        state.SkipWithError("Zarn and OpenSubdiv differ in the mesh they build");
        return;
    }
    const TriangleList& m = meshFor(which);
    const std::vector<int> perFace(size_t(m.triangleCount()), 3);
    for (auto _ : state) {
        std::unique_ptr<Far::TopologyRefiner> refiner = buildOsd(m, perFace);
        benchmark::DoNotOptimize(refiner.get());
        state.PauseTiming();
        refiner.reset();
        state.ResumeTiming();
    }
    state.SetLabel(nameOf(which));
    state.counters["triangles"] = m.triangleCount();
    state.counters["nsPerTriangle"] =
        benchmark::Counter(m.triangleCount(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_ZarnBuild)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OsdBuild)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
