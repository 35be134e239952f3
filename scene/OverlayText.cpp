/*
 * Draws one piece of text in the first overlay font, restoring the modelview matrix afterwards.
 */
#include "scene/OverlayText.h"

#include <cmath>

#include <FTGL/ftgl.h>
#include <GL/gl.h>

#include "core/ProcessGlobals.h"
#include "core/TextureFont.h"

void drawText2D(const char* text, const float* colour, int x, int y)
{
    if (colour)
        glColor3fv(colour);
    if (overlayFonts.count == 0 || !overlayFonts[0] || !overlayFonts[0]->font || !text)
        return;
    const TextureFont& entry = *overlayFonts[0];
    const float ascender = std::trunc(entry.font->Ascender());
    const float line = std::trunc(float(entry.lineHeight) * entry.scale);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(float(x), float(y) + ascender - line, 0.0f);
    entry.font->Render(text);
    glPopMatrix();
}
