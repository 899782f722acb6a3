#pragma once

// A small reactive layer on the engine clock for one owner's lifetime: a
// one-shot timer, a periodic interval and a wait of one frame, each a
// disposable subscription. The owner steps it once per frame (Tick, from
// its Update) with the engine's scaled time and frame count; callbacks run
// there, on the main thread, in the order they were scheduled. Work
// scheduled or disposed from a callback takes effect from that point on;
// nothing scheduled during a Tick runs in it. Disposing a subscription that
// already ran or was disposed does nothing.

#include <cstdint>
#include <functional>
#include <vector>

namespace zz::game
{
class FrameScheduler;

class Subscription
{
public:
    Subscription() = default;
    bool IsActive() const;
    void Dispose();

private:
    friend class FrameScheduler;
    Subscription(FrameScheduler* owner, uint64_t id) : m_Owner(owner), m_Id(id) {}
    FrameScheduler* m_Owner = nullptr;
    uint64_t m_Id = 0;
};

class FrameScheduler
{
public:
    using Callback = std::function<void()>;

    FrameScheduler() = default;
    FrameScheduler(const FrameScheduler&) = delete;
    FrameScheduler& operator=(const FrameScheduler&) = delete;

    // Due at now + seconds, once.
    Subscription Timer(float now, float seconds, Callback callback);
    // Due every period seconds from now (a period of 0 or less: every frame).
    Subscription Interval(float now, float period, Callback callback);
    // Due on the first Tick of a later frame.
    Subscription NextFrame(int32_t frame, Callback callback);

    void Tick(float now, int32_t frame);
    // Ends every subscription (the owner is going).
    void DisposeAll();
    size_t ActiveCount() const;

private:
    friend class Subscription;
    struct Item
    {
        uint64_t id;
        enum Kind
        {
            kTimer,
            kInterval,
            kFrame
        } kind;
        float due;
        float period;
        int32_t frame;
        Callback callback;
        bool alive;
    };
    Subscription Add(Item item);
    Item* Find(uint64_t id);

    std::vector<Item> m_Items;
    uint64_t m_NextId = 1;
    int m_Ticking = 0;
};
} // namespace zz::game
