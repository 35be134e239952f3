#include "core/Array.h"
#include "core/SlotArena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "core/AddressSanitizer.h"
#include "tests/support/Sanitizers.h"

namespace {

struct Pair {
    void* pointer;
    float weight;
    int32_t flags;
};

// Whether the arena has a range on this system (a block of bytes is taken
// and given back).
bool arenaAvailable(size_t bytes)
{
    void* probe = slotArena::allocate(bytes);
    if (!probe)
        return false;
    slotArena::release(probe, bytes);
    return true;
}

} // namespace

// An arena block keeps its elements through growth and copies, stays in the
// arena while it fits a slot, and gives its slot back when freed.
TEST(SlotArena, ArraysKeepTheirElementsInAndOutOfTheArena)
{
    if (!arenaAvailable(16))
        GTEST_SKIP() << "no address range for the arena on this system";
    const size_t before = slotArena::usage().blocks;
    {
        Array<Pair> a;
        a.reserveInArena(3);
        ASSERT_TRUE(a.inArena());
        EXPECT_EQ(a.capacity, 3);
        for (int i = 0; i < 20; ++i) {
            a.append(Pair{&a, float(i), i});
            // 16 pairs of 16 bytes fill the largest slot; the next growth
            // leaves the arena
            EXPECT_EQ(a.inArena(), a.capacity * sizeof(Pair) <= slotArena::LargestSlot) << i;
        }
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(a[i].flags, i);

        Array<int> small;
        small.reserveInArena(2);
        small.append(7);
        const Array<int> copy = small;
        EXPECT_TRUE(copy.inArena());
        EXPECT_EQ(copy.count, 1);
        EXPECT_EQ(copy[0], 7);
        Array<int> assigned;
        assigned.append(1);
        assigned = small;
        EXPECT_TRUE(assigned.inArena());
        EXPECT_EQ(assigned[0], 7);

        // arrays of elements that own memory, and plain appends, stay on the heap
        Array<Array<int>> nested;
        nested.reserveInArena(2);
        EXPECT_FALSE(nested.inArena());
        Array<int> plain;
        plain.append(1);
        EXPECT_FALSE(plain.inArena());
    }
    EXPECT_EQ(slotArena::usage().blocks, before);
}

TEST(SlotArena, ARecycledSlotComesBackZeroFilled)
{
    if (!arenaAvailable(16))
        GTEST_SKIP() << "no address range for the arena on this system";
    Array<int> a;
    a.reserveInArena(8);
    int* first = a.data;
    for (int i = 0; i < 8; ++i)
        a.append(-1);
    a.clear();
    Array<int> b;
    b.reserveInArena(8);
    EXPECT_EQ(b.data, first); // the slot released last is handed out first
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(b.data[i], 0) << i;

    EXPECT_EQ(slotArena::allocate(0), nullptr);
    EXPECT_EQ(slotArena::allocate(slotArena::LargestSlot + 1), nullptr);
}

// Slots given back in scattered order come out ascending once ordered, for
// all the free slots or only the next few.
TEST(SlotArena, OrderedSlotsComeBackInAddressOrder)
{
    constexpr size_t kBytes = 176; // a size no other test here uses
    if (!arenaAvailable(kBytes))
        GTEST_SKIP() << "no address range for the arena on this system";
    for (const size_t takes : {size_t(64), size_t(20)}) {
        SCOPED_TRACE(takes);
        std::vector<void*> blocks(64);
        for (void*& b : blocks)
            b = slotArena::allocate(kBytes);
        for (size_t i = 0; i < blocks.size(); ++i) // a fixed scramble
            std::swap(blocks[i], blocks[(i * 37 + 11) % blocks.size()]);
        for (void* b : blocks)
            slotArena::release(b, kBytes);
        slotArena::orderReleasedSlots(kBytes, takes);
        std::vector<void*> again(takes);
        for (void*& b : again)
            b = slotArena::allocate(kBytes);
        EXPECT_TRUE(std::is_sorted(again.begin(), again.end(), std::less<void*>()));
        for (void* b : again) {
            EXPECT_NE(std::find(blocks.begin(), blocks.end(), b), blocks.end());
            slotArena::release(b, kBytes);
        }
    }
}

// A Batch hands out the blocks single calls would, in the same order, zero
// filled: its own releases first, then the free list's back, then fresh
// slots in address order; ordering inside it sees its releases; everything
// it holds goes back when the outermost one ends.
TEST(SlotArena, ABatchHandsOutWhatSingleCallsWould)
{
    constexpr size_t kBytes = 208; // a size no other test here uses
    if (!arenaAvailable(kBytes))
        GTEST_SKIP() << "no address range for the arena on this system";
    const size_t before = slotArena::usage().blocks;

    std::vector<void*> stack(600); // the free list's back, as single calls see it
    for (void*& b : stack)
        b = slotArena::allocate(kBytes);
    for (void* b : stack)
        slotArena::release(b, kBytes);
    std::vector<void*> held;
    auto take = [&](size_t n) {
        for (size_t i = 0; i < n; ++i) {
            void* b = slotArena::allocate(kBytes);
            ASSERT_NE(b, nullptr);
            if (!stack.empty()) {
                EXPECT_EQ(b, stack.back()) << held.size();
                stack.pop_back();
            }
            const unsigned char* bytes = static_cast<const unsigned char*>(b);
            EXPECT_EQ(std::count(bytes, bytes + kBytes, 0), ptrdiff_t(kBytes)) << held.size();
            std::memset(b, 0xab, kBytes);
            held.push_back(b);
        }
    };
    auto giveBack = [&](size_t every) {
        for (size_t i = 0; i < held.size(); i += every) {
            slotArena::release(held[i], kBytes);
            stack.push_back(held[i]);
            held.erase(held.begin() + ptrdiff_t(i));
        }
    };
    {
        const slotArena::Batch batch;
        take(300); // more than one refill
        giveBack(30);
        {
            const slotArena::Batch inner;
            take(20);
        }
        giveBack(7);
        slotArena::orderReleasedSlots(kBytes, 40);
        std::sort(stack.end() - 40, stack.end(), std::greater<void*>());
        take(40);
        take(stack.size() + 30); // the free list runs out: fresh slots follow
        EXPECT_TRUE(std::is_sorted(held.end() - 30, held.end(), std::less<void*>()));
        for (void* b : held)
            slotArena::release(b, kBytes);
        held.clear();
    }
    ASSERT_TRUE(held.empty());
    EXPECT_EQ(slotArena::usage().blocks, before);
}

TEST(SlotArenaDeathTest, WritesPastABlockAreCaughtBySanitizer)
{
    if (!kAddressSanitizer)
        GTEST_SKIP() << "needs AddressSanitizer";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int32_t capacity : {2, 3}) {
        SCOPED_TRACE(capacity);
        Array<int64_t> a;
        a.reserveInArena(capacity);
        ASSERT_TRUE(a.inArena());
        volatile int64_t* data = a.data;
        EXPECT_DEATH(data[capacity] = 1, "AddressSanitizer");
        int64_t* freed = a.data;
        a.clear();
        volatile int64_t* stale = freed;
        EXPECT_DEATH(stale[0] = 1, "AddressSanitizer");
    }
}

// Heap blocks whose only pointers lie in arena slots (over many runs) or in a
// permanent block are reachable for the leak checker.
TEST(SlotArena, HeapBlocksNamedFromTheArenaAreNoLeaks)
{
#if defined(ZARN_ASAN)
    constexpr int kSlots = 4096; // 64-byte slots over four runs
    std::vector<void**> slots;
    for (int i = 0; i < kSlots; ++i) {
        void** slot = static_cast<void**>(slotArena::allocate(64));
        if (!slot)
            GTEST_SKIP() << "no address range for the arena on this system";
        *slot = new char[24];
        slots.push_back(slot);
    }
    constexpr int kNamed = 512;
    void** block = static_cast<void**>(slotArena::permanentBlock(kNamed * sizeof(void*)));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < kNamed; ++i)
        block[i] = new char[24];

    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);

    for (void** slot : slots) {
        delete[] static_cast<char*>(*slot);
        slotArena::release(slot, 64);
    }
    for (int i = 0; i < kNamed; ++i)
        delete[] static_cast<char*>(block[i]);
#else
    GTEST_SKIP() << "needs AddressSanitizer";
#endif
}
