// The program as a user starts and closes it: the first start installs the
// shipped data folder and reads its bindings, the window shows the view and
// the welcome text, closing keeps the settings and the placement for the
// next start, and the scratch folder never outlives a run.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStatusBar>

#include "core/PrefItem.h"
#include "core/ProcessGlobals.h"
#include "core/StatusReporter.h"
#include "core/TextureFont.h"
#include "core/UserDataInstall.h"
#include "scene/commands/ComID.h"
#include "scene/options/OptionVariables.h"
#include "scene/options/PrefGroup.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::countPixelsNear;
using zarn::test::DataFolderSandbox;
using zarn::test::ModalScript;
using zarn::test::ProgramWindow;

constexpr int altModifier = 2;

void setBackground(float red, float green, float blue)
{
    colorSettings.viewportBackground[0] = red;
    colorSettings.viewportBackground[1] = green;
    colorSettings.viewportBackground[2] = blue;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(ProgramStart, FirstStartInstallsAndTheNextStartKeepsWhatCloseWrote)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    setBackground(0.1f, 0.1f, 0.1f);
    {
        ProgramWindow program;
        ASSERT_TRUE(program.exposed);
        // the shipped folder, with its bindings read
        for (const char* folder : {"Preferences/zarndata.zrp", "Preferences/Presets", "Autosaves", "Primitives",
                                   "Icons", "Help/Internal", "Button Settings"})
            EXPECT_TRUE(sandbox.exists(QString::fromLatin1(folder))) << folder;
        EXPECT_EQ(program.application()->mouseBindingCommand(0, altModifier), ComID::RotateView);
        EXPECT_EQ(program.application()->mouseBindingCommand(2, 0), ComID::ContextMenu);
        EXPECT_EQ(program.application()->mouseBindingCommand(1, 0), -1);
        EXPECT_EQ(program.application()->inputBindings->shortcuts.count, 8);
        // the new interface is shipped: no question on a first start
        EXPECT_TRUE(script.asked.empty());
        EXPECT_EQ(program.window->statusBar()->currentMessage(), QStringLiteral("Welcome to Zarn"));
        EXPECT_EQ(program.window->windowTitle(), QStringLiteral("Zarn 2.5.2"));
        EXPECT_TRUE(program.view()->isVisible());
        EXPECT_TRUE(glReady);
        EXPECT_EQ(program.application()->allWindows.count, 16);
        EXPECT_NE(statusReporter, nullptr);
        ASSERT_GT(overlayFonts.count, 0);
        EXPECT_NE(overlayFonts[0]->font, nullptr);
        EXPECT_GT(overlayFonts[0]->lineHeight, 0);

        // the view clears to the background
        const QImage picture = program.viewImage();
        ASSERT_FALSE(picture.isNull());
        EXPECT_GT(countPixelsNear(picture, picture.rect(), QColor(26, 26, 26)),
                  picture.width() * picture.height() * 9 / 10);

        // a changed option and a new placement
        float* background =
            program.application()->prefGroup(ComID::ColorSettings)->findItem("Viewport Background")->colour();
        ASSERT_NE(background, nullptr);
        background[0] = 0.8f;
        background[1] = 0.1f;
        background[2] = 0.1f;
        program.window->resize(1000, 640);
        program.window->move(130, 110);
        QCoreApplication::processEvents();
        EXPECT_TRUE(sandbox.exists("Temp")); // the colour style's images

        ASSERT_TRUE(program.close());
        EXPECT_TRUE(script.asked.empty()); // nothing unsaved: no question
        const QFileInfo preferences(sandbox.file("Preferences/zarndata.zrp"));
        const QFileInfo windowData(sandbox.file("Preferences/windowdata.dat"));
        ASSERT_TRUE(windowData.exists());
        EXPECT_GT(windowData.size(), 0);
        EXPECT_LE(preferences.lastModified(), windowData.lastModified());
        program.destroy();
        EXPECT_FALSE(sandbox.exists("Temp"));
    }

    // a crash left the scratch folder behind; the option is back at its
    // default until the file is read
    writeFile(sandbox.file("Temp/left-behind.txt"), "x");
    setBackground(0.1f, 0.1f, 0.1f);
    ProgramWindow again;
    EXPECT_FALSE(sandbox.exists("Temp/left-behind.txt"));
    EXPECT_FLOAT_EQ(colorSettings.viewportBackground[0], 0.8f);
    EXPECT_EQ(again.window->size(), QSize(1000, 640));
    EXPECT_EQ(again.window->pos(), QPoint(130, 110));
    const QImage picture = again.viewImage();
    EXPECT_GT(countPixelsNear(picture, picture.rect(), QColor(204, 26, 26), 10),
              picture.width() * picture.height() * 9 / 10);
    again.destroy();
    setBackground(0.1f, 0.1f, 0.1f);
}

// Where the data folder comes from on a first start, and that a second
// start leaves it alone.
TEST(ProgramStart, InstallBranches)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    struct Row {
        const char* name;
        bool archives;       // Resources/ holds the built archives
        bool previousFolder; // "2.3-x64/" with a file of its own
        bool installed;      // the data folder is there already
        bool expectShipped;  // the shipped preference file arrives
    };
    const Row rows[] = {
        {"no archives", false, false, false, false},
        {"full archive", true, false, false, true},
        {"previous version", true, true, false, false},
        {"second start", true, false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DataFolderSandbox sandbox;
        ModalScript script;
        QTemporaryDir programFolder;
        const QString resources = programFolder.path() + QStringLiteral("/Resources/");
        QDir().mkpath(resources);
        if (row.archives)
            for (const char* name : {userDataArchiveName, userDataUpdateArchiveName})
                QFile::copy(QStringLiteral(ZARN_BUILD_DIR "/Resources/") + QString::fromLatin1(name),
                            resources + QString::fromLatin1(name));
        const QString previous = sandbox.dataHome + QStringLiteral("/org.zarn/2.3-x64/");
        if (row.previousFolder)
            writeFile(previous + QStringLiteral("Primitives/mine.zrb"), "mine");
        if (row.installed)
            QDir().mkpath(sandbox.dataFolder());

        ProgramWindow program({}, (programFolder.path() + QStringLiteral("/zarn")).toStdString());
        EXPECT_EQ(sandbox.exists("Preferences/zarndata.zrp"), row.expectShipped);
        EXPECT_EQ(sandbox.exists("Primitives/mine.zrb"), row.previousFolder);
        EXPECT_EQ(sandbox.exists("Help/Internal"), row.archives && !row.installed);
        // made at every start
        EXPECT_TRUE(sandbox.exists("Preferences"));
        EXPECT_TRUE(sandbox.exists("Autosaves"));
        // without the shipped file nothing is bound, and the new interface
        // is offered (closed: asked again next time)
        EXPECT_EQ(program.application()->mouseBindingCommand(0, altModifier),
                  row.expectShipped ? ComID::RotateView : -1);
        EXPECT_EQ(script.asked.size(), row.expectShipped ? 0u : 1u);
        program.destroy();
    }
}

// One word after the program opens that file, after the welcome text; two
// open nothing.
TEST(ProgramStart, CommandLineFile)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    std::vector<std::string> opened;
    QString statusWhenOpened;
    QTZ_ApplicationWindow::sceneOpener = [&](QTZ_ApplicationWindow* window, const String& path) {
        opened.push_back(path.text());
        statusWhenOpened = window->statusBar()->currentMessage();
        return true;
    };
    {
        ProgramWindow one({"/models/cube.zrb"});
        ProgramWindow two({"/models/cube.zrb", "/models/ball.zrb"});
    }
    QTZ_ApplicationWindow::sceneOpener = nullptr;
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "/models/cube.zrb");
    EXPECT_EQ(statusWhenOpened, QStringLiteral("Welcome to Zarn"));
}

} // namespace
