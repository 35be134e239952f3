/*
 * Outlines the displacement cursor as a circle around the given point, with the tool's label
 * beside it, and leaves depth testing on and blending off.
 */
#include "draw/SculptPainter.h"

#include <GL/gl.h>

#include <cmath>

#include "scene/display/OverlayText.h"
#include "scene/options/OptionVariables.h"
#include "sculpt/DisplacementTool.h"

void SculptPainter::drawDisplacementOverlay(const DisplacementTool& tool, float px, float py)
{
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_POLYGON_STIPPLE);
    glDisable(GL_LINE_STIPPLE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPushMatrix();
    glLineWidth(2.0f);
    glDisable(GL_BLEND);
    if (tool.label.text()[0] != '\0')
        drawText2D(tool.label.text(), colorSettings.viewportText, px - 20.0f, py);
    glEnable(GL_BLEND);
    glTranslatef(px, py, 0.0f);
    const float r = float(tool.cursorRadius);
    glScalef(r, r, r);
    if (tool.overSurface)
        glColor4f(0.75f, 0.0f, 0.0f, 0.3f);
    else
        glColor4f(0.1f, 0.1f, 0.1f, 0.1f);
    glBegin(GL_LINE_LOOP);
    // Thirty points 12 degrees apart form a unit circle, which the matrix scales and moves: with
    // radius 40 at 100, 100 the first lands on 140, 100.
    for (int i = 0; i < 30; ++i) {
        const double a = double(i) * 12.0 * M_PI / 180.0;
        glVertex2d(std::cos(a), std::sin(a));
    }
    glEnd();
    glPopMatrix();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}
