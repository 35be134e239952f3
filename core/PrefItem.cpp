#include "core/PrefItem.h"

void (*PrefItem::releaseOwnedPoint)(Point3D*) = nullptr;

PrefItem::PrefItem(int32_t held, const String& itemName) : name(itemName)
{
    type = PrefType::Int;
    value.i = held;
}

PrefItem::PrefItem(int32_t* variable, const String& itemName) : name(itemName)
{
    type = PrefType::IntRef;
    value.intVariable = variable;
}

PrefItem::PrefItem(bool held, const String& itemName) : name(itemName)
{
    type = PrefType::Bool;
    value.b = held;
}

PrefItem::PrefItem(bool* variable, const String& itemName) : name(itemName)
{
    type = PrefType::BoolRef;
    value.boolVariable = variable;
}

PrefItem::PrefItem(float held, const String& itemName) : name(itemName)
{
    type = PrefType::Float;
    value.f = held;
}

PrefItem::PrefItem(float* variable, const String& itemName) : name(itemName)
{
    type = PrefType::FloatRef;
    value.floatVariable = variable;
}

PrefItem::PrefItem(float* rgb, const String& itemName, bool bound) : name(itemName)
{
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

PrefItem::~PrefItem()
{
    // only the held forms own what value points at
    if (type == PrefType::Text || type == PrefType::FilePath)
        delete value.text;
    else if (type == PrefType::Point && value.point && releaseOwnedPoint)
        releaseOwnedPoint(value.point);
}

bool PrefItem::isBound() const
{
    return type <= 17 && (type & 1) != 0;
}

uint8_t PrefItem::heldType() const
{
    return isBound() ? uint8_t(type - 1) : type;
}

int32_t PrefItem::intValue() const
{
    switch (heldType()) {
    case PrefType::Int:
    case PrefType::Choice:
    case PrefType::Command:
    case PrefType::SubPage:
        if (!isBound())
            return value.i;
        return value.intVariable ? *value.intVariable : 0;
    default:
        return 0;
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
    default:
        break;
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
    return isBound() ? value.floatVariable : value.rgb;
}

String* PrefItem::text() const
{
    const uint8_t t = heldType();
    return t == PrefType::Text || t == PrefType::FilePath ? value.text : nullptr;
}

Point3D* PrefItem::point() const
{
    return heldType() == PrefType::Point ? value.point : nullptr;
}

int32_t PrefItem::choiceIndex() const
{
    if (heldType() != PrefType::Choice)
        return -1;
    const int32_t index = intValue();
    return index >= 0 && index < choices.count ? index : -1;
}

String PrefItem::choiceText() const
{
    const int32_t index = choiceIndex();
    return index < 0 ? String() : String(choices[index]);
}
