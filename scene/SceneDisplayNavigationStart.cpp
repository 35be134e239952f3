/*
 * Records the state and pointer position a navigation starts from, after moving the orbit centre
 * to the pivot when the option asks.
 */
#include "scene/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/SceneDisplayManager.h"
#include "scene/SceneToolManager.h"

void SceneDisplayManager::beginNavigation(int32_t state, int x, int y)
{
    constexpr int32_t aroundSelection = 0;
    if (displayOptions.rotateCameraAround == aroundSelection)
        orbitCentre = sceneRecord->toolManager->pivotPoint();
    navigationState = state;
    previousPointerX = x;
    previousPointerY = y;
}
