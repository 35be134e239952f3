#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace addressOrder {

// Lists longer than this in ascending or descending stretches are sorted by
// radix; up to this many are merged.
constexpr size_t kMaxRuns = 16;

// Cuts [first, first + n) into its longest ascending and strictly descending
// stretches, turning each descending one around, and lists where each
// begins (and n at the end). False, having given up part way, when there are
// more than kMaxRuns.
template <class T>
bool findRuns(T** first, size_t n, std::vector<size_t>& bounds)
{
    const std::less<T*> below;
    bounds.assign(1, 0);
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        if (j < n && below(first[j], first[i])) {
            while (j < n && below(first[j], first[j - 1]))
                ++j;
            std::reverse(first + i, first + j);
        } else {
            while (j < n && !below(first[j], first[j - 1]))
                ++j;
        }
        if (bounds.size() > kMaxRuns)
            return false;
        bounds.push_back(j);
        i = j;
    }
    return true;
}

} // namespace addressOrder

// Puts the pointers in [first, last) in ascending address order. A list made
// of a few ascending or descending stretches (blocks given back level by
// level, or in the reverse of the order they were taken) is merged in a pass
// or a few; any other gets a radix sort of the offsets from the lowest (the
// low 4 bits part no two blocks), in as few passes of at most 11 bits as the
// span of the addresses needs. Either moves the pointers between the range
// and one scratch array.
template <class T>
void sortByAddress(T** first, T** last)
{
    const size_t n = size_t(last - first);
    if (n < 2)
        return;
    std::vector<size_t> bounds;
    const bool fewRuns = addressOrder::findRuns(first, n, bounds);
    if (fewRuns && bounds.size() <= 2)
        return;
    // left unfilled: the first pass writes all of it
    const std::unique_ptr<T*[]> scratch(new T*[n]);
    T** from = first;
    T** to = scratch.get();
    if (fewRuns) {
        std::vector<size_t> merged;
        while (bounds.size() > 2) {
            merged.assign(1, 0);
            for (size_t r = 0; r + 1 < bounds.size(); r += 2) {
                const size_t begin = bounds[r];
                const size_t middle = bounds[r + 1];
                const size_t end = r + 2 < bounds.size() ? bounds[r + 2] : middle;
                std::merge(from + begin, from + middle, from + middle, from + end, to + begin, std::less<T*>());
                merged.push_back(end);
            }
            bounds.swap(merged);
            std::swap(from, to);
        }
        if (from != first)
            std::copy(from, from + n, first);
        return;
    }
    uintptr_t lo = UINTPTR_MAX;
    uintptr_t hi = 0;
    for (T** p = first; p != last; ++p) {
        lo = std::min(lo, reinterpret_cast<uintptr_t>(*p));
        hi = std::max(hi, reinterpret_cast<uintptr_t>(*p));
    }
    constexpr int kShift = 4;
    constexpr int kMaxBits = 11;
    int spanBits = 0;
    while (spanBits < int(sizeof(uintptr_t) * CHAR_BIT) - kShift && ((hi - lo) >> (kShift + spanBits)) != 0)
        ++spanBits;
    if (spanBits == 0)
        return;
    const int passes = (spanBits + kMaxBits - 1) / kMaxBits;
    const int bits = (spanBits + passes - 1) / passes;
    const size_t mask = (size_t(1) << bits) - 1;
    std::vector<size_t> start((size_t(1) << bits) + 1);
    for (int pass = 0; pass < passes; ++pass) {
        const int shift = kShift + pass * bits;
        auto digit = [&](T* p) { return size_t((reinterpret_cast<uintptr_t>(p) - lo) >> shift) & mask; };
        std::fill(start.begin(), start.end(), size_t(0));
        for (size_t i = 0; i < n; ++i)
            ++start[digit(from[i]) + 1];
        for (size_t d = 1; d < start.size(); ++d)
            start[d] += start[d - 1];
        for (size_t i = 0; i < n; ++i)
            to[start[digit(from[i])]++] = from[i];
        std::swap(from, to);
    }
    if (from != first)
        std::copy(from, from + n, first);
}

template <class T>
void sortByAddress(std::vector<T*>& list)
{
    sortByAddress(list.data(), list.data() + list.size());
}
