#pragma once

#include <functional>

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/String.h"

class PrefItem;
class QFocusEvent;
class QKeyEvent;

// Whether a row's item still exists; the option window that owns the rows
// answers, since a group may be emptied while its rows show.
using ItemCheck = std::function<bool(const PrefItem*)>;

// A layout of rows: Rows stacks rows 4 apart, each row's widgets 2 apart;
// ScrollHolder carries one scroll area and is never smaller than 100 x 100.
// No margin.
class QTZ_RowsLayout : public QVBoxLayout
{
    Q_OBJECT
public:
    enum Mode { Rows = 1, ScrollHolder = 2 };

    int mode;

    QTZ_RowsLayout(QWidget* parent, int mode);

    // A new row widget at the end, with a horizontal layout for its parts.
    QWidget* addRow();

    QSize minimumSize() const override;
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

// The number field of an Int or Float option item, held or bound. It shows
// the item's value (in the length unit for a length) and stores what is
// typed, clamped by the item's limits, when Return is pressed or the focus
// leaves. Up and Down step the value: by the relative factor when the item
// has one, else by its step (whole steps for an int, 0.005 for a float
// without a step).
class QTZ_NumberField : public QLineEdit
{
    Q_OBJECT
public:
    PrefItem* item;
    ItemCheck isLive; // empty: the item always exists

    QTZ_NumberField(PrefItem* item, QWidget* parent);

    // The item's value as the field shows it.
    static String valueText(const PrefItem* item);
    // The value a typed text stands for (a length read in the length unit);
    // false when the text is no number.
    static bool readText(const PrefItem* item, const QString& text, double& value);
    // The value one step up (+1) or down (-1) from value.
    static double steppedValue(const PrefItem* item, double value, int direction);

    // Shows the item's current value.
    void showValue();
    // Stores the typed text; true when the item's value changed. A text
    // that is no number shows the value again. Nothing once the item is gone
    // or while the field shows the value untouched.
    bool applyText();

signals:
    // The item's value changed through the field.
    void valueEdited();
    // The focus left; edited tells whether that stored a new value.
    void focusLeft(bool edited);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString shownText; // what showValue wrote

    bool usable() const;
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
