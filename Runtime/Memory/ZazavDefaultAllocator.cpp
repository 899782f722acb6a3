#include "Runtime/Memory/ZazavDefaultAllocator.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/LowLevelAllocator.h"

// Layout of a block: [gap filled with 0xAA, its length in the 4 bytes before
// the header][8-byte header: size * 2 | gap bit][data...].
namespace
{
const size_t kHeaderSize = 8;
const size_t kBookKeepingPerAllocation = 23;

inline uint64_t& HeaderOf(const void* ptr)
{
    return *reinterpret_cast<uint64_t*>(const_cast<char*>(static_cast<const char*>(ptr)) - kHeaderSize);
}

inline size_t GapOf(const void* ptr)
{
    if ((HeaderOf(ptr) & 1) == 0)
        return 0;
    uint32_t gap;
    std::memcpy(&gap, static_cast<const char*>(ptr) - kHeaderSize - 4, 4);
    return gap;
}

inline char* RawOf(void* ptr)
{
    return static_cast<char*>(ptr) - kHeaderSize - GapOf(ptr);
}

// Places the pointer in a fresh system block and writes its header.
inline char* PlaceInBlock(char* raw, size_t size, size_t alignment)
{
    uintptr_t p = (reinterpret_cast<uintptr_t>(raw) + kHeaderSize + alignment - 1) & ~uintptr_t(alignment - 1);
    char* ptr = reinterpret_cast<char*>(p);
    size_t gap = size_t(ptr - raw) - kHeaderSize;
    if (gap != 0)
    {
        std::memset(raw, 0xAA, gap);
        uint32_t g = uint32_t(gap);
        std::memcpy(ptr - kHeaderSize - 4, &g, 4);
    }
    HeaderOf(ptr) = uint64_t(size) * 2 | (gap != 0 ? 1 : 0);
    return ptr;
}

inline size_t SystemSize(size_t size, size_t alignment, bool* overflow)
{
    size_t total;
    *overflow = __builtin_add_overflow(size, alignment - 1 + kHeaderSize, &total);
    return total;
}
} // namespace

template <class LLAlloc>
ZazavDefaultAllocator<LLAlloc>::ZazavDefaultAllocator(const char* name) : BaseAllocator(name)
{
}

template <class LLAlloc>
void* ZazavDefaultAllocator<LLAlloc>::Allocate(size_t size, size_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    bool overflow;
    size_t total = SystemSize(size, alignment, &overflow);
    if (overflow)
        return nullptr;
    char* raw = static_cast<char*>(LLAlloc::Malloc(total));
    if (raw == nullptr)
        return nullptr;
    char* ptr = PlaceInBlock(raw, size, alignment);
    if (!m_Bitmap.Set(ptr))
    {
        LLAlloc::Free(raw);
        return nullptr;
    }
    PlatformAutoLock lock(m_Mutex);
    RegisterAllocation(size, kBookKeepingPerAllocation);
    return ptr;
}

template <class LLAlloc>
void* ZazavDefaultAllocator<LLAlloc>::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (!Contains(ptr))
        return nullptr;
    if (alignment == 0)
        alignment = 1;
    bool overflow;
    size_t total = SystemSize(size, alignment, &overflow);
    if (overflow)
        return nullptr;
    size_t oldSize = size_t(HeaderOf(ptr) >> 1);
    size_t oldGap = GapOf(ptr);
    // The bit goes before the system block may be given to someone else.
    m_Bitmap.Clear(ptr);
    char* raw = static_cast<char*>(LLAlloc::Realloc(RawOf(ptr), total));
    if (raw == nullptr)
    {
        m_Bitmap.Set(ptr);
        return nullptr;
    }
    uintptr_t p = (reinterpret_cast<uintptr_t>(raw) + kHeaderSize + alignment - 1) & ~uintptr_t(alignment - 1);
    size_t newGap = size_t(reinterpret_cast<char*>(p) - raw) - kHeaderSize;
    if (newGap != oldGap)
        std::memmove(reinterpret_cast<char*>(p), raw + kHeaderSize + oldGap, oldSize < size ? oldSize : size);
    char* result = PlaceInBlock(raw, size, alignment);
    if (!m_Bitmap.Set(result))
        WriteLogMessage("ZazavDefaultAllocator: a reallocated block could not be tracked", 0, "", 0, kLogError);
    PlatformAutoLock lock(m_Mutex);
    AddTo(m_AllocatedBytes, int64_t(size) - int64_t(oldSize));
    uint64_t allocated = m_AllocatedBytes.load(std::memory_order_relaxed);
    if (allocated > m_PeakAllocatedBytes.load(std::memory_order_relaxed))
        m_PeakAllocatedBytes.store(allocated, std::memory_order_relaxed);
    return result;
}

template <class LLAlloc>
void ZazavDefaultAllocator<LLAlloc>::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    if (!m_Bitmap.Test(ptr))
    {
        // Not ours: never hand it to the system heap.
        LogFormatted(kLogError, 0, "%s: pointer %p was not allocated here and is left alone", m_Name, ptr);
        return;
    }
    size_t size = size_t(HeaderOf(ptr) >> 1);
    char* raw = RawOf(ptr);
    m_Bitmap.Clear(ptr);
    {
        PlatformAutoLock lock(m_Mutex);
        RegisterDeallocation(size, kBookKeepingPerAllocation);
    }
    LLAlloc::Free(raw);
}

template <class LLAlloc>
bool ZazavDefaultAllocator<LLAlloc>::Contains(const void* ptr) const
{
    return m_Bitmap.Test(ptr);
}

template <class LLAlloc>
size_t ZazavDefaultAllocator<LLAlloc>::GetPtrSize(const void* ptr) const
{
    return size_t(HeaderOf(ptr) >> 1);
}

template class ZazavDefaultAllocator<LowLevelAllocator>;
