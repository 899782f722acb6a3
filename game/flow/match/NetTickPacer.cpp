/*
 * Paces a networked tick simulation against elapsed time and the highest tick the server has
 * reported. OnServerTick and OnInputFrame take in network data between steps; Step then derives a
 * speed from both references and the averaged delay, and runs a tick through the link when that
 * speed is above zero. localTick ties the two paths together: it names the next tick to simulate,
 * and the state before that tick is saved under the same number, so Rollback can load a tick and
 * run forward again. Start has to come before the first Step, because elapsed time counts from it.
 * ComputeStatistics fills the delay figures that BuildStatLines later prints.
 */
#include "game/flow/match/NetTickPacer.h"

#include <algorithm>
#include <climits>

#include "engine-api/TimeScreen.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/flow/match/MatchContext.h"

namespace zz::game
{
namespace
{
int32_t IntSetting(const char* key, int32_t fallback)
{
    return DataTableManager::get_Instance()->GetIntConstant(key, fallback);
}

// Saturates: a clock far from the start must not overflow the tick count.
int32_t MsToTicks(int64_t ms)
{
    // The final cast truncates, so a part tick does not count: with 50 ms ticks, 149 ms would give
    // 2.
    float ticks = static_cast<float>(ms) / (GameTime::TickSeconds * 1000.0f);
    // 2147483520 is the largest float below 2^31. Casting a float beyond the int32_t range is
    // undefined, so the limits are tested before the cast.
    if (ticks >= 2147483520.0f)
        return INT32_MAX;
    if (ticks <= -2147483520.0f)
        return INT32_MIN;
    return static_cast<int32_t>(ticks);
}

std::string Line(const char* label, int64_t value)
{
    return std::string(label) + ": " + std::to_string(value);
}
} // namespace

void SampleWindow::Add(int64_t sample)
{
    samples[static_cast<size_t>(index)] = sample;
    // Once the window is full, index points at the oldest sample and the next Add overwrites it.
    if (fill < static_cast<int32_t>(samples.size()))
        ++fill;
    if (++index == static_cast<int32_t>(samples.size()))
        index = 0;
}

int64_t SampleWindow::Average() const
{
    if (fill == 0)
        return 0;
    int64_t sum = 0;
    // The first fill slots are the written ones, since Clear sends index back to 0 as well; the
    // order of samples does not matter to a sum.
    for (int32_t i = 0; i < fill; ++i)
        sum += samples[static_cast<size_t>(i)];
    return sum / fill;
}

void PeriodicAverage::Add(int64_t sample, float now)
{
    // The sample goes in before the period test, so the one that closes a period counts in its
    // average. After Reset periodStart is 0: with a period of 1 and a first sample at 100 s, that
    // sample alone closes a period at once. A period with more than 60 samples averages its last
    // 60.
    window.Add(sample);
    if (now - periodStart >= period)
    {
        lastAverage = window.Average();
        window.Clear();
        periodStart = now;
    }
    lastSampleTime = now;
}

void PeriodicAverage::Reset()
{
    // Zero stands for no sample yet; CheckLagWarning relies on it to ignore silence before the
    // first one.
    lastSampleTime = 0;
    periodStart = 0;
    window.Clear();
    lastAverage = 0;
}

NetTickPacer::NetTickPacer(INetSimulationLink* linkValue, IMatchConnection* connectionValue)
    : link(linkValue), connection(connectionValue), delayWindow(NetPacingSettings::WindowSize()),
      delayPeriod(static_cast<float>(IntSetting(kPeriodKey, 1)))
{
    localDelays.reserve(64);
    remoteDelays.reserve(64);
    // Without a connection, or without a clock from it, time comes from an epoch clock with offset
    // 0. The lambda holds the shared pointer by value, which keeps the clock alive as long as the
    // pacer uses it.
    std::shared_ptr<OffsetClock> source = connection != nullptr ? connection->GetClock() : nullptr;
    if (!source)
        source = std::make_shared<OffsetClock>(std::make_shared<EpochClock>(), 0);
    clock = [source] { return source->NowMillis(); };
    realClock = [] { return ZazavEngine::Time::get_realtimeSinceStartup(); };
}

void NetTickPacer::Start(int64_t startTimeMs)
{
    // Must be on the same time base as the clock, because ElapsedMs subtracts it from the clock's
    // reading.
    startTime = startTimeMs;
    serverTick = 0;
    localTick = 0;
    running = true;
    lagWarning = false;
    delayWindow.Clear();
    balanceWindow.Clear();
    starveWindow.Clear();
    delayPeriod.Reset();
    // The first step that sees the server level or ahead sets this; until then a negative lead
    // stalls.
    inSync = false;
    statistics = PacerStatistics();
}

int32_t NetTickPacer::ExpectedTick() const
{
    return MsToTicks(ElapsedMs());
}

bool NetTickPacer::TryRunTick()
{
    bool ran = link->StepTick(localTick);
    if (ran)
    {
        // The count moves on before the save, so slot n holds the state from which tick n starts.
        // Rollback depends on that numbering. A refused step changes neither.
        ++localTick;
        link->SaveState(localTick);
    }
    return ran;
}

void NetTickPacer::ForceTick()
{
    ++localTick;
    link->SaveState(localTick);
}

void NetTickPacer::RunUntil(int32_t target)
{
    // The test is for inequality, so target must not lie below localTick. Both callers keep to
    // this: a jump adds at least 1, and a rollback resumes at the tick it left. A step the link
    // refuses ends the loop early.
    while (localTick != target && TryRunTick())
    {
        ++statistics.resimulatedTicks;
        ++statistics.fastTicks;
    }
}

bool NetTickPacer::Step()
{
    if (running)
        CheckLagWarning();
    float speed = ComputeSpeed();
    // A zero speed holds back the tick but leaves the engine time scale as it was.
    if (speed != 0.0f)
        TimeUtil::SetTimeScaleIfAllowed(speed);
    if (speed > 0.0f)
        TryRunTick();
    statistics.averageDelayMs = static_cast<int32_t>(delayWindow.Average());
    return true;
}

float NetTickPacer::ComputeSpeed()
{
    int32_t lag = ExpectedTick() - localTick;
    int32_t delayTicks = MsToTicks(delayWindow.Average());
    lastDelayTicks = delayTicks;
    // Positive when the delay outweighs the lag, negative when the lag outweighs it: a delay of 4
    // ticks with a lag of 10 adds -6. Averaging over the window keeps one odd step from changing
    // the speed.
    balanceWindow.Add(delayTicks - lag);
    int32_t lead = serverTick - localTick;
    int64_t balance = balanceWindow.Average();
    int32_t mode = 0;
    float speed = 1.0f;
    // Slows down only while ahead of the server, so that input has time to arrive before its tick
    // is simulated.
    if (NetPacingSettings::SlowDownEnabled && lead < 0 && balance >= 3 && delayTicks > NetPacingSettings::SlowDownLeadTicks)
    {
        ++statistics.slowSteps;
        mode = 1;
        speed = 0.5f;
    }
    else if (lead >= 1 && lag >= 1 && lead >= NetPacingSettings::JumpTicks && lag >= NetPacingSettings::JumpTicks)
    {
        // The smaller distance keeps the jump from passing the server or the clock: lead 400 and
        // lag 350 run 350 ticks here. Step then runs one more, as the speed is 1.
        RunUntil(localTick + std::min(lead, lag));
        mode = 4;
        speed = 1.0f;
    }
    else if (lead >= 1 && lag >= 1 && balance <= -3)
    {
        ++statistics.fastTicks;
        mode = 2;
        speed = 2.0f;
    }
    else if (lead >= 1 && lag >= 1)
    {
        mode = 3;
        speed = 1.0f;
    }
    else if (NetPacingSettings::LateInputCheckEnabled)
    {
        // Reached when lead or lag is below 1. With late input checks on, the simulation runs
        // ahead and rollback corrects it; otherwise the branch below holds it.
        ++statistics.starvedSteps;
        starveWindow.Add(-lead);
        mode = 0;
        speed = 1.0f;
    }
    else
    {
        mode = 5;
        speed = 0.0f;
    }
    lastMode = mode;
    // The lead limit: out of sync past the stall lead (or the snapshot
    // ring), back in sync once the server is not behind.
    bool stalled = false;
    // Read again because a jump above may have moved localTick.
    lead = serverTick - localTick;
    if (inSync)
    {
        // Leaving sync takes a large negative lead, but returning takes a lead of at least 0. The
        // gap keeps the state from flipping on each step near the limit.
        if (lead <= -NetPacingSettings::SpeedUpTicks || lead <= -kSnapshotRing)
        {
            inSync = false;
            stalled = true;
        }
    }
    else if (lead >= 0)
    {
        inSync = true;
    }
    else
    {
        stalled = true;
    }
    if (stalled)
    {
        // The count adds up over separate stalls and only Start clears it: with a limit of 599,
        // stalls of 300 and 299 steps together reach it.
        ++statistics.stalledSteps;
        speed = 0.0f;
        // Only the step that reaches the count gives up: later steps that
        // do not stall leave the count where it is and must not repeat it.
        if (statistics.stalledSteps == NetPacingSettings::LimitTicks)
        {
            MatchContext::get_Instance()->CloseConnection();
            MatchRoadServices& services = MatchContext::Services();
            services.HandleSessionError(true, true, services.Localize(kGiveUpKey));
            std::string text = std::string(kGiveUpWarning) + "inSync " + (inSync ? "true" : "false") + " mode " +
                               std::to_string(mode) + " lead " + std::to_string(lead) + " lag " + std::to_string(lag);
            GameDebug::LogWarning(text.c_str());
        }
    }
    return speed;
}

void NetTickPacer::OnServerTick(int64_t timestamp, int32_t tick)
{
    // A repeated tick passes and still adds a delay sample; a lower one is dropped whole, so
    // serverTick never falls between two Starts.
    if (tick < serverTick)
    {
        std::string text = kStaleTickWarning + std::to_string(tick) + " < " + std::to_string(serverTick);
        GameDebug::LogWarning(text.c_str());
        return;
    }
    serverTick = tick;
    // The timestamp counts from the match start like ElapsedMs: elapsed 5000 and timestamp 4900
    // give a 100 ms delay.
    int64_t sample = ElapsedMs() - timestamp;
    delayWindow.Add(sample);
    delayPeriod.Add(sample, realClock());
}

// At local tick 1000 this admits 401 to 1599. The difference is taken in 64 bits so that an
// extreme tick cannot overflow it.
bool NetTickPacer::InFrameWindow(int32_t tick) const
{
    // Only ticks whose snapshot slot still holds them can be rolled back to,
    // and a tick a whole ring ahead would land on a slot not yet simulated.
    const int64_t offset = static_cast<int64_t>(tick) - localTick;
    return tick >= 0 && offset > -kSnapshotRing && offset < kSnapshotRing;
}

void NetTickPacer::OnInputFrame(const TickInputFrame& frame)
{
    if (!InFrameWindow(frame.tick))
    {
        std::string text = kFrameOutsideWarning + std::to_string(frame.tick) + " at local tick " +
                           std::to_string(localTick) + " from side " + std::to_string(frame.side);
        GameDebug::LogWarning(text.c_str());
        return;
    }
    // The sent tick is the peer's word: saturate rather than overflow.
    const int64_t wide = static_cast<int64_t>(frame.tick) - frame.sentTick;
    const int32_t delay = static_cast<int32_t>(std::clamp<int64_t>(wide, INT32_MIN, INT32_MAX));
    if (frame.side == MatchContext::get_Instance()->GetLocalSide())
        localDelays.push_back(delay);
    else
        remoteDelays.push_back(delay);
    int32_t resume = -1;
    // A frame for localTick itself needs no rollback, as that tick has not run yet.
    if (frame.tick < localTick && NetPacingSettings::LateInputCheckEnabled)
        Rollback(frame.tick, resume);
    // The frame goes in after the old state is loaded and before the ticks run again, so the
    // repeated ticks see the new input.
    link->ApplyFrame(frame);
    if (resume != -1)
        RunUntil(resume);
}

void NetTickPacer::Rollback(int32_t fromTick, int32_t& resume)
{
    int32_t depth = localTick - fromTick;
    statistics.rolledBackTicks += depth;
    // With a limit of 12 and local tick 100, a frame for tick 90 resumes at 100, while one for
    // tick 80 gives -1 and OnInputFrame runs nothing.
    resume = depth > NetPacingSettings::LateInputTicks ? -1 : localTick;
    link->OnRollback(localTick, fromTick, resume);
    link->LoadState(fromTick);
    localTick = fromTick;
}

void NetTickPacer::CheckLagWarning()
{
    int32_t limitMs = IntSetting(kDelayLimitKey, 500);
    int32_t silence = IntSetting(kSilenceLimitKey, 3);
    float last = delayPeriod.GetLastSampleTime();
    // An average exactly at the limit does not count as lag. The posts below happen only on a
    // change of state, so a lasting lag is announced once.
    bool holds = delayPeriod.GetLastAverage() > limitMs ||
                 (last > 0.0f && realClock() - last > static_cast<float>(silence));
    if (holds && !lagWarning)
    {
        lagWarning = true;
        EventBus::get_Instance()->Post(kLagWarningEvent, EventBus::EmptyArgs());
    }
    else if (!holds && lagWarning)
    {
        lagWarning = false;
        EventBus::get_Instance()->Post(kLagClearedEvent, EventBus::EmptyArgs());
    }
}

bool NetTickPacer::IsFinished() const
{
    int32_t end = GameTime::GetSimTime().GetEndTick();
    // -1 means no end tick is set. Once one is, a local match counts as finished without waiting
    // for serverTick to reach it.
    if (end == -1)
        return false;
    if (serverTick >= end)
        return true;
    return MatchContext::get_Instance()->GetKind() == kMatchLocal;
}

void NetTickPacer::FoldDelays(const std::vector<int32_t>& delays, PacerStatistics::Delays& out)
{
    // An empty list leaves the minimum at INT32_MAX and the maximum at INT32_MIN.
    if (delays.empty())
        return;
    int64_t sum = 0;
    for (int32_t d : delays)
    {
        out.minimum = std::min(out.minimum, d);
        out.maximum = std::max(out.maximum, d);
        sum += d;
    }
    out.count = static_cast<int32_t>(delays.size());
    out.average = static_cast<int32_t>(sum / static_cast<int64_t>(delays.size()));
    out.middle = delays[delays.size() / 2];
}

void NetTickPacer::ComputeStatistics()
{
    // Safe to repeat: the lists only grow, so folding them again gives the same extremes, and
    // count and average are overwritten.
    FoldDelays(localDelays, statistics.local);
    FoldDelays(remoteDelays, statistics.remote);
    statistics.localTick = localTick;
    statistics.expectedTick = ExpectedTick();
}

void NetTickPacer::BuildStatLines()
{
    statLinesLeft.clear();
    statLinesRight.clear();
    int32_t simTick = GameTime::GetSimTime().GetTick();
    // Read once, so that the expected and lag lines agree even if the clock moves on meanwhile.
    int32_t expected = ExpectedTick();
    statLinesLeft.push_back(Line("expected", expected));
    statLinesLeft.push_back(Line("server", serverTick));
    statLinesLeft.push_back(Line("local", localTick));
    statLinesLeft.push_back(Line("sim", simTick));
    statLinesLeft.push_back(Line("local-sim", localTick - simTick));
    statLinesLeft.push_back(Line("delay ms", delayWindow.Average()));
    statLinesLeft.push_back(Line("period ms", delayPeriod.GetLastAverage()));
    statLinesLeft.push_back(Line("lead", serverTick - localTick));
    statLinesLeft.push_back(Line("delay", lastDelayTicks));
    statLinesLeft.push_back(Line("lag", expected - localTick));
    statLinesLeft.push_back(Line("balance", balanceWindow.Average()));
    statLinesLeft.push_back(Line("starve", starveWindow.Average()));
    statLinesLeft.push_back(Line("starved", statistics.starvedSteps));
    statLinesLeft.push_back(Line("rolled back", statistics.rolledBackTicks));
    statLinesLeft.push_back(Line("stalled", statistics.stalledSteps));
    statLinesLeft.push_back(Line("fast", statistics.fastTicks));
    statLinesLeft.push_back(Line("slow", statistics.slowSteps));
    statLinesLeft.push_back(Line("resimulated", statistics.resimulatedTicks));
    auto delays = [&](const PacerStatistics::Delays& d)
    {
        statLinesRight.push_back(Line("count", d.count));
        statLinesRight.push_back(Line("min", d.minimum));
        statLinesRight.push_back(Line("max", d.maximum));
        statLinesRight.push_back(Line("avg", d.average));
        statLinesRight.push_back(Line("mid", d.middle));
    };
    // These figures date from the last ComputeStatistics call, unlike the ticks above. The local
    // block comes first, then the divider and the remote block.
    delays(statistics.local);
    statLinesRight.push_back(Line("--", 0));
    delays(statistics.remote);
}

} // namespace zz::game
