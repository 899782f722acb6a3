/*
 * Gives each block its own page mapping and places it against a last page that can be protected,
 * so that running past the end faults. Reserve picks the address, Allocate writes the header and
 * registers the pointer in m_Blocks, and the other methods ask that registry before they read a
 * header. Deallocate returns the whole mapping to the system.
 */
#include "Runtime/Memory/DebugAllocator.h"

#include <cstring>

#include "platform/memory/PlatformMemory.h"

// In front of each block: the mapping's start and length (64-bit each), then
// the 16-byte header: the requested size, the distance from the mapping's
// start and the mapping's size minus the requested size (16-bit each, kept
// at most 0xFFFF; the 64-bit words are what is used), and the marker.
namespace
{
const uint32_t kMarker = 0xD09F00D;

struct Header
{
    uint64_t mappingStart;
    uint64_t mappingLength;
    uint64_t size;
    uint16_t distance;
    uint16_t difference;
    uint32_t marker;
};
static_assert(sizeof(Header) == 32, "debug allocator header");

inline Header* HeaderOf(const void* ptr)
{
    return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(ptr)) - sizeof(Header));
}

inline uint16_t Clamp16(size_t v)
{
    return uint16_t(v > 0xFFFF ? 0xFFFF : v);
}
} // namespace

DebugAllocator::DebugAllocator(const char* name) : BaseAllocator(name)
{
    m_PageSize = PlatformGetPageSize();
    m_Granularity = m_PageSize;
    // Maps and releases one page just to learn where the system places mappings; the search for
    // addresses starts right above it.
    char* page = static_cast<char*>(PlatformMapAnonymous(nullptr, m_PageSize));
    if (page != nullptr)
    {
        m_NextAddress.store(uint64_t(reinterpret_cast<uintptr_t>(page + m_PageSize)));
        PlatformUnmap(page, m_PageSize);
    }
}

char* DebugAllocator::Reserve(size_t mapping)
{
    for (int i = 0; i < 33; ++i)
    {
        // The first try advances by the mapping alone and later ones by a growing gap. With
        // 4096-byte pages, an equal granularity and a mapping of 12288, the steps are 12288, 16384
        // and 24576.
        uint64_t step = (uint64_t(mapping) + (uint64_t(m_PageSize) << i) + m_Granularity - m_PageSize - 1) &
                        ~uint64_t(m_Granularity - 1);
        // The atomic add gives concurrent callers different start addresses without the mutex.
        uint64_t address = m_NextAddress.fetch_add(step);
        char* result = static_cast<char*>(PlatformMapAnonymous(reinterpret_cast<void*>(uintptr_t(address)), mapping));
        if (result == nullptr)
            continue;
        // The address is only a request; a mapping placed more than one granule below it is given
        // back and the next step tried.
        if (uint64_t(reinterpret_cast<uintptr_t>(result)) + m_Granularity >= address)
            return result;
        PlatformUnmap(result, mapping);
    }
    // No address above the earlier blocks was free: take what the system
    // gives and go on above it.
    char* result = static_cast<char*>(PlatformMapAnonymous(nullptr, mapping));
    if (result != nullptr)
        m_NextAddress.store(uint64_t(reinterpret_cast<uintptr_t>(result + mapping)));
    return result;
}

void* DebugAllocator::Allocate(size_t size, size_t alignment)
{
    if (alignment < 16)
        alignment = 16;
    size_t mapping;
    // Room for the block, its alignment, the header and the guard page, rounded up to whole pages.
    // Size 100 with alignment 16 and 4096-byte pages gives 12288.
    if (__builtin_add_overflow(size, alignment + 2 * m_PageSize + 15 + m_PageSize - 1, &mapping))
        return nullptr;
    mapping &= ~(m_PageSize - 1);
    char* start = Reserve(mapping);
    if (start == nullptr)
        return nullptr;
    char* guard = start + mapping - m_PageSize;
    // Mode 2 makes reads and writes of the guard page fault, mode 1 only writes; other values
    // leave it as mapped.
    if (m_GuardMode == 2)
    {
        PlatformProtect(guard, m_PageSize, kPageNoAccess);
        PlatformDiscardPages(guard, m_PageSize);
    }
    else if (m_GuardMode == 1)
        PlatformProtect(guard, m_PageSize, kPageReadOnly);

    // Continuing the example, the guard is at offset 8192 and 8092 is aligned down to 8080. The
    // block ends at 8180, so up to alignment - 1 bytes before the guard stay unprotected.
    char* ptr = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(guard - size) & ~uintptr_t(alignment - 1));
    Header* h = HeaderOf(ptr);
    h->mappingStart = uint64_t(reinterpret_cast<uintptr_t>(start));
    h->mappingLength = mapping;
    h->size = size;
    h->distance = Clamp16(size_t(ptr - start));
    h->difference = Clamp16(mapping - size);
    h->marker = kMarker;
    // Registered before the statistics change, so a refusal only has the mapping to undo.
    if (!m_Blocks.Set(ptr))
    {
        PlatformUnmap(start, mapping);
        return nullptr;
    }
    // The base class updates its counters with separate loads and stores, which need one writer at
    // a time.
    PlatformAutoLock lock(m_Mutex);
    RegisterAllocation(size, mapping - size);
    AddTo(m_ReservedBytes, int64_t(mapping));
    return ptr;
}

void DebugAllocator::Deallocate(void* ptr)
{
    if (!Contains(ptr))
        return;
    // The header lies in the mapping itself, so its values are copied out before the unmap.
    Header* h = HeaderOf(ptr);
    char* start = reinterpret_cast<char*>(uintptr_t(h->mappingStart));
    size_t mapping = size_t(h->mappingLength);
    size_t size = size_t(h->size);
    // Cleared before the unmap: afterwards another thread could be given the same address, and
    // this would erase its registration.
    m_Blocks.Clear(ptr);
    {
        PlatformAutoLock lock(m_Mutex);
        RegisterDeallocation(size, mapping - size);
        AddTo(m_ReservedBytes, -int64_t(mapping));
    }
    PlatformUnmap(start, mapping);
}

void* DebugAllocator::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (!Contains(ptr))
        return nullptr;
    // The new block is had before the old one is released, so on failure the caller still owns the
    // old block unchanged.
    void* fresh = Allocate(size, alignment);
    if (fresh == nullptr)
        return nullptr;
    size_t oldSize = size_t(HeaderOf(ptr)->size);
    std::memcpy(fresh, ptr, oldSize < size ? oldSize : size);
    Deallocate(ptr);
    return fresh;
}

bool DebugAllocator::Contains(const void* ptr) const
{
    // The order matters: the header is read only for a registered address, since the bytes in
    // front of a foreign pointer may not be mapped.
    return ptr != nullptr && m_Blocks.Test(ptr) && HeaderOf(ptr)->marker == kMarker;
}

size_t DebugAllocator::GetPtrSize(const void* ptr) const
{
    return Contains(ptr) ? size_t(HeaderOf(ptr)->size) : 0;
}
