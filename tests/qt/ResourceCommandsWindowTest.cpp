// The settings-free resource entries of the program's menus in the real
// window: screenshots, the reference image of an axis view, the UV layout
// image, the external renderer and the help entries, with every dialog
// answered by script.

#include <gtest/gtest.h>

#include <QLabel>
#include <QStatusBar>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "InterfaceQt/QTZ_StatusPopup.h"
#include "core/ElementFlags.h"
#include "core/PrefItem.h"
#include "io/ZrbSceneReader.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"
#include "scene/options/OptionVariables.h"
#include "scene/options/PrefGroup.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/application/SceneFileFormats.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "shapes/Shape.h"
#include "shapes/TransformSet.h"
#include "tests/support/shapes/ShapeBuilders.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/qt/MenuClicks.h"
#include "tests/support/qt/ProgramWindow.h"

using namespace zarn::test;

namespace {

// Clicks the menu entry of comID and lets the events it leaves run.
void choose(ProgramWindow& program, int comID)
{
    chooseMenuRow(program.window->menuBar, comID);
    QCoreApplication::processEvents();
}

// Runs a command by name through the adapter, with the menu phase but without a menu row being
// clicked. As in choose, the events left behind run before it returns, so callers can check the
// result at once.
void run(ProgramWindow& program, const char* name)
{
    program.window->zarnWindow->executeCommand(comIDFromName(name), "", CommandPhase::Menu, 0, 0);
    QCoreApplication::processEvents();
}

// Pixels of a and b (same size) further apart than tolerance in a channel.
int differingPixels(const QImage& a, const QImage& b, int tolerance)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            // A pixel counts once however many channels differ, and a difference equal to the
            // tolerance still passes: with 24, a red of 100 against 124 is the same and against
            // 125 is not.
            if (std::abs(p.red() - q.red()) > tolerance || std::abs(p.green() - q.green()) > tolerance ||
                std::abs(p.blue() - q.blue()) > tolerance)
                ++count;
        }
    return count;
}

// Counts the paint events of a widget.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event travel on to the widget, so the paint is counted and still takes
        // place.
        return false;
    }
};

// The process's working folder for a scope.
struct WorkingFolder {
    // Members are initialised before the constructor body runs, so this holds the folder as it was
    // before the change.
    QString previous = QDir::currentPath();
    explicit WorkingFolder(const std::filesystem::path& folder)
    {
        QDir::setCurrent(QString::fromStdString(folder.string()));
    }
    ~WorkingFolder() { QDir::setCurrent(previous); }
};

// A named pipe a child process waits on until released; released at the
// latest when the scope ends, so that no child waits for ever.
struct ReleasePipe {
    std::string path;
    bool made = false;
    bool released = false;

    // Creating the pipe can fail, for instance when the name is taken. made records that, and
    // release then does nothing.
    explicit ReleasePipe(std::string at) : path(std::move(at)) { made = ::mkfifo(path.c_str(), 0600) == 0; }
    // Runs on an early return from a failed assertion too. The timeout of 0 makes one attempt
    // without waiting, which is enough for a child that already has the pipe open.
    ~ReleasePipe() { release(0); }

    // Writes a line once a reader has the pipe open, waiting up to timeout
    // milliseconds for one; false when none came.
    bool release(int timeout = 20000)
    {
        // A second call neither waits nor writes again, so the destructor has no effect after a
        // successful release.
        if (released || !made)
            return released;
        int pipe = -1;
        const bool opened = QTest::qWaitFor(
            [&] {
                // With O_NONBLOCK, opening for writing fails at once while no reader is there, and
                // qWaitFor tries again while running events. A blocking open would freeze the
                // window together with the test.
                pipe = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                return pipe >= 0;
            },
            timeout);
        if (!opened)
            return false;
        // The newline is what completes the reader's line. A partial write does not count as
        // released.
        released = ::write(pipe, "go\n", 3) == 3;
        ::close(pipe);
        return released;
    }
};

TEST(ResourceCommandsWindow, ScreenshotAndUvImageFromTheMenus)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    ScratchFolder folder;
    Scene& scene = *program.scene();
    // The builder returns an owning pointer, and release hands the cube over to the scene.
    scene.objectManager->addShape(shapetest::makeCube(3.0f).release());
    // Taken before the command runs, as the reference for the saved file. Converting both to RGB32
    // leaves alpha out of the comparison.
    const QImage direct = program.viewImage().convertToFormat(QImage::Format_RGB32);

    ModalScript script;
    const std::string shot = (folder / "shot.png").string();
    // The answers are used up in order and stay in the list, so later paths are appended and
    // filesGiven climbs from 1 to 3 in the course of the test.
    script.files = {QString::fromStdString(shot)};
    choose(program, 128);
    ASSERT_EQ(script.filesGiven, 1u);
    const QImage saved = QImage(QString::fromStdString(shot)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(saved.isNull());
    // differingPixels walks the first image's size and reads both, so the sizes must match before
    // it is called.
    ASSERT_EQ(saved.size(), direct.size());
    // The colour is read near the lower left corner, away from the cube, so the test does not
    // depend on which background is set.
    const QColor background = saved.pixelColor(2, saved.height() - 3);
    EXPECT_GT(countPixelsNear(saved, saved.rect(), background, 8), 0);
    EXPECT_LT(countPixelsNear(saved, saved.rect(), background, 8), saved.width() * saved.height() - 200)
        << "the cube shows";
    // Up to two percent of the pixels may differ, to allow for small differences between two
    // renderings: an 800 by 600 view has 480000 pixels, so fewer than 9600.
    EXPECT_LT(differingPixels(saved, direct, 24), saved.width() * saved.height() / 50);

    // four viewports: the whole view area, borders included
    scene.displayManager->setViewportLayout(1, true);
    const QImage four = program.viewImage().convertToFormat(QImage::Format_RGB32);
    const std::string shotFour = (folder / "four.png").string();
    script.files.push_back(QString::fromStdString(shotFour));
    choose(program, 128);
    ASSERT_EQ(script.filesGiven, 2u);
    const QImage savedFour = QImage(QString::fromStdString(shotFour)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(savedFour.size(), four.size());
    EXPECT_LT(differingPixels(savedFour, four, 24), four.width() * four.height() / 50);
    // The same limit used the other way round: a file that still showed the single view would stay
    // below it.
    EXPECT_GT(differingPixels(savedFour, saved, 24), four.width() * four.height() / 50) << "not the single view";
    scene.displayManager->setViewportLayout(0, true);

    // a cube made from the menu, with its UV proxy, selected as an object
    run(program, "Cube");
    // The UV proxies are brought up to date here, because the layout image is drawn from UV shapes
    // and the assertion below needs at least one.
    scene.commandManager->syncUVProxies(true);
    ASSERT_GE(scene.objectManager->uvShapes.count, 1);
    // The last entry is the cube just made from the menu, not the one added directly at the start.
    Shape* made = scene.objectManager->modelShapes[scene.objectManager->modelShapes.count - 1];
    scene.selectionManager->setSelectionMode(SelectionMode::Object);
    scene.selectionManager->setSelection(Array<Geometry*>());
    // The flag is set by hand after the old selection is emptied, so selectionChanged has to
    // follow to make the selection manager take notice.
    made->flags |= ElementFlags::Selected;
    scene.selectionManager->selectionChanged(true);
    const std::string uv = (folder / "uv.png").string();
    script.files.push_back(QString::fromStdString(uv));
    choose(program, 295);
    ASSERT_EQ(script.filesGiven, 3u);
    const QImage layout(QString::fromStdString(uv));
    ASSERT_FALSE(layout.isNull());
    EXPECT_EQ(layout.size(), QSize(512, 512));
    // Tolerance 0 asks for exactly this grey, so a blended edge pixel does not count.
    EXPECT_GT(countPixelsNear(layout, layout.rect(), QColor(127, 127, 127), 0), 0) << "grey lines";
    EXPECT_TRUE(script.asked.empty());
}

TEST(ResourceCommandsWindow, ViewportImageSetMovedAndDeleted)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    ScratchFolder folder;
    Scene& scene = *program.scene();
    SceneDisplayManager& display = *scene.displayManager;
    TransformSet& set = *scene.toolManager->transformSet;
    UndoStack& history = scene.commandManager->modelUndoStack;
    QTZ_StatusPopup* popup = program.window->statusPopup;
    const std::string picture = (folder / "red.png").string();
    QImage red(64, 32, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(QString::fromStdString(picture)));
    const std::string broken = (folder / "broken.png").string();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // command reads it.
    std::ofstream(broken) << "not a picture";

    // refused on the perspective view
    ModalScript script;
    script.answers = {QStringLiteral("OK")};
    // Makes sure of the starting point: the refusal below means something only while the
    // perspective camera is active.
    ASSERT_EQ(display.currentLayout->activeViewport->camera, display.perspectiveCamera);
    choose(program, 144);
    ASSERT_EQ(script.asked.size(), 1u);
    EXPECT_TRUE(
        script.asked[0].contains(QStringLiteral("You can only set viewport images for non-UV, fixed ortho cameras")));
    // The refusal comes before the file dialog, so no file was asked for.
    EXPECT_EQ(script.filesGiven, 0u);

    run(program, "Front Orthographic View");
    ViewCamera* front = display.frontCamera;
    ASSERT_EQ(display.currentLayout->activeViewport->camera, front);

    // a file that holds no picture is named and sets nothing
    script.files = {QString::fromStdString(broken)};
    choose(program, 144);
    ASSERT_EQ(script.filesGiven, 1u);
    EXPECT_EQ(front->imagePlane, nullptr);
    EXPECT_EQ(popup->label->text().toStdString(), "Could not load the image " + broken);

    // Taken after the failed load, so it is the picture without a plane. Its red pixels are the
    // base that later counts are compared with.
    const QImage before = program.viewImage().convertToFormat(QImage::Format_RGB32);
    script.files.push_back(QString::fromStdString(picture));
    choose(program, 144);
    ASSERT_EQ(script.filesGiven, 2u);
    ASSERT_NE(front->imagePlane, nullptr);
    const QImage after = program.viewImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(countPixelsNear(after, after.rect(), QColor(255, 0, 0), 40),
              countPixelsNear(before, before.rect(), QColor(255, 0, 0), 40) + 100)
        << "the plane shows in the next frame";

    // selected, the plane follows the move handle's X arrow
    choose(program, 145);
    Shape* plane = front->imagePlane;
    // indexOf gives -1 for a shape that is not in the list, so this shows that the move handle
    // will act on the plane.
    ASSERT_GE(set.affectedShapes.indexOf(plane), 0);
    program.viewImage();
    Viewport& viewport = *display.currentLayout->activeViewport;
    const Point3D pivot = *set.pivot;
    // The point lies on the arrow, at 85 percent of the handle's size right of the pivot: a pivot
    // at 300 and a size of 100 give 385.
    const int x = int(std::lround(viewport.project(pivot).x + 0.85f * toolOptions.manipulatorSize));
    // Projected heights count from the bottom and mouse positions from the top, so y is turned
    // over: in a view 600 high, 200 becomes 400.
    const int y = display.viewHeight - int(std::lround(viewport.project(pivot).y));
    // The world length of one pixel at the pivot's depth turns the 40 pixels of the drag into the
    // distance expected below.
    const float pixel = viewport.worldLengthOfPixels(1, pivot);
    std::vector<Point3D> start;
    // The coordinates are copied, since the drag changes the vertices in place.
    for (int32_t i = 0; i < plane->vertices.count; ++i)
        start.push_back(*plane->vertices[i]);
    const int32_t steps = history.undoList.count;
    // Reading the view may have left its OpenGL context current. It is released here, so the mouse
    // handlers cannot rely on that.
    program.view()->doneCurrent();
    // A move without a button comes first, so the handle under the pointer can be picked up before
    // the press.
    program.mouseEvent(QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton);
    program.drag(x, y, x + 40, y, {Qt::LeftButton});
    ASSERT_EQ(plane->vertices.count, int32_t(start.size()));
    for (int32_t i = 0; i < plane->vertices.count; ++i) {
        EXPECT_NEAR(plane->vertices[i]->x - start[size_t(i)].x, 40 * pixel, 0.01f) << i;
        // The X arrow must leave the other axes untouched, so they are compared exactly, while x
        // has a tolerance for rounding.
        EXPECT_EQ(plane->vertices[i]->y, start[size_t(i)].y) << i;
        EXPECT_EQ(plane->vertices[i]->z, start[size_t(i)].z) << i;
    }
    // The whole drag is one undo step, however many mouse moves it was made of.
    EXPECT_EQ(history.undoList.count, steps + 1);

    // deleted: the manipulators let go and the move's record goes with it
    choose(program, 146);
    EXPECT_EQ(front->imagePlane, nullptr);
    EXPECT_EQ(set.vertices.count, 0);
    // The drag's undo step refers to vertices that no longer exist, so it is taken out and the
    // count returns to its value before the drag.
    EXPECT_EQ(history.undoList.count, steps);
    const QImage gone = program.viewImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_LT(countPixelsNear(gone, gone.rect(), QColor(255, 0, 0), 40),
              countPixelsNear(before, before.rect(), QColor(255, 0, 0), 40) + 100);
    // the same drag again moves nothing and touches nothing freed
    program.view()->doneCurrent();
    program.mouseEvent(QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton);
    program.drag(x, y, x + 40, y, {Qt::LeftButton});
    EXPECT_EQ(history.undoList.count, steps);
    EXPECT_EQ(front->imagePlane, nullptr);
    // This test adds no shape of its own, so anything in the list would be a remnant of the plane.
    EXPECT_EQ(scene.objectManager->allShapes.count, 0);
    EXPECT_EQ(script.asked.size(), 1u);
}

TEST(ResourceCommandsWindow, RenderExternalRunsTheProgramWithoutAShellOrAWait)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    ScratchFolder folder;
    // The scratch folder is declared first and so removed last, after the old working folder is
    // back in place.
    WorkingFolder working(folder.path());
    program.scene()->objectManager->addShape(shapetest::makeCube(1.0f).release());

    const std::string dir = folder.path().string();
    ReleasePipe pipe(dir + "/release");
    ASSERT_TRUE(pipe.made);
    const std::string script = dir + "/render.sh";
    // The script writes its arguments one per line, copies the scene and only then renames
    // args.part to args.txt, so that name appearing means both are complete. It then blocks on the
    // pipe until the test releases it, and exits with 3 so that its status can be told from
    // success.
    std::ofstream(script) << "#!/bin/sh\n"
                             "for word in \"$@\"; do printf '%s\\n' \"$word\"; done > \"" +
                                 dir +
                                 "/args.part\"\n"
                                 "cp \"$1\" \"" +
                                 dir +
                                 "/scene.copy\"\n"
                                 "mv \"" +
                                 dir + "/args.part\" \"" + dir +
                                 "/args.txt\"\n"
                                 "read line < \"" +
                                 pipe.path +
                                 "\"\n"
                                 "exit 3\n";
    // The file is started as a program in its own right, so it needs the right to execute.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    PrefGroup* group = program.application()->prefGroup(ComID::RenderExternalOptions);
    *group->findItem("Render Command")->text() = String(script.c_str());
    *group->findItem("Command Line Options")->text() = String("+W64 \"a b\" $(touch pwned); rm x");

    ModalScript answers;
    choose(program, 190);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(dir + "/args.txt"); }, 20000));
    // the renderer now waits on the pipe: the window must still paint
    PaintCounter counter;
    // The counter goes in after the script has reported, so a paint counted here happened while
    // the child was still running.
    program.view()->installEventFilter(&counter);
    program.view()->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 20000));
    program.view()->removeEventFilter(&counter);
    ASSERT_TRUE(pipe.release());
    QStatusBar* status = program.window->statusBar();
    // The status arrives through the event loop once the child has ended, so it is waited for and
    // not read at once.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return status->currentMessage() == QLatin1String("Render command exited with status 3"); }, 20000))
        << status->currentMessage().toStdString();

    std::ifstream in(dir + "/args.txt");
    std::vector<std::string> words;
    for (std::string word; std::getline(in, word);)
        words.push_back(word);
    const std::string scenePath = sandbox.dataFolder().toStdString() + "Temp/RenderScene.zrb";
    // The scene's path comes first. Quotes hold "a b" together and are removed, other spaces
    // split, and $( ) and ; stay plain characters, so "$(touch pwned);" arrives as two words.
    EXPECT_EQ(words, (std::vector<std::string>{scenePath, "+W64", "a b", "$(touch", "pwned);", "rm", "x"}));
    // the renderer's copy parses as the scene's binary file, cube included
    SceneContents copy;
    String reason;
    EXPECT_TRUE(readZrbScene(String((dir + "/scene.copy").c_str()), *program.scene(), copy, reason)) << reason.text();
    EXPECT_GE(copy.shapes.count, 1);
    // Equal sizes show that the scene file was complete when the program started to copy it.
    EXPECT_EQ(std::filesystem::file_size(dir + "/scene.copy"), std::filesystem::file_size(scenePath));
    // The file would appear here if a shell had run the options, since this is the working folder.
    // The previous folder is checked as well.
    EXPECT_FALSE(std::filesystem::exists(dir + "/pwned"));
    EXPECT_FALSE(std::filesystem::exists(working.previous.toStdString() + "/pwned"));
    EXPECT_TRUE(answers.asked.empty());
}

TEST(ResourceCommandsWindow, HelpAndTestEntries)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    ModalScript script;
    EditorWindowSet* windows = program.application()->editorWindows;
    // The windows are reached through pointers, so they are asserted before the menu entries are
    // tried.
    ASSERT_TRUE(windows && windows->contextHelp && windows->tutorials);
    choose(program, 126);
    EXPECT_TRUE(windows->contextHelp->isOpen());
    choose(program, 129);
    EXPECT_TRUE(windows->tutorials->isOpen());

    QTZ_StatusPopup* popup = program.window->statusPopup;
    choose(program, 120);
    EXPECT_EQ(popup->label->text(), QStringLiteral("No online manual is configured for this build."));
    // Hidden again, so that the popup seen after the next command was raised by that command.
    popup->hide();
    program.window->zarnWindow->executeCommand(ComID::TestFunction, "", CommandPhase::Menu, 0, 0);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(popup->label->text().startsWith(QStringLiteral("Testing status popup")));
    popup->hide();
    // Counts taken beforehand: the two commands below report success but must leave the shapes,
    // the undo steps and the hidden popup as they are.
    const int32_t shapes = program.scene()->objectManager->allShapes.count;
    const int32_t steps = program.scene()->commandManager->modelUndoStack.undoList.count;
    for (int comID : {150, 310})
        EXPECT_TRUE(program.window->zarnWindow->executeCommand(comID, "", CommandPhase::Menu, 0, 0));
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(program.scene()->objectManager->allShapes.count, shapes);
    EXPECT_EQ(program.scene()->commandManager->modelUndoStack.undoList.count, steps);
    EXPECT_TRUE(script.asked.empty());
}

} // namespace
