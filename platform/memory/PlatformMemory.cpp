/*
 * Forwards heap, mapping and sleep requests to the C library and the kernel. Failures come back as
 * null or false, except that unmapping and discarding drop the result. Only the page size is
 * remembered, so callers keep the sizes of their own mappings.
 */
#include "platform/memory/PlatformMemory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

void* PlatformMalloc(size_t size)
{
    return std::malloc(size);
}

void* PlatformRealloc(void* ptr, size_t size)
{
    return std::realloc(ptr, size);
}

void PlatformFree(void* ptr)
{
    std::free(ptr);
}

void* PlatformAlignedMalloc(size_t size, size_t alignment)
{
    void* result = nullptr;
    if (posix_memalign(&result, alignment, size) != 0)
        return nullptr;
    return result;
}

size_t PlatformMallocSize(const void* ptr)
{
    return ptr != nullptr ? malloc_usable_size(const_cast<void*>(ptr)) : 0;
}

size_t PlatformGetPageSize()
{
    static const size_t pageSize = size_t(sysconf(_SC_PAGESIZE));
    return pageSize;
}

void* PlatformMapAnonymous(void* hint, size_t size)
{
    void* result = mmap(hint, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not null, so it is translated for callers.
    return result == MAP_FAILED ? nullptr : result;
}

void PlatformUnmap(void* address, size_t size)
{
    if (address != nullptr)
        munmap(address, size);
}

bool PlatformProtect(void* address, size_t size, PlatformPageAccess access)
{
    int prot = PROT_NONE;
    if (access == kPageReadOnly)
        prot = PROT_READ;
    else if (access == kPageReadWrite)
        prot = PROT_READ | PROT_WRITE;
    return mprotect(address, size, prot) == 0;
}

void PlatformDiscardPages(void* address, size_t size)
{
    madvise(address, size, MADV_DONTNEED);
}

void PlatformSleepSeconds(double seconds)
{
    if (seconds <= 0)
        return;
    timespec ts;
    ts.tv_sec = time_t(seconds);
    ts.tv_nsec = long((seconds - double(ts.tv_sec)) * 1e9);
    // A signal cuts nanosleep short and leaves the remaining time in ts, so the loop sleeps just
    // the rest. 1.5 seconds starts as 1 s and 500000000 ns.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR)
    {
    }
}
