/*
 * Keeps two lists of undo records and moves them between the lists as steps are taken back or
 * applied again. Pushing commits a record and puts it on the undo list, or in the open group,
 * which reaches that list as one step at the outermost close. A signed counter follows the
 * distance to the saved state; once that state is out of reach, a flag makes the counter jump over
 * 0 until markSaved resets both.
 */
#include "scene/undo/UndoStack.h"

#include "scene/undo/UndoCommand.h"

int32_t maxUndoLevels = 10;

namespace {

void destroyAll(Array<UndoCommand*>& list)
{
    for (int32_t i = 0; i < list.count; ++i)
        delete list[i];
    list.clear();
}

UndoCommand* takeLast(Array<UndoCommand*>& list)
{
    // The list must not be empty; both callers check that first. Ownership passes to the caller.
    UndoCommand* record = list[list.count - 1];
    --list.count;
    return record;
}

// Destroys the records of list for which discard holds, inside groups too,
// and the groups it leaves empty; true when any went.
bool discardFrom(Array<UndoCommand*>& list, const std::function<bool(const UndoCommand*)>& discard)
{
    bool any = false;
    int32_t kept = 0;
    for (int32_t i = 0; i < list.count; ++i) {
        UndoCommand* record = list[i];
        bool drop = false;
        if (auto* group = dynamic_cast<URcombinedCommands*>(record)) {
            const bool had = group->children.count > 0;
            // The call stands left of || so that it runs even when any is already true.
            any = discardFrom(group->children, discard) || any;
            // A group that was empty beforehand is kept; only one emptied here goes.
            drop = had && group->children.count == 0;
        } else {
            drop = discard(record);
        }
        if (drop) {
            delete record;
            any = true;
        } else {
            // Kept records slide down over the gaps; kept never passes i, so no unread entry is
            // overwritten.
            list[kept++] = record;
        }
    }
    list.count = kept;
    return any;
}

} // namespace

UndoStack::~UndoStack()
{
    destroyAll(undoList);
    destroyAll(redoList);
    delete activeGroup;
}

void UndoStack::push(UndoCommand* record)
{
    if (groupDepth > 0 && activeGroup) {
        activeGroup->children.append(record);
        record->commit();
        return;
    }
    discardRedoList();
    if (!record->commit()) {
        // the change was made but nothing can take it back
        const bool changed = record->changesScene();
        delete record;
        if (changed)
            loseSavedState();
        return;
    }
    appendUndo(record);
}

void UndoStack::appendUndo(UndoCommand* record)
{
    const int32_t limit = maxUndoLevels < 1 ? 1 : maxUndoLevels;
    if (undoList.count >= limit) {
        delete undoList[0];
        undoList.removeValue(undoList[0]);
    }
    undoList.append(record);
    // Dropping the oldest needs no flag: with a limit of 10, eleven counted steps after a save
    // read 11, and undoing the ten that remain stops at 1.
    if (record->changesScene())
        count(1);
}

void UndoStack::undo()
{
    if (undoList.count == 0)
        return;
    UndoCommand* record = takeLast(undoList);
    // Read before undo, since a refusing record is deleted by the time the answer is used.
    const bool counted = record->changesScene();
    if (record->undo()) {
        redoList.append(record);
        if (counted)
            count(-1);
        return;
    }
    // refused: the scene keeps the record's change, which can no longer be
    // taken back on the way to a saved state behind it
    delete record;
    if (counted && changeCount > 0)
        loseSavedState();
}

void UndoStack::redo()
{
    if (redoList.count == 0)
        return;
    UndoCommand* record = takeLast(redoList);
    const bool counted = record->changesScene();
    if (record->redo()) {
        // appendUndo counts the step, so nothing is counted here.
        appendUndo(record);
        return;
    }
    delete record;
    if (counted && changeCount < 0)
        loseSavedState();
}

void UndoStack::openGroup()
{
    ++groupDepth;
    if (!activeGroup)
        activeGroup = new URcombinedCommands;
}

void UndoStack::closeGroup()
{
    if (groupDepth <= 0 || !activeGroup)
        return;
    if (--groupDepth > 0)
        return;
    URcombinedCommands* group = activeGroup;
    activeGroup = nullptr;
    discardRedoList();
    // No commit here, since push committed the children one by one.
    appendUndo(group);
}

void UndoStack::clear()
{
    destroyAll(undoList);
    destroyAll(redoList);
    if (changeCount != 0)
        loseSavedState();
}

void UndoStack::markSaved()
{
    changeCount = 0;
    savedStateLost = false;
}

void UndoStack::discardRecords(const std::function<bool(const UndoCommand*)>& discard)
{
    bool any = discardFrom(undoList, discard);
    any = discardFrom(redoList, discard) || any;
    if (activeGroup)
        any = discardFrom(activeGroup->children, discard) || any;
    if (any && changeCount != 0)
        loseSavedState();
}

void UndoStack::count(int32_t delta)
{
    changeCount += delta;
    // With the saved state lost, counting down from 1 gives -1 and counting up from -1 gives 1.
    if (savedStateLost && changeCount == 0)
        changeCount = delta >= 0 ? 1 : -1;
}

void UndoStack::loseSavedState()
{
    savedStateLost = true;
    if (changeCount == 0)
        changeCount = 1;
}

void UndoStack::discardRedoList()
{
    // a new step leaves the branch on which a saved state ahead lies
    if (changeCount < 0)
        loseSavedState();
    destroyAll(redoList);
}
