#pragma once
// BattleLink: the simulation object of a match battle. The tick driver hands
// it the local player's input word for every due tick and asks it to step;
// its pacer calls back into it to save and restore snapshots, run ticks and
// record input frames. Against the computer the local input goes straight
// into the per-player input rings a fixed delay later and the computer's
// frames reach the pacer like a server's; in a networked match the input
// goes to the match server and the server's tick reports and frames reach
// the pacer. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "game/flow/battle/TickDriver.h"
#include "game/flow/match/MatchConnection.h"
#include "game/flow/match/NetTickPacer.h"

namespace zz::game
{
// The computer player's input as frames: each relay takes its pending word.
class ComputerInputSource
{
public:
    explicit ComputerInputSource(int32_t index) : playerIndex(index) {}
    void Relay();

    int32_t playerIndex;
    int32_t sequence = 0;
    std::function<void(const TickInputFrame&)> onFrame;
};

class BattleLink final : public ISimulation, public IParticipant, public INetSimulationLink
{
public:
    // The data tables' constant of the input delay in ticks (0 when absent).
    static constexpr const char* kInputDelayKey = "InputDelayTicks";
    static constexpr const char* kDebugObjectName = "BattleLinkStats";

    BattleLink(TickDriver* driver, std::shared_ptr<IMatchConnection> connection, ComputerInputSource* computer);
    ~BattleLink() override;

    // ISimulation
    void Init(const TickCallbacks& callbacks) override { SetStepCallback(callbacks); }
    void Step(int32_t tick) override;
    void ApplyInput(int32_t tick, int32_t word) override { Apply(tick, word); }
    // IParticipant
    void OnAdded() override { Attach(); }
    void OnRemoved() override { Detach(); }
    void OnStart() override { ReadLocalIndex(); }
    void OnStop() override { End(); }
    // INetSimulationLink
    void SaveState(int32_t tick) override;
    void LoadState(int32_t tick) override;
    bool StepTick(int32_t tick) override { return StepAll(tick); }
    void ApplyFrame(const TickInputFrame& frame) override { ApplyLocalInput(frame); }
    void OnRollback(int32_t currentTick, int32_t fromTick, int32_t resumeTick) override
    {
        OnResync(currentTick, fromTick, resumeTick);
    }

    void SetStepCallback(const TickCallbacks& callbacks) { stepCallback = callbacks; }
    bool Apply(int32_t tick, int32_t input);
    bool StepAll(int32_t tick);
    void ApplyLocalInput(const TickInputFrame& frame);
    void OnResync(int32_t currentTick, int32_t fromTick, int32_t resumeTick);
    void Attach();
    void Detach();
    void ReadLocalIndex();
    void End();

    void Begin(int64_t startValue);
    void StopPacer() { pacer.Stop(); }
    PacerStatistics GetStatistics() const { return pacer.GetStatistics(); }
    bool IsFinished() const { return pacer.IsFinished(); }
    void OnServerTick(int64_t timestamp, int32_t tick) { pacer.OnServerTick(timestamp, tick); }
    // Without a connection the local step owns the ticks and the pacer does
    // not run, so the computer's frames apply as they come.
    void OnInputFrame(const TickInputFrame& frame)
    {
        if (!connection)
            ApplyLocalInput(frame);
        else
            pacer.OnInputFrame(frame);
    }

    NetTickPacer& GetPacer() { return pacer; }
    int32_t GetLocalIndex() const { return localIndex; }
    bool HasDebugObject() const { return debugObjectLive; }
    bool IsNetworked() const { return connection != nullptr; }

    // Lets the battle session reset its presentation after a rollback past
    // the end tick (the session installs it).
    static inline std::function<void()> onPresentationReset;

private:
    InputHolder* HolderOf(int32_t side) const;

    TickDriver* driver;
    int32_t localIndex = 0;
    std::shared_ptr<IMatchConnection> connection;
    ComputerInputSource* computer;
    NetTickPacer pacer;
    TickCallbacks stepCallback;
    bool debugObjectLive = false;
};

} // namespace zz::game
