#pragma once

// One bit per 16-byte address, set for the start of each live block an
// allocator handed out: how the system-heap allocators answer Contains
// without asking the C library about pointers that may not be its own.
//
// A radix table per 4 GiB region (upper 32 address bits); inside a region the
// index levels use address bits 25-31, 18-24, 13-17, then a leaf of sixteen
// 32-bit words (bits 9-12) with one bit per bits 4-8. Nodes are installed
// with compare-and-swap and never removed before destruction, so Set, Clear
// and Test are lock-free; the caller orders Set after the block exists and
// Clear before it is given back.

#include <atomic>
#include <cstddef>
#include <cstdint>

class AllocationAddressBitmap
{
public:
    AllocationAddressBitmap();
    ~AllocationAddressBitmap();
    AllocationAddressBitmap(const AllocationAddressBitmap&) = delete;
    AllocationAddressBitmap& operator=(const AllocationAddressBitmap&) = delete;

    // False when the address cannot be tracked (no region left, or no memory
    // for the table); the caller must not hand the block out then.
    bool Set(const void* ptr);
    void Clear(const void* ptr);
    bool Test(const void* ptr) const;
    // Clears the bit and answers whether it was set: one walk where a
    // release would otherwise take two (Test, then Clear), and of two
    // threads releasing the same block only one sees it set.
    bool TestAndClear(const void* ptr);

    static const int kMaxRegions = 128;

private:
    struct Leaf;
    struct Level3;
    struct Level2;
    struct Region;
    struct Table;

    std::atomic<uint32_t>* FindWord(const void* ptr, bool create) const;
    // The word when the address lies in the first region and every level
    // is there (nearly always); null otherwise, and FindWord decides. Both
    // are inlined into the bitmap's own operations.
    std::atomic<uint32_t>* FindWordFast(const void* ptr) const;
    std::atomic<uint32_t>* Word(const void* ptr, bool create) const;

    Table* m_Table;
};
