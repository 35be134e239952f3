// Save, Save As and export: what a successful write changes, what a failed
// one leaves alone, the dialogs' start texts and the file-type lists.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scene/application/FileTypes.h"
#include "tests/support/scene/SceneFileFixture.h"

using namespace zarn::test;

namespace {

using Strings = std::vector<std::string>;

// Turns the project's array into standard strings in the same order, so that a failed comparison
// prints the texts.
Strings listed(const Array<String>& list)
{
    Strings out;
    for (int32_t i = 0; i < list.count; ++i)
        out.push_back(list[i].text());
    return out;
}

// The fake formats live as long as each test and supply its writers. The SceneSavingUnregistered
// test below does without them and gets the "No writer" reasons instead.
class SceneSaving : public SceneFileTest
{
protected:
    FakeFormats formats;
};

TEST_F(SceneSaving, SaveAndExportTable)
{
    // The four flags go straight to saveScene in this order; the remaining fields are what the
    // save should leave behind.
    struct Row {
        const char* name;
        bool addToRecent, makeCurrent, selectedOnly, asExport;
        const char* dialog;
        bool becomesCurrent;
        bool entersRecent;
    };
    const Row rows[] = {
        {"Save Scene As", true, true, false, false, "Save Scene", true, true},
        {"Save Selected Objects", true, false, true, true, "Export Scene", false, true},
        {"Export Scene", false, false, false, true, "Export Scene", false, false},
    };
    addCube();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row starts untitled, with two unsaved changes and no recent files, because the
        // first row leaves its target as the current file. Setting the current file also writes a
        // window title, so the titles are cleared after it.
        app->setCurrentFile(String(""));
        app->recentFiles.clear();
        app->recentBookmarks.clear();
        undo->changeCount = 2;
        window.titles.clear();
        window.statusTexts.clear();
        window.fileDialogTitles.clear();
        // The first six characters name the file. The first two rows both give "Save S.zrb", so
        // the second one overwrites what the first wrote, and the third gives "Export.zrb".
        const std::string target = path(std::string(r.name).substr(0, 6) + ".zrb");
        window.saveFileAnswer = target;

        // The empty path makes saveScene ask for a name, and the dialog answers with the target
        // set above.
        ASSERT_TRUE(
            app->saveScene(String(""), r.addToRecent, r.makeCurrent, r.selectedOnly, r.asExport, String("Scene")));
        // The number follows the content of the scene: 1 with the cube added above, 0 in the
        // bookmark test below, which adds none.
        EXPECT_EQ(readWholeFile(target), "ZARNTEST 1\n");
        EXPECT_EQ(formats.selectedOnlySeen, r.selectedOnly);
        EXPECT_EQ(window.fileDialogTitles, Strings{r.dialog});
        EXPECT_EQ(window.statusTexts, (Strings{"Saving " + target + ", please wait...", "File saved successfully.",
                                               "File saved to " + target}));
        EXPECT_EQ(app->currentPath.text(), r.becomesCurrent ? target : "");
        // The counter goes back to zero only when the written file becomes the current one. A
        // partial save or an export leaves the scene's own changes unsaved, so the 2 stays.
        EXPECT_EQ(undo->changeCount, r.becomesCurrent ? 0 : 2);
        const std::string name = std::filesystem::path(target).filename().string();
        EXPECT_EQ(window.titles, r.becomesCurrent ? Strings{"Zarn - " + name} : Strings{});
        EXPECT_EQ(recentFiles(), r.entersRecent ? Strings{target} : Strings{});
        // The two lists are parallel: entry i of one belongs to entry i of the other, so their
        // lengths must match after each save.
        EXPECT_EQ(app->recentBookmarks.count, app->recentFiles.count);
    }
}

TEST_F(SceneSaving, RepeatedSaveKeepsTheBookmarkAndDropsEveryCopy)
{
    const std::string a = path("a.zrb");
    const std::string b = path("b.zrb");
    ASSERT_TRUE(app->saveScene(String(a.c_str()), true, true, false, false, String("Scene")));
    ASSERT_TRUE(app->saveScene(String(b.c_str()), true, true, false, false, String("Scene")));
    // a second copy of a, as a settings file may hold
    app->recentFiles.append(String(a.c_str()));
    // The copy gets a bookmark too, to keep the lists in step. Bookmarks are numbered as they are
    // made, so a has 1, b has 2 and this copy has 3.
    app->recentBookmarks.append(fakeBookmark(String("")));
    // Both entries for a are taken out and one goes back to the front with the bookmark found
    // last, so the files become a, b and the bookmarks 3, 2.
    ASSERT_TRUE(app->saveScene(String(a.c_str()), true, true, false, false, String("Scene")));

    EXPECT_EQ(recentFiles(), (Strings{a, b}));
    EXPECT_EQ(bookmarkString(app->recentBookmarks[0]), "bookmark 3"); // the last copy's
    EXPECT_EQ(bookmarkString(app->recentBookmarks[1]), "bookmark 2");
}

TEST_F(SceneSaving, NoBookmarkNoRecentEntry)
{
    // An empty bookmark means none could be made. The save still succeeds and sets the current
    // file, but the path is not listed as recent.
    bookmarkHooks.make = [](const String&) { return Array<unsigned char>(); };
    ASSERT_TRUE(app->saveScene(String(path("a.zrb").c_str()), true, true, false, false, String("Scene")));
    EXPECT_TRUE(recentFiles().empty());
    EXPECT_EQ(app->currentPath.text(), path("a.zrb"));
}

TEST_F(SceneSaving, CancelledDialogChangesNothing)
{
    undo->changeCount = 1;
    // An empty answer stands for the cancelled dialog. Cancelling returns false like a failure
    // does, but shows no popup and no status text.
    window.saveFileAnswer = "";
    EXPECT_FALSE(app->saveScene(String(""), true, true, false, false, String("Scene")));
    EXPECT_TRUE(window.statusTexts.empty());
    EXPECT_TRUE(window.popups.empty());
    EXPECT_EQ(undo->changeCount, 1);
    EXPECT_EQ(formats.writes, 0);
}

// A failed write: the old file, the current file, the counter, the title and
// the recent files stay; the popup names the path and the reason.
TEST_F(SceneSaving, FailedWritesChangeNothing)
{
    struct Row {
        const char* name;
        std::string target;
        bool failingWriter;
        std::string reason;
    };
    // The rows fail for different reasons: the writer itself, the folder, an unknown extension and
    // a missing one. Just the first row aims at a file that exists.
    const Row rows[] = {
        {"writer refuses", path("old.zrb"), true, "The disk is full"},
        {"missing folder", path("gone/old.zrb"), false, "No such file or directory"},
        {"no format", path("old.xyz"), false, "Zarn has no writer for .xyz files"},
        {"no extension", path("old"), false, "The file name has no extension"},
    };
    // One good save comes first, so that there is a current path and a recent entry for the
    // failures to leave alone.
    const std::string current = path("current.zrb");
    ASSERT_TRUE(app->saveScene(String(current.c_str()), true, true, false, false, String("Scene")));
    // The text differs from anything the fake writer produces, so even a partial overwrite would
    // show.
    writeWholeFile(path("old.zrb"), "OLD");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        formats.failWrites = r.failingWriter;
        undo->changeCount = 4;
        window.titles.clear();
        window.statusTexts.clear();

        EXPECT_FALSE(app->saveScene(String(r.target.c_str()), true, true, false, false, String("Scene")));
        EXPECT_EQ(readWholeFile(path("old.zrb")), "OLD");
        EXPECT_EQ(app->currentPath.text(), current);
        EXPECT_EQ(undo->changeCount, 4);
        EXPECT_TRUE(window.titles.empty());
        EXPECT_EQ(recentFiles(), Strings{current});
        // The last status text is empty, so no message about saving stays on display after a
        // failure.
        EXPECT_EQ(window.statusTexts.back(), "");
        EXPECT_EQ(lastPopup(), "Could not save " + r.target + ": " + r.reason);
    }
    // no temporary is left beside the targets
    EXPECT_EQ(listTree(folder.path()), (Strings{"current.zrb", "old.zrb"}));
}

TEST_F(SceneSaving, SaveCurrentScene)
{
    // titled: no dialog, no status text, the "*" goes
    const std::string current = path("current.zrb");
    ASSERT_TRUE(app->saveScene(String(current.c_str()), true, true, false, false, String("Scene")));
    addCube();
    undo->changeCount = 1;
    // The first save left its own texts and title. They are cleared so that what follows belongs
    // to the direct save alone.
    window.statusTexts.clear();
    window.titles.clear();
    ASSERT_TRUE(app->saveCurrentScene());
    // The file was first written without the cube, so the 1 shows that it was written again.
    EXPECT_EQ(readWholeFile(current), "ZARNTEST 1\n");
    EXPECT_TRUE(window.statusTexts.empty());
    EXPECT_TRUE(window.fileDialogTitles.empty());
    EXPECT_EQ(window.titles, Strings{"Zarn - current.zrb"});
    EXPECT_EQ(undo->changeCount, 0);

    // a failed direct write is shown, then the dialog offers another place
    formats.failWrites = true;
    undo->changeCount = 1;
    // The second dialog is cancelled, so the whole call returns false and the change stays
    // counted.
    window.saveFileAnswer = "";
    EXPECT_FALSE(app->saveCurrentScene());
    EXPECT_EQ(lastPopup(), "Could not save " + current + ": The disk is full");
    // This list was not cleared since the start of the test, so its single entry also shows that
    // the earlier saves opened no dialog.
    EXPECT_EQ(window.fileDialogTitles, Strings{"Save Scene"});
    // The dialog starts in the folder of the current file with the default name, not with the name
    // that just failed.
    EXPECT_EQ(window.saveStarts.back(), path("Scene"));
    EXPECT_EQ(undo->changeCount, 1);
    EXPECT_EQ(readWholeFile(current), "ZARNTEST 1\n");
}

TEST_F(SceneSaving, UntitledSaveCurrentSceneAsksForAName)
{
    window.saveFileAnswer = path("new.zrb");
    undo->changeCount = 2;
    ASSERT_TRUE(app->saveCurrentScene());
    EXPECT_EQ(window.fileDialogTitles, Strings{"Save Scene"});
    // With neither a current file nor a remembered folder, the start text is the bare default
    // name.
    EXPECT_EQ(window.saveStarts, Strings{"Scene"});
    EXPECT_EQ(app->currentPath.text(), path("new.zrb"));
    EXPECT_EQ(undo->changeCount, 0);
}

TEST(SceneSavingUnregistered, EverySaveReportsTheMissingWriter)
{
    struct Row {
        const char* file;
        const char* reason;
    };
    // The reason gives the extension in lower case, as for scene.ZRA, while the path in the popup
    // keeps its spelling.
    const Row rows[] = {
        {"scene.zrb", "No writer for .zrb files yet"},
        {"scene.ZRA", "No writer for .zra files yet"},
        {"mesh.obj", "No writer for .obj files yet"},
        {"render.pov", "No writer for .pov files yet"},
    };
    // The scene is given the window's address, so the window is declared before it and destroyed
    // after it.
    ScratchFolder folder;
    DialogWindow window;
    Scene scene(&window);
    SceneApplicationManager& app = *scene.applicationManager;
    // The counter starts at a value other than zero so that a wrong reset would be noticed.
    scene.commandManager->modelUndoStack.changeCount = 3;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        const std::string target = (folder / r.file).string();
        EXPECT_FALSE(app.saveScene(String(target.c_str()), true, true, false, false, String("Scene")));
        EXPECT_EQ(window.popups.back(), "Could not save " + target + ": " + r.reason);
    }
    EXPECT_TRUE(app.currentPath.isEmpty());
    EXPECT_EQ(scene.commandManager->modelUndoStack.changeCount, 3);
    EXPECT_EQ(app.recentFiles.count, 0);
    EXPECT_TRUE(window.titles.empty());
    EXPECT_TRUE(listTree(folder.path()).empty());
}

TEST_F(SceneSaving, SaveDialogStartTexts)
{
    // The answer is both what the dialog replies and what askSaveFileName must return; an empty
    // one is a cancel.
    struct Row {
        const char* name;
        const char* title;
        const char* startPath;
        const char* defaultName;
        const char* answer;
        const char* expectedStart;
    };
    // each row runs after the ones above it, so the memory builds up
    const Row rows[] = {
        {"untitled, no record", "Save Scene", "", "Scene", "/a/b/first.zrb", "Scene"},
        {"untitled, remembered", "Save Scene", "", "Scene", "", "/a/b/Scene"},
        {"current file", "Save Scene", "/c/d/model.zrb", "Scene", "", "/c/d/Scene"},
        {"first export", "Export Scene", "", "", "/e/out.obj", ""},
        {"second export", "Export Scene", "", "", "/f/again.obj", "/e/out.obj"},
        {"third export", "Export Scene", "", "", "", "/f/again.obj"},
        {"other title", "Save Screenshot", "", "", "", ""},
    };
    Array<String> types;
    exportFileTypes(types);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        window.saveFileAnswer = r.answer;
        // A start path wins over the memory, and a default name replaces the remembered file name:
        // "/a/b/first.zrb" with "Scene" gives "/a/b/Scene". Without a default name the remembered
        // path is offered whole, as in the second export.
        const String chosen = app->askSaveFileName(String(r.title), types, String(r.startPath), String(r.defaultName));
        EXPECT_STREQ(chosen.text(), r.answer);
        EXPECT_EQ(window.saveStarts.back(), r.expectedStart);
    }
    // There is one record for each title that got an answer. "Save Screenshot" was cancelled, so
    // it left none.
    ASSERT_EQ(app->directoryMemory.count, 2);
    // Despite its name, the field holds the whole chosen path. The cancelled rows after the first
    // did not change it.
    EXPECT_STREQ(app->directoryMemory[0].folder.text(), "/a/b/first.zrb");

    // several records of a title: the last is read, every one updated
    app->directoryMemory.append(DirectoryMemory{String("Save Scene"), String("/g/h/late.zrb")});
    window.saveFileAnswer = "/i/j/k.zrb";
    app->askSaveFileName(String("Save Scene"), types, String(""), String("Scene"));
    EXPECT_EQ(window.saveStarts.back(), "/g/h/Scene");
    EXPECT_STREQ(app->directoryMemory[0].folder.text(), "/i/j/k.zrb");
    // Index 2 is the record appended above; index 1 belongs to "Export Scene".
    EXPECT_STREQ(app->directoryMemory[2].folder.text(), "/i/j/k.zrb");
}

TEST_F(SceneSaving, OpenDialogRemembersTheFolderThenThePath)
{
    Array<String> types;
    openFileTypes(types);
    // Each start comes from the answer before it, cut down to its folder with the slash kept:
    // "/p/q.zrb" leads to "/p/". The last answer is a cancel and changes nothing.
    const char* const answers[] = {"/o/dir/file.zrb", "/p/q.zrb", ""};
    const char* const starts[] = {"", "/o/dir/", "/p/"};
    for (int i = 0; i < 3; ++i) {
        window.openFileAnswer = answers[i];
        app->askOpenFileName(String("Open Scene"), types, String(""));
        EXPECT_EQ(window.openStarts.back(), starts[i]);
    }
    // The second answer updated the record of this title instead of adding another.
    ASSERT_EQ(app->directoryMemory.count, 1);
    EXPECT_STREQ(app->directoryMemory[0].folder.text(), "/p/q.zrb");
    // a start path given wins over the memory
    app->askOpenFileName(String("Open Scene"), types, String("/given/"));
    EXPECT_EQ(window.openStarts.back(), "/given/");
}

TEST(FileTypeLists, OrderDescriptionsAndCase)
{
    Array<String> open;
    // An entry already in the list must survive, since the function appends and does not clear.
    // After it the list goes in pairs, extension and then description.
    open.append(String("kept"));
    openFileTypes(open);
    EXPECT_EQ(listed(open), (Strings{"kept", "zrb", "Zarn File", "zra", "Zarn Ascii File", "obj", "Obj File", "fbx",
                                     "Fbx File", "dae", "Collada File", "dxf", "Dxf File", "3ds", "3ds File", "fac",
                                     "Fact File", "stl", "Stl File"}));
    Array<String> images;
    imageFileTypes(images);
    EXPECT_EQ(listed(images), (Strings{"png", "PNG File", "jpg", "Jpeg File", "bmp", "Bmp File", "tif", "Tiff File",
                                       "gif", "Gif File"}));
    Array<String> exported;
    exportFileTypes(exported);
    // The 22 entries are 11 pairs, so the even index 16 is an extension and the odd index 21 a
    // description.
    ASSERT_EQ(exported.count, 22);
    EXPECT_STREQ(exported[16].text(), "rib");
    EXPECT_STREQ(exported[21].text(), "Pov File");

    EXPECT_STREQ(fileTypeDescription(String("zrb")), "Zarn File");
    // The lookup compares whole strings and minds the case, so neither "ZRB" nor "fact" finds the
    // entry for "zrb" or "fac".
    EXPECT_STREQ(fileTypeDescription(String("ZRB")), "Not Found");
    EXPECT_STREQ(fileTypeDescription(String("fact")), "Not Found");
}

TEST_F(SceneSaving, TitleMarksUnsavedChanges)
{
    // A path with backslashes is cut at the last one, whatever separator the platform itself uses.
    app->setCurrentFile(String("C:\\scenes\\win.zrb"));
    undo->changeCount = 1;
    // Changing the counter writes no title, so the star appears only once the title is updated.
    // Setting the current file updates it without a separate call.
    app->updateWindowTitle();
    app->setCurrentFile(String(""));
    EXPECT_EQ(window.titles, (Strings{"Zarn - win.zrb", "Zarn - win.zrb*", "Zarn - *"}));
}

} // namespace

namespace {

// The hooks below capture nothing, so they share their state with the test through these
// variables. The test sets them itself before use.
std::string movedTo;
int accessesBegun = 0;
int accessesEnded = 0;

// A recent file reached through its bookmark: the write goes where the
// bookmark resolves, the bookkeeping keeps the path the user chose.
TEST_F(SceneSaving, WritesGoThroughTheRecentFilesBookmark)
{
    movedTo = path("moved.zrb");
    accessesBegun = accessesEnded = 0;
    bookmarkHooks.resolve = [](const Array<unsigned char>&, String& resolved, bool& stale) {
        resolved = movedTo.c_str();
        stale = false;
        return true;
    };
    // Counts the call and grants the access in one expression, as the count is above zero after
    // the increment.
    bookmarkHooks.beginAccess = [](const String&) { return ++accessesBegun > 0; };
    // Access must be ended with the path the bookmark resolved to, not with the one the user
    // chose.
    bookmarkHooks.endAccess = [](const String& handle) {
        EXPECT_EQ(std::string(handle.text()), movedTo);
        ++accessesEnded;
    };
    const std::string chosen = path("chosen.zrb");
    // Listing the path as recent gives it a bookmark, which the save then looks up.
    app->addRecentFile(String(chosen.c_str()));

    ASSERT_TRUE(app->saveScene(String(chosen.c_str()), true, true, false, false, String("Scene")));
    EXPECT_EQ(readWholeFile(movedTo), "ZARNTEST 0\n");
    EXPECT_FALSE(std::filesystem::exists(chosen));
    EXPECT_EQ(app->currentPath.text(), chosen);
    EXPECT_EQ(recentFiles(), Strings{chosen});
    // One begin and one end: the access is opened for the write and given back after it.
    EXPECT_EQ(accessesBegun, 1);
    EXPECT_EQ(accessesEnded, 1);

    // a bookmark that does not resolve, or whose access is refused: the
    // plain path is written
    const std::string plain = path("plain.zrb");
    app->addRecentFile(String(plain.c_str()));
    // The bookmark still resolves here, but the refused access sends the write to the plain path.
    // This hook no longer counts its calls.
    bookmarkHooks.beginAccess = [](const String&) { return false; };
    ASSERT_TRUE(app->saveScene(String(plain.c_str()), true, true, false, false, String("Scene")));
    EXPECT_TRUE(std::filesystem::exists(plain));
    bookmarkHooks.resolve = [](const Array<unsigned char>&, String&, bool&) { return false; };
    // The file is removed so that its presence afterwards can only come from the second save.
    std::filesystem::remove(plain);
    ASSERT_TRUE(app->saveScene(String(plain.c_str()), true, true, false, false, String("Scene")));
    EXPECT_TRUE(std::filesystem::exists(plain));
    // Still the one from the first save, because an access that was never granted must not be
    // ended.
    EXPECT_EQ(accessesEnded, 1);
}

} // namespace
