/*
 * Runs timed callbacks from a list that stays in ascending id order, because ids only grow and new
 * items go at the back. Ending an item during a tick just clears its alive flag, and the outermost
 * Tick removes dead items afterwards. Subscriptions hold an id and a raw scheduler pointer, so the
 * scheduler must outlive their use.
 */
#include "game/shared/FrameScheduler.h"

#include <algorithm>

namespace zz::game
{
bool Subscription::IsActive() const
{
    if (m_Owner == nullptr)
        return false;
    auto* item = m_Owner->Find(m_Id);
    return item != nullptr && item->alive;
}

void Subscription::Dispose()
{
    if (m_Owner == nullptr)
        return;
    // The item may already have run and been removed, so finding nothing is normal.
    if (auto* item = m_Owner->Find(m_Id))
        item->alive = false;
    m_Owner = nullptr;
}

Subscription FrameScheduler::Add(Item item)
{
    item.id = m_NextId++;
    item.alive = true;
    m_Items.push_back(std::move(item));
    return Subscription(this, m_Items.back().id);
}

FrameScheduler::Item* FrameScheduler::Find(uint64_t id)
{
    for (Item& item : m_Items)
        if (item.id == id)
            return &item;
    return nullptr;
}

Subscription FrameScheduler::Timer(float now, float seconds, Callback callback)
{
    return Add({0, Item::kTimer, now + seconds, 0.0f, 0, std::move(callback), true});
}

Subscription FrameScheduler::Interval(float now, float period, Callback callback)
{
    return Add(
        {0, Item::kInterval, now + std::max(period, 0.0f), std::max(period, 0.0f), 0, std::move(callback), true});
}

Subscription FrameScheduler::NextFrame(int32_t frame, Callback callback)
{
    return Add({0, Item::kFrame, 0.0f, 0.0f, frame, std::move(callback), true});
}

void FrameScheduler::Tick(float now, int32_t frame)
{
    ++m_Ticking;
    // Only what existed when the tick began; items may be added meanwhile,
    // so they are found by id, never held by reference across a callback.
    uint64_t limit = m_NextId;
    for (size_t i = 0; i < m_Items.size() && m_Items[i].id < limit; ++i)
    {
        Item& item = m_Items[i];
        if (!item.alive)
            continue;
        // The frame test is strict: an item scheduled in frame 10 runs in frame 11 at the
        // earliest.
        bool due = item.kind == Item::kFrame ? frame > item.frame : now >= item.due;
        if (!due)
            continue;
        Callback callback = item.callback; // the item may move while it runs
        // State is updated before the callback, so a nested Tick does not run the same item again.
        // Missed periods collapse into one call and the phase is kept: due 1.0, period 0.5 and now
        // 2.2 give 1.0 + 0.5 * (1 + 2) = 2.5.
        if (item.kind == Item::kInterval)
            item.due = item.period > 0.0f
                           ? item.due + item.period * (1.0f + float(int32_t((now - item.due) / item.period)))
                           : now;
        else
            item.alive = false;
        callback();
    }
    // Erasing in a nested Tick would shift items under the outer loop's index.
    if (--m_Ticking == 0)
        m_Items.erase(std::remove_if(m_Items.begin(), m_Items.end(), [](const Item& item) { return !item.alive; }),
                      m_Items.end());
}

void FrameScheduler::DisposeAll()
{
    for (Item& item : m_Items)
        item.alive = false;
    if (m_Ticking == 0)
        m_Items.clear();
}

size_t FrameScheduler::ActiveCount() const
{
    size_t n = 0;
    for (const Item& item : m_Items)
        n += item.alive ? 1 : 0;
    return n;
}
} // namespace zz::game
