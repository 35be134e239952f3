#pragma once

#include <cstdint>
#include <functional>

#include "core/Array.h"

class UndoCommand;
class URcombinedCommands;

// Live value of "Undo Level" (General Settings, comID 113): how many steps
// each stack keeps; a group counts as one. 10 at start; below 1 counts as 1.
extern int32_t maxUndoLevels;

// A bounded history of undo records with compound groups and a change
// counter. The stack owns every record in its lists and the open group.
//
// changeCount is the number of steps between the scene and its saved state:
// appending a record (push, closeGroup, redo) adds one, undo subtracts one,
// so undoing back to the saved state reads 0 again. A step whose record
// changes nothing in the scene (an empty group, a tool's start) is passed
// by. Once the saved state can
// no longer be reached (the records leading back to it were discarded, or a
// change went unrecorded) the counter never reads 0 until markSaved.
class UndoStack
{
public:
    Array<UndoCommand*> undoList; // oldest first
    Array<UndoCommand*> redoList; // most recently undone last
    int32_t changeCount = 0;      // 0: no unsaved change
    URcombinedCommands* activeGroup = nullptr;
    int32_t groupDepth = 0;

    UndoStack() = default;
    UndoStack(const UndoStack&) = delete;
    UndoStack& operator=(const UndoStack&) = delete;
    // Destroys both lists and the open group.
    ~UndoStack();

    // Inside an open group: appends the record to the group and commits it
    // (the group keeps it whatever commit returns). Otherwise destroys the
    // redo list, commits the record and appends it when commit returns true;
    // a refused record is destroyed.
    void push(UndoCommand* record);
    // Appends to the undo list, destroying the oldest record first when the
    // list is full (only that one, whatever the surplus), and counts a step.
    void appendUndo(UndoCommand* record);
    // Takes the newest record back; it moves to the redo list, or is
    // destroyed when it refuses. Nothing happens with an empty undo list.
    void undo();
    // Applies the most recently undone record again; it goes back through
    // appendUndo, or is destroyed when it refuses.
    void redo();
    // Groups do not nest: inner opens only raise the depth, and the one group
    // reaches the undo list (also when empty) at the outermost close, after
    // the redo list is destroyed. A close with no group open does nothing.
    void openGroup();
    void closeGroup();
    // Destroys every record of both lists. The counter, the open group and
    // the depth stay.
    void clear();
    // The scene now equals its saved state: the counter reads 0.
    void markSaved();
    // Destroys every record of both lists and of the open group for which
    // discard holds, looking inside groups; a closed group left empty goes
    // too. The other records keep their order. When something went and the
    // counter is not 0, the saved state can no longer be reached.
    void discardRecords(const std::function<bool(const UndoCommand*)>& discard);

private:
    // The saved state lies behind a discarded record or an unrecorded change.
    bool savedStateLost = false;

    void count(int32_t delta);
    void loseSavedState();
    void discardRedoList();
};
