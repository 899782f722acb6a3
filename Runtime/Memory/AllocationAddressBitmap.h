#pragma once

// One bit per 16-byte address, set for the start of each live block an
// allocator handed out: how the system-heap allocators answer Contains
// without asking the C library about pointers that may not be its own.
//
// A radix table per 4 GiB region (upper 32 address bits); inside a region the
// index levels use address bits 25-31, 18-24, 13-17, then a leaf of sixteen
// bit masks (bits 9-12) with one bit per bits 4-8. A leaf counts its blocks,
// an index table its children; a table is taken out with its last block (a
// few are kept for reuse while other blocks remain), so an empty bitmap holds
// no table; a region slot is free again once its root goes. Queries change
// nothing. One lock guards the whole registry: tables may be freed, so no
// walk runs outside it. It is held for a few tens of instructions, so it
// spins (yielding now and then) instead of sleeping.
//
// Most operations touch a leaf touched shortly before: a small direct-mapped
// cache of recent leaves skips the region search and the three index loads,
// so the common set or clear is the lock's exchange (its one locked
// instruction), two loads and the bit.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

class AllocationAddressBitmap
{
public:
    AllocationAddressBitmap();
    ~AllocationAddressBitmap();
    AllocationAddressBitmap(const AllocationAddressBitmap&) = delete;
    AllocationAddressBitmap& operator=(const AllocationAddressBitmap&) = delete;

    // False when the address cannot be tracked (every region slot taken,
    // which logs "Using memoryadresses from more that 16GB of memory", or no
    // memory for a table); the caller must not hand the block out then.
    bool Set(const void* ptr);
    void Clear(const void* ptr) { ClearBit(reinterpret_cast<uintptr_t>(ptr)); }
    bool Test(const void* ptr) const;
    // Clears the bit and answers whether it was set: of two threads
    // releasing the same block only one sees it set.
    bool TestAndClear(const void* ptr) { return ptr != nullptr && ClearBit(reinterpret_cast<uintptr_t>(ptr)); }

    // Bytes of the index tables in use (the allocators' bookkeeping).
    size_t GetTableBytes() const { return m_TableBytes.load(std::memory_order_relaxed); }
    // Blocks registered.
    size_t GetCount() const { return m_Count.load(std::memory_order_relaxed); }

    static const int kMaxRegions = 128;

private:
    static const int kMaxSpares = 8;
    // Each table starts with its count (blocks in a leaf, children in an
    // index table); the sizes are those of 8-byte words (a leaf keeps one
    // 32-bit mask per word).
    struct Leaf
    {
        static const int kLevel = 0;
        static const int kSpares = kMaxSpares;
        uint64_t count;
        uint64_t masks[16];
    };
    struct Level3;
    struct Level2;
    struct Region;

    static const int kRecentLeaves = 256;
    struct RecentLeaf
    {
        uint64_t tag; // TagOf the leaf's area; 0 when empty
        Leaf* leaf;
    };

    struct Table
    {
        RecentLeaf recent[kRecentLeaves];
        // Upper 32 address bits of the region of each slot with a root.
        uint64_t keys[kMaxRegions];
        Region* regions[kMaxRegions];
        // Retired tables (up to each level's kSpares), kept while any block
        // is registered: a larger block that empties its area and the next
        // one that fills another do not free and calloc a table each. Not
        // counted as tables in use.
        void* spare[4][kMaxSpares];
        int spareCount[4];
    };

    static uint64_t TagOf(uint64_t address) { return (address >> 13) + 1; }
    // Folds the bits above the index in, so that equal offsets in different
    // heap segments do not all meet in one entry.
    static size_t RecentIndex(uint64_t address)
    {
        const uint64_t area = address >> 13;
        return size_t((area ^ (area >> 8) ^ (area >> 16)) & (kRecentLeaves - 1));
    }
    static uint64_t BitOf(uint64_t address) { return uint64_t(1) << ((address >> 4) & 31); }
    static size_t WordOf(uint64_t address) { return size_t((address >> 9) & 15); }
    // The counts change only under the registry's lock and are read without
    // it: a plain load and store suffice, where a locked add would cost as
    // much as the lock.
    static void AddUnderLock(std::atomic<size_t>& count, size_t delta)
    {
        count.store(count.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
    }

    // The region slot of an address; -1 when none holds it (and, with
    // claim, none is free).
    int FindRegion(uint64_t address, bool claim) const;
    // Under the lock: the leaf of the address's 8 KiB area, or null.
    Leaf* WalkToLeaf(uint64_t address) const;
    Leaf* FindLeaf(uint64_t address) const
    {
        const RecentLeaf& recent = m_Table->recent[RecentIndex(address)];
        return recent.tag == TagOf(address) ? recent.leaf : WalkToLeaf(address);
    }
    bool SetSlow(uint64_t address);
    // Under the lock, in the address's leaf: the bit and the counts.
    inline bool SetInLeaf(Leaf* leaf, uint64_t address);
    inline bool ClearInLeaf(Leaf* leaf, uint64_t address);
    bool ClearBit(uint64_t address);
    bool ClearSlow(uint64_t address);
    void RemoveLeaf(uint64_t address);
    void DropSpares();
    template <class Node> Node* NewTable();
    template <class Node> void RetireTable(Node* node);

    class SpinLock
    {
    public:
        // The exchange is tried first: uncontended, it is the only locked
        // instruction of an operation.
        void lock()
        {
            if (m_Held.exchange(true, std::memory_order_acquire))
                LockContended();
        }
        void unlock() { m_Held.store(false, std::memory_order_release); }

    private:
        void LockContended();
        std::atomic<bool> m_Held{false};
    };

    Table* m_Table;
    // The slot FindRegion found last (under the lock): blocks mostly come
    // from one region.
    mutable int m_LastSlot = 0;
    mutable SpinLock m_Lock;
    std::atomic<size_t> m_TableBytes{0};
    std::atomic<size_t> m_Count{0};
};

// The common operations inline: the lock, the recent leaf, the bit.

inline bool AllocationAddressBitmap::SetInLeaf(Leaf* leaf, uint64_t address)
{
    uint64_t& mask = leaf->masks[WordOf(address)];
    if (mask & BitOf(address))
        return true; // already registered: counted once
    mask |= BitOf(address);
    ++leaf->count;
    AddUnderLock(m_Count, 1);
    return true;
}

inline bool AllocationAddressBitmap::ClearInLeaf(Leaf* leaf, uint64_t address)
{
    uint64_t& mask = leaf->masks[WordOf(address)];
    if ((mask & BitOf(address)) == 0)
        return false;
    mask &= ~BitOf(address);
    AddUnderLock(m_Count, size_t(0) - 1);
    if (--leaf->count == 0)
        RemoveLeaf(address);
    return true;
}

inline bool AllocationAddressBitmap::Set(const void* ptr)
{
    const uint64_t address = uint64_t(reinterpret_cast<uintptr_t>(ptr));
    if (m_Table == nullptr)
        return false;
    std::lock_guard<SpinLock> guard(m_Lock);
    const RecentLeaf& recent = m_Table->recent[RecentIndex(address)];
    if (recent.tag != TagOf(address))
        return SetSlow(address);
    return SetInLeaf(recent.leaf, address);
}

inline bool AllocationAddressBitmap::ClearBit(uint64_t address)
{
    if (m_Table == nullptr)
        return false;
    std::lock_guard<SpinLock> guard(m_Lock);
    const RecentLeaf& recent = m_Table->recent[RecentIndex(address)];
    if (recent.tag != TagOf(address))
        return ClearSlow(address);
    return ClearInLeaf(recent.leaf, address);
}

inline bool AllocationAddressBitmap::Test(const void* ptr) const
{
    const uint64_t address = uint64_t(reinterpret_cast<uintptr_t>(ptr));
    if (ptr == nullptr || m_Table == nullptr)
        return false;
    std::lock_guard<SpinLock> guard(m_Lock);
    const Leaf* leaf = FindLeaf(address);
    return leaf != nullptr && (leaf->masks[WordOf(address)] & BitOf(address)) != 0;
}
