// Catmull-Clark levels 1 to 3 built by Zarn and by OpenSubdiv (uniform
// refinement plus primvar interpolation of the positions) on the same closed
// quad meshes, and the re-evaluation of every level position after the base
// moved. Each pair checks first that both give the same level-3 positions.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/KeepFreedMemoryMapped.h"
#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/far/topologyRefinerFactory.h>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "shapes/Shape.h"
#include "tests/support/shapes/ShapeBuilders.h"

namespace {

using namespace OpenSubdiv;

constexpr int kLevels = 3;

// A closed mesh of 6 n x n quads on the cube [-1, 1]^3, bulged halfway to the
// unit sphere: valence-3 vertices at the cube corners, 4 elsewhere.
struct QuadMesh {
    std::vector<float> positions; // x, y, z per vertex
    std::vector<int> corners;     // four vertex indices per quad
    int vertexCount() const { return int(positions.size() / 3); }
    int faceCount() const { return int(corners.size() / 4); }
};

QuadMesh cubeSphere(int n)
{
    zarn::test::ShapePtr shape = zarn::test::newShape();
    zarn::test::buildCubeSphere(*shape, n, 0.5f);
    QuadMesh mesh;
    for (int32_t i = 0; i < shape->vertices.count; ++i) {
        const Vertex* v = shape->vertices[i];
        mesh.positions.insert(mesh.positions.end(), {v->x, v->y, v->z});
    }
    for (int32_t f = 0; f < shape->faces.count; ++f)
        for (int32_t c = 0; c < shape->faces[f]->corners.count; ++c)
            mesh.corners.push_back(shape->faces[f]->corners[c].vertex->index);
    return mesh;
}

using zarn::test::ShapePtr;

ShapePtr makeShape(const QuadMesh& mesh)
{
    ShapePtr shape(new (ObjectPool<Shape>::allocate()) Shape());
    for (int i = 0; i < mesh.vertexCount(); ++i)
        shape->addVertex(mesh.positions[3 * i], mesh.positions[3 * i + 1], mesh.positions[3 * i + 2]);
    std::unordered_map<long long, Edge*> edges;
    Vertex* const* v = shape->vertices.data;
    for (int f = 0; f < mesh.faceCount(); ++f) {
        Face* face = new (ObjectPool<Face>::allocate()) Face();
        for (int c = 0; c < 4; ++c) {
            const int a = mesh.corners[4 * f + c];
            const int b = mesh.corners[4 * f + (c + 1) % 4];
            const long long key = (static_cast<long long>(std::min(a, b)) << 32) | std::max(a, b);
            Edge*& e = edges[key];
            if (!e) {
                e = new (ObjectPool<Edge>::allocate()) Edge(v[a], v[b]);
                shape->edges.append(e);
            }
            FaceCorner corner;
            corner.vertex = v[a];
            corner.edge = e;
            face->corners.append(corner);
            e->addFace(face);
        }
        shape->faces.append(face);
    }
    shape->numberElements();
    shape->recompute(true, false, -1);
    return shape;
}

void buildZarnLevels(Shape& shape)
{
    shape.subdivision.clear();
    for (int L = 0; L < kLevels; ++L)
        shape.subdivision.subdivide();
}

// OpenSubdiv primvar: a position.
struct Position {
    float p[3];
    void Clear(void* = nullptr) { p[0] = p[1] = p[2] = 0.0f; }
    void AddWithWeight(const Position& src, float w)
    {
        p[0] += w * src.p[0];
        p[1] += w * src.p[1];
        p[2] += w * src.p[2];
    }
};

struct OsdResult {
    std::unique_ptr<Far::TopologyRefiner> refiner;
    std::vector<Position> positions; // every level, base first
    std::vector<int> offsets;        // first position of each level
};

std::unique_ptr<Far::TopologyRefiner> osdRefiner(const QuadMesh& mesh)
{
    std::vector<int> perFace(mesh.faceCount(), 4);
    Far::TopologyDescriptor desc;
    desc.numVertices = mesh.vertexCount();
    desc.numFaces = mesh.faceCount();
    desc.numVertsPerFace = perFace.data();
    desc.vertIndicesPerFace = mesh.corners.data();
    Sdc::Options sdc;
    sdc.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
    using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
    std::unique_ptr<Far::TopologyRefiner> refiner(
        Factory::Create(desc, Factory::Options(Sdc::SCHEME_CATMARK, sdc)));
    Far::TopologyRefiner::UniformOptions uniform(kLevels);
    uniform.fullTopologyInLastLevel = true;
    refiner->RefineUniform(uniform);
    return refiner;
}

void osdInterpolate(const Far::TopologyRefiner& refiner, std::vector<Position>& positions, const std::vector<int>& offsets)
{
    Far::PrimvarRefiner primvar(refiner);
    for (int L = 1; L <= kLevels; ++L) {
        const Position* src = &positions[offsets[L - 1]];
        Position* dst = &positions[offsets[L]];
        primvar.Interpolate(L, src, dst);
    }
}

OsdResult osdBuild(const QuadMesh& mesh)
{
    OsdResult result;
    result.refiner = osdRefiner(mesh);
    int total = 0;
    for (int L = 0; L <= kLevels; ++L) {
        result.offsets.push_back(total);
        total += result.refiner->GetLevel(L).GetNumVertices();
    }
    result.offsets.push_back(total);
    result.positions.resize(total);
    std::copy(mesh.positions.begin(), mesh.positions.end(), &result.positions[0].p[0]);
    osdInterpolate(*result.refiner, result.positions, result.offsets);
    return result;
}

// Every level-3 position of one has a position of the other within 1e-5
// (looked up in a grid of 1e-3 cells), and the counts agree.
bool samePositions(Shape& shape, const OsdResult& osd)
{
    const InnerShape* level = shape.subdivision.levelMesh(kLevels);
    const int first = osd.offsets[kLevels];
    const int count = osd.offsets[kLevels + 1] - first;
    if (level->vertices.count != count)
        return false;
    auto cell = [](float c) { return static_cast<long long>(std::floor(c * 1000.0f)); };
    auto key = [](long long x, long long y, long long z) { return (x * 4001 + y) * 4001 + z; };
    std::unordered_multimap<long long, int> grid;
    for (int i = 0; i < count; ++i) {
        const float* p = osd.positions[first + i].p;
        grid.emplace(key(cell(p[0]), cell(p[1]), cell(p[2])), i);
    }
    for (int i = 0; i < level->vertices.count; ++i) {
        const Vertex* v = level->vertices.data[i];
        bool found = false;
        for (int dx = -1; dx <= 1 && !found; ++dx)
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dz = -1; dz <= 1 && !found; ++dz) {
                    auto range = grid.equal_range(key(cell(v->x) + dx, cell(v->y) + dy, cell(v->z) + dz));
                    for (auto it = range.first; it != range.second && !found; ++it) {
                        const float* p = osd.positions[first + it->second].p;
                        found = std::fabs(p[0] - v->x) <= 1e-5f && std::fabs(p[1] - v->y) <= 1e-5f &&
                                std::fabs(p[2] - v->z) <= 1e-5f;
                    }
                }
        if (!found) {
            std::fprintf(stderr, "level-3 vertex %d at (%g, %g, %g) has no OpenSubdiv counterpart\n", i, v->x, v->y,
                         v->z);
            return false;
        }
    }
    return true;
}

const QuadMesh& meshOfSize(int n)
{
    static std::unordered_map<int, QuadMesh> meshes;
    auto found = meshes.find(n);
    if (found == meshes.end())
        found = meshes.emplace(n, cubeSphere(n)).first;
    return found->second;
}

bool checked(int n)
{
    keepFreedMemoryMapped();
    static std::unordered_map<int, bool> results;
    auto found = results.find(n);
    if (found != results.end())
        return found->second;
    ShapePtr shape = makeShape(meshOfSize(n));
    buildZarnLevels(*shape);
    const bool same = samePositions(*shape, osdBuild(meshOfSize(n)));
    results[n] = same;
    return same;
}

long residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

// Bytes the levels hold: element objects plus their arrays' blocks.
double levelPayloadBytes(Shape& shape)
{
    double bytes = 0.0;
    for (int L = 1; L < shape.subdivision.levelCount(); ++L) {
        const InnerShape* mesh = shape.subdivision.levelMesh(L);
        bytes += sizeof(InnerShape) + sizeof(SubdivisionLevel);
        bytes += 8.0 * (mesh->vertices.capacity + mesh->edges.capacity + mesh->faces.capacity);
        for (int i = 0; i < mesh->vertices.count; ++i)
            bytes += sizeof(Vertex) + sizeof(StencilEntry) * mesh->vertices.data[i]->stencil.capacity;
        for (int i = 0; i < mesh->edges.count; ++i)
            bytes += sizeof(Edge) + 8.0 * mesh->edges.data[i]->faces.capacity;
        for (int i = 0; i < mesh->faces.count; ++i)
            bytes += sizeof(Face) + sizeof(FaceCorner) * mesh->faces.data[i]->corners.capacity;
        const SubdivisionLevel* record = shape.subdivision.levels.data[L];
        bytes += sizeof(FaceMapEntry) * record->faceMap.capacity + sizeof(EdgeMapEntry) * record->edgeMap.capacity +
                 sizeof(VertexMapEntry) * record->vertexMap.capacity;
    }
    return bytes;
}

// --- memory (first, while the pools are still empty)

void BM_ZarnMemory(benchmark::State& state)
{
    const QuadMesh& mesh = meshOfSize(int(state.range(0)));
    for (auto _ : state) {
        ShapePtr shape = makeShape(mesh);
        const long before = residentBytes();
        buildZarnLevels(*shape);
        const long after = residentBytes();
        const double faces = shape->subdivision.levelMesh(kLevels)->faces.count;
        state.counters["level3Faces"] = faces;
        state.counters["rssBytesPerL3Face"] = double(after - before) / faces;
        state.counters["payloadBytesPerL3Face"] = levelPayloadBytes(*shape) / faces;
    }
}

// --- full build of levels 1 to 3

void BM_ZarnBuild(benchmark::State& state)
{
    const int n = int(state.range(0));
    if (!checked(n)) {
        state.SkipWithError("Zarn and OpenSubdiv level-3 positions differ");
        return;
    }
    ShapePtr shape = makeShape(meshOfSize(n));
    for (auto _ : state) {
        buildZarnLevels(*shape);
        state.PauseTiming();
        shape->subdivision.clear();
        state.ResumeTiming();
    }
    state.counters["baseFaces"] = shape->faces.count;
}

void BM_OsdBuild(benchmark::State& state)
{
    const int n = int(state.range(0));
    if (!checked(n)) {
        state.SkipWithError("Zarn and OpenSubdiv level-3 positions differ");
        return;
    }
    const QuadMesh& mesh = meshOfSize(n);
    osdBuild(mesh); // warm-up: the heap then holds the pages the builds reuse
    for (auto _ : state) {
        OsdResult result = osdBuild(mesh);
        benchmark::DoNotOptimize(result.positions.data());
        state.PauseTiming();
        result = OsdResult();
        state.ResumeTiming();
    }
}

// --- re-evaluation of every level position after the base moved

void BM_ZarnReevaluate(benchmark::State& state)
{
    const int n = int(state.range(0));
    ShapePtr shape = makeShape(meshOfSize(n));
    buildZarnLevels(*shape);
    float scale = 1.0f;
    for (auto _ : state) {
        state.PauseTiming();
        scale = scale > 1.05f ? 1.0f : scale + 0.01f;
        for (int i = 0; i < shape->vertices.count; ++i)
            shape->vertices.data[i]->y *= scale;
        state.ResumeTiming();
        for (int L = 1; L <= kLevels; ++L)
            shape->subdivision.levelMesh(L)->recompute(false, true, -1);
    }
}

void BM_OsdReevaluate(benchmark::State& state)
{
    const int n = int(state.range(0));
    OsdResult osd = osdBuild(meshOfSize(n));
    float scale = 1.0f;
    for (auto _ : state) {
        state.PauseTiming();
        scale = scale > 1.05f ? 1.0f : scale + 0.01f;
        for (int i = 0; i < osd.offsets[1]; ++i)
            osd.positions[i].p[1] *= scale;
        state.ResumeTiming();
        osdInterpolate(*osd.refiner, osd.positions, osd.offsets);
        benchmark::DoNotOptimize(osd.positions.data());
    }
}

// 6 x 41^2 = 10086 and 6 x 129^2 = 99846 base quads
BENCHMARK(BM_ZarnMemory)->Arg(41)->Arg(129)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZarnBuild)->Arg(41)->Arg(129)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OsdBuild)->Arg(41)->Arg(129)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZarnReevaluate)->Arg(41)->Arg(129)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OsdReevaluate)->Arg(41)->Arg(129)->Unit(benchmark::kMillisecond);

} // namespace
