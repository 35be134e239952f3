// The eight interface colours become the shared byte colours, the palette
// and the main window's style sheet with four recoloured images and the
// tick of checked boxes, which menus and check boxes show.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QImage>
#include <QStatusBar>

#include "InterfaceQt/QTZ_ColorStyle.h"
#include "InterfaceQt/QTZ_CustomMenu.h"
#include "InterfaceQt/QTZ_ObjectPropertiesWindow.h"
#include "scene/options/OptionVariables.h"
#include "scene/objects/SceneObjectManager.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/qt/MainWindowFixture.h"
#include "tests/support/qt/MenuClicks.h"
#include "tests/support/qt/ProgramWindow.h"

namespace {

using zarn::test::MainWindowFixture;

// The bound colours as the colour settings start.
void initialColours(float colours[8][3])
{
    // The row order is what callers index by: 0 window, 1 light, 2 dark, 3 text, 4 highlight, 5
    // title bar, 6 title text, 7 viewport selected. A test that overrides row 5 or 7 relies on it,
    // so a new colour must not shift these rows.
    const ColorSettings initial;
    const float* from[8] = {initial.window,          initial.windowLight,     initial.windowDark,
                            initial.windowText,      initial.windowHighlight, initial.windowTitleBar,
                            initial.windowTitleText, initial.viewportSelected};
    // Copied float by float because a built-in array cannot be assigned, and the callers need
    // their own writable copy to change single colours.
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 3; ++c)
            colours[i][c] = from[i][c];
}

// The casts are needed because braces refuse to narrow an int to a byte; v is expected in 0 to
// 255, and a larger value would wrap.
ByteColour grey(int v) { return ByteColour{uint8_t(v), uint8_t(v), uint8_t(v)}; }

// The rules in order, one per line here, joined with nothing between.
const char* const goldenRules[] = {
    R"(QMainWindow {background-color:#7f7f7f;color:#000000;})"
    R"(QWidget {font-size:12px;})"
    R"(QMenu, QTZ_CustomMenu {border:none;})"
    R"(QMenu::item {height:24px})"
    R"(QTZ_CustomMenu::item {padding-left: 24px;})"
    R"(QMenu::item {padding-left: 24px; padding-right:14px;})"
    R"(QMenu::item:selected, QTZ_CustomMenu::item:selected {background-color:#b2b2b2; border: none;})"
    R"(QMenu::indicator, QTZ_CustomMenu::indicator {left: 5px;})"
    R"(QMenu::separator, QTZ_CustomMenu::separator {background-color:#666666;border: none;})"
    R"(QLineEdit, QLineEdit:focus { border: none; border-radius: 2px;background-color:#8f8f8f;})"
    R"(QPushButton {border: none; border-radius: 2px; background-color:#999999;})"
    R"(QPushButton:pressed {background-color:palette(midlight);})"
    R"(QToolButton {border: none; border-radius: 2px; background-color:#999999;})"
    R"(QTabWidget::pane {border: none; border-radius:2px; background-color: palette(base); margin: -3 0 0 0;})"
    R"(QTabBar::tab {padding:3 8 6 8; border:none; border-radius:2px; background-color: transparent;})"
    R"(QTabBar::tab:selected {background-color: palette(base);})"
    R"(QComboBox {border: none; border-radius: 2px; padding-left:4px; padding-right:4px; background-color:#999999;})"
    R"(QComboBox::drop-down {border:none;})"
    R"(QComboBox::down-arrow {image: url(ARROW); width:10px; height:10px; right:2px;})"
    R"(QCheckBox::indicator, QTZ_CustomMenu::indicator {background-color: palette(base); border-radius: 2px; margin:1 5 1 1;width:11px; height:11px;})"
    R"(QCheckBox::indicator:hover, QTZ_CustomMenu::indicator:hover {background-color: palette(alternate-base);})"
    R"(QCheckBox::indicator:checked, QTZ_CustomMenu::indicator:checked {image: url(TICK);})"
    R"(QAbstractScrollArea {border: none; border-radius:2px;})"
    R"(QTreeWidget, QListWidget {border: none; border-radius:2px;padding:4 1 4 1;background-color:palette(base);})"
    R"(QDockWidget {titlebar-close-icon: url(CLOSE); titlebar-normal-icon: url(FLOAT);})"
    R"(QDockWidget {color: #b2b2b2;})"
    R"(QDockWidget::title {padding: 3px 0px 3px 30px; text-align:center; margin: 1px 2px 1px 2px; background-color:#000000; border-radius: 2px;})"
    R"(QDockWidget::close-button, QDockWidget::float-button {border:none;padding:0px; icon-size:14px; width: 14px; subcontrol-position: top right; position: absolute; })"
    R"(QDockWidget::close-button {right: 8px;})"
    R"(QDockWidget::float-button {right: 26px;})"
    R"(QDockWidget::close-button:pressed, QDockWidget::float-button:pressed {padding: 1px -1px -1px 1px;})"
    R"(QMainWindow::separator {background: palette(window);width:2px;height:2px;})"
    R"(QToolBar {border:none;})"
    R"(QScrollBar {width: 15px; height: 15px; background-color: transparent;margin: 0 4 0 4;})"
    R"(QScrollBar:horizontal {background-color: transparent;margin: 4px;})"
    R"(QScrollBar::handle {border:3px transparent; border-image: url(HANDLE) 6 6 6 6;background-color: transparent;margin: 0px;})"
    R"(QScrollBar::add-line {border: none;background: none;})"
    R"(QScrollBar::sub-line {border: none;background: none;})"};

// Turns the starting colours into bytes and compares both the plain ones and the mixes with fixed
// grey levels. The base level of 140, for instance, lies halfway between window 127 and light 153.
TEST(ColourStyle, InitialColoursAndTheirMixes)
{
    float colours[8][3];
    initialColours(colours);
    const ColourStyle s = colourStyle(colours);
    struct Row {
        const char* name;
        ByteColour got;
        int expected;
    };
    const Row rows[] = {
        {"window", s.window, 127},     {"light", s.light, 153},         {"dark", s.dark, 102},
        {"text", s.text, 0},           {"highlight", s.highlight, 178}, {"base", s.base, 140},
        {"midlight", s.midlight, 143}, {"alternate", s.alternate, 132}, {"dark mix", s.darkMix, 110},
    };
    for (const Row& row : rows) {
        // Adds the row's name to a failure message, since all rows share the one comparison below.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.got, grey(row.expected));
    }

    // The top of the range must reach 255 exactly, not wrap to 0 as a factor of 256 would make it.
    const float white[3] = {1.0f, 1.0f, 1.0f};
    EXPECT_EQ(byteColour(white), grey(255));
    EXPECT_EQ(colourName(byteColour(white)), QString("#ffffff"));
    // Each channel takes two lower-case hex digits with a leading zero: 10 gives 0a, 171 gives ab
    // and 0 gives 00. Without the padding the name would be too short to be the same colour.
    EXPECT_EQ(colourName(ByteColour{10, 171, 0}), QString("#0aab00"));
    // out of range: the low eight bits
    const float over[3] = {2.0f, -0.5f, 0.5f};
    // Channels are scaled by 255 and cut toward zero before the low byte is kept. So 2.0 gives 510
    // and then 254, -0.5 gives -127.5, then -127 and then 129, and 0.5 gives 127.5 and then 127.
    // Rounding or clamping would change these results.
    const ByteColour wrapped = byteColour(over);
    EXPECT_EQ(wrapped.r, uint8_t(510 & 0xff));
    EXPECT_EQ(wrapped.g, uint8_t(-127 & 0xff));
    EXPECT_EQ(wrapped.b, 127);
}

// Compares the whole sheet as one string, so a changed space, rule order or colour fails it. Plain
// words stand in for the image paths, which keeps the expected text independent of any folder.
TEST(ColourStyle, GoldenStyleSheet)
{
    float colours[8][3];
    initialColours(colours);
    QString golden;
    // The literals in goldenRules have no commas between them, so the compiler joins them into a
    // single element and this loop runs once. With commas it would run once per rule and build the
    // same text.
    for (const char* rule : goldenRules)
        golden += QString::fromLatin1(rule);
    EXPECT_EQ(styleSheetText(colourStyle(colours), "ARROW", "CLOSE", "FLOAT", "HANDLE", "TICK").toStdString(),
              golden.toStdString());
    // without a tick image a checked box is filled
    EXPECT_TRUE(styleSheetText(colourStyle(colours), "ARROW", "CLOSE", "FLOAT", "HANDLE", "")
                    .contains("QCheckBox::indicator:checked, QTZ_CustomMenu::indicator:checked "
                              "{background-color: palette(text);}"));
}

// Applies changed colours to a real main window and follows them into the shared colours, the
// palettes, the image files and the sheet. It alters state that belongs to the whole process, so
// it saves that state first and puts it back at the end.
TEST(ColourStyle, AppliedToTheMainWindow)
{
    // Must come before any widget is built, because Qt cannot create one without a widget
    // application. The skip returns from the test at once.
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    // Declared before the window so that it is destroyed after it, as locals go in reverse order.
    ScratchFolder folder;
    MainWindowFixture main;
    // The images are written to Temp below this folder. Starting from a fresh folder is what makes
    // the exact file counts of 5 and 10 below meaningful.
    main.fake.userData = folder.path().string() + "/";
    const InterfaceColours before = interfaceColours;
    const QPalette applicationPalette = QApplication::palette();

    float colours[8][3];
    initialColours(colours);
    // 0.2 times 255 is 51, hex 33, which is the #333333 looked for in the title rule further down.
    colours[5][0] = colours[5][1] = colours[5][2] = 0.2f; // title bar
    colours[7][0] = 1.0f;                                 // viewport selected
    main.window->applyColorSettings(colours);

    // the shared colours
    EXPECT_EQ(interfaceColours.window, grey(127));
    EXPECT_EQ(interfaceColours.text, grey(0));
    EXPECT_EQ(interfaceColours.light, grey(153));
    // The same 143 as the midlight mix in the first test.
    EXPECT_EQ(interfaceColours.buttonFill, grey(143));
    EXPECT_EQ(interfaceColours.selectedViewport, (ByteColour{255, 0, 0}));

    // the palette of the status bar and the application (the main window's
    // own is overlaid by its style sheet rule)
    for (const QPalette& palette : {main.window->statusBar()->palette(), QApplication::palette()}) {
        // Several roles take a mix or a differently named colour: Button is the light colour
        // (153), Shadow the dark one (102), Dark the dark mix (110), and disabled text uses the
        // dark colour too.
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::Window), QColor(127, 127, 127));
        EXPECT_EQ(palette.color(QPalette::Inactive, QPalette::Base), QColor(140, 140, 140));
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::AlternateBase), QColor(132, 132, 132));
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::Button), QColor(153, 153, 153));
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::Midlight), QColor(143, 143, 143));
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::Dark), QColor(110, 110, 110));
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::Shadow), QColor(102, 102, 102));
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::Highlight), QColor(178, 178, 178));
        EXPECT_EQ(palette.color(QPalette::Active, QPalette::Text), QColor(0, 0, 0));
        EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Text), QColor(102, 102, 102));
    }

    // The window's own rule sets only background and text colour, so Shadow still shows what was
    // put in its palette.
    EXPECT_EQ(main.window->palette().color(QPalette::Active, QPalette::Shadow), QColor(102, 102, 102));

    // four tinted images and the tick in Temp/, named by the style sheet
    std::vector<std::string> images;
    // The walk gives the files in no fixed order, so the checks below treat them alike. A missing
    // Temp folder makes the iterator throw, which fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(folder / "Temp"))
        images.push_back(entry.path().string());
    ASSERT_EQ(images.size(), 5u);
    const QString sheet = main.window->styleSheet();
    for (const std::string& path : images) {
        SCOPED_TRACE(path);
        const std::string name = std::filesystem::path(path).filename().string();
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test.
        EXPECT_EQ(name.rfind("TEMP_", 0), 0u);
        EXPECT_EQ(std::filesystem::path(path).extension(), ".png");
        // A comparison of text, not of files: the sheet must spell the path exactly as the
        // directory walk does, separators included.
        EXPECT_TRUE(sheet.contains("url(" + QString::fromStdString(path) + ")"));
    }
    EXPECT_TRUE(sheet.contains("background-color:#333333; border-radius: 2px;}")); // the title bar
    EXPECT_TRUE(sheet.startsWith("QMainWindow {background-color:#7f7f7f;color:#000000;}"));

    // the close button image: the title text colour, the picture's alpha
    const int at = sheet.indexOf("titlebar-close-icon: url(") + 25;
    // 25 is the length of the searched text "titlebar-close-icon: url(", so at points to the first
    // character of the path, which runs up to the next closing bracket.
    const QString closePath = sheet.mid(at, sheet.indexOf(')', at) - at);
    const QImage tinted(closePath);
    const QImage original(":/img/window_close_button.png");
    // Checked before the sizes, since two images that both failed to load would have equal sizes
    // and the pixel loop would pass without reading anything.
    ASSERT_FALSE(tinted.isNull());
    ASSERT_EQ(tinted.size(), original.size());
    for (int y = 0; y < tinted.height(); ++y) {
        for (int x = 0; x < tinted.width(); ++x) {
            const QRgb pixel = tinted.pixel(x, y);
            ASSERT_EQ(qAlpha(pixel), qAlpha(original.pixel(x, y)));
            // Colour is compared only where the pixel is opaque; under partial alpha it can shift
            // by rounding, and under zero alpha it is not visible. 178 is the starting title text
            // colour, #b2b2b2 in the golden sheet.
            if (qAlpha(pixel) == 255) {
                ASSERT_EQ(qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel)), qRgb(178, 178, 178));
            }
        }
    }

    // applying again writes five more
    main.window->applyColorSettings(colours);
    // Ten files mean that the second call chose new names: reused names would leave five.
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "Temp")) {
        (void)entry;
        ++count;
    }
    EXPECT_EQ(count, 10);

    // Both are shared by the whole process, so later tests would otherwise see this test's
    // colours.
    interfaceColours = before;
    QApplication::setPalette(applicationPalette);
}

// Pixels of image within rect whose colour is within 40 of colour in every
// channel.
int pixelsNear(const QImage& image, const QRect& rect, const QColor& colour)
{
    int count = 0;
    // QRect's bottom and right are the last row and column inside it, hence <= in both loops. The
    // rectangle must lie within the image.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            count += std::abs(pixel.red() - colour.red()) <= 40 && std::abs(pixel.green() - colour.green()) <= 40 &&
                     std::abs(pixel.blue() - colour.blue()) <= 40;
        }
    return count;
}

// In the program, a checked box shows a tick in the text colour on the box
// colour (some box pixels in the text colour, most not), an unchecked one
// the box alone: menu entries and the check boxes of Object Properties.
TEST(ColourStyle, CheckedBoxesShowATick)
{
    if (!zarn::test::haveWidgetApplication())
        GTEST_SKIP() << "no widget application";
    zarn::test::DataFolderSandbox sandbox;
    zarn::test::ModalScript script;
    zarn::test::ProgramWindow program;
    // Taken from the live palette instead of fixed numbers, so the test holds for whatever colours
    // the program starts with.
    const QColor text = QApplication::palette().color(QPalette::Text);
    const QColor box = QApplication::palette().color(QPalette::Base);
    // pixelsNear accepts 40 either way, so colours more than 80 apart in red can never both claim
    // a pixel. With text 0 and box 140 the accepted ranges are 0 to 40 and 100 to 180.
    ASSERT_GT(std::abs(text.red() - box.red()), 80);

    // the box of a menu entry: the first 30 pixels of its row
    QTZ_CustomMenuBar* bar = program.window->menuBar;
    QTZ_CustomMenu* display = zarn::test::openBarMenu(bar, "Display");
    ASSERT_NE(display, nullptr);
    // One picture serves all rows. The item rectangles index it directly as long as one widget
    // unit is one pixel.
    const QImage menu = display->grab().toImage();
    int checkedRows = 0, uncheckedRows = 0;
    for (int32_t i = 0; i < display->items.count; ++i) {
        const MenuItem& item = display->items[i];
        // Kind 0 is the entry itself, while kind 1 is the option box beside it. The action is
        // tested for null before it is asked whether it can be checked.
        if (item.kind != 0 || !item.action || !item.action->isCheckable())
            continue;
        // Two pixel rows are cut off at the top and the bottom so that neighbouring entries do not
        // count. A row 24 high leaves 30 by 20, or 600 pixels.
        const QRect area(item.rect.left(), item.rect.top() + 2, 30, item.rect.height() - 4);
        const int ticked = pixelsNear(menu, area, text);
        SCOPED_TRACE(item.action->text().toStdString());
        EXPECT_GT(pixelsNear(menu, area, box), 50);
        if (item.action->isChecked()) {
            ++checkedRows;
            EXPECT_GT(ticked, 6);
            // The sheet makes the indicator 11 by 11, or 121 pixels. A box filled with the text
            // colour, as the sheet without a tick image draws it, would exceed 60 and fail here.
            EXPECT_LT(ticked, 60);
        } else {
            ++uncheckedRows;
            EXPECT_EQ(ticked, 0);
        }
    }
    // Without these two counts the loop would also pass for a menu with no checkable entries, or
    // with all of them in one state.
    EXPECT_GT(checkedRows, 0);
    EXPECT_GT(uncheckedRows, 0);
    // Closes the menu opened above before the next commands are run.
    bar->setActiveItem(nullptr, false);

    // a check box of Object Properties, off and on
    program.fromMenu("Cube");
    // The flag is set directly on the only shape in the model, and before the properties window is
    // opened, so that the window finds a selected object to show fields for.
    program.scene()->objectManager->modelShapes[0]->flags |= ElementFlags::Selected;
    program.redraw();
    program.fromMenu("Object Properties");
    auto* properties = program.window->findChild<QTZ_ObjectPropertiesWindow*>();
    ASSERT_NE(properties, nullptr);
    QTZ_CheckField* field = properties->wireField;
    ASSERT_TRUE(field && field->isVisible());
    // The indicator takes 1 + 11 + 5 = 17 pixels with its side margins, so a strip 20 wide holds
    // it.
    const QRect indicator(0, 0, 20, field->height());
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "checked" : "unchecked");
        field->setChecked(on);
        // Grabbing paints the field afresh, so the new state is in the picture without waiting for
        // a paint event.
        const QImage image = field->grab().toImage();
        const int ticked = pixelsNear(image, indicator, text);
        EXPECT_GT(pixelsNear(image, indicator, box), 40);
        if (on) {
            EXPECT_GT(ticked, 6);
            EXPECT_LT(ticked, 60);
        } else {
            EXPECT_EQ(ticked, 0);
        }
    }
}

} // namespace
