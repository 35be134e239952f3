#pragma once

// Writes text at a window pixel (x, y), truncated to whole pixels, the
// text's baseline placed one line below y plus the font's ascender, with the
// view font (entry 0 of overlayFonts); with a colour (three floats) it becomes the current colour
// first. Nothing without that entry or its font. The caller has set a
// projection in window pixels and switched lighting and depth testing off;
// no other OpenGL state changes.
void drawText2D(const char* text, const float* colour, float x, float y);
