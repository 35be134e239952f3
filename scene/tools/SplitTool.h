#pragma once

#include <cstdint>

#include "core/Array.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/Tool.h"

class Edge;
class Face;
class Shape;
class URChangeGeometry;
class Vertex;

// One point of the cut under way.
struct SplitPoint {
    Vertex* vertex = nullptr; // inserted, picked, free in a face, or a slicing-line end
    Edge* edge = nullptr;     // the edge the vertex was inserted into
    Face* face = nullptr;     // the face a free point lies in
    bool inMesh = false;      // edge points and picked vertices
    bool slicePoint = false;  // an end of a slicing line
};

// Cuts meshes along clicked chains: presses on edges insert vertices (slid
// along the edge while held), on vertices take them, inside a face add free
// points; a chain between mesh vertices splits the face on release, a chain
// inside one face closed with Return cuts a face into it, and a line drawn
// from empty space slices every selected shape. Each cut is one undo step.
class SplitTool : public TestTool
{
public:
    Array<SplitPoint> cutPoints;
    Array<Vertex*> scratchVertices; // the slicing line's ends, pooled
    bool draggingPoint = false;
    bool faceLoopMode = false;
    bool lastPressOnFace = false;
    bool selectionModeLocked = true;
    int32_t savedSelectionMode = SelectionMode::Object;
    Vertex* pressedEdgeStart = nullptr;
    Vertex* pressedEdgeEnd = nullptr;
    Shape* cutShape = nullptr;
    Face* loopFace = nullptr;
    Face* lastPointFace = nullptr;

    ~SplitTool() override;

    bool mousePress(int x, int y, int button, int modifiers, int comID, Viewport* viewport) override;
    bool mouseDrag(int x, int y, Viewport* viewport) override;
    bool mouseRelease(int x, int y, Viewport* viewport) override;
    bool deleteKey() override;
    bool returnKey() override;
    bool undo() override;
    bool allowsSelectionModeChange() override { return !selectionModeLocked; }
    bool snapsEachPoint() override { return true; }
    void draw3D() override;
    void constrainToScreen() override {}
    bool collectPoints(Array<Vertex*>& points) override;
    bool activate() override;
    void deactivate() override;

    // Drops the cut: scratch and unused face points go back to their pool.
    void resetCut();

private:
    // The record of the latest edge insertion while it is the newest step.
    URChangeGeometry* insertionRecord = nullptr;

    void placeLastPoint(int x, int y);
    void refreshCutShape();
    // A free face point that no mesh took goes back to its pool.
    void releaseIfUnused(const SplitPoint& point);
    // The inserted vertex of the last point gives way to the edge end it
    // lies on: the insertion is taken back as if it never happened.
    void settleOnEdgeEnd(SplitPoint& point, Vertex* end);
    // The last point's vertex is an earlier point's too.
    bool revisitsChainVertex() const;
};
