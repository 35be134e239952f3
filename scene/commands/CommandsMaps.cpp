/*
 * Bakes normal and displacement maps from the scene's shapes into image files. Both commands
 * follow the same path: collect the shapes, have the selection checked, ask for a file name, then
 * generate and save. A refused check shows its message and ends the command before any file dialog
 * opens. The displacement work sits in a SceneCommandManager member, which the command handler
 * merely calls.
 */
#include <functional>

#include "core/Bitmap.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/application/FileTypes.h"
#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/ZarnWindow.h"
#include "shapes/NormalMapGenerator.h"
#include "shapes/Shape.h"
#include "shapes/TextureProxy.h"

namespace {

// The shapes a map is baked from: the selected shapes in selection order,
// or every model shape when none is selected; the last one is the target.
Array<Shape*> mapShapeSet(Scene& scene)
{
    // Returned by value, so the caller's list stays the same even if the selection changes while a
    // dialog is open.
    const Array<Shape*>& selected = scene.selectionManager->shapeList;
    return selected.count > 0 ? selected : scene.objectManager->modelShapes;
}

// Whether some UV proxy of the scene shows the shape's layout.
std::function<bool(const Shape*)> proxyTest(Scene& scene)
{
    // The lambda refers to the object manager's own list, not to a local, so it remains valid
    // after this function returns but must not outlive that manager. It sees the proxies as they
    // are when called.
    const Array<Shape*>& proxies = scene.objectManager->uvShapes;
    return [&proxies](const Shape* shape) {
        for (int32_t i = 0; i < proxies.count; ++i)
            if (proxies[i]->shapeKind() == ShapeKind::TextureProxy &&
                static_cast<const TextureProxy*>(proxies[i])->sourceShape == shape)
                return true;
        return false;
    };
}

void showMessage(SceneApplicationManager& application, const String& text)
{
    // Without a window the text is dropped, but the redraw is still requested.
    if (application.appWindow)
        application.appWindow->messageBox(text, true);
    application.needsRedrawFlag = true;
}

String askMapFile(SceneApplicationManager& application, const char* title)
{
    Array<String> types;
    imageFileTypes(types);
    return application.askSaveFileName(String(title), types, String(""), String(""));
}

void generateNormalMapCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    SceneApplicationManager& application = *scene.applicationManager;
    const Array<Shape*> shapes = mapShapeSet(scene);
    String message;
    if (!checkNormalMapSelection(shapes, proxyTest(scene), message)) {
        showMessage(application, message);
        return;
    }
    const String path = askMapFile(application, "Save Normal Map As");
    // Set before the path is tested, so a cancelled dialog is followed by a redraw too.
    commands.needsRedrawFlag = true;
    if (path.isEmpty())
        return;
    // The generator stands first in the condition, so it runs with or without a window; only the
    // failure popup needs one. message is reused for the reason.
    if (!runNormalMapCommand(shapes, path, normalMapOptions, message) && application.appWindow)
        application.appWindow->showStatusPopup(message);
}

void generateDisplacementMapCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.generateDisplacementMap();
}

} // namespace

void SceneCommandManager::generateDisplacementMap()
{
    Scene& scene = *sceneRecord;
    SceneApplicationManager& application = *scene.applicationManager;
    const Array<Shape*> shapes = mapShapeSet(scene);
    String message;
    if (!checkDisplacementMapSelection(shapes, proxyTest(scene), message)) {
        showMessage(application, message);
        return;
    }
    const String path = askMapFile(application, "Save Displacement Map As");
    needsRedrawFlag = true;
    if (path.isEmpty())
        return;

    const DisplacementMapOptions& options = displacementMapOptions;
    // Needs at least one shape in the list, so this must stay behind the selection check.
    Shape* target = shapes[shapes.count - 1];
    Array<InnerShape*> sources;
    // Stops one short of the end to leave out the target: with A, B and C, the meshes of A and B
    // are sources and C receives the map.
    for (int32_t i = 0; i + 1 < shapes.count; ++i)
        sources.append(shapes[i]->currentLevelMesh());
    // A target shown at a subdivision level above 0 also serves as a source through its own
    // current level mesh, so its finer detail can be baked onto itself.
    if (target->subdivision.currentLevel > 0)
        sources.append(target->currentLevelMesh());

    Bitmap image(options.width, options.height, Bitmap::RGBA);
    generateDisplacementImage(*target, image, sources, options.raycastSamples, options.raycastDistance);
    if (!image.save(path) && application.appWindow)
        application.appWindow->showStatusPopup(String("The displacement map could not be saved to ") + path);
}

void installMapCommands(CommandCaseTable& table)
{
    table.install(ComID::GenerateNormalMap, generateNormalMapCase);
    table.install(ComID::GenerateDisplacementMap, generateDisplacementMapCase);
}
