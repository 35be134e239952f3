/*
 * Builds, runs and tears down the program's main window. The command-line constructor makes the
 * shared helpers, the scene, the editor windows, the settings and the menus, in an order where
 * later steps use what earlier ones made. Dropped files and a file named at start-up both go
 * through openSceneFile. Closing runs through closeEvent, which can refuse, and otherwise shuts
 * the scene down before the settings are written. The destructor takes a null zarnWindow as the
 * sign of the bare window, which does not own its scene. Two free functions at the end work out
 * menu labels and modifier codes.
 */
#include "InterfaceQt/QTZ_ApplicationWindow.h"

#include <cstdio>
#include <cstring>

#include <FTGL/ftgl.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QResizeEvent>
#include <QSaveFile>
#include <QStatusBar>
#include <QStringList>
#include <QUrl>

#include "InterfaceQt/QTZ_Bookmarks.h"
#include "InterfaceQt/QTZ_BrushWindow.h"
#include "InterfaceQt/QTZ_ButtonsWindow.h"
#include "InterfaceQt/QTZ_ColorStyle.h"
#include "InterfaceQt/QTZ_CustomMenu.h"
#include "InterfaceQt/QTZ_DynamicDialog.h"
#include "InterfaceQt/QTZ_EditorWindows.h"
#include "InterfaceQt/QTZ_FloatingButton.h"
#include "InterfaceQt/QTZ_GLWidget.h"
#include "InterfaceQt/QTZ_HelpWindow.h"
#include "InterfaceQt/QTZ_ImageLoaderSaver.h"
#include "InterfaceQt/QTZ_MaterialsWindow.h"
#include "InterfaceQt/QTZ_MessageDialog.h"
#include "InterfaceQt/QTZ_MouseWindow.h"
#include "InterfaceQt/QTZ_NumericalWindow.h"
#include "InterfaceQt/QTZ_ObjectPropertiesWindow.h"
#include "InterfaceQt/QTZ_SceneInfoWindow.h"
#include "InterfaceQt/QTZ_SceneWindow.h"
#include "InterfaceQt/QTZ_ShortcutWindow.h"
#include "InterfaceQt/QTZ_StatusPopup.h"
#include "InterfaceQt/QTZ_StatusReporter.h"
#include "InterfaceQt/QTZ_UserDataFolder.h"
#include "InterfaceQt/QTZ_Widgets.h"
#include "InterfaceQt/QTZ_Window.h"
#include "InterfaceQt/QTZ_ZarnApplicationWindow.h"
#include "core/FolderArchive.h"
#include "io/FileFormats.h"
#include "core/LengthUnit.h"
#include "core/ProcessGlobals.h"
#include "core/StatusReporter.h"
#include "core/TextureFont.h"
#include "core/UserDataInstall.h"
#include "draw/Drawing.h"
#include "draw/TessDrawing.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/display/ViewportLayout.h"
#include "scene/display/Viewport.h"
#include "scene/ZarnWindow.h"
#include "sculpt/ConformalUnwrap.h"
#include "sculpt/DisplacementTool.h"

namespace {

// The extensions of the files Zarn opens: its own scenes and the formats it
// imports.
const char* const readableExtensions[] = {"zrb", "zra", "obj", "fbx", "dae", "dxf", "3ds", "fac", "stl"};

// Expects the extension without its dot and ignores case, so "OBJ" matches "obj". An empty
// extension, as in a name ending with a dot, matches nothing.
bool isReadableExtension(const QString& extension)
{
    for (const char* known : readableExtensions)
        if (extension.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

std::function<bool(QTZ_ApplicationWindow*, const String&)> QTZ_ApplicationWindow::sceneOpener;
std::function<bool(QTZ_ApplicationWindow*)> QTZ_ApplicationWindow::sceneSaver;

// ---- the bare window ------------------------------------------------------------

QTZ_ApplicationWindow::QTZ_ApplicationWindow(Scene* owner) : QMainWindow(nullptr), scene(owner)
{
    interfaceLengthUnit = lengthUnit;
    statusPopup = new QTZ_StatusPopup(this);
}

// ---- the program's window: start-up in its order ---------------------------------

QTZ_ApplicationWindow::QTZ_ApplicationWindow(int argc, char** argv) : QMainWindow(nullptr), scene(nullptr)
{
    // the status popup; drops; no dock animation
    statusPopup = new QTZ_StatusPopup(this);
    setAcceptDrops(true);
    setAnimated(false);
    interfaceLengthUnit = lengthUnit;

    // the interface objects
    madeImageLoaderSaver = imageLoaderSaver = new QTZ_ImageLoaderSaver();
    // Made before the scene, which is constructed on it, and before the first question for the
    // user data folder.
    zarnWindow = new QTZ_ZarnApplicationWindow(this);
    zarnWindow->setTitle(String(""));
    madeStatusReporter = statusReporter = new QTZ_StatusReporter(this);
    installPlatformBookmarks();
    installSceneFormats();
    installConformalUnwrap();
    installDisplacementTool();
    installDrawing();
    statusBar();

    // the 3D view
    glView = new QTZ_GLWidget(this);
    setCentralWidget(glView);

    // the Scene record, its managers and the option table
    createSharedTessellator();
    scene = new Scene(zarnWindow);
    SceneApplicationManager* application = scene->applicationManager;
    const QFileInfo program(QString::fromLocal8Bit(argc > 0 && argv[0] ? argv[0] : ""));
    // absolutePath() drops the file name and the final slash, so the slash is put back:
    // "/opt/zarn/zarn" gives "/opt/zarn/". A relative argv[0] is resolved against the current
    // directory, so this has to run before anything changes that directory.
    application->executableFolder = String(program.absolutePath().toUtf8().constData()) + "/";
    // Must come before createEditorWindows, because the option dialogs made there ask the
    // application manager for their groups.
    application->buildOptionTable();
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(new QTZ_OpenFileEventFilter(scene, this));

    const String dataFolder = zarnWindow->userDataFolder();
    // Clears what an earlier run left behind, before the steps below can put recoloured images
    // into the same folder. The destructor clears it again.
    removeTemporaryFolder();

    setContentsMargins(1, 0, 1, 3);

    createEditorWindows();

    // the per-user data folder, filled on the first start
    installUserData(dataFolder, zarnWindow->resourcesFolder());

    loadViewFont(zarnWindow->resourcesFolder() + "/Roboto-Regular.ttf");

    // The set has to be filled by createEditorWindows first; it is handed over before the
    // preference file is read and the scene starts.
    application->registerWindows(windows);

    // the settings: no mouse binding unless the file gives one
    application->inputBindings->clearMouseCommands();
    // Reads the same file name that closeEvent writes. It comes after installUserData, which may
    // have just filled the folder on a first start.
    application->readPreferenceFile(dataFolder + "Preferences/" + preferenceFileName, Array<PrefGroup*>());
    scene->startUp();

    int width = 0;
    int height = 0;
    // Gives the display manager its first view size by hand. The layout may still be null at this
    // point, in which case only the size is stored.
    zarnWindow->getWindowSize(width, height);
    SceneDisplayManager* display = scene->displayManager;
    display->viewWidth = width;
    display->viewHeight = height;
    if (display->currentLayout)
        display->currentLayout->layout(width, height);
    display->needsUpdateFlag = true;
    application->needsRedrawFlag = true;

    zarnWindow->makeCursors();

    // closeEvent later saves the window layout into "Preferences/" through QSaveFile, which does
    // not create missing folders.
    makeDirectoryPath(dataFolder + "Preferences/");
    makeDirectoryPath(dataFolder + "Autosaves/");

    zarnWindow->applyDisplaySettings(application->prefGroup(ComID::DisplaySettings));

    createMenus();

    statusBar()->showMessage(QStringLiteral("Welcome to Zarn"));
    statusBar()->setSizeGripEnabled(false);

    // Comes after the scene has started and the menus exist, since opening a file also touches the
    // recent files. With more than one argument after the program name, none of them is opened.
    if (argc == 2 && argv[1])
        openSceneFile(String(argv[1]));

    application->offerNewInterface();
}

// Frees things in the reverse direction of their dependencies: first the windows that were given
// the scene, then the scene, then the shared helpers, and last zarnWindow, on which the scene was
// built.
QTZ_ApplicationWindow::~QTZ_ApplicationWindow()
{
    deleteButtonPages();
    // The bare window stops here: its scene belongs to whoever passed it in, and it made none of
    // the objects below.
    if (!zarnWindow)
        return;
    removeTemporaryFolder();
    if (windows) {
        // The slots hold the adapters, which the set does not free by itself here, so each one is
        // deleted before the set. An empty slot is null, and deleting null does nothing.
        for (int i = 0; i < EditorWindowSet::slotCount; ++i)
            delete windows->slot(i);
        delete windows;
        windows = nullptr;
    }
    // a field losing the focus while the window goes must not reach the scene
    for (QTZ_NumericalWindow* numerical : findChildren<QTZ_NumericalWindow*>())
        numerical->scene = nullptr;
    delete scene;
    scene = nullptr;
    if (statusReporter == madeStatusReporter)
        statusReporter = nullptr;
    delete madeStatusReporter;
    if (imageLoaderSaver == madeImageLoaderSaver)
        imageLoaderSaver = nullptr;
    delete madeImageLoaderSaver;
    // loadViewFont deletes whatever record is in slot 0 when it puts in a new one. If slot 0 no
    // longer holds this window's record, that record has been replaced, and deleting it here would
    // free it twice.
    if (overlayFonts.count > 0 && overlayFonts[0] == madeViewFont) {
        overlayFonts.removeValue(madeViewFont);
        delete madeViewFont->font;
        delete madeViewFont;
    }
    delete zarnWindow;
    zarnWindow = nullptr;
}

void QTZ_ApplicationWindow::removeTemporaryFolder()
{
    // only the data folder's own "Temp/", never a path that is not below it
    const String dataFolder = zarnWindow ? zarnWindow->userDataFolder() : String();
    // With an empty or relative data folder, "Temp" would be resolved against the current
    // directory, and the recursive delete below would hit an unrelated folder.
    if (dataFolder.isEmpty() || !QDir::isAbsolutePath(QString::fromUtf8(dataFolder.text())))
        return;
    const QString path = QString::fromUtf8(dataFolder.text()) + QStringLiteral("Temp");
    const QFileInfo info(path);
    // The link test has to come first, because isDir() follows links and would also be true for a
    // link to a folder.
    if (info.isSymLink())
        QFile::remove(path); // the link, never what it points to
    else if (info.isDir())
        QDir(path).removeRecursively();
}

void QTZ_ApplicationWindow::createEditorWindows()
{
    windows = new EditorWindowSet();
    // Returns the ZarnWindow side of a Qt window, making it only when the window has none yet, so
    // that a window does not end up with two adapters. The slots hold these adapters, not the Qt
    // widgets.
    auto adapter = [](QTZ_Window* window) -> ZarnWindow* {
        if (!window->zarnWindow)
            window->setZarnWindow(new QTZ_Window::QTZ_ZarnWindow(window));
        return window->zarnWindow;
    };
    windows->toolProperties = createPrefDialog(ComID::ToolProperties, false);
    windows->createProperties = createPrefDialog(ComID::CreateProperties, false);
    windows->brushEditor = adapter(new QTZ_BrushWindow(this, scene));
    windows->materialEditor = adapter(new QTZ_MaterialsWindow(this, scene));
    windows->sceneEditor = adapter(new QTZ_SceneWindow(this, scene));
    windows->objectProperties = adapter(new QTZ_ObjectPropertiesWindow(this, scene));
    windows->sceneInfo = adapter(new QTZ_SceneInfoWindow(this, scene));
    windows->keyboardSettings = adapter(new QTZ_ShortcutWindow(this, scene));
    windows->mouseSettings = adapter(new QTZ_MouseWindow(this, scene));
    windows->colorSettings = createPrefDialog(ComID::ColorSettings, true);
    windows->displaySettings = createPrefDialog(ComID::DisplaySettings, false);
    windows->generalSettings = createPrefDialog(ComID::GeneralSettings, false);
    windows->numericalEditor = adapter(new QTZ_NumericalWindow(this, scene));
    windows->buttonSettings = adapter(new QTZ_ButtonsWindow(this, scene));
    // Kept in its own member as well, because the slot only gives access to the adapter and not to
    // the help window itself.
    contextHelpWindow = new QTZ_HelpWindow(this, String("Context Help"), scene, false, String(""));
    windows->contextHelp = adapter(contextHelpWindow);
    windows->tutorials = adapter(new QTZ_HelpWindow(this, String("Tutorials"), scene, true,
                                                    zarnWindow->userDataFolder() + "Help/Internal/index.html"));
}

void QTZ_ApplicationWindow::loadViewFont(const String& path)
{
    // The record goes into slot 0 even when the font file cannot be read. It then carries no
    // loaded font, but the slot still holds this window's record.
    TextureFont* record = new TextureFont();
    madeViewFont = record;
    FTFont* font = new FTTextureFont(path.text());
    if (font->Error()) {
        std::printf("\nerror:could not load font from: %s", path.text());
        std::fflush(stdout);
        delete font;
    } else {
        // At 72 dots per inch a point is one pixel, so the face is 12 pixels high times the
        // display's pixel ratio, with fractions cut off: a ratio of 2 gives 24, and 1.3 gives 15.
        font->FaceSize(unsigned(int(12 * ::devicePixelRatio)), 72);
        record->font = font;
        record->lineHeight = int32_t(font->LineHeight());
    }
    // Slot 0 is the view font's place. A previous record is deleted along with its font, so
    // pointers to it must not be kept across this call.
    if (overlayFonts.count > 0) {
        delete overlayFonts[0]->font;
        delete overlayFonts[0];
        overlayFonts[0] = record;
    } else {
        overlayFonts.append(record);
    }
}

// ---- option dialogs, messages, colours ---------------------------------------------

ZarnDialog* QTZ_ApplicationWindow::createPrefDialog(int comID, bool withFileButtons)
{
    QTZ_DynamicDialog* dialog = new QTZ_DynamicDialog(this, String(commandName(comID)), scene, withFileButtons);
    QTZ_DynamicDialogZarnDialog* adapter = new QTZ_DynamicDialogZarnDialog(dialog);
    // A window without a scene still gets a usable dialog; it is just not bound to an option
    // group.
    if (scene && scene->applicationManager)
        adapter->setPrefGroup(scene->applicationManager->prefGroup(comID));
    return adapter;
}

int QTZ_ApplicationWindow::messageBox(const String& text, bool okOnly)
{
    const QStringList labels = okOnly
                                   ? QStringList{QStringLiteral("OK")}
                                   : QStringList{QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")};
    QTZ_MessageDialog dialog(this, QStringLiteral("Zarn"), QString::fromLatin1(text.text()), labels);
    dialog.adjustSize();
    // The dialog's raw result depends on which labels were shown, so messageBoxAnswer needs okOnly
    // too. A change to the labels or their order has to be matched there.
    return messageBoxAnswer(dialog.exec(), okOnly);
}

void QTZ_ApplicationWindow::showStatusPopup(const String& text)
{
    if (statusPopup)
        statusPopup->showText(text);
}

void QTZ_ApplicationWindow::applyColorSettings(const float colours[8][3])
{
    // Asks the scene's window, not zarnWindow, so that a bare window built on a scene also finds
    // the folder. Without a scene the folder is passed on empty.
    const String folder = scene && scene->window ? scene->window->userDataFolder() : String("");
    applyColourStyle(this, folder, colours);
}

// ---- events ---------------------------------------------------------------------------

void QTZ_ApplicationWindow::menuClosed() {}

void QTZ_ApplicationWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    layoutFloatingButtons();
    if (statusPopup && statusPopup->isVisible())
        statusPopup->resizeEvent(event);
}

String QTZ_ApplicationWindow::droppedScenePath(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return String();
    // FullyDecoded turns escapes back into characters, so "my%20model.obj" becomes "my model.obj",
    // the name on disk. Only the first URL counts when several files are dragged.
    const QString path = data->urls().first().path(QUrl::FullyDecoded);
    // Takes the part after the last dot, so "tower.old.OBJ" is judged by "OBJ". When the only dot
    // is in a folder name, as in "/v1.2/tower", the part is "2/tower", which is no known
    // extension.
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || !isReadableExtension(path.mid(dot + 1)))
        return String();
    return String(path.toUtf8().constData());
}

void QTZ_ApplicationWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt sends the drop only if the drag was accepted on entry, so this test decides whether
    // dropEvent can run at all.
    if (!droppedScenePath(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void QTZ_ApplicationWindow::dropEvent(QDropEvent* event)
{
    // Reports a copy whatever the source proposed; a source told that the file was moved might
    // delete it.
    event->setDropAction(Qt::CopyAction);
    const String path = droppedScenePath(event->mimeData());
    if (path.isEmpty())
        return;
    openSceneFile(path);
    event->accept();
}

bool QTZ_ApplicationWindow::openSceneFile(const String& path)
{
    if (sceneOpener)
        return sceneOpener(this, path);
    return scene && scene->applicationManager->openScene(path, true);
}

bool QTZ_ApplicationWindow::saveSceneFile()
{
    if (sceneSaver)
        return sceneSaver(this);
    return scene && scene->applicationManager->saveCurrentScene();
}

void QTZ_ApplicationWindow::mouseReleaseEvent(QMouseEvent* event)
{
    QMainWindow::mouseReleaseEvent(event);
    emit refreshDialogs();
}

bool QTZ_ApplicationWindow::writeWindowData(const String& path)
{
    // The 0 is the layout version. restoreState accepts the data only when it is given the same
    // number.
    const QByteArray state = saveState(0);
    QSaveFile file(QString::fromUtf8(path.text()));
    // QSaveFile writes to a temporary file and replaces the real one in commit(), so a failure at
    // any of the three steps leaves the previous layout file as it was.
    if (file.open(QIODevice::WriteOnly) && file.write(state) == state.size() && file.commit())
        return true;
    messageBox(String("Could not write ") + path + ": " + file.errorString().toLatin1().constData(), true);
    return false;
}

void QTZ_ApplicationWindow::closeEvent(QCloseEvent* event)
{
    std::printf("\nCLOSE EVENT");
    std::fflush(stdout);
    // The bare window has no settings to write and nothing to ask about, so it just closes.
    if (!scene || !zarnWindow) {
        QMainWindow::closeEvent(event);
        return;
    }
    SceneApplicationManager* application = scene->applicationManager;

    // unsaved changes: Yes saves (a failed save keeps the window), Cancel keeps it
    if (scene->commandManager->modelUndoStack.changeCount != 0) {
        application->redrawViews();
        application->needsRedrawFlag = true;
        const int answer = messageBox(String("Save current file before closing?"), false);
        // Answer 2 stays open, and so does 1 when saveSceneFile returns false. Answer 0 falls
        // through and closes without saving, as does 1 after a successful save.
        if (answer == 2 || (answer == 1 && !saveSceneFile())) {
            event->ignore();
            return;
        }
    }

    // From here on the close can no longer be refused, which is why the question comes before
    // shutDown. A settings file that cannot be written is reported but does not keep the window
    // open.
    scene->shutDown();
    const String preferences = zarnWindow->userDataFolder() + "Preferences/";
    application->writePreferenceFileReporting(application->prefGroups, preferences + preferenceFileName);
    writeWindowData(preferences + windowDataFileName);

    QMainWindow::closeEvent(event);
    event->accept();
}

// ---- slot rules -------------------------------------------------------------------------

String recentFileLabel(const String& path)
{
    const int32_t length = path.length();
    if (length <= 29)
        return path;
    const char* text = path.text();
    // A path with any "/" is split at "/", even if it also contains backslashes.
    const char separator = std::strchr(text, '/') ? '/' : '\\';
    int32_t separators = 0;
    for (int32_t i = 0; i < length; ++i)
        if (text[i] == separator)
            ++separators;
    if (separators < 2)
        return path;
    const String first = path.before(separator);
    String rest = path.after(separator);
    // Drops one leading folder at a time. For "/home/user/models/castle/tower.zrb" (34 characters)
    // first is empty and rest has 33, so "home/" goes, leaving 28, and the label is
    // "/.../user/models/castle/tower.zrb". The search for a separator ends the loop at the bare
    // file name, however long that is.
    while (first.length() + rest.length() >= 31 && std::strchr(rest.text(), separator))
        rest = rest.after(separator);
    return first + separator + "..." + separator + rest;
}

int modifierCodeFromFlags(int flags)
{
    // Indexed by the rotated flags minus one, where Shift is 1, Ctrl 2 and Alt 4. Shift with Alt
    // is 5, so codes[4] gives 6.
    static const int codes[7] = {4, 1, 5, 2, 6, 3, 7};
    const uint32_t bits = uint32_t(flags);
    // Qt keeps Shift, Ctrl and Alt in bits 25 to 27; rotating left by 7 brings them round to bits
    // 0 to 2. Meta lands on bit 3 and any lower flag lands higher still, so their presence pushes
    // the value above 7 and the result is 0.
    const uint32_t rotated = (bits << 7) | (bits >> 25);
    return rotated >= 1 && rotated <= 7 ? codes[rotated - 1] : 0;
}
