/*
 * Backs timed animation events with two shared stores: a table that gives each distinct callback a
 * small index, and a pool of event objects that are reused. An event is saved as its frame and
 * callback index, and reading it looks the callback up again. The table must therefore hold the
 * same callbacks at the same indices as when the snapshot was written.
 */
#include "game/combat/animation/AnimationEvents.h"

#include <memory>

#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"

namespace zz::game
{

namespace
{
std::vector<AnimationEventCallback>& Callbacks()
{
    static std::vector<AnimationEventCallback> table;
    return table;
}

struct EventPool
{
    // This list owns the events for good, while idle only points at those not handed out;
    // releasing an event moves a pointer and frees nothing.
    std::vector<std::unique_ptr<TimedAnimationEvent>> made;
    std::vector<TimedAnimationEvent*> idle;
};
// Never destroyed: players released by the runtime after static teardown
// still hand their events back.
EventPool& Pool()
{
    static EventPool* pool = new EventPool;
    return *pool;
}
} // namespace

int16_t AnimationCallbackTable::RegisterCallback(const AnimationEventCallback& callback)
{
    auto& table = Callbacks();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] == callback)
            return static_cast<int16_t>(i);
    // Indices are handed out as int16_t. The table stops at 32767 entries, so the highest index
    // given is 32766.
    if (table.size() >= 0x7FFF)
        throw InvalidOperationError("AnimationCallbackTable: the table is full");
    table.push_back(callback);
    return static_cast<int16_t>(table.size() - 1);
}

AnimationEventCallback AnimationCallbackTable::GetCallback(int32_t index)
{
    auto& table = Callbacks();
    if (index < 0 || index >= static_cast<int32_t>(table.size()))
        return {};
    return table[static_cast<size_t>(index)];
}

int32_t AnimationCallbackTable::Count()
{
    return static_cast<int32_t>(Callbacks().size());
}

void AnimationCallbackTable::Clear()
{
    Callbacks().clear();
}

void TimedAnimationEvent::Reset()
{
    frame = 0;
    callbackIndex = -1;
    callback = {};
}

void TimedAnimationEvent::WriteState(GameBinaryWriter& writer)
{
    TimedAnimationEventState record{frame, callbackIndex};
    writer.WriteRaw(record);
}

void TimedAnimationEvent::ReadState(GameBinaryReader& reader)
{
    TimedAnimationEventState record;
    reader.ReadRaw(record);
    frame = record.frame;
    callback = AnimationCallbackTable::GetCallback(record.callbackIndex);
    // A callback the table no longer holds is lost: it fires nothing.
    callbackIndex = callback ? static_cast<int16_t>(record.callbackIndex) : int16_t(-1);
}

void TimedAnimationEventPool::Prewarm(int32_t count)
{
    EventPool& p = Pool();
    // Each call adds count more events instead of topping up to count. Room is reserved for all
    // made events, since they may all be idle at once.
    p.idle.reserve(p.made.size() + static_cast<size_t>(count > 0 ? count : 0));
    p.made.reserve(p.made.size() + static_cast<size_t>(count > 0 ? count : 0));
    for (int32_t i = 0; i < count; ++i)
    {
        p.made.push_back(std::make_unique<TimedAnimationEvent>());
        p.idle.push_back(p.made.back().get());
    }
}

TimedAnimationEvent* TimedAnimationEventPool::Take()
{
    EventPool& p = Pool();
    if (p.idle.empty())
    {
        p.made.push_back(std::make_unique<TimedAnimationEvent>());
        // The new event goes straight to the caller. The room reserved here is for its later
        // release, which then need not allocate.
        p.idle.reserve(p.made.size());
        return p.made.back().get();
    }
    TimedAnimationEvent* e = p.idle.back();
    p.idle.pop_back();
    return e;
}

void TimedAnimationEventPool::Release(TimedAnimationEvent* event)
{
    if (event == nullptr)
        return;
    // Reset drops the callback before the event waits in the pool, so Take hands out a blank one.
    // Release an event once only, as a repeat would list it twice.
    event->Reset();
    Pool().idle.push_back(event);
}

int32_t TimedAnimationEventPool::IdleCount()
{
    return static_cast<int32_t>(Pool().idle.size());
}

int32_t TimedAnimationEventPool::MadeCount()
{
    return static_cast<int32_t>(Pool().made.size());
}

} // namespace zz::game
