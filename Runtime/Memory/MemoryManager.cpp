// Interim memory manager over the system heap, so that the modules above can
// build and test while the real allocators land. Same entry points.
#include "Runtime/Memory/MemoryManager.h"

#include <cstdlib>
#include <cstring>

namespace
{
size_t RoundAlignment(size_t alignment)
{
    return ((alignment - 1) | 15) + 1;
}

struct Header
{
    size_t size;
    size_t offset;
};
} // namespace

MemoryManager& GetMemoryManager()
{
    static MemoryManager manager;
    return manager;
}

void* MemoryManager::Allocate(size_t size, size_t alignment, MemLabelIdentifier, int, const char*, int)
{
    if (size == 0)
        size = 1;
    alignment = RoundAlignment(alignment);
    if (size > SIZE_MAX - alignment - 65536)
        return nullptr;
    char* raw = static_cast<char*>(std::malloc(size + alignment + sizeof(Header)));
    if (raw == nullptr)
        return nullptr;
    uintptr_t p = (reinterpret_cast<uintptr_t>(raw) + sizeof(Header) + alignment - 1) & ~(uintptr_t)(alignment - 1);
    Header* h = reinterpret_cast<Header*>(p) - 1;
    h->size = size;
    h->offset = p - reinterpret_cast<uintptr_t>(raw);
    return reinterpret_cast<void*>(p);
}

void* MemoryManager::Reallocate(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, int options,
                                const char* file, int line)
{
    if (ptr == nullptr)
        return Allocate(size, alignment, label, options, file, line);
    if (size == 0)
    {
        Deallocate(ptr, label);
        return nullptr;
    }
    void* n = Allocate(size, alignment, label, options, file, line);
    if (n == nullptr)
        return nullptr;
    Header* h = static_cast<Header*>(ptr) - 1;
    std::memcpy(n, ptr, h->size < size ? h->size : size);
    Deallocate(ptr, label);
    return n;
}

void MemoryManager::Deallocate(void* ptr, MemLabelIdentifier)
{
    if (ptr == nullptr)
        return;
    Header* h = static_cast<Header*>(ptr) - 1;
    std::free(static_cast<char*>(ptr) - h->offset);
}

void MemoryManager::ThreadInitialize(size_t) {}
void MemoryManager::ThreadCleanup() {}
void MemoryManager::FrameMaintenance(bool) {}
void MemoryManager::ThreadFrameMaintenance() {}
size_t MemoryManager::GetTotalAllocatedMemory() { return 0; }
size_t MemoryManager::GetTotalReservedMemory() { return 0; }
size_t MemoryManager::GetTotalUnusedReservedMemory() { return 0; }

void* AllocateAligned(size_t size, size_t alignment, MemLabelIdentifier label, int options, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, alignment, label, options, file, line);
}

void* AllocateWithLabel(size_t size, MemLabelIdentifier label, size_t alignment, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, alignment, label, kAllocateOptionNone, file, line);
}

void* ReallocateAligned(void* ptr, size_t size, size_t alignment, MemLabelIdentifier label, int options,
                        const char* file, int line)
{
    return GetMemoryManager().Reallocate(ptr, size, alignment, label, options, file, line);
}

void FreeWithLabel(void* ptr, MemLabelIdentifier label)
{
    GetMemoryManager().Deallocate(ptr, label);
}

void DeleteWithLabel(void* ptr, MemLabelIdentifier label) noexcept
{
    GetMemoryManager().Deallocate(ptr, label);
}
