#pragma once

// The game's clocks, all owned by GameTime (made on first use, kept for the
// process): a real clock over the engine time, the FixedTicker that turns
// engine time into due simulation ticks (60 per second), the pausable
// GameClock, the simulation clock SimTime (whole ticks; the one clock combat
// code reads), the InputPause gate and the ServerClock. TimeUtil is the only
// game code that writes the engine's time scale.
//
// All clocks but SimTime are floats in seconds of the engine's scaled time
// (Time.time), so they stop while Time.timeScale is 0. Pauses nest: the game
// clock's pause pauses SimTime, whose pause (or the game clock's) pauses
// input. The ticker is never paused by them. Main thread only.
//
// Sections: PausableStopwatch / RealClock / FixedTicker / GameClock /
// SimTime / InputPause / ServerClock / GameTime / TimeUtil.

#include <cstdint>

#include "game/simulation/kernel/Fixed.h"
#include "platform/scriptruntime/ScriptCoroutine.h"

namespace zz::game
{
class GameBinaryWriter;
class GameBinaryReader;

class PausableStopwatch
{
public:
    bool IsPaused() const { return paused; }
    void SetPaused(bool value);
    void Pause();
    void Resume();
    // pauseStart while paused, else the engine time.
    float Now() const;
    void Restart();
    float GetOffset() const { return offset; }

    bool paused = false;
    float offset = 0.0f;     // engine time at the last restart plus the pauses since
    float pauseStart = 0.0f; // engine time the current pause began; 0 while running
};

class RealClock
{
public:
    float GetTime() const;
    float GetDeltaTime() const;
    void Restart();
    // Wall-clock seconds since Restart.
    double GetElapsedSeconds() const;
    // Ends once the engine time reaches its start plus seconds.
    script::IEnumerator WaitSeconds(float seconds);

    int64_t start = 0; // local date-time, 100-ns ticks
};

class FixedTicker
{
public:
    explicit FixedTicker(float interval);
    void Reset();
    float GetElapsed() const;
    // True once per due tick (no cap): call until false each frame.
    bool TryConsumeTick();
    float GetAlpha() const { return alpha; }
    int32_t GetTickCount() const { return tickCount; }
    float GetNextTickTime() const { return nextTickTime; }
    void CountTick() { ++tickCount; }

    // How early a tick may be taken: the engine's time is a float of the
    // whole run's seconds, so a tick due exactly on a frame (every frame of a
    // 30 or 60 Hz display) would otherwise fall on this frame or the next by
    // the rounding of the moment the ticker was reset.
    static constexpr float kDueTolerance = 1.0e-3f;

    PausableStopwatch stopwatch;
    float interval;
    // Intervals since the reset the next due time lies at: the due times are
    // multiples of the interval, never a sum that drifts from them.
    int64_t dueIndex = 0;
    int32_t tickCount = 0;
    float lastTickTime = 0.0f;
    float nextTickTime = 0.0f; // 0 until the first Reset
    float alpha = 0.0f;
};

class GameClock
{
public:
    void Reset();
    bool IsPaused() const { return stopwatch.IsPaused(); }
    void SetPaused(bool value) { stopwatch.SetPaused(value); }
    float GetDeltaTime() const;
    float GetTime() const;
    int32_t GetFrame() const { return frame; }
    // Once per simulation tick, not per rendered frame; not while paused.
    void AdvanceFrame();
    // Stretches over pauses: it waits on the game clock.
    script::IEnumerator WaitSeconds(float seconds);

    PausableStopwatch stopwatch;
    int32_t frame = 0;
};

class SimTime
{
public:
    explicit SimTime(float step) : dt(step) {}
    // The game clock's pause or the own flag.
    bool IsPaused() const;
    void SetPaused(bool value) { paused = value; }
    float GetDeltaTime() const;
    float GetTime() const;
    int32_t GetTick() const { return tick; }
    int32_t GetEndTick() const { return endTick; }
    void SetEndTick(int32_t value) { endTick = value; }
    void Reset();
    // Does not look at the pause state: callers decide.
    void Advance();
    void Write(GameBinaryWriter& writer) const;
    // time = tick x dt in single precision.
    void Read(GameBinaryReader& reader);
    // Counts only ticks the battle loop advanced.
    script::IEnumerator WaitTicks(int32_t count);

    bool paused = false;
    float time = 0.0f;
    int32_t tick = 0;
    float dt;
    int32_t endTick = 0; // -1 after Reset: the battle clock runs
};

class InputPause
{
public:
    // SimTime's pause or the own flag.
    bool IsPaused() const;
    void SetPaused(bool value) { paused = value; }

    bool paused = false;
};

// The server's time in whole seconds between synchronisations, on the
// engine's real time since start-up (independent of time scale and pauses).
class ServerClock
{
public:
    void Set(int64_t serverSeconds);
    int64_t Now() const;

    int64_t serverTime = 0;
    int64_t localAtSync = 0;
};

struct GameTime
{
    static constexpr int32_t TicksPerStep = 1;
    static constexpr float StepFraction = 1.0f;
    static constexpr int32_t TicksPerSecond = 60;
    static const Fixed TicksPerSecondFixed;
    static constexpr int32_t SecondTicksPerSecond = 60; // what the conversions use
    static const Fixed SecondTicksPerSecondFixed;
    static const float TickSeconds;      // 1.0f / 60
    static const Fixed TickSecondsFixed; // Fixed 1 / Fixed 60: 0.01, shorter than the float tick

    static RealClock& GetRealClock();
    static FixedTicker& GetFixedTicker();
    static GameClock& GetGameClock();
    static SimTime& GetSimTime();
    static InputPause& GetInputPause();
    static ServerClock& GetServerClock();

    // A battle's time starts: ticker, game clock, simulation time, the input
    // pause's own flag. The real and server clocks and SimTime's own pause stay.
    static void ResetAll();

    static float TicksToSeconds(int32_t ticks);
    static int32_t SecondsToTicks(float seconds);
    static int32_t WholeSecondsToTicks(int32_t seconds);
    static Fixed TicksToFixedSeconds(int32_t ticks);
    static int32_t FixedSecondsToTicks(Fixed seconds);
};

struct TimeUtil
{
    static void AllowTimeScale() { allowTimeScale = true; }
    static void DisallowTimeScale() { allowTimeScale = false; }
    static bool IsTimeScaleAllowed() { return allowTimeScale; }
    static void SetTimeScaleIfAllowed(float scale);
    static void SetTimeScale(float scale);
    static float GetTimeScale();

    static inline bool allowTimeScale = false;
};
} // namespace zz::game
