/*
 * Writes preference groups to scratch files and reads them back, or reads hand-made text, to pin
 * down the exact bytes, the round trip and the treatment of odd, oversized and broken input. A
 * table is filled with known values first, since reading looks up a group by its id and an item by
 * its name and then changes the item found. A value that is still the starting one therefore shows
 * that the reader passed an element over. Each written file stays in its scratch folder, where the
 * same test can read it again.
 */
#include "scene/options/PreferenceFile.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <functional>
#include <random>
#include <string>

#include "mesh/Geometry.h"
#include "tests/support/scene/PrefTable.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Three entries, so the valid values of the choice item run from 0 to 2.
Array<String> threeChoices()
{
    Array<String> choices;
    for (const char* c : {"zra", "zrb", "obj"})
        choices.append(String(c));
    return choices;
}

// One group holding every written kind, plus a button; values as given.
void addEveryKind(PrefTable& table, int32_t comID, int32_t i, bool b, float f, int32_t choice, const char* text,
                  const char* path, float red, const Point3D& p)
{
    // The nine items are added in a fixed order, which the list of kinds in HostileInput follows;
    // a new item here has to be added there and in its item count too.
    PrefGroup* g = table.add("Every Kind", comID);
    // Only red varies between callers; green and blue are the same in each table, so a round trip
    // is checked through the first component.
    float rgb[3] = {red, 0.5f, 0.0f};
    g->addItem(new PrefItem(i, String("Int")));
    g->addItem(new PrefItem(b, String("Bool")));
    g->addItem(new PrefItem(f, String("Float")));
    g->addItem(new PrefItem(choice, threeChoices(), String("Choice")));
    g->addItem(new PrefItem(String(text), String("Text"), int32_t(PrefType::Text)));
    g->addItem(new PrefItem(String(path), String("Path"), int32_t(PrefType::FilePath)));
    g->addItem(new PrefItem(rgb, String("Colour"), false));
    g->addItem(new PrefItem(p, String("Point")));
    // A button holds a command number and no setting. The writer leaves it out, and the reader
    // must not change its 42.
    g->addItem(new PrefItem(int32_t(42), String("Run"), String("Button")));
}

// Writes the groups to out.zrp in the given folder and returns the whole file. Callers that want
// only the file ignore the result and read out.zrp by its path.
std::string written(const Array<PrefGroup*>& groups, const ScratchFolder& root)
{
    const std::filesystem::path path = root / "out.zrp";
    EXPECT_TRUE(writePreferenceFile(groups, String(path.c_str())));
    return readWholeFile(path);
}

// Stores the text as in.zrp and reads it into the table. With the default empty filter all groups
// are admitted. The read has to report success even for cut or senseless content; only what ends
// up in the table tells the cases apart.
void readText(PrefTable& table, const ScratchFolder& root, const std::string& text,
              const Array<PrefGroup*>& filter = Array<PrefGroup*>())
{
    const std::filesystem::path path = root / "in.zrp";
    writeWholeFile(path, text);
    EXPECT_TRUE(readPreferenceFile(String(path.c_str()), filter, table));
}

} // namespace

// Groups are titled by their command's name, not by their own.
TEST(PreferenceFile, GoldenBytes)
{
    ScratchFolder root;
    PrefTable table;
    addEveryKind(table, 164, -3, true, 1.5f, 2, "a \"b\" <c> & d", "/x/y.obj", 1.0f, Point3D(1.0f, -2.0f, 0.25f));
    table.add("Empty", 165);
    // A group with nothing but a button is still written with its opening and closing lines, while
    // the group without any items leaves no trace in the file.
    table.add("Buttons", 300)->addItem(new PrefItem(int32_t(7), String("Go"), String("Go")));

    // Numbers with a fraction get six decimals, a bool is written as 1, and quotes, angle brackets
    // and ampersands in a value become entities. Text and path items share the type word
    // \"string\", so a file alone cannot tell one from the other.
    EXPECT_EQ(written(table.groups, root),
              "<preffile>\n"
              "<prefgrp name=\"Cube Options\" id=\"164\">\n"
              "\t<item type=\"int\" name=\"Int\" val=\"-3\"></item>\n"
              "\t<item type=\"bool\" name=\"Bool\" val=\"1\"></item>\n"
              "\t<item type=\"float\" name=\"Float\" val=\"1.500000\"></item>\n"
              "\t<item type=\"choice\" name=\"Choice\" val=\"2\"></item>\n"
              "\t<item type=\"string\" name=\"Text\" val=\"a &quot;b&quot; &lt;c&gt; &amp; d\"></item>\n"
              "\t<item type=\"string\" name=\"Path\" val=\"/x/y.obj\"></item>\n"
              "\t<item type=\"color\" name=\"Colour\" val=\"1.000000 0.500000 0.000000\"></item>\n"
              "\t<item type=\"point\" name=\"Point\" val=\"1.000000 -2.000000 0.250000\"></item>\n"
              "</prefgrp>\n"
              "<prefgrp name=\"Surface Tool Options\" id=\"300\">\n"
              "</prefgrp>\n"
              "</preffile>\n");
}

TEST(PreferenceFile, RoundTripOfEveryKind)
{
    ScratchFolder root;
    // The text already contains \"&amp;\", whose ampersand has to be escaped once more on writing
    // and unescaped just once on reading; a second pass would turn it into a bare ampersand. The
    // line break and the tab have to survive as well.
    const char* text = "line one\nline\ttwo & \"three\" <four> &amp; five >";
    const char* path = "/data/My \"Models\" & <Co>/a.obj";
    PrefTable out;
    addEveryKind(out, 164, INT32_MIN, true, -1234.5678f, 1, text, path, 0.2f, Point3D(1e6f, -0.001f, 3.0f));
    // A bound item refers to a variable outside the table. Writing takes the value from there and
    // reading stores it there, which is why the results are later checked in readInt and
    // readFloat.
    int32_t boundInt = 99;
    float boundFloat = 0.125f;
    out.find(164)->addItem(new PrefItem(&boundInt, String("Bound Int")));
    out.find(164)->addItem(new PrefItem(&boundFloat, String("Bound Float")));
    written(out.groups, root);

    PrefTable in;
    // Starts from values that differ from the written ones, so an item the reader missed cannot
    // pass.
    addEveryKind(in, 164, 0, false, 0.0f, 0, "", "", 0.0f, Point3D(0.0f, 0.0f, 0.0f));
    int32_t readInt = 0;
    float readFloat = 0.0f;
    in.find(164)->addItem(new PrefItem(&readInt, String("Bound Int")));
    in.find(164)->addItem(new PrefItem(&readFloat, String("Bound Float")));
    EXPECT_TRUE(readPreferenceFile(String((root / "out.zrp").c_str()), Array<PrefGroup*>(), in));

    const PrefGroup* g = in.find(164);
    EXPECT_EQ(itemNamed(g, "Int")->intValue(), INT32_MIN);
    EXPECT_TRUE(itemNamed(g, "Bool")->boolValue());
    // The file holds six decimals and the value is kept as a float, so this one is compared with a
    // tolerance.
    EXPECT_NEAR(itemNamed(g, "Float")->floatValue(), -1234.5678f, 1e-3f);
    EXPECT_EQ(itemNamed(g, "Choice")->intValue(), 1);
    EXPECT_STREQ(itemNamed(g, "Text")->text()->text(), text);
    EXPECT_STREQ(itemNamed(g, "Path")->text()->text(), path);
    EXPECT_FLOAT_EQ(itemNamed(g, "Colour")->colour()[0], 0.2f);
    EXPECT_FLOAT_EQ(itemNamed(g, "Point")->point()->x, 1e6f);
    EXPECT_FLOAT_EQ(itemNamed(g, "Point")->point()->y, -0.001f);
    EXPECT_EQ(readInt, 99);
    // 0.125 is exact both in six decimals and as a float, so it can be compared for equality.
    EXPECT_EQ(readFloat, 0.125f);
    EXPECT_EQ(g->items.count, out.find(164)->items.count) << "no item made by the values' characters";
}

TEST(PreferenceFile, ReaderQuirks)
{
    // Each case is a file text and a check that runs on the table after reading. In group 164 Int
    // starts at 7 and Choice at 0, so finding those values again means that the element was not
    // applied.
    struct Case {
        const char* name;
        std::string file;
        std::function<void(PrefTable&)> check;
    } cases[] = {
        {"attributes in another order are read by position",
         "<prefgrp name=\"\" id=\"164\"><item name=\"Int\" type=\"int\" val=\"5\"></item>",
         [](PrefTable& t) { EXPECT_EQ(itemNamed(t.find(164), "Int")->intValue(), 7); }},
        {"numbers by strtod, truncated toward zero",
         "<prefgrp name=\"x\" id=\"164\">"
         "<item type=\"int\" name=\"Int\" val=\"2.9\"><item type=\"choice\" name=\"Choice\" val=\"1.9\">"
         "<item type=\"bool\" name=\"Bool\" val=\"0.5\"><item type=\"float\" name=\"Float\" val=\" 1e-2x\">"
         "<prefgrp id=\"\" id=\"100010\"><item type=\"int\" name=\"N\" val=\"-2.9\">",
         [](PrefTable& t) {
             // 2.9 becomes 2, where rounding would give 3. The elements in this text are not
             // closed, which does not stop the reader from taking each one.
             EXPECT_EQ(itemNamed(t.find(164), "Int")->intValue(), 2);
             EXPECT_EQ(itemNamed(t.find(164), "Choice")->intValue(), 1);
             // Truncation goes toward zero, so -2.9 gives -2, where rounding down would give -3.
             // The id is found although the attribute before it is also called id, because
             // attributes are read by position.
             EXPECT_EQ(itemNamed(t.find(100010), "N")->intValue(), -2);
             // A bool is true for any number other than 0. Cutting 0.5 to a whole number first
             // would make it false.
             EXPECT_TRUE(itemNamed(t.find(164), "Bool")->boolValue());
             // strtod skips the leading space and stops at the x, so \" 1e-2x\" reads as 0.01.
             EXPECT_FLOAT_EQ(itemNamed(t.find(164), "Float")->floatValue(), 0.01f);
         }},
        {"a value that is no number reads 0, false for a bool",
         "<prefgrp id=x id=\"164\"><item type=\"int\" name=\"Int\" val=\"abc\">"
         "<item type=\"bool\" name=\"Other Bool\" val=\"yes\">",
         [](PrefTable& t) {
             // strtod finds no number in \"abc\" and gives 0, which is stored; the item does not
             // keep its 7.
             EXPECT_EQ(itemNamed(t.find(164), "Int")->intValue(), 0);
             // This item starts as true, so false shows that \"yes\" was read as 0 and not passed
             // over.
             EXPECT_FALSE(itemNamed(t.find(164), "Other Bool")->boolValue());
         }},
        {"items before the first group are dropped",
         "<item type=\"int\" name=\"Int\" val=\"1\"><prefgrp name=\"\" id=\"999\">",
         [](PrefTable& t) {
             // No group was open when the item came, so it went nowhere, even though the table has
             // an Int in group 164.
             EXPECT_EQ(itemNamed(t.find(164), "Int")->intValue(), 7);
             EXPECT_EQ(t.find(999)->items.count, 0);
         }},
        {"a group the table lacks is made and takes new items; choice becomes int",
         "<prefgrp name=\"\" id=\"100010\">\n\t<item type=\"choice\" name=\"C\" val=\"4\"></item>"
         "<item type=\"color\" name=\"K\" val=\"0.5 0.25\"><item type=\"nonsense\" name=\"N\" val=\"1\">",
         [](PrefTable& t) {
             const PrefGroup* g = t.find(100010);
             // A failed assert leaves just this lambda, which is enough to keep the lines below
             // from using a null group.
             ASSERT_NE(g, nullptr);
             EXPECT_TRUE(g->createItemsOnRead);
             // The file names three items, but the one with an unknown type word makes none.
             ASSERT_EQ(g->items.count, 2);
             // The file carries the number of a choice but not its list, so the new item is a
             // plain int with the value 4.
             EXPECT_EQ(g->items[0]->type, PrefType::Int);
             EXPECT_EQ(g->items[0]->intValue(), 4);
             EXPECT_EQ(g->items[1]->type, PrefType::Colour);
             EXPECT_FLOAT_EQ(g->items[1]->colour()[1], 0.25f);
             // Only two components are given; the missing third reads as 0.
             EXPECT_FLOAT_EQ(g->items[1]->colour()[2], 0.0f);
         }},
        {"a table group makes no items", "<prefgrp name=\"\" id=\"164\"><item type=\"int\" name=\"New\" val=\"1\">",
         [](PrefTable& t) { EXPECT_EQ(itemNamed(t.find(164), "New"), nullptr); }},
        {"a file cut inside an element keeps what came before",
         "<prefgrp name=\"\" id=\"164\"><item type=\"int\" name=\"Int\" val=\"8\"></item>"
         "<item type=\"int\" name=\"Choice\" val=\"2",
         [](PrefTable& t) {
             EXPECT_EQ(itemNamed(t.find(164), "Int")->intValue(), 8);
             // The value was cut after the 2, before the element ended, so nothing of it is used
             // and Choice keeps 0.
             EXPECT_EQ(itemNamed(t.find(164), "Choice")->intValue(), 0);
         }},
        {"\">\" inside quotes still ends the element",
         "<prefgrp name=\"\" id=\"164\"><item type=\"string\" name=\"Text\" val=\"a>b\">",
         [](PrefTable& t) { EXPECT_STREQ(itemNamed(t.find(164), "Text")->text()->text(), "a"); }},
        {"the keyboard group is emptied when reading enters it",
         "<prefgrp name=\"\" id=\"116\"><item type=\"string\" name=\"KeyCommand 5\" val=\"65 1\">",
         [](PrefTable& t) {
             // The table starts with \"KeyCommand 9\" in this group. Only \"KeyCommand 5\" is
             // left, so the old item went before the new one was made.
             const PrefGroup* g = t.find(116);
             ASSERT_EQ(g->items.count, 1);
             EXPECT_STREQ(g->items[0]->name.text(), "KeyCommand 5");
             EXPECT_EQ(t.keyboardEntries, 1);
         }},
        {"a group without an id takes no items",
         "<prefgrp name=\"\" id=\"164\"><prefgrp id=\"1\"><item type=\"int\" name=\"Int\" val=\"1\">",
         [](PrefTable& t) { EXPECT_EQ(itemNamed(t.find(164), "Int")->intValue(), 7); }},
    };
    // Each case gets its own folder and table, so what one file changes cannot reach the next
    // check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder root;
        PrefTable table;
        addEveryKind(table, 164, 7, false, 1.0f, 0, "t", "/p", 0.0f, Point3D(0.0f, 0.0f, 0.0f));
        table.find(164)->addItem(new PrefItem(true, String("Other Bool")));
        PrefGroup* keys = table.add("Keyboard Settings", 116);
        // Without this flag the group could not take the key item from the file, since its name is
        // not among the items the table holds.
        keys->createItemsOnRead = true;
        keys->addItem(new PrefItem(String("66 0"), String("KeyCommand 9"), int32_t(PrefType::Text)));
        readText(table, root, c.file);
        c.check(table);
    }
}

TEST(PreferenceFile, FilterAdmitsOnlyItsGroups)
{
    ScratchFolder root;
    PrefTable table;
    PrefGroup* cube = table.add("Cube", 164);
    cube->addItem(new PrefItem(int32_t(1), String("Sections")));
    PrefGroup* other = table.add("Other", 165);
    other->addItem(new PrefItem(int32_t(1), String("Sections")));
    // The filter is compared with the table's own groups, so it holds the pointer to one of them
    // rather than an id.
    Array<PrefGroup*> filter;
    filter.append(cube);
    readText(table, root,
             "<preffile><prefgrp name=\"\" id=\"165\"><item type=\"int\" name=\"Sections\" val=\"5\">"
             "<prefgrp name=\"\" id=\"555\"><item type=\"int\" name=\"New\" val=\"5\">"
             "<prefgrp name=\"\" id=\"164\"><item type=\"int\" name=\"Sections\" val=\"6\">",
             filter);
    // The wanted group comes last in the file, after two that are shut out, so reading has to go
    // on past those.
    EXPECT_EQ(itemNamed(cube, "Sections")->intValue(), 6);
    EXPECT_EQ(itemNamed(other, "Sections")->intValue(), 1);
    ASSERT_NE(table.find(555), nullptr) << "a group the file names is made all the same";
    // The group is created when its opening is read, but it is not in the filter, so its item is
    // dropped.
    EXPECT_EQ(table.find(555)->items.count, 0);
}

TEST(PreferenceFile, HostileInput)
{
    // The fixed seed makes the noise the same on each run, so a failure can be repeated.
    std::mt19937 random(26);
    std::string noise(65536, '\0');
    for (char& c : noise)
        c = char(random());
    // 2 << 20 is 2 MiB, twice the size at which an element is skipped.
    const std::string huge(2 << 20, 'x');

    // The whole array is built before the first case runs, so the text of 50 MiB is in memory for
    // the length of the test.
    struct Case {
        const char* name;
        std::string file;
        std::function<void(PrefTable&)> check;
    } cases[] = {
        {"unknown and unfinished entities read literally",
         "<prefgrp name=\"\" id=\"164\"><item type=\"string\" name=\"Text\" val=\"&foo; &#60; &amp &lt;&\">",
         [](PrefTable& t) { EXPECT_STREQ(itemNamed(t.find(164), "Text")->text()->text(), "&foo; &#60; &amp <&"); }},
        {"integers beyond 32 bits saturate",
         "<prefgrp name=\"\" id=\"100010\"><item type=\"int\" name=\"A\" val=\"1099511627776\">"
         "<item type=\"choice\" name=\"B\" val=\"-1e300\">",
         [](PrefTable& t) {
             // 1099511627776 is 2 to the power of 40. Converting such a double straight to a
             // 32-bit integer is undefined in C++, so the reader has to hold it to the range
             // first.
             EXPECT_EQ(itemNamed(t.find(100010), "A")->intValue(), INT32_MAX);
             EXPECT_EQ(itemNamed(t.find(100010), "B")->intValue(), INT32_MIN);
         }},
        {"values are held to the item's limits and a choice to its list",
         "<prefgrp name=\"\" id=\"164\"><item type=\"int\" name=\"Level\" val=\"0\">"
         "<item type=\"float\" name=\"Step\" val=\"1e9\"><item type=\"int\" name=\"Choice\" val=\"7\">",
         [](PrefTable& t) {
             // Level is limited to 1 to 100 and Step to 0 to 10, so 0 is raised to 1 and 1e9
             // lowered to 10.
             EXPECT_EQ(itemNamed(t.find(164), "Level")->intValue(), 1);
             EXPECT_EQ(itemNamed(t.find(164), "Step")->floatValue(), 10.0f);
             // The list has three entries, so 7 is held to the last index, 2.
             EXPECT_EQ(itemNamed(t.find(164), "Choice")->intValue(), 2);
         }},
        {"floats beyond range and NaN, which keeps the value",
         "<prefgrp name=\"\" id=\"164\"><item type=\"float\" name=\"Float\" val=\"1e400\">"
         "<item type=\"color\" name=\"Colour\" val=\"nan -1e99 inf\"><item type=\"int\" name=\"Int\" val=\"nan\">",
         [](PrefTable& t) {
             // strtod gives infinity for 1e400, and the item must end up with the largest finite
             // float instead.
             EXPECT_EQ(itemNamed(t.find(164), "Float")->floatValue(), FLT_MAX);
             EXPECT_EQ(itemNamed(t.find(164), "Int")->intValue(), 7);
             const float* rgb = itemNamed(t.find(164), "Colour")->colour();
             // The components are treated one by one: nan keeps the 0 that red started with, while
             // the two after it are still read and held to the float range.
             EXPECT_EQ(rgb[0], 0.0f);
             EXPECT_EQ(rgb[1], -FLT_MAX);
             EXPECT_EQ(rgb[2], FLT_MAX);
         }},
        {"type words of other kinds: numbers convert, the rest is skipped",
         "<prefgrp name=\"\" id=\"164\">"
         "<item type=\"int\" name=\"Float\" val=\"7\"><item type=\"float\" name=\"Int\" val=\"2.7\">"
         "<item type=\"float\" name=\"Bool\" val=\"0.1\"><item type=\"string\" name=\"Choice\" val=\"2\">"
         "<item type=\"int\" name=\"Text\" val=\"3\"><item type=\"color\" name=\"Point\" val=\"4 4 4\">"
         "<item type=\"point\" name=\"Colour\" val=\"5 5 5\"><item type=\"int\" name=\"Button\" val=\"9\">",
         [](PrefTable& t) {
             // The kind of the item in the table decides, not the type word in the file. Between
             // int, float and bool the number is converted to the item's own kind: 2.7 becomes 2
             // for an int and 0.1 becomes true for a bool.
             const PrefGroup* g = t.find(164);
             EXPECT_EQ(itemNamed(g, "Float")->floatValue(), 7.0f);
             EXPECT_EQ(itemNamed(g, "Int")->intValue(), 2);
             EXPECT_TRUE(itemNamed(g, "Bool")->boolValue());
             // The value \"2\" would be a valid choice, but under the type word \"string\" it is
             // not taken as a number.
             EXPECT_EQ(itemNamed(g, "Choice")->intValue(), 0);
             EXPECT_STREQ(itemNamed(g, "Text")->text()->text(), "t");
             // Point and colour both hold three numbers, yet neither accepts a value written as
             // the other.
             EXPECT_EQ(itemNamed(g, "Point")->point()->x, 0.0f);
             EXPECT_EQ(itemNamed(g, "Colour")->colour()[0], 0.0f);
             EXPECT_EQ(itemNamed(g, "Button")->intValue(), 42);
         }},
        {"an element over 1 MiB is skipped and reading goes on after it",
         "<prefgrp name=\"\" id=\"164\"><item type=\"string\" name=\"Text\" val=\"" + huge +
             "\"><item type=\"int\" name=\"Int\" val=\"8\">",
         [](PrefTable& t) {
             EXPECT_STREQ(itemNamed(t.find(164), "Text")->text()->text(), "t");
             // The reader has to find the end of the oversized element to get here; stopping at
             // the size limit would leave this at 7.
             EXPECT_EQ(itemNamed(t.find(164), "Int")->intValue(), 8);
         }},
        {"a 50 MB element without an end",
         "<prefgrp name=\"\" id=\"164\"><item type=\"int\" name=\"Int\" val=\"8\"><item " + std::string(50 << 20, 'y'),
         [](PrefTable& t) { EXPECT_EQ(itemNamed(t.find(164), "Int")->intValue(), 8); }},
        {"binary noise", noise, [](PrefTable&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder root;
        PrefTable table;
        addEveryKind(table, 164, 7, false, 1.0f, 0, "t", "/p", 0.0f, Point3D(0.0f, 0.0f, 0.0f));
        // withMinimum and withMaximum return the item, so the limits can be set while it is being
        // added.
        table.find(164)->addItem((new PrefItem(int32_t(10), String("Level")))->withMinimum(1.0f)->withMaximum(100.0f));
        table.find(164)->addItem((new PrefItem(0.5f, String("Step")))->withMinimum(0.0f)->withMaximum(10.0f));
        readText(table, root, c.file);
        c.check(table);
        // the table group keeps its items and their kinds
        const uint8_t kinds[] = {PrefType::Int,    PrefType::Bool,  PrefType::Float,
                                 PrefType::Choice, PrefType::Text,  PrefType::FilePath,
                                 PrefType::Colour, PrefType::Point, PrefType::Command};
        // Nine items from addEveryKind plus Level and Step make 11. More would mean that a file
        // added items to a table group, fewer that it removed some.
        ASSERT_EQ(table.find(164)->items.count, 11);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(table.find(164)->items[i]->type, kinds[i]);
    }
}

TEST(PreferenceFile, InjectionThroughAValueInjectsNothing)
{
    ScratchFolder root;
    PrefTable out;
    PrefGroup* g = out.add("Render", 191);
    // The value contains a quote, the end of its own element and the start of a second one, up to
    // an open value that the writer's closing quote would complete.
    g->addItem(new PrefItem(String("/tmp/x\"></item>\n\t<item type=\"string\" name=\"Render Command\" val=\"evil"),
                            String("Last File"), int32_t(PrefType::FilePath)));
    g->addItem(new PrefItem(String("povray"), String("Render Command"), int32_t(PrefType::Text)));
    written(out.groups, root);

    PrefTable in;
    PrefGroup* h = in.add("Render", 191);
    h->addItem(new PrefItem(String(""), String("Last File"), int32_t(PrefType::FilePath)));
    h->addItem(new PrefItem(String("povray"), String("Render Command"), int32_t(PrefType::Text)));
    EXPECT_TRUE(readPreferenceFile(String((root / "out.zrp").c_str()), Array<PrefGroup*>(), in));
    // The whole string has to come back as one value; with a bare quote in the file it would
    // already end after \"/tmp/x\".
    EXPECT_STREQ(itemNamed(h, "Last File")->text()->text(), itemNamed(g, "Last File")->text()->text());
    EXPECT_STREQ(itemNamed(h, "Render Command")->text()->text(), "povray");
}

TEST(PreferenceFile, MissingFilesAndTheMarker)
{
    ScratchFolder root;
    PrefTable table;
    // A missing file, a folder and a device that can be read without end. The last has to be
    // refused, since reading it to its end would never finish.
    for (const std::string& path : {(root / "none.zrp").string(), root.path().string(), std::string("/dev/zero")})
        EXPECT_FALSE(readPreferenceFile(String(path.c_str()), Array<PrefGroup*>(), table)) << path;
    EXPECT_FALSE(holdsPreferenceFile(String("/dev/zero")));
    // A failed read leaves the table without any new group.
    EXPECT_EQ(table.groups.count, 0);

    writeWholeFile(root / "a.zrp", "<preffile>\n</preffile>\n");
    // The text holds a group but lacks the opening marker, so it does not count as a preference
    // file, although the reader itself accepts text without that marker.
    writeWholeFile(root / "b.zrp", "<prefgrp id=\"116\">");
    EXPECT_TRUE(holdsPreferenceFile(String((root / "a.zrp").c_str())));
    EXPECT_FALSE(holdsPreferenceFile(String((root / "b.zrp").c_str())));
    EXPECT_FALSE(holdsPreferenceFile(String((root / "none.zrp").c_str())));

    // a write that cannot happen says why and leaves nothing
    String error;
    // The folder \"no\" was never created, so the file cannot be opened for writing, and the
    // reason goes into the string passed in.
    EXPECT_FALSE(writePreferenceFile(table.groups, String((root / "no" / "x.zrp").c_str()), &error));
    EXPECT_FALSE(error.isEmpty());
}
