// One dab of a Push stroke on a closed quad mesh of 15606 faces shown at
// level 3 (998784 faces) in the fast shade mode, with a brush reaching about
// 2,000 level faces: the drag step's gather, apply, face and vertex normals
// and fast-array update (no drawing). Beside it, re-evaluating only the
// touched faces and vertices (stencil positions and normals), and the whole
// of level 3. The same dab on the cube-sphere of 99846 quads at level 3
// (6.4M faces), against the full rebuild of its levels.

#include <memory>
#include <new>

#include <benchmark/benchmark.h>

#include "bench/scene/BenchView.h"
#include "core/ObjectPool.h"
#include "mesh/Face.h"
#include "mesh/InnerShape.h"
#include "mesh/Vertex.h"
#include "scene/Scene.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "sculpt/DisplacementFunction.h"
#include "sculpt/DisplacementTool.h"
#include "shapes/Box.h"
#include "bench/shapes/CubeSphere.h"
#include "tests/support/gl/GLContext.h"
#include "tests/support/scene/FakeApplicationWindow.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSections = 51; // 6 x 51 x 51 = 15606 faces
constexpr int kLevels = 3;
constexpr int kLargeSide = 129; // 6 x 129 x 129 = 99846 faces

// The box of the first benchmarks, or the large cube-sphere.
enum class DabShape { Box, CubeSphere };

struct DabScene {
    zarn::test::GLContext gl{kWidth, kHeight};
    FakeApplicationWindow window;
    std::unique_ptr<Scene> scene;
    Shape* shape = nullptr;
    DisplacementTool tool;
    BrushSettings* brush = new BrushSettings();
    Viewport* view = nullptr;
    bool ready = false;

    explicit DabScene(DabShape kind)
    {
        if (!gl.isValid())
            return;
        scene.reset(new Scene(&window));
        SceneDisplayManager& display = *scene->displayManager;
        view = zarn::bench::showOneViewport(display, kWidth, kHeight);
        const bool box = kind == DabShape::Box;
        if (box)
            shape = new (ObjectPool<Shape>::allocate()) Box(kSections, kSections, kSections, 2.0f, 2.0f, 2.0f);
        else
            shape = zarn::bench::buildCubeSphere(kLargeSide);
        scene->objectManager->addShape(shape);
        for (int i = 0; i < kLevels; ++i)
            shape->subdivide();
        shape->setShadeMode(ShadeMode::Fast);
        shape->rebuildFastDrawArrays();
        shape->currentLevelMesh()->buildVertexFaceLists();

        const float y = box ? 1.0f : 0.0f;
        zarn::bench::aimCamera(display, *view, Point3D(0.0f, y, 5.0f), Point3D(0.0f, y, 0.0f));

        // level faces are 2 / 51 / 8 wide on the box: a radius of 0.125
        // reaches about 2,000 of them; on the cube-sphere about 2 / 129 / 8,
        // and 0.05 reaches as many
        brush->radiusType = BrushRadiusType::World;
        brush->worldRadius = box ? 0.125f : 0.05f;
        brush->strength = 0.01f;
        tool.setCurrentBrush(brush);
        tool.display = &display;
        tool.sculptShapes.append(shape);
        tool.refreshPickBuffer();
        tool.mousePress(kWidth / 2, kHeight / 2, 0, 0, 0, view);
        ready = tool.stroking && tool.brushVertices.count > 0;
    }
};

// One scene at a time: the large one does not fit beside the other on
// every machine. The last one stays to the end of the process, as a static
// scene would (its tool and context go with the process).
DabScene& dabScene(DabShape kind = DabShape::Box)
{
    static DabScene* current = nullptr;
    static DabShape currentKind = DabShape::Box;
    if (!current || currentKind != kind) {
        delete current;
        current = new DabScene(kind);
        currentKind = kind;
    }
    return *current;
}

void dabSteps(benchmark::State& state, DabShape kind)
{
    DabScene& s = dabScene(kind);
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

void BM_SculptDab(benchmark::State& state) { dabSteps(state, DabShape::Box); }
BENCHMARK(BM_SculptDab)->Unit(benchmark::kMicrosecond);

// Stencil positions and normals of the faces and vertices one dab reaches.
void BM_TouchedFacesReevaluated(benchmark::State& state)
{
    DabScene& s = dabScene();
    if (!s.ready) {
        state.SkipWithError("no OpenGL context or no brush footprint");
        return;
    }
    const InnerShape* level = s.shape->currentLevelMesh();
    const Array<Vertex*>& vertices = s.tool.brushVertices;
    const Array<Face*>& faces = s.tool.changedFaces;
    for (auto _ : state) {
        for (int32_t i = 0; i < vertices.count; ++i) {
            Vertex* v = vertices[i];
            const Point3D d =
                v->displacement ? Point3D(v->displacement->x, v->displacement->y, v->displacement->z) : Point3D();
            *static_cast<Point3D*>(v) = v->stencilSum() + d;
        }
        for (int32_t i = 0; i < faces.count; ++i)
            faces[i]->computeNormal();
        for (int32_t i = 0; i < vertices.count; ++i)
            level->setNormalFromFaces(vertices[i]);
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
            const Point3D d =
                v->displacement ? Point3D(v->displacement->x, v->displacement->y, v->displacement->z) : Point3D();
            *static_cast<Point3D*>(v) = v->stencilSum() + d;
        }
        for (int32_t i = 0; i < level->faces.count; ++i)
            level->faces[i]->computeNormal();
        for (int32_t i = 0; i < level->vertices.count; ++i)
            level->setNormalFromFaces(level->vertices[i]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WholeLevelReevaluated)->Unit(benchmark::kMillisecond);

// The dab on the large cube-sphere, and the full rebuild of its levels that
// the dab is measured against.
void BM_LargeSculptDab(benchmark::State& state) { dabSteps(state, DabShape::CubeSphere); }
BENCHMARK(BM_LargeSculptDab)->Unit(benchmark::kMicrosecond);

void BM_LargeFullLevelRebuild(benchmark::State& state)
{
    // the dab's scene goes first: two such shapes do not fit on every machine
    dabScene(DabShape::Box);
    Shape* shape = zarn::bench::buildCubeSphere(kLargeSide);
    for (int i = 0; i < kLevels; ++i)
        shape->subdivision.subdivide();
    for (auto _ : state)
        shape->subdivision.rebuildFull();
    shape->release();
}
BENCHMARK(BM_LargeFullLevelRebuild)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
