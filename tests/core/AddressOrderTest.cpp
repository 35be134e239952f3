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
