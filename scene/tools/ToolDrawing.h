#pragma once

class AddPointsTool;
class AppendPolygonTool;
class MergeTool;
class SceneToolManager;
class SplitTool;
class SurfaceTool;
class TopologyBrush;

// What the scene tools' draw operations send to OpenGL, implemented by the
// drawing layer above. Each tool's draw override forwards to its own method
// with the tool as argument; the tool manager keeps the walk over its tools
// and forwards only the snap target's highlight. Until installToolDrawing
// runs, a do-nothing drawing is in place and the tools draw nothing.
class ToolDrawing
{
public:
    virtual ~ToolDrawing();

    // SurfaceTool::draw3D: points, outline, preview face, start, bridge and
    // corner edges.
    virtual void drawSurfaceTool(SurfaceTool& tool) = 0;
    // AddPointsTool::draw3D and AppendPolygonTool::draw3D (points in a loop
    // and the stippled preview face).
    virtual void drawAddPointsTool(const AddPointsTool& tool) = 0;
    virtual void drawAppendPolygonTool(AppendPolygonTool& tool) = 0;
    // SplitTool::draw3D: the cut chain over the model.
    virtual void drawSplitTool(const SplitTool& tool) = 0;
    // MergeTool::draw3D: the line from the pressed vertex to the target.
    virtual void drawMergeTool(const MergeTool& tool) = 0;
    // TopologyBrush::draw3D: the strokes, the current one in red.
    virtual void drawTopologyBrush(const TopologyBrush& tool) = 0;
    // SceneToolManager::draw3D's highlight of its snap target, over the model.
    virtual void drawSnapTarget(const SceneToolManager& tools) = 0;
};

// The installed drawing; the do-nothing one until installToolDrawing runs.
ToolDrawing& toolDrawing();
// Installs drawing (kept, not owned); null puts the do-nothing one back.
void installToolDrawing(ToolDrawing* drawing);
