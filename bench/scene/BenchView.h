#pragma once

// The one view the scene benchmarks draw and pick in: a single viewport
// filling the view, its camera aimed at the mesh.

#include "mesh/Geometry.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"

namespace zarn::bench {

// Lays the display out as one viewport of width x height; returns it.
inline Viewport* showOneViewport(SceneDisplayManager& display, int width, int height)
{
    display.viewWidth = width;
    display.viewHeight = height;
    display.setViewportLayout(0, true);
    return display.currentLayout->activeViewport;
}

// Puts the viewport's camera at eye looking at target, the clip planes
// fitted to the scene.
inline void aimCamera(SceneDisplayManager& display, Viewport& view, const Point3D& eye, const Point3D& target)
{
    view.camera->eye = eye;
    view.camera->target = target;
    display.fitClipPlanes();
}

} // namespace zarn::bench
