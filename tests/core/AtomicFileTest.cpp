/*
 * Checks that an atomic write leaves either the complete new file or the old one, with nothing
 * extra in the folder. Each test works in its own scratch folder and looks at the file system
 * afterwards, since the return value alone would not reveal a leftover temporary, changed
 * permissions or a replaced link.
 */
#include "core/AtomicFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "tests/support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// The callback's result decides whether the write counts, so a failing fputs is passed on as a
// failed write.
bool writeText(const fs::path& path, const char* text, String* error = nullptr)
{
    return writeFileAtomically(
        String(path.c_str()), [&](std::FILE* f) { return std::fputs(text, f) >= 0; }, error);
}

} // namespace

TEST(AtomicFile, ReplacesTheTargetOnlyWhenComplete)
{
    ScratchFolder root;
    const fs::path target = root / "prefs.zrp";
    ASSERT_TRUE(writeText(target, "first"));
    EXPECT_EQ(readWholeFile(target), "first");

    // 0640 denies others the read access that a new file usually gets, so a replacement with
    // default permissions would be noticed.
    chmod(target.c_str(), 0640);
    ASSERT_TRUE(writeText(target, "second"));
    EXPECT_EQ(readWholeFile(target), "second");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << "the target's permissions are kept";

    // a writer that fails leaves the old file and no temporary behind
    const bool failed = writeFileAtomically(String(target.c_str()), [](std::FILE* f) {
        // Some text is written before the failure, so "second" survives only if the target itself
        // was not opened for writing.
        std::fputs("partial", f);
        return false;
    });
    EXPECT_FALSE(failed);
    EXPECT_EQ(readWholeFile(target), "second");
    EXPECT_EQ(listTree(root.path()), std::vector<std::string>{"prefs.zrp"});
}

TEST(AtomicFile, ReportsTheSystemsReason)
{
    ScratchFolder root;
    struct Case {
        const char* name;
        fs::path path;
    } cases[] = {
        {"missing folder", root / "none" / "x.zrp"},
        {"a folder as target", root.path()},
        {"no file name", fs::path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String error;
        EXPECT_FALSE(writeText(c.path, "x", &error));
        EXPECT_FALSE(error.isEmpty());
    }
    // The failed attempts must not create the missing folder or leave a temporary behind.
    EXPECT_TRUE(listTree(root.path()).empty());
}

TEST(AtomicFile, WritesThroughALink)
{
    ScratchFolder root;
    fs::create_directories(root / "real");
    writeWholeFile(root / "real" / "a.zrp", "old");
    fs::create_symlink(root / "real" / "a.zrp", root / "link.zrp");
    // Renaming a new file onto the link's own path would turn the link into a plain file and leave
    // "old" in the real one.
    ASSERT_TRUE(writeText(root / "link.zrp", "new"));
    EXPECT_TRUE(fs::is_symlink(root / "link.zrp"));
    EXPECT_EQ(readWholeFile(root / "real" / "a.zrp"), "new");
}
