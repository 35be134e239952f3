// The file commands through the dispatcher, on the stand-in "zrb" writer and
// reader: Save Incremental's naming and its end, Load Into Scene's
// selection, the refusals and the texts of the other commands.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/ElementFlags.h"
#include "core/PrefItem.h"
#include "scene/commands/ComID.h"
#include "scene/options/PrefGroup.h"
#include "scene/selection/SceneSelectionManager.h"
#include "tests/support/scene/SceneFileFixture.h"

using namespace zarn::test;

namespace {

// Runs file commands by id through the scene's command manager, then reads the outcome from what
// the fixture exposes: the window's recorded dialogs, messages and status texts, the application's
// current path and recent files, the undo change count, the writer's tally and the files on disk.
// Answers to dialogs, option values and input files have to be in place before a command runs,
// because the checks follow directly after it. Input files are one-line stubs whose number is the
// count of shapes the reader adds.
class FileCommandsTest : public SceneFileTest
{
protected:
    FakeFormats formats;

    void run(int comID) { scene->commandManager->executeCommand(comID, "", CommandPhase::Menu, 0, 0); }
    // The temporary stream closes at the end of the statement, so the file is on disk before a
    // command looks for it.
    void touch(const std::string& name) { std::ofstream(path(name)) << "ZARNTEST 0\n"; }
    // Options are looked up by their label text and used unchecked, so the strings here must match
    // the labels exactly.
    void incrementalOptions(int padding, int maxIndex)
    {
        app->prefGroup(ComID::SaveIncrementalOptions)->findItem("Number Padding")->setIntValue(padding);
        app->prefGroup(ComID::SaveIncrementalOptions)->findItem("Max Index (0 to disable)")->setIntValue(maxIndex);
    }
    // Gives an empty string when no status was shown, so a comparison fails cleanly instead of
    // calling back() on an empty vector.
    std::string lastStatus() const { return window.statusTexts.empty() ? "" : window.statusTexts.back(); }
};

TEST_F(FileCommandsTest, SaveIncrementalNamesTheNextFreeNumber)
{
    // Only the digits right before the extension count: a1b2 with padding 3 becomes a1b003, its 1
    // untouched. Padding is a minimum width, so m1234 with padding 2 gives m1235. Past the maximum
    // the search restarts at 1, as model100 does with a limit of 100, while a limit of 0 lets it
    // go on to model101.
    const struct {
        const char* current;
        int padding;
        int maxIndex;
        std::vector<std::string> existing;
        const char* expected;
    } cases[] = {
        {"model.zrb", 3, 100, {}, "model001.zrb"},
        {"model001.zrb", 3, 100, {}, "model002.zrb"},
        {"model9.zrb", 3, 100, {}, "model010.zrb"},
        {"model100.zrb", 3, 100, {}, "model001.zrb"},
        {"model.zrb", 1, 100, {}, "model1.zrb"},
        {"model100.zrb", 3, 0, {}, "model101.zrb"},
        {"model001.zrb", 3, 100, {"model002.zrb"}, "model003.zrb"},
        {"a1b2.zrb", 3, 100, {}, "a1b003.zrb"},
        {"model.zrb", 0, 100, {}, "model1.zrb"},
        {"m1234.zrb", 2, 0, {}, "m1235.zrb"},
    };
    for (const auto& c : cases) {
        for (const std::string& name : c.existing)
            touch(name);
        incrementalOptions(c.padding, c.maxIndex);
        // The cases share one fixture; entries left by an earlier case would break the check for a
        // single recent file.
        app->recentFiles.clear();
        app->recentBookmarks.clear();
        app->addRecentFile(String(path(c.current).c_str()));
        app->setCurrentFile(String(path(c.current).c_str()));
        addCube();
        // A nonzero count marks unsaved changes, so the 0 expected later shows that the save reset
        // it.
        undo->changeCount = 1;
        run(ComID::SaveIncremental);
        EXPECT_EQ(std::string(app->currentPath.text()), path(c.expected)) << c.current;
        EXPECT_TRUE(std::filesystem::exists(path(c.expected))) << c.current;
        EXPECT_EQ(undo->changeCount, 0) << c.current;
        // the new file takes the old one's place in the recent files
        EXPECT_EQ(recentFiles(), std::vector<std::string>{path(c.expected)}) << c.current;
        // Later cases expect the same names again: a model001.zrb left by the first case would
        // push the fourth on to model002.zrb.
        std::filesystem::remove(path(c.expected));
        for (const std::string& name : c.existing)
            std::filesystem::remove(path(name));
    }
}

TEST_F(FileCommandsTest, SaveIncrementalStopsWhenEveryNumberIsTaken)
{
    for (const char* name : {"model1.zrb", "model2.zrb", "model3.zrb"})
        touch(name);
    // With a limit of 3, the search from model2 finds 3 taken, restarts at 1 and finds 1 and 2
    // taken as well. Padding 1 makes the tried names match the files created above.
    incrementalOptions(1, 3);
    app->setCurrentFile(String(path("model2.zrb").c_str()));
    run(ComID::SaveIncremental);
    EXPECT_EQ(lastPopup(), "No free incremental file name is left: every number up to the Max Index is taken");
    EXPECT_EQ(formats.writes, 0);
    EXPECT_EQ(std::string(app->currentPath.text()), path("model2.zrb"));
}

TEST_F(FileCommandsTest, SaveIncrementalWithoutAFileOrAWriterAsksForAName)
{
    run(ComID::SaveIncremental); // never saved: Save Scene As
    EXPECT_EQ(window.fileDialogTitles, std::vector<std::string>{"Save Scene"});

    // no writer for the extension: the dialog proposes the incremental name
    window.fileDialogTitles.clear();
    // No options are set in this test, so the three digits expected below rest on the padding
    // already in force.
    app->setCurrentFile(String(path("a1b2.zra").c_str()));
    run(ComID::SaveIncremental);
    EXPECT_EQ(window.fileDialogTitles, std::vector<std::string>{"Save Scene"});
    ASSERT_FALSE(window.saveStarts.empty());
    EXPECT_NE(window.saveStarts.back().find("a1b003.zra"), std::string::npos);
    EXPECT_EQ(std::string(app->currentPath.text()), path("a1b2.zra"));
}

TEST_F(FileCommandsTest, LoadIntoSceneSelectsOnlyTheNewShapes)
{
    Shape* old = addCube();
    std::ofstream(path("two.zrb")) << "ZARNTEST 2\n";
    window.openFileAnswer = path("two.zrb");
    run(ComID::LoadIntoScene);
    // One cube from before plus the two shapes of the file.
    EXPECT_EQ(scene->objectManager->modelShapes.count, 3);
    SceneSelectionManager& selection = *scene->selectionManager;
    ASSERT_EQ(selection.shapeList.count, 2);
    EXPECT_EQ(selection.shapeList.indexOf(old), -1);
    EXPECT_EQ(lastStatus(), "File loaded successfully");
    // Loading into a scene merges content only: the scene stays untitled and the file does not
    // enter the recent list.
    EXPECT_TRUE(app->currentPath.isEmpty());
    EXPECT_TRUE(recentFiles().empty());

    // a file without shapes leaves nothing selected
    std::ofstream(path("none.zrb")) << "ZARNTEST 0\n";
    window.openFileAnswer = path("none.zrb");
    run(ComID::LoadIntoScene);
    // The two shapes selected by the previous load must have been deselected, not merely left
    // without additions.
    EXPECT_EQ(selection.shapeList.count, 0);
    EXPECT_EQ(scene->objectManager->modelShapes.count, 3);
}

TEST_F(FileCommandsTest, RefusalsAndTexts)
{
    run(ComID::SaveSelectedObjects); // nothing selected
    ASSERT_FALSE(window.messages.empty());
    EXPECT_EQ(window.messages.back(), "At least one object must be selected to save selection.");
    EXPECT_EQ(formats.writes, 0);

    run(ComID::RevertToAutosaved); // no autosave
    EXPECT_EQ(lastStatus(), "No autosaves found - check the Autosaves folder in your install directory");

    // an export without a writer for the chosen type changes nothing
    addCube();
    undo->changeCount = 1;
    window.saveFileAnswer = path("out.xyz");
    run(ComID::ExportScene);
    EXPECT_FALSE(lastPopup().empty());
    EXPECT_FALSE(std::filesystem::exists(path("out.xyz")));
    // The failed export must not pass for a save: the changes still count as unsaved.
    EXPECT_NE(undo->changeCount, 0);
    EXPECT_TRUE(app->currentPath.isEmpty());
}

TEST_F(FileCommandsTest, NewSceneAsksAboutUnsavedChanges)
{
    addCube();
    undo->changeCount = 1;
    window.messageAnswers = {2}; // cancel
    run(ComID::NewScene);
    EXPECT_EQ(window.messages.back(), "Save current file?");
    EXPECT_EQ(scene->objectManager->allShapes.count, 1);

    window.messageAnswers = {0}; // drop the changes
    // Gives the scene a name first, so the empty path at the end shows that the command cleared
    // it.
    app->setCurrentFile(String(path("old.zrb").c_str()));
    run(ComID::NewScene);
    EXPECT_EQ(scene->objectManager->allShapes.count, 0);
    EXPECT_TRUE(app->currentPath.isEmpty());
}

TEST_F(FileCommandsTest, RevertOpensTheNewestAutosaveUntitled)
{
    // An output stream does not create missing folders, so the folder must exist before the stub
    // is written.
    std::filesystem::create_directories(path("Autosaves"));
    std::ofstream(path("Autosaves/save0.zrb")) << "ZARNTEST 2\n";
    // With a named scene open beforehand, the empty path below shows that neither this name nor
    // the autosave's own is kept.
    app->setCurrentFile(String(path("scene.zrb").c_str()));
    run(ComID::RevertToAutosaved);
    EXPECT_EQ(scene->objectManager->modelShapes.count, 2);
    EXPECT_TRUE(app->currentPath.isEmpty());
    EXPECT_EQ(lastStatus(), "More autosaves can be found in the Autosaves folder in your install directory");
}

} // namespace
