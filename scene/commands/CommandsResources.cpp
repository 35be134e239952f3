/*
 * Handles commands that reach outside the model: settings files, reference images for viewports,
 * screenshots, UV map export, an external renderer, the manual and the help windows. The file
 * commands mostly follow one path: ask for a name, stop quietly if the answer is empty, do the
 * work and report failure in a status popup. Settings pass through the preference groups, which
 * the scene's managers write to before a save and read from after a load. Deleting a viewport
 * image also has to clear the manipulators and undo records that refer to its plane.
 */
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/Bitmap.h"
#include "mesh/Face.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/application/FileTypes.h"
#include "scene/options/OptionVariables.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/undo/URmovePoints.h"
#include "scene/undo/UndoCommand.h"
#include "scene/undo/UndoStack.h"
#include "scene/display/UvImage.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "scene/ZarnWindow.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"

#ifndef ZARN_MANUAL_HOST
#define ZARN_MANUAL_HOST ""
#endif

// The pointer itself is not const, so the host can be replaced at run time; onlineManualCase
// therefore tests it for null as well as for an empty text.
const char* onlineManualHost = ZARN_MANUAL_HOST;

namespace {

// These match the slots of the same two commands in the editor table of CommandsOptions.cpp.
constexpr int32_t contextHelpSlot = 14;
constexpr int32_t tutorialsSlot = 15;

// The list is flat, with each extension followed by its label, so entries must be added in pairs.
// Two spellings of one format, such as jpg and jpeg, need a pair each.
void referenceImageTypes(Array<String>& types)
{
    static const char* const pairs[] = {"png", "PNG File",  "jpg",  "Jpeg File", "jpeg", "Jpeg File",
                                        "bmp", "Bmp File",  "tga",  "TGA File",  "gif",  "Gif File",
                                        "tif", "Tiff File", "tiff", "Tiff File"};
    for (const char* text : pairs)
        types.append(String(text));
}

// Does nothing without an application window, so callers can report a failure without testing for
// one.
void popup(SceneApplicationManager& application, const String& text)
{
    if (application.appWindow)
        application.appWindow->showStatusPopup(text);
}

// Every option group but the window states.
Array<PrefGroup*> groupsWithoutWindowStates(SceneApplicationManager& application)
{
    // The group is looked up once and then left out by comparing pointers.
    PrefGroup* windowStates = application.prefGroup(ComID::WindowStates);
    Array<PrefGroup*> groups;
    for (int32_t i = 0; i < application.prefGroups.count; ++i)
        if (application.prefGroups[i] != windowStates)
            groups.append(application.prefGroups[i]);
    return groups;
}

void saveAllSettingsCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    SceneApplicationManager& application = *scene.applicationManager;
    Array<String> types;
    preferenceFileTypes(types);
    const String path = application.askSaveFileName(String("Save Preferences"), types, String(""), String(""));
    if (path.isEmpty())
        return;
    // The managers write their current state into the groups just before the file is written;
    // otherwise the file would hold whatever the groups last contained. This comes after the name
    // is chosen, so a cancelled dialog changes nothing.
    writeAllManagerSettings(&scene);
    application.writePreferenceFileReporting(groupsWithoutWindowStates(application), path);
}

void loadAllSettingsCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    SceneApplicationManager& application = *scene.applicationManager;
    application.needsRedrawFlag = true;
    Array<String> types;
    preferenceFileTypes(types);
    const String path = application.askOpenFileName(String("Load Preferences"), types, String(""));
    if (path.isEmpty())
        return;
    // groups the file does not hold keep the current state
    writeAllManagerSettings(&scene);
    // A failed read returns before any manager reads its settings again.
    if (!application.readPreferenceFileReporting(path, groupsWithoutWindowStates(application)))
        return;
    // Reading the file only fills the groups. The loaded values take effect when each manager
    // reads them back, and the views are redrawn after that.
    for (int32_t i = 0; i < scene.managers.count; ++i)
        scene.managers[i]->readSettings();
    application.redrawViews();
}

// Gives null when there is no layout or no active viewport; the viewport's camera is passed on as
// it is, so callers must test the result.
ViewCamera* activeCamera(Scene& scene)
{
    ViewportLayout* layout = scene.displayManager->currentLayout;
    if (!layout || !layout->activeViewport)
        return nullptr;
    return layout->activeViewport->camera;
}

void setViewportImageCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    SceneApplicationManager& application = *scene.applicationManager;
    ViewCamera* camera = activeCamera(scene);
    // The camera must be orthographic, in space 0 and of a kind from Left to Bottom. The range
    // test relies on the order of the ViewKind values, so a kind placed between those two would be
    // accepted as well.
    const bool fixedAxisView = camera && camera->projection == ProjectionKind::Orthographic &&
                               camera->viewKind >= ViewKind::Left && camera->viewKind <= ViewKind::Bottom &&
                               camera->space == 0;
    if (!fixedAxisView) {
        if (application.appWindow)
            application.appWindow->messageBox(
                String("You can only set viewport images for non-UV, fixed ortho cameras"), true);
        application.needsRedrawFlag = true;
        return;
    }
    Array<String> types;
    referenceImageTypes(types);
    const String path = application.askOpenFileName(String("Choose Reference Image"), types, String(""));
    if (path.isEmpty())
        return;
    // The view is made current before the image is loaded; deleteViewportImageCase does the same
    // before it clears one.
    if (application.appWindow)
        application.appWindow->makeViewCurrent();
    if (!camera->loadReferenceImage(path, nullptr, nullptr))
        popup(application, String("Could not load the image ") + path);
    application.needsRedrawFlag = true;
}

void selectViewportImageCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    // Recorded before clearSelection below, so that the record holds the selection as it was.
    commands.recordSelection();
    ViewCamera* camera = activeCamera(scene);
    if (!camera || !camera->imagePlane)
        return;
    scene.selectionManager->clearSelection();
    Array<Vertex*> vertices;
    for (int32_t i = 0; i < camera->imagePlane->vertices.count; ++i)
        vertices.append(camera->imagePlane->vertices[i]);
    Array<Shape*> shapes;
    shapes.append(camera->imagePlane);
    // The transform set is built directly from the plane's vertices, so the manipulators act on
    // the image plane.
    scene.toolManager->transformSet->buildFromVertices(vertices, shapes, true);
}

// Whether a record moves points of shape.
bool movesPointsOf(const UndoCommand* record, Shape* shape)
{
    // The cast gives null for any other kind of record, which therefore counts as not moving the
    // shape.
    const auto* move = dynamic_cast<const URmovePoints*>(record);
    if (!move)
        return false;
    if (move->shapes.indexOf(shape) >= 0)
        return true;
    // If the shape is not listed in the record itself, its saved positions are searched, matching
    // either the owner or one of the shape's present vertices. The shape must therefore still
    // exist with its vertices when this is called.
    for (int32_t i = 0; i < move->savedPositions.count; ++i) {
        const URmovePoints::SavedPosition& saved = *move->savedPositions[i];
        if (saved.owner == shape || shape->vertices.indexOf(saved.vertex) >= 0)
            return true;
    }
    return false;
}

void deleteViewportImageCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    ViewCamera* camera = activeCamera(scene);
    if (camera && camera->imagePlane) {
        // the manipulators let go of the plane's vertices before they go
        TransformSet& set = *scene.toolManager->transformSet;
        if (set.affectedShapes.indexOf(camera->imagePlane) >= 0) {
            set.clear();
            scene.selectionManager->selectionChanged(true);
        }
        // the moves of the plane go with it; the rest of the history stays
        Shape* plane = camera->imagePlane;
        // This has to come before clearReferenceImage, because the test reads the plane's
        // vertices. Records left behind would still refer to points of a plane that is no longer
        // there.
        commands.modelUndoStack.discardRecords(
            [plane](const UndoCommand* record) { return movesPointsOf(record, plane); });
        if (scene.applicationManager->appWindow)
            scene.applicationManager->appWindow->makeViewCurrent();
        camera->clearReferenceImage();
    }
    commands.needsRedrawFlag = true;
}

void saveScreenshotCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneApplicationManager& application = *commands.sceneRecord->applicationManager;
    Array<String> types;
    imageFileTypes(types);
    const String path = application.askSaveFileName(String("Save Screenshot"), types, String(""), String(""));
    if (path.isEmpty() || !application.appWindow)
        return;
    Bitmap image;
    // A grab that reports success but leaves no pixels is treated as a failure too, so save is not
    // called on an empty image.
    if (!application.appWindow->grabView(image) || !image.pixels) {
        popup(application, String("Could not save the screenshot ") + path + ": the view has no picture");
        return;
    }
    const bool saved = image.save(path);
    std::printf("save worked %i\n", saved ? 1 : 0);
    if (!saved)
        popup(application, String("Could not save the screenshot ") + path);
}

void exportUvsToImageCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    SceneApplicationManager& application = *scene.applicationManager;
    Array<Face*> faces;
    // Selected UV faces take precedence. Only when there are none are all faces of the selected UV
    // objects gathered, so two objects of six faces each give twelve.
    scene.selectionManager->selectedUvFaces(faces);
    if (faces.count == 0) {
        Array<Shape*> objects;
        scene.selectionManager->selectedUvObjects(objects);
        if (objects.count == 0) {
            popup(application, String("You must select at least one UV object or face to export UV maps."));
            return;
        }
        for (int32_t i = 0; i < objects.count; ++i)
            for (int32_t f = 0; f < objects[i]->faces.count; ++f)
                faces.append(objects[i]->faces[f]);
    }
    const int32_t width = uvOptions.imageWidth;
    const int32_t height = uvOptions.imageHeight;
    // The size is checked before the file dialog opens, so a setting such as 0 x 512 is refused
    // without first asking for a name.
    if (width < 1 || height < 1) {
        popup(application, String("The image size must be at least 1 x 1."));
        return;
    }
    Array<String> types;
    imageFileTypes(types);
    const String path = application.askSaveFileName(String("Save UV Map"), types, String(""), String(""));
    if (path.isEmpty())
        return;
    Bitmap image(width, height, Bitmap::RGBA);
    // Missing pixels mean the bitmap could not get its memory, so drawing must not start.
    if (!image.pixels) {
        popup(application, String("The image is too large to make."));
        return;
    }
    drawUvLayout(image, faces, uvOptions.imageBackground, uvOptions.imageLine);
    if (!image.save(path))
        popup(application, String("Could not save the UV map ") + path);
}

// The error_code overload reports a missing or unreadable path as false instead of throwing. The
// path is taken as it stands, relative to the working directory if it is not absolute, and is not
// searched for in PATH.
bool isExecutableFile(const String& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path.text(), error);
    if (error || !std::filesystem::is_regular_file(status))
        return false;
    using std::filesystem::perms;
    // One execute bit of the three is enough: mode 0755 passes and 0644 does not. Directories
    // often carry these bits too, which is why the regular file test comes first.
    return (status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) != perms::none;
}

void renderExternalCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneApplicationManager& application = *commands.sceneRecord->applicationManager;
    if (!application.appWindow)
        return;
    const String program = application.getStringOption(ComID::RenderExternalOptions, "Render Command");
    // The program is checked before the scene is written, so a wrong setting leaves no exported
    // file behind.
    if (!isExecutableFile(program)) {
        popup(application, String("Render command not found: ") + program);
        return;
    }
    const String folder = application.appWindow->userDataFolder() + "Temp/";
    std::error_code error;
    // An existing folder is not an error here, so the call can be repeated for every render.
    std::filesystem::create_directories(folder.text(), error);
    const String name = String("RenderScene.") + application.getChoiceText(ComID::RenderExternalOptions, "File Format");
    // The path is made absolute so that it does not depend on the renderer's working directory,
    // and normalizing it drops parts such as "./". The name varies only with the chosen format, so
    // repeated renders in one format use the same path.
    const std::filesystem::path absolute = std::filesystem::absolute(folder.text(), error) / name.text();
    const String scenePath(absolute.lexically_normal().c_str());
    // The renderer is started only after the save succeeds, as it would otherwise be given a
    // missing or outdated scene.
    if (!application.saveScene(scenePath, false, false, false, false, String("Scene")))
        return;
    application.appWindow->showStatusMessage(String(""));
    const String options = application.getStringOption(ComID::RenderExternalOptions, "Command Line Options");
    std::printf("render command %s %s %s\n", program.text(), scenePath.text(), options.text());
    application.appWindow->startRenderer(program, scenePath, options);
}

void onlineManualCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneApplicationManager& application = *commands.sceneRecord->applicationManager;
    if (!application.appWindow)
        return;
    const String host(onlineManualHost ? onlineManualHost : "");
    if (host.isEmpty()) {
        application.appWindow->showStatusPopup(String("No online manual is configured for this build."));
        return;
    }
    // The path begins with a slash, so the host must be configured without one at its end.
    application.appWindow->openURL(host + "/zarn/manual_referral");
}

// The slot is a template argument, so each use becomes a separate function with the same two
// parameters as the other handlers.
template <int32_t slot>
void openWindowCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneApplicationManager& application = *commands.sceneRecord->applicationManager;
    if (application.editorWindows)
        if (ZarnWindow* window = application.editorWindows->slot(slot))
            window->open();
}

void testFunctionCase(SceneCommandManager& commands, const CommandCall&)
{
    if (ZarnApplicationWindow* window = commands.sceneRecord->applicationManager->appWindow)
        window->testStatusPopup();
}

// Lets a command be registered and accepted without any effect.
void nothingCase(SceneCommandManager&, const CommandCall&) {}

} // namespace

void installResourceCommands(CommandCaseTable& table)
{
    table.install(ComID::SaveAllSettings, saveAllSettingsCase);
    table.install(ComID::LoadAllSettings, loadAllSettingsCase);
    table.install(ComID::SetViewportImage, setViewportImageCase);
    table.install(ComID::SelectViewportImage, selectViewportImageCase);
    table.install(ComID::DeleteViewportImage, deleteViewportImageCase);
    table.install(ComID::SaveScreenshot, saveScreenshotCase);
    table.install(ComID::ExportUVsToImage, exportUvsToImageCase);
    table.install(ComID::RenderExternal, renderExternalCase);
    table.install(ComID::OnlineManual, onlineManualCase);
    table.install(ComID::ContextHelp, openWindowCase<contextHelpSlot>);
    table.install(ComID::Tutorials, openWindowCase<tutorialsSlot>);
    table.install(ComID::TestFunction, testFunctionCase);
    table.install(ComID::NoFunction, nothingCase);
    // This command is registered by bare number and, like NoFunction, does nothing.
    table.install(310, nothingCase);
}
