// Option dialogs built from the option groups: every edit stores the value
// in its item (and the variable it is bound to), then runs the group's
// notification once; command buttons run their command; the SubPage choice
// rebuilds the rows; Save and Load write and read the group alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "InterfaceQt/QTZ_DynamicDialog.h"
#include "InterfaceQt/QTZ_Widgets.h"
#include "core/LengthUnit.h"
#include "scene/OptionVariables.h"
#include "scene/PrefGroup.h"
#include "shapes/Light.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/qt/MainWindowFixture.h"

namespace {

using zarn::test::MainWindowFixture;

// Puts back the bound variables and the length unit that tests change.
struct GlobalsGuard {
    LightOptions lights = lightOptions;
    ColorSettings colours = colorSettings;
    LengthUnit* unit = lengthUnit;
    LengthUnit* shownUnit = interfaceLengthUnit;
    LengthUnit replacement{1, 1.0};
    GlobalsGuard() { lengthUnit = interfaceLengthUnit = &replacement; }
    ~GlobalsGuard()
    {
        lightOptions = lights;
        colorSettings = colours;
        lengthUnit = unit;
        interfaceLengthUnit = shownUnit;
    }
};

// A main window and the option dialog of one group, opened.
struct DialogFixture : MainWindowFixture {
    GlobalsGuard guard;
    std::unique_ptr<ZarnDialog> adapter;
    QTZ_DynamicDialog* dialog = nullptr;

    DialogFixture(int comID, bool withFileButtons)
    {
        adapter.reset(window->createPrefDialog(comID, withFileButtons));
        dialog = static_cast<QTZ_DynamicDialogZarnDialog*>(adapter.get())->dialog;
        adapter->open();
    }

    PrefItem* item(const char* name) { return dialog->group->findItem(name); }

    template <class T>
    T* field(const char* name)
    {
        return dialog->findChild<T*>(QString::fromLatin1(name));
    }

    int runs(int comID) const
    {
        return int(std::count_if(fake.commands.begin(), fake.commands.end(),
                                 [comID](const FakeApplicationWindow::Command& c) { return c.comID == comID; }));
    }

    // Types text into the field and presses Return; the commands run by
    // the typing alone (the focus leaving the previous field runs its own).
    int type(QLineEdit* line, const char* text)
    {
        line->setFocus();
        line->selectAll();
        const size_t before = fake.commands.size();
        QTest::keyClicks(line, QString::fromLatin1(text));
        QTest::keyClick(line, Qt::Key_Return);
        return int(fake.commands.size() - before);
    }
};

TEST(OptionDialog, FactoryBindsTheGroupOfTheCommand)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    MainWindowFixture main;
    std::unique_ptr<ZarnDialog> cube(main.window->createPrefDialog(164, false));
    auto* dialog = static_cast<QTZ_DynamicDialogZarnDialog*>(cube.get())->dialog.data();
    EXPECT_EQ(cube->title(), String("Cube Options"));
    EXPECT_EQ(dialog->group, main.scene->applicationManager->prefGroup(164));
    EXPECT_EQ(dialog->boundComID, -1);
    EXPECT_FALSE(dialog->built);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(cube->isOpen());

    // a command without a group gets an empty one named by the command
    const int32_t before = main.scene->applicationManager->prefGroups.count;
    std::unique_ptr<ZarnDialog> editor(main.window->createPrefDialog(87, true));
    ASSERT_EQ(main.scene->applicationManager->prefGroups.count, before + 1);
    PrefGroup* made = main.scene->applicationManager->prefGroups[before];
    EXPECT_EQ(made->comID, 87);
    EXPECT_EQ(made->name, String("Material Editor"));
    EXPECT_EQ(made->items.count, 0);

    // built on the first opening, titled by the group
    cube->open();
    EXPECT_TRUE(dialog->built);
    EXPECT_EQ(cube->title(), String("Cube"));
    EXPECT_EQ(dialog->dock->windowTitle(), QString("Cube"));
    EXPECT_EQ(dialog->rows.count, 7);
}

TEST(OptionDialog, CubeNumberFieldsClampShowTheUnitAndCreateRunsItsCommand)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DialogFixture f(164, false);
    EXPECT_TRUE(f.adapter->isOpen());
    EXPECT_TRUE(f.dialog->built);
    EXPECT_EQ(f.dialog->rows.count, 7);
    EXPECT_EQ(f.dialog->boundComID, 100051);

    QTZ_NumberField* height = f.field<QTZ_NumberField>("Height");
    QTZ_NumberField* sections = f.field<QTZ_NumberField>("Height Sections");
    ASSERT_TRUE(height && sections);
    EXPECT_EQ(height->text(), QString("1m"));
    EXPECT_EQ(sections->text(), QString("1"));

    // every keystroke that reads writes and runs the notification; Return
    // runs it once more after every field shows its value again
    struct Row {
        const char* name;
        QTZ_NumberField* field;
        const char* typed;
        double value;
        const char* shown;
        int notifications; // run by this edit
    };
    const Row rows[] = {
        {"a length", height, "2.5", 2.5, "2.5m", 4},
        {"with its unit", height, "0.75m", 0.75, "0.75m", 6},
        {"below the minimum", height, "-3", 0.0, "0m", 2},
        {"not a length: nothing written", height, "abc", 0.0, "0m", 1},
        {"an int below its minimum", sections, "0", 1.0, "1", 2},
        {"an int", sections, "4", 4.0, "4", 2},
        {"a fraction for an int", sections, "6.7", 6.0, "6", 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(f.type(row.field, row.typed), row.notifications);
        EXPECT_FLOAT_EQ(float(row.field->value()), float(row.value));
        EXPECT_EQ(row.field->text(), QString(row.shown));
    }
    EXPECT_EQ(f.fake.commands.back().comID, 100051);
    EXPECT_EQ(f.fake.commands.back().phase, 0);
    EXPECT_EQ(f.fake.commands.back().text, "");

    // feet and inches once the unit says so
    f.guard.replacement = LengthUnit(2, 1.0);
    f.adapter->buildFromGroup(f.dialog->group);
    QTZ_NumberField* width = f.field<QTZ_NumberField>("Width");
    ASSERT_TRUE(width);
    EXPECT_EQ(width->text(), QString("3' 3.370\""));
    f.type(width, "2'");
    EXPECT_NEAR(f.item("Width")->floatValue(), 0.6096, 1e-6);
    EXPECT_EQ(width->text(), QString("2'"));
    f.type(width, "1' 6\"");
    EXPECT_NEAR(f.item("Width")->floatValue(), 1.5 * 0.3048, 1e-6);

    // a value finer than the text shows keeps its digits when the field is
    // passed through
    f.item("Depth")->setFloatValue(1.23456f);
    f.adapter->buildFromGroup(f.dialog->group);
    width = f.field<QTZ_NumberField>("Width");
    QTZ_NumberField* shown = f.field<QTZ_NumberField>("Depth");
    shown->setFocus();
    width->setFocus();
    EXPECT_FLOAT_EQ(f.item("Depth")->floatValue(), 1.23456f);
    shown->setFocus();
    QTest::keyClick(shown, Qt::Key_Return);
    EXPECT_FLOAT_EQ(f.item("Depth")->floatValue(), 1.23456f);

    // the focus leaving a field runs the notification once, with or
    // without a typed value
    QTZ_NumberField* depth = f.field<QTZ_NumberField>("Depth");
    depth->setFocus();
    const int before = f.runs(100051);
    depth->selectAll();
    QTest::keyClicks(depth, "3'");
    EXPECT_EQ(f.runs(100051), before + 2);
    width->setFocus();
    EXPECT_NEAR(f.item("Depth")->floatValue(), 3 * 0.3048, 1e-6);
    EXPECT_EQ(f.runs(100051), before + 3);
    // width, then depth, left without an edit
    depth->setFocus();
    width->setFocus();
    EXPECT_EQ(f.runs(100051), before + 5);

    QPushButton* create = f.field<QPushButton>("Create");
    ASSERT_TRUE(create);
    EXPECT_EQ(create->text(), QString("Create"));
    QTest::mouseClick(create, Qt::LeftButton);
    EXPECT_EQ(f.fake.commands.back().comID, 108);
    EXPECT_EQ(f.runs(108), 1);
}

TEST(OptionDialog, LightOptionsEditTheBoundVariables)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DialogFixture f(194, false);
    EXPECT_EQ(f.adapter->title(), String("Light Options"));

    EXPECT_EQ(f.type(f.field<QLineEdit>("Spot Cutoff"), "200"), 4);
    EXPECT_FLOAT_EQ(lightOptions.spotCutoff, 180.0f);
    EXPECT_EQ(f.type(f.field<QLineEdit>("Constant Falloff"), "0.25"), 5);
    EXPECT_FLOAT_EQ(lightOptions.constantFalloff, 0.25f);
    EXPECT_EQ(f.fake.commands.back().comID, 100072);

    QCheckBox* lock = f.field<QCheckBox>("Lock Lights To Camera");
    ASSERT_TRUE(lock);
    EXPECT_FALSE(lock->isChecked());
    lock->setFocus();
    int before = f.runs(100072);
    QTest::mouseClick(lock, Qt::LeftButton, Qt::NoModifier, QPoint(5, lock->height() / 2));
    EXPECT_TRUE(lightOptions.lockLightsToCamera);
    EXPECT_TRUE(f.item("Lock Lights To Camera")->boolValue());
    EXPECT_EQ(f.runs(100072), before + 1);

    QComboBox* type = f.field<QComboBox>("Type");
    ASSERT_TRUE(type);
    EXPECT_EQ(type->count(), 3);
    EXPECT_EQ(type->currentIndex(), lightOptions.type);
    lightOptions.type = 0;
    f.adapter->buildFromGroup(f.dialog->group);
    type = f.field<QComboBox>("Type");
    type->setFocus();
    before = f.runs(100072);
    QTest::keyClick(type, Qt::Key_Down);
    EXPECT_EQ(lightOptions.type, 1);
    EXPECT_EQ(f.runs(100072), before + 1);

    QPushButton* create = f.field<QPushButton>("Create");
    QTest::mouseClick(create, Qt::LeftButton);
    EXPECT_EQ(f.runs(192), 1);
    EXPECT_EQ(f.fake.commands.back().comID, 192);
}

TEST(OptionDialog, ColorSettingsCheckAndColourButtons)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DialogFixture f(114, true);
    QCheckBox* gradient = f.field<QCheckBox>("Draw Viewport Gradient");
    ASSERT_TRUE(gradient);
    QTest::mouseClick(gradient, Qt::LeftButton, Qt::NoModifier, QPoint(5, gradient->height() / 2));
    EXPECT_TRUE(colorSettings.drawViewportGradient);
    EXPECT_EQ(f.runs(100070), 1);

    QPushButton* window = f.field<QPushButton>("Window");
    ASSERT_TRUE(window);
    QTimer::singleShot(0, []() {
        auto* chooser = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!chooser)
            return;
        chooser->setCurrentColor(QColor(255, 0, 51));
        chooser->accept();
    });
    QTest::mouseClick(window, Qt::LeftButton);
    EXPECT_FLOAT_EQ(colorSettings.window[0], 1.0f);
    EXPECT_FLOAT_EQ(colorSettings.window[1], 0.0f);
    EXPECT_FLOAT_EQ(colorSettings.window[2], 0.2f);
    EXPECT_EQ(f.runs(100070), 2);
}

TEST(OptionDialog, SubPageChoiceRebuildsTheRows)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DialogFixture f(197, false);
    QComboBox* pages = f.field<QComboBox>("File Format");
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->itemText(0), QString("Fbx/Dae Options"));
    EXPECT_EQ(pages->itemText(1), QString("Obj Options"));
    EXPECT_EQ(f.dialog->rows.count, 1 + 3);
    EXPECT_TRUE(f.field<QCheckBox>("Convert To Y Up"));

    pages->setFocus();
    QTest::keyClick(pages, Qt::Key_Down);
    EXPECT_EQ(f.item("File Format")->intValue(), 1);
    EXPECT_EQ(f.dialog->rows.count, 1 + 7);
    EXPECT_TRUE(f.field<QCheckBox>("Import Groups As Objects"));
    EXPECT_FALSE(f.field<QCheckBox>("Convert To Y Up"));
    QComboBox* rebuilt = f.field<QComboBox>("File Format");
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->currentIndex(), 1);

    // a page's item edits that page's group
    QCheckBox* uvs = f.field<QCheckBox>("Import UVs");
    QTest::mouseClick(uvs, Qt::LeftButton, Qt::NoModifier, QPoint(5, uvs->height() / 2));
    EXPECT_FALSE(f.scene->applicationManager->getBoolOption(100000, "Import UVs"));
}

TEST(OptionDialog, ReopenedAfterItsGroupWasEmptied)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DialogFixture f(253, false);
    PrefGroup* group = f.dialog->group;
    group->addItem(new PrefItem(2, String("Steps")));
    group->addItem(new PrefItem(true, String("Keep")));
    f.adapter->buildFromGroup(group);
    EXPECT_EQ(f.dialog->rows.count, 2);
    QLineEdit* steps = f.field<QLineEdit>("Steps");
    steps->setFocus();
    QTest::keyClicks(steps, "9");

    // emptied while shown: the stale rows store nothing
    group->deleteItems();
    QTest::keyClick(steps, Qt::Key_Up);
    QCheckBox* keep = f.field<QCheckBox>("Keep");
    QTest::mouseClick(keep, Qt::LeftButton, Qt::NoModifier, QPoint(5, keep->height() / 2));
    EXPECT_TRUE(f.fake.commands.empty());

    // opened again without a rebuild: the rows go
    f.adapter->close();
    f.adapter->open();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.dialog->rows.count, 0);
    EXPECT_FALSE(f.field<QLineEdit>("Steps"));
    EXPECT_TRUE(f.adapter->isOpen());
}

TEST(OptionDialog, TextAndFilePathRows)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DialogFixture f(191, false);
    QLineEdit* options = f.field<QLineEdit>("Command Line Options");
    QLineEdit* command = f.field<QLineEdit>("Render Command");
    QPushButton* browse = f.field<QPushButton>("Render Command Browse");
    ASSERT_TRUE(options && command && browse);

    f.type(options, "-q -o out");
    EXPECT_EQ(*f.item("Command Line Options")->text(), String("-q -o out"));

    // a cancelled browse keeps the path; a chosen one is stored and shown
    f.fake.openFileAnswer = "";
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_TRUE(f.item("Render Command")->text()->isEmpty());
    f.fake.openFileAnswer = "/opt/render/bin/renderer";
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(f.fake.fileDialogTitles.back(), "Render Command");
    EXPECT_EQ(*f.item("Render Command")->text(), String("/opt/render/bin/renderer"));
    EXPECT_EQ(command->text(), QString("/opt/render/bin/renderer"));

    // typed over, then stored when the field is left
    command->setFocus();
    command->selectAll();
    QTest::keyClicks(command, "/usr/bin/other");
    options->setFocus();
    EXPECT_EQ(*f.item("Render Command")->text(), String("/usr/bin/other"));

    QTest::mouseClick(f.field<QPushButton>("Render"), Qt::LeftButton);
    EXPECT_EQ(f.fake.commands.back().comID, 190);
}

TEST(OptionDialog, SaveThenLoadRoundTripsTheGroup)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    ScratchFolder folder;
    DialogFixture f(114, true);
    ASSERT_TRUE(f.dialog->loadButton && f.dialog->saveButton);
    EXPECT_EQ(f.dialog->loadButton->text(), QString("Load"));
    EXPECT_EQ(f.dialog->saveButton->text(), QString("Save"));
    const std::string path = (folder / "colours.zrp").string();

    // cancelled dialogs change nothing
    QTest::mouseClick(f.dialog->saveButton, Qt::LeftButton);
    EXPECT_FALSE(std::filesystem::exists(path));

    f.fake.saveFileAnswer = path;
    QTest::mouseClick(f.dialog->saveButton, Qt::LeftButton);
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(f.fake.fileDialogTitles.back(), "Save Color Settings");

    QCheckBox* gradient = f.field<QCheckBox>("Draw Viewport Gradient");
    QTest::mouseClick(gradient, Qt::LeftButton, Qt::NoModifier, QPoint(5, gradient->height() / 2));
    EXPECT_TRUE(colorSettings.drawViewportGradient);
    colorSettings.grid[0] = 0.9f;
    const int before = f.runs(100070);

    f.fake.openFileAnswer = path;
    QTest::mouseClick(f.dialog->loadButton, Qt::LeftButton);
    EXPECT_EQ(f.fake.fileDialogTitles.back(), "Load Color Settings");
    EXPECT_FALSE(colorSettings.drawViewportGradient);
    EXPECT_FLOAT_EQ(colorSettings.grid[0], 0.2f);
    // the rows show what was read, and the change is announced
    gradient = f.field<QCheckBox>("Draw Viewport Gradient");
    ASSERT_TRUE(gradient);
    EXPECT_FALSE(gradient->isChecked());
    EXPECT_EQ(f.runs(100070), before + 1);
}

TEST(OptionDialog, FieldsAddedOneByOneAndClear)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    DialogFixture f(253, false);
    int count = 3;
    float amount = 0.5f;
    bool keep = false;
    int axis = 0;
    Array<String> axes;
    axes.append(String("X"));
    axes.append(String("Y"));
    f.adapter->addIntField(&count, String("Count"));
    f.adapter->addFloatField(&amount, String("Amount"));
    f.adapter->addBoolField(&keep, String("Keep"));
    f.adapter->addChoiceField(&axis, axes, String("Axis"));
    f.adapter->addCommandButton(108, String("Build"));
    EXPECT_EQ(f.dialog->rows.count, 5);

    f.type(f.field<QLineEdit>("Count"), "7");
    EXPECT_EQ(count, 7);
    QLineEdit* amountField = f.field<QLineEdit>("Amount");
    amountField->setFocus();
    QWheelEvent up(QPointF(5, 5), QPointF(amountField->mapToGlobal(QPoint(5, 5))), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(amountField, &up);
    EXPECT_FLOAT_EQ(amount, 0.505f);
    QCheckBox* keepBox = f.field<QCheckBox>("Keep");
    QTest::mouseClick(keepBox, Qt::LeftButton, Qt::NoModifier, QPoint(5, keepBox->height() / 2));
    EXPECT_TRUE(keep);
    QComboBox* axisBox = f.field<QComboBox>("Axis");
    axisBox->setFocus();
    QTest::keyClick(axisBox, Qt::Key_Down);
    EXPECT_EQ(axis, 1);
    QTest::mouseClick(f.field<QPushButton>("Build"), Qt::LeftButton);
    // no group notification: only the button's command ran
    ASSERT_EQ(f.fake.commands.size(), 1u);
    EXPECT_EQ(f.fake.commands[0].comID, 108);

    f.adapter->clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.dialog->rows.count, 0);
    EXPECT_FALSE(f.field<QLineEdit>("Count"));
    EXPECT_EQ(f.adapter->title(), String("Tool Properties"));
    EXPECT_EQ(f.dialog->boundComID, -1);

    f.adapter->close();
    EXPECT_FALSE(f.adapter->isOpen());
    f.adapter->open();
    EXPECT_TRUE(f.adapter->isOpen());
}

} // namespace
