// Editor windows open in a dock of the main window, docked at a side or
// floating by the "Open Windows" mode, and close through their adapter or
// the dock's own close button.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGridLayout>
#include <QPointer>
#include <QTest>

#include "InterfaceQt/QTZ_BrushWindow.h"
#include "InterfaceQt/QTZ_ButtonsWindow.h"
#include "InterfaceQt/QTZ_EditorWindows.h"
#include "InterfaceQt/QTZ_HelpWindow.h"
#include "InterfaceQt/QTZ_MaterialsWindow.h"
#include "InterfaceQt/QTZ_MouseWindow.h"
#include "InterfaceQt/QTZ_NumericalWindow.h"
#include "InterfaceQt/QTZ_ObjectPropertiesWindow.h"
#include "InterfaceQt/QTZ_SceneInfoWindow.h"
#include "InterfaceQt/QTZ_SceneWindow.h"
#include "InterfaceQt/QTZ_ShortcutWindow.h"
#include "InterfaceQt/QTZ_Widgets.h"
#include "InterfaceQt/QTZ_Window.h"
#include "scene/options/OptionVariables.h"
#include "tests/support/qt/MainWindowFixture.h"

namespace {

using zarn::test::MainWindowFixture;

// A window that asks for 300 x 400.
class SizedWindow : public QTZ_Window
{
public:
    explicit SizedWindow(QMainWindow* main) : QTZ_Window(main, String("Sized")) {}
    // The 400 height decides the rows below: a main window 700 high has room for it, one 300 high
    // has not.
    QSize sizeHint() const override { return QSize(300, 400); }
};

// Reads the process-wide mode when constructed and puts it back when destroyed, so it has to be
// declared before the test first changes the mode. The destructor also runs when a failed ASSERT
// leaves the test early, so no later test sees the changed mode.
struct ModeGuard {
    int saved = generalOptions.openWindows;
    ~ModeGuard() { generalOptions.openWindows = saved; }
};

TEST(WindowDocking, PlacementByModeAndFit)
{
    // The check comes before any widget is made, because Qt aborts when a QWidget is constructed
    // without a QApplication.
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    ModeGuard guard;

    enum Where { Left, Right, FloatLeft, FloatRight, FloatCentre };
    struct Row {
        const char* name;
        int mode;
        int mainHeight; // the window needs 400
        Where where;
    };
    // Modes 0 and 1 dock only when the window fits and otherwise float on the same side. Modes 2,
    // 3 and 4 are run here at a height that would fit, so their floating comes from the mode
    // alone, and 9 stands for a value outside the known modes.
    const Row rows[] = {
        {"docked left when it fits", 0, 700, Left},   {"left floats when too tall", 0, 300, FloatLeft},
        {"docked right when it fits", 1, 700, Right}, {"right floats when too tall", 1, 300, FloatRight},
        {"floating left", 2, 700, FloatLeft},         {"floating right", 3, 700, FloatRight},
        {"floating centre", 4, 700, FloatCentre},     {"unknown mode centres", 9, 700, FloatCentre},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MainWindowFixture main(900, row.mainHeight, 120, 90);
        generalOptions.openWindows = row.mode;
        // There is no delete here: the main window is the parent and takes the window with it. The
        // adapter is declared after the fixture and so goes first at the end of each row.
        SizedWindow* window = new SizedWindow(main.window.get());
        QTZ_Window::QTZ_ZarnWindow adapter(window);
        adapter.open();

        ASSERT_TRUE(window->dock);
        QDockWidget* dock = window->dock;
        EXPECT_TRUE(adapter.isOpen());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->parentWidget(), dock);
        EXPECT_EQ(dock->objectName(), QString("Sized"));
        // the size hint held only while placing
        EXPECT_EQ(dock->minimumSize(), QSize(0, 0));

        const int x0 = main.window->x();
        const int y0 = main.window->y();
        const int w = main.window->width();
        const int h = main.window->height();
        if (row.where == Left || row.where == Right) {
            EXPECT_TRUE(adapter.isDocked());
            EXPECT_FALSE(dock->isFloating());
            EXPECT_EQ(main.window->dockWidgetArea(dock),
                      row.where == Left ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea);
        } else {
            EXPECT_FALSE(adapter.isDocked());
            EXPECT_TRUE(dock->isFloating());
            // The right and centre positions depend on the size the dock really got, so it is
            // measured after opening and not taken from the hint.
            const int dw = dock->width();
            const int dh = dock->height();
            // With the main window at (120, 90), 900 x 700, and a dock of 300 x 400, left gives
            // (140, 150), right gives (120 + 900 - 300 - 20, 150) = (700, 150), and centre gives
            // ((120 + 900 + 120 - 300) / 2, (180 + 700 - 400) / 2) = (420, 240).
            QPoint expected;
            if (row.where == FloatLeft)
                expected = QPoint(x0 + 20, y0 + 60);
            else if (row.where == FloatRight)
                expected = QPoint(x0 + w - dw - 20, y0 + 60);
            else
                expected = QPoint((x0 + w + x0 - dw) / 2, (2 * y0 + h - dh) / 2);
            EXPECT_EQ(dock->pos(), expected);
        }
    }
}

TEST(WindowDocking, DockCloseButtonClosesAndAFreshDockReopens)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    ModeGuard guard;
    generalOptions.openWindows = 0;
    MainWindowFixture main;
    QTZ_Window* window = new QTZ_NumericalWindow(main.window.get(), main.scene.get());
    QTZ_Window::QTZ_ZarnWindow adapter(window);
    adapter.open();
    // A QPointer turns null when its object is destroyed, which lets the test see the deletion; a
    // plain pointer would only dangle.
    QPointer<QDockWidget> first = window->dock;
    ASSERT_TRUE(first);

    // This is the object name Qt gives the button in its own dock title bar, so the click takes
    // the path of a real user and not that of the adapter.
    QAbstractButton* close = first->findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_closebutton"));
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    // No event loop runs in the test, so a deletion posted for later would stay in the queue. A
    // null receiver delivers the pending deletions of all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_FALSE(adapter.isOpen());
    EXPECT_FALSE(adapter.isDocked());
    EXPECT_FALSE(window->dock);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(first.isNull()); // the dock deleted itself
    // the main window still owns the closed window
    EXPECT_EQ(window->parentWidget(), main.window.get());

    // closed: docking requests change nothing
    adapter.setDocked(false);
    EXPECT_FALSE(adapter.isOpen());

    // The first dock is gone by now, so opening has to put the same window object into a new one.
    adapter.open();
    ASSERT_TRUE(window->dock);
    EXPECT_TRUE(adapter.isOpen());
    EXPECT_TRUE(adapter.isDocked());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->parentWidget(), window->dock);

    // undock, dock again, then close through the adapter
    adapter.setDocked(false);
    EXPECT_FALSE(adapter.isDocked());
    adapter.setDocked(true);
    EXPECT_TRUE(adapter.isDocked());
    // Taken before close(), since closing clears the window's own dock pointer, as the button did
    // above.
    QPointer<QDockWidget> second = window->dock;
    adapter.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(adapter.isOpen());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(second.isNull());
}

TEST(WindowDocking, AdapterWithoutWindowAndTitles)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    // An adapter over no window must accept each request and still report itself closed and
    // undocked.
    QTZ_Window::QTZ_ZarnWindow empty(nullptr);
    empty.open();
    empty.close();
    empty.setDocked(true);
    EXPECT_FALSE(empty.isOpen());
    EXPECT_FALSE(empty.isDocked());
    EXPECT_EQ(empty.title(), String(""));

    MainWindowFixture main;
    QMainWindow* m = main.window.get();
    Scene* s = main.scene.get();
    // The index pairs this list with the titles below, so both need the same order, and the loop
    // bound of 10 has to follow when a window is added. The help window is the one that is handed
    // its title by the caller.
    QTZ_Window* windows[] = {
        new QTZ_BrushWindow(m, s),     new QTZ_MaterialsWindow(m, s),
        new QTZ_SceneWindow(m, s),     new QTZ_NumericalWindow(m, s),
        new QTZ_SceneInfoWindow(m, s), new QTZ_ObjectPropertiesWindow(m, s),
        new QTZ_ShortcutWindow(m, s),  new QTZ_ButtonsWindow(m, s),
        new QTZ_MouseWindow(m, s),     new QTZ_HelpWindow(m, String("Context Help"), s, false, String("")),
    };
    const char* titles[] = {"Brush Editor",   "Material Editor",   "Scene Editor",      "Numerical Editor",
                            "Scene Info",     "Object Properties", "Keyboard Settings", "Button Settings",
                            "Mouse Settings", "Context Help"};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(titles[i]);
        QTZ_Window::QTZ_ZarnWindow adapter(windows[i]);
        EXPECT_FALSE(windows[i]->isVisible());
        EXPECT_FALSE(adapter.isOpen());
        EXPECT_EQ(adapter.title(), String(titles[i]));
        adapter.open();
        EXPECT_TRUE(adapter.isOpen());
        // The dock pointer is good only between open() and close(), so its title is checked here.
        EXPECT_EQ(windows[i]->dock->windowTitle(), QString(titles[i]));
        adapter.close();
    }

    // a deleted window leaves its adapter answering as an empty one
    QTZ_Window::QTZ_ZarnWindow adapter(windows[0]);
    // Deleting a child also takes it out of its parent's list, so the main window does not delete
    // it a second time.
    delete windows[0];
    EXPECT_EQ(adapter.title(), String(""));
    EXPECT_FALSE(adapter.isOpen());
}

// Qt refuses to set a layout on a widget that still has one, so each factory call has to remove
// the old layout first. Pointers from an earlier call must not be used after the next one.
TEST(WindowDocking, LayoutsReplaceTheWidgetsLayout)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    QWidget widget;
    QTZ_RowsLayout* rows = QTZ_Window::createRowsLayout(&widget, false);
    EXPECT_EQ(widget.layout(), rows);
    EXPECT_EQ(rows->mode, int(QTZ_RowsLayout::Rows));

    // With true the caller gets the inner rows layout to fill, while the widget itself carries an
    // outer holder that keeps the content at least 100 x 100.
    QTZ_RowsLayout* inner = QTZ_Window::createRowsLayout(&widget, true);
    auto* outer = dynamic_cast<QTZ_RowsLayout*>(widget.layout());
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->mode, int(QTZ_RowsLayout::Holder));
    EXPECT_GE(outer->minimumSize().width(), 100);
    EXPECT_GE(outer->minimumSize().height(), 100);
    EXPECT_NE(inner, outer);
    EXPECT_EQ(inner->mode, int(QTZ_RowsLayout::Rows));

    QGridLayout* grid = QTZ_Window::createGridLayout(&widget);
    EXPECT_EQ(widget.layout(), grid);
    // Qt answers -1 here when the horizontal and vertical spacing differ, so 0 vouches for both.
    EXPECT_EQ(grid->spacing(), 0);
}

} // namespace
