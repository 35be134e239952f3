// The views in OpenGL: a camera's matrices, the grid, the viewport frame, the
// projection in window pixels, the scene's lights and text.
#include "draw/SceneDrawingGL.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <FTGL/ftgl.h>

#include <cmath>

#include "core/ProcessGlobals.h"
#include "core/TextureFont.h"
#include "mesh/MatrixDraw.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/objects/SceneObjectManager.h"
#include "shapes/Light.h"

namespace {

// OpenGL offers eight fixed-function lights.
constexpr int32_t glLightCount = 8;

// Draws grid lines in one GL_LINES batch, ending the batch whenever the line
// width changes.
class GLGridSink : public GridLineSink
{
public:
    // Closes a batch still open when the sink goes out of scope, so callers need not end it
    // themselves.
    ~GLGridSink() override { finish(); }

    void line(const Point3D& from, const Point3D& to, const float* rgb, float alpha, float width) override
    {
        // OpenGL does not accept glLineWidth between glBegin and glEnd, so the open batch must end
        // first. Lines of equal width that follow one another share a batch; widths 1, 1, 2 make
        // two batches.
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
        // Cleared so that a second call, such as the one from the destructor, does not issue
        // another glEnd.
        open_ = false;
    }

private:
    // Starts at 0 so that the first line with a positive width sets it, whatever OpenGL had
    // before.
    float width_ = 0.0f;
    bool open_ = false;
};

} // namespace

void SceneDrawingGL::applyProjection(const ViewCamera& camera, int width, int height)
{
    float projection[16];
    float modelView[16];
    // When the camera yields no matrices, OpenGL's are left untouched.
    if (!camera.projectionMatrices(width, height, projection, modelView))
        return;
    glMatrixMode(GL_PROJECTION);
    // Both matrices multiply onto the current ones, so the caller decides what they start from,
    // usually identity. The model-view stack stays selected afterwards.
    glMultMatrixf(projection);
    glMatrixMode(GL_MODELVIEW);
    glMultMatrixf(modelView);
}

void SceneDrawingGL::setViewport(const Viewport& viewport)
{
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
}

void SceneDrawingGL::drawGrid(const Viewport& viewport, bool show)
{
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    {
        // The inner scope destroys the sink, and with it ends the last batch, before the state
        // calls below, which are not allowed inside glBegin and glEnd.
        GLGridSink sink;
        viewport.drawGrid(show, sink);
    }
    glLineWidth(1.0f);
    glEnable(GL_LIGHTING);
    glDisable(GL_BLEND);
}

void SceneDrawingGL::drawBorder(const Viewport& viewport, const unsigned char* rgb)
{
    // A null colour means the standard colour of a selected viewport.
    const unsigned char* colour = rgb ? rgb : viewportSelectedColourBytes;
    const float left = float(viewport.x);
    const float bottom = float(viewport.y);
    // The last pixel column, not the one after it: x = 0 and width = 100 give 99.
    const float right = float(viewport.x + viewport.width - 1);
    const float top = float(viewport.y + viewport.height - 1);

    glLineWidth(1.0f);
    glPointSize(1.0f);
    glColor3ub(colour[0], colour[1], colour[2]);
    glBegin(GL_LINES);
    // Expects a projection in window pixels, such as setScreenProjection sets. The half offsets
    // hit pixel centres: with x = 0 and width = 100 the frame runs from 1.5 to 98.5, one pixel
    // inside the viewport. Each side starts one pixel past the corner where the side before it
    // ended.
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
    // Must come after the lines, since these points overwrite the frame's own corner pixels.
    glBegin(GL_POINTS);
    glVertex2f(left + 1.5f, bottom + 1.5f);
    glVertex2f(right - 0.5f, bottom + 1.5f);
    glVertex2f(left + 1.5f, top - 0.5f);
    glVertex2f(right - 0.5f, top - 0.5f);
    glEnd();
}

void SceneDrawingGL::setScreenProjection(const Viewport& active)
{
    // gluOrtho2D multiplies onto the current matrix, so identity has to be loaded first.
    identityMatrices();
    glViewport(active.x, active.y, active.width, active.height);
    glMatrixMode(GL_PROJECTION);
    // Coordinates stay relative to the window, not to the viewport: x = 200 and width = 400 map
    // 200 to 600 across it.
    gluOrtho2D(active.x, active.x + active.width, active.y, active.y + active.height);
    glMatrixMode(GL_MODELVIEW);
}

void SceneDrawingGL::applySceneLights(SceneObjectManager* objects)
{
    const Array<Shape*> shapes = objects->shapesOfKind(ShapeKind::Light, true);
    int32_t used = 0;
    // Lights beyond the eighth are passed over and keep the number they had.
    for (int32_t i = 0; i < shapes.count && used < glLightCount; ++i) {
        Light* light = dynamic_cast<Light*>(shapes[i]);
        // A shape that is not a Light uses up no number, so numbers stay consecutive.
        if (!light)
            continue;
        const GLenum number = GLenum(GL_LIGHT0 + used);
        ++used;
        // The third light gets GL_LIGHT2. It is stored before applyToGL, which takes no argument
        // saying which OpenGL light to set.
        light->glLight = int32_t(number);
        glEnable(number);
        light->applyToGL();
        light->updateDirection();
        glEnable(number);
    }
}

Point3D SceneDrawingGL::unprojectAtPixelHeight(const Point3D& point, int n)
{
    GLint view[4] = {0, 0, 0, 0};
    GLdouble modelView[16] = {};
    GLdouble projection[16] = {};
    glGetIntegerv(GL_VIEWPORT, view);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    double wx = 0.0, wy = 0.0, wz = 0.0;
    // Only the depth is used further on; the projected x and y are dropped.
    gluProject(point.x, point.y, point.z, modelView, projection, view, &wx, &wy, &wz);
    double x = 0.0, y = 0.0, z = 0.0;
    // Goes back from the window's left edge, n pixels above its bottom, at the point's depth. The
    // results for n = 0 and n = 10 therefore lie as far apart as ten pixels span at that depth.
    gluUnProject(0.0, double(n), wz, modelView, projection, view, &x, &y, &z);
    return Point3D(float(x), float(y), float(z));
}

void SceneDrawingGL::drawText2D(const char* text, const float* colour, float x, float y)
{
    // The colour is set even when no text can be drawn; null keeps the current one.
    if (colour)
        glColor3fv(colour);
    if (!text || overlayFonts.count == 0 || !overlayFonts[0] || !overlayFonts[0]->font)
        return;
    const TextureFont& entry = *overlayFonts[0];
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Whole-pixel offsets keep the glyphs aligned to the pixel grid. The baseline moves up by the
    // ascender and down by the scaled line height: y = 100, ascender 12.7, line height 20 and
    // scale 1 give 100 + 12 - 20 = 92.
    glTranslatef(std::trunc(x),
                 std::trunc(y) + std::trunc(entry.font->Ascender()) - std::trunc(float(entry.lineHeight) * entry.scale),
                 0.0f);
    // A length of -1 renders up to the terminating null.
    entry.font->Render(text, -1, FTPoint(), FTPoint(), FTGL::RENDER_ALL);
    glPopMatrix();
}
