#pragma once
// Coming back to a running match: RejoinSimulation replays the match's
// input log through the tick driver's input holders until every
// participant's list is exhausted (caughtUp), then the live inputs drive
// the match. RejoinMatchSession is the battle session of a rejoin (variant
// 1). InputLogWriter records a live match's log: each participant's word
// whenever it changes. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "game/flow/battle/TickDriver.h"
#include "game/flow/match/MatchSession.h"
#include "game/flow/match/RunningMatch.h"

namespace zz::game
{
class RejoinSimulation final : public ISimulation, public IParticipant
{
public:
    RejoinSimulation(TickDriver* driver, std::shared_ptr<const RunningMatchLog> source);

    // ISimulation
    void Init(const TickCallbacks& callbacks) override;
    void Step(int32_t tick) override { StepTick(tick); }
    // Before the log is exhausted the log drives every slot; after it the
    // local word goes into the local holder.
    void ApplyInput(int32_t tick, int32_t word) override;

    bool StepTick(int32_t tick);
    void FeedRecorded(int32_t tick);
    void AdvanceRound() { ++round; }
    void AdvanceRoundAndPauseInput();
    // 0 past the last round.
    int32_t GetCurrentSeed() const;
    // Null past the last round.
    const std::vector<InputLogSide>* GetCurrentInputs() const;
    int32_t GetRoundCount() const;
    int32_t GetRound() const { return round; }
    bool IsCaughtUp() const { return caughtUp; }

    // The network layer's tick hook: the simulation tick after each step.
    static inline std::function<void(int32_t)> networkTickHook;

    TickDriver* driver;
    std::shared_ptr<const RunningMatchLog> source;
    int32_t round = 0;
    TickCallbacks callbacks;
    bool caughtUp = false;

private:
    std::vector<size_t> cursors;
    int32_t cursorRound = -1;
    int32_t cursorTick = 0;
};

// Writes the match's input log: attached to the tick driver during a live
// match; the session calls OnInput once per step with the tick being run.
class InputLogWriter final : public IParticipant
{
public:
    InputLogWriter(TickDriver* driver, InputLogRecord* log) : driver(driver), log(log) {}

    void Begin(const std::vector<MatchParticipant>& list);
    void StartRound(int32_t matchNumber);
    void EndRound(int32_t tick);
    void OnInput(int32_t tick);
    bool IsRoundOpen() const { return roundOpen; }
    const InputLogRound& GetRoundRecord() const { return roundRecord; }

    TickDriver* driver;
    InputLogRecord* log;
    InputLogRound roundRecord;
    std::vector<int32_t> lastWords;
    std::vector<MatchParticipant> participants;

private:
    bool roundOpen = false;
};

// The round-start camera rotation of a rejoin: three follow views, created
// once for the process through the match presentation.
struct CameraPresets
{
    static constexpr int32_t kCount = 3;
    static inline int32_t next = 0;
    static inline bool created = false;
    static void CreateOnce();
    static void PushNext(bool transition);
};

class RejoinMatchSession final : public MatchSession
{
public:
    static constexpr int32_t kRejoinStartEvent = 404;
    static constexpr const char* kNoSourceMessage = "RejoinMatchSession: no running match to replay";
    static constexpr const char* kPopupName = "RejoinPopup";

    explicit RejoinMatchSession(const BattleStartRecord& record);
    ~RejoinMatchSession() override;

    void Start() override;
    void End();
    static void Leave();
    static void LeaveClosingPopup();

    RejoinSimulation* GetSimulation() const { return simulation.get(); }

protected:
    void OnTickDriverCreated() override;
    void OnAnyEvent(int32_t id, script::ArrayOf<script::Object*> args) override;
    void OnEvent211() override;
    void OnFinished() override { End(); }
    void OnEndSequenceDone(int32_t outcome, bool flag) override;
    void OnRoundStarted(int32_t matchNumber, int32_t seed, int32_t startTick) override;
    void OnInit() override;

    std::unique_ptr<RejoinSimulation> simulation;
};

} // namespace zz::game
