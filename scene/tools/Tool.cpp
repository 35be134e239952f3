/*
 * Default answers for events a tool does not override: they report not handled, so the walk over
 * the active tools goes on to the next one.
 */
#include "scene/tools/Tool.h"

#include "scene/Scene.h"
#include "scene/tools/SceneToolManager.h"

Tool::~Tool() = default;

bool Tool::mousePress(int, int, int, int, int, Viewport*) { return false; }
bool Tool::mouseDrag(int, int, Viewport*) { return false; }
bool Tool::mouseHover(int, int, Viewport*) { return false; }
bool Tool::mouseRelease(int, int, Viewport*) { return false; }
bool Tool::keyPress(int, int, int, int) { return false; }

bool Tool::returnKey()
{
    // Without a scene there is no tool manager to end tools through.
    if (currentScene)
        currentScene->toolManager->endTools();
    return false;
}

bool Tool::interceptCommand(int, int) { return false; }
void Tool::commandExecuted(int, int) {}
void Tool::setConstraint(int) {}
bool Tool::mouseWheel(int) { return false; }
bool Tool::collectPoints(Array<Vertex*>&) { return false; }
