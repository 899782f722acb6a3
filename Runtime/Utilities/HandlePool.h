#pragma once

// 32-bit handles: a 24-bit index and an 8-bit version. A freed index comes
// back with its version one higher, so old handles stop being valid (until
// the version wraps after 256 reuses). Lookups are one array access. Not
// locked: the owner guards it.
//
// Entry layout: top 8 bits the version; low 24 bits the entry's own index
// while in use, or the next free index while free. Entry 0 is never handed
// out, so handle 0 is never valid.

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/MemoryLabels.h"

class HandlePool
{
public:
    enum : uint32_t
    {
        kIndexMask = 0x00FFFFFF,
        kVersionShift = 24,
        // Indices run from 1 to kMaxIndex.
        kMaxIndex = 0x00FFFFFE,
    };

    explicit HandlePool(MemLabelIdentifier label);

    // index | version << 24; 0 when all 2^24 - 2 indices are in use.
    uint32_t Allocate();
    uint32_t AllocateIndex() { return Allocate() & kIndexMask; }
    // Freeing an entry that is not in use (a double free, an index never
    // handed out) is ignored, so the free list stays sound.
    void Free(uint32_t handle) { FreeIndex(handle & kIndexMask); }
    void FreeIndex(uint32_t index);
    void FreeAllInUse();
    // In use and of the same version.
    bool IsValid(uint32_t handle) const;
    // Frees the table; the next Allocate starts afresh.
    void Clear();

    uint32_t GetEntryCount() const { return static_cast<uint32_t>(m_Entries.size()); }

private:
    void Reset();
    bool InUse(uint32_t index) const
    {
        return index != 0 && index < m_Entries.size() && (m_Entries[index] & kIndexMask) == index;
    }

    dynamic_array<uint32_t> m_Entries;
    uint32_t m_FreeHead;
};
