// Autosave after a command: the interval test on a fake clock, the ten
// rotating files, and a failed write that keeps every older autosave.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/PrefItem.h"
#include "scene/commands/ComID.h"
#include "scene/options/PrefGroup.h"
#include "tests/support/scene/SceneFileFixture.h"

using namespace zarn::test;

namespace {

using Strings = std::vector<std::string>;

// Drives scene commands against a clock held in a variable and checks which autosave files, window
// texts and application state result. The fixture sets both the clock and the last autosave time
// to 1000, so the seconds given to commandAt are the elapsed interval until an attempt moves
// lastAutosaveTime on. Each test then compares the Autosaves folder with what the window recorded.
int64_t fakeNow = 0;

class Autosave : public SceneFileTest
{
protected:
    void SetUp() override
    {
        SceneFileTest::SetUp();
        std::filesystem::create_directories(folder / "Autosaves");
        // The lambda captures nothing because fakeNow has namespace scope, so a later change to
        // fakeNow is what the application reads next.
        app->calendarClock = [] { return fakeNow; };
        app->lastAutosaveTime = 1000;
        fakeNow = 1000;
    }
    void setMinutes(int32_t minutes)
    {
        app->prefGroup(ComID::GeneralSettings)->findItem("Minutes To Autosave")->setIntValue(minutes);
    }
    // A command at `seconds` after the start.
    void commandAt(int64_t seconds)
    {
        fakeNow = 1000 + seconds;
        scene->commandExecuted(ComID::Instance, 0);
    }
    std::string autosave(int n) const { return path("Autosaves/save" + std::to_string(n) + ".zrb"); }
};

TEST_F(Autosave, WaitsForMoreThanTheInterval)
{
    // While this object lives there is a writer for .zrb files; without one an attempt ends in "No
    // writer for .zrb files yet".
    FakeFormats formats;
    struct Row {
        const char* name;
        int32_t minutes;
        int64_t seconds;
        bool saves;
    };
    // The limit is strict: 15 minutes are 900 seconds, so 900 does not save and 901 does. Zero is
    // the off value, while a negative setting saves even with no time elapsed.
    const Row rows[] = {
        {"exactly 15 minutes", 15, 900, false}, {"one second more", 15, 901, true}, {"switched off", 0, 100000, false},
        {"clock set back", 15, -5000, false},   {"negative minutes", -5, 0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A file left by an earlier row would pass for a save of this one.
        std::filesystem::remove(autosave(0));
        app->lastAutosaveTime = 1000;
        setMinutes(r.minutes);
        commandAt(r.seconds);
        EXPECT_EQ(std::filesystem::exists(autosave(0)), r.saves);
        EXPECT_EQ(app->lastAutosaveTime, r.saves ? 1000 + r.seconds : 1000);
    }
}

TEST_F(Autosave, ElevenSavesKeepTheTenNewest)
{
    FakeFormats formats;
    const std::string current = path("work.zrb");
    ASSERT_TRUE(app->saveScene(String(current.c_str()), true, true, false, false, String("Scene")));
    // Set and cleared after the real save, so whatever differs below comes from the autosaves.
    undo->changeCount = 3;
    window.titles.clear();
    window.statusTexts.clear();

    for (int i = 1; i <= 11; ++i) {
        addCube(float(i));
        // The interval keeps its default here, and each command comes 901 seconds after the
        // previous save.
        commandAt(901 * i);
    }
    // save0 holds the last scene (11 cubes), save9 the second (2 cubes)
    for (int n = 0; n < 10; ++n)
        EXPECT_EQ(readWholeFile(autosave(n)), "ZARNTEST " + std::to_string(11 - n) + "\n") << n;
    // The save with one cube has been rotated out, and no eleventh file stays behind.
    EXPECT_EQ(listTree(folder / "Autosaves").size(), 10u);
    EXPECT_EQ(window.statusTexts[0], "Autosaving...");
    EXPECT_EQ(window.statusTexts.back(), "Autosaved");
    EXPECT_TRUE(window.popups.empty());

    // what the user is editing is untouched
    EXPECT_EQ(app->currentPath.text(), current);
    EXPECT_TRUE(window.titles.empty());
    EXPECT_EQ(undo->changeCount, 3);
    EXPECT_EQ(recentFiles(), Strings{current});
    // The file was saved before any cube was added, so 0 shows that no autosave wrote to it.
    EXPECT_EQ(readWholeFile(current), "ZARNTEST 0\n");
}

TEST_F(Autosave, FailureKeepsEveryAutosaveAndIsShown)
{
    struct Row {
        const char* name;
        bool registered;
        std::string reason;
    };
    const Row rows[] = {
        {"writer fails", true, "The disk is full"},
        {"no writer", false, "No writer for .zrb files yet"},
    };
    for (int n = 0; n < 3; ++n)
        writeWholeFile(autosave(n), "old " + std::to_string(n));
    // Runs on across the rows because lastAutosaveTime is not reset: the second command comes at
    // 1802, which is 901 after the failed first attempt.
    int64_t at = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Destroyed at the end of each row, so the second row really has no writer.
        std::unique_ptr<FakeFormats> formats(r.registered ? new FakeFormats() : nullptr);
        if (formats)
            formats->failWrites = true;
        undo->changeCount = 2;
        window.statusTexts.clear();
        at += 901;
        commandAt(at);

        for (int n = 0; n < 3; ++n)
            EXPECT_EQ(readWholeFile(autosave(n)), "old " + std::to_string(n));
        // The numbers have not shifted and no partly written file remains.
        EXPECT_EQ(listTree(folder / "Autosaves"), (Strings{"save0.zrb", "save1.zrb", "save2.zrb"}));
        EXPECT_EQ(window.statusTexts, (Strings{"Autosaving...", "Autosave failed: " + r.reason}));
        EXPECT_EQ(lastPopup(), "Autosave failed: " + r.reason);
        EXPECT_EQ(undo->changeCount, 2);
        // the next attempt waits a whole interval
        EXPECT_EQ(app->lastAutosaveTime, 1000 + at);
    }
}

TEST_F(Autosave, UntitledSceneStaysUntitled)
{
    FakeFormats formats;
    undo->changeCount = 1;
    commandAt(901);
    ASSERT_TRUE(std::filesystem::exists(autosave(0)));
    EXPECT_TRUE(app->currentPath.isEmpty());
    EXPECT_TRUE(window.titles.empty());
    EXPECT_TRUE(recentFiles().empty());

    // Save still asks for a name
    window.saveFileAnswer = "";
    EXPECT_FALSE(app->saveCurrentScene());
    EXPECT_EQ(window.fileDialogTitles, Strings{"Save Scene"});
}

} // namespace
