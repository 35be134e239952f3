// The brush reader on arbitrary item lists. Each item is made from the
// bytes: a kind, a key word (one of the reader's, or a few raw bytes), a
// number and a value. Checks that every brush read holds values a brush can
// take, and that what was read survives a write and a second read
// unchanged.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/PrefItem.h"
#include "mesh/Geometry.h"
#include "scene/options/PrefGroup.h"
#include "scene/tools/BrushStorage.h"
#include "scene/tools/BrushTool.h"

namespace {

// The last entry, " Brush", differs from the first only by its leading space, so a reader
// comparing whole words meets a near miss.
const char* const kKeyWords[] = {"Brush",       "Operation",  "ScreenRadius", "WorldRadius", "RadiusType",
                                 "Strength",    "Focus",      "StrengthFlag", "RadiusFlag",  "FocusFlag",
                                 "ShortcutKey", "CurvePoint", "ActiveBrush",  "ImageFile",   " Brush"};

// A cursor over the input that does not fail at its end: byte() gives 0 once nothing is left, so
// an item begun on the last bytes is still completed, with zeros. The data is not copied and must
// outlive the object.
class Bytes
{
public:
    Bytes(const uint8_t* data, size_t size) : at(data), left(size) {}
    bool empty() const { return left == 0; }
    uint8_t byte()
    {
        if (left == 0)
            return 0;
        --left;
        return *at++;
    }
    int32_t int32()
    {
        // The first byte read ends up highest on every machine: 00 00 01 02 gives 258, and a lone
        // last byte 01 gives 16777216.
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | byte();
        return int32_t(v);
    }
    // The bits are taken as they come, so NaN and infinities reach the reader too.
    float real()
    {
        const int32_t bits = int32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    // One byte gives the length: with most at 24, a byte of 30 gives 30 % 25 = 5 characters. Zeros
    // may be among them, and a caller going through c_str() sees the text end there.
    std::string text(size_t most)
    {
        const size_t n = byte() % (most + 1);
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s.push_back(char(byte()));
        return s;
    }

private:
    const uint8_t* at;
    size_t left;
};

PrefItem* itemFrom(Bytes& in)
{
    const uint8_t kind = in.byte();
    std::string name;
    const uint8_t word = in.byte();
    // With 15 key words the limit is 240: the bytes below it pick each word 16 times over (37
    // gives 37 % 15 = 7, StrengthFlag), and the 16 values from 240 up ask for a raw name.
    if (word < sizeof kKeyWords / sizeof kKeyWords[0] * 16)
        name = kKeyWords[word % (sizeof kKeyWords / sizeof kKeyWords[0])];
    else
        name = in.text(8);
    if (in.byte() & 1)
        name += " " + std::to_string(in.int32());
    const String itemName(name.c_str());
    switch (kind % 6) {
    case 0: return new PrefItem(String(in.text(24).c_str()), itemName, int32_t(PrefType::Text));
    case 1: return new PrefItem(in.int32(), itemName);
    case 2: return new PrefItem(in.real(), itemName);
    case 3: return new PrefItem(bool(in.byte() & 1), itemName);
    case 4: {
        // Read into variables first, since the order in which constructor arguments are evaluated
        // is unspecified and the same input could give another point.
        const float x = in.real(), y = in.real(), z = in.real();
        return new PrefItem(Point3D(x, y, z), itemName);
    }
    default: return new PrefItem(int32_t(in.byte()), itemName, String("Button"));
    }
}

// A null current brush passes; otherwise it must be one of the listed objects by address, so an
// equal copy does not count.
void checkBrushes(const BrushTool& tool)
{
    bool currentListed = tool.current == nullptr;
    for (int32_t i = 0; i < tool.brushes.count; ++i) {
        const BrushSettings& brush = *tool.brushes[i];
        if (brush.operation < 0 || brush.operation >= BrushOperation::Count)
            std::abort();
        if (brush.radiusType != BrushRadiusType::World && brush.radiusType != BrushRadiusType::Screen)
            std::abort();
        if (!std::isfinite(brush.screenRadius) || !std::isfinite(brush.worldRadius) || !std::isfinite(brush.strength) ||
            !std::isfinite(brush.focus))
            std::abort();
        if (brush.hasImage && !brush.image.pixels)
            std::abort();
        currentListed = currentListed || tool.current == &brush;
    }
    if (!currentListed)
        std::abort();
}

// Compares the representation, not the value: a NaN matches the same NaN, while 0 and -0 differ.
bool sameBits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// The groups hold the same items: names, kinds and values, bit for bit.
bool sameGroups(const PrefGroup& a, const PrefGroup& b)
{
    if (a.items.count != b.items.count)
        return false;
    for (int32_t i = 0; i < a.items.count; ++i) {
        const PrefItem& x = *a.items[i];
        const PrefItem& y = *b.items[i];
        // Kinds must match before the values: below, only x is asked whether it has a text or
        // point, and y is dereferenced because its type is equal.
        if (!(x.name == y.name) || x.type != y.type)
            return false;
        if (x.text() && !(*x.text() == *y.text()))
            return false;
        if (x.point() && !sameBits(x.point(), y.point(), sizeof(float) * 3))
            return false;
        if (x.type == PrefType::Int && x.intValue() != y.intValue())
            return false;
        if (x.type == PrefType::Bool && x.boolValue() != y.boolValue())
            return false;
        if (x.type == PrefType::Float) {
            const float fx = x.floatValue(), fy = y.floatValue();
            if (!sameBits(&fx, &fy, sizeof fx))
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in(data, size);
    const bool replace = in.byte() & 1;
    PrefGroup group(String("Brush Editor"), 251);
    // Each item takes at least its kind byte, so the loop ends with the input or at 256 items.
    for (int n = 0; n < 256 && !in.empty(); ++n)
        group.addItem(itemFrom(in));

    BrushTool tool;
    tool.setCurrentBrush(new BrushSettings());
    readBrushGroup(group, tool, replace);
    checkBrushes(tool);

    PrefGroup first(String("Brush Editor"), 251);
    writeBrushGroup(tool, first);
    BrushTool again;
    readBrushGroup(first, again, true);
    checkBrushes(again);
    PrefGroup second(String("Brush Editor"), 251);
    writeBrushGroup(again, second);
    // The two writes are compared, not the first with group, whose arbitrary items need not be
    // ones the writer makes.
    if (!sameGroups(first, second))
        std::abort();
    return 0;
}
