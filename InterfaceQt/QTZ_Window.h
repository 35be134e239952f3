#pragma once

#include <QDockWidget>
#include <QPointer>
#include <QWidget>

#include "core/Array.h"
#include "core/String.h"
#include "scene/ZarnWindow.h"

class QCloseEvent;
class QGridLayout;
class QLayout;
class QMainWindow;
class QTZ_RowsLayout;

// An editor window or option dialog: a widget owned by the main window,
// shown inside a dock widget that is docked at a side of the main window or
// floating. The core reaches it only through its QTZ_ZarnWindow adapter.
// While closed the window is hidden and has no dock; every opening makes a
// new dock and places it by the "Open Windows" mode.
class QTZ_Window : public QWidget
{
    Q_OBJECT
public:
    class QTZ_DockWidget;
    class QTZ_ZarnWindow;

    QMainWindow* mainWindow;          // the parent; never null
    ZarnWindow* zarnWindow = nullptr; // the adapter; may be null
    QTZ_DockWidget* dock = nullptr;   // while open
    String windowTitleText;
    bool isOpenFlag = false;

    // A hidden child of the main window with no window flags.
    QTZ_Window(QMainWindow* mainWindow, const String& title);

    virtual void setZarnWindow(ZarnWindow* adapter);
    // Shows the window and sets open; subclasses build their widgets on
    // their first opening.
    virtual void onOpen();
    // Clears open; subclasses release what they hold while open.
    virtual void onClose();
    // Sets the dock's title; subclasses bring their contents up to date.
    virtual void refresh();
    virtual void getVisiblePortion(Array<bool>& states);
    virtual void setVisiblePortion(const Array<bool>& states);

    // Opens the window in a new dock when it has none, placed by the mode
    // (docked left or right when it fits, else floating; floating left,
    // right or centred). The dock's minimum size is what it was before.
    void open();

    // The layout that receives the rows of widget, replacing its layout:
    // the rows layout itself, or with scrolling the rows layout inside a
    // scroll area that a scroll-holding rows layout carries.
    static QTZ_RowsLayout* createRowsLayout(QWidget* widget, bool scrolling);
    // A grid layout with margin and spacing 0 as the widget's new layout.
    static QGridLayout* createGridLayout(QWidget* widget);
};

// The dock that shows a QTZ_Window; its own close button closes the window.
class QTZ_Window::QTZ_DockWidget : public QDockWidget
{
public:
    QTZ_Window* window;

    QTZ_DockWidget(const QString& title, QMainWindow* parent, QTZ_Window* window);

protected:
    // Lets go of the window, which becomes a hidden top-level widget until
    // it is opened again; the dock then deletes itself.
    void closeEvent(QCloseEvent* event) override;
};

// The core's view of a QTZ_Window. With no window every operation does
// nothing and the queries answer false or "".
class QTZ_Window::QTZ_ZarnWindow : public ZarnWindow
{
public:
    QPointer<QTZ_Window> window; // null once the window is gone

    explicit QTZ_ZarnWindow(QTZ_Window* window);

    void open() override;
    void close() override;
    void refresh() override;
    bool isOpen() override;
    bool isDocked() override;
    void setDocked(bool docked) override;
    String title() override;
    void getVisiblePortion(Array<bool>& states) override;
    void setVisiblePortion(const Array<bool>& states) override;
};

// Closes a QTZ_Window the way its adapter does: through its dock when it
// has one, else onClose; then it is closed, dockless and hidden. Shared by
// every adapter of a window.
void closeZarnWindow(QTZ_Window* window);
