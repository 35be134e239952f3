// Saving and exporting: the save entry points, the save dialog with its
// folder memory, the current file and its title, the recent-file list and
// the bookmark access around each read or write.
#include <cstdio>

#include "scene/application/BookmarkHooks.h"
#include "scene/application/FileTypes.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/ZarnWindow.h"

// Writes scenes to disk and keeps what surrounds a save: status messages, the current file with
// its title, the remembered dialog paths and the recent files. saveScene picks a target and writes
// through writeSceneFile, while saveCurrentScene writes the current path directly and falls back
// to the dialog. recentFiles and recentBookmarks are parallel lists matched by index, so a change
// to one has to be made in the other. Bookmark hooks are optional: each is tested before it is
// called.
BookmarkHooks bookmarkHooks;

namespace {

// Removes one element and keeps the order of the rest; index must lie within the list. Removing 0
// from [a, b, c] leaves [b, c].
template <typename T>
void removeAt(Array<T>& list, int32_t index)
{
    for (int32_t i = index; i + 1 < list.count; ++i)
        list[i] = list[i + 1];
    --list.count;
    // The count is already lowered, so this is the vacated slot; resetting it keeps no stale copy
    // of the last element there.
    list[list.count] = T();
}

} // namespace

void SceneApplicationManager::showStatus(const String& text)
{
    if (appWindow)
        appWindow->showStatusMessage(text);
}

void SceneApplicationManager::reportFileFailure(const char* what, const String& path, const String& reason)
{
    // Clears the "please wait" text, which would otherwise stay beside the popup.
    showStatus(String(""));
    if (appWindow)
        appWindow->showStatusPopup(String("Could not ") + what + " " + path + ": " + reason);
}

void SceneApplicationManager::reportLoadFailure(const String& path, const String& reason)
{
    showStatus(String(""));
    if (appWindow)
        appWindow->showStatusPopup(loadFailureMessage(path, reason));
}

void SceneApplicationManager::reportLoadNotice(const String& notice)
{
    if (!notice.isEmpty() && appWindow)
        appWindow->showStatusPopup(notice);
}

// Exports between the start and end of file access. The writer is chosen by the extension of the
// access path, which may differ from the given path when a bookmark resolves elsewhere.
bool SceneApplicationManager::writeSceneFile(const String& path, bool selectedOnly, String& reason)
{
    sceneRecord->commandManager->syncUVProxies(true);
    String accessPath;
    const String handle = beginFileAccess(path, accessPath);
    const bool written = exportFile(accessPath, *sceneRecord, selectedOnly, &reason);
    endFileAccess(handle);
    return written;
}

bool SceneApplicationManager::saveScene(const String& path, bool addToRecent, bool makeCurrent, bool selectedOnly,
                                        bool asExport, const String& defaultName)
{
    String target = path;
    if (target.isEmpty()) {
        Array<String> types;
        exportFileTypes(types);
        // An export starts from its own remembered path and passes no default name; a save starts
        // from the current file.
        if (asExport)
            target = askSaveFileName(String("Export Scene"), types, String(""), String(""));
        else
            target = askSaveFileName(String("Save Scene"), types, currentPath, defaultName);
    }
    if (target.isEmpty())
        return false;

    showStatus(String("Saving ") + target + ", please wait...");
    String reason;
    if (!writeSceneFile(target, selectedOnly, reason)) {
        reportFileFailure("save", target, reason);
        return false;
    }
    showStatus(String("File saved successfully."));
    // When this is not set, the scene keeps its current file and its unsaved state, as suits an
    // export or a copy.
    if (makeCurrent) {
        sceneRecord->commandManager->modelUndoStack.markSaved();
        setCurrentFile(target);
    }
    if (addToRecent)
        addRecentFile(target);
    showStatus(String("File saved to ") + target);
    return true;
}

bool SceneApplicationManager::saveCurrentScene()
{
    const String sceneName("Scene");
    if (currentPath.isEmpty())
        return saveScene(String(""), true, true, false, false, sceneName);
    // a model file read in is never written over: it becomes a scene file
    // of its name, chosen in the dialog
    if (!isSceneFormat(currentPath))
        return saveScene(String(""), true, true, false, false, currentPath.fileName().withoutExtension());

    sceneRecord->commandManager->syncUVProxies(true);
    String reason;
    if (!exportFile(currentPath, *sceneRecord, false, &reason)) {
        // say why before offering another place
        reportFileFailure("save", currentPath, reason);
        // The result is now that of the dialog save, so callers see false only if this second
        // attempt fails or is cancelled too.
        return saveScene(String(""), true, true, false, false, sceneName);
    }
    sceneRecord->commandManager->modelUndoStack.markSaved();
    updateWindowTitle();
    return true;
}

String SceneApplicationManager::askSaveFileName(const String& title, const Array<String>& types,
                                                const String& startPath, const String& defaultName)
{
    String start = startPath.isEmpty() ? rememberedPath(title) : startPath;
    // Only the folder of the start path is kept. For models/chair.obj, saveCurrentScene passes
    // "chair", which takes the place of chair.obj; no separator is added here.
    if (!defaultName.isEmpty())
        start = start.folderPath() + defaultName;
    needsRedrawFlag = true;
    if (!appWindow)
        return String();

    const String chosen = appWindow->getSaveFileName(title, start, types);
    rememberPath(title, chosen, chosen);
    return chosen;
}

// Gives an empty string for a title not seen before.
String SceneApplicationManager::rememberedPath(const String& title) const
{
    String path;
    for (int32_t i = 0; i < directoryMemory.count; ++i)
        if (directoryMemory[i].title == title)
            path = directoryMemory[i].folder;
    return path;
}

// An empty choice is a cancelled dialog and leaves the memory alone. firstRecord is stored only
// when the title is new; later choices overwrite the entry with the chosen path.
void SceneApplicationManager::rememberPath(const String& title, const String& chosen, const String& firstRecord)
{
    if (chosen.isEmpty())
        return;
    bool remembered = false;
    for (int32_t i = 0; i < directoryMemory.count; ++i) {
        if (directoryMemory[i].title == title) {
            directoryMemory[i].folder = chosen;
            remembered = true;
        }
    }
    if (!remembered)
        directoryMemory.append(DirectoryMemory{title, firstRecord});
}

void SceneApplicationManager::setCurrentFile(const String& path)
{
    currentPath = path;
    updateWindowTitle();
}

void SceneApplicationManager::updateWindowTitle()
{
    String text = currentPath.fileName();
    // The "*" marks unsaved changes, so callers update the undo stack first and the title
    // afterwards.
    if (sceneRecord->commandManager && sceneRecord->commandManager->modelUndoStack.changeCount != 0)
        text += "*";
    if (appWindow)
        appWindow->setTitle(text);
}

void SceneApplicationManager::addRecentFile(const String& path)
{
    if (path.isEmpty())
        return;

    // every earlier entry goes; the file keeps the bookmark of the last one
    Array<unsigned char> bookmark;
    for (int32_t i = 0; i < recentFiles.count;) {
        // After a removal the index stays, since the next entry has moved into its place. Adding a
        // to [a, b, a] removes index 0, passes b, then removes index 1.
        if (recentFiles[i] == path) {
            // The bookmark list may be shorter than the file list, so a file can be without an
            // entry.
            if (i < recentBookmarks.count) {
                bookmark = recentBookmarks[i];
                removeAt(recentBookmarks, i);
            }
            removeAt(recentFiles, i);
        } else {
            ++i;
        }
    }
    // A new bookmark is made only when the earlier entries supplied none.
    if (bookmark.count == 0 && bookmarkHooks.make) {
        bookmark = bookmarkHooks.make(path);
        if (bookmark.count == 0)
            return;
    }
    // Pads with empty bookmarks: 3 files with 1 bookmark get 2 more, so each older file has an
    // entry before both lists shift by one.
    while (recentBookmarks.count < recentFiles.count)
        recentBookmarks.append(Array<unsigned char>());
    recentFiles.insertAt(0, path);
    recentBookmarks.insertAt(0, bookmark);
}

void SceneApplicationManager::removeRecentFile(const String& path)
{
    // Runs backwards, so a removal shifts only entries already checked.
    for (int32_t i = recentFiles.count - 1; i >= 0; --i) {
        if (recentFiles[i] == path) {
            if (i < recentBookmarks.count)
                removeAt(recentBookmarks, i);
            removeAt(recentFiles, i);
        }
    }
}

// Returns the handle for endFileAccess, or an empty string when no access was begun. The caller
// has to use accessPath for the read or write and pass the handle back afterwards.
String SceneApplicationManager::beginFileAccess(const String& path, String& accessPath)
{
    // Set first, so each early return still leaves the caller with the plain path to try.
    accessPath = path;
    const int32_t at = recentFiles.indexOf(path);
    if (at < 0 || at >= recentBookmarks.count || !bookmarkHooks.resolve)
        return String();

    String resolved;
    bool stale = false;
    const bool found = bookmarkHooks.resolve(recentBookmarks[at], resolved, stale);
    // A stale bookmark is only logged; if it resolved, its path is still used.
    if (!found || stale)
        std::printf("Security-scoped URL is stale or could not be resolved: %s", path.text());
    if (!found)
        return String();
    if (bookmarkHooks.beginAccess && !bookmarkHooks.beginAccess(resolved)) {
        std::printf("Security-scoped URL could not be opened: %s", path.text());
        // The empty handle keeps endFileAccess from ending an access that was refused.
        return String();
    }
    accessPath = resolved;
    return resolved;
}

void SceneApplicationManager::endFileAccess(const String& handle)
{
    if (!handle.isEmpty() && bookmarkHooks.endAccess)
        bookmarkHooks.endAccess(handle);
}
