#include "core/AddressOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

// The radix sort orders addresses as a comparison sort does, whether their
// span needs one pass or several, with repeats and with the lowest and
// highest at either end.
TEST(AddressOrder, SortsLikeAComparisonSortOverEverySpan)
{
    std::mt19937_64 random(7);
    for (const uint64_t span : {uint64_t(160), uint64_t(1) << 20, uint64_t(1) << 27, uint64_t(1) << 44}) {
        SCOPED_TRACE(span);
        const uintptr_t base = uintptr_t(1) << 45;
        std::vector<int*> list;
        for (int i = 0; i < 5000; ++i)
            list.push_back(reinterpret_cast<int*>(base + (random() % span) / 16 * 16));
        list.push_back(reinterpret_cast<int*>(base));
        list.push_back(list.front());
        std::vector<int*> expected = list;
        std::sort(expected.begin(), expected.end(),
                  [](int* a, int* b) { return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b); });
        sortByAddress(list);
        EXPECT_EQ(list, expected);
    }
}

// Lists of a few ascending or descending stretches, as blocks given back
// level by level come, are merged rather than radix sorted; the result is
// the same, and so it is one stretch past the limit of the merge.
TEST(AddressOrder, SortsListsOfAFewStretches)
{
    constexpr uintptr_t base = uintptr_t(1) << 45;
    // count addresses from slot `from` on, `step` slots apart (down when negative)
    auto stretch = [](std::vector<int*>& list, intptr_t from, intptr_t count, intptr_t step) {
        for (intptr_t i = 0; i < count; ++i)
            list.push_back(reinterpret_cast<int*>(base + uintptr_t(16 * (from + i * step))));
    };
    struct Case {
        const char* name;
        bool merged;
        std::vector<int*> list;
    };
    std::vector<Case> cases = {{"higher ascending stretch first", true, {}},
                               {"descending stretch, then an ascending one over the same span", true, {}},
                               {"two interleaved ascending stretches with repeats", true, {}},
                               {"as many stretches as the merge takes", true, {}},
                               {"one stretch more", false, {}}};
    stretch(cases[0].list, 1000, 300, 1);
    stretch(cases[0].list, 0, 500, 1);
    stretch(cases[1].list, 999, 250, -4);
    stretch(cases[1].list, 0, 600, 1);
    stretch(cases[2].list, 0, 400, 2);
    stretch(cases[2].list, 0, 400, 3);
    const intptr_t most = intptr_t(addressOrder::kMaxRuns);
    for (intptr_t r = 0; r < most; ++r)
        stretch(cases[3].list, (most - r) * 100, 50, 1);
    for (intptr_t r = 0; r <= most; ++r)
        stretch(cases[4].list, (most - r) * 100, 50, 1);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int*> expected = c.list;
        std::sort(expected.begin(), expected.end(),
                  [](int* a, int* b) { return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b); });
        std::vector<int*> cut = c.list;
        std::vector<size_t> bounds;
        EXPECT_EQ(addressOrder::findRuns(cut.data(), cut.size(), bounds), c.merged);
        sortByAddress(c.list);
        EXPECT_EQ(c.list, expected);
    }
}
