// "Button Settings" in the program's window: pages and buttons added,
// commanded, anchored, offset, made persistent, given images, moved,
// deleted and renamed by mouse and keys, the view following every edit;
// Load, Save and the presets; the pages after a restart; a selection whose
// pages were rebuilt behind the window.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QTreeWidget>

#include "InterfaceQt/QTZ_ButtonsWindow.h"
#include "InterfaceQt/QTZ_FloatingButton.h"
#include "InterfaceQt/QTZ_Widgets.h"
#include "core/PrefItem.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"
#include "scene/options/PrefGroup.h"
#include "scene/options/PreferenceFile.h"
#include "scene/objects/SceneObjectManager.h"
#include "tests/support/qt/ComboDriver.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::chooseByMouse;
using zarn::test::DataFolderSandbox;
using zarn::test::ProgramWindow;

// Answers the modal dialogs as they come, each with the next step; with no
// step left a dialog is rejected. The texts of the message boxes and the
// titles of the file dialogs are kept in order.
class DialogScript
{
public:
    using Step = std::function<void(QDialog*)>;
    // Taken from the front, one per dialog. Tests assign a whole new list just before the click
    // that opens a dialog, because that click does not return until the dialog has been answered.
    std::deque<Step> steps;
    // Gets an entry for a dialog even when no step was left for it, so its size tells whether a
    // dialog came at all and not just how it was answered.
    std::vector<QString> seen;

    DialogScript()
    {
        // A modal dialog runs its own event loop inside the call that opened it, and the timer
        // keeps firing there. That is how a dialog gets its answer while the test itself is still
        // waiting in a click.
        timer.setInterval(10);
        // The lambda holds this, so the script must stay where it was built. The timer is a member
        // and takes the connection with it when the script is destroyed.
        QObject::connect(&timer, &QTimer::timeout, [this]() { answer(); });
        timer.start();
    }

    static Step click(const QString& label)
    {
        // The label must equal the button's text exactly. When no button matches, the dialog is
        // rejected rather than left open, so a wrong label ends in a failed check and not in a
        // test that hangs.
        return [label](QDialog* dialog) {
            for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
                if (button->text() == label) {
                    button->click();
                    // Stops at the first match, since the click may already have closed the dialog
                    // and there is nothing further to search for.
                    return;
                }
            dialog->reject();
        };
    }
    static Step choose(const std::string& path)
    {
        return [path](QDialog* dialog) {
            // A step meant for a file dialog may meet a message box instead, for example when an
            // earlier dialog did not come. The box is then rejected and the step counts as used.
            auto* files = qobject_cast<QFileDialog*>(dialog);
            if (!files) {
                dialog->reject();
                return;
            }
            files->selectFile(QString::fromStdString(path));
            // accept() is protected in QFileDialog but is still a slot, so it can be called by
            // name through the meta-object.
            QMetaObject::invokeMethod(files, "accept");
        };
    }
    static Step cancel()
    {
        return [](QDialog* dialog) { dialog->reject(); };
    }

private:
    QTimer timer;

    void answer()
    {
        QDialog* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // With no dialog up yet, the tick ends without touching the steps, and the same step is
        // still first in line at the next tick.
        if (!dialog || !dialog->isVisible())
            return;
        // The entry is made before the step runs, because the step usually closes the dialog.
        // Label texts are joined without a separator, and a label that holds just a picture adds
        // nothing.
        if (qobject_cast<QFileDialog*>(dialog)) {
            seen.push_back(dialog->windowTitle());
        } else {
            QString text;
            for (QLabel* label : dialog->findChildren<QLabel*>())
                text += label->text();
            seen.push_back(text);
        }
        if (steps.empty()) {
            dialog->reject();
            return;
        }
        // A copy, because pop_front() destroys the stored function and a reference to it would
        // dangle by the time it is called.
        const Step step = steps.front();
        steps.pop_front();
        step(dialog);
    }
};

// The program with the editor open and no pages.
struct Editor {
    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, so the sandbox is there before the program starts and outlasts it, and main can be
    // read from a finished program.
    DataFolderSandbox sandbox;
    DialogScript script;
    ProgramWindow program;
    QTZ_ApplicationWindow* main = program.window.get();
    // Null until open() has run, and still null if the window could not be found. The click and
    // tree helpers use it without a check.
    QTZ_ButtonsWindow* editor = nullptr;

    // before runs on the sandbox before the editor's first open.
    explicit Editor(const std::function<void(Editor&)>& before = nullptr)
    {
        main->resize(1000, 800);
        // Loading a group without items clears whatever pages the program started with, so the
        // tests can count pages and buttons from index 0.
        PrefGroup none(String("Button Settings"), 115);
        main->loadButtonPages(&none, String(""));
        // The callback gets an Editor whose main window and sandbox work but whose editor pointer
        // is still null, so it must not use tree() or anything else that goes through editor.
        if (before)
            before(*this);
        QCoreApplication::processEvents();
        open();
    }
    void open()
    {
        // The window is opened by its command and then looked up through the program's adapter.
        // Both casts give null for null, so a window that failed to open leaves editor null
        // instead of crashing here.
        program.scene()->window->executeCommand(ComID::ButtonSettings, "", 0, 0, 0);
        auto* adapter = dynamic_cast<QTZ_Window::QTZ_ZarnWindow*>(program.application()->editorWindows->buttonSettings);
        editor = adapter ? qobject_cast<QTZ_ButtonsWindow*>(adapter->window.data()) : nullptr;
        QCoreApplication::processEvents();
    }
    Array<ButtonPage*>& pages() { return main->buttonPages; }
    QTreeWidget* tree() { return editor->tree; }

    void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    // A click on the box of a check field.
    void toggle(QCheckBox* box)
    {
        // A click without a position lands in the middle of the widget, which may lie outside the
        // part of a check box that reacts. The style is asked where the box itself is drawn, and
        // its centre is clicked.
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect mark = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, mark.center());
    }
    void clickItem(QTreeWidgetItem* item)
    {
        // An ASSERT in a helper returns from the helper alone. The calling test records the
        // failure and carries on with the selection it had before.
        ASSERT_TRUE(item);
        // The click position comes from the item's rectangle in the viewport, which is usable just
        // when the item is scrolled into view and the pending layout has run.
        tree()->scrollToItem(item);
        QCoreApplication::processEvents();
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, tree()->visualItemRect(item).center());
        ASSERT_TRUE(item->isSelected());
    }
    void selectPage(int p) { clickItem(tree()->topLevelItem(p)); }
    void selectButton(int p, int b)
    {
        QTreeWidgetItem* page = tree()->topLevelItem(p);
        ASSERT_TRUE(page && page->child(b));
        // A child of a collapsed item has no rectangle to click, so its page is opened first.
        page->setExpanded(true);
        clickItem(page->child(b));
    }
    void key(Qt::Key key) { QTest::keyClick(tree(), key); }
    // Replaces the text of a number or path field by typing, then Return.
    void type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    void chooseCommand(const char* name)
    {
        // findText() compares the whole text including case, so the name has to be written exactly
        // as the box shows it.
        chooseByMouse(editor->commandBox, editor->commandBox->findText(QString::fromUtf8(name)));
    }
    // Pages as text: name, persistence, offset, then per button comID,
    // anchor and image file names.
    std::string describe()
    {
        // Pages follow one another without a separator, and a text button gives no file names. One
        // page "Other" holding a text button with command 47 and anchor 16 reads "[Other 0,0]
        // 47@16". Tests compare whole strings, so changing this format means changing their
        // expected texts too.
        std::string text;
        for (int32_t p = 0; p < pages().count; ++p) {
            const ButtonPage& page = *pages()[p];
            text += std::string("[") + page.name.text() + (page.persistent ? " persistent" : "") + " " +
                    std::to_string(page.offsetX) + "," + std::to_string(page.offsetY) + "]";
            for (int32_t b = 0; b < page.buttons.count; ++b) {
                const QTZ_FloatingButton& button = *page.buttons[b];
                text += " " + std::to_string(button.comID) + "@" + std::to_string(button.anchorType);
                if (!button.isTextButton)
                    text +=
                        std::string(" ") + button.upFile.fileName().text() + "/" + button.downFile.fileName().text();
            }
        }
        return text;
    }
    // The anchored place of a button in the view.
    QRect placeOf(const QTZ_FloatingButton* button) { return button->geometry(); }
};

// A png of width x height in one colour.
std::string writeImage(const std::filesystem::path& path, int width, int height, QColor colour)
{
    // QImage::save() does not create folders, so a path in a folder that does not exist yet needs
    // this step.
    std::filesystem::create_directories(path.parent_path());
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    image.save(QString::fromStdString(path.string()));
    return path.string();
}

TEST(ButtonsWindow, AddButtonsAndPages)
{
    // The skip returns from the test before any widget is built, which matters because Qt aborts
    // when a widget is made without an application object.
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    Editor e;
    ASSERT_TRUE(e.program.exposed);
    ASSERT_TRUE(e.editor && e.editor->built);
    EXPECT_EQ(e.tree()->topLevelItemCount(), 0);
    EXPECT_FALSE(e.editor->anchorBox->isVisible());

    // no pages: a page with a "No Function" text button, current and selected
    e.click(e.editor->addButtonButton);
    ASSERT_EQ(e.pages().count, 1);
    // The page array holds pointers, so this one stays good while other pages are added or
    // reordered around it. It goes stale when the page is deleted or the pages are loaded again.
    ButtonPage* first = e.pages()[0];
    EXPECT_EQ(first->name, String("Button Page"));
    ASSERT_EQ(first->buttons.count, 1);
    QTZ_FloatingButton* button = first->buttons[0];
    // Command 150 is the one shown as "No Function" in the tree and the command box, and anchor 0
    // is the one shown as "Left Vertical".
    EXPECT_EQ(button->comID, 150);
    EXPECT_TRUE(button->isTextButton);
    EXPECT_EQ(button->anchorType, 0);
    EXPECT_EQ(e.main->currentButtonPage, first);
    EXPECT_EQ(e.editor->selectedButton, button);
    EXPECT_EQ(e.editor->selectedPage, first);
    ASSERT_EQ(e.tree()->topLevelItemCount(), 1);
    EXPECT_EQ(e.tree()->topLevelItem(0)->text(0), QString("Button Page"));
    ASSERT_EQ(e.tree()->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(e.tree()->topLevelItem(0)->child(0)->text(0), QString("No Function"));
    EXPECT_TRUE(e.tree()->topLevelItem(0)->child(0)->isSelected());
    EXPECT_TRUE(e.editor->commandBox->isVisible());
    EXPECT_FALSE(e.editor->offsetXField->isVisible());
    EXPECT_EQ(e.editor->commandBox->currentText(), QString("No Function"));
    EXPECT_EQ(e.editor->anchorBox->currentText(), QString("Left Vertical"));

    // drawn at the left margin, centred in the view's height
    QWidget* view = e.program.view();
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->parentWidget(), view);
    EXPECT_EQ(button->x(), 8);
    // Halving two heights in whole pixels can round each by half a pixel, hence the small
    // tolerance.
    EXPECT_NEAR(button->y() + button->height() / 2, view->height() / 2, 2);
    const QImage art(":/img/text_button_bg_up.png");
    const QColor face = art.pixelColor(art.width() / 2, art.height() / 2);
    const QImage shot = e.main->grab().toImage();
    const double ratio = shot.devicePixelRatio();
    // The grabbed image is in device pixels while widget positions are in logical ones. At a ratio
    // of 2 the left margin of 8 is found 16 pixels into the view, so both position and size are
    // scaled.
    const QRect drawn(button->mapTo(e.main, QPoint(0, 0)) * ratio, button->size() * ratio);
    // A quarter of the area is enough to prove the button was painted, as its caption and edges
    // take up the rest in other colours.
    EXPECT_GT(zarn::test::countPixelsNear(shot, drawn, face, 24), drawn.width() * drawn.height() / 4);

    // with a button selected the new one follows it, with its anchor
    e.chooseCommand("Cube");
    // The box's order is not the order of the ids: entry 6 stores anchor 2. The full mapping is
    // checked in AnchorsOffsetAndPersistence.
    chooseByMouse(e.editor->anchorBox, 6); // "Top Horizontal"
    EXPECT_EQ(button->anchorType, 2);
    e.click(e.editor->addButtonButton); // after the last: anchor 2
    ASSERT_EQ(first->buttons.count, 2);
    e.selectButton(0, 0);
    e.click(e.editor->addButtonButton);
    // The selection was moved back to button 0 first, so this button goes in at index 1 and the
    // one added before it moves on to index 2. An append would leave the older button at index 1.
    ASSERT_EQ(first->buttons.count, 3);
    QTZ_FloatingButton* added = first->buttons[1];
    EXPECT_EQ(first->buttons[0], button);
    EXPECT_EQ(added->anchorType, 2);
    EXPECT_EQ(added->comID, 150);
    EXPECT_EQ(e.editor->selectedButton, added);
    EXPECT_TRUE(e.tree()->topLevelItem(0)->child(1)->isSelected());
    EXPECT_EQ(added->y(), button->y());
    // A horizontal run keeps the same y and sets each button one pixel after the right edge of the
    // one before it.
    EXPECT_EQ(added->x(), button->x() + button->width() + 1);

    // "Add Page": after the selected page, empty, current; the former
    // page's buttons hide unless it is persistent
    e.selectPage(0);
    e.toggle(e.editor->persistentBox);
    EXPECT_TRUE(first->persistent);
    e.click(e.editor->addPageButton);
    ASSERT_EQ(e.pages().count, 2);
    ButtonPage* second = e.pages()[1];
    EXPECT_EQ(second->buttons.count, 0);
    EXPECT_EQ(e.main->currentButtonPage, second);
    EXPECT_EQ(e.editor->selectedPage, second);
    EXPECT_TRUE(e.tree()->topLevelItem(1)->isSelected());
    // Another page is current now, so this button can be visible just because its page is
    // persistent.
    EXPECT_TRUE(button->isVisible());
    e.selectPage(0);
    e.toggle(e.editor->persistentBox);
    EXPECT_FALSE(first->persistent);
    // Page 0 was selected while it was still persistent, which did not make it current. The
    // selection has to leave it and come back so that it is selected anew as an ordinary page.
    e.selectPage(1);
    e.selectPage(0); // a non-persistent page selected becomes current
    EXPECT_EQ(e.main->currentButtonPage, first);
    e.click(e.editor->addPageButton);
    ASSERT_EQ(e.pages().count, 3);
    EXPECT_EQ(e.pages()[1]->buttons.count, 0);
    // The new page is expected right after the selected page 0, which puts it at index 1 and moves
    // the second page to index 2.
    EXPECT_EQ(e.main->currentButtonPage, e.pages()[1]);
    EXPECT_FALSE(button->isVisible());
    EXPECT_FALSE(added->isVisible());

    // "Add Button" on the selected empty page: anchor of a new button
    e.click(e.editor->addButtonButton);
    ASSERT_EQ(e.pages()[1]->buttons.count, 1);
    // An empty page has no button to take an anchor from, so the new one starts at 0 although the
    // buttons of the first page use 2.
    EXPECT_EQ(e.pages()[1]->buttons[0]->anchorType, 0);
    EXPECT_TRUE(e.pages()[1]->buttons[0]->isVisible());
}

TEST(ButtonsWindow, CommandRunsFromTheView)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    Editor e;
    e.click(e.editor->addButtonButton);
    QTZ_FloatingButton* button = e.pages()[0]->buttons[0];
    // Kept from before the command changes, to show that a text button has the same size whatever
    // its caption says.
    const QSize textSize = button->size();
    e.chooseCommand("Cube");
    EXPECT_EQ(button->comID, 108);
    EXPECT_TRUE(button->isTextButton);
    EXPECT_EQ(button->caption, floatingButtonCaption(108));
    EXPECT_FALSE(button->caption.isEmpty());
    EXPECT_EQ(button->size(), textSize);
    EXPECT_EQ(e.tree()->topLevelItem(0)->child(0)->text(0), QString("Cube"));
    EXPECT_EQ(e.tree()->topLevelItem(0)->text(0), QString("Button Page"));

    // the button in the view makes a cube
    const int32_t before = e.program.scene()->objectManager->modelShapes.count;
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(button->width() / 2, button->height() / 2));
    // Lets work that the click has queued run before the shapes are counted. The count must grow
    // by exactly one, so a command run twice would fail as well.
    QCoreApplication::processEvents();
    EXPECT_EQ(e.program.scene()->objectManager->modelShapes.count, before + 1);
}

TEST(ButtonsWindow, AnchorsOffsetAndPersistence)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    Editor e;
    e.click(e.editor->addButtonButton);
    e.click(e.editor->addButtonButton);
    ButtonPage* page = e.pages()[0];
    QTZ_FloatingButton* button = page->buttons[1];
    QTZ_ComboBox* anchors = e.editor->anchorBox;
    const QStringList texts = {"Top Left Vertical", "Top Left Horizontal", "Top Right Vertical", "Top Right Horizontal",
                               "Left Vertical",     "Right Vertical",      "Top Horizontal",     "Bottom Horizontal"};
    // The position in this table is the entry in the box and the value is the id stored in the
    // button: entry 1, "Top Left Horizontal", stores 16, and entry 4, "Left Vertical", stores 0.
    const int ids[] = {14, 16, 15, 17, 0, 1, 2, 3};
    ASSERT_EQ(anchors->count(), 8);

    // entry -> id on the selected button, then id -> entry when selected again
    for (int entry = 0; entry < 8; ++entry) {
        EXPECT_EQ(anchors->itemText(entry), texts[entry]);
        chooseByMouse(anchors, entry);
        EXPECT_EQ(button->anchorType, ids[entry]) << entry;
        // The other button must keep its anchor, as a choice made with a button selected applies
        // to that button alone.
        EXPECT_EQ(page->buttons[0]->anchorType, 0);
    }
    for (int id = -1; id <= 18; ++id) {
        // The id is set past the window, so the box learns of it just when the button is selected
        // again, hence the detour over button 0. Id 14 is found at position 0 and gives entry 0.
        // Id 5 is not in the table and gives -1, and showing no entry must not write anything back
        // into the button.
        button->anchorType = id;
        e.selectButton(0, 0);
        e.selectButton(0, 1);
        const int* at = std::find(std::begin(ids), std::end(ids), id);
        EXPECT_EQ(anchors->currentIndex(), at == std::end(ids) ? -1 : int(at - ids)) << id;
        EXPECT_EQ(button->anchorType, id);
    }

    // a page takes the anchor for all its buttons and shows no entry
    e.selectPage(0);
    EXPECT_EQ(anchors->currentIndex(), -1);
    // With a page selected the box returns to showing no entry, so its index cannot tell that the
    // choice was made. The condition passed here looks at a button of the page instead.
    chooseByMouse(anchors, 7, [page] { return page->buttons[0]->anchorType == 3; });
    EXPECT_EQ(button->anchorType, 3);
    EXPECT_EQ(anchors->currentIndex(), -1);
    QWidget* view = e.program.view();
    EXPECT_EQ(button->y() + button->height(), view->height() - 8);

    // offset typed, then dragged: the page's buttons move by the value
    const QPoint left = page->buttons[0]->pos();
    const QPoint right = button->pos();
    e.type(e.editor->offsetXField, "20");
    EXPECT_EQ(page->offsetX, 20);
    EXPECT_EQ(page->buttons[0]->pos(), left + QPoint(20, 0));
    EXPECT_EQ(button->pos(), right + QPoint(20, 0));
    QLineEdit* y = e.editor->offsetYField;
    QTest::mousePress(y, Qt::LeftButton, Qt::NoModifier, QPoint(10, 8));
    for (int dx = 4; dx <= 40; dx += 4) {
        // The moves are built by hand so that each one carries the left button as held. Ten steps
        // of 4 pixels lead from x 10 to x 50, where the button is released.
        QMouseEvent move(QEvent::MouseMove, QPointF(10 + dx, 8), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(y, &move);
    }
    QTest::mouseRelease(y, Qt::LeftButton, Qt::NoModifier, QPoint(50, 8));
    // How many units a pixel of drag is worth is left open. The value must have grown, agree with
    // the window's own copy and be the distance the button moved.
    EXPECT_GT(page->offsetY, 0);
    EXPECT_EQ(page->offsetY, e.editor->offsetY);
    EXPECT_EQ(button->pos(), right + QPoint(20, page->offsetY));
    // typed beyond the page's range, held to it: the layout's sums stay ints
    e.type(e.editor->offsetXField, "3000000000");
    // 3000000000 is above 2147483647, the largest 32-bit int. Narrowed before the limit is applied
    // it would wrap to -1294967296 and end at the wrong end of the range, so the limit has to come
    // first.
    EXPECT_EQ(page->offsetX, ButtonPage::maxOffset);
    e.type(e.editor->offsetYField, "-3000000000");
    EXPECT_EQ(page->offsetY, -ButtonPage::maxOffset);

    // the offset and the persistent box are not shown for a button
    e.selectButton(0, 0);
    EXPECT_FALSE(e.editor->offsetXField->isVisible());
    EXPECT_FALSE(e.editor->persistentBox->isVisible());

    // "Persistent " unchecked on a page that is not current: its buttons
    // stay until the next layout
    e.selectPage(0);
    e.toggle(e.editor->persistentBox);
    e.click(e.editor->addPageButton);
    ButtonPage* other = e.pages()[1];
    EXPECT_EQ(e.main->currentButtonPage, other);
    EXPECT_TRUE(button->isVisible());
    e.selectPage(0);
    // Selecting a persistent page leaves the current page alone, unlike selecting an ordinary one.
    EXPECT_EQ(e.main->currentButtonPage, other);
    EXPECT_TRUE(e.editor->persistentBox->isChecked());
    e.toggle(e.editor->persistentBox);
    EXPECT_FALSE(page->persistent);
    EXPECT_TRUE(button->isVisible());
    e.selectPage(1);
    // Page 1 was already current, so what hides the button here is the layout that runs on the
    // selection, not a change of page.
    EXPECT_FALSE(button->isVisible());
}

TEST(ButtonsWindow, Images)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    Editor e;
    e.click(e.editor->addButtonButton);
    QTZ_FloatingButton* button = e.pages()[0]->buttons[0];
    ASSERT_TRUE(button->isTextButton);
    EXPECT_TRUE(e.editor->upImageField->pathEdit->text().isEmpty());

    // an up image chosen in the dialog ends the text button
    const std::filesystem::path scratch(e.sandbox.root.path().toStdString());
    const std::string up = writeImage(scratch / "art" / "up.png", 40, 30, Qt::red);
    // The step must be in place before the click, because the file dialog opens and closes inside
    // it.
    e.script.steps = {DialogScript::choose(up)};
    e.click(e.editor->upImageField->browseButton);
    EXPECT_EQ(button->upFile, String(up.c_str()));
    EXPECT_FALSE(button->isTextButton);
    EXPECT_TRUE(button->caption.isEmpty());
    EXPECT_TRUE(button->downFile.isEmpty());
    // An image marked as double resolution is shown at half its pixel size, so 40 by 30 becomes 20
    // by 15.
    const double scale = button->doubleResolution ? 2.0 : 1.0;
    EXPECT_EQ(button->size(), QSize(int(40 / scale), int(30 / scale)));
    EXPECT_EQ(e.editor->upImageField->pathEdit->text(), QString::fromStdString(up));

    // a bare name is found in the presets' "Button Settings/"
    const std::string down =
        writeImage(e.sandbox.file("Preferences/Presets/Button Settings/pressed.png").toStdString(), 50, 20, Qt::blue);
    e.type(e.editor->downImageField->pathEdit, "pressed.png");
    // Compared as paths and not as text, so that a doubled separator makes no difference.
    EXPECT_EQ(std::filesystem::path(button->downFile.text()), std::filesystem::path(down));
    ASSERT_TRUE(button->downImage);
    // The button takes the larger measure of its two images in each direction: the width 50 from
    // the down image and the height 30 from the up image.
    EXPECT_EQ(button->size(), QSize(int(50 / scale), int(30 / scale)));

    // a cancelled dialog runs the step with the path unchanged
    button->setUpImage(String(""), false);
    // The image is dropped on the button directly, past the window, whose field keeps the path.
    // Its return after the cancelled dialog proves that the step ran, which an unchanged button
    // could not show.
    ASSERT_FALSE(button->upImage);
    e.script.steps = {DialogScript::cancel()};
    e.click(e.editor->upImageField->browseButton);
    EXPECT_EQ(e.script.seen.back(), QString("Choose file"));
    EXPECT_EQ(button->upFile, String(up.c_str()));
    ASSERT_TRUE(button->upImage);
    EXPECT_FALSE(button->isTextButton);
}

TEST(ButtonsWindow, MovesDeletesAndRenames)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    Editor e;
    for (int i = 0; i < 3; ++i)
        e.click(e.editor->addButtonButton);
    e.click(e.editor->addPageButton);
    e.click(e.editor->addButtonButton);
    ASSERT_EQ(e.pages().count, 2);
    ButtonPage* first = e.pages()[0];
    ButtonPage* second = e.pages()[1];
    QTZ_FloatingButton* a = first->buttons[0];
    QTZ_FloatingButton* b = first->buttons[1];
    QTZ_FloatingButton* c = first->buttons[2];

    // the ends stay, the tree filled again all the same
    e.selectButton(0, 0);
    // The tree is filled again after each edit, so an item pointer does not outlive one. This one
    // is kept for comparison alone, and the helpers look items up by index every time.
    QTreeWidgetItem* before = e.tree()->topLevelItem(0)->child(0);
    e.click(e.editor->upButton);
    EXPECT_EQ(first->buttons[0], a);
    EXPECT_NE(e.tree()->topLevelItem(0)->child(0), before);
    EXPECT_EQ(e.editor->selectedButton, a);
    e.click(e.editor->downButton);
    EXPECT_EQ(first->buttons[0], b);
    EXPECT_EQ(first->buttons[1], a);
    EXPECT_TRUE(e.tree()->topLevelItem(0)->child(1)->isSelected());
    EXPECT_EQ(a->y(), b->y() + b->height() + 1); // the run follows the order
    e.click(e.editor->downButton);
    e.click(e.editor->downButton);
    // Traced from a b c: the first move down gives b a c, the second b c a, and the third finds a
    // at the end and changes nothing.
    EXPECT_EQ(first->buttons[2], a);
    EXPECT_EQ(first->buttons[1], c);
    e.selectPage(1);
    e.click(e.editor->downButton);
    EXPECT_EQ(e.pages()[1], second);
    e.click(e.editor->upButton);
    EXPECT_EQ(e.pages()[0], second);
    EXPECT_EQ(e.pages()[1], first);
    EXPECT_EQ(e.main->currentButtonPage, second);
    // The current page is still the same object, but its index has to follow the move from 1 to 0.
    EXPECT_EQ(e.main->currentButtonPageIndex, 0);

    // rename in place: Return takes the name, Escape keeps it
    auto rename = [&](int p, const char* text, Qt::Key end) {
        QTreeWidgetItem* item = e.tree()->topLevelItem(p);
        e.clickItem(item);
        const QPoint at = e.tree()->visualItemRect(item).center();
        QTest::mouseDClick(e.tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // The double click opens the tree's in-place editor, a line edit that is a child of the
        // viewport. A failed ASSERT after this leaves the lambda, not the test.
        QLineEdit* edit = e.tree()->viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(edit);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        // typed text may hold letters beyond ASCII, which the key simulation lacks
        for (const QChar letter : QString::fromUtf8(text)) {
            // A key press with no key code and just the text is enough for a line edit, which
            // inserts the text the event carries.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
            QCoreApplication::sendEvent(edit, &press);
        }
        QTest::keyClick(edit, end);
        QCoreApplication::processEvents();
    };
    rename(1, "Modelling \xc3\xa9", Qt::Key_Return);
    EXPECT_EQ(first->name, String("Modelling \xc3\xa9"));
    rename(1, "Gone", Qt::Key_Escape);
    EXPECT_EQ(first->name, String("Modelling \xc3\xa9"));
    EXPECT_EQ(e.tree()->topLevelItem(1)->text(0), QString::fromUtf8("Modelling \xc3\xa9"));

    // Backspace on a button, Delete on the current page with its buttons
    QPointer<QTZ_FloatingButton> gone = c;
    // The first page now stands at index 1 with its buttons in the order b c a, so this selects c.
    // The QPointer turns null when c is destroyed, which tells deletion apart from mere removal
    // from the page.
    e.selectButton(1, 1);
    e.key(Qt::Key_Backspace);
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(first->buttons.count, 2);
    EXPECT_EQ(e.editor->selectedButton, nullptr);
    EXPECT_EQ(e.editor->selectedPage, nullptr);
    EXPECT_TRUE(e.tree()->selectedItems().isEmpty());
    EXPECT_FALSE(e.editor->anchorBox->isVisible());

    QPointer<QTZ_FloatingButton> onSecond = second->buttons[0];
    e.selectPage(0);
    ASSERT_EQ(e.main->currentButtonPage, second);
    e.key(Qt::Key_Delete);
    EXPECT_TRUE(onSecond.isNull());
    ASSERT_EQ(e.pages().count, 1);
    EXPECT_EQ(e.pages()[0], first);
    EXPECT_EQ(e.main->currentButtonPage, first);
    EXPECT_EQ(e.main->currentButtonPageIndex, 0);
    // The first page became current through the deletion, so its buttons have to be shown again
    // without any selection.
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(e.tree()->topLevelItemCount(), 1);
    EXPECT_TRUE(e.tree()->selectedItems().isEmpty());

    // nothing selected: the keys and arrows change nothing
    const std::string kept = e.describe();
    e.key(Qt::Key_Delete);
    e.click(e.editor->upButton);
    EXPECT_EQ(e.describe(), kept);

    // the last page goes: no current page, the layout still runs
    e.selectPage(0);
    e.key(Qt::Key_Delete);
    EXPECT_EQ(e.pages().count, 0);
    EXPECT_EQ(e.main->currentButtonPage, nullptr);
    // There is no check after this call: returning at all with no current page is what is tested.
    e.main->layoutFloatingButtons();
}

// The pages are rebuilt behind the window's back: nothing that the window
// still shows acts on the new pages or on the old ones.
TEST(ButtonsWindow, StaleSelection)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    Editor e;
    e.click(e.editor->addButtonButton);
    e.click(e.editor->addButtonButton);
    ASSERT_TRUE(e.editor->commandBox->isVisible());

    PrefGroup group(String("Button Settings"), 115);
    group.addItem(new PrefItem(String("Other"), String("ButtonPage 0"), int32_t(PrefType::Text)));
    group.addItem(new PrefItem(int32_t(47), String("Button 0")));
    group.addItem(new PrefItem(int32_t(16), String("AnchorType 0")));
    e.main->loadButtonPages(&group, String(""));
    // Kept as text because the objects behind it are replaced by the next load. Any edit that
    // reached the new pages would show up here as another command, anchor, image or order.
    const std::string rebuilt = e.describe();
    ASSERT_EQ(rebuilt, "[Other 0,0] 47@16");

    e.chooseCommand("Cube");
    // Entry 3 would store anchor 17 and entry 5 further down anchor 1, so either choice would be
    // visible in the text if it reached the rebuilt button with its 16.
    chooseByMouse(e.editor->anchorBox, 3);
    e.type(e.editor->upImageField->pathEdit, "missing.png");
    e.click(e.editor->upButton);
    e.click(e.editor->downButton);
    e.key(Qt::Key_Delete);
    EXPECT_EQ(e.describe(), rebuilt);
    EXPECT_EQ(e.editor->selectedButton, nullptr);

    // a stale page item, with its fields
    e.click(e.editor->addPageButton); // appended: the old selection is gone
    ASSERT_EQ(e.pages().count, 2);
    e.selectPage(1);
    // The group can be loaded a second time and gives the same single page. The page item at index
    // 1 that is still selected in the tree then has no page behind it.
    e.main->loadButtonPages(&group, String(""));
    e.type(e.editor->offsetXField, "30");
    e.toggle(e.editor->persistentBox);
    chooseByMouse(e.editor->anchorBox, 5);
    e.click(e.editor->downButton);
    e.key(Qt::Key_Backspace);
    EXPECT_EQ(e.describe(), rebuilt);
    e.editor->refresh();
    EXPECT_FALSE(e.editor->anchorBox->isVisible());
}

// The group of a few pages in a file, through the window as the user loads it.
void writeGroup(PrefGroup& group, const std::filesystem::path& path)
{
    std::filesystem::create_directories(path.parent_path());
    // Holds a pointer to the caller's group, which has to live until the file is written.
    Array<PrefGroup*> only;
    only.append(&group);
    ASSERT_EQ(writePreferenceFile(only, String(path.string().c_str())), 1);
}

TEST(ButtonsWindow, SaveLoadAndPresets)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    // a preset whose extension is in capitals, there before the first open
    PrefGroup small(String("Button Settings"), 115);
    small.addItem(new PrefItem(String("Small"), String("ButtonPage 0"), int32_t(PrefType::Text)));
    // No anchor is given for this button, so it loads with 0, as the text "35@0" shows once the
    // preset has been chosen.
    small.addItem(new PrefItem(int32_t(35), String("Button 0")));
    Editor e([&small](Editor& editor) {
        writeGroup(small, editor.sandbox.file("Preferences/Presets/Button Settings/Compact Set.ZRP").toStdString());
    });
    const std::filesystem::path scratch(e.sandbox.root.path().toStdString());
    const std::string up = writeImage(scratch / "art" / "up.png", 30, 30, Qt::red);
    const std::string down = writeImage(scratch / "art" / "down.png", 30, 30, Qt::blue);
    PrefGroup group(String("Button Settings"), 115);
    auto text = [&](const char* name, const std::string& value) {
        group.addItem(new PrefItem(String(value.c_str()), String(name), int32_t(PrefType::Text)));
    };
    // The cast picks the whole-number constructor of PrefItem, which takes the value first and the
    // name second.
    auto number = [&](const char* name, int value) { group.addItem(new PrefItem(int32_t(value), String(name))); };
    text("ButtonPage 0", "Tools");
    group.addItem(new PrefItem(true, String("Persistent 0")));
    group.addItem(new PrefItem(Point3D(12.0f, -7.0f, 0.0f), String("PageOffset 0")));
    number("Button 0", 108);
    number("AnchorType 0", 15);
    number("Button 1", 47);
    text("UpFile 1", up);
    text("DownFile 1", down);
    number("AnchorType 1", 7);
    text("ButtonPage 1", "View");
    // Button numbers run on across the pages: 0 and 1 belong to the first page, and the second
    // page starts with 2. Anchors and image files are tied to a button by the same number.
    number("Button 2", 22);
    number("AnchorType 2", 3);
    const std::string made = (scratch / "made.zrp").string();
    writeGroup(group, made);
    e.script.steps = {DialogScript::choose(made)};
    e.click(e.editor->loadButton);
    ASSERT_FALSE(e.script.seen.empty());
    EXPECT_EQ(e.script.seen.back(), QString("Load Button Settings"));
    const std::string pages = e.describe();
    ASSERT_EQ(pages, "[Tools persistent 12,-7] 108@15 47@7 up.png/down.png[View 0,0] 22@3");
    // The first page is persistent, so the current one is the page after it.
    EXPECT_EQ(e.main->currentButtonPage, e.pages()[1]);
    ASSERT_EQ(e.tree()->topLevelItemCount(), 2);
    EXPECT_EQ(e.tree()->topLevelItem(0)->text(0), QString("Tools"));
    EXPECT_EQ(e.tree()->topLevelItem(0)->childCount(), 2);
    EXPECT_TRUE(e.tree()->selectedItems().isEmpty());
    EXPECT_TRUE(e.pages()[0]->buttons[0]->isVisible()); // persistent
    EXPECT_TRUE(e.pages()[1]->buttons[0]->isVisible());

    // Save; Load after the pages went reproduces them
    const std::string path = (scratch / "pages.zrp").string();
    e.script.steps = {DialogScript::choose(path)};
    e.click(e.editor->saveButton);
    EXPECT_EQ(e.script.seen.back(), QString("Save Button Settings"));
    ASSERT_TRUE(std::filesystem::exists(path));
    // Deleted from the end, so that index 0 still means the first page for the second deletion.
    e.selectPage(1);
    e.key(Qt::Key_Delete);
    e.selectPage(0);
    e.key(Qt::Key_Delete);
    ASSERT_EQ(e.pages().count, 0);
    e.script.steps = {DialogScript::choose(path)};
    e.click(e.editor->loadButton);
    EXPECT_EQ(e.describe(), pages);

    // cancelled dialogs: nothing read, nothing written
    const size_t asked = e.script.seen.size();
    e.script.steps = {DialogScript::cancel()};
    e.click(e.editor->loadButton);
    e.script.steps = {DialogScript::cancel()};
    e.click(e.editor->saveButton);
    // Two more entries prove that both dialogs really came up. Without this, unchanged pages could
    // also mean that the buttons did nothing.
    EXPECT_EQ(e.script.seen.size(), asked + 2);
    EXPECT_EQ(e.describe(), pages);

    // a garbage file and an unwritable folder: named, the pages unchanged
    const std::string garbage = (scratch / "garbage.zrp").string();
    // The stream is a temporary, so the text is flushed and the file closed at the end of this
    // statement, before the program reads it. The item is cut off in the middle of its tag.
    std::ofstream(garbage) << "<prefgrp name=\"Button Settings\" id=\"115\"><item type=\"int\" name=\"Button 0\"";
    e.script.steps = {DialogScript::choose(garbage), DialogScript::click("OK")};
    e.click(e.editor->loadButton);
    EXPECT_TRUE(e.script.seen.back().contains(QString::fromStdString("Could not read " + garbage)))
        << e.script.seen.back().toStdString();
    EXPECT_EQ(e.describe(), pages);
    // The path uses the garbage file as if it were a folder. A regular file cannot contain
    // another, so the write fails whatever rights the user running the test has.
    e.script.steps = {DialogScript::choose(garbage + "/inside.zrp"), DialogScript::click("OK")};
    e.click(e.editor->saveButton);
    EXPECT_TRUE(e.script.seen.back().contains(QStringLiteral("Could not write"))) << e.script.seen.back().toStdString();
    EXPECT_TRUE(e.script.seen.back().contains(QStringLiteral("inside.zrp")));
    EXPECT_EQ(e.describe(), pages);

    // presets: the entry loads the file it was listed from; No and Cancel
    // change nothing
    EXPECT_EQ(e.editor->presetFolder(), e.sandbox.file("Preferences/Presets/Button Settings/"));
    QTZ_ComboBox* presets = e.editor->presetsBox;
    EXPECT_EQ(presets->itemText(0), QString("Presets"));
    // Index 1 is the first place after the "Presets" heading, and the capital extension must be
    // recognised and left out of the entry.
    ASSERT_EQ(presets->findText(QStringLiteral("Compact Set")), 1);
    const auto choosePreset = [&](const char* answer) {
        e.script.steps = {DialogScript::click(answer)};
        const size_t before = e.script.seen.size();
        presets->setFocus();
        // Down moves the closed box from the heading to entry 1, and the question comes up and is
        // answered inside this call. The box has to return to entry 0 afterwards, or the next Down
        // would not reach the same preset.
        QTest::keyClick(presets, Qt::Key_Down); // the first preset
        ASSERT_GT(e.script.seen.size(), before);
        EXPECT_EQ(e.script.seen.back(), QString("Loading a preset will overwrite current settings.  Continue?"));
        EXPECT_EQ(presets->currentIndex(), 0);
    };
    for (const char* answer : {"No", "Cancel"}) {
        choosePreset(answer);
        EXPECT_EQ(e.describe(), pages);
    }
    choosePreset("Yes");
    EXPECT_EQ(e.describe(), "[Small 0,0] 35@0");
    EXPECT_EQ(e.main->currentButtonPage, e.pages()[0]);
    EXPECT_EQ(e.tree()->topLevelItem(0)->text(0), QString("Small"));
    EXPECT_TRUE(e.pages()[0]->buttons[0]->isVisible());
}

TEST(ButtonsWindow, PagesSurviveARestart)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    // The sandbox outlives both programs, since the second one must find what the first one left.
    // The script also spans both and rejects any dialog that comes up, so closing cannot wait for
    // an answer.
    DataFolderSandbox sandbox;
    DialogScript script;
    std::string edited;
    {
        // The block ends the first program completely before the second is built. No pointer from
        // in here may be used later, so the pages are compared by their values.
        ProgramWindow program;
        ASSERT_TRUE(program.exposed);
        PrefGroup none(String("Button Settings"), 115);
        program.window->loadButtonPages(&none, String(""));
        program.scene()->window->executeCommand(ComID::ButtonSettings, "", 0, 0, 0);
        auto* adapter = dynamic_cast<QTZ_Window::QTZ_ZarnWindow*>(program.application()->editorWindows->buttonSettings);
        QTZ_ButtonsWindow* editor = qobject_cast<QTZ_ButtonsWindow*>(adapter->window.data());
        ASSERT_TRUE(editor);
        QTest::mouseClick(editor->addButtonButton, Qt::LeftButton);
        chooseByMouse(editor->commandBox, editor->commandBox->findText(QStringLiteral("Cube")));
        // Entry 1 is "Top Left Horizontal" and stores 16. A value other than the default 0 is
        // needed to show that the anchor itself comes back.
        chooseByMouse(editor->anchorBox, 1);
        QTest::mouseClick(editor->addPageButton, Qt::LeftButton);
        QTest::mouseClick(editor->addButtonButton, Qt::LeftButton);
        ASSERT_EQ(program.window->buttonPages.count, 2);
        EXPECT_EQ(program.window->buttonPages[0]->buttons[0]->comID, 108);
        EXPECT_EQ(program.window->buttonPages[0]->buttons[0]->anchorType, 16);
        ASSERT_TRUE(program.close());
    }
    ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    ASSERT_EQ(program.window->buttonPages.count, 2);
    const ButtonPage* first = program.window->buttonPages[0];
    ASSERT_EQ(first->buttons.count, 1);
    EXPECT_EQ(first->buttons[0]->comID, 108);
    EXPECT_EQ(first->buttons[0]->anchorType, 16);
    ASSERT_EQ(program.window->buttonPages[1]->buttons.count, 1);
    EXPECT_EQ(program.window->buttonPages[1]->buttons[0]->comID, 150);
}

TEST(ButtonsWindow, DockedLook)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    Editor e;
    e.click(e.editor->addButtonButton);
    // The offset fields are shown for a page and not for a button, so the page is selected before
    // the look is checked.
    e.selectPage(0);
    ZarnWindow* adapter = e.program.application()->editorWindows->buttonSettings;
    ASSERT_TRUE(adapter->isOpen());
    EXPECT_TRUE(adapter->isDocked());
    EXPECT_EQ(e.editor->sizeHint(), QSize(230, 360));
    EXPECT_EQ(e.editor->fieldsPanel->height(), 150);
    EXPECT_TRUE(e.editor->offsetXField->isVisible());
    QCoreApplication::processEvents();
    const QImage image = e.editor->grab().toImage();
    // Sampled three pixels in from the bottom right corner, and the rest of the window is measured
    // against this colour.
    const QColor background = image.pixelColor(image.width() - 3, image.height() - 3);
    const int all = image.width() * image.height();
    const double share = double(all - zarn::test::countPixelsNear(image, image.rect(), background, 6)) / all;
    // A blank window would give a share near 0, and a sample that missed the background a share
    // near 1. The two limits rule out both without fixing the exact look.
    EXPECT_GT(share, 0.05);
    EXPECT_LT(share, 0.9);
    // the tree's text where its first item stands
    const double ratio = image.devicePixelRatio();
    const QRect row(
        e.tree()->viewport()->mapTo(e.editor, e.tree()->visualItemRect(e.tree()->topLevelItem(0)).topLeft()) * ratio,
        e.tree()->visualItemRect(e.tree()->topLevelItem(0)).size() * ratio);
    // Taken near the right end of the row, past a short name, so that it shows the row's own
    // background even though the row is selected. More than 20 pixels that differ clearly from it
    // count as text.
    const QColor rowBackground = image.pixelColor(row.right() - 2, row.center().y());
    EXPECT_GT(row.width() * row.height() - zarn::test::countPixelsNear(image, row, rowBackground, 30), 20);
}

} // namespace
