// Built with -O2 (see tests/CMakeLists.txt): the optimiser must not drop the
// stores a pool makes to storage before a constructor runs on it.
#include "core/ObjectPool.h"

#include <gtest/gtest.h>

#include <new>

#include "tests/core/PoolProbe.h"

TEST(ObjectPoolOptimised, ConstructionOnFilledStorageKeepsC180)
{
    using Probe = TaggedProbe<101>;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        void* storage = ObjectPool<Probe>::allocate();
        ObjectPool<Probe>::flagWord(static_cast<Probe*>(storage)) = 0xFFFF;
        Probe* p = new (storage) Probe();
        EXPECT_EQ(p->flags, 0xC180);
        EXPECT_EQ(p->index, 0);
        ObjectPool<Probe>::release(p);
    }
}

TEST(ObjectPoolOptimised, ConstructionOnPoolStorageKeepsInUse)
{
    using Probe = TaggedProbe<102>;
    Probe* objects[5];
    for (Probe*& p : objects) {
        p = new (ObjectPool<Probe>::allocate()) Probe();
        EXPECT_TRUE(p->flags & ElementFlags::InUse);
    }
    for (Probe* p : objects)
        ObjectPool<Probe>::release(p);
    EXPECT_EQ(ObjectPool<Probe>::shared.freeList.count, 2000);
    // recycled in reverse order, each one in use again after construction
    for (int i = 4; i >= 0; --i) {
        Probe* p = new (ObjectPool<Probe>::allocate()) Probe();
        EXPECT_EQ(p, objects[i]);
        EXPECT_TRUE(p->flags & ElementFlags::InUse);
    }
}
