/*
 * Registers the undo, redo and repeat commands and carries them out. Undo and redo go to the
 * active tools first and reach the model stack only when no tool reports that it took the step;
 * both then refresh the views. The selection has its own undo stack, stepped only while the
 * selection manager accepts changes. Repeat sends the last command's ID through the window again.
 */
#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/Tool.h"
#include "scene/ZarnWindow.h"

namespace {

// Both request flags, a refresh at once, and the flags again for the
// refresh after the dispatch.
void refreshTwice(SceneCommandManager& commands)
{
    commands.needsRedrawFlag = true;
    commands.needsUpdateFlag = true;
    commands.sceneRecord->applicationManager->refreshViews();
    commands.needsRedrawFlag = true;
    commands.needsUpdateFlag = true;
}

void undoCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    // A tool that answers true keeps the step to itself: the model stack stays where it is and no
    // selection change is announced.
    if (!anyTool(scene.toolManager->activeTools, [](Tool* tool) { return tool->undo(); })) {
        commands.modelUndoStack.undo();
        scene.selectionManager->selectionChanged(true);
    }
    refreshTwice(commands);
}

void redoCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    if (!anyTool(scene.toolManager->activeTools, [](Tool* tool) { return tool->redo(); }))
        commands.modelUndoStack.redo();
    // Announced on both paths, after a tool's redo as well as after one from the model stack.
    scene.selectionManager->selectionChanged(true);
    refreshTwice(commands);
}

// While the selection guard refuses, a record taken off its stack would be
// lost; both stacks stay as they are.
void undoSelectionCase(SceneCommandManager& commands, const CommandCall&)
{
    if (!commands.sceneRecord->selectionManager->selectionRefused())
        commands.selectionUndoStack.undo();
}

void redoSelectionCase(SceneCommandManager& commands, const CommandCall&)
{
    if (!commands.sceneRecord->selectionManager->selectionRefused())
        commands.selectionUndoStack.redo();
}

void repeatCase(SceneCommandManager& commands, const CommandCall&)
{
    // Only the ID is repeated; the other arguments are fixed here, so whatever the last command
    // was called with is not replayed.
    commands.sceneRecord->applicationManager->appWindow->executeCommand(commands.lastComID, "", CommandPhase::Menu, 0,
                                                                        0);
}

} // namespace

void installUndoCommands(CommandCaseTable& table)
{
    table.install(ComID::Undo, undoCase);
    table.install(ComID::Redo, redoCase);
    table.install(ComID::Repeat, repeatCase);
    table.install(ComID::UndoSelection, undoSelectionCase);
    table.install(ComID::RedoSelection, redoSelectionCase);
}
