// The topology brush's build on 40 strokes crossing 40 others, 400 points
// each, beside the plain search that tests every segment of every stroke
// against every segment of every other stroke. Before timing, the build
// must give exactly the 1600 junctions the plain search finds.

#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Vertex.h"
#include "scene/options/OptionVariables.h"
#include "scene/tools/TopologyBrush.h"
#include "shapes/Shape.h"

namespace {

constexpr int kStrokes = 40; // in each direction
constexpr int kPoints = 400;
constexpr float kTolerance = 0.01f;

// Horizontal strokes at y = i + 0.5, vertical ones at x = i + 0.5, over
// [0, 40] with a small wave so that no crossing falls on a drawn point.
struct Strokes {
    TopologyBrush brush;

    Strokes()
    {
        for (int direction = 0; direction < 2; ++direction)
            for (int i = 0; i < kStrokes; ++i) {
                Array<Vertex*> stroke;
                for (int k = 0; k < kPoints; ++k) {
                    const float along = 40.0f * (float(k) + 0.37f) / float(kPoints);
                    const float across = float(i) + 0.5f + 0.05f * std::sin(along * 0.7f + float(i));
                    const float x = direction == 0 ? along : across;
                    const float y = direction == 0 ? across : along;
                    stroke.append(new (ObjectPool<Vertex>::allocate()) Vertex(x, y, 0.0f));
                }
                brush.strokes.append(stroke);
            }
        toolOptions.topologyMaxFaceSize = 4;
        toolOptions.topologyMergeTolerance = kTolerance;
        toolOptions.topologyAutoTolerance = false;
        toolOptions.topologyOffset = 0.0f;
    }
};

Strokes& strokes()
{
    static Strokes s;
    return s;
}

// The crossings of different strokes: segment pairs that pass within the
// tolerance, those of one stroke pair closer than 3 t counted once (a
// crossing near a drawn point is met by up to four segment pairs).
int everySegmentPair(const Array<Array<Vertex*>>& all)
{
    int found = 0;
    std::vector<Point3D> crossings;
    for (int32_t i = 0; i < all.count; ++i)
        for (int32_t j = i + 1; j < all.count; ++j) {
            crossings.clear();
            for (int32_t a = 0; a + 1 < all[i].count; ++a) {
                Edge ea(all[i][a], all[i][a + 1]);
                for (int32_t b = 0; b + 1 < all[j].count; ++b) {
                    Edge eb(all[j][b], all[j][b + 1]);
                    Point3D p;
                    const float d = ea.distanceToEdge(&eb, nullptr, &p, nullptr);
                    if (d < 0.0f || d > kTolerance)
                        continue;
                    bool known = false;
                    for (const Point3D& q : crossings)
                        known = known || std::hypot(p.x - q.x, p.y - q.y) < 3.0f * kTolerance;
                    if (!known)
                        crossings.push_back(p);
                }
            }
            found += int(crossings.size());
        }
    return found;
}

bool sameJunctions()
{
    static int checked = -1;
    if (checked < 0) {
        Shape* shape = strokes().brush.buildShape();
        const int built = shape->vertices.count;
        shape->release();
        const int plain = everySegmentPair(strokes().brush.strokes);
        std::printf("junctions: build %d, every segment pair %d\n", built, plain);
        checked = built == kStrokes * kStrokes && plain == built ? 1 : 0;
    }
    return checked == 1;
}

void BM_TopologyBuild(benchmark::State& state)
{
    if (!sameJunctions()) {
        state.SkipWithError("the build and the plain search disagree");
        return;
    }
    for (auto _ : state) {
        Shape* shape = strokes().brush.buildShape();
        benchmark::DoNotOptimize(shape->faces.count);
        shape->release();
    }
}
BENCHMARK(BM_TopologyBuild)->Unit(benchmark::kMillisecond);

void BM_EverySegmentPair(benchmark::State& state)
{
    if (!sameJunctions()) {
        state.SkipWithError("the build and the plain search disagree");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(everySegmentPair(strokes().brush.strokes));
}
BENCHMARK(BM_EverySegmentPair)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
