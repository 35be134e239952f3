/*
 * Handlers for the commands that start, open, save, merge in, export and revert scenes, or reveal
 * folders. Each one reaches the application manager through commands.sceneRecord and leaves
 * dialogs and the actual file work to it, so what remains here is the order of steps around those
 * calls. The window pointer may be null, and every handler that uses it tests it first.
 * installFileCommands ties the handlers to their command ids.
 */
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/ElementFlags.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandDispatcher.h"
#include "scene/application/FileTypes.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/ZarnWindow.h"
#include "shapes/Shape.h"

namespace {

bool fileExists(const String& path)
{
    // With the error_code overload a failed query does not throw; it yields false, so a path that
    // cannot be examined counts as not existing.
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(path.text()), error);
}

void showStatus(SceneApplicationManager& application, const char* text)
{
    if (application.appWindow)
        application.appWindow->showStatusMessage(String(text));
}

void exitCase(SceneCommandManager& commands, const CommandCall&)
{
    if (ZarnApplicationWindow* window = commands.sceneRecord->applicationManager->appWindow)
        window->close();
}

void newSceneCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    SceneApplicationManager& application = *scene.applicationManager;
    // Asked before anything is touched: when it returns false the file name, tools and shapes all
    // stay as they are.
    if (!application.askSaveChanges())
        return;
    application.setCurrentFile(String(""));
    // Tools end while the shapes still exist, since the next call removes them.
    scene.toolManager->endTools();
    scene.objectManager->clearScene();
    application.redrawViews();
}

void openSceneCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.sceneRecord->applicationManager->openScene(String(""), true);
}

void saveSceneCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.sceneRecord->applicationManager->saveCurrentScene();
}

void saveSceneAsCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.sceneRecord->applicationManager->saveScene(String(""), true, true, false, false, String("Scene"));
}

// Merges a file into the scene; the shapes it brought end selected and in
// view, or the whole scene is framed when it brought none.
void loadIntoSceneCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    SceneApplicationManager& application = *scene.applicationManager;
    // Set ahead of the file dialog, so the views are also refreshed when the user cancels or the
    // load fails.
    application.needsRedrawFlag = true;
    application.needsUpdateFlag = true;
    Array<String> types;
    openFileTypes(types);
    const String path = application.askOpenFileName(String("Load Into Scene"), types, String(""));
    if (path.isEmpty())
        return;
    if (application.appWindow)
        application.appWindow->showStatusMessage(String("Loading ") + path + ", please wait...");
    // A snapshot taken before the load. Comparing it with the list taken afterwards is the only
    // way this function learns which shapes are new.
    const Array<Shape*> before = scene.objectManager->shapesInSpace(false, false);
    if (!application.loadIntoScene(path))
        return;
    const Array<Shape*> after = scene.objectManager->shapesInSpace(false, false);
    showStatus(application, "File loaded successfully");
    // Shapes are compared by pointer: with A and B before and A, B, C after, added holds just C.
    Array<Shape*> added;
    for (int32_t i = 0; i < after.count; ++i)
        if (before.indexOf(after[i]) < 0)
            added.append(after[i]);
    SceneSelectionManager& selection = *scene.selectionManager;
    if (added.count == 0) {
        // Framing works on the selection, so everything is selected for a moment and then cleared.
        // Whatever was selected before the load is therefore no longer selected.
        selection.selectAll();
        scene.displayManager->frameSelection();
        selection.clearSelection();
        return;
    }
    // The flags are written directly on the shapes, so selectionChanged has to follow once the
    // loop is done and before the view focuses on the selection.
    for (int32_t i = 0; i < added.count; ++i)
        if (!(added[i]->flags & ElementFlags::NotSelectable))
            added[i]->flags |= ElementFlags::Selected;
    selection.selectionChanged(true);
    scene.displayManager->focusSelection();
}

void saveSelectedCase(SceneCommandManager& commands, const CommandCall&)
{
    Scene& scene = *commands.sceneRecord;
    SceneApplicationManager& application = *scene.applicationManager;
    if (scene.selectionManager->shapeList.count == 0) {
        if (application.appWindow)
            application.appWindow->messageBox(String("At least one object must be selected to save selection."), true);
        application.needsRedrawFlag = true;
        return;
    }
    application.saveScene(String(""), true, false, true, true, String("Scene"));
}

void revertToAutosavedCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneApplicationManager& application = *commands.sceneRecord->applicationManager;
    if (!application.appWindow)
        return;
    // The folder and the relative path are joined without a separator, so userDataFolder() must
    // end in one. Only save0.zrb decides whether there is anything to revert to.
    if (!fileExists(application.appWindow->userDataFolder() + "Autosaves/save0.zrb")) {
        showStatus(application, "No autosaves found - check the Autosaves folder in your install directory");
        return;
    }
    application.revertToAutosaved();
    showStatus(application, "More autosaves can be found in the Autosaves folder in your install directory");
}

// The number text of Save Incremental: padded with "0" to width, longer
// numbers in full.
String paddedNumber(int number, int width)
{
    // Number 7 at width 3 gives "007", and 1234 gives "1234". The caller limits width to 32, which
    // fits the buffer with its terminator.
    char text[48];
    std::snprintf(text, sizeof text, "%0*d", width, number);
    return String(text);
}

// Counts the number at the end of the current file name upward until a name is free, then saves
// there. With a padding of 3, scene009 leads to scene010, or to scene011 if scene010 already
// exists. A scene that has no path yet goes through the same call as Save As instead.
void saveIncrementalCase(SceneCommandManager& commands, const CommandCall&)
{
    SceneApplicationManager& application = *commands.sceneRecord->applicationManager;
    const String old = application.currentPath;
    if (old.isEmpty()) {
        application.saveScene(String(""), true, true, false, false, String("Scene"));
        return;
    }
    const String folder = old.folderPath();
    String name = old.fileName().withoutExtension();
    const String ext = old.extension();
    const int maxIndex = application.getIntOption(ComID::SaveIncrementalOptions, "Max Index (0 to disable)");
    const int digits = application.getIntOption(ComID::SaveIncrementalOptions, "Number Padding");
    // Keeps the padding within 1 to 32: 0 or a negative option becomes 1, and 50 becomes 32, which
    // paddedNumber's buffer relies on.
    const int width = digits < 1 ? 1 : digits > 32 ? 32 : digits;

    // with a wrapping count every name 1 to maxIndex is tried at most once
    String candidate;
    // Without a maximum the loop has no limit of its own and ends at the first free name.
    for (int tries = 0;; ++tries) {
        if (maxIndex > 0 && tries >= maxIndex) {
            if (application.appWindow)
                application.appWindow->showStatusPopup(
                    String("No free incremental file name is left: every number up to the Max Index is taken"));
            return;
        }
        // Takes the number off the end of name, including the one the previous pass appended, so
        // the stem stays the same while the number advances.
        const int n = name.takeTrailingNumber();
        // With a maximum of 5, 4 is followed by 5, while 5 or a larger number such as 12 is
        // followed by 1. A maximum of 0 turns wrapping off.
        const int next = maxIndex > 0 && n >= maxIndex ? 1 : n + 1;
        name += paddedNumber(next, width);
        candidate = folder + name + "." + ext;
        if (!fileExists(candidate))
            break;
    }

    // If saving under the found name fails, a second call passes an empty path and offers that
    // name instead. It returns before the recent list is changed, so the old file keeps its entry.
    if (!application.saveScene(candidate, true, true, false, false, String(""))) {
        application.saveScene(String(""), true, true, false, false, name + "." + ext);
        return;
    }
    // the new file takes the place of the one it was made from
    application.removeRecentFile(old);
}

void exportSceneCase(SceneCommandManager& commands, const CommandCall&)
{
    commands.sceneRecord->applicationManager->saveScene(String(""), false, false, false, true, String("Scene"));
}

void revealPreferencesCase(SceneCommandManager& commands, const CommandCall&)
{
    if (ZarnApplicationWindow* window = commands.sceneRecord->applicationManager->appWindow)
        window->openUserDataFolder();
}

void revealPrimitivesCase(SceneCommandManager& commands, const CommandCall&)
{
    if (ZarnApplicationWindow* window = commands.sceneRecord->applicationManager->appWindow)
        window->openPrimitivesFolder();
}

} // namespace

void installFileCommands(CommandCaseTable& table)
{
    table.install(ComID::Exit, exitCase);
    table.install(ComID::NewScene, newSceneCase);
    table.install(ComID::OpenScene, openSceneCase);
    table.install(ComID::SaveScene, saveSceneCase);
    table.install(ComID::SaveSceneAs, saveSceneAsCase);
    table.install(ComID::LoadIntoScene, loadIntoSceneCase);
    table.install(ComID::SaveSelectedObjects, saveSelectedCase);
    table.install(ComID::RevertToAutosaved, revertToAutosavedCase);
    table.install(ComID::SaveIncremental, saveIncrementalCase);
    table.install(ComID::ExportScene, exportSceneCase);
    table.install(ComID::RevealPreferencesFolder, revealPreferencesCase);
    table.install(ComID::RevealCustomPrimitivesFolder, revealPrimitivesCase);
}
