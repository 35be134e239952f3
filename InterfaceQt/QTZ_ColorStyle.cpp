/*
 * Turns eight user-chosen colours into the look of the whole interface. colourStyle converts the
 * float triples to bytes and mixes further shades from them; stylePalette and styleSheetText then
 * express that one ColourStyle as a Qt palette and a style sheet. applyColourStyle drives the
 * sequence: it publishes some colours in the shared interfaceColours, sets the palette, writes
 * recoloured images to a temporary folder and finally installs a sheet that names those images.
 * The sheet also refers to palette roles, so palette and sheet have to come from the same
 * ColourStyle.
 */
#include "InterfaceQt/QTZ_ColorStyle.h"

#include <cmath>

#include <QColor>
#include <QPainter>
#include <QMainWindow>
#include <QApplication>
#include <QStatusBar>

#include "core/FolderArchive.h"

// Filled by applyColourStyle and overwritten on each call, so code that keeps a copy goes stale
// after a colour change. Before the first call it holds only its initial values.
InterfaceColours interfaceColours;

namespace {

// Drops the fraction toward zero and keeps the low eight bits, so values outside 0 to 255 wrap
// instead of clamping: 127.5 gives 127, 306 gives 50 and -25 gives 231. Infinities, NaN and
// magnitudes above 1.0e9 give 0.
uint8_t lowByte(double value)
{
    // keeps the conversion defined for any float
    if (!std::isfinite(value) || std::fabs(value) > 1.0e9)
        return 0;
    return uint8_t(int64_t(value) & 0xff);
}

QColor qColour(const ByteColour& c) { return QColor(c.r, c.g, c.b); }

} // namespace

// Channels are expected in 0 to 1, where 1.0 maps to 255 and 0.5 to 127. Anything beyond that
// range wraps in lowByte.
ByteColour byteColour(const float rgb[3])
{
    return ByteColour{lowByte(double(rgb[0]) * 255.0), lowByte(double(rgb[1]) * 255.0),
                      lowByte(double(rgb[2]) * 255.0)};
}

// Weighted sum per channel. The weights are not normalised, so they should add up to 1; a larger
// sum can pass 255 and wrap.
ByteColour mixColours(double a, const ByteColour& p, double b, const ByteColour& q)
{
    return ByteColour{lowByte(a * p.r + b * q.r), lowByte(a * p.g + b * q.g), lowByte(a * p.b + b * q.b)};
}

// The position in the array is the contract with the caller: each index has a fixed role, and
// reordering the entries recolours the interface without any error.
ColourStyle colourStyle(const float colours[8][3])
{
    ColourStyle s;
    s.window = byteColour(colours[0]);
    s.light = byteColour(colours[1]);
    s.dark = byteColour(colours[2]);
    s.text = byteColour(colours[3]);
    s.highlight = byteColour(colours[4]);
    s.titleBar = byteColour(colours[5]);
    s.titleText = byteColour(colours[6]);
    s.viewportSelected = byteColour(colours[7]);
    // The base must be mixed before the alternate, which builds on it. With light 200, window 100
    // and dark 50 in a channel, base is 150, alternate is 0.2 * 50 + 0.8 * 150 = 130, and darkMix
    // is 67.5, cut to 67.
    s.base = mixColours(0.5, s.light, 0.5, s.window);
    s.alternate = mixColours(0.2, s.dark, 0.8, s.base);
    s.midlight = mixColours(0.65, s.light, 0.35, s.window);
    s.darkMix = mixColours(0.65, s.dark, 0.35, s.window);
    return s;
}

// Gives the form a style sheet accepts, without alpha: 255, 128, 0 becomes "#ff8000".
QString colourName(const ByteColour& colour) { return qColour(colour).name(QColor::HexRgb).toLower(); }

// Roles missing from the table keep their colour from start.
QPalette stylePalette(const QPalette& start, const ColourStyle& s)
{
    QPalette palette = start;
    const struct {
        QPalette::ColorRole role;
        ByteColour colour;
    } roles[] = {
        {QPalette::Window, s.window},
        {QPalette::WindowText, s.text},
        {QPalette::Base, s.base},
        {QPalette::AlternateBase, s.alternate},
        {QPalette::Text, s.text},
        {QPalette::Link, s.text},
        {QPalette::LinkVisited, s.text},
        {QPalette::BrightText, s.text},
        {QPalette::HighlightedText, s.text},
        {QPalette::Highlight, s.highlight},
        {QPalette::ButtonText, s.text},
        {QPalette::Button, s.light},
        {QPalette::Light, s.light},
        {QPalette::Midlight, s.midlight},
        {QPalette::Mid, s.window},
        {QPalette::Dark, s.darkMix},
        {QPalette::Shadow, s.dark},
    };
    for (const auto& entry : roles)
        palette.setColor(entry.role, qColour(entry.colour));
    // Has to follow the loop: setColor without a group sets the role for all groups, and would
    // overwrite this disabled text colour.
    palette.setColor(QPalette::Disabled, QPalette::Text, qColour(s.dark));
    return palette;
}

// The image arguments go into url() exactly as given, so the caller must have escaped them
// already. Colours appear either as literal names or as palette(...) references, which Qt resolves
// from the widget's palette.
QString styleSheetText(const ColourStyle& s, const QString& dropdownArrow, const QString& closeButton,
                       const QString& floatButton, const QString& scrollHandle, const QString& checkTick)
{
    const QString W = colourName(s.window);
    const QString L = colourName(s.light);
    const QString D = colourName(s.dark);
    const QString T = colourName(s.text);
    const QString H = colourName(s.highlight);
    const QString B = colourName(s.titleBar);
    const QString X = colourName(s.titleText);
    const QString M = colourName(s.midlight);

    QString sheet;
    sheet += "QMainWindow {background-color:" + W + ";color:" + T + ";}";
    sheet += "QWidget {font-size:12px;}";
    sheet += "QMenu, QTZ_CustomMenu {border:none;}";
    sheet += "QMenu::item {height:" + QString::number(24) + "px}";
    sheet += "QTZ_CustomMenu::item {padding-left: 24px;}";
    sheet += "QMenu::item {padding-left: 24px; padding-right:14px;}";
    sheet += "QMenu::item:selected, QTZ_CustomMenu::item:selected {background-color:" + H + "; border: none;}";
    sheet += "QMenu::indicator, QTZ_CustomMenu::indicator {left: 5px;}";
    sheet += "QMenu::separator, QTZ_CustomMenu::separator {background-color:" + D + ";border: none;}";
    sheet += "QLineEdit, QLineEdit:focus { border: none; border-radius: 2px;background-color:" + M + ";}";
    sheet += "QPushButton {border: none; border-radius: 2px; background-color:" + L + ";}";
    // Refers to the Midlight role, which stylePalette fills with the same shade as M, so a pressed
    // button takes the colour of a line edit.
    sheet += "QPushButton:pressed {background-color:palette(midlight);}";
    sheet += "QToolButton {border: none; border-radius: 2px; background-color:" + L + ";}";
    sheet += "QTabWidget::pane {border: none; border-radius:2px; background-color: palette(base); margin: -3 0 0 0;}";
    sheet += "QTabBar::tab {padding:3 8 6 8; border:none; border-radius:2px; background-color: transparent;}";
    sheet += "QTabBar::tab:selected {background-color: palette(base);}";
    sheet += "QComboBox {border: none; border-radius: 2px; padding-left:4px; padding-right:4px; background-color:" + L +
             ";}";
    sheet += "QComboBox::drop-down {border:none;}";
    sheet += "QComboBox::down-arrow {image: url(" + dropdownArrow + "); width:10px; height:10px; right:2px;}";
    // In a QTZ_CustomMenu the indicator starts 5px from the left and takes 1 + 11 + 5 = 17px with
    // its margins, ending at 22px, inside the item's 24px left padding. Widen one and the other
    // must follow.
    sheet += "QCheckBox::indicator, QTZ_CustomMenu::indicator {background-color: palette(base); border-radius: 2px; "
             "margin:1 5 1 1;width:11px; height:11px;}";
    sheet += "QCheckBox::indicator:hover, QTZ_CustomMenu::indicator:hover {background-color: "
             "palette(alternate-base);}";
    // a tick on the box; without its image, the box filled
    if (checkTick.isEmpty())
        sheet += "QCheckBox::indicator:checked, QTZ_CustomMenu::indicator:checked {background-color: palette(text);}";
    else
        sheet += "QCheckBox::indicator:checked, QTZ_CustomMenu::indicator:checked {image: url(" + checkTick + ");}";
    sheet += "QAbstractScrollArea {border: none; border-radius:2px;}";
    sheet +=
        "QTreeWidget, QListWidget {border: none; border-radius:2px;padding:4 1 4 1;background-color:palette(base);}";
    sheet +=
        "QDockWidget {titlebar-close-icon: url(" + closeButton + "); titlebar-normal-icon: url(" + floatButton + ");}";
    sheet += "QDockWidget {color: " + X + ";}";
    sheet += "QDockWidget::title {padding: 3px 0px 3px 30px; text-align:center; margin: 1px 2px 1px 2px; "
             "background-color:" +
             B + "; border-radius: 2px;}";
    sheet += "QDockWidget::close-button, QDockWidget::float-button {border:none;padding:0px; icon-size:14px; width: "
             "14px; subcontrol-position: top right; position: absolute; }";
    sheet += "QDockWidget::close-button {right: 8px;}";
    // The 14px close button spans 8 to 22px from the right edge, so starting at 26px leaves a 4px
    // gap between the two buttons.
    sheet += "QDockWidget::float-button {right: 26px;}";
    // The uneven padding shifts the icon one pixel right and down while pressed, without changing
    // the button's size.
    sheet += "QDockWidget::close-button:pressed, QDockWidget::float-button:pressed {padding: 1px -1px -1px 1px;}";
    sheet += "QMainWindow::separator {background: palette(window);width:2px;height:2px;}";
    sheet += "QToolBar {border:none;}";
    sheet += "QScrollBar {width: 15px; height: 15px; background-color: transparent;margin: 0 4 0 4;}";
    sheet += "QScrollBar:horizontal {background-color: transparent;margin: 4px;}";
    // The four sixes slice the image 6 pixels in from each edge, so its corners keep their shape
    // while the middle stretches with the handle.
    sheet += "QScrollBar::handle {border:3px transparent; border-image: url(" + scrollHandle +
             ") 6 6 6 6;background-color: transparent;margin: 0px;}";
    sheet += "QScrollBar::add-line {border: none;background: none;}";
    sheet += "QScrollBar::sub-line {border: none;background: none;}";
    return sheet;
}

// Replaces the colour of each pixel and keeps its alpha, so the image acts as a mask: a
// half-transparent black pixel becomes a half-transparent pixel of the given colour. A null image
// comes back null, as it has no rows to visit.
QImage tintImage(const QImage& image, const ByteColour& colour)
{
    // ARGB32 is not premultiplied, so the colour can be written unscaled next to any alpha, and
    // each pixel is one QRgb as the cast below requires.
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < tinted.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < tinted.width(); ++x)
            line[x] = qRgba(colour.r, colour.g, colour.b, qAlpha(line[x]));
    }
    return tinted;
}

namespace {

// The tick of a checked box in the colour, on a transparent 22 x 22 image
// (twice the box, so that it stays sharp at a device-pixel ratio of 2).
QImage checkTickImage(const ByteColour& colour)
{
    QImage image(22, 22, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(colour.r, colour.g, colour.b), 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The round 3-wide pen reaches 1.5 beyond these points, so the tick spans 2 to 20 across and
    // is not cut off at the image's edge.
    const QPointF stroke[] = {{3.5, 11.5}, {8.5, 16.5}, {18.5, 5.0}};
    painter.drawPolyline(stroke, 3);
    return image;
}

// Saves the image as a new PNG in folder; the path, which names no file when
// the image is empty or saving failed.
QString saveTempImage(const QImage& image, const String& folder)
{
    const String path = uniqueTempFileName(folder, String("png"));
    const QString name = QString::fromUtf8(path.text());
    if (!image.isNull())
        image.save(name, "PNG");
    return name;
}

} // namespace

// A resource that cannot be loaded gives a null image; nothing is written then, but a path is
// still returned.
QString saveTintedImage(const QString& resource, const ByteColour& colour, const String& folder)
{
    const QImage image(resource);
    return saveTempImage(image.isNull() ? image : tintImage(image, colour), folder);
}

namespace {

// A file path as the unquoted text of a style sheet's url(): every ASCII
// character other than letters, digits and "/._-" behind a backslash, so
// that blanks, quotes and brackets in the user's folder names stay part of
// the path.
QString styleSheetPath(const QString& path)
{
    QString escaped;
    for (const QChar ch : path) {
        const ushort code = ch.unicode();
        if (code < 128 && !ch.isLetterOrNumber() && ch != QLatin1Char('/') && ch != QLatin1Char('.') &&
            ch != QLatin1Char('_') && ch != QLatin1Char('-'))
            escaped += QLatin1Char('\\');
        escaped += ch;
    }
    return escaped;
}

} // namespace

// Can be called again whenever the colours change; the main window's current palette is the
// starting point each time. The selected viewport colour reaches neither palette nor sheet, only
// interfaceColours.
void applyColourStyle(QMainWindow* mainWindow, const String& userDataFolder, const float colours[8][3])
{
    // the shared colours
    const ColourStyle s = colourStyle(colours);
    interfaceColours.window = s.window;
    interfaceColours.text = s.text;
    interfaceColours.light = s.light;
    interfaceColours.buttonFill = s.midlight;
    interfaceColours.selectedViewport = s.viewportSelected;

    // the palette
    const QPalette palette = stylePalette(mainWindow->palette(), s);
    mainWindow->setPalette(palette);
    mainWindow->statusBar()->setPalette(palette);
    QApplication::setPalette(palette);

    // the recoloured images; without a data folder the rules name no file
    QString arrow, close, floating, handle, tick;
    if (!userDataFolder.isEmpty()) {
        // The name is appended directly, so userDataFolder must end with a separator. The
        // directory has to exist before the images below are saved into it.
        const String temp = userDataFolder + "Temp/";
        makeDirectoryPath(temp);
        arrow = saveTintedImage(QStringLiteral(":/img/dropdown_arrow.png"), s.text, temp);
        close = saveTintedImage(QStringLiteral(":/img/window_close_button.png"), s.titleText, temp);
        floating = saveTintedImage(QStringLiteral(":/img/window_float_button.png"), s.titleText, temp);
        handle = saveTintedImage(QStringLiteral(":/img/scroller_handle.png"), s.light, temp);
        tick = saveTempImage(checkTickImage(s.text), temp);
    }

    // Without a data folder the paths are still empty here and stay empty through the escaping,
    // which makes styleSheetText fill checked boxes instead of showing a tick.
    mainWindow->setStyleSheet(styleSheetText(s, styleSheetPath(arrow), styleSheetPath(close), styleSheetPath(floating),
                                             styleSheetPath(handle), styleSheetPath(tick)));
    mainWindow->update();
}
