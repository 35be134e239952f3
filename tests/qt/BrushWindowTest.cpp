// "Brush Editor" in the main window: the grid of brush buttons, hot keys,
// the fields of the current brush and its falloff curve, the brush menu,
// Load, Import and Save through the file dialogs, the library and the
// closed section after a restart, and the docked look.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "InterfaceQt/QTZ_BrushWindow.h"
#include "InterfaceQt/QTZ_ColorStyle.h"
#include "InterfaceQt/QTZ_ImageLoaderSaver.h"
#include "InterfaceQt/QTZ_Widgets.h"
#include "core/ImageLoaderSaver.h"
#include "core/PrefItem.h"
#include "mesh/Geometry.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"
#include "scene/options/PrefGroup.h"
#include "scene/objects/SceneObjectManager.h"
#include "scene/selection/SceneSelectionManager.h"
#include "scene/tools/SceneToolManager.h"
#include "scene/tools/BrushSettings.h"
#include "scene/tools/BrushTool.h"
#include "shapes/FalloffCurve.h"
#include "shapes/Shape.h"
#include "tests/support/MeshFixtures.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/qt/MainWindowFixture.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

// Drives the brush editor with mouse and key events and checks that its widgets and the
// BrushTool's list of brushes stay in step. Five tests build the BrushEditor fixture, which opens
// an editor of its own and answers file dialogs from preset paths; expectGridMatches is the
// agreement they keep returning to. The other three start the whole program and reach its editor
// through this function, which gives null when the editor is absent or of another kind, so they
// assert on the result before using it.
QTZ_BrushWindow* brushWindowOf(SceneApplicationManager* application)
{
    auto* adapter = dynamic_cast<QTZ_Window::QTZ_ZarnWindow*>(application->editorWindows->brushEditor);
    return adapter ? qobject_cast<QTZ_BrushWindow*>(adapter->window.data()) : nullptr;
}

QTZ_ComIDButton* pushButton(QWidget* window, const char* text)
{
    // The search covers the window's descendants at every depth and takes the first exact match,
    // so a caption has to be unique among these buttons to be found reliably.
    for (QTZ_ComIDButton* button : window->findChildren<QTZ_ComIDButton*>())
        if (button->text() == QString::fromUtf8(text))
            return button;
    return nullptr;
}

// The picture is taken at a fixed 44 by 44, so that two of them compare pixel by pixel and a
// difference shows that the button was drawn anew.
QImage iconOf(QTZ_ImageToolButton* button) { return button->button->icon().pixmap(44, 44).toImage(); }

// Presses at from, moves to to with the button held, releases there.
void dragOver(QWidget* widget, QPoint from, QPoint to)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
    // A move event names no button as its cause but carries the held left button in its state,
    // which is how a widget tells a drag from a plain hover. sendEvent delivers it before the
    // release is sent.
    QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, to);
}

// Replaces a line edit's text by typing, then Return.
void typeInto(QLineEdit* edit, const char* text)
{
    edit->setFocus();
    edit->selectAll();
    // Backspace empties the field even when the new text is empty and no further key would replace
    // the selection. Return then commits the edit.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QString::fromUtf8(text));
    QTest::keyClick(edit, Qt::Key_Return);
}

// A file of the "Brush Editor" group: two brushes, the second active when
// asked.
std::string twoBrushFile(bool active)
{
    // The number at the end of an item's name ties it to its brush, so each brush can leave out
    // the items it does not set. ActiveBrush holds an index: 1 means "Hard".
    return std::string("<preffile>\n<prefgrp name=\"Brush Editor\" id=\"251\">\n"
                       "\t<item type=\"string\" name=\"Brush 0\" val=\"Soft\"></item>\n"
                       "\t<item type=\"float\" name=\"Strength 0\" val=\"0.250000\"></item>\n"
                       "\t<item type=\"string\" name=\"Brush 1\" val=\"Hard\"></item>\n"
                       "\t<item type=\"int\" name=\"Operation 1\" val=\"4\"></item>\n") +
           (active ? "\t<item type=\"bool\" name=\"ActiveBrush\" val=\"1\"></item>\n" : "") +
           "</prefgrp>\n</preffile>\n";
}

// A plain struct made inside the test body, not a gtest fixture class, so that a test can skip
// before any window is built. The base is constructed first, which lets the members below use its
// window and scene, and adapterOf needs editor to be declared ahead of it.
struct BrushEditor : zarn::test::MainWindowFixture {
    BrushTool* tool = scene->toolManager->displacementTool;
    QTZ_BrushWindow* editor = new QTZ_BrushWindow(window.get(), scene.get());
    QTZ_Window::QTZ_ZarnWindow adapterOf{editor};
    ZarnWindow* adapter = &adapterOf;

    // the curve drawn in a colour of its own on the buttons; images read
    QTZ_ImageLoaderSaver loader;
    // The two globals are saved here, in member initialisers, which run before the constructor's
    // body overwrites them.
    ImageLoaderSaver* previousLoader = imageLoaderSaver;
    InterfaceColours previousColours = interfaceColours;

    BrushEditor()
    {
        // Loader and colours are set before the window opens, so that the first drawing of the
        // buttons already uses them. Light 230 on dark 60 keeps the curve apart from its
        // background.
        imageLoaderSaver = &loader;
        interfaceColours.text = ByteColour{230, 230, 230};
        interfaceColours.buttonFill = ByteColour{60, 60, 60};
        adapter->open();
        QCoreApplication::processEvents();
    }
    ~BrushEditor()
    {
        // The global points at the member loader, so it has to be put back before that member is
        // destroyed; otherwise later tests would use a dead object.
        imageLoaderSaver = previousLoader;
        interfaceColours = previousColours;
    }
    void click(const char* text) { QTest::mouseClick(pushButton(editor, text), Qt::LeftButton); }
    void click(int index, Qt::MouseButton button = Qt::LeftButton)
    {
        // The click goes to the inner button, the one that also carries the icon. The index is a
        // place in the grid, which is the same as the brush's place in the tool.
        QTest::mouseClick(editor->brushButtons[index]->button, button);
    }
    // The entry of the menu popped up by the last right click, clicked.
    void chooseEntry(const char* text)
    {
        QMenu* menu = editor->brushMenu;
        // The menu is waited for because an entry has no usable place to click until the menu is
        // shown. The second wait, for it to close, keeps the next right click from meeting a menu
        // that is still open.
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
        for (QAction* action : menu->actions())
            if (action->text() == QString::fromUtf8(text)) {
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
                ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }));
                return;
            }
        // Reached only when no entry has this text; the message names the entry that was wanted.
        FAIL() << text;
    }
    // The names in the tool's own order, so that one comparison checks the count, the order and
    // the identity of the brushes.
    std::vector<std::string> names() const
    {
        std::vector<std::string> list;
        for (int32_t i = 0; i < tool->brushes.count; ++i)
            list.push_back(tool->brushes[i]->name.text());
        return list;
    }
    // The grid shows the tool's brushes in order, the current one selected,
    // and the curve editor holds the current brush's curve.
    void expectGridMatches()
    {
        // The counts are asserted first because the loop uses one index for both lists.
        ASSERT_EQ(editor->brushButtons.count, tool->brushes.count);
        for (int32_t i = 0; i < tool->brushes.count; ++i) {
            EXPECT_EQ(editor->brushButtons[i]->brush, tool->brushes[i]) << i;
            EXPECT_EQ(editor->brushButtons[i]->selected, tool->brushes[i] == tool->current) << i;
        }
        EXPECT_EQ(editor->brush, tool->current);
        ASSERT_TRUE(editor->currentButton);
        EXPECT_EQ(editor->currentButton->brush, tool->current);
        // Pointers are compared, not values: the curve editor must work on the brush's own curve,
        // or a drag would change something the tool does not use.
        EXPECT_EQ(editor->curveEditor->curve, tool->current->curve);
    }
};

bool noDisplay() { return !zarn::test::haveWidgetApplication(); }

TEST(BrushWindow, NewClickAndHotKeys)
{
    if (noDisplay())
        GTEST_SKIP() << "no widget application";
    BrushEditor f;
    ASSERT_TRUE(f.editor && f.editor->built && f.tool);
    EXPECT_EQ(f.editor->sizeHint(), QSize(188, 360));
    // A fresh tool is expected to hold one brush already, so the indices below start from a list
    // of one.
    EXPECT_EQ(f.names(), std::vector<std::string>({"New Brush"}));
    f.expectGridMatches();

    // New adds a current "New Brush"
    f.click("New");
    ASSERT_EQ(f.tool->brushes.count, 2);
    EXPECT_EQ(f.tool->current, f.tool->brushes[1]);
    EXPECT_EQ(f.editor->brushButtons[1]->caption->text(), QString("New Brush"));
    f.expectGridMatches();

    // a click makes a brush current in the tool and fills the fields
    BrushSettings* first = f.tool->brushes[0];
    BrushSettings* second = f.tool->brushes[1];
    // Strength and name are written past the editor, so the fields can show them only if the click
    // fills them from the brush.
    first->strength = 0.3f;
    first->name = String("Clay");
    f.click(0);
    EXPECT_EQ(f.tool->current, first);
    EXPECT_EQ(f.editor->strengthField->text(), QString("0.3"));
    EXPECT_EQ(f.editor->nameField->text(), QString("Clay"));
    f.expectGridMatches();

    // B gives the current brush its key, drawn on its button; B on another
    // brush moves it there
    const QImage unkeyed = iconOf(f.editor->brushButtons[0]);
    QTest::keyClick(f.editor, Qt::Key_B);
    EXPECT_EQ(first->shortcutKey, int32_t(Qt::Key_B));
    EXPECT_NE(iconOf(f.editor->brushButtons[0]), unkeyed);
    // A key belongs to one brush at a time. The pair (first, second) goes from (B, none) to (none,
    // B) and then, once 7 is pressed, to (none, 7).
    f.click(1);
    const QImage before = iconOf(f.editor->brushButtons[1]);
    QTest::keyClick(f.editor, Qt::Key_B);
    EXPECT_EQ(second->shortcutKey, int32_t(Qt::Key_B));
    EXPECT_EQ(first->shortcutKey, 0);
    EXPECT_NE(iconOf(f.editor->brushButtons[1]), before);
    QTest::keyClick(f.editor, Qt::Key_7);
    EXPECT_EQ(second->shortcutKey, int32_t(Qt::Key_7));

    // keys that are no hot key change nothing
    struct Press {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // B alone was accepted above, so the Ctrl and Shift rows show that the modifier is what makes
    // the press ignored.
    const Press ignored[] = {
        {"Ctrl+B", Qt::Key_B, Qt::ControlModifier}, {"Shift+B", Qt::Key_B, Qt::ShiftModifier},
        {"Delete", Qt::Key_Delete, Qt::NoModifier}, {"Backspace", Qt::Key_Backspace, Qt::NoModifier},
        {"F1", Qt::Key_F1, Qt::NoModifier},         {".", Qt::Key_Period, Qt::NoModifier},
    };
    // The second brush is still current with key 7, so a press wrongly taken would overwrite that
    // 7, and one that cleared keys would leave 0.
    for (const Press& p : ignored) {
        SCOPED_TRACE(p.name);
        QTest::keyClick(f.editor, p.key, p.modifiers);
        EXPECT_EQ(second->shortcutKey, int32_t(Qt::Key_7));
        EXPECT_EQ(first->shortcutKey, 0);
    }
}

TEST(BrushWindow, FieldsAndCurveEditTheCurrentBrush)
{
    if (noDisplay())
        GTEST_SKIP() << "no widget application";
    BrushEditor f;
    ScratchFolder folder;
    BrushSettings* brush = f.tool->currentBrush();
    brush->radiusType = BrushRadiusType::Screen;
    brush->screenRadius = 40.0f;
    // The values were set directly on the brush, so refresh is what carries them into the fields.
    f.adapter->refresh();
    EXPECT_EQ(f.editor->sizeToBox->currentText(), QString("Screen"));
    EXPECT_EQ(f.editor->radiusField->text(), QString("40"));

    // "Size To" "World" keeps the screen radius shown; a typed radius then
    // sets the world radius, which the next refresh shows
    f.editor->sizeToBox->setFocus();
    // World stands just above Screen in the box, so one Up reaches it. The choice changes the
    // radius type alone and leaves the shown 40 in place.
    QTest::keyClick(f.editor->sizeToBox, Qt::Key_Up);
    EXPECT_EQ(brush->radiusType, BrushRadiusType::World);
    EXPECT_EQ(f.editor->radiusField->text(), QString("40"));
    // The typed number goes to the radius that the current type selects: 2.5 lands in worldRadius
    // while screenRadius keeps its 40.
    typeInto(f.editor->radiusField, "2.5");
    EXPECT_FLOAT_EQ(brush->worldRadius, 2.5f);
    EXPECT_FLOAT_EQ(brush->screenRadius, 40.0f);
    f.adapter->refresh();
    EXPECT_EQ(f.editor->radiusField->text(), QString("2.5"));

    // strength, focus (held to 1), operation, the flags and the name
    typeInto(f.editor->strengthField, "0.75");
    EXPECT_FLOAT_EQ(brush->strength, 0.75f);
    typeInto(f.editor->focusField, "3");
    EXPECT_FLOAT_EQ(brush->focus, 1.0f);
    f.editor->operationBox->setFocus();
    QTest::keyClick(f.editor->operationBox, Qt::Key_Down);
    EXPECT_EQ(brush->operation, BrushOperation::SmoothNoise);
    // The click is aimed near the left edge, where the indicator is. A check box reacts only over
    // its indicator and label, so the centre of a widget stretched wide could miss.
    QTest::mouseClick(f.editor->radiusCheck, Qt::LeftButton, Qt::NoModifier,
                      QPoint(6, f.editor->radiusCheck->height() / 2));
    EXPECT_TRUE(brush->radiusFlag);
    // The neighbouring flag is checked too, so that a box wired to the wrong flag is noticed.
    EXPECT_FALSE(brush->strengthFlag);
    typeInto(f.editor->nameField, "Clay");
    EXPECT_EQ(brush->name, String("Clay"));
    EXPECT_EQ(f.editor->currentButton->caption->text(), QString("Clay"));

    // dragging the curve changes the falloff and the button's picture
    const Array<Point3D> points = brush->curve->controlPoints;
    const float rim = brush->curve->valueAt(0.6f);
    const QImage icon = iconOf(f.editor->currentButton);
    // The press has to pick up control point 1, whose x is compared below. It is dropped at (20,
    // 20), a place the later drag depends on.
    dragOver(f.editor->curveEditor, QPoint(48, 85), QPoint(20, 20));
    EXPECT_NE(brush->curve->controlPoints[1].x, points[1].x);
    EXPECT_NE(brush->curve->valueAt(0.6f), rim);
    EXPECT_NE(iconOf(f.editor->currentButton), icon);

    // an image replaces the curve in the editor, whose drags then change
    // nothing; a path that names no file clears it
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    const std::string png = (folder / "brush.png").string();
    ASSERT_TRUE(picture.save(QString::fromStdString(png)));
    typeInto(f.editor->imageField->pathEdit, png.c_str());
    EXPECT_TRUE(brush->hasImage);
    EXPECT_TRUE(f.editor->curveEditor->showingBitmap);
    const Array<Point3D> kept = brush->curve->controlPoints;
    // The drag starts at (20, 20), where the earlier one dropped point 1. A curve still open to
    // editing would be caught there, so unchanged points show that the image blocks the drag.
    dragOver(f.editor->curveEditor, QPoint(20, 20), QPoint(70, 70));
    EXPECT_EQ(brush->curve->controlPoints[1].x, kept[1].x);
    EXPECT_EQ(brush->curve->controlPoints[2].y, kept[2].y);
    typeInto(f.editor->imageField->pathEdit, (png + ".gone").c_str());
    EXPECT_FALSE(brush->hasImage);
    EXPECT_FALSE(f.editor->curveEditor->showingBitmap);
}

TEST(BrushWindow, DuplicateAndRemoveFromTheMenu)
{
    if (noDisplay())
        GTEST_SKIP() << "no widget application";
    BrushEditor f;
    f.click("New");
    f.click("New");
    const char* names[] = {"A", "B", "C"};
    // Distinct names make the order readable in the lists below; the values given to A are ones
    // the copy can be recognised by.
    for (int i = 0; i < 3; ++i)
        f.tool->brushes[i]->name = String(names[i]);
    BrushSettings* a = f.tool->brushes[0];
    a->shortcutKey = Qt::Key_K;
    a->strength = 0.2f;
    a->operation = BrushOperation::PinchInflate;
    a->curve->controlPoints[1] = Point3D(0.2f, 0.3f, 0.0f);
    // The control point was written past the editor, so the table is updated by hand before
    // valueAt is compared between A and its copy.
    a->curve->updateTable();

    // Duplicate: the same name and values without the key, at the end; the
    // right-clicked brush stays current
    f.click(0, Qt::RightButton);
    // The second New had left the third brush current, so it is the right click itself that
    // switched to A.
    EXPECT_EQ(f.tool->current, a);
    f.chooseEntry("Duplicate Brush");
    EXPECT_EQ(f.names(), std::vector<std::string>({"A", "B", "C", "A"}));
    const BrushSettings* copy = f.tool->brushes[3];
    EXPECT_EQ(copy->shortcutKey, 0);
    EXPECT_FLOAT_EQ(copy->strength, 0.2f);
    EXPECT_EQ(copy->operation, BrushOperation::PinchInflate);
    EXPECT_FLOAT_EQ(copy->curve->controlPoints[1].y, 0.3f);
    EXPECT_FLOAT_EQ(copy->curve->valueAt(0.5f), a->curve->valueAt(0.5f));
    // Unlike New, Duplicate does not make the added brush current.
    EXPECT_EQ(f.tool->current, a);
    f.expectGridMatches();

    // Remove of the current brush: the first remaining becomes current
    f.click(1, Qt::RightButton);
    f.chooseEntry("Remove Brush");
    EXPECT_EQ(f.names(), std::vector<std::string>({"A", "C", "A"}));
    EXPECT_EQ(f.tool->current, a);
    f.expectGridMatches();

    // the removed last button is forgotten: the menu from the background
    // then duplicates nothing
    f.click(2, Qt::RightButton);
    f.chooseEntry("Remove Brush");
    EXPECT_EQ(f.editor->menuTarget, nullptr);
    // Four pixels below the top edge the click meets the window and no brush button, so the menu
    // opens without a target.
    QTest::mouseClick(f.editor, Qt::RightButton, Qt::NoModifier, QPoint(f.editor->width() / 2, 4));
    f.chooseEntry("Duplicate Brush");
    EXPECT_EQ(f.names(), std::vector<std::string>({"A", "C"}));
    f.expectGridMatches();

    // removing the only brush leaves one "New Brush"
    f.click(1, Qt::RightButton);
    f.chooseEntry("Remove Brush");
    f.click(0, Qt::RightButton);
    f.chooseEntry("Remove Brush");
    EXPECT_EQ(f.names(), std::vector<std::string>({"New Brush"}));
    f.expectGridMatches();
    // The menu's entry is held to the same result as the New button: a brush added at the end and
    // made current.
    f.click(0, Qt::RightButton);
    f.chooseEntry("New Brush");
    EXPECT_EQ(f.tool->brushes.count, 2);
    EXPECT_EQ(f.tool->current, f.tool->brushes[1]);
}

TEST(BrushWindow, LoadImportAndSave)
{
    if (noDisplay())
        GTEST_SKIP() << "no widget application";
    BrushEditor f;
    ScratchFolder folder;
    const std::string twoActive = (folder / "two.zrp").string();
    const std::string twoPlain = (folder / "plain.zrp").string();
    writeWholeFile(twoActive, twoBrushFile(true));
    writeWholeFile(twoPlain, twoBrushFile(false));

    // the brushes saved: the group alone, under the dialog's title
    f.click("New");
    // The name is set on the brush and not typed, so finding it in the file shows that Save reads
    // the tool's brushes.
    f.tool->brushes[1]->name = String("Saved");
    const std::string saved = (folder / "saved.zrp").string();
    // The faked dialog answers with this path, so no real file dialog has to be worked.
    f.fake.saveFileAnswer = saved;
    f.click("Save");
    EXPECT_EQ(f.fake.fileDialogTitles.back(), "Save Brush Editor");
    const std::string text = readWholeFile(saved);
    EXPECT_NE(text.find("name=\"Brush Editor\" id=\"251\""), std::string::npos);
    EXPECT_NE(text.find("val=\"Saved\""), std::string::npos);
    // The inner find gives the first group, and the outer one starts one character after it.
    // Finding nothing there means that no second group was written.
    EXPECT_EQ(text.find("<prefgrp", text.find("<prefgrp") + 1), std::string::npos);

    // the curve editor on the brush about to be discarded
    f.click(1);
    // If the curve editor kept this pointer through the first Load, the check of the grid and the
    // drag after it would work on a discarded curve.
    ASSERT_EQ(f.editor->curveEditor->curve, f.tool->brushes[1]->curve);

    // Load replaces: the active brush current, else the first; Import adds
    struct Step {
        // The file is held by reference to a local string of the test, which outlives the table.
        const char* button;
        const std::string& file;
        std::vector<std::string> names;
        int current;
    };
    // The steps build on one another: Load leaves two brushes, Import turns the two into four, and
    // the last Load goes back to two. Import leaves the current brush at 0, and the saved file
    // brings back "Saved", at 1, because it was current when saved.
    const Step steps[] = {
        {"Load", twoActive, {"Soft", "Hard"}, 1},
        {"Load", twoPlain, {"Soft", "Hard"}, 0},
        {"Import", twoPlain, {"Soft", "Hard", "Soft", "Hard"}, 0},
        {"Load", saved, {"New Brush", "Saved"}, 1},
    };
    int dragTo = 20;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.button + (" " + step.file));
        // The drop moves on by ten each time: 30, 40, 50, 60. Import keeps the brush that the step
        // before has just dragged to 40, so a repeated drop at 40 could leave its x unchanged and
        // fail the check.
        dragTo += 10;
        f.fake.openFileAnswer = step.file;
        f.click(step.button);
        // Import asks under the same title as Load.
        EXPECT_EQ(f.fake.fileDialogTitles.back(), "Load Brush Editor");
        EXPECT_EQ(f.names(), step.names);
        // Asserted because the steps below read through the current brush.
        ASSERT_EQ(f.tool->current, f.tool->brushes[step.current]);
        f.expectGridMatches();
        // a drag edits the new current brush (clean under the sanitizer)
        const Point3D was = f.tool->current->curve->controlPoints[2];
        dragOver(f.editor->curveEditor, QPoint(60, 20), QPoint(dragTo, 40));
        EXPECT_NE(f.tool->current->curve->controlPoints[2].x, was.x);
    }
    EXPECT_TRUE(f.fake.messages.empty());

    // a file that cannot be read or lists no brush: named, nothing changed
    const std::string garbage = (folder / "garbage.zrp").string();
    // The length is given because the text holds zero bytes: built from the bare pointer, the
    // string would end after 8 bytes instead of 17.
    writeWholeFile(garbage, std::string("\x89PNG\r\n\x1a\n\0\0garbage", 17));
    const std::string mouse = (folder / "mouse.zrp").string();
    // This one is well formed but holds another settings group, so it fails for want of a brush
    // and not for being unreadable.
    writeWholeFile(mouse, "<preffile>\n<prefgrp name=\"Mouse Settings\" id=\"217\">\n"
                          "\t<item type=\"int\" name=\"LMB\" val=\"3\"></item>\n</prefgrp>\n</preffile>\n");
    // The library is written to its settings group first, so that the number of items counted next
    // belongs to the brushes as they are now.
    f.scene->toolManager->writeBrushSettings();
    PrefGroup* group = f.scene->applicationManager->prefGroup(ComID::BrushEditor);
    const int32_t items = group->items.count;
    // The brushes are kept as pointers. A refused file must leave the same objects in place, not
    // equal ones built again.
    const Array<BrushSettings*> library = f.tool->brushes;
    BrushSettings* current = f.tool->current;
    for (const std::string& bad : {garbage, mouse})
        for (const char* button : {"Load", "Import"}) {
            SCOPED_TRACE(std::string(button) + " " + bad);
            const size_t asked = f.fake.messages.size();
            f.fake.openFileAnswer = bad;
            f.click(button);
            // Exactly one message more for each of the four tries, so neither silence nor a double
            // report passes.
            ASSERT_EQ(f.fake.messages.size(), asked + 1);
            EXPECT_NE(f.fake.messages.back().find(bad), std::string::npos);
            ASSERT_EQ(f.tool->brushes.count, library.count);
            for (int32_t i = 0; i < library.count; ++i)
                EXPECT_EQ(f.tool->brushes[i], library[i]);
            EXPECT_EQ(f.tool->current, current);
            // The group's items are counted too, so that a refused file cannot leave its entries
            // behind in the settings.
            EXPECT_EQ(group->items.count, items);
            f.expectGridMatches();
        }

    // a cancelled dialog reads nothing; a failed save is shown
    f.fake.openFileAnswer = "";
    f.click("Load");
    EXPECT_EQ(f.tool->brushes.count, library.count);
    // The path leads through a regular file as if it were a folder, so the save must fail whatever
    // rights the user running the test has.
    f.fake.saveFileAnswer = garbage + "/inside.zrp";
    const size_t asked = f.fake.messages.size();
    f.click("Save");
    ASSERT_EQ(f.fake.messages.size(), asked + 1);
    EXPECT_NE(f.fake.messages.back().find("inside.zrp"), std::string::npos);
}

// A brush file found by fuzzing, whose curve point lies 999999910 above the
// curve's square: the point read is held to the curve's range, so that the
// editor and the brush's button draw it; a drag far outside the editor is
// held there too.
TEST(BrushWindow, CurvePointsAreHeldToTheirRange)
{
    if (noDisplay())
        GTEST_SKIP() << "no widget application";
    BrushEditor f;
    ScratchFolder folder;
    const std::string file = (folder / "found.zrp").string();
    // The quotes and tags of this text do not pair up, and still one brush and one curve point
    // have to come out of it.
    writeWholeFile(file, "<preffile>\n<prefgrp name=\"Brush Editor\" id=\"251\">\n\t<item type=\"string\" "
                         "name=QToolButt\"Brush \xd4\" val=\"mam>\n\t<item type=\"point\" nam=\"CurvePoint 7\" "
                         "val=\"0.5000 999999910tTyp=>\n</ile>\n");
    f.fake.openFileAnswer = file;
    f.click("Load");
    ASSERT_EQ(f.names(), std::vector<std::string>{"mam"});
    f.expectGridMatches();
    const float limit = FalloffCurve::pointLimit;
    // One point is expected although its item carries the number 7, so the number does not make
    // the list longer.
    const Array<Point3D>& points = f.tool->current->curve->controlPoints;
    ASSERT_EQ(points.count, 1);
    // An x already in range passes unchanged, while the huge y comes out as exactly the limit.
    EXPECT_EQ(points[0].x, 0.5f);
    EXPECT_EQ(points[0].y, limit);
    EXPECT_FALSE(iconOf(f.editor->brushButtons[0]).isNull());

    // A new brush is used so that the drag starts on a curve of its own and not on the one-point
    // curve from the file.
    f.click("New");
    // Widget y grows downwards, so -100000 lies far above the editor. Right and up both end at the
    // positive limit.
    dragOver(f.editor->curveEditor, QPoint(60, 20), QPoint(100000, -100000));
    // The picked point's index is still readable after the release, so the test need not know
    // which point the press caught.
    const Point3D dragged = f.tool->current->curve->controlPoints[f.editor->curveEditor->pickedPoint];
    EXPECT_EQ(dragged.x, limit);
    EXPECT_EQ(dragged.y, limit);
}

// The library and the closed or open section come back after a restart.
TEST(BrushWindow, LibraryAndSectionStateSurviveARestart)
{
    if (noDisplay())
        GTEST_SKIP() << "no widget application";
    // One sandbox spans all the runs, so that what one program stores on closing is there when the
    // next one starts.
    zarn::test::DataFolderSandbox sandbox;
    zarn::test::ModalScript script;
    {
        // The inner block ends the first program completely before the second is made.
        zarn::test::ProgramWindow program;
        ASSERT_TRUE(program.exposed);
        program.scene()->window->executeCommand(ComID::BrushEditor, "", 0, 0, 0);
        QCoreApplication::processEvents();
        QTZ_BrushWindow* editor = brushWindowOf(program.application());
        ASSERT_TRUE(editor && editor->built && editor->isOpenFlag);
        QTest::mouseClick(pushButton(editor, "New"), Qt::LeftButton);
        BrushTool* tool = program.scene()->toolManager->displacementTool;
        // At least two, not exactly: one brush was there before New, and the test needs no more
        // than that the added one is last.
        ASSERT_GE(tool->brushes.count, 2);
        typeInto(editor->nameField, "Kept");
        // The key is set on the brush itself, while the name went through the field, so both ways
        // of changing a brush have to reach the stored library.
        tool->current->shortcutKey = Qt::Key_J;
        QTest::mouseClick(editor->sectionHeader, Qt::LeftButton);
        EXPECT_FALSE(editor->sectionHeader->expanded);
        EXPECT_FALSE(editor->curveEditor->isVisible());
        ASSERT_TRUE(program.close());
    }
    zarn::test::ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    BrushTool* tool = program.scene()->toolManager->displacementTool;
    ASSERT_GE(tool->brushes.count, 2);
    // New adds at the end, so the brush to look for is the last one. It must also be current
    // again, which shows that the choice is stored as well as the list.
    const BrushSettings* last = tool->brushes[tool->brushes.count - 1];
    EXPECT_EQ(last->name, String("Kept"));
    EXPECT_EQ(last->shortcutKey, int32_t(Qt::Key_J));
    EXPECT_EQ(tool->current, last);
    QTZ_BrushWindow* editor = brushWindowOf(program.application());
    ASSERT_TRUE(editor && editor->isOpenFlag);
    EXPECT_FALSE(editor->sectionHeader->expanded);
    EXPECT_FALSE(editor->curveEditor->isVisible());
    // The closed section takes in the curve editor but not the grid, whose buttons stay visible.
    EXPECT_TRUE(editor->brushButtons[0]->isVisible());
    Array<bool> portion;
    editor->getVisiblePortion(portion);
    // One entry for the window's single section; false means that it is closed.
    ASSERT_EQ(portion.count, 1);
    EXPECT_FALSE(portion[0]);

    // opened again, it comes back open
    QTest::mouseClick(editor->sectionHeader, Qt::LeftButton);
    EXPECT_TRUE(editor->curveEditor->isVisible());
    ASSERT_TRUE(program.close());
    // This program stays in scope until the test ends, so it is destroyed by hand before the third
    // one is made.
    program.destroy();
    zarn::test::ProgramWindow again;
    ASSERT_TRUE(again.exposed);
    // The old pointer went with its window, so the editor is looked up again in the new program.
    editor = brushWindowOf(again.application());
    ASSERT_TRUE(editor && editor->isOpenFlag);
    EXPECT_TRUE(editor->sectionHeader->expanded);
    EXPECT_TRUE(editor->curveEditor->isVisible());
}

// A brush key pressed in the view while sculpting shows that brush in the
// open editor.
TEST(BrushWindow, HotKeyInTheViewRefreshesTheEditor)
{
    if (noDisplay())
        GTEST_SKIP() << "no widget application";
    zarn::test::DataFolderSandbox sandbox;
    zarn::test::ModalScript script;
    zarn::test::ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    // Commands are found by name and run in the menu phase. Pending events are handled after each,
    // so that a window it opens is ready for the next step.
    auto run = [&](const char* name) {
        program.window->zarnWindow->executeCommand(comIDFromName(name), "", CommandPhase::Menu, 0, 0);
        QCoreApplication::processEvents();
    };
    run("Cube");
    Scene& scene = *program.scene();
    ASSERT_EQ(scene.objectManager->modelShapes.count, 1);
    scene.selectionManager->setSelectionMode(SelectionMode::Object);
    // The cube is selected as an object before sculpting starts, so that the displacement tool has
    // a shape to work on.
    scene.selectionManager->setSelection(zarn::test::arrayOf<Geometry*>({scene.objectManager->modelShapes[0]}));
    run("Paint Displacement");
    run("Brush Editor");
    QTZ_BrushWindow* editor = brushWindowOf(program.application());
    ASSERT_TRUE(editor && editor->isOpenFlag);
    BrushTool* tool = scene.toolManager->displacementTool;
    // The tool must be the only active one, so that the key pressed in the view later can reach
    // it.
    ASSERT_TRUE(scene.toolManager->activeTools.count == 1 && scene.toolManager->activeTools[0] == tool);

    QTest::mouseClick(pushButton(editor, "New"), Qt::LeftButton);
    const int32_t last = editor->brushButtons.count - 1;
    QTest::mouseClick(editor->brushButtons[0]->button, Qt::LeftButton);
    // With the editor as receiver, K is assigned to the first brush. The last brush is then made
    // current, so that the later press has something to change.
    QTest::keyClick(editor, Qt::Key_K);
    QTest::mouseClick(editor->brushButtons[last]->button, Qt::LeftButton);
    ASSERT_EQ(tool->current, tool->brushes[last]);

    // The same key means different things by place: in the editor it would be given to the current
    // brush, in the view it chooses the brush that owns it. So the view takes the focus first.
    program.view()->setFocus();
    program.key(Qt::Key_K);
    EXPECT_EQ(tool->current, tool->brushes[0]);
    // The editor was not touched after the key, so its frame and name field can follow only if the
    // tool's change is passed on to it.
    EXPECT_EQ(editor->currentButton, editor->brushButtons[0]);
    EXPECT_TRUE(editor->brushButtons[0]->selected);
    EXPECT_FALSE(editor->brushButtons[last]->selected);
    EXPECT_EQ(editor->nameField->text(), QString::fromUtf8(tool->brushes[0]->name.text()));
}

// Docked with a few brushes: the buttons flow in rows, the current one
// framed in the highlight colour.
TEST(BrushWindow, DockedLook)
{
    if (noDisplay())
        GTEST_SKIP() << "no widget application";
    zarn::test::DataFolderSandbox sandbox;
    zarn::test::ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    program.scene()->window->executeCommand(ComID::BrushEditor, "", 0, 0, 0);
    QTZ_BrushWindow* editor = brushWindowOf(program.application());
    ASSERT_TRUE(editor);
    EXPECT_TRUE(program.application()->editorWindows->brushEditor->isDocked());
    QTZ_ComIDButton* newButton = pushButton(editor, "New");
    // Six more brushes on top of the one or more already there give the seven or more buttons
    // asserted below, enough to need a second row.
    for (int i = 0; i < 6; ++i)
        QTest::mouseClick(newButton, Qt::LeftButton);
    // The wait gives the docked window time to lay out its buttons before their positions are
    // read.
    QTest::qWait(50);
    QCoreApplication::processEvents();

    std::vector<int> xs, ys;
    for (int32_t i = 0; i < editor->brushButtons.count; ++i) {
        ASSERT_TRUE(editor->brushButtons[i]->isVisible()) << i;
        xs.push_back(editor->brushButtons[i]->x());
        ys.push_back(editor->brushButtons[i]->y());
    }
    ASSERT_GE(xs.size(), 7u);
    // The first two buttons share a row, the second to the right; the last one lies lower, so the
    // flow has wrapped.
    EXPECT_LT(xs[0], xs[1]);
    EXPECT_EQ(ys[0], ys[1]);
    EXPECT_GT(ys.back(), ys[0]) << "a second row";

    const QColor highlight = editor->currentButton->palette().color(QPalette::Highlight);
    QTZ_ImageToolButton* current = editor->currentButton;
    ASSERT_TRUE(current);
    // The last New made its brush current, so the first button is free to serve as the unframed
    // example.
    ASSERT_NE(current, editor->brushButtons[0]);
    const QImage framed = iconOf(current);
    const QImage plain = iconOf(editor->brushButtons[0]);
    // Counts pixels within 12 of the highlight colour. A frame one pixel wide round a 44 by 44
    // picture has 172 of them, well over the 100 asked for.
    const int border = zarn::test::countPixelsNear(framed, framed.rect(), highlight, 12);
    EXPECT_GT(border, 100);
    // The plain picture may hold some similar pixels, so it is measured against the framed one:
    // with 172 there, it must stay below 72.
    EXPECT_LT(zarn::test::countPixelsNear(plain, plain.rect(), highlight, 12), border - 100);
    const QImage whole = editor->grab().toImage();
    EXPECT_GE(whole.width(), 150);
}

} // namespace
