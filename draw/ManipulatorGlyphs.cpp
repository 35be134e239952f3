/*
 * Draws the small OpenGL shapes that manipulator handles are built from, for display and for
 * picking alike. The shapes are placed in whatever matrix is in force: a caller turns local Z onto
 * a frame axis, then sets lines, cones, cubes and bars along it. Helpers that move the matrix for
 * one piece restore it, while the two turn functions leave their rotation for the caller to pop.
 * WindowOrigin links this local space to window pixels, which the viewer-facing ring depends on.
 */
#include "draw/ManipulatorGlyphs.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "mesh/MatrixDraw.h"
#include "mesh/Geometry.h"
#include "scene/display/OverlayText.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/options/OptionVariables.h"
#include "shapes/Light.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

bool finite(const Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Draws quads over unit-sphere points scaled by radius, the points being
// their own normals.
template <int N>
void drawScaledQuads(const GLfloat (&unit)[N][3], float radius, const GLubyte* quads, int quadIndices)
{
    // A stack copy is enough because glDrawElements reads client arrays before it returns. The
    // normals stay unscaled and so keep unit length at any radius.
    GLfloat positions[N][3];
    for (int i = 0; i < N; ++i)
        for (int k = 0; k < 3; ++k)
            positions[i][k] = unit[i][k] * radius;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions);
    glNormalPointer(GL_FLOAT, 0, unit);
    glDrawElements(GL_QUADS, quadIndices, GL_UNSIGNED_BYTE, quads);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

} // namespace

// Quad 0, 1, 5, 4 uses two coincident pole points, so it shows as the triangle between the lower
// pole, +Y and +X.
void drawOctahedronGlyph(float radius)
{
    // four corners at each pole, so that every face is a quad
    static const GLfloat unit[12][3] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0},
                                        {-1, 0, 0}, {0, -1, 0}, {0, 0, 1},  {0, 0, 1},  {0, 0, 1}, {0, 0, 1}};
    static const GLubyte quads[32] = {0, 1, 5, 4, 1, 2, 6,  5, 2, 3, 7,  6,  3, 0, 4, 7,
                                      4, 5, 9, 8, 5, 6, 10, 9, 6, 7, 11, 10, 7, 4, 8, 11};
    drawScaledQuads(unit, radius, quads, 32);
}

void drawHandleCube(float h)
{
    static const GLfloat normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // Row f belongs to normals[f], with corners counter-clockwise seen from outside. An h of 0.05
    // gives a cube 0.1 wide.
    static const GLfloat corners[6][4][3] = {
        {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}, {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
        {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}}, {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}, {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}},
    };
    glBegin(GL_QUADS);
    for (int f = 0; f < 6; ++f) {
        glNormal3fv(normals[f]);
        for (int c = 0; c < 4; ++c)
            glVertex3f(corners[f][c][0] * h, corners[f][c][1] * h, corners[f][c][2] * h);
    }
    glEnd();
}

const float* axisColour(int32_t axis)
{
    return axis == 0 ? colorSettings.manipulatorX : axis == 1 ? colorSettings.manipulatorY : colorSettings.manipulatorZ;
}

// Turns the local Z axis onto frame axis 0 (X), 1 (Y) or 2 (Z).
void turnOntoAxis(int32_t axis)
{
    // These turns put local X, across which the plane square is thin, on -Z, X and -Y. Without the
    // quarter turn for axis 2 its square would lie in the YZ plane, like that of axis 1.
    if (axis == 0)
        glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
    else if (axis == 1)
        glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    else
        glRotatef(-90.0f, 0.0f, 0.0f, 1.0f);
}

// The plane square of an axis, thin across the turned local X.
void drawPlaneSquare(float offset)
{
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, offset - 0.2f);
    glScalef(0.15f, 1.0f, 1.0f);
    drawHandleCube(0.065f);
    glPopMatrix();
}

// Axis 2 is left alone because drawLever adds the quarter turn for it; after turnOntoAxis the Z
// bar would be turned twice.
void turnOntoOwnAxis(int32_t axis)
{
    if (axis == 0)
        glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
    else if (axis == 1)
        glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
}

void localLine(float from, float to)
{
    glBegin(GL_LINES);
    glVertex3f(0.0f, 0.0f, from);
    glVertex3f(0.0f, 0.0f, to);
    glEnd();
}

void drawAt(float along, void (*glyph)(float), float size)
{
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, along);
    glyph(size);
    glPopMatrix();
}

void drawCone(float along)
{
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, along);
    Light::drawConeGlyph(0.06f, 0.2f);
    glPopMatrix();
}

// Reads the GL state once, so unproject keeps answering for this frame after the matrices change.
// It must not run between glBegin and glEnd, where glGet calls are errors.
WindowOrigin::WindowOrigin()
{
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, view);
    placed = gluProject(0.0, 0.0, 0.0, model, projection, view, &x, &y, &z) == GL_TRUE;
}

bool WindowOrigin::unproject(double dx, double dy, double point[3]) const
{
    return gluUnProject(x + dx, y + dy, z, model, projection, view, &point[0], &point[1], &point[2]) == GL_TRUE;
}

void drawScreenText(SceneDisplayManager& display, const char* text, float x, float y, bool keepViewport)
{
    if (keepViewport)
        glPushAttrib(GL_VIEWPORT_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    display.setScreenProjection();
    // Without the depth test the text covers the scene, and without lighting glColor sets its
    // colour. Both are enabled afterwards, whatever they were before.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glColor3fv(colorSettings.viewportText);
    drawText2D(text, nullptr, x, y);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    popMatrices();
    if (keepViewport)
        glPopAttrib();
}

void drawSphereGlyph(float radius)
{
    constexpr int kRings = 6, kSectors = 9;
    static GLfloat unit[kRings * kSectors][3];
    static GLubyte quads[(kRings - 1) * kSectors * 4];
    static bool built = false;
    if (!built) {
        for (int r = 0; r < kRings; ++r) {
            const double lat = (-90.0 + 36.0 * r) / kDegreesPerRadian;
            for (int s = 0; s < kSectors; ++s) {
                const double lon = 40.0 * s / kDegreesPerRadian;
                GLfloat* u = unit[r * kSectors + s];
                u[0] = GLfloat(std::cos(lat) * std::cos(lon));
                u[1] = GLfloat(std::cos(lat) * std::sin(lon));
                u[2] = GLfloat(std::sin(lat));
            }
        }
        int q = 0;
        for (int r = 0; r + 1 < kRings; ++r)
            for (int s = 0; s < kSectors; ++s) {
                // The last sector joins the first: r = 1, s = 8 gives n = 0 and the quad 17, 9,
                // 18, 26.
                const int n = (s + 1) % kSectors;
                quads[q++] = GLubyte(r * kSectors + s);
                quads[q++] = GLubyte(r * kSectors + n);
                quads[q++] = GLubyte((r + 1) * kSectors + n);
                quads[q++] = GLubyte((r + 1) * kSectors + s);
            }
        built = true;
    }
    drawScaledQuads(unit, radius, quads, (kRings - 1) * kSectors * 4);
}

void drawScreenRing(float r)
{
    if (!toolOptions.showPlanarHandles)
        return;
    const WindowOrigin origin;
    if (!origin.placed)
        return;
    const double size = toolOptions.manipulatorSize;
    // The local origin is zero, so the unprojected points are already vectors for screen up and
    // right. Each is normalised on its own, so the unequal x and y stretch of a pick matrix does
    // not distort the ring.
    double up[3] = {0, 0, 0}, right[3] = {0, 0, 0};
    if (!origin.unproject(0.0, size, up) || !origin.unproject(size, 0.0, right))
        return;
    const Point3D u = normalized(Point3D(float(up[0]), float(up[1]), float(up[2])));
    const Point3D v = normalized(Point3D(float(right[0]), float(right[1]), float(right[2])));
    if (!finite(u) || !finite(v))
        return;
    GLfloat width = 1.0f;
    glGetFloatv(GL_LINE_WIDTH, &width);
    glLineWidth(2.0f);
    const float radius = toolOptions.manipulatorHandleOffset + r;
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < 48; ++i) {
        // The step is a 48th of a full turn: i = 12 gives about pi / 2, the point straight up on
        // screen.
        const double t = i * 0.1308997;
        const Point3D p = (v * float(std::cos(t)) + u * float(std::sin(t))) * radius;
        glVertex3f(p.x, p.y, p.z);
    }
    glEnd();
    glLineWidth(width);
}

void drawLeverBar(float along)
{
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, along);
    glScalef(0.4f, 5.0f, 1.0f);
    drawHandleCube(0.035f);
    glPopMatrix();
}

void drawLever(int32_t axis, float along)
{
    glPushMatrix();
    // After turnOntoOwnAxis the bars of axes 0, 1 and 2 thus lie along frame Y, Z and X.
    if (axis == 2)
        glRotatef(-90.0f, 0.0f, 0.0f, 1.0f);
    drawLeverBar(along);
    glPopMatrix();
}
