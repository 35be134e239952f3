// Building a mesh from an indexed face list: Zarn through addVertex and
// addFace (which find shared edges and repeated faces), against OpenSubdiv's
// TopologyRefinerFactory::Create on the same faces (its full base-level
// topology: edges, face and vertex adjacency). Welded sphere and torus of
// about 200k and 1M triangles, and a torus of 100k quads; the mesh's
// teardown is not timed. Each pair first checks that both find the same
// elements and every edge between two faces. Then the topology rebuild of
// the built mesh, alone.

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

// Positions and faceSize vertex indices per face.
struct FaceList {
    std::vector<double> positions;
    std::vector<int> indices;
    int faceSize = 3;
};

int vertexCount(const FaceList& m) { return int(m.positions.size() / 3); }
int faceCount(const FaceList& m) { return int(m.indices.size()) / m.faceSize; }

FaceList fromSoup(const TriangleSoup& soup)
{
    FaceList m;
    m.positions = soup.positions;
    m.indices = soup.triangles;
    return m;
}

// Torus (radii 1 and 0.3) welded in both directions: around * across quads,
// or twice as many triangles.
FaceList torus(int around, int across, bool quads)
{
    FaceList m;
    m.faceSize = quads ? 4 : 3;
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
            if (quads) {
                m.indices.insert(m.indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
                continue;
            }
            m.indices.insert(m.indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            m.indices.insert(m.indices.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return m;
}

// Shape and size by benchmark argument: 0, 1 sphere of ~200k, ~1M
// triangles; 2, 3 torus of the same; 4 torus of 100k quads.
const FaceList& meshFor(int which)
{
    static const FaceList meshes[] = {
        fromSoup(sphere(1.0, 0.0, 0.0, 0.0, 320, 313)),
        fromSoup(sphere(1.0, 0.0, 0.0, 0.0, 708, 707)),
        torus(320, 313, false),
        torus(708, 706, false),
        torus(400, 250, true),
    };
    return meshes[which];
}

const char* nameOf(int which)
{
    static const char* names[] = {"sphere 200k", "sphere 1M", "torus 200k", "torus 1M", "torus 100k quads"};
    return names[which];
}

struct ReleaseMesh {
    void operator()(InnerShape* m) const { m->release(); }
};
using MeshPtr = std::unique_ptr<InnerShape, ReleaseMesh>;

MeshPtr buildZarn(const FaceList& m)
{
    MeshPtr mesh(new (ObjectPool<InnerShape>::allocate()) InnerShape());
    for (size_t i = 0; i + 2 < m.positions.size(); i += 3)
        mesh->addVertex(float(m.positions[i]), float(m.positions[i + 1]), float(m.positions[i + 2]));
    Array<int> indices;
    const size_t size = size_t(m.faceSize);
    for (size_t f = 0; f + size <= m.indices.size(); f += size) {
        indices.count = 0;
        for (size_t c = 0; c < size; ++c)
            indices.append(m.indices[f + c]);
        mesh->addFace(indices);
    }
    return mesh;
}

std::unique_ptr<Far::TopologyRefiner> buildOsd(const FaceList& m, const std::vector<int>& perFace)
{
    Far::TopologyDescriptor desc;
    desc.numVertices = vertexCount(m);
    desc.numFaces = faceCount(m);
    desc.numVertsPerFace = perFace.data();
    desc.vertIndicesPerFace = m.indices.data();
    using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
    const Sdc::SchemeType scheme = m.faceSize == 3 ? Sdc::SCHEME_LOOP : Sdc::SCHEME_CATMARK;
    return std::unique_ptr<Far::TopologyRefiner>(Factory::Create(desc, Factory::Options(scheme, Sdc::Options())));
}

bool sameTopology(int which)
{
    const FaceList& m = meshFor(which);
    const std::vector<int> perFace(size_t(faceCount(m)), m.faceSize);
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
    const FaceList& m = meshFor(which);
    for (auto _ : state) {
        MeshPtr mesh = buildZarn(m);
        benchmark::DoNotOptimize(mesh.get());
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
    }
    state.SetLabel(nameOf(which));
    state.counters["faces"] = faceCount(m);
    state.counters["nsPerFace"] =
        benchmark::Counter(faceCount(m), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OsdBuild(benchmark::State& state)
{
    const int which = int(state.range(0));
    if (!sameTopology(which)) {
        state.SkipWithError("Zarn and OpenSubdiv differ in the mesh they build");
        return;
    }
    const FaceList& m = meshFor(which);
    const std::vector<int> perFace(size_t(faceCount(m)), m.faceSize);
    for (auto _ : state) {
        std::unique_ptr<Far::TopologyRefiner> refiner = buildOsd(m, perFace);
        benchmark::DoNotOptimize(refiner.get());
        state.PauseTiming();
        refiner.reset();
        state.ResumeTiming();
    }
    state.SetLabel(nameOf(which));
    state.counters["faces"] = faceCount(m);
    state.counters["nsPerFace"] =
        benchmark::Counter(faceCount(m), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The topology rebuild every edit of the faces ends with, on a mesh whose
// edges all stay: each edge checked against its vertex pair and every face
// list refilled.
void BM_ZarnRebuildTopology(benchmark::State& state)
{
    const int which = int(state.range(0));
    MeshPtr mesh = buildZarn(meshFor(which));
    const int edges = mesh->edges.count;
    for (auto _ : state)
        mesh->rebuildTopology(false);
    if (mesh->edges.count != edges)
        state.SkipWithError("the rebuild changed the edges");
    state.SetLabel(nameOf(which));
    state.counters["edges"] = edges;
}

} // namespace

BENCHMARK(BM_ZarnBuild)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OsdBuild)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZarnRebuildTopology)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);
