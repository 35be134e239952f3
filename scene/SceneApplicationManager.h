#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"
#include "scene/InputBindings.h"
#include "scene/SceneManager.h"

class PrefGroup;
class PrefItem;
class ZarnApplicationWindow;

// Settings, files, windows and the refresh cycle. So far the base behaviour
// and the flags and calls the scene model uses.
class SceneApplicationManager : public SceneManager
{
public:
    Scene* sceneRecord;
    ZarnApplicationWindow* window; // not owned
    // The refresh lists of the editor windows redraw at the next paint when
    // their flag is set.
    bool shapeWindowsDirty = false;   // the shapes of the scene changed
    bool numericWindowsDirty = false; // the selection or its values changed
    bool infoWindowsDirty = false;    // counts and levels changed

    SceneApplicationManager(Scene* scene, ZarnApplicationWindow* mainWindow);
    ~SceneApplicationManager() override;

    // The command bound to a mouse button and modifiers; -1 none.
    int mouseBindingCommand(int button, int modifiers) const;
    // The protocol after every event: update pass, repaint, flags cleared.
    void refreshViews();
    // The window title from the scene file, with "*" while unsaved.
    void updateWindowTitle();

    // ---- Option table: the option groups and their lookups ------------------
    // (bodies in SceneApplicationManagerOptions.cpp)

    // The main window's placement, bound by "Window Options": the preference
    // file sets them before startUp and saves them after shutDown.
    int32_t windowX = 0;
    int32_t windowY = 0;
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    bool windowMaximized = false;
    // Mouse and keyboard bindings: a new record, all zero; "Mouse Settings"
    // binds its mouse entries.
    InputBindings* inputBindings = new InputBindings();
    // Every option group: the table's 61 in order, then the groups made on
    // demand in the order they were first asked for. The preference file is
    // written in this order. Groups are never removed while the program runs;
    // the manager frees them and the bindings record when it goes.
    Array<PrefGroup*> prefGroups;

    // Creates the option table with its defaults; called once, after the
    // Scene record and its managers exist and before the preference file is
    // read.
    void buildOptionTable();
    // The group of comID; never null: a missing one is made empty, titled
    // with the comID's command name, with createItemsOnRead set, and appended.
    PrefGroup* prefGroup(int32_t comID);
    // The value of item name (exact, case-sensitive, first match) of the
    // group of comID, through the variable of a bound item. A missing item or
    // one of another kind reads 0, 0.0, false or the empty text; the int
    // lookup serves Int and Choice items (the index), the choice text is empty
    // for an index outside the choices.
    float getFloatOption(int32_t comID, const char* name);
    int32_t getIntOption(int32_t comID, const char* name);
    bool getBoolOption(int32_t comID, const char* name);
    String getStringOption(int32_t comID, const char* name);
    String getChoiceText(int32_t comID, const char* name);
    // Item name of the "Soft Selection" group (161), which these never
    // create; nullPrefItem when the group or the item is missing.
    PrefItem* softSelectionItem(const char* name);
    // Where the bool of that item lives (a bound item's variable), so that
    // a write through it changes the option. For a missing item or one that
    // is not a bool, a scratch flag that reads false and changes nothing.
    bool* softSelectionFlag(const char* name);

    // ---- end of option table -------------------------------------------------

    // ---- Preference files and input bindings ---------------------------------
    // (bodies in SceneApplicationManagerPreferences.cpp)

    // Reads the preference file at path into the option table (see
    // scene/PreferenceFile.h); an empty filter admits every group. Entering
    // the Keyboard Settings group empties the shortcut list; afterwards mouse
    // entries that name no bindable command are cleared and the views
    // redrawn. False when the file cannot be opened: nothing changes then.
    bool readPreferenceFile(const String& path, const Array<PrefGroup*>& filter);
    // The Load button of an option window: asks for a file ("Load " and the
    // command name of comID) and reads only that group from it; false when
    // no file was chosen.
    bool loadPrefGroupFile(int32_t comID);
    // The Save button: asks for a file name ("Save " and the command name)
    // and writes only that group; a failed write is shown with the system's
    // reason. True when written.
    bool savePrefGroupFile(int32_t comID);
    // Writes groups to path, showing a failure with the system's reason.
    bool writePreferenceFileReporting(const Array<PrefGroup*>& groups, const String& path);

    // Gives comID the shortcut key + modifiers (key -1 removes), asking
    // through the message box where taking or removing a key needs it.
    void assignShortcut(int32_t comID, int32_t key, int32_t modifiers);
    // The shortcut list from the Keyboard Settings group, and back.
    void readKeyboardShortcuts();
    void writeKeyboardShortcuts();
    // Replaces the shortcuts by those of a file; an empty path, a file that
    // cannot be opened or one without a "preffile" element changes nothing.
    void loadKeyboardSettings(const String& path);
    // The keyboard editor's Save: the shortcuts into their group, the group
    // alone to path; a failed write is shown. True when written.
    bool saveKeyboardSettings(const String& path);
    // Sets the mouse entries a file names; the others keep their commands.
    void loadMouseSettings(const String& path);
    // Replaces the floating-button settings by those of a file and rebuilds
    // the button pages; nothing when no file is at path.
    void loadButtonSettings(const String& path);

    // Once the menus stand: unless "Other Options" holds "2.4 Interface
    // Updated", asks whether to take the new default interface. Yes loads
    // "Button Settings/Default.zrp" of the user data folder; Yes or No then
    // adds that item (true), so the question is not asked again; Cancel
    // leaves it for the next start.
    void offerNewInterface();

    // Stand-ins until the refresh cycle and the remembered dialog folders
    // come: a repaint of the views, and the file dialogs as the window asks.
    void redrawViews();
    String askOpenFileName(const String& title, const Array<String>& types, const String& startPath);
    String askSaveFileName(const String& title, const Array<String>& types, const String& startPath,
                           const String& defaultName);
};

// Calls writeSettings on every manager of the scene, in list order.
void writeAllManagerSettings(Scene* scene);
