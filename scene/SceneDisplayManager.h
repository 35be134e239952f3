#pragma once

#include "scene/SceneManager.h"

// Cameras, viewports and picking of the 3D view. So far the base behaviour
// and the calls the scene model makes, which do nothing until the cameras
// exist.
class SceneDisplayManager : public SceneManager
{
public:
    Scene* sceneRecord;

    explicit SceneDisplayManager(Scene* scene);
    ~SceneDisplayManager() override;

    // Fits the near and far planes of the cameras to the scene's bounds.
    void fitClipPlanes();
    // Releases every camera's reference-image plane and material.
    void releaseReferenceImages();
};
