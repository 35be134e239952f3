#pragma once

#include <cstdint>

#include "core/Array.h"
#include "mesh/Geometry.h"
#include "scene/SceneManager.h"

class TransformSet;
class Tool;

// The standard manipulator in use.
namespace ManipulatorKind {
enum : int32_t { Move = 0, Scale = 1, Rotate = 2, Universal = 3, Snap = 4, None = 5 };
}

// What a move snaps to.
namespace SnappingMode {
enum : int32_t { None = 0, Grid = 1, Component = 2, Surface = 3 };
}

// The process-wide snapping mode; none at start.
extern int32_t snappingMode;

// Owns every tool and manipulator, keeps the active ones (in the order they
// are offered events) and the TransformSet that the manipulators move, and
// routes the view's events to the active tools.
//
// So far the tools and manipulators are stand-ins that refuse to start
// (PendingTool); the active list holds the TestTool, the default tool.
class SceneToolManager : public SceneManager
{
public:
    Scene* sceneRecord;
    Array<Tool*> activeTools; // the array is owned, the tools are not
    bool hideManipulators = false;
    float penPressure = 0.0f;
    TransformSet* transformSet; // owned
    Tool* defaultTool;          // not owned
    // One instance of each tool, owned.
    Tool* testTool;
    Tool* displacementTool;
    Tool* appendPolygonTool;
    Tool* appendEdgesTool;
    Tool* surfaceTool;
    Tool* splitTool;
    Tool* mergeTool;
    Tool* topologyBrush;
    // One instance of each manipulator, owned.
    Tool* moveManipulator;
    Tool* noneManipulator; // a move manipulator without handles
    Tool* scaleManipulator;
    Tool* rotateManipulator;
    Tool* snapManipulator;
    Tool* universalManipulator;
    Tool* bevelManipulator;
    Tool* slideManipulator;
    Tool* insetManipulator;
    Tool* orientManipulator;
    Tool* normalScaleManipulator;
    Tool* shellManipulator;
    Tool* normalMoveManipulator;
    Tool* localRotateManipulator;
    Tool* multiManipulator;
    // Move, None, Scale, Rotate, Snap, Universal.
    Array<Tool*> standardManipulators;
    int32_t manipulatorKind = ManipulatorKind::Move;

    explicit SceneToolManager(Scene* scene);
    ~SceneToolManager() override;

    // Sets currentScene, then reads the settings.
    void startUp() override;
    void clearRedraw() override;
    void clearUpdate() override;
    bool needsRedraw() override;
    bool needsUpdate() override;
    bool mousePress(int x, int y, int button, int modifiers, int comID, bool handledSoFar) override;
    bool mouseDrag(int x, int y) override;
    bool mouseHover(int x, int y) override;
    bool mouseRelease(int x, int y) override;
    bool returnKey() override;
    bool escapeKey() override;
    bool deleteKey() override;
    void drawOverlay() override;
    void draw3D() override;
    void afterDraw() override;
    void commandExecuted(int comID, int phase) override;
    void drawLate() override;

    // Deactivates and removes every active tool that is not persistent; an
    // empty list gets the default tool back. Asks for redraw and update and
    // reports a selection change.
    void endTools();
    // The standard manipulator of a ManipulatorKind; null for any other.
    Tool* manipulatorOfKind(int32_t kind) const;
    // Makes kind the manipulator kind: the first persistent active tool
    // becomes the default tool, and once the manipulator of that kind starts
    // it replaces the active standard manipulators. Asks for a redraw.
    void setManipulatorKind(int32_t kind);
    // Orients the manipulator frame by an AxisMode (0 the objects' axes or
    // world, 1 world, 2 objects, 3 the selection's normal) without changing
    // the set's own axis mode; the numerical editor is marked for refresh.
    void orientManipulatorFrame(int32_t mode);
    // The anchor of the TransformSet (its pivot), the origin when it has
    // none.
    Point3D pivotPoint() const;
};
