/*
 * Carries out the core's requests on the main window, its 3D view, the file dialogs and the
 * desktop. Free functions hold the rules that need no window, such as dialog filters, menu numbers
 * and titles, and the adapter's methods feed them and pass the results to Qt. Saving a file goes
 * through two of them: one builds the filter list, the other maps the filter left selected back to
 * an extension. Requests to the 3D view do nothing while there is no view, and the tool cursors
 * show as arrows until they have been made.
 */
#include "InterfaceQt/QTZ_ZarnApplicationWindow.h"

#include <cstring>
#include <string>

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDesktopWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QSurfaceFormat>
#include <QUrl>
#include <QWindow>

#include "InterfaceQt/QTZ_ApplicationWindow.h"
#include "InterfaceQt/QTZ_CustomMenu.h"
#include "InterfaceQt/QTZ_EditorWindows.h"
#include "InterfaceQt/QTZ_HelpWindow.h"
#include "InterfaceQt/QTZ_GLWidget.h"
#include "InterfaceQt/QTZ_UserDataFolder.h"
#include "core/Bitmap.h"
#include "core/PrefItem.h"
#include "core/ProcessGlobals.h"
#include "scene/options/PrefGroup.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"

namespace {

QString latin1(const String& text) { return QString::fromLatin1(text.text()); }

// Text that comes back from Qt, such as a chosen path, is encoded as UTF-8 so that characters
// beyond Latin-1 survive.
String utf8(const QString& text) { return String(text.toUtf8().constData()); }

QCursor* makeCursor(const char* resource)
{
    // An image that cannot be loaded gives a null pixmap of height 0, which selects the arrow. The
    // caller owns the returned cursor.
    const QPixmap image(QString::fromLatin1(resource));
    if (image.height() <= 0)
        return new QCursor(Qt::ArrowCursor);
    // A hot spot of -1, -1 tells Qt to use the centre of the image.
    return new QCursor(image, -1, -1);
}

} // namespace

// ---- the adapter's rules ------------------------------------------------------------

QString openFileFilter(const Array<String>& types)
{
    QString filter = QStringLiteral("All Files (");
    // The array is flat, with extension and description alternating, and a last entry without a
    // partner is skipped. For {"zrb", "Scene", "obj", "Mesh"} the result is "All Files (*.zrb
    // *.obj )".
    for (int32_t i = 0; i + 1 < types.count; i += 2)
        filter += QStringLiteral("*.") + latin1(types[i]) + QLatin1Char(' ');
    return filter + QLatin1Char(')');
}

QStringList saveFileFilters(const Array<String>& types, const String& defaultPath, int& selected)
{
    String extension = defaultPath.extension();
    if (extension.isEmpty())
        extension = "zrb";
    QStringList filters;
    selected = -1;
    // Filter n comes from the pair at 2 * n, an order withFilterExtension relies on. With the
    // pairs {"zrb", "Scene", "obj", "Mesh"} and the default path "a.obj", the filters are "Scene
    // (*.zrb)" and "Mesh (*.obj)" and selected becomes 1.
    for (int32_t i = 0; i + 1 < types.count; i += 2) {
        filters << latin1(types[i + 1]) + QStringLiteral(" (*.") + latin1(types[i]) + QLatin1Char(')');
        // Testing selected < 0 keeps the first match when an extension occurs in several pairs.
        if (selected < 0 && types[i] == extension)
            selected = filters.size() - 1;
    }
    if (selected < 0 && !filters.isEmpty())
        selected = 0;
    return filters;
}

String withFilterExtension(const String& path, const QString& selectedFilter, const QStringList& filters,
                           const Array<String>& types)
{
    if (path.isEmpty())
        return String();
    const int index = filters.indexOf(selectedFilter);
    // A filter that is not in the list, or has no pair behind it, leaves the path as the user
    // chose it.
    if (index < 0 || 2 * index >= types.count)
        return path;
    // With "Mesh (*.obj)" at index 1 the suffix is "." + types[2]. The path "cube" becomes
    // "cube.obj", "cube.obj" stays as it is, and "cube.zrb" becomes "cube.zrb.obj", since another
    // extension is not replaced.
    const String suffix = String(".") + types[2 * index];
    const int32_t length = path.length();
    const int32_t suffixLength = suffix.length();
    // The length test comes first because a path shorter than the suffix would put the pointer
    // before the start of the text.
    if (length >= suffixLength && String(path.text() + (length - suffixLength)) == suffix)
        return path;
    return path + suffix;
}

int contextMenuComID(int space, int selectionMode)
{
    static const int model[5] = {100139, 100138, 100137, 100136, 100135};
    static const int uv[5] = {100143, 100142, 100141, 100136, 100140};
    // The check keeps the index inside the two five-entry tables; other modes get the menu that
    // both tables hold for mode 3.
    if (selectionMode < 0 || selectionMode > 4)
        return 100136;
    // Selection mode 0 gives 100143 in space 1 and 100139 in space 0. Any space other than 1 uses
    // the model table.
    return space == 1 ? uv[selectionMode] : model[selectionMode];
}

int antiAliasingSamples(int choice)
{
    // The choice is a position in a list, and only 3 and 4 differ from their sample count; a
    // choice of 2 stays 2.
    if (choice == 3)
        return 4;
    if (choice == 4)
        return 8;
    return choice;
}

QString mainWindowTitle(const String& fileText)
{
    QString title = QStringLiteral("Zarn ") + QString::fromLatin1(versionString);
    if (!fileText.isEmpty())
        title += QStringLiteral(" - ") + latin1(fileText);
    return title;
}

// ---- the adapter ----------------------------------------------------------------------

QTZ_ZarnApplicationWindow::QTZ_ZarnApplicationWindow(QTZ_ApplicationWindow* mainWindow) : window(mainWindow) {}

// The adapter owns its cursors. The view was given copies, and the pointers are still null, which
// delete accepts, when makeCursors never ran.
QTZ_ZarnApplicationWindow::~QTZ_ZarnApplicationWindow()
{
    delete addLineCursor;
    delete addPolygonCursor;
    delete cutCursor;
    delete topologyCursor;
}

// Needs a running QApplication, because it loads pixmaps. Call it once, since it overwrites the
// pointers that the destructor deletes.
void QTZ_ZarnApplicationWindow::makeCursors()
{
    addLineCursor = makeCursor(":/img/addline.png");
    addPolygonCursor = makeCursor(":/img/addpoly.png");
    cutCursor = makeCursor(":/img/cut.png");
    topologyCursor = makeCursor(":/img/topology.png");
}

void QTZ_ZarnApplicationWindow::open() {}

void QTZ_ZarnApplicationWindow::close() { window->close(); }

bool QTZ_ZarnApplicationWindow::executeCommand(int comID, const char* text, int phase, int x, int y)
{
    Scene* scene = window->scene;
    if (!scene)
        return false;
    // A null text is passed on as an empty string, so the command manager gets a valid pointer.
    return scene->commandManager->runCommand(comID, text ? text : "", phase, x, y);
}

String QTZ_ZarnApplicationWindow::getOpenFileName(const String& title, const String& folder, const Array<String>& types)
{
    const QString chosen = QFileDialog::getOpenFileName(window, latin1(title), latin1(folder), openFileFilter(types));
    // A cancelled dialog returns an empty name, which the core receives as an empty String.
    return chosen.isEmpty() ? String() : utf8(chosen);
}

String QTZ_ZarnApplicationWindow::getSaveFileName(const String& title, const String& defaultPath,
                                                  const Array<String>& types)
{
    int selected = -1;
    const QStringList filters = saveFileFilters(types, defaultPath, selected);
    // This goes into the dialog as the preselected filter and comes back as the one the user left
    // selected.
    QString selectedFilter = selected >= 0 ? filters[selected] : QString();
    // The dialog is offered the default name without its extension, so that the extension can
    // follow the selected filter. Qt separates the filters by ";;".
    const QString chosen = QFileDialog::getSaveFileName(window, latin1(title), latin1(defaultPath.withoutExtension()),
                                                        filters.join(QStringLiteral(";;")), &selectedFilter);
    if (chosen.isEmpty())
        return String();
    return withFilterExtension(utf8(chosen), selectedFilter, filters, types);
}

void QTZ_ZarnApplicationWindow::saveWindowState(unsigned char*& bytes, int& count)
{
    const QByteArray state = window->saveState(0);
    count = state.size();
    // The caller takes over the array and must free it with delete[]. It is one byte longer than
    // count, and that last byte is not set.
    bytes = new unsigned char[size_t(count) + 1];
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<unsigned char>(state[i]);
}

void QTZ_ZarnApplicationWindow::restoreWindowState(const unsigned char* bytes, int count)
{
    // The 0 is the layout version and must equal the one given to saveState, or Qt rejects the
    // state. The result is ignored, so a rejected state leaves the layout as it was.
    window->restoreState(QByteArray(reinterpret_cast<const char*>(bytes), count), 0);
}

void QTZ_ZarnApplicationWindow::updateView()
{
    // update only schedules a repaint, so several requests in a row can end in one drawing.
    if (window->glView)
        window->glView->update();
}

void QTZ_ZarnApplicationWindow::makeViewCurrent()
{
    if (window->glView)
        window->glView->makeViewCurrent();
}

int QTZ_ZarnApplicationWindow::messageBox(const String& text, bool okOnly) { return window->messageBox(text, okOnly); }

void QTZ_ZarnApplicationWindow::getWindowSize(int& width, int& height)
{
    // rect leaves out the window frame, which matches the resize in setWindowGeometry; pos
    // includes the frame and matches move. A size and position read here can therefore be given
    // back unchanged.
    const QRect inner = window->rect();
    width = inner.width();
    height = inner.height();
}

void QTZ_ZarnApplicationWindow::getDesktopSize(int& width, int& height)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // virtualGeometry spans all the screens of the virtual desktop, not just the one showing the
    // window. The fixed size is used when Qt reports no screen.
    const QRect desktop = screen ? screen->virtualGeometry() : QRect(0, 0, 1280, 800);
    width = desktop.width();
    height = desktop.height();
}

void QTZ_ZarnApplicationWindow::getWindowPosition(int& x, int& y)
{
    x = window->pos().x();
    y = window->pos().y();
}

void QTZ_ZarnApplicationWindow::setWindowGeometry(int x, int y, int width, int height, bool maximized)
{
    // The normal size and position are set before maximizing, so that the window has them to
    // return to when it is restored.
    window->resize(width, height);
    window->move(x, y);
    if (maximized)
        window->showMaximized();
}

// Qt keeps override cursors on a stack, so each call needs its own endWaitCursor before the normal
// cursor returns.
void QTZ_ZarnApplicationWindow::beginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void QTZ_ZarnApplicationWindow::endWaitCursor() { QApplication::restoreOverrideCursor(); }

void QTZ_ZarnApplicationWindow::swapBuffers()
{
    QTZ_GLWidget* view = window->glView;
    if (!view)
        return;
    QWindow* native = view->windowHandle();
    QOpenGLContext* context = view->context();
    // windowHandle is null for a view without a native window of its own, and Qt requires the
    // window to be exposed for a swap. In the other cases the call does nothing.
    if (native && native->isExposed() && context)
        context->swapBuffers(context->surface());
}

void QTZ_ZarnApplicationWindow::setViewCursor(int kind)
{
    QTZ_GLWidget* view = window->glView;
    if (!view)
        return;
    QCursor* cursor = nullptr;
    switch (kind) {
    case 0:
    case 5: view->setCursor(Qt::ArrowCursor); return;
    case 1: cursor = addLineCursor; break;
    case 2: cursor = addPolygonCursor; break;
    case 3: cursor = cutCursor; break;
    case 4: cursor = topologyCursor; break;
    // An unknown kind leaves the current cursor in place, unlike kinds 0 and 5, which set the
    // arrow.
    default: return;
    }
    // The pointer is null when makeCursors has not run, and the arrow stands in. The view gets a
    // copy, so ownership stays here.
    view->setCursor(cursor ? *cursor : QCursor(Qt::ArrowCursor));
}

void QTZ_ZarnApplicationWindow::showContextMenu() { window->showContextMenu(); }

bool QTZ_ZarnApplicationWindow::isMaximized() { return window->isMaximized(); }

bool QTZ_ZarnApplicationWindow::isMinimized() { return window->isMinimized(); }

void QTZ_ZarnApplicationWindow::showStatusMessage(const String& text)
{
    // QMainWindow::statusBar creates the bar if there is none yet, so the result needs no null
    // check.
    window->statusBar()->showMessage(latin1(text));
}

void QTZ_ZarnApplicationWindow::showStatusPopup(const String& text) { window->showStatusPopup(text); }

void QTZ_ZarnApplicationWindow::setTitle(const String& fileText) { window->setWindowTitle(mainWindowTitle(fileText)); }

void QTZ_ZarnApplicationWindow::showContextHelp(int comID)
{
    if (window->contextHelpWindow)
        window->contextHelpWindow->showContextHelp(comID);
}

void QTZ_ZarnApplicationWindow::openUserDataFolder()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromUtf8(userDataFolder().text())));
}

void QTZ_ZarnApplicationWindow::openPrimitivesFolder()
{
    // The name is joined on directly, so the user data folder must end in a separator.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromUtf8((userDataFolder() + "Primitives/").text())));
}

void QTZ_ZarnApplicationWindow::testStatusPopup()
{
    showStatusPopup(String("Testing status popup with a message that should take multiple lines if I'm right."));
}

void QTZ_ZarnApplicationWindow::loadButtonPages(PrefGroup* group, const String& folder)
{
    window->loadButtonPages(group, folder);
}

void QTZ_ZarnApplicationWindow::saveButtonPages(PrefGroup* group) { window->saveButtonPages(group); }

void QTZ_ZarnApplicationWindow::applyDisplaySettings(PrefGroup* group)
{
    if (!group || !window->glView)
        return;
    // The item is looked up by its label, so a change to that text must be made here too, or the
    // setting is silently skipped.
    PrefItem* item = group->findItem("Anti-aliasing (Must Restart)");
    if (!item)
        return;
    // Starting from the view's present format changes the sample count alone and keeps its other
    // settings.
    QSurfaceFormat format = window->glView->format();
    format.setSamples(antiAliasingSamples(item->intValue()));
    window->glView->setFormat(format);
    window->update();
}

void QTZ_ZarnApplicationWindow::applyColorSettings(const float colours[8][3]) { window->applyColorSettings(colours); }

void QTZ_ZarnApplicationWindow::openURL(const String& address)
{
    const QString text = QString::fromUtf8(address.text());
    if (address.length() >= 5 && (text.startsWith(QLatin1String("http")) || text.startsWith(QLatin1String("www.")))) {
        QDesktopServices::openUrl(QUrl::fromUserInput(text));
        return;
    }
    // a local address opens only as a folder or a page, never as a program
    const QFileInfo file(text);
    // The suffix is lowered before the comparison, so "index.HTML" opens as a page, while
    // "notes.txt" and paths that do not exist are ignored.
    const QString suffix = file.suffix().toLower();
    if (file.isDir() || (file.isFile() && (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))))
        QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

bool QTZ_ZarnApplicationWindow::grabView(Bitmap& image)
{
    if (!window->glView)
        return false;
    // A failed grab stays a null image through the conversion and is caught by the next test.
    const QImage frame = window->glView->grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
    if (frame.isNull() || frame.width() < 1 || frame.height() < 1)
        return false;
    Bitmap grabbed(frame.width(), frame.height(), Bitmap::RGBA);
    if (!grabbed.pixels)
        return false;
    // RGBA takes four bytes a pixel, so a frame 640 wide has rows of 2560 bytes. Rows are copied
    // one at a time because QImage sets its own distance between scan lines, while the bitmap is
    // filled without gaps.
    const size_t rowBytes = size_t(frame.width()) * 4;
    for (int y = 0; y < frame.height(); ++y) {
        unsigned char* row = grabbed.pixels + size_t(y) * rowBytes;
        std::memcpy(row, frame.constScanLine(y), rowBytes);
        // Bytes 3, 7, 11 and so on are the alpha values. They are set to 255 so that the picture
        // is opaque whatever alpha the drawing left in the framebuffer.
        for (size_t x = 3; x < rowBytes; x += 4)
            row[x] = 255;
    }
    // The caller's image changes only here, so on every return of false it still holds what it had
    // before.
    image.swap(grabbed);
    return true;
}

void QTZ_ZarnApplicationWindow::startRenderer(const String& program, const String& scenePath, const String& options)
{
    const QString programText = QString::fromUtf8(program.text());
    // The scene path is added as one argument, so spaces in it do no harm, while the options are
    // split with quotes respected. The path "a b.zrb" with the options -s "x y" gives three
    // arguments: a b.zrb, -s and x y.
    QStringList arguments{QString::fromUtf8(scenePath.text())};
    arguments += QProcess::splitCommand(QString::fromUtf8(options.text()));
    QProcess* process = new QProcess(window);
    // The renderer's output goes straight to this program's own output and error streams.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // The handlers are connected before start, so that an immediate failure is reported too. They
    // use this adapter, which must therefore still exist when the process ends.
    QObject::connect(process, &QProcess::errorOccurred, window,
                     [this, process, programText](QProcess::ProcessError error) {
                         // Only a failed start is handled here, because finished is not emitted
                         // after it. A crash also raises errorOccurred, but finished follows and
                         // does the reporting and deleting.
                         if (error != QProcess::FailedToStart)
                             return;
                         showStatusMessage(utf8(QStringLiteral("Render command failed to start: ") + programText));
                         process->deleteLater();
                     });
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), window,
                     [this, process](int code, QProcess::ExitStatus status) {
                         if (status == QProcess::CrashExit)
                             showStatusMessage(String("Render command crashed"));
                         else if (code != 0)
                             showStatusMessage(String("Render command exited with status ") +
                                               String(std::to_string(code).c_str()));
                         // The process is still emitting its signal at this point, so it is
                         // deleted later from the event loop. An exit with status 0 shows no
                         // message.
                         process->deleteLater();
                     });
    process->start(programText, arguments);
}

String QTZ_ZarnApplicationWindow::filesMenuEntryName(int comID)
{
    const QTZ_CustomFilesMenu* menu = window->primitivesMenu;
    if (!menu)
        return String();
    // Entries are numbered upwards from firstComID: if that were 500, comID 502 would name entry
    // 2. A number outside the menu's range gives an empty name.
    const int32_t entry = comID - menu->firstComID;
    if (entry < 0 || entry >= menu->filePaths.count)
        return String();
    return utf8(menu->filePaths[entry]);
}

String QTZ_ZarnApplicationWindow::userDataFolder() { return userDataFolderPath(); }

String QTZ_ZarnApplicationWindow::resourcesFolder()
{
    const Scene* scene = window->scene;
    // The folder name is joined on without a separator, so executableFolder has to end in one.
    // With no scene the result is the relative path "Resources".
    const String folder = scene ? scene->applicationManager->executableFolder : String();
    return folder + "Resources";
}

void QTZ_ZarnApplicationWindow::stepButtonPage(int direction) { window->stepButtonPage(direction); }

void QTZ_ZarnApplicationWindow::setButtonPage(int index) { window->setButtonPage(index); }
