// The OpenGL side of Viewport: projection through its camera, the grid and
// the frame.
#include "scene/display/Viewport.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "mesh/Intersections.h"
#include "mesh/MatrixDraw.h"
#include "scene/display/ViewCamera.h"

namespace {

// Draws grid lines in one GL_LINES batch, ending the batch whenever the line
// width changes.
class GLGridSink : public GridLineSink
{
public:
    ~GLGridSink() override { finish(); }

    void line(const Point3D& from, const Point3D& to, const float* rgb, float alpha, float width) override
    {
        if (width != width_) {
            finish();
            glLineWidth(width);
            width_ = width;
        }
        if (!open_) {
            glBegin(GL_LINES);
            open_ = true;
        }
        glColor4f(rgb[0], rgb[1], rgb[2], alpha);
        glVertex3f(from.x, from.y, from.z);
        glVertex3f(to.x, to.y, to.z);
    }

    void finish()
    {
        if (open_)
            glEnd();
        open_ = false;
    }

private:
    float width_ = 0.0f;
    bool open_ = false;
};

// Matrices of the viewport's camera, set up for one projection and undone
// when the object goes.
class CameraMatrices
{
public:
    explicit CameraMatrices(const Viewport& viewport)
    {
        // applyProjection multiplies onto the current matrices, so they must be the identity
        // first. The results are read back from OpenGL into the arrays that the methods below use.
        // Without a camera both matrices stay the identity.
        pushIdentityMatrices();
        glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
        if (viewport.camera)
            viewport.camera->applyProjection(viewport.width, viewport.height);
        glGetIntegerv(GL_VIEWPORT, view);
        glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
    }
    ~CameraMatrices()
    {
        // Pairs with the push in the constructor; the viewport rectangle is not put back.
        popMatrices();
        glFlush();
    }

    Point3D unproject(double wx, double wy, double depth) const
    {
        // gluUnProject writes nothing when the matrices cannot be inverted, so these zeros are
        // then the result.
        double px = 0.0, py = 0.0, pz = 0.0;
        gluUnProject(wx, wy, depth, modelView, projection, view, &px, &py, &pz);
        return Point3D(float(px), float(py), float(pz));
    }
    Point3D project(const Point3D& p) const
    {
        double wx = 0.0, wy = 0.0, wz = 0.0;
        gluProject(p.x, p.y, p.z, modelView, projection, view, &wx, &wy, &wz);
        return Point3D(float(wx), float(wy), float(wz));
    }
    double depthOf(const Point3D& p) const
    {
        double wx = 0.0, wy = 0.0, wz = 0.0;
        gluProject(p.x, p.y, p.z, modelView, projection, view, &wx, &wy, &wz);
        return wz;
    }

private:
    GLint view[4] = {0, 0, 0, 0};
    GLdouble modelView[16] = {};
    GLdouble projection[16] = {};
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
    // Both steps share one set of matrices, and the depth stays in double. project would round it
    // to float, which costs accuracy in a perspective view, where far points crowd close to depth
    // 1.
    return matrices.unproject(wx, wy, matrices.depthOf(point));
}

Point3D Viewport::project(const Point3D& point)
{
    const CameraMatrices matrices(*this);
    return matrices.project(point);
}

float Viewport::worldLengthOfPixels(int n, const Point3D& point)
{
    // Points of equal window depth lie equally far along the view direction, so a pixel spans the
    // same length anywhere at that depth. Columns 0 and n therefore serve wherever point lies.
    return float(length(unprojectAtPointDepth(point, 0, 0) - unprojectAtPointDepth(point, n, 0)));
}

Point3D Viewport::intersectPickRay(int wx, int wy, const Point3D& p1, const Point3D& p2, const Point3D& p3)
{
    // Window depths 0 and 1 give the ray's ends on the near and far planes.
    const Point3D nearPoint = unproject(wx, wy, 0.0f);
    const Point3D farPoint = unproject(wx, wy, 1.0f);
    float hit[3] = {0.0f, 0.0f, 0.0f};
    if (!intersectLineWithTriangle(hit, nearPoint.x, nearPoint.y, nearPoint.z, farPoint.x, farPoint.y, farPoint.z, p1.x,
                                   p1.y, p1.z, p2.x, p2.y, p2.z, p3.x, p3.y, p3.z))
        return Point3D();
    return Point3D(hit[0], hit[1], hit[2]);
}

void Viewport::drawGrid(bool show)
{
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    {
        // The inner block ends the sink's life before the calls below: its destructor closes the
        // last batch, and OpenGL does not allow those state changes inside one.
        GLGridSink sink;
        drawGrid(show, sink);
    }
    glLineWidth(1.0f);
    glEnable(GL_LIGHTING);
    glDisable(GL_BLEND);
}

void Viewport::drawBorder(const unsigned char* rgb) const
{
    const unsigned char* colour = rgb ? rgb : viewportSelectedColourBytes;
    const float left = float(x);
    const float bottom = float(y);
    // The last pixel column is x + width - 1, and the halves added below hit pixel centres. For x
    // = 0 and width 100 the frame's sides lie in columns 1 (at 1.5) and 98 (at 98.5).
    const float right = float(x + width - 1);
    const float top = float(y + height - 1);

    glLineWidth(1.0f);
    glPointSize(1.0f);
    glColor3ub(colour[0], colour[1], colour[2]);
    glBegin(GL_LINES);
    // Each segment starts one pixel past a corner and ends on the next corner. OpenGL leaves out a
    // line's end pixel, so the corner pixels stay free for the points drawn last; turning a
    // segment round would leave a gap at its other end.
    glVertex2f(left + 2.5f, bottom + 1.5f);
    glVertex2f(right - 0.5f, bottom + 1.5f);
    glVertex2f(right - 0.5f, bottom + 2.5f);
    glVertex2f(right - 0.5f, top - 0.5f);
    glVertex2f(right - 1.5f, top - 0.5f);
    glVertex2f(left + 1.5f, top - 0.5f);
    glVertex2f(left + 1.5f, top - 1.5f);
    glVertex2f(left + 1.5f, bottom + 1.5f);
    glEnd();

    // one pixel diagonally inside each corner, in the frame's colour
    glBegin(GL_POINTS);
    glVertex2f(left + 2.5f, bottom + 2.5f);
    glVertex2f(right - 1.5f, bottom + 2.5f);
    glVertex2f(left + 2.5f, top - 1.5f);
    glVertex2f(right - 1.5f, top - 1.5f);
    glEnd();

    // the corner pixels in the window colour soften the frame
    glColor3ub(windowColourBytes[0], windowColourBytes[1], windowColourBytes[2]);
    glBegin(GL_POINTS);
    glVertex2f(left + 1.5f, bottom + 1.5f);
    glVertex2f(right - 0.5f, bottom + 1.5f);
    glVertex2f(left + 1.5f, top - 0.5f);
    glVertex2f(right - 0.5f, top - 0.5f);
    glEnd();
}
