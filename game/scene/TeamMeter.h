#pragma once
// TeamMeter: a battle team's whole-number resource (0 up to the meter
// capacity constant) that actions spend and that refills by itself on the
// simulation tick along one of three MeterPhase configurations (the meter
// phase table's rows 0..2). A phase waits (delay), ramps toward full along
// its curve, then stays steady; the meter switches phase by what its units
// do and by team events. Integer arithmetic only, so it is deterministic;
// its snapshot image is the phase index, the active phase's 32-byte state
// and the requested phase (the gauges are saved with the gauge pool).
//
// Curves multiply in 64 bits: i * i * T wraps 32 bits once the step count
// passes about 1465 at T = 1000; where 32 bits did not wrap the results
// agree. A tick allocates nothing. Main thread only.
#include <array>
#include <cstdint>
#include <string>
#include <type_traits>

#include "game/scene/BattleServices.h"
#include "game/scene/Gauge.h"
#include "game/scene/Tracked.h"
#include "game/simulation/kernel/Fixed.h"

namespace zz::game
{
class ITeam;

// The in-memory image is the snapshot format.
struct MeterPhaseState
{
    int32_t mode = 0; // 0 delay, 1 ramp, 2 steady
    int32_t gain = 0;
    int32_t ticksLeft = 0;
    int32_t step = 0;
    int32_t fillAmount = 0; // hundredths missing at the last recompute
    int32_t stepCount = 0;
    uint8_t reserved[8] = {};

    static const int32_t Size;
};
static_assert(sizeof(MeterPhaseState) == 32 && std::is_trivially_copyable_v<MeterPhaseState>);

// (step i, steps n, total T) -> a Fixed whose whole part is used.
using MeterCurve = Fixed (*)(int32_t step, int32_t steps, int32_t total);

class MeterPhase
{
public:
    MeterPhase() = default;
    MeterPhase(const MeterPhaseRow& row, GaugeView meterView, Gauge* fractionGauge);

    void Begin();
    void Recompute();
    void Tick();
    void SetMode(int32_t m);
    bool CountDown();
    int32_t GetFillBase() const;

    int32_t GetPhaseId() const { return phaseId; }
    void SetPhaseId(int32_t v) { phaseId = v; }
    int32_t GetPriority() const { return priority; }
    void SetPriority(int32_t v) { priority = v; }
    int32_t GetMode() const { return state.mode; }
    void SetModeRaw(int32_t v) { state.mode = v; }
    int32_t GetGain() const { return state.gain; }
    void SetGain(int32_t v) { state.gain = v; }
    float GetProgress() const { return progress; }
    void SetProgress(float v) { progress = v; }

    void WriteState(GameBinaryWriter& writer) const;
    void ReadState(GameBinaryReader& reader);
    void AppendStateText(std::string& text, int32_t depth) const;

    // One shared curve per type (0 linear, 1 ease-in, 2 ease-out, any other linear).
    static MeterCurve GetCurve(int32_t curveType);
    static Fixed LinearCurve(int32_t i, int32_t n, int32_t total);
    static Fixed EaseInCurve(int32_t i, int32_t n, int32_t total);
    static Fixed EaseOutCurve(int32_t i, int32_t n, int32_t total);

    MeterPhaseState state;
    int32_t phaseId = 0;
    int32_t priority = 0;
    int32_t curveType = 0;
    int32_t delayTicks = 0;
    int32_t rampTicks = 0;
    int32_t fillTicks = 0;
    GaugeView meterView;
    Gauge* fractionGauge = nullptr;
    float progress = 0.0f;
};

class TeamMeter : public TrackedObject
{
public:
    static constexpr int32_t kPhaseCount = 3;
    static constexpr int32_t kSwitchEvent = 4;

    // Phases from rows 0, 1 and 2 of the meter phase table.
    explicit TeamMeter(ITeam* team);

    void Reset();
    void Fill();
    // A cost (amount < 0) reaches the meter only while the costs setting is on.
    void Add(int32_t amount);
    void AddAndRecompute(int32_t amount);
    void AddUnchecked(int32_t amount);
    void OnTeamEvent(int32_t code);
    void Tick();
    void TrySwitchPhase();
    void SwitchToRequested();

    GaugeView GetMeterView() const { return meterView; }
    void SetMeterView(GaugeView v) { meterView = v; }
    GaugeView GetFractionView() const { return fractionView; }
    void SetFractionView(GaugeView v) { fractionView = v; }
    int32_t GetPhaseIndex() const { return phaseIndex; }
    int32_t GetRequestedPhase() const { return requestedPhase; }
    float GetPhaseProgress() const { return ActivePhase().progress; }
    MeterPhase& GetPhase(int32_t index);
    MeterPhase& ActivePhase() { return GetPhase(phaseIndex); }
    const MeterPhase& ActivePhase() const { return const_cast<TeamMeter*>(this)->GetPhase(phaseIndex); }
    Gauge& GetMeterGauge() { return meterGauge; }
    Gauge& GetFractionGauge() { return fractionGauge; }

    void WriteState(GameBinaryWriter& writer) override;
    void ReadState(GameBinaryReader& reader) override;
    void AppendStateText(std::string& text, int32_t depth) const;

    GaugeView meterView;
    GaugeView fractionView;
    std::array<MeterPhase, kPhaseCount> phases;
    int32_t phaseIndex = 0;
    int32_t requestedPhase = 0;
    Gauge meterGauge;
    Gauge fractionGauge;
    ITeam* team = nullptr;

private:
    void AddClamped(int32_t amount);
};

} // namespace zz::game
