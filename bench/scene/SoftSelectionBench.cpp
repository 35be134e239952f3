// Soft selection on a grid of 250000 quads shown at level 1 (1000000
// faces), in vertex mode, with a block of 2000 selected vertices near the
// middle and a radius of 5 % of the grid's width: the whole selectionChanged
// with "Spherical" and with "Surface" distances. The peers: the all-pairs
// straight-distance loop (every listed vertex against every vertex of the
// shape), checked first to give the same weights, and one full recompute of
// the shape (normals and level positions).

#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/ObjectPool.h"
#include "core/PrefItem.h"
#include "mesh/Vertex.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "shapes/Grid.h"
#include "tests/support/scene/FakeApplicationWindow.h"

namespace {

constexpr int kSections = 500; // 500 x 500 quads over 2 x 2
constexpr float kRadius = 0.1f;

struct SoftScene {
    FakeApplicationWindow window;
    std::unique_ptr<Scene> scene;
    Shape* shape = nullptr;
    Array<Vertex*> selected;

    SoftScene()
    {
        scene.reset(new Scene(&window));
        scene->applicationManager->buildOptionTable();
        scene->startUp();
        shape = new (ObjectPool<Shape>::allocate()) Grid(kSections, 0, kSections, 2.0f, 0.0f, 2.0f);
        scene->objectManager->addShape(shape);
        shape->subdivide();
        SceneSelectionManager& selection = *scene->selectionManager;
        selection.setSelectionMode(SelectionMode::Vertex);
        // a 40 x 50 block around the middle
        const int row = kSections + 1;
        Array<Geometry*> list;
        for (int j = 0; j < 50; ++j)
            for (int i = 0; i < 40; ++i)
                list.append(shape->vertices[(row / 2 - 25 + j) * row + row / 2 - 20 + i]);
        selection.setSelection(list);
        option("Radius")->value.f = kRadius;
        option("Falloff")->value.f = 1.0f;
        selection.softSelectionOn = true;
    }
    ~SoftScene() { scene->objectManager->removeShapes(Array<Shape*>(scene->objectManager->allShapes), true); }

    PrefItem* option(const char* name) { return scene->applicationManager->softSelectionItem(name); }
    SceneSelectionManager& selection() { return *scene->selectionManager; }
};

SoftScene& softScene()
{
    static SoftScene scene;
    return scene;
}

// The all-pairs loop: each vertex's distance to its nearest source.
void allPairsDistances(const Array<Vertex*>& sources, const Shape& shape, std::vector<float>& distance)
{
    distance.assign(size_t(shape.vertices.count), -1.0f);
    for (int32_t p = 0; p < sources.count; ++p) {
        const Point3D& source = *sources[p];
        for (int32_t i = 0; i < shape.vertices.count; ++i) {
            const float d = float(length(*shape.vertices[i] - source));
            if (distance[size_t(i)] < 0.0f || distance[size_t(i)] > d)
                distance[size_t(i)] = d;
        }
    }
}

void BM_SoftSelectionSpherical(benchmark::State& state)
{
    SoftScene& s = softScene();
    s.option("Type")->value.i = 0;
    s.selection().selectionChanged(true);
    // the same weights as the all-pairs loop
    Array<Vertex*> sources;
    for (int32_t i = 0; i < s.selection().vertexList.count; ++i)
        if (s.selection().vertexList[i]->flags & ElementFlags::Selected)
            sources.append(s.selection().vertexList[i]);
    std::vector<float> distance;
    allPairsDistances(sources, *s.shape, distance);
    int32_t differ = 0, weighted = 0;
    for (int32_t i = 0; i < s.shape->vertices.count; ++i) {
        const float d = distance[size_t(i)];
        if (d < kRadius) {
            ++weighted;
            if (s.shape->vertices[i]->weight != s.selection().falloffCurve.valueAt(d / kRadius))
                ++differ;
        }
    }
    if (differ != 0 || weighted != s.selection().vertexList.count) {
        state.SkipWithError("the weights differ from the all-pairs loop");
        return;
    }
    for (auto _ : state)
        s.selection().selectionChanged(true);
    state.counters["softVertices"] = double(weighted - sources.count);
}
BENCHMARK(BM_SoftSelectionSpherical)->Unit(benchmark::kMillisecond);

void BM_AllPairsDistances(benchmark::State& state)
{
    SoftScene& s = softScene();
    Array<Vertex*> sources;
    for (int32_t i = 0; i < s.shape->vertices.count; ++i)
        if (s.shape->vertices[i]->flags & ElementFlags::Selected)
            sources.append(s.shape->vertices[i]);
    std::vector<float> distance;
    for (auto _ : state) {
        allPairsDistances(sources, *s.shape, distance);
        benchmark::DoNotOptimize(distance.data());
    }
}
BENCHMARK(BM_AllPairsDistances)->Unit(benchmark::kMillisecond);

void BM_SoftSelectionSurface(benchmark::State& state)
{
    SoftScene& s = softScene();
    s.option("Type")->value.i = 1;
    for (auto _ : state)
        s.selection().selectionChanged(true);
    state.counters["listed"] = double(s.selection().vertexList.count);
    s.option("Type")->value.i = 0;
}
BENCHMARK(BM_SoftSelectionSurface)->Unit(benchmark::kMillisecond);

// The same selectionChanged with soft selection off: what the pass adds.
void BM_SelectionChangedSoftOff(benchmark::State& state)
{
    SoftScene& s = softScene();
    s.selection().softSelectionOn = false;
    for (auto _ : state)
        s.selection().selectionChanged(true);
    s.selection().softSelectionOn = true;
}
BENCHMARK(BM_SelectionChangedSoftOff)->Unit(benchmark::kMillisecond);

void BM_ShapeRecompute(benchmark::State& state)
{
    SoftScene& s = softScene();
    for (auto _ : state)
        s.shape->recompute(true, true, -1);
}
BENCHMARK(BM_ShapeRecompute)->Unit(benchmark::kMillisecond);

} // namespace
