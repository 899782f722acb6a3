/*
 * Records block start addresses in a radix tree whose tables appear with the first block of an
 * area and go with its last. Set and clear try the recent-leaf cache first; on a miss SetSlow
 * builds the missing path, while ClearSlow only follows an existing one. When a leaf empties,
 * RemoveLeaf unwinds the path upwards. The tables, the spares and the cache change under the
 * registry's lock, which the callers of these helpers already hold.
 */
#include "Runtime/Memory/AllocationAddressBitmap.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/LowLevelAllocator.h"
#include "platform/threads/PlatformAtomic.h"
#include "platform/threads/PlatformThread.h"

// A table is all zero again when its count returns to 0, which is what lets
// a retired one serve again without clearing.
struct AllocationAddressBitmap::Level3
{
    // kLevel is the row of this type in the spare arrays, so it must differ between table types:
    // NewTable casts whatever lies in its row to its own type.
    static const int kLevel = 1;
    static const int kSpares = 4;
    uint64_t count;
    Leaf* nodes[32];
};
struct AllocationAddressBitmap::Level2
{
    static const int kLevel = 2;
    static const int kSpares = 1;
    uint64_t count;
    Level3* nodes[128];
};
struct AllocationAddressBitmap::Region
{
    static const int kLevel = 3;
    static const int kSpares = 1;
    uint64_t count;
    Level2* nodes[128];
};

AllocationAddressBitmap::AllocationAddressBitmap()
{
    static_assert(sizeof(Leaf) == 136 && sizeof(Level3) == 264 && sizeof(Level2) == 1032 && sizeof(Region) == 1032,
                  "table sizes");
    m_Table = static_cast<Table*>(CallocChecked(1, sizeof(Table)));
}

AllocationAddressBitmap::~AllocationAddressBitmap()
{
    // Without the main table Set refused every address, so there is nothing to free.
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
    // The spares are listed inside m_Table, so they have to go before it.
    DropSpares();
    PlatformFree(m_Table);
}

template <class Node> Node* AllocationAddressBitmap::NewTable()
{
    static_assert(Node::kSpares <= kMaxSpares, "spare slots");
    // A spare is taken before new memory is asked for. Both kinds come all zero, which the callers
    // count on for null children and a count of 0.
    int& count = m_Table->spareCount[Node::kLevel];
    Node* node = count > 0 ? static_cast<Node*>(m_Table->spare[Node::kLevel][--count])
                           : static_cast<Node*>(CallocChecked(1, sizeof(Node)));
    if (node != nullptr)
        AddUnderLock(m_TableBytes, sizeof(Node));
    return node;
}

// The node must be all zero again (count 0).
template <class Node> void AllocationAddressBitmap::RetireTable(Node* node)
{
    // Adding the wrapped negative takes the size off the unsigned total. A table kept as a spare
    // is no longer counted as in use; NewTable adds it back.
    AddUnderLock(m_TableBytes, size_t(0) - sizeof(Node));
    int& count = m_Table->spareCount[Node::kLevel];
    if (count < Node::kSpares)
        m_Table->spare[Node::kLevel][count++] = node;
    else
        PlatformFree(node);
}

void AllocationAddressBitmap::DropSpares()
{
    for (int level = 0; level < 4; ++level)
    {
        for (int i = 0; i < m_Table->spareCount[level]; ++i)
            PlatformFree(m_Table->spare[level][i]);
        m_Table->spareCount[level] = 0;
    }
}

void AllocationAddressBitmap::SpinLock::LockContended()
{
    for (int spin = 1;; ++spin)
    {
        // Rounds 1 to 63 only pause the processor; every 64th gives up the time slice, so that a
        // holder that was descheduled can run.
        if ((spin & 63) == 0)
            PlatformThreadYield();
        else
            PlatformCpuPause();
        // The plain load comes first so that waiting threads only read the flag; the exchange,
        // which writes, is tried once the lock looks free.
        if (!m_Held.load(std::memory_order_relaxed) && !m_Held.exchange(true, std::memory_order_acquire))
            return;
    }
}

int AllocationAddressBitmap::FindRegion(uint64_t address, bool claim) const
{
    const uint64_t key = address >> 32;
    // The root must be checked along with the key: a free slot has key 0, which is also the key of
    // addresses below 4 GiB.
    if (m_Table->regions[m_LastSlot] != nullptr && m_Table->keys[m_LastSlot] == key)
        return m_LastSlot;
    // The first free slot is remembered, but the search goes on to the end, since the region may
    // already have a root in a later slot.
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

AllocationAddressBitmap::Leaf* AllocationAddressBitmap::WalkToLeaf(uint64_t address) const
{
    const int slot = FindRegion(address, false);
    if (slot < 0)
        return nullptr;
    // For address 0x12345678 the key is 0 and the indices are 9 here, 13 in the next table and 2
    // for the leaf; inside the leaf it is word 11, bit 7.
    const Level2* l2 = m_Table->regions[slot]->nodes[(address >> 25) & 127];
    const Level3* l3 = l2 != nullptr ? l2->nodes[(address >> 18) & 127] : nullptr;
    return l3 != nullptr ? l3->nodes[(address >> 13) & 31] : nullptr;
}

// Under the lock, the leaf not among the recent ones.
bool AllocationAddressBitmap::SetSlow(uint64_t address)
{
    const int slot = FindRegion(address, true);
    if (slot < 0)
        return false;
    // Tables made here are retired again when a later one cannot be had, so
    // a failure leaves no empty table behind.
    Region** region = &m_Table->regions[slot];
    const bool newRegion = *region == nullptr;
    if (newRegion && (*region = NewTable<Region>()) == nullptr)
        return false;
    m_Table->keys[slot] = address >> 32;
    Level2** l2 = &(*region)->nodes[(address >> 25) & 127];
    const bool newL2 = *l2 == nullptr;
    // Declared ahead of the first goto, because C++ does not allow a jump past an initialized
    // variable into its scope. The false flags also tell the unwinding which steps were not
    // reached.
    Level3** l3 = nullptr;
    bool newL3 = false;
    Leaf** leaf = nullptr;
    bool newLeaf = false;
    if (newL2 && (*l2 = NewTable<Level2>()) == nullptr)
        goto fail;
    l3 = &(*l2)->nodes[(address >> 18) & 127];
    newL3 = *l3 == nullptr;
    if (newL3 && (*l3 = NewTable<Level3>()) == nullptr)
        goto fail;
    leaf = &(*l3)->nodes[(address >> 13) & 31];
    newLeaf = *leaf == nullptr;
    if (newLeaf && (*leaf = NewTable<Leaf>()) == nullptr)
        goto fail;
    (*l3)->count += newLeaf;
    (*l2)->count += newL3;
    (*region)->count += newL2;
    {
        // The braces keep this reference out of scope at the fail label. The entry it replaces
        // loses only its shortcut; that leaf stays reachable through the tree.
        RecentLeaf& recent = m_Table->recent[RecentIndex(address)];
        recent.tag = TagOf(address);
        recent.leaf = *leaf;
    }
    return SetInLeaf(*leaf, address);

fail:
    // Undone from the child up, since each slot lies inside the table above it. The counts are
    // raised only once every table is had, so the new ones are still all zero, as RetireTable
    // requires.
    if (newL3 && *l3 != nullptr)
    {
        RetireTable(*l3);
        *l3 = nullptr;
    }
    if (newL2 && *l2 != nullptr)
    {
        RetireTable(*l2);
        *l2 = nullptr;
    }
    if (newRegion)
    {
        RetireTable(*region);
        *region = nullptr;
        m_Table->keys[slot] = 0;
    }
    // With no block registered, no later removal would come to release the spares just retired.
    if (m_Count.load(std::memory_order_relaxed) == 0)
        DropSpares();
    return false;
}

// Under the lock, the leaf not among the recent ones: found by the walk, it
// becomes the recent one of its entry.
bool AllocationAddressBitmap::ClearSlow(uint64_t address)
{
    Leaf* leaf = WalkToLeaf(address);
    if (leaf == nullptr)
        return false;
    RecentLeaf& recent = m_Table->recent[RecentIndex(address)];
    recent.tag = TagOf(address);
    recent.leaf = leaf;
    return ClearInLeaf(leaf, address);
}

// Under the lock: takes out the emptied leaf of the address and every index
// table left without children; the last block gone, the spares go too.
void AllocationAddressBitmap::RemoveLeaf(uint64_t address)
{
    // The cached pointer goes before the leaf is retired; otherwise a later hit would set a bit in
    // a table that was freed or serves another area.
    RecentLeaf& recent = m_Table->recent[RecentIndex(address)];
    if (recent.tag == TagOf(address))
        recent = RecentLeaf{0, nullptr};
    const int slot = FindRegion(address, false);
    // References to the slots themselves, so that setting them to null below unlinks the table
    // from its parent.
    Region*& region = m_Table->regions[slot];
    Level2*& l2 = region->nodes[(address >> 25) & 127];
    Level3*& l3 = l2->nodes[(address >> 18) & 127];
    Leaf*& leaf = l3->nodes[(address >> 13) & 31];
    RetireTable(leaf);
    leaf = nullptr;
    // A parent loses a child only when that child's own count reaches 0, so the climb stops at the
    // first table that still has others.
    if (--l3->count == 0)
    {
        RetireTable(l3);
        l3 = nullptr;
        if (--l2->count == 0)
        {
            RetireTable(l2);
            l2 = nullptr;
            if (--region->count == 0)
            {
                RetireTable(region);
                region = nullptr;
                m_Table->keys[slot] = 0;
            }
        }
    }
    // ClearInLeaf lowers m_Count before it calls here, so the last block's removal already reads
    // 0.
    if (m_Count.load(std::memory_order_relaxed) == 0)
        DropSpares();
}
