#pragma once

#include <cstdint>

#include "core/Array.h"
#include "mesh/Geometry.h"
#include "scene/SceneManager.h"

class ConstructionPlane;
class Light;
class Material;
class SceneObjectManager;
class SelectionBuffer;
class Shape;
class ViewCamera;
class ViewportLayout;

// What camera navigation is doing.
namespace NavigationState {
enum : int32_t { Orbit = 0, Zoom = 1, Pan = 2, BorderDrag = 3, Idle = 4 };
}

// Whether the display manager's lights are fixed to the view (true) or to the
// world; kept with the display settings.
extern bool defaultLightsLockedToCamera;
// While on, orbiting turns the camera about its own eye and zoom steps have
// the fixed length "Walkthrough Mode Speed"; off at start.
extern bool walkthroughMode;

// The zoom factor of an orthographic half height never falls below this, so
// no step reaches a zero or inverted view volume.
constexpr double smallestOrthoZoomFactor = 0.05;
// A dragged border stops where a viewport would get narrower or lower than
// this many pixels.
constexpr int32_t smallestViewportPixels = 10;

// Enables GL_LIGHT0 onwards for the first eight light shapes of the scene,
// hidden ones included, each told its light number. Needs the view's context.
void applySceneLights(SceneObjectManager* objects);
// Whether the visible shapes of the current space show more faces (at their
// displayed level) than "Optimized Face Draw Limit".
bool exceedsFaceDrawLimit(SceneObjectManager* objects);
// The world point n pixels above the window's bottom-left corner at the
// window depth of point, through the current matrices and viewport.
Point3D unprojectAtPixelHeight(const Point3D& point, int n);
// Appends the element of every three-name hit record among the first count
// records of buffer: the vertex, edge or face of the named shape, or the
// shape itself in object mode. A negative count appends nothing.
void decodePickHits(int count, const int32_t* buffer, const Array<Shape*>& shapes, Array<Geometry*>& result);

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
    int32_t viewWidth = 100; // device pixels, set by the view's resize handler
    int32_t viewHeight = 100;
    int32_t navigationState = NavigationState::Idle;
    Point3D orbitCentre;
    Light* defaultLight = nullptr; // the built-in light
    Array<Light*> lights;          // used while "Use Custom Lights" is off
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
    Array<ViewCamera*> cameras;                      // the ten, in the order of the table above
    ViewportLayout* singleViewLayout = nullptr;      // 0
    ViewportLayout* threeViewRightLayout = nullptr;  // 4
    ViewportLayout* threeViewLeftLayout = nullptr;   // 5
    ViewportLayout* fourViewLayout = nullptr;        // 1
    ViewportLayout* verticalSplitLayout = nullptr;   // 2
    ViewportLayout* horizontalSplitLayout = nullptr; // 3
    int32_t previousLayoutIndex = 1;
    int32_t currentLayoutIndex = 0;
    Array<float*> verticalBorderViewports;   // edges of a dragged vertical border
    Array<float*> horizontalBorderViewports; // edges of a dragged horizontal border
    Shape* uvBackdrop = nullptr;             // unit square behind the UV views
    Material* uvBackdropMaterial = nullptr;  // the material the backdrop shows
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
    // Puts the camera into the active viewport, switching space with it as
    // the layout switch does (the view commands).
    void showCameraInActiveViewport(ViewCamera* camera);
    // The camera whose name matches exactly; null when none does.
    ViewCamera* cameraNamed(const char* name) const;
    // The layout of a layout number 0 to 5; null for any other.
    ViewportLayout* layoutWithIndex(int index) const;

    // --- Screen projection (SceneDisplayProjection.cpp)
    // Identity matrices, the OpenGL viewport on the active viewport and a
    // projection in window pixels over it.
    void setScreenProjection();
    // 0.14 x the active camera's distance from the orbit centre.
    float viewScale() const;

    // --- Camera navigation (SceneDisplayNavigation.cpp)
    // Starts an orbit, zoom or pan at (x, y): the orbit centre from the
    // pivot (unless "Framed Selection"), coarse drawing on heavy scenes.
    void beginNavigation(int32_t state, int x, int y);
    // A press near a border between viewports starts dragging it; elsewhere
    // the viewport under the pointer becomes active. Handled only for a
    // border or in the hover style.
    bool mousePress(int x, int y, int button, int modifiers, int comID, bool handledSoFar) override;
    // One step of the navigation under way; false when idle.
    bool mouseDrag(int x, int y) override;
    // Orbits in the hover style; false otherwise.
    bool mouseHover(int x, int y) override;
    // Ends the navigation (refitting the clip planes after an orbit, zoom or
    // pan) and full drawing returns. Always false.
    bool mouseRelease(int x, int y) override;
    // One zoom step of the active camera: a perspective camera dollies by
    // 0.7 % of its distance to the orbit centre per unit, an orthographic one
    // scales its half height by 1 + 0.005 per unit (at least 0.05).
    void zoom(float amount);
    // Fits the near and far planes of the current layout's cameras to the
    // scene's bounds, the grid about the origin and the manipulator at its
    // anchor.
    void fitClipPlanes();
    // Adds every left or right edge at percent to the dragged vertical border.
    void collectViewportsAtX(float percent);
    // Adds every bottom or top edge at percent to the dragged horizontal border.
    void collectViewportsAtY(float percent);
    // Renders the display SelectionBuffer for the active viewport.
    void update() override;
    // While UV views are open in model space: the proxies of the selected
    // shapes shown and selected, the others hidden, one always visible.
    void commandExecuted(int comID, int phase) override;

    // --- Picking (SceneDisplayPicking.cpp)
    // The elements of the current selection mode in the rectangle (x1, y1) -
    // (x2, y2) of the active viewport, a click when the corners are equal.
    // Through the geometry (through) every element the region touches is
    // appended, front and back; otherwise the SelectionBuffer answers with
    // what is visible (refresh renders it first): a click appends element
    // then shape, a rectangle empties the list and appends shape, element.
    void pickRegion(int x1, int y1, int x2, int y2, Array<Geometry*>& result, bool through, bool refresh);

    // --- Framing and shading (SceneDisplayFraming.cpp)
    // Centres every camera of the active space on the selection's centroid,
    // which becomes the orbit centre. Fewer than two points: nothing.
    void focusSelection();
    // Focuses, then dollies (perspective) or sizes (orthographic) every
    // camera of the active space so the selection's sphere fills the view.
    void frameSelection();
    // Steps the shade mode and wire bit of the selected shapes (or of the
    // visible unlocked ones), all taking the state that follows the first's.
    void cycleShading(int step);
    // Gives the material to the selected faces, or to every face of the
    // selected shapes, and carries it between shapes and their UV proxies.
    void applyMaterialToSelection(Material* material);
    // Releases every camera's reference-image plane and material.
    void releaseReferenceImages();
    // Copies of the scene's lights (in order) become the default lights, the
    // old copies going back to their pool, locked to the camera as "Lock
    // Lights To Camera" says; without lights the head light alone, locked.
    // The copies stay whatever happens to the scene's lights.
    void makeLightsDefault(const Array<Shape*>& sceneLights);

private:
    Array<ConstructionPlane*> planes_;          // owned construction planes
    Material* whiteBackdropMaterial_ = nullptr; // owned; uvBackdropMaterial may point elsewhere

    // Back to the light pool with everything the light holds.
    static void releaseLight(Light* light);
    // Releases every default light but the head light and empties the list.
    void releaseDefaultLights();
    void buildCameras();
    void buildLayouts();
    void buildDefaultLight();
    void buildUVBackdrop();
    // Switches the object manager and the selection to the space of the
    // active camera when it differs from oldSpace.
    void followActiveCameraSpace(int32_t oldSpace);
    // The GL_SELECT pass of pickRegion, drawn by the installed drawing.
    void pickThrough(int x1, int y1, int x2, int y2, Array<Geometry*>& result);
    // The border-drag step: the grabbed edges to the pointer, stopping where
    // a viewport would become smaller than smallestViewportPixels.
    void dragBorders(int x, int y);
    // The point set of focusing and framing: the selection's vertices, or
    // every vertex of the visible shapes of the current space; false when
    // it holds fewer than two points, else its centroid too.
    bool framingPoints(Array<Point3D>& points, Point3D& centroid) const;
};
