#pragma once

#include <cstdint>

#include "core/String.h"
#include "scene/tools/BrushTool.h"
#include "sculpt/BrushFootprint.h"

class DisplacementFunction;
class Scene;
class Viewport;

// The program-wide state of the radius and strength adjustment drag: where
// it started, the largest excursion so far and whether that was horizontal.
struct BrushAdjustState {
    int32_t anchorX = 0;
    int32_t anchorY = 0;
    int32_t largest = 0;
    bool horizontal = true;

    void reset(int x, int y)
    {
        anchorX = x;
        anchorY = y;
        largest = 0;
        horizontal = true;
    }
};
extern BrushAdjustState brushAdjustState;

// The sculpt brush: strokes with the current brush and its operation move
// the vertices of the displayed level of the shapes chosen at activation
// (through the level vertices' displacements on a subdivided shape, the base
// vertices otherwise), one undo step per stroke. The middle button adjusts
// the brush radius (horizontally) or strength (vertically); brush keys
// switch brushes, for good when tapped, while held otherwise.
class DisplacementTool : public BrushTool, public BrushFootprint
{
public:
    int32_t prevX = 0, prevY = 0;
    int32_t pressX = 0, pressY = 0;
    float adjustStartRadius = 0.0f;
    float adjustStartStrength = 0.0f;
    int32_t strokeMode = 2; // 2 normal, 1 inverted
    bool stroking = false;
    bool adjusting = false;
    bool adjustingStrength = false;
    bool firstStep = false;
    int32_t savedSelectionMode = 4;
    int32_t cursorRadiusCap = 1000;
    bool overSurface = false;
    String label;
    int32_t cursorRadius = 0;
    InnerShape* lastMesh = nullptr;
    Face* lastFace = nullptr;
    DisplacementFunction* push;
    DisplacementFunction* smooth;
    DisplacementFunction* flatten;
    DisplacementFunction* smudge;
    DisplacementFunction* move;
    DisplacementFunction* pinch;
    bool keyHeld = false;
    // The sculpted shapes whose fast arrays held their displayed level at
    // the press that started the stroke.
    Array<Shape*> fastShapes;

    DisplacementTool();
    ~DisplacementTool() override;

    void setCurrentBrush(BrushSettings* brush) override;
    Point3D brushCentrePoint() const override { return brushCentre; }
    // The operation object of a BrushOperation; push for unknown codes.
    DisplacementFunction* functionOf(int32_t operation) const;

    bool mousePress(int x, int y, int button, int modifiers, int comID, Viewport* view) override;
    bool mouseDrag(int x, int y, Viewport* view) override;
    bool mouseHover(int x, int y, Viewport* view) override;
    bool mouseRelease(int x, int y, Viewport* view) override;
    bool keyPress(int key, int modifiers, int phase, int comID) override;
    // The picking buffer is drawn again; the undo or redo goes on.
    bool undo() override;
    bool redo() override;
    bool interceptCommand(int comID, int phase) override;
    void commandExecuted(int comID, int phase) override;
    bool ownsViewPickBuffer() override { return true; }
    bool takesPressFirst() override { return true; }
    bool allowsSelectionChange() override { return false; }
    void drawOverlay() override;
    bool mouseWheel(int steps) override;
    bool activate() override;
    void deactivate() override;

private:
    Scene* scene() const;
    void freeLists();
    void dragStep(int x, int y, Viewport* view);
    bool adjustDrag(int x, int y, Viewport* view);
    void endStroke();
    // Numbers the displayed-level vertices of the shapes drawn fast, so that
    // a step finds their places in the fast arrays.
    void prepareFastArrays();
    // Writes the moved vertices and normals of the step into the fast arrays
    // of the shape drawn from currentMesh.
    void updateFastArrays();
    void refreshBrushEditor();
};

// Makes displacementToolFactory build a DisplacementTool where no factory is
// installed; call it before the Scene is made.
void installDisplacementTool();
