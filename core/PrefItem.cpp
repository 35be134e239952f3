/*
 * Builds, reads and changes one typed option value that either sits in the item's union or lives
 * in a variable elsewhere. The constructor sets the type code, and that code says which union
 * member is live, so the accessors test it through heldType() before touching value. Numbers from
 * outside go through setClampedValue(), which takes the result of clampedValue() and hands it to
 * the plain setters; those apply no limits themselves. Limits have to be set before that, because
 * clampedValue() ignores a limit whose flag bit is clear.
 */
#include "core/PrefItem.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

void (*PrefItem::releaseOwnedPoint)(Point3D*) = nullptr;

// PrefType has uint8_t as its fixed underlying type, so a code passed by the constructors below
// selects this overload and not the int32_t one.
PrefItem::PrefItem(uint8_t itemType, const String& itemName) : type(itemType), name(itemName) {}

PrefItem::PrefItem(int32_t held, const String& itemName) : PrefItem(PrefType::Int, itemName) { value.i = held; }

PrefItem::PrefItem(int32_t* variable, const String& itemName) : PrefItem(PrefType::IntRef, itemName)
{
    value.intVariable = variable;
}

PrefItem::PrefItem(bool held, const String& itemName) : PrefItem(PrefType::Bool, itemName) { value.b = held; }

PrefItem::PrefItem(bool* variable, const String& itemName) : PrefItem(PrefType::BoolRef, itemName)
{
    value.boolVariable = variable;
}

PrefItem::PrefItem(float held, const String& itemName) : PrefItem(PrefType::Float, itemName) { value.f = held; }

PrefItem::PrefItem(float* variable, const String& itemName) : PrefItem(PrefType::FloatRef, itemName)
{
    value.floatVariable = variable;
}

PrefItem::PrefItem(float* rgb, const String& itemName, bool bound) : name(itemName)
{
    // The bound form keeps the caller's pointer, so three floats must stay alive behind it; the
    // held form copies them, with black for a null rgb.
    if (bound) {
        type = PrefType::ColourRef;
        value.floatVariable = rgb;
        return;
    }
    type = PrefType::Colour;
    for (int k = 0; k < 3; ++k)
        value.rgb[k] = rgb ? rgb[k] : 0.0f;
}

PrefItem::PrefItem(int32_t comID, const String& buttonLabel, const String& itemName)
    : name(itemName), label(buttonLabel)
{
    type = PrefType::Command;
    value.i = comID;
}

PrefItem::PrefItem(const String& heldText, const String& itemName, int32_t kind) : name(itemName)
{
    type = kind == PrefType::FilePath ? PrefType::FilePath : PrefType::Text;
    value.text = new String(heldText);
}

PrefItem::PrefItem(int32_t index, const Array<String>& choiceNames, const String& itemName)
    : name(itemName), choices(choiceNames)
{
    type = PrefType::Choice;
    value.i = index;
}

PrefItem::PrefItem(int32_t* variable, const Array<String>& choiceNames, const String& itemName)
    : name(itemName), choices(choiceNames)
{
    type = PrefType::ChoiceRef;
    value.intVariable = variable;
}

// Bound codes are odd and match neither test, so a variable elsewhere is left alone.
PrefItem::~PrefItem()
{
    // only the held forms own what value points at
    if (type == PrefType::Text || type == PrefType::FilePath)
        delete value.text;
    else if (type == PrefType::Point && value.point && releaseOwnedPoint)
        releaseOwnedPoint(value.point);
}

// The upper limit matters as well as the low bit: 7 is bound and reads as 6, while SubPage (18)
// and anything above it is taken as held.
bool PrefItem::isBound() const { return type <= 17 && (type & 1) != 0; }

uint8_t PrefItem::heldType() const { return isBound() ? uint8_t(type - 1) : type; }

int32_t PrefItem::intValue() const
{
    switch (heldType()) {
    case PrefType::Int:
    case PrefType::Choice:
    case PrefType::Command:
    case PrefType::SubPage:
        if (!isBound())
            return value.i;
        // A bound item may carry a null pointer: it then reads as 0, and the setter drops the
        // write.
        return value.intVariable ? *value.intVariable : 0;
    default: return 0;
    }
}

void PrefItem::setIntValue(int32_t v)
{
    switch (heldType()) {
    case PrefType::Int:
    case PrefType::Choice:
    case PrefType::Command:
    case PrefType::SubPage:
        if (!isBound())
            value.i = v;
        else if (value.intVariable)
            *value.intVariable = v;
        break;
    default: break;
    }
}

bool PrefItem::boolValue() const
{
    if (heldType() != PrefType::Bool)
        return false;
    if (!isBound())
        return value.b;
    return value.boolVariable ? *value.boolVariable : false;
}

void PrefItem::setBoolValue(bool v)
{
    if (heldType() != PrefType::Bool)
        return;
    if (!isBound())
        value.b = v;
    else if (value.boolVariable)
        *value.boolVariable = v;
}

float PrefItem::floatValue() const
{
    if (heldType() != PrefType::Float)
        return 0.0f;
    if (!isBound())
        return value.f;
    return value.floatVariable ? *value.floatVariable : 0.0f;
}

void PrefItem::setFloatValue(float v)
{
    if (heldType() != PrefType::Float)
        return;
    if (!isBound())
        value.f = v;
    else if (value.floatVariable)
        *value.floatVariable = v;
}

float* PrefItem::colour()
{
    if (heldType() != PrefType::Colour)
        return nullptr;
    // A bound item hands out the variable's own floats, so writes through the result change the
    // live colour. The pointer is passed on unchecked and can be null.
    return isBound() ? value.floatVariable : value.rgb;
}

String* PrefItem::text() const
{
    const uint8_t t = heldType();
    return t == PrefType::Text || t == PrefType::FilePath ? value.text : nullptr;
}

Point3D* PrefItem::point() const { return heldType() == PrefType::Point ? value.point : nullptr; }

int32_t PrefItem::choiceIndex() const
{
    if (heldType() != PrefType::Choice)
        return -1;
    const int32_t index = intValue();
    // With three choices, 0 to 2 pass and 3 gives -1. A bound index is read afresh on each call,
    // so the check covers later changes to the variable.
    return index >= 0 && index < choices.count ? index : -1;
}

String PrefItem::choiceText() const
{
    const int32_t index = choiceIndex();
    return index < 0 ? String() : String(choices[index]);
}

PrefItem* PrefItem::withMinimum(float v)
{
    // The flag is needed beside the number because 0 is a valid limit and also the field's
    // default.
    minimum = v;
    flags = uint8_t(flags | HasMinimum);
    return this;
}

PrefItem* PrefItem::withMaximum(float v)
{
    maximum = v;
    flags = uint8_t(flags | HasMaximum);
    return this;
}

PrefItem* PrefItem::withStep(float v)
{
    step = v;
    flags = uint8_t(flags | HasStep);
    return this;
}

PrefItem* PrefItem::withRelativeStep(float v)
{
    relativeStep = v;
    flags = uint8_t(flags | HasRelativeStep);
    return this;
}

PrefItem* PrefItem::withMinimumMagnitude(float v)
{
    minimumMagnitude = v;
    flags = uint8_t(flags | HasMinimumMagnitude);
    return this;
}

PrefItem* PrefItem::asLength()
{
    flags = uint8_t(flags | IsLength);
    return this;
}

PrefItem* PrefItem::hidden()
{
    // Clears one bit and keeps the rest: 0x61 becomes 0x21.
    flags = uint8_t(flags & ~Shown);
    return this;
}

namespace {

// Converting a double beyond the float range to float is undefined in C++, so callers limit it
// here first: 1e300 becomes FLT_MAX. NaN fails both comparisons and comes back as NaN, which is
// why callers test for it themselves.
double finiteFloat(double v)
{
    if (v > double(FLT_MAX))
        return double(FLT_MAX);
    if (v < -double(FLT_MAX))
        return -double(FLT_MAX);
    return v;
}

double withinList(double v, int32_t count)
{
    if (count <= 0)
        return v;
    // For three entries, 7 becomes 2 and -1 becomes 0.
    return v < 0.0 ? 0.0 : (v > double(count - 1) ? double(count - 1) : v);
}

} // namespace

double PrefItem::clampedValue(double v) const
{
    // Command is left out although intValue() reads it: its number is an identifier, so rounding
    // or limiting it would name another command.
    const uint8_t kind = heldType();
    const bool integral = kind == PrefType::Int || kind == PrefType::Choice || kind == PrefType::SubPage;
    if (!integral && kind != PrefType::Float)
        return v;
    // NaN has to be caught first, since it compares false with every limit and would reach the
    // integer cast unchanged.
    if (std::isnan(v))
        return integral ? double(intValue()) : double(floatValue());

    // the kind's own range
    if (integral) {
        // Truncation comes before the range tests: -2.7 becomes -2, and 9e9 becomes 2147483647.
        v = std::trunc(v);
        if (v > double(INT32_MAX))
            v = double(INT32_MAX);
        if (v < double(INT32_MIN))
            v = double(INT32_MIN);
        if (kind == PrefType::Choice)
            v = withinList(v, choices.count);
        else if (kind == PrefType::SubPage)
            v = withinList(v, pageComIDs.count);
    } else {
        v = finiteFloat(v);
    }

    // the limits the table set
    if ((flags & HasMinimum) && v < double(minimum))
        v = integral ? std::ceil(double(minimum)) : double(minimum);
    // Limits are rounded inward for whole numbers: a minimum of 2.5 lifts 1 to 3, and a maximum of
    // 7.5 lowers 9 to 7. The maximum is applied last, so it wins if the two conflict.
    if ((flags & HasMaximum) && v > double(maximum))
        v = integral ? std::floor(double(maximum)) : double(maximum);
    return v;
}

bool PrefItem::setClampedValue(double v)
{
    switch (heldType()) {
    case PrefType::Int:
    case PrefType::Choice:
    // True means that the kind accepts numbers, not that v was stored as given.
    case PrefType::SubPage: setIntValue(int32_t(clampedValue(v))); return true;
    case PrefType::Float: setFloatValue(float(clampedValue(v))); return true;
    default: return false;
    }
}

bool PrefItem::setClampedColour(double red, double green, double blue)
{
    float* rgb = colour();
    if (!rgb)
        return false;
    const double components[3] = {red, green, blue};
    // Components are handled separately: (0.2, NaN, 1e300) sets red to 0.2, keeps green and sets
    // blue to FLT_MAX. Nothing limits them to 0 to 1.
    for (int k = 0; k < 3; ++k)
        if (!std::isnan(components[k]))
            rgb[k] = float(finiteFloat(components[k]));
    return true;
}
