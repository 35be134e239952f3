// The OpenGL side of ViewCamera: setting the matrices of a viewport.
#include "scene/display/ViewCamera.h"

#include <cmath>

#include <GL/gl.h>
#include <GL/glu.h>

#include "scene/options/OptionVariables.h"

void ViewCamera::applyProjection(int width, int height)
{
    if (width == 0 || height == 0)
        return;
    const double aspect = double(width) / double(height);

    glMatrixMode(GL_PROJECTION);
    if (projection == ProjectionKind::Orthographic) {
        glOrtho(-orthoHalfHeight * aspect, aspect * orthoHalfHeight, -orthoHalfHeight, orthoHalfHeight, nearPlane,
                farPlane);
    } else if (projection == ProjectionKind::Perspective) {
        // a stored or typed angle of 90 or more would turn the frustum inside out
        const double fov = fieldOfView > double(maxCameraFieldOfView) ? double(maxCameraFieldOfView) : fieldOfView;
        const double t = std::tan(fov * 2.0 * M_PI / 360.0) * nearPlane;
        glFrustum(-t * aspect, aspect * t, -t, t, nearPlane, farPlane);
    }

    glMatrixMode(GL_MODELVIEW);
    gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z);
}
