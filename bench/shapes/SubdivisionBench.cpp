// Catmull-Clark levels 1 to 3 built by Zarn and by OpenSubdiv (uniform
// refinement plus primvar interpolation of the positions) on the same closed
// quad meshes, the re-evaluation of every level position after the base
// moved, and the resident memory the levels take (and where Zarn's goes).
// Each pair checks first that both give the same level-3 positions.
//
// Equal terms: the allocator has the same settings on both sides (the
// defaults, or whatever GLIBC_TUNABLES sets for the process: scripts/bench.sh
// with ZARN_BENCH_MALLOC=nommap turns mmap and trimming off); the peers run
// alternating, in rounds; the build is timed from a prepared base on both
// sides (Zarn's shape with its edges, OpenSubdiv's base topology) and again
// with the base topology made inside the timing on both sides; the memory of
// each side is measured in a fresh process of its own.
//
// What each side builds: OpenSubdiv refines the topology of every level
// uniformly (full topology on the last level too) and interpolates the
// positions level by level with Far::PrimvarRefiner. Zarn builds its level
// meshes with their stencils, maps and face copies, and places every level
// vertex; neither side computes normals. A re-evaluation moves the base and
// interpolates again (OpenSubdiv) or sweeps the stencils again and writes the
// positions back into the level vertices (Zarn).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <cstdlib>
#include <utility>
#include <memory>
#include <new>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/far/topologyRefinerFactory.h>

#include "bench/shapes/OsdPosition.h"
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
        shape.subdivision.subdivide(false);
}

using Position = zarn::bench::OsdPosition;

struct OsdResult {
    std::unique_ptr<Far::TopologyRefiner> refiner;
    std::vector<Position> positions; // every level, base first
    std::vector<int> offsets;        // first position of each level
};

// The base topology alone.
std::unique_ptr<Far::TopologyRefiner> osdBaseRefiner(const QuadMesh& mesh)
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
    return std::unique_ptr<Far::TopologyRefiner>(Factory::Create(desc, Factory::Options(Sdc::SCHEME_CATMARK, sdc)));
}

void osdRefine(Far::TopologyRefiner& refiner)
{
    Far::TopologyRefiner::UniformOptions uniform(kLevels);
    uniform.fullTopologyInLastLevel = true;
    refiner.RefineUniform(uniform);
}

void osdInterpolate(const Far::TopologyRefiner& refiner, std::vector<Position>& positions,
                    const std::vector<int>& offsets)
{
    Far::PrimvarRefiner primvar(refiner);
    for (int L = 1; L <= kLevels; ++L) {
        const Position* src = &positions[offsets[L - 1]];
        Position* dst = &positions[offsets[L]];
        primvar.Interpolate(L, src, dst);
    }
}

// Refines a base refiner and interpolates the positions of every level.
OsdResult osdBuild(const QuadMesh& mesh, std::unique_ptr<Far::TopologyRefiner> base)
{
    OsdResult result;
    result.refiner = std::move(base);
    osdRefine(*result.refiner);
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

OsdResult osdBuild(const QuadMesh& mesh) { return osdBuild(mesh, osdBaseRefiner(mesh)); }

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
    return resident * sysconf(_SC_PAGESIZE);
}

// --- full build of levels 1 to 3 from a prepared base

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
    std::unique_ptr<Far::TopologyRefiner> base = osdBaseRefiner(mesh);
    for (auto _ : state) {
        OsdResult result = osdBuild(mesh, std::move(base));
        benchmark::DoNotOptimize(result.positions.data());
        state.PauseTiming();
        base = std::move(result.refiner);
        base->Unrefine();
        result = OsdResult();
        state.ResumeTiming();
    }
}

// --- the same with the base topology made inside the timing

void BM_ZarnBuildWithBase(benchmark::State& state)
{
    const int n = int(state.range(0));
    if (!checked(n)) {
        state.SkipWithError("Zarn and OpenSubdiv level-3 positions differ");
        return;
    }
    const QuadMesh& mesh = meshOfSize(n);
    for (auto _ : state) {
        ShapePtr shape = makeShape(mesh);
        buildZarnLevels(*shape);
        state.PauseTiming();
        shape.reset();
        state.ResumeTiming();
    }
}

void BM_OsdBuildWithBase(benchmark::State& state)
{
    const int n = int(state.range(0));
    if (!checked(n)) {
        state.SkipWithError("Zarn and OpenSubdiv level-3 positions differ");
        return;
    }
    const QuadMesh& mesh = meshOfSize(n);
    for (auto _ : state) {
        OsdResult result = osdBuild(mesh);
        benchmark::DoNotOptimize(result.positions.data());
        state.PauseTiming();
        result = OsdResult();
        state.ResumeTiming();
    }
}

// --- re-evaluation of every level position after the base moved, written
// back into the level vertices

// Re-evaluations after moving the base, with every seventh vertex of each
// level displaced when sculpted.
void zarnReevaluate(benchmark::State& state, bool sculpted)
{
    const int n = int(state.range(0));
    ShapePtr shape = makeShape(meshOfSize(n));
    buildZarnLevels(*shape);
    for (int L = 1; sculpted && L <= kLevels; ++L) {
        InnerShape* mesh = shape->subdivision.levelMesh(L);
        for (int i = 0; i < mesh->vertices.count; i += 7)
            mesh->vertices.data[i]->setDisplacement(Point3D(0.0f, 0.01f, 0.0f));
    }
    float scale = 1.0f;
    for (auto _ : state) {
        state.PauseTiming();
        scale = scale > 1.05f ? 1.0f : scale + 0.01f;
        for (int i = 0; i < shape->vertices.count; ++i)
            shape->vertices.data[i]->y *= scale;
        state.ResumeTiming();
        if (shape->subdivision.evaluateLevels(kLevels) != kLevels) {
            state.SkipWithError("a level has no stencil table");
            return;
        }
    }
}

void BM_ZarnReevaluate(benchmark::State& state) { zarnReevaluate(state, false); }
void BM_ZarnReevaluateSculpted(benchmark::State& state) { zarnReevaluate(state, true); }

// The first evaluation after a build of a fresh shape, timed alone (the
// build paused): what a drag's first step costs on freshly built levels.
void BM_ZarnFirstEvaluate(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ShapePtr shape = makeShape(meshOfSize(n));
        buildZarnLevels(*shape);
        for (int i = 0; i < shape->vertices.count; ++i)
            shape->vertices.data[i]->y *= 1.01f;
        state.ResumeTiming();
        const int placed = shape->subdivision.evaluateLevels(kLevels);
        state.PauseTiming();
        shape.reset();
        state.ResumeTiming();
        if (placed != kLevels) {
            state.SkipWithError("a level has no stencil table");
            return;
        }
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

// --- resident memory per level-3 face, each side alone in a fresh process

constexpr const char* kMemoryPipe = "ZARN_BENCH_MEMORY_PIPE";

// In the fresh process: the growth of the resident set while one side builds
// levels 1 to 3 on a prepared base, per level-3 face, written to the pipe.
void BM_MemoryAlone(benchmark::State& state)
{
    const bool zarn = state.range(0) == 0;
    const QuadMesh& mesh = meshOfSize(int(state.range(1)));
    double perFace = 0.0;
    for (auto _ : state) {
        if (zarn) {
            ShapePtr shape = makeShape(mesh);
            const long before = residentBytes();
            buildZarnLevels(*shape);
            perFace = double(residentBytes() - before) / shape->subdivision.levelMesh(kLevels)->faces.count;
        } else {
            std::unique_ptr<Far::TopologyRefiner> base = osdBaseRefiner(mesh);
            const long before = residentBytes();
            OsdResult result = osdBuild(mesh, std::move(base));
            perFace = double(residentBytes() - before) / result.refiner->GetLevel(kLevels).GetNumFaces();
        }
    }
    const std::string line = std::to_string(perFace) + "\n";
    const int fd = std::atoi(std::getenv(kMemoryPipe));
    if (write(fd, line.data(), line.size()) != ssize_t(line.size()))
        state.SkipWithError("cannot report to the parent");
}

// Runs BM_MemoryAlone for one side and size in a new process of this program
// and returns its figure (negative on failure).
double memoryInFreshProcess(int side, int n)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1.0;
    std::string filter = "--benchmark_filter=^BM_MemoryAlone/" + std::to_string(side) + "/" + std::to_string(n) + "/";
    std::string out = "--benchmark_out=/dev/null";
    std::string env = std::string(kMemoryPipe) + "=" + std::to_string(fds[1]);
    char program[] = "/proc/self/exe";
    char* argv[] = {program, &filter[0], &out[0], nullptr};
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        envp.push_back(*e);
    envp.push_back(&env[0]);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string text;
    char buffer[64];
    ssize_t got = 0;
    while (spawned == 0 && (got = read(fds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(got));
    close(fds[0]);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        text.empty())
        return -1.0;
    return std::atof(text.c_str());
}

// Arguments: side (0 Zarn, 1 OpenSubdiv), base grid size.
void BM_Memory(benchmark::State& state)
{
    double perFace = -1.0;
    for (auto _ : state)
        perFace = memoryInFreshProcess(int(state.range(0)), int(state.range(1)));
    if (perFace < 0.0)
        state.SkipWithError("the measuring process failed");
    state.counters["rssBytesPerL3Face"] = perFace;
}

// Where the resident memory of Zarn's levels goes: the bytes each kind of
// storage of levels 1 to 3 takes, per level-3 face, counted from the element
// sizes and the lists' capacities (allocator overhead left out). Their sum
// comes to about 95 % of the resident figure of BM_Memory.
void BM_ZarnLevelBytes(benchmark::State& state)
{
    ShapePtr shape = makeShape(meshOfSize(int(state.range(0))));
    for (auto _ : state)
        buildZarnLevels(*shape);
    enum Kind { Vertices, Stencils, Faces, Corners, Edges, EdgeFaceLists, ElementLists, Maps, Tables, KindCount };
    static const char* const names[KindCount] = {"vertices",     "vertexStencils", "faces",
                                                 "faceCorners",  "edges",          "edgeFaceLists",
                                                 "elementLists", "levelMaps",      "stencilTables"};
    double bytes[KindCount] = {};
    for (int L = 1; L <= kLevels; ++L) {
        const SubdivisionLevel* record = shape->subdivision.levels.data[L];
        const InnerShape* mesh = record->mesh;
        for (int i = 0; i < mesh->vertices.count; ++i) {
            const Vertex* v = mesh->vertices.data[i];
            bytes[Vertices] += sizeof(Vertex);
            bytes[Stencils] += v->stencil.capacity * sizeof(StencilEntry);
        }
        for (int i = 0; i < mesh->faces.count; ++i) {
            bytes[Faces] += sizeof(Face);
            bytes[Corners] += mesh->faces.data[i]->corners.capacity * sizeof(FaceCorner);
        }
        for (int i = 0; i < mesh->edges.count; ++i) {
            bytes[Edges] += sizeof(Edge);
            bytes[EdgeFaceLists] += mesh->edges.data[i]->faces.capacity * sizeof(Face*);
        }
        bytes[ElementLists] +=
            sizeof(void*) * double(mesh->vertices.capacity + mesh->faces.capacity + mesh->edges.capacity);
        bytes[Maps] += record->faceMap.capacity * sizeof(FaceMapEntry) +
                       record->edgeMap.capacity * sizeof(EdgeMapEntry) +
                       record->vertexMap.capacity * sizeof(VertexMapEntry);
        const LevelStencilTable& table = record->stencilTable;
        bytes[Tables] +=
            sizeof(int32_t) * double(table.offsets.capacity() + table.sources.capacity() + table.lateRows.capacity()) +
            sizeof(float) * double(table.weights.capacity());
    }
    const double faces = shape->subdivision.levelMesh(kLevels)->faces.count;
    double total = 0.0;
    for (int k = 0; k < KindCount; ++k) {
        state.counters[names[k]] = bytes[k] / faces;
        total += bytes[k];
    }
    state.counters["total"] = total / faces;
}

// 6 x 41^2 = 10086 and 6 x 129^2 = 99846 base quads. Each pair of peers runs
// alternating, in three rounds.
constexpr int kSizes[] = {41, 129};
constexpr int kRounds = 3;

template <class Fn>
void registerPair(const char* zarnName, Fn zarn, const char* osdName, Fn osd)
{
    for (int round = 0; round < kRounds; ++round)
        for (int n : kSizes) {
            benchmark::RegisterBenchmark(zarnName, zarn)->Arg(n)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(osdName, osd)->Arg(n)->Unit(benchmark::kMillisecond);
        }
}

const bool registered = [] {
    if (std::getenv(kMemoryPipe)) {
        benchmark::RegisterBenchmark("BM_MemoryAlone", BM_MemoryAlone)->ArgsProduct({{0, 1}, {41, 129}})->Iterations(1);
        return true;
    }
    for (int n : kSizes)
        for (int side = 0; side < 2; ++side)
            benchmark::RegisterBenchmark("BM_Memory", BM_Memory)
                ->Args({side, n})
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ZarnLevelBytes", BM_ZarnLevelBytes)
        ->Arg(kSizes[0])
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    using Fn = void (*)(benchmark::State&);
    registerPair<Fn>("BM_ZarnBuild", BM_ZarnBuild, "BM_OsdBuild", BM_OsdBuild);
    registerPair<Fn>("BM_ZarnBuildWithBase", BM_ZarnBuildWithBase, "BM_OsdBuildWithBase", BM_OsdBuildWithBase);
    registerPair<Fn>("BM_ZarnReevaluate", BM_ZarnReevaluate, "BM_OsdReevaluate", BM_OsdReevaluate);
    registerPair<Fn>("BM_ZarnFirstEvaluate", BM_ZarnFirstEvaluate, "BM_ZarnReevaluate", BM_ZarnReevaluate);
    registerPair<Fn>("BM_ZarnReevaluateSculpted", BM_ZarnReevaluateSculpted, "BM_ZarnReevaluate", BM_ZarnReevaluate);
    return true;
}();

} // namespace
