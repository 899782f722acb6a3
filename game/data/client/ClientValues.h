#pragma once
// Small value classes of the client: a real-time delta handed out in whole
// milliseconds, a timing accumulator for request statistics, a virtual
// button state with its direction axis, and two plain data holders.
// Main thread only.
#include <cstdint>
#include <string>

#include "engine-api/MonoBehaviour.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector3.h"

namespace zz::game
{

// A component base whose derived components call Step once a frame. The
// delta is a multiple of 0.001 s and at most 1 s; what is not handed out
// yet stays in Carry, so no real time is lost between frames.
class RealtimeDeltaBehaviour : public ZazavEngine::MonoBehaviour
{
public:
    float Now = 0.0f;
    float LastTime = 0.0f;
    float Delta = 0.0f;
    float Carry = 0.0f;
    bool Started = false;

    float get_Now() const { return Now; }
    float get_Delta() const { return Delta; }
    void ResetClock();
    // Reads the engine's real time since start-up.
    float Step();
    // The step at a given real time (what Step does with the engine's).
    float StepAt(float realTime);

    // Where real time comes from; the engine's clock unless a test sets it.
    static inline float (*clock)() = nullptr;
    static float RealTime();
};

struct TimingAccumulator
{
    float Low = 0.0f;
    float Total = 0.0f;

    void Reset()
    {
        Low = 0.0f;
        Total = 0.0f;
    }
    void Add(float sample)
    {
        if (sample < Low)
            Low = sample;
        Total += sample;
    }
    float Average(int32_t count) const { return count > 0 ? Total / static_cast<float>(count) : 0.0f; }
};

// Direction bits: 1 up, 2 down, 4 right, 8 left. Press and Release change
// the pending bits; Step makes them current. Held buttons stay pending
// until released.
class VirtualButtonState
{
public:
    static constexpr int32_t kUp = 1;
    static constexpr int32_t kDown = 2;
    static constexpr int32_t kRight = 4;
    static constexpr int32_t kLeft = 8;

    ZazavEngine::Vector2 Axis{0.0f, 0.0f};
    int32_t Pending = 0;
    int32_t Previous = 0;
    int32_t Current = 0;

    ZazavEngine::Vector2 get_Axis() const { return Axis; }
    int32_t get_Current() const { return Current; }
    void Press(int32_t mask) { Pending |= mask; }
    void Release(int32_t mask) { Pending &= ~mask; }
    int32_t PressedBits() const { return (Pending | Current) & ~Previous; }
    int32_t ReleasedBits() const { return Previous & ~(Pending | Current); }
    bool IsHeld(int32_t mask) const { return (Current & mask) != 0; }
    bool WasPressed(int32_t mask) const { return (mask & ~Previous & (Pending | Current)) != 0; }
    bool WasReleased(int32_t mask) const { return (mask & ~(Pending | Current) & Previous) != 0; }
    // Clears everything, then the game-wide input reset.
    void Reset();
    void Step();

    // The screens' game-wide input reset; nothing until the screen manager
    // installs it.
    static inline void (*InputReset)() = nullptr;
};

// Plain data with randomised defaults, drawn from the engine's generator
// in field order.
struct RandomisedDefaults
{
    static constexpr const char* kDefaultLabel = "default";

    RandomisedDefaults();

    int32_t FirstValue = 1;
    int32_t SecondValue = -1;
    std::string Label = kDefaultLabel;
    int32_t Span = 0;
    int32_t Cap = 10;
    int32_t Pick = 0;

    // Inclusive range; the engine's integer range is exclusive of max.
    static inline int32_t (*range)(int32_t min, int32_t maxExclusive) = nullptr;
};

struct PositionHolder
{
    int32_t Number = 0;
    ZazavEngine::Vector3 Position{0.0f, 0.0f, 0.0f};
};

void RegisterClientValueClasses(script::ImageBuilder& image);

} // namespace zz::game
