#pragma once

#include <cstdint>

// Stand-in until the option table's variables exist: the "Display Settings"
// and "Color Settings" values that the cameras, viewports and the display
// manager read, under the names the option table binds.
struct DisplayOptions {
    float cameraFieldOfView = 20.0f;      // "Camera Field Of View": half angle
    float nearClipRatio = 0.001f;         // "Near Clipping Plane Ratio"
    float workGridWidth = 10.0f;          // "Work Grid Width"
    float workGridSpacing = 1.0f;         // "Work Grid Spacing"
    int32_t workGridHeavyStep = 5;        // "Work Grid Heavy Step"
    float workGridAlpha = 0.1f;           // "Work Grid Alpha"
    float uvGridWidth = 1.0f;             // "UV Grid Width"
    float uvGridSpacing = 1.0f;           // "UV Grid Spacing"
    float uvGridAlpha = 0.1f;             // "UV Grid Alpha"
    float uvGridTextureAlpha = 0.5f;      // "UV Grid Texture Alpha"
};
extern DisplayOptions displayOptions;

struct ColorSettings {
    float grid[4] = {0.2f, 0.2f, 0.2f, 1.0f};         // "Grid"
    float manipulatorX[4] = {0.7f, 0.0f, 0.0f, 0.5f}; // "Manipulator X"
    float manipulatorY[4] = {0.0f, 0.7f, 0.0f, 0.5f}; // "Manipulator Y"
    float manipulatorZ[4] = {0.0f, 0.0f, 0.7f, 0.5f}; // "Manipulator Z"
};
extern ColorSettings colorSettings;
