#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Puts the pointers in [first, last) in ascending address order: a radix sort
// of their offsets from the lowest (the low 4 bits part no two blocks), in as
// few passes of at most 11 bits as the span of the addresses needs.
template <class T>
void sortByAddress(T** first, T** last)
{
    const size_t n = size_t(last - first);
    if (n < 2)
        return;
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
    // each pass moves the pointers between the range and one scratch array,
    // left unfilled: the first pass writes all of it
    const std::unique_ptr<T*[]> scratch(new T*[n]);
    T** from = first;
    T** to = scratch.get();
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
