#pragma once
// NetTickPacer: how fast a match battle's simulation may run. Once per due
// tick Step compares the last simulated tick with the tick the wall clock
// asks for (lag) and the highest tick the server reported (lead), keeps
// moving averages of the input delay and answers a speed (0, 0.5, 1 or 2)
// applied as the engine time scale; it runs at most one tick per step,
// except far behind, where one step catches up. An input frame for a tick
// already simulated rolls the simulation back through its link: shallow
// rollbacks re-simulate at once, deep ones leave the catch-up to later
// steps. Too many stalled steps end the match with a session error.
// Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/flow/TickSyncSettings.h"
#include "game/flow/match/MatchConnection.h"

namespace zz::game
{
// The pacing settings are the tick-sync settings: stall lead 179, rollback
// limit 12, jump 299, give-up 599 ticks, a delay window of 10 samples.
using NetPacingSettings = TickSyncSettings;

class INetSimulationLink
{
public:
    virtual ~INetSimulationLink() = default;
    virtual void SaveState(int32_t tick) = 0;
    virtual void LoadState(int32_t tick) = 0;
    // Every player's input for the tick applied and one step run.
    virtual bool StepTick(int32_t tick) = 0;
    virtual void ApplyFrame(const TickInputFrame& frame) = 0;
    virtual void OnRollback(int32_t currentTick, int32_t fromTick, int32_t resumeTick) = 0;
};

// The last n samples; the average truncates toward zero (0 when empty).
class SampleWindow
{
public:
    explicit SampleWindow(int32_t capacity) : samples(static_cast<size_t>(capacity > 0 ? capacity : 1), 0) {}
    void Add(int64_t sample);
    int64_t Average() const;
    void Clear()
    {
        index = 0;
        fill = 0;
    }
    int32_t GetFill() const { return fill; }

private:
    std::vector<int64_t> samples;
    int32_t index = 0;
    int32_t fill = 0;
};

// Samples averaged per period of real time.
class PeriodicAverage
{
public:
    explicit PeriodicAverage(float periodSeconds) : period(periodSeconds) {}
    void Add(int64_t sample, float now);
    void Reset();
    int64_t GetLastAverage() const { return lastAverage; }
    float GetLastSampleTime() const { return lastSampleTime; }

private:
    float period;
    float lastSampleTime = 0;
    float periodStart = 0;
    SampleWindow window{60};
    int64_t lastAverage = 0;
};

// The statistics block, copied out as one 76-byte record.
struct PacerStatistics
{
    int32_t averageDelayMs = 0;
    int32_t starvedSteps = 0;
    int32_t rolledBackTicks = 0;
    int32_t stalledSteps = 0;
    int32_t fastTicks = 0;
    int32_t slowSteps = 0;
    int32_t resimulatedTicks = 0;
    int32_t localTick = 0;
    int32_t expectedTick = 0;
    struct Delays
    {
        int32_t count = 0;
        int32_t minimum = INT32_MAX;
        int32_t maximum = INT32_MIN;
        int32_t average = 0;
        int32_t middle = 0;
    };
    Delays local;
    Delays remote;
};
static_assert(sizeof(PacerStatistics) == 76, "the statistics record is 19 integers");

class NetTickPacer
{
public:
    static constexpr int32_t kSnapshotRing = 600;
    static constexpr int32_t kLagWarningEvent = 2502;
    static constexpr int32_t kLagClearedEvent = 2503;
    static constexpr const char* kGiveUpKey = "TextConnectionStalled";
    static constexpr const char* kStaleTickWarning = "NetTickPacer: stale server tick ";
    static constexpr const char* kGiveUpWarning = "NetTickPacer: gave up, ";
    static constexpr const char* kFrameOutsideWarning = "NetTickPacer: input frame outside the snapshot ring refused, tick ";
    // Data-table keys of the lag warning and the averaging period.
    static constexpr const char* kDelayLimitKey = "PacerDelayLimitMs";
    static constexpr const char* kSilenceLimitKey = "PacerSilenceSeconds";
    static constexpr const char* kPeriodKey = "PacerPeriodSeconds";

    using Clock = std::function<int64_t()>;
    using RealClock = std::function<float()>;

    NetTickPacer(INetSimulationLink* link, IMatchConnection* connection);

    void Start(int64_t startTimeMs);
    void Stop() { running = false; }
    bool Step();
    void OnServerTick(int64_t timestamp, int32_t tick);
    void OnInputFrame(const TickInputFrame& frame);
    void ComputeStatistics();
    PacerStatistics GetStatistics() const { return statistics; }
    int32_t GetLocalTick() const { return localTick; }
    int32_t GetServerTick() const { return serverTick; }
    int32_t GetLead() const { return serverTick - localTick; }
    int32_t GetLag() const { return ExpectedTick() - localTick; }
    bool IsFinished() const;
    void BuildStatLines();
    const std::vector<std::string>& GetStatLinesLeft() const { return statLinesLeft; }
    const std::vector<std::string>& GetStatLinesRight() const { return statLinesRight; }
    bool IsInSync() const { return inSync; }
    bool HasLagWarning() const { return lagWarning; }
    int32_t GetLastMode() const { return lastMode; }
    const std::vector<int32_t>& GetLocalDelays() const { return localDelays; }
    const std::vector<int32_t>& GetRemoteDelays() const { return remoteDelays; }

    // The millisecond clock and the real clock (tests set their own).
    void SetClock(Clock value) { clock = std::move(value); }
    void SetRealClock(RealClock value) { realClock = std::move(value); }
    int64_t ElapsedMs() const { return clock() - startTime; }
    int32_t ExpectedTick() const;

private:
    // Within the snapshot ring around localTick, and not negative.
    bool InFrameWindow(int32_t tick) const;
    float ComputeSpeed();
    bool TryRunTick();
    void ForceTick();
    void RunUntil(int32_t target);
    void Rollback(int32_t fromTick, int32_t& resume);
    void CheckLagWarning();
    static void FoldDelays(const std::vector<int32_t>& delays, PacerStatistics::Delays& out);

    bool inSync = false;
    INetSimulationLink* link;
    IMatchConnection* connection;
    Clock clock;
    RealClock realClock;
    int64_t startTime = 0;
    int32_t serverTick = 0;
    int32_t localTick = 0;
    SampleWindow delayWindow;
    PeriodicAverage delayPeriod;
    bool running = false;
    bool lagWarning = false;
    SampleWindow balanceWindow{30};
    SampleWindow starveWindow{60};
    PacerStatistics statistics;
    std::vector<int32_t> localDelays;
    std::vector<int32_t> remoteDelays;
    std::vector<std::string> statLinesLeft;
    std::vector<std::string> statLinesRight;
    int32_t lastMode = 0;
    int32_t lastDelayTicks = 0;
};

} // namespace zz::game
