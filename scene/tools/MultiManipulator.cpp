#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "scene/options/OptionVariables.h"
#include "scene/tools/Manipulators.h"
#include "shapes/TransformSet.h"

namespace {

constexpr float kBallRadius = 0.065f;
constexpr float kLineColour[3] = {0.96862745f, 0.67058825f, 0.050980393f};

// The unit vector, in the frame in force, that points up and to the right
// on screen from the frame's origin; zero when it cannot be made.
Point3D upRight()
{
    const WindowOrigin origin;
    double up[3] = {0.0, 0.0, 0.0};
    if (!origin.placed || !origin.unproject(1.0, 2.0, up))
        return Point3D();
    const Point3D u{float(up[0]), float(up[1]), float(up[2])};
    const float n = length(u);
    if (!(n > 0.0f) || !std::isfinite(n))
        return Point3D();
    return u * (1.0f / n);
}

} // namespace

Manipulator* MultiManipulator::picked() const
{
    const int32_t i = highlightedHandle;
    return i >= 0 && i < subManipulators.count ? subManipulators[i] : nullptr;
}

bool MultiManipulator::mousePress(int x, int y, int button, int modifiers, int comID, Viewport* viewport)
{
    Manipulator* part = picked();
    if (!part)
        return false;
    part->activate();
    const bool handled = part->mousePress(x, y, button, modifiers, comID, viewport);
    needsRedrawFlag = part->needsRedrawFlag;
    return handled;
}

bool MultiManipulator::mouseDrag(int x, int y, Viewport* viewport)
{
    Manipulator* part = picked();
    if (!part)
        return false;
    const bool handled = part->mouseDrag(x, y, viewport);
    needsRedrawFlag = part->needsRedrawFlag;
    return handled;
}

bool MultiManipulator::mouseRelease(int x, int y, Viewport* viewport)
{
    Manipulator* part = picked();
    if (!part)
        return false;
    const bool handled = part->mouseRelease(x, y, viewport);
    part->deactivate();
    needsRedrawFlag = part->needsRedrawFlag;
    if (transformSet) {
        transformSet->computePivot();
        transformSet->computeAxes();
    }
    return handled;
}

void MultiManipulator::draw3D()
{
    if (!hasVerticesToMove())
        return;
    glGetDoublev(GL_MODELVIEW_MATRIX, viewMatrix);
    glShadeModel(GL_SMOOTH);
    updateDrawScale();
    glPushMatrix();
    applyFrame();
    glEnable(GL_NORMALIZE);
    drawHandles();
    glDisable(GL_NORMALIZE);
    glPopMatrix();
}

void MultiManipulator::drawHandles()
{
    if (!hasVerticesToMove())
        return;
    const int32_t n = subManipulators.count;
    for (int32_t k = 0; k < n; ++k)
        subManipulators[k]->highlightedHandle = k == highlightedHandle ? 0 : ManipulatorHandle::None;
    setHandleMaterials();
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE,
                 manipulatorEditMode ? colorSettings.manipulatorSelected : colorSettings.manipulatorCenter);

    const Point3D u = upRight();
    handleLineEnd = u * (n > 0 ? ballDistance(n - 1) : 0.0f);
    glDisable(GL_LIGHTING);
    glColor3fv(kLineColour);
    glBegin(GL_LINES);
    glVertex3f(0.0f, 0.0f, 0.0f);
    glVertex3f(handleLineEnd.x, handleLineEnd.y, handleLineEnd.z);
    glEnd();
    glEnable(GL_LIGHTING);

    subPositions.clear();
    for (int32_t k = 0; k < n; ++k)
        subPositions.append(u * ballDistance(k));
    // each part draws in its own frame at its ball's world position
    for (int32_t k = 0; k < n; ++k) {
        Manipulator& part = *subManipulators[k];
        glPushMatrix();
        glLoadMatrixd(viewMatrix);
        part.useOwnAnchor = true;
        part.ownAnchor = worldPosition(subPositions[k]);
        part.draw3D();
        part.useOwnAnchor = false;
        glPopMatrix();
    }
}

void MultiManipulator::drawPickHandles()
{
    if (!hasVerticesToMove())
        return;
    glPushMatrix();
    applyFrame();
    // the balls where they were drawn: the pick matrix would turn the line
    const bool drawn = subPositions.count == subManipulators.count;
    const Point3D u = drawn ? Point3D() : upRight();
    for (int32_t k = 0; k < subManipulators.count; ++k) {
        const Point3D at = drawn ? subPositions[k] : u * ballDistance(k);
        glLoadName(GLuint(k));
        glPushName(GLuint(k));
        glPushMatrix();
        glTranslatef(at.x, at.y, at.z);
        drawSphereGlyph(kBallRadius);
        glPopMatrix();
        glPopName();
    }
    glPopMatrix();
}

Point3D MultiManipulator::worldPosition(const Point3D& framePoint) const
{
    const Point3D local = axisVector(0) * framePoint.x + axisVector(1) * framePoint.y + axisVector(2) * framePoint.z;
    return anchor() + local * drawScale;
}
