/*
 * Runs a fighter's action states: it loads a default and an optional override set, resolves names
 * to states and carries out the changes between them. A requested name passes through the aliases,
 * the set-wide triggers, the current state's own links and the cross-set tables, and what is found
 * goes through EnterState. Tick fires the pending action and counts down delayed ones. Values that
 * snapshots need lie in the record, which belongs to the unit's frame state once a unit is bound.
 * Bind comes first, then SetStateSets, which needs the player, then InitTransitions, which needs
 * the sets.
 */
#include "game/combat/actor/ActionStateActor.h"
#include "game/combat/actor/UnitRevertHook.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "engine-api/Animation.h"
#include "engine-api/GameObject.h"
#include "game/data/TextUtf.h"
#include "game/data/actions/ActionNumbering.h"
#include "game/flow/GameDebug.h"
#include "game/flow/kernel/StableHash.h"
#include "game/simulation/CrashReporting.h"
#include "game/simulation/kernel/FrameState.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/Unit.h"

namespace zz::game
{

namespace
{
ActionStateActor::LogSink g_LogSink = nullptr;

bool StartsWith(TextView text, TextView prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

ActionDef* FindIn(const std::shared_ptr<ActionSet>& set, TextView name)
{
    return set ? set->FindAction(name) : nullptr;
}

// Resolves the target names once, so that a transition needs only table lookups. The first entry
// for an event name wins, and a target the other set lacks is stored as null, which LookUp returns
// just as it does for a missing row. Keys are state addresses, so the table is good only while the
// sets live.
void BuildCross(const ActionSet& from, const ActionSet& to, CrossSetTable& table)
{
    table.clear();
    for (const auto& state : from.Actions())
        for (const auto& [eventName, targetName] : state->CrossSetTransitions())
        {
            auto& row = table[state.get()];
            if (row.find(TextView(eventName)) == row.end())
                row.emplace(eventName, to.FindAction(targetName));
        }
}

// A name kept for the length of one transition: a hook may release the
// alias it came from. Short names stay off the heap.
class NameCopy
{
public:
    // A name of 64 units still fits the inline buffer; one of 65 goes to the heap. The view points
    // into this object's own storage, so it must not be used after the NameCopy is gone.
    explicit NameCopy(TextView name)
    {
        if (name.size() <= kInline)
        {
            std::copy(name.begin(), name.end(), inline_);
            view_ = TextView(inline_, name.size());
        }
        else
        {
            heap_.assign(name.begin(), name.end());
            view_ = heap_;
        }
    }
    TextView View() const { return view_; }

private:
    static constexpr size_t kInline = 64;
    char16_t inline_[kInline];
    Text heap_;
    TextView view_;
};

ActionDef* LookUp(const CrossSetTable& table, const ActionDef* state, TextView name)
{
    auto row = table.find(state);
    if (row == table.end())
        return nullptr;
    auto it = row->second.find(name);
    return it == row->second.end() ? nullptr : it->second;
}
} // namespace

std::string ActionStateSetReference::AssetName() const
{
    if (asset != nullptr)
        return ToUtf8(asset->ToSource().Name);
    return source ? ToUtf8(source->Name) : std::string();
}

ActionStateActor::ActionStateActor()
{
    UnitRevertHooks::Install();
    record = &ownRecord_;
    NameHashTable::Register(u"");
}

ActionStateActor::~ActionStateActor()
{
    ClearDelayedActions();
    for (int32_t i = 0; i < aliases_.Count(); ++i)
        StateNameAlias::Release(aliases_.ElementAt(i));
}

void ActionStateActor::SetLogSink(LogSink sink)
{
    // The sink is shared by all actors; null sends messages back to GameDebug.
    g_LogSink = sink;
}

void ActionStateActor::Log(bool error, const std::string& message) const
{
    if (g_LogSink != nullptr)
    {
        g_LogSink(error, message);
        return;
    }
    if (error)
        GameDebug::LogError(message.c_str());
    else
        GameDebug::LogWarning(message.c_str());
}

std::string ActionStateActor::ActorName() const
{
    return unit_ != nullptr ? unit_->get_Name() : std::string("CharacterActor");
}

// ---- Set-up ----

void ActionStateActor::Awake()
{
    Unit* unit = GetComponent<Unit>();
    ZazavEngine::GameObject* go = get_gameObject();
    if (go != nullptr && GetComponent<ZazavEngine::Animation>() == nullptr)
        go->AddComponent<ZazavEngine::Animation>();
    AnimationPlayer* engine = GetComponent<AnimationPlayer>();
    if (engine == nullptr && go != nullptr)
        engine = go->AddComponent<AnimationPlayer>();
    // A player that implements the interface is used directly. Any other is wrapped in a port that
    // this actor owns, since player_ is only a plain pointer to it.
    IActorAnimation* player = dynamic_cast<IActorAnimation*>(engine);
    if (player == nullptr && engine != nullptr)
    {
        ownPort_ = std::make_unique<AnimationPlayerPort>(*engine);
        player = ownPort_.get();
    }
    Bind(unit, player);
}

void ActionStateActor::Bind(Unit* unit, IActorAnimation* player)
{
    SetUnit(unit);
    player_ = player;
    if (player_ != nullptr)
        player_->AddListener(this);
    // Comes after SetUnit, which chooses the record, so that the one in the unit's frame state is
    // cleared and not the actor's own.
    record->Reset();
}

void ActionStateActor::SetUnit(Unit* unit)
{
    unit_ = unit;
    // The record lives in the unit's frame state so that snapshots carry it.
    ActorStateRecord* bound = unit != nullptr ? &unit->GetFrameState().actor : &ownRecord_;
    // The values move along before the pointer changes, so nothing written so far is lost. Binding
    // the same unit again, as InitTransitions may do after Awake, copies nothing.
    if (bound != record)
    {
        *bound = *record;
        record = bound;
    }
}

// Without an override reference the call succeeds on the default set alone and builds no cross
// tables. If the override does not load, the result is false although the default set and its
// shared entries are already in place.
bool ActionStateActor::SetStateSets(const ActionStateSetReference* defaultReference,
                                    const ActionStateSetReference* overrideReference)
{
    defaultSet = LoadStateSet(defaultReference);
    if (!defaultSet)
        return false;
    sharedEntries.insert(sharedEntries.end(), defaultSet->SharedEntries.begin(), defaultSet->SharedEntries.end());
    if (overrideReference == nullptr)
        return true;
    overrideSet = LoadStateSet(overrideReference);
    if (!overrideSet)
        return false;
    BuildCross(*defaultSet, *overrideSet, crossDefaultToOverride);
    BuildCross(*overrideSet, *defaultSet, crossOverrideToDefault);
    sharedEntries.insert(sharedEntries.end(), overrideSet->SharedEntries.begin(), overrideSet->SharedEntries.end());
    return true;
}

std::shared_ptr<ActionSet> ActionStateActor::LoadStateSet(const ActionStateSetReference* reference)
{
    if (reference == nullptr || !reference->clips)
    {
        Log(true, ActorName() + ": the state set reference has no clip list");
        return nullptr;
    }
    if (player_ == nullptr)
    {
        Log(true, ActorName() + ": no AnimationPlayer to load the state set into");
        return nullptr;
    }
    // A missing clip costs only a warning and the set still loads, while a missing clip list,
    // player or set makes the load fail. The HasClip check keeps a clip that both sets list from
    // being added twice.
    for (const auto& clip : *reference->clips)
    {
        if (!clip)
        {
            Log(false, ActorName() + ": a clip of the state set " + reference->AssetName() + " is missing");
            continue;
        }
        if (!player_->HasClip(*clip))
            player_->AddClip(*clip);
    }
    std::shared_ptr<ActionSet> set;
    try
    {
        // The asset takes precedence over the source. With neither, the set stays null and is
        // reported below; an exception from the cache is logged and becomes a null result, so it
        // does not leave this method.
        if (reference->asset != nullptr)
            set = ActionSetCache::Instance().GetOrLoad(reference->asset);
        else if (reference->source)
            set = ActionSetCache::Instance().GetOrLoad(*reference->source);
    }
    catch (const std::exception& e)
    {
        Log(true, ActorName() + ": the state set " + reference->AssetName() + " does not load: " + e.what());
        return nullptr;
    }
    if (!set)
    {
        Log(true, ActorName() + ": no state set for " + reference->AssetName());
        return nullptr;
    }
    player_->Initialise(*set);
    return set;
}

void ActionStateActor::InitTransitions()
{
    // The unit is bound before the data is made, because AbilityTableRules::MakeStateData stores
    // the actor's unit in the block.
    if (Unit* unit = GetComponent<Unit>())
        SetUnit(unit);
    stateData.clear();
    for (const auto* set : {defaultSet.get(), overrideSet.get()})
    {
        if (set == nullptr)
            continue;
        // Data is kept by state number. If both sets hold the same number, the default set's state
        // makes the data, as it is visited first.
        for (const auto& state : set->Actions())
            if (stateData.find(state->GetNumber()) == stateData.end())
                stateData.emplace(state->GetNumber(), state->CreateStateData(*this));
    }
}

void ActionStateActor::ReleaseStateSets()
{
    // Only the cache entries go. This actor's shared pointers still hold the sets, so its current
    // state and cross tables stay usable.
    for (const auto* set : {defaultSet.get(), overrideSet.get()})
        if (set != nullptr && set->Name)
            ActionSetCache::Instance().Remove(*set->Name);
}

// ---- Access ----

Text ActionStateActor::GetActiveSetName() const
{
    const ActionSet* set = overrideSet ? overrideSet.get() : defaultSet.get();
    return set != nullptr && set->Name ? *set->Name : Text();
}

Text ActionStateActor::GetOverrideSetName() const
{
    return overrideSet && overrideSet->Name ? *overrideSet->Name : Text();
}

int32_t ActionStateActor::GetCurrentFrame() const
{
    return player_ != nullptr ? player_->GetCurrentFrame() : -1;
}

std::shared_ptr<void> ActionStateActor::GetStateData(const ActionDef* state) const
{
    if (state == nullptr)
        return nullptr;
    auto it = stateData.find(state->GetNumber());
    return it == stateData.end() ? nullptr : it->second;
}

// ---- Lookups ----

ActionDef* ActionStateActor::FindState(TextView name) const
{
    if (!defaultSet)
        return nullptr;
    // The default set answers first here, whereas PlayClip prefers the override set, so a name
    // found in both gives a different state in each.
    if (ActionDef* s = defaultSet->FindAction(name))
        return s;
    return FindIn(overrideSet, name);
}

bool ActionStateActor::HasState(const std::string* name) const
{
    return name != nullptr && FindState(FromUtf8(*name)) != nullptr;
}

ActionDef* ActionStateActor::CrossSetTransition(const ActionDef* state, TextView name) const
{
    if (ActionDef* s = LookUp(crossDefaultToOverride, state, name))
        return s;
    return LookUp(crossOverrideToDefault, state, name);
}

// Makes a single pass: with aliases from A to B and from B to C, A gives B. The result points into
// the alias or the caller's own text, which is why transitions put it in a NameCopy before any
// hook runs.
TextView ActionStateActor::Substitute(TextView name) const
{
    for (int32_t i = 0; i < aliases_.Count(); ++i)
    {
        const StateNameAlias* alias = aliases_.ElementAt(i);
        // A snapshot entry whose id named no alias reads as null.
        if (alias != nullptr && alias->GetRequested() == name)
            return alias->GetSubstitute();
    }
    return name;
}

ActionLink* ActionStateActor::GlobalTransition(TextView name) const
{
    if (!GetAllowGlobalTransitions())
        return nullptr;
    ActionLink* link = overrideSet ? overrideSet->FindTrigger(name) : nullptr;
    // A trigger without a target in the override set does not hide the default set's trigger of
    // the same name.
    if ((link == nullptr || link->GetTarget() == nullptr) && defaultSet)
        link = defaultSet->FindTrigger(name);
    return link != nullptr && link->GetTarget() != nullptr ? link : nullptr;
}

ActionLink* ActionStateActor::OwnTransition(const ActionDef& state, TextView name)
{
    // Links without a target are passed over, so a later link with the same trigger, or the
    // cross-set tables, can still answer.
    for (const auto& link : state.Links())
        if (link->Trigger == name && link->GetTarget() != nullptr)
            return link.get();
    return nullptr;
}

// ---- State changes ----

bool ActionStateActor::PlayClip(TextView name)
{
    ActionDef* state = FindIn(overrideSet, name);
    if (state == nullptr)
        state = FindIn(defaultSet, name);
    if (state == nullptr)
        return false;
    return EnterState(state, 0);
}

void ActionStateActor::PlayClip(const std::string& name)
{
    // The converted text lives until the end of this statement, so the view holds for the whole
    // call.
    PlayClip(TextView(FromUtf8(name)));
}

// True means that the name was dealt with, not that a state was entered: a global link gives true
// even when its target refuses entry, and so does a name the current state has no answer for.
// False is left for an empty name, or for no current state when no global link matches.
bool ActionStateActor::TriggerTransition(TextView requested, int32_t argument)
{
    if (requested.empty())
        return false;
    const NameCopy copy(Substitute(requested));
    const TextView name = copy.View();
    if (ActionLink* global = GlobalTransition(name))
    {
        TakeTransition(*global, argument);
        return true;
    }
    if (current_ == nullptr)
        return false;
    ActionDef* state = current_;
    state->FireEvent(*this, name);
    // An event handler may already have changed the state. The links of the state that was left
    // must not be followed then, or a second change would follow at once.
    if (current_ != state)
        return true;
    if (ActionLink* own = OwnTransition(*state, name))
        TakeTransition(*own, 0);
    else if (ActionDef* other = CrossSetTransition(state, name))
        EnterState(other, argument);
    return true;
}

void ActionStateActor::OnAnimationEvent(TextView name, DataObject* argument)
{
    // Transition arguments are integers; an event's data object has none.
    (void)argument;
    TriggerTransition(name, 0);
}

void ActionStateActor::TriggerEvent(int32_t member)
{
    if (member >= 0 && member < static_cast<int32_t>(std::size(kActorEventNames)))
        TriggerTransition(kActorEventNames[member], 0);
}

// Looks in the same order as TriggerTransition but fires no event, enters nothing and does not ask
// CanEnter. The result is therefore where the name leads, not a promise that the state will
// accept.
ActionDef* ActionStateActor::ResolveTransition(ActionDef* fromState, TextView requested) const
{
    if (requested.empty())
        return nullptr;
    const NameCopy copy(Substitute(requested));
    const TextView name = copy.View();
    if (ActionLink* global = GlobalTransition(name))
        return global->GetTarget();
    if (fromState == nullptr)
    {
        Log(false, ActorName() + ": ResolveTransition without a from-state");
        return nullptr;
    }
    if (ActionLink* own = OwnTransition(*fromState, name))
        return own->GetTarget();
    return CrossSetTransition(fromState, name);
}

bool ActionStateActor::TakeTransition(ActionLink& transition, int32_t argument)
{
    // Stored before the entry, so it is already set while the hooks and Enter run, and it stays
    // set when the target refuses.
    lastTransition = &transition;
    return EnterState(transition.GetTarget(), argument);
}

bool ActionStateActor::EnterState(ActionDef* state, int32_t argument)
{
    // A refusal comes before any change, so the current state, the end hooks and the pending
    // action all remain as they were.
    if (state == nullptr || !state->CanEnter(*this, argument))
        return false;
    ActionDef* leaving = current_;
    // One-shot hooks: the list is emptied as they run, so a hook added by
    // another hook waits for the next change.
    for (int32_t n = endHooks.Count(); n > 0 && endHooks.Count() > 0; --n)
    {
        // The counter starts at the number of hooks on entry: with two hooks, the first of which
        // adds a third, two run and the third stays. The list's own count is checked as well,
        // because a hook may empty it.
        ActionEndHook* hook = endHooks.ElementAt(0);
        endHooks.RemoveAt(0);
        hook->OnActionEnded(*this, leaving, argument);
        hook->Release();
    }
    ResetUnitActionState();
    if (leaving != nullptr)
        leaving->Leave(*this, argument);
    ClassifyKind(state);
    // The old pending action goes before Enter runs, so one that Enter or a start listener sets
    // for the new state survives.
    ClearPending();
    current_ = state;
    // The number stands for the state in snapshots; RestoreReferences turns it back into the
    // pointer.
    record->currentStateId = state->GetNumber();
    state->Enter(*this, argument);
    // The count is read on each pass, so a listener added during Enter hears of this change too.
    for (int32_t i = 0; i < startListeners.Count(); ++i)
        startListeners.ElementAt(i)->OnActionStarted(*this, *state, argument);
    if (stateEnteredCallback)
        stateEnteredCallback(*this);
    return true;
}

void ActionStateActor::ResetUnitActionState()
{
    if (unit_ == nullptr)
        return;
    unit_->ResetActionState();
}

// The prefixes are tried before the exact tags, so a tag that starts with one of the four is kind
// 1 even if it also equals a later one. No tag, or a tag that matches nothing, gives 0.
int32_t ActionStateActor::KindOfTag(const std::optional<Text>& tag, const KindTags& tags)
{
    if (!tag)
        return 0;
    for (int i = 0; i < 4; ++i)
        if (StartsWith(*tag, tags.prefixes[i]))
            return 1;
    if (*tag == tags.kind3)
        return 3;
    if (*tag == tags.chain)
        return 2;
    if (*tag == tags.kind4)
        return 4;
    if (*tag == tags.kind5)
        return 5;
    return 0;
}

void ActionStateActor::ClassifyKind(const ActionDef* state)
{
    record->kind = static_cast<uint8_t>(state != nullptr ? KindOfTag(state->Tag) : 0);
}

void ActionStateActor::SetAllowGlobalTransitions(bool allow)
{
    allowGlobalTransitions = allow;
    record->allowGlobalTransitions = allow ? 1 : 0;
}

// Lists the states that can follow the named one without entering any: first the states reached by
// the end event, then the follow-up event's target, then the target of the first follow-up test
// that names an action. An unknown name gives an empty list.
std::vector<ActionDef*> ActionStateActor::GetStateChain(TextView name) const
{
    std::vector<ActionDef*> chain;
    ActionDef* start = FindState(name);
    if (start == nullptr)
        return chain;
    chain.push_back(start);
    for (ActionDef* s = ResolveTransition(start, AnimationPlayer::EndEventName); s != nullptr;
         s = ResolveTransition(s, AnimationPlayer::EndEventName))
    {
        if (s->Tag && *s->Tag == kChainTag)
            break;
        // Stops at the first repeat. If A ends in B and B ends in A, the list is A, B; without
        // this check the walk would not finish.
        if (std::find(chain.begin(), chain.end(), s) != chain.end())
            break;
        chain.push_back(s);
    }
    // Resolved from the start state, not from the last one in the list, and added without the
    // repeat check, so a state may appear twice.
    if (ActionDef* s = ResolveTransition(start, kActorEventNames[kFollowUpEvent]))
        chain.push_back(s);
    for (const auto& test : start->Tests())
        if (test->GetKindNumber() == AbilityBranchingTest::kFollowUpKind && test->GetActionName() != nullptr)
        {
            if (ActionDef* s = ResolveTransition(start, *test->GetActionName()))
                chain.push_back(s);
            break;
        }
    return chain;
}

std::vector<const ActorState*> ActionStateActor::GetStateChain(const std::string& name)
{
    std::vector<ActionDef*> chain = GetStateChain(TextView(FromUtf8(name)));
    return std::vector<const ActorState*>(chain.begin(), chain.end());
}

// ---- Pending and delayed actions ----

void ActionStateActor::SetTarget(Unit* unit)
{
    // The record keeps an index instead of a pointer so that it can be copied with the frame
    // state. GetTarget looks the object up again and gives null for a negative index or an object
    // that is not a Unit.
    record->targetIndex = Unit::GetObjectId(unit);
}

Unit* ActionStateActor::GetTarget() const
{
    if (record->targetIndex < 0)
        return nullptr;
    return dynamic_cast<Unit*>(SimObjectTable::Get(record->targetIndex));
}

// There is one pending slot, so a new call replaces the earlier action. Tick carries it out once
// the frame is reached, and a state change drops it.
void ActionStateActor::SetPending(Unit* target, int32_t frame, TextView name, bool entersByName)
{
    SetTarget(target);
    record->triggerFrame = frame;
    pendingName_.assign(name);
    record->pendingEntersByName = entersByName ? 1 : 0;
    // The record holds only the hash of the name. Registering the name lets RestoreReferences find
    // the text again after a snapshot is loaded.
    record->pendingNameHash = StableHash(name);
    if (!NameHashTable::Contains(name))
        NameHashTable::Register(name);
    if (pendingCallback)
        pendingCallback(*this, target);
}

void ActionStateActor::ClearPending()
{
    record->targetIndex = -1;
    record->triggerFrame = -1;
    pendingName_.clear();
    record->pendingEntersByName = 0;
    record->pendingNameHash = ActorStateRecord::kEmptyNameHash;
}

// Acts on this actor directly if the target is its own unit. For another unit it makes that unit
// the active one, passes the action to its actor and then sends this actor to the hand-over state.
// A null target is ignored.
void ActionStateActor::RequestAction(Unit* target, TextView name, bool entersByName, int32_t argument)
{
    if (target == nullptr)
        return;
    auto act = [&](ActionStateActor& actor)
    {
        if (entersByName)
            actor.PlayClip(name);
        else
            actor.TriggerTransition(name, argument);
    };
    if (target == unit_)
    {
        act(*this);
        return;
    }
    if (TeamBase* side = target->GetTeam())
    {
        if (Team* team = side->AsTeam())
            team->SwitchActiveUnit(target);
        else
            side->SetActiveUnit(target);
    }
    if (auto* other = dynamic_cast<ActionStateActor*>(target->GetActor()))
    {
        // With the data flag set the other actor acts at once; otherwise the name waits for the
        // branch frame of that actor's own skill-button test.
        if (target->GetDataFlag() != 0)
            act(*other);
        else
            other->ScheduleFromTest(name);
    }
    // This does not recurse further: RequestAtEnd comes back with unit_ as the target, which takes
    // the direct path above or, when null, returns at once.
    if (unit_ == nullptr || unit_->GetDataFlag() == 0)
        RequestAtEnd(kHandOverState);
}

void ActionStateActor::RequestAtEnd(TextView name)
{
    bool costTest = false;
    if (current_ != nullptr)
        for (const auto& test : current_->Tests())
            if (test->GetKindNumber() == AbilityBranchingTest::kSkillCostKind)
            {
                costTest = true;
                break;
            }
    // The end frame lies two before the frame count. In a clip of 30 frames a state with a cost
    // test at frame 10 leaves the name pending for frame 28; from frame 28 on, or without such a
    // test, the request is made at once.
    const int32_t endFrame = (player_ != nullptr ? player_->GetCurrentFrameCount() : 0) - 2;
    if (costTest && GetCurrentFrame() < endFrame)
        SetPending(unit_, endFrame, name, true);
    else
        RequestAction(unit_, name, true, 0);
}

void ActionStateActor::RequestAtEnd(const std::string& name)
{
    requestedAtEnd = name;
    RequestAtEnd(TextView(FromUtf8(name)));
}

void ActionStateActor::ScheduleFromTest(TextView name)
{
    if (current_ == nullptr)
        return;
    // The first skill-button test of the current state gives the frame; without one the request is
    // dropped.
    for (const auto& test : current_->Tests())
        if (const auto* button = dynamic_cast<const SkillButtonTest*>(test.get()))
        {
            SetPending(unit_, button->branchFrame, name, false);
            return;
        }
}

void ActionStateActor::Tick()
{
    if (current_ == nullptr)
        return;
    // The comparison is not for equality, so an action set for frame 28 still fires when the clip
    // moves from 27 to 29.
    if (record->triggerFrame != -1 && GetCurrentFrame() >= record->triggerFrame)
    {
        Unit* target = GetTarget();
        // The slot is copied and emptied before the request, because clearing wipes the name and
        // the request may set a new pending action that must not be lost.
        const NameCopy name(pendingName_);
        const bool byName = record->pendingEntersByName != 0;
        ClearPending();
        RequestAction(target, name.View(), byName, 0);
    }
    for (size_t i = 0; i < pendingDelayed.size(); ++i)
    {
        DelayedAction* action = pendingDelayed[i];
        // An action with 2 ticks is counted down on the first two passes and runs on the third.
        // The loop goes by index and reads the size again each time, since a callback may add
        // actions or clear the list.
        if (action->ticks < 1)
        {
            // Marked before it runs: its callback may clear the lists.
            finishedDelayed.push_back(action);
            if (action->callback != nullptr)
                action->callback->Run();
        }
        else
        {
            --action->ticks;
        }
    }
    // Finished actions leave the list only after the loop, so indexes do not shift while it runs.
    // If a callback cleared the lists, nothing is left here and no action is released twice.
    if (!finishedDelayed.empty())
    {
        for (DelayedAction* action : finishedDelayed)
        {
            auto it = std::find(pendingDelayed.begin(), pendingDelayed.end(), action);
            if (it != pendingDelayed.end())
                pendingDelayed.erase(it);
            DelayedAction::Release(action);
        }
        finishedDelayed.clear();
    }
}

// The actor keeps the action and releases it after it has run or when the lists are cleared, so
// the returned pointer must not be used beyond that.
DelayedAction* ActionStateActor::AddDelayedAction(int32_t ticks, DelayedActionCallback* callback)
{
    DelayedAction* action = DelayedAction::Take(ticks, callback);
    pendingDelayed.push_back(action);
    return action;
}

void ActionStateActor::ClearDelayedActions()
{
    // An action that is running stands in both lists. It is taken out of the pending list first so
    // that the second loop does not release it again.
    for (DelayedAction* action : finishedDelayed)
    {
        auto it = std::find(pendingDelayed.begin(), pendingDelayed.end(), action);
        if (it != pendingDelayed.end())
            pendingDelayed.erase(it);
        DelayedAction::Release(action);
    }
    finishedDelayed.clear();
    for (DelayedAction* action : pendingDelayed)
        DelayedAction::Release(action);
    pendingDelayed.clear();
}

// ---- Per tick and forwarding ----

void ActionStateActor::TickWithTests()
{
    if (current_ == nullptr)
        return;
    // The tests go first, so a pending action they set for a frame already reached is carried out
    // by Tick in the same pass.
    current_->TickTests(*this);
    Tick();
}

void ActionStateActor::Signal(int32_t value)
{
    if (current_ != nullptr)
        current_->SignalTests(*this, value);
}

void ActionStateActor::ReceiveInput(const std::vector<int32_t>& events)
{
    if (current_ != nullptr)
        current_->InputTests(*this, events);
}

void ActionStateActor::NotifyValue(int32_t value)
{
    if (current_ != nullptr)
        current_->ValueTests(*this, value);
}

void ActionStateActor::CombatEvent(int32_t kind, const void* details)
{
    if (current_ != nullptr)
        current_->CombatEventTests(*this, kind, details);
}

void ActionStateActor::OnHit(int32_t code, script::Object* source)
{
    CombatEvent(code, source);
}

AbilityBranchingTestResult ActionStateActor::EvaluateBranchingTests(int32_t button)
{
    try
    {
        // Thrown to reach the handler below, so a missing state is reported like a failing test
        // and the caller gets an unmatched result.
        if (current_ == nullptr)
            throw std::runtime_error("the actor has no current state");
        const auto& tests = current_->Tests();
        for (size_t i = 0; i < tests.size(); ++i)
        {
            AbilityBranchingTest& test = *tests[i];
            if (!test.Enabled)
                continue;
            AbilityBranchingTestResult result = test.Test(*this, button);
            // The first enabled test that matches decides, even if its result is not ready; later
            // tests are not asked.
            if (result.matched)
                return result;
        }
    }
    catch (const std::exception& e)
    {
        CrashReporting::Get().LogNonFatal(ActorName() + ": branching tests for button " + std::to_string(button) +
                                              " failed: " + e.what(),
                                          "CharacterActor.EvaluateBranchingTests");
    }
    return {};
}

void ActionStateActor::PlayInCurrentState(TextView clipName, int32_t loopLimit, int32_t mask, bool keepIfCurrent,
                                          int32_t fadeTicks)
{
    if (current_ == nullptr || player_ == nullptr)
        return;
    player_->Play(clipName, loopLimit, mask, keepIfCurrent, fadeTicks, current_->Events());
}

void ActionStateActor::StopAnimation()
{
    if (player_ != nullptr)
        player_->StopAll();
}

void ActionStateActor::Reset()
{
    // Stops the animation and nothing more: the current state, the pending action and the hooks
    // stay as they are.
    if (player_ != nullptr)
        player_->StopAll();
}

// ---- Hooks and aliases ----

void ActionStateActor::AddStartListener(ActionStartListener* listener)
{
    // A listener already in the list is not added again, so it hears of each change once.
    if (listener != nullptr && !startListeners.Contains(listener))
        startListeners.Add(listener);
}

void ActionStateActor::RemoveStartListener(ActionStartListener* listener)
{
    startListeners.Remove(listener);
}

void ActionStateActor::AddEndHook(ActionEndHook* hook)
{
    if (hook != nullptr && !endHooks.Contains(hook))
        endHooks.Add(hook);
}

void ActionStateActor::RemoveEndHook(ActionEndHook* hook)
{
    if (hook == nullptr)
        return;
    endHooks.Remove(hook);
    hook->Release();
}

void ActionStateActor::DetachStartListeners()
{
    // Unlike ClearHookLists this tells each listener, and it leaves the end hooks and aliases
    // alone.
    for (int32_t i = 0; i < startListeners.Count(); ++i)
        startListeners.ElementAt(i)->Detach();
    startListeners.Clear();
}

void ActionStateActor::ClearHookLists()
{
    // Nobody is told; the aliases go back to their pool.
    startListeners.Clear();
    endHooks.Clear();
    for (int32_t i = 0; i < aliases_.Count(); ++i)
        StateNameAlias::Release(aliases_.ElementAt(i));
    aliases_.Clear();
}

// Keeps one alias per requested name: a second call replaces the substitute, and an empty
// substitute removes the alias, after which Substitute returns the name itself.
void ActionStateActor::SetAlias(TextView requested, TextView substitute)
{
    for (int32_t i = 0; i < aliases_.Count(); ++i)
    {
        StateNameAlias* alias = aliases_.ElementAt(i);
        if (alias == nullptr || alias->GetRequested() != requested)
            continue;
        if (substitute.empty())
        {
            aliases_.RemoveAt(i);
            StateNameAlias::Release(alias);
        }
        else
        {
            alias->SetSubstitute(substitute);
        }
        return;
    }
    if (substitute.empty())
        return;
    StateNameAlias* alias = StateNameAlias::Take();
    alias->SetRequested(requested);
    alias->SetSubstitute(substitute);
    aliases_.Add(alias);
}

// ---- Snapshots and debugging ----

void ActionStateActor::WriteState(GameBinaryWriter& writer) const
{
    // ReadState has to load the three lists in this same order. The record is not written here, as
    // it travels with the unit's frame state.
    startListeners.Save(writer);
    endHooks.Save(writer);
    aliases_.Save(writer);
}

void ActionStateActor::ReadState(GameBinaryReader& reader)
{
    startListeners.Load(reader);
    endHooks.Load(reader);
    aliases_.Load(reader);
}

void ActionStateActor::RestoreReferences()
{
    // Needs the record to be restored already, since the state and the pending name both come from
    // it. The pointer is set directly, so no Enter, Leave or listener runs.
    current_ = ActionNumbering::Get(record->currentStateId);
    try
    {
        pendingName_ = NameHashTable::Get(record->pendingNameHash);
    }
    catch (const std::exception&)
    {
        // A hash no name of this run gave: the pending action has no name.
        pendingName_.clear();
        Log(false, ActorName() + ": the pending action's name is unknown");
    }
}

void ActionStateActor::Dump(std::string& text, int32_t depth) const
{
    // Two spaces for each level: depth 3 gives six, and a negative depth gives none.
    text.append(static_cast<size_t>(std::max(depth, 0)) * 2, ' ');
    const Text* clip = player_ != nullptr ? player_->GetCurrentClipName() : nullptr;
    text += "CharacterActor state: " + (current_ != nullptr ? ToUtf8(current_->Name) : std::string("none")) +
            " clip: " + (clip != nullptr ? ToUtf8(*clip) : std::string("none")) +
            " chain: " + (IsKind2() ? "1" : "0") + " attack: " + (IsKind1() ? "1" : "0") +
            " guard: " + (IsKind3() ? "1" : "0") + " hurt: " + (IsKind4() ? "1" : "0") + "\n";
}

} // namespace zz::game
