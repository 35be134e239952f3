#pragma once

#include <cstdint>

#include "core/Array.h"
#include "scene/undo/UndoCommand.h"

class Geometry;
class SceneSelectionManager;
class Shape;

// A selection record on the selection stack. The constructor records the
// shapes holding the selection, the components of the current mode (none in
// multi and object mode) and the mode. undo and redo both exchange the
// recorded and the current selection, so one record serves both directions.
// Applying it skips shapes no longer in the scene and elements no longer in
// use or no longer part of a recorded shape; while the selection guard
// refuses it changes nothing and returns false.
class URchangeSelection : public UndoCommand
{
public:
    Array<Geometry*> items; // the recorded shapes first, then the components; not owned
    int32_t mode;
    SceneSelectionManager* manager; // not owned

    explicit URchangeSelection(SceneSelectionManager* selection);

    bool commit() override { return true; }
    bool undo() override { return exchange(); }
    bool redo() override { return exchange(); }

private:
    int32_t shapeCount = 0; // how many of items are shapes

    // Replaces items, shapeCount and mode with the shapes and the components
    // of the current mode.
    void record(const Array<Shape*>& shapes);
    bool exchange();
};
