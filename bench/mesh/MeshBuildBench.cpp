// Building a mesh from an indexed triangle list: Zarn through addVertex and
// addFace (which find shared edges and repeated faces), against OpenSubdiv's
// TopologyRefinerFactory::Create on the same faces (its full base-level
// topology: edges, face and vertex adjacency). Welded sphere and torus of
// about 200k and 1M triangles; the mesh's teardown is not timed. Each pair
// first checks that both find the same elements and every edge between two
// faces.

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/far/topologyRefinerFactory.h>

#include "bench/mesh/TriangleSoup.h"
#include "core/ObjectPool.h"
#include "mesh/InnerShape.h"

namespace {

using namespace OpenSubdiv;

int vertexCount(const TriangleSoup& m) { return int(m.positions.size() / 3); }
int triangleCount(const TriangleSoup& m) { return int(m.triangles.size() / 3); }

// Torus (radii 1 and 0.3) welded in both directions: 2 * around * across triangles.
TriangleSoup torus(int around, int across)
{
    TriangleSoup m;
    for (int i = 0; i < around; ++i) {
        const double u = 2 * M_PI * i / around;
        for (int j = 0; j < across; ++j) {
            const double v = 2 * M_PI * j / across;
            const double r = 1.0 + 0.3 * std::cos(v);
            m.positions.insert(m.positions.end(), {r * std::cos(u), r * std::sin(u), 0.3 * std::sin(v)});
        }
    }
    auto at = [&](int i, int j) { return (i % around) * across + j % across; };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            m.triangles.insert(m.triangles.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            m.triangles.insert(m.triangles.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return m;
}

// Shape and size by benchmark argument: 0, 1 sphere of ~200k, ~1M
// triangles; 2, 3 torus of the same.
const TriangleSoup& meshFor(int which)
{
    static const TriangleSoup meshes[] = {
        sphere(1.0, 0.0, 0.0, 0.0, 320, 313),
        sphere(1.0, 0.0, 0.0, 0.0, 708, 707),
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

MeshPtr buildZarn(const TriangleSoup& m)
{
    MeshPtr mesh(new (ObjectPool<InnerShape>::allocate()) InnerShape());
    for (size_t i = 0; i + 2 < m.positions.size(); i += 3)
        mesh->addVertex(float(m.positions[i]), float(m.positions[i + 1]), float(m.positions[i + 2]));
    Array<int> indices;
    for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
        indices.count = 0;
        for (size_t c = 0; c < 3; ++c)
            indices.append(m.triangles[t + c]);
        mesh->addFace(indices);
    }
    return mesh;
}

std::unique_ptr<Far::TopologyRefiner> buildOsd(const TriangleSoup& m, const std::vector<int>& perFace)
{
    Far::TopologyDescriptor desc;
    desc.numVertices = vertexCount(m);
    desc.numFaces = triangleCount(m);
    desc.numVertsPerFace = perFace.data();
    desc.vertIndicesPerFace = m.triangles.data();
    using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
    return std::unique_ptr<Far::TopologyRefiner>(
        Factory::Create(desc, Factory::Options(Sdc::SCHEME_LOOP, Sdc::Options())));
}

bool sameTopology(int which)
{
    const TriangleSoup& m = meshFor(which);
    const std::vector<int> perFace(size_t(triangleCount(m)), 3);
    MeshPtr mesh = buildZarn(m);
    std::unique_ptr<Far::TopologyRefiner> refiner = buildOsd(m, perFace);
    const Far::TopologyLevel& base = refiner->GetLevel(0);
    bool same = mesh->faces.count == base.GetNumFaces() && mesh->edges.count == base.GetNumEdges() &&
                mesh->vertices.count == base.GetNumVertices();
    // welded and closed: every edge between exactly two faces
    for (int i = 0; same && i < mesh->edges.count; ++i)
        same = mesh->edges[i]->faces.count == 2 && base.GetEdgeFaces(i).size() == 2;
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
    const TriangleSoup& m = meshFor(which);
    for (auto _ : state) {
        MeshPtr mesh = buildZarn(m);
        benchmark::DoNotOptimize(mesh.get());
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
    state.SetLabel(nameOf(which));
    state.counters["triangles"] = triangleCount(m);
    state.counters["nsPerTriangle"] =
        benchmark::Counter(triangleCount(m), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OsdBuild(benchmark::State& state)
{
    const int which = int(state.range(0));
    if (!sameTopology(which)) {
        state.SkipWithError("Zarn and OpenSubdiv differ in the mesh they build");
        return;
    }
    const TriangleSoup& m = meshFor(which);
    const std::vector<int> perFace(size_t(triangleCount(m)), 3);
    for (auto _ : state) {
        std::unique_ptr<Far::TopologyRefiner> refiner = buildOsd(m, perFace);
        benchmark::DoNotOptimize(refiner.get());
        state.PauseTiming();
        refiner.reset();
        state.ResumeTiming();
    }
    state.SetLabel(nameOf(which));
    state.counters["triangles"] = triangleCount(m);
    state.counters["nsPerTriangle"] =
        benchmark::Counter(triangleCount(m), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_ZarnBuild)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OsdBuild)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
