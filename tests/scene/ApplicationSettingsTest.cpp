// The application manager's persisted state: the window rectangle, the dock
// layout file, open windows, recent files with their bookmarks, dialog
// folders, units and the default material.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/LengthUnit.h"
#include "core/PrefItem.h"
#include "mesh/Material.h"
#include "scene/commands/ComID.h"
#include "scene/options/OptionTable.h"
#include "scene/options/PrefGroup.h"
#include "scene/Scene.h"
#include "scene/application/SceneApplicationManager.h"
#include "tests/support/scene/FakeApplicationWindow.h"
#include "tests/support/scene/FakeEditorWindow.h"

namespace {

// Process-wide values the settings change, put back after each test.
struct SettingsGlobalsGuard {
    int32_t kind = lengthUnit->kind;
    double scale = lengthUnit->scale;
    float colours[4][4];
    float shininess = defaultMaterial->shininess;
    String name = defaultMaterial->name;

    // Arrays cannot be set from the pointer list in an initialiser, so the colours are copied in
    // the body while the other values are saved by their initialisers.
    SettingsGlobalsGuard() { copy(materialColours(), colours); }
    ~SettingsGlobalsGuard()
    {
        lengthUnit->kind = kind;
        lengthUnit->scale = scale;
        // These pointers lead into the global material itself, so writing through them restores it
        // in place. Saving and restoring use the same helper and thus the same order of colours.
        float* targets[4];
        materialColours(targets);
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                targets[c][k] = colours[c][k];
        defaultMaterial->shininess = shininess;
        defaultMaterial->name = name;
    }
    static void materialColours(float* out[4])
    {
        out[0] = defaultMaterial->diffuse;
        out[1] = defaultMaterial->ambient;
        out[2] = defaultMaterial->specular;
        out[3] = defaultMaterial->emission;
    }
    // The same four pointers as a value, so that the constructor can pass them straight to copy().
    static std::vector<float*> materialColours()
    {
        float* out[4];
        materialColours(out);
        return {out[0], out[1], out[2], out[3]};
    }
    // Needs four pointers with four floats behind each of them; nothing here checks that.
    static void copy(const std::vector<float*>& from, float to[4][4])
    {
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                to[c][k] = from[size_t(c)][k];
    }
};

// Keeps the order of the group, so a comparison with a list checks the sequence of items as well
// as their names.
std::vector<std::string> itemNames(const PrefGroup& group)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < group.items.count; ++i)
        names.push_back(group.items[i]->name.text());
    return names;
}

// Pointers do not convert to unsigned char, so the braces select the constructor that takes a
// range and not a list of two bytes. A count of 0 gives an empty vector.
std::vector<unsigned char> bytesOf(const Array<unsigned char>& a) { return {a.data, a.data + a.count}; }

Array<unsigned char> arrayOf(const std::vector<unsigned char>& v)
{
    Array<unsigned char> a;
    for (unsigned char b : v)
        a.append(b);
    return a;
}

class ApplicationSettings : public ::testing::Test
{
protected:
    // Declared first, so it saves the globals before the scene is built and restores them after
    // the scene is gone, since members are destroyed in reverse order.
    SettingsGlobalsGuard globals;
    FakeApplicationWindow window;
    // Built after the window whose address it takes, and destroyed before it. The manager
    // reference below is valid only as long as this scene lives.
    std::unique_ptr<Scene> scene{new Scene(&window)};
    SceneApplicationManager& app = *scene->applicationManager;
    std::filesystem::path folder;

    void SetUp() override
    {
        app.buildOptionTable();
        // The test name keeps tests apart that run at the same time. The seed can be equal in two
        // runs, so a folder left behind by an earlier run is removed before the new one is made.
        folder = std::filesystem::temp_directory_path() /
                 ("zarn-app-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "Preferences");
        window.userData = folder.string() + "/";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The rectangle startUp gave the main window, not maximised.
    void expectWindowAt(int x, int y, int width, int height)
    {
        EXPECT_EQ(window.windowX, x);
        EXPECT_EQ(window.windowY, y);
        EXPECT_EQ(window.windowWidth, width);
        EXPECT_EQ(window.windowHeight, height);
        EXPECT_FALSE(window.maximized) << "the stored maximised state is never applied";
    }
    // Appends to the end of the group. Several readers go by the position of items, so the order
    // of these calls is part of the test data.
    void addText(int32_t comID, const char* name, const char* text)
    {
        app.prefGroup(comID)->addItem(new PrefItem(String(text), String(name), PrefType::Text));
    }
};

TEST_F(ApplicationSettings, StartUpFitsTheWindowToTheDesktop)
{
    struct Row {
        const char* name;
        int x, y, w, h;
        int desktopW, desktopH;
        int ex, ey, ew, eh;
    };
    // A rectangle wholly beside the desktop goes to (0, 22), which is why y falls from 100 to 22
    // in the row at x -900. Otherwise y is raised to at least 22, the width is limited to the
    // desktop width less x (1440 - 100 = 1340), and the height to the desktop height less y and
    // another 22 (900 - 22 - 22 = 856). Sizes below 100 grow to 100 and negative ones lose their
    // sign. INT32_MIN has no positive int32_t counterpart, yet must end at the limit 900 - 30 - 22
    // = 848.
    const Row rows[] = {
        {"x beyond the desktop", 1800, 10, 400, 300, 1440, 900, 0, 22, 400, 300},
        {"under the menu bar and too large", 100, 5, 2000, 2000, 1440, 900, 100, 22, 1340, 856},
        {"too small", 10, 30, 50, 60, 1440, 900, 10, 30, 100, 100},
        {"negative width", 100, 100, -500, 300, 1440, 900, 100, 100, 500, 300},
        {"left of the desktop", -900, 100, 800, 300, 1440, 900, 0, 22, 800, 300},
        {"first start on a small desktop", 0, 22, 1280, 800, 1024, 768, 0, 22, 1024, 724},
        {"most negative height", 10, 30, 400, INT32_MIN, 1440, 900, 10, 30, 400, 848},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        app.windowX = r.x;
        app.windowY = r.y;
        app.windowWidth = r.w;
        app.windowHeight = r.h;
        // Both the stored state and the fake window start as maximised, so the check for a normal
        // window proves that startUp() switches it off.
        app.windowMaximized = true;
        window.desktopWidth = r.desktopW;
        window.desktopHeight = r.desktopH;
        window.maximized = true;
        app.startUp();
        expectWindowAt(r.ex, r.ey, r.ew, r.eh);
        // the clamped values stay for the next preference file
        EXPECT_EQ(app.windowX, r.ex);
        EXPECT_EQ(app.windowWidth, r.ew);
        EXPECT_EQ(app.windowHeight, r.eh);
    }
}

TEST_F(ApplicationSettings, FirstStartBeginsAtTheDefaultRectangle)
{
    // These values stand before any settings are read. On the desktop below they also pass the
    // limits unchanged: 1280 is under 1440, and 800 is under 900 - 22 - 22 = 856.
    EXPECT_EQ(app.windowX, 0);
    EXPECT_EQ(app.windowY, 22);
    EXPECT_EQ(app.windowWidth, 1280);
    EXPECT_EQ(app.windowHeight, 800);
    window.desktopWidth = 1440;
    window.desktopHeight = 900;
    app.startUp();
    expectWindowAt(0, 22, 1280, 800);
}

TEST_F(ApplicationSettings, ShutDownKeepsTheNormalRectangleOfAMaximisedWindow)
{
    struct Row {
        const char* name;
        bool maximized, minimized;
        bool captured;
    };
    const Row rows[] = {
        {"normal", false, false, true},
        {"maximised", true, false, false},
        {"minimised", false, true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        app.windowX = 200;
        app.windowY = 100;
        app.windowWidth = 900;
        app.windowHeight = 700;
        // Differs from the stored rectangle in all four values, so the checks can tell which of
        // the two was kept.
        window.windowX = 0;
        window.windowY = 0;
        window.windowWidth = 1920;
        window.windowHeight = 1080;
        window.maximized = r.maximized;
        window.minimized = r.minimized;
        app.needsRedrawFlag = false;
        app.shutDown();
        // The maximised state is recorded in each row, while the rectangle is taken over only from
        // a window that is neither maximised nor minimised.
        EXPECT_EQ(app.windowMaximized, r.maximized);
        EXPECT_EQ(app.windowWidth, r.captured ? 1920 : 900);
        EXPECT_EQ(app.windowX, r.captured ? 0 : 200);
        EXPECT_TRUE(app.needsRedrawFlag);
    }
    // the next start shows the normal rectangle, not maximised
    window.desktopWidth = 1920;
    window.desktopHeight = 1080;
    window.maximized = true;
    // The last row was the minimised one, so the stored rectangle is still the one set by hand. It
    // passes the limits as it is: 900 is under 1920 - 200, and 700 is under 1080 - 100 - 22 = 958.
    app.startUp();
    expectWindowAt(200, 100, 900, 700);
}

TEST_F(ApplicationSettings, StartUpRestoresTheDockLayoutOnlyFromBytes)
{
    const std::string path = (folder / "Preferences" / "windowdata.dat").string();
    // A marker that stays as long as nothing is restored; both the absent and the empty file must
    // leave it alone.
    window.windowState = {9};
    app.startUp();
    EXPECT_EQ(window.windowState, std::vector<unsigned char>{9}) << "no file";

    // Opening the stream for writing is enough to create a file of zero length.
    std::ofstream(path, std::ios::binary).close();
    app.startUp();
    EXPECT_EQ(window.windowState, std::vector<unsigned char>{9}) << "empty file";

    // The zeros in the middle and at the end would be lost if the file were handled as text.
    const std::vector<unsigned char> saved = {1, 0, 255, 7, 0};
    // The stream is a temporary that closes at the end of this statement, so the bytes are on file
    // before startUp() looks for them.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(saved.data()), 5);
    app.startUp();
    EXPECT_EQ(window.windowState, saved);
}

TEST_F(ApplicationSettings, OpenWindowsAreWrittenInOrderWithOneCounter)
{
    // The brush editor is registered but closed, and so must not leave an item.
    FakeEditorWindow brush("Brush Editor", false), material("Material Editor", true), sceneEditor("Scene Editor", true);
    material.docked = true;
    material.sections = {true, false, true};
    sceneEditor.sections = {false};
    EditorWindowSet set;
    set.brushEditor = &brush;
    set.materialEditor = &material;
    set.sceneEditor = &sceneEditor;
    app.registerWindows(&set);

    app.writeSettings();
    const PrefGroup& group = *app.prefGroup(ComID::WindowStates);
    // One number runs on through all windows and kinds of item. The material editor takes 0 to 4
    // for its title, its docked state and three sections, and the scene editor goes on with 5 to 7
    // for its single section.
    EXPECT_EQ(itemNames(group),
              (std::vector<std::string>{"WindowIsOpen 0", "WindowDocked 1", "VisiblePortion 2", "VisiblePortion 3",
                                        "VisiblePortion 4", "WindowIsOpen 5", "WindowDocked 6", "VisiblePortion 7"}));
    ASSERT_EQ(group.items.count, 8);
    // The item that marks a window as open carries its title as text, which is how the reader
    // finds the window again.
    EXPECT_STREQ(group.items[0]->text()->text(), "Material Editor");
    EXPECT_TRUE(group.items[1]->boolValue());
    EXPECT_FALSE(group.items[3]->boolValue());
    EXPECT_STREQ(group.items[5]->text()->text(), "Scene Editor");
    EXPECT_FALSE(group.items[6]->boolValue());

    // writing again replaces the items
    sceneEditor.shown = false;
    app.writeSettings();
    // Only the material editor's five items are left; had the second write appended, there would
    // be 13.
    EXPECT_EQ(app.prefGroup(ComID::WindowStates)->items.count, 5);
}

TEST_F(ApplicationSettings, OpenWindowsAreReadByTitle)
{
    FakeEditorWindow material("Material Editor"), sceneEditor("Scene Editor"), info("Scene Info");
    EditorWindowSet set;
    set.materialEditor = &material;
    set.sceneEditor = &sceneEditor;
    set.sceneInfo = &info;
    app.registerWindows(&set);

    PrefGroup& group = *app.prefGroup(ComID::WindowStates);
    // A title item selects a window, and the docked and section items after it belong to that
    // window until the next title. Here the scene editor is given docked and the sections false,
    // true.
    addText(ComID::WindowStates, "WindowIsOpen 0", "Scene Editor");
    group.addItem(new PrefItem(true, String("WindowDocked 1")));
    group.addItem(new PrefItem(false, String("VisiblePortion 2")));
    group.addItem(new PrefItem(true, String("VisiblePortion 3")));
    // No registered window has this title. The states after it must be dropped and must not fall
    // back to the scene editor selected before.
    addText(ComID::WindowStates, "WindowIsOpen 4", "Old Window");
    group.addItem(new PrefItem(false, String("WindowDocked 5")));
    group.addItem(new PrefItem(true, String("VisiblePortion 6")));
    // An item of another type with an unknown name, which the reader has to pass over.
    group.addItem(new PrefItem(int32_t(1), String("Something 7")));
    addText(ComID::WindowStates, "WindowIsOpen 8", "Material Editor");

    app.readSettings();
    EXPECT_TRUE(sceneEditor.shown);
    // One entry in each record: the docked state is handed over once, and the sections arrive
    // together as one list and not one by one.
    EXPECT_EQ(sceneEditor.dockedGiven, std::vector<bool>{true});
    EXPECT_EQ(sceneEditor.sectionsGiven, (std::vector<std::vector<bool>>{{false, true}}))
        << "the unknown title's states reach no window";
    EXPECT_TRUE(material.shown);
    // No section items follow its title, so the window is never given a list, not even an empty
    // one.
    EXPECT_TRUE(material.sectionsGiven.empty());
    EXPECT_FALSE(info.shown) << "windows without an item are left as they are";

    // what one run writes, the next run reads back
    material.sections = {true, true};
    app.writeSettings();
    // Clears what the first read left behind, so that the checks below see the second read alone.
    material.sectionsGiven.clear();
    material.shown = false;
    app.readSettings();
    EXPECT_TRUE(material.shown);
    EXPECT_EQ(material.sectionsGiven, (std::vector<std::vector<bool>>{{true, true}}));
}

TEST_F(ApplicationSettings, RecentFilesKeepFivePairsAndReadTheSameTwice)
{
    // File i gets a bookmark of i equal bytes, so each pair can be recognised by length and
    // content, and file 0 covers the empty bookmark.
    for (int i = 0; i < 7; ++i) {
        app.recentFiles.append(String(("/scenes/file" + std::to_string(i) + ".zrb").c_str()));
        app.recentBookmarks.append(arrayOf(std::vector<unsigned char>(size_t(i), static_cast<unsigned char>('a' + i))));
    }
    app.writeSettings();
    // Two of the seven files are dropped from the end, so the first entries of the list are the
    // ones that last.
    EXPECT_EQ(itemNames(*app.prefGroup(ComID::FirstRecentFile)),
              (std::vector<std::string>{"RecentFile 0", "RecentBookmark 0", "RecentFile 1", "RecentBookmark 1",
                                        "RecentFile 2", "RecentBookmark 2", "RecentFile 3", "RecentBookmark 3",
                                        "RecentFile 4", "RecentBookmark 4"}));
    // An empty bookmark still writes an item, because the reader accepts a file only together with
    // a bookmark after it.
    EXPECT_STREQ(app.prefGroup(ComID::FirstRecentFile)->items[1]->text()->text(), "00000");

    // The second pass would find ten entries if reading added to the lists and did not replace
    // them.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        app.readSettings();
        ASSERT_EQ(app.recentFiles.count, 5);
        ASSERT_EQ(app.recentBookmarks.count, 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(std::string(app.recentFiles[i].text()), "/scenes/file" + std::to_string(i) + ".zrb");
            EXPECT_EQ(bytesOf(app.recentBookmarks[i]),
                      std::vector<unsigned char>(size_t(i), static_cast<unsigned char>('a' + i)));
        }
    }
}

TEST_F(ApplicationSettings, RecentFilePairsAreTakenByPositionAndName)
{
    // A file counts only when the very next item is a bookmark. The first pair keeps its file
    // although its three characters are no whole group of five, the item named "Other 1" is
    // skipped along with the bookmark after it, and the last file has nothing to pair with.
    addText(ComID::FirstRecentFile, "RecentFile 0", "/a.zrb");
    addText(ComID::FirstRecentFile, "RecentBookmark 0", "abc"); // not whole groups: no bytes
    addText(ComID::FirstRecentFile, "Other 1", "/skipped.zrb");
    addText(ComID::FirstRecentFile, "RecentBookmark 1", "00000");
    addText(ComID::FirstRecentFile, "RecentFile 2", "/b.zrb");
    addText(ComID::FirstRecentFile, "RecentBookmark 2", "HelloWorld"); // no valid prefix: plain Z85
    addText(ComID::FirstRecentFile, "RecentFile 3", "/dangling.zrb");  // no bookmark after it
    // Entries from before the read, which must be gone afterwards.
    app.recentFiles.append(String("/stale.zrb"));
    app.recentBookmarks.append(Array<unsigned char>());

    app.readSettings();
    ASSERT_EQ(app.recentFiles.count, 2);
    ASSERT_EQ(app.recentBookmarks.count, 2);
    EXPECT_STREQ(app.recentFiles[0].text(), "/a.zrb");
    EXPECT_EQ(app.recentBookmarks[0].count, 0);
    EXPECT_STREQ(app.recentFiles[1].text(), "/b.zrb");
    EXPECT_EQ(bytesOf(app.recentBookmarks[1]),
              (std::vector<unsigned char>{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B}));
}

TEST(BookmarkText, RoundTripsAndKeepsTheElementDelimitersOut)
{
    // data bytes whose base-85 digits are 73 74 73 74 0: "<><>0" in plain Z85
    const uint64_t value = (((73ull * 85 + 74) * 85 + 73) * 85 + 74) * 85;
    // Z85 takes four bytes with the highest first, so the value is split from the top down. At
    // 3856624590 it still fits into 32 bits, though not into a signed int.
    const std::vector<unsigned char> delimiters = {
        static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
        static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    struct Row {
        const char* name;
        std::vector<unsigned char> bytes;
        size_t length;
    };
    // The text starts with a group of five characters even when there are no bytes, and each begun
    // block of four bytes adds five more. Eleven bytes make three blocks, hence 5 + 15 = 20
    // characters, and five bytes make two, hence 15. The row ending in zeros checks that real
    // zeros are not mistaken for the filling of the last block.
    const Row rows[] = {
        {"empty", {}, 5},
        {"one byte", {0x41}, 10},
        {"a path", {'/', 'h', 'o', 'm', 'e', '/', 'a', '.', 'z', 'r', 'b'}, 20},
        {"zeros at the end", {1, 0, 0, 0, 0}, 15},
        {"delimiter digits", delimiters, 10},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const String text = SceneApplicationManager::bookmarkText(arrayOf(r.bytes));
        const std::string s = text.text();
        EXPECT_EQ(s.size(), r.length);
        // Either character in a stored value could be taken for the start or end of a tag in the
        // preference file.
        EXPECT_EQ(s.find_first_of("<>"), std::string::npos);
        EXPECT_EQ(bytesOf(SceneApplicationManager::bookmarkBytes(text)), r.bytes);
    }
    EXPECT_STREQ(SceneApplicationManager::bookmarkText(Array<unsigned char>()).text(), "00000");
    // The first five characters are the leading group, so the data starts at 5. There "<" is
    // written as "|" and ">" as "_".
    EXPECT_EQ(std::string(SceneApplicationManager::bookmarkText(arrayOf(delimiters)).text()).substr(5), "|_|_0");
    // Z85's own characters read the same as their replacements
    std::string plain = SceneApplicationManager::bookmarkText(arrayOf(delimiters)).text();
    // Turns the text back into plain Z85 to show that the reader accepts either spelling.
    for (char& ch : plain)
        ch = ch == '|' ? '<' : ch == '_' ? '>' : ch;
    EXPECT_EQ(bytesOf(SceneApplicationManager::bookmarkBytes(String(plain.c_str()))), delimiters);
}

TEST_F(ApplicationSettings, DialogFoldersPairTitlesWithTheFolderAfterThem)
{
    // This folder comes before any title, so there is no entry it could belong to and it is
    // dropped.
    addText(ComID::DirectoryFolders, "DirectoryFile 0", "/orphan");
    addText(ComID::DirectoryFolders, "DirectoryTitle 0", "Open Scene");
    addText(ComID::DirectoryFolders, "DirectoryFile 0", "/scenes");
    addText(ComID::DirectoryFolders, "DirectoryTitle 1", "Import");
    app.prefGroup(ComID::DirectoryFolders)
        ->addItem(new PrefItem(String("/path item"), String("DirectoryFile 1"), PrefType::FilePath));

    app.readSettings();
    // Each title opens an entry and the folder after it fills that entry. A title without a usable
    // folder still counts, which makes two.
    ASSERT_EQ(app.directoryMemory.count, 2);
    EXPECT_STREQ(app.directoryMemory[0].title.text(), "Open Scene");
    EXPECT_STREQ(app.directoryMemory[0].folder.text(), "/scenes");
    EXPECT_STREQ(app.directoryMemory[1].title.text(), "Import");
    EXPECT_STREQ(app.directoryMemory[1].folder.text(), "") << "file-path items are not read";

    app.writeSettings();
    // Both entries are written as a full pair with fresh numbers, including the one whose folder
    // was never filled.
    EXPECT_EQ(itemNames(*app.prefGroup(ComID::DirectoryFolders)),
              (std::vector<std::string>{"DirectoryTitle 0", "DirectoryFile 0", "DirectoryTitle 1", "DirectoryFile 1"}));
    app.readSettings();
    ASSERT_EQ(app.directoryMemory.count, 2);
    EXPECT_STREQ(app.directoryMemory[0].folder.text(), "/scenes");
}

TEST_F(ApplicationSettings, UnitsFromGeneralSettings)
{
    struct Row {
        const char* name;
        bool hasUnits;
        int32_t units;
        bool hasScale;
        float scale;
        int32_t expectedKind;
        double expectedScale;
    };
    // Each row starts from kind 1 and scale 7. A unit of 3 or -1 lies outside the three choices
    // and leaves the kind at 1, while an absent unit item reads as 0 and sets the kind to 0. The
    // scale is taken over without a check, so 0 is accepted and an absent item also gives 0.
    const Row rows[] = {
        {"metric", true, 1, true, 2.5f, 1, 2.5},
        {"english", true, 2, true, 0.5f, 2, 0.5},
        {"units 3 keeps the unit", true, 3, true, 1.0f, 1, 1.0},
        {"negative units keep the unit", true, -1, true, 1.0f, 1, 1.0},
        {"scale 0", true, 0, true, 0.0f, 0, 0.0},
        {"no unit scale", true, 2, false, 0.0f, 2, 0.0},
        {"no units", false, 0, true, 3.0f, 0, 3.0},
    };
    FakeEditorWindow open("Numerical Editor", true);
    EditorWindowSet set;
    set.numericalEditor = &open;
    app.registerWindows(&set);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        PrefGroup& general = *app.prefGroup(ComID::GeneralSettings);
        general.deleteItems();
        if (r.hasUnits) {
            // The item is made with a valid choice and then set to the row's number, so that 3 and
            // -1 can get into an item with only three choices.
            general.addItem(new PrefItem(int32_t(0), choiceList({"Generic", "Metric", "English"}), String("Units")));
            general.items[general.items.count - 1]->setIntValue(r.units);
        }
        if (r.hasScale)
            general.addItem(new PrefItem(r.scale, String("Unit Scale")));
        lengthUnit->kind = 1;
        // No row expects 7, so a scale that readUnits() failed to set would show up.
        lengthUnit->scale = 7.0;
        open.refreshes = 0;
        app.readUnits();
        EXPECT_EQ(lengthUnit->kind, r.expectedKind);
        EXPECT_DOUBLE_EQ(lengthUnit->scale, r.expectedScale);
        // The open window is refreshed exactly once for each read, even in the rows where the unit
        // kind stays as it was.
        EXPECT_EQ(open.refreshes, 1);
    }
}

TEST_F(ApplicationSettings, UnitsAreWrittenToGeneralSettings)
{
    struct Row {
        int32_t kind;
        double scale;
        int32_t units;
    };
    // Kinds 0 to 2 are stored as they are, and kind 5, which has no choice of its own, is stored
    // as 0.
    const Row rows[] = {{2, 2.54, 2}, {1, 0.001, 1}, {0, 1.0, 0}, {5, 1.0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        lengthUnit->kind = r.kind;
        lengthUnit->scale = r.scale;
        app.writeSettings();
        EXPECT_EQ(app.getIntOption(ComID::GeneralSettings, "Units"), r.units);
        // The option holds a float, so a double such as 2.54 is compared only after the same
        // rounding.
        EXPECT_EQ(app.getFloatOption(ComID::GeneralSettings, "Unit Scale"), float(r.scale));
    }
}

TEST_F(ApplicationSettings, DefaultMaterialRoundTripsThroughColorSettings)
{
    float* colours[4] = {defaultMaterial->diffuse, defaultMaterial->ambient, defaultMaterial->specular,
                         defaultMaterial->emission};
    // Gives all 16 components a different value, so swapped colours or channels would be noticed.
    // Specular is colour 2, so its second channel is 0.3 + 0.01 = 0.31, the number checked after
    // writing.
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k)
            colours[c][k] = 0.1f * float(c + 1) + 0.01f * float(k);
    defaultMaterial->shininess = 42.0f;
    app.writeDefaultMaterial();
    EXPECT_FLOAT_EQ(app.prefGroup(ComID::ColorSettings)->findItem("Default Specular")->colour()[1], 0.31f);
    EXPECT_EQ(app.getFloatOption(ComID::ColorSettings, "Default Shininess"), 42.0f);

    // Overwrites the material, so that the values found after reading can only come from the
    // table.
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k)
            colours[c][k] = 0.9f;
    defaultMaterial->shininess = 5.0f;
    defaultMaterial->name = "Material0";
    app.readDefaultMaterial();
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_FLOAT_EQ(colours[c][0], 0.1f * float(c + 1));
        EXPECT_FLOAT_EQ(colours[c][2], 0.1f * float(c + 1) + 0.02f);
        // The alpha values written above were 0.13, 0.23, 0.33 and 0.43; reading sets each of them
        // to 1.
        EXPECT_EQ(colours[c][3], 1.0f) << "alpha is not stored";
    }
    EXPECT_EQ(defaultMaterial->shininess, 42.0f);
    EXPECT_STREQ(defaultMaterial->name.text(), "Default");

    // missing items leave their fields; the name is set all the same
    app.prefGroup(ComID::ColorSettings)->deleteItems();
    defaultMaterial->name = "Material0";
    // Writing fills only items that exist and does not create them again, so the read that follows
    // finds none and the earlier 42 and 0.1 remain.
    app.writeDefaultMaterial();
    app.readDefaultMaterial();
    EXPECT_EQ(defaultMaterial->shininess, 42.0f);
    EXPECT_FLOAT_EQ(colours[0][0], 0.1f);
    EXPECT_STREQ(defaultMaterial->name.text(), "Default");
}

} // namespace
