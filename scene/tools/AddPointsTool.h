#pragma once

#include "core/Array.h"
#include "mesh/Face.h"
#include "scene/tools/Tool.h"

class Shape;
class Vertex;

// Clicks a sequence of points in a view: a press takes a hovered vertex of
// the target shapes, takes the first point again (closing the sequence), or
// makes a new pool vertex that follows the pointer while the button is held.
// The subclasses turn the points into a face or an edge chain on Return.
class AddPointsTool : public Tool
{
public:
    static constexpr int reuseRadius = 8; // pixels from a point's projection

    Array<Vertex*> points;      // in click order; a point clicked again is listed again
    Array<Vertex*> newVertices; // taken from the pool and not handed to a mesh
    Face preview;               // corners: the points
    bool draggingNewPoint = false;
    bool allowReuse = false;
    bool allowClose = false;
    bool closeBuilds = false;
    bool snapsAnchor = true;
    Array<Shape*> targetShapes; // selected at the last reset

    explicit AddPointsTool(TransformSet* set) : Tool(set) {}
    ~AddPointsTool() override;

    bool mousePress(int x, int y, int button, int modifiers, int comID, Viewport* viewport) override;
    bool mouseDrag(int x, int y, Viewport* viewport) override;
    bool mouseHover(int, int, Viewport*) override { return false; }
    bool mouseRelease(int x, int y, Viewport* viewport) override;
    bool deleteKey() override;
    bool returnKey() override { return true; }
    bool undo() override { return deleteKey(); }
    bool ownsViewPickBuffer() override { return true; }
    bool allowsSelectionModeChange() override { return false; }
    bool snapsAnchorPoint() override { return snapsAnchor; }
    bool snapsEachPoint() override { return true; }
    void draw3D() override;
    void constrainToScreen() override {}
    bool collectPoints(Array<Vertex*>& list) override;
    bool activate() override { return begin(false, true, true); }
    void deactivate() override;

    // Renders the target shapes' vertices into the view's picking buffer,
    // unless a new point is being dragged.
    void refreshPickBuffer();
    bool begin(bool reuse, bool close, bool closeBuild);
    // Moves the last point under the pointer: in the plane of the three
    // points before it from the fourth point on, else at the depth of the
    // previous point (the pivot's for the first).
    void placeLastPoint(int x, int y);
    // The TransformSet around the last point (nothing when empty is set).
    void updateTransformSet(bool empty);
    // New vertices back to their pool; points, preview and the TransformSet
    // emptied; the target shapes are the selected ones again.
    void reset();

protected:
    void appendPoint(Vertex* v);
    // The vertices of newVertices that the shape's mesh did not take go back
    // to their pool; the list is emptied.
    void handOverNewVertices(const Shape* shape);
    void releaseNewVertices();
    // Appends a face or an edge chain to the one selected shape, one undo step.
    void appendToSelectedShape(Shape* shape, bool polygon, const Array<Vertex*>& list);
    // Adds the built shape with its record, selects it, switches to vertex
    // mode; the new vertices go back to their pool.
    void addNewShape(Shape* shape, class UndoCommand* record, bool& modeChangeAllowed);
    // The points of the build: a close click's repeat of the first point
    // dropped when dropRepeat is set.
    Array<Vertex*> buildPoints(bool dropRepeat) const;
    // The activation of an append tool: the view shows cursor, the mode
    // switches to vertices when one shape is selected (modeChangeAllowed
    // only around that switch), and the targets' vertices can be hovered.
    bool beginAppending(int cursor, bool& modeChangeAllowed);
    // Return in an append tool: with no points the tools end; with fewest
    // or more entries in list, list is appended to the one selected shape
    // (polygon: as a face) or the shape build makes of it with the
    // "Subsegments" of the options group optionsComID is added. Then the
    // tool starts over.
    bool buildOnReturn(const Array<Vertex*>& list, int32_t fewest, bool polygon, int32_t optionsComID,
                       Shape* (*build)(const Array<Vertex*>&, int), bool& modeChangeAllowed);
};

// Clicked points become one face: appended to the one selected shape, or a
// new "Polygon" shape.
class AppendPolygonTool : public AddPointsTool
{
public:
    bool modeChangeAllowed = true;

    using AddPointsTool::AddPointsTool;
    bool returnKey() override;
    bool allowsSelectionModeChange() override { return modeChangeAllowed; }
    void draw3D() override;
    bool activate() override;
    void deactivate() override;
};

// Clicked points become an edge chain: appended to the one selected shape,
// or a new "Line Segment" shape.
class AppendEdgesTool : public AddPointsTool
{
public:
    bool modeChangeAllowed = true;

    using AddPointsTool::AddPointsTool;
    bool returnKey() override;
    bool allowsSelectionModeChange() override { return modeChangeAllowed; }
    bool activate() override;
    void deactivate() override;
};

// The Lineseg of the points in click order, each side divided into
// subsegments segments (below 1 counts as 1); a point listed again reuses
// its first vertex. The points are only read.
Shape* buildLineSegment(const Array<Vertex*>& points, int subsegments);
