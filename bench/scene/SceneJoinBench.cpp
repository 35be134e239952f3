// A read scene of n empty shapes joining the live scene (SceneContents::joinInto,
// as Open and Load Into Scene hand it over), and clearScene taking them out
// again, for n from 10k to 200k: both grow linearly with n.

#include <memory>

#include <benchmark/benchmark.h>

#include "core/ObjectPool.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/objects/SceneObjectManager.h"
#include "shapes/Shape.h"
#include "tests/support/scene/FakeApplicationWindow.h"

namespace {

struct JoinScene {
    FakeApplicationWindow window;
    std::unique_ptr<Scene> scene{new Scene(&window)};

    JoinScene()
    {
        scene->applicationManager->buildOptionTable();
        scene->startUp();
    }
};

JoinScene& joinScene()
{
    static JoinScene scene;
    return scene;
}

void fillWithEmptyShapes(SceneContents& contents, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        contents.shapes.append(new (ObjectPool<Shape>::allocate()) Shape());
}

void BM_JoinEmptyShapes(benchmark::State& state)
{
    Scene& scene = *joinScene().scene;
    for (auto _ : state) {
        state.PauseTiming();
        SceneContents contents;
        fillWithEmptyShapes(contents, state.range(0));
        state.ResumeTiming();
        contents.joinInto(scene);
        state.PauseTiming();
        if (scene.objectManager->allShapes.count != state.range(0))
            state.SkipWithError("the shapes did not all join");
        scene.objectManager->clearScene();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void BM_ClearScene(benchmark::State& state)
{
    Scene& scene = *joinScene().scene;
    for (auto _ : state) {
        state.PauseTiming();
        {
            SceneContents contents;
            fillWithEmptyShapes(contents, state.range(0));
            contents.joinInto(scene);
        }
        state.ResumeTiming();
        scene.objectManager->clearScene();
    }
    if (scene.objectManager->allShapes.count != 0)
        state.SkipWithError("shapes were left");
    state.SetComplexityN(state.range(0));
}

// 10k to 200k shapes, the fit of a line through the times.
void shapeCounts(benchmark::internal::Benchmark* bench)
{
    for (const int n : {10000, 20000, 50000, 100000, 200000})
        bench->Arg(n);
    bench->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

} // namespace

BENCHMARK(BM_JoinEmptyShapes)->Apply(shapeCounts);
BENCHMARK(BM_ClearScene)->Apply(shapeCounts);
