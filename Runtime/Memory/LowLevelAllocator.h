#pragma once

// The system heap as the heap allocators' template argument.

#include <cstddef>

#include "platform/memory/PlatformMemory.h"

struct LowLevelAllocator
{
    static void* Malloc(size_t size) { return PlatformMalloc(size); }
    static void* Realloc(void* ptr, size_t size) { return PlatformRealloc(ptr, size); }
    static void Free(void* ptr) { PlatformFree(ptr); }
};

// Zeroed memory from the system heap; null (and "Overflow in memory
// allocator." as an error) when count * size does not fit.
void* CallocChecked(size_t count, size_t size);
