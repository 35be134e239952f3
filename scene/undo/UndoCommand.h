#pragma once

#include "core/Array.h"

// An undo record. The caller builds it right before a change (the
// constructor takes the snapshot), makes the change and pushes it on an
// UndoStack, which calls commit once. undo and redo exchange the state
// before and after; a false result means the record cannot be applied and
// the stack destroys it. The destructor destroys everything the record owns,
// including objects it holds out of the scene.
class UndoCommand
{
public:
    UndoCommand() = default;
    UndoCommand(const UndoCommand&) = delete;
    UndoCommand& operator=(const UndoCommand&) = delete;
    virtual ~UndoCommand();

    // After the change: reduce the snapshot to what changed and record the
    // state after it. True keeps the record.
    virtual bool commit() = 0;
    virtual bool undo() = 0;
    virtual bool redo() = 0;
    // After commit: whether the record holds a change of the scene. One that
    // holds none (a tool's start, a snapshot of nothing) is still a step, but
    // the stack's change counter passes it by.
    virtual bool changesScene() const;
};

// Releases each distinct object of the list once, however often it is
// listed; the objects' scratch keys are used to count.
template <class T>
void releaseEachOnce(const Array<T*>& list)
{
    for (int32_t i = 0; i < list.count; ++i)
        list[i]->key = 0;
    for (int32_t i = 0; i < list.count; ++i)
        ++list[i]->key;
    for (int32_t i = 0; i < list.count; ++i) {
        if (list[i]->key > 1)
            --list[i]->key;
        else
            list[i]->release();
    }
}

// A group of records that undoes as one step. It owns its children.
class URcombinedCommands : public UndoCommand
{
public:
    Array<UndoCommand*> children; // push order

    ~URcombinedCommands() override;

    // Each runs every child (undo from the last to the first, the others in
    // push order), ignores their results and returns true.
    bool commit() override;
    bool undo() override;
    bool redo() override;
    // True when any child changes the scene.
    bool changesScene() const override;
};
