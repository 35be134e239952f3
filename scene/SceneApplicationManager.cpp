#include "scene/SceneApplicationManager.h"

SceneApplicationManager::SceneApplicationManager(Scene* scene, ZarnApplicationWindow* mainWindow)
    : sceneRecord(scene), window(mainWindow)
{
}

int SceneApplicationManager::mouseBindingCommand(int, int) const { return -1; }

void SceneApplicationManager::refreshViews() {}

void SceneApplicationManager::updateWindowTitle() {}
