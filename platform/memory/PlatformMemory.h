#pragma once

// System heap and virtual memory, the only doors the allocators use to reach
// the operating system.

#include <cstddef>

// System heap.
void* PlatformMalloc(size_t size);
void* PlatformRealloc(void* ptr, size_t size);
void PlatformFree(void* ptr);
// Null on failure; alignment is a power of two and a multiple of sizeof(void*).
void* PlatformAlignedMalloc(size_t size, size_t alignment);
// Usable size of a block this process took from the system heap. Only valid
// for live blocks of ours: callers track their own blocks first.
size_t PlatformMallocSize(const void* ptr);

// Virtual memory.
size_t PlatformGetPageSize();
// An anonymous read-write mapping, the address only a hint; null on failure.
void* PlatformMapAnonymous(void* hint, size_t size);
void PlatformUnmap(void* address, size_t size);
enum PlatformPageAccess
{
    kPageNoAccess,
    kPageReadOnly,
    kPageReadWrite,
};
bool PlatformProtect(void* address, size_t size, PlatformPageAccess access);
// The contents are not needed any more (the pages may be dropped).
void PlatformDiscardPages(void* address, size_t size);

// Sleeps the calling thread (used by allocators that retry).
void PlatformSleepSeconds(double seconds);
