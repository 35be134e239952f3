#pragma once

#include <cstdint>

// Live values of the "Display Settings" and "Color Settings" items that the
// cameras, viewports and the display manager read each time they use them;
// the option table binds its items to these fields. Colours are RGB in 0..1,
// the bound colours with a fourth component (alpha) the option leaves alone.
struct ViewOptions {
    float cameraFieldOfView = 20.0f;           // "Camera Field Of View", half angle in degrees
    float nearClippingPlaneRatio = 0.001f;     // "Near Clipping Plane Ratio"
    float workGridWidth = 10.0f;               // "Work Grid Width"
    float workGridSpacing = 1.0f;              // "Work Grid Spacing"
    int32_t workGridHeavyStep = 5;             // "Work Grid Heavy Step"
    float workGridAlpha = 0.1f;                // "Work Grid Alpha"
    float uvGridWidth = 1.0f;                  // "UV Grid Width"
    float uvGridSpacing = 1.0f;                // "UV Grid Spacing"
    float uvGridAlpha = 0.1f;                  // "UV Grid Alpha"
    float uvGridTextureAlpha = 0.5f;           // "UV Grid Texture Alpha"
    float grid[4] = {0.2f, 0.2f, 0.2f, 1.0f};  // "Grid"
    float manipulatorX[4] = {0.7f, 0.0f, 0.0f, 0.5f}; // "Manipulator X"
    float manipulatorY[4] = {0.0f, 0.7f, 0.0f, 0.5f}; // "Manipulator Y"
    float manipulatorZ[4] = {0.0f, 0.0f, 0.7f, 0.5f}; // "Manipulator Z"
};
extern ViewOptions viewOptions;

// The largest field of view (half angle, degrees) a projection uses: at 90
// and beyond the frustum turns inside out.
constexpr float maxCameraFieldOfView = 89.0f;
