#include "core/PrefItem.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

Array<String> names(std::initializer_list<const char*> list)
{
    Array<String> a;
    for (const char* s : list)
        a.append(String(s));
    return a;
}

} // namespace

TEST(PrefItem, ConstructorsStartFromTheEmptyState)
{
    int32_t intVariable = 0;
    bool boolVariable = false;
    float floatVariable = 0.0f;
    float rgb[3] = {0.1f, 0.2f, 0.3f};
    const Array<String> choices = names({"a", "b"});
    struct Case
    {
        const char* name;
        std::function<PrefItem*()> make;
        uint8_t type;
    } cases[] = {
        {"int", [] { return new PrefItem(int32_t(3), "n"); }, PrefType::Int},
        {"int pointer", [&] { return new PrefItem(&intVariable, "n"); }, PrefType::IntRef},
        {"bool", [] { return new PrefItem(true, "n"); }, PrefType::Bool},
        {"bool pointer", [&] { return new PrefItem(&boolVariable, "n"); }, PrefType::BoolRef},
        {"float", [] { return new PrefItem(1.5f, "n"); }, PrefType::Float},
        {"float pointer", [&] { return new PrefItem(&floatVariable, "n"); }, PrefType::FloatRef},
        {"colour", [&] { return new PrefItem(rgb, "n", false); }, PrefType::Colour},
        {"colour bound", [&] { return new PrefItem(rgb, "n", true); }, PrefType::ColourRef},
        {"command", [] { return new PrefItem(int32_t(42), String("Go"), "n"); }, PrefType::Command},
        {"text", [] { return new PrefItem(String("t"), "n", 8); }, PrefType::Text},
        {"text other kind", [] { return new PrefItem(String("t"), "n", 3); }, PrefType::Text},
        {"file path", [] { return new PrefItem(String("t"), "n", 12); }, PrefType::FilePath},
        {"choice", [&] { return new PrefItem(int32_t(1), choices, "n"); }, PrefType::Choice},
        {"choice pointer", [&] { return new PrefItem(&intVariable, choices, "n"); }, PrefType::ChoiceRef},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<PrefItem> item(c.make());
        EXPECT_EQ(item->type, c.type);
        EXPECT_EQ(item->flags, PrefItem::Shown);
        EXPECT_STREQ(item->name.text(), "n");
        EXPECT_EQ(item->minimum, 0.0f);
        EXPECT_EQ(item->maximum, 0.0f);
        EXPECT_EQ(item->step, 0.0f);
        EXPECT_EQ(item->relativeStep, 0.0f);
        EXPECT_EQ(item->relativeStepMinimum, 0.0f);
        EXPECT_EQ(item->subPages.count, 0);
        EXPECT_EQ(item->label == String("Go"), c.type == PrefType::Command);
        EXPECT_EQ(item->choices.count, c.type == PrefType::Choice || c.type == PrefType::ChoiceRef ? 2 : 0);
        EXPECT_EQ(item->isBound(), (c.type & 1) != 0);
        EXPECT_EQ(item->heldType(), c.type & ~1);
    }
}

TEST(PrefItem, HeldAndBoundValues)
{
    int32_t intVariable = 5;
    bool boolVariable = false;
    float floatVariable = 0.5f;

    PrefItem heldInt(int32_t(5), "i");
    PrefItem boundInt(&intVariable, "i");
    intVariable = 9;
    EXPECT_EQ(heldInt.intValue(), 5);
    EXPECT_EQ(boundInt.intValue(), 9) << "read through the variable without any update";
    boundInt.setIntValue(11);
    heldInt.setIntValue(12);
    EXPECT_EQ(intVariable, 11);
    EXPECT_EQ(heldInt.intValue(), 12);

    PrefItem heldBool(true, "b");
    PrefItem boundBool(&boolVariable, "b");
    boolVariable = true;
    EXPECT_TRUE(boundBool.boolValue());
    boundBool.setBoolValue(false);
    EXPECT_FALSE(boolVariable);
    EXPECT_TRUE(heldBool.boolValue());

    PrefItem heldFloat(0.25f, "f");
    PrefItem boundFloat(&floatVariable, "f");
    floatVariable = 2.0f;
    EXPECT_EQ(boundFloat.floatValue(), 2.0f);
    boundFloat.setFloatValue(3.0f);
    EXPECT_EQ(floatVariable, 3.0f);
    EXPECT_EQ(heldFloat.floatValue(), 0.25f);

    // a reader asking for another type gets the neutral value
    EXPECT_EQ(heldFloat.intValue(), 0);
    EXPECT_FALSE(heldInt.boolValue());
    EXPECT_EQ(heldInt.colour(), nullptr);
    EXPECT_EQ(heldInt.text(), nullptr);
    EXPECT_EQ(heldInt.point(), nullptr);

    // destroying a bound item leaves the variable alone
    {
        PrefItem doomed(&intVariable, "i");
    }
    EXPECT_EQ(intVariable, 11);
}

TEST(PrefItem, ColourHeldIsACopyBoundFollowsTheArray)
{
    float rgb[3] = {0.1f, 0.2f, 0.3f};
    PrefItem held(rgb, "c", false);
    PrefItem bound(rgb, "c", true);
    rgb[1] = 0.9f;
    EXPECT_EQ(held.colour()[1], 0.2f);
    EXPECT_EQ(bound.colour()[1], 0.9f);
    EXPECT_EQ(bound.colour(), rgb);
    held.colour()[0] = 0.5f;
    EXPECT_EQ(rgb[0], 0.1f);
}

TEST(PrefItem, OwnedTextAndChoicesAreCopies)
{
    String source("/tmp/a.png");
    PrefItem path(source, "p", 12);
    source = "changed";
    ASSERT_NE(path.text(), nullptr);
    EXPECT_STREQ(path.text()->text(), "/tmp/a.png");
    EXPECT_NE(path.text(), &source);

    auto choices = std::make_unique<Array<String>>(names({"128", "512", "1024", "2048"}));
    PrefItem choice(int32_t(1), *choices, "Texture Resolution");
    (*choices)[1] = "999";
    choices.reset();
    EXPECT_EQ(choice.choices.count, 4);
    EXPECT_STREQ(choice.choiceText().text(), "512");

    // a bound text (never made, read by the odd-code rule) is not owned
    String external("outside");
    {
        PrefItem bound(int32_t(0), "t");
        bound.type = PrefType::Text + 1;
        bound.value.text = &external;
        EXPECT_EQ(bound.heldType(), PrefType::Text);
        EXPECT_EQ(bound.text(), &external);
    }
    EXPECT_STREQ(external.text(), "outside");
}

TEST(PrefItem, ChoiceIndexIsCheckedOnUse)
{
    const Array<String> choices = names({"zra", "zrb", "obj"});
    int32_t variable = 0;
    PrefItem bound(&variable, choices, "File Format");
    PrefItem held(int32_t(0), choices, "File Format");
    struct Case
    {
        int32_t index;
        int32_t expected;
        const char* text;
    } cases[] = {{0, 0, "zra"}, {2, 2, "obj"}, {3, -1, ""}, {11, -1, ""}, {-1, -1, ""}, {INT32_MIN, -1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        variable = c.index;
        held.setIntValue(c.index);
        EXPECT_EQ(held.intValue(), c.index) << "stored as given";
        for (const PrefItem* item : {&held, &bound}) {
            EXPECT_EQ(item->choiceIndex(), c.expected);
            EXPECT_STREQ(item->choiceText().text(), c.text);
        }
    }
    // not a choice item
    EXPECT_EQ(PrefItem(int32_t(1), "n").choiceIndex(), -1);
}

TEST(PrefItem, NullItemIsAnUnnamedZero)
{
    ASSERT_NE(nullPrefItem, nullptr);
    EXPECT_EQ(nullPrefItem->type, PrefType::Int);
    EXPECT_EQ(nullPrefItem->intValue(), 0);
    EXPECT_EQ(nullPrefItem->name, String(""));
    EXPECT_EQ(nullPrefItem->flags, PrefItem::Shown);
}
