#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

// Puts the pointers in [first, last) in ascending address order: a radix sort
// of their offsets from the lowest, 11 bits a pass (the low 4 bits part no
// two blocks).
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
    constexpr int kBits = 11;
    std::vector<T*> from(first, last);
    std::vector<T*> sorted(n);
    for (int shift = 4; shift < int(sizeof(uintptr_t) * CHAR_BIT) && ((hi - lo) >> shift) != 0; shift += kBits) {
        size_t start[(1u << kBits) + 1] = {};
        auto digit = [&](T* p) {
            return size_t(((reinterpret_cast<uintptr_t>(p) - lo) >> shift) & ((1u << kBits) - 1));
        };
        for (T* p : from)
            ++start[digit(p) + 1];
        for (size_t d = 1; d <= (1u << kBits); ++d)
            start[d] += start[d - 1];
        for (T* p : from)
            sorted[start[digit(p)]++] = p;
        from.swap(sorted);
    }
    std::copy(from.begin(), from.end(), first);
}

template <class T>
void sortByAddress(std::vector<T*>& list)
{
    sortByAddress(list.data(), list.data() + list.size());
}
