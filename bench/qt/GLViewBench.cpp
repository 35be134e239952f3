// The 3D view's frame on a closed quad mesh of 15606 faces shown at level 3
// (998784 faces) in fast shade mode, one viewport of 800 x 600: the paint
// pass, one orbit drag step through the view's mouse handler with its
// repaint, and beside them a bare glDrawElements of the same triangles with
// the same lights and camera in the same frame buffer. Run under the test
// display (Xvfb, llvmpipe); on a busy machine LP_NUM_THREADS=0 keeps the
// rasterising on the timed thread, so the CPU column compares the three.

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QtGui/qopengl.h>

#include "InterfaceQt/QTZ_ApplicationWindow.h"
#include "InterfaceQt/QTZ_GLWidget.h"
#include "bench/qt/BenchWindow.h"
#include "bench/scene/BenchView.h"
#include "core/ObjectPool.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Box.h"
#include "shapes/Light.h"
#include "tests/support/scene/FakeApplicationWindow.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSections = 51; // 6 x 51 x 51 = 15606 faces
constexpr int kLevels = 3;

// The view with its paint pass callable for timing.
class TimedView : public QTZ_GLWidget
{
public:
    using QTZ_GLWidget::QTZ_GLWidget;

    void frame()
    {
        makeCurrent();
        paintGL();
        glFinish();
    }
    void mouse(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(x, y), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(this, &event);
    }
};

struct ViewScene {
    FakeApplicationWindow fake;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<QTZ_ApplicationWindow> window;
    TimedView* view = nullptr;
    Shape* shape = nullptr;
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<GLuint> triangles;
    bool ready = false;

    ViewScene()
    {
        zarn::bench::ensureWidgetApplication();
        scene.reset(new Scene(&fake));
        window = zarn::bench::mainWindowOn(*scene);
        view = new TimedView(window.get());
        if (!zarn::bench::showWithView(*window, view, kWidth, kHeight))
            return;

        SceneDisplayManager& display = *scene->displayManager;
        Viewport* viewport = zarn::bench::showOneViewport(display, kWidth, kHeight);

        shape = new (ObjectPool<Shape>::allocate()) Box(kSections, kSections, kSections, 2.0f, 2.0f, 2.0f);
        scene->objectManager->addShape(shape);
        for (int i = 0; i < kLevels; ++i)
            shape->subdivide();
        shape->setShadeMode(ShadeMode::Fast);
        shape->rebuildFastDrawArrays();
        if (!shape->fastArraysCurrent())
            return;

        zarn::bench::aimCamera(display, *viewport, Point3D(2.6f, 2.2f, 4.0f), Point3D(0.0f, 0.0f, 0.0f));

        // the displayed quads as triangles, from the same arrays
        const Array<float>& p = shape->fastPositions;
        const Array<float>& n = shape->fastNormals;
        positions.assign(p.data, p.data + p.count);
        normals.assign(n.data, n.data + n.count);
        const Array<int32_t>& quads = shape->fastQuadIndices;
        for (int32_t q = 0; q + 3 < quads.count; q += 4) {
            const GLuint a = GLuint(quads[q]), b = GLuint(quads[q + 1]), c = GLuint(quads[q + 2]),
                         d = GLuint(quads[q + 3]);
            triangles.insert(triangles.end(), {a, b, c, a, c, d});
        }
        // the driver's first frames compile its pipelines
        for (int i = 0; i < 2; ++i) {
            bareFrame();
            view->frame();
        }
        ready = true;
    }

    // Clear, the default lights, the camera, one glDrawElements.
    void bareFrame()
    {
        view->makeCurrent();
        SceneDisplayManager& display = *scene->displayManager;
        Viewport* viewport = display.currentLayout->activeViewport;
        glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_LIGHTING);
        glEnable(GL_DEPTH_TEST);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        for (int32_t i = 0; i < display.lights.count && i < 8; ++i) {
            Light* light = display.lights[i];
            light->glLight = int32_t(GL_LIGHT0 + i);
            glEnable(GLenum(GL_LIGHT0 + i));
            light->applyToGL();
            light->updateDirection();
        }
        glViewport(viewport->x, viewport->y, viewport->width, viewport->height);
        viewport->camera->applyProjection(viewport->width, viewport->height);
        glShadeModel(GL_SMOOTH);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, positions.data());
        glNormalPointer(GL_FLOAT, 0, normals.data());
        glDrawElements(GL_TRIANGLES, GLsizei(triangles.size()), GL_UNSIGNED_INT, triangles.data());
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
        glFinish();
    }
};

ViewScene& viewScene()
{
    static ViewScene* made = new ViewScene();
    return *made;
}

void BM_BareDrawElements(benchmark::State& state)
{
    ViewScene& s = viewScene();
    if (!s.ready) {
        state.SkipWithError("no exposed OpenGL view or no fast arrays");
        return;
    }
    for (auto _ : state)
        s.bareFrame();
    state.counters["triangles"] = double(s.triangles.size() / 3);
}
BENCHMARK(BM_BareDrawElements)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_PaintPass(benchmark::State& state)
{
    ViewScene& s = viewScene();
    if (!s.ready) {
        state.SkipWithError("no exposed OpenGL view or no fast arrays");
        return;
    }
    for (auto _ : state)
        s.view->frame();
    state.counters["faces"] = double(s.shape->currentLevelMesh()->faces.count);
}
BENCHMARK(BM_PaintPass)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Left and middle pressed (the orbit chord) once; each step is one move
// event through the view's handler and the repaint that follows.
void BM_OrbitDragStep(benchmark::State& state)
{
    ViewScene& s = viewScene();
    if (!s.ready) {
        state.SkipWithError("no exposed OpenGL view or no fast arrays");
        return;
    }
    const Qt::MouseButtons chord = Qt::LeftButton | Qt::MiddleButton;
    s.view->mouse(QEvent::MouseButtonPress, 400, 300, Qt::LeftButton, Qt::LeftButton);
    s.view->mouse(QEvent::MouseButtonPress, 400, 300, Qt::MiddleButton, chord);
    if (s.scene->displayManager->navigationState != NavigationState::Orbit) {
        state.SkipWithError("the chord did not start an orbit");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        const int x = 400 + (step % 2 == 0 ? 3 : -3);
        ++step;
        s.view->mouse(QEvent::MouseMove, x, 300, Qt::NoButton, chord);
        s.view->frame();
    }
    s.view->mouse(QEvent::MouseButtonRelease, 400, 300, Qt::MiddleButton, Qt::LeftButton);
    s.view->mouse(QEvent::MouseButtonRelease, 400, 300, Qt::LeftButton, Qt::NoButton);
    if (s.scene->displayManager->navigationState != NavigationState::Idle)
        state.SkipWithError("the chord did not end the orbit");
}
BENCHMARK(BM_OrbitDragStep)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
