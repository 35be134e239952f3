// Picking a click through the geometry in face mode on a closed quad mesh of
// 15606 faces shown at level 3 (998784 faces), beside a brute-force ray test
// of the same click against every displayed triangle on one thread. Before
// timing, every base face whose children the ray meets must be in the pick
// result.

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <set>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/scene/BenchView.h"
#include "core/ObjectPool.h"
#include "mesh/Face.h"
#include "scene/Scene.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Box.h"
#include "tests/support/gl/GLContext.h"
#include "tests/support/scene/FakeApplicationWindow.h"

namespace {

// Builds one subdivided box, aims the camera at it and fires a click through the centre pixel, by
// the scene's own pick and by a plain ray test over the displayed faces. The two answer in
// different terms, base faces against level faces, so a map from each level face to its base face
// links them. The pick benchmark first checks its result against the ray test and then times only
// the pick. Both benchmarks share one static scene, built on first use.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSections = 51; // 6 x 51 x 51 = 15606 faces
constexpr int kLevels = 3;

struct Triangle {
    Point3D a, b, c;
};

// The whole scene: an offscreen view, a Scene on a fake window, the mesh
// subdivided to level 3 and selected for face picking, and the click ray.
struct PickScene {
    zarn::test::GLContext gl{kWidth, kHeight};
    FakeApplicationWindow window;
    std::unique_ptr<Scene> scene;
    Shape* shape = nullptr;
    Point3D rayFrom, rayTo;
    std::unordered_map<const Face*, Face*> baseOf; // level face -> base face
    bool ready = false;

    PickScene()
    {
        if (!gl.isValid())
            return;
        scene.reset(new Scene(&window));
        SceneDisplayManager& display = *scene->displayManager;
        Viewport* view = zarn::bench::showOneViewport(display, kWidth, kHeight);

        shape = new (ObjectPool<Shape>::allocate()) Box(kSections, kSections, kSections, 2.0f, 2.0f, 2.0f);
        scene->objectManager->addShape(shape);
        for (int i = 0; i < kLevels; ++i)
            shape->subdivide();
        SceneSelectionManager& selection = *scene->selectionManager;
        // Mode and shape list are written directly, without the selection manager's setters.
        selection.mode = SelectionMode::Face;
        selection.shapeList.append(shape);

        zarn::bench::aimCamera(display, *view, Point3D(1.3f, 2.1f, 4.0f), Point3D(0.05f, 1.03f, 0.02f));
        // The ray joins the centre pixel's points at depth 0 and depth 1. The camera has to be
        // aimed before this, as the points depend on it.
        rayFrom = view->unproject(kWidth / 2, kHeight / 2, 0.0f);
        rayTo = view->unproject(kWidth / 2, kHeight / 2, 1.0f);

        Array<Face*> one;
        Array<Face*> children;
        for (int j = 0; j < shape->faces.count; ++j) {
            // Both arrays are emptied for each base face, so children of an earlier face cannot be
            // mapped to this one. With 4^3 = 64 children each, the map ends with 998784 entries.
            one.count = 0;
            one.append(shape->faces[j]);
            children.count = 0;
            shape->childFacesOnLevel(one, children, kLevels);
            for (int k = 0; k < children.count; ++k)
                baseOf[children[k]] = shape->faces[j];
        }
        ready = true;
    }
    ~PickScene()
    {
        if (scene)
            scene->objectManager->removeShapes(Array<Shape*>(scene->objectManager->allShapes), true);
    }
};

PickScene& pickScene()
{
    static PickScene scene;
    return scene;
}

// Moller-Trumbore, both sides.
bool rayHits(const Point3D& origin, const Point3D& direction, const Point3D& a, const Point3D& b, const Point3D& c)
{
    const Point3D e1 = b - a;
    const Point3D e2 = c - a;
    const Point3D p = cross(direction, e2);
    // Near zero when the ray runs parallel to the triangle or the triangle has no area. Taking the
    // absolute value below lets triangles facing either way count.
    const float det = dot(e1, p);
    if (std::fabs(det) < 1e-12f)
        return false;
    const float inv = 1.0f / det;
    const Point3D t = origin - a;
    // u and v are the weights of b and c at the hit, and a gets 1 - u - v. With u = 0.7 and v =
    // 0.4 the sum is 1.1, so the point lies outside though each weight alone is in range. The
    // bounds are inclusive, so a ray exactly on a shared edge can hit both neighbours.
    const float u = dot(t, p) * inv;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Point3D q = cross(t, e1);
    const float v = dot(direction, q) * inv;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    // Rejects hits behind the origin. There is no upper limit, so hits past rayTo count as well.
    return dot(e2, q) * inv >= 0.0f;
}

// Every displayed face the click ray meets, each quad as two triangles.
void bruteForce(const PickScene& s, std::vector<const Face*>& hit)
{
    const InnerShape* mesh = s.shape->currentLevelMesh();
    // Left unnormalised, which is enough because only the sign of the hit distance is used.
    const Point3D direction = s.rayTo - s.rayFrom;
    for (int i = 0; i < mesh->faces.count; ++i) {
        const Face* f = mesh->faces[i];
        const Point3D& a = *f->corners[0].vertex;
        // Fans out from corner 0: a quad gives (0, 1, 2) and (0, 2, 3). Stopping at the first hit
        // lists a face once, even when the ray crosses its diagonal.
        for (int k = 1; k + 1 < f->corners.count; ++k) {
            if (rayHits(s.rayFrom, direction, a, *f->corners[k].vertex, *f->corners[k + 1].vertex)) {
                hit.push_back(f);
                break;
            }
        }
    }
}

void pick(PickScene& s, Array<Geometry*>& result)
{
    result.count = 0;
    // Both corners of the region are the same pixel, which makes it a click.
    s.scene->displayManager->pickRegion(kWidth / 2, kHeight / 2, kWidth / 2, kHeight / 2, result, true, false);
}

void BM_PickClickThroughLevel3(benchmark::State& state)
{
    PickScene& s = pickScene();
    if (!s.ready) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    Array<Geometry*> result;
    pick(s, result);
    std::vector<const Face*> hit;
    bruteForce(s, hit);
    // Holds its own copy of the pointers, since the timed picks overwrite result.
    const std::set<Geometry*> picked(result.data, result.data + result.count);
    for (const Face* f : hit) {
        // One direction only: the pick may hold more faces than the ray meets, but may not lack
        // one.
        if (!picked.count(s.baseOf.at(f))) {
            state.SkipWithError("a face the ray meets is missing from the pick");
            return;
        }
    }
    // With no hits the loop above passes without testing anything, so an empty list is an error
    // too.
    if (hit.empty()) {
        state.SkipWithError("the click ray meets no face");
        return;
    }
    for (auto _ : state) {
        pick(s, result);
        benchmark::DoNotOptimize(result.data);
    }
    state.counters["displayedFaces"] = double(s.shape->currentLevelMesh()->faces.count);
    // Counts the last pick's entries, while rayHits counts level 3 faces, so the two numbers need
    // not match.
    state.counters["picked"] = double(result.count);
    state.counters["rayHits"] = double(hit.size());
}
BENCHMARK(BM_PickClickThroughLevel3)->Unit(benchmark::kMillisecond);

void BM_BruteForceRayLevel3(benchmark::State& state)
{
    PickScene& s = pickScene();
    if (!s.ready) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    std::vector<const Face*> hit;
    for (auto _ : state) {
        // bruteForce only appends, so without this the list and the rayHits counter would grow
        // with each iteration.
        hit.clear();
        bruteForce(s, hit);
        benchmark::DoNotOptimize(hit.data());
    }
    state.counters["rayHits"] = double(hit.size());
}
BENCHMARK(BM_BruteForceRayLevel3)->Unit(benchmark::kMillisecond);

} // namespace
