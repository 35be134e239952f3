#include "scene/CommandDispatcher.h"
#include "scene/Scene.h"
#include "scene/SceneApplicationManager.h"
#include "scene/SceneCommandManager.h"
#include "scene/SceneSelectionManager.h"

namespace {

// The "Soft Selection" options changed: the switch follows "Enabled" and the
// weights follow the options; the pivot and axes stay where they are.
void softSelectionOptionsCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    SceneSelectionManager& selection = *scene.selectionManager;
    selection.softSelectionOn = *scene.applicationManager->softSelectionFlag("Enabled");
    selection.updateFalloffCurve();
    selection.selectionChanged(false);
    selection.needsRedrawFlag = true;
}

} // namespace

void installSoftSelectionCommands(CommandCaseTable& table) { table.install(100052, softSelectionOptionsCase); }
