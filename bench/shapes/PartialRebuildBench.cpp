// The level refresh after small edits of a large subdivided shape (about 100k
// quads shown at level 3) against the full rebuild of its levels: the
// refresh should cost in proportion to the edit, not to the shape.

#include <cstdlib>

#include <benchmark/benchmark.h>

#include "bench/shapes/CubeSphere.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "shapes/Shape.h"

namespace {

const int kSide =
    std::getenv("ZARN_BENCH_SIDE") ? std::atoi(std::getenv("ZARN_BENCH_SIDE")) : 129; // 6 x 129^2 = 99846 quads
constexpr int kLevel = 3;

// The cube-sphere shown at level 3.
Shape* buildSubdividedCubeSphere(int n)
{
    Shape* shape = zarn::bench::buildCubeSphere(n);
    for (int L = 0; L < kLevel; ++L)
        shape->subdivision.subdivide();
    return shape;
}

Shape*& sharedShape()
{
    static Shape* shape = nullptr;
    if (!shape)
        shape = buildSubdividedCubeSphere(kSide);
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

// The first evaluation of every level position after a one-face extrude and
// its refresh, against one with nothing changed since the last.
void BM_EvaluateAfterOneFaceExtrude(benchmark::State& state)
{
    Shape* shape = sharedShape();
    unsigned next = 777;
    for (auto _ : state) {
        state.PauseTiming();
        next = next * 1103515245u + 12345u;
        Array<Face*> faces;
        faces.append(shape->faces.data[int((next >> 8) % unsigned(shape->faces.count))]);
        shape->InnerShape::extrudeFacesTogether(faces, nullptr);
        shape->subdivision.updateAfterEdit();
        state.ResumeTiming();
        benchmark::DoNotOptimize(shape->subdivision.evaluateLevels(kLevel));
    }
}

void BM_EvaluateWithNothingChanged(benchmark::State& state)
{
    Shape* shape = sharedShape();
    shape->subdivision.evaluateLevels(kLevel);
    for (auto _ : state)
        benchmark::DoNotOptimize(shape->subdivision.evaluateLevels(kLevel));
}

void BM_FullLevelRebuild(benchmark::State& state)
{
    Shape* shape = sharedShape();
    for (auto _ : state)
        shape->subdivision.rebuildFull();
    state.counters["level faces"] = shape->subdivision.levelMesh(kLevel)->faces.count;
}

} // namespace

BENCHMARK(BM_RefreshAfterOneFaceExtrude)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_EvaluateAfterOneFaceExtrude)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EvaluateWithNothingChanged)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RefreshAfterOneEdgeBevel)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RefreshAfterHundredFaceDelete)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FullLevelRebuild)->Unit(benchmark::kMillisecond)->Iterations(2);
