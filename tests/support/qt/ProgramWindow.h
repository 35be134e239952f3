#pragma once

// The program's own main window in the test process, as a user meets it:
// built from a command line on a temporary per-user data folder, shown on
// the test display; modal questions answered from a script; mouse and key
// events given in device pixels; the 3D view read back for loose picture
// checks.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "InterfaceQt/QTZ_ApplicationWindow.h"
#include "InterfaceQt/QTZ_GLWidget.h"
#include "InterfaceQt/QTZ_Widgets.h"
#include "InterfaceQt/QTZ_ZarnApplicationWindow.h"
#include "mesh/Face.h"
#include "mesh/Material.h"
#include "mesh/Vertex.h"
#include "scene/commands/CommandNames.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/SceneManager.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Shape.h"
#include "tests/support/qt/MainWindowFixture.h"

#ifndef ZARN_BUILD_DIR
#error "ZARN_BUILD_DIR names the build folder that holds the program and its Resources/"
#endif

namespace zarn::test {

// A per-user data location of its own for the test's lifetime: the
// desktop's data location (XDG_DATA_HOME) points into a fresh temporary
// folder whose name holds a double quote, a dollar, a backtick and blanks.
class DataFolderSandbox
{
public:
    QTemporaryDir root;
    QString dataHome;

    DataFolderSandbox()
    {
        previous = qgetenv("XDG_DATA_HOME");
        hadPrevious = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        dataHome = root.path() + QStringLiteral("/my \"data\" $HOME `id`");
        QDir().mkpath(dataHome);
        qputenv("XDG_DATA_HOME", dataHome.toUtf8());
    }
    ~DataFolderSandbox()
    {
        if (hadPrevious)
            qputenv("XDG_DATA_HOME", previous);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    // The program's data folder, ending in "/".
    QString dataFolder() const { return dataHome + QStringLiteral("/org.zarn/2.5/"); }
    QString file(const QString& relative) const { return dataFolder() + relative; }
    bool exists(const QString& relative) const { return QFileInfo::exists(file(relative)); }

private:
    QByteArray previous;
    bool hadPrevious = false;
};

// Answers the modal dialogs as they come: a file dialog takes the next of
// files (choosing the file type of its extension, as the user does) while
// any are left; otherwise each answer is the label of the button to click;
// with none left a dialog is closed (Cancel). The texts of the dialogs other
// than the answered file dialogs are kept in order; of the answered file
// dialogs, what they offered before the answer.
class ModalScript
{
public:
    struct FileDialogSeen {
        QString title;
        QString filter;   // the file type selected
        QString proposed; // the path the dialog proposed
    };
    std::vector<QString> answers;
    std::vector<QString> asked;
    std::vector<QString> files;
    std::vector<FileDialogSeen> fileDialogs;
    size_t filesGiven = 0;

    ModalScript()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this]() { answer(); });
        timer.start();
    }

private:
    QTimer timer;

    void answer()
    {
        QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        if (auto* fileDialog = qobject_cast<QFileDialog*>(dialog); fileDialog && filesGiven < files.size()) {
            const QStringList proposed = fileDialog->selectedFiles();
            fileDialogs.push_back({fileDialog->windowTitle(), fileDialog->selectedNameFilter(),
                                   proposed.isEmpty() ? QString() : proposed.first()});
            const QString path = files[filesGiven++];
            const QString pattern = QStringLiteral("*.") + QFileInfo(path).suffix();
            for (const QString& filter : fileDialog->nameFilters())
                if (filter.contains(pattern, Qt::CaseInsensitive))
                    fileDialog->selectNameFilter(filter);
            fileDialog->selectFile(path);
            dialog->accept();
            return;
        }
        QString text;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            text += label->text();
        asked.push_back(text);
        if (answers.empty()) {
            dialog->reject();
            return;
        }
        const QString label = answers.front();
        answers.erase(answers.begin());
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            if (button->text() == label) {
                button->click();
                return;
            }
        dialog->reject();
    }
};

// The program built from a command line: argv[0] is the program in the
// build folder (its Resources/ beside it) unless a program path is given;
// extra words follow it. Shown and exposed unless asked not to show.
struct ProgramWindow {
    std::vector<std::string> words;
    std::vector<char*> argv;
    std::unique_ptr<QTZ_ApplicationWindow> window;
    bool exposed = false;

    explicit ProgramWindow(std::vector<std::string> extra = {}, std::string program = ZARN_BUILD_DIR "/zarn",
                           bool show = true)
    {
        words.push_back(program);
        for (std::string& word : extra)
            words.push_back(word);
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        window.reset(new QTZ_ApplicationWindow(int(words.size()), argv.data()));
        if (!show)
            return;
        window->show();
        window->scene->applicationManager->redrawViews();
        exposed = QTest::qWaitForWindowExposed(window.get(), windowWaitMs);
        QCoreApplication::processEvents();
    }
    ~ProgramWindow() { destroy(); }

    // Asks the window to close as the user does; true when it closed.
    bool close() { return window->close(); }
    // Destroys the window, as the end of the program does.
    void destroy()
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Scene* scene() const { return window->scene; }

    // Runs the command as its menu entry does, then the draw pass that
    // refreshes the windows.
    void fromMenu(int comID)
    {
        QTZ_MenuAction entry(comID, window.get());
        window->menuTriggered(&entry);
        viewImage();
    }
    void fromMenu(const char* name)
    {
        const int comID = comIDFromName(name);
        ASSERT_GE(comID, 0) << name;
        fromMenu(comID);
    }
    // A changed selection and the draw pass after it.
    void redraw()
    {
        window->scene->selectionManager->selectionChanged(true);
        viewImage();
    }
    SceneApplicationManager* application() const { return window->scene->applicationManager; }
    QTZ_GLWidget* view() const { return window->glView; }

    // The view's picture as drawn now.
    QImage viewImage() const
    {
        view()->update();
        QCoreApplication::processEvents();
        return view()->grabFramebuffer();
    }

    // Mouse and keys over the view, at device pixels (y from the top).
    QPoint logical(int deviceX, int deviceY) const
    {
        const double ratio = view()->devicePixelRatioF();
        return QPoint(int(deviceX / ratio), int(deviceY / ratio));
    }
    void press(int deviceX, int deviceY, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mousePress(view(), button, modifiers, logical(deviceX, deviceY));
    }
    void release(int deviceX, int deviceY, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseRelease(view(), button, modifiers, logical(deviceX, deviceY));
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(view(), key, modifiers); }

    // Mouse events with the whole set of buttons held after them, for
    // chords and drags, at device pixels (y from the top).
    void mouseEvent(QEvent::Type type, int deviceX, int deviceY, Qt::MouseButton button, Qt::MouseButtons held,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const double ratio = view()->devicePixelRatioF();
        const QPointF local(deviceX / ratio, deviceY / ratio);
        QMouseEvent event(type, local, view()->mapToGlobal(local.toPoint()), button, held, modifiers);
        QCoreApplication::sendEvent(view(), &event);
    }
    // Presses the buttons one after another at (fromX, fromY), moves to
    // (toX, toY) in steps, releases them in reverse order.
    void drag(int fromX, int fromY, int toX, int toY, std::vector<Qt::MouseButton> buttons,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier, int steps = 8)
    {
        Qt::MouseButtons held;
        for (Qt::MouseButton button : buttons) {
            held |= button;
            mouseEvent(QEvent::MouseButtonPress, fromX, fromY, button, held, modifiers);
        }
        for (int i = 1; i <= steps; ++i)
            mouseEvent(QEvent::MouseMove, fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps,
                       Qt::NoButton, held, modifiers);
        for (auto b = buttons.rbegin(); b != buttons.rend(); ++b) {
            held &= ~Qt::MouseButtons(*b);
            mouseEvent(QEvent::MouseButtonRelease, toX, toY, *b, held, modifiers);
        }
        QCoreApplication::processEvents();
    }
    // One wheel step (one notch, 120 eighths of a degree) at device pixels.
    void wheel(int deviceX, int deviceY, int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const double ratio = view()->devicePixelRatioF();
        const QPointF local(deviceX / ratio, deviceY / ratio);
        QWheelEvent event(local, view()->mapToGlobal(local.toPoint()), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view(), &event);
    }
};

// The program in a 1000 x 800 window on a data folder of its own, modal
// questions answered from script: the start of the window tests that work
// in the 3D view. Positions are device pixels from the top left.
struct ProgramInView {
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    Scene& scene = *program.scene();
    SceneToolManager& tools = *scene.toolManager;
    SceneSelectionManager& selection = *scene.selectionManager;
    UndoStack& stack = scene.commandManager->modelUndoStack;

    ProgramInView()
    {
        program.window->resize(1000, 800);
        QCoreApplication::processEvents();
    }

    // Runs the command of that name as the window's menus and keys do.
    void run(const char* name, int phase = CommandPhase::Menu)
    {
        program.window->zarnWindow->executeCommand(comIDFromName(name), "", phase, 0, 0);
        QCoreApplication::processEvents();
    }
    const Array<Shape*>& shapes() { return scene.objectManager->modelShapes; }
    bool onlyTool(Tool* tool) { return tools.activeTools.count == 1 && tools.activeTools[0] == tool; }
    Viewport* viewport() { return scene.displayManager->currentLayout->activeViewport; }
    int viewHeight() { return scene.displayManager->viewHeight; }
    // Where p shows in the active view.
    QPoint at(const Point3D& p)
    {
        const Point3D w = viewport()->project(p);
        return QPoint(int(std::lround(w.x)), viewHeight() - int(std::lround(w.y)));
    }
    // Object mode with every object selected and framed, the view zoomed
    // out by `zoomOut` wheel notches, then drawn.
    void frameAll(int zoomOut = 0)
    {
        selection.setSelectionMode(SelectionMode::Object);
        selection.selectAll();
        run("Frame Selection");
        for (int i = 0; i < zoomOut; ++i)
            program.wheel(500, 370, -1);
        program.viewImage();
    }
    // Motion without a button, as it comes when no context is current
    // (another window painted last).
    void hover(QPoint p)
    {
        program.view()->doneCurrent();
        program.mouseEvent(QEvent::MouseMove, p.x(), p.y(), Qt::NoButton, Qt::NoButton);
    }
    void press(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        hover(p);
        program.mouseEvent(QEvent::MouseButtonPress, p.x(), p.y(), button, button);
    }
    void moveHeld(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        program.mouseEvent(QEvent::MouseMove, p.x(), p.y(), Qt::NoButton, button);
    }
    // The release, then the view drawn.
    void release(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        program.mouseEvent(QEvent::MouseButtonRelease, p.x(), p.y(), button, Qt::NoButton);
        program.viewImage();
    }
    void click(QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        press(p, button);
        release(p, button);
    }
    // The first face of the shape whose corners all lie above y = 0; null
    // when none does.
    static Face* topFace(const Shape& shape)
    {
        for (int32_t i = 0; i < shape.faces.count; ++i) {
            Face* f = shape.faces[i];
            bool up = true;
            for (int32_t c = 0; c < f->corners.count; ++c)
                up = up && f->corners[c].vertex->y > 0.0f;
            if (up)
                return f;
        }
        return nullptr;
    }
};

// Loose picture checks: the pixels of rect (clipped to the image) whose
// colour lies within tolerance of colour in every channel.
// Frees the scene's materials from `from` on: the scene's list does not own
// them, so a test that loaded files frees what they brought before the leak
// check runs.
inline void freeSceneMaterials(Array<Material*>& materials, int32_t from = 0)
{
    for (int32_t i = from; i < materials.count; ++i)
        delete materials[i];
    materials.count = from;
}

inline int countPixelsNear(const QImage& image, QRect rect, QColor colour, int tolerance = 8)
{
    rect = rect.intersected(image.rect());
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) <= tolerance &&
                std::abs(pixel.green() - colour.green()) <= tolerance &&
                std::abs(pixel.blue() - colour.blue()) <= tolerance)
                ++count;
        }
    return count;
}

} // namespace zarn::test
