// The application manager's preference files and input bindings on the real
// option table and a fake main window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scene/commands/ComID.h"
#include "scene/options/InputBindings.h"
#include "scene/options/PrefGroup.h"
#include "scene/options/PreferenceFile.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "tests/support/scene/FakeApplicationWindow.h"
#include "tests/support/ScratchFolder.h"

namespace {

class ApplicationPreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app->buildOptionTable();
        // Empties the mouse slots, so that the bindings a test reads come from its own lines or
        // files.
        app->inputBindings->clearMouseCommands();
    }

    // Joins a name to the scratch folder without creating anything, so it also serves for files
    // that are meant to be missing.
    String path(const char* name) const { return String((root / name).c_str()); }
    void write(const char* name, const std::string& text) const { writeWholeFile(root / name, text); }

    ScratchFolder root;
    // The order of these members matters: the scene is given the window's address and the manager
    // pointer comes out of the scene, so each must be built after the one before it and is
    // destroyed ahead of it.
    FakeApplicationWindow window;
    Scene scene{&window};
    SceneApplicationManager* app = scene.applicationManager;
};

// The first line where two texts differ, both versions; "" when equal.
std::string firstDifference(const std::string& a, const std::string& b)
{
    // One offset serves both texts, because the loop goes on only while all earlier lines were
    // equal and so equally long.
    size_t start = 0;
    while (start < a.size() && start < b.size()) {
        const size_t endA = a.find('\n', start);
        const size_t endB = b.find('\n', start);
        // On a last line without a newline the end is npos; the count is then huge and substr cuts
        // it off at the end of the text.
        const std::string lineA = a.substr(start, endA - start);
        const std::string lineB = b.substr(start, endB - start);
        if (lineA != lineB)
            return lineA + " | " + lineB;
        if (endA == std::string::npos)
            break;
        // If only the second text lacks the final newline, this steps past its end and stops the
        // loop. For "x\n" and "x" the start becomes 2, and the sizes 2 and 1 then give "lengths
        // differ".
        start = endA + 1;
    }
    return a.size() == b.size() ? "" : "lengths differ";
}

std::string keyboardFile(const char* items)
{
    return std::string("<preffile>\n<prefgrp name=\"Keyboard Settings\" id=\"116\">\n") + items +
           "</prefgrp>\n</preffile>\n";
}

} // namespace

// Writes the table, reads it back and writes it again: an item that is lost or changed on the way
// makes the second file differ from the first.
TEST_F(ApplicationPreferencesTest, WholeTableSurvivesWriteAndRead)
{
    // the one default outside its own limits: reading holds it to 1
    app->prefGroup(ComID::CutOptions)->findItem("Cut Sections")->setIntValue(1);
    app->inputBindings->mouseCommand[0] = ComID::PanView;
    app->inputBindings->shortcuts.append(KeyShortcut{65, 1, ComID::MoveSelectionUp});
    // Shortcuts live in a list outside the option table, so they have to be copied into their
    // group before the file is written and copied back after it is read. The mouse slot set above
    // makes the round trip without such a call.
    app->writeKeyboardShortcuts();
    ASSERT_TRUE(writePreferenceFile(app->prefGroups, path("a.zrp")));

    const int groups = app->prefGroups.count;
    // Spoils the slot, so that the pan command found below can only have come from the file.
    app->inputBindings->mouseCommand[0] = -1;
    // An empty group list sets no limit, and the groups in the file are all read.
    EXPECT_TRUE(app->readPreferenceFile(path("a.zrp"), Array<PrefGroup*>()));
    app->readKeyboardShortcuts();
    EXPECT_EQ(app->prefGroups.count, groups);
    EXPECT_EQ(app->mouseBindingCommand(0, 0), ComID::PanView);
    // The list was not emptied before reading, so a count of 1 shows that reading replaces the
    // shortcuts and does not append to them.
    ASSERT_EQ(app->inputBindings->shortcuts.count, 1);
    EXPECT_EQ(app->inputBindings->shortcuts[0].comID, ComID::MoveSelectionUp);

    ASSERT_TRUE(writePreferenceFile(app->prefGroups, path("b.zrp")));
    EXPECT_EQ(firstDifference(readWholeFile(root / "a.zrp"), readWholeFile(root / "b.zrp")), "");
    EXPECT_NE(readWholeFile(root / "a.zrp").find("<prefgrp name=\"Mouse Settings\" id=\"217\">"), std::string::npos);
}

TEST_F(ApplicationPreferencesTest, KeyboardFilesThatCannotBeReadChangeNothing)
{
    write("none-such.zrp", "");
    // The group id is right, but the opening preffile tag is absent, so this does not count as a
    // preference file.
    write("noise.zrp", "<prefgrp id=\"116\"><item type=\"string\" name=\"KeyCommand 7\" val=\"66 0\">");
    write("other.zrp", "<preffile>\n<prefgrp name=\"\" id=\"164\">\n</prefgrp>\n</preffile>\n");
    // The command is taken from the number in the item's name: "KeyCommand 9" yields command 9.
    write("keys.zrp", keyboardFile("\t<item type=\"string\" name=\"KeyCommand 9\" val=\"67 4\"></item>\n"));
    struct Case {
        const char* file;
        std::vector<int32_t> comIDs;
    } cases[] = {
        {"", {5}},          {"missing.zrp", {5}},
        {"noise.zrp", {5}}, {"other.zrp", {}}, // a preference file without the group: no shortcuts, as loaded
        {"keys.zrp", {9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case starts with the same single shortcut in both the list and the table. A result
        // of 5 therefore means that nothing was touched, and an empty result means that the
        // shortcut was removed.
        app->inputBindings->shortcuts.clear();
        app->inputBindings->shortcuts.append(KeyShortcut{65, 1, ComID::MoveSelectionUp});
        app->writeKeyboardShortcuts();
        // path() would turn an empty name into the scratch folder itself, so that case is passed
        // on as an empty String.
        app->loadKeyboardSettings(*c.file ? path(c.file) : String(""));
        std::vector<int32_t> comIDs;
        for (int32_t i = 0; i < app->inputBindings->shortcuts.count; ++i)
            comIDs.push_back(app->inputBindings->shortcuts[i].comID);
        EXPECT_EQ(comIDs, c.comIDs);
    }
}

TEST_F(ApplicationPreferencesTest, MouseSettingsFile)
{
    // These two slots are filled to tell two outcomes apart: RMB is in the file with an unusable
    // number and must end at -1, while SU is absent from the file and must survive.
    app->inputBindings->mouseCommand[28] = ComID::RotateView; // SU
    app->inputBindings->mouseCommand[16] = ComID::ZoomView;   // RMB
    // The float item shows that types are converted: 12.7 is cut to command 12. The second group
    // is there to be ignored.
    write("mouse.zrp", "<preffile>\n<prefgrp name=\"Mouse Settings\" id=\"217\">\n"
                       "\t<item type=\"int\" name=\"LMB\" val=\"9011\"></item>\n"
                       "\t<item type=\"int\" name=\"RMB\" val=\"5000\"></item>\n"
                       "\t<item type=\"float\" name=\"DLMB\" val=\"12.7\"></item>\n"
                       "</prefgrp>\n<prefgrp name=\"\" id=\"113\">\n"
                       "\t<item type=\"int\" name=\"Undo Level\" val=\"0\"></item>\n"
                       "</prefgrp>\n</preffile>\n");
    const int32_t undo = app->getIntOption(ComID::GeneralSettings, "Undo Level");
    app->loadMouseSettings(path("mouse.zrp"));
    EXPECT_EQ(app->mouseBindingCommand(0, 0), ComID::PanView);
    EXPECT_EQ(app->mouseBindingCommand(2, 0), -1) << "5000 is no command";
    EXPECT_EQ(app->mouseBindingCommand(7, 3), 12);
    EXPECT_EQ(app->mouseBindingCommand(5, 0), ComID::RotateView) << "a file without SU keeps the wheel-up binding";
    EXPECT_EQ(app->getIntOption(ComID::GeneralSettings, "Undo Level"), undo) << "only the mouse group is read";
}

TEST_F(ApplicationPreferencesTest, AssigningAsksThroughTheWindow)
{
    app->inputBindings->shortcuts.append(KeyShortcut{65, 1, ComID::MoveSelectionUp});
    // Answer 0 declines, so the shortcut stays with its first owner.
    window.messageAnswers = {0};
    // Cleared first, so that the flag found set below was set by this call, even though the
    // assignment was declined.
    app->needsRedrawFlag = false;
    app->assignShortcut(ComID::Exit, 65, 1);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0], std::string("That shortcut is already assigned to ") +
                                      app->prefGroup(ComID::MoveSelectionUp)->name.text() + ".  Overwrite?");
    EXPECT_TRUE(app->needsRedrawFlag);
    EXPECT_EQ(app->inputBindings->shortcuts[0].comID, ComID::MoveSelectionUp);
}

TEST_F(ApplicationPreferencesTest, GroupFilesThroughTheDialogs)
{
    // Save: cancelled, impossible, written
    window.saveFileAnswer = "";
    EXPECT_FALSE(app->savePrefGroupFile(ComID::CubeOptions));
    window.saveFileAnswer = (root / "none" / "cube.zrp").string();
    EXPECT_FALSE(app->savePrefGroupFile(ComID::CubeOptions));
    // One message after two failed saves: the cancelled dialog stayed silent and only the
    // impossible path, whose folder does not exist, was reported.
    ASSERT_EQ(window.messages.size(), 1u);
    // rfind with position 0 tests for a prefix. The rest of the message is left open, as the
    // reason for the failure can differ between systems.
    EXPECT_EQ(window.messages[0].rfind("Could not write " + window.saveFileAnswer + ": ", 0), 0u) << window.messages[0];
    window.saveFileAnswer = (root / "cube.zrp").string();
    EXPECT_TRUE(app->savePrefGroupFile(ComID::CubeOptions));
    EXPECT_EQ(window.fileDialogTitles.back(), "Save Cube Options");
    const std::string saved = readWholeFile(root / "cube.zrp");
    EXPECT_EQ(saved.rfind("<preffile>\n<prefgrp name=\"Cube Options\" id=\"164\">\n", 0), 0u);
    // The first group tag starts at offset 11, right after the 10 characters of the preffile tag
    // and its newline, so a search from 12 finds only a second group.
    EXPECT_EQ(saved.find("<prefgrp", 12), std::string::npos) << "the group alone";

    // Load: cancelled, then a file naming two groups reads only this one
    window.openFileAnswer = "";
    EXPECT_FALSE(app->loadPrefGroupFile(ComID::CubeOptions));
    // The item and group tags are left unclosed on purpose: the reader must still find the values
    // and where the next group begins.
    write("two.zrp", "<preffile><prefgrp name=\"\" id=\"164\"><item type=\"float\" name=\"Width\" val=\"2.5\">"
                     "<prefgrp name=\"\" id=\"165\"><item type=\"float\" name=\"Height\" val=\"9\"></preffile>");
    const float height = app->getFloatOption(ComID::CylinderOptions, "Height");
    window.openFileAnswer = (root / "two.zrp").string();
    EXPECT_TRUE(app->loadPrefGroupFile(ComID::CubeOptions));
    EXPECT_EQ(window.fileDialogTitles.back(), "Load Cube Options");
    EXPECT_EQ(app->getFloatOption(ComID::CubeOptions, "Width"), 2.5f);
    EXPECT_EQ(app->getFloatOption(ComID::CylinderOptions, "Height"), height);

    // a file that holds no preference file is named and changes nothing
    write("garbage.zrp", "<prefgrp name=\"\" id=\"164\"><item type=\"float\" name=\"Width\" val=\"7\">");
    window.openFileAnswer = (root / "garbage.zrp").string();
    const size_t asked = window.messages.size();
    // The result is true although nothing was read: false above meant that the dialog was
    // cancelled, and a bad file is reported by message instead.
    EXPECT_TRUE(app->loadPrefGroupFile(ComID::CubeOptions));
    ASSERT_EQ(window.messages.size(), asked + 1);
    EXPECT_EQ(window.messages.back().rfind("Could not read " + window.openFileAnswer + ": ", 0), 0u);
    // Still the 2.5 of the load before, not the 7 in the rejected file.
    EXPECT_EQ(app->getFloatOption(ComID::CubeOptions, "Width"), 2.5f);
}

TEST_F(ApplicationPreferencesTest, ButtonSettingsFromAMissingFileChangeNothing)
{
    PrefGroup* buttons = app->prefGroup(ComID::ButtonSettings);
    // This item is what a failed load must leave in place, and what a successful one must replace.
    buttons->addItem(new PrefItem(int32_t(1), String("Page")));
    write("garbage.zrp", "<prefgrp name=\"\" id=\"115\"><item type=\"int\" name=\"Other\" val=\"3\">");
    EXPECT_FALSE(app->loadButtonSettings(path("missing.zrp")));
    EXPECT_FALSE(app->loadButtonSettings(String(root.path().c_str())));
    // This device never reaches an end, so a loader that tried to read it whole would never
    // return.
    EXPECT_FALSE(app->loadButtonSettings(String("/dev/zero")));
    EXPECT_FALSE(app->loadButtonSettings(path("garbage.zrp")));
    ASSERT_EQ(buttons->items.count, 1);

    write("buttons.zrp", "<preffile><prefgrp name=\"\" id=\"115\"><item type=\"int\" name=\"Other\" val=\"3\">");
    EXPECT_TRUE(app->loadButtonSettings(path("buttons.zrp")));
    // The count stays 1 with another name: loading swaps the whole item list and does not merge it
    // with the old one.
    ASSERT_EQ(buttons->items.count, 1);
    EXPECT_STREQ(buttons->items[0]->name.text(), "Other");
}

TEST_F(ApplicationPreferencesTest, NewInterfaceQuestion)
{
    const std::string question = "Zarn has a new default interface. Would you like to update to this new interface?\n";
    // The preset is looked up below the user data folder, so this tree has to match the path the
    // manager expects.
    std::filesystem::create_directories(root / "Preferences/Presets/Button Settings");
    write("Preferences/Presets/Button Settings/Default.zrp",
          "<preffile><prefgrp name=\"\" id=\"115\"><item type=\"int\" name=\"Page\" val=\"2\">");
    window.userData = root.path().string() + "/";
    struct Case {
        const char* name;
        int answer;
        bool marked;
        bool loaded;
    } cases[] = {
        {"Cancel asks again next time", 2, false, false},
        {"No marks the question answered", 0, true, false},
        {"Yes loads the default buttons", 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A mark left by an earlier row would suppress the question, so both groups are emptied
        // before each answer.
        app->prefGroup(ComID::OtherOptions)->deleteItems();
        app->prefGroup(ComID::ButtonSettings)->deleteItems();
        window.messages.clear();
        window.messageAnswers = {c.answer};
        app->offerNewInterface();
        EXPECT_EQ(window.messages, std::vector<std::string>{question});
        const PrefItem* mark = app->prefGroup(ComID::OtherOptions)->findItem("2.4 Interface Updated");
        EXPECT_EQ(mark != nullptr, c.marked);
        if (mark) {
            EXPECT_TRUE(mark->boolValue());
        }
        // The group was emptied above, and an option without an item reads as 0, so 2 can only
        // come from the preset file.
        EXPECT_EQ(app->getIntOption(ComID::ButtonSettings, "Page"), c.loaded ? 2 : 0);

        window.messages.clear();
        // Only the marked rows are tried again; after Cancel a second call would rightly ask once
        // more.
        if (c.marked) {
            app->offerNewInterface();
            EXPECT_TRUE(window.messages.empty()) << "asked once";
        }
    }
}
