#pragma once

#include <cstdint>

#include "core/Array.h"
#include "scene/undo/UndoCommand.h"

class Face;
class Shape;

// The undo record of a change of texture coordinates or texture seams on one
// shape. Built before the change it saves every face's outer-contour
// coordinates and the seam bits of its corner edges; commit keeps the faces
// that changed. Undo and redo are one exchange. Hole corners are not
// recorded.
class URchangeTextures : public UndoCommand
{
public:
    struct CornerTexState {
        float u, v, w;
        uint8_t seam; // the edge to the next corner carries Seam
    };
    struct FaceTexState {
        Array<CornerTexState> corners;
        Face* face;
    };

    Array<FaceTexState> faceStates; // in the shape's face order
    Shape* shape;                   // not owned
    bool keepAll = false;           // commit keeps the unchanged states too

    explicit URchangeTextures(Shape* shape);
    // The record of the listed faces of the shape, pushed before the change:
    // commit keeps every one of them.
    URchangeTextures(Shape* shape, const Array<Face*>& faces);
    ~URchangeTextures() override;

    bool commit() override;
    // Exchanges the states (a face whose corner count changed keeps its
    // coordinates), raises the revision and copies the coordinates to the
    // subdivision levels.
    bool undo() override;
    bool redo() override;
};
