#include "sculpt/SculptDrawing.h"

namespace {

// What a program without views has: nothing drawn.
class NoDrawing : public SculptDrawing
{
public:
    void drawDisplacementOverlay(const DisplacementTool&, float, float) override {}
};

NoDrawing noDrawing;
SculptDrawing* installed = &noDrawing;

} // namespace

SculptDrawing::~SculptDrawing() = default;

SculptDrawing& sculptDrawing() { return *installed; }

void installSculptDrawing(SculptDrawing* drawing) { installed = drawing ? drawing : &noDrawing; }
