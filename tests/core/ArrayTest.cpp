/*
 * Pins down the growable array's block sizes as well as its contents: growth by doubling, copies
 * cut to the exact count, and edits at the limits of the index range. The tests read data, count
 * and capacity directly, so a change of growth policy fails here even when the elements stay
 * right. Strings and nested arrays stand beside int to show that elements are copied as objects,
 * not as raw bytes.
 */
#include "core/Array.h"
#include "core/String.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Appends one by one, so the capacity follows the doubling rule: three values leave a capacity of
// 4, which later checks rely on.
Array<int> arrayOf(std::initializer_list<int> values)
{
    Array<int> a;
    for (int v : values)
        a.append(v);
    return a;
}

// Takes only the first count elements; spare slots up to capacity are left out of comparisons.
std::vector<int> contents(const Array<int>& a) { return std::vector<int>(a.data, a.data + a.count); }

} // namespace

TEST(Array, GrowthDoublesFromTwo)
{
    struct Case {
        int appends;
        int capacity;
    } cases[] = {{0, 0}, {1, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {9, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appends);
        Array<int> a;
        for (int i = 0; i < c.appends; ++i)
            a.append(i * 10);
        EXPECT_EQ(a.count, c.appends);
        EXPECT_EQ(a.capacity, c.capacity);
        for (int i = 0; i < c.appends; ++i)
            EXPECT_EQ(a[i], i * 10);
    }

    // clear returns to the state without a block
    Array<int> a = arrayOf({1, 2, 3});
    // The append after the clear must start again at a capacity of 2, not at the 4 held before.
    a.clear();
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.capacity, 0);
    a.append(4);
    EXPECT_EQ(a.capacity, 2);
}

TEST(Array, CopiesAreExact)
{
    Array<int> source = arrayOf({7, 8, 9});
    // Widens the gap between count and capacity, so that a copy which took over the capacity would
    // show 8 instead of 3.
    source.grow(); // count 3, capacity 8
    ASSERT_EQ(source.capacity, 8);

    Array<int> copy(source);
    EXPECT_EQ(copy.capacity, 3);
    EXPECT_EQ(contents(copy), (std::vector<int>{7, 8, 9}));
    EXPECT_NE(copy.data, source.data);

    Array<int> assigned = arrayOf({1});
    assigned = source;
    EXPECT_EQ(assigned.capacity, 3);
    EXPECT_EQ(contents(assigned), (std::vector<int>{7, 8, 9}));

    const Array<int> empty;
    const Array<int> emptyCopy(empty);
    EXPECT_EQ(emptyCopy.data, nullptr);
    EXPECT_EQ(emptyCopy.capacity, 0);

    // arrays of arrays and of strings copy every element deeply
    Array<Array<int>> nested;
    nested.append(arrayOf({1, 2}));
    nested.append(arrayOf({3}));
    Array<Array<int>> nestedCopy(nested);
    // Writing to the source after the copy shows whether the inner arrays share a block; the copy
    // must still read 1.
    nested[0][0] = 99;
    EXPECT_EQ(contents(nestedCopy[0]), (std::vector<int>{1, 2}));
    EXPECT_EQ(nestedCopy[0].capacity, 2);
    EXPECT_EQ(contents(nestedCopy[1]), (std::vector<int>{3}));

    Array<String> names;
    names.append(String("a"));
    names.append(String("b"));
    names.append(String("c"));
    Array<String> namesCopy(names);
    names[1] = "changed";
    EXPECT_STREQ(namesCopy[1].text(), "b");
    // slots beyond count hold the empty text
    EXPECT_STREQ(names.data[3].text(), "");
}

TEST(Array, SelfAssignmentKeepsTheElements)
{
    Array<int> a = arrayOf({1, 2, 3});
    const Array<int>& alias = a;
    // Assignment that freed its block before reading the source would lose the elements here. The
    // capacity drops from 4 to 3, so assigning to itself also ends with an exact block.
    a = alias;
    EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a.capacity, 3);

    Array<String> s;
    s.append(String("x"));
    const Array<String>& sAlias = s;
    s = sAlias;
    ASSERT_EQ(s.count, 1);
    EXPECT_STREQ(s[0].text(), "x");
}

TEST(Array, SearchAndRemove)
{
    struct Case {
        const char* name;
        std::vector<int> input;
        void (*op)(Array<int>&);
        std::vector<int> expected;
    } cases[] = {
        {"appendUnique present", {1, 2}, [](Array<int>& a) { a.appendUnique(2); }, {1, 2}},
        {"appendUnique absent", {1, 2}, [](Array<int>& a) { a.appendUnique(3); }, {1, 2, 3}},
        {"removeValue first of two", {5, 1, 5, 2}, [](Array<int>& a) { a.removeValue(5); }, {1, 5, 2}},
        {"removeValue absent", {5, 1}, [](Array<int>& a) { a.removeValue(7); }, {5, 1}},
        {"removeValue last", {5, 1}, [](Array<int>& a) { a.removeValue(1); }, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Array<int> a;
        for (int v : c.input)
            a.append(v);
        c.op(a);
        EXPECT_EQ(contents(a), c.expected);
    }

    const Array<int> a = arrayOf({4, 6, 4});
    EXPECT_EQ(a.indexOf(4), 0);
    EXPECT_EQ(a.indexOf(6), 1);
    EXPECT_EQ(a.indexOf(8), -1);
}

TEST(Array, SetAtAndInsertAt)
{
    Array<int> fresh;
    // Index 5 needs six slots, so the capacity doubles 2, 4, 8 and the count becomes index + 1.
    fresh.setAt(5, 42);
    EXPECT_EQ(fresh.capacity, 8);
    EXPECT_EQ(fresh.count, 6);
    EXPECT_EQ(fresh[5], 42);

    Array<int> four = arrayOf({1, 2, 3, 4});
    four.setAt(1, 20);
    EXPECT_EQ(contents(four), (std::vector<int>{1, 20, 3, 4}));
    // A negative index is ignored rather than growing or writing in front of the block.
    four.setAt(-1, 0);
    EXPECT_EQ(contents(four), (std::vector<int>{1, 20, 3, 4}));

    // insertAt keeps one slot free behind the last element
    Array<int> three = arrayOf({1, 2, 3});
    ASSERT_EQ(three.capacity, 4);
    // The fourth element would fit in the capacity of 4 but leave no free slot, so the block
    // doubles first.
    three.insertAt(0, 0);
    EXPECT_EQ(three.capacity, 8);
    EXPECT_EQ(contents(three), (std::vector<int>{0, 1, 2, 3}));
    // An index equal to the count appends; one past that, as 7 with a count of 6 below, changes
    // nothing.
    three.insertAt(4, 4);
    three.insertAt(2, 9);
    EXPECT_EQ(contents(three), (std::vector<int>{0, 1, 9, 2, 3, 4}));
    three.insertAt(7, 7);
    three.insertAt(-1, 7);
    EXPECT_EQ(three.count, 6);

    Array<int> none;
    none.insertAt(0, 5);
    EXPECT_EQ(none.capacity, 2);
    EXPECT_EQ(contents(none), (std::vector<int>{5}));
}

TEST(Array, AppendingOwnElementWhileGrowing)
{
    Array<String> a;
    a.append(String("first"));
    a.append(String("second"));
    ASSERT_EQ(a.count, a.capacity);
    // The argument refers into the block that this call replaces, so its value must outlive the
    // move. The next two calls repeat this for setAt, growing 4 to 8, and for insertAt, growing 8
    // to 16.
    a.append(a[0]);
    a.setAt(7, a[1]);
    a.insertAt(0, a[2]);
    EXPECT_STREQ(a[0].text(), "first");
    EXPECT_STREQ(a[3].text(), "first");
    // The "second" put at index 7 has moved up one place through the insertion at 0.
    EXPECT_STREQ(a[8].text(), "second");
}
