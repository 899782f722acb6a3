/*
 * Issues and checks versioned handles with one array that holds both live handles and the free
 * list. When m_FreeHead equals the entry count, no freed entry is left and Allocate appends one.
 * Clear empties the array, and the next Allocate rebuilds it through Reset.
 */
#include "Runtime/Utilities/HandlePool.h"

#include "Runtime/Logging/LogAssert.h"

HandlePool::HandlePool(MemLabelIdentifier label) : m_Entries(label)
{
    Reset();
}

void HandlePool::Reset()
{
    m_Entries.FreeData();
    m_Entries.push_back(kIndexMask);
    m_FreeHead = 1;
}

uint32_t HandlePool::Allocate()
{
    if (m_Entries.size() == 0) // after Clear
        Reset();
    const uint32_t count = static_cast<uint32_t>(m_Entries.size());
    if (m_FreeHead == count)
    {
        if (count > kMaxIndex)
        {
            LogErrorF("HandlePool: all handles are in use (%u)", unsigned(kMaxIndex));
            return 0;
        }
        m_Entries.push_back(count + 1);
        if (m_Entries.size() == count) // out of memory
            return 0;
    }
    const uint32_t index = m_FreeHead;
    const uint32_t entry = m_Entries[index];
    m_FreeHead = entry & kIndexMask;
    // Index 1 first gives 0x01000001 and, once freed and reused, 0x02000001.
    const uint32_t version = ((entry >> kVersionShift) + 1) & 0xFF;
    const uint32_t handle = index | (version << kVersionShift);
    m_Entries[index] = handle;
    return handle;
}

void HandlePool::FreeIndex(uint32_t index)
{
    if (!InUse(index))
        return;
    // The version bits stay, so the next Allocate of this index can raise them.
    m_Entries[index] = (m_Entries[index] & ~uint32_t(kIndexMask)) | m_FreeHead;
    m_FreeHead = index;
}

void HandlePool::FreeAllInUse()
{
    const uint32_t count = static_cast<uint32_t>(m_Entries.size());
    for (uint32_t index = 1; index < count; ++index)
        if ((m_Entries[index] & kIndexMask) == index)
            FreeIndex(index);
}

bool HandlePool::IsValid(uint32_t handle) const
{
    const uint32_t index = handle & kIndexMask;
    // One comparison covers version and use, since a free entry's low bits hold another index.
    return index < m_Entries.size() && m_Entries[index] == handle;
}

void HandlePool::Clear()
{
    m_Entries.FreeData();
    m_FreeHead = 0xFFFFFFFF;
}
