/*
 * Draws the handles of the transform manipulators and finds which handle lies under a window
 * position. For display, draw3D refreshes the draw scale, applies the manipulator's frame and has
 * the handles drawn in two depth passes, so the drawHandles overloads expect that frame to be in
 * force. For picking, pickHandle enters OpenGL selection mode and calls drawPickHandles, whose
 * overloads apply the frame themselves and load a name before each part. Those names are the
 * handle codes that drawing compares with highlightedHandle, so codes and positions have to agree
 * between the two sides. The multi manipulator has a draw3D of its own and runs its parts' draw3D
 * at points along a line.
 */
#include "draw/ManipulatorPainter.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "draw/ManipulatorGlyphs.h"
#include "mesh/MatrixDraw.h"
#include "scene/Scene.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/options/OptionVariables.h"
#include "scene/tools/Manipulators.h"
#include "scene/tools/ReferenceManipulator.h"
#include "scene/tools/SceneToolManager.h"
#include "shapes/TransformSet.h"

namespace {

// Words of the selection buffer of a handle pick.
constexpr int kPickBufferWords = 200;
// The balls of the value, orient and multi manipulators, in manipulator units.
constexpr float kBallRadius = 0.065f;
// The value manipulator's pick sphere around the anchor, in manipulator units.
constexpr float kPickRadius = 4.0f;
// The multi manipulator's line to its balls.
constexpr float kLineColour[3] = {0.96862745f, 0.67058825f, 0.050980393f};

// The ambient and diffuse colour of a handle of m: "Manipulator Selected"
// when it is highlighted or in manipulator edit mode.
void useHandleColour(const Manipulator& m, int32_t handle, const float* colour)
{
    // Edit mode marks the handle as selected whatever its code. glMaterialfv reads four floats
    // here, so colour must point to at least four.
    const bool selected = manipulatorEditMode || handle == m.highlightedHandle;
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, selected ? colorSettings.manipulatorSelected : colour);
}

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

// The unit vector, in the frame in force, that points up and to the right
// on screen from the frame's origin; zero when it cannot be made.
Point3D upRight()
{
    const WindowOrigin origin;
    double up[3] = {0.0, 0.0, 0.0};
    // One pixel right and two up gives a line about 63 degrees above the horizontal. The result is
    // relative to the local origin, so it is already a direction.
    if (!origin.placed || !origin.unproject(1.0, 2.0, up))
        return Point3D();
    const Point3D u{float(up[0]), float(up[1]), float(up[2])};
    const float n = length(u);
    // The negated comparison refuses a NaN length along with zero.
    if (!(n > 0.0f) || !std::isfinite(n))
        return Point3D();
    return u * (1.0f / n);
}

} // namespace

// ---- Shared ------------------------------------------------------------

int32_t ManipulatorPainter::pickHandle(Manipulator& m, int x, int y, Viewport* viewport)
{
    // without the view's context there is nothing to pick with
    if (!viewport || !glGetString(GL_VERSION))
        return ManipulatorHandle::None;

    // The result is the first name of the first hit record, not of the nearest one. Records come
    // in drawing order, so where handles overlap under the cursor, the one drawn first in
    // drawPickHandles wins.
    GLuint buffer[kPickBufferWords];
    pushIdentityMatrices();
    // The buffer must be handed over before GL_SELECT is entered, and glInitNames is ignored
    // outside that mode. The pushed 0 gives glLoadName an entry to replace; on an empty name stack
    // it would be an error.
    glSelectBuffer(kPickBufferWords, buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(0);

    const int width = std::abs(viewport->width);
    const int height = std::abs(viewport->height);
    GLint rect[4] = {viewport->x, viewport->y, width, height};
    // Side of the pick square in pixels: a sensitivity of 10 gives 12, so parts within 6 pixels to
    // each side of the position count as hit.
    const double d = 1.2 * double(generalOptions.manipulatorSensitivity);
    // The pick matrix goes in before the camera's projection so that it magnifies the projected
    // result. It takes x and y as window coordinates, with y counted from the bottom.
    glMatrixMode(GL_PROJECTION);
    gluPickMatrix(double(x), double(y), d, d, rect);
    glViewport(viewport->x, viewport->y, width, height);
    if (viewport->camera)
        viewport->camera->applyProjection(width, height);
    glMatrixMode(GL_MODELVIEW);
    m.drawPickHandles();

    popMatrices();
    // Leaving selection mode returns the number of records, or -1 when the buffer overflowed; the
    // loop then does not run and the pick yields None. A record with one name takes four words, so
    // the buffer holds 50 of them.
    const GLint hits = glRenderMode(GL_RENDER);

    // each record: name count, depth min, depth max, the names
    int32_t at = 0;
    for (GLint i = 0; i < hits && at < kPickBufferWords; ++i) {
        // A hit on the plane square of axis 1 reads 1, min, max, 5 and returns 5. A record without
        // names is passed over by its three header words.
        const GLuint names = buffer[at];
        if (names > 0 && at + 3 < kPickBufferWords)
            return int32_t(buffer[at + 3]);
        at += 3 + int32_t(names);
    }
    return ManipulatorHandle::None;
}

void ManipulatorPainter::applyFrame(const Manipulator& m)
{
    const Point3D at = m.anchor();
    const Point3D x = m.axisVector(0), y = m.axisVector(1), z = m.axisVector(2);
    // OpenGL reads this column by column, so the axis vectors are the columns. A local point p
    // lands at anchor + drawScale * (p.x * x + p.y * y + p.z * z): at scale 2, local (1, 0, 0)
    // goes to anchor + 2 * x.
    const GLfloat frame[16] = {x.x, x.y, x.z, 0.0f, y.x, y.y, y.z, 0.0f, z.x, z.y, z.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    glTranslatef(at.x, at.y, at.z);
    glScalef(m.drawScale, m.drawScale, m.drawScale);
    glMultMatrixf(frame);
}

void ManipulatorPainter::draw3D(Manipulator& m)
{
    if (m.isPersistent() && !m.hasVerticesToMove())
        return;
    glShadeModel(GL_SMOOTH);
    m.updateDrawScale();
    glPushMatrix();
    m.applyFrame();
    glLineWidth(1.0f);
    // The frame's scale and the squashed glyphs change the length of the normals, and lighting
    // needs them at unit length.
    glEnable(GL_NORMALIZE);

    // the parts behind the model, stippled
    glDepthFunc(GL_GEQUAL);
    glEnable(GL_LINE_STIPPLE);
    glEnable(GL_POLYGON_STIPPLE);
    m.drawHandles();

    // This pass draws the parts in front of the model solid, and GL_LESS stays in force
    // afterwards. As drawHandles runs twice, an overload must leave the matrix as it found it.
    glDepthFunc(GL_LESS);
    glDisable(GL_LINE_STIPPLE);
    glDisable(GL_POLYGON_STIPPLE);
    m.drawHandles();

    glDisable(GL_NORMALIZE);
    glPopMatrix();
}

void ManipulatorPainter::setHandleMaterials()
{
    // Clears what earlier drawing left in the material, so that no foreign highlight or glow shows
    // on a handle. The handle colour has to be set after this call, which would wipe it.
    const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
}

// ---- Translate -------------------------------------------------------------

void ManipulatorPainter::drawHandles(TranslateManipulator& m)
{
    if (m.hidden)
        return;
    setHandleMaterials();
    const float offset = toolOptions.manipulatorHandleOffset;
    useHandleColour(m, ManipulatorHandle::Free, colorSettings.manipulatorCenter);
    drawOctahedronGlyph(0.08f);
    // Axis i has code i for its arrow and i + 4 for its plane square, so codes 4, 5 and 6 are the
    // XY, YZ and XZ squares.
    for (int32_t i = 0; i < 3; ++i) {
        glPushMatrix();
        turnOntoAxis(i);
        useHandleColour(m, i, axisColour(i));
        localLine(0.0f, offset);
        drawCone(offset - 0.05f);
        if (toolOptions.showPlanarHandles) {
            useHandleColour(m, i + 4, axisColour(i));
            drawPlaneSquare(offset);
        }
        glPopMatrix();
    }
}

void ManipulatorPainter::drawPickHandles(TranslateManipulator& m)
{
    if (m.hidden || !m.hasVerticesToMove())
        return;
    const float offset = toolOptions.manipulatorHandleOffset;
    glPushMatrix();
    m.applyFrame();
    glLoadName(ManipulatorHandle::Free);
    drawHandleCube(0.04f);
    for (int32_t i = 0; i < 3; ++i) {
        glPushMatrix();
        turnOntoAxis(i);
        glLoadName(GLuint(i));
        drawCone(offset - 0.05f);
        if (toolOptions.showPlanarHandles) {
            glLoadName(GLuint(i + 4));
            drawPlaneSquare(offset);
        }
        // The square may have replaced the name, so the axis code is loaded again for the shaft.
        // The line starts away from the centre, which leaves that area to the free handle: an
        // offset of 1 gives 0.3 to 0.8.
        glLoadName(GLuint(i));
        localLine(0.3f * offset, 0.8f);
        glPopMatrix();
    }
    glPopMatrix();
}

// ---- Scale -----------------------------------------------------------------

void ManipulatorPainter::drawHandles(ScaleManipulator& m)
{
    setHandleMaterials();
    const float offset = toolOptions.manipulatorHandleOffset;
    useHandleColour(m, ManipulatorHandle::Free, colorSettings.manipulatorCenter);
    drawHandleCube(0.05f);
    for (int32_t i = 0; i < 3; ++i) {
        glPushMatrix();
        turnOntoAxis(i);
        useHandleColour(m, i, axisColour(i));
        localLine(0.0f, offset);
        drawAt(offset, drawHandleCube, 0.05f);
        if (toolOptions.showPlanarHandles) {
            useHandleColour(m, i + 4, axisColour(i));
            drawPlaneSquare(offset);
        }
        glPopMatrix();
    }
}

void ManipulatorPainter::drawPickHandles(ScaleManipulator& m)
{
    if (!m.hasVerticesToMove())
        return;
    const float offset = toolOptions.manipulatorHandleOffset;
    glPushMatrix();
    m.applyFrame();
    glLoadName(ManipulatorHandle::Free);
    drawHandleCube(0.05f);
    for (int32_t i = 0; i < 3; ++i) {
        glPushMatrix();
        turnOntoAxis(i);
        // Only the end cube stands for the axis here; the shaft that drawHandles shows cannot be
        // picked.
        glLoadName(GLuint(i));
        drawAt(offset, drawHandleCube, 0.05f);
        if (toolOptions.showPlanarHandles) {
            glLoadName(GLuint(i + 4));
            drawPlaneSquare(offset);
        }
        glPopMatrix();
    }
    glPopMatrix();
}

// ---- Rotate ----------------------------------------------------------------

void ManipulatorPainter::drawHandles(RotateManipulator& m)
{
    if (!m.hasVerticesToMove())
        return;
    setHandleMaterials();
    const float offset = toolOptions.manipulatorHandleOffset;
    useHandleColour(m, ManipulatorHandle::Free, colorSettings.manipulatorCenter);
    drawSphereGlyph(0.065f);
    if (toolOptions.showPlanarHandles) {
        // The ring's lines have no normals, so it is drawn unlit with glColor; the materials count
        // again once lighting is back on.
        glDisable(GL_LIGHTING);
        const bool ring = manipulatorEditMode || m.highlightedHandle == ManipulatorHandle::ScreenRing;
        glColor3fv(ring ? colorSettings.manipulatorSelected : colorSettings.manipulatorCenter);
        drawScreenRing(0.2f);
        glEnable(GL_LIGHTING);
    }
    for (int32_t axis : {2, 0, 1}) {
        glPushMatrix();
        // The bar looks the same after a half turn, so the 90 degrees here and the -90 of the
        // picking pass put the Z lever in the same place.
        turnLever(axis, 90.0f);
        useHandleColour(m, axis, axisColour(axis));
        localLine(0.0f, offset);
        drawLeverBar(offset);
        glPopMatrix();
    }
}

void ManipulatorPainter::drawPickHandles(RotateManipulator& m)
{
    const float offset = toolOptions.manipulatorHandleOffset;
    glPushMatrix();
    m.applyFrame();
    glLoadName(ManipulatorHandle::Free);
    drawSphereGlyph(0.065f);
    if (toolOptions.showPlanarHandles) {
        glLoadName(ManipulatorHandle::ScreenRing);
        drawScreenRing(0.2f);
    }
    for (int32_t axis = 0; axis < 3; ++axis) {
        glPushMatrix();
        turnLever(axis, -90.0f);
        // The axis codes go to the bars alone, as no shaft is drawn for picking.
        glLoadName(GLuint(axis));
        drawLeverBar(offset);
        glPopMatrix();
    }
    glPopMatrix();
}

// ---- Universal -------------------------------------------------------------

void ManipulatorPainter::drawHandles(UniversalManipulator& m)
{
    if (!m.hasVerticesToMove())
        return;
    setHandleMaterials();
    const float offset = toolOptions.manipulatorHandleOffset;
    const float* selected = colorSettings.manipulatorSelected;
    useHandleColour(m, UniversalManipulator::kCentreCube, colorSettings.manipulatorCenter);
    drawHandleCube(0.05f);
    if (toolOptions.showPlanarHandles) {
        glDisable(GL_LIGHTING);
        const bool ring = manipulatorEditMode || m.highlightedHandle == UniversalManipulator::kRing;
        glColor3fv(ring ? selected : colorSettings.manipulatorCenter);
        drawScreenRing(0.35f);
        glEnable(GL_LIGHTING);
    }
    // Unlike useHandleColour this ignores manipulatorEditMode: in that mode the centre cube and
    // the ring show as selected, while the axis parts change only when highlighted.
    auto colour = [&](int32_t code, int32_t axis) {
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE,
                     m.highlightedHandle == code ? selected : axisColour(axis));
    };
    for (int32_t i = 0; i < 3; ++i) {
        glPushMatrix();
        turnOntoOwnAxis(i);
        // The shaft takes code -2 and has no counterpart in the picking pass. With an offset of 1
        // it ends at 1.18, where the end cube sits, with the cone placed at 0.72 and the lever at
        // 1.
        colour(-2, i);
        localLine(0.0f, offset + 0.2f - 0.02f);
        colour(i, i);
        drawCone(offset - 0.2f - 0.08f);
        colour(i + UniversalManipulator::kFirstLever, i);
        drawLever(i, offset);
        colour(i + UniversalManipulator::kFirstEndCube, i);
        drawAt(offset + 0.2f - 0.02f, drawHandleCube, 0.05f);
        glPopMatrix();
    }
}

void ManipulatorPainter::drawPickHandles(UniversalManipulator& m)
{
    if (!m.hasVerticesToMove())
        return;
    const float offset = toolOptions.manipulatorHandleOffset;
    glPushMatrix();
    m.applyFrame();
    glLoadName(UniversalManipulator::kCentreCube);
    drawHandleCube(0.04f);
    if (toolOptions.showPlanarHandles) {
        glLoadName(UniversalManipulator::kRing);
        drawScreenRing(0.35f);
    }
    for (int32_t i = 0; i < 3; ++i) {
        glPushMatrix();
        turnOntoOwnAxis(i);
        // Each name must equal the code that drawHandles passes to colour for the same part, or
        // pointing at one part would light up another.
        glLoadName(GLuint(i));
        drawCone(offset - 0.2f - 0.08f);
        glLoadName(GLuint(i + UniversalManipulator::kFirstLever));
        drawLever(i, offset);
        glLoadName(GLuint(i + UniversalManipulator::kFirstEndCube));
        drawAt(offset + 0.2f - 0.02f, drawHandleCube, 0.05f);
        glPopMatrix();
    }
    glPopMatrix();
}

// ---- Snapping --------------------------------------------------------------

void ManipulatorPainter::drawHandles(SnappingManipulator& m)
{
    if (!m.hasVerticesToMove())
        return;
    const WindowOrigin origin;

    setHandleMaterials();
    const float offset = toolOptions.manipulatorHandleOffset;
    const float* selected = colorSettings.manipulatorSelected;
    useHandleColour(m, ManipulatorHandle::Free, colorSettings.manipulatorCenter);
    drawOctahedronGlyph(0.08f);
    auto colour = [&](int32_t code, int32_t axis) {
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE,
                     m.highlightedHandle == code ? selected : axisColour(axis));
    };
    for (int32_t i = 0; i < 3; ++i) {
        glPushMatrix();
        turnOntoOwnAxis(i);
        colour(-2, i);
        localLine(0.0f, offset + 0.2f - 0.02f);
        // With an offset of 1 the inner ball sits at 1, the outer ball at 1.36, the cone at 0.72
        // and the lever at 1.24. The picking pass repeats these distances and has to change with
        // them.
        colour(i + SnappingManipulator::kFirstInnerBall, i);
        drawAt(offset, drawOctahedronGlyph, 0.06f);
        colour(i + SnappingManipulator::kFirstOuterBall, i);
        drawAt(offset + 0.2f + 0.16f, drawOctahedronGlyph, 0.06f);
        colour(i, i);
        drawCone(offset - 0.2f - 0.08f);
        colour(i + SnappingManipulator::kFirstLever, i);
        drawLever(i, offset + 0.2f + 0.04f);
        glPopMatrix();
    }

    SceneDisplayManager* display = currentScene ? currentScene->displayManager : nullptr;
    // The handles are complete by now, so a missing scene, display manager or projected origin
    // costs only the readout.
    if (!origin.placed || !display)
        return;
    const std::string text = m.readout();
    drawScreenText(*display, text.c_str(), float(origin.x + 10.0), float(origin.y - 5.0), false);
}

void ManipulatorPainter::drawPickHandles(SnappingManipulator& m)
{
    if (!m.hasVerticesToMove())
        return;
    const float offset = toolOptions.manipulatorHandleOffset;
    glPushMatrix();
    m.applyFrame();
    glLoadName(ManipulatorHandle::Free);
    drawOctahedronGlyph(0.08f);
    for (int32_t i = 0; i < 3; ++i) {
        glPushMatrix();
        turnOntoOwnAxis(i);
        glLoadName(GLuint(i + SnappingManipulator::kFirstInnerBall));
        drawAt(offset, drawOctahedronGlyph, 0.06f);
        glLoadName(GLuint(i + SnappingManipulator::kFirstOuterBall));
        drawAt(offset + 0.2f + 0.16f, drawOctahedronGlyph, 0.06f);
        glLoadName(GLuint(i));
        drawCone(offset - 0.2f - 0.08f);
        glLoadName(GLuint(i + SnappingManipulator::kFirstLever));
        drawLever(i, offset + 0.2f + 0.04f);
        glPopMatrix();
    }
    glPopMatrix();
}

// ---- Value -----------------------------------------------------------------

void ManipulatorPainter::drawHandles(ValueManipulator& m)
{
    setHandleMaterials();
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE,
                 m.highlightedHandle != ManipulatorHandle::None ? colorSettings.manipulatorSelected
                                                                : colorSettings.manipulatorCenter);

    // the anchor (the frame's origin) in window coordinates
    const WindowOrigin origin;
    // A successful projection can still give NaN or infinite coordinates, which must not reach the
    // label position.
    const bool placed = origin.placed && std::isfinite(origin.x) && std::isfinite(origin.y);

    drawSphereGlyph(kBallRadius);

    if (!placed || !currentScene || !currentScene->displayManager->currentLayout)
        return;
    const String text = m.labelText();
    // The position is cut to whole pixels before the offset is added: an origin at 103.7, 57.9
    // puts the label at 113, 52.
    drawScreenText(*currentScene->displayManager, text.text(), std::trunc(float(origin.x)) + 10.0f,
                   std::trunc(float(origin.y)) - 5.0f, true);
}

void ManipulatorPainter::drawPickHandles(ValueManipulator& m)
{
    // applyFrame multiplies by drawScale, so the scale is brought up to date before it.
    m.updateDrawScale();
    glPushMatrix();
    m.applyFrame();
    glLoadName(0);
    // This sphere is some 60 times as wide as the drawn ball, so a position well away from the
    // ball still picks it.
    drawSphereGlyph(kPickRadius);
    glPopMatrix();
}

// ---- Orient ----------------------------------------------------------------

void ManipulatorPainter::drawHandles(OrientManipulator& m)
{
    if (!m.hasVerticesToMove())
        return;
    setHandleMaterials();
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE,
                 m.highlightedHandle != ManipulatorHandle::None ? colorSettings.manipulatorSelected
                                                                : colorSettings.manipulatorCenter);
    const WindowOrigin origin;
    const bool placed = origin.placed && std::isfinite(origin.x) && std::isfinite(origin.y);
    // Stored as a by-product of drawing; when the origin cannot be projected, the last position
    // stays.
    if (placed)
        m.ballWindowPosition = Point3D(float(origin.x), float(origin.y), float(origin.z));
    drawSphereGlyph(kBallRadius);

    // The picking pass names the ball 0, so the label appears only while the ball is highlighted.
    if (m.highlightedHandle != 0 || !placed || !currentScene || !currentScene->displayManager->currentLayout)
        return;
    drawScreenText(*currentScene->displayManager, "Orient", std::trunc(float(origin.x)) + 10.0f,
                   std::trunc(float(origin.y)) - 5.0f, true);
}

void ManipulatorPainter::drawPickHandles(OrientManipulator& m)
{
    if (!m.hasVerticesToMove())
        return;
    glPushMatrix();
    m.applyFrame();
    glLoadName(0);
    drawSphereGlyph(kBallRadius);
    glPopMatrix();
}

// ---- Multi -----------------------------------------------------------------

void ManipulatorPainter::draw3D(MultiManipulator& m)
{
    if (!m.hasVerticesToMove())
        return;
    // Kept before the frame is applied, because drawHandles loads it again as the starting matrix
    // of each part.
    glGetDoublev(GL_MODELVIEW_MATRIX, m.viewMatrix);
    glShadeModel(GL_SMOOTH);
    m.updateDrawScale();
    glPushMatrix();
    m.applyFrame();
    glEnable(GL_NORMALIZE);
    m.drawHandles();
    glDisable(GL_NORMALIZE);
    glPopMatrix();
}

void ManipulatorPainter::drawHandles(MultiManipulator& m)
{
    if (!m.hasVerticesToMove())
        return;
    const int32_t n = m.subManipulators.count;
    // Handle k is part k. The matching part gets code 0, the name that the value and orient balls
    // use, and the others get None so that an earlier highlight does not linger.
    for (int32_t k = 0; k < n; ++k)
        m.subManipulators[k]->highlightedHandle = k == m.highlightedHandle ? 0 : ManipulatorHandle::None;
    setHandleMaterials();
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE,
                 manipulatorEditMode ? colorSettings.manipulatorSelected : colorSettings.manipulatorCenter);

    const Point3D u = upRight();
    // The line ends at the last ball. With no parts, or when upRight returns zero, it shrinks to
    // the centre.
    m.handleLineEnd = u * (n > 0 ? MultiManipulator::ballDistance(n - 1) : 0.0f);
    glDisable(GL_LIGHTING);
    glColor3fv(kLineColour);
    glBegin(GL_LINES);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(m.handleLineEnd.x, m.handleLineEnd.y, m.handleLineEnd.z);
    glEnd();
    glEnable(GL_LIGHTING);

    // Rebuilt at each draw in frame units and kept for drawPickHandles. Without the clear the list
    // would keep growing and no longer match the number of parts there.
    m.subPositions.clear();
    for (int32_t k = 0; k < n; ++k)
        m.subPositions.append(u * MultiManipulator::ballDistance(k));
    // each part draws in its own frame at its ball's world position
    for (int32_t k = 0; k < n; ++k) {
        Manipulator& part = *m.subManipulators[k];
        glPushMatrix();
        // The part applies a frame of its own, so the saved view matrix is put back first;
        // otherwise the multi manipulator's frame would act on it as well. useOwnAnchor is set for
        // this draw alone.
        glLoadMatrixd(m.viewMatrix);
        part.useOwnAnchor = true;
        part.ownAnchor = m.worldPosition(m.subPositions[k]);
        part.draw3D();
        part.useOwnAnchor = false;
        glPopMatrix();
    }
}

void ManipulatorPainter::drawPickHandles(MultiManipulator& m)
{
    if (!m.hasVerticesToMove())
        return;
    glPushMatrix();
    m.applyFrame();
    // the balls where they were drawn: the pick matrix would turn the line
    const bool drawn = m.subPositions.count == m.subManipulators.count;
    // With no matching stored positions the direction is made here, under the pick matrix, which
    // stretches x and y unequally. In an 800 by 400 viewport, one right and two up becomes a slope
    // of 1 to 4 instead of 1 to 2.
    const Point3D u = drawn ? Point3D() : upRight();
    for (int32_t k = 0; k < m.subManipulators.count; ++k) {
        const Point3D at = drawn ? m.subPositions[k] : u * MultiManipulator::ballDistance(k);
        glLoadName(GLuint(k));
        // The record then carries k twice, and pickHandle reads the first. The pop below keeps the
        // stack at one entry for the next glLoadName.
        glPushName(GLuint(k));
        glPushMatrix();
        glTranslatef(at.x, at.y, at.z);
        drawSphereGlyph(kBallRadius);
        glPopMatrix();
        glPopName();
    }
    glPopMatrix();
}

// ---- Reference -------------------------------------------------------------

void ManipulatorPainter::drawHandles(ReferenceManipulator&)
{
    setHandleMaterials();
    // There is no highlight or edit mode test here, so the glyph keeps the centre colour
    // throughout.
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colorSettings.manipulatorCenter);
    drawOctahedronGlyph(0.08f);
}
