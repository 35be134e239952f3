// The small widgets of the editor windows in a window docked in the main
// window: buttons that tell the mouse buttons apart, picture buttons of
// brushes and materials, section headers, menu entries bound to live
// values, and the falloff curve editor driven by the mouse.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include "InterfaceQt/QTZ_ColorStyle.h"
#include "InterfaceQt/QTZ_Widgets.h"
#include "InterfaceQt/QTZ_Window.h"
#include "core/Bitmap.h"
#include "mesh/Material.h"
#include "scene/options/OptionVariables.h"
#include "scene/tools/BrushSettings.h"
#include "shapes/FalloffCurve.h"
#include "tests/support/qt/MainWindowFixture.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::countPixelsNear;
using zarn::test::MainWindowFixture;

// A docked window of the main window holding the widgets under test in a
// column; a press that reaches the column is counted.
struct WidgetWindow {
    // Qt hands a mouse press that a child ignores on to its parent, so the count tells whether a
    // widget under test kept a press or let it through.
    class Column : public QWidget
    {
    public:
        int presses = 0;
        using QWidget::QWidget;

    protected:
        void mousePressEvent(QMouseEvent* event) override
        {
            ++presses;
            // Accepting ends the press here; otherwise it would travel on to the docked window.
            event->accept();
        }
    };

    // Declared first, so the main window exists before the docked window is made from it and
    // outlasts the adapter.
    MainWindowFixture main;
    QTZ_Window* window;
    std::unique_ptr<QTZ_Window::QTZ_ZarnWindow> adapter;
    Column* column;

    WidgetWindow()
    {
        window = new QTZ_Window(main.window.get(), String("Widgets"));
        adapter.reset(new QTZ_Window::QTZ_ZarnWindow(window));
        QVBoxLayout* outer = new QVBoxLayout(window);
        column = new Column(window);
        // The layout needs no variable: its constructor installs it on the column, where add finds
        // it again through column->layout().
        new QVBoxLayout(column);
        outer->addWidget(column);
    }
    template <class W>
    W* add(W* widget)
    {
        // Adding to the layout also makes the column the widget's parent, so a widget created
        // without one is owned from here on. The pointer comes back with its own type for use in
        // the same statement.
        column->layout()->addWidget(widget);
        return widget;
    }
    void open()
    {
        adapter->open();
        // Lets the pending show and layout events run, so sizes and positions are settled before a
        // test reads them or clicks.
        QCoreApplication::processEvents();
    }
};

// The colour settings applied as they start; the shared colours and the
// application's palette come back afterwards.
struct StyleApplied {
    // These two initialisers run before the constructor's body, so they hold the colours as they
    // were before applyColorSettings changes them.
    InterfaceColours before = interfaceColours;
    QPalette palette = QApplication::palette();

    explicit StyleApplied(QTZ_ApplicationWindow* window)
    {
        const ColorSettings initial;
        // The place in this list is the colour's index in applyColorSettings, so the order must
        // stay as it is.
        const float* from[8] = {initial.window,          initial.windowLight,     initial.windowDark,
                                initial.windowText,      initial.windowHighlight, initial.windowTitleBar,
                                initial.windowTitleText, initial.viewportSelected};
        float colours[8][3];
        for (int i = 0; i < 8; ++i)
            for (int c = 0; c < 3; ++c)
                colours[i][c] = from[i][c];
        window->applyColorSettings(colours);
    }
    // The colours and the palette are shared by the whole process, so without this later tests
    // would draw with the ones set here. The tests declare this object after the window, which
    // means it is undone while the window still stands.
    ~StyleApplied()
    {
        interfaceColours = before;
        QApplication::setPalette(palette);
    }
};

QColor colourOf(const ByteColour& c) { return QColor(c.r, c.g, c.b); }

// Each channel is compared by itself and the limit is included: with a tolerance of 8, a red of
// 208 is near 200 and 209 is not. Alpha plays no part.
bool near(QRgb pixel, const QColor& colour, int tolerance = 8)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// A mouse move with buttons held, as a drag sends it.
void dragTo(QWidget* widget, QPoint at, Qt::MouseButtons held = Qt::LeftButton)
{
    // No button changes state during a move, so the button is NoButton and the held ones go in the
    // next argument, where a widget looks to tell a drag from a hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(at), Qt::NoButton, held, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the caller can check the effect at once.
    QApplication::sendEvent(widget, &move);
}

// The click signals of a button, in the order sent.
template <class Button>
void recordClicks(Button* button, std::vector<std::string>* log)
{
    // The button is logged as its Qt number: 1 left, 2 right, 4 middle. As this signal shares one
    // log with the three below, the log also shows which of them was sent first.
    QObject::connect(button, &Button::mouseClicked,
                     [log](Qt::MouseButton b, bool) { log->push_back("mouse " + std::to_string(int(b))); });
    QObject::connect(button, &Button::leftClicked, [log](bool) { log->push_back("left"); });
    QObject::connect(button, &Button::rightClicked, [log](bool) { log->push_back("right"); });
    QObject::connect(button, &Button::middleClicked, [log](bool) { log->push_back("middle"); });
}

// The action takes a plain QWidget, so one row can drive both the push button and the tool button.
struct ClickCase {
    const char* name;
    std::function<void(QWidget*)> act;
    std::vector<std::string> expected;
};

const QPoint inside(5, 5);
// Negative coordinates lie beyond the upper left corner, so this point is outside a button of
// whatever size.
const QPoint outside(-30, -30);

// The table fixes where the buttons differ: a right click counts even when released outside, a
// left click doesn't, and a left click made while the right button is down replaces the right one.
// In each row that sends something, the general signal comes before the specific one.
std::vector<ClickCase> clickCases()
{
    return {
        {"left click",
         [](QWidget* b) { QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, inside); },
         {"mouse 1", "left"}},
        {"right press, moved off, right release",
         [](QWidget* b) {
             QTest::mousePress(b, Qt::RightButton, Qt::NoModifier, inside);
             QTest::mouseRelease(b, Qt::RightButton, Qt::NoModifier, outside);
         },
         {"mouse 2", "right"}},
        {"left press, moved off, left release",
         [](QWidget* b) {
             QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, inside);
             QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, outside);
         },
         {}},
        {"right press, left click, right release",
         [](QWidget* b) {
             QTest::mousePress(b, Qt::RightButton, Qt::NoModifier, inside);
             QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, inside);
             // This release sends nothing more: the left click in between has used up the right
             // press.
             QTest::mouseRelease(b, Qt::RightButton, Qt::NoModifier, inside);
         },
         {"mouse 1", "left"}},
        {"middle click",
         [](QWidget* b) { QTest::mouseClick(b, Qt::MiddleButton, Qt::NoModifier, inside); },
         {"mouse 4", "middle"}},
        {"Space before any press",
         [](QWidget* b) {
             // Key events go to the widget with the focus. A key names no mouse button, and the
             // click is expected to be reported as a left one.
             b->setFocus();
             QTest::keyClick(b, Qt::Key_Space);
         },
         {"mouse 1", "left"}},
    };
}

// Each row gets a new pair of buttons, so no press remembered from an earlier row can change the
// outcome; the Space row depends on that.
TEST(ClickReportingButtons, EachMouseButtonByItsOwnSignal)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    WidgetWindow kit;
    kit.open();
    for (const ClickCase& row : clickCases()) {
        SCOPED_TRACE(row.name);
        QTZ_PushButton* push = kit.add(new QTZ_PushButton(kit.column));
        push->setText(QStringLiteral("Push"));
        QTZ_ToolButton* tool = kit.add(new QTZ_ToolButton(kit.column));
        // The signal handlers keep pointers to these logs, which stay alive until both buttons are
        // deleted at the end of the pass.
        std::vector<std::string> pushClicks, toolClicks;
        recordClicks(push, &pushClicks);
        recordClicks(tool, &toolClicks);
        push->show();
        tool->show();
        QCoreApplication::processEvents();
        row.act(push);
        row.act(tool);
        EXPECT_EQ(pushClicks, row.expected);
        EXPECT_EQ(toolClicks, row.expected);
        delete push;
        delete tool;
    }

    // a right press on a push button goes on to its parent, not on a tool button
    QTZ_PushButton* push = kit.add(new QTZ_PushButton(kit.column));
    QTZ_ToolButton* tool = kit.add(new QTZ_ToolButton(kit.column));
    QCoreApplication::processEvents();
    // The right presses of the table rows may have reached the column as well, so counting starts
    // again from zero.
    kit.column->presses = 0;
    QTest::mousePress(push, Qt::RightButton, Qt::NoModifier, inside);
    QTest::mouseRelease(push, Qt::RightButton, Qt::NoModifier, inside);
    EXPECT_EQ(kit.column->presses, 1);
    QTest::mousePress(tool, Qt::RightButton, Qt::NoModifier, inside);
    QTest::mouseRelease(tool, Qt::RightButton, Qt::NoModifier, inside);
    // Still 1, the press from the push button: the tool button kept its own.
    EXPECT_EQ(kit.column->presses, 1);
}

// An icon may return a smaller pixmap than the one asked for, so the test checks the size before
// it reads pixels. RGB32 drops the alpha, which leaves plain colours to compare.
QImage rgbIconOf(const QTZ_ImageToolButton* button)
{
    return button->button->icon().pixmap(44, 44).toImage().convertToFormat(QImage::Format_RGB32);
}

// Makes a button for either a brush or a material, the other pointer being null. Both are set
// before buildContents, so the contents are built for the right one.
QTZ_ImageToolButton* imageButton(WidgetWindow& kit, BrushSettings* brush, Material* material)
{
    QTZ_ImageToolButton* button = new QTZ_ImageToolButton();
    button->brush = brush;
    button->material = material;
    button->setParent(kit.column);
    button->buildContents();
    kit.add(button);
    button->show();
    return button;
}

// Follows one brush button through its default, hot key and selected looks, then a material button
// through its thumbnail, a bitmap and the three mouse buttons. The colours are applied before the
// buttons are made, since the expected values are read from them.
TEST(ImageToolButton, BrushCurveKeyBitmapSelectionAndClicks)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    WidgetWindow kit;
    StyleApplied style(kit.main.window.get());
    kit.open();
    const QColor midlight = colourOf(interfaceColours.buttonFill);
    const QColor text = colourOf(interfaceColours.text);

    // the default curve in the text colour on the midlight, rising to the right
    BrushSettings brush;
    QTZ_ImageToolButton* curveButton = imageButton(kit, &brush, nullptr);
    QImage icon = rgbIconOf(curveButton);
    ASSERT_EQ(icon.size(), QSize(44, 44));
    // This point and the next lie well off the curve, above it on the left and below it further
    // right, so they must show the bare background.
    EXPECT_TRUE(near(icon.pixel(2, 2), midlight));
    EXPECT_TRUE(near(icon.pixel(20, 40), midlight));
    // Starts one row below the last, so the first column passes whatever its row. Rows count
    // downward, so a rising curve means that the row may stay or shrink from column to column.
    int previousRow = 44;
    for (int x = 4; x <= 40; x += 4) {
        int darkest = 0;
        for (int y = 1; y < 44; ++y)
            if (qGray(icon.pixel(x, y)) < qGray(icon.pixel(x, darkest)))
                darkest = y;
        SCOPED_TRACE(x);
        // Without this check an empty column would pass too, as its darkest pixel would simply be
        // found at row 0.
        EXPECT_LT(qGray(icon.pixel(x, darkest)), qGray(midlight.rgb()) - 25);
        EXPECT_LE(darkest, previousRow);
        previousRow = darkest;
    }
    EXPECT_GT(previousRow, -1);
    EXPECT_EQ(curveButton->caption->text(), QStringLiteral("New Brush"));
    EXPECT_EQ(curveButton->toolTip(), QStringLiteral("New Brush"));

    // the hot key in the lower right corner, none without a key
    const QRect corner(33, 32, 11, 11);
    // The curve ends in the upper right, so this corner is empty without a key, and what is
    // counted after the change below must be the key's letter.
    EXPECT_EQ(countPixelsNear(icon, corner, text, 60), 0);
    // The button reads the brush through its pointer; updateImage then brings the picture, the
    // caption and the tool tip up to date together.
    brush.shortcutKey = Qt::Key_B;
    brush.name = String("Crease");
    curveButton->updateImage();
    icon = rgbIconOf(curveButton);
    EXPECT_GT(countPixelsNear(icon, corner, text, 60), 4);
    EXPECT_EQ(curveButton->caption->text(), QStringLiteral("Crease"));
    EXPECT_EQ(curveButton->toolTip(), QStringLiteral("Crease"));

    // selected: a 3-pixel highlight border on all four edges
    curveButton->selected = true;
    curveButton->updateImage();
    icon = rgbIconOf(curveButton);
    const QColor highlight = curveButton->palette().color(QPalette::Highlight);
    // Samples the two outermost pixels at the middle of each edge; in a 44-pixel picture the far
    // sides are 42 and 43.
    for (QPoint p : {QPoint(0, 22), QPoint(1, 22), QPoint(22, 0), QPoint(22, 1), QPoint(43, 22), QPoint(42, 22),
                     QPoint(22, 43), QPoint(22, 42)})
        EXPECT_TRUE(near(icon.pixel(p), highlight, 12)) << p.x() << "," << p.y();

    // a 2 x 2 bitmap upright, alpha ignored; a material's thumbnail
    Bitmap bitmap(2, 2, Bitmap::RGBA);
    const unsigned char pixels[16] = {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 255, 255, 0, 0};
    std::copy(pixels, pixels + 16, bitmap.pixels);
    Material material(0.0f, 1.0f, 1.0f);
    material.name = String("Teal");
    QTZ_ImageToolButton* materialButton = imageButton(kit, nullptr, &material);
    // The material's colour components run from 0 to 1, so 0, 1, 1 shows as 0, 255, 255.
    EXPECT_TRUE(near(rgbIconOf(materialButton).pixel(22, 22), QColor(0, 255, 255)));
    EXPECT_EQ(materialButton->caption->text(), QStringLiteral("Teal"));
    materialButton->setIconBitmap(bitmap);
    icon = rgbIconOf(materialButton);
    // Each bitmap pixel fills a 22 x 22 block of the 44-pixel icon, and the samples sit near the
    // middle of the blocks. A picture upside down or mirrored would swap their colours.
    EXPECT_TRUE(near(icon.pixel(10, 10), QColor(255, 0, 0)));
    EXPECT_TRUE(near(icon.pixel(33, 10), QColor(0, 255, 0)));
    EXPECT_TRUE(near(icon.pixel(10, 33), QColor(0, 0, 255)));
    EXPECT_TRUE(near(icon.pixel(33, 33), QColor(255, 255, 0)));
    EXPECT_TRUE(near(icon.pixel(40, 40), QColor(255, 255, 0))); // no key drawn for a material

    // clicks: the button's own signal, then buttonWasPressed, each with the button
    std::vector<std::string> sent;
    // Comparing the pointer checks the signal's argument as well: a wrong button would put "other"
    // into the list and fail the comparison at the end.
    QObject::connect(materialButton, &QTZ_ImageToolButton::buttonLeftClicked,
                     [&](QTZ_ImageToolButton* b) { sent.push_back(b == materialButton ? "left" : "other"); });
    QObject::connect(materialButton, &QTZ_ImageToolButton::buttonRightClicked,
                     [&](QTZ_ImageToolButton* b) { sent.push_back(b == materialButton ? "right" : "other"); });
    QObject::connect(materialButton, &QTZ_ImageToolButton::buttonMiddleClicked,
                     [&](QTZ_ImageToolButton* b) { sent.push_back(b == materialButton ? "middle" : "other"); });
    QObject::connect(materialButton, &QTZ_ImageToolButton::buttonWasPressed,
                     [&](QTZ_ImageToolButton* b) { sent.push_back(b == materialButton ? "pressed" : "other"); });
    // The inner button needs its final place and size before it can be clicked at a fixed point.
    QCoreApplication::processEvents();
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        QTest::mouseClick(materialButton->button, b, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(sent, (std::vector<std::string>{"left", "pressed", "right", "pressed", "middle", "pressed"}));

    // the look on screen: the curve button's picture as drawn
    const QImage drawn = curveButton->button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The grab includes the button's frame and whatever surrounds the icon, so the test counts
    // background pixels instead of reading fixed positions.
    EXPECT_GT(countPixelsNear(drawn, drawn.rect(), midlight, 8), 200);
}

// The sign is read from single rows and columns of pixels: a bar alone means open, a bar with an
// upright means closed. The header is clicked three times, and the widgets' visibility has to
// follow each time.
TEST(HideButton, SignsTitleAndToggledWidgets)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    WidgetWindow kit;
    StyleApplied style(kit.main.window.get());
    QTZ_HideButton* header = kit.add(new QTZ_HideButton(kit.column, "Selection"));
    QWidget* first = kit.add(new QWidget(kit.column));
    QWidget* second = kit.add(new QWidget(kit.column));
    header->addWidget(first);
    header->addWidget(second);
    // Adding a widget twice has no effect: three calls leave two entries.
    header->addWidget(first);
    EXPECT_EQ(header->widgets.count, 2);
    kit.open();
    EXPECT_EQ(header->height(), 13);
    // The wide hint asks for the whole width of the column, while the minimum leaves just the
    // square with the sign.
    EXPECT_EQ(header->sizeHint(), QSize(1000, 13));
    EXPECT_EQ(header->minimumSizeHint(), QSize(13, 13));

    const QColor light = header->palette().color(QPalette::Light);
    const QColor text = header->palette().color(QPalette::Text);
    // as drawn over the window's background
    auto picture = [&]() {
        // Grabbed from the column and cut to the header's rectangle, so the parent's background
        // lies behind it. Each call takes a new picture.
        return kit.column->grab(header->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    QImage open = picture();
    // minus: the bar from (3, 6) to (9, 6), no upright
    EXPECT_GT(countPixelsNear(open, QRect(4, 6, 5, 1), light), 3);
    // Column 6 is where the plus sign has its upright; the two rows looked at are above the bar.
    EXPECT_EQ(countPixelsNear(open, QRect(6, 2, 1, 2), light), 0);
    // the title from (14, 11) upward
    EXPECT_GT(countPixelsNear(open, QRect(14, 0, 60, 12), text, 40), 10);
    // The title must stay clear of the 13 x 13 square that holds the sign.
    EXPECT_EQ(countPixelsNear(open, QRect(0, 0, 13, 13), text, 40), 0);

    // a click closes: widgets hidden, a plus sign
    QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
    QCoreApplication::processEvents();
    EXPECT_FALSE(header->expanded);
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    QImage closed = picture();
    // The upright covers at least 5 of these 6 pixels, and the bar of the minus sign is still
    // there.
    EXPECT_GT(countPixelsNear(closed, QRect(6, 3, 1, 6), light), 4);
    EXPECT_GT(countPixelsNear(closed, QRect(4, 6, 5, 1), light), 3);

    // a second opens again; a destroyed widget leaves the list
    QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
    EXPECT_TRUE(header->expanded);
    // isVisible also needs every parent to be visible; the window is open, so the answer depends
    // on the widget itself.
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    delete second;
    // The header drops a widget when it is destroyed, so the click below reaches only the one that
    // remains.
    EXPECT_EQ(header->widgets.count, 1);
    QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
    EXPECT_FALSE(first->isVisible());
}

// The entries hold pointers to mode and flag, so the test changes the variables and opens the menu
// again instead of setting any check mark itself.
TEST(MenuAction, EntriesFollowTheirValuesAndReportTheirNumber)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    WidgetWindow kit;
    kit.open();
    int32_t mode = 1;
    bool flag = false;
    QMenu menu(kit.window);
    QTZ_MenuAction* radios[3];
    // The three entries share one variable and differ in the value they stand for: an entry is
    // checked when mode equals its own number.
    for (int v = 0; v < 3; ++v)
        menu.addAction(radios[v] = new QTZ_MenuAction(94, &menu, &mode, v));
    QTZ_MenuAction* toggle = new QTZ_MenuAction(22, &menu, &flag);
    QTZ_MenuAction* plain = new QTZ_MenuAction(100099, QStringLiteral("Plain Entry"), &menu);
    menu.addAction(toggle);
    menu.addAction(plain);
    // The values are read just before the menu shows, so a change made while it was closed is
    // visible at the next opening. The cast holds because all the actions in this menu are of this
    // type.
    QObject::connect(&menu, &QMenu::aboutToShow, [&]() {
        for (QAction* action : menu.actions())
            static_cast<QTZ_MenuAction*>(action)->updateChecked();
    });
    // No entry has the number -1, so it would still be here if the click triggered nothing.
    int reported = -1;
    QObject::connect(&menu, &QMenu::triggered,
                     [&](QAction* action) { reported = qobject_cast<QTZ_MenuAction*>(action)->comID; });

    EXPECT_EQ(plain->text(), QStringLiteral("Plain Entry"));
    EXPECT_FALSE(plain->isCheckable());
    EXPECT_TRUE(plain->shortcutText.isEmpty());
    EXPECT_EQ(radios[2]->radioValue, 2);
    // An entry bound to a bool gets the value 1 without being given one.
    EXPECT_EQ(toggle->radioValue, 1);
    EXPECT_EQ(toggle->bindingKind, int(QTZ_MenuAction::BoolBinding));

    struct Row {
        int32_t mode;
        bool flag;
        // In the order of the entries: the radio entries for 0, 1 and 2, then the toggle. In the
        // last row mode is 3, which no radio entry stands for, so none is checked while the toggle
        // still follows the flag.
        bool checked[4];
    } rows[] = {{0, false, {true, false, false, false}},
                {1, true, {false, true, false, true}},
                {2, false, {false, false, true, false}},
                {3, true, {false, false, false, true}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        mode = row.mode;
        flag = row.flag;
        // popup returns at once, unlike exec, so the test can go on to look at the open menu; the
        // wait after it makes sure the menu is really on screen.
        menu.popup(kit.window->mapToGlobal(QPoint(10, 10)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu, zarn::test::windowWaitMs));
        const QTZ_MenuAction* entries[4] = {radios[0], radios[1], radios[2], toggle};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(entries[i]->isChecked(), row.checked[i]) << i;
        // Closed again, so the next popup sends aboutToShow and the check marks are renewed.
        menu.hide();
    }

    // a click on the plain entry reports its number
    menu.popup(kit.window->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu, zarn::test::windowWaitMs));
    // The entry's rectangle is in the menu's own coordinates, as the click needs, and is asked for
    // once the menu is laid out and shown.
    QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, menu.actionGeometry(plain).center());
    EXPECT_EQ(reported, 100099);
}

// The window is the first member, so it exists before the editor is added to its column. Tests
// press and release through the two helpers and read how many drags were sent and where the last
// one was.
struct CurveEditorWindow {
    WidgetWindow kit;
    QTZ_CurveEditor* editor;
    int drags = 0;
    QPoint lastDrag;

    CurveEditorWindow()
    {
        editor = kit.add(new QTZ_CurveEditor(QStringLiteral("Curve"), kit.column));
        // The handler keeps a pointer to this object, so the object must stay where it was made.
        QObject::connect(editor, &QTZ_CurveEditor::dragged, [this](int x, int y) {
            ++drags;
            lastDrag = QPoint(x, y);
        });
        kit.open();
    }
    void press(QPoint at) { QTest::mousePress(editor, Qt::LeftButton, Qt::NoModifier, at); }
    void release(QPoint at) { QTest::mouseRelease(editor, Qt::LeftButton, Qt::NoModifier, at); }
};

// The tolerance absorbs the rounding of the change from pixels to curve units; z is left
// unchecked.
void expectPoint(const Point3D& p, float x, float y)
{
    EXPECT_NEAR(p.x, x, 1e-5f);
    EXPECT_NEAR(p.y, y, 1e-5f);
}

// The curve's unit square is 80 pixels wide inside a margin of 5, and y points up: pixel (45, 45)
// becomes x = 40 / 80 = 0.5 and y = 1 - 40 / 80 = 0.5. The dragged signal carries pixels with the
// margin taken off, here (40, 40).
TEST(CurveEditor, PicksAndDragsTheInnerPoints)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    CurveEditorWindow window;
    QTZ_CurveEditor* editor = window.editor;
    EXPECT_EQ(editor->size(), QSize(90, 90));

    // without a curve nothing is drawn or sent
    window.press(QPoint(45, 45));
    dragTo(editor, QPoint(60, 60));
    window.release(QPoint(60, 60));
    editor->drawCurve();
    EXPECT_EQ(window.drags, 0);
    // With no curve to draw, the label keeps its text and gets no picture.
    EXPECT_TRUE(editor->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(editor->text(), QStringLiteral("Curve"));

    // the press picks the nearest inner point; the ends stand for their neighbours
    struct Pick {
        QPoint at;
        // The index the press should pick, 1 or 2, followed by where that point should be
        // afterwards in curve units.
        int picked;
        float x, y;
    } picks[] = {
        {{5, 85}, 1, 0.0f, 0.0f}, {{85, 5}, 2, 1.0f, 1.0f}, {{45, 45}, 1, 40.0f / 80.0f, 1.0f - 40.0f / 80.0f}};
    for (const Pick& row : picks) {
        SCOPED_TRACE(row.picked);
        // A new curve for each row, as a point moved by an earlier press could change which one is
        // nearest.
        FalloffCurve curve;
        editor->curve = &curve;
        // 0 is not among the expected answers, so the press itself must set the index.
        editor->pickedPoint = 0;
        editor->drawCurve();
        const int drags = window.drags;
        window.press(row.at);
        window.release(row.at);
        EXPECT_EQ(editor->pickedPoint, row.picked);
        // The press alone already moves the picked point to the mouse; no drag is needed.
        expectPoint(curve.controlPoints[row.picked], row.x, row.y);
        expectPoint(curve.controlPoints[0], 0.0f, 0.0f);
        expectPoint(curve.controlPoints[3], 1.0f, 1.0f);
        // One signal for the press and none for the release.
        EXPECT_EQ(window.drags, drags + 1);
        EXPECT_EQ(window.lastDrag, row.at - QPoint(5, 5));
        // The curve ends with this pass, so the editor must let go of it first.
        editor->curve = nullptr;
    }

    // a drag past the square: one dragged per press and per move, the table recomputed
    FalloffCurve curve;
    editor->curve = &curve;
    editor->drawCurve();
    const float before = curve.valueAt(0.75f);
    const int drags = window.drags;
    window.press(QPoint(45, 45));
    // Sent as a step on the way, so that the press and two moves give the three signals expected
    // below.
    dragTo(editor, QPoint(70, 20));
    dragTo(editor, QPoint(95, 5));
    window.release(QPoint(95, 5));
    EXPECT_EQ(window.drags, drags + 3);
    EXPECT_EQ(window.lastDrag, QPoint(90, 0));
    // x isn't held to the square: (95 - 5) / 80 = 1.125. The y of pixel row 5 is 1 - 0 / 80 = 1.
    expectPoint(curve.controlPoints[1], 1.125f, 1.0f);
    // The value at 0.75 changes only if the drag also renewed what valueAt reads, not just the
    // control point.
    EXPECT_NE(curve.valueAt(0.75f), before);
    EXPECT_FALSE(editor->editing);

    // a move without a button held moves nothing
    dragTo(editor, QPoint(30, 30), Qt::NoButton);
    expectPoint(curve.controlPoints[1], 1.125f, 1.0f);

    // a 2 x 2 bitmap: four 45 x 45 blocks, upright
    Bitmap bitmap(2, 2, Bitmap::RGB);
    const unsigned char pixels[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    // 2 x 2 pixels of 3 bytes each, 12 in all, with no alpha byte.
    std::copy(pixels, pixels + 12, bitmap.pixels);
    editor->showBitmap(bitmap);
    const QImage shown = editor->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_RGB32);
    struct Block {
        QRect rect;
        QColor colour;
    } blocks[] = {{QRect(0, 0, 45, 45), Qt::red},
                  {QRect(45, 0, 45, 45), Qt::green},
                  {QRect(0, 45, 45, 45), Qt::blue},
                  {QRect(45, 45, 45, 45), Qt::white}};
    // With a tolerance of 0 all 2025 pixels of a block must match exactly, so the bitmap has to be
    // enlarged without blending at the borders.
    for (const Block& block : blocks)
        EXPECT_EQ(countPixelsNear(shown, block.rect, block.colour, 0), 45 * 45)
            << block.rect.x() << "," << block.rect.y();

    // while the bitmap shows, the mouse edits nothing
    const int shownDrags = window.drags;
    // The editor still has its curve here, so it is the bitmap on show that keeps the mouse from
    // editing.
    window.press(QPoint(20, 20));
    dragTo(editor, QPoint(30, 70));
    window.release(QPoint(30, 70));
    EXPECT_EQ(window.drags, shownDrags);
    expectPoint(curve.controlPoints[1], 1.125f, 1.0f);
    // Point 2 was not touched on this curve, so it still has its default place.
    expectPoint(curve.controlPoints[2], 0.5f, 1.0f);

    // the curve drawn again takes the mouse again
    editor->drawCurve();
    window.press(QPoint(45, 45));
    window.release(QPoint(45, 45));
    EXPECT_EQ(window.drags, shownDrags + 1);
}

// Checks the drawn picture and not the curve's values: background in two opposite corners, and
// between them a dark line that climbs from left to right.
TEST(CurveEditor, DefaultCurveLooksRisingOnTheMidlight)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    CurveEditorWindow window;
    StyleApplied style(window.kit.main.window.get());
    FalloffCurve curve;
    // The editor was made before the colours were applied, so it is given the new palette before
    // it draws.
    window.editor->setPalette(QApplication::palette());
    window.editor->curve = &curve;
    window.editor->drawCurve();
    QCoreApplication::processEvents();
    const QImage drawn = window.editor->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor midlight = colourOf(interfaceColours.buttonFill);
    // The lower right and the upper left corner, both away from a curve that rises to the right.
    EXPECT_TRUE(near(drawn.pixel(80, 80), midlight));
    EXPECT_TRUE(near(drawn.pixel(12, 12), midlight));
    // the darkest pixel of each column climbs from the lower left to the upper right
    // (clear of the end handles along the top and bottom edges)
    int previousRow = 90;
    for (int x = 25; x <= 65; x += 10) {
        int darkest = 6;
        for (int y = 6; y < 83; ++y)
            if (qGray(drawn.pixel(x, y)) < qGray(drawn.pixel(x, darkest)))
                darkest = y;
        SCOPED_TRACE(x);
        // The darkest pixel must stand out clearly from the background, or a column without a
        // curve would pass.
        EXPECT_LT(qGray(drawn.pixel(x, darkest)), qGray(midlight.rgb()) - 40);
        EXPECT_LE(darkest, previousRow);
        // The row check alone would accept a flat line. Starting below row 60 here and ending
        // above row 25 at column 65 makes the climb at least 37 rows.
        if (x == 25) {
            EXPECT_GT(darkest, 60);
        }
        previousRow = darkest;
    }
    EXPECT_LT(previousRow, 25);
}

} // namespace
