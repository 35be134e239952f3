// Faces with holes: choosing the division of a face afresh (a hole in the
// open, where the first choice folds nothing, and a hole close to a side of
// a square of four corners, where flips are tried), and a level-3 shape
// whose hole is nudged (the kept division stays; each recompute checks it)
// or slid across the face and back (each move divides the face afresh and
// builds the levels again).

#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "shapes/Shape.h"
#include "tests/support/shapes/ShapeBuilders.h"

namespace {

using zarn::test::MeshBuilder;
using zarn::test::newShape;
using zarn::test::ShapePtr;

// The square [0, 4]^2 with `perSide` corners on each side and one hole of
// eight corners around (x, y) of radius r.
ShapePtr squareWithHole(int perSide, float x, float y, float r)
{
    ShapePtr shape = newShape();
    MeshBuilder b(*shape);
    std::vector<int> outer;
    for (int k = 0; k < 4 * perSide; ++k) {
        const float t = 4.0f * float(k % perSide) / float(perSide);
        const float p[4][2] = {{t, 0}, {4, t}, {4 - t, 4}, {0, 4 - t}};
        b.vertex(p[k / perSide][0], p[k / perSide][1], 0.0f);
        outer.push_back(k);
    }
    std::vector<int> hole;
    for (int k = 0; k < 8; ++k) {
        const float a = -0.785398f * float(k); // clockwise
        b.vertex(x + r * std::cos(a), y + r * std::sin(a), 0.0f);
        hole.push_back(4 * perSide + k);
    }
    b.face(outer, {hole});
    b.finish();
    return shape;
}

void chooseAfresh(benchmark::State& state, ShapePtr shape)
{
    Face& face = *shape->faces.data[0];
    for (auto _ : state) {
        face.holes.data[0].holes.clear();
        benchmark::DoNotOptimize(HoleCells::keepDivision(face));
    }
}

void BM_ChooseDivisionInTheOpen(benchmark::State& state) { chooseAfresh(state, squareWithHole(16, 1.6f, 2.0f, 0.5f)); }

void BM_ChooseDivisionNearASide(benchmark::State& state) { chooseAfresh(state, squareWithHole(1, 2.1f, 0.32f, 0.12f)); }

void moveHole(benchmark::State& state, float dx)
{
    ShapePtr shape = squareWithHole(8, 0.9f, 2.0f, 0.5f);
    shape->setSubdivisionLevel(3);
    // the kept division, as its flat values
    auto kept = [&shape] {
        std::vector<float> values;
        const Face& record = shape->faces.data[0]->holes.data[0].holes.data[0];
        for (int c = 0; c < record.corners.count; ++c)
            values.push_back(record.corners.data[c].u);
        return values;
    };
    float sign = 1.0f;
    int64_t divided = 0;
    for (auto _ : state) {
        const std::vector<float> before = kept();
        for (int i = shape->vertices.count - 8; i < shape->vertices.count; ++i)
            shape->vertices.data[i]->x += sign * dx;
        shape->recompute(true, true, -1);
        divided += kept() != before ? 1 : 0;
        sign = -sign;
    }
    state.counters["divided"] = benchmark::Counter(double(divided), benchmark::Counter::kAvgIterations);
}

void BM_NudgeTheHole(benchmark::State& state) { moveHole(state, 0.05f); }

void BM_SlideTheHoleAcross(benchmark::State& state) { moveHole(state, 2.2f); }

} // namespace

BENCHMARK(BM_ChooseDivisionInTheOpen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChooseDivisionNearASide)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NudgeTheHole)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SlideTheHoleAcross)->Unit(benchmark::kMicrosecond);
