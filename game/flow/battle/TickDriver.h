#pragma once
// The networked tick path: the session hands each due tick's local input word
// to the TickDriver, whose pluggable simulation decides when the tick may run
// (every player's word known) and then calls the session's step and
// presentation back. One InputHolder per player slot keeps a ring of
// (tick, word) pairs for the last 512 ticks and feeds the slot's player
// controller. Main thread only; nothing allocates per tick.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/flow/GameTime.h"
#include "game/scene/ButtonTracker.h"

namespace zz::game
{

using StepCallback = void (*)(void* context);
using PresentCallback = void (*)(void* context, float dt);

// The bound step and presentation of a session.
struct TickCallbacks
{
    StepCallback stepCallback = nullptr;
    PresentCallback presentCallback = nullptr;
    void* context = nullptr;
    void Step() const { stepCallback(context); }
    void Present(float dt) const { presentCallback(context, dt); }
};

class ISimulation
{
public:
    virtual ~ISimulation() = default;
    virtual void Init(const TickCallbacks& callbacks) = 0;
    virtual void Step(int32_t tick) = 0;
    virtual void ApplyInput(int32_t tick, int32_t word) = 0;
};

class IParticipant
{
public:
    virtual ~IParticipant() = default;
    virtual void OnAdded() {}
    virtual void OnRemoved() {}
    virtual void OnStart() {}
    virtual void OnStop() {}
};

class InputHolder
{
public:
    static constexpr int32_t InputBufferSize = GameTime::TicksPerStep << 10;

    explicit InputHolder(int32_t slot) : playerIndex(slot) { buffer.fill(0); }
    virtual ~InputHolder() = default;

    // Negative ticks have no pair: ignored.
    void SetInput(int32_t tick, int32_t word);
    // The tick's word, or -1 when its pair holds another tick (or tick < 0).
    int32_t GetInput(int32_t tick) const;
    // 0 when the tick has no word.
    void ApplyTick(int32_t tick);
    void Clear();
    void ClearBuffer() { buffer.fill(-1); }
    void SetTarget(PlayerController* value) { target = value; }
    PlayerController* GetTarget() const { return target; }
    int32_t GetPlayerIndex() const { return playerIndex; }
    virtual void OnTickInput(int32_t) {}
    virtual void OnRelease() {}
    virtual bool IsRemote() const { return false; }
    std::string Describe(int32_t depth) const;

    static int32_t IndexOf(int32_t tick) { return (2 * tick) % InputBufferSize; }

    int32_t playerIndex;
    std::array<int32_t, InputBufferSize> buffer;
    PlayerController* target = nullptr;
};

class RemoteInputHolder : public InputHolder
{
public:
    using InputHolder::InputHolder;
    bool IsRemote() const override { return true; }
};

class TickDriver
{
public:
    void Bind(const TickCallbacks& value);
    void AddLocalHolder(int32_t slot);
    void AddRemoteHolder(int32_t slot);
    void AttachSimulation(ISimulation* value);
    void AddParticipant(IParticipant* participant);
    void SetInputTarget(int32_t slot, PlayerController* target);
    void Start();
    void Stop();
    void Dispose();
    // Dropped while SimTime is paused.
    void ApplyAndStep(int32_t tick, int32_t word);
    static void SeedRandom(int32_t seed);
    // The seed of the battle that began last.
    static inline int32_t lastSeed = 0;

    InputHolder* GetLocalHolder() const { return localHolder; }
    int32_t GetHolderCount() const { return static_cast<int32_t>(holders.size()); }
    InputHolder* GetHolder(int32_t index) const { return holders.at(static_cast<size_t>(index)).get(); }
    int32_t GetRemoteHolderCount() const { return static_cast<int32_t>(remoteHolders.size()); }
    RemoteInputHolder* GetRemoteHolder(int32_t index) const { return remoteHolders.at(static_cast<size_t>(index)); }
    bool IsRunning() const { return running != 0; }
    void SetRunning(int32_t value) { running = value; }
    const TickCallbacks& GetCallbacks() const { return callbacks; }
    std::string Describe(int32_t depth) const;

    TickCallbacks callbacks;
    ISimulation* simulation = nullptr;
    std::vector<IParticipant*> participants;
    InputHolder* localHolder = nullptr;
    std::vector<std::unique_ptr<InputHolder>> holders;
    std::vector<RemoteInputHolder*> remoteHolders;
    int32_t running = 0;
    int32_t startTickCount = 0;
    int32_t stopTickCount = 0;
};

} // namespace zz::game
