#include "core/ObjectPool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "tests/core/PoolProbe.h"

namespace {

template <class T>
T* make()
{
    return new (ObjectPool<T>::allocate()) T();
}

} // namespace

TEST(ObjectPool, FirstBlockHandsOutTheHighestAddress)
{
    using Probe = TaggedProbe<1>;
    auto& pool = ObjectPool<Probe>::shared;
    ASSERT_EQ(pool.freeList.count, 0);

    Probe* first = make<Probe>();
    EXPECT_EQ(pool.freeList.count, 1999);
    EXPECT_TRUE(first->flags & ElementFlags::InUse);
    // the free list holds the rest of the block in address order, just below
    for (int i = 0; i < pool.freeList.count; ++i) {
        ASSERT_EQ(pool.freeList[i], first - (1999 - i));
        ASSERT_FALSE(ObjectPool<Probe>::flagWord(pool.freeList[i]) & ElementFlags::InUse);
    }
    // the next objects come down from the top
    Probe* second = make<Probe>();
    EXPECT_EQ(second, first - 1);

    ObjectPool<Probe>::release(second);
    ObjectPool<Probe>::release(first);
    EXPECT_EQ(pool.freeList.count, 2000);
    EXPECT_FALSE(first->flags & ElementFlags::InUse);
}

TEST(ObjectPool, ReuseIsLastInFirstOut)
{
    using Probe = TaggedProbe<2>;
    Probe* a = make<Probe>();
    Probe* b = make<Probe>();
    Probe* c = make<Probe>();
    ObjectPool<Probe>::release(a);
    ObjectPool<Probe>::release(c);
    EXPECT_EQ(make<Probe>(), c);
    EXPECT_EQ(make<Probe>(), a);
    EXPECT_TRUE(a->flags & ElementFlags::InUse);
    ObjectPool<Probe>::release(b);
    EXPECT_EQ(ObjectPool<Probe>::allocate(), b);
}

TEST(ObjectPool, ReleasePutsBackOnlyObjectsInUse)
{
    using Probe = TaggedProbe<3>;
    auto& pool = ObjectPool<Probe>::shared;
    Probe* p = make<Probe>();
    const int before = pool.freeList.count;

    ObjectPool<Probe>::release(p);
    ObjectPool<Probe>::release(p);
    EXPECT_EQ(pool.freeList.count, before + 1);
    EXPECT_EQ(pool.freeList.indexOf(p), pool.freeList.count - 1);

    // an object whose flag was cleared by other means is not put back
    Probe* q = make<Probe>();
    EXPECT_EQ(q, p);
    q->flags = uint16_t(q->flags & ~ElementFlags::InUse);
    ObjectPool<Probe>::release(q);
    EXPECT_EQ(pool.freeList.count, before);
    EXPECT_EQ(pool.freeList.indexOf(q), -1);

    ObjectPool<Probe>::release(nullptr);
    EXPECT_EQ(pool.freeList.count, before);
}

TEST(ObjectPool, SecondBlockAfterTwoThousand)
{
    using Probe = TaggedProbe<4>;
    auto& pool = ObjectPool<Probe>::shared;
    Probe* top = make<Probe>();
    Probe* low = top;
    for (int i = 1; i < ObjectPool<Probe>::BlockSize; ++i)
        low = make<Probe>();
    EXPECT_EQ(low, top - 1999);
    EXPECT_EQ(pool.freeList.count, 0);

    Probe* next = make<Probe>();
    EXPECT_EQ(pool.freeList.count, 1999);
    EXPECT_TRUE(next < low || next > top) << "the object comes from a new block";
    EXPECT_TRUE(next->flags & ElementFlags::InUse);
}

TEST(ObjectPool, ConstructionKeepsInUseAndRecycledBits)
{
    using Probe = TaggedProbe<5>;
    Probe* p = make<Probe>();
    EXPECT_EQ(p->flags & ~(ElementFlags::TriangulationEdge | 0xC000), ElementFlags::InUse);

    // a recycled object keeps the bits 0xC100 it had and drops the others
    p->flags = 0xFFFF;
    ObjectPool<Probe>::release(p);
    EXPECT_EQ(ObjectPool<Probe>::flagWord(p), 0xFF7F);
    Probe* again = make<Probe>();
    ASSERT_EQ(again, p);
    EXPECT_EQ(again->flags, ElementFlags::KeptByConstructor);
    EXPECT_EQ(again->index, 0);
}

namespace {

// Larger than any address space, so that no allocator can give storage.
struct Unallocatable {
    uint16_t flags;
    char payload[size_t(1) << 47];
};

} // namespace

TEST(ObjectPoolDeathTest, ExhaustedMemoryStopsWithAMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // the re-executed child lets the sanitizer's allocator answer null
    setenv("ASAN_OPTIONS", "allocator_may_return_null=1:detect_leaks=0", 1);
    EXPECT_DEATH(ObjectPool<Unallocatable>::allocate(), "out of memory: no storage left for a pooled object");
}

TEST(ObjectPool, BatchAllocationHandsOutWhatSingleAllocationsWould)
{
    using Probe = TaggedProbe<6>;
    auto& pool = ObjectPool<Probe>::shared;
    // a released object on top, then the rest of a block, then a new block
    Probe* first = make<Probe>();
    Probe* second = make<Probe>();
    ObjectPool<Probe>::release(first);
    const int32_t n = pool.freeList.count + 3;
    std::vector<Probe*> expected;
    for (int32_t i = pool.freeList.count - 1; i >= 0; --i)
        expected.push_back(pool.freeList[i]);

    std::vector<Probe*> batch(static_cast<size_t>(n));
    ObjectPool<Probe>::allocate(batch.data(), n);
    ASSERT_EQ(batch.front(), first);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(batch[i], expected[i]) << i;
    // the last three come down from the top of a new block
    EXPECT_EQ(pool.freeList.count, 1997);
    EXPECT_EQ(batch[expected.size() + 1], batch[expected.size()] - 1);
    for (Probe* p : batch) {
        ASSERT_TRUE(ObjectPool<Probe>::flagWord(p) & ElementFlags::InUse);
        ASSERT_NE(p, second);
    }

    Probe* constructed = new (batch.back()) Probe();
    EXPECT_TRUE(constructed->flags & ElementFlags::InUse);
    for (Probe* p : batch)
        ObjectPool<Probe>::release(p);
    ObjectPool<Probe>::release(second);
    EXPECT_EQ(pool.freeList.count, 4000);
}

// Objects released under a ReleaseBatch reach the free list in the order
// released, all of them once the outermost batch ends, and an allocation
// inside one still gets the object released last.
TEST(ObjectPool, ABatchOfReleasesKeepsLastInFirstOut)
{
    using Probe = TaggedProbe<9>;
    auto& pool = ObjectPool<Probe>::shared;
    std::vector<Probe*> objects(600);
    ObjectPool<Probe>::allocate(objects.data(), int32_t(objects.size()));
    const int32_t before = pool.freeList.count;
    {
        const ObjectPool<Probe>::ReleaseBatch batch;
        {
            const ObjectPool<Probe>::ReleaseBatch inner;
            for (size_t i = 0; i < 300; ++i)
                ObjectPool<Probe>::release(objects[i]);
        }
        ObjectPool<Probe>::release(objects[299]); // a second release puts nothing back
        EXPECT_FALSE(ObjectPool<Probe>::flagWord(objects[0]) & ElementFlags::InUse);
        EXPECT_EQ(ObjectPool<Probe>::allocate(), objects[299]);
        EXPECT_EQ(pool.freeList.count, before + 299);
        for (size_t i = 300; i < objects.size(); ++i)
            ObjectPool<Probe>::release(objects[i]);
        ObjectPool<Probe>::release(objects[299]);
    }
    ASSERT_EQ(pool.freeList.count, before + 600);
    for (int32_t i = 0; i < 299; ++i)
        ASSERT_EQ(pool.freeList[before + i], objects[size_t(i)]) << i;
    EXPECT_EQ(pool.freeList[before + 299], objects[300]);
    EXPECT_EQ(pool.freeList[before + 599], objects[299]);
}

#if defined(ZARN_ASAN)

// With ZARN_POOL_QUARANTINE set, a released object is poisoned but for its
// flag word, which release and the InUse checks read, and its virtual table
// pointer.
TEST(ObjectPoolDeathTest, QuarantinedObjectsAreUnreadableButTheirFlagWord)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using Probe = TaggedProbe<7>;
    auto releaseAndRead = [](bool nearFlags) {
        setenv("ZARN_POOL_QUARANTINE", "2", 1);
        Probe* p = make<Probe>();
        ObjectPool<Probe>::release(p);
        ObjectPool<Probe>::release(p);
        if (p->flags & ElementFlags::InUse)
            std::exit(1);
        // x shares the flag word's sanitizer granule
        std::exit(nearFlags ? int(p->x) : p->index);
    };
    EXPECT_DEATH(releaseAndRead(false), "use-after-poison");
    EXPECT_DEATH(releaseAndRead(true), "AddressSanitizer");
}

// ZARN_POOL_QUARANTINE=n holds the last n released objects back; the oldest
// comes out first when the quarantine is full, whole again.
TEST(ObjectPoolDeathTest, QuarantineHoldsReleasedObjectsBackOldestFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [] {
        setenv("ZARN_POOL_QUARANTINE", "2", 1);
        using Probe = TaggedProbe<8>;
        auto& pool = ObjectPool<Probe>::shared;
        Probe* a = make<Probe>();
        Probe* b = make<Probe>();
        Probe* c = make<Probe>();
        const int32_t free = pool.freeList.count;
        ObjectPool<Probe>::release(a);
        ObjectPool<Probe>::release(b);
        bool held = pool.freeList.count == free;
        ObjectPool<Probe>::release(c);
        held = held && pool.freeList.count == free + 1;
        Probe* next = make<Probe>();
        std::exit(held && next == a && next->x == 1.0f && next->index == 0 ? 0 : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

#endif
