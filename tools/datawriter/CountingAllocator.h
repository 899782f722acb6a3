#pragma once

// A heap allocator for animation blocks that counts what is live and what
// was ever allocated, so tests see leaks and allocations made by
// operations that must not allocate.

#include <cstdlib>
#include <unordered_set>

#include "Runtime/AnimationData/Allocator.h"

struct CountingAllocator : zuzuvoz::memory::Allocator
{
    size_t allocations = 0;
    std::unordered_set<void*> live;

    void* Allocate(size_t size, size_t alignment) override
    {
        if (alignment < sizeof(void*))
            alignment = sizeof(void*);
        size = (size + alignment - 1) / alignment * alignment;
        void* p = std::aligned_alloc(alignment, size == 0 ? alignment : size);
        ++allocations;
        live.insert(p);
        return p;
    }
    void Deallocate(void* p) override
    {
        if (p == nullptr)
            return;
        live.erase(p);
        std::free(p);
    }
    virtual ~CountingAllocator() = default;
};
