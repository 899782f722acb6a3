#include "Runtime/Memory/AllocationAddressBitmap.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/LowLevelAllocator.h"

struct AllocationAddressBitmap::Leaf
{
    std::atomic<uint32_t> words[16];
};
struct AllocationAddressBitmap::Level3
{
    std::atomic<Leaf*> nodes[32];
};
struct AllocationAddressBitmap::Level2
{
    std::atomic<Level3*> nodes[128];
};
struct AllocationAddressBitmap::Region
{
    std::atomic<Level2*> nodes[128];
};
struct AllocationAddressBitmap::Table
{
    // Region key + 1; 0 is a free slot. Slots are claimed in order.
    std::atomic<uint64_t> keys[kMaxRegions];
    std::atomic<Region*> regions[kMaxRegions];
    std::atomic<bool> reportedFull;
};

namespace
{
// Returns the child at `slot`, creating it when asked (calloc'ed zero nodes
// are valid empty atomics).
template <class Node>
Node* GetOrCreate(std::atomic<Node*>& slot, bool create)
{
    Node* node = slot.load(std::memory_order_acquire);
    if (node != nullptr || !create)
        return node;
    Node* fresh = static_cast<Node*>(CallocChecked(1, sizeof(Node)));
    if (fresh == nullptr)
        return nullptr;
    if (slot.compare_exchange_strong(node, fresh, std::memory_order_acq_rel, std::memory_order_acquire))
        return fresh;
    PlatformFree(fresh);
    return node;
}
} // namespace

AllocationAddressBitmap::AllocationAddressBitmap()
{
    m_Table = static_cast<Table*>(CallocChecked(1, sizeof(Table)));
}

AllocationAddressBitmap::~AllocationAddressBitmap()
{
    if (m_Table == nullptr)
        return;
    for (int r = 0; r < kMaxRegions; ++r)
    {
        Region* region = m_Table->regions[r].load(std::memory_order_acquire);
        if (region == nullptr)
            continue;
        for (auto& l2slot : region->nodes)
        {
            Level2* l2 = l2slot.load(std::memory_order_acquire);
            if (l2 == nullptr)
                continue;
            for (auto& l3slot : l2->nodes)
            {
                Level3* l3 = l3slot.load(std::memory_order_acquire);
                if (l3 == nullptr)
                    continue;
                for (auto& leaf : l3->nodes)
                    PlatformFree(leaf.load(std::memory_order_acquire));
                PlatformFree(l3);
            }
            PlatformFree(l2);
        }
        PlatformFree(region);
    }
    PlatformFree(m_Table);
}

// Most addresses of a process share the first region: all levels present is
// the common case and takes no calls.
inline std::atomic<uint32_t>* AllocationAddressBitmap::FindWordFast(const void* ptr) const
{
    if (m_Table == nullptr)
        return nullptr;
    uint64_t address = uint64_t(reinterpret_cast<uintptr_t>(ptr));
    uint64_t key = (address >> 32) + 1;
    if (m_Table->keys[0].load(std::memory_order_acquire) == key)
        if (Region* region = m_Table->regions[0].load(std::memory_order_acquire))
            if (Level2* l2 = region->nodes[(address >> 25) & 127].load(std::memory_order_acquire))
                if (Level3* l3 = l2->nodes[(address >> 18) & 127].load(std::memory_order_acquire))
                    if (Leaf* leaf = l3->nodes[(address >> 13) & 31].load(std::memory_order_acquire))
                        return &leaf->words[(address >> 9) & 15];
    return nullptr;
}

std::atomic<uint32_t>* AllocationAddressBitmap::FindWord(const void* ptr, bool create) const
{
    if (m_Table == nullptr)
        return nullptr;
    uint64_t address = uint64_t(reinterpret_cast<uintptr_t>(ptr));
    uint64_t key = (address >> 32) + 1;
    int slot = -1;
    for (int r = 0; r < kMaxRegions; ++r)
    {
        uint64_t k = m_Table->keys[r].load(std::memory_order_acquire);
        if (k == key)
        {
            slot = r;
            break;
        }
        if (k == 0)
        {
            if (!create)
                return nullptr;
            uint64_t expected = 0;
            if (m_Table->keys[r].compare_exchange_strong(expected, key, std::memory_order_acq_rel))
            {
                slot = r;
                break;
            }
            if (expected == key)
            {
                slot = r;
                break;
            }
        }
    }
    if (slot < 0)
    {
        if (create && !m_Table->reportedFull.exchange(true))
            WriteLogMessage("Using memoryadresses from more that 16GB of memory", 0, "", 0, kLogError);
        return nullptr;
    }
    Region* region = GetOrCreate(m_Table->regions[slot], create);
    if (region == nullptr)
        return nullptr;
    Level2* l2 = GetOrCreate(region->nodes[(address >> 25) & 127], create);
    if (l2 == nullptr)
        return nullptr;
    Level3* l3 = GetOrCreate(l2->nodes[(address >> 18) & 127], create);
    if (l3 == nullptr)
        return nullptr;
    Leaf* leaf = GetOrCreate(l3->nodes[(address >> 13) & 31], create);
    if (leaf == nullptr)
        return nullptr;
    return &leaf->words[(address >> 9) & 15];
}

inline std::atomic<uint32_t>* AllocationAddressBitmap::Word(const void* ptr, bool create) const
{
    std::atomic<uint32_t>* word = FindWordFast(ptr);
    return word != nullptr ? word : FindWord(ptr, create);
}

bool AllocationAddressBitmap::Set(const void* ptr)
{
    std::atomic<uint32_t>* word = Word(ptr, true);
    if (word == nullptr)
        return false;
    word->fetch_or(1u << ((reinterpret_cast<uintptr_t>(ptr) >> 4) & 31), std::memory_order_release);
    return true;
}

void AllocationAddressBitmap::Clear(const void* ptr)
{
    std::atomic<uint32_t>* word = Word(ptr, false);
    if (word != nullptr)
        word->fetch_and(~(1u << ((reinterpret_cast<uintptr_t>(ptr) >> 4) & 31)), std::memory_order_release);
}

bool AllocationAddressBitmap::Test(const void* ptr) const
{
    if (ptr == nullptr)
        return false;
    std::atomic<uint32_t>* word = Word(ptr, false);
    if (word == nullptr)
        return false;
    return (word->load(std::memory_order_acquire) >> ((reinterpret_cast<uintptr_t>(ptr) >> 4) & 31)) & 1;
}

bool AllocationAddressBitmap::TestAndClear(const void* ptr)
{
    if (ptr == nullptr)
        return false;
    std::atomic<uint32_t>* word = Word(ptr, false);
    if (word == nullptr)
        return false;
    uint32_t bit = 1u << ((reinterpret_cast<uintptr_t>(ptr) >> 4) & 31);
    // Plain load first: a pointer that is not ours costs no write.
    if ((word->load(std::memory_order_acquire) & bit) == 0)
        return false;
    return (word->fetch_and(~bit, std::memory_order_acq_rel) & bit) != 0;
}
