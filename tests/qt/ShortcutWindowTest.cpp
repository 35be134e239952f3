// "Keyboard Settings" in the main window: a command chosen by a click takes
// the keys pressed on it, Delete removes its keys, the list shows and sorts
// the bindings; Load, Save and the presets; the bindings drive the view and
// survive a restart; keys taken from another command in the program's own
// window, through its questions.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <QCheckBox>
#include <QTest>

#include "InterfaceQt/QTZ_ShortcutWindow.h"
#include "InterfaceQt/QTZ_Widgets.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"
#include "scene/options/InputBindings.h"
#include "scene/options/PrefGroup.h"
#include "scene/options/PreferenceFile.h"
#include "InterfaceQt/QTZ_CustomMenu.h"
#include "mesh/Geometry.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "tests/support/ScratchFolder.h"
#include "scene/objects/SceneObjectManager.h"
#include "shapes/Shape.h"
#include "tests/support/qt/MainWindowFixture.h"
#include "tests/support/qt/MenuClicks.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::MainWindowFixture;

// Gets the editor behind the application's keyboard settings window in two casts: first to the Qt
// adapter, then from the widget that the adapter holds. The result is null when the window is not
// such an adapter or when its widget is missing or of another class, so callers can check this one
// pointer.
QTZ_ShortcutWindow* shortcutWindowOf(SceneApplicationManager* application)
{
    auto* adapter = dynamic_cast<QTZ_Window::QTZ_ZarnWindow*>(application->editorWindows->keyboardSettings);
    return adapter ? qobject_cast<QTZ_ShortcutWindow*>(adapter->window.data()) : nullptr;
}

// Compares the item's stored name, not its text, because the text of a bound command also carries
// its keys, as in "Copy    <Ctrl+C>". Null means that the command has no row at the moment, which
// also happens when the list is filtered. The static cast relies on each row being a
// QTZ_ShortcutItem.
QTZ_ShortcutItem* itemOf(QTZ_ShortcutWindow* window, const char* name)
{
    for (int i = 0; i < window->commandList->count(); ++i) {
        auto* item = static_cast<QTZ_ShortcutItem*>(window->commandList->item(i));
        if (item->name == QString::fromUtf8(name))
            return item;
    }
    return nullptr;
}

// Selects the command's row with a click, as the user does.
void clickRow(QTZ_ShortcutWindow* window, const char* name)
{
    QTZ_ShortcutItem* item = itemOf(window, name);
    // A failed ASSERT leaves only this helper, not the test that called it; the test runs on with
    // whatever row was current before.
    ASSERT_TRUE(item) << name;
    // A row scrolled out of sight has its rectangle outside the viewport, where the click below
    // would miss it, so the row is brought into view before its rectangle is read.
    window->commandList->scrollToItem(item);
    QCoreApplication::processEvents();
    // The click goes to the list's viewport, because visualItemRect answers in viewport
    // coordinates and an item view takes its mouse events there.
    QTest::mouseClick(window->commandList->viewport(), Qt::LeftButton, Qt::NoModifier,
                      window->commandList->visualItemRect(item).center());
    ASSERT_EQ(window->commandList->currentItem(), item);
}

// The one shortcut of comID as "key mod"; "" when it has none.
std::string shortcutOf(const InputBindings* bindings, int comID)
{
    std::string found;
    for (int32_t i = 0; i < bindings->shortcuts.count; ++i)
        if (bindings->shortcuts[i].comID == comID) {
            // A second binding of the same command turns the answer into "twice", which equals no
            // "key mod" pair. Comparing with one pair therefore also proves that the old keys were
            // replaced and not just added to.
            if (!found.empty())
                return "twice";
            found = std::to_string(bindings->shortcuts[i].key) + " " + std::to_string(bindings->shortcuts[i].modifiers);
        }
    return found;
}

// Builds the same form as shortcutOf, so that the two can be compared as text: Ctrl+C, key 67 with
// modifiers 1, gives "67 1".
std::string keys(int key, int modifiers) { return std::to_string(key) + " " + std::to_string(modifiers); }

// The editor alone in a main window whose questions and file dialogs are answered by the fake. The
// members depend on their order: application needs the base's scene, bindings needs application,
// and adapter needs the editor made just before it.
struct EditorFixture : MainWindowFixture {
    SceneApplicationManager* application = scene->applicationManager;
    InputBindings* bindings = application->inputBindings;
    QTZ_ShortcutWindow* editor = new QTZ_ShortcutWindow(window.get(), scene.get());
    QTZ_Window::QTZ_ZarnWindow adapter{editor};

    EditorFixture()
    {
        // Emptied before the window opens, because the rows take their keys from the bindings at
        // that time. Each test thus starts with no command bound.
        bindings->shortcuts.clear();
        adapter.open();
        QCoreApplication::processEvents();
    }
    // Bindings that a test writes straight into the list of shortcuts do not reach the rows by
    // themselves; closing and opening again fills the rows anew.
    void reopen()
    {
        adapter.close();
        adapter.open();
        QCoreApplication::processEvents();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The key is sent to the list widget itself, so it does not matter which widget has the
        // focus.
        QTest::keyClick(editor->commandList, key, modifiers);
    }
};

// Looked up by name, so the tests do not depend on the numbers of these commands.
const int frameID = comIDFromName("Frame Selection");
const int copyID = comIDFromName("Copy");

// The stages build on each other: the last keys of the table are those that the refusals must keep
// and the removal takes away, and the removal leaves Frame Selection unbound for the stage with
// Copy's keys. Moving a stage changes what the next one starts from.
TEST(ShortcutWindow, KeysPressedOnTheSelectedCommand)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    EditorFixture f;
    ASSERT_TRUE(f.editor && f.editor->built);
    clickRow(f.editor, "Frame Selection");
    // Kept to compare after each key: Up and Down would normally move the current row of a list,
    // and here they have to be bound instead.
    QListWidgetItem* current = f.editor->commandList->currentItem();

    // bound at once, asking nothing; the current row stays
    struct Bound {
        Qt::Key key;
        Qt::KeyboardModifiers held;
        int modifiers;
    };
    // The last number is the stored modifier mask: Ctrl counts 1, Alt 2 and Shift 4, so all three
    // give 7. The rows with Meta or the keypad flag expect 0 although Ctrl is held as well.
    const Bound bound[] = {
        {Qt::Key_Up, Qt::NoModifier, 0},
        {Qt::Key_Down, Qt::NoModifier, 0},
        {Qt::Key_Left, Qt::NoModifier, 0},
        {Qt::Key_Right, Qt::NoModifier, 0},
        {Qt::Key_Return, Qt::NoModifier, 0},
        {Qt::Key_Backspace, Qt::NoModifier, 0},
        {Qt::Key_F5, Qt::NoModifier, 0},
        {Qt::Key_Backtab, Qt::ShiftModifier, 4},
        {Qt::Key_K, Qt::ControlModifier | Qt::MetaModifier, 0},
        {Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier, 0},
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, 7},
    };
    for (const Bound& b : bound) {
        SCOPED_TRACE(QKeySequence(int(b.key)).toString().toStdString());
        f.press(b.key, b.held);
        // Each row of the table replaces the keys of the row before; had they been added,
        // shortcutOf would answer "twice".
        EXPECT_EQ(shortcutOf(f.bindings, frameID), keys(b.key, b.modifiers));
        EXPECT_EQ(f.editor->commandList->currentItem(), current);
        EXPECT_TRUE(f.fake.messages.empty());
    }

    // refused: nothing asked, nothing changed
    const std::string held = shortcutOf(f.bindings, frameID);
    // At this point held is "65 7", from the table's last row. Modifier keys pressed alone, Escape
    // and Tab must leave it so.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Tab, Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta})
        f.press(key);
    // The keypad's Enter is a key of its own in Qt, apart from Key_Return, which was bound above.
    f.press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(shortcutOf(f.bindings, frameID), held);
    EXPECT_TRUE(f.fake.messages.empty());

    // removal: Delete, Shift+Delete and the command's own keys ask; only Yes removes
    const std::string removal = "Remove keyboard shortcut assigned to Frame Selection?";
    f.press(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    // Comparing the whole list also shows that this is the first question asked since the test
    // began.
    EXPECT_EQ(f.fake.messages, std::vector<std::string>{removal});
    EXPECT_FALSE(shortcutOf(f.bindings, frameID).empty());
    // The fake's answers are button numbers: 0 is No, 1 is Yes and 2 is Cancel.
    f.fake.messageAnswers = {0};
    f.press(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(f.fake.messages.back(), removal);
    EXPECT_FALSE(shortcutOf(f.bindings, frameID).empty());
    f.fake.messageAnswers = {1};
    f.press(Qt::Key_Delete);
    // Three questions so far: the command's own keys, Shift+Delete and Delete.
    EXPECT_EQ(f.fake.messages.size(), 3u);
    EXPECT_EQ(shortcutOf(f.bindings, frameID), "");
    EXPECT_EQ(itemOf(f.editor, "Frame Selection")->text(), QString("Frame Selection"));
    f.fake.messageAnswers = {1};
    f.press(Qt::Key_Delete); // no shortcut: asked, nothing to remove
    EXPECT_EQ(f.fake.messages.size(), 4u);
    EXPECT_EQ(shortcutOf(f.bindings, frameID), "");

    // keys another command holds: No and Cancel keep both, Yes moves them
    f.bindings->shortcuts.append(KeyShortcut{Qt::Key_C, 1, copyID});
    // Yes has to come last: it takes the keys from Copy, after which there would be no other
    // holder left to ask about. After 0 and 2 Frame Selection must still be unbound, as the
    // removal left it.
    for (int answer : {0, 2, 1}) {
        f.fake.messageAnswers = {answer};
        f.press(Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(f.fake.messages.back(), "That shortcut is already assigned to Copy.  Overwrite?");
        const bool moved = answer == 1;
        EXPECT_EQ(shortcutOf(f.bindings, copyID), moved ? "" : keys(Qt::Key_C, 1)) << answer;
        EXPECT_EQ(shortcutOf(f.bindings, frameID), moved ? keys(Qt::Key_C, 1) : "") << answer;
    }
    EXPECT_EQ(itemOf(f.editor, "Frame Selection")->text(), QString("Frame Selection    <Ctrl+C>"));
    EXPECT_EQ(itemOf(f.editor, "Copy")->text(), QString("Copy"));

    // no current row: a key does nothing
    f.editor->commandList->setCurrentItem(nullptr);
    // The count is taken before the keys, so that any question asked without a current row would
    // show as a difference.
    const size_t asked = f.fake.messages.size();
    f.press(Qt::Key_J);
    f.press(Qt::Key_Delete);
    EXPECT_EQ(f.fake.messages.size(), asked);
    EXPECT_EQ(shortcutOf(f.bindings, frameID), keys(Qt::Key_C, 1));
}

TEST(ShortcutWindow, ListShowsSortsAndFilters)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    EditorFixture f;
    // every named command 0-309, sorted by UTF-16 code unit
    QStringList names;
    // Numbers without a command have an empty name, which the test of the first character leaves
    // out. QString's own order compares code units, so digits come before letters and "3 View
    // Layout (Left)" ends up first.
    for (int comID = 0; comID <= 309; ++comID)
        if (*commandName(comID))
            names << QString::fromUtf8(commandName(comID));
    std::sort(names.begin(), names.end());
    ASSERT_EQ(f.editor->commandList->count(), names.size());
    // ASSERT stops at the first wrong row; one missing name would otherwise report each row after
    // it as well.
    for (int i = 0; i < names.size(); ++i)
        ASSERT_EQ(static_cast<QTZ_ShortcutItem*>(f.editor->commandList->item(i))->name, names[i]) << i;
    EXPECT_EQ(f.editor->commandList->item(0)->text(), QString("3 View Layout (Left)"));
    EXPECT_TRUE(f.editor->commandList->alternatingRowColors());

    // the first of two shortcuts of one command shows; at the next open
    f.bindings->shortcuts.append(KeyShortcut{Qt::Key_C, 1, copyID});
    // Appended after Ctrl+C on purpose: the row shows the first match in the order of the
    // bindings, so <Ctrl+C> is expected and Shift+F2 is not.
    f.bindings->shortcuts.append(KeyShortcut{Qt::Key_F2, 4, copyID});
    f.bindings->shortcuts.append(KeyShortcut{Qt::Key_Z, 0, frameID});
    EXPECT_EQ(itemOf(f.editor, "Copy")->text(), QString("Copy"));
    f.reopen();
    EXPECT_EQ(itemOf(f.editor, "Copy")->text(), QString("Copy    <Ctrl+C>"));

    // "Only Show Assigned": the assigned alone; a removed one stays until toggled
    QCheckBox* only = f.editor->onlyAssignedBox;
    ASSERT_EQ(only->text(), QString("Only Show Assigned"));
    // The click goes close to the left edge, onto the box itself. A check box reacts only over its
    // box and label, so the centre of a wide one could miss.
    QTest::mouseClick(only, Qt::LeftButton, Qt::NoModifier, QPoint(6, only->height() / 2));
    ASSERT_TRUE(f.editor->onlyAssigned);
    // Three shortcuts but two rows, since both of Copy's belong to one command.
    EXPECT_EQ(f.editor->commandList->count(), 2);
    clickRow(f.editor, "Frame Selection");
    f.fake.messageAnswers = {1};
    f.press(Qt::Key_Delete);
    // Removing the keys changes only the row's text. The filter is applied again when the box is
    // toggled, so the row is still there.
    ASSERT_EQ(f.editor->commandList->count(), 2);
    EXPECT_EQ(itemOf(f.editor, "Frame Selection")->text(), QString("Frame Selection"));
    // Off and on again: the second click fills the list with the assigned commands of that moment,
    // which leaves Copy alone.
    QTest::mouseClick(only, Qt::LeftButton, Qt::NoModifier, QPoint(6, only->height() / 2));
    QTest::mouseClick(only, Qt::LeftButton, Qt::NoModifier, QPoint(6, only->height() / 2));
    EXPECT_EQ(f.editor->commandList->count(), 1);
    EXPECT_EQ(f.editor->commandList->item(0)->text(), QString("Copy    <Ctrl+C>"));
}

TEST(ShortcutWindow, LoadSaveAndPresets)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    // Declared before the fixture and so destroyed after it; the folder is there for as long as
    // the editor may use it.
    ScratchFolder data;
    EditorFixture f;
    // The preset folder is formed from this path, which is why it ends in a slash.
    f.fake.userData = data.path().string() + "/";
    f.bindings->shortcuts.append(KeyShortcut{Qt::Key_C, 1, copyID});
    f.bindings->shortcuts.append(KeyShortcut{Qt::Key_K, 5, frameID});
    QPushButton* load = nullptr;
    QPushButton* save = nullptr;
    // A button with any text other than "Load" lands in save, so the check below also compares the
    // text of the one found.
    for (QTZ_ComIDButton* button : f.editor->findChildren<QTZ_ComIDButton*>())
        (button->text() == "Load" ? load : save) = button;
    ASSERT_TRUE(load && save && save->text() == "Save");

    // Save writes the keyboard group alone; a cancelled dialog writes nothing
    QTest::mouseClick(save, Qt::LeftButton);
    // No file answer is set yet, so this first click stands for a cancelled dialog; only its title
    // is recorded.
    EXPECT_EQ(f.fake.fileDialogTitles.back(), "Save Keyboard Settings");
    const std::string path = (data / "keys.zrp").string();
    f.fake.saveFileAnswer = path;
    QTest::mouseClick(save, Qt::LeftButton);
    std::ifstream in(path);
    // The extra parentheses round the first iterator keep the line from being read as the
    // declaration of a function.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("name=\"Keyboard Settings\""), std::string::npos);
    // The search starts one character past the first group, so finding nothing means that no
    // second group was written.
    EXPECT_EQ(text.find("<prefgrp", text.find("<prefgrp") + 1), std::string::npos);
    // K is key 75, and Ctrl 1 plus Shift 4 make 5.
    EXPECT_NE(text.find("name=\"KeyCommand " + std::to_string(frameID) + "\" val=\"75 5\""), std::string::npos);
    EXPECT_TRUE(f.fake.messages.empty());

    // Load after a change restores; a cancelled dialog changes nothing
    f.bindings->shortcuts.clear();
    // A third key, neither saved nor empty, tells the outcomes apart: Q stays after the cancelled
    // dialog, and K returns after the real load. If Load added to the bindings instead of
    // replacing them, shortcutOf would answer "twice".
    f.bindings->shortcuts.append(KeyShortcut{Qt::Key_Q, 0, frameID});
    QTest::mouseClick(load, Qt::LeftButton);
    EXPECT_EQ(f.fake.fileDialogTitles.back(), "Load Keyboard Settings");
    EXPECT_EQ(shortcutOf(f.bindings, frameID), keys(Qt::Key_Q, 0));
    f.fake.openFileAnswer = path;
    QTest::mouseClick(load, Qt::LeftButton);
    EXPECT_EQ(shortcutOf(f.bindings, frameID), keys(Qt::Key_K, 5));
    EXPECT_EQ(shortcutOf(f.bindings, copyID), keys(Qt::Key_C, 1));
    EXPECT_EQ(itemOf(f.editor, "Frame Selection")->text(), QString("Frame Selection    <Ctrl+Shift+K>"));

    // a garbage file and an unwritable folder: named, the bindings unchanged
    const std::string garbage = (data / "garbage.zrp").string();
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before Load opens the file.
    std::ofstream(garbage) << "not a preference file";
    f.fake.openFileAnswer = garbage;
    QTest::mouseClick(load, Qt::LeftButton);
    ASSERT_EQ(f.fake.messages.size(), 1u);
    EXPECT_NE(f.fake.messages[0].find(garbage), std::string::npos);
    EXPECT_EQ(shortcutOf(f.bindings, frameID), keys(Qt::Key_K, 5));
    // The parent of this path is a plain file, so it can't be created whatever rights the test
    // runs with.
    f.fake.saveFileAnswer = garbage + "/inside.zrp";
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_EQ(f.fake.messages.size(), 2u);
    EXPECT_NE(f.fake.messages[1].find("inside.zrp"), std::string::npos);

    // presets: listed by name from the folder, each loading its own file
    QTZ_ComboBox* list = f.editor->presetsBox;
    // While the preset folder does not exist, the box holds only its heading.
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemText(0), QString("Presets"));
    const std::filesystem::path folder = data / "Preferences" / "Presets" / "Keyboard Settings";
    EXPECT_EQ(f.editor->presetFolder().toStdString(), folder.string() + "/");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(path, folder / "Dark.ZRP");
    std::filesystem::copy_file(garbage, folder / "bad.zrp");
    f.fake.saveFileAnswer = (folder / "mine.v2.zrp").string();
    QTest::mouseClick(save, Qt::LeftButton); // listed at once
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->itemText(i);
    // The order ignores case, as by code units "Dark" would come before "bad". The extension is
    // recognised in capitals too, and only the last one is cut off, so "mine.v2" keeps its dot.
    EXPECT_EQ(entries.join(","), QString("Presets,bad,Dark,mine.v2"));

    // Setting the index from code does not emit activated, which Qt sends only for a choice by the
    // user, so it is emitted by hand.
    auto choose = [list](int index) {
        list->setCurrentIndex(index);
        emit list->activated(index);
    };
    const size_t asked = f.fake.messages.size();
    // Entry 0 is the heading and must ask nothing.
    choose(0);
    EXPECT_EQ(f.fake.messages.size(), asked);
    f.bindings->shortcuts.clear();
    for (int answer : {0, 2}) {
        f.fake.messageAnswers = {answer};
        // Entry 2 is "Dark", the copy of the keys saved above. The bindings were emptied first, so
        // a load in spite of No or Cancel would show in their count.
        choose(2);
        EXPECT_EQ(f.fake.messages.back(), "Loading a preset will overwrite current settings.  Continue?");
        EXPECT_EQ(f.bindings->shortcuts.count, 0);
        // The box returns to its heading after each choice, whatever the answer was.
        EXPECT_EQ(list->currentIndex(), 0);
    }
    f.fake.messageAnswers = {1};
    choose(2);
    EXPECT_EQ(shortcutOf(f.bindings, frameID), keys(Qt::Key_K, 5));
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(itemOf(f.editor, "Copy")->text(), QString("Copy    <Ctrl+C>"));
    f.fake.messageAnswers = {1};
    // Entry 1 is "bad", the copy of the garbage file. After the Yes a second message names that
    // file, and the keys from "Dark" stay.
    choose(1);
    EXPECT_NE(f.fake.messages.back().find("bad.zrp"), std::string::npos);
    EXPECT_EQ(shortcutOf(f.bindings, frameID), keys(Qt::Key_K, 5));
}

// The window as the program opens it: docked, its list in alternating rows.
TEST(ShortcutWindow, DockedLook)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    // Made before the program window and destroyed after it, so the sandbox is in place for the
    // program's start as well as its end.
    zarn::test::DataFolderSandbox sandbox;
    zarn::test::ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    program.scene()->window->executeCommand(ComID::KeyboardSettings, "", 0, 0, 0);
    QCoreApplication::processEvents();
    ZarnWindow* adapter = program.application()->editorWindows->keyboardSettings;
    ASSERT_TRUE(adapter->isOpen());
    EXPECT_TRUE(adapter->isDocked());
    QTZ_ShortcutWindow* editor = shortcutWindowOf(program.application());
    EXPECT_EQ(editor->sizeHint(), QSize(230, 360));
    const QImage image = editor->grab().toImage();
    const QImage rows = editor->commandList->viewport()->grab().toImage();
    const QColor base = editor->commandList->palette().color(QPalette::Base);
    const QColor alternate = editor->commandList->palette().color(QPalette::AlternateBase);
    // At least ten pixel lines' worth of each row colour must be seen: 2000 pixels for a list 200
    // wide. The text below gets a wider tolerance, because smoothed letters blend into the row
    // behind them.
    EXPECT_GT(zarn::test::countPixelsNear(rows, rows.rect(), base, 4), rows.width() * 10);
    EXPECT_GT(zarn::test::countPixelsNear(rows, rows.rect(), alternate, 4), rows.width() * 10);
    const QColor text = editor->commandList->palette().color(QPalette::Text);
    EXPECT_GT(zarn::test::countPixelsNear(rows, rows.rect(), text, 60), 100);
    EXPECT_GT(image.width(), 100);
}

// Keys bound in the editor drive the view, and come back after a restart.
TEST(ShortcutWindow, BindingDrivesTheViewAndSurvivesARestart)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    zarn::test::DataFolderSandbox sandbox;
    zarn::test::ModalScript script;
    // Moves the camera away from a new cube, presses the bound keys in the view and returns how
    // far the target moved in response. Without a working binding the result is 0; the shift
    // itself is about 47 units long, so the limit of 10 used below leaves room on both sides.
    auto framed = [](zarn::test::ProgramWindow& program) {
        Scene* scene = program.scene();
        program.window->zarnWindow->executeCommand(comIDFromName("Cube"), "", CommandPhase::Menu, 0, 0);
        ViewCamera* camera = scene->displayManager->currentLayout->activeViewport->camera;
        const Point3D shift(40.0f, 25.0f, 0.0f);
        // Target and eye move by the same shift, so the view's direction and distance stay as they
        // were.
        camera->target = Point3D(camera->target) + shift;
        camera->eye = Point3D(camera->eye) + shift;
        const Point3D away = camera->target;
        // The editor's list was the last to be used, so the view is given the focus before the
        // key.
        program.view()->setFocus();
        program.key(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QCoreApplication::processEvents();
        return length(camera->target - away);
    };
    {
        // The block ends the first program before the second one starts. The sandbox lies outside
        // it, so both runs share one data folder.
        zarn::test::ProgramWindow program;
        ASSERT_TRUE(program.exposed);
        program.scene()->window->executeCommand(ComID::KeyboardSettings, "", 0, 0, 0);
        QTZ_ShortcutWindow* editor = shortcutWindowOf(program.application());
        ASSERT_TRUE(editor && editor->built);
        clickRow(editor, "Frame Selection");
        QTest::keyClick(editor->commandList, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(itemOf(editor, "Frame Selection")->text(), QString("Frame Selection    <Ctrl+Shift+K>"));
        EXPECT_GT(framed(program), 10.0);

        // the menu entry shows the keys
        QTZ_ApplicationWindow* window = program.window.get();
        bool shown = false;
        for (int32_t m = 0; m < window->allMenus.count; ++m) {
            QTZ_CustomMenu* menu = window->allMenus[m];
            // No menu is really opened here, so the step that comes before showing one is called
            // by hand before its entries are read.
            window->menuAboutToShow(menu);
            for (int32_t i = 0; i < menu->items.count; ++i)
                if (menu->items[i].action && menu->items[i].action->comID == frameID) {
                    EXPECT_EQ(menu->items[i].action->shortcutText, String("[ Ctrl+Shift+K ]"));
                    shown = true;
                }
        }
        EXPECT_TRUE(shown);
        script.answers = {QStringLiteral("No")}; // the cube is not kept
        ASSERT_TRUE(program.close());
    }
    zarn::test::ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    // Read from the new program's bindings before any editor is opened, so the keys must have come
    // back with the start itself.
    EXPECT_EQ(shortcutOf(program.application()->inputBindings, frameID), keys(Qt::Key_K, 5));
    EXPECT_GT(framed(program), 10.0);
}

// Keys another command holds, taken in the real window: its own question
// asks, "No" keeps them where they were, "Yes" moves them, and the view's key
// then runs the new command; Delete asks again and "Yes" takes them away.
TEST(ShortcutWindow, AssignmentAsksInTheRealWindowAndTheViewFollows)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    zarn::test::DataFolderSandbox sandbox;
    zarn::test::ModalScript script;
    zarn::test::ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    const InputBindings* bindings = program.application()->inputBindings;
    const int cubeID = comIDFromName("Cube");
    // The rest of the test builds on F belonging to Frame Selection and on Cube having no keys, so
    // it stops here if either is not so.
    ASSERT_EQ(shortcutOf(bindings, frameID), keys(Qt::Key_F, 0)) << "the shipped key of Frame Selection";
    ASSERT_EQ(shortcutOf(bindings, cubeID), "");
    zarn::test::chooseMenuRow(program.window->menuBar, 116);
    QTZ_ShortcutWindow* editor = shortcutWindowOf(program.application());
    ASSERT_TRUE(editor && editor->built && editor->isVisible());
    // A reference, so that count follows the scene while the view's keys add shapes.
    const Array<Shape*>& shapes = program.scene()->objectManager->modelShapes;
    auto pressInView = [&] {
        program.view()->setFocus();
        program.key(Qt::Key_F);
        QCoreApplication::processEvents();
    };

    clickRow(editor, "Cube");
    const std::string question = "That shortcut is already assigned to Frame Selection.  Overwrite?";
    // Set before the key is pressed, because the question is asked and answered within keyClick.
    script.answers = {QStringLiteral("No")};
    QTest::keyClick(editor->commandList, Qt::Key_F);
    ASSERT_EQ(script.asked.size(), 1u);
    EXPECT_EQ(script.asked.back().toStdString(), question);
    EXPECT_EQ(shortcutOf(bindings, frameID), keys(Qt::Key_F, 0));
    EXPECT_EQ(shortcutOf(bindings, cubeID), "");

    script.answers = {QStringLiteral("Yes")};
    QTest::keyClick(editor->commandList, Qt::Key_F);
    // The script keeps all questions asked, so the expected size grows by one with each step.
    ASSERT_EQ(script.asked.size(), 2u);
    EXPECT_EQ(script.asked.back().toStdString(), question);
    EXPECT_EQ(shortcutOf(bindings, cubeID), keys(Qt::Key_F, 0));
    EXPECT_EQ(shortcutOf(bindings, frameID), "");
    EXPECT_EQ(itemOf(editor, "Cube")->text(), QString("Cube    <F>"));
    EXPECT_EQ(itemOf(editor, "Frame Selection")->text(), QString("Frame Selection"));
    const int32_t before = shapes.count;
    // F used to frame the selection, which adds no shape; one more shape shows that the key now
    // runs Cube.
    pressInView();
    EXPECT_EQ(shapes.count, before + 1) << "F makes a cube";

    clickRow(editor, "Cube");
    script.answers = {QStringLiteral("Yes")};
    QTest::keyClick(editor->commandList, Qt::Key_Delete);
    ASSERT_EQ(script.asked.size(), 3u);
    EXPECT_EQ(script.asked.back().toStdString(), "Remove keyboard shortcut assigned to Cube?");
    EXPECT_EQ(shortcutOf(bindings, cubeID), "");
    EXPECT_EQ(itemOf(editor, "Cube")->text(), QString("Cube"));
    // The count must stay where the first press left it, one above before.
    pressInView();
    EXPECT_EQ(shapes.count, before + 1) << "F runs nothing now";
}

} // namespace
