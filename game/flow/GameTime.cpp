/*
 * Derives the game's clocks from the engine's time and converts between ticks and seconds.
 * FixedTicker and GameClock each measure through their own PausableStopwatch, while SimTime reads
 * no engine time and moves only when its tick is advanced, reset or read back. Nothing here
 * connects a due tick to SimTime::Advance or GameClock::AdvanceFrame; the caller does that for
 * each tick it consumes. Pause state is asked for, not pushed: InputPause asks SimTime, which asks
 * GameClock, so lifting an outer pause leaves the inner flags as they were.
 */
#include "game/flow/GameTime.h"

#include <algorithm>
#include <chrono>

#include "engine-api/TimeScreen.h"
#include "game/network/encoding/GameBinary.h"
#include "game/simulation/kernel/FixedMath.h"

namespace zz::game
{
namespace
{
float EngineTime()
{
    return ZazavEngine::Time::get_time();
}
// Counts 100-ns units from the system clock's epoch. RealClock subtracts two readings, so the
// epoch cancels out.
int64_t LocalTicks()
{
    using namespace std::chrono;
    return duration_cast<duration<int64_t, std::ratio<1, 10000000>>>(system_clock::now().time_since_epoch()).count();
}
} // namespace

// --- PausableStopwatch

void PausableStopwatch::SetPaused(bool value)
{
    if (value && !paused)
        Pause();
    else if (!value && paused)
        Resume();
}
void PausableStopwatch::Pause()
{
    if (paused)
        return;
    pauseStart = EngineTime();
    paused = true;
}
void PausableStopwatch::Resume()
{
    if (!paused)
        return;
    // Moving the offset by the length of the pause keeps Now() - offset continuous. Restarted at
    // 10 and paused at 15, the elapsed time is 5; resumed at 18, the offset becomes 13 and the
    // elapsed time is still 5.
    offset += EngineTime() - pauseStart;
    pauseStart = 0.0f;
    paused = false;
}
float PausableStopwatch::Now() const
{
    return paused ? pauseStart : EngineTime();
}
void PausableStopwatch::Restart()
{
    offset = EngineTime();
    pauseStart = 0.0f;
    paused = false;
}

// --- RealClock

float RealClock::GetTime() const
{
    return EngineTime();
}
float RealClock::GetDeltaTime() const
{
    return ZazavEngine::Time::get_deltaTime();
}
void RealClock::Restart()
{
    start = LocalTicks();
}
double RealClock::GetElapsedSeconds() const
{
    return static_cast<double>(LocalTicks() - start) / 10000000.0;
}
script::IEnumerator RealClock::WaitSeconds(float seconds)
{
    float end = EngineTime() + seconds;
    while (EngineTime() < end)
        co_yield nullptr;
}

// --- FixedTicker

// The stopwatch starts running from engine time 0, not from the moment of
// construction: until the first Reset every interval since start-up is due.
FixedTicker::FixedTicker(float tickInterval) : interval(tickInterval) {}
void FixedTicker::Reset()
{
    stopwatch.Restart();
    tickCount = 0;
    lastTickTime = 0.0f;
    dueIndex = 1;
    nextTickTime = interval;
}
float FixedTicker::GetElapsed() const
{
    return stopwatch.Now() - stopwatch.offset;
}
bool FixedTicker::TryConsumeTick()
{
    // Alpha is refreshed on every call, before the due test, so the call that returns false leaves
    // it as the fraction of an interval passed since the last tick taken.
    const float elapsed = GetElapsed();
    // A tick taken within the tolerance leaves the time just short of it.
    alpha = std::max(0.0f, (elapsed - lastTickTime) / interval);
    // With an interval of 1/60, the first tick is due at about 0.01667, and a call at 0.0157
    // already takes it because 0.0157 + 0.001 reaches that time.
    if (!(elapsed + kDueTolerance >= nextTickTime)) // NaN is not due
        return false;
    ++tickCount;
    // Takes the due time rather than the elapsed time, so a late frame keeps its surplus and the
    // next calls catch up.
    lastTickTime = nextTickTime;
    ++dueIndex;
    nextTickTime = static_cast<float>(static_cast<double>(dueIndex) * static_cast<double>(interval));
    return true;
}

// --- GameClock

void GameClock::Reset()
{
    stopwatch.Restart();
    frame = 0;
}
float GameClock::GetDeltaTime() const
{
    return IsPaused() ? 0.0f : ZazavEngine::Time::get_deltaTime();
}
float GameClock::GetTime() const
{
    return stopwatch.Now() - stopwatch.offset;
}
void GameClock::AdvanceFrame()
{
    if (!IsPaused())
        ++frame;
}
script::IEnumerator GameClock::WaitSeconds(float seconds)
{
    float end = GetTime() + seconds;
    while (GetTime() < end)
        co_yield nullptr;
}

// --- SimTime

bool SimTime::IsPaused() const
{
    return GameTime::GetGameClock().IsPaused() || paused;
}
float SimTime::GetDeltaTime() const
{
    return IsPaused() ? 0.0f : dt;
}
float SimTime::GetTime() const
{
    // A pause makes this read 0, not the held time; GetTick keeps its value through a pause.
    return IsPaused() ? 0.0f : time;
}
void SimTime::Reset()
{
    endTick = -1;
    time = 0.0f;
    tick = 0;
}
void SimTime::Advance()
{
    ++tick;
    time += dt;
}
void SimTime::Write(GameBinaryWriter& writer) const
{
    // Only the tick is written. Read derives the time from it and leaves the end tick and the
    // pause flag alone.
    writer.WriteInt32(tick);
}
void SimTime::Read(GameBinaryReader& reader)
{
    tick = reader.ReadInt32();
    time = static_cast<float>(tick) * dt;
}
script::IEnumerator SimTime::WaitTicks(int32_t count)
{
    // The end is an absolute tick, so a Reset or Read during the wait changes how long it lasts. A
    // count of zero or less ends without yielding.
    int32_t end = tick + count;
    while (tick < end)
        co_yield nullptr;
}

// --- InputPause

bool InputPause::IsPaused() const
{
    return GameTime::GetSimTime().IsPaused() || paused;
}

// --- ServerClock

void ServerClock::Set(int64_t serverSeconds)
{
    serverTime = serverSeconds;
    localAtSync = static_cast<int64_t>(ZazavEngine::Time::get_realtimeSinceStartup());
}
int64_t ServerClock::Now() const
{
    // Set with 1000 when the local clock reads 20, this gives 1005 once the local clock reads 25.
    // Until the first Set it is just the seconds since start-up.
    return static_cast<int64_t>(ZazavEngine::Time::get_realtimeSinceStartup()) + serverTime - localAtSync;
}

// --- GameTime

const Fixed GameTime::TicksPerSecondFixed = Fixed::FromInt(60);
const Fixed GameTime::SecondTicksPerSecondFixed = Fixed::FromInt(60);
const float GameTime::TickSeconds = 1.0f / static_cast<float>(int32_t(60));
const Fixed GameTime::TickSecondsFixed = Fixed::Divide(Fixed::FromInt(1), Fixed::FromInt(60));

namespace
{
// Made on first use, in the order the holder lists them, and kept.
struct Clocks
{
    RealClock real;
    FixedTicker ticker{GameTime::TickSeconds};
    GameClock game;
    SimTime sim{GameTime::TickSeconds};
    InputPause input;
    ServerClock server;
};
Clocks& TheClocks()
{
    // Allocated and not deleted, so references handed out stay valid even while other statics are
    // destroyed at exit.
    static Clocks* clocks = new Clocks();
    return *clocks;
}
} // namespace

RealClock& GameTime::GetRealClock()
{
    return TheClocks().real;
}
FixedTicker& GameTime::GetFixedTicker()
{
    return TheClocks().ticker;
}
GameClock& GameTime::GetGameClock()
{
    return TheClocks().game;
}
SimTime& GameTime::GetSimTime()
{
    return TheClocks().sim;
}
InputPause& GameTime::GetInputPause()
{
    return TheClocks().input;
}
ServerClock& GameTime::GetServerClock()
{
    return TheClocks().server;
}

void GameTime::ResetAll()
{
    GetFixedTicker().Reset();
    GetGameClock().Reset();
    GetSimTime().Reset();
    GetInputPause().paused = false;
}

float GameTime::TicksToSeconds(int32_t ticks)
{
    return static_cast<float>(ticks) * TickSeconds;
}
// Out-of-range counts saturate and NaN gives 0, alike on every architecture
// (a plain float-to-int cast or an int32 overflow is undefined).
int32_t GameTime::SecondsToTicks(float seconds)
{
    return IntMath::SecondsToTicks(seconds, SecondTicksPerSecond);
}
int32_t GameTime::WholeSecondsToTicks(int32_t seconds)
{
    return IntMath::MulDivSaturate(seconds, SecondTicksPerSecond, 1);
}
Fixed GameTime::TicksToFixedSeconds(int32_t ticks)
{
    // 90 ticks give 1.5 seconds, and FixedSecondsToTicks(1.5) gives 90 again. One tick becomes
    // 0.01, which times 60 is 0.6 before ToInt, so not every count converts back exactly by
    // multiplication.
    return Fixed::Divide(Fixed::FromInt(ticks), SecondTicksPerSecondFixed);
}
int32_t GameTime::FixedSecondsToTicks(Fixed seconds)
{
    return Fixed::ToInt(Fixed::Multiply(seconds, SecondTicksPerSecondFixed));
}

// --- TimeUtil

void TimeUtil::SetTimeScaleIfAllowed(float scale)
{
    // The flag gates this setter alone; SetTimeScale writes the scale whatever the flag says.
    if (allowTimeScale)
        ZazavEngine::Time::set_timeScale(scale);
}
void TimeUtil::SetTimeScale(float scale)
{
    ZazavEngine::Time::set_timeScale(scale);
}
float TimeUtil::GetTimeScale()
{
    return ZazavEngine::Time::get_timeScale();
}
} // namespace zz::game
