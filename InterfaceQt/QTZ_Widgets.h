#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>

#include "core/Array.h"
#include "core/String.h"

class LengthUnit;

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
        Array<int32_t> heights; // preferred, index by index with items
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
