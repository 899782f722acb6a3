/*
 * Gives standard containers an allocator whose memory goes through AllocateAligned and
 * FreeWithLabel under the label fixed as a template argument. It holds no state: rebind and the
 * converting constructor change the element type but keep the label, and allocators of one label
 * compare equal, so either may free what the other allocated.
 */
#pragma once

// A standard allocator that serves containers (sparsehash tables, std maps)
// from one memory label.

#include <cstddef>

#include "Runtime/Memory/MemoryManager.h"

template <class T, MemLabelIdentifier Label>
class LabelAllocator
{
public:
    typedef T value_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    template <class U>
    struct rebind
    {
        typedef LabelAllocator<U, Label> other;
    };

    LabelAllocator() = default;
    template <class U>
    LabelAllocator(const LabelAllocator<U, Label>&)
    {
    }

    T* allocate(size_t n)
    {
        return static_cast<T*>(AllocateAligned(n * sizeof(T), alignof(T), Label, kAllocateOptionNone, "", __LINE__));
    }
    void deallocate(T* p, size_t) { FreeWithLabel(p, Label); }
    size_t max_size() const { return size_t(-1) / sizeof(T); }

    // Label is shared by both sides, so allocators of different labels have no comparison here.
    template <class U>
    bool operator==(const LabelAllocator<U, Label>&) const
    {
        return true;
    }
    template <class U>
    bool operator!=(const LabelAllocator<U, Label>&) const
    {
        return false;
    }
};
