#include "core/LargeBlocks.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/AddressSanitizer.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace largeBlocks {

namespace {

constexpr size_t kPage = size_t(4) << 10;

struct Block {
    char* start = nullptr;
    size_t mapped = 0; // a multiple of kPage
    size_t bytes = 0;  // asked for by the holder
    size_t given = 0;  // the givenCount when it was given back
};

struct State {
    std::mutex busy;
    std::vector<Block> inUse;
    std::vector<Block> idle; // oldest first
    size_t idleBytes = 0;
    size_t given = 0;
};

// made on first use and never freed, so that arrays destroyed at exit can
// still give their blocks back
State& state()
{
    static State* const s = new State();
    return *s;
}

size_t roundUp(size_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

// A fresh mapping of `mapped` bytes, or null.
char* mapBlock(size_t mapped)
{
#if defined(__linux__)
    if (mapped >= kHugePage)
        return static_cast<char*>(mapHugePageAligned(mapped, false));
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<char*>(p);
#else
    return static_cast<char*>(std::calloc(mapped, 1));
#endif
}

// Gives a block's range back to the system (its poisoning lifted first, for
// whatever the system maps there next).
void unmapBlock(const Block& block)
{
    ZARN_UNPOISON(block.start, block.mapped);
#if defined(__linux__)
    munmap(block.start, block.mapped);
#else
    std::free(block.start);
#endif
}

} // namespace

void* mapHugePageAligned(size_t bytes, bool noReserve)
{
#if defined(__linux__)
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#if defined(MAP_NORESERVE)
    if (noReserve)
        flags |= MAP_NORESERVE;
#endif
    void* p = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    // the slack before the boundary and behind the range goes back at once
    const uintptr_t raw = uintptr_t(p);
    const uintptr_t aligned = (raw + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    if (aligned > raw)
        munmap(p, aligned - raw);
    if (const size_t tail = raw + kHugePage - aligned)
        munmap(reinterpret_cast<void*>(aligned + bytes), tail);
#if defined(MADV_HUGEPAGE)
    // refused advice (no transparent huge pages) only leaves small pages
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
#else
    (void)bytes;
    (void)noReserve;
    return nullptr;
#endif
}

void* take(size_t bytes, bool zeroed)
{
    const size_t need = roundUp(std::max(bytes, size_t(1)));
    State& st = state();
    Block block;
    {
        std::lock_guard<std::mutex> lock(st.busy);
        // the smallest idle block that holds it, wasting at most a quarter
        std::vector<Block>& idle = st.idle;
        size_t best = idle.size();
        for (size_t i = 0; i < idle.size(); ++i)
            if (idle[i].mapped >= need && idle[i].mapped <= need + need / 4 &&
                (best == idle.size() || idle[i].mapped < idle[best].mapped))
                best = i;
        if (best < idle.size()) {
            block = idle[best];
            idle.erase(idle.begin() + std::ptrdiff_t(best));
            st.idleBytes -= block.mapped;
        }
    }
    const bool reused = block.start != nullptr;
    if (!reused) {
        // an eighth more address space, never touched unless used, lets a
        // block given back serve the slightly larger request that follows
        // (a table built again after an edit) without new faults
        const size_t mapped = roundUp(need + need / 8);
        block.start = mapBlock(mapped);
        if (!block.start)
            throw std::bad_alloc();
        block.mapped = mapped;
    }
    block.bytes = bytes;
    ZARN_UNPOISON(block.start, bytes);
    ZARN_POISON(block.start + bytes, block.mapped - bytes);
    if (reused && zeroed)
        std::memset(block.start, 0, bytes);
#if defined(ZARN_ASAN)
    // the block may hold the only pointers to heap blocks
    __lsan_register_root_region(block.start, bytes);
#endif
    std::lock_guard<std::mutex> lock(st.busy);
    st.inUse.push_back(block);
    return block.start;
}

void give(void* p)
{
    if (!p)
        return;
    State& st = state();
    std::vector<Block> unmapped;
    {
        std::lock_guard<std::mutex> lock(st.busy);
        std::vector<Block>& inUse = st.inUse;
        std::vector<Block>& idle = st.idle;
        auto at = std::find_if(inUse.begin(), inUse.end(), [p](const Block& b) { return b.start == p; });
        assert(at != inUse.end() && "a block largeBlocks did not hand out");
        if (at == inUse.end())
            return;
        const Block block = *at;
        *at = inUse.back();
        inUse.pop_back();
#if defined(ZARN_ASAN)
        __lsan_unregister_root_region(block.start, block.bytes);
#endif
        ZARN_POISON(block.start, block.mapped);
        if (block.mapped > kIdleLimit) {
            unmapped.push_back(block);
        } else {
            idle.push_back(block);
            idle.back().given = ++st.given;
            st.idleBytes += block.mapped;
            while (st.idleBytes > kIdleLimit) {
                unmapped.push_back(idle.front());
                st.idleBytes -= idle.front().mapped;
                idle.erase(idle.begin());
            }
        }
    }
    for (const Block& block : unmapped)
        unmapBlock(block);
}

size_t givenCount()
{
    State& st = state();
    std::lock_guard<std::mutex> lock(st.busy);
    return st.given;
}

void releaseIdleSince(size_t mark)
{
    State& st = state();
    std::vector<Block> unmapped;
    {
        std::lock_guard<std::mutex> lock(st.busy);
        std::vector<Block>& idle = st.idle;
        const auto kept =
            std::stable_partition(idle.begin(), idle.end(), [mark](const Block& b) { return b.given <= mark; });
        for (auto it = kept; it != idle.end(); ++it) {
            unmapped.push_back(*it);
            st.idleBytes -= it->mapped;
        }
        idle.erase(kept, idle.end());
    }
    for (const Block& block : unmapped)
        unmapBlock(block);
}

Usage usage()
{
    State& st = state();
    std::lock_guard<std::mutex> lock(st.busy);
    Usage result;
    result.blocks = st.inUse.size();
    result.idleBytes = st.idleBytes;
    return result;
}

} // namespace largeBlocks
