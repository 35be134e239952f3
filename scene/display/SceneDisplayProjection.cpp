// The small view services: the face-draw limit and the view scale; drawing
// in window pixels, the scene's lights and the world size of a pixel height
// go to the installed drawing.
#include "scene/display/SceneDisplayManager.h"

#include "core/ElementFlags.h"
#include "scene/options/OptionVariables.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/display/SceneDrawing.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Shape.h"

bool exceedsFaceDrawLimit(SceneObjectManager* objects)
{
    const Array<Shape*> shapes = objects->shapesInSpace(false, true);
    int64_t faces = 0;
    for (int32_t i = 0; i < shapes.count; ++i) {
        if (!(shapes[i]->flags & ElementFlags::Hidden))
            faces += shapes[i]->currentLevelMesh()->faces.count;
    }
    return faces > displayOptions.optimizedFaceDrawLimit;
}

float SceneDisplayManager::viewScale() const
{
    const ViewCamera* camera = currentLayout->activeViewport->camera;
    const Point3D eye = camera->eye;
    const Point3D target = camera->target;
    if (eye.x == target.x && eye.y == target.y && eye.z == target.z)
        return 0.0f;
    return 0.14f * float(length(eye - orbitCentre));
}

void SceneDisplayManager::setScreenProjection() { sceneDrawing().setScreenProjection(*currentLayout->activeViewport); }

void applySceneLights(SceneObjectManager* objects) { sceneDrawing().applySceneLights(objects); }

Point3D unprojectAtPixelHeight(const Point3D& point, int n) { return sceneDrawing().unprojectAtPixelHeight(point, n); }
