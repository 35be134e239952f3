#include "scene/display/OverlayText.h"

#include <GL/gl.h>

#include <FTGL/ftgl.h>

#include <cmath>

#include "core/Array.h"
#include "core/ProcessGlobals.h"
#include "core/TextureFont.h"

void drawText2D(const char* text, const float* colour, float x, float y)
{
    if (colour)
        glColor3fv(colour);
    if (!text || overlayFonts.count == 0 || !overlayFonts[0] || !overlayFonts[0]->font)
        return;
    const TextureFont& entry = *overlayFonts[0];
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(std::trunc(x),
                 std::trunc(y) + std::trunc(entry.font->Ascender()) - std::trunc(float(entry.lineHeight) * entry.scale),
                 0.0f);
    entry.font->Render(text, -1, FTPoint(), FTPoint(), FTGL::RENDER_ALL);
    glPopMatrix();
}
