#pragma once

#include "sculpt/SculptDrawing.h"

// The sculpt tools' overlays in fixed-function OpenGL, with the view's
// context current and its window-pixel projection set.
class SculptPainter : public SculptDrawing
{
public:
    void drawDisplacementOverlay(const DisplacementTool& tool, float x, float y) override;
};
