#pragma once

#include <cstdint>

#include "core/Array.h"
#include "scene/undo/UndoCommand.h"

class Shape;
class Vertex;
struct DisplacementSnapshot;

// The undo record of stepping a shape down while the step carries the shown
// level's shape down to the lower levels (and, with the base option, to the
// base). Built right before the step, it keeps the displacement of every
// level, the shown level and the base positions; undo and redo exchange them
// with the live ones in place: a bake changes no topology.
class URbakeLevels : public UndoCommand
{
public:
    explicit URbakeLevels(Shape* shape);
    ~URbakeLevels() override;

    // Always true.
    bool commit() override;
    // False when the shape's levels or base vertices no longer match the
    // record (its level count or vertex count differs).
    bool undo() override;
    bool redo() override;

private:
    Shape* shape;                        // not owned
    DisplacementSnapshot* displacements; // the other state's, whole
    int32_t shownLevel;                  // the other state's
    Array<Vertex*> baseVertices;         // at construction
    Array<float> basePositions;          // the other state's, x y z per base vertex
};
