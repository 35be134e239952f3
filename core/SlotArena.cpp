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
    std::vector<void*> freeSlots;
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

} // namespace

void* allocate(size_t bytes)
{
    if (bytes == 0 || bytes > LargestSlot)
        return nullptr;
    const size_t slot = (bytes + SlotUnit - 1) / SlotUnit * SlotUnit;
    void* block = nullptr;
    bool fresh = false;
    {
        Lock lock;
        if (!tried)
            startSlots();
        if (!rangeBytes)
            return nullptr;
        SizeClass& sizeClass = state->classes[slot / SlotUnit - 1];
        if (!sizeClass.freeSlots.empty()) {
            block = sizeClass.freeSlots.back();
            sizeClass.freeSlots.pop_back();
        } else {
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
            block = sizeClass.cursor;
            sizeClass.cursor += slot;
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
    const size_t slot = (bytes + SlotUnit - 1) / SlotUnit * SlotUnit;
    ZARN_POISON(block, slot);
    Lock lock;
    state->classes[slot / SlotUnit - 1].freeSlots.push_back(block);
    --state->blocks;
    state->slotBytes -= slot;
}

void orderReleasedSlots(size_t bytes, size_t takes)
{
    if (bytes == 0 || bytes > LargestSlot || takes < 2)
        return;
    const size_t slot = (bytes + SlotUnit - 1) / SlotUnit * SlotUnit;
    Lock lock;
    if (!state)
        return;
    // allocate takes from the back: the tail it will reach, highest first
    std::vector<void*>& slots = state->classes[slot / SlotUnit - 1].freeSlots;
    const size_t n = std::min(takes, slots.size());
    void** tail = slots.data() + (slots.size() - n);
    if (std::is_sorted(tail, tail + n, std::greater<void*>()))
        return;
    // slots given back in order (a level or a mesh released whole) need
    // turning only
    if (!std::is_sorted(tail, tail + n, std::less<void*>()))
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
