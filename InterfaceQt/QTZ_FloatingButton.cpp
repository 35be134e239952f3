/*
 * Draws clickable picture buttons over a view and lays them out page by page. A button keeps an up
 * and a down picture; setting either one reconciles the pair and resizes the widget, and a button
 * left with no picture turns into a captioned one whose text comes from its command number. Mouse
 * events emit the signals and repaint, while bound variables can also make a button look pressed.
 * Layout reads the widget sizes, so pictures must be set before layoutButtonPages runs.
 */
#include "InterfaceQt/QTZ_FloatingButton.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <QMouseEvent>
#include <QPainter>

#include "core/ImageLoaderSaver.h"
#include "core/RegularFile.h"
#include "scene/commands/ComID.h"
#include "scene/commands/CommandNames.h"

// ---- captions ------------------------------------------------------------------------------

namespace {

const std::unordered_map<int, const char*>& captionTable()
{
    // Built on the first call and shared by later ones, so a lookup costs no rebuilding.
    static const std::unordered_map<int, const char*> table = {
        {5, "Move Up"},
        {6, "Move Down"},
        {7, "Move Left"},
        {8, "Move Right"},
        {9, "Exit"},
        {10, "Delete"},
        {16, "Invert Selection"},
        {21, "Walkthrough Mode"},
        {22, "Manip Edit"},
        {23, "Cycle Shading +"},
        {24, "Left Ortho"},
        {25, "Right Ortho"},
        {26, "Front Ortho"},
        {27, "Back Ortho"},
        {28, "Top Ortho"},
        {29, "Bottom Ortho"},
        {30, "Free Perspective"},
        {31, "Free Ortho"},
        {32, "Vertex"},
        {33, "Edge"},
        {34, "Face"},
        {35, "Object"},
        {36, "Lock Lights Cam"},
        {38, "No Snap"},
        {42, "Lasso Selection"},
        {43, "Select Special"},
        {48, "Refine SubD"},
        {49, "Cut Opt"},
        {51, "Make Lights Default"},
        {52, "Universal Manip"},
        {53, "Move Manip"},
        {54, "Rotate Manip"},
        {55, "Scale Manip"},
        {57, "Cycle Shading -"},
        {58, "Normal Map"},
        {65, "Set Object Axis"},
        {74, "Merge Opt"},
        {77, "Manip To World"},
        {78, "Orient Selection"},
        {79, "Manip To Normal"},
        {80, "Wireframe"},
        {81, "Flat Shade"},
        {84, "Wire Unselected"},
        {85, "De-Instantiate"},
        {88, "Clear Higher SubD"},
        {91, "4 Layout"},
        {92, "Single Layout"},
        {93, "Horizontal Layout"},
        {94, "Vertical Layout"},
        {100, "Toggle SubD"},
        {101, "Save Selected"},
        {111, "Extrusion"},
        {112, "Path Extrusion"},
        {119, "Select Special Opt"},
        {121, "Manip Reposition"},
        {122, "Revert Autosaved"},
        {123, "Show Manip"},
        {124, "Instance Mirror Opt"},
        {125, "Area Selection Opt"},
        {126, "Context Help"},
        {129, "Tutorials"},
        {131, "Show Grids"},
        {132, "Show Buttons"},
        {133, "Prev Button Page"},
        {134, "Next Button Page"},
        {135, "Select Groups"},
        {138, "Boolean Opt"},
        {139, "Slide Opt"},
        {140, "Bevel Opt"},
        {141, "Inset Opt"},
        {142, "Shell Opt"},
        {144, "Set View Image"},
        {145, "Select View Image"},
        {146, "Delete View Image"},
        {147, "Manipulator Opt"},
        {148, "Snap Surface"},
        {149, "Show View Images"},
        {150, ""},
        {160, "Soft Selection"},
        {161, "Soft Selection Opt"},
        {162, "Next Group"},
        {164, "Cube Opt"},
        {165, "Cylinder Opt"},
        {166, "Sphere Opt"},
        {167, "Cone Opt"},
        {168, "Torus Opt"},
        {169, "Lathe Opt"},
        {170, "Extrusion Opt"},
        {171, "Path Extrusion Opt"},
        {172, "Edge Tool Opt"},
        {173, "Polygon Tool Opt"},
        {174, "Circle Opt"},
        {175, "Arc Opt"},
        {176, "Grid Opt"},
        {177, "Mirror Opt"},
        {182, "Instance Mirror"},
        {183, "Ghost Shade"},
        {184, "Snap Component"},
        {185, "Paint Selection"},
        {186, "Area Selection"},
        {189, "Flatten Opt"},
        {190, "Render"},
        {191, "Render Opt"},
        {193, "Object Properties"},
        {194, "Light Opt"},
        {195, "Use Scene Lights"},
        {196, "Show Lights"},
        {197, "File Settings"},
        {198, "Auto Manip World"},
        {199, "Auto Manip Object"},
        {200, "Auto Manip Normal"},
        {201, "Auto Manip Off"},
        {202, "Auto Manip Std"},
        {203, "Manip To Object"},
        {204, "Normal Map Opt"},
        {206, "Constrain X"},
        {207, "Constrain Y"},
        {208, "Constrain Z"},
        {209, "Constrain XY"},
        {210, "Constrain YZ"},
        {211, "Constrain XZ"},
        {212, "Constrain Free"},
        {213, "Constrain Screen"},
        {214, "SubD Settings"},
        {218, "Extrude Opt"},
        {219, "Smooth Shade"},
        {220, "Fast Shade"},
        {221, "Fast Shade Wire"},
        {222, "Ghost Wire Shade"},
        {224, "Soft Sel Falloff +"},
        {225, "Soft Sel Falloff -"},
        {226, "Soft Sel Radius +"},
        {227, "Soft Sel Radius -"},
        {228, "Zoom View +"},
        {229, "Zoom View -"},
        {230, "Symmetry Opt"},
        {232, "Recenter Axis"},
        {237, "Save Settings"},
        {238, "Load Settings"},
        {240, "Topology Tool Opt"},
        {244, "Smooth Opt"},
        {246, "Multi Selection"},
        {247, "Snap Grid"},
        {248, "UVs XYZ"},
        {249, "Unwrap UVs"},
        {255, "3 Layout (Right)"},
        {256, "3 Layout (Left)"},
        {257, "Pin UVs"},
        {258, "UV Seam Toggle"},
        {259, "Symmetry Mode"},
        {260, "UV 2D"},
        {261, "UV 3D"},
        {262, "Live UV Unwrap"},
        {263, "Local Move Opt"},
        {264, "Local Scale Opt"},
        {265, "No Manip"},
        {266, "Pin UVs Toggle"},
        {267, "Unpin UVs"},
        {268, "UV Seam"},
        {270, "Displace Map"},
        {271, "Displace Map Opt"},
        {273, "Save Incr Opt"},
        {274, "Soft Sel Rad"},
        {276, "UVs Per Face"},
        {277, "UVs Planar"},
        {278, "UVs Unwrapped"},
        {279, "UVs Neighbors"},
        {280, "Arrange UVs"},
        {281, "Scale UVs Bounds"},
        {282, "Scale UVs Prop"},
        {283, "UVs Planar Opt"},
        {284, "Recreate UVs Opt"},
        {291, "Nudge UVs Rot +"},
        {292, "Nudge UVs Rot -"},
        {293, "Nudge UVs Opt"},
        {295, "Export UVs Image"},
        {296, "UVs Image Opt"},
        {297, "Select By Material"},
        {298, "Sel Creased Edges"},
        {299, "Select UV Seams"},
        {300, "Surface Tool Opt"},
        {301, "Ghost Unselected"},
        {304, "Snap Manip"},
        {305, "Snap Manip Opt"},
        {9003, "Sel Thru Compl"},
        {9004, "Sel Thru Subtract"},
        {9005, "Sel Thru Add"},
        {9006, "Sel Thru New"},
        {9007, "Sel Visible Compl"},
        {9008, "Sel Visible Subtract"},
        {9009, "Sel Visible Add"},
        {9010, "Sel Visible New"},
        {100116, "Clear File History"},
        {100119, "Local Rotate Opt"},
    };
    return table;
}

} // namespace

// The table goes first because its wording overrides the general command name; a number missing
// from it falls through to commandName. For example, 10 is found and gives "Delete".
QString floatingButtonCaption(int comID)
{
    const auto& table = captionTable();
    const auto found = table.find(comID);
    if (found != table.end())
        return QString::fromLatin1(found->second);
    if (comID == ComID::HoverStyleViewManipulation)
        return QString::fromLatin1(commandName(ComID::HoverStyleViewManipulation)) + QStringLiteral(" View Mode");
    return QString::fromLatin1(commandName(comID));
}

// Keeps a command number only if it lies in one of two ranges, both ends included, or equals one
// of four single commands; other numbers become NoFunction. A new command outside these ranges has
// to be added here or it is dropped.
int loadedButtonComID(int comID)
{
    const bool kept = (comID >= 0 && comID <= ComID::ToggleEdgeCrease) || comID == ComID::TestFunction ||
                      comID == ComID::TestTool ||
                      (comID >= ComID::Tweak && comID <= ComID::HoverStyleViewManipulation) ||
                      comID == ComID::ClearFileHistory || comID == ComID::LocalRotateOptions;
    return kept ? comID : ComID::NoFunction;
}

// ---- the button ------------------------------------------------------------------------------

QTZ_FloatingButton::QTZ_FloatingButton(QWidget* parent) : QWidget(parent) {}

// The button owns both pictures. Either may be null, which delete accepts.
QTZ_FloatingButton::~QTZ_FloatingButton()
{
    delete upImage;
    delete downImage;
}

// Serves both setters: image and file are references to the matching pair of members. The path is
// recorded even when the picture is refused, and reconcileTextButton goes by these recorded paths
// as well as by the pointers.
void QTZ_FloatingButton::setImage(QImage*& image, String& file, const String& path, bool reconcile)
{
    // Nulled at once, so a path that is refused below leaves no dangling pointer for paintEvent or
    // the destructor.
    delete image;
    image = nullptr;
    file = path;
    // the program's own pictures (":/...") are built in; of the files, a
    // folder, a device or a pipe is never opened
    const bool builtIn = path.text()[0] == ':';
    // Built-in pictures skip the file check because they are Qt resources, not files on disk. A
    // file that passes the check but can't be decoded still yields an object, a null QImage of
    // size 0 x 0, which paintEvent doesn't draw.
    if (!path.isEmpty() && (builtIn || checkRegularFile(path, imageFileLimit) == FileRefusal::None))
        image = new QImage(QString::fromUtf8(path.text()));
    if (reconcile)
        reconcileTextButton();
    resizeToImages();
}

void QTZ_FloatingButton::setUpImage(const String& path, bool reconcile) { setImage(upImage, upFile, path, reconcile); }

void QTZ_FloatingButton::setDownImage(const String& path, bool reconcile)
{
    setImage(downImage, downFile, path, reconcile);
}

// Takes the largest width and the largest height separately, so either picture fits. With 64 x 32
// up, 48 x 40 down and doubleResolution set, the widget becomes 32 x 20. Without pictures it
// shrinks to 0 x 0.
void QTZ_FloatingButton::resizeToImages()
{
    int w = 0;
    int h = 0;
    for (const QImage* image : {upImage, downImage})
        if (image) {
            w = std::max(w, image->width());
            h = std::max(h, image->height());
        }
    const double scale = doubleResolution ? 2.0 : 1.0;
    resize(int(w / scale), int(h / scale));
}

void QTZ_FloatingButton::makeTextButton()
{
    // Both calls pass false for reconcile: after the first one only the up picture is the default,
    // so reconciling there would remove it again and could come back to this method without end.
    setUpImage(defaultUpFile, false);
    setDownImage(defaultDownFile, false);
    isTextButton = true;
    doubleResolution = true;
    // The setters above already resized, but with the previous doubleResolution; the size has to
    // be worked out again now that it is true.
    resizeToImages();
    setStyleSheet(QStringLiteral("color:#ffffff"));
    // Read from comID at this moment, so comID must be set before the button turns into a text
    // button.
    caption = floatingButtonCaption(comID);
}

// Keeps the default pictures as a pair: once one side has its own picture, a default on the other
// side is dropped. Example: a text button given its own up picture loses the default down picture,
// its caption and isTextButton. If that up picture was refused, both pointers are now null and the
// last step makes it a text button again.
void QTZ_FloatingButton::reconcileTextButton()
{
    if (upFile != defaultUpFile && downFile == defaultDownFile) {
        delete downImage;
        downImage = nullptr;
        downFile = String("");
    }
    // Can't run after the block above in the same call, since one needs a non-default up path and
    // the other the default one.
    if (downFile != defaultDownFile && upFile == defaultUpFile) {
        delete upImage;
        upImage = nullptr;
        upFile = String("");
    }
    if (!(upFile == defaultUpFile && downFile == defaultDownFile)) {
        isTextButton = false;
        caption = QString();
    }
    // Without this fallback the widget would be 0 x 0, with nothing to see or click.
    if (!upImage && !downImage)
        makeTextButton();
}

// Pressed while the mouse holds it or while a bound variable equals this button's value. Buttons
// bound to one integer with different values therefore behave like a radio group. The variables
// are read at each call, so they must outlive the button.
bool QTZ_FloatingButton::looksPressed() const
{
    return down || (boolBinding && *boolBinding == boolValue) || (intBinding && *intBinding == intValue);
}

void QTZ_FloatingButton::mousePressEvent(QMouseEvent* event)
{
    pressX = qRound(event->localPos().x());
    pressY = qRound(event->localPos().y());
    // Set before the signal, so a slot that asks looksPressed already gets true. The click is
    // reported on press, not on release.
    down = true;
    emit buttonClicked();
    repaint();
}

void QTZ_FloatingButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Sent for drags too, and before the drag signal; down is still true while both signals run.
    emit buttonReleased();
    const int distance =
        std::abs(qRound(event->localPos().x()) - pressX) + std::abs(qRound(event->localPos().y()) - pressY);
    // The distance is horizontal plus vertical travel: a press at (10, 10) released at (13, 6)
    // counts 3 + 4 = 7. A distance equal to the threshold is not a drag.
    if (distance > dragThreshold)
        emit buttonReleasedAfterDrag();
    down = false;
    repaint();
}

void QTZ_FloatingButton::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage* image = upImage;
    // A pressed button without a down picture shows its up picture at half opacity instead.
    if (looksPressed()) {
        if (downImage)
            image = downImage;
        else
            painter.setOpacity(0.5);
    }
    // A button with only a down picture shows it faded until the mouse holds it, then at full
    // opacity.
    if (!down && !upImage) {
        image = downImage;
        painter.setOpacity(0.5);
    }
    const double scale = doubleResolution ? 2.0 : 1.0;
    // The target is divided by the scale and the source is the whole picture, so a 64-pixel
    // picture covers 32 units, matching resizeToImages.
    if (image && !image->isNull())
        painter.drawImage(QRectF(0, 0, image->width() / scale, image->height() / scale), *image, QRectF(image->rect()));
    if (!caption.isEmpty()) {
        // Undoes the fading above, so the caption stays fully opaque over a half-opaque picture.
        painter.setOpacity(1.0);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, caption);
    }
}

// ---- pages and their layout ----------------------------------------------------------------

void ButtonPage::insertButtonAfter(QTZ_FloatingButton* button, QTZ_FloatingButton* after)
{
    // If after isn't on the page, the button goes to the end. The position matters, because edge
    // runs are placed in page order.
    const int32_t at = buttons.indexOf(after);
    if (at < 0)
        buttons.append(button);
    else
        buttons.insertAt(at + 1, button);
}

// Gives the matching buttons in page order, or an empty array. They are the page's own pointers,
// not copies.
Array<QTZ_FloatingButton*> buttonsWithAnchor(const ButtonPage& page, int anchorType)
{
    Array<QTZ_FloatingButton*> found;
    for (int32_t i = 0; i < page.buttons.count; ++i)
        if (page.buttons[i]->anchorType == anchorType)
            found.append(page.buttons[i]);
    return found;
}

namespace {

// Places the anchor types that form rows and columns. Types 14 and 0 run down the left side, 15
// and 1 down the right; 16, 2 and 17 run along the top from left, centre and right, and 3 along
// the bottom.
void placeEdgeRuns(const ButtonPage& page, int W, int H)
{
    for (int type : {14, 15, 0, 1}) {
        const Array<QTZ_FloatingButton*> run = buttonsWithAnchor(page, type);
        if (run.count == 0)
            continue;
        // Gaps lie only between buttons. Three buttons of height 32 with spacing 4 total 104; in a
        // view 600 high, a centred column starts at 248 and continues at 284 and 320.
        int total = page.spacing * (run.count - 1);
        for (int32_t i = 0; i < run.count; ++i)
            total += run[i]->height();
        int y = (type == 14 || type == 15) ? 45 : (H - total) / 2;
        for (int32_t i = 0; i < run.count; ++i) {
            QTZ_FloatingButton* button = run[i];
            const int x = (type == 14 || type == 0) ? page.margin : W - page.margin - button->width();
            // The page offset is added after centring, so it shifts the whole run. Buttons placed
            // by placeSingly don't use it.
            button->move(x + page.offsetX, y + page.offsetY);
            y += button->height() + page.spacing;
        }
    }
    for (int type : {2, 3, 16, 17}) {
        const Array<QTZ_FloatingButton*> run = buttonsWithAnchor(page, type);
        if (run.count == 0)
            continue;
        int total = page.spacing * (run.count - 1);
        for (int32_t i = 0; i < run.count; ++i)
            total += run[i]->width();
        // Type 17 subtracts the whole run's width, so its last button ends at the right margin
        // while the order still reads left to right.
        int x = type == 16 ? page.margin : type == 17 ? W - total - page.margin : (W - total) / 2;
        for (int32_t i = 0; i < run.count; ++i) {
            QTZ_FloatingButton* button = run[i];
            // Each bottom button uses its own height, so buttons of different heights line up
            // along their lower edges.
            const int y = type == 3 ? H - 8 - button->height() : 21;
            button->move(x + page.offsetX, y + page.offsetY);
            x += button->width() + page.spacing;
        }
    }
}

// Clamped into low .. high; NaN takes the lower bound first.
float clampToView(float value, float high)
{
    // NaN compares false with everything, so without its own test it would pass both limits and
    // reach the conversion to int, which is undefined for it.
    if (std::isnan(value) || value < 0.0f)
        value = 0.0f;
    // Tested last, so the upper bound wins when it is negative: a button 120 wide in a view 100
    // wide gets -21.
    return value > high ? high : value;
}

// Finds an anchor point in the view, then puts the button's lower left corner there, shifted by
// positionX to the right and positionY upwards, and clamps the result into the view.
void placeSingly(const ButtonPage& page, int W, int H)
{
    const float middleX = (W - 1) * 0.5f - 0.5f;
    const float middleY = (H - 1) * 0.5f;
    for (int32_t i = 0; i < page.buttons.count; ++i) {
        QTZ_FloatingButton* button = page.buttons[i];
        float ax = 0.0f;
        float ay = 0.0f;
        switch (button->anchorType) {
        case 4:
            ax = 0.0f;
            ay = 0.0f;
            break;
        case 5:
            ax = 0.0f;
            ay = middleY;
            break;
        case 6:
            ax = 0.0f;
            ay = float(H);
            break;
        case 7:
            ax = float(W);
            ay = 0.0f;
            break;
        case 8:
            ax = float(W);
            ay = middleY;
            break;
        case 9:
            ax = float(W);
            ay = float(H);
            break;
        case 10:
            ax = middleX;
            ay = 0.0f;
            break;
        case 11:
            ax = middleX;
            ay = float(H);
            break;
        case 12:
            ax = middleX;
            ay = middleY;
            break;
        case 13:
            // The anchor is a percentage of the view, with y counted from the bottom: 25 in a view
            // 601 high gives 0.75 * 600 = 450 from the top.
            ax = button->anchorPointX / 100.0f * (W - 1) - 0.5f;
            ay = (1.0f - button->anchorPointY / 100.0f) * (H - 1);
            break;
        // Skips the types that placeEdgeRuns has already placed.
        default: continue;
        }
        const float x = clampToView(ax + button->positionX, float(W - 1 - button->width()));
        // Qt's y grows downwards, hence the subtractions. For type 6 with H 600, height 40 and
        // positionY 10, y is 550; with positionY 0 it would be 560 and is clamped to 559. At a top
        // anchor, moving down takes a negative positionY.
        const float y = clampToView(ay - button->height() - button->positionY, float(H - 1 - button->height()));
        button->move(int(std::trunc(x)), int(std::trunc(y)));
    }
}

} // namespace

void layoutButtonPages(const Array<ButtonPage*>& pages, const ButtonPage* current, int width, int height,
                       bool showButtons)
{
    // Hidden pages are placed too, and before anything is shown, so a button doesn't appear at its
    // old position first.
    for (int32_t p = 0; p < pages.count; ++p) {
        placeEdgeRuns(*pages[p], width, height);
        placeSingly(*pages[p], width, height);
    }
    for (int32_t p = 0; p < pages.count; ++p) {
        // Persistent pages show alongside the current one. A null current leaves just the
        // persistent pages, and showButtons false hides them as well.
        const bool shown = showButtons && (pages[p]->persistent || pages[p] == current);
        for (int32_t i = 0; i < pages[p]->buttons.count; ++i) {
            QTZ_FloatingButton* button = pages[p]->buttons[i];
            if (shown) {
                // Raising in page order puts later buttons on top where shown ones overlap.
                button->raise();
                button->show();
            } else {
                button->lower();
                button->hide();
            }
        }
    }
}
