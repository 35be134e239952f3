#pragma once

#include "core/Array.h"
#include "mesh/Face.h"
#include "scene/undo/UndoCommand.h"

class Shape;

// The undo record of a change of face orientation. Undo and redo exchange
// the corners and holes of the faces commit found changed with their saved
// ones: an orientation may wind a face's holes apart from the face, which
// reversing the face again would not put back. With wholeShapes, undo and
// redo reverse every face of every shape instead (its own inverse).
class URchangeFaceNormals : public UndoCommand
{
public:
    Array<Face*> faces;   // exchanged by undo and redo; not owned
    Array<Face> saved;    // the other state of each of faces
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
