/*
 * Stores the scene pointer; fitClipPlanes and releaseReferenceImages have empty bodies here.
 */
#include "scene/SceneDisplayManager.h"

SceneDisplayManager::SceneDisplayManager(Scene* scene) : sceneRecord(scene) {}

SceneDisplayManager::~SceneDisplayManager() = default;

void SceneDisplayManager::fitClipPlanes() {}

void SceneDisplayManager::releaseReferenceImages() {}
