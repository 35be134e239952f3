#pragma once

#include <functional>

#include <QMainWindow>

#include "core/Array.h"
#include "core/String.h"

class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QMouseEvent;
class QResizeEvent;
class QAction;
class QTZ_CustomFilesMenu;
class QTZ_CustomMenu;
class QTZ_CustomMenuBar;
class QTZ_FloatingButton;
class QTZ_GLWidget;
class QTZ_HelpWindow;
class QTZ_StatusPopup;
class QTZ_ZarnApplicationWindow;
class Scene;
class SceneApplicationManager;
class ZarnDialog;
struct ButtonPage;
struct EditorWindowSet;

// The main window. Built from the command line it makes the whole program
// (the start-up order is in the constructor); built on a Scene it is the
// bare window that widget tests and option dialogs need. It holds the
// status popup and the 3D view, makes the option dialogs, takes dropped
// scene files and runs the closing sequence.
class QTZ_ApplicationWindow : public QMainWindow
{
    Q_OBJECT
public:
    Scene* scene;
    QTZ_StatusPopup* statusPopup;
    QTZ_ZarnApplicationWindow* zarnWindow = nullptr; // owned; null on the bare window
    QTZ_GLWidget* glView = nullptr;                  // the central widget; null on the bare window
    EditorWindowSet* windows = nullptr;              // owned with the adapters of its slots
    QTZ_HelpWindow* contextHelpWindow = nullptr;

    // The floating buttons over the 3D view, page by page (owned).
    Array<ButtonPage*> buttonPages;
    ButtonPage* currentButtonPage = nullptr;
    int32_t currentButtonPageIndex = -1;

    // The menus: every one in creation order, the menu bar's File menu, the
    // custom primitives menu, the context menus by id (100135 + i) and the
    // list the context-menu heads were added to.
    Array<QTZ_CustomMenu*> allMenus;
    QTZ_CustomMenu* fileMenu = nullptr;
    QTZ_CustomFilesMenu* primitivesMenu = nullptr;
    QTZ_CustomMenu* contextMenus[9] = {};
    Array<QTZ_CustomMenu*> contextMenuList;
    QTZ_CustomMenuBar* menuBar = nullptr;
    // Stand-ins for how a file is opened (a dropped file, the command line)
    // and how the scene is saved when closing asks for it, for tests; both
    // answer whether it happened. Unset, the application manager opens
    // (replacing the scene, adding the file to the recent files) and saves.
    static std::function<bool(QTZ_ApplicationWindow* window, const String& path)> sceneOpener;
    static std::function<bool(QTZ_ApplicationWindow* window)> sceneSaver;
    bool openSceneFile(const String& path);
    bool saveSceneFile();

    // The bare window on scene: the hidden status popup, nothing else.
    explicit QTZ_ApplicationWindow(Scene* scene = nullptr);
    // The program: argv[0] is the program file (its folder holds
    // "Resources"), argv[1] a file to open when argc is 2. The per-user data
    // folder must be known (userDataFolderPath not empty).
    QTZ_ApplicationWindow(int argc, char** argv);
    // Removes the user data folder's "Temp/"; the program's window also
    // frees the Scene, the adapters and the status reporter.
    ~QTZ_ApplicationWindow() override;

    // A new option dialog titled with the command name of comID, bound to
    // the option group of comID (made empty when missing); with file
    // buttons it gets "Load" and "Save". The caller keeps the adapter.
    ZarnDialog* createPrefDialog(int comID, bool withFileButtons);

    // The modal message titled "Zarn": okOnly one "OK" button, answer 1;
    // otherwise "Yes" 1, "No" 0, "Cancel" or closed 2.
    int messageBox(const String& text, bool okOnly);
    // The text in the status popup for five seconds; nothing without a popup.
    void showStatusPopup(const String& text);
    // Palette, style sheet and shared colours from the eight interface
    // colours; the recoloured images go into the user data folder's "Temp/".
    void applyColorSettings(const float colours[8][3]);

    // The path of the first URL of a drag when it names a file Zarn reads
    // (extension compared without case); empty otherwise.
    static String droppedScenePath(const QMimeData* data);

    // The menu tree, the menu bar and the context menus (QTZ_MenuTree.cpp).
    void createMenus();
    void connectMenu(QTZ_CustomMenu* menu);
    // The context menu for the current space and selection mode at the pointer.
    void showContextMenu();

    // The floating button pages (QTZ_ButtonPages.cpp): placement and
    // visibility, the current page, and the Button Settings group.
    void layoutFloatingButtons();
    void setButtonPage(int index);
    void stepButtonPage(int direction);
    // Deletes every page; a null group keeps them. Then binds the buttons
    // to the states they show and steps to a page.
    void loadButtonPages(class PrefGroup* group, const String& folder);
    void saveButtonPages(class PrefGroup* group);
    // The user data folder's "Preferences/Presets/Button Settings/".
    String buttonImageFolder();

signals:
    // A mouse release over the main window; nothing listens yet.
    void refreshDialogs();

public slots:
    void menuTriggered(QAction* action);
    void menuHovered(QAction* action);
    void menuClosed();
    void menuAboutToShow(QTZ_CustomMenu* which);
    void assignShortcut(QTZ_CustomMenu* menuFrom, int comID, int key, int mod);
    void floatingButtonClicked();
    void floatingButtonReleasedAfterDrag();

protected:
    // The popup keeps its place above the bottom while it shows.
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Asks about unsaved changes (Cancel or a failed save keeps the window),
    // shuts the managers down, writes the preference file and then the
    // window layout, showing a file that cannot be written.
    void closeEvent(QCloseEvent* event) override;

private:
    // What this window made of the process-wide objects; each is freed, and
    // its global cleared while it still holds it, with the window.
    class ImageLoaderSaver* madeImageLoaderSaver = nullptr;
    class StatusReporter* madeStatusReporter = nullptr;
    struct TextureFont* madeViewFont = nullptr;

    void removeTemporaryFolder();
    void deleteButtonPages();
    void bindButtonStates();
    void createEditorWindows();
    void loadViewFont(const String& path);
    bool writeWindowData(const String& path);
};

// The label of a recent file in the File menu: paths of up to 29 characters
// whole, longer ones as first + s + "..." + s + rest, rest losing leading
// components while the two hold 31 or more characters (s "/" when the path
// has one, else "\"; with fewer than two separators the whole path).
String recentFileLabel(const String& path);
// The ModifierCode of the toolkit's modifier flags: Shift 4, Ctrl 1,
// Shift+Ctrl 5, Alt 2, Shift+Alt 6, Ctrl+Alt 3, all three 7, anything else
// (none, or with Meta) 0.
int modifierCodeFromFlags(int flags);
// The toolkit modifiers a ModifierCode shows: 1 to 7 as above, any other
// code (0, Tab held 8) none.
Qt::KeyboardModifiers toolkitModifiers(int code);
// The bool the option item name of group holds or is bound to; null when
// there is no such item or it is no bool.
bool* optionBool(SceneApplicationManager* application, int32_t group, const char* name);
