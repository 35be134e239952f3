#pragma once

#include "core/Array.h"
#include "mesh/Face.h"
#include "scene/undo/UndoCommand.h"

class Shape;

// The undo record of a change of face orientation. Reversing is its own
// inverse, so undo and redo both reverse the same faces again: the faces
// commit found changed, or every face of every shape (wholeShapes).
class URchangeFaceNormals : public UndoCommand
{
public:
    Array<Face*> faces;   // reversed by undo and redo; not owned
    Array<Shape*> shapes; // not owned
    bool wholeShapes = false;
    Array<Face> snapshots;      // value copies until commit
    Array<Face*> snapshotFaces; // the face of each copy

    // The listed faces are compared at commit.
    URchangeFaceNormals(const Array<Face*>& faces, const Array<Shape*>& shapes);
    // perFace: every face of the shapes is compared at commit; otherwise
    // undo and redo reverse every face and nothing is copied.
    URchangeFaceNormals(const Array<Shape*>& shapes, bool perFace);
    ~URchangeFaceNormals() override;

    bool commit() override;
    bool undo() override;
    bool redo() override;
};
