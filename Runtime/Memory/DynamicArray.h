#pragma once

// dynamic_array: the engine's growable array. Its storage lives under the
// memory label it carries; it can also wrap a buffer it does not own (top bit
// of the capacity word), which it never frees or reallocates.
//
// Trivially copyable elements move bytewise (by reallocation); any other
// element type (one holding a std::string, say) moves by its move
// constructor into fresh storage, so no element ever sees itself relocated.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/Memory/MemoryManager.h"

template <class T>
class dynamic_array
{
public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;

    static constexpr uint64_t kNotOwnedBit = uint64_t(1) << 63;
    static constexpr uint64_t kCapacityMask = ~kNotOwnedBit;

    dynamic_array() = default;
    explicit dynamic_array(MemLabelIdentifier label) : m_Label(label) {}
    dynamic_array(size_t count, MemLabelIdentifier label) : m_Label(label) { resize_initialized(count); }
    dynamic_array(size_t count, const T& value, MemLabelIdentifier label) : m_Label(label)
    {
        resize_initialized(count, value);
    }
    // Wraps a foreign buffer of `count` elements without taking ownership.
    dynamic_array(T* external, size_t count, MemLabelIdentifier label)
        : m_Data(external), m_Label(label), m_Size(count), m_Capacity(count | kNotOwnedBit)
    {
    }

    dynamic_array(const dynamic_array& other) : m_Label(other.m_Label) { assign(other.begin(), other.end()); }
    dynamic_array(dynamic_array&& other) noexcept { swap(other); }
    ~dynamic_array() { FreeData(); }

    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            FreeData();
            m_Size = 0;
            m_Capacity = 0;
            swap(other);
        }
        return *this;
    }

    void swap(dynamic_array& other) noexcept
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Label, other.m_Label);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }

    // Frees owned storage; a wrapped buffer is left alone.
    void FreeData()
    {
        if (m_Data != nullptr && !owns_data_not())
        {
            destroy_range(m_Data, m_Data + m_Size);
            FreeWithLabel(m_Data, m_Label);
        }
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    // Leaves everything as it was when the storage cannot be had (a byte
    // count that overflows, or a null the caller's options allowed).
    void reserve(size_t count)
    {
        if ((m_Capacity & kCapacityMask) >= count)
            return;
        size_t bytes;
        if (count > kCapacityMask || __builtin_mul_overflow(count, sizeof(T), &bytes))
            return;
        if (owns_data_not() || !kBytewise)
        {
            T* fresh = static_cast<T*>(AllocateAligned(bytes, alignof(T), m_Label, kAllocateOptionNone, "", __LINE__));
            if (fresh == nullptr)
                return;
            if constexpr (kBytewise)
            {
                if (m_Size != 0)
                    std::memcpy(static_cast<void*>(fresh), m_Data, m_Size * sizeof(T));
            }
            else
            {
                // A wrapped buffer's elements belong to its owner: copied, left as they are.
                if (owns_data_not())
                {
                    for (size_t i = 0; i < m_Size; ++i)
                        if constexpr (std::is_copy_constructible_v<T>)
                            new (fresh + i) T(m_Data[i]);
                        else
                            new (fresh + i) T(std::move(m_Data[i]));
                }
                else if (m_Data != nullptr)
                {
                    for (size_t i = 0; i < m_Size; ++i)
                        new (fresh + i) T(std::move_if_noexcept(m_Data[i]));
                    destroy_range(m_Data, m_Data + m_Size);
                    FreeWithLabel(m_Data, m_Label);
                }
            }
            m_Data = fresh;
            m_Capacity = count;
            return;
        }
        // Capacity changes only once the storage is there, so a failed
        // reallocation keeps data, size and capacity in step (and the old
        // buffer, which a failed reallocation leaves allocated).
        T* fresh = static_cast<T*>(ReallocateAligned(m_Data, bytes, alignof(T), m_Label, kAllocateOptionNone, "", __LINE__));
        if (fresh == nullptr)
            return;
        m_Data = fresh;
        m_Capacity = count;
    }

    void push_back(const T& value)
    {
        if (m_Size + 1 > (m_Capacity & kCapacityMask))
        {
            T copy(value); // value may live inside the array
            grow();
            if (m_Size + 1 > (m_Capacity & kCapacityMask))
                return;
            new (m_Data + m_Size) T(std::move(copy));
        }
        else
            new (m_Data + m_Size) T(value);
        ++m_Size;
    }

    // Only after a successful grow: a full array cannot take the element.
    T& emplace_back()
    {
        if (m_Size + 1 > (m_Capacity & kCapacityMask))
            grow();
        if (m_Size + 1 > (m_Capacity & kCapacityMask))
            std::abort();
        new (m_Data + m_Size) T();
        return m_Data[m_Size++];
    }

    void pop_back() { m_Data[--m_Size].~T(); }

    void resize_uninitialized(size_t count)
    {
        reserve(count);
        if (count <= capacity())
            m_Size = count;
    }
    void resize_initialized(size_t count, const T& value = T())
    {
        size_t old = size_t(m_Size);
        if (count > old)
        {
            T fill(value); // value may live inside the array, which reserve may move
            reserve(count);
            if (count > capacity())
                return;
            // Through a local pointer: byte stores via the member may alias the
            // array's own fields, which turns the fill into a reload per byte.
            T* data = m_Data;
            if constexpr (sizeof(T) == 1 && std::is_trivially_copyable_v<T>)
            {
                unsigned char byte;
                std::memcpy(&byte, &fill, 1);
                std::memset(static_cast<void*>(data + old), byte, count - old);
            }
            else
                for (T *p = data + old, *end = data + count; p != end; ++p)
                    new (p) T(fill);
        }
        else
            destroy_range(m_Data + count, m_Data + old);
        m_Size = count;
    }

    void clear()
    {
        destroy_range(m_Data, m_Data + m_Size);
        m_Size = 0;
    }

    void assign(const T* first, const T* last)
    {
        clear();
        size_t n = size_t(last - first);
        reserve(n);
        if (n > capacity())
            return;
        for (size_t i = 0; i < n; ++i)
            new (m_Data + i) T(first[i]);
        m_Size = n;
    }

    iterator insert(iterator where, const T& value)
    {
        size_t index = size_t(where - m_Data);
        T copy(value);
        if (m_Size + 1 > (m_Capacity & kCapacityMask))
            grow();
        if (m_Size + 1 > (m_Capacity & kCapacityMask))
            return m_Data + index;
        if constexpr (kBytewise)
        {
            std::memmove(static_cast<void*>(m_Data + index + 1), m_Data + index, (m_Size - index) * sizeof(T));
            new (m_Data + index) T(std::move(copy));
        }
        else if (index == m_Size)
            new (m_Data + index) T(std::move(copy));
        else
        {
            // Open the hole from the back: the last element moves into new
            // storage, the others are move-assigned one up.
            new (m_Data + m_Size) T(std::move(m_Data[m_Size - 1]));
            for (size_t i = size_t(m_Size) - 1; i > index; --i)
                m_Data[i] = std::move(m_Data[i - 1]);
            m_Data[index] = std::move(copy);
        }
        ++m_Size;
        return m_Data + index;
    }

    iterator erase(iterator where) { return erase(where, where + 1); }
    iterator erase(iterator first, iterator last)
    {
        // An empty range moves nothing (and an empty array has no storage to move).
        if (first == last)
            return first;
        size_t index = size_t(first - m_Data);
        size_t count = size_t(last - first);
        if constexpr (kBytewise)
        {
            destroy_range(first, last);
            std::memmove(static_cast<void*>(first), last, (m_Size - index - count) * sizeof(T));
        }
        else
        {
            T* end = m_Data + m_Size;
            T* to = first;
            for (T* from = last; from != end; ++from, ++to)
                *to = std::move(*from);
            destroy_range(to, end);
        }
        m_Size -= count;
        return m_Data + index;
    }
    // Moves the last element into the hole: O(1), order not kept.
    void erase_swap_back(iterator where)
    {
        size_t index = size_t(where - m_Data);
        if (index + 1 != m_Size)
            std::swap(m_Data[index], m_Data[m_Size - 1]);
        pop_back();
    }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    size_t size() const { return size_t(m_Size); }
    size_t capacity() const { return size_t(m_Capacity & kCapacityMask); }
    bool empty() const { return m_Size == 0; }
    bool owns_data() const { return !owns_data_not(); }
    MemLabelIdentifier get_memory_label() const { return m_Label; }
    void set_memory_label(MemLabelIdentifier label) { m_Label = label; }

    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T& front() { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }

    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }

private:
    static constexpr bool kBytewise = std::is_trivially_copyable_v<T>;

    bool owns_data_not() const { return (m_Capacity & kNotOwnedBit) != 0; }

    void grow()
    {
        // Doubling the capacity word also drops the not-owned bit.
        uint64_t next = m_Capacity << 1;
        reserve(size_t(next == 0 ? 1 : next));
    }

    static void destroy_range(T* first, T* last)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (; first != last; ++first)
                first->~T();
    }

    T* m_Data = nullptr;
    MemLabelIdentifier m_Label = kMemDynamicArray;
    uint64_t m_Size = 0;
    uint64_t m_Capacity = 0;
};
