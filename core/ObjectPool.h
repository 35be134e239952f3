#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <type_traits>

#include "core/AddressSanitizer.h"
#include "core/Array.h"
#include "core/ElementFlags.h"
#include "core/SlotArena.h"

// The free list of one pooled class T (every mesh element and shape).
//
// Elements are made and dropped in large numbers by every edit, subdivision
// step and undo record, and they are identified by their addresses
// everywhere (undo records, selections, element lists). So objects are never
// freed: storage comes in blocks of 2000 objects (from the huge-page range of
// slotArena::permanentBlock, else from malloc), a released
// object goes back on the free list, and the next allocate hands out the
// object released last. A block's objects keep their addresses for the
// whole run.
//
// The pool knows one thing of T: its 16-bit `flags` word, whose InUse bit it
// sets while an object is handed out. allocate returns unconstructed
// storage; the caller constructs T in place, and T's constructor keeps the
// bits ElementFlags::KeptByConstructor of the storage, InUse among them:
//
//     Vertex* v = new (ObjectPool<Vertex>::allocate()) Vertex(...);
//
// A pooled class needs a user-provided constructor for every form used this
// way: "new (p) T()" with an implicit default constructor zero-fills the
// storage first and so drops InUse.
//
// Each class has one process-wide pool, ObjectPool<T>::shared; it is
// constant-initialised, so it can be used during static initialisation.
//
// A check for uses of released objects, under AddressSanitizer: with the
// environment variable ZARN_POOL_QUARANTINE=n, a released object is
// poisoned except for its flag word (which release, the constructor and the
// InUse checks of callers read) and its virtual table pointer, and the last
// n released objects of each class are held back from reuse, oldest first
// out; so any other use of a released object, through a stale pointer
// above all, is reported with the stacks of the use and the release.
// Without it reuse stays last in, first out, and nothing is poisoned.
template <class T>
class ObjectPool
{
public:
    static constexpr int32_t BlockSize = 2000;

    // Storage for one T from the shared pool, InUse set, not constructed.
    // Stops the program with a message when no memory can be had.
    static T* allocate() { return shared.allocateObject(); }
    // Storage for n objects under one lock: out[0..n) get exactly the objects
    // n calls of allocate would hand out, in the same order.
    static void allocate(T** out, int32_t n) { shared.allocateObjects(out, n); }
    // Puts an object back on the shared pool's free list; does nothing when
    // its InUse bit is clear, so a second release puts nothing back.
    static void release(T* object) { shared.releaseObject(object); }

    // While one lives on a thread, the objects released there go back to the
    // shared pool's free list a few hundred at a time under one lock, in the
    // order released: a level of millions of elements took the mutex for
    // each. An allocate on the thread puts them back first, so reuse stays
    // last in, first out. They are all back when the outermost one ends.
    class ReleaseBatch
    {
    public:
        ReleaseBatch() { ++releaseBuffer().depth; }
        ~ReleaseBatch()
        {
            ReleaseBuffer& buffer = releaseBuffer();
            if (--buffer.depth == 0)
                shared.putBackReleased(buffer);
        }
        ReleaseBatch(const ReleaseBatch&) = delete;
        ReleaseBatch& operator=(const ReleaseBatch&) = delete;
    };

    static ObjectPool shared;

    Array<T*> freeList;
    std::mutex mutex;

    constexpr ObjectPool() = default;
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;
    // Frees the free list's and quarantine's own arrays only; pooled
    // objects are never freed.
    ~ObjectPool()
    {
        freeList.clear();
        quarantine.clear();
    }

    T* allocateObject();
    void allocateObjects(T** out, int32_t n);
    void releaseObject(T* object);

    // The flag word of an object, or of unconstructed storage for one (read
    // without a member access, which needs a constructed object).
    static uint16_t& flagWord(T* object);

private:
    // Every piece of storage starts with a header that links it to the one
    // before, so that the storage stays reachable from the pool (for leak
    // checkers) even after the free list is gone at exit.
    static constexpr size_t HeaderSize = alignof(std::max_align_t);
    static_assert(alignof(T) <= alignof(std::max_align_t), "pooled classes need at most malloc's alignment");

    T* newStorage(size_t objects);
    // The flag word of fresh storage, which holds whatever malloc left; the
    // empty asm tells the optimiser so, instead of treating it as unset.
    static uint16_t& freshFlagWord(T* storage)
    {
        uint16_t& word = flagWord(storage);
#if defined(__GNUC__)
        asm("" : "+m"(word));
#endif
        return word;
    }
    // allocateObject with the mutex held.
    T* takeObject();

    // Poisons a released object but its flag word and virtual table pointer;
    // unpoisons a handed-out one.
    static void poisonReleased(T* object);
    static void unpoisonTaken(T* object);
    // Puts a released object on the free list, through the quarantine when
    // one is asked for; with the mutex held.
    void putBack(T* object);

    // The objects a thread released under a ReleaseBatch, not yet back.
    struct ReleaseBuffer {
        static constexpr int32_t Size = 256;
        int32_t depth = 0;
        int32_t count = 0;
        T* objects[Size] = {};
    };
    static ReleaseBuffer& releaseBuffer()
    {
        static thread_local ReleaseBuffer buffer;
        return buffer;
    }
    // Puts a buffer's objects back, taking the mutex; putBackHeld with the
    // mutex held. Only the shared pool has buffers.
    void putBackReleased(ReleaseBuffer& buffer)
    {
        if (buffer.count == 0)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        putBackHeld(buffer);
    }
    void putBackHeld(ReleaseBuffer& buffer)
    {
        for (int32_t i = 0; i < buffer.count; ++i)
            putBack(buffer.objects[i]);
        buffer.count = 0;
    }

    void* lastStorage = nullptr;
    // Released objects held back from reuse, a ring of
    // objectPoolQuarantineSize() slots whose oldest entry is at quarantineHead.
    Array<T*> quarantine;
    int32_t quarantineHead = 0;
};

// The quarantine length ZARN_POOL_QUARANTINE asks for; 0 (no quarantine, no
// poisoning) without it or without AddressSanitizer.
inline int32_t objectPoolQuarantineSize()
{
#if defined(ZARN_ASAN)
    static const int32_t size = [] {
        const char* text = std::getenv("ZARN_POOL_QUARANTINE");
        const long n = text ? std::strtol(text, nullptr, 10) : 0;
        return n > 0 ? int32_t(n < (1L << 24) ? n : (1L << 24)) : 0;
    }();
    return size;
#else
    return 0;
#endif
}

template <class T>
ObjectPool<T> ObjectPool<T>::shared;

template <class T>
uint16_t& ObjectPool<T>::flagWord(T* object)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    constexpr size_t offset = offsetof(T, flags);
#pragma GCC diagnostic pop
    return *reinterpret_cast<uint16_t*>(reinterpret_cast<char*>(object) + offset);
}

template <class T>
T* ObjectPool<T>::newStorage(size_t objects)
{
    // blocks come from the huge-page range when it has room: a large mesh
    // touches hundreds of megabytes of fresh pool storage
    void* storage = slotArena::permanentBlock(HeaderSize + objects * sizeof(T));
    if (!storage)
        storage = std::malloc(HeaderSize + objects * sizeof(T));
    if (!storage)
        return nullptr;
    *static_cast<void**>(storage) = lastStorage;
    lastStorage = storage;
    return reinterpret_cast<T*>(static_cast<char*>(storage) + HeaderSize);
}

template <class T>
T* ObjectPool<T>::allocateObject()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (this == &shared)
        putBackHeld(releaseBuffer());
    return takeObject();
}

template <class T>
void ObjectPool<T>::allocateObjects(T** out, int32_t n)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (this == &shared)
        putBackHeld(releaseBuffer());
    for (int32_t i = 0; i < n; ++i)
        out[i] = takeObject();
}

template <class T>
T* ObjectPool<T>::takeObject()
{
    if (freeList.count == 0) {
        T* block = newStorage(BlockSize);
        if (block) {
            for (int32_t i = 0; i < BlockSize; ++i) {
                uint16_t& word = freshFlagWord(block + i);
                word = uint16_t(word & ~ElementFlags::InUse);
                freeList.append(block + i);
            }
        } else {
            T* single = newStorage(1);
            if (!single) {
                std::fprintf(stderr, "Zarn: out of memory: no storage left for a pooled object of %zu bytes\n",
                             sizeof(T));
                std::abort();
            }
            uint16_t& word = freshFlagWord(single);
            word = uint16_t(word | ElementFlags::InUse);
            return single;
        }
    }
    T* object = freeList.data[--freeList.count];
    unpoisonTaken(object);
    flagWord(object) = uint16_t(flagWord(object) | ElementFlags::InUse);
    return object;
}

template <class T>
void ObjectPool<T>::poisonReleased(T* object)
{
#if defined(ZARN_ASAN)
    if (objectPoolQuarantineSize() == 0)
        return;
    ZARN_POISON(object, sizeof(T));
    // the sanitizer's type check reads the virtual table pointer of an
    // object before any member access, the flag word's included
    if (std::is_polymorphic<T>::value)
        ZARN_UNPOISON(object, sizeof(void*));
    ZARN_UNPOISON(&flagWord(object), sizeof(uint16_t));
#else
    (void)object;
#endif
}

template <class T>
void ObjectPool<T>::unpoisonTaken(T* object)
{
#if defined(ZARN_ASAN)
    ZARN_UNPOISON(object, sizeof(T));
#else
    (void)object;
#endif
}

template <class T>
void ObjectPool<T>::putBack(T* object)
{
    const int32_t held = objectPoolQuarantineSize();
    if (held == 0) {
        freeList.append(object);
        return;
    }
    if (quarantine.count < held) {
        quarantine.append(object);
        return;
    }
    freeList.append(quarantine.data[quarantineHead]);
    quarantine.data[quarantineHead] = object;
    quarantineHead = (quarantineHead + 1) % held;
}

template <class T>
void ObjectPool<T>::releaseObject(T* object)
{
    if (!object || !(flagWord(object) & ElementFlags::InUse))
        return;
    flagWord(object) = uint16_t(flagWord(object) & ~ElementFlags::InUse);
    poisonReleased(object);
    if (this == &shared) {
        ReleaseBuffer& buffer = releaseBuffer();
        if (buffer.depth > 0) {
            buffer.objects[buffer.count++] = object;
            if (buffer.count == ReleaseBuffer::Size)
                putBackReleased(buffer);
            return;
        }
    }
    std::lock_guard<std::mutex> lock(mutex);
    putBack(object);
}
