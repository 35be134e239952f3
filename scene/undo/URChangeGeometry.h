#pragma once

#include <cstdint>

#include "core/Array.h"
#include "scene/undo/UndoCommand.h"

class Face;
class Geometry;
class Shape;
class Vertex;
struct DisplacementSnapshot;
struct ElementSnapshot;

// The undo record of one topology edit of one shape. Built right before the
// edit, it takes the state of every element into flat buffers; commit copies
// the state of the elements the edit changed or removed into pooled elements
// and lists the elements the edit removed and added. Undo and redo are one
// exchange: the record always holds the other state of the shape, and each
// exchange swaps it with the current one. Element identity is object
// identity: a face the edit deleted comes back as the same object.
class URChangeGeometry : public UndoCommand
{
public:
    // Faces, then edges, then vertices whose state is exchanged, and last the
    // shape itself; savedStates holds the other state of each, the shape's
    // being shapeCopy.
    Array<Geometry*> changedElements;
    Array<Geometry*> savedStates;
    // Part of the other state but not of the current one (after commit: what
    // the edit removed).
    Array<Geometry*> removedElements;
    // Part of the current state but not of the other one.
    Array<Geometry*> addedElements;
    // A pooled shape sharing the other state's element arrays (owns none),
    // with its name, shade mode, display bits and axis frame.
    Shape* shapeCopy;
    // Construction-time copies of the faces with holes, whose state the flat
    // buffers do not hold; emptied by commit.
    Array<Face*> faceCopies;
    Shape* shape; // not owned
    // Destruction releases removedElements (each once).
    bool ownsRemoved;
    // The other state's displacement of the levels; null when the shape had
    // none at construction. Partial when built with a reach: it then holds
    // the faces around the reach alone, and the rest of the levels keep the
    // live displacement on an exchange.
    DisplacementSnapshot* displacements = nullptr;
    // With a reach, the faces the edit may change and their corners at
    // construction, with the reach vertices and their partners, against
    // which commit checks the edit.
    Array<Face*> reachFaces;
    Array<Vertex*> reachCorners;
    // Positions of the seam edges in the other state's edge array.
    Array<int32_t> seamEdgeIndices;
    // The other state's level count (base included) and displayed level: an
    // edit drops the level cache above the displayed level.
    int32_t levelCount = 1;
    int32_t shownLevel = 0;

    URChangeGeometry(Shape* shape, bool ownsRemoved);
    // For an edit that changes or removes only faces with a corner among the
    // reach vertices or their mirror partners, and changes only corners of
    // those faces: the displacement kept is that of those faces and of every
    // face their corners' level stencils reach. The ends of twin edges, which
    // a topology rebuild joins, belong to the reach too. An empty reach keeps
    // the displacement of the whole shape.
    URChangeGeometry(Shape* shape, bool ownsRemoved, const Array<Vertex*>& reach);
    ~URChangeGeometry() override;

    // Always true.
    bool commit() override;
    // False only when the two state lists differ in length.
    bool undo() override;
    bool redo() override;

private:
    // The state of every element at construction, until commit; its buffers
    // go back to a shared spare list for the next record.
    ElementSnapshot* snapshot = nullptr;

    // Whether the edit changed or removed only reach faces and changed only
    // their corners (always, without a reach).
    bool editWithinReach() const;
};
