// The OpenGL side of the small view services: drawing in window pixels over
// the active viewport, the scene's lights and the world size of a pixel
// height.
#include "scene/display/SceneDisplayManager.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "mesh/MatrixDraw.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Light.h"

namespace {

// OpenGL offers eight fixed-function lights.
constexpr int32_t glLightCount = 8;

} // namespace

void SceneDisplayManager::setScreenProjection()
{
    const Viewport* active = currentLayout->activeViewport;
    // gluOrtho2D multiplies onto the current projection matrix, so the matrices have to be reset
    // first.
    identityMatrices();
    glViewport(active->x, active->y, active->width, active->height);
    glMatrixMode(GL_PROJECTION);
    // One unit becomes one window pixel, counted from the window's origin and not the viewport's:
    // a viewport at x 100 with width 400 covers 100 to 500.
    gluOrtho2D(active->x, active->x + active->width, active->y, active->y + active->height);
    glMatrixMode(GL_MODELVIEW);
}

void applySceneLights(SceneObjectManager* objects)
{
    const Array<Shape*> shapes = objects->shapesOfKind(ShapeKind::Light, true);
    int32_t used = 0;
    // Stops once all OpenGL lights are taken; further lights keep the glLight they had.
    for (int32_t i = 0; i < shapes.count && used < glLightCount; ++i) {
        Light* light = dynamic_cast<Light*>(shapes[i]);
        if (!light)
            continue;
        // Numbers follow the lights really used and not the loop index, so a skipped shape leaves
        // no gap: the third one gets GL_LIGHT2.
        const GLenum number = GLenum(GL_LIGHT0 + used);
        ++used;
        light->glLight = int32_t(number);
        glEnable(number);
        light->applyToGL();
        light->updateDirection();
        glEnable(number);
    }
}

// Needs a current context with the view's matrices loaded. The point only supplies the depth; the
// result lies at window x 0 and height n. The distance between the results for n = 0 and n = 10 is
// therefore ten pixel heights at that depth.
Point3D unprojectAtPixelHeight(const Point3D& point, int n)
{
    GLint view[4] = {0, 0, 0, 0};
    GLdouble modelView[16] = {};
    GLdouble projection[16] = {};
    glGetIntegerv(GL_VIEWPORT, view);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    double wx = 0.0, wy = 0.0, wz = 0.0;
    gluProject(point.x, point.y, point.z, modelView, projection, view, &wx, &wy, &wz);
    double x = 0.0, y = 0.0, z = 0.0;
    gluUnProject(0.0, double(n), wz, modelView, projection, view, &x, &y, &z);
    return Point3D(float(x), float(y), float(z));
}
