#pragma once

// The engine's allocation entry points. Every allocation names a memory
// label and is freed under the label it was allocated with (a wrong label is
// tolerated: the owner search finds the right allocator).

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "Runtime/Memory/MemoryLabels.h"

enum AllocateOptions : int
{
    kAllocateOptionNone = 0,
    // The caller copes with a null result: no out-of-memory report.
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};

void* AllocateAligned(size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file, int line);
void* AllocateWithLabel(size_t size, MemLabelIdentifier label, size_t alignment, const char* file, int line);
void* ReallocateAligned(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, int options,
                        const char* file, int line);
void FreeWithLabel(void* ptr, MemLabelIdentifier label);
void DeleteWithLabel(void* ptr, MemLabelIdentifier label) noexcept;

#define ZZ_MALLOC(label, size) AllocateWithLabel((size), (label), 16, "", __LINE__)
#define ZZ_MALLOC_ALIGNED(label, size, align) AllocateWithLabel((size), (label), (align), "", __LINE__)
#define ZZ_REALLOC(label, ptr, size) ReallocateAligned((ptr), (size), 16, (label), 0, "", __LINE__)
#define ZZ_FREE(label, ptr) FreeWithLabel((ptr), (label))

// Typed helpers: construct in memory of a label, destroy and free under it.
template <class T, class... Args>
inline T* NewWithLabel(MemLabelIdentifier label, Args&&... args)
{
    void* p = AllocateAligned(sizeof(T), alignof(T), label, kAllocateOptionNone, "", 0);
    return new (p) T(std::forward<Args>(args)...);
}

template <class T>
inline void DeleteObjectWithLabel(T* object, MemLabelIdentifier label)
{
    if (object == nullptr)
        return;
    object->~T();
    FreeWithLabel(object, label);
}

class BaseAllocator;

// The process-wide memory manager. Built on first use in static storage;
// serves everything from the fallback heap until the main thread's first
// ThreadInitialize sets up the real allocators.
class MemoryManager
{
public:
    void* Allocate(size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file, int line);
    void* Reallocate(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, int options,
                     const char* file, int line);
    void Deallocate(void* ptr, MemLabelIdentifier label);

    // Every engine thread brackets its work with these; the main thread's
    // first call sets up the allocators.
    void ThreadInitialize(size_t tempBlockSize);
    void ThreadCleanup();

    void FrameMaintenance(bool cleanup);
    void ThreadFrameMaintenance();

    size_t GetTotalAllocatedMemory();
    size_t GetTotalReservedMemory();
    size_t GetTotalUnusedReservedMemory();

private:
    struct State;
    State* m_State = nullptr;
    friend MemoryManager& GetMemoryManager();
};

MemoryManager& GetMemoryManager();
