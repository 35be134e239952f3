// One step of a move-handle drag on a closed quad mesh of ~100k faces shown
// at level 2 in fast shade mode: (a) 1000 connected faces selected, (b) the
// whole object. Beside each, the peer: recomputing the same faces' level
// positions and normals alone (the whole shape for b). ZARN_BENCH_SMOOTH set
// keeps the shape in smooth shade mode instead.

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>

#include <benchmark/benchmark.h>

#include "bench/scene/BenchView.h"
#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/Scene.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "scene/tools/Manipulators.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"
#include "bench/shapes/CubeSphere.h"
#include "tests/support/gl/GLContext.h"
#include "tests/support/scene/FakeApplicationWindow.h"

namespace {

// Drives a translate handle along X and times each pointer move, then times a bare recompute of
// the same faces for comparison. The first benchmark to run builds the one static scene, which the
// four benchmarks share, so its mesh, camera and selection carry over between them. A drag run
// selects its target, presses at the pivot's screen position, times the moves and releases. The
// peer runs go straight to the shape and ignore the selection.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSide = 129; // 6 x 129^2 = 99846 quads
constexpr int kLevel = 2;

// An offscreen view over a Scene holding the cube-sphere at level 2 in fast
// shade mode, the front face of which faces the camera.
struct DragScene {
    // Members are destroyed in reverse order, so the scene goes before the window it points to,
    // and the GL context goes last.
    zarn::test::GLContext gl{kWidth, kHeight};
    FakeApplicationWindow window;
    std::unique_ptr<Scene> scene;
    Shape* shape = nullptr;
    Viewport* view = nullptr;
    Array<Face*> patch; // 1000 connected faces of the +z side
    // Set at the very end of the constructor. While false, scene, shape and view may still be
    // null, so callers test it first.
    bool ready = false;

    DragScene()
    {
        if (!gl.isValid())
            return;
        scene.reset(new Scene(&window));
        scene->startUp();
        SceneDisplayManager& display = *scene->displayManager;
        view = zarn::bench::showOneViewport(display, kWidth, kHeight);
        shape = zarn::bench::buildCubeSphere(kSide);
        scene->objectManager->addShape(shape);
        // Each level splits a quad into four, so two levels show 99846 x 16 = 1597536 faces.
        for (int i = 0; i < kLevel; ++i)
            shape->subdivide();
        // Only the variable's presence counts: setting it to 0 keeps smooth shading too.
        if (!std::getenv("ZARN_BENCH_SMOOTH"))
            shape->setShadeMode(ShadeMode::Fast);
        zarn::bench::aimCamera(display, *view, Point3D(0.0f, 0.0f, 6.0f), Point3D(0.0f, 0.0f, 0.0f));
        // Takes 8 rows of 125 neighbours out of rows of 129. Row c starts at index c * 129, so the
        // picks run from 0 to 7 * 129 + 124 = 1027 and no row wraps into the next.
        for (int c = 0; c < 8; ++c)
            for (int a = 0; a < 125; ++a)
                patch.append(shape->faces[c * kSide + a]);
        ready = true;
    }
    ~DragScene()
    {
        // Without a GL context no scene was made. This body runs before the members are destroyed,
        // so the context still exists while the shapes are removed.
        if (scene)
            scene->objectManager->removeShapes(Array<Shape*>(scene->objectManager->allShapes), true);
    }

    void selectPatch()
    {
        SceneSelectionManager& selection = *scene->selectionManager;
        selection.setSelectionMode(SelectionMode::Face);
        Array<Geometry*> faces;
        for (int i = 0; i < patch.count; ++i)
            faces.append(patch[i]);
        selection.setSelection(faces);
    }
    void selectObject()
    {
        SceneSelectionManager& selection = *scene->selectionManager;
        selection.setSelectionMode(SelectionMode::Object);
        Array<Geometry*> shapes;
        shapes.append(shape);
        selection.setSelection(shapes);
    }
};

DragScene& dragScene()
{
    static DragScene scene;
    return scene;
}

void dragSteps(benchmark::State& state, bool wholeObject)
{
    DragScene& s = dragScene();
    if (!s.ready) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    wholeObject ? s.selectObject() : s.selectPatch();
    auto& move = *static_cast<TranslateManipulator*>(s.scene->toolManager->moveManipulator);
    move.setConstraint(ManipulatorHandle::X);
    // The drag starts where the pivot appears on screen, cut to whole pixels.
    const Point3D pivot = s.view->project(*s.scene->toolManager->transformSet->pivot);
    const int x = int(pivot.x), y = int(pivot.y);
    // The first drag call stays outside the timed loop, so the cost of starting a drag is not
    // measured.
    move.mouseDrag(x, y, s.view);
    int step = 0;
    // The pointer alternates between x + 10 and x + 5, so each step differs from the one before
    // and has real movement to apply.
    for (auto _ : state)
        move.mouseDrag(x + 5 + (++step % 2) * 5, y, s.view);
    move.mouseRelease(x, y, s.view);
    state.counters["moved vertices"] = s.scene->toolManager->transformSet->vertices.count;
}

void peer(benchmark::State& state, bool wholeObject)
{
    DragScene& s = dragScene();
    if (!s.ready) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    // The empty list asks for the whole shape instead of a subset.
    Array<Face*> none;
    for (auto _ : state)
        s.shape->recomputeForFaces(wholeObject ? none : s.patch, true, true, -1);
}

void BM_MoveDragStepThousandFaces(benchmark::State& state) { dragSteps(state, false); }
void BM_PeerRecomputeThousandFaces(benchmark::State& state) { peer(state, false); }
void BM_MoveDragStepWholeObject(benchmark::State& state) { dragSteps(state, true); }
void BM_PeerRecomputeWholeObject(benchmark::State& state) { peer(state, true); }

} // namespace

BENCHMARK(BM_MoveDragStepThousandFaces)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PeerRecomputeThousandFaces)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// A fixed count of 10 keeps the whole-object runs short, where the patch runs repeat until a
// second is filled.
BENCHMARK(BM_MoveDragStepWholeObject)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PeerRecomputeWholeObject)->Unit(benchmark::kMillisecond)->Iterations(10);
