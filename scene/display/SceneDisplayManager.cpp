/*
 * Builds and owns the cameras, viewport layouts, default light, UV backdrop and picking buffer
 * behind the scene's views, and switches between layouts. Two tables drive the construction;
 * cameras must exist before layouts, whose viewports look them up through member pointers. A
 * change of layout or of the active camera ends by comparing the active camera's space with the
 * earlier one, so that the scene's objects and proxy selection follow between model and UV views.
 * Settings are read at start-up and written at shutdown, while the destructor takes everything
 * down in order of dependence.
 */
#include "scene/display/SceneDisplayManager.h"

#include <cstring>
#include <new>

#include "core/ObjectPool.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "scene/Scene.h"
#include "scene/display/SceneDisplayHelpers.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/selection/SelectionBuffer.h"
#include "scene/display/ViewCamera.h"
#include "scene/options/OptionVariables.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Grid.h"
#include "shapes/Light.h"

namespace {

// Counted in 32-bit integers, not bytes: 100000 entries take 400000 bytes.
constexpr int32_t selectBufferInts = 100000;

// The axes must stay above cameraTable, which copies them: objects in one file are initialised in
// the order they are written.
const Point3D X(1.0f, 0.0f, 0.0f);
const Point3D Y(0.0f, 1.0f, 0.0f);
const Point3D Z(0.0f, 0.0f, 1.0f);

// One camera's starting values. The member pointer tells buildCameras which named field receives
// the camera, and the two axes span its construction plane.
struct CameraRow {
    ViewCamera* SceneDisplayManager::*field;
    const char* name;
    int32_t viewKind;
    int32_t projection;
    bool axisView;
    int32_t space;
    Point3D eye;
    Point3D target;
    Point3D up;
    double fieldOfView;
    double orthoHalfHeight;
    Point3D axis1;
    Point3D axis2;
    bool uvPlane; // the UV cameras share one plane
};

// The order of the rows becomes the order of the cameras array. The top and bottom cameras look
// along Y, so they take -Z as their up vector; Y would be parallel to the view and give no
// orientation.
const CameraRow cameraTable[] = {
    {&SceneDisplayManager::perspectiveCamera,
     "Perspective",
     ViewKind::Perspective,
     ProjectionKind::Perspective,
     false,
     0,
     {9, 9, 9},
     {0, 0, 0},
     Y,
     20,
     10,
     X,
     Z,
     false},
    {&SceneDisplayManager::uv3DCamera,
     "UV 3D",
     ViewKind::UV3D,
     ProjectionKind::Perspective,
     false,
     1,
     {2, -2, 2},
     {0.5f, 0.5f, 0},
     Z,
     20,
     10,
     X,
     Y,
     true},
    {&SceneDisplayManager::uv2DCamera,
     "UV 2D",
     ViewKind::UV2D,
     ProjectionKind::Orthographic,
     true,
     1,
     {0.5f, 0.5f, 200},
     {0.5f, 0.5f, 0},
     Y,
     1,
     1,
     X,
     Y,
     true},
    {&SceneDisplayManager::topCamera,
     "Top",
     ViewKind::Top,
     ProjectionKind::Orthographic,
     true,
     0,
     {0, 200, 0},
     {0, 0, 0},
     {0, 0, -1},
     20,
     20,
     X,
     Z,
     false},
    {&SceneDisplayManager::freeOrthoCamera,
     "Free Ortho",
     ViewKind::FreeOrtho,
     ProjectionKind::Orthographic,
     false,
     0,
     {100, 100, 100},
     {0, 0, 0},
     Y,
     20,
     20,
     X,
     Z,
     false},
    {&SceneDisplayManager::bottomCamera,
     "Bottom",
     ViewKind::Bottom,
     ProjectionKind::Orthographic,
     true,
     0,
     {0, -200, 0},
     {0, 0, 0},
     {0, 0, -1},
     20,
     20,
     X,
     Z,
     false},
    {&SceneDisplayManager::rightCamera,
     "Right",
     ViewKind::Right,
     ProjectionKind::Orthographic,
     true,
     0,
     {200, 0, 0},
     {0, 0, 0},
     Y,
     20,
     20,
     Z,
     Y,
     false},
    {&SceneDisplayManager::leftCamera,
     "Left",
     ViewKind::Left,
     ProjectionKind::Orthographic,
     true,
     0,
     {-200, 0, 0},
     {0, 0, 0},
     Y,
     20,
     20,
     Z,
     Y,
     false},
    {&SceneDisplayManager::frontCamera,
     "Front",
     ViewKind::Front,
     ProjectionKind::Orthographic,
     true,
     0,
     {0, 0, 200},
     {0, 0, 0},
     Y,
     20,
     20,
     X,
     Y,
     false},
    {&SceneDisplayManager::backCamera,
     "Back",
     ViewKind::Back,
     ProjectionKind::Orthographic,
     true,
     0,
     {0, 0, -200},
     {0, 0, 0},
     Y,
     20,
     20,
     X,
     Y,
     false},
};

// Edges are percentages of the view, measured from its left and bottom: 60 to 100 across a view
// 1000 pixels wide covers pixels 600 to 1000.
struct ViewportRow {
    ViewCamera* SceneDisplayManager::*camera;
    float left, right, bottom, top;
};

// The index is the layout number used by layoutWithIndex, not the row's position. Only the first
// count viewports are filled in; the remaining ones hold null member pointers and must not be
// read.
struct LayoutRow {
    ViewportLayout* SceneDisplayManager::*field;
    int32_t index;
    int32_t count;
    ViewportRow viewports[4];
};

// In the order of construction: 0, 4, 5, 1, 2, 3.
const LayoutRow layoutTable[] = {
    {&SceneDisplayManager::singleViewLayout, 0, 1, {{&SceneDisplayManager::perspectiveCamera, 0, 100, 0, 100}}},
    {&SceneDisplayManager::threeViewRightLayout,
     4,
     3,
     {{&SceneDisplayManager::perspectiveCamera, 0, 60, 0, 100},
      {&SceneDisplayManager::uv2DCamera, 60, 100, 0, 50},
      {&SceneDisplayManager::uv3DCamera, 60, 100, 50, 100}}},
    {&SceneDisplayManager::threeViewLeftLayout,
     5,
     3,
     {{&SceneDisplayManager::perspectiveCamera, 40, 100, 0, 100},
      {&SceneDisplayManager::uv2DCamera, 0, 40, 0, 50},
      {&SceneDisplayManager::uv3DCamera, 0, 40, 50, 100}}},
    {&SceneDisplayManager::fourViewLayout,
     1,
     4,
     {{&SceneDisplayManager::perspectiveCamera, 0, 50, 50, 100},
      {&SceneDisplayManager::leftCamera, 0, 50, 0, 50},
      {&SceneDisplayManager::topCamera, 50, 100, 0, 50},
      {&SceneDisplayManager::rightCamera, 50, 100, 50, 100}}},
    {&SceneDisplayManager::verticalSplitLayout,
     2,
     2,
     {{&SceneDisplayManager::perspectiveCamera, 0, 50, 0, 100}, {&SceneDisplayManager::uv2DCamera, 50, 100, 0, 100}}},
    {&SceneDisplayManager::horizontalSplitLayout,
     3,
     2,
     {{&SceneDisplayManager::perspectiveCamera, 0, 100, 0, 50}, {&SceneDisplayManager::topCamera, 0, 100, 50, 100}}},
};

Vertex vertexAt(const Point3D& p) { return Vertex(p.x, p.y, p.z); }

// Writes four floats, alpha fixed at 1, so the array must have room for them.
void setColour(float* colour, float r, float g, float b)
{
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colour[3] = 1.0f;
}

} // namespace

SceneDisplayManager::SceneDisplayManager(Scene* scene) : sceneRecord(scene)
{
    buildCameras();
    buildLayouts();
    // The layout pointer and its index must change together, since setViewportLayout tells the
    // single view by the index.
    currentLayout = singleViewLayout;
    currentLayoutIndex = 0;
    // Gives the first single-view toggle somewhere to go: the four-view layout.
    previousLayoutIndex = 1;
    navigationState = NavigationState::Idle;
    orbitCentre = Point3D();
    buildDefaultLight();
    buildUVBackdrop();
    selectionBuffer = new SelectionBuffer();
    selectBufferSize = selectBufferInts;
    // The trailing parentheses zero the buffer.
    selectBuffer = new int32_t[size_t(selectBufferSize)]();
    hoverNavigation = false;
}

SceneDisplayManager::~SceneDisplayManager()
{
    // The default light normally sits in this list as well, so it is skipped here and released
    // once below, whether or not the list still holds it.
    for (int32_t i = 0; i < lights.count; ++i) {
        if (lights[i] != defaultLight)
            releaseLight(lights[i]);
    }
    if (defaultLight)
        releaseLight(defaultLight);
    if (uvBackdrop)
        uvBackdrop->release();
    // Freed after the backdrop, whose face was given this material. The owning pointer is used
    // because uvBackdropMaterial may point elsewhere.
    delete whiteBackdropMaterial_;

    // Layouts go before the cameras their viewports point to, and cameras before the construction
    // planes they were built with.
    delete singleViewLayout;
    delete threeViewRightLayout;
    delete threeViewLeftLayout;
    delete fourViewLayout;
    delete verticalSplitLayout;
    delete horizontalSplitLayout;
    for (int32_t i = 0; i < cameras.count; ++i)
        delete cameras[i];
    for (int32_t i = 0; i < planes_.count; ++i)
        delete planes_[i];
    delete selectionBuffer;
    delete[] selectBuffer;
}

void SceneDisplayManager::releaseLight(Light* light)
{
    // Light::release keeps the Shape part; its own two vertices must not
    // reach the vertex pool, so they leave the list before the levels go
    light->vertices.clear();
    // The qualified call runs the Shape version even if Light has a clear of its own.
    light->Shape::clear();
    light->release();
}

void SceneDisplayManager::buildCameras()
{
    // Filled by the first UV row and reused by the second, so ten cameras share nine planes.
    ConstructionPlane* uvPlane = nullptr;
    for (const CameraRow& row : cameraTable) {
        // Null for a model camera and for the first UV row, which makes the block below create a
        // plane; planes_ keeps it for the destructor.
        ConstructionPlane* plane = row.uvPlane ? uvPlane : nullptr;
        if (!plane) {
            plane = new ConstructionPlane(row.axis1, row.axis2, row.uvPlane);
            planes_.append(plane);
            if (row.uvPlane)
                uvPlane = plane;
        }
        ViewCamera* camera =
            new ViewCamera(vertexAt(row.eye), vertexAt(row.target), vertexAt(row.up), row.projection, row.axisView,
                           row.fieldOfView, row.orthoHalfHeight, plane, String(row.name), row.viewKind);
        camera->space = row.space;
        // The named field is a second way to reach the camera; the destructor deletes through the
        // cameras array only.
        this->*row.field = camera;
        cameras.append(camera);
    }
}

// Reads the camera fields at once, so buildCameras must have run, or the viewports would get null
// cameras.
void SceneDisplayManager::buildLayouts()
{
    for (const LayoutRow& row : layoutTable) {
        ViewportLayout* layout = new ViewportLayout();
        for (int32_t i = 0; i < row.count; ++i) {
            const ViewportRow& v = row.viewports[i];
            Viewport* viewport = new Viewport(v.left, v.right, v.bottom, v.top, this->*v.camera);
            // A provisional size, equal to the initial view size; setViewportLayout lays the
            // chosen layout out again at the real one.
            viewport->layout(100, 100);
            layout->addViewport(viewport);
        }
        layout->layoutIndex = row.index;
        // Each of these rows lists the perspective camera first, so these layouts begin with a
        // model view active.
        if (row.index != 0)
            layout->activeViewport = layout->viewports[0];
        this->*row.field = layout;
    }
}

void SceneDisplayManager::buildDefaultLight()
{
    // Built in pool storage, so it has to go back through releaseLight and never through delete.
    Light* light = new (ObjectPool<Light>::allocate()) Light();
    light->setDirectional();
    // The direction is the target minus the origin, so the light shines towards -X, down and
    // mostly along -Z.
    light->target = light->axisOrigin + Point3D(-5.0f, -10.0f, -20.0f);
    setColour(light->diffuse, 0.9f, 0.9f, 0.9f);
    setColour(light->ambient, 0.05f, 0.05f, 0.05f);
    setColour(light->specular, 1.0f, 1.0f, 1.0f);
    defaultLight = light;
    lights.append(light);
}

void SceneDisplayManager::buildUVBackdrop()
{
    Shape* square = new (ObjectPool<Shape>::allocate()) Grid(1, 0, 1, 1.0f, 0.0f, 1.0f);
    whiteBackdropMaterial_ = new Material(1.0f, 1.0f, 1.0f);
    uvBackdropMaterial = whiteBackdropMaterial_;

    // the square covers the UV range exactly, its texture coordinates its positions
    static const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Without a face nothing is set. The limit of four keeps k inside the corners table; corner 2,
    // for example, is placed at (1, 1, 0) with u = 1 and v = 1.
    if (square->faces.count > 0) {
        Face* face = square->faces[0];
        for (int32_t k = 0; k < face->corners.count && k < 4; ++k) {
            FaceCorner& corner = face->corners[k];
            *corner.vertex = Point3D(corners[k][0], corners[k][1], 0.0f);
            corner.u = corners[k][0];
            corner.v = corners[k][1];
        }
        face->material = uvBackdropMaterial;
    }
    square->setTextureDisplay(true);
    square->setShadeMode(0);
    uvBackdrop = square;
}

void SceneDisplayManager::startUp()
{
    // The option is applied before the settings are read, so a stored camera value can still
    // replace it. Orthographic cameras are left alone.
    if (perspectiveCamera)
        perspectiveCamera->fieldOfView = displayOptions.cameraFieldOfView;
    if (uv3DCamera)
        uv3DCamera->fieldOfView = displayOptions.cameraFieldOfView;
    readSettings();
    // every run starts with the default lights
    lightOptions.useCustomLights = false;
}

// Has to run before the destructor, while the cameras and layouts to be stored still exist.
void SceneDisplayManager::shutDown() { writeSettings(); }

// These numbers must agree with the index column of layoutTable, which is not in numeric order: 4
// is its second row.
ViewportLayout* SceneDisplayManager::layoutWithIndex(int index) const
{
    switch (index) {
    case 0: return singleViewLayout;
    case 1: return fourViewLayout;
    case 2: return verticalSplitLayout;
    case 3: return horizontalSplitLayout;
    case 4: return threeViewRightLayout;
    case 5: return threeViewLeftLayout;
    default: return nullptr;
    }
}

// The camera found still belongs to the manager, so callers must not delete it.
ViewCamera* SceneDisplayManager::cameraNamed(const char* name) const
{
    const String wanted(name);
    for (int32_t i = 0; i < cameras.count; ++i) {
        if (cameras[i]->name == wanted)
            return cameras[i];
    }
    return nullptr;
}

void SceneDisplayManager::setViewportLayout(int index, bool direct)
{
    // Taken before anything changes, because currentLayout may point to another layout by the time
    // the spaces are compared.
    const int32_t oldSpace = currentLayout->activeViewport->camera->space;

    if (index == 0 && !direct && currentLayoutIndex != 0) {
        // single view of the camera under the pointer (the first viewport
        // that holds it, edges included), else of the active one
        previousLayoutIndex = currentLayoutIndex;
        Viewport* shown = nullptr;
        for (int32_t i = 0; i < currentLayout->viewports.count && !shown; ++i) {
            if (viewportContains(currentLayout->viewports[i], pointerX, pointerY))
                shown = currentLayout->viewports[i];
        }
        if (!shown)
            shown = currentLayout->activeViewport;
        // The single view borrows the same camera object, so moving it there also shows in the
        // layout it came from.
        singleViewLayout->viewports[0]->camera = shown->camera;
        currentLayout = singleViewLayout;
    } else {
        // Replacing the index here makes the number stored below the real one. Toggling from
        // layout 4 stores 4 as previous and 0 as current; toggling again turns 0 into 4.
        if (index == 0 && !direct)
            index = previousLayoutIndex;
        ViewportLayout* chosen = layoutWithIndex(index);
        // An unknown number leaves before the index, size and flags are touched, so layout and
        // index still match.
        if (!chosen)
            return;
        currentLayout = chosen;
    }

    currentLayoutIndex = index;
    // The view may have been resized while this layout was not current, so its viewports are
    // refitted to the present size.
    currentLayout->layout(viewWidth, viewHeight);
    needsUpdateFlag = true;
    followActiveCameraSpace(oldSpace);
    needsRedrawFlag = true;
}

void SceneDisplayManager::showCameraInActiveViewport(ViewCamera* camera)
{
    if (!camera)
        return;
    Viewport* active = currentLayout->activeViewport;
    // Read before the camera is replaced, or the comparison would find no change.
    const int32_t oldSpace = active->camera->space;
    active->camera = camera;
    followActiveCameraSpace(oldSpace);
    needsRedrawFlag = true;
}

// Moving from Top to Perspective stays in space 0 and returns early; moving from Perspective to UV
// 2D goes from 0 to 1 and switches the scene.
void SceneDisplayManager::followActiveCameraSpace(int32_t oldSpace)
{
    const int32_t newSpace = currentLayout->activeViewport->camera->space;
    if (newSpace == oldSpace)
        return;
    // The new space is set first, so the proxy selection is synchronised with it already in force.
    sceneRecord->objectManager->setSpace(newSpace);
    sceneRecord->selectionManager->syncUvProxySelection();
}

// Goes through the full camera list, so cameras that no viewport currently shows give up their
// images too.
void SceneDisplayManager::releaseReferenceImages()
{
    for (int32_t i = 0; i < cameras.count; ++i)
        cameras[i]->clearReferenceImage();
}
