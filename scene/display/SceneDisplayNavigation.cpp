// Camera navigation of the display manager: orbit, zoom and pan drags, the
// hover style, border dragging between viewports, the clip-plane fit, the
// selection-buffer refresh and the UV proxies' visibility.
#include "scene/commands/ComID.h"
#include "scene/display/SceneDisplayManager.h"

#include <cmath>

#include "core/ElementFlags.h"
#include "mesh/VectorMath.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/display/SceneDisplayHelpers.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/selection/SelectionBuffer.h"
#include "scene/options/OptionVariables.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "scene/ZarnWindow.h"
#include "shapes/Shape.h"
#include "shapes/TextureProxy.h"

// While set, an orbit drag turns the camera about its own eye instead of orbitCentre, and zoom
// takes its step from walkthroughSpeed instead of the distance to orbitCentre.
bool walkthroughMode = false;

// Both edges count as inside, so a point on a shared border belongs to both neighbours: px 100 is
// in a viewport from 0 with width 100 and also in one that starts at 100.
bool viewportContains(const Viewport* viewport, int px, int py)
{
    return viewport->x <= px && px <= viewport->x + viewport->width && viewport->y <= py &&
           py <= viewport->y + viewport->height;
}

namespace {

// comIDs of the navigation bindings the hover style runs.

// A press this close to a border grabs it; the view's outer margin is one
// pixel more.
constexpr int borderReach = 5;
constexpr int outerMargin = 6;

int distance(int a, int b) { return a > b ? a - b : b - a; }

// Keeps p where every viewport with one edge in the dragged list keeps at
// least minSpan percent to its other edge.
float clampBorder(float p, const Array<float*>& dragged, const Array<Viewport*>& viewports, float minSpan,
                  float Viewport::*low, float Viewport::*high, bool& blocked)
{
    // Limits far outside the percentage range stand for no limit on that side.
    float lowest = -1.0e30f;
    float highest = 1.0e30f;
    for (int32_t i = 0; i < viewports.count; ++i) {
        Viewport* v = viewports[i];
        // A dragged edge is recognised by its address, not its value, so the list must point into
        // these same viewports. A viewport with both edges in the list moves as a whole and sets
        // no limit.
        const bool lowDragged = dragged.indexOf(&(v->*low)) >= 0;
        const bool highDragged = dragged.indexOf(&(v->*high)) >= 0;
        // With minSpan 10, a dragged low edge whose high edge is at 60 may go no further than 50.
        // A dragged high edge whose low edge is at 0 stops at 10, so p = 5 comes back as 10.
        if (lowDragged && !highDragged && v->*high - minSpan < highest)
            highest = v->*high - minSpan;
        if (highDragged && !lowDragged && v->*low + minSpan > lowest)
            lowest = v->*low + minSpan;
    }
    // No position satisfies both limits. p is returned unclamped, so the caller has to test
    // blocked before storing it.
    if (lowest > highest) {
        blocked = true;
        return p;
    }
    return p < lowest ? lowest : (p > highest ? highest : p);
}

// Appends the address of every low or high edge of the viewports that equals percent.
void collectEdgesAt(const Array<Viewport*>& viewports, float percent, float Viewport::*low, float Viewport::*high,
                    Array<float*>& edges)
{
    // The comparison is exact. Edges that share a border stay equal because storeThrough writes
    // one value into all of them. Edges at the same percentage elsewhere in the layout are
    // collected too, so the whole line moves together.
    for (int32_t i = 0; i < viewports.count; ++i) {
        if (viewports[i]->*low == percent)
            edges.append(&(viewports[i]->*low));
        if (viewports[i]->*high == percent)
            edges.append(&(viewports[i]->*high));
    }
}

void storeThrough(const Array<float*>& pointers, float value)
{
    for (int32_t i = 0; i < pointers.count; ++i)
        *pointers[i] = value;
}

} // namespace

// Has to run before the first drag of a gesture: it stores the pointer position from which
// mouseDrag measures its first delta. With rotateCameraAround at 0 the orbit centre follows the
// tool pivot; otherwise the centre set earlier is kept.
void SceneDisplayManager::beginNavigation(int32_t state, int x, int y)
{
    if (displayOptions.rotateCameraAround == 0)
        orbitCentre = sceneRecord->toolManager->pivotPoint();
    navigationState = state;
    previousPointerX = x;
    previousPointerY = y;
    SceneObjectManager* objects = sceneRecord->objectManager;
    // Heavy scenes are drawn coarsely while the camera moves. mouseRelease clears the mark again.
    if (exceedsFaceDrawLimit(objects)) {
        for (int32_t i = 0; i < objects->modelShapes.count; ++i)
            objects->modelShapes[i]->coarseDraw = true;
    }
}

// Tries the border grab first, then activates the viewport under the pointer, then handles the
// hover style. True means the press is used up; a press that only changes the active viewport
// still returns false.
bool SceneDisplayManager::mousePress(int x, int y, int button, int, int, bool handledSoFar)
{
    if (handledSoFar)
        return true;
    previousPointerX = pointerX = x;
    previousPointerY = pointerY = y;
    // The lists hold pointers into viewports and describe one press only, so they are emptied
    // before new edges are gathered.
    verticalBorderViewports.clear();
    horizontalBorderViewports.clear();

    const Array<Viewport*>& viewports = currentLayout->viewports;
    // Keeps the outer frame of the view from being grabbed: with viewWidth 800, x counts from 6 to
    // 794.
    if (x >= outerMargin && x + borderReach < viewWidth && y >= outerMargin && y + borderReach < viewHeight) {
        for (int32_t i = 0; i < viewports.count; ++i) {
            Viewport* v = viewports[i];
            if (!viewportContains(v, x, y))
                continue;
            // The hit test is in pixels, but the list takes the matching percentage, which is what
            // dragging changes. The collect call adds this same edge a second time; that does no
            // harm, since both entries receive the same value. Near a corner both lists fill and
            // the two borders move together.
            if (distance(x, v->x) < borderReach) {
                verticalBorderViewports.append(&v->leftPercent);
                collectViewportsAtX(v->leftPercent);
            }
            if (distance(x, v->x + v->width) < borderReach) {
                verticalBorderViewports.append(&v->rightPercent);
                collectViewportsAtX(v->rightPercent);
            }
            // The bottom percentage goes with the rectangle's y, so the pointer's y is counted
            // upwards from the lower edge.
            if (distance(y, v->y) < borderReach) {
                horizontalBorderViewports.append(&v->bottomPercent);
                collectViewportsAtY(v->bottomPercent);
            }
            if (distance(y, v->y + v->height) < borderReach) {
                horizontalBorderViewports.append(&v->topPercent);
                collectViewportsAtY(v->topPercent);
            }
        }
    }
    if (verticalBorderViewports.count > 0 || horizontalBorderViewports.count > 0) {
        navigationState = NavigationState::BorderDrag;
        return true;
    }

    // activation of the viewport under the pointer
    for (int32_t i = 0; i < viewports.count; ++i) {
        // The active viewport is passed over, so on a shared edge the first other viewport that
        // contains the point wins.
        Viewport* v = viewports[i];
        if (v == currentLayout->activeViewport || !viewportContains(v, x, y))
            continue;
        // Has to be read before the active viewport is replaced, or the comparison below would see
        // the new space twice.
        const int32_t oldSpace = currentLayout->activeViewport->camera->space;
        currentLayout->activeViewport = v;
        if (v->camera->space != oldSpace) {
            sceneRecord->objectManager->setSpace(v->camera->space);
            needsRedrawFlag = true;
        }
        // The selection buffer is rendered for the active viewport, so it has to be refreshed once
        // that changes.
        update();
        break;
    }

    if (!hoverNavigation)
        return false;
    // In the hover style the right and middle buttons start pan and zoom as commands at their
    // press phase. Any other button leaves the style and goes back to idle.
    if (button == MouseButtonCode::Right || button == MouseButtonCode::Middle) {
        const int comID = button == MouseButtonCode::Right ? ComID::PanView : ComID::ZoomView;
        sceneRecord->window->executeCommand(comID, "", CommandPhase::Press, x, y);
        return true;
    }
    navigationState = NavigationState::Idle;
    hoverNavigation = false;
    return true;
}

void SceneDisplayManager::collectViewportsAtX(float percent)
{
    collectEdgesAt(currentLayout->viewports, percent, &Viewport::leftPercent, &Viewport::rightPercent,
                   verticalBorderViewports);
}

void SceneDisplayManager::collectViewportsAtY(float percent)
{
    collectEdgesAt(currentLayout->viewports, percent, &Viewport::bottomPercent, &Viewport::topPercent,
                   horizontalBorderViewports);
}

// Every navigation branch works on the movement since the previous event and then stores the
// pointer; without that the same movement would be applied again. Returns false when no navigation
// is running.
bool SceneDisplayManager::mouseDrag(int x, int y)
{
    pointerX = x;
    pointerY = y;
    Viewport* active = currentLayout->activeViewport;
    ViewCamera* camera = active->camera;

    switch (navigationState) {
    case NavigationState::Orbit: {
        float dy = float(y - previousPointerY) * 0.5f;
        float dx = float(x - previousPointerX) * 0.5f;
        // Hovering turns the opposite way to a held drag: 20 pixels to the right give dx 10 in a
        // drag and -10 here.
        if (hoverNavigation) {
            dy = -dy;
            dx = -dx;
        }
        // The difference between two neighbouring pixels at the orbit centre's depth gives the
        // screen's horizontal direction in the scene, which is the axis for the vertical movement.
        const Point3D axis = normalized(active->unprojectAtPointDepth(orbitCentre, 1, 1) -
                                        active->unprojectAtPointDepth(orbitCentre, 2, 1));
        const Point3D centre = walkthroughMode ? Point3D(camera->eye) : orbitCentre;
        camera->orbit(Vertex(centre.x, centre.y, centre.z), Vertex(axis.x, axis.y, axis.z), dy);
        // Read again after the first turn, so that the second one uses the eye as the camera now
        // holds it.
        const Point3D turnCentre = walkthroughMode ? Point3D(camera->eye) : orbitCentre;
        const Point3D& turntable = camera->turntableAxis;
        camera->orbit(Vertex(turnCentre.x, turnCentre.y, turnCentre.z), Vertex(turntable.x, turntable.y, turntable.z),
                      dx);
        previousPointerX = x;
        previousPointerY = y;
        needsRedrawFlag = true;
        return true;
    }
    case NavigationState::Zoom: {
        // The axis with the larger movement decides and a tie goes to x. Going from (100, 100) to
        // (110, 97) gives a = -10 and b = 3, so zoom receives -10.
        const float a = float(previousPointerX - x);
        const float b = float(previousPointerY - y);
        zoom(std::fabs(a) < std::fabs(b) ? b : a);
        previousPointerX = x;
        previousPointerY = y;
        // The distance to the scene has changed, so the clip planes are refitted on each step.
        // Orbit and pan leave that to mouseRelease.
        fitClipPlanes();
        return true;
    }
    case NavigationState::Pan: {
        const int dx = x - previousPointerX;
        const int dy = y - previousPointerY;
        // Measures what one pixel spans at the depth of the orbit centre, so that geometry at that
        // depth keeps up with the pointer. The camera moves against the drag: dx = 5 shifts it
        // five pixel widths to the left.
        const Point3D here = active->unprojectAtPointDepth(orbitCentre, 1, 1);
        const Point3D down = here - active->unprojectAtPointDepth(orbitCentre, 1, 2);
        const Point3D left = here - active->unprojectAtPointDepth(orbitCentre, 2, 1);
        camera->moveBy(left * float(dx) + down * float(dy));
        previousPointerX = x;
        previousPointerY = y;
        needsRedrawFlag = true;
        return true;
    }
    case NavigationState::BorderDrag: dragBorders(x, y); return true;
    default: return false;
    }
}

void SceneDisplayManager::dragBorders(int x, int y)
{
    const Array<Viewport*>& viewports = currentLayout->viewports;
    // The size test also protects the divisions below from a view without extent.
    if (verticalBorderViewports.count > 0 && viewWidth > 0) {
        bool blocked = false;
        // The minimum in pixels becomes a share of the view: 40 pixels of 800 are 5 percent.
        const float minSpan = float(smallestViewportPixels) * 100.0f / float(viewWidth);
        const float p = clampBorder(float(x) * 100.0f / float(viewWidth), verticalBorderViewports, viewports, minSpan,
                                    &Viewport::leftPercent, &Viewport::rightPercent, blocked);
        // When the limits contradict each other the edges stay where they are.
        if (!blocked)
            storeThrough(verticalBorderViewports, p);
    }
    if (horizontalBorderViewports.count > 0 && viewHeight > 0) {
        bool blocked = false;
        const float minSpan = float(smallestViewportPixels) * 100.0f / float(viewHeight);
        const float p = clampBorder(float(y) * 100.0f / float(viewHeight), horizontalBorderViewports, viewports,
                                    minSpan, &Viewport::bottomPercent, &Viewport::topPercent, blocked);
        if (!blocked)
            storeThrough(horizontalBorderViewports, p);
    }
    currentLayout->layout(viewWidth, viewHeight);
    needsRedrawFlag = true;
    needsUpdateFlag = true;
}

// Each hover is run as an orbit drag, without a button held. Setting the state every time also
// brings the orbit back after a pan or zoom has ended in Idle.
bool SceneDisplayManager::mouseHover(int x, int y)
{
    pointerX = x;
    pointerY = y;
    if (!hoverNavigation)
        return false;
    navigationState = NavigationState::Orbit;
    mouseDrag(x, y);
    return true;
}

bool SceneDisplayManager::mouseRelease(int x, int y)
{
    // The state has to be examined here and below before it is reset to Idle.
    if (navigationState == NavigationState::Orbit || navigationState == NavigationState::Zoom ||
        navigationState == NavigationState::Pan)
        fitClipPlanes();
    pointerX = x;
    pointerY = y;
    if (navigationState != NavigationState::Idle)
        needsUpdateFlag = true;
    navigationState = NavigationState::Idle;
    SceneObjectManager* objects = sceneRecord->objectManager;
    for (int32_t i = 0; i < objects->modelShapes.count; ++i) {
        Shape* shape = objects->modelShapes[i];
        // A redraw is requested only if a shape was really drawn coarsely; the mark is cleared on
        // every model shape.
        if (shape->coarseDraw)
            needsRedrawFlag = true;
        shape->coarseDraw = false;
    }
    return false;
}

// A positive amount zooms out and a negative one zooms in, for both kinds of projection.
void SceneDisplayManager::zoom(float amount)
{
    ViewCamera* camera = currentLayout->activeViewport->camera;
    const Point3D direction = normalized(camera->viewDirection());
    const float d =
        walkthroughMode ? displayOptions.walkthroughSpeed : float(length(Point3D(camera->eye) - orbitCentre));
    // The step grows with the distance, so the approach slows down near the centre: amount -10 at
    // distance 50 moves the eye 3.5 forward.
    const float step = float(-(double(amount) * 0.007 * double(d)));
    if (camera->projection == ProjectionKind::Perspective) {
        camera->moveBy(direction * step);
    } else {
        // Without perspective, moving the eye would not change the size, so the visible height is
        // scaled: amount 20 gives 1.1 and turns a half height of 10 into 11. An amount of -300
        // would give -0.5; the lower bound keeps the height from being turned over.
        double factor = 1.0 + double(amount) * 0.005;
        if (factor < smallestOrthoZoomFactor)
            factor = smallestOrthoZoomFactor;
        camera->orthoHalfHeight = factor * camera->orthoHalfHeight;
    }
    needsRedrawFlag = true;
    needsUpdateFlag = true;
}

void SceneDisplayManager::fitClipPlanes()
{
    if (!currentLayout)
        return;
    const SceneObjectManager* objects = sceneRecord->objectManager;
    Array<Point3D> modelCorners;
    Array<Point3D> uvCorners;
    // The corners of both spaces are gathered once and shared by all viewports.
    objects->appendBoundsCorners(0, modelCorners);
    objects->appendBoundsCorners(1, uvCorners);
    const Point3D anchor = sceneRecord->toolManager->pivotPoint();

    const Array<Viewport*>& viewports = currentLayout->viewports;
    for (int32_t i = 0; i < viewports.count; ++i) {
        Viewport* viewport = viewports[i];
        ViewCamera* camera = viewport->camera;
        // the manipulator's reach needs the view's context; before the view
        // exists the anchor alone goes in
        float e = 0.0f;
        if (glReady) {
            // Takes the point manipulatorSize pixels to the right of the anchor at the same depth;
            // its distance from the anchor is the manipulator's size in scene units for this
            // viewport.
            const Point3D w = viewport->project(anchor);
            const Point3D reach = viewport->unprojectAtPointDepth(
                anchor, truncateToInt(double(w.x) + double(toolOptions.manipulatorSize)), truncateToInt(w.y));
            e = float(length(reach - anchor));
        }

        const bool uv = camera->space == 1;
        // A copy, because the grid and manipulator points added below differ between viewports.
        // They also leave four points to fit when the scene is empty.
        Array<Point3D> points(uv ? uvCorners : modelCorners);
        const float g = uv ? displayOptions.uvGridWidth : displayOptions.workGridWidth;
        points.append(Point3D(g, g, g));
        points.append(Point3D(-g, -g, -g));
        points.append(anchor + Point3D(e, e, e));
        points.append(anchor - Point3D(e, e, e));
        camera->fitClipPlanes(points);
    }
}

// Redraws the selection buffer for the active viewport. pickRegion reads from it, so it has to be
// current before a visible-only pick.
void SceneDisplayManager::update()
{
    SceneObjectManager* objects = sceneRecord->objectManager;
    SceneSelectionManager* selection = sceneRecord->selectionManager;
    Viewport* active = currentLayout->activeViewport;
    // the picking buffer lives in the view's context
    if (sceneRecord->window)
        sceneRecord->window->makeViewCurrent();
    disableFaceCulling();

    Array<Shape*> visible = objects->shapesInSpace(false, true);
    // The same list goes to the restore call at the end, so each shape switched here gets its
    // earlier mode back.
    const bool wireframe = active->camera == uv2DCamera;
    if (wireframe)
        switchToWireframe(visible);

    if (selection->mode == SelectionMode::Object) {
        selectionBuffer->render(visible, Array<Shape*>(), SelectionMode::Object, active);
    } else {
        // key serves as a temporary mark and loses its former value. Everything visible is set to
        // 0 first and the selected shapes to 1 afterwards; in the other order they would end up
        // among the occluders as well.
        for (int32_t i = 0; i < visible.count; ++i)
            visible[i]->key = 0;
        for (int32_t i = 0; i < selection->shapeList.count; ++i)
            selection->shapeList[i]->key = 1;
        Array<Shape*> occluders;
        for (int32_t i = 0; i < visible.count; ++i)
            if (visible[i]->key == 0)
                occluders.append(visible[i]);
        selectionBuffer->render(selection->shapeList, occluders, selection->mode, active);
    }

    if (wireframe)
        restorePreviousShadeModes(visible);
}

// Shows the UV proxies whose source shape is selected or that are selected themselves, and hides
// the rest. Acts only in model space, and only while some viewport shows the UV space.
void SceneDisplayManager::commandExecuted(int, int)
{
    SceneObjectManager* objects = sceneRecord->objectManager;
    if (objects->space != 0 || objects->uvShapes.count == 0)
        return;
    bool uvViewOpen = false;
    for (int32_t i = 0; i < currentLayout->viewports.count; ++i)
        if (currentLayout->viewports[i]->camera->space == 1)
            uvViewOpen = true;
    if (!uvViewOpen)
        return;

    Shape* lastShown = nullptr;
    bool anyShown = false;
    for (int32_t i = 0; i < objects->uvShapes.count; ++i) {
        Shape* proxy = objects->uvShapes[i];
        // Noted before the flags change, so that the fallback below can keep a proxy that was
        // visible until now.
        if (!(proxy->flags & ElementFlags::Hidden))
            lastShown = proxy;
        const Shape* source = proxySource(proxy);
        if (source && (source->flags & ElementFlags::Selected)) {
            proxy->flags &= uint16_t(~ElementFlags::Hidden);
            if (!(proxy->flags & ElementFlags::NotSelectable))
                proxy->flags |= ElementFlags::Selected;
            anyShown = true;
        } else if (proxy->flags & ElementFlags::Selected) {
            proxy->flags &= uint16_t(~ElementFlags::Hidden);
            anyShown = true;
        } else {
            proxy->flags |= ElementFlags::Hidden;
        }
    }
    // Leaves one proxy visible but unselected, so the UV view does not go blank. The first entry
    // exists because an empty list returned at the top.
    if (!anyShown) {
        Shape* kept = lastShown ? lastShown : objects->uvShapes[0];
        kept->flags &= uint16_t(~(ElementFlags::Selected | ElementFlags::Hidden));
    }
}
