#pragma once

#include <cassert>
#include <cstdint>
#include <type_traits>

#include "core/LargeBlocks.h"
#include "core/SlotArena.h"

// Zarn's growable array: {data, count, capacity}. The block holds capacity
// constructed elements (array new), of which the first count are in use.
// Growth is the only reallocation: the first block holds 2 elements, then
// the capacity doubles (2, 4, 8, ...), and every old slot, not only the used
// ones, is assigned into the new block. Copies are deep and exact: a copy
// owns a block of exactly count elements, and a copy of an array with no
// elements has no block. The block never shrinks except through clear().
//
// Slots of plain types are zero-filled when a block is made, so slots that
// setAt skips over hold 0 rather than garbage. Element access does not check
// bounds.
//
// A block of plain data may come from the slot arena instead of the heap
// (reserveInArena); growing such a block, or copying it, takes the arena
// again, and freeing it gives its slot back. A block of plain data of
// largeBlocks::kSmallest bytes or more comes from largeBlocks. Code that
// replaces `data` by hand takes the new block through newBlock and frees the
// old one through freeBlock.
template <class T>
class Array
{
public:
    T* data;
    int32_t count;
    int32_t capacity;

    constexpr Array() : data(nullptr), count(0), capacity(0) {}
    Array(const Array& other) : data(nullptr), count(0), capacity(0) { copyFrom(other); }
    Array& operator=(const Array& other);
    ~Array() { freeBlock(data, capacity); }

    T& operator[](int32_t i) { return data[i]; }
    const T& operator[](int32_t i) const { return data[i]; }

    // Without a block allocates 2 slots; otherwise doubles the capacity.
    // count is unchanged.
    void grow();
    // Stores value at index count, growing once when the block is full.
    void append(const T& value);
    // Appends value unless an equal element is already present.
    void appendUnique(const T& value);
    // Index of the first element equal to value, or -1.
    int32_t indexOf(const T& value) const;
    // Removes the first element equal to value, keeping the order of the
    // rest; does nothing when none is equal.
    void removeValue(const T& value);
    // Overwrites the slot at index (index >= 0), growing until it exists;
    // count becomes index + 1 when index was at or beyond it. Does nothing
    // for a negative index.
    void setAt(int32_t index, const T& value);
    // Inserts value at index (0 to count), moving the elements behind it up
    // one place; keeps one slot free behind the last element. Does nothing
    // when index lies outside 0 to count.
    void insertAt(int32_t index, const T& value);
    // Frees the block and returns to the empty state without a block.
    void clear();
    // Makes room for n elements in a block from the slot arena (from the heap
    // when T is not plain data, the block would be larger than an arena slot
    // or the arena has no room); the elements stay. Does nothing when the
    // block holds n already.
    void reserveInArena(int32_t n);

    // Whether blocks of T may live in the arena.
    static constexpr bool ArenaType = std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value;
    // A zero-filled block of n (> 0) elements, from the arena when inArena
    // and it has a slot for them, else from the heap.
    static T* newBlock(int32_t n, bool inArena);
    // Frees a block of capacity elements from either source; null is allowed.
    static void freeBlock(T* block, int32_t capacity);
    bool inArena() const { return ArenaType && data && slotArena::owns(data); }

private:
    void copyFrom(const Array& other);
};

// Hands source's block to the empty target, leaving source empty.
template <class T>
void takeBlock(Array<T>& target, Array<T>& source)
{
    assert(!target.data);
    target.data = source.data;
    target.count = source.count;
    target.capacity = source.capacity;
    source.data = nullptr;
    source.count = source.capacity = 0;
}

template <class T>
T* Array<T>::newBlock(int32_t n, bool inArena)
{
    if constexpr (ArenaType) {
        if (inArena) {
            if (void* slot = slotArena::allocate(size_t(n) * sizeof(T)))
                return static_cast<T*>(slot);
        }
        if (size_t(n) * sizeof(T) >= largeBlocks::kSmallest)
            return static_cast<T*>(largeBlocks::take(size_t(n) * sizeof(T), true));
    }
    return new T[n]();
}

template <class T>
void Array<T>::freeBlock(T* block, int32_t capacity)
{
    if constexpr (ArenaType) {
        if (block && slotArena::owns(block)) {
            slotArena::release(block, size_t(capacity) * sizeof(T));
            return;
        }
        if (block && size_t(capacity) * sizeof(T) >= largeBlocks::kSmallest) {
            largeBlocks::give(block);
            return;
        }
    }
    delete[] block;
}

template <class T>
void Array<T>::reserveInArena(int32_t n)
{
    if (n <= capacity && data)
        return;
    T* block = newBlock(n, true);
    for (int32_t i = 0; i < count; ++i)
        block[i] = data[i];
    freeBlock(data, capacity);
    data = block;
    capacity = n;
}

template <class T>
Array<T>& Array<T>::operator=(const Array& other)
{
    // Copy first and free the old block after, so that x = x stays intact.
    Array copy(other);
    T* oldData = data;
    const int32_t oldCapacity = capacity;
    data = copy.data;
    count = copy.count;
    capacity = copy.capacity;
    copy.data = oldData;
    copy.capacity = oldCapacity;
    return *this;
}

template <class T>
void Array<T>::copyFrom(const Array& other)
{
    if (other.count <= 0)
        return;
    data = newBlock(other.count, other.inArena());
    for (int32_t i = 0; i < other.count; ++i)
        data[i] = other.data[i];
    count = other.count;
    capacity = other.count;
}

template <class T>
void Array<T>::grow()
{
    if (!data || capacity <= 0) {
        freeBlock(data, capacity);
        data = newBlock(2, false);
        count = 0;
        capacity = 2;
        return;
    }
    T* block = newBlock(capacity * 2, inArena());
    for (int32_t i = 0; i < capacity; ++i)
        block[i] = data[i];
    freeBlock(data, capacity);
    data = block;
    capacity *= 2;
}

template <class T>
void Array<T>::append(const T& value)
{
    if (count >= capacity) {
        // value may live in the block that growing frees
        T kept = value;
        grow();
        data[count++] = kept;
        return;
    }
    data[count++] = value;
}

template <class T>
void Array<T>::appendUnique(const T& value)
{
    if (indexOf(value) < 0)
        append(value);
}

template <class T>
int32_t Array<T>::indexOf(const T& value) const
{
    for (int32_t i = 0; i < count; ++i) {
        if (data[i] == value)
            return i;
    }
    return -1;
}

template <class T>
void Array<T>::removeValue(const T& value)
{
    const int32_t at = indexOf(value);
    if (at < 0)
        return;
    for (int32_t i = at; i + 1 < count; ++i)
        data[i] = data[i + 1];
    --count;
}

template <class T>
void Array<T>::setAt(int32_t index, const T& value)
{
    if (index < 0)
        return;
    T kept = value;
    while (index >= capacity)
        grow();
    data[index] = kept;
    if (index >= count)
        count = index + 1;
}

template <class T>
void Array<T>::insertAt(int32_t index, const T& value)
{
    if (index < 0 || index > count)
        return;
    T kept = value;
    while (index >= capacity)
        grow();
    while (count >= capacity - 1)
        grow();
    for (int32_t i = count; i > index; --i)
        data[i] = data[i - 1];
    data[index] = kept;
    ++count;
}

template <class T>
void Array<T>::clear()
{
    freeBlock(data, capacity);
    data = nullptr;
    count = 0;
    capacity = 0;
}
