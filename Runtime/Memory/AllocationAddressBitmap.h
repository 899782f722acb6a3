#pragma once

// One bit per 16-byte address, set for the start of each live block an
// allocator handed out: how the system-heap allocators answer Contains
// without asking the C library about pointers that may not be its own.
//
// A radix table per 4 GiB region (upper 32 address bits); inside a region the
// index levels use address bits 25-31, 18-24, 13-17, then a leaf of sixteen
// bit masks (bits 9-12) with one bit per bits 4-8. Every table counts the
// blocks registered below it and is freed when its count returns to 0, so an
// empty bitmap holds no table; a region slot is free again once its root
// goes. Queries change nothing. One lock guards the whole registry: tables
// may be freed, so no walk runs outside it. It is held for a few tens of
// instructions, so it spins (yielding now and then) instead of sleeping.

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
    void Clear(const void* ptr);
    bool Test(const void* ptr) const;
    // Clears the bit and answers whether it was set: of two threads
    // releasing the same block only one sees it set.
    bool TestAndClear(const void* ptr);

    // Bytes of the index tables in use (the allocators' bookkeeping).
    size_t GetTableBytes() const { return m_TableBytes.load(std::memory_order_relaxed); }
    // Blocks registered.
    size_t GetCount() const { return m_Count.load(std::memory_order_relaxed); }

    static const int kMaxRegions = 128;

private:
    struct Leaf;
    struct Level3;
    struct Level2;
    struct Region;
    struct Table;

    // The region slot of an address; -1 when none holds it (and, with
    // claim, none is free).
    int FindRegion(uint64_t address, bool claim) const;
    bool ClearLocked(const void* ptr);
    template <class Node> Node* NewTable();
    template <class Node> void FreeTable(Node* node);

    class SpinLock
    {
    public:
        void lock();
        void unlock() { m_Held.store(false, std::memory_order_release); }

    private:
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
