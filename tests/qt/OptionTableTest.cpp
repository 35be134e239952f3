/*
 * Checks that the items of one option group are bound to global variables, so that an edit through
 * an item reaches the variable and a direct write to the variable shows in the item. The fixture
 * builds a new table for each test, keeps the group whose command id is 117, and the tests look
 * their items up by name. The bound globals outlive the table, so teardown resets them as well as
 * deleting the groups.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "mesh/Face.h"
#include "mesh/Material.h"
#include "scene/OptionTable.h"

namespace {

PrefItem* findItem(PrefGroup* group, const char* name)
{
    // The first item with an equal name wins. Null means no match, so the tests assert on the
    // result before using it.
    for (int i = 0; i < group->items.count; ++i)
        if (std::strcmp(group->items[i]->name.text(), name) == 0)
            return group->items[i];
    return nullptr;
}

class OptionTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        buildOptionTable(groups_);
        for (int i = 0; i < groups_.count; ++i)
            if (groups_[i]->comID == 117)
                display_ = groups_[i];
        ASSERT_NE(display_, nullptr);
    }
    void TearDown() override
    {
        for (int i = 0; i < groups_.count; ++i)
            delete groups_[i];
        textureResolutionIndex = 1;
        triangulateQuads = false;
    }

    Array<PrefGroup*> groups_;
    PrefGroup* display_ = nullptr;
};

TEST_F(OptionTableTest, DisplaySettingsGroup)
{
    EXPECT_STREQ(display_->name.text(), "Display Settings");
    EXPECT_EQ(display_->valueChangedComID, 100071);
    EXPECT_FALSE(display_->createItemsOnRead);
}

TEST_F(OptionTableTest, TextureResolutionIsBoundToTheVariable)
{
    PrefItem* item = findItem(display_, "Texture Resolution");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->type, PrefType::ChoiceRef);
    EXPECT_EQ(item->flags, PrefItem::Shown);
    ASSERT_EQ(item->choices.count, 4);
    const char* names[] = {"128", "512", "1024", "2048"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(item->choices[i].text(), names[i]);

    // starts at "512"; edits through the item change the variable and the
    // texture size, and the item follows the variable
    EXPECT_STREQ(item->choiceText().text(), "512");
    item->setIntValue(3);
    EXPECT_EQ(textureResolutionIndex, 3);
    EXPECT_EQ(textureSizeForIndex(textureResolutionIndex), 2048);
    textureResolutionIndex = 0;
    EXPECT_STREQ(item->choiceText().text(), "128");

    // a bad stored index names no choice and gives the default size
    textureResolutionIndex = 7;
    // Index 7 is outside 0 to 3. The size falls back to 512 and is not clamped to the last choice,
    // 2048.
    EXPECT_EQ(item->choiceIndex(), -1);
    EXPECT_TRUE(item->choiceText().isEmpty());
    EXPECT_EQ(textureSizeForIndex(textureResolutionIndex), 512);
}

TEST_F(OptionTableTest, TriangulateQuadsIsBoundToTheVariable)
{
    PrefItem* item = findItem(display_, "Triangulate Quads");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->type, PrefType::BoolRef);
    EXPECT_FALSE(item->boolValue());
    item->setBoolValue(true);
    EXPECT_TRUE(triangulateQuads);
    triangulateQuads = false;
    EXPECT_FALSE(item->boolValue());
}

}  // namespace
