/*
 * Gives the base answers: mouse events are reported as not handled, and a finished command is
 * ignored.
 */
#include "scene/SceneManager.h"

SceneManager::~SceneManager() = default;

bool SceneManager::mousePress(int, int, int, int, int, bool) { return false; }
bool SceneManager::mouseDrag(int, int) { return false; }
bool SceneManager::mouseHover(int, int) { return false; }
bool SceneManager::mouseRelease(int, int) { return false; }
void SceneManager::commandExecuted(int, int) {}
