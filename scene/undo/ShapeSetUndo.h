#pragma once

#include "core/Array.h"
#include "scene/undo/UndoCommand.h"

class SceneObjectManager;
class Shape;

// The undo records of commands that change which shapes the scene holds.
// Neither is told which shapes change: each snapshots the scene's shapes
// (hidden and locked included) when built, before the command, and finds at
// commit which shapes appeared or disappeared. held lists the shapes the
// record keeps out of the scene (owned; released once each when the record
// is destroyed), live those its change put into the scene (the scene's).
class ShapeSetRecord : public UndoCommand
{
public:
    Array<Shape*> held;
    Array<Shape*> live;
    SceneObjectManager* objectManager;
    // The held shapes own their elements; false when the elements passed to
    // another shape, so that destruction releases the shape objects only.
    bool ownsElements;

    ~ShapeSetRecord() override;

    // After commit: false when no shape came or went.
    bool changesScene() const override;

protected:
    ShapeSetRecord(SceneObjectManager* manager, bool ownsElements);
    // live leaves the scene (kept, not released) and becomes held.
    void takeOut();
    // held goes back into the scene, at the end of its lists, and becomes live.
    void putBack();
};

// Around a command that adds shapes: undo takes them out, redo puts them back.
class URaddShapes : public ShapeSetRecord
{
public:
    URaddShapes(SceneObjectManager* manager, bool ownsElements);

    // live := the shapes the command added, in scene order.
    bool commit() override;
    bool undo() override;
    bool redo() override;
};

// Around a command that removes shapes: undo puts them back, redo takes them
// out again.
class URdeleteShapes : public ShapeSetRecord
{
public:
    URdeleteShapes(SceneObjectManager* manager, bool ownsElements);

    // held := the shapes the command removed, in their old scene order.
    bool commit() override;
    bool undo() override;
    bool redo() override;
};
