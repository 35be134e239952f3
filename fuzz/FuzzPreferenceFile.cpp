// The preference file reader on arbitrary bytes, into a small table of every
// item kind. Checks that the fixed groups keep their items and kinds, that
// values stay within their limits, and that what was read survives a write
// and a second read unchanged.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/PrefItem.h"
#include "fuzz/FuzzSupport.h"
#include "mesh/Geometry.h"
#include "scene/options/PreferenceFile.h"

namespace fs = std::filesystem;

namespace {

// The Bound group's items are made on the addresses of these variables. Both tables of a run share
// them, and their values carry over from one input to the next.
int32_t boundInt = 3;
bool boundBool = true;
float boundFloat = 0.5f;
float boundColour[3] = {0.1f, 0.2f, 0.3f};
int32_t boundChoice = 1;

// Supplies the groups a preference file is read into: two fixed ones at indexes 0 and 1, then
// those prefGroup() makes on demand. It deletes them all at its end, so a pointer it hands out
// must not outlive the table.
class Table : public PrefGroupSource
{
public:
    Array<PrefGroup*> groups;

    Table()
    {
        Array<String> choices;
        choices.append(String("a"));
        choices.append(String("b"));
        float rgb[3] = {1.0f, 0.5f, 0.0f};

        // The order matters: heldKinds below lists the kinds in the same sequence, and the limits
        // are checked through items[2] (Float) and items[9] (Level). An item added or moved here
        // needs those places changed too.
        PrefGroup* held = new PrefGroup(String("Held"), 164);
        held->addItem(new PrefItem(int32_t(7), String("Int")));
        held->addItem(new PrefItem(true, String("Bool")));
        held->addItem(new PrefItem(1.5f, String("Float")));
        held->addItem(new PrefItem(int32_t(0), choices, String("Choice")));
        held->addItem(new PrefItem(String("text"), String("Text"), int32_t(PrefType::Text)));
        held->addItem(new PrefItem(String("/a/b.obj"), String("Path"), int32_t(PrefType::FilePath)));
        held->addItem(new PrefItem(rgb, String("Colour"), false));
        held->addItem(new PrefItem(Point3D(1.0f, 2.0f, 3.0f), String("Point")));
        held->addItem(new PrefItem(int32_t(42), String("Go"), String("Button")));
        held->addItem((new PrefItem(int32_t(10), String("Level")))->withMinimum(1.0f)->withMaximum(100.0f));
        groups.append(held);

        PrefGroup* bound = new PrefGroup(String("Bound"), 113);
        bound->addItem(new PrefItem(&boundInt, String("Int")));
        bound->addItem(new PrefItem(&boundBool, String("Bool")));
        bound->addItem(new PrefItem(&boundFloat, String("Float")));
        // The last argument goes with the kind: true here must give ColourRef, false above a plain
        // Colour.
        bound->addItem(new PrefItem(boundColour, String("Colour"), true));
        bound->addItem(new PrefItem(&boundChoice, choices, String("Choice")));
        groups.append(bound);
    }
    ~Table() override
    {
        for (int32_t i = 0; i < groups.count; ++i)
            delete groups[i];
    }

    // Looks up by comID alone: 164 finds Held, while an unknown number such as 200 appends a
    // nameless group and finds the same one when asked again. Appending keeps the fixed groups at
    // 0 and 1.
    PrefGroup* prefGroup(int32_t comID) override
    {
        for (int32_t i = 0; i < groups.count; ++i) {
            if (groups[i]->comID == comID)
                return groups[i];
        }
        PrefGroup* group = new PrefGroup(String(""), comID);
        group->createItemsOnRead = true;
        groups.append(group);
        return group;
    }
    void keyboardGroupEntered(PrefGroup*) override {}
};

// Binary mode keeps the bytes as they are. A file that can't be opened gives an empty string, so
// both writes are checked before their results are compared.
std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path input = fuzzScratchFolder() / "in.zrp";
    const fs::path first = fuzzScratchFolder() / "first.zrp";
    const fs::path second = fuzzScratchFolder() / "second.zrp";
    writeFuzzInput(input, data, size);

    const Array<PrefGroup*> everything;
    Table table;
    readPreferenceFile(String(input.c_str()), everything, table);

    // the fixed groups keep their items, in kind and number
    static const uint8_t heldKinds[] = {PrefType::Int,     PrefType::Bool,     PrefType::Float,  PrefType::Choice,
                                        PrefType::Text,    PrefType::FilePath, PrefType::Colour, PrefType::Point,
                                        PrefType::Command, PrefType::Int};
    static const uint8_t boundKinds[] = {PrefType::IntRef, PrefType::BoolRef, PrefType::FloatRef, PrefType::ColourRef,
                                         PrefType::ChoiceRef};
    // The counts come first because the loops and the limit checks below index up to them.
    if (table.groups[0]->items.count != 10 || table.groups[1]->items.count != 5)
        std::abort();
    for (int i = 0; i < 10; ++i) {
        if (table.groups[0]->items[i]->type != heldKinds[i])
            std::abort();
    }
    for (int i = 0; i < 5; ++i) {
        if (table.groups[1]->items[i]->type != boundKinds[i])
            std::abort();
    }

    // values stay within the limits and finite
    const int32_t level = table.groups[0]->items[9]->intValue();
    // Level was made with limits 1 and 100, so a 0 or 101 in the file must not come through as
    // such. The isfinite calls cover one float of each fixed group.
    if (level < 1 || level > 100 || !std::isfinite(table.groups[0]->items[2]->floatValue()) ||
        !std::isfinite(boundFloat))
        std::abort();

    // written, read into a fresh table and written again: the same bytes
    if (!writePreferenceFile(table.groups, String(first.c_str())))
        std::abort();
    // This table starts without the groups the first read added, so it can only get them from
    // first.zrp.
    Table again;
    readPreferenceFile(String(first.c_str()), everything, again);
    if (!writePreferenceFile(again.groups, String(second.c_str())))
        std::abort();
    if (contents(first) != contents(second))
        std::abort();
    return 0;
}
