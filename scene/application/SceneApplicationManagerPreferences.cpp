// The application manager's preference files and input bindings.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/PrefItem.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"
#include "scene/application/FileTypes.h"
#include "scene/options/InputBindings.h"
#include "scene/options/PrefGroup.h"
#include "scene/options/PreferenceFile.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/ZarnWindow.h"

namespace {

// Moves option groups between memory and preference files, and keeps the input bindings in step
// with the keyboard group. Reads end in readPreferenceFile, which drops invalid mouse commands and
// redraws after success; writes end in writePreferenceFileReporting, which shows the reason for a
// failure. Shortcuts live both in inputBindings and as items of the keyboard group, so they are
// copied into the group before a save and out of it after a load.
const char* const interfaceUpdatedName = "2.4 Interface Updated";

// The reader's view of the manager's option table.
class ManagerGroups : public PrefGroupSource
{
public:
    explicit ManagerGroups(SceneApplicationManager* manager) : manager_(manager) {}
    // An ID without a group gets a new one here, so the reader is never handed null.
    PrefGroup* prefGroup(int32_t comID) override { return manager_->prefGroup(comID); }
    // Drops the shortcuts held so far, so those read afterwards do not mix with them.
    void keyboardGroupEntered(PrefGroup*) override { manager_->inputBindings->shortcuts.clear(); }

private:
    SceneApplicationManager* manager_;
};

// The file-type list of every preference file dialog.
Array<String> preferenceFileTypes()
{
    Array<String> types;
    ::preferenceFileTypes(types);
    return types;
}

// Wraps one group as the list the file functions take; the list borrows the pointer.
Array<PrefGroup*> only(PrefGroup* group)
{
    Array<PrefGroup*> list;
    list.append(group);
    return list;
}

} // namespace

void writeAllManagerSettings(Scene* scene) { scene->writeSettings(); }

bool SceneApplicationManager::readPreferenceFile(const String& path, const Array<PrefGroup*>& filter)
{
    ManagerGroups groups(this);
    // The :: is needed: inside the class the member of the same name hides the free function.
    if (!::readPreferenceFile(path, filter, groups))
        return false;
    inputBindings->dropInvalidMouseCommands();
    redrawViews();
    return true;
}

bool SceneApplicationManager::writePreferenceFileReporting(const Array<PrefGroup*>& groups, const String& path)
{
    String reason;
    if (::writePreferenceFile(groups, path, &reason))
        return true;
    if (appWindow)
        appWindow->messageBox(String("Could not write ") + path + ": " + reason, true);
    return false;
}

bool SceneApplicationManager::readPreferenceFileReporting(const String& path, const Array<PrefGroup*>& filter)
{
    // The check comes first, so a file that fails it is never read and changes no option; either
    // failure gives the same message.
    if (holdsPreferenceFile(path) && readPreferenceFile(path, filter))
        return true;
    reportUnreadablePreferenceFile(path);
    return false;
}

void SceneApplicationManager::reportUnreadablePreferenceFile(const String& path)
{
    if (appWindow)
        appWindow->messageBox(String("Could not read ") + path + ": it is not a preference file or cannot be opened.",
                              true);
}

String SceneApplicationManager::askPrefGroupFile(int32_t comID)
{
    // The title is also the key of the folder memory, so each command name remembers its own
    // folder.
    return askOpenFileName(String("Load ") + commandName(comID), preferenceFileTypes(), String(""));
}

// The result tells whether a file was chosen, not whether it could be read; a failed read has
// already been reported.
bool SceneApplicationManager::loadPrefGroupFile(int32_t comID)
{
    const String path = askPrefGroupFile(comID);
    PrefGroup* group = prefGroup(comID);
    if (path.isEmpty())
        return false;
    readPreferenceFileReporting(path, only(group));
    return true;
}

bool SceneApplicationManager::savePrefGroupFile(int32_t comID)
{
    const String path =
        askSaveFileName(String("Save ") + commandName(comID), preferenceFileTypes(), String(""), String(""));
    if (path.isEmpty())
        return false;
    return writePreferenceFileReporting(only(prefGroup(comID)), path);
}

void SceneApplicationManager::assignShortcut(int32_t comID, int32_t key, int32_t modifiers)
{
    inputBindings->assignShortcut(
        comID, key, modifiers,
        [this](const String& question) {
            needsRedrawFlag = true;
            // Without a window the answer is 2, which askSaveChanges treats as a cancel.
            return appWindow ? appWindow->messageBox(question, false) : 2;
        },
        commandName);
}

void SceneApplicationManager::readKeyboardShortcuts()
{
    inputBindings->readShortcuts(*prefGroup(ComID::KeyboardSettings));
}

void SceneApplicationManager::writeKeyboardShortcuts()
{
    inputBindings->writeShortcuts(*prefGroup(ComID::KeyboardSettings));
}

bool SceneApplicationManager::loadKeyboardSettings(const String& path)
{
    if (path.isEmpty() || !holdsPreferenceFile(path))
        return false;
    PrefGroup* group = prefGroup(ComID::KeyboardSettings);
    // Old shortcuts and items go only after the path has passed the checks, so a rejected file
    // leaves the bindings alone.
    inputBindings->shortcuts.clear();
    group->deleteItems();
    const bool read = readPreferenceFile(path, only(group));
    // Runs after a failed read too, so the bindings match whatever the group now holds.
    readKeyboardShortcuts();
    return read;
}

bool SceneApplicationManager::saveKeyboardSettings(const String& path)
{
    // The file is written from the group's items, so shortcuts changed since the last copy would
    // be lost without this step.
    writeKeyboardShortcuts();
    return writePreferenceFileReporting(only(prefGroup(ComID::KeyboardSettings)), path);
}

bool SceneApplicationManager::loadMouseSettings(const String& path)
{
    if (path.isEmpty() || !holdsPreferenceFile(path))
        return false;
    // Unlike the keyboard and button loads, this keeps the group's items and reads the file over
    // them.
    return readPreferenceFile(path, only(prefGroup(ComID::MouseSettings)));
}

bool SceneApplicationManager::loadButtonSettings(const String& path)
{
    std::printf("loading buttons from %s\n", path.text());
    std::error_code ec;
    // With the error code, a path that cannot be examined gives false instead of throwing.
    if (!std::filesystem::is_regular_file(path.text(), ec) || !holdsPreferenceFile(path))
        return false;
    PrefGroup* group = prefGroup(ComID::ButtonSettings);
    group->deleteItems();
    if (!readPreferenceFile(path, only(group)))
        return false;
    if (appWindow)
        appWindow->loadButtonPages(group, path.folderPath());
    redrawViews();
    return true;
}

void SceneApplicationManager::offerNewInterface()
{
    PrefGroup* group = prefGroup(ComID::OtherOptions);
    // The item's presence, not its value, marks the question as settled.
    if (group->findItem(interfaceUpdatedName) || !appWindow)
        return;
    const int answer = appWindow->messageBox(
        String("Zarn has a new default interface. Would you like to update to this new interface?\n"), false);
    // Any answer but 0 or 1 leaves no mark, so the next call asks again.
    if (answer != 0 && answer != 1)
        return;
    if (answer == 1)
        loadButtonSettings(presetsFolderPath() + "Button Settings/Default.zrp");
    group->addItem(new PrefItem(true, String(interfaceUpdatedName)));
}
