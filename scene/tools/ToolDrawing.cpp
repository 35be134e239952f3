/*
 * Holds the one drawing that the tools' draw calls go through, starting with a do-nothing one so
 * that tools work in a program without views.
 */
#include "scene/tools/ToolDrawing.h"

namespace {

// What a program without views has: the tools draw nothing.
class NoDrawing : public ToolDrawing
{
public:
    void drawSurfaceTool(SurfaceTool&) override {}
    void drawAddPointsTool(const AddPointsTool&) override {}
    void drawAppendPolygonTool(AppendPolygonTool&) override {}
    void drawSplitTool(const SplitTool&) override {}
    void drawMergeTool(const MergeTool&) override {}
    void drawTopologyBrush(const TopologyBrush&) override {}
    void drawSnapTarget(const SceneToolManager&) override {}
};

NoDrawing noDrawing;
// Never null, since null installs noDrawing, so toolDrawing() dereferences it without a check.
ToolDrawing* installed = &noDrawing;

} // namespace

ToolDrawing::~ToolDrawing() = default;

ToolDrawing& toolDrawing() { return *installed; }

void installToolDrawing(ToolDrawing* drawing) { installed = drawing ? drawing : &noDrawing; }
