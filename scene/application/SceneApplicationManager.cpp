// The application manager's persisted state and the refresh cycle.
#include "scene/application/SceneApplicationManager.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include "core/LengthUnit.h"
#include "core/PrefItem.h"
#include "core/ProcessGlobals.h"
#include "core/RegularFile.h"
#include "core/Z85.h"
#include "mesh/Material.h"
#include "scene/commands/ComID.h"
#include "scene/options/OptionVariables.h"
#include "scene/options/PrefGroup.h"
#include "scene/Scene.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/Tool.h"
#include "scene/ZarnWindow.h"

// Gates refreshViews and redrawViews: while it is false both return before touching a manager, so
// requests for an update or redraw stay pending.
bool glReady = false;

namespace {

// Groups of the settings.

// The menu bar's height kept clear above the main window.
constexpr int32_t menuBarOffset = 22;
// startUp applies this after fitting the window to the desktop, so it wins over the fit.
constexpr int32_t minimumWindowSize = 100;
// Recent-file pairs written and read.
constexpr int32_t maxRecentFiles = 5;
// Largest window-data file read at start-up.
constexpr uint64_t windowDataLimit = uint64_t(16) << 20;

// The default material's colours and the items that hold them.
const char* const defaultColourNames[4] = {"Default Diffuse", "Default Ambient", "Default Specular",
                                           "Default Emissive"};

// The order must match defaultColourNames, as both are indexed by the same i, from 0 to 3 and
// unchecked. The table is built on each call and so follows defaultMaterial if that pointer
// changes.
float* defaultColour(int i)
{
    float* const colours[4] = {defaultMaterial->diffuse, defaultMaterial->ambient, defaultMaterial->specular,
                               defaultMaterial->emission};
    return colours[i];
}

// Gives "WindowDocked 1" for the word and 1. The settings readers compare only the first word, so
// the number merely tells the items apart.
String numbered(const char* word, int32_t n)
{
    char text[64];
    std::snprintf(text, sizeof text, "%s %i", word, n);
    return String(text);
}

// An item's value as a flag: not 0, whatever number kind it holds.
bool itemFlag(const PrefItem& item)
{
    switch (item.heldType()) {
    case PrefType::Bool: return item.boolValue();
    case PrefType::Float: return item.floatValue() != 0.0f;
    default: return item.intValue() != 0;
    }
}

// The first token of an item's name: the word the settings readers go by.
String nameWord(const PrefItem& item) { return item.name.firstToken(); }

bool isWord(const String& word, const char* expected) { return word == String(expected); }

// The lists must hold no null pointers; registerWindows sees to that when it fills them.
void refreshOpenWindows(const Array<ZarnWindow*>& windows)
{
    for (int32_t i = 0; i < windows.count; ++i)
        if (windows[i]->isOpen())
            windows[i]->refresh();
}

// The width or height as a size: its magnitude, the most negative value
// taken as the largest.
int32_t magnitude(int32_t v)
{
    if (v >= 0)
        return v;
    // INT32_MIN has no positive counterpart in 32 bits, so negating it would overflow; -800 simply
    // gives 800.
    return v == INT32_MIN ? INT32_MAX : -v;
}

// True when an active tool fills the view's pick buffer itself.
bool toolOwnsPickBuffer(Scene& scene)
{
    if (!scene.toolManager)
        return false;
    const Array<Tool*>& tools = scene.toolManager->activeTools;
    for (int32_t i = 0; i < tools.count; ++i)
        if (tools[i]->ownsViewPickBuffer())
            return true;
    return false;
}

// Works on the redraw flags alone; a manager's request for an update survives it.
void clearRedrawFlags(const Array<SceneManager*>& managers)
{
    for (int32_t i = 0; i < managers.count; ++i)
        managers[i]->clearRedraw();
}

} // namespace

// The order of the table becomes the order of allWindows, and through it the order in which
// writeSettings records the open windows. An index out of range answers null, just like an empty
// slot, so callers need one test for both.
ZarnWindow* EditorWindowSet::slot(int i) const
{
    ZarnWindow* const slots[slotCount] = {toolProperties,  createProperties, brushEditor,   materialEditor,
                                          sceneEditor,     numericalEditor,  sceneInfo,     keyboardSettings,
                                          buttonSettings,  mouseSettings,    colorSettings, displaySettings,
                                          generalSettings, objectProperties, contextHelp,   tutorials};
    return i >= 0 && i < slotCount ? slots[i] : nullptr;
}

// The autosave time starts at construction, so that the first autosave waits a full interval
// instead of following the first command.
SceneApplicationManager::SceneApplicationManager(Scene* scene, ZarnApplicationWindow* mainWindow,
                                                 const String& programPath)
    : appWindow(mainWindow), sceneRecord(scene), lastAutosaveTime(int64_t(std::time(nullptr))), currentPath(""),
      executableFolder(programPath.folderPath())
{
}

// ---- start-up and shut-down -------------------------------------------------

void SceneApplicationManager::startUp()
{
    // The sizes may come in negative, while the sums below count on an extent of 0 or more.
    windowWidth = magnitude(windowWidth);
    windowHeight = magnitude(windowHeight);

    if (appWindow) {
        int desktopWidth = 0;
        int desktopHeight = 0;
        appWindow->getDesktopSize(desktopWidth, desktopHeight);
        // fit the rectangle to the desktop, in 64 bits so that no stored
        // value can overflow the sums
        const int64_t w = desktopWidth;
        const int64_t h = desktopHeight;
        // Only a rectangle wholly off the desktop loses its place: on a desktop 1920 wide, windowX
        // 2500 moves the window to 0, 22. One that is partly visible keeps its position, apart
        // from the menu bar's height.
        if (windowX >= w || windowY >= h || int64_t(windowX) + windowWidth <= 0 ||
            int64_t(windowY) + windowHeight <= 0) {
            windowX = 0;
            windowY = menuBarOffset;
        } else if (windowY < menuBarOffset) {
            windowY = menuBarOffset;
        }
        // Cuts what hangs over the right edge: windowX 1500 and width 800 on a desktop 1920 wide
        // leave 420.
        if (int64_t(windowX) + windowWidth > w)
            windowWidth = int32_t(w - windowX);
        // The bottom cut also takes off the menu bar's height: windowY 500 and height 900 on a
        // desktop 1080 high give 1080 - 500 - 22 = 558.
        if (int64_t(windowY) + windowHeight > h)
            windowHeight = int32_t(h - windowY - menuBarOffset);
        // With windowX 1900 on a desktop 1920 wide the cut leaves 20, which is raised to 100; the
        // window then reaches past the edge but can still be grabbed.
        if (windowWidth < minimumWindowSize)
            windowWidth = minimumWindowSize;
        if (windowHeight < minimumWindowSize)
            windowHeight = minimumWindowSize;
        // the stored maximised state is not applied
        appWindow->setWindowGeometry(windowX, windowY, windowWidth, windowHeight, false);
    }

    // Opens and docks the recorded windows, so it comes before the dock layout, which is restored
    // over them below.
    readSettings();

    if (!appWindow)
        return;
    // the dock layout, when the last close left one
    // a regular file of a window's modest state; anything else is passed over
    const String path = appWindow->userDataFolder() + "Preferences/" + windowDataFileName;
    // The limit of 16777216 bytes also keeps the size within int for the call below. A missing,
    // refused or empty file leaves the layout as readSettings made it.
    std::vector<unsigned char> bytes;
    if (readRegularFile(path, windowDataLimit, bytes) == FileRefusal::None && !bytes.empty())
        appWindow->restoreWindowState(bytes.data(), int(bytes.size()));
}

void SceneApplicationManager::shutDown()
{
    // Comes first, while the editor windows are still open, because writeSettings records only
    // windows whose isOpen is true.
    writeSettings();
    if (appWindow) {
        const bool maximized = appWindow->isMaximized();
        // The rectangle is taken only in the normal state, so a maximised or minimised window
        // leaves the last normal size and place for the next start.
        if (!maximized && !appWindow->isMinimized()) {
            int width = 0, height = 0, x = 0, y = 0;
            appWindow->getWindowSize(width, height);
            appWindow->getWindowPosition(x, y);
            windowWidth = width;
            windowHeight = height;
            windowX = x;
            windowY = y;
        }
        windowMaximized = maximized;
    }
    needsRedrawFlag = true;
}

// ---- settings -----------------------------------------------------------------

void SceneApplicationManager::writeSettings()
{
    writeKeyboardShortcuts();
    if (appWindow)
        appWindow->saveButtonPages(prefGroup(ComID::ButtonSettings));

    // open windows: title, docked, then one item per section; the counter
    // runs on across windows, so only the item order ties them together
    PrefGroup* states = prefGroup(ComID::WindowStates);
    // Each group of lists is emptied and rebuilt, so that a window closed since the last write
    // leaves no item behind and repeated writes do not pile up.
    states->deleteItems();
    int32_t n = 0;
    for (int32_t i = 0; i < allWindows.count; ++i) {
        ZarnWindow* window = allWindows[i];
        if (!window->isOpen())
            continue;
        states->addItem(new PrefItem(window->title(), numbered("WindowIsOpen", n), PrefType::Text));
        states->addItem(new PrefItem(window->isDocked(), numbered("WindowDocked", n + 1)));
        Array<bool> sections;
        window->getVisiblePortion(sections);
        for (int32_t j = 0; j < sections.count; ++j)
            states->addItem(new PrefItem(sections[j], numbered("VisiblePortion", n + 2 + j)));
        // A window with three sections uses the numbers 0 to 4, so the next window's title is
        // numbered 5.
        n += 2 + sections.count;
    }

    PrefGroup* recent = prefGroup(ComID::FirstRecentFile);
    recent->deleteItems();
    // Every file is followed by a bookmark item, even when recentBookmarks is shorter and the
    // bytes are empty. readSettings takes the items two at a time, and a gap would shift all later
    // pairs.
    for (int32_t i = 0; i < recentFiles.count && i < maxRecentFiles; ++i) {
        recent->addItem(new PrefItem(recentFiles[i], numbered("RecentFile", i), PrefType::Text));
        const Array<unsigned char> none;
        const Array<unsigned char>& bytes = i < recentBookmarks.count ? recentBookmarks[i] : none;
        recent->addItem(new PrefItem(bookmarkText(bytes), numbered("RecentBookmark", i), PrefType::Text));
    }

    PrefGroup* folders = prefGroup(ComID::DirectoryFolders);
    folders->deleteItems();
    // The title must come before its folder, because readSettings gives a folder to the last title
    // it has read.
    for (int32_t i = 0; i < directoryMemory.count; ++i) {
        folders->addItem(new PrefItem(directoryMemory[i].title, numbered("DirectoryTitle", i), PrefType::Text));
        folders->addItem(new PrefItem(directoryMemory[i].folder, numbered("DirectoryFile", i), PrefType::Text));
    }

    writeDefaultMaterial();

    PrefGroup* general = prefGroup(ComID::GeneralSettings);
    // A kind other than 1 or 2 is stored as 0, so the value written is one that readUnits accepts.
    // Neither item is created when the group lacks it.
    if (PrefItem* units = general->findItem("Units"))
        units->setIntValue(lengthUnit->kind == 2 ? 2 : lengthUnit->kind == 1 ? 1 : 0);
    // The scale is a double in memory but stored as a float, so digits beyond float precision do
    // not survive a restart.
    if (PrefItem* scale = general->findItem("Unit Scale"))
        scale->setFloatValue(float(lengthUnit->scale));
}

void SceneApplicationManager::applyColorSettings()
{
    if (appWindow) {
        // The order is the one ZarnApplicationWindow::applyColorSettings expects; exchanging two
        // entries would exchange their colours with no error. Only the first three components of
        // each are passed on.
        const float* const live[8] = {colorSettings.window,          colorSettings.windowLight,
                                      colorSettings.windowDark,      colorSettings.windowText,
                                      colorSettings.windowHighlight, colorSettings.windowTitleBar,
                                      colorSettings.windowTitleText, colorSettings.viewportSelected};
        float colours[8][3];
        for (int i = 0; i < 8; ++i)
            for (int c = 0; c < 3; ++c)
                colours[i][c] = live[i][c];
        appWindow->applyColorSettings(colours);
    }
    // The default material's colours lie in the same settings group as the interface colours, so
    // they are read again with them.
    readDefaultMaterial();
    needsRedrawFlag = true;
    refreshOpenWindows(allWindows);
}

void SceneApplicationManager::readSettings()
{
    applyColorSettings();
    readKeyboardShortcuts();
    if (appWindow)
        appWindow->loadButtonPages(prefGroup(ComID::ButtonSettings), String(""));

    // open windows by title; the docked flag and the section states that
    // follow a title belong to the windows of that title
    const PrefGroup* states = prefGroup(ComID::WindowStates);
    ZarnWindow* current = nullptr;
    Array<bool> pending;
    // Hands the flags gathered so far to the current window and empties the list.
    // setVisiblePortion takes all sections at once, so the flags wait in pending until the next
    // title or the end of the items; without a current window they are dropped.
    auto passSections = [&]() {
        if (current && pending.count > 0)
            current->setVisiblePortion(pending);
        pending.clear();
    };
    for (int32_t i = 0; i < states->items.count; ++i) {
        const PrefItem& item = *states->items[i];
        const String word = nameWord(item);
        if (isWord(word, "WindowIsOpen")) {
            // Must run before current changes, since the pending flags belong to the window of the
            // title before this one.
            passSections();
            // a title that names no window opens nothing, and the states
            // after it are dropped rather than given to the window before
            current = nullptr;
            // The pointer is null for an item without text; the loop then never starts and current
            // stays null.
            const String* title = item.text();
            for (int32_t w = 0; title && w < allWindows.count; ++w) {
                if (allWindows[w]->title() == *title) {
                    allWindows[w]->open();
                    current = allWindows[w];
                }
            }
        } else if (isWord(word, "WindowDocked")) {
            if (current)
                current->setDocked(itemFlag(item));
        } else if (isWord(word, "VisiblePortion")) {
            pending.append(itemFlag(item));
        }
    }
    // The last window has no title after it to trigger the hand-over, so it is done here.
    passSections();

    // recent files: (file, bookmark) pairs by position, at most five looked at
    recentFiles.clear();
    recentBookmarks.clear();
    const PrefGroup* recent = prefGroup(ComID::FirstRecentFile);
    // The test of p + 1 keeps an unpaired last item from being read: with 7 items the pairs start
    // at 0, 2 and 4, and item 6 is ignored.
    for (int32_t p = 0; p < 2 * maxRecentFiles && p + 1 < recent->items.count; p += 2) {
        const PrefItem& file = *recent->items[p];
        const PrefItem& bookmark = *recent->items[p + 1];
        // A pair with the wrong names is skipped but still counts towards the five.
        if (!isWord(nameWord(file), "RecentFile") || !isWord(nameWord(bookmark), "RecentBookmark"))
            continue;
        if (!file.text())
            continue;
        // Both lists grow together, a missing bookmark becoming an empty array, so that one index
        // serves a file and its bookmark.
        recentFiles.append(*file.text());
        recentBookmarks.append(bookmark.text() ? bookmarkBytes(*bookmark.text()) : Array<unsigned char>());
    }

    // dialog folders: each title starts a record, the folder after it fills it
    directoryMemory.clear();
    // An index rather than a pointer, since append may move the records. It is -1 until the first
    // title, so a folder that comes before any title is dropped.
    int32_t record = -1;
    const PrefGroup* folders = prefGroup(ComID::DirectoryFolders);
    for (int32_t i = 0; i < folders->items.count; ++i) {
        const PrefItem& item = *folders->items[i];
        // Only text items pass, which is what allows text() to be dereferenced unchecked below.
        if (item.heldType() != PrefType::Text)
            continue;
        const String word = nameWord(item);
        if (isWord(word, "DirectoryTitle")) {
            DirectoryMemory added;
            added.title = *item.text();
            added.folder = String("");
            directoryMemory.append(added);
            record = directoryMemory.count - 1;
        } else if (isWord(word, "DirectoryFile") && record >= 0) {
            directoryMemory[record].folder = *item.text();
        }
    }

    readDefaultMaterial();
    readUnits();
}

// Copies the matching items into the shared default material. A field whose item is missing or of
// another kind keeps its present value.
void SceneApplicationManager::readDefaultMaterial()
{
    const PrefGroup* colours = prefGroup(ComID::ColorSettings);
    for (int32_t i = 0; i < colours->items.count; ++i) {
        PrefItem& item = *colours->items[i];
        for (int c = 0; c < 4; ++c) {
            const float* rgb = item.colour();
            if (rgb && item.name == String(defaultColourNames[c])) {
                float* target = defaultColour(c);
                target[0] = rgb[0];
                target[1] = rgb[1];
                target[2] = rgb[2];
                // Only three components are taken from the item, so the alpha is set to opaque
                // each time.
                target[3] = 1.0f;
            }
        }
        if (item.name == String("Default Shininess") && item.heldType() == PrefType::Float)
            defaultMaterial->shininess = item.floatValue();
        else if (item.name == String("Default Texture Map") && item.text())
            defaultMaterial->setTexture(*item.text());
    }
    defaultMaterial->name = "Default";
}

// The counterpart of readDefaultMaterial. It fills items that already exist and creates none, so a
// value without an item is not stored. Alpha is left out, as the reader sets it itself.
void SceneApplicationManager::writeDefaultMaterial()
{
    PrefGroup* colours = prefGroup(ComID::ColorSettings);
    for (int c = 0; c < 4; ++c) {
        PrefItem* item = colours->findItem(defaultColourNames[c]);
        float* rgb = item ? item->colour() : nullptr;
        if (!rgb)
            continue;
        const float* source = defaultColour(c);
        rgb[0] = source[0];
        rgb[1] = source[1];
        rgb[2] = source[2];
    }
    if (PrefItem* shininess = colours->findItem("Default Shininess"))
        shininess->setFloatValue(defaultMaterial->shininess);
    PrefItem* texture = colours->findItem("Default Texture Map");
    // text() points at the item's own string, so this assignment changes the stored setting in
    // place.
    if (texture && texture->text())
        *texture->text() = defaultMaterial->texturePath;
}

void SceneApplicationManager::readUnits()
{
    PrefGroup* general = prefGroup(ComID::GeneralSettings);
    if (const PrefItem* units = general->findItem("Units")) {
        // A stored kind outside 0 to 2, such as 7, leaves the unit in use unchanged, whereas a
        // missing item resets it to 0.
        const int32_t kind = units->intValue();
        if (kind >= 0 && kind <= 2)
            lengthUnit->kind = kind;
    } else {
        lengthUnit->kind = 0;
    }
    const PrefItem* scale = general->findItem("Unit Scale");
    lengthUnit->scale = scale ? double(scale->floatValue()) : 0.0;
    refreshOpenWindows(allWindows);
}

// Shortcuts are read and written by the input bindings' own reader and
// writer, which take the "Keyboard Settings" group; until they are joined
// here the group is left as the preference file gave it.

String SceneApplicationManager::bookmarkText(const Array<unsigned char>& bytes)
{
    // Z85 turns the bytes into printable characters, which lets a text item hold them;
    // bookmarkBytes turns them back.
    return z85Encode(bytes.data, uint32_t(bytes.count));
}

// When the text states its length, that many bytes are kept and any padding after them is dropped;
// otherwise everything decoded is kept.
Array<unsigned char> SceneApplicationManager::bookmarkBytes(const String& text)
{
    uint32_t length = 0;
    const bool prefixed = z85ReadLength(text, &length);
    // Five characters stand for four bytes. Dividing first drops an incomplete group: 12
    // characters allow for 8 bytes, and fewer than 5 allow for none, which ends in an empty
    // result.
    const int32_t decoded = text.length() / 5 * 4;
    Array<unsigned char> bytes;
    if (decoded <= 0)
        return bytes;
    std::vector<unsigned char> buffer(static_cast<size_t>(decoded));
    const int32_t n = z85Decode(text, buffer.data(), decoded, true);
    const int32_t kept = prefixed ? int32_t(length) : n;
    // Bounded by n as well, so that a stated length of 100 with 8 bytes decoded yields 8.
    for (int32_t i = 0; i < kept && i < n; ++i)
        bytes.append(buffer[size_t(i)]);
    return bytes;
}

// ---- windows and the refresh cycle ---------------------------------------------

void SceneApplicationManager::registerWindows(EditorWindowSet* set)
{
    if (!set)
        return;
    // The set is kept by pointer and must outlive its use here. The lists below are appended to,
    // not rebuilt, so a second call with the same set would list each window twice.
    editorWindows = set;
    for (int i = 0; i < EditorWindowSet::slotCount; ++i)
        if (ZarnWindow* window = set->slot(i))
            allWindows.append(window);
    auto add = [](Array<ZarnWindow*>& list, ZarnWindow* window) {
        if (window)
            list.append(window);
    };
    add(numericWindows, set->numericalEditor);
    add(infoWindows, set->sceneInfo);
    add(infoWindows, set->objectProperties);
    // The scene editor is in both the info and the shape list, so either dirty flag is enough to
    // refresh it.
    add(infoWindows, set->sceneEditor);
    add(shapeWindows, set->sceneEditor);
    add(shapeWindows, set->materialEditor);
}

// Refreshes the open windows of each list whose dirty flag is set. With the shape and info flags
// both set, an open scene editor is refreshed twice.
void SceneApplicationManager::draw3D()
{
    if (numericWindowsDirty)
        refreshOpenWindows(numericWindows);
    if (shapeWindowsDirty)
        refreshOpenWindows(shapeWindows);
    if (infoWindowsDirty)
        refreshOpenWindows(infoWindows);
    // a closed window's missed refresh is not kept
    numericWindowsDirty = false;
    shapeWindowsDirty = false;
    infoWindowsDirty = false;
}

// Runs one cycle: if any manager needs an update, all are updated and a repaint follows; if none
// does, a single request for a redraw is enough for a repaint without updates. With no request at
// all the view is left alone.
void SceneApplicationManager::refreshViews()
{
    if (!glReady || !sceneRecord)
        return;
    // Taken by value, so that the loops keep a steady list even if an update changes the scene's
    // own.
    const Array<SceneManager*> managers = sceneRecord->managers;
    if (managers.count == 0)
        return;

    bool repaint = false;
    for (int32_t i = 0; i < managers.count && !repaint; ++i)
        repaint = managers[i]->needsUpdate();
    if (repaint) {
        // the update pass: every manager, not only those that asked
        for (int32_t i = 0; i < managers.count; ++i) {
            SceneManager* manager = managers[i];
            // The display manager sits out while a tool fills the pick buffer, since its update
            // would replace the tool's contents.
            const bool skip = manager == sceneRecord->displayManager && toolOwnsPickBuffer(*sceneRecord);
            if (!skip)
                manager->update();
            // Cleared for the skipped manager too; its request would otherwise start a full update
            // pass in every later cycle.
            manager->clearUpdate();
        }
    } else {
        for (int32_t i = 0; i < managers.count && !repaint; ++i)
            repaint = managers[i]->needsRedraw();
    }

    if (repaint && glReady) {
        if (appWindow)
            appWindow->updateView();
        // The list is read again because the updates may have changed it. Clearing this one and
        // the earlier copy covers managers added as well as those taken out. updateView only
        // schedules the repaint, so the flags fall before the drawing happens.
        const Array<SceneManager*> fresh = sceneRecord->managers;
        clearRedrawFlags(fresh);
    }
    clearRedrawFlags(managers);
}

// Repaints without asking whether anyone needs it. Only the display manager is updated, and only
// redraw flags are cleared, so a manager's pending update is still found by the next refreshViews.
void SceneApplicationManager::redrawViews()
{
    if (!glReady || !sceneRecord)
        return;
    if (sceneRecord->displayManager)
        sceneRecord->displayManager->update();
    if (appWindow)
        appWindow->updateView();
    const Array<SceneManager*> managers = sceneRecord->managers;
    clearRedrawFlags(managers);
}

// inputBindings must be set before this is called, as it is used without a test.
int SceneApplicationManager::mouseBindingCommand(int button, int modifiers) const
{
    return inputBindings->mouseBindingCommand(button, modifiers);
}

// The user data folder already ends in "/", so the parts are joined directly: "/data/" gives
// "/data/Preferences/Presets/". That folder is known only through the main window, so without one
// there is no path to give.
String SceneApplicationManager::presetsFolderPath()
{
    if (!appWindow)
        return String("");
    return appWindow->userDataFolder() + "Preferences/" + "Presets/";
}
