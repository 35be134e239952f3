#pragma once

#include <cstdint>
#include <vector>

#include "core/Array.h"
#include "mesh/Face.h"
#include "scene/undo/UndoCommand.h"
#include "shapes/SubdivisionLevels.h"

class Shape;

// The undo record of a change of face orientation. Undo and redo apply the
// same turns, each its own inverse, to the faces commit found changed: the
// face reversed when its contour is no longer the one it had, then each hole
// still wound otherwise than it was reversed alone (an orientation may wind
// holes apart from their face). Turns, unlike a saved state, also compose
// with the other records of a group that change the same faces (the
// shell's). With wholeShapes, undo and redo reverse every face of every shape.
// Each shape's level list then comes back to its length in that state: the
// refresh after a turn trims the level cache above the displayed level.
class URchangeFaceNormals : public UndoCommand
{
public:
    // A changed face and its turns. A turn drops the division a face with
    // holes keeps (the first hole's holes); the one of each state goes back.
    struct Turn {
        Face* face; // not owned
        bool whole;
        std::vector<int32_t> holes;
        Array<Face> divisionBefore;
        Array<Face> divisionAfter;
    };
    Array<Face*> faces; // the changed faces
    std::vector<Turn> turns;
    Array<Shape*> shapes; // not owned
    bool wholeShapes = false;
    Array<Face> snapshots;       // value copies until commit
    Array<Face*> snapshotFaces;  // the face of each copy
    Array<int32_t> levelsBefore; // each shape's level count before and after
    Array<int32_t> levelsAfter;
    // The shapes whose level counts geometry records of the same group give
    // back: undo runs this record first, and levels built there for the
    // count before would refine the other records' state between the two.
    Array<Shape*> countedByGeometry;
    // With wholeShapes, the divisions of the faces with holes, before and after.
    struct HeldDivision {
        int32_t shape; // place in shapes
        Face* face;    // not owned
        Array<Face> before;
        Array<Face> after;
    };
    std::vector<HeldDivision> divisions;
    // The displacement under the faces with holes of a sculpted shape, before
    // and after. A turn gives such a face another division, whose level
    // vertices are not the ones it had, so the refresh's pairing by place
    // cannot give the values of a state back.
    struct HeldDisplacement {
        int32_t shape;      // place in shapes
        Array<Face*> faces; // not owned
        DisplacementSnapshot before;
        DisplacementSnapshot after;
    };
    std::vector<HeldDisplacement> displacements;

    // The listed faces are compared at commit.
    URchangeFaceNormals(const Array<Face*>& faces, const Array<Shape*>& shapes);
    // perFace: every face of the shapes is compared at commit; otherwise
    // undo and redo reverse every face and nothing is copied.
    URchangeFaceNormals(const Array<Shape*>& shapes, bool perFace);
    ~URchangeFaceNormals() override;

    bool commit() override;
    bool undo() override;
    bool redo() override;

private:
    // Takes the displacement before under the faces with holes of shape s,
    // when it is sculpted.
    void holdDisplacement(int32_t s, const Array<Face*>& holed);
    // The turns with the divisions of one state, then each shape's level
    // count in that state.
    void apply(bool back);
};
