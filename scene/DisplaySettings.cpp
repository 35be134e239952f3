// The display manager's settings; stored once the option groups can be
// looked up.
#include "scene/SceneDisplayManager.h"

bool defaultLightsLockedToCamera = true;

void SceneDisplayManager::writeSettings() {}

void SceneDisplayManager::readSettings() {}
