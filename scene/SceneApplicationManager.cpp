#include "scene/SceneApplicationManager.h"

SceneApplicationManager::SceneApplicationManager(Scene* scene, ZarnApplicationWindow* mainWindow)
    : sceneRecord(scene), window(mainWindow)
{
}

SceneApplicationManager::~SceneApplicationManager() = default;

int SceneApplicationManager::mouseBindingCommand(int, int) const { return -1; }

void SceneApplicationManager::refreshViews() {}

void SceneApplicationManager::updateWindowTitle() {}
