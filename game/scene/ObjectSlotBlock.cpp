/*
 * Keeps object pointers and their 16-bit ids in step, so that callers work with pointers while the
 * frame-state buffer carries ids. Allocate sizes the pointer list, then Bind places the block in
 * the buffer and empties it; the editing methods need both first. An edit writes a slot and its
 * entry at the same index, through SetEntry. After the buffer is read back, Resolve goes the other
 * way, from ids to pointers, and CountMismatches compares the two sides.
 */
#include "game/scene/ObjectSlotBlock.h"

#include <string>

#include "game/network/encoding/KernelErrors.h"
#include "game/network/encoding/KernelLog.h"

namespace zz::game
{

// The index is shifted by start before the check, so the limit is the whole buffer and not this
// block's capacity: with start 100, index 5 writes entry 105.
void ObjectSlotBlock::SetEntry(int32_t index, int16_t id)
{
    int32_t at = start + index;
    if (at < 0 || at >= kBufferCapacity)
        throw IndexOutOfRangeError("ObjectSlotBlock: entry outside the frame-state buffer");
    Buffer()[at] = id;
}

int16_t ObjectSlotBlock::EntryAt(int32_t index) const
{
    int32_t at = start + index;
    if (at < 0 || at >= kBufferCapacity)
        throw IndexOutOfRangeError("ObjectSlotBlock: entry outside the frame-state buffer");
    return Buffer()[at];
}

void ObjectSlotBlock::Allocate(int32_t newCapacity)
{
    if (!SimObjectTable::CanRegister())
    {
        capacity = 0;
        return;
    }
    capacity = newCapacity;
    capacity_ = newCapacity;
    slots.assign(static_cast<size_t>(newCapacity), nullptr);
    start = 0;
    used = 0;
}

void ObjectSlotBlock::Bind(int32_t newStart)
{
    // start has to be set before the loop, because SetEntry works out each position from it.
    start = newStart;
    offset_ = newStart;
    placed_ = true;
    for (int32_t i = 0; i < capacity; ++i)
    {
        SetEntry(i, -1);
        slots[static_cast<size_t>(i)] = nullptr;
    }
}

void ObjectSlotBlock::Add(ISimObject* object)
{
    for (int32_t i = 0; i < capacity; ++i)
    {
        if (slots[static_cast<size_t>(i)] != nullptr)
            continue;
        slots[static_cast<size_t>(i)] = object;
        SetEntry(i, object != nullptr ? object->get_SimId() : int16_t(-1));
        ++used;
        return;
    }
}

bool ObjectSlotBlock::Remove(ISimObject* object)
{
    int32_t found = -1;
    for (int32_t i = 0; i < capacity; ++i)
        if (slots[static_cast<size_t>(i)] == object)
        {
            found = i;
            break;
        }
    // A null object matches the first empty slot in the scan, so it is turned away here even when
    // found is set.
    if (found < 0 || object == nullptr)
    {
        LogKernelWarning(WidenAscii("ObjectSlotBlock: object " +
                                    std::to_string(object != nullptr ? object->get_SimId() : -1) +
                                    " is not in the block"));
        return false;
    }
    // With A, B, C and used 3, removing A copies C into slot 0, clears slot 2 and leaves used at
    // 2. The clear comes after the copy, so removing C itself also ends with slot 2 empty.
    int32_t last = used - 1;
    slots[static_cast<size_t>(found)] = slots[static_cast<size_t>(last)];
    SetEntry(found, EntryAt(last));
    slots[static_cast<size_t>(last)] = nullptr;
    SetEntry(last, -1);
    --used;
    return true;
}

void ObjectSlotBlock::RemoveAt(int32_t index)
{
    if (index < 0 || index >= used)
        return;
    --used;
    // Walks upwards so that a slot is read before it is overwritten: with capacity 4 and index 1,
    // slot 2 goes to 1 and 3 to 2, then slot 3 is cleared below.
    for (int32_t i = index; i + 1 < capacity; ++i)
    {
        slots[static_cast<size_t>(i)] = slots[static_cast<size_t>(i + 1)];
        SetEntry(i, EntryAt(i + 1));
    }
    slots[static_cast<size_t>(capacity - 1)] = nullptr;
    SetEntry(capacity - 1, -1);
}

void ObjectSlotBlock::Set(int32_t index, ISimObject* object)
{
    if (object == nullptr)
        throw ArgumentError("ObjectSlotBlock.Set: the object is null");
    if (index < 0 || index >= capacity)
        throw IndexOutOfRangeError("ObjectSlotBlock.Set: index outside the block");
    slots[static_cast<size_t>(index)] = object;
    SetEntry(index, object->get_SimId());
}

ISimObject* ObjectSlotBlock::Get(int32_t index) const
{
    if (index < 0 || index >= capacity)
        throw IndexOutOfRangeError("ObjectSlotBlock.Get: index outside the block");
    return slots[static_cast<size_t>(index)];
}

bool ObjectSlotBlock::Contains(const ISimObject* object) const
{
    for (ISimObject* s : slots)
        if (s == object && s != nullptr)
            return true;
    return false;
}

void ObjectSlotBlock::Clear()
{
    for (int32_t i = 0; i < capacity; ++i)
    {
        SetEntry(i, -1);
        slots[static_cast<size_t>(i)] = nullptr;
    }
    used = 0;
}

void ObjectSlotBlock::Resolve()
{
    used = 0;
    for (int32_t i = 0; i < capacity; ++i)
    {
        // The id entry stays as it was read; a null from the table leaves the slot empty and
        // uncounted.
        ISimObject* o = SimObjectTable::Get(EntryAt(i));
        slots[static_cast<size_t>(i)] = o;
        if (o != nullptr)
            ++used;
    }
}

void ObjectSlotBlock::Describe(Text& text, int32_t depth) const
{
    std::string line(static_cast<size_t>(depth < 0 ? 0 : depth) * 2, ' ');
    line += "ObjectSlotBlock start " + std::to_string(start) + " used " + std::to_string(used) + " capacity " +
            std::to_string(capacity) + ":";
    for (int32_t i = 0; i < capacity; ++i)
        line.append(" ").append(std::to_string(EntryAt(i)));
    line += "\n";
    text += WidenAscii(line);
}

void ObjectSlotBlock::CountMismatches() const
{
    if (!SimObjectTable::IsRunning())
        return;
    // a counts objects whose id differs from the entry, b counts empty slots whose entry is not
    // -1; one slot adds to at most one of them.
    int32_t a = 0, b = 0;
    for (int32_t i = 0; i < capacity; ++i)
    {
        ISimObject* o = slots[static_cast<size_t>(i)];
        int16_t entry = EntryAt(i);
        if (o != nullptr && o->get_SimId() != entry)
            ++a;
        if (o == nullptr && entry != -1)
            ++b;
    }
    AddMismatchA(a);
    AddMismatchB(b);
}

// --- IndexAllocator

IndexAllocator::IndexAllocator(int32_t size)
    : bits(size > 0 ? size : throw ArgumentError("IndexAllocator: size must be positive"))
{
}

int32_t IndexAllocator::Acquire()
{
    int32_t index = bits.FindFirstClear();
    if (index >= 0)
        bits.Set(index, true);
    return index;
}

} // namespace zz::game
