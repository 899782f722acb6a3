/*
 * Plans a layout first and allocates once: AddArray assigns each array an aligned offset, and
 * Commit turns the offsets into addresses and writes them to their slots. A refused AddArray
 * leaves the plan unchanged.
 */
#include "Runtime/Memory/BatchAllocator.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Memory/MemoryManager.h"

bool BatchAllocator::AddArray(void* destination, int parentIndex, size_t elementSize, size_t count, size_t alignment)
{
    if (m_EntryCount >= kMaxEntries || alignment == 0 || (alignment & (alignment - 1)) != 0 ||
        parentIndex >= m_EntryCount || parentIndex < -1)
        return false;
    size_t byteSize;
    if (__builtin_mul_overflow(elementSize, count, &byteSize))
        return false;
    // Rounds up to the alignment: 20 bytes used and alignment 16 give offset 32. A result below
    // the old total means the rounding wrapped.
    size_t offset = (m_TotalSize + alignment - 1) & ~(alignment - 1);
    size_t total;
    if (offset < m_TotalSize || __builtin_add_overflow(offset, byteSize, &total))
        return false;
    Entry& e = m_Entries[m_EntryCount++];
    e.parentIndex = parentIndex;
    e.offset = offset;
    e.byteSize = byteSize;
    e.destination = destination;
    m_TotalSize = total;
    // Gives the larger of two powers of two: 4 and 16 become (3 | 15) + 1 = 16.
    m_MaxAlignment = ((m_MaxAlignment - 1) | (alignment - 1)) + 1;
    return true;
}

void* BatchAllocator::Commit(MemLabelIdentifier label)
{
    char* memory = static_cast<char*>(AllocateAligned(m_TotalSize, m_MaxAlignment, label, kAllocateOptionNone, "", __LINE__));
    if (memory == nullptr)
        return nullptr;
    for (int i = 0; i < m_EntryCount; ++i)
    {
        const Entry& e = m_Entries[i];
        void* address = memory + e.offset;
        // A nested slot lies inside the new memory, so its stored offset is added to the parent
        // array's position.
        void* slot = e.parentIndex == -1
                         ? e.destination
                         : memory + m_Entries[e.parentIndex].offset + reinterpret_cast<uintptr_t>(e.destination);
        std::memcpy(slot, &address, sizeof(address));
    }
    return memory;
}
