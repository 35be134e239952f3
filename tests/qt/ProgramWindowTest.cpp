// The main window's adapter, its slot rules, file drops and the closing
// sequence, on the program's own window.

#include <gtest/gtest.h>

#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QStatusBar>
#include <QUrl>

#include "InterfaceQt/QTZ_ZarnApplicationWindow.h"
#include "core/PrefItem.h"
#include "scene/commands/ComID.h"
#include "scene/options/PrefGroup.h"
#include "scene/commands/SceneCommandManager.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::DataFolderSandbox;
using zarn::test::ModalScript;
using zarn::test::ProgramWindow;

// The texts are taken flat, an extension followed by its description, so pair n has its extension
// at index 2n. An odd number of texts would leave the last extension without a description.
Array<String> pairs(std::initializer_list<const char*> texts)
{
    Array<String> list;
    for (const char* text : texts)
        list.append(String(text));
    return list;
}

TEST(ApplicationWindowAdapter, FileDialogFilters)
{
    // Opening offers one entry for all types together: the descriptions are dropped and each
    // extension is followed by a space, the last one too, which is why the expected text ends in
    // "zra )".
    EXPECT_EQ(openFileFilter(pairs({"zrb", "Zarn File", "zra", "Zarn ASCII File"})),
              QStringLiteral("All Files (*.zrb *.zra )"));
    EXPECT_EQ(openFileFilter(pairs({"zrp", "Preference File"})), QStringLiteral("All Files (*.zrp )"));

    // no extension in the default path preselects zrb
    const Array<String> types = pairs({"zra", "Zarn ASCII File", "zrb", "Zarn File"});
    // Minus one is no index of the list, so the 1 checked below can only have been written by the
    // call.
    int selected = -1;
    QStringList filters = saveFileFilters(types, String("scene"), selected);
    ASSERT_EQ(filters.size(), 2);
    EXPECT_EQ(filters[0], QStringLiteral("Zarn ASCII File (*.zra)"));
    EXPECT_EQ(selected, 1);
    // The folder a.b has a dot of its own. The text after the last dot decides, here zra, and
    // selected goes from 1 to 0.
    saveFileFilters(types, String("/tmp/a.b/scene.zra"), selected);
    EXPECT_EQ(selected, 0);
    // An extension found in neither pair ends at the first filter, unlike a path with no
    // extension, which ends at zrb.
    saveFileFilters(types, String("scene.obj"), selected);
    EXPECT_EQ(selected, 0);

    // the chosen filter's extension, compared byte for byte
    struct Row {
        const char* chosen;
        int filter;
        const char* result;
    };
    // The extension is added, never swapped: model.zrb under filter 0 becomes model.zrb.zra. ZRB
    // differs from zrb in case and so counts as missing. An empty name stays empty instead of
    // turning into a bare ".zrb".
    const Row rows[] = {
        {"model.ZRB", 1, "model.ZRB.zrb"},
        {"model.zrb", 1, "model.zrb"},
        {"model.zrb", 0, "model.zrb.zra"},
        {"", 1, ""},
        {"model", -1, "model"}, // a filter that is none of ours
    };
    for (const Row& row : rows) {
        // The choice arrives as the filter's text, so it has to be found in filters before its
        // pair is known: filters[1] belongs to the pair that starts at types[2], zrb. The text
        // used for -1 is not in the list, and the name then passes through unchanged.
        const QString filter = row.filter >= 0 ? filters[row.filter] : QStringLiteral("Other (*)");
        EXPECT_STREQ(withFilterExtension(String(row.chosen), filter, filters, types).text(), row.result) << row.chosen;
    }
}

TEST(ApplicationWindowAdapter, ContextMenusSamplesAndTitle)
{
    struct Menu {
        int space, mode, comID;
    };
    // The space selects one of two sets of menus, but mode 3 shares 100136 between them. The same
    // menu also answers for a mode outside 0 to 4, as the rows with 9 and -1 show.
    const Menu menus[] = {{0, 0, 100139}, {0, 1, 100138}, {0, 2, 100137}, {0, 3, 100136},
                          {0, 4, 100135}, {1, 0, 100143}, {1, 1, 100142}, {1, 2, 100141},
                          {1, 3, 100136}, {1, 4, 100140}, {0, 9, 100136}, {1, -1, 100136}};
    for (const Menu& m : menus)
        EXPECT_EQ(contextMenuComID(m.space, m.mode), m.comID) << m.space << " " << m.mode;

    // Up to 2 the choice equals the sample count. After that it is a position in a list, 3 giving
    // 4 and 4 giving 8, while a 16 passes through as it is.
    const int samples[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 8}, {16, 16}};
    for (const auto& s : samples)
        EXPECT_EQ(antiAliasingSamples(s[0]), s[1]);

    // Without a path the separator is left out as well. In the next row the star is already part
    // of the text handed in, and the title just carries it along.
    EXPECT_EQ(mainWindowTitle(String("")), QStringLiteral("Zarn 2.5.2"));
    EXPECT_EQ(mainWindowTitle(String("/models/cube.zrb*")), QStringLiteral("Zarn 2.5.2 - /models/cube.zrb*"));
}

TEST(ApplicationWindowAdapter, OnTheProgramWindow)
{
    // Skipping returns from the test body, so this has to stand before the window is built.
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    // Locals are destroyed in reverse order: the window goes first, while the script that answers
    // its dialogs and the folder it writes to still exist. Keep these three in this order.
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    QTZ_ZarnApplicationWindow* adapter = program.window->zarnWindow;
    // The scene holds a pointer to this same adapter object, not to a second one made for the
    // window.
    ASSERT_EQ(program.scene()->window, adapter);

    // cursors: 3 cut, 4 topology, 5 the arrow, 7 changes nothing
    adapter->setViewCursor(3);
    // Copies of a pixmap share their cache key, so equal keys show that it is the same picture
    // without comparing pixels.
    EXPECT_EQ(program.view()->cursor().pixmap().cacheKey(), adapter->cutCursor->pixmap().cacheKey());
    EXPECT_EQ(program.view()->cursor().shape(), Qt::BitmapCursor);
    adapter->setViewCursor(4);
    EXPECT_EQ(program.view()->cursor().pixmap().cacheKey(), adapter->topologyCursor->pixmap().cacheKey());
    // Sent while the topology cursor is up, so falling back to the arrow would show as a different
    // key.
    adapter->setViewCursor(7);
    EXPECT_EQ(program.view()->cursor().pixmap().cacheKey(), adapter->topologyCursor->pixmap().cacheKey());
    adapter->setViewCursor(5);
    EXPECT_EQ(program.view()->cursor().shape(), Qt::ArrowCursor);

    adapter->setTitle(String("/models/cube.zrb"));
    EXPECT_EQ(program.window->windowTitle(), QStringLiteral("Zarn 2.5.2 - /models/cube.zrb"));
    adapter->showStatusMessage(String("Saving"));
    EXPECT_EQ(program.window->statusBar()->currentMessage(), QStringLiteral("Saving"));

    // the window layout goes out and back as bytes
    unsigned char* bytes = nullptr;
    int count = 0;
    // Both arguments are filled in by the call, and the array becomes the caller's. It must live
    // until the restore has read it and is then freed with the array form of delete.
    adapter->saveWindowState(bytes, count);
    EXPECT_GT(count, 0);
    adapter->restoreWindowState(bytes, count);
    delete[] bytes;

    // a command through the adapter reaches every manager and the refresh
    EXPECT_TRUE(adapter->executeCommand(ComID::Undo, "", 0, 0, 0));
    EXPECT_EQ(adapter->userDataFolder(), String(sandbox.dataFolder().toUtf8().constData()));
}

// "Anti-aliasing (Must Restart)": the view asks for the samples of the
// choice from the next start on.
TEST(ApplicationWindowAdapter, AntiAliasingAtTheNextStart)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    // The rows share one sandbox, so each start reads what the row before left behind. The last
    // row goes back from 4 to 0, which shows that a 0 is stored too and replaces the older choice.
    const int rows[][2] = {{3, 4}, {4, 8}, {0, 0}};
    for (const auto& row : rows) {
        {
            // This window lives in a scope of its own, so it is closed and destroyed before the
            // second one starts. The choice can then reach the second window only through the
            // saved preferences.
            ProgramWindow program;
            PrefItem* choice =
                program.application()->prefGroup(ComID::DisplaySettings)->findItem("Anti-aliasing (Must Restart)");
            ASSERT_NE(choice, nullptr);
            choice->setIntValue(row[0]);
            ASSERT_TRUE(program.close());
        }
        // asked for before the view is first shown
        ProgramWindow program({}, ZARN_BUILD_DIR "/zarn", false);
        // The format is read before the view is shown, so it gives the samples asked for and not
        // what the graphics driver was able to provide.
        EXPECT_EQ(program.view()->format().samples(), row[1]) << "choice " << row[0];
    }
}

TEST(MainWindowSlots, RecentFileLabels)
{
    struct Row {
        const char* path;
        const char* label;
    };
    // Up to 29 characters a path stays whole. From 30 on, the text before the first separator,
    // then "..." and at most the last three parts remain, joined with the path's own kind of
    // separator. A path with no separator, or with just the leading one, has no folder to leave
    // out and stays whole at any length.
    const Row rows[] = {
        {"/Users/me/Documents/Projects/Models/cube.zrb", "/.../Projects/Models/cube.zrb"},
        {"/a/abcdefghijklmnopqrstuvwxyz", "/a/abcdefghijklmnopqrstuvwxyz"},       // 29: whole
        {"/a/abcdefghijklmnopqrstuvwxyzz", "/.../a/abcdefghijklmnopqrstuvwxyzz"}, // 30: longer than before
        {"C:\\Users\\me\\Documents\\Projects\\cube.zrb", "C:\\...\\Documents\\Projects\\cube.zrb"},
        {"a-very-long-file-name-without-any-folder.zrb", "a-very-long-file-name-without-any-folder.zrb"},
        {"/one-very-long-folder-name-and-file.zrb", "/one-very-long-folder-name-and-file.zrb"},
    };
    for (const Row& row : rows)
        EXPECT_STREQ(recentFileLabel(String(row.path)).text(), row.label) << row.path;
}

TEST(MainWindowSlots, ModifierRotation)
{
    // The code is a sum of bits: Control 1, Alt 2, Shift 4, so Shift with Control gives 5. Meta is
    // not simply ignored: Shift with Meta gives 0, not 4.
    const int rows[][2] = {
        {Qt::NoModifier, 0},
        {Qt::ShiftModifier, 4},
        {Qt::ControlModifier, 1},
        {Qt::ShiftModifier | Qt::ControlModifier, 5},
        {Qt::AltModifier, 2},
        {Qt::ShiftModifier | Qt::AltModifier, 6},
        {Qt::ControlModifier | Qt::AltModifier, 3},
        {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, 7},
        {Qt::MetaModifier, 0},
        {Qt::ShiftModifier | Qt::MetaModifier, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(modifierCodeFromFlags(row[0]), row[1]) << std::hex << row[0];
}

// Dragging files onto the window: only files Zarn reads are taken, and of
// several only the first.
TEST(MainWindowSlots, DroppedFiles)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    std::vector<std::string> opened;
    // The hook takes the place of real loading, so the paths in the rows need not exist on disk.
    // It records each path that the window decides to open.
    QTZ_ApplicationWindow::sceneOpener = [&](QTZ_ApplicationWindow*, const String& path) {
        opened.push_back(path.text());
        return true;
    };
    ProgramWindow program;
    const QPoint centre = program.window->rect().center();

    struct Row {
        std::vector<const char*> files;
        bool accepted;
        const char* opens;
    };
    // The extension is matched without regard to case, and a space in a name arrives as a space,
    // not percent-encoded. In the third row the readable second file does not help: the first file
    // alone decides.
    const Row rows[] = {
        {{"/models/MODEL.OBJ"}, true, "/models/MODEL.OBJ"},
        {{"/models/my model.zrb", "/models/other.zra"}, true, "/models/my model.zrb"},
        {{"/models/notes.txt", "/models/other.zra"}, false, nullptr},
        {{"/models/noextension"}, false, nullptr},
    };
    for (const Row& row : rows) {
        opened.clear();
        // The events keep a pointer to this data and do not copy it, so it has to outlive both of
        // them.
        QMimeData data;
        QList<QUrl> urls;
        for (const char* file : row.files)
            urls << QUrl::fromLocalFile(QString::fromUtf8(file));
        data.setUrls(urls);
        QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The event starts out refused, so an accepted state can only come from the window's
        // handler.
        enter.setAccepted(false);
        QCoreApplication::sendEvent(program.window.get(), &enter);
        EXPECT_EQ(enter.isAccepted(), row.accepted) << row.files[0];
        // The drop is sent even where the drag was refused, so the drop handler has to check the
        // files for itself. Move is offered as well, but the answer must be Copy, because a drag
        // source that is told Move may delete its file.
        QDropEvent drop(centre, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(program.window.get(), &drop);
        EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
        if (row.opens) {
            // The size is asserted before the first element is read, since nothing may have been
            // opened.
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], row.opens);
        } else {
            EXPECT_TRUE(opened.empty());
        }
    }
    // The hook is static and its lambda refers to the local list of opened paths, so it is emptied
    // before that list goes away.
    QTZ_ApplicationWindow::sceneOpener = nullptr;

    // a mouse release over the window asks the dialogs to refresh
    QSignalSpy refresh(program.window.get(), &QTZ_ApplicationWindow::refreshDialogs);
    // One release goes to a child widget and one straight to the window. At least one signal is
    // required, which leaves open whether the child's release counts too.
    QTest::mouseRelease(program.window->statusBar(), Qt::LeftButton);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(program.window.get(), &release);
    EXPECT_GE(refresh.count(), 1);
}

// Closing with unsaved changes asks first; what each answer does to the
// window and the two files.
TEST(MainWindowClose, AnswersToTheSaveQuestion)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    struct Row {
        const char* answer;
        bool saveSucceeds;
        bool closes;
        bool saved;
    };
    // The save result matters just for Yes, because the other answers never call the saver. A
    // failed save counts as called, yet the window stays open so that the changes are not lost.
    const Row rows[] = {
        {"Cancel", true, false, false},
        {"No", true, true, false},
        {"Yes", false, false, true},
        {"Yes", true, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.answer) + (row.saveSucceeds ? " saved" : " save fails"));
        // Each row gets a fresh folder, so files written by one closing cannot satisfy the checks
        // of the next.
        DataFolderSandbox sandbox;
        ModalScript script;
        bool saved = false;
        QTZ_ApplicationWindow::sceneSaver = [&](QTZ_ApplicationWindow*) {
            saved = true;
            return row.saveSucceeds;
        };
        ProgramWindow program;
        // Removed after the start, so that finding it later proves that this closing wrote it.
        QFile::remove(sandbox.file("Preferences/zarndata.zrp"));
        // Setting the count by hand makes the scene count as changed without running an edit.
        program.scene()->commandManager->modelUndoStack.changeCount = 1;
        script.answers = {QString::fromLatin1(row.answer)};
        EXPECT_EQ(program.close(), row.closes);
        ASSERT_EQ(script.asked.size(), 1u);
        EXPECT_EQ(script.asked[0], QStringLiteral("Save current file before closing?"));
        EXPECT_EQ(saved, row.saved);
        EXPECT_EQ(program.window->isVisible(), !row.closes);
        // Both files are tied to the window really closing: after Cancel or a failed save neither
        // may exist.
        EXPECT_EQ(sandbox.exists("Preferences/zarndata.zrp"), row.closes);
        EXPECT_EQ(sandbox.exists("Preferences/windowdata.dat"), row.closes);
        // A window left open by Cancel or a failed save is torn down at the end of this pass, when
        // the scripted answer is used up. With the count at 0 it has nothing left to ask about.
        // The saver is emptied because it refers to locals of this pass.
        program.scene()->commandManager->modelUndoStack.changeCount = 0;
        QTZ_ApplicationWindow::sceneSaver = nullptr;
    }
}

// Commands refused for want of a selection leave a new scene with nothing
// to save: no "*" in the title, no question on closing.
TEST(MainWindowClose, RefusedCommandsLeaveNothingToSave)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    for (const char* command : {"Cut", "Flatten", "Merge"}) {
        SCOPED_TRACE(command);
        program.fromMenu(command);
        // Ends any tool the command may have started, so that the title is read with nothing still
        // in progress.
        program.scene()->toolManager->endTools();
        EXPECT_FALSE(program.window->windowTitle().contains(QLatin1Char('*')))
            << program.window->windowTitle().toStdString();
    }
    EXPECT_TRUE(program.close());
    // No answers were scripted, and the empty list shows that the window closed without asking
    // anything.
    EXPECT_TRUE(script.asked.empty());
}

// The sequence runs while the view is hidden too, and a file that cannot
// be written is shown before the window closes.
TEST(MainWindowClose, HiddenViewAndUnwritableFiles)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DataFolderSandbox sandbox;
    ModalScript script;
    {
        ProgramWindow program;
        program.view()->hide();
        QFile::remove(sandbox.file("Preferences/zarndata.zrp"));
        EXPECT_TRUE(program.close());
        EXPECT_TRUE(sandbox.exists("Preferences/zarndata.zrp"));
        EXPECT_TRUE(script.asked.empty());
    }
    {
        ProgramWindow program;
        // folders where the two files belong: neither can be written
        QFile::remove(sandbox.file("Preferences/zarndata.zrp"));
        QFile::remove(sandbox.file("Preferences/windowdata.dat"));
        // A folder cannot be opened as a file for writing, whatever rights the user has, so this
        // works for an administrator too. The files had to go first because a folder cannot be
        // made under a name that is taken.
        QDir().mkpath(sandbox.file("Preferences/zarndata.zrp"));
        QDir().mkpath(sandbox.file("Preferences/windowdata.dat"));
        // One answer for each message. Failing to write the first file must not keep the second
        // from being tried.
        script.answers = {QStringLiteral("OK"), QStringLiteral("OK")};
        EXPECT_TRUE(program.close());
        // The order is fixed: the preferences are reported first, the window layout second. The
        // assertion also guards the two indexes used below.
        ASSERT_EQ(script.asked.size(), 2u);
        EXPECT_TRUE(script.asked[0].startsWith(QStringLiteral("Could not write ")));
        EXPECT_TRUE(script.asked[0].contains(QStringLiteral("zarndata.zrp")));
        EXPECT_TRUE(script.asked[1].contains(QStringLiteral("windowdata.dat")));
    }
}

} // namespace
