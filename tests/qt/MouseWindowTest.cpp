// "Mouse Settings" in the main window: the list of commands every cell
// offers, the cells against the 58 mouse entries in both directions, Load,
// Save and the presets; a binding chosen drives the view and survives a
// restart.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "InterfaceQt/QTZ_MouseWindow.h"
#include "InterfaceQt/QTZ_Widgets.h"
#include "core/PrefItem.h"
#include "mesh/Geometry.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"
#include "scene/options/InputBindings.h"
#include "scene/options/PrefGroup.h"
#include "scene/display/SceneDisplayManager.h"
#include "scene/display/ViewCamera.h"
#include "scene/display/Viewport.h"
#include "scene/display/ViewportLayout.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/qt/ComboDriver.h"
#include "tests/support/qt/MainWindowFixture.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::chooseByMouse;
using zarn::test::MainWindowFixture;

// Gives null both when the window is not the Qt adapter and when the adapter holds another kind of
// widget, so callers assert on the result before they use it.
QTZ_MouseWindow* mouseWindowOf(SceneApplicationManager* application)
{
    auto* adapter = dynamic_cast<QTZ_Window::QTZ_ZarnWindow*>(application->editorWindows->mouseSettings);
    return adapter ? qobject_cast<QTZ_MouseWindow*>(adapter->window.data()) : nullptr;
}

// The entry of the "Mouse Settings" item name.
int entryOf(SceneApplicationManager* application, const std::string& name)
{
    // The position in the group doubles as the index into mouseCommand, which is how the tests use
    // the result. An unknown name gives -1, so a caller that indexes at once relies on the name
    // being present.
    PrefGroup* group = application->prefGroup(ComID::MouseSettings);
    for (int32_t i = 0; i < group->items.count; ++i)
        if (name == group->items[i]->name.text())
            return i;
    return -1;
}

// Clicks the middle of the tab's own rectangle, as a user would. A failed assertion leaves this
// helper but not the test that called it.
void clickTab(QTZ_MouseWindow* window, int tab)
{
    QTabBar* bar = window->tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tab).center());
    ASSERT_EQ(window->tabs->currentIndex(), tab);
}

// Cell by cell: its tab, the label shown beside it and the item it sets.
struct Cell {
    int tab;
    std::string label;
    std::string item;
};

// The order of the cells is the order of the editor's combos, so one index serves both. The three
// button tabs give 3 * 8 = 24 cells and the scroll tab 2 * 7 = 14, 38 in all; row r of a button
// tab is combo tab * 8 + r.
std::vector<Cell> cellTable()
{
    std::vector<Cell> cells;
    const char* buttons[3] = {"LMB", "MMB", "RMB"};
    // Row 7 takes the fixed label "Double Click", so its entry here stays empty, while its item
    // still gets the prefix "D". Tab 0, row 4 gives the label "Ctrl Shift LMB" and the item
    // "CtrlShiftLMB"; row 7 gives the item "DLMB".
    const char* labels[8] = {"", "Alt ", "Ctrl ", "Shift ", "Ctrl Shift ", "Alt Shift ", "Ctrl Alt ", ""};
    const char* items[8] = {"", "Alt", "Ctrl", "Shift", "CtrlShift", "AltShift", "CtrlAlt", "D"};
    for (int tab = 0; tab < 3; ++tab)
        for (int row = 0; row < 8; ++row)
            cells.push_back({tab, row == 7 ? "Double Click" : labels[row] + std::string(buttons[tab]),
                             items[row] + std::string(buttons[tab])});
    // The wheel has no double click, so its seven rows use the first seven item prefixes. Row 1 of
    // the first direction is "AltSU" at combo 25, and the second direction starts at combo 31.
    const char* wheel[7] = {"  -  ", "Alt", "Ctrl", "Shift", "Ctrl Shift", "Alt Shift", "Ctrl Alt"};
    for (const char* direction : {"SU", "SD"})
        for (int row = 0; row < 7; ++row)
            cells.push_back({3, wheel[row], items[row] + std::string(direction)});
    return cells;
}

// The initialisers run in the order of declaration, after the base has made the window and the
// scene: application before bindings, editor before the adapter that wraps it. Reordering these
// members would read pointers not yet set.
struct EditorFixture : MainWindowFixture {
    SceneApplicationManager* application = scene->applicationManager;
    InputBindings* bindings = application->inputBindings;
    QTZ_MouseWindow* editor = new QTZ_MouseWindow(window.get(), scene.get());
    QTZ_Window::QTZ_ZarnWindow adapter{editor};

    EditorFixture()
    {
        // Every entry gets the same known value before the first opening, so no test depends on
        // the bindings the program starts with.
        for (int32_t i = 0; i < InputBindings::mouseEntryCount; ++i)
            bindings->mouseCommand[i] = 9000;
        reopen();
    }
    void reopen()
    {
        // Closing first makes the following open a real one, in which the boxes take their rows
        // from the entries again. Tests call this after writing mouseCommand directly.
        adapter.close();
        adapter.open();
        QCoreApplication::processEvents();
    }
};

TEST(MouseWindow, ListOfCommands)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    EditorFixture f;
    ASSERT_TRUE(f.editor && f.editor->built);
    ASSERT_EQ(f.editor->combos.count, 38);
    const QStringList& names = f.editor->commandNames;
    ASSERT_EQ(names.size(), 328);
    EXPECT_EQ(names[0], QString());
    EXPECT_EQ(names[1], QString("   - mouse-only functions - "));
    // The mouse-only commands stand in falling order of comID: row 2 is 9014, row 5 is 9011 and
    // row 15 is 9001. The other tests rely on this when they choose row 5 and expect 9011.
    for (int i = 2; i < 16; ++i)
        EXPECT_EQ(names[i], QString::fromUtf8(commandName(9016 - i))) << i;
    EXPECT_EQ(names[5], QString("Pan View"));
    EXPECT_EQ(names[15], QString("Tweak"));
    EXPECT_EQ(names[16], QString());
    EXPECT_EQ(names[17], QString("   - general functions - "));
    EXPECT_EQ(names[18], QString("3 View Layout (Left)"));
    EXPECT_EQ(names[19], QString("3 View Layout (Right)"));
    EXPECT_EQ(names[20], QString("4 View Layout"));
    // Each name is compared with the one before it, starting from the pair 18 and 19. Strictly
    // less also rules out a name listed twice.
    for (int i = 19; i < 328; ++i)
        EXPECT_LT(QString::compare(names[i - 1], names[i], Qt::CaseSensitive), 0) << i;
    for (int32_t c = 0; c < 38; ++c)
        EXPECT_EQ(f.editor->combos[c]->count(), 328);
    QStringList tabs;
    for (int i = 0; i < f.editor->tabs->count(); ++i)
        tabs << f.editor->tabs->tabText(i);
    EXPECT_EQ(tabs.join(","), QString("Left,Middle,Right,Scroll"));
}

TEST(MouseWindow, CellsAgainstTheEntries)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    EditorFixture f;
    const std::vector<Cell> cells = cellTable();
    ASSERT_EQ(cells.size(), 38u);
    for (size_t c = 0; c < cells.size(); ++c) {
        const Cell& cell = cells[c];
        SCOPED_TRACE(cell.item);
        const int entry = entryOf(f.application, cell.item);
        ASSERT_GE(entry, 0);
        QComboBox* box = f.editor->combos[int(c)];
        // the label beside the box
        QGridLayout* grid = f.editor->grids[cell.tab];
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        // The row of the box in its grid leads to the label, which sits in column 0 of that same
        // row.
        grid->getItemPosition(grid->indexOf(box), &row, &column, &rowSpan, &columnSpan);
        auto* label = qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget());
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text().toStdString(), cell.label);
        if (cell.tab == 3) {
            // The two wheel directions share one label column: combos 24 to 30 stand in column 1,
            // combos 31 to 37 in column 2.
            EXPECT_EQ(column, c < 31 ? 1 : 2);
        }

        // by the arrow keys: the entry written, the others of the tab too
        clickTab(f.editor, cell.tab);
        // Every cell starts on a different row, so a box wired to another cell's entry would show.
        // For c = 0 the box starts on 17, Down writes the command of row 18, and two Ups go
        // through 17 to 16.
        box->setCurrentIndex(17 + int(c));
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(f.bindings->mouseCommand[entry],
                  comIDFromName(f.editor->commandNames[18 + int(c)].toUtf8().constData()));
        QTest::keyClick(box, Qt::Key_Up);
        QTest::keyClick(box, Qt::Key_Up);
        EXPECT_EQ(box->currentIndex(), 16 + int(c));
        EXPECT_EQ(f.bindings->mouseCommand[entry],
                  comIDFromName(f.editor->commandNames[16 + int(c)].toUtf8().constData()));
    }
    // by the entries: each box shows the name of its command
    for (size_t c = 0; c < cells.size(); ++c)
        f.bindings->mouseCommand[entryOf(f.application, cells[c].item)] =
            comIDFromName(f.editor->commandNames[100 + int(c)].toUtf8().constData());
    // The entries were changed behind the editor's back, so the boxes follow only after a
    // reopening. Rows 100 to 137 are all different, which would reveal two swapped cells.
    f.reopen();
    for (size_t c = 0; c < cells.size(); ++c)
        EXPECT_EQ(f.editor->combos[int(c)]->currentIndex(), 100 + int(c)) << cells[c].item;

    // by the mouse, on each tab
    for (int tab = 0; tab < 4; ++tab) {
        clickTab(f.editor, tab);
        // The second row of each tab, the one with Alt: combos 1, 9, 17 and, since the scroll
        // cells begin at 24, also 25.
        QComboBox* box = f.editor->combos[tab * 8 + 1];
        chooseByMouse(box, 5);
        EXPECT_EQ(f.bindings->mouseCommand[entryOf(f.application, cells[tab * 8 + 1].item)], 9011);
    }

    // 9000 and -1 choose the first empty entry, an unlisted comID none; a
    // change writes every cell of the tab
    const int shift = entryOf(f.application, "ShiftLMB");
    const int alt = entryOf(f.application, "AltLMB");
    const int plain = entryOf(f.application, "LMB");
    f.bindings->mouseCommand[plain] = 9000;
    f.bindings->mouseCommand[alt] = -1;
    f.bindings->mouseCommand[shift] = 311;
    f.reopen();
    EXPECT_EQ(f.editor->combos[0]->currentIndex(), 0);
    EXPECT_EQ(f.editor->combos[1]->currentIndex(), 0);
    EXPECT_EQ(f.editor->combos[3]->currentIndex(), -1);
    clickTab(f.editor, 0);
    f.editor->combos[1]->setFocus();
    QTest::keyClick(f.editor->combos[1], Qt::Key_Down); // the heading
    // Row 1 is a heading and gives -1, whereas the empty row 0 would give 9000. The other boxes of
    // the tab are written along with it, so the box without a choice turns the unlisted 311 into
    // 9000.
    EXPECT_EQ(f.bindings->mouseCommand[alt], -1);
    EXPECT_EQ(f.bindings->mouseCommand[shift], 9000);
    EXPECT_EQ(f.bindings->mouseCommand[plain], 9000);
}

TEST(MouseWindow, LoadSaveAndPresets)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    ScratchFolder data;
    EditorFixture f;
    // The preset folder is built from this path, which has to end in a slash. It is set after the
    // fixture has opened the editor, and the scratch folder, declared first, outlives the fixture.
    f.fake.userData = data.path().string() + "/";
    QPushButton* load = nullptr;
    QPushButton* save = nullptr;
    // Any button not labelled "Load" lands in save, so the assertion after the loop checks that
    // label as well as both pointers.
    for (QTZ_ComIDButton* button : f.editor->findChildren<QTZ_ComIDButton*>())
        (button->text() == "Load" ? load : save) = button;
    ASSERT_TRUE(load && save && save->text() == "Save");
    // the entries without a cell
    const int lmmb = entryOf(f.application, "LMMB");
    const int x1 = entryOf(f.application, "CtrlX1");
    const int x2 = entryOf(f.application, "DX2");
    // 58 entries against 38 cells leave 20 that no box shows. These three get values of their own,
    // to prove that writing a whole tab, first the left button's and then the wheel's, passes them
    // by.
    f.bindings->mouseCommand[lmmb] = 9013;
    f.bindings->mouseCommand[x1] = 12;
    f.bindings->mouseCommand[x2] = 9002;
    clickTab(f.editor, 0);
    chooseByMouse(f.editor->combos[0], 3);
    clickTab(f.editor, 3);
    // Combo 30 is the last row of the first wheel direction, 24 + 6. Its row 4 and row 3 of combo
    // 0 are looked up again after Load.
    chooseByMouse(f.editor->combos[30], 4);
    EXPECT_EQ(f.bindings->mouseCommand[lmmb], 9013);
    EXPECT_EQ(f.bindings->mouseCommand[x1], 12);
    EXPECT_EQ(f.bindings->mouseCommand[x2], 9002);

    // Save writes the 58 ints of the group alone; cancelled, nothing
    QTest::mouseClick(save, Qt::LeftButton);
    // No file name has been supplied yet, so this first click acts as a cancelled dialog: the
    // title is recorded but no file may appear.
    EXPECT_EQ(f.fake.fileDialogTitles.back(), "Save Mouse Settings");
    const std::string path = (data / "mouse.zrp").string();
    EXPECT_FALSE(std::filesystem::exists(path));
    f.fake.saveFileAnswer = path;
    QTest::mouseClick(save, Qt::LeftButton);
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("name=\"Mouse Settings\""), std::string::npos);
    // The inner search finds the first group and the outer one starts one character after it, so
    // finding nothing means that the file holds a single group.
    EXPECT_EQ(text.find("<prefgrp", text.find("<prefgrp") + 1), std::string::npos);
    size_t ints = 0;
    for (size_t at = text.find("type=\"int\""); at != std::string::npos; at = text.find("type=\"int\"", at + 1))
        ++ints;
    EXPECT_EQ(ints, 58u);
    // This entry has no cell, so its value in the file shows that Save takes the entries
    // themselves and not the contents of the boxes.
    EXPECT_NE(text.find("name=\"CtrlX1\" val=\"12\""), std::string::npos);

    // Load after a change restores, boxes included; cancelled, nothing
    int saved[InputBindings::mouseEntryCount];
    // The saved state is kept aside and every entry then overwritten with 9001, so a Load that did
    // nothing could not pass for one that restored.
    std::copy(f.bindings->mouseCommand, f.bindings->mouseCommand + 58, saved);
    for (int32_t i = 0; i < 58; ++i)
        f.bindings->mouseCommand[i] = 9001;
    QTest::mouseClick(load, Qt::LeftButton);
    EXPECT_EQ(f.fake.fileDialogTitles.back(), "Load Mouse Settings");
    // The first Load is cancelled for want of a file name, so the overwritten value must still be
    // there.
    EXPECT_EQ(f.bindings->mouseCommand[0], 9001);
    f.fake.openFileAnswer = path;
    QTest::mouseClick(load, Qt::LeftButton);
    EXPECT_TRUE(std::equal(saved, saved + 58, f.bindings->mouseCommand));
    EXPECT_EQ(f.editor->combos[0]->currentIndex(), 3);
    EXPECT_EQ(f.editor->combos[30]->currentIndex(), 4);

    // a garbage file and an unwritable folder: named, nothing changed
    const std::string garbage = (data / "garbage.zrp").string();
    // The group has the right name but breaks off after its opening tag. Load must report the path
    // in one message and leave the entries as they were, not half replaced.
    std::ofstream(garbage) << "<prefgrp name=\"Mouse Settings\" id=\"217\">";
    f.fake.openFileAnswer = garbage;
    QTest::mouseClick(load, Qt::LeftButton);
    ASSERT_EQ(f.fake.messages.size(), 1u);
    EXPECT_NE(f.fake.messages[0].find(garbage), std::string::npos);
    EXPECT_TRUE(std::equal(saved, saved + 58, f.bindings->mouseCommand));
    // The path treats an existing file as a folder, so it cannot be created whatever rights the
    // user running the test has.
    f.fake.saveFileAnswer = garbage + "/inside.zrp";
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_EQ(f.fake.messages.size(), 2u);
    EXPECT_NE(f.fake.messages[1].find("inside.zrp"), std::string::npos);

    // presets: each entry loads the file it was listed from
    QTZ_ComboBox* list = f.editor->presetsBox;
    const std::filesystem::path folder = data / "Preferences" / "Presets" / "Mouse Settings";
    EXPECT_EQ(f.editor->presetFolder().toStdString(), folder.string() + "/");
    std::filesystem::create_directories(folder);
    // The capital extension must be recognised too, and "a.b.zrp" must lose just its last part.
    // The copy is made outside the editor, yet the list shows both names once the Save into this
    // folder is done.
    std::filesystem::copy_file(path, folder / "Dark.ZRP");
    f.fake.saveFileAnswer = (folder / "a.b.zrp").string();
    QTest::mouseClick(save, Qt::LeftButton);
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->itemText(i);
    EXPECT_EQ(entries.join(","), QString("Presets,a.b,Dark"));
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so the signal is sent by hand.
    auto choose = [list](int index) {
        list->setCurrentIndex(index);
        emit list->activated(index);
    };
    const size_t asked = f.fake.messages.size();
    choose(0);
    // Row 0 is the list's heading, not a file, so choosing it must not even ask.
    EXPECT_EQ(f.fake.messages.size(), asked);
    for (int32_t i = 0; i < 58; ++i)
        f.bindings->mouseCommand[i] = 9001;
    // Of the message box's answers 1 is Yes, 0 No and 2 Cancel. Both refusals must keep the
    // entries and put the list back on its heading.
    for (int answer : {0, 2}) {
        f.fake.messageAnswers = {answer};
        choose(2);
        EXPECT_EQ(f.fake.messages.back(), "Loading a preset will overwrite current settings.  Continue?");
        EXPECT_EQ(f.bindings->mouseCommand[0], 9001);
        EXPECT_EQ(list->currentIndex(), 0);
    }
    f.fake.messageAnswers = {1};
    choose(2);
    EXPECT_TRUE(std::equal(saved, saved + 58, f.bindings->mouseCommand));
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(f.editor->combos[0]->currentIndex(), 3);
}

// "Alt LMB" chosen as "Pan View": an Alt+left drag pans, also after a restart.
TEST(MouseWindow, BindingDrivesTheViewAndSurvivesARestart)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    zarn::test::DataFolderSandbox sandbox;
    // Tells a pan from an orbit: a pan shifts the eye and leaves the vector from eye to target
    // unchanged, an orbit turns that vector. The eye and the vector are copied before the drag, as
    // the camera is changed in place.
    auto pans = [](zarn::test::ProgramWindow& program) {
        SceneDisplayManager& display = *program.scene()->displayManager;
        const Viewport& v = *display.currentLayout->activeViewport;
        const ViewCamera* camera = v.camera;
        const Point3D eye = camera->eye;
        const Point3D look = Point3D(camera->target) - Point3D(camera->eye);
        const int cx = v.x + v.width / 2;
        // The viewport counts y from the bottom, the mouse from the top. With a view 700 high and
        // a viewport at y 400 that is 200 high, the centre is at 700 - 500 = 200.
        const int cy = display.viewHeight - (v.y + v.height / 2);
        program.drag(cx, cy, cx + 40, cy + 30, {Qt::LeftButton}, Qt::AltModifier);
        const Point3D moved = Point3D(camera->eye) - eye;
        const Point3D lookAfter = Point3D(camera->target) - Point3D(camera->eye);
        return length(moved) > 1e-3f && length(lookAfter - look) < 1e-3f;
    };
    {
        // This block ends the first program before the second starts. The sandbox is declared
        // outside it, so both runs share one data folder and the binding can pass from one to the
        // other.
        zarn::test::ProgramWindow program;
        ASSERT_TRUE(program.exposed);
        program.window->resize(1000, 800);
        QCoreApplication::processEvents();
        EXPECT_FALSE(pans(program)); // the shipped Alt+left orbits
        program.scene()->window->executeCommand(ComID::MouseSettings, "", 0, 0, 0);
        QTZ_MouseWindow* editor = mouseWindowOf(program.application());
        ASSERT_TRUE(editor && editor->built);
        EXPECT_TRUE(program.application()->editorWindows->mouseSettings->isDocked());
        clickTab(editor, 0);
        chooseByMouse(editor->combos[1], 5);
        // Combo 1 and entry 1 both stand for Alt with the left button, and row 5 is 9011, so the
        // same drag that has just failed to pan must now do so.
        EXPECT_EQ(program.application()->inputBindings->mouseCommand[1], 9011);
        EXPECT_TRUE(pans(program));
        ASSERT_TRUE(program.close());
    }
    zarn::test::ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    program.window->resize(1000, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(program.application()->inputBindings->mouseCommand[1], 9011);
    EXPECT_TRUE(pans(program));
}

// Checks the look by rough pixel counts rather than against a stored picture, so fonts and styles
// may differ a little between machines.
TEST(MouseWindow, DockedLook)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    zarn::test::DataFolderSandbox sandbox;
    zarn::test::ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    program.scene()->window->executeCommand(ComID::MouseSettings, "", 0, 0, 0);
    QCoreApplication::processEvents();
    ZarnWindow* adapter = program.application()->editorWindows->mouseSettings;
    ASSERT_TRUE(adapter->isOpen());
    EXPECT_TRUE(adapter->isDocked());
    QTZ_MouseWindow* editor = mouseWindowOf(program.application());
    EXPECT_EQ(editor->sizeHint(), QSize(270, 240));
    const QImage image = editor->grab().toImage();
    // Sampled three pixels in from the right edge at half height and taken as the background that
    // the shares below are measured against.
    const QColor background = image.pixelColor(image.width() - 3, image.height() / 2);
    const int all = image.width() * image.height();
    // The part of the picture that differs from the background. At 270 by 240, or 64800 pixels,
    // the limits mean more than 3240 and fewer than 51840: neither blank nor covered over.
    const double share = double(all - zarn::test::countPixelsNear(image, image.rect(), background, 6)) / all;
    EXPECT_GT(share, 0.05);
    EXPECT_LT(share, 0.8);
    const QColor text = editor->palette().color(QPalette::WindowText);
    EXPECT_GT(zarn::test::countPixelsNear(image, image.rect(), text, 60), 50);
}

} // namespace
