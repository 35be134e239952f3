#pragma once

// A real main window for widget tests, shown under the test display: the
// Scene on a fake core-side window that records the commands run and answers
// the file dialogs, with the option table built.

#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include "InterfaceQt/QTZ_ApplicationWindow.h"
#include "draw/Drawing.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "sculpt/DisplacementTool.h"
#include "tests/support/scene/FakeApplicationWindow.h"

namespace zarn::test {

// Widgets need the widget application; made once, before any test runs.
class WidgetApplication : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (QCoreApplication::instance())
            return;
        static int argc = 1;
        static char name[] = "qt_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
};

inline ::testing::Environment* const widgetApplication = ::testing::AddGlobalTestEnvironment(new WidgetApplication);

inline bool haveWidgetApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// How long a test waits for a window to show or become active: a display
// server shared by tests running side by side may take longer than QTest's
// default five seconds.
constexpr int windowWaitMs = 30000;

// Makes the window active and waits until it is. A window of another test on
// the shared display may take the focus after the first request and keep it,
// so the request is made again while the window is still not active.
inline bool activateAndWait(QWidget* window)
{
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    window->activateWindow();
    return QTest::qWaitFor(
        [&] {
            if (window->isActiveWindow())
                return true;
            if (sinceAsked.elapsed() > 250) {
                window->raise();
                window->activateWindow();
                sinceAsked.restart();
            }
            return false;
        },
        windowWaitMs);
}

struct MainWindowFixture {
    // The scene with the program's sculpting tool, as the program makes it.
    static Scene* makeScene(FakeApplicationWindow& window)
    {
        installDisplacementTool();
        installDrawing();
        return new Scene(&window);
    }

    FakeApplicationWindow fake;
    std::unique_ptr<Scene> scene{makeScene(fake)};
    std::unique_ptr<QTZ_ApplicationWindow> window;
    bool exposed = false;
    bool active = false;

    // The main window at (x, y), width x height, shown and active.
    explicit MainWindowFixture(int width = 900, int height = 700, int x = 100, int y = 80)
    {
        scene->applicationManager->buildOptionTable();
        window.reset(new QTZ_ApplicationWindow(scene.get()));
        window->move(x, y);
        window->resize(width, height);
        window->show();
        exposed = QTest::qWaitForWindowExposed(window.get(), windowWaitMs);
        active = activateAndWait(window.get());
    }
    ~MainWindowFixture()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace zarn::test
