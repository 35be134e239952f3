#pragma once

#include <functional>

#include <QLayout>
#include <QLineEdit>
#include <QList>
#include <QPushButton>

#include "core/Array.h"
#include "core/String.h"

class LengthUnit;
class PrefItem;

// Whether a row's item still exists; the option window that owns the rows
// answers, since a group may be emptied while its rows show.
using ItemCheck = std::function<bool(const PrefItem*)>;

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

// A push button that tells which id it carries when clicked.
class QTZ_ComIDButton : public QPushButton
{
    Q_OBJECT
public:
    int id;

    QTZ_ComIDButton(const QString& text, QWidget* parent, int id);

signals:
    void clicked(int id);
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

// The button of a Colour option item, filled with the item's colour; a
// click asks for a new colour and stores it.
class QTZ_ColourButton : public QPushButton
{
    Q_OBJECT
public:
    PrefItem* item;
    ItemCheck isLive; // empty: the item always exists

    QTZ_ColourButton(PrefItem* item, QWidget* parent);

    // Fills the button with the item's colour.
    void showColour();
    // Stores a colour (each channel 0 to 1) and shows it; true when the
    // item changed.
    bool setColour(double red, double green, double blue);

signals:
    void colourEdited();
};
