// Viewport through its camera: projecting and unprojecting with the camera's
// matrices and the rectangle, as the view draws; the OpenGL viewport, the
// grid and the frame go to the installed drawing.
#include "scene/display/Viewport.h"

#include "mesh/Intersections.h"
#include "scene/display/SceneDrawing.h"
#include "scene/display/ViewCamera.h"

namespace {

// out = m * in, m column by column.
void transform(const double m[16], const double in[4], double out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = in[0] * m[i] + in[1] * m[4 + i] + in[2] * m[8 + i] + in[3] * m[12 + i];
}

// The inverse of m through its adjugate; false for a singular m. The same
// formula inverts a matrix read row by row or column by column.
bool invert(const double m[16], double out[16])
{
    auto a = [m](int i, int j) { return m[i * 4 + j]; };
    // 2 x 2 minors of the first two and of the last two rows
    const double s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
    const double s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
    const double s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
    const double s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
    const double s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
    const double s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
    const double c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
    const double c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
    const double c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
    const double c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
    const double c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
    const double c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
    const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (det == 0.0)
        return false;
    const double inv = 1.0 / det;
    const double b[16] = {
        (a(1, 1) * c5 - a(1, 2) * c4 + a(1, 3) * c3) * inv,  (-a(0, 1) * c5 + a(0, 2) * c4 - a(0, 3) * c3) * inv,
        (a(3, 1) * s5 - a(3, 2) * s4 + a(3, 3) * s3) * inv,  (-a(2, 1) * s5 + a(2, 2) * s4 - a(2, 3) * s3) * inv,
        (-a(1, 0) * c5 + a(1, 2) * c2 - a(1, 3) * c1) * inv, (a(0, 0) * c5 - a(0, 2) * c2 + a(0, 3) * c1) * inv,
        (-a(3, 0) * s5 + a(3, 2) * s2 - a(3, 3) * s1) * inv, (a(2, 0) * s5 - a(2, 2) * s2 + a(2, 3) * s1) * inv,
        (a(1, 0) * c4 - a(1, 1) * c2 + a(1, 3) * c0) * inv,  (-a(0, 0) * c4 + a(0, 1) * c2 - a(0, 3) * c0) * inv,
        (a(3, 0) * s4 - a(3, 1) * s2 + a(3, 3) * s0) * inv,  (-a(2, 0) * s4 + a(2, 1) * s2 - a(2, 3) * s0) * inv,
        (-a(1, 0) * c3 + a(1, 1) * c1 - a(1, 2) * c0) * inv, (a(0, 0) * c3 - a(0, 1) * c1 + a(0, 2) * c0) * inv,
        (-a(3, 0) * s3 + a(3, 1) * s1 - a(3, 2) * s0) * inv, (a(2, 0) * s3 - a(2, 1) * s1 + a(2, 2) * s0) * inv,
    };
    for (int i = 0; i < 16; ++i)
        out[i] = b[i];
    return true;
}

// The matrices of the viewport's camera (identity without one) and its
// rectangle, for projecting in both directions.
class CameraMatrices
{
public:
    explicit CameraMatrices(const Viewport& viewport) : view{viewport.x, viewport.y, viewport.width, viewport.height}
    {
        sceneDrawing().setViewport(viewport);
        float projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        float modelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        if (viewport.camera)
            viewport.camera->projectionMatrices(viewport.width, viewport.height, projection, modelView);
        // the product projection x model-view
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                combined_[c * 4 + r] = double(modelView[c * 4]) * projection[r] +
                                       double(modelView[c * 4 + 1]) * projection[4 + r] +
                                       double(modelView[c * 4 + 2]) * projection[8 + r] +
                                       double(modelView[c * 4 + 3]) * projection[12 + r];
        for (int i = 0; i < 16; ++i) {
            modelView_[i] = modelView[i];
            projection_[i] = projection[i];
        }
        invertible_ = invert(combined_, inverse_);
    }

    // (0, 0, 0) where the product cannot be inverted or the point lies at
    // infinity.
    Point3D unproject(double wx, double wy, double depth) const
    {
        if (!invertible_)
            return Point3D();
        const double in[4] = {((wx - view[0]) / view[2]) * 2 - 1, ((wy - view[1]) / view[3]) * 2 - 1, depth * 2 - 1,
                              1.0};
        double out[4];
        transform(inverse_, in, out);
        if (out[3] == 0.0)
            return Point3D();
        return Point3D(float(out[0] / out[3]), float(out[1] / out[3]), float(out[2] / out[3]));
    }
    // Window x, y and depth; false (and window untouched) for a point in the
    // eye's plane.
    bool project(const Point3D& p, double window[3]) const
    {
        const double in[4] = {p.x, p.y, p.z, 1.0};
        double eye[4], clip[4];
        transform(modelView_, in, eye);
        transform(projection_, eye, clip);
        if (clip[3] == 0.0)
            return false;
        window[0] = (clip[0] / clip[3] * 0.5 + 0.5) * view[2] + view[0];
        window[1] = (clip[1] / clip[3] * 0.5 + 0.5) * view[3] + view[1];
        window[2] = clip[2] / clip[3] * 0.5 + 0.5;
        return true;
    }
    Point3D project(const Point3D& p) const
    {
        double window[3] = {0.0, 0.0, 0.0};
        project(p, window);
        return Point3D(float(window[0]), float(window[1]), float(window[2]));
    }
    double depthOf(const Point3D& p) const
    {
        double window[3] = {0.0, 0.0, 0.0};
        project(p, window);
        return window[2];
    }

private:
    int32_t view[4];
    double modelView_[16];
    double projection_[16];
    double combined_[16];
    double inverse_[16];
    bool invertible_ = false;
};

} // namespace

Point3D Viewport::unproject(int wx, int wy, float depth)
{
    const CameraMatrices matrices(*this);
    return matrices.unproject(wx, wy, depth);
}

Point3D Viewport::unprojectAtPointDepth(const Point3D& point, int wx, int wy)
{
    const CameraMatrices matrices(*this);
    return matrices.unproject(wx, wy, matrices.depthOf(point));
}

Point3D Viewport::project(const Point3D& point)
{
    const CameraMatrices matrices(*this);
    return matrices.project(point);
}

float Viewport::worldLengthOfPixels(int n, const Point3D& point)
{
    return float(length(unprojectAtPointDepth(point, 0, 0) - unprojectAtPointDepth(point, n, 0)));
}

Point3D Viewport::intersectPickRay(int wx, int wy, const Point3D& p1, const Point3D& p2, const Point3D& p3)
{
    const Point3D nearPoint = unproject(wx, wy, 0.0f);
    const Point3D farPoint = unproject(wx, wy, 1.0f);
    float hit[3] = {0.0f, 0.0f, 0.0f};
    if (!intersectLineWithTriangle(hit, nearPoint.x, nearPoint.y, nearPoint.z, farPoint.x, farPoint.y, farPoint.z, p1.x,
                                   p1.y, p1.z, p2.x, p2.y, p2.z, p3.x, p3.y, p3.z))
        return Point3D();
    return Point3D(hit[0], hit[1], hit[2]);
}

void Viewport::drawGrid(bool show) { sceneDrawing().drawGrid(*this, show); }

void Viewport::drawBorder(const unsigned char* rgb) const { sceneDrawing().drawBorder(*this, rgb); }
