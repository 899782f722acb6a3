#pragma once
// ObjectSlotBlock: a fixed-capacity list of simulated objects mirrored slot
// by slot as 16-bit ids in the shared frame-state buffer (the block's range
// starts at `start`; -1 is empty). Every change updates both; after the
// buffer was read back from a snapshot, Resolve rebuilds the references from
// the ids. IndexAllocator hands out the lowest free index of a bit set.
#include <cstdint>
#include <vector>

#include "game/network/encoding/KernelText.h"
#include "game/shared/BitSet.h"
#include "game/simulation/SimObjectTable.h"
#include "game/simulation/kernel/FrameState.h"

namespace zz::game
{

class ObjectSlotBlock : public FrameStateBlock
{
public:
    // Only while the world registers (states 1 and 3); otherwise capacity 0.
    void Allocate(int32_t capacity);
    void Bind(int32_t start);
    void SetOffset(int32_t offset) override { Bind(offset); }
    int32_t Capacity() const override { return capacity; }
    void AfterRead() override { Resolve(); }
    void Compare() override { CountMismatches(); }

    // Into the first empty slot; nothing when full.
    void Add(ISimObject* object);
    // The last occupied slot fills the hole (order not kept).
    bool Remove(ISimObject* object);
    // Later slots move down (order kept).
    void RemoveAt(int32_t index);
    // The object must not be null (argument-null error).
    void Set(int32_t index, ISimObject* object);
    ISimObject* Get(int32_t index) const;
    bool Contains(const ISimObject* object) const;
    int32_t GetUsed() const { return used; }
    void Clear();
    void Resolve();
    void Describe(Text& text, int32_t depth) const;
    void CountMismatches() const;
    int16_t EntryAt(int32_t index) const;

    int32_t start = 0;
    int32_t used = 0;
    int32_t capacity = 0;
    std::vector<ISimObject*> slots;

private:
    void SetEntry(int32_t index, int16_t id);
};

class IndexAllocator
{
public:
    explicit IndexAllocator(int32_t size);
    // The lowest free index, now taken; -1 when full (nothing set).
    int32_t Acquire();
    void Release(int32_t index) { bits.Set(index, false); }
    void MarkUsed(int32_t index) { bits.Set(index, true); }
    int32_t CountUsed() const { return bits.CountSet(); }
    void Reset() { bits = BitSet(bits.Length()); }

    BitSet bits;
};

} // namespace zz::game
