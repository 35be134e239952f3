/*
 * Small shared steps for command handlers, all reached through the scene record of the command
 * manager. The redraw step only raises flags, while the move step may push an undo record before
 * it changes the scene.
 */
#include "scene/commands/CommandSteps.h"

#include "core/String.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/undo/URmovePoints.h"
#include "scene/ZarnWindow.h"
#include "shapes/TransformSet.h"

SceneSelectionManager& selectionOf(SceneCommandManager& commands) { return *commands.sceneRecord->selectionManager; }

void showMessage(SceneCommandManager& commands, const char* text)
{
    commands.sceneRecord->applicationManager->appWindow->showStatusPopup(String(text));
}

void redrawAndUpdate(SceneCommandManager& commands)
{
    commands.needsRedrawFlag = true;
    commands.needsUpdateFlag = true;
}

void moveSetByEditedAmount(SceneCommandManager& commands, float amount)
{
    TransformSet& set = *commands.sceneRecord->toolManager->transformSet;
    // The count test comes before the index, so an empty stack never reads element -1. A newest
    // step that already changes the scene gets no second record, so repeated edits stay one undo
    // step.
    const Array<UndoCommand*>& steps = commands.modelUndoStack.undoList;
    const bool moves = set.vertices.count > 0 && set.directions.count > 0;
    if (moves && (steps.count == 0 || !steps[steps.count - 1]->changesScene()))
        commands.pushModelRecord(new URmovePoints(set.vertices, set.affectedShapes, true, false));
    set.moveAlongDirections(amount);
}
