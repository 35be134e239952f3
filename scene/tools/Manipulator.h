#pragma once

#include <cstdint>

#include "mesh/Geometry.h"
#include "scene/tools/Tool.h"

class UndoCommand;

// The code of a manipulator handle: the GL name its pick shape is drawn
// under, what pickHandle returns and what setConstraint passes on.
namespace ManipulatorHandle {
enum : int32_t { None = -1, X = 0, Y = 1, Z = 2, Free = 3, XY = 4, YZ = 5, XZ = 6, ScreenRing = 7 };
}

// A tool with handles drawn around the TransformSet's pivot. The handles
// stand in the manipulator frame: at the anchor (the pivot, or ownAnchor),
// turned by the set's three axis vectors, one unit "Manipulator Size" pixels
// long on screen. A missing pivot or axis vertex reads as the origin.
class Manipulator : public Tool
{
public:
    const char* label;      // the name shown beside a value manipulator's pivot
    float drawScale = 0.0f; // world length of one unit at the anchor's depth
    bool useOwnAnchor = false;
    Point3D ownAnchor;
    int32_t highlightedHandle = ManipulatorHandle::None; // under the pointer

    explicit Manipulator(TransformSet* set, const char* manipulatorLabel = "");

    // --- Shared Tool bodies
    // Handled when a handle lies under the pointer; starts nothing.
    bool mousePress(int x, int y, int button, int modifiers, int comID, Viewport* viewport) override;
    // While a drag is armed the motion is a drag step; otherwise the handle
    // under the pointer becomes the highlighted one. Never handled.
    bool mouseHover(int x, int y, Viewport* viewport) override;
    // Not handled: a manipulator does not end the tools.
    bool returnKey() override { return false; }
    bool snapsEachPoint() override;
    // Both passes of the handles: the hidden parts stippled, then the rest.
    void draw3D() override;
    void constrainToScreen() override;
    void setConstraint(int handle) override;
    bool hasHighlightedHandle() override { return highlightedHandle != ManipulatorHandle::None; }
    // The set's vertices to move replace the list's contents.
    bool collectPoints(Array<Vertex*>& points) override;

    // --- Manipulator operations
    // Arms a drag of the handle without a press.
    virtual void activateHandle(int32_t handle);
    // The handles in the frame, the highlighted one in "Manipulator Selected".
    virtual void drawHandles() {}
    // Each handle's pick shape under glLoadName of its code.
    virtual void drawPickHandles() {}
    // The ManipulatorKind; -1 for the manipulators that are none.
    virtual int kind() const { return -1; }
    virtual bool isDragging() const { return false; }
    virtual void setAnchorPoint(const Point3D& point);
    virtual int32_t currentHandle() const { return highlightedHandle; }
    // The handle under window point (x, y) by an OpenGL selection pass over
    // drawPickHandles: the first hit record drawn wins; -1 for none, and
    // without a viewport, a current OpenGL context or an
    // installed drawing.
    virtual int32_t pickHandle(int x, int y, Viewport* viewport);
    // Drops a handle drag, armed or under way: the set goes back to its
    // start state and the drag's undo record is taken off the stack.
    virtual void cancelDrag() {}

    // --- The frame
    Point3D anchor() const;
    // The set's axis vector 0 (X), 1 (Y) or 2 (Z).
    Point3D axisVector(int32_t axis) const;
    // drawScale for the viewport drawn now (uses the GL matrices in force).
    void updateDrawScale();
    // Multiplies the current matrix by the frame.
    void applyFrame() const;

    // The set has vertices to move.
    bool hasVerticesToMove() const;

protected:
    // Black, unshiny front and back materials for the handles.
    static void setHandleMaterials();

    // The drag plane of a handle through the pivot: an axis with the other
    // axis least foreshortened on screen, a frame plane, or the screen plane
    // (handle 3). False when the plane cannot be made (non-finite projection).
    bool buildDragPlane(int32_t handle, Viewport* viewport, Point3D plane[3]) const;
    // Where the pointer ray meets the plane; false when it runs along the
    // plane or nothing finite comes out.
    static bool hitPlane(Viewport* viewport, int x, int y, const Point3D plane[3], Point3D& hit);

    // Records the drag's undo step (pushTransformUndo) and remembers it.
    void pushDragUndo(bool withLevels);
    // Takes the remembered undo step back off the model stack, when it is
    // still the newest, and puts the set back to its start state (with the
    // displacements when the drag turned or scaled them).
    void revertDrag(bool displacements);
    // Drops a handle drag, armed (dragPending) or under way: one under way
    // is reverted (revertDrag) and the bounds updated; both flags clear.
    void dropDrag(bool& dragging, bool& dragPending, bool displacements);
    // Asks the windows that show the set's values to refresh.
    static void refreshFollowers();
    // The object bounds after a release.
    static void updateBounds();

private:
    UndoCommand* dragUndo = nullptr; // not owned; the newest drag's record
};
