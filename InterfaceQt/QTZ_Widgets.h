#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>
#include <QWidgetAction>

#include "core/Array.h"
#include "core/String.h"

class Bitmap;
class BrushSettings;
class FalloffCurve;
class LengthUnit;
class Material;

// A layout of rows, stacked from the top. In mode 1 a row of two widgets
// is a label and its field: the label ends at a split shared by every such
// row and the field starts columnGap right of it; any other row is centred.
// In mode 2 (the holder) each row gets an equal share of the height and its
// items share the width, so a single scroll area fills the window. Widgets
// are never deleted by the layout, only their layout items.
class QTZ_RowsLayout : public QLayout
{
public:
    enum Mode { Rows = 1, Holder = 2 };

    // A row of items, or a column of the two-widget rows. Row totals: sums
    // of widths, largest heights; column totals: largest widths, sums of
    // heights.
    struct Row {
        Array<QLayoutItem*> items; // not owned
        Array<int32_t> heights;    // preferred, index by index with items
        Array<int32_t> widths;
        int32_t minimumWidth = 0;
        int32_t preferredWidth = 0;
        int32_t minimumHeight = 0;
        int32_t preferredHeight = 0;
    };

    int32_t mode;
    int32_t columnGap = 4;
    int32_t rowSpacing = 2;
    Array<QLayoutItem*> itemList; // owned
    Array<Row> rows;
    Array<Row> columns; // empty or two
    int32_t minimumWidth = 0;
    int32_t minimumHeight = 0;
    int32_t preferredWidth = 0;
    int32_t preferredHeight = 0;

    // Becomes parent's layout; margin 0.
    QTZ_RowsLayout(QWidget* parent, int mode);
    ~QTZ_RowsLayout() override;

    // w alone in a new row at the bottom.
    void appendRow(QWidget* w);
    // w at the end of row (>= 0), made with empty rows before it when
    // missing; a row reaching two items puts them into the two columns.
    void addToRow(QWidget* w, int row);
    // Takes every item out and forgets the rows; the widgets stay.
    void clear();
    void recalculate();

    void addItem(QLayoutItem* item) override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;

private:
    void placeRows(const QRect& rect);
    void placeHolder(const QRect& rect);
};

// A flow layout: items left to right at their preferred sizes, wrapping to
// a new line where the next would pass the right edge (the first item of a
// line never wraps). The parent's minimum height follows the wrapped height.
class QTZ_FlexLayout : public QLayout
{
public:
    QList<QLayoutItem*> itemList; // owned

    explicit QTZ_FlexLayout(QWidget* parent);
    ~QTZ_FlexLayout() override;

    void addItem(QLayoutItem* item) override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    void doLayout(const QRect& rect);
};

// A read-only one-line field for shown values; the owner sets its text.
class QTZ_TextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit QTZ_TextField(QWidget* parent);
};

// The length unit the interface shows lengths in: a copy of lengthUnit
// taken while the main window is built; null shows lengths as plain numbers.
extern LengthUnit* interfaceLengthUnit;

// The drag shared by every number field (one mouse, one drag at a time):
// the press point, the largest distance along an axis since the press, the
// axis, the pixels per step beyond the dead zone, and the speed factor of
// the last press, which the wheel also uses.
struct NumberFieldDrag {
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t largestOffset = 0;
    bool movingHorizontally = true;
    float pixelsPerStep = 2.0f;
    bool deadZone = true;
    int32_t deadZonePixels = 5;
    float speed = 1.0f;
};
extern NumberFieldDrag numberFieldDrag;

// A one-line field bound to an int or float owned elsewhere. Typing writes
// the variable at every keystroke; dragging with a button held steps it
// (right button twice, middle half as fast), the wheel steps it by one.
// Every write clamps, zeroes magnitudes below 1e-6 and sends
// valueWasChanged. A length shows and reads in interfaceLengthUnit.
// The creator calls init, sets the members, then updateText.
class QTZ_NumberField : public QLineEdit
{
    Q_OBJECT
public:
    enum ValueType : uint8_t { NoValue = 0, IntValue = 1, FloatValue = 2 };

    void* variable = nullptr;
    uint8_t valueType = NoValue;
    uint8_t logarithmic = 0; // 1: step is the factor between neighbours
    double step = 1.0;
    double minMagnitude = 0.01; // logarithmic: the smallest non-zero magnitude
    double minimum = 0.0;
    double maximum = 0.0;
    double startValue = 0.0; // at the press, or before the wheel step
    uint8_t hasMinimum = 0;
    uint8_t hasMaximum = 0;
    uint8_t isLength = 0;

    using QLineEdit::QLineEdit;

    // Unbound, linear step 1, no bounds; 19 high, 40 to 90 wide; no
    // tracking, no context menu.
    void init();
    // init, then bound to value as a float of at least 0 that steps by
    // stepSize, and shown.
    void initNonNegativeFloat(float* value, double stepSize);
    // init, then bound to value as an int from 0 to maximum that steps by
    // 1, and shown.
    void initIntUpTo(int32_t* value, double maximumValue);
    // Shows the variable (setting the text sends no textEdited).
    void updateText();
    // Clamps v, writes it and sends valueWasChanged.
    void setValue(double v);
    // The variable as a double; 0 unbound.
    double value() const;
    // The value of step count s from startValue (linear or logarithmic).
    double steppedValue(double s) const;
    // The text as a length in the unit; false when it cannot be read.
    static bool readLength(const QByteArray& text, double& v);

signals:
    void valueWasChanged();
    void focusLeft();

public slots:
    void onTextEdited(const QString& text);
    void onEditingFinished();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

// A check box bound to a bool: checking or unchecking, by the user or from
// code, writes the bool; boolStateChanged goes out only when that changed it.
class QTZ_CheckField : public QCheckBox
{
    Q_OBJECT
public:
    bool* variable;

    // The creator sets the check state from the bool afterwards.
    QTZ_CheckField(const QString& text, bool* variable, QWidget* parent);

signals:
    void boolStateChanged();

public slots:
    void onStateChanged(int state);
};

// Fills a presets list: "Presets", then the name of every "*.zrp" file in
// folder (by name, case ignored, without the extension); returns those
// files' paths in list order.
QStringList fillPresetList(QComboBox* list, const QString& folder);

// A drop-down list bound to an int: every change of the current index, by
// the user, by code or by the toolkit (first item added: 0; cleared: -1),
// is written into the int. Owners listen to activated(int).
class QTZ_ComboBox : public QComboBox
{
    Q_OBJECT
public:
    int32_t* variable;

    explicit QTZ_ComboBox(int32_t* variable);

    // The toolkit's width, at least 90; height 21.
    QSize sizeHint() const override;

public slots:
    void valueChanged(int index);
};

// A line edit bound to a String: every finished edit (Return, or the focus
// leaving) stores the text and sends zarnStringEdited, changed or not.
class QTZ_StringField : public QLineEdit
{
    Q_OBJECT
public:
    String* variable; // never null

    QTZ_StringField(String* variable, QWidget* parent);

    void updateFromValue();

signals:
    void zarnStringEdited();

public slots:
    void onEditingFinished();
};

// A path edit with a "..." button that asks for a file ("Choose file") in
// startFolder, or the current path's folder. Every finished edit and every
// use of the button, cancelled or not, stores the shown path in the String
// (when there is one) and sends fileChosen.
class QTZ_FileField : public QWidget
{
    Q_OBJECT
public:
    QPushButton* browseButton;
    QLineEdit* pathEdit;
    QString startFolder;
    QString filter;
    String* variable; // may be null

    QTZ_FileField(QWidget* parent, String* variable, const QString& filter, const QString& startFolder);

    void updateFromValue();

signals:
    void fileChosen();

public slots:
    void buttonPushed();
    void fileFieldEdited();
};

// A button painted in a colour of three floats (0 to 1); a click asks for a
// new colour and, when one is chosen, stores it and sends colorChosen. Its
// own click handling runs before any owner's.
class QTZ_ColorButton : public QToolButton
{
    Q_OBJECT
public:
    float* color; // red, green, blue

    QTZ_ColorButton(float* color, QWidget* parent);

    // The style sheet "background-color:#rrggbb;" of the colour, each
    // component held to 0 to 1 (NaN as 0) and truncated from x 255.
    void updateColor();

signals:
    void colorChosen();

public slots:
    void onButtonPressed(bool checked);
};

// A 70 x 21 push button that reports its comID when clicked; with
// textIsImage the text names an image, shown as a 128 x 128 icon on a
// 136 x 136 button.
class QTZ_ComIDButton : public QPushButton
{
    Q_OBJECT
public:
    int32_t comID;

    QTZ_ComIDButton(const QString& text, QWidget* parent, int32_t comID, bool textIsImage = false);

signals:
    void clicked(int comID);

public slots:
    void onClicked();
};

// A tool button that tells which mouse button clicked it: every click sends
// mouseClicked, then leftClicked, rightClicked or middleClicked. The left
// button clicks by the toolkit's rules (released over the button, or the
// keyboard); a right or middle release clicks wherever the pointer is, when
// that button made the last press. Every press is accepted.
class QTZ_ToolButton : public QToolButton
{
    Q_OBJECT
public:
    // The button of the last press; left before any press, so keyboard
    // activation reports a left click.
    Qt::MouseButton pressedButton = Qt::LeftButton;

    explicit QTZ_ToolButton(QWidget* parent);

signals:
    void mouseClicked(Qt::MouseButton button, bool checked = false);
    void leftClicked(bool checked = false);
    void rightClicked(bool checked = false);
    void middleClicked(bool checked = false);

public slots:
    void onClicked(bool checked = false);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The push button of the same kind; it takes only left presses, so a right
// or middle press also reaches its parent.
class QTZ_PushButton : public QPushButton
{
    Q_OBJECT
public:
    Qt::MouseButton pressedButton = Qt::LeftButton;

    explicit QTZ_PushButton(QWidget* parent);

signals:
    void mouseClicked(Qt::MouseButton button, bool checked = false);
    void leftClicked(bool checked = false);
    void rightClicked(bool checked = false);
    void middleClicked(bool checked = false);

public slots:
    void onClicked(bool checked = false);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A 44 x 44 picture button with a caption beneath, showing a brush (its
// image, or its falloff curve, with its hot key in the corner) or a
// material (its thumbnail). The brush or material belongs to the editor,
// which sets exactly one of them, gives the widget its parent, calls
// buildContents, and calls updateImage after changing it or selected.
class QTZ_ImageToolButton : public QWidget
{
    Q_OBJECT
public:
    QLabel* caption = nullptr;
    QTZ_ToolButton* button = nullptr;
    BrushSettings* brush = nullptr;
    Material* material = nullptr;
    bool selected = false; // drawn as a highlight border

    explicit QTZ_ImageToolButton(QWidget* parent = nullptr);

    void buildContents();
    // Picture, caption and tool tip from the brush or material.
    void updateImage();
    // The bitmap sampled into the 44 x 44 icon, upright (the bitmap's first
    // row at the top), its first three bytes read as red, green and blue;
    // positions the bitmap cannot supply are black. Then decorated.
    void setIconBitmap(const Bitmap& bitmap);
    // The brush's hot key in the lower right corner; the selection border.
    void decorateIcon(QImage& picture);

signals:
    void buttonWasPressed(QTZ_ImageToolButton* button);
    void buttonLeftClicked(QTZ_ImageToolButton* button);
    void buttonRightClicked(QTZ_ImageToolButton* button);
    void buttonMiddleClicked(QTZ_ImageToolButton* button);

public slots:
    void onMouseClick(Qt::MouseButton which);
};

// The header line of a collapsible section: a minus sign (open) or a plus
// sign (closed) and a title. A click shows or hides the registered widgets,
// which belong to their own parents; a section starts open whatever their
// state, and a widget destroyed elsewhere leaves the list.
class QTZ_HideButton : public QToolButton
{
    Q_OBJECT
public:
    bool expanded = true;
    QString title;
    Array<QWidget*> widgets;
    int32_t arrowSize = 2;

    // title is UTF-8; 13 high.
    QTZ_HideButton(QWidget* parent, const char* title);

    // Registers w once.
    void addWidget(QWidget* w);

    // Whether the section shows: no widgets, or the first one visible.
    bool sectionShown() const;
    // Shows or hides the section's widgets and draws the arrow to match.
    void setExpanded(bool open);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void onButtonPressed(bool checked = false);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A menu entry: the comID it runs (or, for a plain-text entry, any number
// its owner chooses), the program variable its check mark shows (a bool, or
// an int compared with radioValue) and the text of its keyboard shortcut,
// which the menu fills before it shows. The variable belongs to its owner
// and outlives the entry.
class QTZ_MenuAction : public QWidgetAction
{
    Q_OBJECT
public:
    enum Binding { NoBinding = 0, BoolBinding = 1, IntBinding = 2 };

    int32_t comID;
    void* boundVariable = nullptr;
    int32_t bindingKind = NoBinding;
    int32_t radioValue = 0;
    String shortcutText;

    // Text: the menu label of comID (empty for an id without one).
    QTZ_MenuAction(int comID, QObject* parent);
    // Checkable, checked while *variable is true.
    QTZ_MenuAction(int comID, QObject* parent, bool* variable);
    // Checkable, checked while *variable equals value.
    QTZ_MenuAction(int comID, QObject* parent, int32_t* variable, int32_t value);
    // The given text, no binding.
    QTZ_MenuAction(int comID, const QString& text, QObject* parent);

    // The check mark's state for the bound variable now; the action's own
    // checked state when unbound.
    bool boundState() const;
    // Copies boundState into the action's checked state (bound actions only).
    void updateChecked();
};

// A 90 x 90 picture in which a falloff curve, owned by its brush, is
// shaped by dragging its two inner control points (the ends never move);
// every change recomputes the curve's table, redraws and sends dragged
// with the position less the 5-pixel inset. Without a curve nothing is
// drawn and the mouse is ignored. showBitmap shows a picture instead; the
// mouse is then ignored until the next drawCurve, so that no drag edits a
// curve the picture does not show.
class QTZ_CurveEditor : public QLabel
{
    Q_OBJECT
public:
    bool editing = false;          // a button is down over the editor
    FalloffCurve* curve = nullptr; // not owned
    QImage* image;                 // owned; what the label shows
    int32_t pickedPoint = 1;       // the control point being dragged
    bool showingBitmap = false;

    QTZ_CurveEditor(const QString& text, QWidget* parent);
    ~QTZ_CurveEditor() override;

    // Draws the curve, its control points and end handles into image and
    // shows it; nothing without a curve.
    void drawCurve();
    // Shows the bitmap, upright, sampled into image; black where the
    // bitmap supplies no pixel.
    void showBitmap(const Bitmap& bitmap);

signals:
    void dragged(int x, int y);
    void clicked(int x, int y); // declared for owners; never sent

public slots:
    // Moves a control point to the widget position (x, y); the first click
    // picks the inner point nearest to it.
    void onCurveEdit(int x, int y, bool firstClick);
    void onCurveEdit(int x, int y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// "Load", "Save" and a presets list in one row, centred: the bar of the
// settings editors and option dialogs that save their groups.
struct QTZ_PresetsBar {
    QWidget* bar = nullptr;
    QTZ_ComIDButton* loadButton = nullptr;
    QTZ_ComIDButton* saveButton = nullptr;
    QTZ_ComboBox* presets = nullptr;
};

// The bar, a child of parent, its list bound to presetIndex.
QTZ_PresetsBar makePresetsBar(QWidget* parent, int* presetIndex);
