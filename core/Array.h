#pragma once

#include <cstdint>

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
    ~Array() { delete[] data; }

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

private:
    void copyFrom(const Array& other);
};

template <class T>
Array<T>& Array<T>::operator=(const Array& other)
{
    // Copy first and free the old block after, so that x = x stays intact.
    Array copy(other);
    T* oldData = data;
    data = copy.data;
    count = copy.count;
    capacity = copy.capacity;
    copy.data = oldData;
    return *this;
}

template <class T>
void Array<T>::copyFrom(const Array& other)
{
    if (other.count <= 0)
        return;
    data = new T[other.count]();
    for (int32_t i = 0; i < other.count; ++i)
        data[i] = other.data[i];
    count = other.count;
    capacity = other.count;
}

template <class T>
void Array<T>::grow()
{
    if (!data || capacity <= 0) {
        delete[] data;
        data = new T[2]();
        count = 0;
        capacity = 2;
        return;
    }
    T* block = new T[capacity * 2]();
    for (int32_t i = 0; i < capacity; ++i)
        block[i] = data[i];
    delete[] data;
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
    delete[] data;
    data = nullptr;
    count = 0;
    capacity = 0;
}
