// The matrices of a camera: the same numbers, in the same float steps, as the
// fixed-function glOrtho or glFrustum and a look-at give, so that picking
// and projecting agree with what the view draws.
#include "scene/display/ViewCamera.h"

#include <cmath>

#include "scene/display/SceneDrawing.h"
#include "scene/options/OptionVariables.h"

namespace {

void identity(float m[16])
{
    for (int i = 0; i < 16; ++i)
        m[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

// An orthographic volume; false (and m untouched) for an empty one.
bool ortho(float m[16], float left, float right, float bottom, float top, float nearval, float farval)
{
    if (left == right || bottom == top || nearval == farval)
        return false;
    identity(m);
    m[0] = 2.0f / (right - left);
    m[12] = -(right + left) / (right - left);
    m[5] = 2.0f / (top - bottom);
    m[13] = -(top + bottom) / (top - bottom);
    m[10] = -2.0f / (farval - nearval);
    m[14] = -(farval + nearval) / (farval - nearval);
    return true;
}

// A perspective volume; false (and m untouched) for an empty or inverted one.
bool frustum(float m[16], float left, float right, float bottom, float top, float nearval, float farval)
{
    if (nearval <= 0.0f || farval <= 0.0f || nearval == farval || left == right || top == bottom)
        return false;
    for (int i = 0; i < 16; ++i)
        m[i] = 0.0f;
    m[0] = (2.0f * nearval) / (right - left);
    m[5] = (2.0f * nearval) / (top - bottom);
    m[8] = (right + left) / (right - left);
    m[9] = (top + bottom) / (top - bottom);
    m[10] = -(farval + nearval) / (farval - nearval);
    m[14] = -(2.0f * farval * nearval) / (farval - nearval);
    m[11] = -1.0f;
    return true;
}

void normalise(float v[3])
{
    const float r = float(std::sqrt(double(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])));
    if (r == 0.0f)
        return;
    v[0] /= r;
    v[1] /= r;
    v[2] /= r;
}

void cross(const float a[3], const float b[3], float out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The look-at from eye to target with up, then the move of the eye to the
// origin.
void lookAt(float m[16], const Vertex& eye, const Vertex& target, const Vertex& upVector)
{
    float forward[3] = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
    float up[3] = {upVector.x, upVector.y, upVector.z};
    float side[3];
    normalise(forward);
    cross(forward, up, side);
    normalise(side);
    cross(side, forward, up);

    identity(m);
    for (int i = 0; i < 3; ++i) {
        m[i * 4] = side[i];
        m[i * 4 + 1] = up[i];
        m[i * 4 + 2] = -forward[i];
    }
    const float x = -eye.x, y = -eye.y, z = -eye.z;
    m[12] = m[0] * x + m[4] * y + m[8] * z + m[12];
    m[13] = m[1] * x + m[5] * y + m[9] * z + m[13];
    m[14] = m[2] * x + m[6] * y + m[10] * z + m[14];
    m[15] = m[3] * x + m[7] * y + m[11] * z + m[15];
}

} // namespace

bool ViewCamera::projectionMatrices(int width, int height, float projectionMatrix[16], float modelView[16]) const
{
    if (width == 0 || height == 0)
        return false;
    const double aspect = double(width) / double(height);

    identity(projectionMatrix);
    if (projection == ProjectionKind::Orthographic) {
        ortho(projectionMatrix, float(-orthoHalfHeight * aspect), float(aspect * orthoHalfHeight),
              float(-orthoHalfHeight), float(orthoHalfHeight), nearPlane, farPlane);
    } else if (projection == ProjectionKind::Perspective) {
        // a stored or typed angle of 90 or more would turn the frustum inside out
        const double fov = fieldOfView > double(maxCameraFieldOfView) ? double(maxCameraFieldOfView) : fieldOfView;
        const double t = std::tan(fov * 2.0 * M_PI / 360.0) * nearPlane;
        frustum(projectionMatrix, float(-t * aspect), float(aspect * t), float(-t), float(t), nearPlane, farPlane);
    }
    lookAt(modelView, eye, target, up);
    return true;
}

void ViewCamera::applyProjection(int width, int height) { sceneDrawing().applyProjection(*this, width, height); }
