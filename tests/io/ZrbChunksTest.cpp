// The chunk frame and the encodings of the binary scene file, byte by byte.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "io/ZrbChunks.h"

namespace {

// The stream must stand at its end on entry, because ftell is taken as the size. A writer that
// moved back to patch a length therefore has to return to the end first, or the bytes behind the
// patch go missing here.
std::vector<unsigned char> bytesOf(std::FILE* f)
{
    std::fflush(f);
    std::vector<unsigned char> out(size_t(std::ftell(f)));
    std::rewind(f);
    // data() of an empty vector may be null, so an empty file skips the read.
    if (!out.empty()) {
        EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
    }
    return out;
}

using Bytes = std::vector<unsigned char>;

TEST(ZrbChunks, EncodingTable)
{
    struct Row {
        const char* name;
        void (*write)(ZrbOutput&);
        Bytes expected;
    };
    // Numbers go out low byte first: -2 is 0xFFFFFFFE and 1.0f is 0x3F800000. Characters take two
    // bytes each, so the two-letter name has length 4. As a signed char 0xE9 is -23, which widens
    // to 0xFFE9 and is stored as E9 FF.
    const Row rows[] = {
        {"int32 little-endian", [](ZrbOutput& o) { o.writeInt(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"NaN written as 0.0", [](ZrbOutput& o) { o.writeFloat(std::nanf("")); }, {0, 0, 0, 0}},
        {"float 1.0", [](ZrbOutput& o) { o.writeFloat(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
        {"flag", [](ZrbOutput& o) { o.writeFlag(true); }, {1, 0, 0, 0}},
        {"empty name chunk", [](ZrbOutput& o) { o.writeNameChunk(String("")); }, {'S', 'N', 'A', 'M', 0, 0, 0, 0}},
        {"byte 0xE9 sign-extended",
         [](ZrbOutput& o) { o.writeNameChunk(String("A\xE9")); },
         {'S', 'N', 'A', 'M', 4, 0, 0, 0, 'A', 0x00, 0xE9, 0xFF}},
        {"counted string", [](ZrbOutput& o) { o.writeCountedString(String("ab")); }, {4, 0, 0, 0, 'a', 0, 'b', 0}},
        {"chunk holding one empty sub-chunk",
         [](ZrbOutput& o) {
             // A length counts what follows the chunk's own 8-byte header. The inner chunk is
             // empty and gets 0, while the outer one gets 8 for the inner tag and length.
             const int64_t outer = o.openChunk("GRPS");
             const int64_t inner = o.openChunk("SGRP");
             patchZrbChunkLength(o, inner);
             patchZrbChunkLength(o, outer);
         },
         {'G', 'R', 'P', 'S', 8, 0, 0, 0, 'S', 'G', 'R', 'P', 0, 0, 0, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        {
            ZrbOutput out(f);
            r.write(out);
            // finish() has to hand the buffered bytes to f before bytesOf measures it.
            EXPECT_TRUE(out.finish());
        }
        EXPECT_EQ(bytesOf(f), r.expected);
        std::fclose(f);
    }
}

// A length patched after its chunk left the buffer still lands in place.
TEST(ZrbChunks, LengthOfALargeChunkIsPatchedOnDisk)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ZrbOutput out(f);
    const int64_t at = out.openChunk("VRTS");
    for (int i = 0; i < 100000; ++i)
        out.writeInt(i);
    patchZrbChunkLength(out, at);
    // Written after the patch, this number shows that output goes on at the end of the file and
    // not behind the patched length.
    out.writeInt(7);
    ASSERT_TRUE(out.finish());
    const Bytes b = bytesOf(f);
    ASSERT_EQ(b.size(), 8u + 400000u + 4u);
    // 400000 is 0x61A80, so bytes 4 to 7 hold 80 1A 06 00. The tag and the length itself are not
    // counted.
    EXPECT_EQ(b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24, 400000);
    EXPECT_EQ(b[b.size() - 4], 7);
    std::fclose(f);
}

// The header promises 10 bytes but 7 follow. Reading the header does not compare the two, so the
// later reads must cope with the shortage.
TEST(ZrbChunks, ReadingStopsAtTheEndOfTheData)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // "HEAD", length 10, then units 'x', 0xE9 (as E9 FF), 'y' and a half unit
    const unsigned char data[] = {'H', 'E', 'A', 'D', 10, 0, 0, 0, 'x', 0, 0xE9, 0xFF, 'y', 0, 'z'};
    std::fwrite(data, 1, sizeof data, f);
    std::rewind(f);
    ZrbChunkHeader header;
    ASSERT_TRUE(readZrbChunkHeader(f, header));
    EXPECT_STREQ(header.tag, "HEAD");
    EXPECT_EQ(header.length, 10u);
    // an odd byte count reads count / 2 units; the string ends with the data
    EXPECT_EQ(std::string(readZrbString(f, 1000).text()), "x\xE9y");
    // At the end of the data the number readers give zero; reading a header is what reports the
    // end, by returning false.
    EXPECT_EQ(readZrbInt(f), 0);
    EXPECT_EQ(readZrbFloat(f), 0.0f);
    EXPECT_FALSE(readZrbChunkHeader(f, header));
    std::fclose(f);
}

TEST(ZrbChunks, NaNReadsAsZero)
{
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // The first four bytes are 0x7FC00000, a quiet NaN, and the next four are 2.0f. Reading 2.0
    // second proves that the NaN used up its own four bytes.
    const unsigned char nan[] = {0x00, 0x00, 0xC0, 0x7F, 0x00, 0x00, 0x00, 0x40};
    std::fwrite(nan, 1, sizeof nan, f);
    std::rewind(f);
    EXPECT_EQ(readZrbFloat(f), 0.0f);
    EXPECT_EQ(readZrbFloat(f), 2.0f);
    std::fclose(f);
}

} // namespace
