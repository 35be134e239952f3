/*
 * Supplies the layouts and input widgets of the interface. The two layouts place children in rows
 * or in wrapping lines. The bound fields work on a variable of the caller through a pointer, so
 * that variable must outlive them; where a field has an update method, a change made elsewhere
 * shows only after calling it. The click-reporting buttons remember which mouse button went down,
 * so that right and middle clicks are signalled as well as left ones. The curve editor moves the
 * control points of the curve it is given and redraws itself after each change.
 */
#include "InterfaceQt/QTZ_Widgets.h"

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QIcon>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "InterfaceQt/QTZ_ColorStyle.h"
#include "core/Bitmap.h"
#include "core/LengthUnit.h"
#include "mesh/Material.h"
#include "scene/commands/CommandNames.h"
#include "scene/tools/BrushSettings.h"
#include "shapes/FalloffCurve.h"

// ---- rows layout --------------------------------------------------------------

QTZ_RowsLayout::QTZ_RowsLayout(QWidget* parent, int layoutMode) : QLayout(parent), mode(layoutMode)
{
    setContentsMargins(0, 0, 0, 0);
    recalculate();
}

QTZ_RowsLayout::~QTZ_RowsLayout()
{
    // Only the layout items are owned here; the widgets they stand for belong to their parent
    // widget and live on.
    for (int32_t i = 0; i < itemList.count; ++i)
        delete itemList[i];
}

void QTZ_RowsLayout::appendRow(QWidget* w)
{
    // addWidget ends in addItem, which appends to itemList, so the item just made for w is the
    // last one there.
    addWidget(w);
    Row row;
    row.items.append(itemList[itemList.count - 1]);
    rows.append(row);
    recalculate();
}

// Missing rows are created empty up to the wanted one: row 3 in an empty layout makes rows 0 to 3.
// The row must be 0 or more.
void QTZ_RowsLayout::addToRow(QWidget* w, int row)
{
    addWidget(w);
    QLayoutItem* item = itemList[itemList.count - 1];
    while (rows.count <= row)
        rows.append(Row());
    Row& target = rows[row];
    target.items.append(item);
    // Only when a row gets its second widget do its two items enter the columns, so rows with one
    // widget never influence the split between labels and fields. A third widget joins no column.
    // The indexOf test keeps an item from being listed twice when a row drops to one item and is
    // filled up again.
    if (target.items.count == 2) {
        while (columns.count < 2)
            columns.append(Row());
        for (int32_t c = 0; c < 2; ++c)
            if (columns[c].items.indexOf(target.items[c]) < 0)
                columns[c].items.append(target.items[c]);
    }
    recalculate();
}

void QTZ_RowsLayout::clear()
{
    // takeAt unlinks the item from its row and column before it is deleted, so the recalculation
    // inside takeAt never asks a deleted item for its size.
    while (itemList.count > 0)
        delete takeAt(0);
    itemList.clear();
    rows.clear();
    columns.clear();
    recalculate();
}

// Refreshes the cached sizes of rows and columns and derives the layout's own minimum and
// preferred size from them. It must run after each change of the items, and setGeometry repeats it
// because size hints can change meanwhile. In Holder mode the width comes from the widest row; in
// Rows mode it comes from the columns alone, so a row with one widget adds height but no width.
void QTZ_RowsLayout::recalculate()
{
    const int32_t S = rowSpacing;
    minimumWidth = minimumHeight = preferredWidth = preferredHeight = 0;
    int32_t widest = 0;
    for (int32_t r = 0; r < rows.count; ++r)
        widest = qMax(widest, rows[r].items.count);

    // rows: widths add up, heights take the tallest
    for (int32_t r = 0; r < rows.count; ++r) {
        Row& row = rows[r];
        row.heights.clear();
        row.widths.clear();
        row.minimumWidth = row.preferredWidth = row.minimumHeight = row.preferredHeight = 0;
        for (int32_t i = 0; i < row.items.count; ++i) {
            const QSize hint = row.items[i]->sizeHint();
            const QSize least = row.items[i]->minimumSize();
            row.heights.append(hint.height());
            row.widths.append(hint.width());
            row.minimumWidth += least.width();
            row.preferredWidth += hint.width();
            row.minimumHeight = qMax(row.minimumHeight, least.height());
            row.preferredHeight = qMax(row.preferredHeight, hint.height());
        }
        // The spacing is counted once above each row, as placeRows uses it: with a spacing of 5,
        // two rows 19 high need 48.
        minimumHeight += S + row.minimumHeight;
        preferredHeight += S + row.preferredHeight;
        if (mode == Holder) {
            minimumWidth = qMax(minimumWidth, row.minimumWidth);
            preferredWidth = qMax(preferredWidth, row.preferredWidth);
        }
    }

    // columns: widths take the widest, heights add up
    for (int32_t c = 0; c < columns.count; ++c) {
        Row& column = columns[c];
        column.heights.clear();
        column.widths.clear();
        column.minimumWidth = column.preferredWidth = column.minimumHeight = column.preferredHeight = 0;
        for (int32_t i = 0; i < column.items.count; ++i) {
            const QSize hint = column.items[i]->sizeHint();
            const QSize least = column.items[i]->minimumSize();
            column.heights.append(hint.height());
            column.widths.append(hint.width());
            column.minimumWidth = qMax(column.minimumWidth, least.width());
            column.preferredWidth = qMax(column.preferredWidth, hint.width());
            column.minimumHeight += least.height();
            column.preferredHeight += hint.height();
        }
        if (mode == Rows) {
            minimumWidth += column.minimumWidth;
            preferredWidth += column.preferredWidth;
        }
    }

    // the gap between the widgets of the widest row
    const int32_t gap = widest == 2 ? columnGap : widest < 2 ? 0 : (widest - 1) * S;
    // The gap is added once for the whole layout, because the sums above hold bare widget widths.
    minimumWidth += gap;
    preferredWidth += gap;
}

void QTZ_RowsLayout::addItem(QLayoutItem* item) { itemList.append(item); }

// A Holder divides whatever space it is given, so its minimum is a fixed 100 by 100 and does not
// follow its rows.
QSize QTZ_RowsLayout::minimumSize() const
{
    if (mode == Holder)
        return QSize(100, 100);
    return QSize(minimumWidth, minimumHeight);
}

void QTZ_RowsLayout::setGeometry(const QRect& rect)
{
    recalculate();
    if (itemList.count == 0 || rows.count == 0)
        return;
    if (mode == Holder)
        placeHolder(rect);
    else
        placeRows(rect);
}

void QTZ_RowsLayout::placeRows(const QRect& rect)
{
    const int32_t S = rowSpacing;
    const int32_t W = rect.width();

    // the split between labels and fields
    int32_t split = W / 2;
    if (columns.count == 2) {
        // The split is the x at which the labels end; the fields begin columnGap further right.
        // Half of the spare width goes to the left of the labels: in a width of 300, columns of 80
        // and 100 leave 120 over and put the split at 140. Without spare width the widest label
        // starts at 0.
        split = columns[0].preferredWidth;
        const int32_t slack = W - columns[0].preferredWidth - columns[1].preferredWidth;
        if (slack >= 2)
            split += slack / 2;
    }
    // Narrows a widget that would come closer than S to the right edge: with W 200, S 5 and x 120,
    // a width of 90 becomes 75.
    auto placedWidth = [W, S](int32_t x, int32_t w) { return x + S + w <= W ? w : W - S - x; };

    int32_t y = S;
    for (int32_t r = 0; r < rows.count; ++r) {
        const Row& row = rows[r];
        const int32_t n = row.items.count;
        int32_t x = 0;
        if (n == 2) {
            // A label is right-aligned to the split: 60 wide with the split at 140, it starts at
            // 80.
            x = split - row.widths[0];
        } else if (n > 0) {
            // A single widget is centred: 70 wide in 300, it starts at 115. A row wider than the
            // space would start left of the edge and is held at 0 below.
            x = int32_t((double(W - row.preferredWidth) / 2.0) - (n - 1) * S);
            x = qMax(0, x);
        }
        for (int32_t i = 0; i < n; ++i) {
            QLayoutItem* item = row.items[i];
            const int32_t width = placedWidth(x, row.widths[i]);
            const int32_t before = item->geometry().height();
            const int32_t top = y + int32_t(double(row.preferredHeight - (before - 1)) / 2.0);
            item->setGeometry(QRect(x, top, width, row.heights[i]));
            x += width + (n == 2 ? columnGap : S);
        }
        y += S + row.preferredHeight;
    }
}

// Gives each row the same height and each widget of a row the same width, whatever their hints.
// The left margin serves for all four sides. There must be at least one row, which setGeometry
// checks before the division. Integer division can leave some pixels unused at the end: three rows
// in a height of 100 without margin are 33 each.
void QTZ_RowsLayout::placeHolder(const QRect& rect)
{
    const int32_t S = rowSpacing;
    const int32_t W = rect.width();
    const int32_t H = rect.height();
    const QMargins margins = contentsMargins();
    const int32_t m = margins.left();
    const int32_t rowHeight = (H - 2 * m) / rows.count;
    int32_t y = m;
    for (int32_t r = 0; r < rows.count; ++r) {
        const Row& row = rows[r];
        const int32_t n = row.items.count;
        if (n > 0) {
            const int32_t width = (W - (n - 1) * S - 2 * m) / n;
            int32_t x = m;
            for (int32_t i = 0; i < n; ++i) {
                row.items[i]->setGeometry(QRect(x, y, width, rowHeight));
                x += width + S;
            }
        }
        y += rowHeight;
    }
}

QLayoutItem* QTZ_RowsLayout::itemAt(int index) const
{
    if (index < 0 || index >= itemList.count)
        return nullptr;
    return itemList[index];
}

// Passes ownership of the item to the caller. A bad index gives null, which is how loops over a
// QLayout find their end. The item also leaves its row, so a row of two becomes a row of one and
// is placed centred from then on.
QLayoutItem* QTZ_RowsLayout::takeAt(int index)
{
    if (index < 0 || index >= itemList.count)
        return nullptr;
    QLayoutItem* item = itemList[index];
    for (int32_t i = index; i + 1 < itemList.count; ++i)
        itemList[i] = itemList[i + 1];
    --itemList.count;
    // the rows and columns stay, also when emptied
    for (int32_t r = 0; r < rows.count; ++r)
        rows[r].items.removeValue(item);
    for (int32_t c = 0; c < columns.count; ++c)
        columns[c].items.removeValue(item);
    recalculate();
    return item;
}

int QTZ_RowsLayout::count() const { return itemList.count; }

QSize QTZ_RowsLayout::sizeHint() const { return QSize(preferredWidth, preferredHeight); }

// ---- flow layout ----------------------------------------------------------------

QTZ_FlexLayout::QTZ_FlexLayout(QWidget* parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(2);
}

QTZ_FlexLayout::~QTZ_FlexLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void QTZ_FlexLayout::addItem(QLayoutItem* item) { itemList.append(item); }

Qt::Orientations QTZ_FlexLayout::expandingDirections() const { return Qt::Horizontal | Qt::Vertical; }

void QTZ_FlexLayout::setGeometry(const QRect& rect)
{
    // The base class stores the rectangle that geometry() later returns.
    QLayout::setGeometry(rect);
    doLayout(rect);
}

QLayoutItem* QTZ_FlexLayout::itemAt(int index) const { return itemList.value(index); }

QLayoutItem* QTZ_FlexLayout::takeAt(int index)
{
    if (index < 0 || index >= itemList.size())
        return nullptr;
    return itemList.takeAt(index);
}

int QTZ_FlexLayout::count() const { return itemList.size(); }

bool QTZ_FlexLayout::hasHeightForWidth() const { return false; }

int QTZ_FlexLayout::heightForWidth(int) const { return 10000; }

// The hint does not depend on the items. The height really needed is known only after wrapping,
// and doLayout passes it to the parent widget.
QSize QTZ_FlexLayout::sizeHint() const { return QSize(10000, 10000); }

// Places the items from left to right at their hinted sizes. lineHeight above 0 also means that
// the line already holds something, so an item wider than the rectangle still gets a line of its
// own without an empty one before it. Example: in a rectangle 100 wide with spacing 2 and no
// margin, items of 44 by 44 start at 0 and 46; the third would run from 92 to 136 and goes to the
// next line, 46 lower.
void QTZ_FlexLayout::doLayout(const QRect& rect)
{
    const int margin = contentsMargins().left();
    int x = rect.left() + margin;
    int y = rect.top();
    int lineHeight = 0;
    for (QLayoutItem* item : itemList) {
        const QSize size = item->sizeHint();
        int nextX = x + size.width();
        // the first item of a line never wraps
        if (lineHeight > 0 && nextX > rect.right() - margin) {
            x = rect.left() + margin;
            y += lineHeight + spacing();
            nextX = x + size.width();
            lineHeight = 0;
        }
        item->setGeometry(QRect(QPoint(x, y), size));
        lineHeight = qMax(lineHeight, size.height());
        x = nextX + spacing();
    }
    // As the parent's minimum height, the wrapped height keeps the last line from being cut off.
    if (QWidget* parent = parentWidget())
        parent->setMinimumHeight(y + lineHeight - rect.top());
}

// ---- read-only field --------------------------------------------------------------

QTZ_TextField::QTZ_TextField(QWidget* parent) : QLineEdit(parent)
{
    setFixedHeight(19);
    setMinimumWidth(40);
    setMaximumWidth(90);
    setReadOnly(true);
    setBackgroundRole(QPalette::Window);
}

// ---- number field -------------------------------------------------------------

LengthUnit* interfaceLengthUnit = nullptr;
// Shared by all number fields, since one pointer drags one field at a time. A press starts it
// afresh, but the speed it sets stays in force after the release and also scales later wheel
// steps.
NumberFieldDrag numberFieldDrag;

namespace {

// Magnitudes below this are written and shown as 0.
constexpr double tinyMagnitude = double(1e-6f);

// Truncation toward zero held in the 32-bit range; NaN gives 0.
int32_t saturatedInt(double v)
{
    if (std::isnan(v))
        return 0;
    // Converting a double outside the int range is undefined in C++, so both ends are caught
    // before the cast.
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return int32_t(v);
}

// Rounding to float held in the float range; NaN gives 0.
float saturatedFloat(double v)
{
    if (std::isnan(v))
        return 0.0f;
    if (v > double(FLT_MAX))
        return FLT_MAX;
    if (v < -double(FLT_MAX))
        return -FLT_MAX;
    return float(v);
}

// One valid number: not empty, no leading line feed, read whole by the C
// locale's strtod (leading blanks allowed) and finite.
bool readPart(const std::string& part, double& v)
{
    // strtod skips leading white space itself, line feeds included, so a line feed has to be
    // refused before the call.
    if (part.empty() || part[0] == '\n')
        return false;
    // Created once and kept for the whole run. It makes the decimal separator a point whatever
    // locale the user has set.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    char* end = nullptr;
    v = strtod_l(part.c_str(), &end, cLocale);
    // The number must reach the end of the text, so "12x" is refused. The finite test is needed
    // because strtod also accepts "inf" and "nan".
    return end == part.c_str() + part.size() && std::isfinite(v);
}

// Needs interfaceLengthUnit to be set; onTextEdited checks that before it calls readLength.
double unitScale() { return interfaceLengthUnit->scale; }

} // namespace

void QTZ_NumberField::initNonNegativeFloat(float* value, double stepSize)
{
    // init comes first because it resets the variable, the limits and the step that are set below.
    init();
    variable = value;
    valueType = FloatValue;
    hasMinimum = 1;
    minimum = 0.0;
    step = stepSize;
    updateText();
}

void QTZ_NumberField::initIntUpTo(int32_t* value, double maximumValue)
{
    init();
    variable = value;
    valueType = IntValue;
    step = 1.0;
    minimum = 0.0;
    hasMinimum = 1;
    maximum = maximumValue;
    hasMaximum = 1;
    updateText();
}

// Returns the field to an unbound state without limits and connects its own slots. Call it once
// per field: a second call would connect the slots again, and each edit would then be handled
// twice.
void QTZ_NumberField::init()
{
    variable = nullptr;
    valueType = NoValue;
    logarithmic = 0;
    step = 1.0;
    minMagnitude = 0.01;
    minimum = maximum = startValue = 0.0;
    hasMinimum = hasMaximum = isLength = 0;
    setFixedHeight(19);
    setMinimumWidth(40);
    setMaximumWidth(90);
    // Without tracking, move events arrive only while a button is held, so mouseMoveEvent can
    // treat each one as part of a drag.
    setMouseTracking(false);
    // The right button starts a drag at double speed, so it must not open the line edit's menu.
    setContextMenuPolicy(Qt::NoContextMenu);
    // textEdited reports only what the user types, not setText, so updateText does not feed its
    // rounded text back into the variable.
    connect(this, SIGNAL(textEdited(const QString&)), this, SLOT(onTextEdited(const QString&)));
    connect(this, SIGNAL(editingFinished()), this, SLOT(onEditingFinished()));
}

double QTZ_NumberField::value() const
{
    if (!variable)
        return 0.0;
    if (valueType == IntValue)
        return double(*static_cast<int32_t*>(variable));
    if (valueType == FloatValue)
        return double(*static_cast<float*>(variable));
    return 0.0;
}

// Writes the variable's value into the field and never changes the variable. The %g format keeps
// six significant digits, so 1234567 appears as 1.23457e+06 while the variable keeps its full
// value.
void QTZ_NumberField::updateText()
{
    if (!variable || (valueType != IntValue && valueType != FloatValue))
        return;
    const bool inUnit = isLength && interfaceLengthUnit;
    char buffer[64];
    QString shown;
    if (valueType == IntValue) {
        const int32_t v = *static_cast<int32_t*>(variable);
        if (inUnit) {
            shown = QString::fromUtf8(interfaceLengthUnit->format(double(v)).text());
        } else {
            std::snprintf(buffer, sizeof buffer, "%i", v);
            shown = QString::fromLatin1(buffer);
        }
    } else {
        double v = double(*static_cast<float*>(variable));
        if (std::fabs(v) < tinyMagnitude)
            v = 0.0;
        if (inUnit) {
            shown = QString::fromUtf8(interfaceLengthUnit->format(v).text());
        } else {
            std::snprintf(buffer, sizeof buffer, "%g", v);
            shown = QString::fromLatin1(buffer);
        }
    }
    setText(shown);
}

// The one place where edits reach the variable. The limits come first, then tiny values become 0,
// then the value is fitted to the variable's type: an int field turns 2.7 into 2. The text is left
// alone so that typing is not disturbed; the mouse and wheel handlers call updateText themselves.
// The signal goes out on each call, even when nothing changed.
void QTZ_NumberField::setValue(double v)
{
    // a minimum above the maximum gives the maximum
    if (hasMinimum && v < minimum)
        v = minimum;
    if (hasMaximum && v > maximum)
        v = maximum;
    if (std::fabs(v) < tinyMagnitude)
        v = 0.0;
    if (variable && valueType == FloatValue)
        *static_cast<float*>(variable) = saturatedFloat(v);
    else if (variable && valueType == IntValue)
        *static_cast<int32_t*>(variable) = saturatedInt(v);
    emit valueWasChanged();
}

// Converts a typed length with the current unit's scale. Use v only when the result is true, since
// a failed read can leave a partial value in it.
bool QTZ_NumberField::readLength(const QByteArray& text, double& v)
{
    const std::string bytes(text.constData(), size_t(text.size()));
    const double scale = unitScale();
    switch (interfaceLengthUnit->kind) {
    case 0:
        if (!readPart(bytes, v))
            return false;
        v *= scale;
        return true;
    case 1: {
        // everything from the first "m" on is ignored
        if (!readPart(bytes.substr(0, bytes.find('m')), v))
            return false;
        v *= scale;
        return true;
    }
    // The text 5'6" splits into 5 and 6 and gives 5.5 feet, or 1.6764 before the scale. In 6"
    // alone the 6 is first collected as feet; the double quote then moves it to the inches and
    // sets the feet to 0. Anything after the double quote is ignored.
    case 2: {
        // deal the characters into feet and inches
        std::string feet, inches;
        bool inInches = false;
        for (char c : bytes) {
            if (c == '"') {
                if (!inInches) {
                    inches = feet;
                    feet = "0";
                }
                break;
            }
            if (c == '\'' && !inInches) {
                inInches = true;
                continue;
            }
            (inInches ? inches : feet) += c;
        }
        double feetValue = 0.0, inchesValue = 0.0;
        const bool feetValid = readPart(feet, feetValue);
        // With valid inches, missing or unreadable feet count as 0. The sign of the feet covers
        // both parts, so -5'6" is -5.5 feet and not -4.5.
        if (readPart(inches, inchesValue)) {
            if (!feetValid)
                feetValue = 0.0;
            // a feet part of -0 makes the inches negative too
            if (std::signbit(feetValue))
                inchesValue = -inchesValue;
            v = (feetValue + inchesValue / 12.0) * 0.3048 * scale;
            return true;
        }
        // A plain 5 and 5' both end here as five feet, because their inches part is empty.
        if (feetValid) {
            v = feetValue * 0.3048 * scale;
            return true;
        }
        return false;
    }
    default: return false;
    }
}

// Runs at each keystroke, so the variable follows the typing. A plain number that cannot be read
// counts as 0 and is then held to the limits, while an unreadable length leaves the variable as it
// was.
void QTZ_NumberField::onTextEdited(const QString& text)
{
    if (!variable)
        return;
    if (!isLength || !interfaceLengthUnit) {
        // not a number (non-finite included) reads as 0
        double v = text.toDouble();
        if (!std::isfinite(v))
            v = 0.0;
        setValue(v);
        return;
    }
    double v = 0.0;
    if (!readLength(text.toUtf8(), v)) {
        std::printf("can't parse unit string");
        std::fflush(stdout);
        return;
    }
    setValue(v);
}

void QTZ_NumberField::onEditingFinished() { emit focusLeft(); }

// Gives the value s steps away from startValue, not from the current value, so a long drag piles
// up no rounding. In the linear case a start of 2, a step of 0.5, speed 2 and s 3 give 5.
double QTZ_NumberField::steppedValue(double s) const
{
    if (!logarithmic)
        return startValue + double(float(s) * numberFieldDrag.speed) * step;

    // the level of startValue on the ladder of powers of step
    int32_t level = 0;
    if (startValue != 0.0) {
        const float ratio = float(std::fabs(minMagnitude / startValue));
        // The logarithmic case needs a step above 1, since the logarithm of 1 is 0. With
        // minMagnitude 0.01 and step 2, a start of 0.1 lies at 3.32 and is cut to level 3.
        const float q = float(log10f(ratio)) / float(std::log10(float(step)));
        level = saturatedInt(-double(q));
        if (startValue < 0.0)
            level = -level;
    }
    // Level 0 is the value 0 and negative levels mirror the positive ones, so stepping can pass
    // through zero. From level 3 in the example, one step up gives 0.01 x 16 = 0.16 and one step
    // down gives 0.04.
    const double n = double(level) + double(float(s) * numberFieldDrag.speed);
    double v = 0.0;
    if (n > 0)
        v = minMagnitude * std::pow(step, n);
    else if (n < 0)
        v = -(minMagnitude * std::pow(step, -n));
    if (std::fabs(v) < minMagnitude)
        v = 0.0;
    return v;
}

// Starts a drag: the position and the value at the press are the base for all later moves. The
// base class is not called, so dragging changes the number and does not select text. The right
// button doubles the change per step and the middle button halves it.
void QTZ_NumberField::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->localPos().toPoint();
    numberFieldDrag.startX = at.x();
    numberFieldDrag.startY = at.y();
    numberFieldDrag.largestOffset = 0;
    numberFieldDrag.movingHorizontally = true;
    startValue = value();
    selectAll();
    if (event->button() == Qt::RightButton)
        numberFieldDrag.speed = 2.0f;
    else if (event->button() == Qt::MiddleButton)
        numberFieldDrag.speed = 0.5f;
    else
        numberFieldDrag.speed = 1.0f;
    event->accept();
}

void QTZ_NumberField::mouseMoveEvent(QMouseEvent* event)
{
    NumberFieldDrag& drag = numberFieldDrag;
    const QPoint at = event->localPos().toPoint();
    const int32_t dx = at.x() - drag.startX;
    const int32_t dy = at.y() - drag.startY;

    // the axis follows the largest distance so far; a tie is vertical
    const bool horizontal = std::abs(dx) > std::abs(dy);
    const int32_t distance = horizontal ? std::abs(dx) : std::abs(dy);
    // The axis can change only when a new largest distance is reached: after 20 pixels to the
    // right, moving 15 up still counts as horizontal.
    if (distance > drag.largestOffset) {
        drag.largestOffset = distance;
        drag.movingHorizontally = horizontal;
    }
    // Screen y grows downwards, so it is negated to make an upward drag raise the value.
    const int32_t d = drag.movingHorizontally ? dx : -dy;

    int32_t steps = 0;
    // Counts whole steps beyond the dead zone. Were the dead zone 3 and a step 10 pixels, an
    // offset of -27 would leave 24 and give -2 steps.
    if (std::abs(d) > drag.deadZonePixels) {
        steps = int32_t(float(std::abs(d) - drag.deadZonePixels) / drag.pixelsPerStep);
        if (d < 0)
            steps = -steps;
    }
    double v = startValue;
    // Back inside the dead zone the value returns to the one at the press, which lets the user
    // undo a drag before releasing.
    if (steps == 0) {
        if (logarithmic && std::fabs(v) < minMagnitude)
            v = 0.0;
    } else {
        v = steppedValue(steps);
    }
    setValue(v);
    updateText();
    event->accept();
}

void QTZ_NumberField::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->localPos().toPoint();
    startValue = value();
    numberFieldDrag.startX = at.x();
    numberFieldDrag.startY = at.y();
    numberFieldDrag.largestOffset = 0;
    numberFieldDrag.movingHorizontally = true;
    selectAll();
    event->accept();
}

// Each event is one step, however large its delta; the axis with the larger delta gives the
// direction and a delta of 0 counts as up. startValue is read again first, because steppedValue
// counts from it.
void QTZ_NumberField::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    const int main = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    startValue = value();
    setValue(steppedValue(main >= 0 ? 1.0 : -1.0));
    updateText();
    selectAll();
    event->accept();
    setFocus(Qt::MouseFocusReason);
}

// ---- bound fields ---------------------------------------------------------------

QTZ_CheckField::QTZ_CheckField(const QString& text, bool* bound, QWidget* parent)
    : QCheckBox(text, parent), variable(bound)
{
    setFixedHeight(19);
    connect(this, SIGNAL(stateChanged(int)), this, SLOT(onStateChanged(int)));
}

// The partly checked state is ignored. When the box is set to what the variable already holds,
// nothing is written and no signal goes out, so showing a changed variable does not look like an
// edit by the user.
void QTZ_CheckField::onStateChanged(int state)
{
    if (state != Qt::Unchecked && state != Qt::Checked)
        return;
    const bool on = state == Qt::Checked;
    if (!variable || *variable == on)
        return;
    *variable = on;
    emit boolStateChanged();
}

QTZ_ComboBox::QTZ_ComboBox(int32_t* bound) : QComboBox(nullptr), variable(bound)
{
    setFixedHeight(21);
    setMinimumSize(40, 21);
    connect(this, SIGNAL(currentIndexChanged(int)), this, SLOT(valueChanged(int)));
}

QSize QTZ_ComboBox::sizeHint() const { return QSize(qMax(QComboBox::sizeHint().width(), 90), 21); }

// An emptied list reports index -1, which is written as well, so readers of the variable must
// allow for it.
void QTZ_ComboBox::valueChanged(int index)
{
    if (variable)
        *variable = index;
}

QTZ_StringField::QTZ_StringField(String* bound, QWidget* parent) : QLineEdit(parent), variable(bound)
{
    setFixedHeight(19);
    setMinimumWidth(40);
    setMaximumWidth(90);
    updateFromValue();
    connect(this, SIGNAL(editingFinished()), this, SLOT(onEditingFinished()));
}

void QTZ_StringField::updateFromValue()
{
    if (variable)
        setText(QString::fromUtf8(variable->text()));
}

// Runs on Enter or when the field loses focus; until then the variable keeps its old text.
void QTZ_StringField::onEditingFinished()
{
    if (variable)
        *variable = String(text().toUtf8().constData());
    emit zarnStringEdited();
}

QTZ_FileField::QTZ_FileField(QWidget* parent, String* bound, const QString& fileFilter, const QString& folder)
    : QWidget(parent), startFolder(folder), filter(fileFilter), variable(bound)
{
    QGridLayout* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    pathEdit = new QLineEdit(this);
    pathEdit->setFixedHeight(19);
    pathEdit->setMinimumWidth(22);
    browseButton = new QPushButton(QStringLiteral("..."), this);
    browseButton->setFixedSize(18, 19);
    grid->addWidget(pathEdit, 0, 0);
    grid->addWidget(browseButton, 0, 1);
    updateFromValue();
    setMaximumWidth(90);
    setFixedHeight(19);
    connect(browseButton, SIGNAL(clicked()), this, SLOT(buttonPushed()));
    connect(pathEdit, SIGNAL(editingFinished()), this, SLOT(fileFieldEdited()));
}

void QTZ_FileField::updateFromValue()
{
    if (variable)
        pathEdit->setText(QString::fromUtf8(variable->text()));
}

void QTZ_FileField::buttonPushed()
{
    // Without a given folder the first dialog opens where the variable's file lies. After that
    // fileFieldEdited keeps startFolder at the folder of the latest path.
    if (startFolder.isEmpty() && variable)
        startFolder = QString::fromUtf8(variable->folderPath().text());
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("Choose file"), startFolder, filter);
    if (!chosen.isEmpty()) {
        pathEdit->setText(chosen);
        if (variable)
            *variable = String(chosen.toUtf8().constData());
    }
    // a cancelled dialog still reports the path as shown
    fileFieldEdited();
}

// Takes the path as it stands in the edit, whether typed or chosen, with no check that the file
// exists. Without a variable only the signal goes out.
void QTZ_FileField::fileFieldEdited()
{
    if (variable) {
        *variable = String(pathEdit->text().toUtf8().constData());
        startFolder = QString::fromUtf8(variable->folderPath().text());
    }
    emit fileChosen();
}

namespace {

// A colour component as a byte: held to 0 to 1 (NaN as 0), x 255 in single
// precision, truncated.
int colourByte(float component)
{
    // Written as a negated test because NaN fails every comparison and so ends up here too.
    if (!(component > 0.0f))
        return 0;
    if (component > 1.0f)
        component = 1.0f;
    // Truncation makes 0.5 the byte 127, not 128.
    return int(component * 255.0f);
}

} // namespace

QTZ_ColorButton::QTZ_ColorButton(float* bound, QWidget* parent) : QToolButton(parent), color(bound)
{
    updateColor();
    setMaximumHeight(19);
    connect(this, SIGNAL(clicked(bool)), this, SLOT(onButtonPressed(bool)));
    setDown(false);
}

// color points to three floats in a row: red, green and blue. Values outside 0 to 1 are limited
// only for the display and stay in the variable until another colour is chosen.
void QTZ_ColorButton::updateColor()
{
    if (!color)
        return;
    const QColor shown(colourByte(color[0]), colourByte(color[1]), colourByte(color[2]));
    setStyleSheet(QStringLiteral("background-color:") + shown.name() + QStringLiteral(";"));
}

void QTZ_ColorButton::onButtonPressed(bool)
{
    if (!color)
        return;
    const QColor current(colourByte(color[0]), colourByte(color[1]), colourByte(color[2]));
    const QColor chosen = QColorDialog::getColor(current, nullptr, QString());
    // A cancelled dialog returns an invalid colour; the variable then keeps its value and no
    // signal is sent.
    if (!chosen.isValid())
        return;
    color[0] = float(chosen.red() / 255.0);
    color[1] = float(chosen.green() / 255.0);
    color[2] = float(chosen.blue() / 255.0);
    updateColor();
    emit colorChosen();
}

QTZ_ComIDButton::QTZ_ComIDButton(const QString& text, QWidget* parent, int32_t id, bool textIsImage)
    : QPushButton(text, parent), comID(id)
{
    connect(this, SIGNAL(clicked()), this, SLOT(onClicked()));
    setFixedSize(70, 21);
    // Here text is the path of a picture, so it is removed from the face of the button, and the
    // larger fixed size replaces the one set above.
    if (textIsImage) {
        setText(QString());
        setFixedSize(136, 136);
        setIconSize(QSize(128, 128));
        setIcon(QIcon(QPixmap(text)));
    }
}

// Passes the toolkit's plain click on with the command number, so that one slot can serve many
// buttons.
void QTZ_ComIDButton::onClicked() { emit clicked(comID); }

// Entry 0 is the heading, so the file of list entry i is paths[i - 1]. The name shown loses the
// four characters of its ending: "wood.zrp" becomes "wood". A folder that does not exist leaves
// just the heading and returns an empty list.
QStringList fillPresetList(QComboBox* list, const QString& folder)
{
    list->clear();
    list->addItem(QStringLiteral("Presets"));
    QStringList paths;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.zrp")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        list->addItem(name.left(name.size() - 4));
        paths.append(file.absoluteFilePath());
    }
    return paths;
}

// ---- click-reporting buttons ---------------------------------------------------

namespace {

QColor qColour(const ByteColour& c) { return QColor(c.r, c.g, c.b); }

// mouseClicked, then the signal of the button that made the last press.
template <class Button>
void reportClick(Button* button, bool checked)
{
    // The toolkit's clicked signal does not say which button was used, so the one stored by
    // mousePressEvent decides.
    emit button->mouseClicked(button->pressedButton, checked);
    if (button->pressedButton == Qt::LeftButton)
        emit button->leftClicked(checked);
    else if (button->pressedButton == Qt::RightButton)
        emit button->rightClicked(checked);
    else if (button->pressedButton == Qt::MiddleButton)
        emit button->middleClicked(checked);
}

// A right or middle release of the button that made the last press clicks,
// wherever the pointer is; left clicks come from the toolkit.
template <class Button>
void reportRelease(Button* button, QMouseEvent* event)
{
    // Left releases are left out because the toolkit follows them with its own clicked signal;
    // reporting them here too would count one click twice.
    if (event->button() == Qt::LeftButton || event->button() != button->pressedButton)
        return;
    event->accept();
    emit button->mouseClicked(button->pressedButton, false);
    if (button->pressedButton == Qt::RightButton)
        emit button->rightClicked(false);
    else if (button->pressedButton == Qt::MiddleButton)
        emit button->middleClicked(false);
}

// Fills picture by nearest sampling, upright: bitmaps keep their top row
// first. The first three bytes of a pixel are red, green and blue (a grey
// pixel's one byte stands for all three); a position the bytes do not
// reach is black.
void sampleBitmap(const Bitmap& bitmap, QImage& picture)
{
    const int W = picture.width();
    const int H = picture.height();
    const int64_t bpp = bitmap.bytesPerPixel;
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c) {
            QRgb colour = qRgb(0, 0, 0);
            // Scales the position in 64-bit integers, so large bitmaps cannot overflow: for a
            // bitmap 128 wide on a picture 44 wide, column 10 reads 1280 / 44 = 29.
            const int64_t column = int64_t(c) * bitmap.width / W;
            const int64_t row = int64_t(r) * bitmap.height / H;
            const int64_t at = (column + row * bitmap.width) * bpp;
            const int64_t used = bpp >= 3 ? 3 : 1;
            // The test uses the real size of the data, so a bitmap with no pixels or too few gives
            // black there and is not read past its end.
            if (bitmap.pixels && bpp > 0 && at >= 0 && at + used <= int64_t(bitmap.byteSize)) {
                const unsigned char* p = bitmap.pixels + at;
                colour = used == 3 ? qRgb(p[0], p[1], p[2]) : qRgb(p[0], p[0], p[0]);
            }
            picture.setPixel(c, r, colour);
        }
}

} // namespace

QTZ_ToolButton::QTZ_ToolButton(QWidget* parent) : QToolButton(parent)
{
    connect(this, SIGNAL(clicked(bool)), this, SLOT(onClicked(bool)));
}

void QTZ_ToolButton::onClicked(bool checked) { reportClick(this, checked); }

void QTZ_ToolButton::mousePressEvent(QMouseEvent* event)
{
    pressedButton = event->button();
    QToolButton::mousePressEvent(event);
    // The base class ignores presses of the other buttons; accepting them here keeps them from
    // going on to the parent widget.
    event->accept();
}

void QTZ_ToolButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Reported before the base class runs, which acts on left releases only and turns them into
    // the clicked signal that reaches onClicked.
    reportRelease(this, event);
    QToolButton::mouseReleaseEvent(event);
}

QTZ_PushButton::QTZ_PushButton(QWidget* parent) : QPushButton(parent)
{
    connect(this, SIGNAL(clicked(bool)), this, SLOT(onClicked(bool)));
}

void QTZ_PushButton::onClicked(bool checked) { reportClick(this, checked); }

void QTZ_PushButton::mousePressEvent(QMouseEvent* event)
{
    pressedButton = event->button();
    QPushButton::mousePressEvent(event);
}

void QTZ_PushButton::mouseReleaseEvent(QMouseEvent* event)
{
    reportRelease(this, event);
    QPushButton::mouseReleaseEvent(event);
}

// ---- image button ---------------------------------------------------------------

QTZ_ImageToolButton::QTZ_ImageToolButton(QWidget* parent) : QWidget(parent) {}

// Creates the child widgets, which the constructor leaves out; updateImage does nothing until they
// exist. Set material or brush beforehand, because the first picture is made here. Call it once.
void QTZ_ImageToolButton::buildContents()
{
    selected = false;
    setStyleSheet(QStringLiteral("font-size:9px;"));
    caption = new QLabel(this);
    caption->setAlignment(Qt::AlignHCenter);
    caption->setMaximumWidth(44);
    button = new QTZ_ToolButton(this);
    button->setFixedSize(44, 44);
    button->setIconSize(QSize(44, 44));
    updateImage();

    QGridLayout* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(button, 0, 0, Qt::AlignCenter);
    grid->addWidget(caption, 1, 0);
    connect(button, SIGNAL(mouseClicked(Qt::MouseButton)), this, SLOT(onMouseClick(Qt::MouseButton)));
}

// A material takes precedence over a brush when both are set. With neither, the caption becomes
// empty and the icon stays as it was. Call this again after changing the material, the brush or
// the selection.
void QTZ_ImageToolButton::updateImage()
{
    if (!button || !caption)
        return;
    QString name;
    if (material) {
        setIconBitmap(material->thumbnail());
        name = QString::fromUtf8(material->name.text());
    } else if (brush) {
        if (brush->hasImage) {
            setIconBitmap(brush->thumbnail());
        } else {
            // the curve on the interface's midlight, rim at the left
            QImage picture(88, 88, QImage::Format_RGB32);
            picture.fill(qColour(interfaceColours.buttonFill));
            {
                // The inner block ends the painter before the picture is read for scaling.
                QPainter painter(&picture);
                painter.setRenderHint(QPainter::Antialiasing, true);
                painter.setPen(qColour(interfaceColours.text));
                QPoint previous;
                for (int i = 0; i < 88; ++i) {
                    // Column 0 asks for the value at 1 and column 87 for the one near 0. A value
                    // of 1 lands at y 83 - 79 = 4 and a value of 0 at y 83, so the curve keeps
                    // clear of the border.
                    const float y = brush->curve->valueAt(1.0f - float(i) / 88.0f);
                    const QPoint point(int(0.9 * i + 5), 83 - int(0.9 * 88 * double(y)));
                    if (i == 0)
                        previous = point;
                    painter.drawLine(previous, point);
                    previous = point;
                }
            }
            QImage icon = picture.scaled(44, 44, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // Drawn after the scaling, so that the key and the frame stay sharp.
            decorateIcon(icon);
            button->setIcon(QIcon(QPixmap::fromImage(icon)));
        }
        name = QString::fromUtf8(brush->name.text());
    }
    caption->setText(name);
    button->show();
    setToolTip(caption->text());
}

void QTZ_ImageToolButton::setIconBitmap(const Bitmap& bitmap)
{
    QImage picture(44, 44, QImage::Format_RGB32);
    sampleBitmap(bitmap, picture);
    decorateIcon(picture);
    button->setIcon(QIcon(QPixmap::fromImage(picture)));
}

// Draws over the finished icon the brush's shortcut key in the lower right corner and the frame of
// a selected button. A shortcutKey of 0 means no key and draws nothing. The frame's lines run
// along the outermost pixels, so part of their width of 3 falls outside the picture.
void QTZ_ImageToolButton::decorateIcon(QImage& picture)
{
    const int w = picture.width();
    const int h = picture.height();
    QPainter painter(&picture);
    if (brush) {
        const QString key =
            brush->shortcutKey == 0 ? QString() : QKeySequence(brush->shortcutKey).toString(QKeySequence::PortableText);
        QFont font = painter.font();
        font.setPointSize(8);
        font.setStyleStrategy(QFont::NoAntialias);
        painter.setFont(font);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QPoint(w - 10, h - 2), key);
    }
    if (selected) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
        painter.drawLine(0, 0, 0, h - 1);
        painter.drawLine(0, 0, w - 1, 0);
        painter.drawLine(w - 1, 0, w - 1, h - 1);
        painter.drawLine(0, h - 1, w - 1, h - 1);
    }
}

void QTZ_ImageToolButton::onMouseClick(Qt::MouseButton which)
{
    if (which == Qt::LeftButton)
        emit buttonLeftClicked(this);
    else if (which == Qt::RightButton)
        emit buttonRightClicked(this);
    else if (which == Qt::MiddleButton)
        emit buttonMiddleClicked(this);
    // Sent for any button, after the signal for the specific one.
    emit buttonWasPressed(this);
}

// ---- section header -------------------------------------------------------------

QTZ_HideButton::QTZ_HideButton(QWidget* parent, const char* text) : QToolButton(parent), title(QString::fromUtf8(text))
{
    setMinimumWidth(2 * arrowSize + 9);
    setFixedHeight(2 * arrowSize + 9);
    connect(this, SIGNAL(clicked(bool)), this, SLOT(onButtonPressed(bool)));
}

void QTZ_HideButton::addWidget(QWidget* w)
{
    if (!w || widgets.indexOf(w) >= 0)
        return;
    widgets.append(w);
    // A destroyed widget leaves the list, so setExpanded never reaches a dead pointer. Naming this
    // button as the context ends the connection when the button itself is destroyed.
    connect(w, &QObject::destroyed, this, [this, w]() { widgets.removeValue(w); });
}

QSize QTZ_HideButton::sizeHint() const { return QSize(1000, 2 * arrowSize + 9); }

QSize QTZ_HideButton::minimumSizeHint() const { return QSize(2 * arrowSize + 9, 2 * arrowSize + 9); }

// Asks only the first widget, and an empty section counts as shown. isVisible is also false while
// a parent is hidden, so the result can differ from expanded.
bool QTZ_HideButton::sectionShown() const { return widgets.count == 0 || widgets[0]->isVisible(); }

void QTZ_HideButton::setExpanded(bool open)
{
    for (int32_t i = 0; i < widgets.count; ++i)
        widgets[i]->setVisible(open);
    expanded = open;
    update();
}

void QTZ_HideButton::onButtonPressed(bool) { setExpanded(!expanded); }

void QTZ_HideButton::paintEvent(QPaintEvent* event)
{
    const int a = arrowSize;
    const int b = height() - a - 2;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Light), 2));
    // The middle of the sign. Were arrowSize 5, the height would be 19, b 12 and m 9: a horizontal
    // line from 6 to 12, crossed by a vertical one at x 9 while the section is closed, which makes
    // a plus.
    const int m = (b + a + 1) / 2;
    painter.drawLine(a + 1, m, a + 7, m);
    if (!expanded)
        painter.drawLine(a + 4, a + 1, a + 4, b);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QPoint(a + 12, b + a), title);
    event->accept();
}

// ---- menu entry ------------------------------------------------------------------

namespace {

QString menuLabel(int comID) { return QString::fromLatin1(commandMenuLabel(comID)); }

} // namespace

QTZ_MenuAction::QTZ_MenuAction(int id, QObject* parent) : QWidgetAction(parent), comID(id) { setText(menuLabel(id)); }

QTZ_MenuAction::QTZ_MenuAction(int id, QObject* parent, bool* variable)
    : QWidgetAction(parent), comID(id), boundVariable(variable), bindingKind(BoolBinding), radioValue(1)
{
    setText(menuLabel(id));
    setCheckable(true);
}

QTZ_MenuAction::QTZ_MenuAction(int id, QObject* parent, int32_t* variable, int32_t value)
    : QWidgetAction(parent), comID(id), boundVariable(variable), bindingKind(IntBinding), radioValue(value)
{
    setText(menuLabel(id));
    setCheckable(true);
}

QTZ_MenuAction::QTZ_MenuAction(int id, const QString& text, QObject* parent) : QWidgetAction(parent), comID(id)
{
    setText(text);
}

// The pointer has no type of its own, so bindingKind must match the variable behind it; the
// constructors set both together. Actions that share one integer act as a radio group: with the
// values 0, 1 and 2, a variable of 1 checks only the second.
bool QTZ_MenuAction::boundState() const
{
    if (!boundVariable)
        return isChecked();
    if (bindingKind == IntBinding)
        return *static_cast<const int32_t*>(boundVariable) == radioValue;
    if (bindingKind == BoolBinding)
        return *static_cast<const bool*>(boundVariable) == (radioValue != 0);
    return isChecked();
}

void QTZ_MenuAction::updateChecked()
{
    // setChecked does not emit triggered, so following the variable does not run the command.
    // Unbound actions keep their state.
    if (boundVariable && bindingKind != NoBinding)
        setChecked(boundState());
}

// ---- falloff curve editor -------------------------------------------------------

QTZ_CurveEditor::QTZ_CurveEditor(const QString& text, QWidget* parent)
    : QLabel(text, parent), image(new QImage(90, 90, QImage::Format_RGB32))
{
    setFixedSize(90, 90);
}

QTZ_CurveEditor::~QTZ_CurveEditor() { delete image; }

// Draws the whole picture anew from the curve and shows it. It also ends the bitmap display, even
// when there is no curve to draw, so the mouse is no longer kept from editing.
void QTZ_CurveEditor::drawCurve()
{
    showingBitmap = false;
    if (!curve)
        return;
    const int W = image->width();
    const int H = image->height();
    image->fill(palette().color(QPalette::Midlight));
    QPainter painter(image);

    // the curve, rim at the left
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(palette().color(QPalette::Text));
    QPoint previous;
    for (int i = 0; i <= W - 11; ++i) {
        // In the 90 pixel image i runs from 0 to 79, so t falls from 79/80 to 0. A value of 1 is
        // drawn at y 4 and a value of 0 at y 84, which leaves a border of about 5 pixels.
        const float t = float(W - 11 - i) / float(W - 10);
        const float v = curve->valueAt(t);
        const QPoint point(5 + i, (H - 6) - int(v * float(H - 10)));
        if (i == 0)
            previous = point;
        painter.drawLine(previous, point);
        previous = point;
    }

    // the control points and the handles at the ends
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor mark(35, 35, 35);
    painter.setPen(mark);
    painter.setBrush(mark);
    const Array<Point3D>& points = curve->controlPoints;
    const float w = float(W - 10);
    const float h = float(H - 10);
    for (int32_t i = 0; i < points.count; ++i) {
        const int X = int(points[i].x * w);
        const int Y = int(h - points[i].y * h);
        painter.drawEllipse(QRect(QPoint(X + 3, Y + 3), QPoint(X + 4, Y + 4)));
        painter.drawEllipse(QRect(X + 3, Y + 3, 1, 1));
    }
    // With four points or more each end has an inner neighbour of its own to be joined to.
    if (points.count > 3) {
        auto end = [&](int32_t i) { return QPoint(int(points[i].x * w) + 5, int(h - points[i].y * h) + 4); };
        painter.drawLine(end(0), end(1));
        painter.drawLine(end(points.count - 1), end(points.count - 2));
    }
    // The painter has to finish before the image is copied into the pixmap.
    painter.end();
    setPixmap(QPixmap::fromImage(*image));
}

void QTZ_CurveEditor::showBitmap(const Bitmap& bitmap)
{
    sampleBitmap(bitmap, *image);
    // From here until the next drawCurve, presses and moves go to the base class and leave the
    // curve alone.
    showingBitmap = true;
    setPixmap(QPixmap::fromImage(*image));
}

void QTZ_CurveEditor::onCurveEdit(int x, int y, bool firstClick)
{
    if (!curve)
        return;
    // Undoes the mapping of drawCurve by taking off the 5 pixel border. In the 90 pixel widget a
    // click at (45, 25) becomes (40, 20) and then the curve point x 0.5, y 1 - 20/80 = 0.75.
    const float xp = float(x - 5);
    const float yp = float(y - 5);
    const float w = float(width() - 10);
    const float h = float(height() - 10);
    Array<Point3D>& points = curve->controlPoints;

    // the nearest point; the ends stand for their inner neighbours
    if (firstClick) {
        int32_t best = 0;
        float bestDistance = 1000.0f;
        for (int32_t i = 0; i < points.count; ++i) {
            const float dx = xp - points[i].x * w;
            const float dy = yp - (h - points[i].y * h);
            const float distance = std::sqrt(dx * dx + dy * dy);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        // This takes the curve to have four points, with the ends at 0 and 3. A click nearest to
        // an end therefore moves the handle beside it, and the ends stay put.
        if (best == 0)
            best = 1;
        else if (best == 3)
            best = 2;
        // Kept for the whole drag, so the same point follows the pointer even when it passes close
        // to another.
        pickedPoint = best;
    }

    if (pickedPoint < points.count)
        points[pickedPoint] = FalloffCurve::clampedPoint(Point3D(xp / w, 1.0f - yp / h, points[pickedPoint].z));
    // The table is rebuilt after the point moved and before drawCurve asks the curve for its
    // values.
    curve->updateTable();
    drawCurve();
    emit dragged(x - 5, y - 5);
}

void QTZ_CurveEditor::onCurveEdit(int x, int y) { onCurveEdit(x, y, false); }

void QTZ_CurveEditor::mousePressEvent(QMouseEvent* event)
{
    if (showingBitmap) {
        QLabel::mousePressEvent(event);
        return;
    }
    editing = true;
    const QPoint at = event->localPos().toPoint();
    onCurveEdit(at.x(), at.y(), true);
    event->accept();
}

void QTZ_CurveEditor::mouseMoveEvent(QMouseEvent* event)
{
    // Guards against moves that are no drag: without an earlier press here, or with no button held
    // because the release went elsewhere.
    if (!editing || !curve || showingBitmap || event->buttons() == Qt::NoButton) {
        QLabel::mouseMoveEvent(event);
        return;
    }
    const QPoint at = event->localPos().toPoint();
    onCurveEdit(at.x(), at.y());
    event->accept();
}

void QTZ_CurveEditor::mouseReleaseEvent(QMouseEvent* event)
{
    editing = false;
    QLabel::mouseReleaseEvent(event);
}

// Only builds the row of widgets; the caller connects the signals and fills the list. presetIndex
// is written at each change of the selection, so it must live as long as the box.
QTZ_PresetsBar makePresetsBar(QWidget* parent, int* presetIndex)
{
    QTZ_PresetsBar made;
    made.bar = new QWidget(parent);
    QGridLayout* line = new QGridLayout(made.bar);
    line->setContentsMargins(5, 5, 5, 5);
    line->setSpacing(5);
    made.loadButton = new QTZ_ComIDButton(QStringLiteral("Load"), made.bar, -1);
    made.saveButton = new QTZ_ComIDButton(QStringLiteral("Save"), made.bar, -1);
    made.loadButton->setFixedWidth(70);
    made.saveButton->setFixedWidth(70);
    // Made without a parent; adding it to the layout below gives it to the bar, which then deletes
    // it.
    made.presets = new QTZ_ComboBox(presetIndex);
    line->addWidget(made.loadButton, 0, 1);
    line->addWidget(made.saveButton, 0, 2);
    line->addWidget(made.presets, 0, 3);
    // Columns 0 and 4 hold nothing and stretch equally, which keeps the three widgets together in
    // the middle.
    line->setColumnStretch(0, 100);
    line->setColumnStretch(4, 100);
    return made;
}
