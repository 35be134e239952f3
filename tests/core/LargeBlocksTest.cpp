#include "core/Array.h"
#include "core/LargeBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "tests/support/Sanitizers.h"

namespace {

constexpr size_t kMiB = size_t(1) << 20;

bool allZero(const void* block, size_t bytes)
{
    const unsigned char* p = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < bytes; ++i)
        if (p[i])
            return false;
    return true;
}

} // namespace

// A block given back is handed out again for a request it fits without
// wasting more than a quarter (a slightly larger one too: blocks are mapped
// with room), zero-filled when asked; a much smaller request gets a block of
// its own.
TEST(LargeBlocks, GivenBackBlocksAreReusedAndZeroFilledOnRequest)
{
    const largeBlocks::Usage before = largeBlocks::usage();
    // a size nothing else in the process asks for
    const size_t bytes = 26 * kMiB;
    void* first = largeBlocks::take(bytes, true);
    ASSERT_NE(first, nullptr);
#if defined(__linux__)
    // on a huge page boundary, so that its first writes fault 2 MB at a time
    EXPECT_EQ(uintptr_t(first) % largeBlocks::kHugePage, 0u);
#endif
    EXPECT_TRUE(allZero(first, bytes));
    std::memset(first, 0x5a, bytes);
    EXPECT_EQ(largeBlocks::usage().blocks, before.blocks + 1);
    largeBlocks::give(first);
    EXPECT_EQ(largeBlocks::usage().blocks, before.blocks);
    EXPECT_GE(largeBlocks::usage().idleBytes, before.idleBytes + bytes);

    void* again = largeBlocks::take(bytes - kMiB + 1, true);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(allZero(again, bytes - kMiB + 1));

    void* small = largeBlocks::take(bytes / 2, false);
    EXPECT_NE(small, first);
    largeBlocks::give(small);
    // a request a little larger than the block's first fits it too
    largeBlocks::give(again);
    void* larger = largeBlocks::take(bytes + bytes / 16, false);
    EXPECT_EQ(larger, first);
    largeBlocks::give(larger);
    largeBlocks::give(nullptr);
    EXPECT_EQ(largeBlocks::usage().blocks, before.blocks);
}

// Releasing the blocks given back since a mark unmaps those alone: a block
// given back before it stays kept and is handed out again.
TEST(LargeBlocks, ReleaseSinceAMarkKeepsOlderBlocks)
{
    const size_t bytes = 22 * kMiB; // sizes nothing else asks for
    void* older = largeBlocks::take(bytes, false);
    void* newer = largeBlocks::take(2 * bytes, false);
    largeBlocks::give(older);
    const size_t mark = largeBlocks::givenCount();
    const size_t idle = largeBlocks::usage().idleBytes;
    largeBlocks::give(newer);
    EXPECT_GT(largeBlocks::usage().idleBytes, idle);
    largeBlocks::releaseIdleSince(mark);
    EXPECT_EQ(largeBlocks::usage().idleBytes, idle);
    void* again = largeBlocks::take(bytes, false);
    EXPECT_EQ(again, older);
    largeBlocks::give(again);
}

// Growth carries the elements across the size where the storage moves from
// the heap to large blocks, for Zarn's arrays and for standard vectors alike;
// freeing them hands every block back.
TEST(LargeBlocks, ArraysAndVectorsKeepTheirElementsAcrossTheThreshold)
{
    const size_t before = largeBlocks::usage().blocks;
    const int32_t n = int32_t(3 * largeBlocks::kSmallest / sizeof(int64_t));
    {
        Array<int64_t> a;
        LargeVector<int64_t> v;
        for (int32_t i = 0; i < n; ++i) {
            a.append(i);
            v.push_back(i);
        }
        EXPECT_GE(largeBlocks::usage().blocks, before + 2);
        bool same = true;
        for (int32_t i = 0; i < n; ++i)
            same = same && a[i] == i && v[size_t(i)] == i;
        EXPECT_TRUE(same);
        // the slots past count are zero, as for any block of plain data
        EXPECT_TRUE(allZero(a.data + a.count, size_t(a.capacity - a.count) * sizeof(int64_t)));

        const Array<int64_t> copy = a;
        EXPECT_EQ(copy.count, n);
        EXPECT_EQ(copy[n - 1], n - 1);
    }
    EXPECT_EQ(largeBlocks::usage().blocks, before);
}

#if defined(__linux__)
// The range starts on a huge page boundary and ends where asked, its slack
// unmapped: the whole range is zero and writable, and unmapping it exactly
// succeeds.
TEST(LargeBlocks, HugePageRangesAreAlignedAndExact)
{
    for (const bool noReserve : {false, true}) {
        const size_t bytes = 3 * kMiB + 4096;
        char* p = static_cast<char*>(largeBlocks::mapHugePageAligned(bytes, noReserve));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(uintptr_t(p) % largeBlocks::kHugePage, 0u);
        EXPECT_TRUE(allZero(p, bytes));
        p[0] = 1;
        p[bytes - 1] = 1;
        EXPECT_EQ(munmap(p, bytes), 0);
    }
}
#endif

TEST(LargeBlocksDeathTest, WritesPastABlockAreCaughtBySanitizer)
{
    if (!kAddressSanitizer)
        GTEST_SKIP() << "needs AddressSanitizer";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const size_t bytes = 3 * kMiB + 8;
    char* block = static_cast<char*>(largeBlocks::take(bytes, false));
    volatile char* data = block;
    EXPECT_DEATH(data[bytes] = 1, "AddressSanitizer");
    largeBlocks::give(block);
    EXPECT_DEATH(data[0] = 1, "AddressSanitizer");
}
