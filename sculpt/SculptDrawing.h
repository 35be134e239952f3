#pragma once

class DisplacementTool;

// What the sculpt tools' draw operations send to OpenGL, implemented by the
// drawing layer above. Until installSculptDrawing runs, a do-nothing drawing
// is in place and nothing is drawn.
class SculptDrawing
{
public:
    virtual ~SculptDrawing();

    // DisplacementTool::drawOverlay: the brush circle and its label around
    // the pointer at (x, y), in window pixels.
    virtual void drawDisplacementOverlay(const DisplacementTool& tool, float x, float y) = 0;
};

// The installed drawing; the do-nothing one until installSculptDrawing runs.
SculptDrawing& sculptDrawing();
// Installs drawing (kept, not owned); null puts the do-nothing one back.
void installSculptDrawing(SculptDrawing* drawing);
