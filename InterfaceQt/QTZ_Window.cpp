/*
 * Shows editor windows and dialogs in docks beside or above the main window and takes them between
 * an open and a closed state. Opening lets the window prepare its contents, wraps it in a dock
 * that lives until it is closed, and places that dock by the user's mode. Closing a window that
 * has a dock ends in the dock's close event, which hands the window back to the main window before
 * the dock is deleted. The dock pointer and the open flag are shared by these paths and are
 * cleared together on closing.
 */
#include "InterfaceQt/QTZ_Window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QMainWindow>
#include <QPalette>
#include <QScrollArea>

#include "InterfaceQt/QTZ_Widgets.h"
#include "scene/options/OptionVariables.h"

namespace {

enum Placement { DockLeft, DockRight, FloatLeft, FloatRight, FloatCentre };

// The placement of the "Open Windows" mode; the docked modes float when
// the window does not fit beside the main window.
Placement placementFor(int mode, bool fits)
{
    // Modes 0 and 1 depend on the fit: mode 1 gives DockRight when fits is true and FloatRight
    // when it is false. Modes 2 and 3 float either way, and a value outside 0 to 3 is centred.
    switch (mode) {
    case 0: return fits ? DockLeft : FloatLeft;
    case 1: return fits ? DockRight : FloatRight;
    case 2: return FloatLeft;
    case 3: return FloatRight;
    default: return FloatCentre;
    }
}

// The widgets it arranged stay children of the widget.
void deleteLayoutOf(QWidget* widget) { delete widget->layout(); }

} // namespace

QTZ_Window::QTZ_Window(QMainWindow* main, const String& title)
    : QWidget(main, Qt::WindowFlags()), mainWindow(main), windowTitleText(title)
{
    hide();
}

void QTZ_Window::setZarnWindow(ZarnWindow* adapter) { zarnWindow = adapter; }

void QTZ_Window::onOpen()
{
    show();
    isOpenFlag = true;
}

void QTZ_Window::onClose() { isOpenFlag = false; }

void QTZ_Window::refresh()
{
    if (dock)
        dock->setWindowTitle(QString::fromLatin1(windowTitleText.text()));
}

void QTZ_Window::getVisiblePortion(Array<bool>&) {}

void QTZ_Window::setVisiblePortion(const Array<bool>&) {}

void QTZ_Window::open()
{
    // onOpen is virtual and may build the widgets, so it has to run before sizeHint is read below.
    onOpen();

    // Opening a window that still has its dock keeps that dock and only places it again.
    if (!dock) {
        const QString title = QString::fromLatin1(windowTitleText.text());
        dock = new QTZ_DockWidget(title, mainWindow, this);
        // QMainWindow::saveState and restoreState recognise a dock by its object name, so the
        // title also serves as the key for saved layouts.
        dock->setObjectName(title);
        dock->setAttribute(Qt::WA_DeleteOnClose);
        // The dock becomes the window's parent here and would delete it along with itself, which
        // is why closeEvent takes the window out first.
        dock->setWidget(this);
        dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
        dock->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        dock->setContextMenuPolicy(Qt::PreventContextMenu);
    }

    // the size hint holds while the dock is placed
    const int oldMinimumWidth = dock->minimumWidth();
    const int oldMinimumHeight = dock->minimumHeight();
    const QSize hint = sizeHint();
    // an empty window has no hint (-1)
    dock->setMinimumHeight(qMax(0, hint.height()));
    dock->setMinimumWidth(qMax(0, hint.width()));
    // With a minimum height of 400 and a hint of 500, a main window 1000 high fits (900 <= 1000)
    // and one 800 high does not. Only the height is tested.
    const bool fits = mainWindow->minimumHeight() + hint.height() <= mainWindow->height();

    const Placement placement = placementFor(generalOptions.openWindows, fits);
    if (placement == DockLeft || placement == DockRight) {
        mainWindow->addDockWidget(placement == DockLeft ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea, dock);
        // An override of onOpen need not set the flag, so it is set here as well.
        isOpenFlag = true;
        dock->adjustSize();
    } else {
        // The dock joins the left area before it floats, so the main window manages it and it can
        // be docked again later.
        mainWindow->addDockWidget(Qt::LeftDockWidgetArea, dock);
        dock->setFloating(true);
        isOpenFlag = true;
        dock->adjustSize();
        // A floating dock is moved in screen coordinates. For a main window at x 100, 1000 wide,
        // and a dock 300 wide, the left position is 120, the right one 780 and the centred one
        // 450. The dock's size is read after adjustSize, because the right and centred positions
        // depend on it.
        const int x0 = mainWindow->x();
        const int y0 = mainWindow->y();
        const int w = mainWindow->width();
        const int h = mainWindow->height();
        const int dw = dock->width();
        const int dh = dock->height();
        if (placement == FloatLeft)
            dock->move(x0 + 20, y0 + 60);
        else if (placement == FloatRight)
            dock->move(x0 + w - dw - 20, y0 + 60);
        else
            dock->move((x0 + w + x0 - dw) / 2, (2 * y0 + h - dh) / 2);
    }

    dock->show();
    show();
    dock->setMinimumWidth(oldMinimumWidth);
    dock->setMinimumHeight(oldMinimumHeight);
}

QTZ_RowsLayout* QTZ_Window::createRowsLayout(QWidget* widget, bool scrolling)
{
    // A widget holds one layout at a time, so the old one must be gone before the next is
    // constructed on it.
    deleteLayoutOf(widget);
    if (!scrolling)
        return new QTZ_RowsLayout(widget, QTZ_RowsLayout::Rows);

    // the holder gives its one row, the scroll area, the whole widget
    QTZ_RowsLayout* holder = new QTZ_RowsLayout(widget, QTZ_RowsLayout::Holder);
    QScrollArea* area = new QScrollArea(widget);
    QWidget* inner = new QWidget();
    inner->setBackgroundRole(QPalette::Window);
    // QScrollArea needs the inner widget to have its layout before setWidget is called. The caller
    // gets this layout, not the holder, so its rows land inside the scrolling part.
    QTZ_RowsLayout* rows = new QTZ_RowsLayout(inner, QTZ_RowsLayout::Rows);
    area->setWidget(inner);
    area->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    area->setWidgetResizable(true);
    holder->appendRow(area);
    return rows;
}

QGridLayout* QTZ_Window::createGridLayout(QWidget* widget)
{
    deleteLayoutOf(widget);
    QGridLayout* grid = new QGridLayout(widget);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    return grid;
}

// ---- the dock ---------------------------------------------------------------

QTZ_Window::QTZ_DockWidget::QTZ_DockWidget(const QString& title, QMainWindow* parent, QTZ_Window* shown)
    : QDockWidget(title, parent), window(shown)
{
}

void QTZ_Window::QTZ_DockWidget::closeEvent(QCloseEvent* event)
{
    if (window) {
        // the main window keeps owning the closed window, hidden
        setWidget(nullptr);
        // Without this the window would still be a child of the dock and be deleted with it.
        // setParent also hides the window.
        window->setParent(window->mainWindow);
        window->onClose();
        window->isOpenFlag = false;
        window->dock = nullptr;
        window->hide();
        // A further close event on this dock then finds no window and is simply accepted.
        window = nullptr;
    }
    event->accept();
}

// ---- the adapter ------------------------------------------------------------

void closeZarnWindow(QTZ_Window* window)
{
    if (!window)
        return;
    // The dock's close event calls onClose itself, so it is called directly only when there is no
    // dock. A window that is already closed therefore gets onClose again.
    if (window->dock)
        window->dock->close();
    else
        window->onClose();
    window->isOpenFlag = false;
    window->dock = nullptr;
    window->hide();
}

QTZ_Window::QTZ_ZarnWindow::QTZ_ZarnWindow(QTZ_Window* shown) : window(shown) {}

void QTZ_Window::QTZ_ZarnWindow::open()
{
    if (window)
        window->open();
}

void QTZ_Window::QTZ_ZarnWindow::close() { closeZarnWindow(window); }

void QTZ_Window::QTZ_ZarnWindow::refresh()
{
    if (window)
        window->refresh();
}

bool QTZ_Window::QTZ_ZarnWindow::isOpen() { return window && window->isOpenFlag; }

// A closed window has no dock and so counts as not docked, the same as a floating one.
bool QTZ_Window::QTZ_ZarnWindow::isDocked() { return window && window->dock && !window->dock->isFloating(); }

void QTZ_Window::QTZ_ZarnWindow::setDocked(bool docked)
{
    // Without a dock the request is dropped, and the next opening places the window by the mode
    // alone.
    if (window && window->dock)
        window->dock->setFloating(!docked);
}

String QTZ_Window::QTZ_ZarnWindow::title() { return window ? window->windowTitleText : String(""); }

void QTZ_Window::QTZ_ZarnWindow::getVisiblePortion(Array<bool>& states)
{
    if (window)
        window->getVisiblePortion(states);
}

void QTZ_Window::QTZ_ZarnWindow::setVisiblePortion(const Array<bool>& states)
{
    if (window)
        window->setVisiblePortion(states);
}
