#pragma once
// The small objects an actor keeps in its tracked lists: start listeners,
// one-shot end hooks, name aliases (pooled) and delayed actions (pooled on
// their own free stack). All are tracked objects, so a snapshot stores them
// by id; an alias also writes its two name hashes.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/network/encoding/KernelText.h"
#include "game/scene/Tracked.h"
#include "game/simulation/units/ActionEndHook.h"

namespace zz::game
{

class ActionDef;
class ActionStateActor;

class ActionStartListener : public TrackedObject
{
public:
    virtual void OnActionStarted(ActionStateActor& actor, ActionDef& state, int32_t argument) = 0;
    virtual void Detach() {}
};

// ActionEndHook (one-shot, called once when the state it was added in is
// left) is declared beside the unit, whose revert hooks are end hooks.

// Triggering `requested` takes the transition named `substitute`.
class StateNameAlias : public TrackedObject
{
public:
    static constexpr int32_t kRecordSize = 8;

    const Text& GetRequested() const { return requested_; }
    const Text& GetSubstitute() const { return substitute_; }
    int32_t GetRequestedHash() const { return requestedHash_; }
    int32_t GetSubstituteHash() const { return substituteHash_; }
    // Each also stores the name's hash and registers the name for snapshots.
    void SetRequested(TextView name);
    void SetSubstitute(TextView name);
    // Both names empty; the record's requested hash -1.
    void Reset();

    void WriteState(GameBinaryWriter& writer) override;
    void ReadState(GameBinaryReader& reader) override;

    // The pool: Take reuses a free alias (or makes one), Release resets it
    // and puts it back. Prewarm fills the free stack ahead of battle.
    static StateNameAlias* Take();
    static void Release(StateNameAlias* alias);
    static void Prewarm(int32_t count);
    static int32_t FreeCount();
    // Free aliases take ids when a battle's simulation starts.
    static void RegisterFree();
    static void UnregisterFree();
    // Both pools join the object table's start and stop steps.
    static void InstallHooks();

private:
    Text requested_;
    Text substitute_;
    int32_t requestedHash_ = -1;
    int32_t substituteHash_ = 0;
};

// The callback of a delayed action; the snapshot stores it as its index in
// the object table's intern list.
class DelayedActionCallback
{
public:
    virtual ~DelayedActionCallback() = default;
    virtual void Run() = 0;
};

class DelayedAction : public TrackedObject
{
public:
    int32_t ticks = 0;
    DelayedActionCallback* callback = nullptr;

    void WriteState(GameBinaryWriter& writer) override;
    void ReadState(GameBinaryReader& reader) override;

    // A free one (or a new one, registered), on the live list.
    static DelayedAction* Take(int32_t ticks, DelayedActionCallback* callback);
    // Off the live list, onto the free stack.
    static void Release(DelayedAction* action);
    static void Prewarm(int32_t count);
    static int32_t FreeCount();
    static int32_t LiveCount();
    // The game flow's calls when a battle's simulation starts and ends.
    static void RegisterFree();
    static void UnregisterAll();
};

} // namespace zz::game
