#pragma once
// Peer-to-peer lockstep: each player schedules its own input 24 ticks ahead
// of the simulation and sends a window of its recent inputs to the peer every
// tick (InputSync); a tick runs only when every player's word for it has
// arrived, otherwise the simulation stalls and counts the stall. LinkMonitor
// watches the stalls and the peer's signs of life and declares a player lost
// after a long silence. No battle mode creates one: a mode that wants it
// attaches it to its tick driver. Main thread only; received messages are
// polled from the transport.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/flow/battle/TickDriver.h"

namespace zz::game
{
struct InputMessage
{
    int32_t playerIndex = 0;
    int32_t firstTick = 0;
    std::vector<int32_t> inputWords;
};

// What lockstep needs of the network layer's peer transport.
class IPeerTransport
{
public:
    virtual ~IPeerTransport() = default;
    virtual void Send(const InputMessage& message) = 0;
    // The next received message, or false when none is waiting.
    virtual bool TryReceive(InputMessage& out) = 0;
    virtual void OnTickPacked(int32_t) {}
    virtual void OnInputStored(int32_t, int32_t) {}
    virtual void Close() = 0;
};

// The link to the peer: its transport (may be null) and one callback slot
// through which it reports signs of life and departures.
class IPeerLink
{
public:
    enum Notice : int32_t
    {
        kHeard = 0,
        kPlayerLeft = 1,
    };
    using Callback = std::function<void(int32_t notice, int32_t side)>;

    virtual ~IPeerLink() = default;
    virtual IPeerTransport* GetTransport() = 0;
    // Calls the slot through a copy: the callee may clear the slot.
    void Notify(int32_t notice, int32_t side)
    {
        Callback copy = callback;
        if (copy)
            copy(notice, side);
    }
    Callback callback;
};

// Averages of the stall length for display.
class LagStats
{
public:
    static constexpr int32_t kWindow = 60;
    static constexpr int32_t kSlowWindow = 5;

    void Sample(int32_t value);
    int64_t GetAverage() const { return average; }
    int64_t GetSmoothed() const { return smoothed; }
    int32_t GetLast() const { return last; }

    // Engine real time in seconds (tests set their own).
    static inline std::function<float()> realClock;

private:
    static float Now();
    int32_t last = 0;
    std::array<int32_t, kWindow> window{};
    int32_t windowCount = 0;
    int32_t windowNext = 0;
    std::array<int64_t, kSlowWindow> slow{};
    int32_t slowCount = 0;
    int32_t slowNext = 0;
    float lastRollOver = 0;
    int64_t average = 0;
    int64_t smoothed = 0;
};

class InputSync
{
public:
    static constexpr int32_t kRingTicks = InputHolder::InputBufferSize / 2;
    static constexpr const char* kDroppedWarning = "InputSync: input message dropped: ";

    InputSync(TickDriver* driver, IPeerTransport* transport);
    void Update(int32_t scheduled, int32_t delay);
    void Send(int32_t end, int32_t delay);
    bool Receive();
    void Dispose();
    const InputMessage& GetMessage() const { return message; }
    int32_t GetDroppedCount() const { return dropped; }

    TickDriver* driver;
    IPeerTransport* transport;
    InputMessage message;
    int32_t sendsPerSecond = 60;

private:
    InputMessage received;
    int32_t dropped = 0;
};

class LockstepSimulation;

class LinkMonitor
{
public:
    static constexpr int32_t kLongStallFrames = 50;
    static constexpr float kSilenceSeconds = 1.5f;
    static constexpr float kLongStallSeconds = 10.5f;
    static constexpr float kLostSeconds = 11.0f;

    void Init(LockstepSimulation* simulation, IPeerLink* link, int32_t localSide, int32_t remoteSide);
    void Evaluate();
    void SetState(int32_t value);
    void SetLink(int32_t side, bool up);
    void Touch();
    void OnPlayerLeft(int32_t side);
    void Detach();
    void ResetLinks();
    bool IsIdle() const { return link == nullptr && !remoteLost; }
    void SetOnLinkChanged(std::function<void(int32_t, bool)> value) { onLinkChanged = std::move(value); }
    void SetOnPlayerLost(std::function<void(int32_t)> value) { onPlayerLost = std::move(value); }

    int32_t GetState() const { return state; }
    bool IsLinkUp(int32_t side) const { return side >= 0 && side < 2 && linkUp[static_cast<size_t>(side)]; }
    bool IsRemoteLost() const { return remoteLost; }

    // Engine time in seconds (tests set their own).
    static inline std::function<float()> clock;
    static float Now();

    int32_t state = 0;
    float heardA = 0;
    float heardB = 0;
    float stallStart = 0;
    bool remoteLost = false;
    LockstepSimulation* simulation = nullptr;
    IPeerLink* link = nullptr;
    std::array<bool, 2> linkUp{true, true};
    int32_t localSide = 0;
    int32_t remoteSide = 1;
    std::function<void(int32_t, bool)> onLinkChanged;
    std::function<void(int32_t)> onPlayerLost;
};

class LockstepSimulation final : public ISimulation, public IParticipant
{
public:
    static inline int32_t StallRingSize = 8;
    static constexpr const char* kLostTitleKey = "TextLinkLostTitle";
    static constexpr const char* kLostTextKey = "TextLinkLost";

    LockstepSimulation(TickDriver* driver, IPeerLink* link);
    ~LockstepSimulation() override;

    // IParticipant
    void OnAdded() override;
    void OnRemoved() override;
    void OnStart() override;
    void OnStop() override { running = false; }
    // ISimulation
    void Init(const TickCallbacks& value) override { callbacks = value; }
    void ApplyInput(int32_t tick, int32_t word) override;
    void Step(int32_t tick) override;

    bool IsReady(int32_t tick);
    int32_t GetStallRun() const { return stallRing[static_cast<size_t>(stallIndex)]; }
    bool IsLongStall() const { return GetStallRun() > LinkMonitor::kLongStallFrames; }
    int64_t GetLagAverage() const { return lagStats.GetAverage(); }
    int64_t GetLagSmoothed() const { return lagStats.GetSmoothed(); }
    void OnPlayerLost(int32_t side);

    InputSync* GetInputSync() const { return inputSync.get(); }
    LinkMonitor* GetLinkMonitor() const { return linkMonitor.get(); }
    int32_t GetScheduledTick() const { return scheduledTick; }
    int32_t GetStalledFrames() const { return stalledFrames; }
    bool IsRunning() const { return running; }

    TickDriver* driver;
    IPeerLink* link;
    InputHolder* localHolder = nullptr;
    std::unique_ptr<InputSync> inputSync;
    std::unique_ptr<LinkMonitor> linkMonitor;
    int32_t localSide = 0;
    int32_t remoteSide = 0;
    bool running = false;
    int32_t scheduledTick = 0;
    int32_t requiredLead = 24;
    int32_t inputDelay = 24;
    std::vector<int32_t> stallRing;
    int32_t stallIndex = 0;
    int32_t stalledFrames = 0;
    LagStats lagStats;
    TickCallbacks callbacks;

private:
    bool TryApplyTick(int32_t tick);
    void RecordStall(bool stalled);
    void DropMonitor();
    // A monitor dropped from inside its own call lives until the next drop.
    std::unique_ptr<LinkMonitor> retiredMonitor;
};

} // namespace zz::game
