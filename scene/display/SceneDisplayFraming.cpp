// Framing, focus, shading and material commands of the display manager: they
// act on the selection rather than on the mouse.
#include "scene/display/SceneDisplayManager.h"

#include <cmath>

#include "core/ElementFlags.h"
#include "mesh/Face.h"
#include "scene/options/OptionVariables.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/Scene.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Shape.h"
#include "shapes/TextureProxy.h"

namespace {

// Modes run from 0 to 4; cycleShading wraps around at this count.
constexpr int shadeModeCount = 5;

// Plain average of the points. It divides by the count, so the list must not be empty;
// framingPoints calls it with two points or more.
Point3D centroidOf(const Array<Point3D>& points)
{
    Point3D sum;
    for (int32_t i = 0; i < points.count; ++i)
        sum = sum + points[i];
    const float n = float(points.count);
    return Point3D(sum.x / n, sum.y / n, sum.z / n);
}

// Needs an active viewport with a camera, since neither pointer is checked.
int32_t activeSpace(const ViewportLayout* layout) { return layout->activeViewport->camera->space; }

// Material and texture coordinates down the shape's levels, then across to
// its UV proxies (or, for a proxy, back to its source's faces).
void carryMaterials(Shape* shape, const SceneObjectManager& objects)
{
    shape->propagateTexCoords();
    // A proxy hands its materials to its source's faces and stops here; the search for proxies
    // below is for the other kinds of shape.
    if (shape->shapeKind() == ShapeKind::TextureProxy) {
        for (int32_t i = 0; i < shape->faces.count; ++i) {
            Face* proxyFace = shape->faces[i];
            // A proxy face without a source face is passed over.
            if (Face* source = proxySourceFace(shape, proxyFace))
                source->material = proxyFace->material;
        }
        return;
    }
    for (int32_t p = 0; p < objects.uvShapes.count; ++p) {
        Shape* proxy = objects.uvShapes[p];
        // The loop goes on after a match, so several proxies of one shape would all be updated.
        if (proxySource(proxy) != shape)
            continue;
        for (int32_t i = 0; i < proxy->faces.count; ++i) {
            Face* proxyFace = proxy->faces[i];
            if (Face* source = proxySourceFace(proxy, proxyFace))
                proxyFace->material = source->material;
        }
    }
}

} // namespace

// Selected vertices take precedence, and the visible shapes are used only when no vertex is
// selected. One selected vertex therefore gives false rather than falling back to the shapes, and
// centroid is then left as it was.
bool SceneDisplayManager::framingPoints(Array<Point3D>& points, Point3D& centroid) const
{
    points.clear();
    const Array<Vertex*>& selected = sceneRecord->selectionManager->vertexList;
    for (int32_t i = 0; i < selected.count; ++i)
        points.append(*selected[i]);
    if (points.count == 0) {
        const Array<Shape*> shapes = sceneRecord->objectManager->shapesInSpace(false, true);
        for (int32_t s = 0; s < shapes.count; ++s)
            for (int32_t i = 0; i < shapes[s]->vertices.count; ++i)
                points.append(*shapes[s]->vertices[i]);
    }
    if (points.count < 2)
        return false;
    centroid = centroidOf(points);
    return true;
}

void SceneDisplayManager::focusSelection()
{
    // the point set is the same for every viewport, and the active one
    // always belongs to the space
    Array<Point3D> points;
    Point3D c;
    if (!framingPoints(points, c))
        return;
    const int32_t space = activeSpace(currentLayout);
    for (int32_t i = 0; i < currentLayout->viewports.count; ++i) {
        Viewport* viewport = currentLayout->viewports[i];
        ViewCamera* camera = viewport->camera;
        if (camera->space != space)
            continue;
        orbitCentre = c;
        // q is the point at the depth of c under the middle pixel of the viewport. Moving the
        // camera by c - q brings c to that pixel while its distance along the view stays the same.
        const Point3D q =
            viewport->unprojectAtPointDepth(c, viewport->x + viewport->width / 2, viewport->y + viewport->height / 2);
        camera->moveBy(c - q);
        // A negative dot product means c lies behind the eye, where sliding the camera cannot show
        // it, so c becomes the target.
        if (dot(c - camera->eye, camera->viewDirection()) < 0.0f)
            camera->target = c;
    }
    needsRedrawFlag = true;
}

void SceneDisplayManager::frameSelection()
{
    // Centring comes first, because the dolly below moves along the view direction and expects c
    // to lie on it. The points are gathered again since focusSelection keeps its list to itself.
    focusSelection();
    Array<Point3D> points;
    Point3D c;
    if (!framingPoints(points, c))
        return;
    const int32_t space = activeSpace(currentLayout);
    // Radius of the sphere about the centroid that reaches the farthest point.
    float r = 0.0f;
    for (int32_t k = 0; k < points.count; ++k) {
        const float d = float(length(points[k] - c));
        r = d > r ? d : r;
    }
    for (int32_t i = 0; i < currentLayout->viewports.count; ++i) {
        ViewCamera* camera = currentLayout->viewports[i]->camera;
        if (camera->space != space)
            continue;
        if (camera->projection == ProjectionKind::Perspective) {
            // a half angle of 90 or more would put the camera behind the centre
            const double fov =
                camera->fieldOfView > double(maxCameraFieldOfView) ? double(maxCameraFieldOfView) : camera->fieldOfView;
            // Distance at which the sphere fits: with r = 1 and a field of view of 20 degrees, d =
            // 1 / 0.364, about 2.75. An eye 10 away then moves 7.25 forward, and one nearer than
            // 2.75 gets a negative step and backs off.
            const float d = float(double(r) / std::tan(fov * M_PI / 180.0));
            const float e = float(length(camera->eye - c));
            const Point3D direction = normalized(camera->viewDirection());
            camera->moveBy(direction * (e - d));
        } else {
            // Distance does not change the size of an orthographic view, so the radius becomes the
            // half height and the eye stays put.
            camera->orthoHalfHeight = r;
        }
    }
    needsRedrawFlag = true;
    needsUpdateFlag = true;
}

// Going forward, a mode is shown first without and then with the wire bit before the next mode
// follows: 2, 2 with wire, 3, 3 with wire. Going backward runs through the same states in reverse.
// Wireframe shading has no second state and is left after one step.
void SceneDisplayManager::cycleShading(int step)
{
    Array<Shape*> shapes(sceneRecord->selectionManager->shapeList);
    if (shapes.count == 0)
        shapes = sceneRecord->objectManager->shapesInSpace(false, false);
    if (shapes.count == 0)
        return;

    // The first shape decides for the whole list, so shapes in different states end up alike.
    const int current = shapes[0]->shadeMode();
    const bool wire = (shapes[0]->display & DisplayFlags::Wireframe) != 0;
    const bool backward = step < 0;
    // Adding the count before subtracting keeps the remainder from going negative: back from 0
    // gives (0 + 5 - 1) % 5 = 4, and forward from 4 gives 0.
    const int next = step > 0 ? (current + 1) % shadeModeCount : (current + shadeModeCount - 1) % shadeModeCount;
    int mode = next;
    bool wireOn = !wire;
    if (current == ShadeMode::Wireframe) {
        wireOn = backward;
    } else if (wire == backward) {
        // Only the wire bit changes in this step: forward switches it on, backward switches it
        // off.
        mode = current;
    }
    for (int32_t i = 0; i < shapes.count; ++i) {
        shapes[i]->setShadeMode(mode);
        if (wireOn)
            shapes[i]->display |= DisplayFlags::Wireframe;
        else
            shapes[i]->display &= uint16_t(~DisplayFlags::Wireframe);
    }
    needsRedrawFlag = true;
}

void SceneDisplayManager::applyMaterialToSelection(Material* material)
{
    const SceneSelectionManager& selection = *sceneRecord->selectionManager;
    const SceneObjectManager& objects = *sceneRecord->objectManager;
    // Selected faces win over selected shapes; with at least one face selected, the shape list is
    // not looked at.
    if (selection.faceList.count > 0) {
        for (int32_t i = 0; i < selection.faceList.count; ++i)
            selection.faceList[i]->material = material;
        // Carrying waits until the selected faces have the material, because carryMaterials copies
        // from a shape's faces as they are at that moment.
        for (int32_t i = 0; i < selection.holdingShapeList.count; ++i)
            carryMaterials(selection.holdingShapeList[i], objects);
        return;
    }
    for (int32_t s = 0; s < selection.shapeList.count; ++s) {
        Shape* shape = selection.shapeList[s];
        for (int32_t i = 0; i < shape->faces.count; ++i)
            shape->faces[i]->material = material;
        carryMaterials(shape, objects);
    }
}
