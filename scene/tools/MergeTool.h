#pragma once

#include <cstdint>

#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/Tool.h"

class Shape;
class Vertex;

// Welds one vertex onto another: press on a vertex, drag onto another and
// release. The second keeps its position; when the two lie on different
// selected shapes the shapes are combined first. Each weld is one undo step;
// the tool stays until Return, Escape, a right-button press or the undo of
// its start record.
class MergeTool : public TestTool
{
public:
    Vertex* startVertex = nullptr;  // the pressed vertex; null while idle
    Vertex* targetVertex = nullptr; // the last vertex found during the drag
    Shape* startShape = nullptr;    // the selected shape holding startVertex
    Shape* targetShape = nullptr;   // the selected shape holding targetVertex
    bool selectionModeLocked = true;
    int32_t savedSelectionMode = SelectionMode::Object;

    bool mousePress(int x, int y, int button, int modifiers, int comID, Viewport* viewport) override;
    bool mouseDrag(int x, int y, Viewport* viewport) override;
    bool mouseRelease(int x, int y, Viewport* viewport) override;
    bool returnKey() override;
    bool allowsSelectionModeChange() override { return !selectionModeLocked; }
    bool snapsEachPoint() override { return false; }
    void draw3D() override;
    bool activate() override;
    void deactivate() override;

private:
    void clearPointers();
};
