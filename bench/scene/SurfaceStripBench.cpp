// The surface tool's strips on a closed quad mesh with one face taken out,
// shown at level 2 in fast shade mode: (a) one strip quad built by a press
// on the ~100k-quad mesh, beside its peer, the same bridge done as a command
// would (URChangeGeometry, Shape::bridgeEdges, push); (b) one hover step of
// the strip, through the tool manager, on the ~100k-quad mesh and on a
// ~1k-quad one.

#include <memory>
#include <new>

#include <benchmark/benchmark.h>

#include "bench/scene/BenchView.h"
#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/undo/URChangeGeometry.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "scene/tools/SurfaceTool.h"
#include "shapes/Shape.h"
#include "bench/shapes/CubeSphere.h"
#include "tests/support/gl/GLContext.h"
#include "tests/support/scene/FakeApplicationWindow.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kLevel = 2;

// The cube-sphere of n x n quads a side without the face in the middle of
// its +z side, which faces the camera; the surface tool runs on it in edge
// mode with a strip started on a side of the hole, pulled into the hole.
struct StripScene {
    zarn::test::GLContext gl{kWidth, kHeight};
    FakeApplicationWindow window;
    std::unique_ptr<Scene> scene;
    Shape* shape = nullptr;
    Viewport* view = nullptr;
    SurfaceTool* tool = nullptr;
    Edge* side = nullptr; // a side of the hole
    Point3D holeCentre;
    int x = 0, y = 0; // the pointer over the hole
    bool ready = false;

    explicit StripScene(int n)
    {
        if (!gl.isValid())
            return;
        toolOptions.surfaceSnappingOnStart = false;
        toolOptions.ghostUnselectedOnStart = false;
        scene.reset(new Scene(&window));
        scene->startUp();
        SceneDisplayManager& display = *scene->displayManager;
        view = zarn::bench::showOneViewport(display, kWidth, kHeight);
        shape = zarn::bench::buildCubeSphere(n);
        Face* hole = nullptr;
        for (int32_t i = 0; i < shape->faces.count && !hole; ++i) {
            const Point3D c = shape->faces[i]->centroid();
            if (c.z > 0.9f && c.x * c.x + c.y * c.y < 1.0f / float(n * n))
                hole = shape->faces[i];
        }
        if (!hole)
            return;
        holeCentre = hole->centroid();
        Array<Face*> gone;
        gone.append(hole);
        shape->deleteFaces(gone);
        for (int32_t i = 0; i < shape->edges.count && !side; ++i)
            if (shape->edges[i]->faces.count == 1)
                side = shape->edges[i];
        scene->objectManager->addShape(shape);
        for (int i = 0; i < kLevel; ++i)
            shape->subdivide();
        shape->setShadeMode(ShadeMode::Fast);
        zarn::bench::aimCamera(display, *view, Point3D(0.0f, 0.0f, 6.0f), Point3D(0.0f, 0.0f, 0.0f));
        const Point3D p = view->project(holeCentre);
        x = int(p.x);
        y = int(p.y);

        SceneSelectionManager& selection = *scene->selectionManager;
        selection.setSelectionMode(SelectionMode::Object);
        Array<Geometry*> shapes;
        shapes.append(shape);
        selection.setSelection(shapes);
        tool = static_cast<SurfaceTool*>(scene->toolManager->surfaceTool);
        scene->commandManager->switchToToolActivatingLast(tool);
        selection.setSelectionMode(SelectionMode::Edge);
        ready = side && selection.shapeList.count == 1;
        startStrip();
    }
    ~StripScene()
    {
        if (!scene)
            return;
        scene->toolManager->endTools();
        scene->commandManager->modelUndoStack.clear();
        scene->objectManager->removeShapes(Array<Shape*>(scene->objectManager->allShapes), true);
    }

    void startStrip()
    {
        tool->pressedEdge = side;
        tool->mouseRelease(x, y, view);
    }
    // The last step undone and forgotten, the strip started again.
    void takeBack()
    {
        UndoStack& stack = scene->commandManager->modelUndoStack;
        tool->undo();
        stack.undo();
        for (int32_t i = 0; i < stack.redoList.count; ++i)
            delete stack.redoList[i];
        stack.redoList.clear();
        startStrip();
    }
};

// The scene of n x n quads a side, made when another one was in use. The
// last one is left to the end of the process: the pools it releases into
// may be gone by the time static objects are destroyed.
StripScene& stripScene(int n)
{
    static StripScene* scene = nullptr;
    static int side = 0;
    if (!scene || side != n) {
        delete scene;
        scene = new StripScene(n);
        side = n;
    }
    currentScene = scene->scene ? scene->scene.get() : nullptr;
    return *scene;
}

void BM_StripBuildOnHundredThousandQuads(benchmark::State& state)
{
    StripScene& s = stripScene(129);
    if (!s.ready) {
        state.SkipWithError("no OpenGL context or no hole");
        return;
    }
    for (auto _ : state) {
        s.tool->mouseHover(s.x, s.y, s.view);
        s.tool->mousePress(s.x, s.y, MouseButtonCode::Left, 0, 0, s.view);
        state.PauseTiming();
        s.tool->mouseRelease(s.x, s.y, s.view);
        s.takeBack();
        state.ResumeTiming();
    }
}

void BM_PeerBridgeCommandOnHundredThousandQuads(benchmark::State& state)
{
    StripScene& s = stripScene(129);
    if (!s.ready) {
        state.SkipWithError("no OpenGL context or no hole");
        return;
    }
    s.tool->undo(); // no strip pending
    const Point3D shift = s.holeCentre - (*s.side->start + *s.side->end) * 0.5f;
    for (auto _ : state) {
        auto* record = new URChangeGeometry(s.shape, true);
        Vertex* a = new (ObjectPool<Vertex>::allocate()) Vertex(*s.side->start);
        Vertex* b = new (ObjectPool<Vertex>::allocate()) Vertex(*s.side->end);
        static_cast<Point3D&>(*a) = *a + shift;
        static_cast<Point3D&>(*b) = *b + shift;
        s.shape->vertices.append(b);
        s.shape->vertices.append(a);
        Edge* far = new (ObjectPool<Edge>::allocate()) Edge(b, a);
        s.shape->edges.append(far);
        Array<Edge*> pair;
        pair.append(s.side);
        pair.append(far);
        s.shape->bridgeEdges(pair);
        s.scene->commandManager->pushModelRecord(record);
        state.PauseTiming();
        UndoStack& stack = s.scene->commandManager->modelUndoStack;
        stack.undo();
        for (int32_t i = 0; i < stack.redoList.count; ++i)
            delete stack.redoList[i];
        stack.redoList.clear();
        state.ResumeTiming();
    }
    s.startStrip();
}

void hoverSteps(benchmark::State& state, int n)
{
    StripScene& s = stripScene(n);
    if (!s.ready) {
        state.SkipWithError("no OpenGL context or no hole");
        return;
    }
    SceneToolManager& tools = *s.scene->toolManager;
    int step = 0;
    for (auto _ : state) {
        tools.mouseHover(s.x + (++step % 2) * 4, s.y);
        tools.needsRedraw();
        tools.clearRedraw();
    }
}

void BM_StripHoverStepOnHundredThousandQuads(benchmark::State& state) { hoverSteps(state, 129); }
void BM_StripHoverStepOnThousandQuads(benchmark::State& state) { hoverSteps(state, 13); }

} // namespace

BENCHMARK(BM_StripBuildOnHundredThousandQuads)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PeerBridgeCommandOnHundredThousandQuads)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StripHoverStepOnHundredThousandQuads)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_StripHoverStepOnThousandQuads)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
