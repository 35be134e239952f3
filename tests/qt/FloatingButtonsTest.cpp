// Floating buttons over the 3D view: placement by anchor, clicks and drags,
// pressed looks bound to states, page stepping and the Button Settings group.

#include <cmath>
#include <limits>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "InterfaceQt/QTZ_FloatingButton.h"
#include "core/PrefItem.h"
#include "mesh/Geometry.h"
#include "scene/commands/ComID.h"
#include "scene/options/OptionVariables.h"
#include "scene/options/PrefGroup.h"
#include "scene/commands/SceneCommandManager.h"
#include "scene/SceneManager.h"
#include "scene/display/SceneDisplayManager.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::DataFolderSandbox;
using zarn::test::ModalScript;
using zarn::test::ProgramWindow;

// Keeps each notified pair of command number and phase in arrival order, so a test can compare the
// whole sequence and catch a missing, extra or misordered call.
class NotifySpy : public SceneManager
{
public:
    std::vector<std::pair<int, int>> seen;
    void commandExecuted(int comID, int phase) override { seen.emplace_back(comID, phase); }
};

// Builds a button with its size and placement set by hand, bypassing the loader. The button is a
// child of the parent widget, and the tests that use it delete it themselves while that parent
// still exists.
QTZ_FloatingButton* sizedButton(QWidget* parent, int anchor, int width, int height, float x = 0, float y = 0)
{
    QTZ_FloatingButton* button = new QTZ_FloatingButton(parent);
    button->anchorType = anchor;
    button->resize(width, height);
    button->positionX = x;
    button->positionY = y;
    return button;
}

TEST(FloatingButtons, AnchorPlacement)
{
    // Widgets cannot be created without a QApplication, so the test is skipped instead of
    // aborting.
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    // The view is never shown or resized: the layout works from the 400 by 300 passed to it. That
    // is why this test reads pos() and isHidden() and not isVisible(), which also needs a shown
    // parent.
    QWidget view;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Positive y moves a button up, so type 6 with y 10 lands at 300 - 10 - 10 = 280. Results are
    // held to 0 up to view - 1 - size, here 379 and 289: x 1000 becomes 379, and 50 above the top
    // becomes 0. The centre row expects the button's bottom left corner at the middle: int(399 /
    // 2.0) = 199 and int(299 / 2.0 - 10) = 139.
    struct Row {
        const char* name;
        int anchor, width, height;
        float x, y;
        QPoint expected;
    } rows[] = {
        {"bottom left, 10 right and 10 up", 6, 20, 10, 10, 10, {10, 300 - 10 - 10}},
        {"top left", 4, 20, 10, 0, 0, {0, 0}},
        {"past the right edge stays inside", 6, 20, 10, 1000, 0, {400 - 1 - 20, 300 - 1 - 10}},
        {"below the bottom stays inside", 4, 20, 10, 5, 50, {5, 0}},
        {"NaN takes the lower bound", 9, 20, 10, nan, nan, {0, 0}},
        {"bottom right", 9, 20, 10, 0, 0, {379, 289}},
        {"centre", 12, 20, 10, 0, 0, {199, 139}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ButtonPage page(String("p"));
        page.buttons.append(sizedButton(&view, row.anchor, row.width, row.height, row.x, row.y));
        Array<ButtonPage*> pages;
        pages.append(&page);
        layoutButtonPages(pages, &page, 400, 300, true);
        EXPECT_EQ(page.buttons[0]->pos(), row.expected);
        // Deleting the button also takes it off the view's child list, so the view does not delete
        // it a second time.
        delete page.buttons[0];
    }

    // type 13: percent of the view, y from the bottom
    ButtonPage free(String("free"));
    // Both percentages are 50, so the expected place is x = int(199.5 - 0.5) = 199 and y =
    // int(149.5 - 10) = 139.
    QTZ_FloatingButton* anchored = sizedButton(&view, 13, 20, 10, 0, 0);
    anchored->anchorPointX = 50.0f;
    anchored->anchorPointY = 50.0f;
    free.buttons.append(anchored);
    // edge runs: two type-2 buttons 40 and 30 wide in a view 400 wide; a
    // left-middle run; the page offset moves runs only
    ButtonPage runs(String("runs"));
    // Types 2 and 0 are added alternately on purpose: each type has to form its own run, whatever
    // stands between its buttons in the page's array.
    runs.buttons.append(sizedButton(&view, 2, 40, 20));
    runs.buttons.append(sizedButton(&view, 0, 30, 30));
    runs.buttons.append(sizedButton(&view, 2, 30, 20));
    runs.buttons.append(sizedButton(&view, 0, 30, 30));
    runs.buttons.append(sizedButton(&view, 17, 30, 20));
    Array<ButtonPage*> pages;
    pages.append(&runs);
    pages.append(&free);
    layoutButtonPages(pages, &runs, 400, 300, true);
    // The run is 40 + 1 + 30 = 71 wide with a gap of one pixel, so it starts at (400 - 71) / 2 =
    // 164 after truncation, and the second button follows at 164 + 40 + 1 = 205.
    EXPECT_EQ(runs.buttons[0]->pos(), QPoint(164, 21));
    EXPECT_EQ(runs.buttons[2]->pos(), QPoint(205, 21));
    // The same rule applied downwards: 30 + 1 + 30 = 61 high, starting at 239 / 2 = 119, with the
    // next button 31 lower at 150. The run keeps 8 pixels from the left edge.
    EXPECT_EQ(runs.buttons[1]->pos(), QPoint(8, (300 - 61) / 2));
    EXPECT_EQ(runs.buttons[3]->pos(), QPoint(8, (300 - 61) / 2 + 31));
    // A type 17 run of a single button ends 8 pixels short of the right edge, at x = 362.
    EXPECT_EQ(runs.buttons[4]->pos(), QPoint(400 - 30 - 8, 21));
    EXPECT_EQ(anchored->pos(), QPoint(int(199.5f * 1.0f - 0.5f), int(0.5f * 299 - 10)));
    runs.offsetX = 3;
    runs.offsetY = -2;
    // With the flag cleared the page is neither current nor persistent, so the next layout has to
    // hide its button.
    free.persistent = false;
    layoutButtonPages(pages, &runs, 400, 300, true);
    // The offset is added to the run's computed start: 164 + 3 = 167 and 21 - 2 = 19.
    EXPECT_EQ(runs.buttons[0]->pos(), QPoint(167, 19));
    // only the current page shows; persistent pages beside it; none without "Show Buttons"
    EXPECT_FALSE(runs.buttons[0]->isHidden());
    EXPECT_TRUE(anchored->isHidden());
    free.persistent = true;
    layoutButtonPages(pages, &runs, 400, 300, true);
    EXPECT_FALSE(anchored->isHidden());
    layoutButtonPages(pages, &runs, 400, 300, false);
    EXPECT_TRUE(anchored->isHidden());
    EXPECT_TRUE(runs.buttons[0]->isHidden());
    for (ButtonPage* page : {&runs, &free})
        for (int32_t i = 0; i < page->buttons.count; ++i)
            delete page->buttons[i];
}

// These lookups need no widget, so this test runs even where the others are skipped.
TEST(FloatingButtons, CaptionsAndLoadedComIDs)
{
    EXPECT_EQ(floatingButtonCaption(150), QString());
    EXPECT_EQ(floatingButtonCaption(22), QStringLiteral("Manip Edit"));
    EXPECT_EQ(floatingButtonCaption(9005), QStringLiteral("Sel Thru Add"));
    EXPECT_EQ(floatingButtonCaption(47), QStringLiteral("Subdivide")); // its command name
    // Each row is a stored number and the number it loads as. Numbers that are not accepted become
    // 150, and the rows probe both sides of the accepted ones: 309 stays but 310 does not, 9001
    // and 9014 stay but 9000 and 9015 do not, and 100117 fails although 100116 and 100119 pass.
    const int rows[][2] = {{0, 0},       {309, 309},  {310, 150},       {311, 311},       {312, 312},
                           {313, 150},   {400, 150},  {-1, 150},        {9000, 150},      {9001, 9001},
                           {9014, 9014}, {9015, 150}, {100116, 100116}, {100119, 100119}, {100117, 150}};
    for (const auto& row : rows)
        EXPECT_EQ(loadedButtonComID(row[0]), row[1]) << row[0];
}

// Takes the name first, whereas the PrefItem constructor takes the value first and the name
// second.
PrefItem* textItem(const char* name, const char* text)
{
    return new PrefItem(String(text), String(name), int32_t(PrefType::Text));
}

// The program's window with the spy told of every command.
struct ButtonWindow {
    // Member order matters. The sandbox and the script must exist before the program window, which
    // is built against them, and members are destroyed in reverse, so both outlive it.
    DataFolderSandbox sandbox;
    ModalScript script;
    ProgramWindow program;
    NotifySpy spy;
    ButtonWindow() { program.scene()->managers.append(&spy); }
    // The destructor body runs before any member is destroyed, so the spy leaves the scene's list
    // while both still exist and the scene is never left with a dangling pointer.
    ~ButtonWindow() { program.scene()->managers.removeValue(&spy); }
    QTZ_ApplicationWindow* window() { return program.window.get(); }
};

TEST(FloatingButtons, ClicksDragsAndBoundLooks)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    ButtonWindow bw;
    PrefGroup group(String("Button Settings"), 115);
    // Item order gives the structure: a ButtonPage item opens a page, Button items add to the page
    // opened last, and an AnchorType item applies to the button before it.
    group.addItem(textItem("ButtonPage 0", "layouts"));
    // The cast selects the PrefItem constructor for integers; other items in these tests pass a
    // bool, a Point3D or a text to reach other overloads.
    group.addItem(new PrefItem(int32_t(91), String("Button 0")));
    group.addItem(new PrefItem(int32_t(2), String("AnchorType 0")));
    group.addItem(new PrefItem(int32_t(100), String("Button 1")));
    group.addItem(new PrefItem(int32_t(2), String("AnchorType 1")));
    bw.window()->loadButtonPages(&group, String(""));
    ASSERT_EQ(bw.window()->buttonPages.count, 1);
    QTZ_FloatingButton* four = bw.window()->buttonPages[0]->buttons[0];
    QTZ_FloatingButton* toggle = bw.window()->buttonPages[0]->buttons[1];
    EXPECT_TRUE(four->isVisible());
    EXPECT_TRUE(four->isTextButton);
    EXPECT_EQ(four->caption, QStringLiteral("4 Layout"));
    EXPECT_EQ(four->size(), QSize(116, 24));

    // The distance is the horizontal plus the vertical movement. The release is 2 lower and
    // distance - 2 to the right, so 6 means 4 across and 2 down. Up to 5 counts as a plain click;
    // 6 adds a second notification with phase 3 after the usual one.
    struct Row {
        int distance;
        std::vector<std::pair<int, int>> expected;
    } rows[] = {
        {4, {{100, 1}}},
        {5, {{100, 1}}},
        {6, {{100, 1}, {100, 3}}},
    };
    for (const Row& row : rows) {
        // The spy hears every command, so what loading or an earlier row recorded must go before
        // this press.
        bw.spy.seen.clear();
        QTest::mousePress(toggle, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        EXPECT_TRUE(toggle->down);
        QTest::mouseRelease(toggle, Qt::LeftButton, Qt::NoModifier, QPoint(10 + row.distance - 2, 12));
        EXPECT_FALSE(toggle->down);
        EXPECT_EQ(bw.spy.seen, row.expected) << row.distance;
    }

    // the 4 View Layout button looks pressed exactly while that layout is current
    SceneDisplayManager* display = bw.program.scene()->displayManager;
    // The button holds a pointer to the display manager's live field and looks pressed while that
    // field equals intValue. No one has to tell the button about a layout change, but the field
    // must outlive the button.
    ASSERT_EQ(four->intBinding, &display->currentLayoutIndex);
    EXPECT_EQ(four->intValue, 1);
    EXPECT_EQ(display->currentLayoutIndex, 0);
    EXPECT_FALSE(four->looksPressed());
    QTest::mouseClick(four, Qt::LeftButton);
    EXPECT_EQ(display->currentLayoutIndex, 1);
    EXPECT_TRUE(four->looksPressed());
    // The flag down follows only the held mouse button, so it is false again after the click
    // although the bound value still makes the button look pressed.
    EXPECT_FALSE(four->down);
}

TEST(FloatingButtons, PageStepping)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    ButtonWindow bw;
    QTZ_ApplicationWindow* window = bw.window();
    PrefGroup group(String("Button Settings"), 115);
    // Pages 0 and 2 are persistent, which leaves 1 and 3 as the only pages that can become current
    // by stepping.
    const bool persistent[] = {true, false, true, false};
    for (int p = 0; p < 4; ++p) {
        group.addItem(textItem(("ButtonPage " + std::to_string(p)).c_str(), "page"));
        group.addItem(new PrefItem(persistent[p], String(("Persistent " + std::to_string(p)).c_str())));
        // Page p gets command 151 + p, the command that selects page p, so each button's look can
        // be checked against the current page index.
        group.addItem(new PrefItem(int32_t(151 + p), String(("Button " + std::to_string(p)).c_str())));
    }
    window->loadButtonPages(&group, String(""));
    EXPECT_EQ(window->currentButtonPageIndex, 1); // the first page that is not persistent
    // Unlike isHidden(), isVisible() is true only when the parents are shown as well, which holds
    // here because the program's window is up.
    auto shown = [&](int p) { return window->buttonPages[p]->buttons[0]->isVisible(); };
    EXPECT_TRUE(shown(0) && shown(1) && shown(2));
    EXPECT_FALSE(shown(3));
    // the page buttons look pressed by the current page
    EXPECT_TRUE(window->buttonPages[1]->buttons[0]->looksPressed());
    EXPECT_FALSE(window->buttonPages[3]->buttons[0]->looksPressed());

    // Stepping skips persistent pages and wraps at both ends. From 1, forward passes 2 and reaches
    // 3, then forward wraps past 0 back to 1; backward from 1 passes 0 and wraps to 3, then passes
    // 2 to reach 1.
    const struct {
        int direction;
        int expected;
    } steps[] = {{1, 3}, {1, 1}, {-1, 3}, {-1, 1}};
    for (const auto& step : steps) {
        window->stepButtonPage(step.direction);
        EXPECT_EQ(window->currentButtonPageIndex, step.expected);
    }
    // a persistent page by index keeps the current one; a valid one is taken
    window->setButtonPage(2);
    EXPECT_EQ(window->currentButtonPageIndex, 1);
    window->setButtonPage(3);
    EXPECT_EQ(window->currentButtonPageIndex, 3);
    EXPECT_TRUE(shown(3));
    EXPECT_FALSE(shown(1));

    // "Show Buttons" off (its command) hides every button, persistent pages too
    bw.program.scene()->commandManager->runCommand(ComID::ShowButtonsToggle, "", 0, 0, 0);
    for (int p = 0; p < 4; ++p)
        EXPECT_FALSE(shown(p)) << p;
    // The command is a toggle, so the second run restores the buttons for the checks that follow.
    bw.program.scene()->commandManager->runCommand(ComID::ShowButtonsToggle, "", 0, 0, 0);
    EXPECT_TRUE(shown(0));

    // only persistent pages: stepping keeps the current page
    PrefGroup still(String("Button Settings"), 115);
    for (int p = 0; p < 2; ++p) {
        still.addItem(textItem(("ButtonPage " + std::to_string(p)).c_str(), "page"));
        still.addItem(new PrefItem(true, String(("Persistent " + std::to_string(p)).c_str())));
    }
    window->loadButtonPages(&still, String(""));
    // With no ordinary page to choose, loading falls back to page 0 even though it is persistent.
    EXPECT_EQ(window->currentButtonPageIndex, 0);
    window->stepButtonPage(1);
    EXPECT_EQ(window->currentButtonPageIndex, 0);
    // an empty group leaves no pages
    PrefGroup empty(String("Button Settings"), 115);
    window->loadButtonPages(&empty, String(""));
    // Loading replaces the previous pages instead of adding to them, so the two pages from the
    // group before are gone. The current page pointer must be cleared with them, or it would point
    // at a removed page.
    EXPECT_EQ(window->buttonPages.count, 0);
    EXPECT_EQ(window->currentButtonPage, nullptr);
    EXPECT_EQ(window->currentButtonPageIndex, -1);
}

TEST(ButtonPageStorage, SaveThenLoadReproducesThePages)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    ButtonWindow bw;
    QTZ_ApplicationWindow* window = bw.window();
    // an image of our own beside the preset and one in the button folder
    const QString folder = bw.sandbox.file("Preferences/Presets/Button Settings/");
    QDir().mkpath(folder + "Mine");
    // The picture is 40 by 20 so that the two uses differ: an ordinary button takes that size, and
    // a double resolution one takes half, 20 by 10.
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30));
    ASSERT_TRUE(picture.save(folder + "Mine/up.png"));
    QTemporaryDir preset;
    ASSERT_TRUE(picture.save(preset.path() + "/beside.png"));

    // numbered out of order: the item order counts; 400 loads as 150, 9005 stays
    PrefGroup group(String("Button Settings"), 115);
    group.addItem(new PrefItem(int32_t(7), String("Button 3"))); // before any page: ignored
    group.addItem(textItem("ButtonPage 5", "first"));
    group.addItem(new PrefItem(true, String("Persistent 9")));
    // Fractions are cut toward zero, not rounded: 4.7 becomes 4 and -3.2 becomes -3.
    group.addItem(new PrefItem(Point3D(4.7f, -3.2f, 0.0f), String("PageOffset 1")));
    group.addItem(new PrefItem(int32_t(400), String("Button 8")));
    group.addItem(new PrefItem(int32_t(6), String("AnchorType 2")));
    group.addItem(new PrefItem(Point3D(10.0f, 12.0f, 0.0f), String("Position 0")));
    group.addItem(textItem("ButtonPage 0", "second"));
    group.addItem(new PrefItem(int32_t(9005), String("Button 0")));
    group.addItem(textItem("UpFile 0", "Mine/up.png"));
    group.addItem(new PrefItem(int32_t(13), String("AnchorType 0")));
    group.addItem(new PrefItem(Point3D(25.0f, 75.0f, 0.0f), String("Anchor 0")));
    group.addItem(new PrefItem(int32_t(47), String("Button 1")));
    // This file exists only in the preset's own folder, so it is found through the folder passed
    // to loadButtonPages, while Mine/up.png is found through the button folder.
    group.addItem(textItem("UpFile 1", "beside.png"));
    group.addItem(new PrefItem(true, String("RetinaImages 1")));
    group.addItem(new PrefItem(int32_t(16), String("AnchorType 1")));
    window->loadButtonPages(&group, String((preset.path() + "/").toUtf8().constData()));

    // Run after the first load and again after the reload, so both must give the same pages. A
    // failed ASSERT returns only from this lambda, and the test body carries on.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(window->buttonPages.count, 2);
        const ButtonPage& first = *window->buttonPages[0];
        const ButtonPage& second = *window->buttonPages[1];
        EXPECT_EQ(first.name, String("first"));
        EXPECT_TRUE(first.persistent);
        EXPECT_EQ(first.offsetX, 4);
        EXPECT_EQ(first.offsetY, -3);
        ASSERT_EQ(first.buttons.count, 1);
        EXPECT_EQ(first.buttons[0]->comID, 150);
        EXPECT_TRUE(first.buttons[0]->isTextButton);
        EXPECT_EQ(first.buttons[0]->anchorType, 6);
        EXPECT_EQ(first.buttons[0]->positionX, 10.0f);
        EXPECT_EQ(first.buttons[0]->positionY, 12.0f);
        EXPECT_FALSE(second.persistent);
        ASSERT_EQ(second.buttons.count, 2);
        const QTZ_FloatingButton& own = *second.buttons[0];
        EXPECT_EQ(own.comID, 9005);
        EXPECT_FALSE(own.isTextButton);
        ASSERT_NE(own.upImage, nullptr);
        EXPECT_EQ(own.size(), QSize(40, 20));
        EXPECT_EQ(own.anchorType, 13);
        EXPECT_EQ(own.anchorPointX, 25.0f);
        EXPECT_EQ(own.anchorPointY, 75.0f);
        const QTZ_FloatingButton& retina = *second.buttons[1];
        EXPECT_EQ(retina.comID, 47);
        EXPECT_TRUE(retina.doubleResolution);
        EXPECT_EQ(retina.size(), QSize(20, 10));
        EXPECT_EQ(retina.anchorType, 16);
    };
    check("loaded");

    PrefGroup saved(String("Button Settings"), 115);
    window->saveButtonPages(&saved);
    // numbers run over all pages; relative paths inside the button folder;
    // a text button stores no images (its default ones are double resolution)
    std::vector<std::string> names;
    for (int32_t i = 0; i < saved.items.count; ++i)
        names.push_back(saved.items[i]->name.text());
    // The comparison includes order, because loading depends on it. Here the type 6 button stores
    // a Position, the type 13 button an Anchor and the type 16 button neither, and the button
    // numbers run on from 0 to 2 across both pages.
    const std::vector<std::string> expected = {
        "ButtonPage 0", "Persistent 0", "PageOffset 0", "Button 0",     "Position 0",     "RetinaImages 0",
        "AnchorType 0", "ButtonPage 1", "Persistent 1", "PageOffset 1", "Button 1",       "UpFile 1",
        "Anchor 1",     "AnchorType 1", "Button 2",     "UpFile 2",     "RetinaImages 2", "AnchorType 2"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(*saved.findItem("UpFile 1")->text(), String("Mine/up.png"));
    // The preset folder lies outside the button folder, so this image is stored by its full path.
    EXPECT_EQ(*saved.findItem("UpFile 2")->text(), String((preset.path() + "/beside.png").toUtf8().constData()));

    window->loadButtonPages(&saved, String(""));
    check("saved and loaded again");
}

// A stored group with offsets no page can take and a pipe for an image: the
// offsets are held to the page's range, and the pipe is never opened.
TEST(ButtonPageStorage, WhatNoPageCanTakeIsHeldOrPassedOver)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    ButtonWindow bw;
    QTZ_ApplicationWindow* window = bw.window();
    QTemporaryDir folder;
    const QString pipe = folder.path() + "/pipe.png";
    // Opening a pipe for reading blocks until something opens it for writing, and nothing here
    // does. A loader that opened it would hang the test instead of failing a check.
    ASSERT_EQ(::mkfifo(pipe.toUtf8().constData(), 0600), 0);
    PrefGroup group(String("Button Settings"), 115);
    const float nan = std::nanf("");
    // 3e9 and 1e38 lie beyond the 32-bit integer range, where converting a float is undefined, so
    // the value has to be limited before the conversion. NaN compares false with every bound and
    // is expected to give 0.
    const Point3D offsets[] = {{3e9f, -3e9f, 0.0f}, {1e38f, nan, 0.0f}};
    for (int p = 0; p < 2; ++p) {
        group.addItem(textItem(("ButtonPage " + std::to_string(p)).c_str(), "page"));
        group.addItem(new PrefItem(offsets[p], String("PageOffset ") + std::to_string(p).c_str()));
    }
    // Added after both pages, so the button belongs to the second one.
    group.addItem(new PrefItem(int32_t(47), String("Button 0")));
    group.addItem(new PrefItem(String(pipe.toUtf8().constData()), String("UpFile 0"), int32_t(PrefType::Text)));
    window->loadButtonPages(&group, String(""));
    ASSERT_EQ(window->buttonPages.count, 2);
    EXPECT_EQ(window->buttonPages[0]->offsetX, ButtonPage::maxOffset);
    EXPECT_EQ(window->buttonPages[0]->offsetY, -ButtonPage::maxOffset);
    EXPECT_EQ(window->buttonPages[1]->offsetX, ButtonPage::maxOffset);
    EXPECT_EQ(window->buttonPages[1]->offsetY, 0);
    ASSERT_EQ(window->buttonPages[1]->buttons.count, 1);
    // The button survives without its image and falls back to a text button.
    EXPECT_TRUE(window->buttonPages[1]->buttons[0]->isTextButton);
}

// First start on a previous version's data: the interface question answered
// Yes shows the shipped default pages over the view.
TEST(ButtonPageStorage, DefaultPagesAfterTheInterfaceQuestion)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    // ButtonWindow is not used here because the older data folder and the scripted answer must
    // both be in place before the program window is constructed, which is when the question is
    // asked.
    DataFolderSandbox sandbox;
    const QString previous = sandbox.dataHome + QStringLiteral("/org.zarn/2.3-x64/Primitives/");
    QDir().mkpath(previous);
    ModalScript script;
    script.answers = {QStringLiteral("Yes")};
    ProgramWindow program;
    // Exactly one question is expected, and this must hold before asked[0] is read.
    ASSERT_EQ(script.asked.size(), 1u);
    EXPECT_TRUE(script.asked[0].contains(QStringLiteral("new default interface")));
    QTZ_ApplicationWindow* window = program.window.get();
    ASSERT_GE(window->buttonPages.count, 6);
    EXPECT_EQ(window->buttonPages[0]->name, String("Selection"));
    const QTZ_FloatingButton* vertex = window->buttonPages[0]->buttons[0];
    EXPECT_EQ(vertex->comID, 32);
    ASSERT_NE(vertex->upImage, nullptr);
    EXPECT_FALSE(vertex->upImage->isNull());
    EXPECT_TRUE(vertex->isVisible());

    // the buttons' own pixels at their places over the view
    QCoreApplication::processEvents();
    const QImage shot = window->grab().toImage();
    // A point at half the button's width and 3 pixels below its top edge, converted to window
    // coordinates because the grab covers the whole window.
    const QPoint at = vertex->mapTo(window, QPoint(vertex->width() / 2, 3));
    const double ratio = shot.devicePixelRatio();
    // The grabbed image has device pixels, so widget coordinates are scaled first: with a ratio of
    // 2, the point (100, 50) is read at (200, 100).
    const QColor seen = shot.pixelColor(int(at.x() * ratio), int(at.y() * ratio));
    // Each channel may differ by 20, so red passes from 38 to 78, which leaves room for small
    // rendering differences.
    EXPECT_NEAR(seen.red(), 58, 20);
    EXPECT_NEAR(seen.green(), 62, 20);
    EXPECT_NEAR(seen.blue(), 70, 20);
}

} // namespace
