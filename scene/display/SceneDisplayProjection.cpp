// The view services that need no OpenGL: the face-draw limit and the view
// scale.
#include "scene/display/SceneDisplayManager.h"

#include "core/ElementFlags.h"
#include "scene/options/OptionVariables.h"
#include "scene/objects/SceneObjectManager.h"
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
