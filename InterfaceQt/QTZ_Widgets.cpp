#include "InterfaceQt/QTZ_Widgets.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <QColorDialog>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRegularExpression>

#include "core/LengthUnit.h"
#include "core/PrefItem.h"

// ---- rows layout --------------------------------------------------------------

QTZ_RowsLayout::QTZ_RowsLayout(QWidget* parent, int layoutMode) : QVBoxLayout(parent), mode(layoutMode)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(4);
    if (mode == Rows)
        setAlignment(Qt::AlignTop);
}

QWidget* QTZ_RowsLayout::addRow()
{
    QWidget* row = new QWidget(parentWidget());
    QHBoxLayout* parts = new QHBoxLayout(row);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->setSpacing(2);
    addWidget(row);
    return row;
}

QSize QTZ_RowsLayout::minimumSize() const
{
    const QSize size = QVBoxLayout::minimumSize();
    if (mode != ScrollHolder)
        return size;
    return size.expandedTo(QSize(100, 100));
}

// ---- command button -----------------------------------------------------------

QTZ_ComIDButton::QTZ_ComIDButton(const QString& text, QWidget* parent, int buttonID)
    : QPushButton(text, parent), id(buttonID)
{
    connect(this, &QPushButton::clicked, this, [this]() { emit clicked(id); });
}

// ---- number field -------------------------------------------------------------

namespace {

bool isInt(const PrefItem* item)
{
    return item->heldType() == PrefType::Int;
}

double itemValue(const PrefItem* item)
{
    return isInt(item) ? double(item->intValue()) : double(item->floatValue());
}

// The unit's scale as its formatting uses it.
double unitScale()
{
    if (!lengthUnit)
        return 1.0;
    return lengthUnit->scale == 0.0 ? double(0.0001f) : lengthUnit->scale;
}

// A whole text as one number; false when it is not one.
bool readNumber(const QString& text, double& value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

// A typed length: a plain number in the unit, metres with or without "m",
// or feet and inches written as 3' 4.5" (either part may be left out).
bool readLength(const QString& typed, double& value)
{
    const QString text = typed.trimmed();
    const int kind = lengthUnit ? lengthUnit->kind : 1;
    if (kind == 2) {
        static const QRegularExpression feetInches(
            QStringLiteral("^(-)?\\s*(?:([0-9.]+)\\s*')?\\s*(?:([0-9.]+)\\s*\")?$"));
        const QRegularExpressionMatch match = feetInches.match(text);
        double feet = 0.0;
        if (match.hasMatch() && (!match.captured(2).isEmpty() || !match.captured(3).isEmpty())) {
            double inches = 0.0;
            if (!match.captured(2).isEmpty() && !readNumber(match.captured(2), feet))
                return false;
            if (!match.captured(3).isEmpty() && !readNumber(match.captured(3), inches))
                return false;
            feet += inches / 12.0;
            if (!match.captured(1).isEmpty())
                feet = -feet;
        } else if (!readNumber(text, feet)) {
            return false;
        }
        value = feet * 0.3048 * unitScale();
        return true;
    }
    QString number = text;
    if (kind == 1 && number.endsWith(QLatin1Char('m')))
        number.chop(1);
    if (!readNumber(number, value))
        return false;
    if (kind == 0 || kind == 1)
        value *= unitScale();
    return true;
}

} // namespace

QTZ_NumberField::QTZ_NumberField(PrefItem* shownItem, QWidget* parent) : QLineEdit(parent), item(shownItem)
{
    showValue();
}

String QTZ_NumberField::valueText(const PrefItem* item)
{
    const double value = itemValue(item);
    if ((item->flags & PrefItem::IsLength) && lengthUnit)
        return lengthUnit->format(value);
    char buffer[64];
    if (isInt(item))
        std::snprintf(buffer, sizeof buffer, "%d", int(item->intValue()));
    else
        std::snprintf(buffer, sizeof buffer, "%g", value);
    return String(buffer);
}

bool QTZ_NumberField::readText(const PrefItem* item, const QString& text, double& value)
{
    if (item->flags & PrefItem::IsLength)
        return readLength(text, value);
    return readNumber(text, value);
}

double QTZ_NumberField::steppedValue(const PrefItem* item, double value, int direction)
{
    if (item->flags & PrefItem::HasRelativeStep) {
        const double factor = 1.0 + double(item->relativeStep);
        const double smallest =
            (item->flags & PrefItem::HasMinimumMagnitude) ? double(item->minimumMagnitude) : 0.1;
        // up from a positive value and down from a negative one grow the
        // magnitude; from 0 a step goes to the smallest magnitude
        const double sign = direction > 0 ? 1.0 : -1.0;
        if (value == 0.0)
            return sign * smallest;
        const bool grows = (value > 0.0) == (direction > 0);
        const double magnitude = grows ? std::fabs(value) * factor : std::fabs(value) / factor;
        if (magnitude < smallest)
            return 0.0;
        return (value > 0.0 ? 1.0 : -1.0) * magnitude;
    }
    double step = isInt(item) ? 1.0 : 0.005;
    if (item->flags & PrefItem::HasStep)
        step = double(item->step);
    return value + direction * step;
}

void QTZ_NumberField::showValue()
{
    shownText = QString::fromLatin1(valueText(item).text());
    setText(shownText);
}

bool QTZ_NumberField::usable() const
{
    return item && (!isLive || isLive(item));
}

bool QTZ_NumberField::applyText()
{
    if (!usable())
        return false;
    // the shown text is rounded: reading it back would change the value
    if (text() == shownText)
        return false;
    double typed = 0.0;
    const double before = itemValue(item);
    if (readText(item, text(), typed))
        item->setClampedValue(typed);
    showValue();
    return itemValue(item) != before;
}

void QTZ_NumberField::keyPressEvent(QKeyEvent* event)
{
    if (!usable()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (applyText())
            emit valueEdited();
        event->accept();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const double before = itemValue(item);
        item->setClampedValue(steppedValue(item, before, event->key() == Qt::Key_Up ? 1 : -1));
        showValue();
        if (itemValue(item) != before)
            emit valueEdited();
        event->accept();
        return;
    }
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void QTZ_NumberField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (usable())
        emit focusLeft(applyText());
}

// ---- colour button ------------------------------------------------------------

QTZ_ColourButton::QTZ_ColourButton(PrefItem* shownItem, QWidget* parent) : QPushButton(parent), item(shownItem)
{
    showColour();
    connect(this, &QPushButton::clicked, this, [this]() {
        if (isLive && !isLive(item))
            return;
        const float* rgb = item->colour();
        if (!rgb)
            return;
        const QColor chosen = QColorDialog::getColor(QColor::fromRgbF(rgb[0], rgb[1], rgb[2]), this);
        if (chosen.isValid() && setColour(chosen.redF(), chosen.greenF(), chosen.blueF()))
            emit colourEdited();
    });
}

void QTZ_ColourButton::showColour()
{
    const float* rgb = item->colour();
    if (!rgb)
        return;
    const QColor colour = QColor::fromRgbF(qBound(0.0f, rgb[0], 1.0f), qBound(0.0f, rgb[1], 1.0f),
                                           qBound(0.0f, rgb[2], 1.0f));
    setStyleSheet(QStringLiteral("QPushButton {background-color:%1;}").arg(colour.name()));
}

bool QTZ_ColourButton::setColour(double red, double green, double blue)
{
    const float* rgb = item->colour();
    if (!rgb)
        return false;
    const float before[3] = {rgb[0], rgb[1], rgb[2]};
    item->setClampedColour(red, green, blue);
    showColour();
    return before[0] != rgb[0] || before[1] != rgb[1] || before[2] != rgb[2];
}
