/*
 * Turns weights, streaks and random draws into actions for three slots. SetUp fills the choices
 * and base weights from the team's units, Start supplies the member actions, and Think then counts
 * ticks per slot and ends in Choose or Default, which update the streaks and call the callback.
 * Subclasses change only the mode and the pick. Everything that varies from one decision to the
 * next is in the state block or is recomputed from it, so the order of random draws must stay
 * fixed for battles to repeat.
 */
#include "game/simulation/brain/TeamBrain.h"

#include <cstring>

#include "game/flow/GameDebug.h"
#include "game/network/encoding/GameBinary.h"
#include "game/simulation/kernel/FixedMath.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/Unit.h"

namespace zz::game
{
namespace
{
// With these defaults a brain still runs: slots 0 and 1 get no actions or weights, and a default
// rate of 0 stays 0 under any shift, so the chance mode goes to Choose.
BrainWorld Defaults()
{
    BrainWorld w;
    w.abilityWeights = [](Unit&, std::array<int32_t, 4>&) { return false; };
    w.defaultRate = [](Unit&) { return 0; };
    w.configuration = []() -> const BrainConfiguration* { return nullptr; };
    w.localPlayerIndex = [] { return 0; };
    w.currentProgress = [](int32_t&) { return false; };
    w.progressOrder = [](int32_t) { return -1; };
    w.warning = [](const std::string& message) { GameDebug::LogWarning(message.c_str()); };
    return w;
}

AbilityValue ActionOf(const Unit& unit, int32_t kind)
{
    AbilityValue v;
    v.Init(unit.get_SimId(), kind);
    return v;
}
} // namespace

BrainWorld& BrainWorld::Get()
{
    static BrainWorld world = Defaults();
    return world;
}

// Assigns into the same object, so references from Get stay valid. Brains built earlier keep the
// configuration pointer they read in their constructor.
void BrainWorld::Reset()
{
    Get() = Defaults();
}

// Converts hundredths of a second to ticks at 60 per second: 150 raw is 1.50 seconds, or 150 * 60
// / 100 = 90 ticks.
TeamBrain::TeamBrain(int32_t intervalRaw) : interval(IntMath::MulDiv(intervalRaw, 60, 100))
{
    configuration = BrainWorld::Get().configuration();
}

std::unique_ptr<TeamBrain> TeamBrain::Create(const std::string& kind, int32_t intervalRaw)
{
    if (kind == kBaseKind)
        return std::make_unique<TeamBrain>(intervalRaw);
    if (kind == kPassiveKind)
        return std::make_unique<TeamBrainPassive>(intervalRaw);
    if (kind == kProgressKind)
        return std::make_unique<TeamBrainProgress>(intervalRaw);
    if (kind == kActiveKind)
        return std::make_unique<TeamBrainActive>(intervalRaw);
    if (kind == kActiveBKind)
        return std::make_unique<TeamBrainActiveB>(intervalRaw);
    return nullptr;
}

// Kind bit 0 marks a support unit; any other unit is treated as the main fighter, and a later one
// overwrites the actions and default rate of an earlier one. A null unit is skipped, but a missing
// character record throws, leaving the slots filled so far.
void TeamBrain::SetUp(Team& owner)
{
    team = &owner;
    BrainWorld& world = BrainWorld::Get();
    int32_t support = 0;
    bool warned = false;
    for (Unit* unit : owner.GetUnits())
    {
        if (unit == nullptr)
            continue;
        IUnitCharacterData* character = unit->GetCharacterData();
        if (character == nullptr)
            throw std::logic_error("TeamBrain.SetUp: a unit has no character record");
        if (character->GetKindBit() == 0)
        {
            // Slot 2 holds two supports; a third would overrun it.
            if (support >= 2)
            {
                if (!warned)
                    world.warning("TeamBrain: the team has more than two support units; the first two are used");
                warned = true;
                continue;
            }
            choices[2][support] = ActionOf(*unit, kSupportKind);
            base[2][support] = kSupportWeight;
            ++support;
            continue;
        }
        std::array<int32_t, 4> w{};
        if (world.abilityWeights(*unit, w))
        {
            for (int32_t k = 0; k < 4; ++k)
            {
                // Kinds 0 to 3 map to slot and choice in pairs: kind 3 goes to slot 3 / 2 = 1,
                // choice 3 % 2 = 1.
                choices[k / 2][k % 2] = ActionOf(*unit, k);
                base[k / 2][k % 2] = w[k];
            }
        }
        defaultAction = ActionOf(*unit, kDefaultKind);
        const bool local = owner.GetPlayerIndex() == world.localPlayerIndex();
        // The override applies only to the local player's own team, and 0 is a valid override.
        if (local && configuration != nullptr && configuration->defaultRateOverride >= 0)
            defaultRate = configuration->defaultRateOverride;
        else
            defaultRate = world.defaultRate(*unit);
    }
    current = base;
}

// Points the existing actions at the units' current ids while keeping kinds, weights and decision
// state. Supports are matched by their order in the team, so that order must be the one SetUp saw.
void TeamBrain::RebindUnits()
{
    if (team == nullptr)
        return;
    int32_t support = 0;
    for (Unit* unit : team->GetUnits())
    {
        if (unit == nullptr || unit->GetCharacterData() == nullptr)
            continue;
        if (unit->GetCharacterData()->GetKindBit() == 0)
        {
            if (support < 2)
                choices[2][support++].SetUnit(unit->get_SimId());
            continue;
        }
        for (auto& slot : choices)
            for (int32_t c = 0; c < 2; ++c)
                if (&slot != &choices[2] && !slot[c].IsEmpty())
                    slot[c].SetUnit(unit->get_SimId());
        defaultAction.SetUnit(unit->get_SimId());
    }
}

void TeamBrain::SetCallback(Callback cb, void* context)
{
    callback = cb;
    callbackContext = context;
}

// Keeps the pointer, not a copy: the three entries must outlive the brain's thinking, and Think
// sees later changes to them. Counters and streaks carry on from their old values.
void TeamBrain::Start(const AbilityValue* actions)
{
    state.active = 1;
    memberActions = actions;
}

int32_t TeamBrain::GetMode(int32_t) const
{
    return kModeChance;
}

int32_t TeamBrain::PickChoice(int32_t slot)
{
    return WeightedPick(slot);
}

// Reads the current weights, so UpdateWeights must have run for this slot first.
int32_t TeamBrain::WeightedPick(int32_t slot)
{
    return state.random.WeightedIndex(std::span<const int32_t>(current[slot]));
}

// A positive shift halves the value once per step, a negative one adds the value once more per
// step, capped at 100. For 30, shift 1 gives 15, shift -2 gives 90 and shift -3 gives 100 instead
// of 120.
int32_t TeamBrain::ApplyShift(int32_t v) const
{
    const int32_t s = state.shift;
    if (s > 0)
        return v >> (s & 31);
    if (s == 0)
        return v;
    const int32_t scaled = static_cast<int32_t>(static_cast<uint32_t>(v) - static_cast<uint32_t>(s) * static_cast<uint32_t>(v));
    return scaled < 100 ? scaled : 100;
}

// Makes repetition less likely: the repeated choice's weight is halved once per streak step and
// the other takes what it loses, so the sum stays the same. Base weights 60 and 40 with streak 2
// become 15 and 85; with streak -1 they become 80 and 20.
void TeamBrain::UpdateWeights(int32_t i)
{
    const int32_t s = state.streaks.Get(i);
    if (s > 0)
    {
        current[i][0] = base[i][0] >> (s & 31);
        current[i][1] = fixed_detail::SubWrap(fixed_detail::AddWrap(base[i][1], base[i][0]), current[i][0]);
    }
    else if (s < 0)
    {
        current[i][1] = base[i][1] >> (fixed_detail::NegWrap(s) & 31);
        current[i][0] = fixed_detail::SubWrap(fixed_detail::AddWrap(base[i][0], base[i][1]), current[i][1]);
    }
    else
        current[i] = base[i];
}

// A streak counts up for choice 0 and down for choice 1, restarting at 1 or -1 when the choice
// changes. After a streak of 3, choice 1 gives -1.
void TeamBrain::UpdateStreak(int32_t i, int32_t c, bool chance)
{
    const int32_t s = state.streaks.Get(i);
    if (c == -1)
    {
        state.streaks.Set(i, 0);
        BumpShift();
        return;
    }
    if (c == 0)
        state.streaks.Set(i, s < 0 ? 1 : fixed_detail::AddWrap(s, 1));
    else if (c == 1)
        state.streaks.Set(i, s <= 0 ? fixed_detail::SubWrap(s, 1) : -1);
    else
        return;
    // Only picks that won the chance draw move the shift down, which makes the default action
    // likelier next time; Default moves it up again.
    if (chance)
        state.shift = state.shift <= 0 ? fixed_detail::SubWrap(state.shift, 1) : -1;
}

void TeamBrain::Default(int32_t i)
{
    state.streaks.Set(i, 0);
    BumpShift();
    if (callback != nullptr)
        callback(callbackContext, defaultAction, i);
}

// A pick outside 0 and 1 means the slot does nothing: no callback, and streak and shift stay as
// they were. The passive brain idles this way.
void TeamBrain::Choose(int32_t i, bool chance)
{
    UpdateWeights(i);
    const int32_t c = PickChoice(i);
    if (c < 0 || c >= 2)
        return;
    UpdateStreak(i, c, chance);
    if (callback != nullptr)
        callback(callbackContext, choices[i][c], i);
}

void TeamBrain::Think()
{
    if (state.active == 0 || memberActions == nullptr)
        return;
    for (int32_t i = 0; i < 3; ++i)
    {
        // A slot whose member action has amount 0 starts its wait afresh.
        if (memberActions[i].GetAmount() == 0)
        {
            state.counters.Set(i, 0);
            continue;
        }
        const int32_t n = fixed_detail::AddWrap(state.counters.Get(i), 1);
        state.counters.Set(i, n);
        // The comparison lets the interval itself pass: with 90, the slot acts on its 91st counted
        // tick.
        if (n <= interval)
            continue;
        state.counters.Set(i, 0);
        bool defaultIdle = false;
        for (int32_t m = 0; m < 3; ++m)
            defaultIdle = defaultIdle || (memberActions[m].GetAmount() == 0 && memberActions[m].GetFlag() == kDefaultKind);
        // A member whose action is the default kind with amount 0 bypasses the mode, so no chance
        // number is drawn and the shift stays put.
        if (defaultIdle)
        {
            Choose(i, false);
            continue;
        }
        switch (GetMode(i))
        {
        case kModeDefault:
            Default(i);
            break;
        case kModeAlways:
            Choose(i, false);
            break;
        default:
        {
            const int32_t r = static_cast<int32_t>(state.random.Range(1, 101));
            // With rate 25 and shift 1 the limit is 12, so 13 and above choose a weighted action.
            if (r > ApplyShift(defaultRate))
                Choose(i, true);
            else
                Default(i);
        }
        }
    }
}

std::array<AbilityValue, 7> TeamBrain::GetAllActions() const
{
    return {choices[0][0], choices[0][1], choices[1][0], choices[1][1], choices[2][0], choices[2][1], defaultAction};
}

// Weights and actions are not in the block: Choose rebuilds the current weights from the base
// weights and the restored streaks, but the brain reading it must already be set up.
void TeamBrain::Write(GameBinaryWriter& writer) const
{
    writer.WriteRaw(state);
}

void TeamBrain::Read(GameBinaryReader& reader)
{
    reader.ReadRaw(state);
}

// Opens the slots step by step as progress passes three thresholds, which must be in ascending
// order. With orders 10, 20 and 30: below 10 all idle; at 10 slot 0 takes choice 0; at 15 it picks
// by weight; at 20 slot 1 joins with choice 1; at 25 both pick by weight; at 30 slot 2 joins with
// choice 1; beyond that all pick by weight. Without a configuration, three thresholds or current
// progress, every slot picks by weight.
int32_t TeamBrainProgress::PickChoice(int32_t slot)
{
    BrainWorld& world = BrainWorld::Get();
    int32_t id = 0;
    if (configuration == nullptr || configuration->thresholds.size() < 3 || !world.currentProgress(id))
        return WeightedPick(slot);
    const int32_t a = world.progressOrder(id);
    const int32_t b = world.progressOrder(configuration->thresholds[0]);
    const int32_t c = world.progressOrder(configuration->thresholds[1]);
    const int32_t d = world.progressOrder(configuration->thresholds[2]);
    if (a < b)
        return -1;
    if (a == b)
        return slot == 0 ? 0 : -1;
    if (a < c)
        return slot == 0 ? WeightedPick(slot) : -1;
    if (a == c)
        return slot == 0 ? WeightedPick(slot) : slot == 1 ? 1 : -1;
    if (a < d)
        return slot <= 1 ? WeightedPick(slot) : -1;
    if (a == d && slot == 2)
        return 1;
    return WeightedPick(slot);
}

} // namespace zz::game
