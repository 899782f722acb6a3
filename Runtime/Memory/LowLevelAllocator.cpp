/*
 * Serves zeroed blocks from PlatformMalloc, checking the product of count and size first, so that
 * a wrapped total never reaches the heap.
 */
#include "Runtime/Memory/LowLevelAllocator.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"

void* CallocChecked(size_t count, size_t size)
{
    size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total))
    {
        WriteLogMessage("Overflow in memory allocator.", 0, "", 0, kLogError);
        return nullptr;
    }
    void* p = PlatformMalloc(total);
    if (p != nullptr)
        std::memset(p, 0, total);
    return p;
}
