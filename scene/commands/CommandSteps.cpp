#include "scene/commands/CommandSteps.h"

#include "core/String.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/ZarnWindow.h"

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
