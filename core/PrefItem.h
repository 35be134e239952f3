#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"

class Point3D;

// Type codes of a PrefItem. Even codes hold their value in the item; odd
// codes 1 to 17 are bound to a live variable elsewhere and read as the even
// code below them through the stored pointer (9, 13, 15 and 17, the bound
// text, file path, command and point, are never made but read that way).
namespace PrefType {
enum : uint8_t {
    Int = 0,
    IntRef = 1,
    Bool = 2,
    BoolRef = 3,
    Float = 4,
    FloatRef = 5,
    Choice = 6, // index into choices
    ChoiceRef = 7,
    Text = 8,    // String owned by the item
    Colour = 10, // three floats R, G, B
    ColourRef = 11,
    FilePath = 12, // String owned by the item
    Command = 14,  // comID run by a button
    Point = 16,    // Point3D from ObjectPool<Point3D>, owned by the item
    SubPage = 18,  // index into pageComIDs; assembled by the option table
};
}

// One typed option value, kept in a PrefGroup under its name. Besides the
// value it carries what an option dialog needs: limits and stepping (set by
// the option table after construction, with their flag bits), whether the
// value is a length, whether it gets a dialog row, its choices, a command
// button's caption, or the option pages it chooses between.
//
// An item owns its strings, choices and page list, the String of a Text or
// FilePath item and the Point3D of a Point item; never what a bound item
// points at. Items are made singly with new and owned by their group.
class PrefItem
{
public:
    // flags bits
    static constexpr uint8_t HasMinimum = 0x01;
    static constexpr uint8_t HasMaximum = 0x02;
    static constexpr uint8_t HasStep = 0x04;
    // One step multiplies the magnitude by 1 + relativeStep.
    static constexpr uint8_t HasRelativeStep = 0x08;
    // The smallest non-zero magnitude of relative stepping; 0.1 without it.
    static constexpr uint8_t HasMinimumMagnitude = 0x10;
    // Shown and entered in the current LengthUnit.
    static constexpr uint8_t IsLength = 0x20;
    // Gets a row in its group's option dialog.
    static constexpr uint8_t Shown = 0x40;
    // Command buttons: label names an image.
    static constexpr uint8_t LabelIsImage = 0x80;

    union Value {
        int32_t i;
        bool b;
        float f;
        float rgb[3];
        int32_t* intVariable;
        bool* boolVariable;
        float* floatVariable;
        String* text;
        Point3D* point;
    };

    uint8_t type = PrefType::Int;
    Value value = {};
    String name;
    String label;
    Array<String> choices;
    Array<int32_t> pageComIDs;
    uint8_t flags = Shown;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float step = 0.0f;
    float relativeStep = 0.0f;
    float minimumMagnitude = 0.0f;

    // Every constructor copies the name and leaves flags = Shown, the limits
    // 0 and label, choices and pageComIDs empty unless it sets them.
    PrefItem(int32_t held, const String& name);
    PrefItem(int32_t* variable, const String& name);
    PrefItem(bool held, const String& name);
    PrefItem(bool* variable, const String& name);
    PrefItem(float held, const String& name);
    PrefItem(float* variable, const String& name);
    // bound: ColourRef keeping rgb; otherwise Colour holding rgb[0..2].
    PrefItem(float* rgb, const String& name, bool bound);
    // Point holding a pooled Point3D with the point's coordinates.
    PrefItem(const Point3D& point, const String& name);
    // Command button running comID; LabelIsImage clear.
    PrefItem(int32_t comID, const String& label, const String& name);
    // kind 12: FilePath; any other kind: Text. Owns a copy of text.
    PrefItem(const String& text, const String& name, int32_t kind);
    // Choice holding index; the choice names are copied. The index is not
    // compared with the choices: choiceIndex() checks it on use.
    PrefItem(int32_t index, const Array<String>& choices, const String& name);
    PrefItem(int32_t* variable, const Array<String>& choices, const String& name);
    ~PrefItem();

    PrefItem(const PrefItem&) = delete;
    PrefItem& operator=(const PrefItem&) = delete;

    // True for the odd codes 1 to 17, whose value lives in a variable.
    bool isBound() const;
    // The code a reader handles: an odd code 1 to 17 reads as the code below.
    uint8_t heldType() const;

    // The int of an Int, Choice, Command or SubPage item (through the
    // pointer when bound); 0 for other types.
    int32_t intValue() const;
    void setIntValue(int32_t v);
    // The bool of a Bool item; false for other types.
    bool boolValue() const;
    void setBoolValue(bool v);
    // The float of a Float item; 0 for other types.
    float floatValue() const;
    void setFloatValue(float v);
    // The three floats of a Colour item; null for other types.
    float* colour();
    // The String of a Text or FilePath item; null for other types.
    String* text() const;
    // The Point3D of a Point item; null for other types.
    Point3D* point() const;

    // The choice index when it names one of choices; -1 when it lies outside
    // them (an index read from a file or preset is never trusted).
    int32_t choiceIndex() const;
    // The name of the chosen choice; the empty text when the index is out
    // of range.
    String choiceText() const;

    // Limits as the option table sets them: each stores its value and sets
    // its flag (asLength sets IsLength, hidden clears Shown), and returns the
    // item so that the calls chain.
    PrefItem* withMinimum(float v);
    PrefItem* withMaximum(float v);
    PrefItem* withStep(float v);
    PrefItem* withRelativeStep(float v);
    PrefItem* withMinimumMagnitude(float v);
    PrefItem* asLength();
    PrefItem* hidden();

    // The value the item takes for v, by its own rules: NaN keeps the
    // current value; Int, Choice and SubPage values are truncated toward
    // zero into the 32-bit range, a Choice or SubPage index into its list
    // (when the list is not empty); Float values stay finite (an infinity
    // becomes the largest float of its sign); then the minimum and maximum
    // that the flags set apply. Other kinds give v back unchanged.
    double clampedValue(double v) const;
    // Stores clampedValue(v) in an Int, Choice, SubPage or Float item, held
    // or bound; returns false and changes nothing for any other kind. The
    // one way values from outside (a file, a typed field) reach an item.
    bool setClampedValue(double v);
    // Stores a colour in a Colour item, held or bound, each component kept
    // finite the same way (NaN keeps that component); false and nothing
    // changed for other kinds.
    bool setClampedColour(double red, double green, double blue);

    // Returns a Point item's Point3D to its pool. Installed by the point
    // constructor, which lives with the layer that knows Point3D.
    static void (*releaseOwnedPoint)(Point3D*);

private:
    // The step the typed constructors share: the name and the type code,
    // the value still 0.
    PrefItem(uint8_t itemType, const String& itemName);
};

// The item handed out when an option lookup finds nothing: Int 0, no name.
extern PrefItem* nullPrefItem;
