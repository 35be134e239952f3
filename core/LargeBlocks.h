#pragma once

#include <cstddef>
#include <new>
#include <vector>

// Storage for the large arrays of big meshes: element lists, stencil tables,
// the scratch of a level build. A block of kSmallest bytes or more is mapped
// on its own (on huge pages from kHugePage up) and kept when given back, up
// to kIdleLimit bytes of such blocks, to be handed out again. Under the
// allocator's defaults each such array is mapped afresh and unmapped at
// every build, and every page of it faulted in again: at 6 million level
// faces that was a third of a level build.
namespace largeBlocks {

constexpr size_t kSmallest = size_t(1) << 20;
constexpr size_t kIdleLimit = size_t(1) << 30;
constexpr size_t kHugePage = size_t(2) << 20;

// A block of at least bytes (kSmallest or more), zero-filled when asked: a
// kept block that holds them with at most a quarter to spare, else a new one
// mapped an eighth larger; throws std::bad_alloc when the system has no room.
void* take(size_t bytes, bool zeroed);
// Gives back a block that take handed out; null is allowed.
void give(void* block);

// Fresh address space of `bytes` starting on a huge page (2 MB) boundary
// and advised for huge pages: a first write there faults 2 MB at once where
// small pages fault 4 KB at a time (a first write over 64 MB: 4 ms against
// 170 ms in a virtual machine). noReserve maps it without reserving swap.
// Null when the system grants none (or maps no memory this way).
void* mapHugePageAligned(size_t bytes, bool noReserve);

// The count of blocks given back so far: a mark for releaseIdleSince.
size_t givenCount();
// Unmaps the kept blocks given back after `mark` (a givenCount): the scratch
// of a piece of work that nothing after it will ask for again in that size.
void releaseIdleSince(size_t mark);

struct Usage {
    size_t blocks = 0;    // handed out and not given back
    size_t idleBytes = 0; // mapped bytes kept for reuse
};
Usage usage();

} // namespace largeBlocks

// A standard allocator that takes arrays of largeBlocks::kSmallest bytes or
// more from largeBlocks and smaller ones from the heap.
template <class T>
struct LargeBlockAllocator {
    using value_type = T;

    LargeBlockAllocator() = default;
    template <class U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&)
    {
    }

    T* allocate(size_t n)
    {
        const size_t bytes = n * sizeof(T);
        if (bytes >= largeBlocks::kSmallest)
            return static_cast<T*>(largeBlocks::take(bytes, false));
        return static_cast<T*>(::operator new(bytes));
    }
    void deallocate(T* p, size_t n)
    {
        if (n * sizeof(T) >= largeBlocks::kSmallest)
            largeBlocks::give(p);
        else
            ::operator delete(p);
    }
    template <class U>
    bool operator==(const LargeBlockAllocator<U>&) const
    {
        return true;
    }
    template <class U>
    bool operator!=(const LargeBlockAllocator<U>&) const
    {
        return false;
    }
};

template <class T>
using LargeVector = std::vector<T, LargeBlockAllocator<T>>;

// Makes room for n elements; an array that must move for them takes an
// eighth more (address space alone until used), so that one growing a
// little at a time, as after each edit, seldom moves again.
template <class T>
void reserveWithRoom(LargeVector<T>& array, size_t n)
{
    if (array.capacity() < n)
        array.reserve(n + n / 8);
}
