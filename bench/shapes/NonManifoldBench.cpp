// Zarn's levels 1 to 3 against OpenSubdiv's (uniform refinement, primvar
// interpolation of the positions, boundary edges sharp as Zarn has them) on
// meshes with non-manifold places: three of OpenSubdiv's regression shapes
// and a cube with a fin. Each level vertex of Zarn is paired with OpenSubdiv's
// child of the same face, edge or vertex; the largest distance of a pair, in
// parts of the base's bounding-box diagonal, is printed per level and must
// stay below 1e-5. Then the Zarn build of the three levels is timed.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/far/topologyRefinerFactory.h>

#include "bench/shapes/OsdPosition.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "shapes/Shape.h"
#include "tests/support/shapes/NonManifoldShapes.h"

namespace {

using namespace OpenSubdiv;
using zarn::test::IndexedMesh;
using zarn::test::ShapePtr;

constexpr int kLevels = 3;
constexpr double kAgreement = 1e-5;

using Position = zarn::bench::OsdPosition;

struct OsdLevels {
    std::unique_ptr<Far::TopologyRefiner> refiner;
    std::vector<std::vector<Position>> positions; // per level, base first
};

OsdLevels osdLevels(const IndexedMesh& mesh)
{
    std::vector<int> perFace;
    std::vector<int> corners;
    for (const std::vector<int>& f : mesh.faces) {
        perFace.push_back(int(f.size()));
        corners.insert(corners.end(), f.begin(), f.end());
    }
    Far::TopologyDescriptor desc;
    desc.numVertices = int(mesh.positions.size());
    desc.numFaces = int(mesh.faces.size());
    desc.numVertsPerFace = perFace.data();
    desc.vertIndicesPerFace = corners.data();
    Sdc::Options sdc;
    sdc.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
    using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
    OsdLevels out;
    out.refiner.reset(Factory::Create(desc, Factory::Options(Sdc::SCHEME_CATMARK, sdc)));
    Far::TopologyRefiner::UniformOptions uniform(kLevels);
    uniform.fullTopologyInLastLevel = true;
    out.refiner->RefineUniform(uniform);
    out.positions.resize(kLevels + 1);
    for (const Point3D& p : mesh.positions)
        out.positions[0].push_back(Position{{p.x, p.y, p.z}});
    Far::PrimvarRefiner primvar(*out.refiner);
    for (int L = 1; L <= kLevels; ++L) {
        out.positions[L].resize(size_t(out.refiner->GetLevel(L).GetNumVertices()));
        const Position* src = out.positions[size_t(L - 1)].data();
        Position* dst = out.positions[size_t(L)].data();
        primvar.Interpolate(L, src, dst);
    }
    return out;
}

// OpenSubdiv's face at level L with the same corners as the Zarn face whose
// corners map to `mapped`, or -1.
Far::Index matchingFace(const Far::TopologyLevel& level, std::vector<Far::Index> mapped)
{
    std::sort(mapped.begin(), mapped.end());
    const Far::ConstIndexArray candidates = level.GetVertexFaces(mapped[0]);
    for (int i = 0; i < candidates.size(); ++i) {
        const Far::ConstIndexArray corners = level.GetFaceVertices(candidates[i]);
        std::vector<Far::Index> sorted(corners.begin(), corners.end());
        std::sort(sorted.begin(), sorted.end());
        if (sorted == mapped)
            return candidates[i];
    }
    return -1;
}

// Per level, the largest distance between a Zarn level vertex and its
// OpenSubdiv counterpart; a negative value when the two do not pair up.
// Zarn's full build orders the vertices of level L + 1 as the points of
// level L's faces, then of its edges, then of its vertices.
std::vector<double> largestDifferences(Shape& shape, const OsdLevels& osd)
{
    std::vector<double> out;
    std::vector<Far::Index> map(size_t(shape.vertices.count));
    for (int i = 0; i < shape.vertices.count; ++i)
        map[size_t(i)] = i;
    for (int L = 0; L < kLevels; ++L) {
        const InnerShape* mesh = shape.subdivision.levelMesh(L);
        const InnerShape* next = shape.subdivision.levelMesh(L + 1);
        const Far::TopologyLevel& level = osd.refiner->GetLevel(L);
        std::vector<Far::Index> nextMap;
        for (int i = 0; i < mesh->faces.count; ++i) {
            const Face* f = mesh->faces.data[i];
            std::vector<Far::Index> mapped;
            for (int c = 0; c < f->corners.count; ++c)
                mapped.push_back(map[size_t(f->corners.data[c].vertex->index)]);
            const Far::Index face = L == 0 ? i : matchingFace(level, mapped);
            nextMap.push_back(face < 0 ? -1 : level.GetFaceChildVertex(face));
        }
        for (int k = 0; k < mesh->edges.count; ++k) {
            const Edge* e = mesh->edges.data[k];
            const Far::Index edge = level.FindEdge(map[size_t(e->start->index)], map[size_t(e->end->index)]);
            nextMap.push_back(edge < 0 ? -1 : level.GetEdgeChildVertex(edge));
        }
        for (int v = 0; v < mesh->vertices.count; ++v)
            nextMap.push_back(level.GetVertexChildVertex(map[size_t(v)]));
        if (int(nextMap.size()) != next->vertices.count || std::count(nextMap.begin(), nextMap.end(), -1) != 0)
            return {-1.0};
        double largest = 0.0;
        for (int i = 0; i < next->vertices.count; ++i) {
            const Vertex* v = next->vertices.data[i];
            const float* p = osd.positions[size_t(L + 1)][size_t(nextMap[size_t(i)])].p;
            largest =
                std::max(largest, std::sqrt(double(v->x - p[0]) * (v->x - p[0]) + double(v->y - p[1]) * (v->y - p[1]) +
                                            double(v->z - p[2]) * (v->z - p[2])));
        }
        out.push_back(largest);
        map = nextMap;
    }
    return out;
}

double diagonal(const IndexedMesh& mesh)
{
    Point3D lo = mesh.positions[0];
    Point3D hi = mesh.positions[0];
    for (const Point3D& p : mesh.positions) {
        lo = Point3D(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Point3D(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    return std::sqrt(double(hi.x - lo.x) * (hi.x - lo.x) + double(hi.y - lo.y) * (hi.y - lo.y) +
                     double(hi.z - lo.z) * (hi.z - lo.z));
}

void buildLevels(Shape& shape)
{
    shape.subdivision.clear();
    for (int L = 0; L < kLevels; ++L)
        shape.subdivision.subdivide();
}

// The largest difference over levels 1 to 3 of mesh i, in parts of its
// size (1 when the levels do not pair up); worked out and printed once.
double agreement(int i)
{
    static std::map<int, double> results;
    auto found = results.find(i);
    if (found != results.end())
        return found->second;
    const IndexedMesh mesh = zarn::test::nonManifoldShapes()[size_t(i)];
    ShapePtr shape = zarn::test::buildShape(mesh);
    buildLevels(*shape);
    const std::vector<double> differences = largestDifferences(*shape, osdLevels(mesh));
    const double size = diagonal(mesh);
    double worst = differences.empty() ? 1.0 : 0.0;
    for (size_t L = 0; L < differences.size(); ++L) {
        if (differences[L] < 0.0) {
            std::fprintf(stderr, "%s: the level vertices do not pair up with OpenSubdiv's\n", mesh.name);
            worst = 1.0;
            break;
        }
        std::fprintf(stderr, "%s: level %zu differs from OpenSubdiv's by %.3g of the shape size\n", mesh.name, L + 1,
                     differences[L] / size);
        worst = std::max(worst, differences[L] / size);
    }
    results[i] = worst;
    return worst;
}

// Argument: the position of the mesh in nonManifoldShapes().
void BM_NonManifoldAgainstOsd(benchmark::State& state)
{
    const int i = int(state.range(0));
    const IndexedMesh mesh = zarn::test::nonManifoldShapes()[size_t(i)];
    state.SetLabel(mesh.name);
    const double worst = agreement(i);
    state.counters["largestDifference"] = worst;
    if (worst > kAgreement) {
        state.SkipWithError("Zarn's levels differ from OpenSubdiv's");
        return;
    }
    ShapePtr shape = zarn::test::buildShape(mesh);
    for (auto _ : state) {
        buildLevels(*shape);
        benchmark::DoNotOptimize(shape->subdivision.levelMesh(kLevels)->vertices.data);
    }
}

const bool registered = [] {
    const int count = int(zarn::test::nonManifoldShapes().size());
    for (int i = 0; i < count; ++i)
        benchmark::RegisterBenchmark("BM_NonManifoldAgainstOsd", BM_NonManifoldAgainstOsd)
            ->Arg(i)
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace
