#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"
#include "scene/options/InputBindings.h"
#include "scene/SceneManager.h"

class PrefGroup;
class PrefItem;
class ZarnApplicationWindow;
class ZarnWindow;

// The editor windows, one slot each, in this order; the main window fills a
// slot when it creates the window and keeps the record.
struct EditorWindowSet {
    static constexpr int slotCount = 16;

    ZarnWindow* toolProperties = nullptr;   // "Tool Properties" option window
    ZarnWindow* createProperties = nullptr; // "Create Properties" option window
    ZarnWindow* brushEditor = nullptr;
    ZarnWindow* materialEditor = nullptr;
    ZarnWindow* sceneEditor = nullptr;
    ZarnWindow* numericalEditor = nullptr;
    ZarnWindow* sceneInfo = nullptr;
    ZarnWindow* keyboardSettings = nullptr;
    ZarnWindow* buttonSettings = nullptr;
    ZarnWindow* mouseSettings = nullptr;
    ZarnWindow* colorSettings = nullptr;
    ZarnWindow* displaySettings = nullptr;
    ZarnWindow* generalSettings = nullptr;
    ZarnWindow* objectProperties = nullptr;
    ZarnWindow* contextHelp = nullptr;
    ZarnWindow* tutorials = nullptr;

    // The window in slot i (0 to 15), in the order above; null otherwise.
    ZarnWindow* slot(int i) const;
};

// True once the 3D view's graphics context has been made; set by the view,
// never reset. Until then the refresh cycle does nothing and keeps the flags.
extern bool glReady;

// The folder a file dialog showed last, by the dialog's title.
struct DirectoryMemory {
    String title;
    String folder;
};

// Settings, files, windows and the refresh cycle.
//
// The manager keeps its state from one run to the next in option groups: it
// writes them at shut-down (and before the preference file is loaded or
// saved) and reads them at start-up (and after loading). The window
// rectangle lives in the bound "Window Options" items instead, which the
// preference file reads before startUp and writes after shutDown.
class SceneApplicationManager : public SceneManager
{
public:
    // Empties the status bar and pops up loadFailureMessage(path, reason).
    void reportLoadFailure(const String& path, const String& reason);
    // Pops up a reader's notice about a read that succeeded; nothing for "".
    void reportLoadNotice(const String& notice);
    ZarnApplicationWindow* appWindow;         // not owned
    EditorWindowSet* editorWindows = nullptr; // not owned; set by registerWindows
    Scene* sceneRecord;
    // The refresh lists: each refreshes its open windows at the next paint
    // while its flag is set. allWindows holds every registered window.
    Array<ZarnWindow*> infoWindows;
    Array<ZarnWindow*> numericWindows;
    Array<ZarnWindow*> shapeWindows;
    Array<ZarnWindow*> allWindows;
    int64_t lastAutosaveTime;         // calendar seconds
    String currentPath;               // the scene file; empty while untitled
    bool shapeWindowsDirty = false;   // the shapes of the scene changed
    bool numericWindowsDirty = false; // the selection or its values changed
    bool infoWindowsDirty = false;    // counts and levels changed
    // Recent scene files, newest first, and the bookmark bytes of each at
    // the same index.
    Array<String> recentFiles;
    Array<DirectoryMemory> directoryMemory;
    Array<Array<unsigned char>> recentBookmarks;
    // The folder of the program's own path.
    String executableFolder;

    SceneApplicationManager(Scene* scene, ZarnApplicationWindow* mainWindow, const String& programPath = String());
    ~SceneApplicationManager() override;

    // Fits the stored window rectangle to the desktop and applies it (never
    // maximised), reads the settings and restores the dock layout from
    // "windowdata.dat" when that file holds any bytes.
    void startUp() override;
    // Writes the settings and keeps the window's rectangle unless it is
    // maximised or minimised (the last normal one stays); asks for a redraw.
    void shutDown() override;
    // Shortcuts, button pages, open windows, recent files with their
    // bookmarks, dialog folders, the default material and the units into
    // their groups.
    void writeSettings() override;
    // The reverse of writeSettings, plus the interface colours. Lists are
    // rebuilt, so reading twice gives the same state; windows are opened
    // but never closed.
    void readSettings() override;
    // Refreshes the open windows of each refresh list whose flag is set and
    // clears the three flags.
    void draw3D() override;

    // The window colours of "Color Settings" to the main window, the
    // default material read again, a redraw and every open window refreshed.
    void applyColorSettings();
    // The default material from the "Default ..." items of "Color Settings";
    // missing items leave their field. The material is named "Default".
    void readDefaultMaterial();
    // The default material into those items; missing items are skipped.
    void writeDefaultMaterial();
    // The length unit from "Units" and "Unit Scale" of "General Settings"
    // (a missing item gives kind 0 or scale 0; a "Units" value outside 0 to
    // 2 keeps the kind), then refreshes the open windows.
    void readUnits();
    // Keyboard shortcuts to and from "Keyboard Settings".
    void writeKeyboardShortcuts();
    void readKeyboardShortcuts();

    // Takes the editor windows once: allWindows gets every filled slot in
    // slot order; the refresh lists get the numerical editor (numeric), the
    // scene info, object properties and scene editor (info), the scene and
    // material editors (shape). Empty slots are left out of every list.
    void registerWindows(EditorWindowSet* set);
    // The protocol after every event. When any manager needs an update,
    // every manager is updated (the display manager not while an active
    // tool fills the view's pick buffer) and its update flag cleared, and a
    // repaint is scheduled; otherwise a repaint is scheduled only when one
    // asked for a redraw. Every redraw flag ends cleared. Does nothing before
    // glReady.
    void refreshViews();
    // Updates the display manager, schedules a repaint and clears every
    // redraw flag; does nothing before glReady.
    void redrawViews();

    // The command bound to a mouse button and modifiers; -1 none.
    int mouseBindingCommand(int button, int modifiers) const;
    // The option presets folder: the user data folder + "Preferences/" +
    // "Presets/"; "" without a main window.
    String presetsFolderPath();

    // The text of a bookmark in the preference file: Z85 of its length,
    // bytes and padding, with "|" and "_" for "<" and ">".
    static String bookmarkText(const Array<unsigned char>& bytes);
    // The bytes of such a text. A text without a valid length prefix is
    // read as plain Z85; one that is not a whole number of 5-character
    // groups gives no bytes.
    static Array<unsigned char> bookmarkBytes(const String& text);

    // ---- Option table: the option groups and their lookups ------------------
    // (bodies in SceneApplicationManagerOptions.cpp)

    // The main window's placement, bound by "Window Options": the preference
    // file sets them before startUp and saves them after shutDown.
    // A first start without a preference file begins at (0, 22), 1280 x 800,
    // which startUp fits to the desktop.
    int32_t windowX = 0;
    int32_t windowY = 22;
    int32_t windowWidth = 1280;
    int32_t windowHeight = 800;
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
    // scene/options/PreferenceFile.h); an empty filter admits every group. Entering
    // the Keyboard Settings group empties the shortcut list; afterwards mouse
    // entries that name no bindable command are cleared and the views
    // redrawn. False when the file cannot be opened: nothing changes then.
    bool readPreferenceFile(const String& path, const Array<PrefGroup*>& filter);
    // The Load button of an option window: asks for a file ("Load " and the
    // command name of comID) and reads only that group from it, reporting a
    // file it cannot read; false when no file was chosen.
    bool loadPrefGroupFile(int32_t comID);
    // The dialog of loadPrefGroupFile alone: the chosen path, "" when none.
    String askPrefGroupFile(int32_t comID);
    // The Save button: asks for a file name ("Save " and the command name)
    // and writes only that group; a failed write is shown with the system's
    // reason. True when written.
    bool savePrefGroupFile(int32_t comID);
    // Writes groups to path, showing a failure with the system's reason.
    bool writePreferenceFileReporting(const Array<PrefGroup*>& groups, const String& path);
    // Reads filter's groups from path when it holds a preference file;
    // otherwise names the file in a message box (OK only) and changes
    // nothing. True when read.
    bool readPreferenceFileReporting(const String& path, const Array<PrefGroup*>& filter);
    // Names path in a message box (OK only) as a file that could not be read.
    void reportUnreadablePreferenceFile(const String& path);

    // Gives comID the shortcut key + modifiers (key -1 removes), asking
    // through the message box where taking or removing a key needs it.
    void assignShortcut(int32_t comID, int32_t key, int32_t modifiers);
    // Replaces the shortcuts by those of a file; an empty path, a file that
    // cannot be opened or one without a "preffile" element changes nothing.
    // True when a preference file was read.
    bool loadKeyboardSettings(const String& path);
    // The keyboard editor's Save: the shortcuts into their group, the group
    // alone to path; a failed write is shown. True when written.
    bool saveKeyboardSettings(const String& path);
    // Sets the mouse entries a file names; the others keep their commands.
    // An empty path or a file that is no preference file changes nothing.
    // True when a preference file was read.
    bool loadMouseSettings(const String& path);
    // Replaces the floating-button settings by those of a file and rebuilds
    // the button pages. A path without a file, or a file that is no
    // preference file, changes nothing. True when a preference file was read.
    bool loadButtonSettings(const String& path);

    // Once the menus stand: unless "Other Options" holds "2.4 Interface
    // Updated", asks whether to take the new default interface. Yes loads
    // "Button Settings/Default.zrp" of the user data folder; Yes or No then
    // adds that item (true), so the question is not asked again; Cancel
    // leaves it for the next start.
    void offerNewInterface();

    // ---- Scene files: saving, opening, autosave ------------------------------
    // (bodies in SceneSaving.cpp, SceneOpening.cpp and Autosave.cpp)

    // The calendar clock in whole seconds; null reads the system's.
    int64_t (*calendarClock)() = nullptr;

    // Writes the scene (or the selected shapes) to path, asking with the
    // "Save Scene" dialog (from currentPath and defaultName), or with
    // asExport the "Export Scene" dialog, when path is empty. After a
    // successful write: with makeCurrent the scene counts as saved and path
    // becomes the current file; with addToRecent path heads the recent
    // files. False when the dialog was cancelled (nothing shown) or the write
    // failed: then the file on disk, the current file, the change count, the
    // title and the recent files stay as they were and the status popup
    // names the path and the reason.
    bool saveScene(const String& path, bool addToRecent, bool makeCurrent, bool selectedOnly, bool asExport,
                   const String& defaultName);
    // Saves to the current file without a dialog or status text; an untitled
    // scene, or a failed write (shown first), goes through the "Save Scene"
    // dialog instead. True when the scene was written.
    bool saveCurrentScene();
    // The save dialog. Without startPath it starts at the path last chosen
    // in a dialog of that title; a defaultName replaces the file name. The
    // chosen path is remembered under the title. Empty when cancelled.
    String askSaveFileName(const String& title, const Array<String>& types, const String& startPath,
                           const String& defaultName);
    // The open dialog: without startPath it starts in the folder of the path
    // last chosen under that title, and remembers the chosen one.
    String askOpenFileName(const String& title, const Array<String>& types, const String& startPath);
    // currentPath := path, then the title.
    void setCurrentFile(const String& path);
    // The window title from the scene file, with "*" while unsaved.
    void updateWindowTitle();
    // Puts path at the front of the recent files. A path already listed
    // moves there with its old bookmark (every copy of it goes); a new one
    // gets a bookmark, and is not entered when none can be made.
    void addRecentFile(const String& path);
    // Takes every entry of path out of the recent files, with its bookmark.
    void removeRecentFile(const String& path);
    // Access to a recent file through its bookmark for one read or write:
    // accessPath is where the file is now (path itself when it is no recent
    // file or its bookmark does not resolve). The handle goes to
    // endFileAccess; it is empty when no access was begun.
    String beginFileAccess(const String& path, String& accessPath);
    void endFileAccess(const String& handle);

    // Replaces the scene by the file's contents, asking about unsaved
    // changes first and for a file when path is empty. The file is read
    // beside the scene; only a whole read replaces it: then path is the
    // current file, the scene counts as saved, everything visible is framed
    // and nothing selected, and with addToRecent path heads the recent
    // files. False, with the scene, title and change count untouched, when
    // the user cancels or the read fails (the reason is shown).
    bool openScene(const String& path, bool addToRecent);
    // With unsaved changes, asks "Save current file?": Yes saves (false when
    // that save did not happen), No drops the changes, Cancel returns false.
    bool askSaveChanges();
    // Opens the newest autosave, when there is one, as an untitled scene.
    bool revertToAutosaved();
    // Reads the file (asked for when path is empty) and adds its shapes to
    // the scene in one undo step; the current file and the recent files
    // stay. False, with nothing changed and the reason shown, when the read
    // fails.
    bool loadIntoScene(const String& path);

    // Autosave: once more than "Minutes To Autosave" (General Settings) have
    // passed since the last one, the scene is written to the staging file
    // "Autosaves/saving.zrb"; only then do save0 to save8 move up one
    // number (save9 goes) and the new file becomes save0. A failure keeps
    // every autosave and shows "Autosave failed: " with the reason. The
    // current file, title, change count and recent files stay. 0 minutes
    // switches it off.
    void commandExecuted(int comID, int phase) override;

private:
    int64_t calendarSeconds() const;
    void showStatus(const String& text);
    // Empties the status bar and pops up "Could not <what> <path>: <reason>".
    void reportFileFailure(const char* what, const String& path, const String& reason);
    // The path last chosen in a file dialog of that title; empty when none.
    String rememberedPath(const String& title) const;
    // A chosen path replaces every record of the title; without one, a
    // record holding firstRecord is added. An empty choice changes nothing.
    void rememberPath(const String& title, const String& chosen, const String& firstRecord);
    // The open dialog over the readable scene formats; empty when cancelled.
    String askSceneFile(const char* title);
    // Brings the UV proxies in step and writes through the path's bookmark.
    bool writeSceneFile(const String& path, bool selectedOnly, String& reason);
};

// Calls writeSettings on every manager of the scene, in list order.
void writeAllManagerSettings(Scene* scene);
