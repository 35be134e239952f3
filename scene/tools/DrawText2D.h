#pragma once

// Writes text at window pixel (x, y) with the first view font of
// overlayFonts, in colour (three floats) or, without one, the current colour.
// Nothing is written without a loaded font. The caller sets a pixel
// projection and switches lighting and depth testing off.
void drawText2D(const char* text, const float* colour, float x, float y);
