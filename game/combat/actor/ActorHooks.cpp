/*
 * Keeps two stacks of reusable tracked objects, name aliases and delayed actions, so that taking
 * one allocates an object only when its stack is empty. Take pops an object or makes one, Release
 * clears it and pushes it back, and Prewarm fills the stack beforehand. A delayed action also sits
 * on a live list between Take and Release, which lets the stop step reach those still in use.
 * Aliases go into snapshots as name hashes, so both names must be known to NameHashTable before
 * one is read back.
 */
#include "game/combat/actor/ActorHooks.h"

#include <algorithm>

#include "game/flow/kernel/StableHash.h"
#include "game/network/encoding/GameBinary.h"
#include "game/simulation/kernel/FrameState.h"

namespace zz::game
{

// ---- StateNameAlias ----

namespace
{
// Never destroyed: aliases outlive the actors that release them.
std::vector<StateNameAlias*>& FreeAliases()
{
    static auto* free = new std::vector<StateNameAlias*>();
    return *free;
}
std::vector<DelayedAction*>& FreeDelayed()
{
    static auto* free = new std::vector<DelayedAction*>();
    return *free;
}
std::vector<DelayedAction*>& LiveDelayed()
{
    static auto* live = new std::vector<DelayedAction*>();
    return *live;
}
} // namespace

namespace
{
// Registering builds a text: only names the table does not know yet.
void Remember(TextView name)
{
    if (!NameHashTable::Contains(name))
        NameHashTable::Register(name);
}
} // namespace

void StateNameAlias::SetRequested(TextView name)
{
    // assign keeps the pooled alias's capacity.
    requested_.assign(name.begin(), name.end());
    // A snapshot carries this hash and not the text, so the name must also be registered below or
    // ReadState could not turn the hash back into it.
    requestedHash_ = StableHash(name);
    Remember(name);
}

void StateNameAlias::SetSubstitute(TextView name)
{
    substitute_.assign(name.begin(), name.end());
    substituteHash_ = StableHash(name);
    Remember(name);
}

void StateNameAlias::Reset()
{
    requested_.clear();
    substitute_.clear();
    // ReadState takes -1 here as the mark of an empty alias and then never looks up the
    // substitute's hash.
    requestedHash_ = -1;
    substituteHash_ = 0;
}

void StateNameAlias::WriteState(GameBinaryWriter& writer)
{
    // Two 4-byte values make up the 8 bytes of kRecordSize; ReadState takes them in this same
    // order.
    writer.WriteInt32(requestedHash_);
    writer.WriteInt32(substituteHash_);
}

void StateNameAlias::ReadState(GameBinaryReader& reader)
{
    requestedHash_ = reader.ReadInt32();
    substituteHash_ = reader.ReadInt32();
    // An alias saved while empty has no names to look up, so the texts are cleared directly.
    if (requestedHash_ == -1)
    {
        requested_.clear();
        substitute_.clear();
        return;
    }
    requested_ = NameHashTable::Get(requestedHash_);
    substitute_ = NameHashTable::Get(substituteHash_);
}

StateNameAlias* StateNameAlias::Take()
{
    auto& free = FreeAliases();
    if (free.empty())
        return new StateNameAlias();
    StateNameAlias* alias = free.back();
    free.pop_back();
    // Made before the battle: an id now, so snapshots can name it.
    if (alias->GetTrackId() < 0 && SimObjectTable::CanRegister())
        alias->Register();
    return alias;
}

void StateNameAlias::Release(StateNameAlias* alias)
{
    if (alias == nullptr)
        return;
    // Twice on the stack would hand one alias to two owners.
    auto& free = FreeAliases();
    if (std::find(free.begin(), free.end(), alias) != free.end())
        return;
    alias->Reset();
    free.push_back(alias);
}

void StateNameAlias::Prewarm(int32_t count)
{
    auto& free = FreeAliases();
    free.reserve(free.size() + static_cast<size_t>(std::max(count, 0)));
    // The count is a target for the stack's size, not a number to add: with 3 free and a count of
    // 5, two are made, and with a count of 3 none.
    while (static_cast<int32_t>(free.size()) < count)
        free.push_back(new StateNameAlias());
}

int32_t StateNameAlias::FreeCount()
{
    return static_cast<int32_t>(FreeAliases().size());
}

void StateNameAlias::RegisterFree()
{
    for (StateNameAlias* a : FreeAliases())
        if (a->GetTrackId() < 0)
            a->Register();
}

void StateNameAlias::UnregisterFree()
{
    for (StateNameAlias* a : FreeAliases())
        a->Unregister();
}

namespace
{
void StartPools(void*)
{
    DelayedAction::RegisterFree();
    StateNameAlias::RegisterFree();
}
void StopPools(void*)
{
    // Delayed actions lose their ids whether free or live; of the aliases, only the free ones are
    // handled here.
    DelayedAction::UnregisterAll();
    StateNameAlias::UnregisterFree();
}
} // namespace

void StateNameAlias::InstallHooks()
{
    // Each hook is taken out before it is added, so installing again does not leave a second copy
    // that would run the step twice.
    SimObjectTable::RemoveHook(SimHookStage::StartServices, &StartPools);
    SimObjectTable::AddHook(SimHookStage::StartServices, &StartPools);
    SimObjectTable::RemoveHook(SimHookStage::StopServices, &StopPools);
    SimObjectTable::AddHook(SimHookStage::StopServices, &StopPools);
}

// ---- DelayedAction ----

void DelayedAction::WriteState(GameBinaryWriter& writer)
{
    writer.WriteInt32(ticks);
    SimObjectTable::WriteObjectIndex(writer, callback);
}

void DelayedAction::ReadState(GameBinaryReader& reader)
{
    ticks = reader.ReadInt32();
    // The pointer was interned as a DelayedActionCallback*, so it must be cast back to exactly
    // that type. Only the pointer is restored, not what the callback holds.
    callback = static_cast<DelayedActionCallback*>(const_cast<void*>(SimObjectTable::ReadObjectIndex(reader)));
}

DelayedAction* DelayedAction::Take(int32_t ticks, DelayedActionCallback* callback)
{
    auto& free = FreeDelayed();
    DelayedAction* action = nullptr;
    if (free.empty())
    {
        action = new DelayedAction();
    }
    else
    {
        action = free.back();
        free.pop_back();
        if (action->GetTrackId() < 0 && SimObjectTable::CanRegister())
            action->Register();
    }
    action->ticks = ticks;
    action->callback = callback;
    // The live list never regrows in battle: it holds at most every object made.
    LiveDelayed().reserve(LiveDelayed().size() + free.size() + 1);
    LiveDelayed().push_back(action);
    return action;
}

void DelayedAction::Release(DelayedAction* action)
{
    if (action == nullptr)
        return;
    auto& free = FreeDelayed();
    // A second release of the same action ends here, before the live list or its fields are
    // touched.
    if (std::find(free.begin(), free.end(), action) != free.end())
        return;
    auto& live = LiveDelayed();
    auto it = std::find(live.begin(), live.end(), action);
    if (it != live.end())
        live.erase(it);
    action->callback = nullptr;
    action->ticks = 0;
    free.push_back(action);
}

void DelayedAction::Prewarm(int32_t count)
{
    auto& free = FreeDelayed();
    free.reserve(free.size() + static_cast<size_t>(std::max(count, 0)));
    // The live list gets the same extra room, so the prewarmed actions can move over to it without
    // a regrow.
    LiveDelayed().reserve(LiveDelayed().size() + static_cast<size_t>(std::max(count, 0)));
    while (static_cast<int32_t>(free.size()) < count)
        free.push_back(new DelayedAction());
}

int32_t DelayedAction::FreeCount()
{
    return static_cast<int32_t>(FreeDelayed().size());
}

int32_t DelayedAction::LiveCount()
{
    return static_cast<int32_t>(LiveDelayed().size());
}

void DelayedAction::RegisterFree()
{
    for (DelayedAction* a : FreeDelayed())
        if (a->GetTrackId() < 0)
            a->Register();
}

void DelayedAction::UnregisterAll()
{
    for (DelayedAction* a : FreeDelayed())
        a->Unregister();
    for (DelayedAction* a : LiveDelayed())
        a->Unregister();
}

} // namespace zz::game
