/*
 * Connects the mouse-driven view commands to the display and the application window. Pan, zoom and
 * rotate pass the position carried by the call to beginNavigation, each with its own navigation
 * state, while the context menu goes to the window. Hover navigation sets a flag on the display
 * and then issues a zoom press of its own. installMouseBindingCommands enters the handlers in the
 * command table.
 */
#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/ZarnWindow.h"

namespace {

void contextMenuCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.sceneRecord->applicationManager->appWindow->showContextMenu();
}

void panViewCase(SceneCommandManager& commands, const CommandCall& call)
{
    commands.sceneRecord->displayManager->beginNavigation(NavigationState::Pan, call.x, call.y);
}

void zoomViewCase(SceneCommandManager& commands, const CommandCall& call)
{
    commands.sceneRecord->displayManager->beginNavigation(NavigationState::Zoom, call.x, call.y);
}

void rotateViewCase(SceneCommandManager& commands, const CommandCall& call)
{
    commands.sceneRecord->displayManager->beginNavigation(NavigationState::Orbit, call.x, call.y);
}

// The hover style: navigation follows the pointer without a button held,
// starting with a zoom where the pointer was last seen.
void hoverNavigationCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneDisplayManager& display = *commands.sceneRecord->displayManager;
    display.hoverNavigation = true;
    // The flag is set before this press goes out, so the zoom already starts in hover style. The
    // display's stored pointer position is used, because this case ignores its own call.
    commands.sceneRecord->applicationManager->appWindow->executeCommand(ComID::ZoomView, "", CommandPhase::Press,
                                                                        display.pointerX, display.pointerY);
}

} // namespace

void installMouseBindingCommands(CommandCaseTable& table)
{
    table.install(ComID::ContextMenu, contextMenuCase);
    table.install(ComID::PanView, panViewCase);
    table.install(ComID::ZoomView, zoomViewCase);
    table.install(ComID::RotateView, rotateViewCase);
    table.install(ComID::HoverStyleViewManipulation, hoverNavigationCase);
}
