#pragma once

#include <QString>

#include "core/Array.h"
#include "core/String.h"
#include "scene/ZarnWindow.h"

class QCursor;
class QTZ_ApplicationWindow;

// The core's way to the main window: every ZarnApplicationWindow operation
// forwarded to the main window, the toolkit's dialogs and the desktop.
class QTZ_ZarnApplicationWindow : public ZarnApplicationWindow
{
public:
    QTZ_ApplicationWindow* window; // never null
    // The tool cursors of the 3D view; each the arrow when its image is
    // missing. Made by makeCursors.
    QCursor* addLineCursor = nullptr;
    QCursor* addPolygonCursor = nullptr;
    QCursor* cutCursor = nullptr;
    QCursor* topologyCursor = nullptr;

    explicit QTZ_ZarnApplicationWindow(QTZ_ApplicationWindow* window);
    ~QTZ_ZarnApplicationWindow() override;

    // The four cursors from ":/img/addline.png", ":/img/addpoly.png",
    // ":/img/cut.png" and ":/img/topology.png", hot spot in the middle.
    void makeCursors();

    void open() override;
    // Closes the main window, which runs its closing sequence.
    void close() override;

    bool executeCommand(int comID, const char* text, int phase, int x, int y) override;
    String getOpenFileName(const String& title, const String& folder, const Array<String>& types) override;
    String getSaveFileName(const String& title, const String& defaultPath, const Array<String>& types) override;
    void saveWindowState(unsigned char*& bytes, int& count) override;
    void restoreWindowState(const unsigned char* bytes, int count) override;
    void updateView() override;
    void makeViewCurrent() override;
    int messageBox(const String& text, bool okOnly) override;
    void getWindowSize(int& width, int& height) override;
    void getDesktopSize(int& width, int& height) override;
    void getWindowPosition(int& x, int& y) override;
    void setWindowGeometry(int x, int y, int width, int height, bool maximized) override;
    void beginWaitCursor() override;
    void endWaitCursor() override;
    void swapBuffers() override;
    void setViewCursor(int kind) override;
    void showContextMenu() override;
    bool isMaximized() override;
    bool isMinimized() override;
    void showStatusMessage(const String& text) override;
    void showStatusPopup(const String& text) override;
    void setTitle(const String& fileText) override;
    void showContextHelp(int comID) override;
    void openUserDataFolder() override;
    void openPrimitivesFolder() override;
    void testStatusPopup() override;
    void loadButtonPages(PrefGroup* group, const String& folder) override;
    void saveButtonPages(PrefGroup* group) override;
    void applyDisplaySettings(PrefGroup* group) override;
    void applyColorSettings(const float colours[8][3]) override;
    void openURL(const String& address) override;
    bool grabView(Bitmap& image) override;
    void startRenderer(const String& program, const String& scenePath, const String& options) override;
    String filesMenuEntryName(int comID) override;
    // userDataFolderPath (QTZ_UserDataFolder.h).
    String userDataFolder() override;
    // The program's folder + "Resources".
    String resourcesFolder() override;
    void stepButtonPage(int direction) override;
    void setButtonPage(int index) override;
};

// ---- The adapter's rules, on their own ---------------------------------------

// "All Files (" + "*.<ext> " per (extension, description) pair + ")".
QString openFileFilter(const Array<String>& types);
// The save dialog's filters, "<description> (*.<ext>)" in pair order, and
// the index of the preselected one: the first whose extension equals the
// default path's (exactly; "zrb" when it has none), else 0. -1 without
// pairs.
QStringList saveFileFilters(const Array<String>& types, const String& defaultPath, int& selected);
// The chosen path with "." + the extension of the filter left selected
// (one of filters, built from types) appended unless it already ends in it,
// byte for byte; an empty path stays empty.
String withFilterExtension(const String& path, const QString& selectedFilter, const QStringList& filters,
                           const Array<String>& types);
// The context menu for a space (0 model, 1 UV) and SelectionMode.
int contextMenuComID(int space, int selectionMode);
// Multisampling of an "Anti-aliasing (Must Restart)" choice: 3 gives 4,
// 4 gives 8, any other choice that many samples.
int antiAliasingSamples(int choice);
// "Zarn 2.5.2", then " - " and the text when it is not empty.
QString mainWindowTitle(const String& fileText);
