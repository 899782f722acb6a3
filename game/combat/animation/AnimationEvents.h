#pragma once
// What comes out of an animation player besides poses: listeners of named
// events, the callbacks of timed events and the pooled timed event with its
// 8-byte snapshot record.
#include <cstdint>
#include <vector>

#include "game/combat/animation/AnimationRecords.h"
#include "game/data/actions/DataObjects.h"
#include "game/network/encoding/KernelText.h"
#include "game/scene/Tracked.h"

namespace zz::game
{

class AnimationEventListener
{
public:
    virtual ~AnimationEventListener() = default;
    virtual void OnAnimationEvent(TextView name, DataObject* argument) = 0;
};

// A call with no arguments; equal callbacks share one table index.
struct AnimationEventCallback
{
    void (*function)(void* context) = nullptr;
    void* context = nullptr;

    explicit operator bool() const { return function != nullptr; }
    void operator()() const
    {
        if (function != nullptr)
            function(context);
    }
    bool operator==(const AnimationEventCallback& other) const = default;
};

// The simulation's table of event callbacks: snapshots store a callback by
// its index here. Indices stay valid for the battle; Clear starts a new one.
class AnimationCallbackTable
{
public:
    // The index of an equal callback already there, else it is appended.
    static int16_t RegisterCallback(const AnimationEventCallback& callback);
    // None for -1 or an index outside the table.
    static AnimationEventCallback GetCallback(int32_t index);
    static int32_t Count();
    static void Clear();
};

class TimedAnimationEvent final : public TrackedObject
{
public:
    int32_t frame = 0;
    AnimationEventCallback callback;
    int16_t callbackIndex = -1;

    void Reset();
    // Invokes the callback (nothing when it was lost).
    void Fire() const { callback(); }

    // The 8-byte record; reading looks the callback up again by index.
    void WriteState(GameBinaryWriter& writer) override;
    void ReadState(GameBinaryReader& reader) override;
};

// The pool of timed events, filled before a battle: after Prewarm taking and
// releasing allocates nothing until more are pending than were made.
class TimedAnimationEventPool
{
public:
    static void Prewarm(int32_t count);
    // A reset event; a new one when the pool is empty.
    static TimedAnimationEvent* Take();
    // Reset and back in the pool; null is ignored.
    static void Release(TimedAnimationEvent* event);
    static int32_t IdleCount();
    static int32_t MadeCount();
};

} // namespace zz::game
