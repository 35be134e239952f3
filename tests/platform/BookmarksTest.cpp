// Bookmarks of recent files: the path's bytes, resolved back with a stale
// flag while no file is there.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Bookmarks.h"

namespace {

// Built from the count, not up to a terminator, so a NUL among the bytes would be kept and show in
// a comparison.
std::string textOf(const Array<unsigned char>& bytes) { return std::string(bytes.data, bytes.data + bytes.count); }

TEST(Bookmarks, ResolveToTheirPathAndReportMissingFilesStale)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zarn-bookmarks-\xc3\xa9t\xc3\xa9";
    std::filesystem::create_directories(folder);
    const std::string present = (folder / "scene \xe2\x9c\x93.zrb").string();
    // The temporary stream closes at the end of the statement, so the file is on disk before a
    // bookmark is resolved.
    std::ofstream(present) << "x";
    const std::string missing = (folder / "gone.zrb").string();

    struct Row {
        const char* name;
        std::string path;
        bool stale;
    };
    const Row rows[] = {
        {"a file with UTF-8 in its path", present, false},
        {"no file there", missing, true},
        {"a folder is no file", folder.string(), true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const Array<unsigned char> bytes = makeBookmark(String(r.path.c_str()));
        EXPECT_EQ(textOf(bytes), r.path);
        String path("unchanged");
        // Starts as the opposite of the expected flag, so a resolve that fails to write it is
        // caught.
        bool stale = !r.stale;
        // A missing file or a folder still resolves to its path; only the flag tells it apart.
        ASSERT_TRUE(resolveBookmark(bytes, path, stale));
        EXPECT_EQ(std::string(path.text()), r.path);
        EXPECT_EQ(stale, r.stale);
        EXPECT_TRUE(beginBookmarkAccess(path));
        endBookmarkAccess(path);
    }
    std::filesystem::remove_all(folder);
}

TEST(Bookmarks, BytesThatNameNoPathDoNotResolve)
{
    EXPECT_EQ(makeBookmark(String("")).count, 0);
    Array<unsigned char> withNul;
    // The length 4 is given because construction from the literal alone would stop at the NUL and
    // yield "/a".
    for (unsigned char b : std::string("/a\0b", 4))
        withNul.append(b);
    const Array<unsigned char> none;
    const Array<unsigned char>* const cases[] = {&withNul, &none};
    for (const Array<unsigned char>* bytes : cases) {
        String path("unchanged");
        bool stale = false;
        EXPECT_FALSE(resolveBookmark(*bytes, path, stale));
        // A failed resolve must leave both outputs as the caller set them.
        EXPECT_STREQ(path.text(), "unchanged");
        EXPECT_FALSE(stale);
    }
}

} // namespace
