// The topology brush's picking-buffer refresh at a mouse release, on a
// closed quad mesh of 6144 faces shown at level 2 (98304 faces), beside one
// paint pass of the 3D view showing the same level mesh, in one viewport of
// 800 x 600 under the test display.

#include <memory>
#include <new>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <QtGui/qopengl.h>

#include "InterfaceQt/QTZ_ApplicationWindow.h"
#include "InterfaceQt/QTZ_GLWidget.h"
#include "bench/qt/BenchWindow.h"
#include "bench/scene/BenchView.h"
#include "bench/shapes/CubeSphere.h"
#include "mesh/InnerShape.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/selection/SelectionBuffer.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "scene/tools/TopologyBrush.h"
#include "tests/support/scene/FakeApplicationWindow.h"

namespace {

// Times a tool's mouse release and a full paint on one scene that is built at first use and kept
// for the whole process. Both benchmarks check ready before they touch the view or the shape, then
// work with the widget's GL context current and end each iteration with glFinish, so that both
// times include the drawing the calls have issued.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSides = 32; // 6 x 32 x 32 = 6144 faces
// Each level splits a quad into four: 6144 x 4 x 4 = 98304 faces.
constexpr int kLevels = 2;

class PaintedView : public QTZ_GLWidget
{
public:
    using QTZ_GLWidget::QTZ_GLWidget;

    // Paints straight away instead of waiting for the event loop. paintGL is called directly, so
    // the context has to be made current first.
    void frame()
    {
        makeCurrent();
        paintGL();
        glFinish();
    }
};

struct BrushScene {
    FakeApplicationWindow fake;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<QTZ_ApplicationWindow> window;
    PaintedView* view = nullptr;
    Shape* shape = nullptr;
    bool ready = false;

    BrushScene()
    {
        zarn::bench::ensureWidgetApplication();
        scene.reset(new Scene(&fake));
        window = zarn::bench::mainWindowOn(*scene);
        view = new PaintedView(window.get());
        // Without a shown view the constructor stops here, with shape still null and ready false.
        if (!zarn::bench::showWithView(*window, view, kWidth, kHeight))
            return;

        SceneDisplayManager& display = *scene->displayManager;
        Viewport* viewport = zarn::bench::showOneViewport(display, kWidth, kHeight);

        shape = zarn::bench::buildCubeSphere(kSides);
        scene->objectManager->addShape(shape);
        for (int i = 0; i < kLevels; ++i)
            shape->subdivide();

        // The clip planes are fitted to the scene, so the shape has to be in it by now.
        zarn::bench::aimCamera(display, *viewport, Point3D(2.6f, 2.2f, 4.0f), Point3D(0.0f, 0.0f, 0.0f));
        for (int i = 0; i < 2; ++i)
            view->frame();
        // Read after the two frames; with no selection buffer the benchmarks are skipped.
        ready = display.selectionBuffer != nullptr;
    }
};

BrushScene& brushScene()
{
    static BrushScene* made = new BrushScene();
    return *made;
}

void BM_TopologyReleaseRefresh(benchmark::State& state)
{
    BrushScene& s = brushScene();
    if (!s.ready) {
        state.SkipWithError("no exposed OpenGL view");
        return;
    }
    currentScene = s.scene.get(); // the brush works on the current scene
    Tool& brush = *s.scene->toolManager->topologyBrush;
    for (auto _ : state) {
        s.view->makeCurrent();
        // The release is at 400, 300, the middle of the view, and the camera is aimed at the
        // origin.
        brush.mouseRelease(kWidth / 2, kHeight / 2, nullptr);
        glFinish();
    }
    state.counters["faces"] = double(s.shape->currentLevelMesh()->faces.count);
}
BENCHMARK(BM_TopologyReleaseRefresh)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PaintLevel2(benchmark::State& state)
{
    BrushScene& s = brushScene();
    // shape may be null when ready is false, so this return must come before the counter that
    // reads it.
    if (!s.ready) {
        state.SkipWithError("no exposed OpenGL view");
        return;
    }
    for (auto _ : state)
        s.view->frame();
    state.counters["faces"] = double(s.shape->currentLevelMesh()->faces.count);
}
BENCHMARK(BM_PaintLevel2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
