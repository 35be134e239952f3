// Area and lasso selection in face mode on a grid of 250000 quads shown at
// level 1 (1000000 faces): a fully enclosed rectangle and a 200-point lasso,
// each over about half the grid, from the release until the lists and the
// TransformSet are rebuilt. Their visible pick renders the selection buffer
// in vertex mode first; that render, which costs as much as a repaint, is
// timed alone in the same iteration and left out of the reported time
// (counter "render_ms"), and also alone as BM_SelectionBufferRender. The peer
// projects every displayed vertex once with the active viewport's matrices.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <new>

#include <benchmark/benchmark.h>

#include "bench/scene/BenchView.h"
#include "core/ObjectPool.h"
#include "mesh/Vertex.h"
#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Grid.h"
#include "tests/support/gl/GLContext.h"
#include "tests/support/scene/FakeApplicationWindow.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSections = 500; // 500 x 500 quads

struct AreaScene {
    zarn::test::GLContext gl{kWidth, kHeight};
    FakeApplicationWindow window;
    std::unique_ptr<Scene> scene;
    Shape* shape = nullptr;
    Viewport* view = nullptr;
    bool ready = false;

    AreaScene()
    {
        if (!gl.isValid())
            return;
        scene.reset(new Scene(&window));
        SceneDisplayManager& display = *scene->displayManager;
        view = zarn::bench::showOneViewport(display, kWidth, kHeight);
        // the XY plane, facing the camera on +Z
        shape = new (ObjectPool<Shape>::allocate()) Grid(kSections, 0, kSections, 2.0f, 0.0f, 2.0f);
        scene->objectManager->addShape(shape);
        shape->subdivide();
        SceneSelectionManager& selection = *scene->selectionManager;
        selection.mode = SelectionMode::Face;
        selection.shapeList.append(shape);
        zarn::bench::aimCamera(display, *view, Point3D(0.0f, 0.0f, 3.0f), Point3D(0.0f, 0.0f, 0.0f));
        ready = true;
    }
    ~AreaScene()
    {
        if (scene)
            scene->objectManager->removeShapes(Array<Shape*>(scene->objectManager->allShapes), true);
    }

    Point3D at(float x, float y) { return view->project(Point3D(x, y, 0.0f)); }

    // The vertex-mode render an area pick starts with, in seconds.
    double vertexBufferRender()
    {
        SceneSelectionManager& selection = *scene->selectionManager;
        const int32_t kept = selection.mode;
        selection.mode = SelectionMode::Vertex;
        const auto start = std::chrono::steady_clock::now();
        scene->displayManager->update();
        const auto end = std::chrono::steady_clock::now();
        selection.mode = kept;
        return std::chrono::duration<double>(end - start).count();
    }

    // Runs one pick and sets the iteration's time to it without its render.
    template <class Pick>
    void timeWithoutRender(benchmark::State& state, double& renderTotal, Pick pick)
    {
        const double render = vertexBufferRender();
        const auto start = std::chrono::steady_clock::now();
        pick();
        const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        renderTotal += render;
        state.SetIterationTime(std::max(0.0, total - render));
    }
};

AreaScene& areaScene()
{
    static AreaScene scene;
    return scene;
}

void BM_FullyEnclosedRectangleHalf(benchmark::State& state)
{
    AreaScene& s = areaScene();
    if (!s.ready) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    SceneSelectionManager& selection = *s.scene->selectionManager;
    selectionOptions.onlySelectFullyEnclosed = true;
    const Point3D a = s.at(-1.05f, -1.05f), b = s.at(0.0f, 1.05f);
    double render = 0.0;
    for (auto _ : state)
        s.timeWithoutRender(state, render, [&] {
            selection.pressX = int(a.x), selection.pressY = int(a.y);
            selection.releaseX = int(b.x), selection.releaseY = int(b.y);
            selection.selectInArea(2, false);
        });
    selectionOptions.onlySelectFullyEnclosed = false;
    state.counters["selectedFaces"] = double(selection.faceList.count);
    state.counters["render_ms"] = 1000.0 * render / double(state.iterations());
}
BENCHMARK(BM_FullyEnclosedRectangleHalf)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Lasso200PointsHalf(benchmark::State& state)
{
    AreaScene& s = areaScene();
    if (!s.ready) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    SceneSelectionManager& selection = *s.scene->selectionManager;
    Array<int32_t> lasso;
    for (int i = 0; i < 200; ++i) {
        const double t = 2.0 * M_PI * i / 200.0;
        const Point3D p = s.at(float(-0.45 + 0.6 * std::cos(t)), float(1.1 * std::sin(t)));
        lasso.append(int(p.x));
        lasso.append(int(p.y));
    }
    double render = 0.0;
    for (auto _ : state)
        s.timeWithoutRender(state, render, [&] {
            selection.lassoPoints = lasso;
            selection.selectInArea(2, true);
        });
    state.counters["selectedFaces"] = double(selection.faceList.count);
    state.counters["render_ms"] = 1000.0 * render / double(state.iterations());
}
BENCHMARK(BM_Lasso200PointsHalf)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SelectionBufferRender(benchmark::State& state)
{
    AreaScene& s = areaScene();
    if (!s.ready) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    for (auto _ : state)
        s.vertexBufferRender();
}
BENCHMARK(BM_SelectionBufferRender)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ProjectEveryDisplayedVertex(benchmark::State& state)
{
    AreaScene& s = areaScene();
    if (!s.ready) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    InnerShape* mesh = s.shape->currentLevelMesh();
    for (auto _ : state) {
        float sum = 0.0f;
        for (int32_t i = 0; i < mesh->vertices.count; ++i)
            sum += s.view->project(*mesh->vertices[i]).x;
        benchmark::DoNotOptimize(sum);
    }
    state.counters["displayedVertices"] = double(mesh->vertices.count);
}
BENCHMARK(BM_ProjectEveryDisplayedVertex)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
