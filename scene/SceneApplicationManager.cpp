/*
 * Keeps the scene and main window pointers it is given and forwards mouse binding lookups to the
 * bindings record.
 */
#include "scene/SceneApplicationManager.h"

SceneApplicationManager::SceneApplicationManager(Scene* scene, ZarnApplicationWindow* mainWindow)
    : sceneRecord(scene), window(mainWindow)
{
}

int SceneApplicationManager::mouseBindingCommand(int button, int modifiers) const
{
    return inputBindings->mouseBindingCommand(button, modifiers);
}

void SceneApplicationManager::refreshViews() {}

void SceneApplicationManager::updateWindowTitle() {}
