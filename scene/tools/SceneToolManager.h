#pragma once

#include <cstdint>

#include "core/Array.h"
#include "mesh/Geometry.h"
#include "scene/SceneManager.h"

class BrushTool;
class Face;
class InnerShape;
class SelectionBuffer;
class Tool;
class TransformSet;
class Vertex;
class Viewport;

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

// The Scene record through which tools, manipulators and other code without a
// path to it reach the managers. Null until the tool manager's start-up sets it.
extern Scene* currentScene;

// Owns every tool and manipulator, keeps the active ones (in the order they
// are offered events) and the TransformSet that the manipulators move, and
// routes the view's events and drawing passes to the active tools.
class SceneToolManager : public SceneManager
{
public:
    Scene* sceneRecord;
    // Never empty but inside the operations that replace the tools. The
    // array is owned, the tools are not.
    Array<Tool*> activeTools;
    bool hideManipulators = false; // the late pass draws no persistent tool
    float penPressure = 0.0f;      // the last tablet pen pressure
    TransformSet* transformSet;    // owned; the set every manipulator moves
    SelectionBuffer* snapBuffer;   // owned; for snapping and picking tools
    Tool* defaultTool;             // not owned; what ending the tools leaves
    // One instance of each tool, owned.
    Tool* testTool;
    BrushTool* displacementTool; // made by displacementToolFactory when installed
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
    Tool* orientingManipulator;
    Tool* normalScaleManipulator;
    Tool* shellManipulator;
    Tool* normalMoveManipulator;
    Tool* localRotateManipulator;
    Tool* multiManipulator;
    // Move, None, Scale, Rotate, Snap, Universal.
    Array<Tool*> standardManipulators;
    int32_t manipulatorKind = ManipulatorKind::Move;
    // The element of the last component snap and the mesh holding it; not
    // owned, null when there is none.
    Geometry* snapTargetElement = nullptr;
    InnerShape* snapTargetMesh = nullptr;
    // Faces component snapping must not snap to; not owned.
    Array<Face*> excludedFaces;

    // Builds every tool and manipulator; Move is active and the default.
    explicit SceneToolManager(Scene* scene);
    ~SceneToolManager() override;

    // Sets currentScene, then reads the settings.
    void startUp() override;
    // Writes the settings.
    void shutDown() override;
    // The brushes go into their option group, and come back from it
    // replacing the sculpting tool's brushes.
    void writeSettings() override;
    void readSettings() override;
    void clearRedraw() override;
    void clearUpdate() override;
    // A tool's flag is taken over into the manager's own, which stays set
    // until cleared.
    bool needsRedraw() override;
    bool needsUpdate() override;
    bool mousePress(int x, int y, int button, int modifiers, int comID, bool handledSoFar) override;
    bool mouseDrag(int x, int y) override;
    bool mouseHover(int x, int y) override;
    bool mouseRelease(int x, int y) override;
    bool returnKey() override;
    // Cancels a manipulator's handle drag, then ends the tools; not handled.
    bool escapeKey() override;
    bool deleteKey() override;
    void drawOverlay() override;
    // The snap target highlighted, then the tools that are not persistent.
    void draw3D() override;
    void afterDraw() override;
    // A menu command first ends a drag in progress with a release at (-1, -1).
    void commandExecuted(int comID, int phase) override;
    // The persistent tools, while manipulators are shown and not hidden.
    void drawLate() override;

    // The active viewport of the current layout; null before the display
    // has one.
    Viewport* activeViewport() const;
    // Moves what the tool pressed or dragged to the snap target of the
    // snapping mode.
    void snapToTarget(Tool* tool, int x, int y);
    // Fills the snapping buffer with what the active tools or the snapping
    // mode snap to: all components or faces of the unselected shapes.
    void update() override;
    // The point onto the face under it in the snapping buffer; it stays when
    // there is none or the view ray runs along the face.
    void snapPointToSurface(Vertex* point);
    // The pivot onto the component near (x, y), along the axis unless it is
    // zero; never onto the moving geometry or an excluded face.
    void snapPointToComponent(int x, int y, const Point3D& axis);
    // The element near (x, y) in the snapping picture (a shape shown at a
    // level offers that level's elements) with the mesh that holds it;
    // false, both null, when there is none or it is an excluded face. The
    // vertices of that mesh that move with the TransformSet are marked 1,
    // the others 0.
    bool pickSnapComponent(int x, int y, Geometry*& element, InnerShape*& mesh);
    // The pivot onto the grid lines within 5 pixels, along the axis unless
    // it is zero.
    void snapPointToGrid(const Point3D& axis);
    // Surface snapping of the points of a tool that moves them itself.
    void snapToolPoints(Tool* tool);

    // Deactivates and removes every active tool that is not persistent; an
    // empty list gets the default tool back. Asks for redraw and update,
    // clears the snap target and rebuilds the TransformSet from the
    // selection.
    void endTools();

    // --- Manipulator choice, placement and tool activation
    // The standard manipulator of a ManipulatorKind; null for any other.
    Tool* manipulatorOfKind(int32_t kind) const;
    // Puts the manipulator of kind in the place of the standard ones (of
    // the only tool, when one is active) without activating it; the first
    // persistent active tool becomes the default tool.
    void setManipulatorKind(int32_t kind);
    // The kind of the first active standard manipulator in the order Move,
    // None, Rotate, Snap, Scale, Universal; None when there is none.
    void updateManipulatorKind();
    // Makes the tool the only active one once it activates; the first
    // persistent active tool becomes the default tool. Asks for a redraw
    // either way; false when the tool refuses.
    bool startAlone(Tool* tool);
    // The bevel manipulator alone, the set moved by the "Bevel" amount.
    void startBevel();
    // The slide manipulator alone with a tool start record; withMove moves
    // the set by the "Slide" amount, recorded.
    void startSlide(bool withMove);
    // The point-adding tool alone, activated last without asking.
    void startAppendPolygonTool();
    void startAppendEdgesTool();
    // Records the manipulator frame and the vertices to move in one undo
    // group and takes the set's start state; level displacements only with
    // withLevels when a selected object has any.
    void pushTransformUndo(bool withLinked, bool withLevels);
    // Orients the frame once by an axis mode (0 the objects' axes or world,
    // 1 world, 2 objects, 3 the selection's normal) without changing the
    // set's own axis mode; a zero normal leaves the axes.
    void orientManipulator(int32_t mode);
    // The sculpting tool's brush centre while it is active; otherwise
    // the set's pivot, or the origin.
    Point3D pivotPoint() const;
    // Scales the set from its start state along the axis about centre so
    // its extent along the axis becomes size; returns the extent after.
    // Zero extent: nothing changes and 0 is returned. Only a redraw in
    // manipulator edit mode.
    float setExtentAlongAxis(const Point3D& centre, const Point3D& axis, float size);

    // --- The sculpting brushes in the "Brush Editor" group
    void writeBrushSettings();
    // replace: the group's brushes replace the tool's; otherwise they are
    // added.
    void readBrushSettings(bool replace);
    // The brush editor's Load (replace) and Import: asks for a preference
    // file ("Load Brush Editor") and reads the brushes of its "Brush
    // Editor" group alone. A file that cannot be read, or whose group lists
    // no brush, is named in a message box and leaves the brushes and the
    // group as they were. True when brushes were read.
    bool loadBrushFile(bool replace);

private:
    // The pass of endTools and of the switches: the first persistent active
    // tool becomes the default tool.
    void rememberDefaultTool();
    // Deactivates every active tool and leaves only the given one.
    void replaceActiveTools(Tool* tool);
    void clearSnapTarget();
};
