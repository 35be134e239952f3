// Opening and merging: the question about unsaved changes, the open dialog
// with its folder memory, and the reads that replace or join the scene only
// once the whole file has been read.
#include <filesystem>
#include <system_error>

#include "scene/application/FileTypes.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/ZarnWindow.h"

// Opens, reverts and merges scenes without touching the live one until a read has succeeded.
// openScene settles unsaved changes, reads into a separate SceneContents, and only then clears the
// scene and joins the contents in. loadIntoScene adds to the scene through importFile instead, so
// it asks nothing about unsaved changes. Paths come from the caller or from dialogs that remember
// a folder under their title.
String SceneApplicationManager::askSceneFile(const char* title)
{
    Array<String> types;
    openFileTypes(types);
    return askOpenFileName(String(title), types, String(""));
}

bool SceneApplicationManager::openScene(const String& path, bool addToRecent)
{
    needsRedrawFlag = true;
    needsUpdateFlag = true;
    // Asked before the dialog; a cancel, or a save that fails, ends the opening here.
    if (!askSaveChanges())
        return false;
    const String chosen = path.isEmpty() ? askSceneFile("Open Scene") : path;
    if (chosen.isEmpty())
        return false;

    // read beside the scene, which stays as it was until the read succeeded
    showStatus(String("Loading ") + chosen + ", please wait...");
    SceneContents contents;
    String accessPath;
    String reason;
    const String handle = beginFileAccess(chosen, accessPath);
    const bool read = readSceneFile(accessPath, *sceneRecord, contents, &reason);
    // Ends the access before the result is checked, so success and failure both close it.
    endFileAccess(handle);
    if (!read) {
        reportLoadFailure(chosen, reason);
        return false;
    }

    // replace the scene
    sceneRecord->toolManager->endTools();
    // Clearing has to precede joinInto, or it would take the new shapes as well.
    sceneRecord->objectManager->clearScene();
    contents.joinInto(*sceneRecord);
    redrawViews();
    showStatus(String("File loaded successfully."));
    reportLoadNotice(contents.notice);
    // Has to come before setCurrentFile, whose title shows "*" while the change count is not 0.
    sceneRecord->commandManager->modelUndoStack.markSaved();
    setCurrentFile(chosen);

    // frame everything visible, leave nothing selected
    sceneRecord->selectionManager->selectAll();
    // Framing works on the selection, hence the temporary selectAll before it and the clearing
    // after it.
    sceneRecord->displayManager->frameSelection();
    sceneRecord->selectionManager->clearSelection();
    if (addToRecent)
        addRecentFile(chosen);
    sceneRecord->commandManager->syncUVProxies(true);
    return true;
}

bool SceneApplicationManager::askSaveChanges()
{
    if (sceneRecord->commandManager->modelUndoStack.changeCount == 0)
        return true;
    needsRedrawFlag = true;
    // Answer 1 saves, 2 cancels, and anything else goes on without saving; with no window it
    // counts as 2, so unsaved changes are not dropped silently.
    const int answer = appWindow ? appWindow->messageBox(String("Save current file?"), false) : 2;
    // A save that fails or is cancelled returns false, which keeps the caller from replacing the
    // scene.
    if (answer == 1)
        return saveCurrentScene();
    return answer != 2;
}

String SceneApplicationManager::askOpenFileName(const String& title, const Array<String>& types,
                                                const String& startPath)
{
    const String start = startPath.isEmpty() ? rememberedPath(title).folderPath() : startPath;
    needsRedrawFlag = true;
    if (!appWindow)
        return String();

    const String chosen = appWindow->getOpenFileName(title, start, types);
    rememberPath(title, chosen, chosen.folderPath());
    return chosen;
}

bool SceneApplicationManager::revertToAutosaved()
{
    if (!appWindow)
        return false;
    const String path = appWindow->userDataFolder() + "Autosaves/save0.zrb";
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::path(path.text()), error) || !openScene(path, false))
        return false;
    // openScene made the autosave the current file; with the path emptied, the next save asks for
    // a place instead of writing over the autosave.
    setCurrentFile(String(""));
    return true;
}

bool SceneApplicationManager::loadIntoScene(const String& path)
{
    const String chosen = path.isEmpty() ? askSceneFile("Load Into Scene") : path;
    if (chosen.isEmpty())
        return false;
    UndoStack& undo = sceneRecord->commandManager->modelUndoStack;
    // Taken before importFile pushes its undo record. A scene that already had changes shows its
    // "*", so only a saved one needs a new title.
    const bool wasSaved = undo.changeCount == 0;
    String reason;
    String notice;
    if (!importFile(chosen, *sceneRecord, &reason, &notice)) {
        reportLoadFailure(chosen, reason);
        return false;
    }
    reportLoadNotice(notice);
    if (wasSaved)
        updateWindowTitle();
    sceneRecord->commandManager->syncUVProxies(true);
    redrawViews();
    return true;
}
