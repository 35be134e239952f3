// Option dialogs built from the option groups in the main window: a row per
// shown item, each field bound to the item's value; every edit runs the
// group's notification; command buttons run their command; the sub-group
// chooser rebuilds; the "Color Settings" bar loads, saves and lists presets.
// Also the bound value fields on their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "InterfaceQt/QTZ_ColorStyle.h"
#include "InterfaceQt/QTZ_DynamicDialog.h"
#include "InterfaceQt/QTZ_Widgets.h"
#include "core/LengthUnit.h"
#include "mesh/Geometry.h"
#include "scene/commands/ComID.h"
#include "scene/undo/UndoStack.h"
#include "scene/options/OptionVariables.h"
#include "scene/options/PrefGroup.h"
#include "scene/options/PreferenceFile.h"
#include "shapes/Light.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/qt/MainWindowFixture.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::MainWindowFixture;

// Puts back the bound variables and the length unit that tests change.
struct GlobalsGuard {
    // The default member initialisers run before the constructor body, so all five copies are
    // taken while the globals still hold their old values. The two pointers are saved as pointers,
    // not as copies of the units they refer to.
    LightOptions lights = lightOptions;
    ColorSettings colours = colorSettings;
    int32_t undoLevels = maxUndoLevels;
    LengthUnit* unit = lengthUnit;
    LengthUnit* shownUnit = interfaceLengthUnit;
    // A unit owned by the guard, so that the tests read and print lengths the same way whatever
    // unit was set before. With it a length of 1 shows as "1m" and typing "2.5" stores 2.5.
    LengthUnit replacement{1, 1.0};
    // From here until the destructor both globals point into this object. Whatever formats or
    // parses a length has to be gone before the guard is, and a copied guard would save pointers
    // into the first one.
    GlobalsGuard() { lengthUnit = interfaceLengthUnit = &replacement; }
    // Restoring the pointers matters as much as the values: replacement dies with the guard, and a
    // global still pointing at it would dangle in the next test.
    ~GlobalsGuard()
    {
        lightOptions = lights;
        colorSettings = colours;
        maxUndoLevels = undoLevels;
        lengthUnit = unit;
        interfaceLengthUnit = shownUnit;
    }
};

// Two placements of the rows as they are: the placed top reads the height
// the widget had before.
void place(QTZ_RowsLayout* rows)
{
    const QRect area = rows->parentWidget()->rect();
    rows->setGeometry(area);
    rows->setGeometry(area);
}

// A main window and the option dialog of one group, opened.
struct DialogFixture : MainWindowFixture {
    // The base class is constructed first, so this snapshot is taken after the main window exists
    // and is put back before the window goes. LoadAndSave also reads it as the record of the
    // colours from before its own changes.
    GlobalsGuard guard;
    // Declared after guard so that it is destroyed before it: the dialog goes while the variables
    // and the length unit its fields use are still the test's own.
    std::unique_ptr<ZarnDialog> adapter;
    // Borrowed from the adapter, as a plain pointer that is not cleared when the dialog goes.
    QTZ_DynamicDialog* dialog = nullptr;

    // The static_cast relies on createPrefDialog returning a QTZ_DynamicDialogZarnDialog. Pending
    // events are handled after opening so that show and layout have happened before a test sends
    // keys or clicks by position.
    DialogFixture(int comID, bool withBar)
    {
        adapter.reset(window->createPrefDialog(comID, withBar));
        dialog = static_cast<QTZ_DynamicDialogZarnDialog*>(adapter.get())->dialog;
        adapter->open();
        QCoreApplication::processEvents();
    }

    // Searches the group the dialog was built from, not the page under a sub-group chooser. The
    // group stays set after close(), so held values can still be read then.
    PrefItem* item(const char* name) { return dialog->group->findItem(name); }

    // Rows give their widget the item's name as object name, which is how it is found. The result
    // is null when the name is absent or the widget is not a T; a base such as QLineEdit also
    // matches the program's own field classes.
    template <class T>
    T* field(const char* name)
    {
        return dialog->findChild<T*>(QString::fromUtf8(name));
    }

    // Counts from the construction of the fixture, not from the last action, so callers compare
    // with an earlier count or add up what went before.
    int runs(int comID) const
    {
        return int(std::count_if(fake.commands.begin(), fake.commands.end(),
                                 [comID](const FakeApplicationWindow::Command& c) { return c.comID == comID; }));
    }

    // Types text into the field and presses Return; the commands this ran.
    int type(QLineEdit* line, const char* text)
    {
        // Selecting the old text makes the first key replace it; otherwise the typed characters
        // would join what the field already shows. The result counts commands of any number, so a
        // caller that cares which one ran looks at the last entry too.
        line->setFocus();
        line->selectAll();
        const size_t before = fake.commands.size();
        QTest::keyClicks(line, QString::fromUtf8(text));
        QTest::keyClick(line, Qt::Key_Return);
        return int(fake.commands.size() - before);
    }

    void click(QWidget* widget)
    {
        // QTest clicks the centre by default, but a check box reacts just on its box and label,
        // and a row can stretch it far wider than those. Five pixels from the left edge hits the
        // box.
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, widget->height() / 2));
    }
};

// Answers the next modal dialog of type T from the event loop.
template <class T, class Answer>
void answerNext(Answer answer)
{
    // Must be called right before the click that opens the dialog. That click blocks in the
    // dialog's own event loop, which then fires this timer; handling events in between would use
    // the timer up with no dialog there. Since the click returns after the dialog has closed, an
    // answer may capture locals of the test by reference.
    QTimer::singleShot(0, [answer]() {
        // If the active modal widget is of another type, or there is none, the answer is not
        // called and the dialog is left as it is.
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()))
            answer(dialog);
    });
}

TEST(OptionDialog, FactoryBindsTheGroupOfTheCommand)
{
    // Creating a QWidget without a QApplication aborts the process, so each test asks first and
    // skips itself before it builds a window.
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    MainWindowFixture main;
    std::unique_ptr<ZarnDialog> cube(main.window->createPrefDialog(ComID::CubeOptions, false));
    // The adapter keeps the dialog in a guarded pointer; data() takes the plain one for the checks
    // below.
    auto* dialog = static_cast<QTZ_DynamicDialogZarnDialog*>(cube.get())->dialog.data();
    EXPECT_EQ(cube->title(), String("Cube Options"));
    // The same group object as the manager's, not a copy, so an edit in the dialog is at once what
    // the rest of the program reads.
    EXPECT_EQ(dialog->group, main.scene->applicationManager->prefGroup(ComID::CubeOptions));
    // Creating the dialog builds no rows: there is no notification yet (-1), the row counter
    // stands behind the four empty rows at the top, and the scaffold waits for the first opening.
    EXPECT_EQ(dialog->notificationComID, -1);
    EXPECT_EQ(dialog->nextRow, 4);
    EXPECT_FALSE(dialog->scaffoldBuilt);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(cube->isOpen());

    // a command without a group gets an empty one named by the command
    const int32_t before = main.scene->applicationManager->prefGroups.count;
    // Asking for a dialog changes the manager here: the new group is appended to its list, so the
    // old count is the index of the new entry.
    std::unique_ptr<ZarnDialog> editor(main.window->createPrefDialog(ComID::MaterialEditor, true));
    ASSERT_EQ(main.scene->applicationManager->prefGroups.count, before + 1);
    PrefGroup* made = main.scene->applicationManager->prefGroups[before];
    EXPECT_EQ(made->comID, 87);
    EXPECT_EQ(made->name, String("Material Editor"));
    EXPECT_EQ(made->items.count, 0);

    // built on every opening, titled by the group; at least 230 x 240
    cube->open();
    EXPECT_TRUE(dialog->scaffoldBuilt);
    EXPECT_EQ(cube->title(), String("Cube"));
    EXPECT_EQ(dialog->dock->windowTitle(), QString("Cube"));
    EXPECT_EQ(dialog->numberFields.count, 6);
    // The notification number comes from the group and is set while building; closing puts it back
    // to -1, so a cleared dialog has no command left to run.
    EXPECT_EQ(dialog->notificationComID, 100051);
    EXPECT_GE(dialog->sizeHint().width(), 230);
    EXPECT_GE(dialog->sizeHint().height(), 240);

    // closing clears: the title reads "Tool Properties" until the next open
    cube->close();
    EXPECT_EQ(cube->title(), String("Tool Properties"));
    EXPECT_EQ(dialog->numberFields.count, 0);
    EXPECT_EQ(dialog->notificationComID, -1);
    // Opening again needs no new call to the factory: the dialog still knows its group and builds
    // the rows and the title from it once more.
    cube->open();
    EXPECT_EQ(cube->title(), String("Cube"));
}

TEST(OptionDialog, RowsByKindLimitsAndPositions)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    GlobalsGuard guard;
    MainWindowFixture main;
    PrefGroup* group = main.scene->applicationManager->prefGroup(ComID::Tweak);
    // Gives this group a notification, so that the silence after clear() at the end of the test
    // comes from the clearing and not from a group that never had one.
    group->valueChangedComID = 100051;
    // These variables are bound by address into the items and from there into the fields. They are
    // declared before the adapter, so the dialog is destroyed while they still exist.
    int32_t liveInt = 3;
    bool liveBool = true;
    float liveFloat = 0.25f;
    int32_t liveChoice = 1;
    float liveColour[3] = {0.0f, 1.0f, 0.0f};
    Array<String> choices;
    choices.append(String("One"));
    choices.append(String("Two"));
    const float heldColour[3] = {1.0f, 0.5f, 0.0f};
    group->addItem((new PrefItem(int32_t(2), String("I")))->withMinimum(1.0f)->withMaximum(9.0f));
    // Given both an absolute and a relative step to show which one counts: the field ends up with
    // 1 + 0.5 = 1.5, and the 3 is not used.
    group->addItem((new PrefItem(&liveInt, String("IB")))->withStep(3.0f)->withRelativeStep(0.5f));
    group->addItem(new PrefItem(false, String("B")));
    group->addItem(new PrefItem(&liveBool, String("BB")));
    group->addItem((new PrefItem(1.0f, String("F")))->withRelativeStep(0.1f)->withMinimumMagnitude(0.5f)->asLength());
    group->addItem((new PrefItem(&liveFloat, String("FB")))->withStep(0.25f));
    group->addItem(new PrefItem(int32_t(0), choices, String("C")));
    group->addItem(new PrefItem(&liveChoice, choices, String("CB")));
    group->addItem(new PrefItem(String("text"), String("T"), PrefType::Text));
    // The last argument separates the two colour items: false for a value held by the item, true
    // for one that stays bound to the caller's array.
    group->addItem(new PrefItem(const_cast<float*>(heldColour), String("K"), false));
    group->addItem(new PrefItem(liveColour, String("KB"), true));
    group->addItem(new PrefItem(String("/a/b/c.png"), String("P"), PrefType::FilePath));
    // A point has no field of its own, so this item and the hidden one below get no row and no gap
    // either, which the position of the button further down confirms.
    group->addItem(new PrefItem(Point3D(1, 2, 3), String("Pt")));
    group->addItem((new PrefItem(int32_t(5), String("Hidden")))->hidden());
    // A command item: the number is the command its button runs, not a value to edit.
    group->addItem(new PrefItem(int32_t(108), String("Go"), String("Go")));

    std::unique_ptr<ZarnDialog> adapter(main.window->createPrefDialog(ComID::Tweak, false));
    QTZ_DynamicDialog* dialog = static_cast<QTZ_DynamicDialogZarnDialog*>(adapter.get())->dialog;
    adapter->open();
    QCoreApplication::processEvents();
    // Returns a plain QWidget so that the class can be compared first; the static_casts further
    // down rely on the loop having confirmed it.
    auto find = [dialog](const char* name) { return dialog->findChild<QWidget*>(QString::fromLatin1(name)); };

    struct Row {
        const char* name;
        const char* widgetClass; // null: no row
    };
    const Row rows[] = {
        {"I", "QTZ_NumberField"},  {"IB", "QTZ_NumberField"}, {"B", "QTZ_CheckField"},   {"BB", "QTZ_CheckField"},
        {"F", "QTZ_NumberField"},  {"FB", "QTZ_NumberField"}, {"C", "QTZ_ComboBox"},     {"CB", "QTZ_ComboBox"},
        {"T", "QTZ_StringField"},  {"K", "QTZ_ColorButton"},  {"KB", "QTZ_ColorButton"}, {"P", "QTZ_FileField"},
        {"Go", "QTZ_ComIDButton"}, {"Pt", nullptr},           {"Hidden", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget* widget = find(row.name);
        if (!row.widgetClass) {
            EXPECT_FALSE(widget);
            continue;
        }
        // An assertion rather than an expectation: it leaves the test, so the casts and calls
        // below do not run on a null widget.
        ASSERT_TRUE(widget);
        EXPECT_STREQ(widget->metaObject()->className(), row.widgetClass);
    }
    // I, IB, F and FB make four number fields, K and KB two colour buttons; the other rows are not
    // in these lists.
    EXPECT_EQ(dialog->numberFields.count, 4);
    EXPECT_EQ(dialog->colorButtons.count, 2);

    // bound to the held value or the live variable
    auto* i = static_cast<QTZ_NumberField*>(find("I"));
    auto* ib = static_cast<QTZ_NumberField*>(find("IB"));
    auto* f = static_cast<QTZ_NumberField*>(find("F"));
    auto* fb = static_cast<QTZ_NumberField*>(find("FB"));
    // A held value is edited in place inside the item, so the item has to outlive the field. A
    // bound item passes on the address of the caller's variable instead.
    EXPECT_EQ(i->variable, &group->findItem("I")->value.i);
    EXPECT_EQ(ib->variable, &liveInt);
    EXPECT_EQ(fb->variable, &liveFloat);
    EXPECT_EQ(static_cast<QTZ_CheckField*>(find("BB"))->variable, &liveBool);
    EXPECT_TRUE(static_cast<QTZ_CheckField*>(find("BB"))->isChecked());
    EXPECT_EQ(static_cast<QTZ_ComboBox*>(find("CB"))->variable, &liveChoice);
    EXPECT_EQ(static_cast<QTZ_ComboBox*>(find("CB"))->currentIndex(), 1);
    EXPECT_EQ(static_cast<QTZ_ColorButton*>(find("KB"))->color, liveColour);
    // 0.5 x 255 is 127.5, cut to 127, which is 7f; rounding would give 80.
    EXPECT_EQ(find("K")->styleSheet(), QString("background-color:#ff7f00;"));
    EXPECT_EQ(find("K")->size(), QSize(19, 19));

    // limits from the flags: 0x08 wins over 0x04; 0.1 unless 0x10; 0x20 a length
    struct Limits {
        QTZ_NumberField* field;
        uint8_t valueType;
        bool hasMinimum, hasMaximum;
        double minimum, maximum, step;
        bool logarithmic;
        double minMagnitude;
        bool isLength;
    };
    // A plain step is taken as it is (0.25 for FB) and is 1 for an int without one. A relative
    // step r becomes the factor 1 + r and makes the field logarithmic: 1.5 for IB, 1.1 for F. The
    // smallest magnitude is 0.01 for plain steps, 0.1 for relative ones, and F replaces that with
    // its own 0.5.
    const Limits limits[] = {
        {i, QTZ_NumberField::IntValue, true, true, 1.0, 9.0, 1.0, false, 0.01, false},
        {ib, QTZ_NumberField::IntValue, false, false, 0.0, 0.0, 1.5, true, 0.1, false},
        {f, QTZ_NumberField::FloatValue, false, false, 0.0, 0.0, 1.0 + double(0.1f), true, 0.5, true},
        {fb, QTZ_NumberField::FloatValue, false, false, 0.0, 0.0, 0.25, false, 0.01, false},
    };
    for (const Limits& l : limits) {
        SCOPED_TRACE(l.field->objectName().toStdString());
        EXPECT_EQ(l.field->valueType, l.valueType);
        EXPECT_EQ(bool(l.field->hasMinimum), l.hasMinimum);
        EXPECT_EQ(bool(l.field->hasMaximum), l.hasMaximum);
        EXPECT_EQ(l.field->minimum, l.minimum);
        EXPECT_EQ(l.field->maximum, l.maximum);
        // The expected 1 + double(0.1f) keeps the rounding of the float the item was given.
        // Written as 1.1 it would differ in about the ninth decimal, which is more than this
        // comparison allows.
        EXPECT_DOUBLE_EQ(l.field->step, l.step);
        EXPECT_EQ(bool(l.field->logarithmic), l.logarithmic);
        EXPECT_DOUBLE_EQ(l.field->minMagnitude, l.minMagnitude);
        EXPECT_EQ(bool(l.field->isLength), l.isLength);
    }
    EXPECT_EQ(f->text(), QString("1m"));

    // the first field sits below four empty rows; twelve field rows (two
    // drop-down lists 21 high), then seven empty rows, then the button
    place(dialog->rowsLayout);
    // An empty row takes 2 pixels and a row with a widget is preceded by a gap of 2: four empty
    // rows make 8, and the gap brings the first field to 10.
    EXPECT_EQ(i->y(), 10);
    // 8 for the empty rows on top, 24 for twelve gaps, 190 for ten fields of 19, 42 for the two
    // lists, 14 for seven empty rows and 2 for the last gap put the button at 280.
    EXPECT_EQ(find("Go")->y(), 8 + 12 * 2 + 10 * 19 + 2 * 21 + 7 * 2 + 2);
    EXPECT_GE(find("Go")->width(), 70);
    EXPECT_LE(find("Go")->width(), 100);

    // a group of only rowless items opens empty, titled by its name
    PrefGroup* empty = main.scene->applicationManager->prefGroup(ComID::ContextMenu);
    empty->name = String("Nothing Shown");
    empty->addItem(new PrefItem(Point3D(0, 0, 0), String("Where")));
    // Building while the dialog is open replaces the rows of the previous group, so afterwards no
    // widget is left and the title alone has changed.
    adapter->buildFromGroup(empty);
    EXPECT_EQ(adapter->title(), String("Nothing Shown"));
    EXPECT_EQ(dialog->createdWidgets.count, 0);

    // the hand-built dialog through the core's calls
    adapter->clear();
    EXPECT_EQ(adapter->title(), String("Tool Properties"));
    int32_t count = 3;
    float amount = 0.5f;
    bool keep = false;
    int32_t axis = 0;
    Array<String> axes;
    axes.append(String("X"));
    axes.append(String("Y"));
    // Fields added by hand go through the same row counter as those built from a group. The label
    // is again the object name, which is how the fields are found below.
    adapter->addIntField(&count, String("Count"));
    adapter->addFloatField(&amount, String("Amount"));
    adapter->addBoolField(&keep, String("Keep"));
    adapter->addChoiceField(&axis, axes, String("Axis"));
    adapter->addCommandButton(ComID::Cube, String("Build"));
    QCoreApplication::processEvents();
    // Four empty rows, four fields, seven empty rows before the button and the button itself: 16.
    EXPECT_EQ(dialog->nextRow, 4 + 4 + 7 + 1);
    auto* countField = dialog->findChild<QTZ_NumberField*>("Count");
    auto* amountField = dialog->findChild<QTZ_NumberField*>("Amount");
    ASSERT_TRUE(countField && amountField);
    EXPECT_EQ(countField->step, 1.0);
    EXPECT_EQ(amountField->step, 0.005);
    EXPECT_EQ(countField->text(), QString("3"));
    QTest::mouseClick(dialog->findChild<QPushButton*>("Build"), Qt::LeftButton);
    EXPECT_EQ(main.fake.commands.back().comID, 108);
    // edits are silent: no notification after a clear
    const size_t before = main.fake.commands.size();
    countField->setFocus();
    // Without the selection the 7 would be added to the 3 already shown and the count would not
    // become 7.
    countField->selectAll();
    QTest::keyClicks(countField, "7");
    // The variable is written on the key itself; neither Return nor a change of focus was needed.
    EXPECT_EQ(count, 7);
    EXPECT_EQ(main.fake.commands.size(), before);
    // the core clears the fields before the values they show go
    adapter->clear();
}

// ---- the bound fields on their own ---------------------------------------------

TEST(BoundFields, WriteTheirVariableAndSignal)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    MainWindowFixture main;
    QTZ_Window* window = new QTZ_Window(main.window.get(), String("Fields"));
    QTZ_Window::QTZ_ZarnWindow adapter(window);
    QTZ_RowsLayout* rows = QTZ_Window::createRowsLayout(window, false);

    bool on = true;
    auto* check = new QTZ_CheckField(QStringLiteral("Keep"), &on, window);
    // A value the box cannot choose itself, so that reading 0 after the first addItem proves that
    // the variable was written.
    int32_t index = 5;
    auto* box = new QTZ_ComboBox(&index);
    String text("abc");
    auto* line = new QTZ_StringField(&text, window);
    String path("");
    auto* file = new QTZ_FileField(window, &path, QString(), QString());
    // The fourth float is a marker: the button edits three components, and the 9 must still be
    // there after a colour was chosen.
    float rgb[4] = {1.0f, 0.5f, 0.0f, 9.0f};
    auto* colour = new QTZ_ColorButton(rgb, window);
    auto* command = new QTZ_ComIDButton(QStringLiteral("Run"), window, 42);
    // With the last argument true the first one is the path of an image, not a caption, and the
    // button shows an icon without text.
    auto* image = new QTZ_ComIDButton(QStringLiteral(":/img/shown.png"), window, 43, true);
    for (QWidget* w : std::initializer_list<QWidget*>{check, box, line, file, colour, command, image})
        rows->appendRow(w);
    adapter.open();
    QCoreApplication::processEvents();

    // check field: set to its value sends nothing; a click writes and sends once
    QSignalSpy toggled(check, SIGNAL(boolStateChanged()));
    // The box already shows the true it is bound to, so this is no change of state and no signal
    // may follow.
    check->setCheckState(Qt::Checked);
    EXPECT_EQ(toggled.count(), 0);
    QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, QPoint(5, check->height() / 2));
    EXPECT_FALSE(on);
    EXPECT_EQ(toggled.count(), 1);
    // A half-set box does not count as true: the variable keeps the false written by the click.
    check->setCheckState(Qt::PartiallyChecked);
    EXPECT_FALSE(on);

    // drop-down: the first item writes 0, clearing -1; 90 x 21 at least
    box->addItem(QStringLiteral("a"));
    EXPECT_EQ(index, 0);
    box->addItem(QStringLiteral("b"));
    // Selecting from code writes the variable just as a choice by the user does, and so does
    // clear(), which leaves -1. Whoever takes a bound list apart has to reckon with that write.
    box->setCurrentIndex(1);
    EXPECT_EQ(index, 1);
    box->clear();
    EXPECT_EQ(index, -1);
    EXPECT_EQ(box->sizeHint().height(), 21);
    EXPECT_GE(box->sizeHint().width(), 90);

    // text field: Return without a change still sends
    QSignalSpy edited(line, SIGNAL(zarnStringEdited()));
    line->setFocus();
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(edited.count(), 1);
    EXPECT_EQ(text, String("abc"));
    // Setting the text does not commit it; the Return that follows does. The variable then holds
    // UTF-8, where the one accented letter takes two bytes.
    line->setText(QString::fromUtf8("d\u00e9f"));
    QTest::keyClick(line, Qt::Key_Return);
    // The literal is split because a hex escape takes in as many hex digits as follow, and f is
    // one: written in one piece, the escape would swallow the letter.
    EXPECT_EQ(text, String("d\xc3\xa9"
                           "f"));

    // file field: a chosen file is stored; a cancelled dialog still sends
    // with the path unchanged and the next one opens in the file's folder
    ScratchFolder folder;
    std::filesystem::create_directories(folder / "a" / "b");
    const std::string chosen = (folder / "a" / "b" / "c.png").string();
    // The temporary stream closes at the end of the statement, so the file exists with its content
    // before the dialog is asked to select it.
    std::ofstream(chosen) << "x";
    QSignalSpy picked(file, SIGNAL(fileChosen()));
    answerNext<QFileDialog>([chosen](QFileDialog* dialog) {
        dialog->selectFile(QString::fromStdString(chosen));
        // QFileDialog declares accept() as protected, so it is reached by name through the
        // meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QTest::mouseClick(file->browseButton, Qt::LeftButton);
    EXPECT_EQ(path, String(chosen.c_str()));
    EXPECT_EQ(file->pathEdit->text(), QString::fromStdString(chosen));
    EXPECT_EQ(picked.count(), 1);
    QString openedIn;
    // The first choice is still stored, and its folder is what this dialog should start in. The
    // path is read before rejecting, while the dialog still exists.
    answerNext<QFileDialog>([&openedIn](QFileDialog* dialog) {
        openedIn = dialog->directory().absolutePath();
        dialog->reject();
    });
    QTest::mouseClick(file->browseButton, Qt::LeftButton);
    EXPECT_EQ(openedIn, QString::fromStdString((folder / "a" / "b").string()));
    EXPECT_EQ(path, String(chosen.c_str()));
    // One signal for the chosen file and one for the cancelled dialog: a receiver cannot take the
    // signal as proof that the path changed.
    EXPECT_EQ(picked.count(), 2);

    // colour button: x 255 truncated; chosen colours stored as x / 255
    EXPECT_EQ(colour->styleSheet(), QString("background-color:#ff7f00;"));
    QSignalSpy coloured(colour, SIGNAL(colorChosen()));
    // Unlike the file field, a cancelled colour dialog sends no colorChosen and leaves the floats
    // as they were.
    answerNext<QColorDialog>([](QColorDialog* dialog) { dialog->reject(); });
    QTest::mouseClick(colour, Qt::LeftButton);
    EXPECT_EQ(coloured.count(), 0);
    EXPECT_EQ(rgb[1], 0.5f);
    answerNext<QColorDialog>([](QColorDialog* dialog) {
        dialog->setCurrentColor(QColor(255, 128, 0));
        dialog->accept();
    });
    QTest::mouseClick(colour, Qt::LeftButton);
    EXPECT_EQ(coloured.count(), 1);
    EXPECT_FLOAT_EQ(rgb[0], 1.0f);
    // 128 / 255 is 0.50196, not the 0.5 the button started with, so the check also shows that a
    // new value was stored.
    EXPECT_NEAR(rgb[1], 0.50196f, 1e-5f);
    EXPECT_FLOAT_EQ(rgb[2], 0.0f);
    EXPECT_EQ(rgb[3], 9.0f);
    // a colour from a file may hold anything: held to 0 to 1, NaN as 0
    rgb[0] = std::numeric_limits<float>::quiet_NaN();
    rgb[1] = 1e30f;
    rgb[2] = -2.0f;
    // The array was written behind the button's back; this call makes it read the floats again.
    colour->updateColor();
    EXPECT_EQ(colour->styleSheet(), QString("background-color:#00ff00;"));

    // command buttons
    EXPECT_EQ(command->size(), QSize(70, 21));
    // The signature matters: QAbstractButton has a clicked(bool) of its own, while this one
    // carries the command number.
    QSignalSpy clicked(command, SIGNAL(clicked(int)));
    QTest::mouseClick(command, Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 42);
    // The icon of 128 pixels leaves 8 over in both directions.
    EXPECT_EQ(image->size(), QSize(136, 136));
    EXPECT_EQ(image->iconSize(), QSize(128, 128));
    EXPECT_TRUE(image->text().isEmpty());
    EXPECT_FALSE(image->icon().isNull());
}

// ---- the option groups, as their commands open them ----------------------------

TEST(OptionDialog, CubeFieldsRunTheNotification)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DialogFixture f(164, false);
    QTZ_NumberField* height = f.field<QTZ_NumberField>("Height");
    QTZ_NumberField* width = f.field<QTZ_NumberField>("Width");
    QTZ_NumberField* sections = f.field<QTZ_NumberField>("Height Sections");
    ASSERT_TRUE(height && width && sections);
    EXPECT_EQ(height->text(), QString("1m"));

    // one run per edit that reads, one more on Return after the refresh
    struct Row {
        const char* name;
        QTZ_NumberField* field;
        const char* typed;
        double value;
        const char* shown;
        int runs;
    };
    // A run is counted for each key after which the text reads as a value: "2", "2." and "2.5"
    // give three, while in "-3" the lone minus reads as nothing. Return adds one even after "abc".
    // The rows build on each other: the 0 expected for "abc" is what the row before it left
    // behind.
    const Row rows[] = {
        {"a length", height, "2.5", 2.5, "2.5m", 3 + 1},
        {"with its unit", height, "0.75m", 0.75, "0.75m", 5 + 1},
        {"below the minimum", height, "-3", 0.0, "0m", 1 + 1},
        {"not a length: nothing written", height, "abc", 0.0, "0m", 0 + 1},
        {"an int below its minimum", sections, "0", 1.0, "1", 1 + 1},
        {"a fraction for an int", sections, "6.7", 6.0, "6", 3 + 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The typing happens inside this check; the lines after it look at the state it leaves.
        EXPECT_EQ(f.type(row.field, row.typed), row.runs);
        EXPECT_FLOAT_EQ(float(row.field->value()), float(row.value));
        EXPECT_EQ(row.field->text(), QString(row.shown));
        EXPECT_EQ(f.fake.commands.back().comID, 100051);
    }

    // Tab moves to the next field and runs the notification
    height->setFocus();
    // Taken just before the key because the rows above already ran the notification many times.
    int before = f.runs(100051);
    QTest::keyClick(height, Qt::Key_Tab);
    EXPECT_TRUE(width->hasFocus());
    EXPECT_EQ(f.runs(100051), before + 1);

    QPushButton* create = f.field<QPushButton>("Create");
    ASSERT_TRUE(create);
    EXPECT_EQ(create->text(), QString("Create"));
    QTest::mouseClick(create, Qt::LeftButton);
    // The button runs its own command and not the group's notification; the single run below also
    // shows that no edit before it built anything.
    EXPECT_EQ(f.fake.commands.back().comID, 108);
    EXPECT_EQ(f.runs(108), 1);
}

TEST(OptionDialog, KeysOnChecksChoicesAndBoundVariables)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    {
        // Space toggles Circle "Fill"
        DialogFixture f(174, false);
        QCheckBox* fill = f.field<QCheckBox>("Fill");
        ASSERT_TRUE(fill);
        fill->setFocus();
        QTest::keyClick(fill, Qt::Key_Space);
        // Read from the item, not from the check box, to show that the key reached the stored
        // value.
        EXPECT_TRUE(f.item("Fill")->boolValue());
        EXPECT_EQ(f.runs(100060), 1);
    }
    {
        // Down on "Units" writes 1; "Undo Level" edits the live variable
        DialogFixture f(113, false);
        QComboBox* units = f.field<QComboBox>("Units");
        ASSERT_TRUE(units);
        // Sets a known start, so that Down has a next entry to move to. Written into the item
        // directly, it reaches the list by closing and opening, which builds the rows anew.
        f.item("Units")->setIntValue(0);
        f.adapter->close();
        f.adapter->open();
        // Closing drops the fields, so the pointer from before must not be used again.
        units = f.field<QComboBox>("Units");
        units->setFocus();
        QTest::keyClick(units, Qt::Key_Down);
        EXPECT_EQ(f.item("Units")->intValue(), 1);
        EXPECT_EQ(f.runs(100074), 1);
        // This item is bound to a program variable rather than held in the group; the guard in the
        // fixture puts the old number back.
        f.type(f.field<QLineEdit>("Undo Level"), "12");
        EXPECT_EQ(maxUndoLevels, 12);
    }
    {
        // the light options edit their live variables
        DialogFixture f(194, false);
        // "0", "0.", "0.2" and "0.25" all read as numbers, hence four runs, and Return adds the
        // fifth.
        EXPECT_EQ(f.type(f.field<QLineEdit>("Constant Falloff"), "0.25"), 4 + 1);
        EXPECT_FLOAT_EQ(lightOptions.constantFalloff, 0.25f);
        EXPECT_EQ(f.fake.commands.back().comID, 100072);
        QCheckBox* lock = f.field<QCheckBox>("Lock Lights To Camera");
        ASSERT_TRUE(lock);
        f.click(lock);
        EXPECT_TRUE(lightOptions.lockLightsToCamera);
        // Five from the typing above, one when the click takes the focus from the number field,
        // and one for the tick itself.
        EXPECT_EQ(f.runs(100072), 5 + 1 + 1);
    }
}

TEST(OptionDialog, ColourButtonsRunTheNotificationEvenWhenCancelled)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DialogFixture f(114, true);
    QCheckBox* gradient = f.field<QCheckBox>("Draw Viewport Gradient");
    ASSERT_TRUE(gradient);
    f.click(gradient);
    EXPECT_TRUE(colorSettings.drawViewportGradient);
    EXPECT_EQ(f.runs(100070), 1);

    QToolButton* grid = f.field<QToolButton>("Grid");
    ASSERT_TRUE(grid);
    answerNext<QColorDialog>([](QColorDialog* dialog) {
        // 51 / 255 is 0.2, and 0.2 x 255 gives 51 = 33 in hex again, so this colour comes through
        // the trip to floats and back unchanged.
        dialog->setCurrentColor(QColor(255, 0, 51));
        dialog->accept();
    });
    QTest::mouseClick(grid, Qt::LeftButton);
    EXPECT_FLOAT_EQ(colorSettings.grid[0], 1.0f);
    EXPECT_FLOAT_EQ(colorSettings.grid[2], 0.2f);
    EXPECT_EQ(f.runs(100070), 2);
    EXPECT_EQ(grid->styleSheet(), QString("background-color:#ff0033;"));

    answerNext<QColorDialog>([](QColorDialog* dialog) { dialog->reject(); });
    QTest::mouseClick(grid, Qt::LeftButton);
    EXPECT_FLOAT_EQ(colorSettings.grid[0], 1.0f);
    // On its own the button sends no colorChosen when cancelled, yet the dialog still runs the
    // notification. A handler of it has to cope with being called when nothing changed.
    EXPECT_EQ(f.runs(100070), 3);
}

TEST(OptionDialog, SubGroupChooserRebuildsBelowIt)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DialogFixture f(197, false);
    // Kept for the whole test: changing the page replaces the rows under the chooser, not the
    // chooser, so the pointer stays good.
    QComboBox* pages = f.dialog->subGroupChooser;
    EXPECT_EQ(pages->itemText(0), QString("Fbx/Dae Options"));
    EXPECT_EQ(pages->itemText(1), QString("Obj Options"));
    EXPECT_EQ(f.adapter->title(), String("File Format Settings"));
    QCheckBox* yUp = f.field<QCheckBox>("Convert To Y Up");
    ASSERT_TRUE(yUp);
    // six empty rows (12 pixels) under the chooser, then the page's rows
    place(f.dialog->rowsLayout);
    QTZ_RowsLayout* rows = f.dialog->rowsLayout;
    // Makes sure that index 11, the first row of the page, exists before the lines below reach for
    // it.
    ASSERT_GE(rows->rows.count, 12);
    EXPECT_EQ(rows->rows[4].items[0]->widget(), pages);
    for (int r = 5; r < 11; ++r)
        EXPECT_EQ(rows->rows[r].items.count, 0) << r;
    EXPECT_EQ(pages->y(), 10);
    // the row starts at 47; a widget lower than the row sits centred in it
    EXPECT_NEAR(rows->rows[11].items[0]->widget()->y(), 10 + 21 + 2 + 6 * 2 + 2, 1);

    pages->setFocus();
    QTest::keyClick(pages, Qt::Key_Down);
    // Widgets handed to deleteLater stay children of the dialog until that event is delivered, and
    // findChild would still find the old page. Ordinary event handling may hold such events back,
    // so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.item("File Format")->intValue(), 1);
    EXPECT_TRUE(f.field<QCheckBox>("Import Groups As Objects"));
    EXPECT_FALSE(f.field<QCheckBox>("Convert To Y Up"));
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(f.adapter->title(), String("File Format Settings"));

    // a page's item edits that page's group
    QCheckBox* uvs = f.field<QCheckBox>("Import UVs");
    ASSERT_TRUE(uvs);
    f.click(uvs);
    // Asked of the manager, because the page's items belong to the group of ObjOptions, while
    // f.item() looks in the group that holds the chooser.
    EXPECT_FALSE(f.scene->applicationManager->getBoolOption(ComID::ObjOptions, "Import UVs"));

    // building another group leaves this group's index alone
    f.adapter->buildFromGroup(f.scene->applicationManager->prefGroup(ComID::CubeOptions));
    f.adapter->buildFromGroup(f.scene->applicationManager->prefGroup(ComID::FileFormatSettings));
    EXPECT_EQ(f.item("File Format")->intValue(), 1);
    f.adapter->close();
    EXPECT_EQ(f.item("File Format")->intValue(), 1);
    EXPECT_EQ(f.adapter->title(), String("Tool Properties"));
}

TEST(OptionDialog, TextAndFilePathRows)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DialogFixture f(191, false);
    QLineEdit* options = f.field<QLineEdit>("Command Line Options");
    QTZ_FileField* command = f.field<QTZ_FileField>("Render Command");
    ASSERT_TRUE(options && command);
    // Neither the keys nor Return runs a command in this row, although the text is stored.
    EXPECT_EQ(f.type(options, "-q -o out"), 0);
    EXPECT_EQ(*f.item("Command Line Options")->text(), String("-q -o out"));

    command->pathEdit->setFocus();
    command->pathEdit->selectAll();
    QTest::keyClicks(command->pathEdit, "/usr/bin/other");
    // Moving the focus away ends the edit; a path typed by hand is stored by then, without the
    // browse dialog.
    options->setFocus();
    EXPECT_EQ(*f.item("Render Command")->text(), String("/usr/bin/other"));

    QTest::mouseClick(f.field<QPushButton>("Render"), Qt::LeftButton);
    EXPECT_EQ(f.fake.commands.back().comID, 190);
}

// ---- Load, Save and the presets --------------------------------------------------

TEST(OptionDialog, LoadAndSave)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    // Declared before the fixture, so the folder outlives the dialog that works with files in it.
    ScratchFolder folder;
    DialogFixture f(114, true);
    ASSERT_TRUE(f.dialog->loadButton && f.dialog->saveButton);
    EXPECT_EQ(f.dialog->loadButton->text(), QString("Load"));
    EXPECT_EQ(f.dialog->saveButton->text(), QString("Save"));
    const std::string path = (folder / "colours.zrp").string();

    // cancelled: nothing written, nothing asked
    QTest::mouseClick(f.dialog->saveButton, Qt::LeftButton);
    EXPECT_FALSE(std::filesystem::exists(path));
    f.fake.saveFileAnswer = path;
    QTest::mouseClick(f.dialog->saveButton, Qt::LeftButton);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(f.fake.fileDialogTitles.back(), "Save Color Settings");
    EXPECT_TRUE(f.fake.messages.empty());

    // Moves the live value away from the saved one, so that getting the old one back proves that
    // the file was read.
    colorSettings.grid[0] = 0.9f;
    f.fake.openFileAnswer = path;
    const int before = f.runs(100070);
    QTest::mouseClick(f.dialog->loadButton, Qt::LeftButton);
    EXPECT_EQ(f.fake.fileDialogTitles.back(), "Load Color Settings");
    // The guard copied the colours before this test touched them, which makes its copy the value
    // that went into the file.
    EXPECT_FLOAT_EQ(colorSettings.grid[0], f.guard.colours.grid[0]);
    EXPECT_EQ(f.runs(100070), before + 1);
    // The expected style is worked out from the restored floats with the same truncation the
    // button uses. name() begins with a "#", which mid(1) drops because the format already has
    // one.
    EXPECT_EQ(f.field<QWidget>("Grid")->styleSheet(),
              QString("background-color:#%1;")
                  .arg(QColor(int(colorSettings.grid[0] * 255.0f), int(colorSettings.grid[1] * 255.0f),
                              int(colorSettings.grid[2] * 255.0f))
                           .name()
                           .mid(1)));

    // not a preference file, or one that cannot be written: one message each
    const std::string garbage = (folder / "garbage.zrp").string();
    std::ofstream(garbage) << "not a preference file";
    colorSettings.grid[0] = 0.9f;
    f.fake.openFileAnswer = garbage;
    QTest::mouseClick(f.dialog->loadButton, Qt::LeftButton);
    ASSERT_EQ(f.fake.messages.size(), 1u);
    EXPECT_NE(f.fake.messages[0].find(garbage), std::string::npos);
    // The failed load leaves the 0.9 alone: a file that is refused must not change settings on the
    // way.
    EXPECT_FLOAT_EQ(colorSettings.grid[0], 0.9f);
    // A path below a regular file cannot be created, whatever the rights of the user running the
    // test.
    f.fake.saveFileAnswer = garbage + "/inside.zrp";
    QTest::mouseClick(f.dialog->saveButton, Qt::LeftButton);
    ASSERT_EQ(f.fake.messages.size(), 2u);
    EXPECT_NE(f.fake.messages[1].find("inside.zrp"), std::string::npos);
}

TEST(OptionDialog, ColourPresets)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    ScratchFolder data;
    DialogFixture f(114, true);
    // Set after the fixture has already opened the dialog, so the list has to be filled again;
    // that is what the reopen() further down is for.
    f.fake.userData = data.path().string() + "/";
    // Used across closing and opening, so the list has to be the same widget afterwards, with new
    // entries.
    QTZ_ComboBox* list = f.dialog->presetsList;
    auto entries = [list]() {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->itemText(i);
        return texts.join(QLatin1Char(','));
    };
    auto reopen = [&f]() {
        f.adapter->close();
        f.adapter->open();
    };
    reopen();
    EXPECT_EQ(entries(), QString("Presets"));

    // the folder with presets written from the current values, and others
    const std::filesystem::path folder = data / "Preferences" / "Presets" / "Color Settings";
    EXPECT_EQ(std::string(f.dialog->presetFolder().text()), folder.string() + "/");
    std::filesystem::create_directories(folder);
    SceneApplicationManager* application = f.scene->applicationManager;
    // Two groups go into the file on purpose: loading a preset must take the colours and leave the
    // display settings alone, which can be checked just if the file has both.
    Array<PrefGroup*> groups;
    groups.append(application->prefGroup(ComID::ColorSettings));
    groups.append(application->prefGroup(ComID::DisplaySettings));
    const float savedGrid = colorSettings.grid[0];
    // The writer takes the current values, so the grid is changed for the moment of writing and
    // then put back. The presets hold 0.25 while the program shows something else.
    colorSettings.grid[0] = 0.25f;
    ASSERT_TRUE(writePreferenceFile(groups, String((folder / "Dark.ZRP").string().c_str())));
    colorSettings.grid[0] = savedGrid;
    for (const char* name : {"Warm.zrp", "cool.zrp", "x.zrp.bak"})
        std::filesystem::copy_file(folder / "Dark.ZRP", folder / name);
    std::ofstream(folder / "garbage.zrp") << "hello";
    reopen();
    // The extension is matched without regard to case and cut off, the .bak file is left out, and
    // names sort without regard to case: by character code Dark and Warm would come before cool.
    // The broken file is listed too, as its content matters when it is loaded.
    EXPECT_EQ(entries(), QString("Presets,cool,Dark,garbage,Warm"));

    // QComboBox sends activated for a choice by the user and not for setCurrentIndex, so the
    // signal is sent by hand.
    auto choose = [list](int index) {
        list->setCurrentIndex(index);
        emit list->activated(index);
    };
    // "Presets" asks nothing; No and Cancel change nothing
    choose(0);
    EXPECT_TRUE(f.fake.messages.empty());
    for (int answer : {0, 2}) {
        f.fake.messageAnswers = {answer};
        choose(2);
        EXPECT_EQ(f.fake.messages.back(), "Loading a preset will overwrite current settings. Continue?");
        EXPECT_FLOAT_EQ(colorSettings.grid[0], savedGrid);
        // The list goes back to its heading after a choice, whatever the answer; the same entry
        // can then be picked again.
        EXPECT_EQ(list->currentIndex(), 0);
        EXPECT_EQ(f.runs(100070), 0);
    }

    // Yes reads the colour group only, runs its notification, shows it
    PrefItem* fieldOfView = application->prefGroup(ComID::DisplaySettings)->findItem("Camera Field Of View");
    ASSERT_TRUE(fieldOfView);
    const float view = fieldOfView->floatValue();
    // The file was written with the old angle, so a load that also read the display group would
    // undo these 10 degrees.
    fieldOfView->setFloatValue(view + 10.0f);
    f.fake.messageAnswers = {1};
    choose(2);
    EXPECT_FLOAT_EQ(colorSettings.grid[0], 0.25f);
    EXPECT_FLOAT_EQ(fieldOfView->floatValue(), view + 10.0f);
    EXPECT_EQ(f.runs(100070), 1);
    EXPECT_EQ(f.field<QWidget>("Grid")->styleSheet().left(18), QString("background-color:#"));
    EXPECT_EQ(list->currentIndex(), 0);
    // Put back by hand, since the guard does not hold this value.
    fieldOfView->setFloatValue(view);

    // a file that is no preference file is named, nothing changes
    colorSettings.grid[0] = 0.5f;
    const size_t asked = f.fake.messages.size();
    f.fake.messageAnswers = {1};
    choose(3);
    // Two messages: the question about overwriting, answered with Yes, and then the failure that
    // names the file.
    ASSERT_EQ(f.fake.messages.size(), asked + 2);
    EXPECT_NE(f.fake.messages.back().find("garbage.zrp"), std::string::npos);
    EXPECT_FLOAT_EQ(colorSettings.grid[0], 0.5f);

    // Save into the folder: listed at the next open
    f.fake.saveFileAnswer = (folder / "Mine.zrp").string();
    QTest::mouseClick(f.dialog->saveButton, Qt::LeftButton);
    // Saving does not touch the open list; the folder is read when the dialog opens.
    EXPECT_EQ(entries(), QString("Presets,cool,Dark,garbage,Warm"));
    reopen();
    EXPECT_EQ(entries(), QString("Presets,cool,Dark,garbage,Mine,Warm"));
}

TEST(OptionDialog, ColourSettingsComeBackDockedAfterARestart)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    // Lives around both runs of the program, so the second one finds what the first one stored.
    zarn::test::DataFolderSandbox sandbox;
    {
        zarn::test::ProgramWindow program;
        ASSERT_TRUE(program.exposed);
        program.scene()->window->executeCommand(ComID::ColorSettings, "", 0, 0, 0);
        auto* adapter = dynamic_cast<QTZ_DynamicDialogZarnDialog*>(program.application()->editorWindows->colorSettings);
        ASSERT_TRUE(adapter && adapter->isOpen());
        EXPECT_TRUE(adapter->isDocked());
        colorSettings.grid[0] = 0.125f;
        // The float was changed directly, so the fields have to be told to read it again.
        adapter->refresh();
        ASSERT_TRUE(program.close());
    }
    // The global outlives the first program. Overwriting it makes sure that the 0.125 below was
    // read back from storage and is not just left in memory.
    colorSettings.grid[0] = 0.75f;
    zarn::test::ProgramWindow program;
    // No command is run this time: the dialog has to be open already, from the stored state alone.
    auto* adapter = dynamic_cast<QTZ_DynamicDialogZarnDialog*>(program.application()->editorWindows->colorSettings);
    ASSERT_TRUE(adapter);
    EXPECT_TRUE(adapter->isOpen());
    EXPECT_TRUE(adapter->isDocked());
    EXPECT_EQ(adapter->title(), String("Color Settings"));
    EXPECT_FLOAT_EQ(colorSettings.grid[0], 0.125f);
    QWidget* grid = adapter->dialog->findChild<QWidget*>("Grid");
    ASSERT_TRUE(grid);
    // 0.125 x 255 is 31.875, cut to 31 = 1f. The first 20 characters reach up to the two digits
    // for red, the component the test set.
    EXPECT_EQ(grid->styleSheet().left(20), QString("background-color:#1f"));
}

TEST(OptionDialog, FiveDialogsDockedLook)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    zarn::test::DataFolderSandbox sandbox;
    zarn::test::ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    SceneApplicationManager* application = program.application();
    EditorWindowSet* windows = application->editorWindows;
    // the tool and create dialogs show what their commands put in them
    program.scene()->window->executeCommand(ComID::CubeOptions, "", 0, 0, 0);
    auto* tool = dynamic_cast<ZarnDialog*>(windows->toolProperties);
    ASSERT_TRUE(tool);
    tool->open();
    tool->buildFromGroup(application->prefGroup(ComID::LightOptions));

    struct Row {
        const char* title;
        ZarnWindow* adapter;
    };
    const Row rows[] = {
        {"Light Options", windows->toolProperties},     {"Cube", windows->createProperties},
        {"Color Settings", windows->colorSettings},     {"Display Settings", windows->displaySettings},
        {"General Settings", windows->generalSettings},
    };
    const ByteColour text = interfaceColours.text;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        auto* adapter = dynamic_cast<QTZ_DynamicDialogZarnDialog*>(row.adapter);
        ASSERT_TRUE(adapter);
        if (!adapter->isOpen())
            adapter->open();
        QCoreApplication::processEvents();
        EXPECT_EQ(adapter->title(), String(row.title));
        EXPECT_TRUE(adapter->isDocked());
        QTZ_DynamicDialog* dialog = adapter->dialog;
        EXPECT_GE(dialog->sizeHint().width(), 230);
        EXPECT_GE(dialog->sizeHint().height(), 240);
        const QImage image = dialog->grab().toImage();
        // Samples the background three pixels from the right edge at half height, a place where
        // plain dialog area is expected.
        const QColor background = image.pixelColor(image.width() - 3, image.height() / 2);
        const int all = image.width() * image.height();
        const int plain = zarn::test::countPixelsNear(image, image.rect(), background, 6);
        // The share of pixels that differ from the background. An empty dialog would stay near 0,
        // and one covered by a stray widget or drawn in the wrong colours would go far up. At 230
        // x 240 the limits are about 1100 and 38600 pixels.
        const double share = double(all - plain) / double(all);
        EXPECT_GT(share, 0.02);
        EXPECT_LT(share, 0.7);
        // The wide tolerance of 40 lets the softened edges of letters count as text colour; more
        // than 30 such pixels show that labels were really drawn.
        EXPECT_GT(zarn::test::countPixelsNear(image, image.rect(), QColor(text.r, text.g, text.b), 40), 30);
    }
}

} // namespace
