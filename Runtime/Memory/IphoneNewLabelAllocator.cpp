/*
 * Passes requests to the platform heap and records each address handed out in m_Bitmap. The other
 * methods test that record before they touch a pointer, so foreign pointers are refused instead of
 * reaching the platform calls.
 */
#include "Runtime/Memory/IphoneNewLabelAllocator.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "platform/memory/PlatformMemory.h"

namespace
{
void* SystemAllocate(size_t size, size_t alignment)
{
    if (alignment > 8)
        return PlatformAlignedMalloc(size, alignment);
    return PlatformMalloc(size);
}
} // namespace

void* IphoneNewLabelAllocator::Allocate(size_t size, size_t alignment)
{
    void* p = SystemAllocate(size, alignment);
    if (p != nullptr && !m_Bitmap.Set(p))
    {
        // An untracked block would be refused by Deallocate and could never be freed.
        PlatformFree(p);
        return nullptr;
    }
    return p;
}

void* IphoneNewLabelAllocator::Reallocate(void* ptr, size_t size, size_t alignment)
{
    if (ptr == nullptr)
        return Allocate(size, alignment);
    if (!m_Bitmap.Test(ptr))
        return nullptr;
    if (size == 0)
    {
        Deallocate(ptr);
        return nullptr;
    }
    // PlatformRealloc takes no alignment, so stricter requests get a new block and a copy; if that
    // fails, the old block stays valid.
    if (alignment > 8)
    {
        void* fresh = Allocate(size, alignment);
        if (fresh == nullptr)
            return nullptr;
        size_t oldSize = PlatformMallocSize(ptr);
        std::memcpy(fresh, ptr, oldSize < size ? oldSize : size);
        Deallocate(ptr);
        return fresh;
    }
    // Cleared first, because once the old address is released another thread may receive and
    // record it, and a later Clear would erase that entry. On failure the block is still live and
    // is recorded again.
    m_Bitmap.Clear(ptr);
    void* fresh = PlatformRealloc(ptr, size);
    if (fresh == nullptr)
    {
        m_Bitmap.Set(ptr);
        return nullptr;
    }
    if (!m_Bitmap.Set(fresh))
        WriteLogMessage("IphoneNewLabelAllocator: a reallocated block could not be tracked", 0, "", 0, kLogError);
    return fresh;
}

void IphoneNewLabelAllocator::Deallocate(void* ptr)
{
    if (ptr == nullptr)
        return;
    if (!m_Bitmap.Test(ptr))
    {
        LogFormatted(kLogError, 0, "%s: pointer %p was not allocated here and is left alone", m_Name, ptr);
        return;
    }
    m_Bitmap.Clear(ptr);
    PlatformFree(ptr);
}

bool IphoneNewLabelAllocator::Contains(const void* ptr) const
{
    return m_Bitmap.Test(ptr);
}

size_t IphoneNewLabelAllocator::GetPtrSize(const void* ptr) const
{
    return m_Bitmap.Test(ptr) ? PlatformMallocSize(ptr) : 0;
}
