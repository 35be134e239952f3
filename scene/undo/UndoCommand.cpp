/*
 * Supplies the defaults of an undo record and a group that forwards calls to its children, which
 * it deletes with itself.
 */
#include "scene/undo/UndoCommand.h"

UndoCommand::~UndoCommand() = default;

bool UndoCommand::changesScene() const { return true; }

URcombinedCommands::~URcombinedCommands()
{
    for (int32_t i = 0; i < children.count; ++i)
        delete children[i];
}

bool URcombinedCommands::commit()
{
    for (int32_t i = 0; i < children.count; ++i)
        children[i]->commit();
    return true;
}

bool URcombinedCommands::undo()
{
    // Last to first, because a later child recorded its state on top of the changes of the earlier
    // ones.
    for (int32_t i = children.count - 1; i >= 0; --i)
        children[i]->undo();
    return true;
}

bool URcombinedCommands::redo()
{
    for (int32_t i = 0; i < children.count; ++i)
        children[i]->redo();
    return true;
}

bool URcombinedCommands::changesScene() const
{
    for (int32_t i = 0; i < children.count; ++i)
        if (children[i]->changesScene())
            return true;
    return false;
}
