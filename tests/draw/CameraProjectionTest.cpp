// A camera's matrices and the viewport's projections, computed without
// OpenGL, against the fixed-function matrices and GLU's projections.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/options/OptionVariables.h"
#include "tests/support/gl/GLContext.h"

using zarn::test::GLContext;

namespace {

// One camera with the viewport size it is drawn at. The fields are filled by position in look(),
// so their order there must match this one.
struct CameraCase {
    const char* name;
    Point3D eye, target, up;
    int32_t projection;
    double fieldOfView;
    double orthoHalfHeight;
    float nearPlane, farPlane;
    int width, height;
};

// Gives the common settings: orthographic, half height 10 and a 200 by 100 viewport, so the width
// spans -20 to 20. volume() and sized() replace parts of these.
CameraCase look(const char* name, Point3D eye, Point3D target, Point3D up)
{
    return CameraCase{name, eye, target, up, ProjectionKind::Orthographic, 20.0, 10.0, 0.1f, 400.0f, 200, 100};
}

// Works on its own copy and returns it, so the calls can be nested inside the table's initialiser.
CameraCase volume(CameraCase c, int32_t projection, double fieldOfView, double orthoHalfHeight, float nearPlane,
                  float farPlane)
{
    c.projection = projection;
    c.fieldOfView = fieldOfView;
    c.orthoHalfHeight = orthoHalfHeight;
    c.nearPlane = nearPlane;
    c.farPlane = farPlane;
    return c;
}

// Sizes such as 317 by 211 give an aspect ratio with no exact binary form, which makes the
// comparison to the bit sensitive to rounding.
CameraCase sized(CameraCase c, int width, int height)
{
    c.width = width;
    c.height = height;
    return c;
}

constexpr int32_t ortho = ProjectionKind::Orthographic;
constexpr int32_t perspective = ProjectionKind::Perspective;

// The first case is also used alone for the zero-width check. The last four are edge cases: a wide
// field of view, a volume of no height, a near plane at zero, and a kind that is neither
// orthographic nor perspective and so leaves the projection at identity.
const CameraCase cameraCases[] = {
    look("front ortho", {0, 0, 200}, {0, 0, 0}, {0, 1, 0}),
    sized(volume(look("top ortho off centre", {3.5f, 200, -1.25f}, {3.5f, 0, -1.25f}, {0, 0, -1}), ortho, 20.0, 7.3,
                 12.0f, 389.5f),
          317, 211),
    sized(volume(look("perspective", {9.1f, 7.3f, 11.7f}, {0.3f, -0.2f, 0.9f}, {0, 1, 0}), perspective, 22.5, 10.0,
                 0.1f, 400.0f),
          640, 480),
    sized(volume(look("perspective tilted up", {-4, 2, 6}, {1, 1, 1}, {0.2f, 0.9f, 0.1f}), perspective, 35.0, 10.0,
                 0.37f, 120.0f),
          123, 457),
    volume(look("field of view past the limit", {1, 2, 3}, {0, 0, 0}, {0, 1, 0}), perspective, 95.0, 10.0, 0.1f,
           400.0f),
    volume(look("empty orthographic volume", {0, 0, 5}, {0, 0, 0}, {0, 1, 0}), ortho, 20.0, 0.0, 0.1f, 400.0f),
    volume(look("perspective with a zero near plane", {0, 0, 5}, {0, 0, 0}, {0, 1, 0}), perspective, 20.0, 10.0, 0.0f,
           400.0f),
    volume(look("no projection kind", {5, 5, 5}, {0, 0, 0}, {0, 1, 0}), 7, 20.0, 10.0, 0.1f, 400.0f),
};

// The case's camera; near and far are set by the caller.
ViewCamera makeCamera(const CameraCase& c, ConstructionPlane* plane)
{
    return ViewCamera(Vertex(c.eye.x, c.eye.y, c.eye.z), Vertex(c.target.x, c.target.y, c.target.z),
                      Vertex(c.up.x, c.up.y, c.up.z), c.projection, false, c.fieldOfView, c.orthoHalfHeight, plane,
                      String(c.name), ViewKind::Perspective);
}

// The matrices as the fixed-function calls and GLU's look-at make them.
void fixedFunctionMatrices(const ViewCamera& camera, int width, int height, float projection[16], float modelView[16])
{
    // glOrtho, glFrustum and gluLookAt multiply onto the current matrix, so both stacks must start
    // from identity. Identity is also what remains when OpenGL rejects a volume.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Both sides are widened first; integer division would turn 317 / 211 into 1.
    const double aspect = double(width) / double(height);
    glMatrixMode(GL_PROJECTION);
    if (camera.projection == ProjectionKind::Orthographic) {
        const double h = camera.orthoHalfHeight;
        // A half height of 0 makes left equal right. OpenGL then reports an invalid value and
        // leaves the matrix unchanged, so identity is the expected result.
        glOrtho(-h * aspect, aspect * h, -h, h, camera.nearPlane, camera.farPlane);
    } else if (camera.projection == ProjectionKind::Perspective) {
        const double fov = std::min(camera.fieldOfView, double(maxCameraFieldOfView));
        // fov * 2 * pi / 360 is fov itself in radians, so the field of view runs from the axis to
        // the top edge: 20 means 40 degrees in full. At a near plane of 0.1, t is about 0.0364.
        // The order of the operations affects the last bits, which the tests compare.
        const double t = std::tan(fov * 2.0 * M_PI / 360.0) * camera.nearPlane;
        // With a near plane of 0 the call is rejected and the projection stays identity.
        glFrustum(-t * aspect, aspect * t, -t, t, camera.nearPlane, camera.farPlane);
    }
    glMatrixMode(GL_MODELVIEW);
    gluLookAt(camera.eye.x, camera.eye.y, camera.eye.z, camera.target.x, camera.target.y, camera.target.z, camera.up.x,
              camera.up.y, camera.up.z);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    // Clears the errors left by rejected volumes. Otherwise the later error check would blame them
    // on applyProjection.
    while (glGetError() != GL_NO_ERROR) {
    }
}

// Compares without a tolerance. Adding 0.0f turns -0 into +0, so the sign of a zero neither counts
// nor shows up in a failure message.
void expectSameMatrix(const float* expected, const float* actual, const char* which)
{
    SCOPED_TRACE(which);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(expected[i] + 0.0f, actual[i] + 0.0f) << "element " << i;
}

} // namespace

TEST(CameraProjectionTest, MatricesAreTheFixedFunctionOnesToTheBit)
{
    GLContext context;
    if (!context.isValid())
        GTEST_SKIP() << "no OpenGL context";
    ConstructionPlane plane(Point3D(1, 0, 0), Point3D(0, 1, 0), false);
    for (const CameraCase& c : cameraCases) {
        SCOPED_TRACE(c.name);
        ViewCamera camera = makeCamera(c, &plane);
        // Set before either side computes anything, because the reference and the camera's own
        // code must work from the same planes.
        camera.nearPlane = c.nearPlane;
        camera.farPlane = c.farPlane;
        float expectedProjection[16], expectedModelView[16];
        fixedFunctionMatrices(camera, c.width, c.height, expectedProjection, expectedModelView);

        float projection[16], modelView[16];
        // Runs while the reference matrices are still loaded in OpenGL; the results go to plain
        // arrays, which the readback further down overwrites.
        ASSERT_TRUE(camera.projectionMatrices(c.width, c.height, projection, modelView));
        expectSameMatrix(expectedProjection, projection, "computed projection");
        expectSameMatrix(expectedModelView, modelView, "computed model-view");

        // applyProjection loads the same onto the identity
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        camera.applyProjection(c.width, c.height);
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
        expectSameMatrix(expectedProjection, projection, "applied projection");
        expectSameMatrix(expectedModelView, modelView, "applied model-view");
        // This holds for the degenerate volumes too, although the reference calls raise errors for
        // them.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    // Only the first element becomes 7, the others 0. A width of 0 must return false and leave
    // that element alone, so one array can serve for both outputs.
    float untouched[16] = {7};
    const ViewCamera camera = makeCamera(cameraCases[0], &plane);
    EXPECT_FALSE(camera.projectionMatrices(0, 100, untouched, untouched));
    EXPECT_EQ(untouched[0], 7.0f);
}

TEST(CameraProjectionTest, ProjectionsAgreeWithGluOverTheDrawnMatrices)
{
    GLContext context(640, 480);
    if (!context.isValid())
        GTEST_SKIP() << "no OpenGL context";
    ConstructionPlane plane(Point3D(1, 0, 0), Point3D(0, 1, 0), false);
    const Point3D points[] = {{0, 0, 0}, {1.5f, -2.25f, 0.75f}, {-3.1f, 4.7f, -2.9f}, {0.01f, 0.02f, 0.03f}};
    const int pixels[][2] = {{0, 0}, {17, 250}, {320, 240}, {639, 479}};
    for (const CameraCase& c : cameraCases) {
        SCOPED_TRACE(c.name);
        ViewCamera camera = makeCamera(c, &plane);
        camera.nearPlane = c.nearPlane;
        camera.farPlane = c.farPlane;
        Viewport viewport(10, 90, 20, 70, &camera);
        // Must come before the matrices are built, since the aspect ratio and GLU's view rectangle
        // are taken from the viewport's size and position afterwards.
        viewport.layout(640, 480);

        float projectionF[16], modelViewF[16];
        fixedFunctionMatrices(camera, viewport.width, viewport.height, projectionF, modelViewF);
        double projection[16], modelView[16];
        for (int i = 0; i < 16; ++i) {
            // GLU takes doubles. Widening the floats read back from OpenGL keeps their rounding,
            // so GLU works from the matrices as drawn.
            projection[i] = projectionF[i];
            modelView[i] = modelViewF[i];
        }
        const GLint view[4] = {viewport.x, viewport.y, viewport.width, viewport.height};
        for (const Point3D& p : points) {
            double wx = 0, wy = 0, wz = 0;
            gluProject(p.x, p.y, p.z, modelView, projection, view, &wx, &wy, &wz);
            const Point3D w = viewport.project(p);
            // GLU's double result is narrowed to float and must then match exactly, unlike the
            // unprojection below.
            EXPECT_EQ(w.x, float(wx));
            EXPECT_EQ(w.y, float(wy));
            EXPECT_EQ(w.z, float(wz));
            for (const auto& px : pixels) {
                double ux = 0, uy = 0, uz = 0;
                // wz is the depth of the projected p, so the pixel is taken back into the scene at
                // the depth of that point.
                gluUnProject(px[0], px[1], wz, modelView, projection, view, &ux, &uy, &uz);
                const Point3D u = viewport.unprojectAtPointDepth(p, px[0], px[1]);
                // The allowance grows with the coordinates: when their absolute values add up to 9
                // it is 1e-4.
                const double reach = 1e-5 * (1.0 + std::fabs(ux) + std::fabs(uy) + std::fabs(uz));
                EXPECT_NEAR(u.x, ux, reach);
                EXPECT_NEAR(u.y, uy, reach);
                EXPECT_NEAR(u.z, uz, reach);
            }
        }
        // Neither the reference matrices nor the GLU calls set OpenGL's viewport, so this shows
        // that the viewport's own code has set it.
        GLint after[4];
        glGetIntegerv(GL_VIEWPORT, after);
        EXPECT_EQ(after[0], viewport.x);
        EXPECT_EQ(after[2], viewport.width);
    }
}
