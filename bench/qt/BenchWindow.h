#pragma once

// The start of the window benchmarks: the widget application, made once for
// the whole run, and the main window on a scene whose option table is built.

#include <memory>

#include <QApplication>
#include <QTest>

#include "InterfaceQt/QTZ_ApplicationWindow.h"
#include "InterfaceQt/QTZ_GLWidget.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"

namespace zarn::bench {

inline void ensureWidgetApplication()
{
    static int argc = 1;
    static char name[] = "qt_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
}

// The main window on the scene, its option table built first as the program
// does.
inline std::unique_ptr<QTZ_ApplicationWindow> mainWindowOn(Scene& scene)
{
    scene.applicationManager->buildOptionTable();
    return std::unique_ptr<QTZ_ApplicationWindow>(new QTZ_ApplicationWindow(&scene));
}

// Makes view the window's 3D view of width x height, shows the window and
// waits until it is exposed; false when it never is.
inline bool showWithView(QTZ_ApplicationWindow& window, QTZ_GLWidget* view, int width, int height)
{
    window.glView = view;
    window.setCentralWidget(view);
    view->setFixedSize(width, height);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    QCoreApplication::processEvents();
    return true;
}

} // namespace zarn::bench
