// The screenshot, UV image, external renderer and help entries of the
// program's menus, run in the real window with the file dialogs answered.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "InterfaceQt/QTZ_CustomMenu.h"
#include "InterfaceQt/QTZ_StatusPopup.h"
#include "core/ElementFlags.h"
#include "core/PrefItem.h"
#include "scene/PrefGroup.h"
#include "scene/SceneDisplayManager.h"
#include "scene/SceneObjectManager.h"
#include "scene/SceneSelectionManager.h"
#include "scene/SceneToolManager.h"
#include "shapes/TransformSet.h"
#include "scene/ViewCamera.h"
#include "scene/ViewportLayout.h"
#include "tests/shapes/ShapeBuilders.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/qt/ProgramWindow.h"

using namespace zarn::test;

namespace {

// Answers each file dialog with the next path, choosing the file type of its
// extension as the user does.
class FileDialogAnswers
{
public:
    std::vector<QString> paths;
    size_t answered = 0;

    FileDialogAnswers()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this]() {
            QFileDialog* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || answered >= paths.size())
                return;
            const QString path = paths[answered++];
            const QString pattern = QStringLiteral("*.") + QFileInfo(path).suffix();
            for (const QString& filter : dialog->nameFilters())
                if (filter.contains(pattern, Qt::CaseInsensitive))
                    dialog->selectNameFilter(filter);
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        });
        timer.start();
    }

private:
    QTimer timer;
};

// Opens the menu of the bar that holds the entry of comID and clicks it.
void chooseMenuEntry(QTZ_ApplicationWindow* window, int comID)
{
    QTZ_CustomMenuBar* bar = window->menuBar;
    for (int32_t m = 0; m < bar->items.count; ++m) {
        QTZ_CustomMenu* menu = bar->items[m]->menu;
        int row = -1;
        for (int32_t i = 0; i < menu->items.count && row < 0; ++i)
            if (menu->items[i].kind == 0 && menu->items[i].action && menu->items[i].action->comID == comID)
                row = i;
        if (row < 0)
            continue;
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->items[m]->geometry().center());
        ASSERT_TRUE(menu->isVisible());
        const QPoint centre = menu->items[row].rect.center();
        QMouseEvent move(QEvent::MouseMove, QPointF(centre), QPointF(menu->mapToGlobal(centre)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(menu, &move);
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, centre);
        QCoreApplication::processEvents();
        return;
    }
    FAIL() << "no menu entry runs " << comID;
}

// Pixels of a and b (same size) further apart than tolerance in a channel.
int differingPixels(const QImage& a, const QImage& b, int tolerance)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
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
        return false;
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
    Shape* cube = shapetest::makeCube(3.0f).release();
    scene.objectManager->addShape(cube);
    const QImage direct = program.viewImage().convertToFormat(QImage::Format_RGB32);

    const std::string shot = (folder / "shot.png").string();
    FileDialogAnswers answers;
    answers.paths = {QString::fromStdString(shot)};
    chooseMenuEntry(program.window.get(), 128);
    ASSERT_EQ(answers.answered, 1u);
    const QImage saved = QImage(QString::fromStdString(shot)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(saved.isNull());
    ASSERT_EQ(saved.size(), direct.size());
    const QColor background = saved.pixelColor(2, saved.height() - 3);
    EXPECT_GT(countPixelsNear(saved, saved.rect(), background, 8), 0);
    EXPECT_LT(countPixelsNear(saved, saved.rect(), background, 8), saved.width() * saved.height() - 200)
        << "the cube shows";
    EXPECT_LT(differingPixels(saved, direct, 24), saved.width() * saved.height() / 50);

    // four viewports: the whole view area, borders included
    scene.displayManager->setViewportLayout(1, true);
    const QImage four = program.viewImage().convertToFormat(QImage::Format_RGB32);
    const std::string shotFour = (folder / "four.png").string();
    answers.paths.push_back(QString::fromStdString(shotFour));
    chooseMenuEntry(program.window.get(), 128);
    ASSERT_EQ(answers.answered, 2u);
    const QImage savedFour = QImage(QString::fromStdString(shotFour)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(savedFour.size(), four.size());
    EXPECT_LT(differingPixels(savedFour, four, 24), four.width() * four.height() / 50);
    EXPECT_GT(differingPixels(savedFour, saved, 24), four.width() * four.height() / 50) << "not the single view";
    scene.displayManager->setViewportLayout(0, true);

    // a cube made from the menu comes with its UV proxy, selected
    program.window->zarnWindow->executeCommand(108, "", CommandPhase::Menu, 0, 0);
    const std::string uv = (folder / "uv.png").string();
    answers.paths.push_back(QString::fromStdString(uv));
    chooseMenuEntry(program.window.get(), 295);
    ASSERT_EQ(answers.answered, 3u);
    const QImage layout(QString::fromStdString(uv));
    ASSERT_FALSE(layout.isNull());
    EXPECT_EQ(layout.size(), QSize(512, 512));
    EXPECT_GT(countPixelsNear(layout, layout.rect(), QColor(127, 127, 127), 0), 0) << "grey lines";
}

TEST(ResourceCommandsWindow, ViewportImageSetSelectedAndDeleted)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    ScratchFolder folder;
    SceneDisplayManager& display = *program.scene()->displayManager;
    const std::string picture = (folder / "red.png").string();
    QImage red(64, 32, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(QString::fromStdString(picture)));

    // refused on the perspective view
    {
        ModalScript script;
        script.answers = {QStringLiteral("OK")};
        chooseMenuEntry(program.window.get(), 144);
        ASSERT_EQ(script.asked.size(), 1u);
        EXPECT_TRUE(script.asked[0].contains(
            QStringLiteral("You can only set viewport images for non-UV, fixed ortho cameras")));
    }

    display.setViewportLayout(1, true);
    ViewportLayout* layout = display.currentLayout;
    Viewport* top = nullptr;
    for (int32_t i = 0; i < layout->viewports.count; ++i)
        if (layout->viewports[i]->camera == display.topCamera)
            top = layout->viewports[i];
    ASSERT_TRUE(top);
    layout->activeViewport = top;
    const QImage before = program.viewImage().convertToFormat(QImage::Format_RGB32);
    FileDialogAnswers answers;
    answers.paths = {QString::fromStdString(picture)};
    chooseMenuEntry(program.window.get(), 144);
    ASSERT_EQ(answers.answered, 1u);
    ASSERT_TRUE(display.topCamera->imagePlane);
    const QImage after = program.viewImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(countPixelsNear(after, after.rect(), QColor(255, 0, 0), 40),
              countPixelsNear(before, before.rect(), QColor(255, 0, 0), 40) + 100)
        << "the plane shows in the next frame";

    chooseMenuEntry(program.window.get(), 145);
    EXPECT_GE(program.scene()->toolManager->transformSet->affectedShapes.indexOf(display.topCamera->imagePlane), 0);
    chooseMenuEntry(program.window.get(), 146);
    EXPECT_EQ(display.topCamera->imagePlane, nullptr);
    EXPECT_EQ(program.scene()->toolManager->transformSet->vertices.count, 0);
    // a move drag over the view afterwards touches nothing freed
    const QSize size = program.viewImage().size();
    program.drag(size.width() / 4, size.height() / 4, size.width() / 4 + 30, size.height() / 4 + 10,
                 {Qt::LeftButton});
    EXPECT_EQ(display.topCamera->imagePlane, nullptr);
}

TEST(ResourceCommandsWindow, RenderExternalRunsTheProgramWithoutAShellOrAWait)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    ScratchFolder folder;
    const std::string previous = QDir::currentPath().toStdString();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(folder.path().string())));
    program.scene()->objectManager->addShape(shapetest::makeCube(1.0f).release());

    const std::string dir = folder.path().string();
    const std::string fifo = dir + "/release";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string script = dir + "/render.sh";
    std::ofstream(script) << "#!/bin/sh\n"
                             "for word in \"$@\"; do printf '%s\\n' \"$word\"; done > \"" + dir + "/args.part\"\n"
                             "cp \"$1\" \"" + dir + "/scene.copy\"\n"
                             "mv \"" + dir + "/args.part\" \"" + dir + "/args.txt\"\n"
                             "read line < \"" + fifo + "\"\n"
                             "exit 3\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    PrefGroup* group = program.application()->prefGroup(191);
    *group->findItem("Render Command")->text() = String(script.c_str());
    *group->findItem("Command Line Options")->text() = String("+W64 \"a b\" $(touch pwned); rm x");

    chooseMenuEntry(program.window.get(), 190);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(dir + "/args.txt"); }, 20000));
    // the renderer now waits on the pipe: the window must still paint
    PaintCounter counter;
    program.view()->installEventFilter(&counter);
    program.view()->update();
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 20000));
    program.view()->removeEventFilter(&counter);
    const int pipe = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(pipe, 0);
    ASSERT_EQ(::write(pipe, "go\n", 3), 3);
    ::close(pipe);
    QStatusBar* status = program.window->statusBar();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return status->currentMessage() == QLatin1String("Render command exited with status 3"); }, 20000))
        << status->currentMessage().toStdString();

    std::ifstream in(dir + "/args.txt");
    std::vector<std::string> words;
    for (std::string word; std::getline(in, word);)
        words.push_back(word);
    const std::string scenePath = sandbox.dataFolder().toStdString() + "Temp/RenderScene.zrb";
    EXPECT_EQ(words, (std::vector<std::string>{scenePath, "+W64", "a b", "$(touch", "pwned);", "rm", "x"}));
    EXPECT_TRUE(std::filesystem::exists(dir + "/scene.copy"));
    EXPECT_EQ(std::filesystem::file_size(dir + "/scene.copy"), std::filesystem::file_size(scenePath));
    EXPECT_FALSE(std::filesystem::exists(dir + "/pwned"));
    EXPECT_FALSE(std::filesystem::exists(previous + "/pwned"));
    QDir::setCurrent(QString::fromStdString(previous));
}

TEST(ResourceCommandsWindow, HelpAndTestEntries)
{
    if (!haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    EditorWindowSet* windows = program.application()->editorWindows;
    ASSERT_TRUE(windows && windows->contextHelp && windows->tutorials);
    chooseMenuEntry(program.window.get(), 126);
    EXPECT_TRUE(windows->contextHelp->isOpen());
    chooseMenuEntry(program.window.get(), 129);
    EXPECT_TRUE(windows->tutorials->isOpen());

    QTZ_StatusPopup* popup = program.window->statusPopup;
    chooseMenuEntry(program.window.get(), 120);
    EXPECT_EQ(popup->label->text(), QStringLiteral("No online manual is configured for this build."));
    popup->hide();
    program.window->zarnWindow->executeCommand(311, "", 0, 0, 0);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(popup->label->text().startsWith(QStringLiteral("Testing status popup")));
    popup->hide();
    const size_t shapes = size_t(program.scene()->objectManager->allShapes.count);
    program.window->zarnWindow->executeCommand(150, "", 0, 0, 0);
    program.window->zarnWindow->executeCommand(310, "", 0, 0, 0);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(size_t(program.scene()->objectManager->allShapes.count), shapes);
}

} // namespace
