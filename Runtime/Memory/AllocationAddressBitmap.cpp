#include "Runtime/Memory/AllocationAddressBitmap.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "platform/threads/PlatformAtomic.h"
#include "platform/threads/PlatformThread.h"

// Each table ends in the count of blocks below it; the sizes are those of
// 8-byte words (a leaf keeps one 32-bit mask per word).
struct AllocationAddressBitmap::Leaf
{
    uint64_t masks[16];
    uint64_t count;
};
struct AllocationAddressBitmap::Level3
{
    Leaf* nodes[32];
    uint64_t count;
};
struct AllocationAddressBitmap::Level2
{
    Level3* nodes[128];
    uint64_t count;
};
struct AllocationAddressBitmap::Region
{
    Level2* nodes[128];
    uint64_t count;
};

struct AllocationAddressBitmap::Table
{
    // Upper 32 address bits of the region of each slot with a root.
    uint64_t keys[kMaxRegions];
    Region* regions[kMaxRegions];
};

namespace
{
inline uint32_t BitOf(uint64_t address)
{
    return 1u << ((address >> 4) & 31);
}

// The counts change only under the registry's lock and are read without it:
// a plain load and store suffice, where a locked add would also wait for
// every store before it (half the time of a registration).
inline void AddUnderLock(std::atomic<size_t>& count, size_t delta)
{
    count.store(count.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}
} // namespace

AllocationAddressBitmap::AllocationAddressBitmap()
{
    static_assert(sizeof(Leaf) == 136 && sizeof(Level3) == 264 && sizeof(Level2) == 1032 && sizeof(Region) == 1032,
                  "table sizes");
    m_Table = static_cast<Table*>(CallocChecked(1, sizeof(Table)));
}

AllocationAddressBitmap::~AllocationAddressBitmap()
{
    if (m_Table == nullptr)
        return;
    for (Region* region : m_Table->regions)
    {
        if (region == nullptr)
            continue;
        for (Level2* l2 : region->nodes)
        {
            if (l2 == nullptr)
                continue;
            for (Level3* l3 : l2->nodes)
            {
                if (l3 == nullptr)
                    continue;
                for (Leaf* leaf : l3->nodes)
                    PlatformFree(leaf);
                PlatformFree(l3);
            }
            PlatformFree(l2);
        }
        PlatformFree(region);
    }
    PlatformFree(m_Table);
}

template <class Node> Node* AllocationAddressBitmap::NewTable()
{
    Node* node = static_cast<Node*>(CallocChecked(1, sizeof(Node)));
    if (node != nullptr)
        AddUnderLock(m_TableBytes, sizeof(Node));
    return node;
}

template <class Node> void AllocationAddressBitmap::FreeTable(Node* node)
{
    AddUnderLock(m_TableBytes, size_t(0) - sizeof(Node));
    PlatformFree(node);
}

void AllocationAddressBitmap::SpinLock::lock()
{
    for (int spin = 0;; ++spin)
    {
        if (!m_Held.load(std::memory_order_relaxed) && !m_Held.exchange(true, std::memory_order_acquire))
            return;
        if ((spin & 63) == 63)
            PlatformThreadYield();
        else
            PlatformCpuPause();
    }
}

int AllocationAddressBitmap::FindRegion(uint64_t address, bool claim) const
{
    if (m_Table == nullptr)
        return -1;
    const uint64_t key = address >> 32;
    if (m_Table->regions[m_LastSlot] != nullptr && m_Table->keys[m_LastSlot] == key)
        return m_LastSlot;
    int free = -1;
    for (int r = 0; r < kMaxRegions; ++r)
    {
        if (m_Table->regions[r] == nullptr)
        {
            if (free < 0)
                free = r;
        }
        else if (m_Table->keys[r] == key)
            return m_LastSlot = r;
    }
    if (!claim)
        return -1;
    if (free < 0)
        WriteLogMessage("Using memoryadresses from more that 16GB of memory", 0, "", 0, kLogError);
    return free;
}

bool AllocationAddressBitmap::Set(const void* ptr)
{
    const uint64_t address = uint64_t(reinterpret_cast<uintptr_t>(ptr));
    std::lock_guard<SpinLock> guard(m_Lock);
    const int slot = FindRegion(address, true);
    if (slot < 0)
        return false;
    // Tables made here are freed again when a later one cannot be had, so a
    // failure leaves no empty table behind.
    Region** region = &m_Table->regions[slot];
    const bool newRegion = *region == nullptr;
    if (newRegion && (*region = NewTable<Region>()) == nullptr)
        return false;
    m_Table->keys[slot] = address >> 32;
    Level2** l2 = &(*region)->nodes[(address >> 25) & 127];
    const bool newL2 = *l2 == nullptr;
    Level3** l3 = nullptr;
    bool newL3 = false;
    Leaf** leaf = nullptr;
    if (newL2 && (*l2 = NewTable<Level2>()) == nullptr)
        goto fail;
    l3 = &(*l2)->nodes[(address >> 18) & 127];
    newL3 = *l3 == nullptr;
    if (newL3 && (*l3 = NewTable<Level3>()) == nullptr)
        goto fail;
    leaf = &(*l3)->nodes[(address >> 13) & 31];
    if (*leaf == nullptr && (*leaf = NewTable<Leaf>()) == nullptr)
        goto fail;
    {
        uint64_t& mask = (*leaf)->masks[(address >> 9) & 15];
        if (mask & BitOf(address))
            return true; // already registered: counted once
        mask |= BitOf(address);
    }
    ++(*region)->count;
    ++(*l2)->count;
    ++(*l3)->count;
    ++(*leaf)->count;
    AddUnderLock(m_Count, 1);
    return true;

fail:
    if (newL3 && *l3 != nullptr)
    {
        FreeTable(*l3);
        *l3 = nullptr;
    }
    if (newL2 && *l2 != nullptr)
    {
        FreeTable(*l2);
        *l2 = nullptr;
    }
    if (newRegion)
    {
        FreeTable(*region);
        *region = nullptr;
        m_Table->keys[slot] = 0;
    }
    return false;
}

bool AllocationAddressBitmap::ClearLocked(const void* ptr)
{
    const uint64_t address = uint64_t(reinterpret_cast<uintptr_t>(ptr));
    const int slot = FindRegion(address, false);
    if (slot < 0)
        return false;
    Region*& region = m_Table->regions[slot];
    Level2*& l2 = region->nodes[(address >> 25) & 127];
    if (l2 == nullptr)
        return false;
    Level3*& l3 = l2->nodes[(address >> 18) & 127];
    if (l3 == nullptr)
        return false;
    Leaf*& leaf = l3->nodes[(address >> 13) & 31];
    if (leaf == nullptr)
        return false;
    uint64_t& mask = leaf->masks[(address >> 9) & 15];
    if ((mask & BitOf(address)) == 0)
        return false;
    mask &= ~uint64_t(BitOf(address));
    AddUnderLock(m_Count, size_t(0) - 1);
    if (--leaf->count == 0)
    {
        FreeTable(leaf);
        leaf = nullptr;
    }
    if (--l3->count == 0)
    {
        FreeTable(l3);
        l3 = nullptr;
    }
    if (--l2->count == 0)
    {
        FreeTable(l2);
        l2 = nullptr;
    }
    if (--region->count == 0)
    {
        FreeTable(region);
        region = nullptr;
        m_Table->keys[slot] = 0;
    }
    return true;
}

void AllocationAddressBitmap::Clear(const void* ptr)
{
    std::lock_guard<SpinLock> guard(m_Lock);
    ClearLocked(ptr);
}

bool AllocationAddressBitmap::TestAndClear(const void* ptr)
{
    if (ptr == nullptr)
        return false;
    std::lock_guard<SpinLock> guard(m_Lock);
    return ClearLocked(ptr);
}

bool AllocationAddressBitmap::Test(const void* ptr) const
{
    if (ptr == nullptr)
        return false;
    const uint64_t address = uint64_t(reinterpret_cast<uintptr_t>(ptr));
    std::lock_guard<SpinLock> guard(m_Lock);
    const int slot = FindRegion(address, false);
    if (slot < 0)
        return false;
    const Level2* l2 = m_Table->regions[slot]->nodes[(address >> 25) & 127];
    const Level3* l3 = l2 != nullptr ? l2->nodes[(address >> 18) & 127] : nullptr;
    const Leaf* leaf = l3 != nullptr ? l3->nodes[(address >> 13) & 31] : nullptr;
    return leaf != nullptr && (leaf->masks[(address >> 9) & 15] & BitOf(address)) != 0;
}
