#pragma once
// CoroutineScheduler (aliases RoutineScheduler, TickCoroutineRunner): runs
// game coroutines on the game's own counters instead of the engine's. An
// entry is resumed when the frame (or tick) number, the time or another entry
// it waits for says so: a yielded integer n waits n frames, a float s waits
// s time units, a ScheduledCoroutine waits until that entry is done, nothing
// waits one frame. The newest entry is first, so an entry added during a step
// first runs at the next one. FrameCounter: an event count with a rate.
#include <cstdint>

#include "engine-api/MonoBehaviour.h"
#include "platform/scriptruntime/ScriptCoroutine.h"

namespace zz::game
{

class ScheduledCoroutine : public script::Object
{
public:
    ScheduledCoroutine* previous = nullptr;
    ScheduledCoroutine* next = nullptr;
    script::IEnumerator routine;
    bool done = false;
    int32_t waitFrame = -1;
    float waitTime = -1.0f;
    ScheduledCoroutine* waitFor = nullptr;
};

class CoroutineScheduler : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kUnsupportedYield = "CoroutineScheduler: unsupported yield instruction: ";
    // A timed wait that ends on a frame ends on it, whatever the rounding of
    // the float clock at the moment the wait began (see FixedTicker).
    static constexpr float kWaitTolerance = 1.0e-3f;

    // None for no routine; otherwise the new entry at the head.
    ScheduledCoroutine* Schedule(script::IEnumerator routine);
    void Tick(int32_t frameNumber, float timeNow);
    void Clear() { head = nullptr; }
    bool HasEntries() const { return head != nullptr; }

    ScheduledCoroutine* Start(script::IEnumerator routine) { return Schedule(routine); }
    void Advance(int32_t frameNumber, float timeNow) { Tick(frameNumber, timeNow); }
    bool HasWork() const { return HasEntries(); }

    ScheduledCoroutine* head = nullptr;
    int32_t frame = 0;
    float time = 0.0f;

private:
    void Resume(ScheduledCoroutine* entry);
    void Unlink(ScheduledCoroutine* entry);
};
using RoutineScheduler = CoroutineScheduler;
using TickCoroutineRunner = CoroutineScheduler;

class FrameCounter
{
public:
    void Reset() { count = 0; }
    void Count() { ++count; }
    float Rate(float seconds) const { return seconds > 0.0f ? static_cast<float>(count) / seconds : 0.0f; }

    int32_t count = 0;
};

} // namespace zz::game
