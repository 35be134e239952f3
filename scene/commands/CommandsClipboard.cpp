/*
 * Binds the copy, paste, duplicate, delete and nudge commands to small handlers that forward to
 * the command manager. Duplicate is the one with logic of its own: it checks the selection first,
 * then runs copy and paste in turn.
 */
#include "core/String.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/ZarnWindow.h"

namespace {

const char* const kNothingToDuplicate = "You must select vertices, edges, faces, or objects to duplicate";

void copyCase(SceneCommandManager& commands, const CommandCall&) { commands.copy(); }

void pasteCase(SceneCommandManager& commands, const CommandCall&) { commands.paste(); }

void duplicateCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    // With nothing held the handler returns before copy, so a refused duplicate leaves what was
    // copied earlier alone.
    if (scene.selectionManager->holdingShapeList.count == 0) {
        if (ZarnApplicationWindow* window = scene.applicationManager->appWindow)
            window->showStatusPopup(String(kNothingToDuplicate));
        return;
    }
    commands.copy();
    commands.paste();
}

void deleteCase(SceneCommandManager& commands, const CommandCall&) { commands.deleteSelection(); }

// The step is fixed at compile time because a table entry carries no arguments; up is +1 in the
// second number, left is -1 in the first.
template <int DX, int DY>
void nudgeCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.nudgeSelection(DX, DY);
}

} // namespace

void installClipboardCommands(CommandCaseTable& table)
{
    table.install(ComID::Copy, copyCase);
    table.install(ComID::Paste, pasteCase);
    table.install(ComID::Duplicate, duplicateCase);
    table.install(ComID::Delete, deleteCase);
    table.install(ComID::MoveSelectionUp, nudgeCase<0, 1>);
    table.install(ComID::MoveSelectionDown, nudgeCase<0, -1>);
    table.install(ComID::MoveSelectionLeft, nudgeCase<-1, 0>);
    table.install(ComID::MoveSelectionRight, nudgeCase<1, 0>);
}
