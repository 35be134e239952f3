#pragma once

#include <cstdint>

// Live program variables that bound option items point at. Each lives for
// the whole run and starts at its item's default; its readers read it
// directly each time. The shape, mesh, light and map variables live beside
// their readers in the lower layers (shapes/ShapeDrawOptions.h,
// mesh/InnerShape.h, shapes/Light.h, shapes/NormalMapGenerator.h, ...).

// Default amounts of the value manipulators and the settings of the
// commands they belong to ("Bevel" to "Smooth").
struct ToolDefaults {
    float bevelAmount = 0.1f;              // "Bevel": "Default Amount"
    float slideAmount = 0.2f;              // "Slide": "Default Amount", -1 to 1
    float extrudeAmount = 0.1f;            // "Extrude": "Default Amount"
    bool extrudeKeepFacesTogether = true;  // "Extrude": "Keep Faces Together"
    float localMoveAmount = 0.1f;          // "Local Move": "Default Amount"
    float insetAmount = 0.1f;              // "Inset Scale": "Default Amount"
    float localScaleAmount = 0.1f;         // "Local Scale": "Default Amount", a plain factor
    float shellAmount = 0.2f;              // "Shell": "Default Amount"
    int32_t smoothIterations = 5;          // "Smooth": "Iterations"
    float smoothVolumePreservation = 0.1f; // "Smooth": "Volume Preservation"
};
extern ToolDefaults toolDefaults;

// Settings of the geometry commands.
struct EditOptions {
    // "Flatten": "Axis": 0-2 local X, Y, Z, 3-5 world X, Y, Z, 6 the
    // selection's normal
    int32_t flattenAxis = 0;
    float symmetryTolerance = 0.002f;   // "Symmetry": "Tolerance"
    float mergeVertexTolerance = 0.01f; // "Merge": "Vertex Tolerance"
    bool booleanDeleteOriginals = true; // "Booleans": "Delete Originals"
};
extern EditOptions editOptions;

// "General Settings" read elsewhere than the application manager ("Undo
// Level" is maxUndoLevels, scene/undo/UndoStack.h).
struct GeneralOptions {
    // "Open Windows": 0 docked left, 1 docked right, 2 floating left,
    // 3 floating right, 4 floating centre
    int32_t openWindows = 0;
    int32_t selectionRadius = 30;       // "Selection Radius": pick radius around the pointer
    int32_t manipulatorSensitivity = 7; // "Manipulator Sensitivity": handle pick size
};
extern GeneralOptions generalOptions;

// Settings of the interactive tools and manipulators.
struct ToolOptions {
    bool surfaceSnappingOnStart = true;   // "Enable Surface Snapping on Tool Startup"
    bool ghostUnselectedOnStart = true;   // "Ghost Shade Unselected Objects on Tool Startup"
    int32_t topologyMaxFaceSize = 6;      // "Maximum Face Size", minimum 3
    float topologyOffset = 0.0f;          // "Offset"
    float topologyMergeTolerance = 0.01f; // "Merge Tolerance"
    bool topologyAutoTolerance = true;    // "Use Auto Tolerance"
    int32_t manipulatorSize = 80;         // "Manipulator Size"
    float manipulatorHandleOffset = 0.8f; // "Manipulator Handle Offset"
    bool showPlanarHandles = true;        // "Show Planar Handles"
    float rotationSnapAngle = 15.0f;      // "Rotation Snapping Angle"
    float distanceSnapAmount = 0.5f;      // "Distance Snapping Amount"
};
extern ToolOptions toolOptions;

// The "Color Settings" colours that the shape and mesh drawing do not keep
// themselves. RGBA; the options edit red, green and blue only.
struct ColorSettings {
    bool drawViewportGradient = false;                               // "Draw Viewport Gradient"
    float viewportBackground[4] = {0.1f, 0.1f, 0.1f, 1.0f};          // "Viewport Background"
    float viewportBackgroundSecondary[4] = {0.1f, 0.1f, 0.1f, 1.0f}; // "Viewport Background Secondary"
    float grid[4] = {0.2f, 0.2f, 0.2f, 1.0f};                        // "Grid"
    float viewportText[4] = {1.0f, 1.0f, 1.0f, 1.0f};                // "Viewport Text"
    float viewportSelected[4] = {0.0f, 0.0f, 0.0f, 1.0f};            // "Viewport Selected"
    float selectionTools[4] = {1.0f, 1.0f, 1.0f, 0.5f};              // "Selection Tools"
    float manipulatorX[4] = {0.7f, 0.0f, 0.0f, 0.5f};                // "Manipulator X"
    float manipulatorY[4] = {0.0f, 0.7f, 0.0f, 0.5f};                // "Manipulator Y"
    float manipulatorZ[4] = {0.0f, 0.0f, 0.7f, 0.5f};                // "Manipulator Z"
    float manipulatorCenter[4] = {247.0f / 255.0f, 171.0f / 255.0f, 13.0f / 255.0f, 0.2f}; // "Manipulator Center"
    float manipulatorSelected[4] = {1.0f, 1.0f, 1.0f, 0.5f};                               // "Manipulator Selected"
    float softSelectionNear[4] = {1.0f, 1.0f, 1.0f, 1.0f};                                 // "Soft Selection Near"
    float softSelectionFar[4] = {0.2f, 0.2f, 0.2f, 1.0f};                                  // "Soft Selection Far"
    float uvFaces[4] = {1.0f, 1.0f, 1.0f, 1.0f};                                           // "UV Faces"
    // the interface palette
    float window[4] = {0.5f, 0.5f, 0.5f, 1.0f};          // "Window"
    float windowLight[4] = {0.6f, 0.6f, 0.6f, 1.0f};     // "Window Light"
    float windowDark[4] = {0.4f, 0.4f, 0.4f, 1.0f};      // "Window Dark"
    float windowText[4] = {0.0f, 0.0f, 0.0f, 1.0f};      // "Window Text"
    float windowHighlight[4] = {0.7f, 0.7f, 0.7f, 1.0f}; // "Window Highlight"
    float windowTitleBar[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // "Window Title Bar"
    float windowTitleText[4] = {0.7f, 0.7f, 0.7f, 1.0f}; // "Window Title Text"
};
extern ColorSettings colorSettings;

// The range of a camera's field of view, a half angle in degrees: at 90 or
// more the frustum turns inside out and framing distances go negative. The
// option keeps to it; the projection and framing clamp to it as well.
constexpr float minCameraFieldOfView = 1.0f;
constexpr float maxCameraFieldOfView = 89.0f;

// The "Display Settings" that the views, grids and picking read.
struct DisplayOptions {
    float cameraFieldOfView = 20.0f; // "Camera Field Of View"
    float nearClipRatio = 0.001f;    // "Near Clipping Plane Ratio"
    float walkthroughSpeed = 1.0f;   // "Walkthrough Mode Speed"
    float workGridWidth = 10.0f;     // "Work Grid Width"
    float workGridSpacing = 1.0f;    // "Work Grid Spacing"
    int32_t workGridHeavyStep = 5;   // "Work Grid Heavy Step", minimum 1
    float workGridAlpha = 0.1f;      // "Work Grid Alpha"
    float uvGridWidth = 1.0f;        // "UV Grid Width"
    float uvGridSpacing = 1.0f;      // "UV Grid Spacing"
    float uvGridAlpha = 0.1f;        // "UV Grid Alpha"
    float uvGridTextureAlpha = 0.5f; // "UV Grid Texture Alpha"
    // "Optimized Face Draw Limit", shown in "Subdivision Settings" too
    int32_t optimizedFaceDrawLimit = 20000;
    int32_t rotateCameraAround = 0;        // "Rotate Camera Around": 0 selection, 1 framed selection
    bool backfaceCulling = false;          // "Backface Culling"
    bool showSelectionHighlighting = true; // "Show Selection Highlighting"
};
extern DisplayOptions displayOptions;

// The toggles of the Display menu (group "Display").
struct ViewToggles {
    bool showButtons = true;        // "Show Buttons": the floating buttons
    bool showGrids = true;          // "Show Grids"
    bool showManipulators = true;   // "Show Manipulators"
    bool showViewportImages = true; // "Show Viewport Images"
};
extern ViewToggles viewToggles;

// Settings of the selection commands and of area selection.
struct SelectionOptions {
    // "Select Special Options": "Type" 0-3 faces by sides, 4-7 vertices by
    // edges, 8-11 edges by faces, each =, !=, <, >; the unnamed item is the
    // number compared with
    int32_t selectSpecialType = 0;
    int32_t selectSpecialCount = 0;
    bool onlySelectFullyEnclosed = false; // "Area Selection Options"
};
extern SelectionOptions selectionOptions;

// "Displacement Map Options"; apart from the normal map's.
struct DisplacementMapOptions {
    int32_t width = 512;
    int32_t height = 512;
    int32_t raycastSamples = 1000000;
    float raycastDistance = 1.0f;
};
extern DisplacementMapOptions displacementMapOptions;

// Settings of the UV commands ("Layout Spacing" is layoutSpacing,
// shapes/PlanarUVs.h; "Degree Tolerance" planarDegreeTolerance,
// shapes/TextureProxy.h).
struct UVOptions {
    float nudgeU = 1.0f;                                 // "Nudge U Amount"
    float nudgeV = 1.0f;                                 // "Nudge V Amount"
    float nudgeRotation = 45.0f;                         // "Nudge Rotation Degrees"
    int32_t imageWidth = 512;                            // "Image Width"
    int32_t imageHeight = 512;                           // "Image Height"
    float imageBackground[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // "Background Color"
    float imageLine[4] = {0.5f, 0.5f, 0.5f, 1.0f};       // "Line Color"
};
extern UVOptions uvOptions;
