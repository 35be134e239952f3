#pragma once

#include <cstdint>

#include "core/Array.h"
#include "mesh/Geometry.h"
#include "scene/SceneManager.h"

class ConstructionPlane;
class Light;
class Material;
class SelectionBuffer;
class Shape;
class ViewCamera;
class ViewportLayout;

// What camera navigation is doing.
namespace NavigationState {
enum : int32_t { Orbit = 0, Zoom = 1, Pan = 2, BorderDrag = 3, Idle = 4 };
}

// comIDs of the commands that choose a layout, by layout number 0 to 5.
namespace LayoutComID {
enum : int32_t {
    SingleView = 92,
    FourView = 91,
    VerticalSplit = 94,
    HorizontalSplit = 93,
    ThreeViewRight = 255,
    ThreeViewLeft = 256,
};
}

// Whether the display manager's lights are fixed to the view (true) or to the
// world; kept with the display settings.
extern bool defaultLightsLockedToCamera;

// Everything about looking at the scene: ten named cameras, six viewport
// layouts of one to four viewports, the current layout and the one the
// single-view toggle returns to, the default lights, the UV backdrop shown
// behind the UV views, the picking buffers and the state of camera
// navigation. First in the Scene's notification list, so it sees every
// press first. It owns all of these until it is destroyed.
//
//   index  camera        kind       space  layouts (by number)
//   0      Perspective   perspective  0    every layout's first viewport
//   1      UV 3D         perspective  1    4, 5
//   2      UV 2D         ortho, axis  1    2, 4, 5
//   3      Top           ortho, axis  0    1, 3
//   4..9   Free Ortho, Bottom, Right, Left, Front, Back
class SceneDisplayManager : public SceneManager
{
public:
    Scene* sceneRecord;
    int32_t viewWidth = 100;  // device pixels, set by the view's resize handler
    int32_t viewHeight = 100;
    int32_t navigationState = NavigationState::Idle;
    Point3D orbitCentre;
    Light* defaultLight = nullptr;  // the built-in light
    Array<Light*> lights;           // used while "Use Custom Lights" is off
    SelectionBuffer* selectionBuffer = nullptr;
    ViewportLayout* currentLayout = nullptr;
    ViewCamera* perspectiveCamera = nullptr;
    ViewCamera* uv3DCamera = nullptr;
    ViewCamera* uv2DCamera = nullptr;
    ViewCamera* freeOrthoCamera = nullptr;
    ViewCamera* topCamera = nullptr;
    ViewCamera* bottomCamera = nullptr;
    ViewCamera* rightCamera = nullptr;
    ViewCamera* leftCamera = nullptr;
    ViewCamera* frontCamera = nullptr;
    ViewCamera* backCamera = nullptr;
    Array<ViewCamera*> cameras; // the ten, in the order of the table above
    ViewportLayout* singleViewLayout = nullptr;     // 0
    ViewportLayout* threeViewRightLayout = nullptr; // 4
    ViewportLayout* threeViewLeftLayout = nullptr;  // 5
    ViewportLayout* fourViewLayout = nullptr;       // 1
    ViewportLayout* verticalSplitLayout = nullptr;  // 2
    ViewportLayout* horizontalSplitLayout = nullptr; // 3
    int32_t previousLayoutIndex = 1;
    int32_t currentLayoutIndex = 0;
    Array<float*> verticalBorderViewports;   // edges of a dragged vertical border
    Array<float*> horizontalBorderViewports; // edges of a dragged horizontal border
    Shape* uvBackdrop = nullptr;            // unit square behind the UV views
    Material* uvBackdropMaterial = nullptr; // the material the backdrop shows
    int32_t previousPointerX = 0;
    int32_t previousPointerY = 0;
    int32_t pointerX = 0; // last pointer position, device pixels from the bottom left
    int32_t pointerY = 0;
    bool hoverNavigation = false;
    int32_t* selectBuffer = nullptr; // GL_SELECT buffer of geometry picking
    int32_t selectBufferSize = 0;

    // Builds the cameras, the layouts (single view current), the default
    // light, the UV backdrop and the picking buffers.
    explicit SceneDisplayManager(Scene* scene);
    // Releases and frees everything the manager owns. Needs the view's
    // OpenGL context when a camera still has a textured viewport image.
    ~SceneDisplayManager() override;

    // The cameras take "Camera Field Of View", the stored cameras, layouts
    // and lights are read, and "Use Custom Lights" is switched off, so every
    // run starts with the default lights.
    void startUp() override;
    // Stores the cameras, layouts and lights in their option groups.
    void shutDown() override;
    // Replaces the items of the layout groups and the light group by the
    // current state (DisplaySettings.cpp).
    void writeSettings() override;
    // Applies the items of the layout groups and the light group.
    void readSettings() override;

    // Makes layout index current and lays it out for the view. Index 0 with
    // direct false toggles the single view: from another layout it shows the
    // camera of the viewport under the pointer alone, from the single view it
    // returns to the layout it came from. When the new active camera lives in
    // the other space, the scene and its selection switch with it. An index
    // outside 0 to 5 changes no layout.
    void setViewportLayout(int index, bool direct);
    // Starts a mouse navigation (NavigationState Orbit, Zoom or Pan) at
    // (x, y): with "Rotate Camera Around" on Selection the orbit centre moves
    // to the tool manager's pivot first.
    void beginNavigation(int32_t state, int x, int y);
    // Puts the camera into the active viewport, switching space with it as
    // the layout switch does (the view commands).
    void showCameraInActiveViewport(ViewCamera* camera);
    // The camera whose name matches exactly; null when none does.
    ViewCamera* cameraNamed(const char* name) const;
    // The layout of a layout number 0 to 5; null for any other.
    ViewportLayout* layoutWithIndex(int index) const;

    // Fits the near and far planes of the cameras to the scene's bounds.
    void fitClipPlanes();
    // Frames the selection in the views.
    void frameSelection();
    // Releases every camera's reference-image plane and material.
    void releaseReferenceImages();

private:
    Array<ConstructionPlane*> planes_; // owned construction planes
    Material* whiteBackdropMaterial_ = nullptr; // owned; uvBackdropMaterial may point elsewhere

    // Back to the light pool with everything the light holds.
    static void releaseLight(Light* light);
    void buildCameras();
    void buildLayouts();
    void buildDefaultLight();
    void buildUVBackdrop();
    // Switches the object manager and the selection to the space of the
    // active camera when it differs from oldSpace.
    void followActiveCameraSpace(int32_t oldSpace);
};
