#include "scene/SceneCommandManager.h"

// The least dispatcher: no command has a case yet.
bool SceneCommandManager::executeCommand(int, const char*, int, int, int)
{
    return true;
}
