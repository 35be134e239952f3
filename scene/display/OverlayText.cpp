/*
 * Forwards overlay text to the current scene drawing, arguments unchanged.
 */
#include "scene/display/OverlayText.h"

#include "scene/display/SceneDrawing.h"

void drawText2D(const char* text, const float* colour, float x, float y)
{
    sceneDrawing().drawText2D(text, colour, x, y);
}
