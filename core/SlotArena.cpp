#include "core/SlotArena.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

#include "core/AddressOrder.h"
#include "core/AddressSanitizer.h"
#include "core/LargeBlocks.h"

namespace slotArena {

uintptr_t rangeStart = 0;
uintptr_t rangeBytes = 0;

namespace {

constexpr size_t kClasses = LargestSlot / SlotUnit;
// Slots are cut from the range in runs of this size, one size at a time.
constexpr size_t kRunBytes = size_t(64) << 10;

#if defined(ZARN_ASAN)
// The leak checker's root region over the part of a range handed out so far
// (slots and pooled objects may hold the only pointers to heap blocks). It
// is one region grown in place: the checker walks the process's mappings
// once for every region, and a region per run made the exit check after a
// big mesh take seconds.
class RootPrefix
{
public:
    void grow(const char* start, const char* end)
    {
        if (registeredEnd)
            __lsan_unregister_root_region(start, size_t(registeredEnd - start));
        __lsan_register_root_region(start, size_t(end - start));
        registeredEnd = end;
    }

private:
    const char* registeredEnd = nullptr;
};
#endif

struct SizeClass {
    char* cursor = nullptr; // next uncut slot of the current run
    char* limit = nullptr;  // end of the current run
    // (a level's teardown puts millions of slots here: in large blocks the
    // list grows over huge pages instead of faulting in 4 KB at a time)
    LargeVector<void*> freeSlots;
};

struct State {
    SizeClass classes[kClasses];
    char* next = nullptr; // first byte of the range not cut into runs
    char* end = nullptr;
    size_t blocks = 0;
    size_t slotBytes = 0;
#if defined(ZARN_ASAN)
    RootPrefix roots;
#endif
};

std::atomic_flag busy = ATOMIC_FLAG_INIT;
State* state = nullptr; // made on first use, never freed
bool tried = false;

// Slots moved between the shared lists and a thread's cache at a time.
constexpr int kBatchSlots = 128;

// A thread's slots while a Batch lives on it, by size. Logically they sit at
// the back of the size's shared free list, in this order: `taken` (handed
// out from its back; a set low bit marks a slot cut fresh, still zero), then
// `released` (newest last), which allocate hands out first. Plain arrays: the
// cache needs no destructor, so a mesh released by a static destructor after
// the thread's own have run still finds it.
struct ThreadCache {
    int depth;
    int takenCount[kClasses];
    int releasedCount[kClasses];
    uintptr_t taken[kClasses][kBatchSlots];
    void* released[kClasses][kBatchSlots];
};

thread_local ThreadCache threadCache;
thread_local ThreadCache* activeCache = nullptr;

class Lock
{
public:
    explicit Lock(std::atomic_flag& flag = busy) : flag(flag)
    {
        while (flag.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~Lock() { flag.clear(std::memory_order_release); }

private:
    std::atomic_flag& flag;
};

// Reserves a range of the largest of a few sizes the system grants, aligned
// to a huge page; its pages are only backed by memory when first written.
// False when none can be had.
bool reserveRange(char*& first, char*& end)
{
    for (size_t gib : {size_t(64), size_t(8), size_t(1)}) {
        const size_t bytes = gib << 30;
        if (void* p = largeBlocks::mapHugePageAligned(bytes, true)) {
            first = static_cast<char*>(p);
            end = first + bytes;
            return true;
        }
    }
    return false;
}

void startSlots()
{
    tried = true;
    state = new State();
    if (reserveRange(state->next, state->end)) {
        rangeStart = uintptr_t(state->next);
        rangeBytes = uintptr_t(state->end - state->next);
    }
}

// The range of permanentBlock, apart from the slots so that owns() stays a
// test for slots alone.
std::atomic_flag blocksBusy = ATOMIC_FLAG_INIT;
bool blocksTried = false;
char* blocksStart = nullptr;
char* blocksNext = nullptr;
char* blocksEnd = nullptr;
#if defined(ZARN_ASAN)
RootPrefix blockRoots;
#endif

size_t slotOf(size_t bytes) { return (bytes + SlotUnit - 1) / SlotUnit * SlotUnit; }
size_t classOf(size_t slot) { return slot / SlotUnit - 1; }

// With the lock held: whether the arena has a range, reserving it first.
bool haveRange()
{
    if (!tried)
        startSlots();
    return rangeBytes != 0;
}

// With the lock held: a never-written slot of the size's run, cutting a new
// run when it is used up; null when the range has no room.
char* cutSlot(SizeClass& sizeClass, size_t slot)
{
    if (size_t(sizeClass.limit - sizeClass.cursor) < slot) {
        if (size_t(state->end - state->next) < kRunBytes)
            return nullptr;
        sizeClass.cursor = state->next;
        sizeClass.limit = state->next + kRunBytes - kRunBytes % slot;
        state->next += kRunBytes;
        ZARN_POISON(sizeClass.cursor, kRunBytes);
#if defined(ZARN_ASAN)
        state->roots.grow(reinterpret_cast<const char*>(rangeStart), state->next);
#endif
    }
    char* block = sizeClass.cursor;
    sizeClass.cursor += slot;
    return block;
}

// Fills an empty cache of one size with the slots the next allocates would
// get: the back of the free list, else fresh ones. False when there are none.
bool refill(ThreadCache& cache, size_t slot)
{
    const size_t cls = classOf(slot);
    uintptr_t* taken = cache.taken[cls];
    int n = 0;
    Lock lock;
    if (!haveRange())
        return false;
    SizeClass& sizeClass = state->classes[cls];
    LargeVector<void*>& slots = sizeClass.freeSlots;
    if (!slots.empty()) {
        n = int(std::min(size_t(kBatchSlots), slots.size()));
        const size_t first = slots.size() - size_t(n);
        for (int i = 0; i < n; ++i)
            taken[i] = reinterpret_cast<uintptr_t>(slots[first + size_t(i)]);
        slots.resize(first);
    } else {
        // cut in address order; handed out from the back, so stored reversed
        for (; n < kBatchSlots; ++n) {
            char* block = cutSlot(sizeClass, slot);
            if (!block)
                break;
            taken[n] = reinterpret_cast<uintptr_t>(block) | 1u;
        }
        std::reverse(taken, taken + n);
    }
    cache.takenCount[cls] = n;
    state->blocks += size_t(n);
    state->slotBytes += size_t(n) * slot;
    return n > 0;
}

// Puts a thread's slots of one size back at the back of the free list, in
// their logical order.
void flush(ThreadCache& cache, size_t cls)
{
    const int taken = cache.takenCount[cls];
    const int released = cache.releasedCount[cls];
    if (taken == 0 && released == 0)
        return;
    const size_t slot = (cls + 1) * SlotUnit;
    Lock lock;
    LargeVector<void*>& slots = state->classes[cls].freeSlots;
    for (int i = 0; i < taken; ++i)
        slots.push_back(reinterpret_cast<void*>(cache.taken[cls][i] & ~uintptr_t(1)));
    slots.insert(slots.end(), cache.released[cls], cache.released[cls] + released);
    const size_t n = size_t(taken + released);
    state->blocks -= n;
    state->slotBytes -= n * slot;
    cache.takenCount[cls] = 0;
    cache.releasedCount[cls] = 0;
}

} // namespace

Batch::Batch()
{
    if (threadCache.depth++ == 0)
        activeCache = &threadCache;
}

Batch::~Batch()
{
    ThreadCache& cache = *activeCache;
    if (--cache.depth > 0)
        return;
    for (size_t cls = 0; cls < kClasses; ++cls)
        flush(cache, cls);
    activeCache = nullptr;
}

void* allocate(size_t bytes)
{
    if (bytes == 0 || bytes > LargestSlot)
        return nullptr;
    const size_t slot = slotOf(bytes);
    void* block = nullptr;
    bool fresh = false;
    if (ThreadCache* cache = activeCache) {
        const size_t cls = classOf(slot);
        if (cache->releasedCount[cls] > 0) {
            block = cache->released[cls][--cache->releasedCount[cls]];
        } else {
            if (cache->takenCount[cls] == 0 && !refill(*cache, slot))
                return nullptr;
            const uintptr_t entry = cache->taken[cls][--cache->takenCount[cls]];
            block = reinterpret_cast<void*>(entry & ~uintptr_t(1));
            fresh = (entry & 1u) != 0;
        }
    } else {
        Lock lock;
        if (!haveRange())
            return nullptr;
        SizeClass& sizeClass = state->classes[classOf(slot)];
        if (!sizeClass.freeSlots.empty()) {
            block = sizeClass.freeSlots.back();
            sizeClass.freeSlots.pop_back();
        } else {
            block = cutSlot(sizeClass, slot);
            if (!block)
                return nullptr;
            fresh = true; // never written: still zero from the system
        }
        ++state->blocks;
        state->slotBytes += slot;
    }
    ZARN_UNPOISON(block, bytes);
    if (!fresh)
        std::memset(block, 0, bytes);
    return block;
}

void release(void* block, size_t bytes)
{
    if (!block || bytes == 0 || bytes > LargestSlot)
        return;
    const size_t slot = slotOf(bytes);
    ZARN_POISON(block, slot);
    if (ThreadCache* cache = activeCache) {
        const size_t cls = classOf(slot);
        cache->released[cls][cache->releasedCount[cls]++] = block;
        if (cache->releasedCount[cls] == kBatchSlots)
            flush(*cache, cls);
        return;
    }
    Lock lock;
    state->classes[classOf(slot)].freeSlots.push_back(block);
    --state->blocks;
    state->slotBytes -= slot;
}

void orderReleasedSlots(size_t bytes, size_t takes)
{
    if (bytes == 0 || bytes > LargestSlot || takes < 2)
        return;
    const size_t slot = slotOf(bytes);
    if (activeCache)
        flush(*activeCache, classOf(slot));
    Lock lock;
    if (!state)
        return;
    // allocate takes from the back: the tail it will reach, highest first
    LargeVector<void*>& slots = state->classes[slot / SlotUnit - 1].freeSlots;
    const size_t n = std::min(takes, slots.size());
    void** tail = slots.data() + (slots.size() - n);
    if (std::is_sorted(tail, tail + n, std::greater<void*>()))
        return;
    // (slots given back in order, a level or a mesh released whole, cost the
    // sort one pass)
    sortByAddress(tail, tail + n);
    std::reverse(tail, tail + n);
}

void* permanentBlock(size_t bytes)
{
    constexpr size_t kAlign = 64;
#if defined(ZARN_ASAN)
    constexpr size_t kRedZone = kAlign; // poisoned after each block
#else
    constexpr size_t kRedZone = 0;
#endif
    if (bytes == 0 || bytes > kLargestPermanentBlock)
        return nullptr;
    const size_t taken = (bytes + kAlign - 1) / kAlign * kAlign + kRedZone;
    char* block;
    {
        Lock lock(blocksBusy);
        if (!blocksTried) {
            blocksTried = true;
            reserveRange(blocksNext, blocksEnd);
            blocksStart = blocksNext;
        }
        if (size_t(blocksEnd - blocksNext) < taken)
            return nullptr;
        block = blocksNext;
        blocksNext += taken;
#if defined(ZARN_ASAN)
        blockRoots.grow(blocksStart, blocksNext);
#endif
    }
    ZARN_POISON(block + taken - kRedZone, kRedZone);
    return block;
}

Usage usage()
{
    Lock lock;
    Usage result;
    if (!state)
        return result;
    result.blocks = state->blocks;
    result.slotBytes = state->slotBytes;
    result.carvedBytes = size_t(state->next - reinterpret_cast<char*>(rangeStart));
    return result;
}

} // namespace slotArena
