// The level refresh after small edits of a large subdivided shape (about 100k
// quads shown at level 3) against the full rebuild of its levels: the
// refresh should cost in proportion to the edit, not to the shape.

#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>
#include <new>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "shapes/Shape.h"

namespace {

const int kSide = std::getenv("ZARN_BENCH_SIDE") ? std::atoi(std::getenv("ZARN_BENCH_SIDE")) : 129; // 6 x 129^2 = 99846 quads
constexpr int kLevel = 3;

// A closed quad mesh on the cube [-1, 1]^3 bulged towards the unit sphere.
Shape* buildCubeSphere(int n)
{
    Shape* shape = new (ObjectPool<Shape>::allocate()) Shape();
    std::unordered_map<long long, Vertex*> lattice;
    auto point = [&](int i, int j, int k) {
        const long long key = (static_cast<long long>(i) * (n + 1) + j) * (n + 1) + k;
        auto found = lattice.find(key);
        if (found != lattice.end())
            return found->second;
        float x = 2.0f * i / n - 1.0f, y = 2.0f * j / n - 1.0f, z = 2.0f * k / n - 1.0f;
        const float scale = 0.5f + 0.5f / std::sqrt(x * x + y * y + z * z);
        Vertex* v = shape->addVertex(x * scale, y * scale, z * scale);
        lattice[key] = v;
        return v;
    };
    std::map<std::pair<Vertex*, Vertex*>, Edge*> edges;
    auto edge = [&](Vertex* a, Vertex* b) {
        const std::pair<Vertex*, Vertex*> key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
        auto found = edges.find(key);
        if (found != edges.end())
            return found->second;
        Edge* e = new (ObjectPool<Edge>::allocate()) Edge(a, b);
        shape->edges.append(e);
        edges[key] = e;
        return e;
    };
    const int sides[6][9] = {
        {0, 0, n, 1, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 1, 0, 1, 0, 0}, {n, 0, 0, 0, 1, 0, 0, 0, 1},
        {0, 0, 0, 0, 0, 1, 0, 1, 0}, {0, n, 0, 0, 0, 1, 1, 0, 0}, {0, 0, 0, 1, 0, 0, 0, 0, 1},
    };
    for (const auto& s : sides) {
        auto at = [&](int a, int c) {
            return point(s[0] + a * s[3] + c * s[6], s[1] + a * s[4] + c * s[7], s[2] + a * s[5] + c * s[8]);
        };
        for (int c = 0; c < n; ++c)
            for (int a = 0; a < n; ++a) {
                Vertex* q[4] = {at(a, c), at(a + 1, c), at(a + 1, c + 1), at(a, c + 1)};
                Face* f = new (ObjectPool<Face>::allocate()) Face();
                for (int k = 0; k < 4; ++k) {
                    FaceCorner corner;
                    corner.vertex = q[k];
                    corner.edge = edge(q[k], q[(k + 1) % 4]);
                    f->corners.append(corner);
                    corner.edge->addFace(f);
                }
                shape->faces.append(f);
            }
    }
    shape->numberElements();
    shape->recompute(true, false, -1);
    for (int L = 0; L < kLevel; ++L)
        shape->subdivision.subdivide();
    return shape;
}

Shape*& sharedShape()
{
    static Shape* shape = nullptr;
    if (!shape)
        shape = buildCubeSphere(kSide);
    return shape;
}

enum class Edit { Extrude, Bevel, Delete };

// Runs the base edit alone (no refresh), then times the level refresh.
void refreshAfter(benchmark::State& state, Edit edit)
{
    Shape* shape = sharedShape();
    unsigned next = 12345;
    for (auto _ : state) {
        state.PauseTiming();
        next = next * 1103515245u + 12345u;
        const int at = int((next >> 8) % unsigned(shape->faces.count));
        switch (edit) {
        case Edit::Extrude: {
            Array<Face*> faces;
            faces.append(shape->faces.data[at]);
            shape->InnerShape::extrudeFacesTogether(faces, nullptr);
            break;
        }
        case Edit::Bevel: {
            Array<Edge*> edges;
            Edge* e = shape->faces.data[at]->corners.data[0].edge;
            edges.append(e);
            shape->InnerShape::bevelEdges(edges, nullptr);
            break;
        }
        case Edit::Delete: {
            // a 10 x 10 block of one side's grid
            Array<Face*> faces;
            const int side = at / (kSide * kSide);
            const int row = (at % (kSide * kSide)) / kSide % (kSide - 10);
            const int column = at % kSide % (kSide - 10);
            for (int r = 0; r < 10; ++r)
                for (int c = 0; c < 10; ++c) {
                    const int index = side * kSide * kSide + (row + r) * kSide + column + c;
                    if (index < shape->faces.count)
                        faces.append(shape->faces.data[index]);
                }
            shape->InnerShape::deleteFaces(faces);
            break;
        }
        }
        state.ResumeTiming();
        shape->subdivision.updateAfterEdit();
    }
    state.counters["base faces"] = shape->faces.count;
    state.counters["level faces"] = shape->subdivision.levelMesh(kLevel)->faces.count;
}

void BM_RefreshAfterOneFaceExtrude(benchmark::State& state) { refreshAfter(state, Edit::Extrude); }
void BM_RefreshAfterOneEdgeBevel(benchmark::State& state) { refreshAfter(state, Edit::Bevel); }
void BM_RefreshAfterHundredFaceDelete(benchmark::State& state) { refreshAfter(state, Edit::Delete); }

void BM_FullLevelRebuild(benchmark::State& state)
{
    Shape* shape = sharedShape();
    for (auto _ : state)
        shape->subdivision.rebuildFull();
    state.counters["level faces"] = shape->subdivision.levelMesh(kLevel)->faces.count;
}

} // namespace

BENCHMARK(BM_RefreshAfterOneFaceExtrude)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RefreshAfterOneEdgeBevel)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RefreshAfterHundredFaceDelete)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FullLevelRebuild)->Unit(benchmark::kMillisecond)->Iterations(2);
