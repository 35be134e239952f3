// The widget kit in windows docked in the main window: the rows layout
// aligns labels and fields and centres other rows, the holder gives its
// scroll area the window, the flow layout wraps; the number field reads
// typed text per unit, steps by dragging and the wheel, and reports the end
// of an edit.

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <algorithm>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "InterfaceQt/QTZ_ColorStyle.h"
#include "InterfaceQt/QTZ_DynamicDialog.h"
#include "InterfaceQt/QTZ_Widgets.h"
#include "InterfaceQt/QTZ_Window.h"
#include "core/LengthUnit.h"
#include "core/PrefItem.h"
#include "mesh/Vertex.h"
#include "scene/commands/ComID.h"
#include "scene/options/OptionVariables.h"
#include "scene/options/PrefGroup.h"
#include "scene/objects/SceneObjectManager.h"
#include "shapes/Shape.h"
#include "tests/support/qt/MainWindowFixture.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::MainWindowFixture;

// A widget that prefers w x h and takes any size it is given.
class Box : public QWidget
{
public:
    QSize preferred;
    Box(QWidget* parent, int w, int h) : QWidget(parent), preferred(w, h) {}
    QSize sizeHint() const override { return preferred; }
    // A zero minimum lets a layout squeeze the box below its preferred size. The clipped third
    // button at width 100 ends up 14 pixels wide.
    QSize minimumSizeHint() const override { return QSize(0, 0); }
};

// The parent deletes the returned widget, so callers keep plain pointers.
QWidget* box(QWidget* parent, int w, int h) { return new Box(parent, w, h); }

// A window docked in the main window, opened.
struct KitWindow {
    // Declared first, so destroyed last: the adapter goes before the main window that was passed
    // to QTZ_Window.
    MainWindowFixture main;
    QTZ_Window* window;
    std::unique_ptr<QTZ_Window::QTZ_ZarnWindow> adapter;

    KitWindow()
    {
        window = new QTZ_Window(main.window.get(), String("Kit"));
        adapter.reset(new QTZ_Window::QTZ_ZarnWindow(window));
    }
    // Separate from the constructor, so that a test can fill the window first. The events are
    // processed here because geometry is read straight afterwards.
    void open()
    {
        adapter->open();
        QCoreApplication::processEvents();
    }
};

// Two placements at width W: the placed top reads the height before.
void place(QLayout* layout, int width, int height = 300)
{
    layout->setGeometry(QRect(0, 0, width, height));
    layout->setGeometry(QRect(0, 0, width, height));
}

TEST(RowsLayout, PlacesLabelsFieldsAndCentredRows)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    KitWindow kit;
    QTZ_RowsLayout* rows = QTZ_Window::createRowsLayout(kit.window, false);
    QWidget* w = kit.window;
    // The widest label (50) and the widest field (60) stand in different rows, so the column
    // widths have to come from the largest of each column and not from one row.
    QWidget* label0 = box(w, 30, 19);
    QWidget* field0 = box(w, 60, 19);
    QWidget* label1 = box(w, 50, 19);
    QWidget* field1 = box(w, 40, 21);
    QWidget* check = box(w, 80, 19);
    QWidget* buttons[3] = {box(w, 40, 21), box(w, 40, 21), box(w, 40, 21)};
    rows->addToRow(label0, 0);
    rows->addToRow(field0, 0);
    rows->addToRow(label1, 1);
    rows->addToRow(field1, 1);
    // The next free row is 2, after rows 0 and 1 filled above; the buttons can then name row 3.
    rows->appendRow(check);
    for (QWidget* b : buttons)
        rows->addToRow(b, 3);
    kit.open();

    // two columns 50 + 60 wide plus the gap; rows of S + tallest
    EXPECT_EQ(rows->sizeHint(), QSize(50 + 60 + 4, 4 * 2 + 19 + 21 + 19 + 21));

    struct Row {
        const char* name;
        QWidget* widget;
        int width; // of the window
        QRect placed;
    };
    // width 200: slack 90, split 50 + 45 = 95; rows at y 2, 23, 46, 67
    // width 150: three buttons (120) start at 15 - 4 = 11
    // width 100: buttons start at 0; the third reaches past W - S
    const Row table[] = {
        {"label ends at the split", label0, 200, QRect(65, 2, 30, 19)},
        {"field starts 4 right of it", field0, 200, QRect(99, 2, 60, 19)},
        {"widest label at half the slack", label1, 200, QRect(45, 24, 50, 19)},
        {"taller field sets the row", field1, 200, QRect(99, 23, 40, 21)},
        {"check box centred", check, 200, QRect(60, 46, 80, 19)},
        {"three buttons start 2S left", buttons[0], 200, QRect(36, 67, 40, 21)},
        {"next button S further", buttons[1], 200, QRect(78, 67, 40, 21)},
        {"no slack: split at the label column", label1, 100, QRect(0, 24, 50, 19)},
        {"narrow: first button at 0", buttons[0], 100, QRect(0, 67, 40, 21)},
        {"narrow: third button clipped", buttons[2], 100, QRect(84, 67, 100 - 2 - 84, 21)},
        {"middle width", buttons[0], 150, QRect(11, 67, 40, 21)},
    };
    // Two rows traced: label0 is 30 wide and ends at the split 95, so it starts at 65. Label1 is
    // 19 high in a row of 21 that starts at 23, so centring puts it at y 24.
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        // The widths run 200, 100, 150 over the same layout, so a position kept from an earlier
        // width would show up as a wrong rectangle.
        place(rows, row.width);
        EXPECT_EQ(row.widget->geometry(), row.placed);
    }

    // removing a label leaves its row; the field alone is now centred
    const int heightBefore = rows->sizeHint().height();
    // Taking a widget out of a layout does not delete it; label0 stays a child of the window. The
    // columns stay two because row 1 still has a label and a field.
    rows->removeWidget(label0);
    EXPECT_EQ(rows->rows.count, 4);
    EXPECT_EQ(rows->rows[0].items.count, 1);
    EXPECT_EQ(rows->columns.count, 2);
    place(rows, 200);
    // Alone in its row the field leaves the split and is centred: (200 - 60) / 2 = 70.
    EXPECT_EQ(field0->geometry(), QRect(70, 2, 60, 19));
    rows->removeWidget(field0);
    EXPECT_EQ(rows->rows.count, 4);
    // The emptied row 0 keeps its 2 pixels of spacing and loses its 19 of content, so the rows
    // below move up by 19 and keep their numbers.
    EXPECT_EQ(rows->sizeHint().height(), heightBefore - 19);

    // out of range
    const int count = rows->count();
    // Qt walks a layout by index until it gets null, so an index outside the range must give null
    // and must leave the count as it was.
    for (int index : {-1, count, count + 5}) {
        EXPECT_EQ(rows->itemAt(index), nullptr);
        EXPECT_EQ(rows->takeAt(index), nullptr);
    }
    EXPECT_EQ(rows->count(), count);
    // The flat index runs through the rows in order and passes over the empty row 0, which makes
    // the first item label1.
    EXPECT_EQ(rows->itemAt(0)->widget(), label1);
}

TEST(RowsLayout, EmptyRowsHalfSplitAndTheHolder)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    KitWindow kit;
    QWidget page;
    // Declared after the page so that it is destroyed first and leaves its parent. In the other
    // order the page would delete an object that lives on the stack.
    QTZ_RowsLayout rows(&page, QTZ_RowsLayout::Rows);
    QWidget* lone = box(&page, 40, 19);
    // Naming row 5 in an empty layout creates rows 0 to 4 as well, without items.
    rows.addToRow(lone, 5);
    EXPECT_EQ(rows.rows.count, 6);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(rows.rows[r].items.count, 0);
    // five empty rows of 2 pixels, then S + 19; no columns: width is the gap term
    EXPECT_EQ(rows.sizeHint(), QSize(0, 5 * 2 + 2 + 19));
    place(&rows, 100);
    // Centred across, (100 - 40) / 2 = 30. Down, five empty rows take 10 pixels and this row's own
    // spacing 2 more, which gives 12.
    EXPECT_EQ(lone->geometry(), QRect(30, 12, 40, 19));

    // the holder: 100 x 100 whatever it holds, the scroll area gets the
    // window less the margins
    QTZ_RowsLayout* inner = QTZ_Window::createRowsLayout(kit.window, true);
    // With scrolling asked for, the window's own layout is the holder, while the returned one lies
    // on the page inside the scroll area. That is why the boxes below take the inner layout's
    // parent widget as theirs.
    auto* holder = dynamic_cast<QTZ_RowsLayout*>(kit.window->layout());
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->mode, int(QTZ_RowsLayout::Holder));
    for (int i = 0; i < 40; ++i)
        inner->addToRow(box(inner->parentWidget(), 150, 19), i);
    // Forty rows of 2 + 19 make the page 840 high and 150 wide. None of that may reach the holder,
    // or the docked window could not be made smaller than its contents.
    EXPECT_EQ(holder->minimumSize(), QSize(100, 100));
    holder->setContentsMargins(2, 2, 2, 2);
    kit.open();
    auto* area = kit.window->findChild<QScrollArea*>();
    ASSERT_TRUE(area);
    // Read after opening, since docking decides the size. The margins of 2 on both sides take 4
    // from the width and 4 from the height.
    const QSize size = kit.window->size();
    EXPECT_EQ(area->geometry(), QRect(2, 2, size.width() - 4, size.height() - 4));
}

TEST(FlexLayout, WrapsAndSetsTheParentsHeight)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    KitWindow kit;
    QTZ_FlexLayout* flow = new QTZ_FlexLayout(kit.window);
    std::vector<QWidget*> items;
    for (int i = 0; i < 5; ++i) {
        items.push_back(box(kit.window, 50, 20));
        flow->addWidget(items.back());
    }
    kit.open();
    // The hint is a fixed large size that does not depend on the items. The height really needed
    // is passed on through the parent's minimum height, not through height-for-width.
    EXPECT_EQ(flow->sizeHint(), QSize(10000, 10000));
    EXPECT_FALSE(flow->hasHeightForWidth());

    struct Row {
        int width;
        std::vector<QPoint> at;
        int height;
    };
    // Items are 50 x 20 with 2 between them both ways. At 170 three end at 154 and a fourth would
    // end at 206, so it wraps; at 120 a third would end at 154. Heights follow from the lines: two
    // give 20 + 2 + 20 = 42, five give 5 * 20 + 4 * 2 = 108.
    const Row table[] = {
        {170, {{0, 0}, {52, 0}, {104, 0}, {0, 22}, {52, 22}}, 42},
        {120, {{0, 0}, {52, 0}, {0, 22}, {52, 22}, {0, 44}}, 64},
        // narrower than one item: each line holds one, none wraps alone
        {30, {{0, 0}, {0, 22}, {0, 44}, {0, 66}, {0, 88}}, 108},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.width);
        // The height passed, 40, is less than the height expected in each row of the table, so the
        // minimum checked below must come from the wrapped lines and not from this rectangle.
        flow->setGeometry(QRect(0, 0, row.width, 40));
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i]->geometry(), QRect(row.at[i], QSize(50, 20))) << i;
        EXPECT_EQ(kit.window->minimumHeight(), row.height);
    }
    EXPECT_EQ(flow->takeAt(7), nullptr);
    EXPECT_EQ(flow->count(), 5);
}

// ---- number field --------------------------------------------------------------

// A docked window holding number fields bound to values of its own, with
// a unit the test sets.
struct FieldWindow : KitWindow {
    LengthUnit unit{1, 1.0};
    // Initialised before the constructor body redirects the global pointer. The destructor puts it
    // back, so the global does not keep pointing at the unit member after this object is gone.
    LengthUnit* savedUnit = interfaceLengthUnit;
    float floatValue = 0.0f;
    int32_t intValue = 0;
    QTZ_NumberField* field;
    QTZ_NumberField* other;

    FieldWindow()
    {
        // Done before make() calls updateText(), so that the fields never format their text with
        // the program's own unit.
        interfaceLengthUnit = &unit;
        QTZ_RowsLayout* rows = QTZ_Window::createRowsLayout(window, false);
        field = make(rows, "Value", &floatValue, QTZ_NumberField::FloatValue);
        other = make(rows, "Other", &intValue, QTZ_NumberField::IntValue);
        open();
    }
    ~FieldWindow() { interfaceLengthUnit = savedUnit; }

    QTZ_NumberField* make(QTZ_RowsLayout* rows, const char* name, void* variable, uint8_t type)
    {
        // Read once, before the label is added: adding it creates the row and raises the count,
        // and a second reading would put the field one row lower.
        const int row = rows->rows.count;
        rows->addToRow(new QLabel(QString::fromLatin1(name), window), row);
        QTZ_NumberField* made = new QTZ_NumberField(window);
        made->init();
        // The address and the type must be set before updateText(), which reads the value through
        // them. The field keeps the bare address, so the variable has to stay where it is.
        made->variable = variable;
        made->valueType = type;
        made->updateText();
        rows->addToRow(made, row);
        return made;
    }

    // The field set up as a plain float, int or length field.
    void setUp(uint8_t type, bool length, double step = 1.0)
    {
        // The cast gives both branches a common type, since int32_t* and float* do not convert to
        // one another.
        field->variable = type == QTZ_NumberField::IntValue ? static_cast<void*>(&intValue) : &floatValue;
        field->valueType = type;
        field->isLength = length;
        field->step = step;
        field->logarithmic = 0;
        // Bounds and the logarithmic flag are cleared so that nothing carries over from an earlier
        // use of the field. A test that wants them sets them after this call. The stored value and
        // the shown text are left alone.
        field->hasMinimum = field->hasMaximum = 0;
    }
    double stored() const { return field->value(); }
    // Writes the bound variable directly: no signal is sent and the text stays as it was.
    void store(double v)
    {
        if (field->valueType == QTZ_NumberField::IntValue)
            intValue = int32_t(v);
        else
            floatValue = float(v);
    }
};

TEST(NumberField, TypedTextPerUnit)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    FieldWindow f;
    const uint8_t F = QTZ_NumberField::FloatValue;
    const uint8_t I = QTZ_NumberField::IntValue;
    constexpr double fails = 77.0; // the value kept when the text cannot be read

    struct Row {
        const char* text;
        uint8_t type;
        bool length;
        int kind; // of the unit
        double scale;
        double expected;
    };
    // In feet and inches the sign belongs to the whole length: -1' 6 is -(12 + 6) = -18 inches,
    // and -18 * 0.0254 = -0.4572. It counts even on a zero, so -0' 6 is -0.1524. Feet that are not
    // a number count as 0 when inches follow, which leaves 6 inches, 0.1524, for abc'6.
    const Row table[] = {
        // plain: not a number (non-finite too) reads 0
        {"1e3", F, false, 1, 1.0, 1000.0},
        {"-", F, false, 1, 1.0, 0.0},
        {"1,5", F, false, 1, 1.0, 0.0},
        {"inf", F, false, 1, 1.0, 0.0},
        {"nan", F, false, 1, 1.0, 0.0},
        {"0.0000005", F, false, 1, 1.0, 0.0},
        {"2.9", I, false, 1, 1.0, 2.0},
        {"-2.9", I, false, 1, 1.0, -2.0},
        {"1e20", I, false, 1, 1.0, double(INT32_MAX)},
        {"-1e20", I, false, 1, 1.0, double(INT32_MIN)},
        {"1e300", F, false, 1, 1.0, double(FLT_MAX)},
        // no unit: one number times the scale
        {"3", F, true, 0, 2.0, 6.0},
        {"3x", F, true, 0, 2.0, fails},
        // metres
        {"2.5m", F, true, 1, 1.0, 2.5},
        {"2.5", F, true, 1, 1.0, 2.5},
        {"2.5mm", F, true, 1, 1.0, 2.5},
        {"2.5 m", F, true, 1, 1.0, fails},
        {"2.5cm", F, true, 1, 1.0, fails},
        {"nan", F, true, 1, 1.0, fails},
        {"1e20m", I, true, 1, 1.0, double(INT32_MAX)},
        // feet and inches
        {"5' 6", F, true, 2, 1.0, 1.6764},
        {"5' 6\"", F, true, 2, 1.0, 1.6764},
        {"5'", F, true, 2, 1.0, 1.524},
        {"5", F, true, 2, 1.0, 1.524},
        {"6\"", F, true, 2, 1.0, 0.1524},
        {"-1' 6", F, true, 2, 1.0, -0.4572},
        {"-0' 6", F, true, 2, 1.0, -0.1524},
        {"abc'6", F, true, 2, 1.0, 0.1524},
        {"abc", F, true, 2, 1.0, fails},
        {"nan'", F, true, 2, 1.0, fails},
        // an unknown unit reads nothing
        {"1", F, true, 7, 1.0, fails},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.text);
        f.unit.kind = row.kind;
        f.unit.scale = row.scale;
        f.setUp(row.type, row.length);
        f.field->clear();
        const QString text = QString::fromLatin1(row.text);
        // Values are stored key by key, so the start of a text may already be readable: 2.5 is,
        // before the c of 2.5cm. For a text of one character this types nothing.
        QTest::keyClicks(f.field, text.left(text.size() - 1));
        // the last key decides
        f.store(fails);
        // Created after the earlier keys, so it counts the last one alone.
        QSignalSpy changed(f.field, SIGNAL(valueWasChanged()));
        QTest::keyClicks(f.field, text.right(1));
        // The relative part allows for float rounding of large values, and the fixed part keeps
        // the tolerance above zero where 0 is expected.
        EXPECT_NEAR(f.stored(), row.expected, std::fabs(row.expected) * 1e-6 + 1e-6);
        // Text that reads as 0 or is cut to a limit still reports a change; text that cannot be
        // read reports none and keeps 77.
        EXPECT_EQ(changed.count(), row.expected == fails ? 0 : 1);
        // The field must not rewrite what is being typed, even where the stored value differs from
        // it, as with 2.9 stored as 2.
        EXPECT_EQ(f.field->text(), text);
    }

    // shown: below 1e-6 as 0, lengths in the unit
    f.unit.kind = 2;
    // The scale is still 1.0 from the table's last row, so changing the kind is enough.
    f.setUp(F, true);
    f.floatValue = 1.5f;
    f.field->updateText();
    // 1.5 / 0.0254 = 59.055 inches, which is 4 feet (48 inches) and 11.055 inches.
    EXPECT_EQ(f.field->text(), QString("4' 11.055\""));
    f.setUp(F, false);
    f.floatValue = 5e-7f;
    f.field->updateText();
    EXPECT_EQ(f.field->text(), QString("0"));
    // without a unit a length is a plain number
    interfaceLengthUnit = nullptr;
    f.setUp(F, true);
    f.field->clear();
    QTest::keyClicks(f.field, "2.5");
    EXPECT_FLOAT_EQ(f.floatValue, 2.5f);
}

// Mouse events with the button held, in the field's pixels.
void mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button)
{
    // Qt reports a release with the button no longer held, and a move with no changed button but
    // the held one in the state. A drag is recognised by that state.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    // sendEvent delivers at once, so the caller can check the value on its next line, and it
    // leaves the event on the stack to its owner.
    QApplication::sendEvent(widget, &event);
}

TEST(NumberField, DraggingSteps)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    FieldWindow f;
    const uint8_t F = QTZ_NumberField::FloatValue;
    const uint8_t I = QTZ_NumberField::IntValue;

    struct Row {
        const char* name;
        uint8_t type;
        double start;
        double step;
        bool logarithmic;
        Qt::MouseButton button;
        std::vector<QPoint> moves; // from the press point
        double expected;
    };
    // The logarithmic values form a ladder 0.01 * 1.1^n. The start value 1.0 lies at n = 48.3, so
    // it counts as rung 48, and one step leads to rung 49 (about 1.067) or 47 (about 0.882), not
    // to 1.1.
    const double up = 0.01 * std::pow(1.1, 49);
    const double down = 0.01 * std::pow(1.1, 47);
    // The rows fit (distance - 5) / 2 with the fraction dropped: 6 pixels give 0, 7 give 1, 9 give
    // 2. The right button doubles the change and the middle one halves it, so 10 + 0.5 is stored
    // as 10. Distance and value count from the press: after 10 across, 20 up gives 7 steps from
    // 0.0, not 7 on top of the first 2.
    const Row table[] = {
        {"6 pixels: no step", F, 1.0, 0.5, false, Qt::LeftButton, {{6, 0}}, 1.0},
        {"7 pixels: one step", F, 1.0, 0.5, false, Qt::LeftButton, {{7, 0}}, 1.5},
        {"9 pixels: two steps", F, 1.0, 0.5, false, Qt::LeftButton, {{9, 0}}, 2.0},
        {"left: down", F, 1.0, 0.5, false, Qt::LeftButton, {{-7, 0}}, 0.5},
        {"up is positive", F, 1.0, 0.5, false, Qt::LeftButton, {{0, -9}}, 2.0},
        {"right button twice", I, 10, 1.0, false, Qt::RightButton, {{7, 0}}, 12},
        {"right button, two steps", I, 10, 1.0, false, Qt::RightButton, {{9, 0}}, 14},
        {"middle button half, truncated", I, 10, 1.0, false, Qt::MiddleButton, {{7, 0}}, 10},
        {"middle button, two steps", I, 10, 1.0, false, Qt::MiddleButton, {{9, 0}}, 11},
        {"axis turns vertical", F, 0.0, 1.0, false, Qt::LeftButton, {{10, 0}, {10, -20}}, 7.0},
        {"a smaller vertical keeps the axis", F, 0.0, 1.0, false, Qt::LeftButton, {{10, 0}, {10, -8}}, 2.0},
        {"ladder up from 1", F, 1.0, 1.1, true, Qt::LeftButton, {{7, 0}}, up},
        {"ladder down from 1", F, 1.0, 1.1, true, Qt::LeftButton, {{-7, 0}}, down},
        {"ladder up from 0", F, 0.0, 1.1, true, Qt::LeftButton, {{7, 0}}, 0.011},
        {"ladder down from 0", F, 0.0, 1.1, true, Qt::LeftButton, {{-7, 0}}, -0.011},
        {"below the smallest magnitude", F, 0.005, 1.1, true, Qt::LeftButton, {{3, 0}}, 0.0},
        {"far up the ladder saturates an int", I, 1, 1.1, true, Qt::RightButton, {{3000, 0}}, double(INT32_MAX)},
    };
    const QPoint press(20, 9);
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        // setUp() clears the logarithmic flag, so the row's own flag has to follow it.
        f.setUp(row.type, false, row.step);
        f.field->logarithmic = row.logarithmic;
        f.field->minMagnitude = 0.01;
        // Stored before the press, because the drag counts its steps from the value at that
        // moment.
        f.store(row.start);
        QSignalSpy changed(f.field, SIGNAL(valueWasChanged()));
        mouse(f.field, QEvent::MouseButtonPress, press, row.button);
        for (const QPoint& move : row.moves)
            mouse(f.field, QEvent::MouseMove, press + move, row.button);
        mouse(f.field, QEvent::MouseButtonRelease, press + row.moves.back(), row.button);
        EXPECT_NEAR(f.stored(), row.expected, std::fabs(row.expected) * 1e-5);
        // A move reports even when it makes no step, as with 6 pixels, while press and release add
        // nothing to the count.
        EXPECT_EQ(changed.count(), int(row.moves.size()));
    }

    // bounds: a minimum above the maximum gives the maximum
    f.setUp(F, false, 1.0);
    f.field->minimum = 5.0;
    f.field->maximum = 3.0;
    f.field->hasMinimum = f.field->hasMaximum = 1;
    // Even a move of 0 pixels applies the bounds. The results fit a minimum applied first and a
    // maximum last: 4.0 is raised to 5.0 and then cut to 3.0.
    for (int dx : {0, 9, -9}) {
        f.floatValue = 4.0f;
        mouse(f.field, QEvent::MouseButtonPress, press, Qt::LeftButton);
        mouse(f.field, QEvent::MouseMove, press + QPoint(dx, 0), Qt::LeftButton);
        mouse(f.field, QEvent::MouseButtonRelease, press + QPoint(dx, 0), Qt::LeftButton);
        EXPECT_EQ(f.floatValue, 3.0f) << dx;
    }

    // a press and release without a move sends nothing
    f.setUp(F, false, 1.0);
    f.floatValue = 4.0f;
    QSignalSpy changed(f.field, SIGNAL(valueWasChanged()));
    mouse(f.field, QEvent::MouseButtonPress, press, Qt::LeftButton);
    mouse(f.field, QEvent::MouseButtonRelease, press, Qt::LeftButton);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(f.floatValue, 4.0f);
    // A plain click selects the whole text, so the next typing replaces it.
    EXPECT_EQ(f.field->selectedText(), f.field->text());
}

void wheel(QWidget* widget, int delta)
{
    const QPoint at = widget->rect().center();
    // The distance goes in as the angle delta, with the pixel delta left null, as from a mouse
    // wheel; 120 is the usual notch.
    QWheelEvent event(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

TEST(NumberField, WheelStepsAndKeepsThePageStill)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    KitWindow kit;
    LengthUnit* savedUnit = interfaceLengthUnit;
    interfaceLengthUnit = nullptr;
    QTZ_RowsLayout* rows = QTZ_Window::createRowsLayout(kit.window, true);
    // Sized once and never grown, because the fields hold addresses of its elements.
    std::vector<int32_t> values(60, 0);
    std::vector<QTZ_NumberField*> fields;
    for (int i = 0; i < 60; ++i) {
        QTZ_NumberField* field = new QTZ_NumberField(rows->parentWidget());
        field->init();
        field->variable = &values[size_t(i)];
        field->valueType = QTZ_NumberField::IntValue;
        field->updateText();
        rows->addToRow(new QLabel(QStringLiteral("Row"), rows->parentWidget()), i);
        rows->addToRow(field, i);
        fields.push_back(field);
    }
    kit.open();
    auto* area = kit.window->findChild<QScrollArea*>();
    ASSERT_TRUE(area);
    // Without something to scroll, the check that the page stays still would prove nothing.
    ASSERT_GT(area->verticalScrollBar()->maximum(), 0);

    QTZ_NumberField* field = fields[1];
    QSignalSpy changed(field, SIGNAL(valueWasChanged()));
    const int scrolled = area->verticalScrollBar()->value();
    struct Row {
        int delta;
        int32_t expected;
    };
    // The value carries on from row to row: 0, 1, 2, 1, 0. The sign of the delta decides and not
    // its size: -1 steps as far as -120, and 0 counts as up.
    for (const Row& row : {Row{0, 1}, Row{120, 2}, Row{-120, 1}, Row{-1, 0}}) {
        wheel(field, row.delta);
        EXPECT_EQ(values[1], row.expected) << row.delta;
    }
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(field->text(), QString("0"));
    // Qt passes a wheel event that a widget ignores on to its parents, so the field must accept it
    // or the scroll area would move the page under the pointer.
    EXPECT_EQ(area->verticalScrollBar()->value(), scrolled);
    // The wheel also gives the field the focus.
    EXPECT_EQ(kit.window->focusWidget(), field);
    interfaceLengthUnit = savedUnit;
}

TEST(NumberField, ReturnAndTabEndTheEdit)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    FieldWindow f;
    f.setUp(QTZ_NumberField::IntValue, false);
    // the owner shows the stored value when the edit ends
    QObject::connect(f.field, &QTZ_NumberField::focusLeft, f.field, &QTZ_NumberField::updateText);
    // Keyboard focus needs an active window, and focusLeft depends on focus moving as it would for
    // a user.
    ASSERT_TRUE(zarn::test::activateAndWait(f.main.window.get()));

    for (Qt::Key end : {Qt::Key_Return, Qt::Key_Tab}) {
        SCOPED_TRACE(end == Qt::Key_Tab ? "Tab" : "Return");
        f.field->setFocus();
        QCoreApplication::processEvents();
        // Selected so that the typed text replaces the 2 left by the first round instead of being
        // added to it.
        f.field->selectAll();
        QSignalSpy left(f.field, SIGNAL(focusLeft()));
        QTest::keyClicks(f.field, "2.9");
        EXPECT_EQ(f.field->text(), QString("2.9"));
        EXPECT_EQ(left.count(), 0);
        QTest::keyClick(f.field, end);
        QCoreApplication::processEvents();
        // Exactly one signal for each key, though ending with Return may involve the focus as
        // well.
        EXPECT_EQ(left.count(), 1);
        EXPECT_EQ(f.intValue, 2);
        // The stored 2 replaces the typed 2.9 through the connection to updateText() made above.
        EXPECT_EQ(f.field->text(), QString("2"));
    }
}

// ---- in the program ---------------------------------------------------------

TEST(NumberField, CubeHeightDraggedAndShownInFeet)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    // Declared before the program, so it is in place when the program starts and outlasts it.
    zarn::test::DataFolderSandbox sandbox;
    zarn::test::ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    ZarnApplicationWindow* app = program.scene()->window;
    SceneApplicationManager* application = program.application();
    // Set before the dialog is opened, so that the drag starts from a known 1.0.
    application->prefGroup(ComID::CubeOptions)->findItem("Height")->setFloatValue(1.0f);
    app->executeCommand(ComID::CubeOptions, "", 0, 0, 0);
    app->executeCommand(ComID::Cube, "", 0, 0, 0);
    auto* adapter = dynamic_cast<QTZ_DynamicDialogZarnDialog*>(application->editorWindows->createProperties);
    ASSERT_TRUE(adapter && adapter->isOpen());
    QCoreApplication::processEvents();
    auto* height = adapter->dialog->findChild<QTZ_NumberField*>(QStringLiteral("Height"));
    ASSERT_TRUE(height);
    ASSERT_TRUE(height->isVisible());

    const QPoint press(10, 9);
    mouse(height, QEvent::MouseButtonPress, press, Qt::LeftButton);
    mouse(height, QEvent::MouseMove, press + QPoint(7, 0), Qt::LeftButton);
    mouse(height, QEvent::MouseButtonRelease, press + QPoint(7, 0), Qt::LeftButton);
    // Seven pixels are one step, here from 1.0 to 1.5. The option itself must change, not just the
    // text in the field.
    EXPECT_FLOAT_EQ(application->prefGroup(ComID::CubeOptions)->findItem("Height")->floatValue(), 1.5f);
    // The expected text comes from the current unit, so this check does not depend on which unit
    // the settings start with.
    EXPECT_EQ(height->text(), QString::fromUtf8(interfaceLengthUnit->format(1.5).text()));

    // the cube its notification rebuilt
    const Array<Shape*>& shapes = program.scene()->objectManager->modelShapes;
    ASSERT_GT(shapes.count, 0);
    const Shape* cube = shapes[shapes.count - 1];
    float low = 1e9f, high = -1e9f;
    for (int32_t i = 0; i < cube->vertices.count; ++i) {
        low = std::min(low, cube->vertices[i]->y);
        high = std::max(high, cube->vertices[i]->y);
    }
    // The cube's height is its extent along y, taken from the vertices, so it shows that the new
    // value reached the mesh.
    EXPECT_NEAR(high - low, 1.5f, 1e-5f);

    // "English" units: the owner's refresh shows feet and inches
    PrefItem* units = application->prefGroup(ComID::GeneralSettings)->findItem("Units");
    ASSERT_TRUE(units);
    const int32_t savedUnits = units->intValue();
    units->setIntValue(2);
    application->readUnits();
    // The value is still 1.5; readUnits() alone has to refresh a field that nobody edited.
    EXPECT_EQ(height->text(), QString("4' 11.055\""));
    units->setIntValue(savedUnits);
    application->readUnits();
}

TEST(RowsLayout, LabelsEndInOneColumnWithTheColourStyle)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    zarn::test::DataFolderSandbox sandbox;
    zarn::test::ProgramWindow program;
    ASSERT_TRUE(program.exposed);
    const ColorSettings initial;
    const float* from[8] = {initial.window,          initial.windowLight,     initial.windowDark,
                            initial.windowText,      initial.windowHighlight, initial.windowTitleBar,
                            initial.windowTitleText, initial.viewportSelected};
    // The default colours are copied into one block because applyColorSettings() takes them as
    // consecutive triples, in the order of the pointers above.
    float colours[8][3];
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 3; ++c)
            colours[i][c] = from[i][c];
    program.window->applyColorSettings(colours);

    QTZ_Window* window = new QTZ_Window(program.window.get(), String("Look"));
    QTZ_Window::QTZ_ZarnWindow adapter(window);
    QTZ_RowsLayout* rows = QTZ_Window::createRowsLayout(window, false);
    const char* names[] = {"X", "Height", "Sections", "Long Label Text"};
    std::vector<float> values(4, 1.0f);
    std::vector<QLabel*> labels;
    std::vector<QTZ_NumberField*> fields;
    for (int i = 0; i < 4; ++i) {
        labels.push_back(new QLabel(QString::fromLatin1(names[i]), window));
        QTZ_NumberField* field = new QTZ_NumberField(window);
        field->init();
        field->variable = &values[size_t(i)];
        field->valueType = QTZ_NumberField::FloatValue;
        field->updateText();
        fields.push_back(field);
        rows->addToRow(labels.back(), i);
        rows->addToRow(field, i);
    }
    adapter.open();
    QCoreApplication::processEvents();
    // Label positions are used directly as pixel positions in this image, which holds while one
    // logical pixel is one image pixel.
    const QImage image = window->grab().toImage();
    const QColor background = image.pixelColor(image.width() - 1, 0);

    // the rightmost pixel of each label's text, the leftmost of each field
    int split = fields[0]->x() - 4;
    std::vector<int> textEnds;
    for (int i = 0; i < 4; ++i) {
        const QRect band = labels[size_t(i)]->geometry();
        // Stays -1 if a label shows no text, which then fails the lower limit below.
        int end = -1;
        // Looks at single pixels: a count of 0 near the background colour, within 24, means that
        // the pixel belongs to the text.
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = 0; x < split; ++x)
                if (zarn::test::countPixelsNear(image, QRect(x, y, 1, 1), background, 24) == 0)
                    end = std::max(end, x);
        textEnds.push_back(end);
        EXPECT_EQ(fields[size_t(i)]->x(), split + 4);
        EXPECT_LT(end, split + 1) << names[i];
        EXPECT_GT(end, split - 8) << names[i];
    }
    // Labels as different as X and Long Label Text must end together. The 4 pixels allow for the
    // blank edge that differs from letter to letter.
    EXPECT_LE(*std::max_element(textEnds.begin(), textEnds.end()) - *std::min_element(textEnds.begin(), textEnds.end()),
              4);
}

} // namespace
