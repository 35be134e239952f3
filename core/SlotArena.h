#pragma once

#include <cstddef>
#include <cstdint>

// Small blocks of plain data from one process-wide arena: the corner lists of
// faces and the face lists of edges, a few million of them in a large mesh.
//
// The arena is one reserved address range (huge pages asked for where the
// system offers them), carved into runs of slots of 16, 32, ... 256 bytes; a
// block lives in the slot of the smallest size that holds it, with no header.
// Released slots go back to their size's free list and are handed out again;
// the range is never returned to the system, as the element pools keep
// their objects. Where no range can be reserved, allocate returns null and
// the caller takes the heap.
//
// Because owns() is a range test, a block's owner can always tell where it
// came from without storing it. Under AddressSanitizer every byte outside the
// blocks handed out is poisoned, so overflows and use after release are
// reported as for heap blocks.
namespace slotArena {

constexpr size_t SlotUnit = 16;
constexpr size_t LargestSlot = 256;

// The reserved range; both 0 until the first allocate.
extern uintptr_t rangeStart;
extern uintptr_t rangeBytes;

inline bool owns(const void* p) { return uintptr_t(p) - rangeStart < rangeBytes; }

// A zero-filled block of bytes (1 to LargestSlot), or null when bytes is
// outside that span or the arena has no room left.
void* allocate(size_t bytes);
// Gives back a block that allocate handed out for the same byte count.
void release(void* block, size_t bytes);
// Orders the released slots that the next takes blocks of bytes will get so
// that they come out in ascending address order. A builder calls it before
// making many blocks it will then walk in the order it made them: slots that
// edits gave back in scattered order would otherwise miss the cache at each.
void orderReleasedSlots(size_t bytes, size_t takes);

// While a Batch lives on a thread, allocate and release there move slots
// between the shared free lists and the thread's own cache over a hundred at
// a time under one lock, instead of taking the lock for every block: a level
// build makes millions of blocks, and each lock taken waits for every store
// before it. Blocks come out in the order they would without it. The cache
// goes back when the outermost Batch of the thread ends, and a size's part of
// it before orderReleasedSlots of that size; until then its slots count as
// handed out in usage().
class Batch
{
public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
};

// Zero-filled storage of bytes (1 to kLargestPermanentBlock), 64-byte
// aligned, from a second range with the same huge-page advice, that is never
// given back: the blocks of the element pools. Null when the range has no
// room (or bytes is outside that span); the caller takes the heap.
constexpr size_t kLargestPermanentBlock = size_t(64) << 20;
void* permanentBlock(size_t bytes);

struct Usage {
    size_t blocks = 0;      // blocks handed out and not released
    size_t slotBytes = 0;   // bytes of their slots
    size_t carvedBytes = 0; // bytes of the range cut into slots so far
};
Usage usage();

} // namespace slotArena
