/*
 * Builds and owns the six managers, passes events on to them and routes mouse presses in the 3D
 * view. Broadcasts and destruction both walk the managers list, while a press follows its own
 * fixed chain in mousePress.
 */
#include "scene/Scene.h"

#include "scene/commands/ComID.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/Tool.h"

Scene::Scene(ZarnApplicationWindow* mainWindow)
    : window(mainWindow), keyCommand(ComID::NoFunction), heldKeyCommand(ComID::NoFunction), pendingMouseCommand(0),
      mousePressPending(false), mouseDragged(false)
{
    // Each constructor receives a Scene whose later manager pointers are not set yet, so it must
    // not reach for a manager created further down.
    objectManager = new SceneObjectManager(this);
    selectionManager = new SceneSelectionManager(this);
    displayManager = new SceneDisplayManager(this);
    commandManager = new SceneCommandManager(this);
    toolManager = new SceneToolManager(this);
    applicationManager = new SceneApplicationManager(this, mainWindow);
    // This order differs from the creation order above, and both the broadcasts and the destructor
    // depend on it.
    managers.append(displayManager);
    managers.append(commandManager);
    managers.append(objectManager);
    managers.append(selectionManager);
    managers.append(toolManager);
    managers.append(applicationManager);
}

Scene::~Scene()
{
    // the object manager's shapes and the undo records go before the tools
    for (int32_t i = 0; i < managers.count; ++i)
        delete managers[i];
    // Another scene may be the current one, and its pointer must stay.
    if (currentScene == this)
        currentScene = nullptr;
}

void Scene::startUp()
{
    for (int32_t i = 0; i < managers.count; ++i)
        managers[i]->startUp();
}

void Scene::shutDown()
{
    for (int32_t i = 0; i < managers.count; ++i)
        managers[i]->shutDown();
}

void Scene::writeSettings()
{
    for (int32_t i = 0; i < managers.count; ++i)
        managers[i]->writeSettings();
}

void Scene::commandExecuted(int comID, int phase)
{
    for (int32_t i = 0; i < managers.count; ++i)
        managers[i]->commandExecuted(comID, phase);
}

bool Scene::mousePress(int x, int y, int button, int modifiers)
{
    const int comID = applicationManager->mouseBindingCommand(button, modifiers);
    mousePressPending = false;
    mouseDragged = false;

    bool handled = displayManager->mousePress(x, y, button, modifiers, comID, false);
    // With Tab held, the tools that take presses first are passed over.
    if (!handled && modifiers != ModifierCode::TabHeld) {
        Array<Tool*>& tools = toolManager->activeTools;
        Viewport* viewport = toolManager->activeViewport();
        for (int32_t i = 0; i < tools.count && !handled; ++i) {
            Tool* tool = tools[i];
            if (tool->takesPressFirst() && tool->mousePress(x, y, button, modifiers, comID, viewport)) {
                toolManager->snapToTarget(tool, x, y);
                handled = true;
            }
        }
    }
    // The call stands before the ||, so the command manager sees a navigation press even when it
    // was already handled.
    if (comID >= ComID::PanView && comID <= ComID::HoverStyleViewManipulation)
        handled = commandManager->mousePress(x, y, button, modifiers, comID, handled) || handled;
    // Here handled comes first, so the tool manager is skipped once the press is taken.
    handled = handled || toolManager->mousePress(x, y, button, modifiers, comID, handled);
    // The selection manager is called in either case and learns from handled whether the press was
    // taken.
    const bool taken = selectionManager->mousePress(x, y, button, modifiers, comID, handled);
    if (!handled && !taken) {
        // Stored before the command manager's call below, which runs the pending command.
        pendingMouseCommand = comID;
        mousePressPending = true;
    }
    commandManager->mousePress(x, y, button, modifiers, comID, handled || taken);
    applicationManager->refreshViews();
    return handled || taken;
}
