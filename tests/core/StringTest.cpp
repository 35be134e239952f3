/*
 * Exercises a growable text whose count includes the closing NUL, so the empty text has count 1,
 * while a String made from a null pointer has count 0 and no buffer. Most tests run a table of
 * cases and pass each result to a shared helper that checks the characters together with the
 * position of the NUL. Another helper fills the fields directly to reach states such as a missing
 * terminator. The final test searches for moved files and needs a writable /tmp, where its fixture
 * builds a small folder tree and removes it again.
 */
#include "core/String.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A String holding exactly the given bytes (count = bytes.size()).
String raw(const std::string& bytes)
{
    // Starting from the null state means there is no earlier buffer that the next line would lose.
    String s(static_cast<const char*>(nullptr));
    // At least one byte is allocated, so empty input gives a real buffer while count and capacity
    // are 0.
    s.data = new char[bytes.size() > 0 ? bytes.size() : 1];
    std::memcpy(s.data, bytes.data(), bytes.size());
    s.count = int32_t(bytes.size());
    // No spare room is left, so terminating "ab" has to grow the buffer from 2 bytes to 3.
    s.capacity = s.count;
    return s;
}

// Goes by count and not by strlen, so inner NULs and the closing one show up in the result. With
// count 0 the data pointer, which may be null, is not touched.
std::string bytesOf(const String& s) { return s.count > 0 ? std::string(s.data, size_t(s.count)) : std::string(); }

// Normalised: count >= 1, one NUL, at count - 1.
void expectText(const String& s, const char* expected)
{
    // Guards the reads below, since a count of 0 can come with a null buffer. A failure returns
    // from this helper only, and the calling test goes on.
    ASSERT_GE(s.count, 1);
    EXPECT_LE(s.count, s.capacity);
    // strlen stops at the first NUL, so equality rules out one hidden inside the text: "ab", NUL,
    // "cd", NUL has count 6 but a length of 2.
    EXPECT_EQ(std::strlen(s.data), size_t(s.count - 1)) << "NUL not at count - 1";
    EXPECT_STREQ(s.data, expected);
}

} // namespace

TEST(String, ConstructionAndAssignmentSizes)
{
    const String empty;
    EXPECT_EQ(empty.count, 1);
    // A fresh text gets one byte more than it uses: 1 and 2 here, 4 and 5 for "abc".
    EXPECT_EQ(empty.capacity, 2);
    expectText(empty, "");

    const String abc("abc");
    EXPECT_EQ(abc.count, 4);
    EXPECT_EQ(abc.capacity, 5);
    expectText(abc, "abc");

    const String none(static_cast<const char*>(nullptr));
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(none.count, 0);
    EXPECT_STREQ(none.text(), "");

    // copies are exact; a copy of the null state is the null state
    String grown("ab");
    grown += 'c';
    grown += 'd';
    const String copy(grown);
    // The copy is sized by what grown uses, so spare room gained by appending is not carried over.
    EXPECT_EQ(copy.capacity, copy.count);
    expectText(copy, "abcd");
    EXPECT_NE(copy.data, grown.data);
    EXPECT_EQ(String(none).count, 0);

    // assignment from the null state gives the empty text in 2 bytes
    String target("xyz");
    target = none;
    EXPECT_EQ(target.count, 1);
    EXPECT_EQ(target.capacity, 2);

    // a null C string changes nothing
    target = "kept";
    target = static_cast<const char*>(nullptr);
    expectText(target, "kept");

    // from an array of characters: a NUL among them ends the text
    Array<char> chars;
    for (char c : {'a', 'b', '\0', 'c'})
        chars.append(c);
    expectText(String(chars), "ab");
    // An empty array gives the empty text and not the null state, because expectText demands a
    // count of at least 1.
    expectText(String(Array<char>()), "");
}

TEST(String, SelfAssignmentKeepsTheText)
{
    String s("hello world");
    const String& alias = s;
    // An assignment that released its buffer before copying would read freed memory here.
    s = alias;
    expectText(s, "hello world");

    // a C string that points into the String itself
    s = s.text() + 6;
    // Offset 6 is the "w" of "hello world", so the source lay inside the very buffer being
    // replaced.
    expectText(s, "world");

    // The right side is the object that grows. Its length and characters have to survive a change
    // of buffer during the append.
    s += s;
    expectText(s, "worldworld");

    String none(static_cast<const char*>(nullptr));
    const String& noneAlias = none;
    // Self-assignment of the null state is no exception to the rule for assigning it: the result
    // is the empty text with count 1.
    none = noneAlias;
    expectText(none, "");
}

TEST(String, Terminate)
{
    struct Case {
        const char* name;
        // std::string with an explicit length carries the inner NULs, which a plain C string would
        // cut off.
        std::string bytes;
        std::string expected; // bytes after terminate, the NUL included
    } cases[] = {
        {"early NUL", std::string("\0ab", 3), std::string("\0", 1)},
        {"no terminator", "ab", std::string("ab\0", 3)},
        {"normalised", std::string("ab\0", 3), std::string("ab\0", 3)},
        {"cut at first NUL", std::string("a\0b\0", 4), std::string("a\0", 2)},
        {"null state", "", std::string("\0", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String s = raw(c.bytes);
        s.terminate();
        EXPECT_EQ(bytesOf(s), c.expected);
    }
}

TEST(String, Concatenation)
{
    const String none(static_cast<const char*>(nullptr));
    struct Case {
        const char* name;
        // Results are made inside the loop, so a failure is reported under the name of its own
        // row.
        std::function<String()> make;
        const char* expected;
    } cases[] = {
        {"string + C string", [] { return String("ab") + "cd"; }, "abcd"},
        {"string + String", [] { return String("ab") + String("cd"); }, "abcd"},
        {"null + C string", [&] { return none + "x"; }, "x"},
        {"string + null String", [&] { return String("ab") + none; }, "ab"},
        {"string + unterminated", [] { return String("ab") + raw("cd"); }, "abcd"},
        {"empty + char", [] { return String() + 'q'; }, "q"},
        {"null + char", [&] { return none + 'q'; }, "q"},
        {"abc + NUL", [] { return String("abc") + '\0'; }, "abc"},
        {"+= char",
         [] {
             String s("ab");
             s += 'c';
             return s;
         },
         "abc"},
        {"null += char",
         [&] {
             String s(none);
             s += 'z';
             return s;
         },
         "z"},
        {"+= NUL",
         [] {
             String s("ab");
             // Appending a NUL must add nothing. A second one would raise count to 4 while strlen
             // stays 2, which expectText reports.
             s += '\0';
             return s;
         },
         "ab"},
        {"+= C string",
         [] {
             String s("ab");
             s += "cd";
             s += String("ef");
             return s;
         },
         "abcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectText(c.make(), c.expected);
    }
}

TEST(String, Parts)
{
    const String none(static_cast<const char*>(nullptr));
    // Substring indices are both inclusive and may come in either order: (3, 1) covers positions 1
    // to 3 and gives "bcd". In "abc" position 3 is the NUL, so (1, 3) gives "bc". An index outside
    // the text gives an empty result and not a clipped one. The extension starts after a dot even
    // when a slash follows it.
    struct Case {
        const char* name;
        String result;
        const char* expected;
    } cases[] = {
        {"substring reversed indices", String("abcdef").substring(3, 1), "bcd"},
        {"substring negative", String("abcdef").substring(-1, 2), ""},
        {"substring beyond count", String("abc").substring(0, 9), ""},
        {"substring with terminator", String("abc").substring(1, 3), "bc"},
        {"before", String("key=value").before('='), "key"},
        {"before first char", String("=value").before('='), ""},
        {"before absent", String("plain").before('='), "plain"},
        {"after", String("key=value").after('='), "value"},
        {"after last char", String("key=").after('='), ""},
        {"after absent", String("plain").after('='), ""},
        {"extension", String("scene.zra").extension(), "zra"},
        {"extension in folder name", String("dir.old/file").extension(), "old/file"},
        {"no extension", String("file").extension(), ""},
        {"without extension", String("a/b.c.png").withoutExtension(), "a/b.c"},
        {"hidden file", String(".hidden").withoutExtension(), ""},
        {"without absent extension", String("file").withoutExtension(), "file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectText(c.result, c.expected);
    }

    // a substring owns exactly its bytes
    const String sub = String("abcdef").substring(1, 2);
    // "bc" and its NUL take 3 bytes, without the extra byte that construction from a C string
    // adds.
    EXPECT_EQ(sub.capacity, sub.count);

    // exact copies keep the null state
    EXPECT_EQ(none.before('x').count, 0);
    EXPECT_EQ(none.withoutExtension().count, 0);
}

TEST(String, PathOperations)
{
    struct Case {
        const char* name;
        // std::function accepts a pointer to a const member function as well as a lambda. For the
        // former, the argument becomes the object the method is called on.
        std::function<String(const String&)> op;
        const char* path;
        // folderPath cuts the last component only if that component contains a dot: "/a/b/f.png"
        // becomes "/a/b/", while "/a/b.c/dir" stays whole because its dot belongs to an earlier
        // folder.
        const char* expected;
    } cases[] = {
        {"fileName windows path", &String::fileName, "C:\\dir\\f.png", "f.png"},
        {"fileName mixed", &String::fileName, "a\\b/c.png", "c.png"},
        {"fileName folder", &String::fileName, "dir/", ""},
        {"fileName bare", &String::fileName, "f.png", "f.png"},
        {"fileName empty", &String::fileName, "", ""},
        {"folderPath file", &String::folderPath, "/a/b/f.png", "/a/b/"},
        {"folderPath windows file", &String::folderPath, "C:\\a\\f.png", "C:/a/"},
        {"folderPath folder", &String::folderPath, "/a/b/dir", "/a/b/dir"},
        {"folderPath dotted folder", &String::folderPath, "/a/b.c/dir", "/a/b.c/dir"},
        {"folderPath bare file", &String::folderPath, "f.png", ""},
        {"folderPath empty", &String::folderPath, "", ""},
        {"up", &String::removeLastPathComponent, "/a/b/c", "/a/b"},
        {"up trailing slash", &String::removeLastPathComponent, "/a/b/", "/a"},
        {"up windows", &String::removeLastPathComponent, "C:\\a\\b\\\\", "C:/a"},
        {"up root child", &String::removeLastPathComponent, "/a", ""},
        {"up bare", &String::removeLastPathComponent, "a", ""},
        {"relativeTo folder prefix", [](const String& p) { return p.relativeTo("/scenes/"); }, "/scenes/tex/a.png",
         "tex/a.png"},
        {"relativeTo bare prefix", [](const String& p) { return p.relativeTo("/scenes"); }, "/scenes/tex/a.png",
         "tex/a.png"},
        {"relativeTo windows path", [](const String& p) { return p.relativeTo("/scenes"); }, "\\scenes\\tex\\a.png",
         "tex/a.png"},
        {"relativeTo other", [](const String& p) { return p.relativeTo("/other"); }, "/scenes/tex/a.png",
         "/scenes/tex/a.png"},
        {"relativeTo empty prefix", [](const String& p) { return p.relativeTo(""); }, "/x", "x"},
        {"replace backslashes", [](const String& p) { return p.replaceAll("\\", "/"); }, "a\\\\b", "a//b"},
        {"replace blanks", [](const String& p) { return p.replaceAll(" ", "_"); }, "a  b", "a__b"},
        {"replace longer", [](const String& p) { return p.replaceAll("ab", "abab"); }, "abxab", "ababxabab"},
        {"replace by nothing", [](const String& p) { return p.replaceAll("aa", ""); }, "aaaaab", "ab"},
        {"replace at end", [](const String& p) { return p.replaceAll("b", "c"); }, "ab", "ac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // replaceAll moves on past what it has replaced. "aaaaab" loses two pairs and keeps "ab",
        // and putting "abab" for "ab" ends because inserted text is not searched again.
        expectText(c.op(String(c.path)), c.expected);
    }
}

TEST(String, TakeTokenSequences)
{
    struct Case {
        const char* name;
        std::string input;
        // Quotes stay part of the token, and blanks between them do not split it.
        std::vector<std::string> tokens; // in order; then no token is left
    } cases[] = {
        {"quoted then plain", "  \"my file\" rest", {"\"my file\"", "rest"}},
        {"carriage return is a token character", "abc\r", {"abc\r"}},
        {"tabs and line feeds", "\ta\nb  \n", {"a", "b"}},
        {"quote inside a word", "x\"a b\"y z", {"x\"a b\"y", "z"}},
        {"unclosed quote runs to the end", "\"a b", {"\"a b"}},
        {"blanks only", " \t\n", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String s(c.input.c_str());
        // firstToken only looks: the loop below must still take the same token from s.
        EXPECT_EQ(s.firstToken() == String(c.tokens.empty() ? "" : c.tokens[0].c_str()), true);
        for (const std::string& expected : c.tokens)
            expectText(s.takeToken(), expected.c_str());
        expectText(s.takeToken(), "");
        // Once no token is left, even trailing blanks are gone and count is 0, not the 1 of an
        // empty text.
        EXPECT_EQ(s.count, 0);
        EXPECT_STREQ(s.text(), "");
    }

    // what is kept starts with the blank that ended the token
    String s("  \"my file\" rest");
    s.takeToken();
    // The length 6 counts the blank, the four letters and the NUL.
    EXPECT_EQ(bytesOf(s), std::string(" rest\0", 6));
    s.takeToken();
    EXPECT_EQ(s.count, 0);
    // Count 0 can therefore come with a buffer as well as without one, so emptiness has to be
    // judged by count and not by data.
    EXPECT_NE(s.data, nullptr) << "the buffer is kept";

    // the null state has no token
    String none(static_cast<const char*>(nullptr));
    expectText(none.takeToken(), "");
    EXPECT_EQ(none.count, 0);
}

TEST(String, TakeTrailingNumber)
{
    // Only the last run of digits is taken, so "v2scene007" gives 7 and keeps its 2. A value of 0
    // can also mean that nothing was taken, and the remaining text tells the difference.
    struct Case {
        const char* input;
        int value;
        const char* rest;
    } cases[] = {
        {"scene12", 12, "scene"},
        {"scene", 0, "scene"},
        {"12", 12, ""},
        {"v2scene007", 7, "v2scene"},
        {"", 0, ""},
        {"n2147483647", INT_MAX, "n"},
        // digits that do not fit an int are not taken
        {"n2147483648", 0, "n2147483648"},
        {"n99999999999999999999999", 0, "n99999999999999999999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        String s(c.input);
        EXPECT_EQ(s.takeTrailingNumber(), c.value);
        expectText(s, c.rest);
    }
}

TEST(String, InsertAndRemove)
{
    // Positions refer to the text as it stands at each call: "ace" becomes "abce", and position 3
    // is then the "e" that "d" has to precede.
    String s("ace");
    s.insert(1, 'b');
    s.insert(3, 'd');
    s.terminate();
    expectText(s, "abcde");
    // Positions below 0 or beyond count are ignored, so neither call changes the text.
    s.insert(-1, 'x');
    s.insert(s.count + 1, 'x');
    expectText(s, "abcde");

    // The range is cut to the text and the NUL survives. Position -2 with length 3 covers -2 to 0,
    // so only "a" goes. With INT_MAX twice, a plain sum of position and length would overflow.
    struct Case {
        int position;
        int n;
        const char* expected;
    } cases[] = {
        {1, 2, "ade"}, {-2, 3, "bcde"}, {4, 10, "abcd"}, {0, 0, "abcde"}, {9, 2, "abcde"}, {INT_MAX, INT_MAX, "abcde"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << "," << c.n);
        String t("abcde");
        t.remove(c.position, c.n);
        expectText(t, c.expected);
    }

    // insert into the null state allocates 2 bytes first, then doubles
    String none(static_cast<const char*>(nullptr));
    none.insert(0, 'a');
    // The single byte is the "a" itself. insert adds no NUL here, so terminate() must run before
    // the text is read.
    EXPECT_EQ(none.count, 1);
    EXPECT_GE(none.capacity, 2);
    none.terminate();
    expectText(none, "a");
}

TEST(String, EqualityComparesCountAndBytes)
{
    const String none(static_cast<const char*>(nullptr));
    EXPECT_TRUE(String("ab") == String("ab"));
    EXPECT_FALSE(String("ab") == String("abc"));
    EXPECT_FALSE(String("ab") == String("ac"));
    EXPECT_TRUE(none == String(none));
    // Both read as "" through text(), yet they compare unequal because the counts are 0 and 1.
    EXPECT_FALSE(none == String()) << "counts differ";
    EXPECT_TRUE(String("ab") != String("ba"));
    EXPECT_TRUE(String("ab") == "ab");
}

// A temporary folder tree, removed at the end.
class LocateFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/zarn-locate-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // mkdir creates one level at a time, so parents come before their children.
        makeFolder("/new");
        makeFolder("/new/scene");
        makeFolder("/new/scene/tex");
        makeFile("/new/scene/tex/wood.png");
    }
    void TearDown() override
    {
        // Going backwards removes files and inner folders first, since a folder that still has
        // entries cannot be removed. The root is not in the list and goes last.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            ::remove(it->c_str());
        ::rmdir(root.c_str());
    }
    void makeFolder(const std::string& path)
    {
        ASSERT_EQ(mkdir((root + path).c_str(), 0700), 0);
        // Recorded only after mkdir succeeded, so TearDown does not try to remove a folder that
        // was never made.
        made.push_back(root + path);
    }
    void makeFile(const std::string& path)
    {
        FILE* f = std::fopen((root + path).c_str(), "w");
        ASSERT_NE(f, nullptr);
        // The file stays empty, as the search result is compared by path only.
        std::fclose(f);
        made.push_back(root + path);
    }
    std::string root;
    // Full paths in order of creation, which TearDown relies on. Files a test adds later through
    // makeFile are removed too.
    std::vector<std::string> made;
};

TEST_F(LocateFileTest, FindsMovedFiles)
{
    const String folder((root + "/new/scene/").c_str());
    struct Case {
        const char* name;
        // For "/old/place/tex/wood.png" the folder holds no wood.png directly, but the longer tail
        // "tex/wood.png" matches. A stored path ending in a slash has no file name left and yields
        // the folder itself.
        std::string stored;
        std::string expected;
    } cases[] = {
        {"shorter tail inside the folder", "/old/place/tex/wood.png", root + "/new/scene/tex/wood.png"},
        {"windows separators", "C:\\old\\tex\\wood.png", root + "/new/scene/tex/wood.png"},
        {"still at its place", root + "/new/scene/tex/wood.png", root + "/new/scene/tex/wood.png"},
        {"stored folder that is gone", "/gone/away/", root + "/new/scene/"},
        {"nothing found", "/old/place/tex/oak.png", ""},
        {"empty path", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectText(locateFile(String(c.stored.c_str()), folder), c.expected.c_str());
    }

    // the bare file name inside the folder wins in the first pass
    makeFile("/new/scene/wood.png");
    // Both wood.png and tex/wood.png now exist, and the shorter tail wins. This step must follow
    // the table, whose first rows expect the file in tex.
    expectText(locateFile(String("/old/place/tex/wood.png"), folder), (root + "/new/scene/wood.png").c_str());

    // A null path gives the empty text with its NUL, not the null state.
    expectText(locateFile(String(static_cast<const char*>(nullptr)), folder), "");
}
