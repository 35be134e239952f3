#pragma once

#include "scene/tools/ToolDrawing.h"

// The scene tools' points, chains, strokes and previews in fixed-function
// OpenGL, with the view's context current.
class ToolPainter : public ToolDrawing
{
public:
    void drawSurfaceTool(SurfaceTool& tool) override;
    void drawAddPointsTool(const AddPointsTool& tool) override;
    void drawAppendPolygonTool(AppendPolygonTool& tool) override;
    void drawSplitTool(const SplitTool& tool) override;
    void drawMergeTool(const MergeTool& tool) override;
    void drawTopologyBrush(const TopologyBrush& tool) override;
    void drawSnapTarget(const SceneToolManager& tools) override;
};
