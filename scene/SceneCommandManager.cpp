/*
 * Keeps the scene pointer it is given; clearClipboard and syncUVProxies have empty bodies.
 */
#include "scene/SceneCommandManager.h"

SceneCommandManager::SceneCommandManager(Scene* scene) : sceneRecord(scene) {}

SceneCommandManager::~SceneCommandManager() = default;

void SceneCommandManager::clearClipboard() {}

void SceneCommandManager::syncUVProxies(bool) {}
