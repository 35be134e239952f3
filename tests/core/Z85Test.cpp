/*
 * Checks the Z85 text coding in both directions: known texts, random blocks, altered padding, odd
 * lengths and prefixes that do not fit their text. An encoded text starts with one five-character
 * group holding the byte count, low byte first, followed by the data padded with zero bytes to
 * whole groups of four. The helpers build such groups by hand, so a test can join a prefix to data
 * the encoder would not pair with it. z85ReadLength judges the prefix, and z85Decode, when its
 * last argument is true, leaves out a prefix that was accepted and otherwise decodes everything.
 */
#include "core/Z85.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The size goes in explicitly, so zero bytes inside the data are encoded too.
String encode(const std::string& bytes)
{
    return z85Encode(reinterpret_cast<const unsigned char*>(bytes.data()), uint32_t(bytes.size()));
}

// The 5 characters of one group holding the four bytes b, in order.
std::string group(const std::string& b)
{
    // The encoder's own length prefix takes the first five characters, so the group for b starts
    // at offset 5. b must hold exactly four bytes.
    const String text = encode(b);
    return std::string(text.text() + 5, 5);
}

// Low byte first, as the prefix stores the length: 3 becomes the bytes 3, 0, 0, 0.
std::string leBytes(uint32_t v)
{
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

} // namespace

TEST(Z85, KnownVectors)
{
    struct Case {
        std::string data;
        const char* text;
    } cases[] = {
        {"", "00000"},
        {"abcd", "1onA4vpA.S"},
        {"aabz", "1onA4vprR_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(encode(c.data).text(), c.text);

        // Starts at a value no case has, so the empty text must really write its 0.
        uint32_t length = 99;
        EXPECT_TRUE(z85ReadLength(String(c.text), &length));
        EXPECT_EQ(length, c.data.size());

        unsigned char buffer[16];
        std::memset(buffer, 0xAA, sizeof buffer);
        // Three spare bytes are too few for another group, so the capacity of 7 for "abcd" still
        // yields 4 bytes.
        const int32_t written = z85Decode(String(c.text), buffer, int32_t(c.data.size()) + 3, true);
        EXPECT_EQ(written, int32_t(c.data.size()));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size_t(written)), c.data);
        EXPECT_EQ(buffer[written], 0xAA) << "nothing written past the data";
    }
}

TEST(Z85, ReplacedDigitsReadEitherWay)
{
    struct Case {
        const char* written;
        const char* z85;
    } cases[] = {
        {"1onA4vprR_", "1onA4vprR>"},
        {"0000|", "0000<"},
        {"|_|_|", "<><><"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        unsigned char a[8] = {};
        unsigned char b[8] = {};
        // With false the first group counts as data, so the ten-character pair yields 8 bytes and
        // the others 4. Both buffers start zeroed, which makes comparing all 8 bytes valid.
        const int32_t na = z85Decode(String(c.written), a, 8, false);
        const int32_t nb = z85Decode(String(c.z85), b, 8, false);
        EXPECT_EQ(na, nb);
        EXPECT_EQ(std::memcmp(a, b, 8), 0);
    }
    // digit 73 is the group value 73; a character outside the alphabet is 0
    unsigned char v[4];
    ASSERT_EQ(z85Decode(String("0000|"), v, 4, false), 4);
    EXPECT_EQ(v[3], 73);
    ASSERT_EQ(z85Decode(String("0000~"), v, 4, false), 4);
    EXPECT_EQ(v[3], 0);
}

TEST(Z85, RoundTripsRandomBlocks)
{
    // A fixed seed repeats the same bytes on each run, so a failure can be reproduced.
    std::mt19937 random(12345);
    for (uint32_t n = 0; n <= 64; ++n) {
        SCOPED_TRACE(n);
        std::string data(n, '\0');
        for (char& c : data)
            c = char(random() & 0xFF);
        const String text = encode(data);
        // Rounds up to whole groups: n = 5 gives 8, and with the 4 prefix bytes the text has 12 /
        // 4 * 5 = 15 characters.
        const uint32_t padded = (n + 3) / 4 * 4;
        EXPECT_EQ(text.length(), int32_t((4 + padded) / 4 * 5));
        EXPECT_EQ(std::strpbrk(text.text(), "<>\"\\ "), nullptr);

        uint32_t length = 0;
        ASSERT_TRUE(z85ReadLength(text, &length));
        ASSERT_EQ(length, n);
        // Rounding up adds at most 3 bytes, so n + 3 holds the padded data. The decoder returns
        // the padded count, and the exact length comes from z85ReadLength.
        std::vector<unsigned char> buffer(n + 3);
        const int32_t written = z85Decode(text, buffer.data(), int32_t(buffer.size()), true);
        EXPECT_EQ(written, int32_t(padded));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), n), data);
    }
}

TEST(Z85, PaddingDecidesThePrefix)
{
    // three data bytes: one padding byte, which must be zero
    const std::string prefix = group(leBytes(3));
    // The explicit 4 keeps the trailing zero byte, which a plain C string would lose.
    const std::string good = prefix + group(std::string("xyz\0", 4));
    const std::string bad = prefix + group("xyz\x01");
    EXPECT_EQ(good, std::string(encode("xyz").text()));
    EXPECT_TRUE(z85ReadLength(String(good.c_str())));
    EXPECT_FALSE(z85ReadLength(String(bad.c_str())));

    // not prefixed: the whole text is data
    unsigned char buffer[12];
    // The refused prefix is decoded as well: two groups give 8 bytes, with the data in the second
    // four.
    EXPECT_EQ(z85Decode(String(bad.c_str()), buffer, 12, true), 8);
    EXPECT_EQ(std::memcmp(buffer + 4, "xyz\x01", 4), 0);
}

TEST(Z85, BadLengthsAndSmallBuffers)
{
    unsigned char buffer[8];
    std::memset(buffer, 0xAA, sizeof buffer);

    // a text that is not a whole number of groups decodes to nothing
    for (const char* text : {"1onA4vp", "1onA", "1onA4vpA.S0"}) {
        SCOPED_TRACE(text);
        // The texts have 7, 4 and 11 characters. Even a complete first group is not decoded when
        // the rest is ragged.
        EXPECT_EQ(z85Decode(String(text), buffer, 8, true), 0);
        EXPECT_EQ(z85Decode(String(text), buffer, 8, false), 0);
        EXPECT_FALSE(z85ReadLength(String(text)));
        EXPECT_EQ(buffer[0], 0xAA);
    }

    // a first group whose value exceeds the size is data
    const std::string whole = group("abcd") + group("efgh");
    uint32_t length = 0;
    EXPECT_FALSE(z85ReadLength(String(whole.c_str()), &length));
    // The length is reported even when the prefix is refused. The bytes a, b, c, d read low byte
    // first give 0x64636261.
    EXPECT_EQ(length, 0x64636261u);
    EXPECT_EQ(z85Decode(String(whole.c_str()), buffer, 8, true), 8);
    EXPECT_EQ(std::memcmp(buffer, "abcdefgh", 8), 0);

    // only whole groups go into a small buffer
    std::memset(buffer, 0xAA, sizeof buffer);
    // Six bytes have room for one group of four; the second would need eight, so it is left out
    // entirely.
    EXPECT_EQ(z85Decode(String(whole.c_str()), buffer, 6, false), 4);
    EXPECT_EQ(std::memcmp(buffer, "abcd", 4), 0);
    EXPECT_EQ(buffer[4], 0xAA);
    EXPECT_EQ(z85Decode(String(whole.c_str()), buffer, 3, false), 0);
    EXPECT_EQ(z85Decode(String(whole.c_str()), nullptr, 8, false), 0);

    EXPECT_EQ(z85Decode(String(static_cast<const char*>(nullptr)), buffer, 8, true), 0);
}

TEST(Z85, HostilePrefixesAreNotTaken)
{
    const std::string zero = group(std::string(4, '\0'));
    // length is the value the prefix states, which must come back although the call returns false.
    // In 32 bits 0xFFFFFFFC + 4 is 0 and 0xFFFFFFFD + 4 is 1, so a size check that adds the prefix
    // bytes without widening would accept them. A length of 5 needs 8 data bytes where only 4
    // follow.
    struct Case {
        const char* name;
        std::string text;
        uint32_t length;
    } cases[] = {
        {"all ones", group(leBytes(0xFFFFFFFFu)) + zero, 0xFFFFFFFFu},
        {"wraps to 0 with 4 added", group(leBytes(0xFFFFFFFCu)) + zero, 0xFFFFFFFCu},
        {"wraps to 1 with 4 added", group(leBytes(0xFFFFFFFDu)) + zero + zero, 0xFFFFFFFDu},
        {"prefix alone", group(leBytes(0xFFFFFFFCu)), 0xFFFFFFFCu},
        {"far more padding than the encoder writes", group(leBytes(0)) + zero + zero, 0},
        {"one byte short", group(leBytes(5)) + zero, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const String text(c.text.c_str());
        uint32_t length = 0;
        EXPECT_FALSE(z85ReadLength(text, &length));
        EXPECT_EQ(length, c.length);

        // the reader then takes the whole text as data, sized by the text
        const int32_t dataSize = text.length() * 4 / 5;
        // Ten characters give 8 bytes and fifteen give 12; the extra 3 bytes cannot take another
        // group.
        std::vector<unsigned char> buffer(size_t(dataSize) + 3);
        EXPECT_EQ(z85Decode(text, buffer.data(), int32_t(buffer.size()), true), dataSize);
    }
}
