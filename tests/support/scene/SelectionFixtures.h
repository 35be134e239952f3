#pragma once

// Shared fixtures of the selection and tool tests: a scene with known
// shapes, a known camera and mouse bindings chosen by the test, so that a
// test can tell where a shape shows in the view and what a click does.

#include "scene/options/InputBindings.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "mesh/Vertex.h"
#include "shapes/TransformSet.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/scene/SceneDoubles.h"

namespace zarn::test {

// Moves every vertex of the shape by the offset and puts its axis frame at
// the centre of the result.
inline void offsetShape(Shape& shape, const Point3D& offset)
{
    for (int32_t i = 0; i < shape.vertices.count; ++i) {
        shape.vertices[i]->x += offset.x;
        shape.vertices[i]->y += offset.y;
        shape.vertices[i]->z += offset.z;
    }
    shape.resetAxis();
}

// A started scene holding two cubes of half size 1, cubeA around the origin
// and cubeB around (3, 0, 0), in that order; nothing is selected, object
// mode. The shapes leave the scene before they go.
struct SelectionScene : SceneFixture {
    CountedShape cubeA, cubeB;

    SelectionScene()
    {
        buildCube(cubeA);
        buildCube(cubeB);
        offsetShape(cubeA, Point3D());
        offsetShape(cubeB, Point3D(3.0f, 0.0f, 0.0f));
        scene->objectManager->addShapes(arrayOf<Shape*>({&cubeA, &cubeB}));
    }
    ~SelectionScene() { scene->objectManager->removeShapes(arrayOf<Shape*>({&cubeA, &cubeB}), false); }

    SceneSelectionManager& selection() { return *scene->selectionManager; }
    TransformSet& transformSet() { return *scene->toolManager->transformSet; }
};

// The known camera: the active viewport of the single-view layout fills a
// view of width x height device pixels, with the perspective camera at
// (0, 0, 10) looking at the origin, up +Y, a half field of view of 30
// degrees and clip planes 0.1 to 100. Returns that
// viewport; Viewport::project then gives a world point's window position.
inline Viewport* useKnownCamera(SceneDisplayManager& display, int width, int height)
{
    display.viewWidth = width;
    display.viewHeight = height;
    ViewportLayout* layout = display.layoutWithIndex(0);
    display.currentLayout = layout;
    Viewport* viewport = layout->activeViewport;
    ViewCamera* camera = viewport->camera;
    camera->projection = ProjectionKind::Perspective;
    camera->fieldOfView = 30.0;
    camera->eye.x = 0.0f, camera->eye.y = 0.0f, camera->eye.z = 10.0f;
    camera->target.x = 0.0f, camera->target.y = 0.0f, camera->target.z = 0.0f;
    camera->up.x = 0.0f, camera->up.y = 1.0f, camera->up.z = 0.0f;
    camera->nearPlane = 0.1f;
    camera->farPlane = 100.0f;
    layout->layout(width, height);
    return viewport;
}

// Mouse bindings set by the test (every other entry binds nothing): left
// button "Select Visible New" (9010), Shift+left "Select Visible Add" (9009),
// Ctrl+left "Select Visible Subtract" (9008), Alt+left "Rotate View" (9013),
// middle "Pan View" (9011), right "Zoom View" (9012).
inline void useSelectionMouseBindings(InputBindings& bindings)
{
    // entry offsets inside a button's block: none 0, Alt 1, Shift 2, Ctrl 3
    constexpr int left = 0, middle = 8, right = 16;
    bindings.clearMouseCommands();
    bindings.mouseCommand[left + 0] = 9010;
    bindings.mouseCommand[left + 2] = 9009;
    bindings.mouseCommand[left + 3] = 9008;
    bindings.mouseCommand[left + 1] = 9013;
    bindings.mouseCommand[middle + 0] = 9011;
    bindings.mouseCommand[right + 0] = 9012;
}

} // namespace zarn::test
