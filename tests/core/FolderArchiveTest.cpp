/*
 * Unpacks small archives into scratch folders and compares the resulting trees and bytes with what
 * is expected. Most archives are put together by hand from records, so the unpacker is checked
 * apart from the writer; a round trip then joins the two. The remaining tests cover the form of
 * temporary file names and the three outcomes of installing user data, which unpacks one of two
 * archives or leaves an existing folder alone.
 */
#include "core/FolderArchive.h"
#include "core/UserDataInstall.h"
#include "tools/FolderArchiveWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// Lowest byte first: le32(5) gives 05 00 00 00. The braces build the string from a list of
// characters, so zero bytes are kept.
std::string le32(uint32_t n)
{
    return std::string{char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char(n >> 24)};
}

// A record is the tag, the name's length, the name, the data's length and the data. Both lengths
// count bytes, so names and data may hold zeros: fileRecord("x.txt", "1") takes 4 + 4 + 5 + 4 + 1
// = 18 bytes.
std::string fileRecord(const std::string& name, const std::string& data)
{
    return "FILE" + le32(uint32_t(name.size())) + name + le32(uint32_t(data.size())) + data;
}

void unpack(const fs::path& archive, const fs::path& target)
{
    unpackFolderArchive(String(archive.c_str()), String(target.c_str()));
}

} // namespace

TEST(FolderArchive, UnpacksRecordsIntoTheTarget)
{
    const std::string deep = "EMTY";
    // An archive within an archive: once this is stored as Icons.qar, deep.qar lies two levels
    // down and has to come out as the empty folder Icons/deep/.
    const std::string icons = fileRecord("i.png", "P") + fileRecord("deep.qar", deep);
    struct Case {
        const char* name;
        std::string archive;
        // Every path expected below the target, folders ending in a slash. A .qar file left behind
        // after its unpacking would show up here as an extra entry.
        std::vector<std::string> tree;
        // The files whose bytes are compared too. A record that promises 10 bytes but has only
        // "abc" left still yields a file of those 3 bytes.
        std::vector<std::pair<std::string, std::string>> files;
    } cases[] = {
        {"an empty folder", "EMTY", {}, {}},
        {"an empty folder in a nested archive", fileRecord("Autosaves.qar", "EMTY"), {"Autosaves/"}, {}},
        {"two folder levels", fileRecord("a/b/c.txt", "xyz"), {"a/", "a/b/", "a/b/c.txt"}, {{"a/b/c.txt", "xyz"}}},
        {"nested archives unpacked, then deleted",
         fileRecord("Icons.qar", icons) + fileRecord("top.txt", "t"),
         {"Icons/", "Icons/deep/", "Icons/i.png", "top.txt"},
         {{"Icons/i.png", "P"}}},
        {"a junk tag is skipped", "JUNK" + fileRecord("x.txt", "1"), {"x.txt"}, {{"x.txt", "1"}}},
        {"length 0", fileRecord("e.txt", ""), {"e.txt"}, {{"e.txt", ""}}},
        {"binary data and a name without a dot",
         fileRecord("README", std::string("a\0b\xff", 4)),
         {"README"},
         {{"README", std::string("a\0b\xff", 4)}}},
        {"cut short inside the data: the bytes present, nested archives before still unpacked",
         fileRecord("n.qar", "EMTY") + "FILE" + le32(5) + "t.txt" + le32(10) + "abc",
         {"n/", "t.txt"},
         {{"t.txt", "abc"}}},
        {"cut short inside a length", "FILE" + le32(5) + "t.txt" + std::string("\x01\x00", 2), {}, {}},
        {"a name length beyond the end ends the archive", "FILE" + le32(0xFFFFFFFFu) + "abc", {}, {}},
        {"a data length beyond the end ends the archive after the bytes present",
         "FILE" + le32(1) + "d" + le32(0xFFFFFFFFu) + "12",
         {"d"},
         {{"d", "12"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder root;
        writeWholeFile(root / "in.qar", c.archive);
        unpack(root / "in.qar", root / "target");

        EXPECT_EQ(listTree(root / "target"), c.tree);
        for (const auto& [name, bytes] : c.files)
            EXPECT_EQ(readWholeFile(root / "target" / name), bytes) << name;
        // Unpacking may touch nothing but the target: each entry under the root must be the input
        // archive or start with "target/", which is what rfind at position 0 tests.
        for (const std::string& name : listTree(root.path()))
            EXPECT_TRUE(name == "in.qar" || name.rfind("target/", 0) == 0) << name << " beside the target";
    }
}

TEST(FolderArchive, RefusesNamesThatLeaveTheTarget)
{
    ScratchFolder root;
    fs::create_directories(root / "target");
    fs::create_directories(root / "outside");
    // The link sits inside the target but leads out of it, so "link/evil" would land in the
    // outside folder although the name has no ".." in it.
    fs::create_directory_symlink(root / "outside", root / "target" / "link");

    // "a/../b" is refused even though it would resolve to a place inside the target.
    const char* refused[] = {"../x", "/abs", "a\\b", "a/../../b", "a/../b", "", "link/evil", "x/"};
    std::string archive;
    for (const char* name : refused)
        archive += fileRecord(name, "bad");
    // The explicit length 8 keeps the zero byte and what follows; from a plain literal the name
    // would end at "nul".
    archive += fileRecord(std::string("nul\0name", 8), "bad");
    // One byte more than the longest name allowed.
    archive += fileRecord(std::string(size_t(folderArchiveMaxName) + 1, 'n'), "bad");
    archive += fileRecord("ok.txt", "good");
    writeWholeFile(root / "in.qar", archive);
    unpack(root / "in.qar", root / "target");

    // The listing starts at the root, not the target, so that a file written through "../x" would
    // appear in it.
    EXPECT_EQ(listTree(root.path()),
              (std::vector<std::string>{"in.qar", "outside/", "target/", "target/link/", "target/ok.txt"}));
    EXPECT_TRUE(fs::is_empty(root / "outside"));
    // An absolute name would land outside the scratch folder, where the listing above can't see
    // it.
    EXPECT_FALSE(fs::exists("/abs"));
    EXPECT_EQ(readWholeFile(root / "target" / "ok.txt"), "good") << "the record after the refused ones is read";
}

TEST(FolderArchive, MissingArchiveUnpacksNothing)
{
    ScratchFolder root;
    unpack(root / "none.qar", root / "target");
    EXPECT_FALSE(fs::exists(root / "target"));
}

TEST(FolderArchive, WriterAndUnpackerRoundTrip)
{
    ScratchFolder root;
    const fs::path data = root / "data";
    // Spaces, quotes, a dollar sign and backquotes must pass through both ways unchanged, as must
    // data that starts with a zero byte.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"Preferences/zarndata.zrp", "<preffile>\n</preffile>\n"},
        {"Button Settings/Default.zrp", "x"},
        {"Icons/a b/\"q\" $HOME `x`.png", std::string("\0\1\2", 3)},
        {"Primitives/README", ""},
        {"top.txt", "top"},
    };
    for (const auto& [name, bytes] : files) {
        fs::create_directories((data / name).parent_path());
        writeWholeFile(data / name, bytes);
    }
    // Folders without files have no file record to imply them, so they come back only if the
    // writer records them itself, at the top level and deeper down.
    fs::create_directories(data / "Autosaves");
    fs::create_directories(data / "Presets" / "Empty");
    writeWholeFile(data / ".hidden", "left out");

    std::string error;
    ASSERT_TRUE(writeFolderArchive(data.string(), (root / "out.qar").string(), &error)) << error;
    unpack(root / "out.qar", root / "target");

    std::vector<std::string> expected = listTree(data);
    // The source tree without its dot file is what should come back.
    expected.erase(std::find(expected.begin(), expected.end(), ".hidden"));
    EXPECT_EQ(listTree(root / "target"), expected);
    for (const auto& [name, bytes] : files)
        EXPECT_EQ(readWholeFile(root / "target" / name), bytes) << name;

    // an empty data folder is one empty-folder record
    fs::create_directories(root / "empty");
    ASSERT_TRUE(writeFolderArchive((root / "empty").string(), (root / "empty.qar").string(), &error));
    EXPECT_EQ(readWholeFile(root / "empty.qar"), "EMTY");
}

TEST(FolderArchive, WriterRefusesNamesTheUnpackerWould)
{
    ScratchFolder root;
    fs::create_directories(root / "data");
    writeWholeFile(root / "data" / "a\\b", "x");
    std::string error;
    EXPECT_FALSE(writeFolderArchive((root / "data").string(), (root / "out.qar").string(), &error));
    EXPECT_NE(error.find("a\\b"), std::string::npos);
    // A refused name leaves no partial archive behind.
    EXPECT_FALSE(fs::exists(root / "out.qar"));
}

TEST(FolderArchive, UniqueTempFileName)
{
    ScratchFolder root;
    const std::string folder = root.path().string();
    const std::regex form("TEMP_[a-z]{10}\\.png");
    // With or without a trailing slash on the folder, exactly one slash comes before the name.
    for (const std::string& given : {folder, folder + "/"}) {
        SCOPED_TRACE(given);
        const std::string name = uniqueTempFileName(String(given.c_str()), String("png")).text();
        ASSERT_EQ(name.substr(0, folder.size() + 1), folder + "/");
        EXPECT_TRUE(std::regex_match(name.substr(folder.size() + 1), form)) << name;
        // Only a name is made up; the file itself is not created.
        EXPECT_FALSE(fs::exists(name));
    }
    const std::string rootName = uniqueTempFileName(String(""), String("png")).text();
    EXPECT_TRUE(std::regex_match(rootName, std::regex("/TEMP_[a-z]{10}\\.png"))) << rootName;
}

namespace {

// A program folder holding the resources (both archives) and the version
// folders, under a parent whose name shells would expand.
struct InstallSetup {
    ScratchFolder root;
    fs::path program;
    fs::path resources;
    std::string userData;

    explicit InstallSetup(const std::string& parentName)
    {
        program = root / parentName / "Zarn";
        resources = root / "Resources";
        fs::create_directories(program);
        fs::create_directories(resources);
        // The two archives hold different files, so the resulting tree tells which one was
        // unpacked.
        writeWholeFile(resources / userDataArchiveName, fileRecord("Preferences/full.txt", "full"));
        writeWholeFile(resources / userDataUpdateArchiveName, fileRecord("update.txt", "update"));
        // The version folder is only named here, not created: its absence is what lets an install
        // go ahead.
        userData = (program / "2.5").string() + "/";
    }

    UserDataInstall install() { return installUserData(String(userData.c_str()), String(resources.c_str())); }
};

} // namespace

TEST(UserDataInstall, ThreeBranches)
{
    for (const std::string parent : {"plain", "we\"ird $HOME `touch x` dir"}) {
        SCOPED_TRACE(parent);
        {
            InstallSetup s(parent);
            EXPECT_EQ(s.install(), UserDataInstall::Unpacked);
            EXPECT_EQ(listTree(s.userData), (std::vector<std::string>{"Preferences/", "Preferences/full.txt"}));
            EXPECT_EQ(s.install(), UserDataInstall::Existing) << "the folder is the only marker";
        }
        {
            InstallSetup s(parent);
            // With an older version's folder beside the new one, its contents are carried over and
            // the update archive is added; full.txt must not appear.
            fs::create_directories(s.program / "2.3-x64" / "Primitives");
            writeWholeFile(s.program / "2.3-x64" / "Primitives" / "old.zrb", "old");
            EXPECT_EQ(s.install(), UserDataInstall::Updated);
            EXPECT_EQ(listTree(s.userData),
                      (std::vector<std::string>{"Primitives/", "Primitives/old.zrb", "update.txt"}));
            // The old folder is copied, not moved.
            EXPECT_TRUE(fs::exists(s.program / "2.3-x64" / "Primitives" / "old.zrb"));
        }
        {
            InstallSetup s(parent);
            fs::create_directories(s.userData);
            EXPECT_EQ(s.install(), UserDataInstall::Existing);
            EXPECT_TRUE(fs::is_empty(s.userData)) << "an existing empty folder is not filled";
        }
        // Had a shell expanded the parent's name, its backquoted command would have created x in
        // the working directory.
        EXPECT_FALSE(fs::exists("x"));
    }
}
