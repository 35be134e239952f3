/*
 * Carries out two user commands on the scene: building a sphere from stored options and giving
 * selected shapes new texture coordinates. The sphere enters through addShape and is then flagged
 * and reported as the selection. Recreating coordinates first checks the whole selection and
 * refuses with a popup before anything changes; only then does it open an undo group, run a
 * temporary texture proxy over each plain shape and bring the UV proxies up to date.
 */
#include "core/ElementFlags.h"
#include "core/ObjectPool.h"
#include "mesh/Edge.h"
#include "mesh/Face.h"
#include "scene/commands/ComID.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/undo/URchangeTextures.h"
#include "scene/ZarnWindow.h"
#include "shapes/Sphere.h"
#include "shapes/TextureProxy.h"

namespace {

constexpr int32_t sphereOptions = 166;

// The unwrap method of a Recreate UVs command; 0 keeps the coordinates.
int recreateMethod(int comID)
{
    switch (comID) {
    case ComID::RecreateUVsUsingXYZCoords: return 1;
    case ComID::RecreateUVsPerFace: return 2;
    case ComID::RecreateUVsUsingPlanarRegions: return 3;
    case ComID::RecreateUVsUsingLSCMUnwrapping: return 5;
    case ComID::RecreateUVsUsingNeighbors: return 4;
    default: return 0;
    }
}

// Conformal unwrapping needs somewhere to cut: an edge on the border (at
// most one face) or marked as a seam.
bool hasOpenOrSeamEdge(const Shape* shape)
{
    // One such edge is enough. A closed cube without seams has two faces on each edge and gives
    // false, and so does a shape without edges.
    for (int32_t i = 0; i < shape->edges.count; ++i) {
        const Edge* edge = shape->edges[i];
        if (edge->faces.count <= 1 || (edge->flags & ElementFlags::Seam))
            return true;
    }
    return false;
}

} // namespace

void SceneObjectManager::createSphere()
{
    SceneApplicationManager& options = *sceneRecord->applicationManager;
    const float radius = options.getFloatOption(sphereOptions, "Radius");
    const int sections = options.getIntOption(sphereOptions, "Sections");
    const int heightSections = options.getIntOption(sphereOptions, "Height Sections");
    // Built in place in a slot of the Shape pool, so a Sphere has to fit the room of a Shape.
    Shape* sphere = new (ObjectPool<Shape>::allocate()) Sphere(radius, sections, heightSections);
    addShape(sphere);
    // Set only after addShape, which clears the selection; selectionChanged then reports the new
    // flag.
    if (!(sphere->flags & ElementFlags::NotSelectable))
        sphere->flags |= ElementFlags::Selected;
    sceneRecord->selectionManager->selectionChanged(true);
}

void SceneObjectManager::recreateUVs(int comID)
{
    SceneSelectionManager& selection = *sceneRecord->selectionManager;
    SceneCommandManager& commands = *sceneRecord->commandManager;
    ZarnApplicationWindow* window = sceneRecord->applicationManager->appWindow;
    Array<Shape*> shapes;
    Array<Face*> faces;
    selection.selectedModelShapes(shapes, false);
    selection.selectedModelFaces(faces);
    if (shapes.count == 0 && faces.count == 0) {
        if (window)
            window->showStatusPopup(String("You must select at least one object or face to recreate UVs"));
        return;
    }
    const int method = recreateMethod(comID);
    // With faces selected this check is skipped. Otherwise each shape is tested before the undo
    // group opens, so one closed shape refuses the command for all and leaves nothing half done.
    if (method == 5 && faces.count == 0) {
        for (int32_t i = 0; i < shapes.count; ++i) {
            if (!hasOpenOrSeamEdge(shapes[i])) {
                if (window)
                    window->showStatusPopup(String("You cannot create UVs using LSCM unwrapping unless some edges "
                                                   "have only one face attached or are marked as texture seams"));
                return;
            }
        }
    }

    commands.openModelGroup();
    for (int32_t i = 0; i < shapes.count; ++i) {
        Shape* shape = shapes[i];
        if (shape->shapeKind() != ShapeKind::Shape)
            continue;
        shape->display = uint16_t(shape->display | DisplayFlags::Seams);
        // The record is built before the proxy can change the coordinates and pushed after the
        // proxy has done its work.
        auto* record = new URchangeTextures(shape);
        shape->setTextureDisplay(true);
        // what counts is what the proxy leaves on the shape
        makeTextureProxy(shape, method, faces.count ? &faces : nullptr)->release();
        commands.pushModelRecord(record);
    }
    commands.closeModelGroup();
    commands.syncUVProxies(true);
    needsUpdateFlag = true;
}
