// One value drag step after Local Move on 1000 connected faces of a closed
// quad mesh of ~100k faces shown at level 2 in fast shade mode, beside the
// peer: recomputing the same faces' level positions and normals alone.

#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>

#include "bench/scene/BenchView.h"
#include "bench/shapes/CubeSphere.h"
#include "scene/Scene.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "scene/tools/Manipulators.h"
#include "shapes/TransformSet.h"
#include "tests/support/gl/GLContext.h"
#include "tests/support/scene/FakeApplicationWindow.h"

namespace {

// Times a drag step of the Local Move tool against a bare recompute of the same faces, both on one
// lazily built scene. The first benchmark to run pays for building the mesh, its levels and the
// selection, outside its timed loop. The drag benchmark then starts the tool on that selection,
// feeds it mouse positions and ends it, while the peer calls the shape directly with the same
// faces. Both skip with an error when no GL context could be made.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSide = 129; // 6 x 129^2 = 99846 quads
constexpr int kLevel = 2;

// An offscreen view over a Scene holding the cube-sphere at level 2 with
// 1000 connected faces of its +z side selected and Local Move active.
struct ValueScene {
    // Declared first so that it is destroyed last: the scene and window go while the context still
    // exists.
    zarn::test::GLContext gl{kWidth, kHeight};
    FakeApplicationWindow window;
    std::unique_ptr<Scene> scene;
    Shape* shape = nullptr;
    Viewport* view = nullptr;
    Array<Face*> patch;
    bool ready = false;

    ValueScene()
    {
        if (!gl.isValid())
            return;
        scene.reset(new Scene(&window));
        scene->startUp();
        SceneDisplayManager& display = *scene->displayManager;
        view = zarn::bench::showOneViewport(display, kWidth, kHeight);
        shape = zarn::bench::buildCubeSphere(kSide);
        scene->objectManager->addShape(shape);
        for (int i = 0; i < kLevel; ++i)
            shape->subdivide();
        shape->setShadeMode(ShadeMode::Fast);
        zarn::bench::aimCamera(display, *view, Point3D(0.0f, 0.0f, 6.0f), Point3D(0.0f, 0.0f, 0.0f));
        Array<Geometry*> faces;
        // Takes 8 runs of 125 faces, a full side row of 129 apart: run 0 is faces 0 to 124, run 1
        // starts at 129, and the last face is 7 * 129 + 124 = 1027. The two arrays hold the same
        // faces, typed for the two calls that need them.
        for (int c = 0; c < 8; ++c)
            for (int a = 0; a < 125; ++a) {
                patch.append(shape->faces[c * kSide + a]);
                faces.append(shape->faces[c * kSide + a]);
            }
        SceneSelectionManager& selection = *scene->selectionManager;
        selection.setSelectionMode(SelectionMode::Face);
        selection.setSelection(faces);
        ready = true;
    }
    ~ValueScene()
    {
        // Without a valid context the scene was never made. The list is passed as a copy, so
        // removal does not walk the manager's own list.
        if (scene)
            scene->objectManager->removeShapes(Array<Shape*>(scene->objectManager->allShapes), true);
    }
};

ValueScene& valueScene()
{
    static ValueScene scene;
    return scene;
}

void BM_LocalMoveDragStepThousandFaces(benchmark::State& state)
{
    ValueScene& s = valueScene();
    if (!s.ready) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    SceneToolManager& tools = *s.scene->toolManager;
    auto& manipulator = *static_cast<NormalMoveManipulator*>(tools.normalMoveManipulator);
    if (!tools.startAlone(&manipulator)) {
        state.SkipWithError("Local Move did not start");
        return;
    }
    const Point3D pivot = s.view->project(*tools.transformSet->pivot);
    const int x = int(pivot.x), y = int(pivot.y);
    // The first drag event, at the pivot's own pixel, stays out of the timing.
    manipulator.mouseDrag(x, y, s.view);
    int step = 0;
    // Alternates between x + 10 and x + 5, so successive events differ and the offset stays
    // bounded however many iterations run.
    for (auto _ : state)
        manipulator.mouseDrag(x + 5 + (++step % 2) * 5, y, s.view);
    state.counters["moved vertices"] = tools.transformSet->vertices.count;
    // The library may call this function several times to settle the iteration count, so each call
    // that started the tool also ends it.
    tools.endTools();
}

void BM_PeerRecomputeLocalMoveFaces(benchmark::State& state)
{
    ValueScene& s = valueScene();
    if (!s.ready) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    for (auto _ : state)
        s.shape->recomputeForFaces(s.patch, true, true, -1);
}

} // namespace

BENCHMARK(BM_LocalMoveDragStepThousandFaces)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PeerRecomputeLocalMoveFaces)->Unit(benchmark::kMillisecond)->MinTime(1.0);
