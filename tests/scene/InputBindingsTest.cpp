/*
 * Checks how InputBindings maps mouse buttons and keys to command numbers, how shortcuts are
 * reassigned after questions, and how both kinds of binding pass through preference groups and
 * files. Mouse bindings sit in the flat array mouseCommand and are looked up by button and
 * modifiers, while keyboard bindings sit in the list shortcuts. The assignment test feeds its
 * scripted answers through a callback and gets command names from fakeCommandName. listOf turns
 * the shortcut list into plain rows, so one comparison covers contents and order. Tests that touch
 * the disk work in a ScratchFolder.
 */
#include "scene/commands/ComID.h"
#include "scene/options/InputBindings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scene/options/PrefGroup.h"
#include "scene/options/PreferenceFile.h"
#include "tests/support/scene/PrefTable.h"
#include "tests/support/ScratchFolder.h"

namespace {

const char* fakeCommandName(int32_t comID)
{
    // The buffer is static so that the returned pointer outlives the call, but the next call
    // overwrites the text. "Cmd" with the longest int32_t, sign included, needs 15 bytes with the
    // terminator, so 32 cannot truncate.
    static char name[32];
    std::snprintf(name, sizeof name, "Cmd%i", comID);
    return name;
}

std::vector<std::vector<int32_t>> listOf(const InputBindings& b)
{
    // Each row is {key, modifiers, comID} in list order, so the tests also notice a shortcut that
    // changes place.
    std::vector<std::vector<int32_t>> list;
    for (int32_t i = 0; i < b.shortcuts.count; ++i)
        list.push_back({b.shortcuts[i].key, b.shortcuts[i].modifiers, b.shortcuts[i].comID});
    return list;
}

} // namespace

TEST(InputBindings, MouseLookupByButtonAndModifiers)
{
    InputBindings b;
    b.clearMouseCommands();
    // The loops go one step past both ends: buttons -1 and 12 and modifiers 8 have no entry of
    // their own and must still give -1.
    for (int button = -1; button <= 12; ++button) {
        for (int modifiers = 0; modifiers <= 8; ++modifiers)
            EXPECT_EQ(b.mouseBindingCommand(button, modifiers), -1) << "nothing bound";
    }

    // entry e holds command 5 * e (all between 0 and 285)
    for (int e = 0; e < InputBindings::mouseEntryCount; ++e)
        b.mouseCommand[e] = 5 * e;
    // For button 0 the modifiers 1 to 6 pick entries 3, 1, 5, 2, 6 and 4; the values 7, 8, 99 and
    // -1 fall back to entry 0. Since each entry holds five times its index, {2, 4, 18} expects
    // command 90, and a wrong entry cannot give the right number.
    struct Case {
        int button;
        int modifiers;
        int entry;
    } cases[] = {
        {0, 0, 0},  {0, 1, 3},  {0, 2, 1},  {0, 3, 5},  {0, 4, 2},   {0, 5, 6},   {0, 6, 4},  {0, 7, 0},
        {0, 8, 0},  {0, 99, 0}, {0, -1, 0}, {1, 0, 8},  {2, 4, 18},  {3, 0, 42},  {4, 1, 53}, {5, 5, 34},
        {6, 2, 36}, {7, 3, 7},  {8, 0, 15}, {9, 7, 23}, {10, 8, 49}, {11, 0, 57},
    };
    for (const Case& c : cases)
        EXPECT_EQ(b.mouseBindingCommand(c.button, c.modifiers), 5 * c.entry) << c.button << " " << c.modifiers;
    // Every entry is filled by now, so -1 here comes from the button being outside 0 to 11 and not
    // from an empty entry.
    EXPECT_EQ(b.mouseBindingCommand(12, 0), -1);
    EXPECT_EQ(b.mouseBindingCommand(-1, 0), -1);
}

TEST(InputBindings, OnlyBindableCommandsCount)
{
    InputBindings b;
    // The two arrays pair up by index. The values stand on both sides of the limits: 312 passes
    // and 313 does not, 9000 and 9014 pass while 8999 and 9015 do not.
    const int32_t stored[] = {0, 312, 313, 8999, 9000, 9014, 9015, -7, 100000};
    const int32_t kept[] = {0, 312, -1, -1, 9000, 9014, -1, -1, -1};
    for (int i = 0; i < 9; ++i) {
        b.mouseCommand[0] = stored[i];
        EXPECT_EQ(b.mouseBindingCommand(0, 0), kept[i]) << stored[i];
        // Entry 0 is reused for the lookup on each pass, while entries 8 to 16 collect the same
        // nine values for the clean-up below.
        b.mouseCommand[8 + i] = stored[i];
    }
    b.dropInvalidMouseCommands();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(b.mouseCommand[8 + i], kept[i]) << stored[i];
}

TEST(InputBindings, AssignmentScript)
{
    using List = std::vector<std::vector<int32_t>>;
    // The steps run in order on one list, so each expected list is also the start of the next
    // step; inserting or reordering steps changes what the later ones mean.
    struct Step {
        const char* name;
        int32_t comID, key, modifiers;
        int answer;           // given to a question: Yes 1, No 0, Cancel 2
        const char* question; // expected question, or null for none
        List after;
    } steps[] = {
        {"a new key replaces the command's old one, unasked", 10, 65, 1, 0, nullptr, {{65, 1, 10}, {67, 0, 30}}},
        {"a key another command holds: No",
         20,
         65,
         1,
         0,
         "That shortcut is already assigned to Cmd10.  Overwrite?",
         {{65, 1, 10}, {67, 0, 30}}},
        {"a key another command holds: Cancel",
         20,
         65,
         1,
         2,
         "That shortcut is already assigned to Cmd10.  Overwrite?",
         {{65, 1, 10}, {67, 0, 30}}},
        {"a key another command holds: Yes",
         20,
         65,
         1,
         1,
         "That shortcut is already assigned to Cmd10.  Overwrite?",
         {{65, 1, 20}, {67, 0, 30}}},
        {"the command's own key again: No",
         20,
         65,
         1,
         0,
         "Remove keyboard shortcut assigned to Cmd20?",
         {{65, 1, 20}, {67, 0, 30}}},
        {"the command's own key again: Yes",
         20,
         65,
         1,
         1,
         "Remove keyboard shortcut assigned to Cmd20?",
         {{67, 0, 30}}},
        {"Delete for a command without a shortcut asks all the same",
         40,
         -1,
         0,
         1,
         "Remove keyboard shortcut assigned to Cmd40?",
         {{67, 0, 30}}},
        {"Delete: No", 30, -1, 0, 0, "Remove keyboard shortcut assigned to Cmd30?", {{67, 0, 30}}},
        {"Delete: Yes", 30, -1, 4, 1, "Remove keyboard shortcut assigned to Cmd30?", {}},
        {"a key held by no command is taken unasked", 50, 70, 0, 0, nullptr, {{70, 0, 50}}},
    };
    // Command 10 starts on key 66 with modifiers 4. The first step moves it to key 65 with
    // modifiers 1, and its row stays in first place.
    InputBindings b;
    b.shortcuts.append(KeyShortcut{66, 4, 10});
    b.shortcuts.append(KeyShortcut{67, 0, 30});
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The last step needs a key whose command is -1, which the earlier steps do not leave
        // behind. It is recognised by its name, so renaming the step skips this setup.
        if (std::string(s.name).find("held by no command") != std::string::npos) {
            b.shortcuts.clear();
            b.shortcuts.append(KeyShortcut{70, 0, -1});
        }
        std::vector<std::string> asked;
        b.assignShortcut(
            s.comID, s.key, s.modifiers,
            [&](const String& question) {
                asked.push_back(question.text());
                return s.answer;
            },
            fakeCommandName);
        // Comparing whole lists demands exactly one question; asking twice fails just as a wrong
        // text does.
        if (s.question)
            EXPECT_EQ(asked, std::vector<std::string>{s.question});
        else
            EXPECT_TRUE(asked.empty());
        EXPECT_EQ(listOf(b), s.after);
    }
}

TEST(InputBindings, ReadingKeepsTheFirstOfDuplicatesAndSkipsBadItems)
{
    PrefGroup group(String("Keyboard Settings"), ComID::KeyboardSettings);
    // The helper takes the name first, but PrefItem's constructor takes the value first, hence the
    // swap.
    auto text = [&](const char* name, const char* value, int kind = PrefType::Text) {
        group.addItem(new PrefItem(String(value), String(name), int32_t(kind)));
    };
    text("KeyCommand 5", "65 1");
    text("KeyCommand 9", "65 1");  // same key: dropped
    text("KeyCommand 5", "66 0");  // same command: dropped
    text("KeyCommand 7", "67 8");  // modifiers outside 0-7: skipped
    text("KeyCommand 8", "68 -1"); // likewise
    // This value would read well as a shortcut; the item is passed over for its type. "Other 3"
    // fails by its name and the integer item at the end again by its type.
    text("KeyCommand 6", "69 2", PrefType::FilePath);
    text("Other 3", "70 0");
    text("KeyCommand 11", "71");   // missing modifiers read 0
    text("KeyCommand x", "bad 4"); // numbers that do not read give 0
    group.addItem(new PrefItem(int32_t(72), String("KeyCommand 12")));

    InputBindings b;
    // This earlier shortcut must be gone afterwards: reading replaces the list and does not add to
    // it.
    b.shortcuts.append(KeyShortcut{1, 1, 1});
    b.readShortcuts(group);
    // Three of the ten items survive. The last row comes from "KeyCommand x" with "bad 4": command
    // 0, key 0, modifiers 4.
    EXPECT_EQ(listOf(b), (std::vector<std::vector<int32_t>>{{65, 1, 5}, {71, 0, 11}, {0, 4, 0}}));
}

TEST(InputBindings, ShortcutsRoundTripThroughTheFile)
{
    ScratchFolder root;
    InputBindings out;
    for (KeyShortcut s : {KeyShortcut{65, 1, 5}, KeyShortcut{16777216, 7, 9001}, KeyShortcut{90, 0, 312}})
        out.shortcuts.append(s);
    PrefTable table;
    PrefGroup* keys = table.add("Keyboard Settings", ComID::KeyboardSettings);
    keys->createItemsOnRead = true;
    // A leftover item, which writing must remove: the count of 3 below leaves no room for it.
    keys->addItem(new PrefItem(String("old"), String("Old"), int32_t(PrefType::Text)));
    out.writeShortcuts(*keys);
    ASSERT_EQ(keys->items.count, 3);
    EXPECT_STREQ(keys->items[1]->name.text(), "KeyCommand 9001");
    EXPECT_STREQ(keys->items[1]->text()->text(), "16777216 7");
    ASSERT_TRUE(writePreferenceFile(table.groups, String((root / "keys.zrp").c_str())));

    PrefTable again;
    // This group starts without items, so what is read back can come only from the file.
    again.add("Keyboard Settings", ComID::KeyboardSettings)->createItemsOnRead = true;
    ASSERT_TRUE(readPreferenceFile(String((root / "keys.zrp").c_str()), Array<PrefGroup*>(), again));
    InputBindings in;
    in.readShortcuts(*again.find(ComID::KeyboardSettings));
    EXPECT_EQ(listOf(in), listOf(out));
}

TEST(InputBindings, MouseFileSetsOnlyTheEntriesItNames)
{
    ScratchFolder root;
    InputBindings b;
    b.clearMouseCommands();
    b.mouseCommand[0] = ComID::PanView;
    b.mouseCommand[28] = ComID::RotateView;
    PrefTable table;
    PrefGroup* mouse = table.add("Mouse Settings", 217);
    // These items hold the addresses of array entries, so reading the file writes straight into b,
    // which therefore has to stay alive while the items are used.
    mouse->addItem(new PrefItem(&b.mouseCommand[0], String("LMB")));
    mouse->addItem(new PrefItem(&b.mouseCommand[16], String("RMB")));
    mouse->addItem(new PrefItem(&b.mouseCommand[28], String("SU")));
    writeWholeFile(root / "mouse.zrp", "<preffile>\n<prefgrp name=\"Mouse Settings\" id=\"217\">\n"
                                       "\t<item type=\"int\" name=\"LMB\" val=\"9012\"></item>\n"
                                       "\t<item type=\"int\" name=\"RMB\" val=\"100000\"></item>\n"
                                       "</prefgrp>\n</preffile>\n");
    Array<PrefGroup*> filter;
    filter.append(mouse);
    ASSERT_TRUE(readPreferenceFile(String((root / "mouse.zrp").c_str()), filter, table));
    // Runs after the read because the file may bring in numbers that belong to no command, such as
    // 100000 for RMB.
    b.dropInvalidMouseCommands();
    EXPECT_EQ(b.mouseCommand[0], 9012);
    EXPECT_EQ(b.mouseCommand[16], -1) << "no command of that number";
    EXPECT_EQ(b.mouseCommand[28], 9013) << "the file does not name SU";
}
