/*
 * Keeps the latest integers in a fixed array, with head on the oldest and writeIndex on the next
 * slot to fill. Readers count from head, modulo capacity, to turn an index into a slot.
 */
#include "game/scene/IntRingBuffer.h"

#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
IntRingBuffer::IntRingBuffer(int32_t capacity) : capacity(capacity)
{
    // Has to come before the cast, which would turn a negative capacity into a huge size.
    if (capacity <= 0)
        script::RaiseArgumentOutOfRange("capacity");
    items.assign(static_cast<size_t>(capacity), 0);
    Clear();
}

void IntRingBuffer::Add(int32_t value)
{
    items[static_cast<size_t>(writeIndex)] = value;
    ++writeIndex;
    // Once full, the oldest value is the one overwritten, so head moves on and count stays. With
    // capacity 3, adding 1, 2, 3, 4 leaves the slots 4, 2, 3 and head at 1.
    if (full)
        head = head + 1 == capacity ? 0 : head + 1;
    else
        ++count;
    if (writeIndex == capacity)
    {
        writeIndex = 0;
        full = true;
    }
}

void IntRingBuffer::Clear()
{
    // Old values stay in items; count 0 puts them out of reach.
    writeIndex = 0;
    count = 0;
    head = 0;
    full = false;
}

void IntRingBuffer::CheckIndex(int32_t index) const
{
    if (index < 0 || index >= count)
        script::RaiseArgumentOutOfRange("index");
}

int32_t IntRingBuffer::GetOldestFirst(int32_t index) const
{
    CheckIndex(index);
    return items[static_cast<size_t>((head + index) % capacity)];
}

int32_t IntRingBuffer::GetNewestFirst(int32_t index) const
{
    CheckIndex(index);
    return items[static_cast<size_t>((head + count - 1 - index) % capacity)];
}

bool IntRingBuffer::IsAllZero() const
{
    // An empty buffer counts as all zero.
    for (int32_t i = 0; i < count; ++i)
        if (items[static_cast<size_t>((head + i) % capacity)] != 0)
            return false;
    return true;
}

std::vector<int32_t> IntRingBuffer::ToArrayOldestFirst() const
{
    std::vector<int32_t> out(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        out[static_cast<size_t>(i)] = GetOldestFirst(i);
    return out;
}

std::vector<int32_t> IntRingBuffer::ToArrayNewestFirst() const
{
    std::vector<int32_t> out(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        out[static_cast<size_t>(i)] = GetNewestFirst(i);
    return out;
}

bool IntRingBuffer::Enumerator::MoveNext()
{
    if (next >= buffer->get_Count())
        return false;
    // The index is resolved at each call, so an Add during a newest-first walk yields the last
    // value again.
    current = newestFirst ? buffer->GetNewestFirst(next) : buffer->GetOldestFirst(next);
    ++next;
    return true;
}
} // namespace zz::game
