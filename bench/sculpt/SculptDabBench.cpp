// One dab of a Push stroke on a closed quad mesh of 15606 faces shown at
// level 3 (998784 faces) in the fast shade mode, with a brush reaching about
// 2,000 level faces: the drag step's gather, apply, face and vertex normals
// and fast-array update (no drawing). Beside it, re-evaluating only the
// touched faces and vertices (stencil positions and normals), and the whole
// of level 3.

#include <memory>
#include <new>

#include <benchmark/benchmark.h>

#include "bench/scene/BenchView.h"
#include "core/ObjectPool.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "scene/Scene.h"
#include "scene/SceneDisplayManager.h"
#include "scene/SceneObjectManager.h"
#include "scene/ViewCamera.h"
#include "scene/Viewport.h"
#include "scene/ViewportLayout.h"
#include "sculpt/DisplacementFunction.h"
#include "sculpt/DisplacementTool.h"
#include "shapes/Box.h"
#include "tests/support/gl/GLContext.h"
#include "tests/support/scene/FakeApplicationWindow.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSections = 51; // 6 x 51 x 51 = 15606 faces
constexpr int kLevels = 3;

struct DabScene {
    zarn::test::GLContext gl{kWidth, kHeight};
    FakeApplicationWindow window;
    std::unique_ptr<Scene> scene;
    Shape* shape = nullptr;
    DisplacementTool tool;
    BrushSettings* brush = new BrushSettings();
    Viewport* view = nullptr;
    bool ready = false;

    DabScene()
    {
        if (!gl.isValid())
            return;
        scene.reset(new Scene(&window));
        SceneDisplayManager& display = *scene->displayManager;
        view = zarn::bench::showOneViewport(display, kWidth, kHeight);
        shape = new (ObjectPool<Shape>::allocate()) Box(kSections, kSections, kSections, 2.0f, 2.0f, 2.0f);
        scene->objectManager->addShape(shape);
        for (int i = 0; i < kLevels; ++i)
            shape->subdivide();
        shape->setShadeMode(ShadeMode::Fast);
        shape->rebuildFastDrawArrays();
        shape->currentLevelMesh()->buildVertexFaceLists();

        zarn::bench::aimCamera(display, *view, Point3D(0.0f, 1.0f, 5.0f), Point3D(0.0f, 1.0f, 0.0f));

        // level faces are 2 / 51 / 8 wide: a radius of 0.125 reaches about
        // 2,000 of them
        brush->radiusType = BrushRadiusType::World;
        brush->worldRadius = 0.125f;
        brush->strength = 0.01f;
        tool.setCurrentBrush(brush);
        tool.display = &display;
        tool.sculptShapes.append(shape);
        tool.refreshPickBuffer();
        tool.mousePress(kWidth / 2, kHeight / 2, 0, 0, 0, view);
        ready = tool.stroking && tool.brushVertices.count > 0;
    }
};

DabScene& dabScene()
{
    static DabScene scene;
    return scene;
}

void BM_SculptDab(benchmark::State& state)
{
    DabScene& s = dabScene();
    if (!s.ready) {
        state.SkipWithError("no OpenGL context or no brush footprint");
        return;
    }
    int x = kWidth / 2;
    for (auto _ : state) {
        x = x == kWidth / 2 ? kWidth / 2 + 1 : kWidth / 2;
        s.tool.mouseDrag(x, kHeight / 2, s.view);
    }
    state.counters["faces"] = double(s.tool.changedFaces.count);
    state.counters["vertices"] = double(s.tool.brushVertices.count);
}
BENCHMARK(BM_SculptDab)->Unit(benchmark::kMicrosecond);

// Stencil positions and normals of the faces and vertices one dab reaches.
void BM_TouchedFacesReevaluated(benchmark::State& state)
{
    DabScene& s = dabScene();
    if (!s.ready) {
        state.SkipWithError("no OpenGL context or no brush footprint");
        return;
    }
    const Array<Vertex*>& vertices = s.tool.brushVertices;
    const Array<Face*>& faces = s.tool.changedFaces;
    for (auto _ : state) {
        for (int32_t i = 0; i < vertices.count; ++i) {
            Vertex* v = vertices[i];
            const Point3D d = v->displacement ? Point3D(v->displacement->x, v->displacement->y, v->displacement->z)
                                              : Point3D();
            *static_cast<Point3D*>(v) = v->stencilSum() + d;
        }
        for (int32_t i = 0; i < faces.count; ++i)
            faces[i]->computeNormal();
        for (int32_t i = 0; i < vertices.count; ++i)
            vertices[i]->setNormalFromFaces();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_TouchedFacesReevaluated)->Unit(benchmark::kMicrosecond);

// The same for every face and vertex of level 3.
void BM_WholeLevelReevaluated(benchmark::State& state)
{
    DabScene& s = dabScene();
    if (!s.ready) {
        state.SkipWithError("no OpenGL context or no brush footprint");
        return;
    }
    InnerShape* level = s.shape->currentLevelMesh();
    for (auto _ : state) {
        for (int32_t i = 0; i < level->vertices.count; ++i) {
            Vertex* v = level->vertices[i];
            const Point3D d = v->displacement ? Point3D(v->displacement->x, v->displacement->y, v->displacement->z)
                                              : Point3D();
            *static_cast<Point3D*>(v) = v->stencilSum() + d;
        }
        for (int32_t i = 0; i < level->faces.count; ++i)
            level->faces[i]->computeNormal();
        for (int32_t i = 0; i < level->vertices.count; ++i)
            level->vertices[i]->setNormalFromFaces();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WholeLevelReevaluated)->Unit(benchmark::kMillisecond);

} // namespace
