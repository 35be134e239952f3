#pragma once

#include <cstdint>

#include "core/Array.h"
#include "mesh/Geometry.h"
#include "scene/tools/Tool.h"

class Face;
class Shape;

// The retopology brush: strokes drawn over the faces of the visible shapes
// (at their current level) become a new shape on Return. Stroke crossings
// are its vertices, the stroke pieces between them its edges, the small
// cycles of that network its faces. The strokes outlive the tool; only
// Delete, Undo and "Delete All Strokes" remove them.
class TopologyBrush : public Tool
{
public:
    Array<Array<Vertex*>> strokes; // pool vertices holding only a position
    int32_t currentStroke = -1;
    bool startNewStroke = true;
    Face* lastFace = nullptr; // under the previous point of the stroke being drawn
    Point3D lastSurfacePoint;
    bool drawing = false;

    TopologyBrush() : Tool(nullptr) {}
    ~TopologyBrush() override;

    bool mousePress(int x, int y, int button, int modifiers, int comID, Viewport* viewport) override;
    bool mouseDrag(int x, int y, Viewport* viewport) override;
    bool mouseHover(int, int, Viewport*) override { return false; }
    bool mouseRelease(int x, int y, Viewport* viewport) override;
    bool deleteKey() override;
    bool returnKey() override;
    bool undo() override { return deleteKey(); }
    bool ownsViewPickBuffer() override { return true; }
    bool allowsSelectionModeChange() override { return false; }
    bool allowsSelectionChange() override { return false; }
    void draw3D() override;
    bool activate() override;
    void deactivate() override;

    // Every stroke back to the pool; no current stroke.
    void deleteAllStrokes();
    // The shape the strokes make, not yet in the scene, with the options of
    // "Topology Tool Options"; the strokes keep their drawn points.
    Shape* buildShape();

private:
    void refreshPickBuffer();
    // The face under the exact pixel, or null.
    Face* faceAt(int x, int y) const;
    // The point of face under (x, y), snapped onto the edge shared with the
    // previous point's face; false when the view ray misses the face's plane.
    bool surfacePoint(Face* face, int x, int y, Point3D& out);
    void pickStrokeEnd(int x, int y);
};
