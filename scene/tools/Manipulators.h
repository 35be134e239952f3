#pragma once

#include <string>

#include "core/String.h"
#include "mesh/Face.h"
#include "mesh/Vertex.h"
#include "scene/tools/Manipulator.h"

class SceneSelectionManager;

// The family's members other than the move and scale manipulators answer
// through the shared Manipulator bodies only; their handles, drags and
// drawing come with each of them.

// A standard manipulator: it stays active when the tools end.
class StandardManipulator : public Manipulator
{
public:
    using Manipulator::Manipulator;
    bool isPersistent() override { return true; }
};

// Moves the set along an axis, in a frame plane or parallel to the screen.
// Each drag starts from the set's start state and is one undo step.
class TranslateManipulator : public StandardManipulator
{
public:
    int32_t activeHandle = ManipulatorHandle::None;
    bool dragPending = false; // the next drag step starts the drag
    bool dragging = false;    // armed or under way
    bool hidden;              // the None manipulator: no handle drawn or picked
    float snapStep = 0.0f;    // the distance step of mouseDrag's moves; 0 none
    Point3D startHit;
    Point3D planePoints[3];

    explicit TranslateManipulator(TransformSet* set, bool hideHandles = false)
        : StandardManipulator(set), hidden(hideHandles)
    {
    }

    // Arms a drag of the highlighted handle while "Show Manipulators" is on.
    bool mousePress(int x, int y, int button, int modifiers, int comID, Viewport* viewport) override;
    // The first step builds the plane and records the undo step; every step
    // moves the set by the pointer's travel on the plane.
    bool mouseDrag(int x, int y, Viewport* viewport) override;
    // Ends the drag and updates the object bounds; not handled.
    bool mouseRelease(int x, int y, Viewport* viewport) override;
    bool snapsAnchorPoint() override { return true; }
    void constrainToScreen() override { setConstraint(ManipulatorHandle::Free); }
    void selectionChanged() override {}
    Point3D snapAxis() override;
    void activateHandle(int32_t handle) override;
    void drawHandles() override;
    void drawPickHandles() override;
    int kind() const override { return 0; }
    bool isDragging() const override { return dragging; }
    void cancelDrag() override;

    // The drag plane of the active handle and the start hit, then the start
    // state; false (nothing taken) while the pointer ray misses the plane.
    bool beginDrag(int x, int y, Viewport* viewport);
    // Moves the set by the travel from the start hit: along the axis for an
    // axis handle; with step > 0 a distance within 5 pixels of a multiple of
    // step becomes that multiple. A ray that misses the plane changes nothing.
    void dragTo(int x, int y, Viewport* viewport, float step);
};

// Scales the set about the pivot along an axis, in a frame plane or
// uniformly by horizontal pointer travel. Each drag is one undo step.
class ScaleManipulator : public StandardManipulator
{
public:
    int32_t activeHandle = ManipulatorHandle::None;
    bool dragging = false;
    bool dragPending = false;
    int32_t startX = -1;
    bool scaleX = false, scaleY = false, scaleZ = false, scaleUniform = false;
    bool scaleXY = false, scaleXZ = false, scaleYZ = false;
    Point3D startHit;
    Point3D centre;
    Point3D planePoints[3];

    using StandardManipulator::StandardManipulator;

    bool mousePress(int x, int y, int button, int modifiers, int comID, Viewport* viewport) override;
    bool mouseDrag(int x, int y, Viewport* viewport) override;
    bool mouseRelease(int x, int y, Viewport* viewport) override;
    bool snapsAnchorPoint() override { return false; }
    void activateHandle(int32_t handle) override;
    void drawHandles() override;
    void drawPickHandles() override;
    int kind() const override { return 1; }
    bool isDragging() const override { return dragging; }
    void cancelDrag() override;

private:
    void clearModes();
};

// Turns the set about the pivot: a lever about a frame axis, the screen ring
// about the view direction, the centre sphere freely. Each drag is one undo
// step and turns the start state anew.
class RotateManipulator : public StandardManipulator
{
public:
    bool dragging = false;    // armed or under way
    bool dragPending = false; // the next drag step starts the drag
    int32_t activeHandle = ManipulatorHandle::None;
    Point3D startHit;
    Point3D startAxisX, startAxisY, startAxisZ;
    // A lever's rotation plane; for the ring and the free handle point 0
    // holds the start pointer (x, y, 0).
    Point3D planePoints[3];
    float snapStep = 0.0f; // the angle step of mouseDrag's turns; 0 none

    using StandardManipulator::StandardManipulator;

    bool mousePress(int x, int y, int button, int modifiers, int comID, Viewport* viewport) override;
    bool mouseDrag(int x, int y, Viewport* viewport) override;
    bool mouseRelease(int x, int y, Viewport* viewport) override;
    bool snapsAnchorPoint() override { return false; }
    void constrainToScreen() override;
    void activateHandle(int32_t handle) override;
    void drawHandles() override;
    void drawPickHandles() override;
    int kind() const override { return 2; }
    bool isDragging() const override { return dragging; }
    void cancelDrag() override;

    // The plane of a lever, the start axes and hit, then the start state;
    // false (nothing taken) while the pointer ray misses a lever's plane.
    bool beginDrag(int x, int y, Viewport* viewport);
    // Turns the start state by the angle the pointer makes; with step > 0 an
    // angle within min(step / 3, 5) degrees of a multiple of step becomes it.
    void dragTo(int x, int y, Viewport* viewport, float step);
    // The axis and angle (degrees) of a drag step, before any snapping;
    // false when the step turns nothing computable.
    bool rotationAt(int x, int y, Viewport* viewport, Point3D& axis, float& angle) const;
    // The angle snapped to the step as dragTo does.
    static float snapAngle(float angle, float step);
};

// Move, rotate and scale handles at once; a drag goes to the sub-manipulator
// that the pressed handle belongs to.
class UniversalManipulator : public StandardManipulator
{
public:
    // Handle codes: 0-2 arrows, 3 screen move, 4-6 levers, 7-9 end cubes,
    // 10 centre cube, 11 screen ring.
    static constexpr int32_t kFirstLever = 4, kFirstEndCube = 7, kCentreCube = 10, kRing = 11;
    TranslateManipulator move;
    RotateManipulator rotate;
    ScaleManipulator scale;
    int32_t activeCode = ManipulatorHandle::None;
    bool active = false;

    explicit UniversalManipulator(TransformSet* set) : StandardManipulator(set), move(set), rotate(set), scale(set) {}

    bool mousePress(int x, int y, int button, int modifiers, int comID, Viewport* viewport) override;
    bool mouseDrag(int x, int y, Viewport* viewport) override;
    bool mouseRelease(int x, int y, Viewport* viewport) override;
    bool snapsAnchorPoint() override { return activeCode >= 0 && activeCode <= 3; }
    void constrainToScreen() override;
    Point3D snapAxis() override;
    void activateHandle(int32_t handle) override;
    void drawHandles() override;
    void drawPickHandles() override;
    int kind() const override { return 3; }
    bool isDragging() const override { return active; }
    void cancelDrag() override;

    // The sub-manipulator a handle code acts through, and its handle there.
    Manipulator* target(int32_t code, int32_t& handle);
};

// Moves in distance steps onto the grid, onto surfaces and components, turns
// in angle steps or aligns an axis with a component, and shows the distance
// or angle beside the pivot while it drags.
class SnappingManipulator : public StandardManipulator
{
public:
    // Handle codes: 3 centre ball, 0-2 arrows, 100-102 inner balls, 4-6
    // levers, 104-106 outer balls.
    static constexpr int32_t kFirstLever = 4, kFirstInnerBall = 100, kFirstOuterBall = 104;
    TranslateManipulator move;
    RotateManipulator rotate;
    ScaleManipulator scale; // no handle reaches it
    int32_t activeCode = ManipulatorHandle::None;
    bool active = false;
    bool wantsSurfaceBuffer = false;
    bool wantsComponentBuffer = false;
    // Edge alignments in a row, modulo 30: the first 15 point one way along
    // the edge, the next 15 the other.
    static int32_t edgeCounter;

    explicit SnappingManipulator(TransformSet* set) : StandardManipulator(set), move(set), rotate(set), scale(set) {}

    bool mousePress(int x, int y, int button, int modifiers, int comID, Viewport* viewport) override;
    bool mouseDrag(int x, int y, Viewport* viewport) override;
    bool mouseRelease(int x, int y, Viewport* viewport) override;
    bool snapsAnchorPoint() override { return false; }
    bool needsSurfacePickBuffer() override { return wantsSurfaceBuffer; }
    bool needsComponentPickBuffer() override { return wantsComponentBuffer; }
    // The shared drawing, then the start marker while a drag is on.
    void draw3D() override;
    void constrainToScreen() override;
    Point3D snapAxis() override;
    void drawHandles() override;
    void drawPickHandles() override;
    int kind() const override { return 4; }
    bool isDragging() const override { return active; }
    void cancelDrag() override;

    // The read-out of the drag: "Distance: ..." or "Angle: ...", or empty.
    std::string readout() const;

private:
    // Turns the start frame so that the code's axis points along the
    // component near (x, y).
    void alignAxis(int x, int y);
};

// Drives the amount of one mesh operation (the set's move amount) by
// horizontal pointer motion; its activation fills the set with the vertices
// to move and one direction each (ValueManipulators.cpp).
class ValueManipulator : public Manipulator
{
public:
    bool followsPointer = false; // the amount follows the pointer
    bool undoPending = false;    // the next drag step first records the transform undo
    Point3D lastDragPoint;       // world point of the previous drag step
    float lastDragX = 0.0f;      // pointer x of the previous drag step
    bool restartDrag = false;    // the next drag step only records its point
    bool selectionChangeAllowed = true;
    bool showAsLength = true; // the amount drawn as a length in the current unit

    explicit ValueManipulator(TransformSet* set, const char* name = "Value") : Manipulator(set, name) {}

    // The right button ends the tools; otherwise a press on the ball starts
    // following the pointer.
    bool mousePress(int x, int y, int button, int modifiers, int comID, Viewport* viewport) override;
    // The value drag: the amount changes by the pointer's horizontal travel,
    // measured in the world at the pivot's depth.
    bool mouseDrag(int x, int y, Viewport* viewport) override;
    // While following, motion without a button is a drag step.
    bool mouseHover(int x, int y, Viewport* viewport) override;
    bool mouseRelease(int x, int y, Viewport* viewport) override;
    bool deleteKey() override;
    bool returnKey() override;
    bool allowsSelectionChange() override { return selectionChangeAllowed; }
    void constrainToScreen() override;
    // The operation is done again on the new selection, idle.
    void selectionChanged() override;
    void commandKeyReleased() override { followsPointer = false; }
    bool activate() override;
    void deactivate() override;
    void activateHandle(int32_t handle) override;
    // The ball at the anchor and the label 10 pixels right of and 5 below it.
    void drawHandles() override;
    // A sphere of radius 4 manipulator units around the anchor.
    void drawPickHandles() override;

    // The label and the amount as drawn.
    String labelText() const;

protected:
    // The shared start of a successful activation.
    void beginActivation();
    // The shared end of an activation that filled the transform set: its
    // pivot and changed faces, the screen constraint and a redraw.
    void finishActivation();
    // The shapes, faces, edges and vertices of the selection queries; false
    // without a scene.
    static SceneSelectionManager* selection();
};

// Bevels the selected edges (or the edges of the selected faces or shapes)
// or the selected vertices once at activation; the amount is the width.
class BevelManipulator : public ValueManipulator
{
public:
    explicit BevelManipulator(TransformSet* set) : ValueManipulator(set, "Bevel") {}
    // The bevel as one undo group (the tool start and each shape's geometry);
    // true when it left vertices to move.
    bool activate() override;
    bool allowsSelectionChange() override { return false; }
    // The shared hover, then the handle counts as highlighted whatever was
    // picked, so that a press anywhere starts a drag. Never handled.
    bool mouseHover(int x, int y, Viewport* viewport) override;
};

// Slides the selected edges along their neighbouring edges, to one side for
// positive amounts and to the other for negative ones.
class SlideManipulator : public ValueManipulator
{
public:
    explicit SlideManipulator(TransformSet* set) : ValueManipulator(set, "Slide") {}
    bool activate() override;
    bool allowsSelectionModeChange() override { return false; }
};

// Moves the border of each selected face region across the surface,
// parallel to itself; positive amounts grow the region.
class InsetManipulator : public ValueManipulator
{
public:
    explicit InsetManipulator(TransformSet* set) : ValueManipulator(set, "Inset Scale") {}
    bool activate() override;
    bool allowsSelectionModeChange() override { return false; }
};

// Scales each connected cluster of selected components about its own
// centre; the amount is a plain factor.
class NormalScaleManipulator : public ValueManipulator
{
public:
    explicit NormalScaleManipulator(TransformSet* set) : ValueManipulator(set, "Local Scale") { showAsLength = false; }
    bool activate() override;
};

// Gives the selected shapes (or every visible, unlocked shape) a thickness
// once at activation; the amount is the thickness.
class ShellManipulator : public ValueManipulator
{
public:
    explicit ShellManipulator(TransformSet* set) : ValueManipulator(set, "Shell") {}
    // The shell as one undo group (the tool start, each shelled shape's
    // geometry and the face turns); true when a shape was shelled. A shape
    // that cannot be shelled stays as it was and records nothing.
    bool activate() override;
    bool allowsSelectionChange() override { return false; }
    // As BevelManipulator::mouseHover.
    bool mouseHover(int x, int y, Viewport* viewport) override;
};

// Moves components along their offset directions, which keep the faces
// around each vertex parallel to themselves.
class NormalMoveManipulator : public ValueManipulator
{
public:
    explicit NormalMoveManipulator(TransformSet* set) : ValueManipulator(set, "Local Move") {}
    bool activate() override;
};

// Shows its amount and moves nothing: the activation empties the set.
class LocalRotateManipulator : public ValueManipulator
{
public:
    explicit LocalRotateManipulator(TransformSet* set) : ValueManipulator(set, "Local Rotate") {}
    bool activate() override;
};

// Drags the selected faces with the pointer and turns them to keep facing
// away from the centre of the ring of vertices one quad beyond them. Keeps a
// second, empty TransformSet of its own.
class OrientManipulator : public Manipulator
{
public:
    TransformSet* ownSet;       // owned
    Point3D ballWindowPosition; // written by drawHandles
    bool recordUndo = false;    // the next drag step first records the vertices
    bool newDrag = false;       // the next drag step starts a new drag
    bool dragActive = false;    // pointer motion drives the orientation
    Point3D dragStartPoint;
    Face ringFace;            // scratch: its corners are the ring vertices
    Point3D referencePoint;   // the centroid of the ring
    Vertex startDirection;    // position: unit direction at the drag start
    Vertex currentDirection;  // position: unit direction at the previous step
    Array<Face*> orientFaces; // the selected faces at activation

    explicit OrientManipulator(TransformSet* set);
    ~OrientManipulator() override;

    // Right button ends the tools; every other press arms a new drag and is
    // handled when the ball is highlighted.
    bool mousePress(int x, int y, int button, int modifiers, int comID, Viewport* viewport) override;
    // The orient drag: the start positions moved by the pointer offset and
    // turned from the start direction to the previous step's direction.
    bool mouseDrag(int x, int y, Viewport* viewport) override;
    bool mouseHover(int x, int y, Viewport* viewport) override;
    bool mouseRelease(int x, int y, Viewport* viewport) override;
    bool allowsSelectionModeChange() override { return false; }
    bool allowsSelectionChange() override { return true; }
    void constrainToScreen() override;
    void selectionChanged() override;
    void commandKeyReleased() override { dragActive = false; }
    // The selected faces, the ring and its reference point; false with a
    // message when no face is selected.
    bool activate() override;
    void deactivate() override;
    // The ball and, while it is highlighted, "Orient".
    void drawHandles() override;
    void drawPickHandles() override;
};

// Shows several manipulators as balls on a line from the anchor, up and to
// the right on screen, and passes each press, drag and release to the one
// whose ball was picked (the handle is its index).
class MultiManipulator : public Manipulator
{
public:
    Point3D handleLineEnd;               // in the manipulator frame
    Array<Manipulator*> subManipulators; // not owned
    Array<Point3D> subPositions;         // each ball in the frame; rebuilt by drawHandles

    explicit MultiManipulator(TransformSet* set) : Manipulator(set) {}

    void addManipulator(Manipulator* manipulator) { subManipulators.append(manipulator); }

    // The picked sub-manipulator is activated, then gets the press.
    bool mousePress(int x, int y, int button, int modifiers, int comID, Viewport* viewport) override;
    bool mouseDrag(int x, int y, Viewport* viewport) override;
    // The picked sub-manipulator's release and deactivation; the frame is
    // computed again.
    bool mouseRelease(int x, int y, Viewport* viewport) override;
    bool returnKey() override { return false; }
    void selectionChanged() override {}
    void activateHandle(int32_t) override {}
    // One pass: the line and every part at its ball.
    void draw3D() override;
    void drawHandles() override;
    // Each sub-manipulator's ball under its index: the ball under the
    // pointer picks its part, however close the balls lie.
    void drawPickHandles() override;
    // A point of the manipulator frame in the world.
    Point3D worldPosition(const Point3D& framePoint) const;

    // Ball k's distance from the anchor in manipulator units.
    static float ballDistance(int32_t k) { return float(k) * 0.17f + 0.3f; }

    double viewMatrix[16] = {}; // the modelview matrix outside the frame, while drawing

private:
    Manipulator* picked() const;
};
