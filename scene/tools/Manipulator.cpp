#include "scene/tools/Manipulator.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "mesh/MatrixDraw.h"
#include "mesh/Vertex.h"
#include "scene/options/OptionVariables.h"
#include "scene/display/OverlayText.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/undo/UndoCommand.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "shapes/Light.h"
#include "shapes/TransformSet.h"

namespace {

// Words of the selection buffer of a handle pick.
constexpr int kPickBufferWords = 200;

bool finite(const Point3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

} // namespace

Manipulator::Manipulator(TransformSet* set, const char* manipulatorLabel) : Tool(set), label(manipulatorLabel) {}

// ---- Shared Tool bodies -----------------------------------------------------------

bool Manipulator::mousePress(int x, int y, int, int, int, Viewport* viewport)
{
    return pickHandle(x, y, viewport) != ManipulatorHandle::None;
}

bool Manipulator::mouseHover(int x, int y, Viewport* viewport)
{
    if (isDragging())
        return mouseDrag(x, y, viewport);
    const int32_t handle = pickHandle(x, y, viewport);
    if (handle != highlightedHandle) {
        highlightedHandle = handle;
        needsRedrawFlag = true;
    }
    return false;
}

bool Manipulator::snapsEachPoint() { return transformSet && transformSet->selectedObjects.count == 0; }

void Manipulator::constrainToScreen()
{
    activateHandle(ManipulatorHandle::Free);
    highlightedHandle = ManipulatorHandle::Free;
}

void Manipulator::setConstraint(int handle)
{
    highlightedHandle = handle;
    activateHandle(handle);
}

bool Manipulator::collectPoints(Array<Vertex*>& points)
{
    points.clear();
    if (transformSet)
        for (int32_t i = 0; i < transformSet->vertices.count; ++i)
            points.append(transformSet->vertices[i]);
    return true;
}

void Manipulator::activateHandle(int32_t) {}

void Manipulator::setAnchorPoint(const Point3D& point)
{
    if (transformSet && transformSet->pivot) {
        transformSet->pivot->x = point.x;
        transformSet->pivot->y = point.y;
        transformSet->pivot->z = point.z;
    }
}

bool Manipulator::hasVerticesToMove() const { return transformSet && transformSet->vertices.count > 0; }

// ---- Picking ------------------------------------------------------------------------

int32_t Manipulator::pickHandle(int x, int y, Viewport* viewport)
{
    // without the view's context there is nothing to pick with
    if (!viewport || !glGetString(GL_VERSION))
        return ManipulatorHandle::None;

    GLuint buffer[kPickBufferWords];
    pushIdentityMatrices();
    glSelectBuffer(kPickBufferWords, buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(0);

    const int width = std::abs(viewport->width);
    const int height = std::abs(viewport->height);
    GLint rect[4] = {viewport->x, viewport->y, width, height};
    const double d = 1.2 * double(generalOptions.manipulatorSensitivity);
    glMatrixMode(GL_PROJECTION);
    gluPickMatrix(double(x), double(y), d, d, rect);
    glViewport(viewport->x, viewport->y, width, height);
    if (viewport->camera)
        viewport->camera->applyProjection(width, height);
    glMatrixMode(GL_MODELVIEW);
    drawPickHandles();

    popMatrices();
    const GLint hits = glRenderMode(GL_RENDER);

    // each record: name count, depth min, depth max, the names
    int32_t at = 0;
    for (GLint i = 0; i < hits && at < kPickBufferWords; ++i) {
        const GLuint names = buffer[at];
        if (names > 0 && at + 3 < kPickBufferWords)
            return int32_t(buffer[at + 3]);
        at += 3 + int32_t(names);
    }
    return ManipulatorHandle::None;
}

// ---- The frame -----------------------------------------------------------------------

Point3D Manipulator::anchor() const
{
    if (useOwnAnchor)
        return ownAnchor;
    const Vertex* pivot = transformSet ? transformSet->pivot : nullptr;
    return pivot ? Point3D(pivot->x, pivot->y, pivot->z) : Point3D();
}

Point3D Manipulator::axisVector(int32_t axis) const
{
    if (!transformSet)
        return Point3D();
    const Vertex* v = axis == 0 ? transformSet->axisX : axis == 1 ? transformSet->axisY : transformSet->axisZ;
    return v ? Point3D(v->x, v->y, v->z) : Point3D();
}

void Manipulator::updateDrawScale()
{
    const Point3D at = anchor();
    const int n = std::max(1, int(float(toolOptions.manipulatorSize) * devicePixelRatio));
    const Point3D a = unprojectAtPixelHeight(at, 0);
    const Point3D b = unprojectAtPixelHeight(at, n);
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    drawScale = float(std::sqrt(dx * dx + dy * dy + dz * dz));
}

void Manipulator::applyFrame() const
{
    const Point3D at = anchor();
    const Point3D x = axisVector(0), y = axisVector(1), z = axisVector(2);
    const GLfloat frame[16] = {x.x, x.y, x.z, 0.0f, y.x, y.y, y.z, 0.0f, z.x, z.y, z.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    glTranslatef(at.x, at.y, at.z);
    glScalef(drawScale, drawScale, drawScale);
    glMultMatrixf(frame);
}

// ---- Drawing ----------------------------------------------------------------------------

void Manipulator::draw3D()
{
    if (isPersistent() && !hasVerticesToMove())
        return;
    glShadeModel(GL_SMOOTH);
    updateDrawScale();
    glPushMatrix();
    applyFrame();
    glLineWidth(1.0f);
    glEnable(GL_NORMALIZE);

    // the parts behind the model, stippled
    glDepthFunc(GL_GEQUAL);
    glEnable(GL_LINE_STIPPLE);
    glEnable(GL_POLYGON_STIPPLE);
    drawHandles();

    glDepthFunc(GL_LESS);
    glDisable(GL_LINE_STIPPLE);
    glDisable(GL_POLYGON_STIPPLE);
    drawHandles();

    glDisable(GL_NORMALIZE);
    glPopMatrix();
}

void Manipulator::setHandleMaterials()
{
    const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
}

void Manipulator::useHandleColour(int32_t handle, const float* colour) const
{
    const bool selected = manipulatorEditMode || handle == highlightedHandle;
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, selected ? colorSettings.manipulatorSelected : colour);
}

void drawOctahedronGlyph(float radius)
{
    // four corners at each pole, so that every face is a quad
    static const GLfloat unit[12][3] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0},
                                        {-1, 0, 0}, {0, -1, 0}, {0, 0, 1},  {0, 0, 1},  {0, 0, 1}, {0, 0, 1}};
    static const GLubyte quads[32] = {0, 1, 5, 4, 1, 2, 6,  5, 2, 3, 7,  6,  3, 0, 4, 7,
                                      4, 5, 9, 8, 5, 6, 10, 9, 6, 7, 11, 10, 7, 4, 8, 11};
    GLfloat positions[12][3];
    for (int i = 0; i < 12; ++i)
        for (int k = 0; k < 3; ++k)
            positions[i][k] = unit[i][k] * radius;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions);
    glNormalPointer(GL_FLOAT, 0, unit);
    glDrawElements(GL_QUADS, 32, GL_UNSIGNED_BYTE, quads);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void drawHandleCube(float h)
{
    static const GLfloat normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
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

// ---- Drag support ------------------------------------------------------------------------

bool Manipulator::buildDragPlane(int32_t handle, Viewport* viewport, Point3D plane[3]) const
{
    const Point3D p = anchor();
    const Point3D x = axisVector(0), y = axisVector(1), z = axisVector(2);
    plane[0] = p;
    switch (handle) {
    case ManipulatorHandle::X:
    case ManipulatorHandle::Y:
    case ManipulatorHandle::Z: {
        const Point3D a = axisVector(handle);
        const Point3D b = handle == 0 ? y : handle == 1 ? z : x;
        const Point3D c = handle == 0 ? z : handle == 1 ? x : y;
        const Point3D wp = viewport->project(p);
        const Point3D wb = viewport->project(p + b);
        const Point3D wc = viewport->project(p + c);
        const double lb = std::hypot(double(wp.x) - wb.x, double(wp.y) - wb.y);
        const double lc = std::hypot(double(wp.x) - wc.x, double(wp.y) - wc.y);
        plane[1] = p + a;
        plane[2] = lc > lb ? p + c : p + b;
        break;
    }
    case ManipulatorHandle::Free: {
        const Point3D w = viewport->project(p);
        if (!finite(w))
            return false;
        const int wx = int(w.x), wy = int(w.y);
        plane[1] = viewport->unprojectAtPointDepth(p, wx, wy + 5);
        plane[2] = viewport->unprojectAtPointDepth(p, wx + 5, wy);
        break;
    }
    case ManipulatorHandle::XY:
        plane[1] = p + x;
        plane[2] = p + y;
        break;
    case ManipulatorHandle::YZ:
        plane[1] = p + y;
        plane[2] = p + z;
        break;
    case ManipulatorHandle::XZ:
        plane[1] = p + x;
        plane[2] = p + z;
        break;
    default: return false;
    }
    return finite(plane[0]) && finite(plane[1]) && finite(plane[2]);
}

bool Manipulator::hitPlane(Viewport* viewport, int x, int y, const Point3D plane[3], Point3D& hit)
{
    if (!viewport)
        return false;
    const Point3D nearPoint = viewport->unproject(x, y, 0.0f);
    const Point3D farPoint = viewport->unproject(x, y, 1.0f);
    if (!finite(nearPoint) || !finite(farPoint))
        return false;
    // in double: a plane seen edge-on gives no point rather than one far off
    const double d[3] = {double(farPoint.x) - nearPoint.x, double(farPoint.y) - nearPoint.y,
                         double(farPoint.z) - nearPoint.z};
    const double u[3] = {double(plane[1].x) - plane[0].x, double(plane[1].y) - plane[0].y,
                         double(plane[1].z) - plane[0].z};
    const double v[3] = {double(plane[2].x) - plane[0].x, double(plane[2].y) - plane[0].y,
                         double(plane[2].z) - plane[0].z};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double nn = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double dd = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double along = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
    if (!(nn > 0.0) || !(dd > 0.0) || std::fabs(along) <= 1.0e-6 * nn * dd)
        return false;
    const double t = (n[0] * (double(plane[0].x) - nearPoint.x) + n[1] * (double(plane[0].y) - nearPoint.y) +
                      n[2] * (double(plane[0].z) - nearPoint.z)) /
                     along;
    hit = Point3D(float(nearPoint.x + t * d[0]), float(nearPoint.y + t * d[1]), float(nearPoint.z + t * d[2]));
    return finite(hit);
}

void Manipulator::pushDragUndo(bool withLevels)
{
    dragUndo = nullptr;
    if (!currentScene) {
        transformSet->storeStartState();
        return;
    }
    currentScene->toolManager->pushTransformUndo(true, withLevels);
    const UndoStack& stack = currentScene->commandManager->modelUndoStack;
    if (stack.undoList.count > 0)
        dragUndo = stack.undoList[stack.undoList.count - 1];
}

void Manipulator::revertDrag(bool displacements)
{
    TransformSet& set = *transformSet;
    if (currentScene && dragUndo) {
        UndoStack& stack = currentScene->commandManager->modelUndoStack;
        if (stack.undoList.count > 0 && stack.undoList[stack.undoList.count - 1] == dragUndo) {
            stack.undo();
            if (stack.redoList.count > 0 && stack.redoList[stack.redoList.count - 1] == dragUndo) {
                --stack.redoList.count;
                delete dragUndo;
            }
        }
    }
    dragUndo = nullptr;
    if (set.startPositions.count == set.vertices.count)
        for (int32_t i = 0; i < set.vertices.count; ++i)
            static_cast<Point3D&>(*set.vertices[i]) = set.startPositions[i];
    for (int32_t i = 0; displacements && i < set.displacedVertices.count && i < set.startDisplacements.count; ++i)
        set.displacedVertices[i]->setDisplacement(set.startDisplacements[i]);
    if (set.pivot)
        static_cast<Point3D&>(*set.pivot) = set.startPivot;
    if (set.axisX && set.axisY && set.axisZ) {
        static_cast<Point3D&>(*set.axisX) = set.startAxisX;
        static_cast<Point3D&>(*set.axisY) = set.startAxisY;
        static_cast<Point3D&>(*set.axisZ) = set.startAxisZ;
    }
    set.updateDependents();
}

void Manipulator::dropDrag(bool& dragging, bool& dragPending, bool displacements)
{
    if (dragging && !dragPending) {
        revertDrag(displacements);
        updateBounds();
    }
    dragging = false;
    dragPending = false;
}

void Manipulator::refreshFollowers()
{
    if (currentScene)
        currentScene->applicationManager->numericWindowsDirty = true;
}

void Manipulator::updateBounds()
{
    if (currentScene)
        currentScene->objectManager->updateBounds();
}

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
