#pragma once

#include <cstdint>

#include "core/Array.h"
#include "mesh/Face.h"
#include "scene/tools/Tool.h"

class Edge;
class Shape;
class URaddShapes;
class Vertex;
class Viewport;

// Builds new surface by clicking. Vertex mode: clicks add points to an open
// polygon (new points or existing vertices) that a click on the first point,
// Return or the right button builds into a face. Edge and face mode: a press
// on an edge or face drags it; its release on an open edge starts a strip of
// quads whose next quad follows the pointer and is built by each press,
// turning corners onto neighbouring open edges and bridging onto distant
// ones. Multi mode picks one of the three by what lies under the first press.
// Works on the one selected shape, or on an empty shape of its own that the
// end removes again when it stayed empty.
class SurfaceTool : public Tool
{
public:
    struct GhostedShape {
        Shape* shape;
        int32_t shadeMode;
    };

    Array<Vertex*> points;        // the polygon's or strip's points in order
    Array<Vertex*> createdPoints; // pooled by the tool, held by no shape yet
    Face previewFace;             // one corner per point, never part of a shape
    bool dragging = false;
    bool tracking = false; // the last point (or the strip's new two) follow the pointer
    bool anyPointReusable = false;
    bool closeAtFirstPoint = false;
    bool finishOnClose = false;
    bool changingSelectionMode = false; // set around the tool's own mode changes
    bool moveRecorded = false;          // the movement of the current press has its record
    bool leftMultiMode = false;         // the end returns to multi mode
    bool lastPointIsExisting = false;
    bool snappingForced = false;
    bool shapesGhosted = false;
    Array<Edge*> openEdges; // edges with at most one face of the selected shapes
    Shape* ownShape = nullptr;
    Edge* startEdge = nullptr; // the edge the next strip quad grows from
    Edge* pressedEdge = nullptr;
    Face* extendedFace = nullptr; // the face a face-mode strip grows from
    Face* pressedFace = nullptr;
    Vertex* freeCorner = nullptr; // a corner quad's new free vertex, moved by the held drag
    int32_t toolMode = 0;         // SelectionMode the presses are read in
    Point3D halfEdge;             // from startEdge's midpoint to its second vertex
    Point3D edgeGrabOffset;
    Point3D faceGrabOffset;
    int32_t pointerX = 0, pointerY = 0;
    int32_t pressX = 0, pressY = 0;
    int32_t dragThreshold = 2;
    bool stripJustStarted = false;
    Vertex* stripVertex1 = nullptr; // existing vertices standing in for the new points
    Vertex* stripVertex0 = nullptr;
    Edge* cornerEdge = nullptr;    // open edge sharing a vertex with startEdge
    Edge* bridgeEdge = nullptr;    // open edge the next quad bridges to
    Vertex* stripPoint1 = nullptr; // beside startEdge's second vertex
    Vertex* stripPoint0 = nullptr; // beside startEdge's first vertex
    int32_t savedSnappingMode = 0;
    Array<GhostedShape> ghostedShapes;

    explicit SurfaceTool(TransformSet* set);
    ~SurfaceTool() override;

    bool mousePress(int x, int y, int button, int modifiers, int comID, Viewport* viewport) override;
    bool mouseDrag(int x, int y, Viewport* viewport) override;
    bool mouseHover(int x, int y, Viewport* viewport) override;
    bool mouseRelease(int x, int y, Viewport* viewport) override;
    bool deleteKey() override;
    bool returnKey() override;
    bool undo() override;
    void commandExecuted(int comID, int phase) override;
    bool ownsViewPickBuffer() override { return false; }
    bool allowsSelectionModeChange() override { return points.count == 0 || changingSelectionMode; }
    bool allowsSelectionChange() override { return true; }
    bool snapsAnchorPoint() override { return true; }
    bool snapsEachPoint() override { return true; }
    void draw3D() override;
    void constrainToScreen() override {}
    void selectionChanged() override;
    bool collectPoints(Array<Vertex*>& list) override;
    bool activate() override;
    void deactivate() override;

    // Starts the tool with its click options; true.
    virtual bool begin(bool anyPointReusable, bool closeAtFirstPoint, bool finishOnClose);

    // The reference point of the strip's next edge for the target t: the
    // midpoint of (v0, v1), or, when t lies within 0.8 of the midpoint
    // distance of an end, the end farther from t (v1 on a tie).
    static Point3D stripReference(const Point3D& t, const Point3D& v0, const Point3D& v1);

private:
    bool running = false;
    URaddShapes* ownShapeRecord = nullptr; // the record that added ownShape

    void reset();
    void updateTransformSet(bool empty);
    void prepareMove(const Array<Vertex*>& vertices);
    // Records the first move of existing vertices within a press
    // (moveRecorded), so that nothing of a mesh moves unrecorded.
    void recordMoveOnce(const Array<Vertex*>& vertices);
    void trackPoint(int x, int y);
    void build();
    void buildPolygon();
    void buildStripQuad();
    void startEdgeStrip(Edge* edge);
    void startFaceStrip(Face* face, Edge* edge);
    void trackEdgeStrip(int x, int y);
    void trackFaceStrip(int x, int y);

    void pointStep(int x, int y);
    void stripPress();
    void appendPoint(Vertex* vertex);
    void setModeGuarded(int32_t mode);
    void abandon(); // reset, clear the selection, multi mode
    void collectOpenEdges();
    bool ownShapeRecordOnTop() const;
    void removeEmptyOwnShape();
    // Where the pointer's line meets the strip's plane; false when it has none.
    bool stripTarget(int x, int y, Point3D& target);
    // The strip's two new points from the target and the reference point.
    void placeStripPoints(const Point3D& target, const Point3D& reference);
    // Corner or bridge onto the open edge p.
    void snapStripTo(Edge* p);
    // Moves the pressed face or edge with the pointer.
    void dragPressedElement(int x, int y);
    // The shape strips and polygons are built into; null unless exactly one.
    Shape* builtShape() const;
};
