#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "scene/options/OptionVariables.h"
#include "scene/display/Viewport.h"
#include "scene/tools/Manipulators.h"
#include "shapes/TransformSet.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

bool finite(const Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The angle in degrees between two vectors taken as unit; a cosine rounded
// past +-1 stays inside.
double angleBetween(const Point3D& a, const Point3D& b)
{
    const double c = std::max(-1.0, std::min(1.0, double(dot(a, b))));
    return std::acos(c) * kDegreesPerRadian;
}

} // namespace

// ---- Glyphs -------------------------------------------------------------------------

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
                const int n = (s + 1) % kSectors;
                quads[q++] = GLubyte(r * kSectors + s);
                quads[q++] = GLubyte(r * kSectors + n);
                quads[q++] = GLubyte((r + 1) * kSectors + n);
                quads[q++] = GLubyte((r + 1) * kSectors + s);
            }
        built = true;
    }
    GLfloat positions[kRings * kSectors][3];
    for (int i = 0; i < kRings * kSectors; ++i)
        for (int k = 0; k < 3; ++k)
            positions[i][k] = unit[i][k] * radius;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions);
    glNormalPointer(GL_FLOAT, 0, unit);
    glDrawElements(GL_QUADS, (kRings - 1) * kSectors * 4, GL_UNSIGNED_BYTE, quads);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void drawScreenRing(float r)
{
    if (!toolOptions.showPlanarHandles)
        return;
    const WindowOrigin origin;
    if (!origin.placed)
        return;
    const double size = toolOptions.manipulatorSize;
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
    if (axis == 2)
        glRotatef(-90.0f, 0.0f, 0.0f, 1.0f);
    drawLeverBar(along);
    glPopMatrix();
}

// ---- Events ------------------------------------------------------------------------

bool RotateManipulator::mousePress(int, int, int, int, int, Viewport*)
{
    if (!viewToggles.showManipulators)
        return false;
    activeHandle = currentHandle();
    if (activeHandle == ManipulatorHandle::None)
        return false;
    dragging = dragPending = true;
    return true;
}

bool RotateManipulator::mouseDrag(int x, int y, Viewport* viewport)
{
    if (dragPending && dragging) {
        // a lever's drag starts with the first ray that meets its plane
        if (!beginDrag(x, y, viewport))
            return true;
        dragPending = false;
        pushDragUndo(true);
    }
    if (!dragging)
        return false;
    dragTo(x, y, viewport, snapStep);
    needsRedrawFlag = true;
    return true;
}

bool RotateManipulator::mouseRelease(int, int, Viewport*)
{
    dragging = false;
    dragPending = false;
    updateBounds();
    return false;
}

void RotateManipulator::constrainToScreen()
{
    activateHandle(ManipulatorHandle::ScreenRing);
    highlightedHandle = ManipulatorHandle::ScreenRing;
}

void RotateManipulator::activateHandle(int32_t handle)
{
    activeHandle = handle;
    if (handle != ManipulatorHandle::None)
        dragging = dragPending = true;
}

void RotateManipulator::cancelDrag() { dropDrag(dragging, dragPending, true); }

// ---- The drag ----------------------------------------------------------------------

bool RotateManipulator::beginDrag(int x, int y, Viewport* viewport)
{
    if (!viewport)
        return false;
    const Point3D p = anchor();
    const Point3D ax = axisVector(0), ay = axisVector(1), az = axisVector(2);
    Point3D plane[3] = {p, p, p};
    const bool lever = activeHandle >= ManipulatorHandle::X && activeHandle <= ManipulatorHandle::Z;
    if (activeHandle == ManipulatorHandle::X) {
        plane[1] = p + ax;
        plane[2] = p + ay;
    } else if (activeHandle == ManipulatorHandle::Y) {
        plane[1] = p + ay;
        plane[2] = p + az;
    } else if (activeHandle == ManipulatorHandle::Z) {
        plane[1] = p + az;
        plane[2] = p + ax;
    }
    Point3D hit;
    if (lever && !hitPlane(viewport, x, y, plane, hit))
        return false;
    if (lever) {
        for (int i = 0; i < 3; ++i)
            planePoints[i] = plane[i];
        startHit = hit;
    } else {
        planePoints[0] = Point3D(float(x), float(y), 0.0f);
    }
    startAxisX = ax;
    startAxisY = ay;
    startAxisZ = az;
    transformSet->storeStartState();
    return true;
}

bool RotateManipulator::rotationAt(int x, int y, Viewport* viewport, Point3D& axis, float& angle) const
{
    axis = Point3D();
    angle = 0.0f;
    if (!viewport)
        return false;
    const Point3D p = anchor();
    double degrees = 0.0;
    switch (activeHandle) {
    case ManipulatorHandle::X:
    case ManipulatorHandle::Y:
    case ManipulatorHandle::Z: {
        Point3D hit;
        if (!hitPlane(viewport, x, y, planePoints, hit))
            return false;
        axis = activeHandle == ManipulatorHandle::X   ? startAxisZ
               : activeHandle == ManipulatorHandle::Y ? startAxisX
                                                      : startAxisY;
        const Point3D u1 = normalized(hit - p);
        const Point3D u0 = normalized(startHit - p);
        degrees = angleBetween(u1, u0);
        if (dot(cross(u1, u0), axis) < 0.0f)
            degrees = -degrees;
        break;
    }
    case ManipulatorHandle::ScreenRing: {
        const Point3D w = viewport->project(p);
        const int sx = int(planePoints[0].x), sy = int(planePoints[0].y);
        const double s[2] = {sx - double(w.x), sy - double(w.y)};
        const double c[2] = {x - double(w.x), y - double(w.y)};
        const double ls = std::hypot(s[0], s[1]), lc = std::hypot(c[0], c[1]);
        if (!(ls > 0.0) || !(lc > 0.0))
            return true;
        const double cosine = std::max(-1.0, std::min(1.0, (s[0] * c[0] + s[1] * c[1]) / (ls * lc)));
        degrees = std::acos(cosine) * kDegreesPerRadian;
        const Point3D w0 = viewport->unprojectAtPointDepth(p, sx, sy);
        const Point3D w1 = viewport->unprojectAtPointDepth(p, x, y);
        axis = normalized(cross(w1 - p, w0 - p));
        if (degrees == 0.0 || length(axis) < 0.5) {
            axis = Point3D();
            return true;
        }
        break;
    }
    case ManipulatorHandle::Free: {
        const int sx = int(planePoints[0].x), sy = int(planePoints[0].y);
        const Point3D d = normalized(viewport->unprojectAtPointDepth(p, x, y) - p);
        const Point3D v = normalized(viewport->unproject(sx, sy, 1.0f) - viewport->unproject(sx, sy, 0.0f));
        axis = normalized(cross(d, v));
        degrees = -std::hypot(double(x - sx), double(y - sy));
        break;
    }
    default: return true;
    }
    angle = float(degrees);
    if (!finite(axis) || !std::isfinite(angle)) {
        axis = Point3D();
        angle = 0.0f;
        return false;
    }
    return true;
}

float RotateManipulator::snapAngle(float angle, float step)
{
    if (!(step > 0.0f) || !std::isfinite(step))
        return angle;
    const float w = std::min(step / 3.0f, 5.0f);
    const float k1 = std::trunc((angle - w) / step);
    const float k2 = std::trunc((angle + w) / step);
    if (k1 != k2 || (angle - w < 0.0f && 0.0f < angle + w)) {
        const float sigma = angle < 0.0f ? -1.0f : 1.0f;
        return std::trunc((angle + sigma * w) / step) * step;
    }
    return angle;
}

void RotateManipulator::dragTo(int x, int y, Viewport* viewport, float step)
{
    Point3D axis;
    float angle = 0.0f;
    if (!rotationAt(x, y, viewport, axis, angle))
        return;
    angle = snapAngle(angle, step);
    if (length(axis) == 0.0) {
        // no turn: the start state
        axis = Point3D(0.0f, 0.0f, 1.0f);
        angle = 0.0f;
    }
    transformSet->rotate(anchor(), axis, false, angle);
    refreshFollowers();
}

// ---- Drawing ------------------------------------------------------------------------

namespace {

// The lever of axis i turned as drawn (Z: about local Z by angle zTurn).
void turnLever(int32_t axis, float zTurn)
{
    if (axis == 0)
        glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
    else if (axis == 1)
        glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    else
        glRotatef(zTurn, 0.0f, 0.0f, 1.0f);
}

} // namespace

void RotateManipulator::drawHandles()
{
    if (!hasVerticesToMove())
        return;
    setHandleMaterials();
    const float offset = toolOptions.manipulatorHandleOffset;
    useHandleColour(ManipulatorHandle::Free, colorSettings.manipulatorCenter);
    drawSphereGlyph(0.065f);
    if (toolOptions.showPlanarHandles) {
        glDisable(GL_LIGHTING);
        const bool ring = manipulatorEditMode || highlightedHandle == ManipulatorHandle::ScreenRing;
        glColor3fv(ring ? colorSettings.manipulatorSelected : colorSettings.manipulatorCenter);
        drawScreenRing(0.2f);
        glEnable(GL_LIGHTING);
    }
    for (int32_t axis : {2, 0, 1}) {
        glPushMatrix();
        turnLever(axis, 90.0f);
        useHandleColour(axis, axisColour(axis));
        localLine(0.0f, offset);
        drawLeverBar(offset);
        glPopMatrix();
    }
}

void RotateManipulator::drawPickHandles()
{
    const float offset = toolOptions.manipulatorHandleOffset;
    glPushMatrix();
    applyFrame();
    glLoadName(ManipulatorHandle::Free);
    drawSphereGlyph(0.065f);
    if (toolOptions.showPlanarHandles) {
        glLoadName(ManipulatorHandle::ScreenRing);
        drawScreenRing(0.2f);
    }
    for (int32_t axis = 0; axis < 3; ++axis) {
        glPushMatrix();
        turnLever(axis, -90.0f);
        glLoadName(GLuint(axis));
        drawLeverBar(offset);
        glPopMatrix();
    }
    glPopMatrix();
}
