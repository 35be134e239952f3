/*
 * Checks how a PrefGroup holds the PrefItem objects given to it and what becomes of them. Items
 * are added by pointer and stay in the order of adding; deleteItems then frees what they own and
 * leaves a group that can be filled again.
 */
#include "scene/options/PrefGroup.h"

#include <gtest/gtest.h>

#include "core/ObjectPool.h"
#include "mesh/Geometry.h"

TEST(PrefGroup, StartsEmptyAndKeepsItemsInOrder)
{
    PrefGroup group("Display Settings", 117);
    EXPECT_STREQ(group.name.text(), "Display Settings");
    EXPECT_EQ(group.comID, 117);
    EXPECT_EQ(group.valueChangedComID, -1);
    EXPECT_FALSE(group.createItemsOnRead);
    EXPECT_EQ(group.items.count, 0);

    // Both items carry the same name, and neither replaces the other.
    PrefItem* first = new PrefItem(int32_t(1), "Same");
    PrefItem* second = new PrefItem(2.0f, "Same");
    group.addItem(first);
    group.addItem(second);
    ASSERT_EQ(group.items.count, 2);
    EXPECT_EQ(group.items[0], first);
    EXPECT_EQ(group.items[1], second);
}

TEST(PrefGroup, DeleteItemsFreesWhatItemsOwn)
{
    int32_t bound = 7;
    PrefGroup group("Window Options", 100107);
    group.addItem(new PrefItem(String("a"), "Text", 8));
    group.addItem(new PrefItem(String("/b"), "Path", 12));
    // This item only points at the caller's variable, so deleting it must leave that variable and
    // its 7 alone.
    group.addItem(new PrefItem(&bound, "Bound"));
    group.deleteItems();
    EXPECT_EQ(group.items.count, 0);
    EXPECT_EQ(group.items.data, nullptr);
    EXPECT_EQ(bound, 7);

    // the group can be filled again
    group.addItem(new PrefItem(true, "Again"));
    EXPECT_EQ(group.items.count, 1);
}

TEST(PrefGroup, PointItemsComeFromThePointPool)
{
    auto& pool = ObjectPool<Point3D>::shared;
    PrefGroup group("Camera", 100200);
    PrefItem* item = new PrefItem(Point3D(1.0f, 2.0f, 3.0f), "Position");
    group.addItem(item);
    // Read after the item took its point, so the release has to bring the count to exactly one
    // more, with that point last in the list.
    const int32_t free = pool.freeList.count;

    EXPECT_EQ(item->type, PrefType::Point);
    EXPECT_EQ(item->flags, PrefItem::Shown);
    Point3D* p = item->point();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x, 1.0f);
    EXPECT_EQ(p->y, 2.0f);
    EXPECT_EQ(p->z, 3.0f);
    EXPECT_TRUE(p->flags & ElementFlags::InUse);

    group.deleteItems();
    EXPECT_EQ(pool.freeList.count, free + 1);
    EXPECT_EQ(pool.freeList[pool.freeList.count - 1], p);
}
