/*
 * Exercises an option item that either holds its own value or is bound to a caller's variable. A
 * bound item carries an odd type code, one above the held kind, and reads and writes go straight
 * to the variable, which therefore has to outlive the item. The tests follow an item from
 * construction, through typed reads and writes, to ownership on destruction, and then to the
 * limits that turn arbitrary doubles into values the item may store. Limits count only once their
 * setter has raised the matching flag.
 */
#include "core/PrefItem.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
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
    // The factories capture the locals above by reference and run only inside the loop, while
    // those locals are still alive. Wrapping them in std::function lets lambdas of different types
    // share one table.
    struct Case {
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
        // The factory returns a raw new, so the unique_ptr takes ownership and each item is
        // destroyed at the end of its row. For bound rows that also runs the destructor on an item
        // whose value lives on this stack.
        std::unique_ptr<PrefItem> item(c.make());
        EXPECT_EQ(item->type, c.type);
        // Only Shown is set, so the zero limits below are inactive values and not a range of 0 to
        // 0.
        EXPECT_EQ(item->flags, PrefItem::Shown);
        EXPECT_STREQ(item->name.text(), "n");
        EXPECT_EQ(item->minimum, 0.0f);
        EXPECT_EQ(item->maximum, 0.0f);
        EXPECT_EQ(item->step, 0.0f);
        EXPECT_EQ(item->relativeStep, 0.0f);
        EXPECT_EQ(item->minimumMagnitude, 0.0f);
        EXPECT_EQ(item->pageComIDs.count, 0);
        // Comparing two truth values checks both directions: the command row must carry the label
        // "Go" and the other rows must not.
        EXPECT_EQ(item->label == String("Go"), c.type == PrefType::Command);
        // The conditional applies to the whole "or" expression: 2 entries are expected for the two
        // choice kinds and 0 for the rest.
        EXPECT_EQ(item->choices.count, c.type == PrefType::Choice || c.type == PrefType::ChoiceRef ? 2 : 0);
        // The lowest bit of the type code marks a bound item, and clearing it gives the held kind.
        // New type codes have to keep held kinds even for both functions to work.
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
    // The same setter has two targets: the bound item writes into intVariable, while the held one
    // changes only its own storage.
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
    // heldInt holds 5 here only in its first life; by now it is 12, which would read as true if
    // the stored bits were simply reinterpreted. Getting false shows that the reader looks at the
    // type first.
    EXPECT_FALSE(heldInt.boolValue());
    // Readers that return a pointer answer a wrong type with null, so a caller has to test the
    // result before using it.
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
    // With false the item copies the three floats, with true it keeps the address of the array.
    PrefItem held(rgb, "c", false);
    PrefItem bound(rgb, "c", true);
    rgb[1] = 0.9f;
    EXPECT_EQ(held.colour()[1], 0.2f);
    EXPECT_EQ(bound.colour()[1], 0.9f);
    // The bound item hands out the caller's own array, so writes through this pointer reach it as
    // well.
    EXPECT_EQ(bound.colour(), rgb);
    // colour() is writable for a held item too, but the write lands in the item's copy and rgb[0]
    // stays 0.1.
    held.colour()[0] = 0.5f;
    EXPECT_EQ(rgb[0], 0.1f);
}

TEST(PrefItem, OwnedTextAndChoicesAreCopies)
{
    String source("/tmp/a.png");
    PrefItem path(source, "p", 12);
    // The source changes after construction, so an item that shared its characters would now read
    // "changed".
    source = "changed";
    ASSERT_NE(path.text(), nullptr);
    EXPECT_STREQ(path.text()->text(), "/tmp/a.png");
    EXPECT_NE(path.text(), &source);

    // The list lives on the heap so that it can be destroyed before the item is read. An item that
    // kept only a reference to it would then read freed memory.
    auto choices = std::make_unique<Array<String>>(names({"128", "512", "1024", "2048"}));
    PrefItem choice(int32_t(1), *choices, "Texture Resolution");
    (*choices)[1] = "999";
    choices.reset();
    EXPECT_EQ(choice.choices.count, 4);
    EXPECT_STREQ(choice.choiceText().text(), "512");

    // a bound text (never made, read by the odd-code rule) is not owned
    String external("outside");
    {
        // Built as a plain integer and then given an odd type and a text pointer by hand. The
        // destructor must leave that pointer alone, because deleting a String on the stack would
        // be undefined behaviour.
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
    // Three choices make 0 to 2 valid. Index 3 is the first one past the end, and any index
    // outside the range reads as -1 with an empty text.
    struct Case {
        int32_t index;
        int32_t expected;
        const char* text;
    } cases[] = {{0, 0, "zra"}, {2, 2, "obj"}, {3, -1, ""}, {11, -1, ""}, {-1, -1, ""}, {INT32_MIN, -1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Writing the variable directly bypasses the setter, so a check made only when storing
        // would miss the bound item. This is why the range is tested at each use.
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
    // ASSERT stops the test here on null, since the lines below dereference the pointer.
    ASSERT_NE(nullPrefItem, nullptr);
    EXPECT_EQ(nullPrefItem->type, PrefType::Int);
    EXPECT_EQ(nullPrefItem->intValue(), 0);
    EXPECT_EQ(nullPrefItem->name, String(""));
    EXPECT_EQ(nullPrefItem->flags, PrefItem::Shown);
}

TEST(PrefItem, LimitSettersSetTheirFlags)
{
    PrefItem item(1.0f, "Radius");
    // Each setter returns the item it was called on. Comparing the end of the chain with &item
    // shows that no copy is made on the way.
    EXPECT_EQ(item.withMinimum(0.0f)->withRelativeStep(0.05f)->asLength(), &item);
    EXPECT_EQ(item.flags, PrefItem::Shown | PrefItem::HasMinimum | PrefItem::HasRelativeStep | PrefItem::IsLength);
    EXPECT_EQ(item.relativeStep, 0.05f);
    // hidden() takes Shown away and leaves the limit flags alone, so the expected set below has
    // lost only that one.
    item.withMaximum(2.0f)->withStep(0.5f)->withMinimumMagnitude(0.001f)->hidden();
    EXPECT_EQ(item.flags, PrefItem::HasMinimum | PrefItem::HasMaximum | PrefItem::HasStep | PrefItem::HasRelativeStep |
                              PrefItem::HasMinimumMagnitude | PrefItem::IsLength);
    EXPECT_EQ(item.maximum, 2.0f);
    EXPECT_EQ(item.step, 0.5f);
    EXPECT_EQ(item.minimumMagnitude, 0.001f);
}

TEST(PrefItem, ClampKeepsValuesWithinTheItemsOwnLimits)
{
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    const Array<String> choices = names({"Generic", "Metric", "English"});
    // The starting values matter: a NaN row expects the current value back, 10 for this variable
    // and 20 for the float.
    int32_t boundInt = 10;
    float boundFloat = 20.0f;

    // "Undo Level" (min 1), "Number Padding" (1 to 10), an unlimited int, a
    // choice of three, "Camera Field Of View" (bound, 1 to 89), an
    // unlimited float
    PrefItem undoLevel(&boundInt, "Undo Level");
    undoLevel.withMinimum(1.0f)->withStep(1.0f);
    PrefItem padding(int32_t(3), "Number Padding");
    padding.withMinimum(1.0f)->withMaximum(10.0f);
    PrefItem free(int32_t(7), "Manipulator Size");
    PrefItem units(int32_t(0), choices, "Units");
    PrefItem fieldOfView(&boundFloat, "Camera Field Of View");
    fieldOfView.withMinimum(1.0f)->withMaximum(89.0f);
    PrefItem scale(1.0f, "Unit Scale");
    // Created as an integer and retyped as a page selector. Its range comes from the number of
    // IDs, so two of them allow 0 and 1, and 5 is clamped to 1.
    PrefItem page(int32_t(0), "File Format");
    page.type = PrefType::SubPage;
    page.pageComIDs.append(100147);
    page.pageComIDs.append(100000);

    // Input is a double, so the limits have to be applied before the conversion: casting an
    // out-of-range double to int32_t is undefined. 1099511627776 is 2 to the power 40, whose low
    // 32 bits are zero, so wrapping would give 0 where INT32_MAX is expected.
    struct Case {
        const char* name;
        PrefItem* item;
        double in;
        double expected;
    } cases[] = {
        {"int in range", &undoLevel, 25.0, 25.0},
        {"int truncated toward zero", &undoLevel, 2.9, 2.0},
        {"int below its minimum", &undoLevel, 0.0, 1.0},
        {"int far below", &undoLevel, -1e300, 1.0},
        {"int NaN keeps the value", &undoLevel, nan, 10.0},
        {"int above its maximum", &padding, 11.0, 10.0},
        {"int minus infinity", &padding, -inf, 1.0},
        {"unlimited int, negative truncated", &free, -2.9, -2.0},
        {"unlimited int saturates high", &free, 1099511627776.0, double(INT32_MAX)},
        {"unlimited int saturates low", &free, -inf, double(INT32_MIN)},
        {"choice in range", &units, 2.0, 2.0},
        {"choice past the last", &units, 11.0, 2.0},
        {"choice negative", &units, -1.0, 0.0},
        {"choice NaN", &units, nan, 0.0},
        {"page past the last", &page, 5.0, 1.0},
        {"page negative", &page, -3.5, 0.0},
        {"float in range", &fieldOfView, 45.5, 45.5},
        {"float at a half angle of 90", &fieldOfView, 90.0, 89.0},
        {"float far above", &fieldOfView, 1e300, 89.0},
        {"float below", &fieldOfView, 0.0, 1.0},
        {"float NaN keeps the value", &fieldOfView, nan, 20.0},
        {"unlimited float stays finite", &scale, inf, double(FLT_MAX)},
        {"unlimited float, negative huge", &scale, -1e300, -double(FLT_MAX)},
        {"unlimited float tiny", &scale, 1e-3, 1e-3},
    };
    // The first pass only asks. The items must still hold their starting values afterwards, or the
    // NaN rows of the second pass would fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.item->clampedValue(c.in), c.expected) << "unchanged by asking";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // heldType() drops the bound bit, so the bound field of view counts as a float as well.
        const bool isFloat = c.item->heldType() == PrefType::Float;
        const int32_t intBefore = c.item->intValue();
        const float floatBefore = c.item->floatValue();
        ASSERT_TRUE(c.item->setClampedValue(c.in));
        if (isFloat)
            EXPECT_EQ(c.item->floatValue(), float(c.expected));
        else
            EXPECT_EQ(c.item->intValue(), int32_t(c.expected));
        EXPECT_TRUE(std::isfinite(c.item->floatValue()));
        // put the value back so every row starts from the same item
        c.item->setIntValue(intBefore);
        // Both setters run for every item, and the one of the wrong type must do nothing.
        // Otherwise it would overwrite the value just restored with the neutral one.
        c.item->setFloatValue(floatBefore);
    }
    // the bound items wrote through their variables
    undoLevel.setClampedValue(0.0);
    fieldOfView.setClampedValue(179.0);
    EXPECT_EQ(boundInt, 1);
    EXPECT_EQ(boundFloat, 89.0f);

    // kinds without a number are left alone
    PrefItem flag(true, "Enabled");
    PrefItem text(String("x"), "Render Command", 12);
    PrefItem command(int32_t(190), String("Render"), "Render");
    EXPECT_FALSE(flag.setClampedValue(0.0));
    EXPECT_TRUE(flag.boolValue());
    EXPECT_FALSE(text.setClampedValue(1.0));
    // A command's number can be read with intValue(), yet it is not adjustable: the call returns
    // false and 190 stays.
    EXPECT_FALSE(command.setClampedValue(5.0));
    EXPECT_EQ(command.intValue(), 190);
    EXPECT_FALSE(flag.setClampedColour(1.0, 1.0, 1.0));
}

TEST(PrefItem, ClampedColourStaysFinite)
{
    // The fourth float lies directly behind the three the item uses, so a write that ran one
    // component too far would change 0.5.
    float rgba[4] = {0.7f, 0.0f, 0.0f, 0.5f};
    PrefItem bound(rgba, "Manipulator X", true);
    // Each component is treated on its own: NaN keeps 0.7, while infinity and -1e300, neither of
    // which fits a finite float, end at the largest finite values.
    ASSERT_TRUE(bound.setClampedColour(std::nan(""), HUGE_VAL, -1e300));
    EXPECT_EQ(rgba[0], 0.7f) << "NaN keeps the component";
    EXPECT_EQ(rgba[1], FLT_MAX);
    EXPECT_EQ(rgba[2], -FLT_MAX);
    EXPECT_EQ(rgba[3], 0.5f) << "alpha is not the option's";

    float rgb[3] = {0.0f, 0.0f, 0.0f};
    PrefItem held(rgb, "Default Specular", false);
    ASSERT_TRUE(held.setClampedColour(0.25, 0.5, 1.0));
    EXPECT_EQ(held.colour()[0], 0.25f);
    EXPECT_EQ(held.colour()[2], 1.0f);
    EXPECT_EQ(rgb[0], 0.0f);
}
