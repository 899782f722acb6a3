/*
 * Carries out the ability test kinds: it loads and saves their fields and acts when an action is
 * entered, left, ticked or given input. AbilityBranch holds the shared steps, leading from the
 * actor to its unit and team, and starts or checks the follow-up action. Changes to a unit, such
 * as its flags, limits and move input, go through the shared AbilityWorld. Each Serialize serves
 * both directions, so the order of its fields and the format number read ahead of them decide how
 * stored values are understood.
 */
#include "game/combat/abilities/AbilityKinds.h"

#include <charconv>
#include <stdexcept>
#include <string>

#include "game/combat/actor/ActionStateActor.h"
#include "game/simulation/kernel/FrameState.h"
#include "game/simulation/kernel/SimRandom.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitRegistry.h"
#include "game/simulation/kernel/FixedMath.h"

namespace zz::game
{

namespace
{
constexpr char16_t kFormatKey[] = u"Format";
constexpr int32_t kTicksPerSecond = 60;

// A character outside ASCII becomes '?', which no number contains, so OldFormatFloat::Read refuses
// such text instead of misreading it.
std::string Narrow(TextView text)
{
    std::string s;
    for (char16_t c : text)
        s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return s;
}

void SerializeFormatFlag(KeyValueArchive& archive, int32_t& format)
{
    // Starting from 0 when reading makes data without the key count as the old format; writing
    // stores 1, so saved data comes back through the new branch.
    format = archive.IsReading() ? 0 : 1;
    KeyValueArchive::SerializeField(archive, kFormatKey, format);
}
} // namespace

// ---- shared ----

bool OldFormatFloat::Read(KeyValueArchive& archive, TextView key, float& value)
{
    // The caller's value is assigned at the very end, after the whole text has parsed. A missing
    // or malformed entry therefore returns false and leaves it alone.
    const Text* raw = archive.TryGetRaw(key);
    if (raw == nullptr)
        return false;
    std::string s = Narrow(*raw);
    const char* begin = s.data();
    const char* end = s.data() + s.size();
    // from_chars accepts neither leading spaces nor a plus sign, so both are stepped over first: "
    // +1.5" is read as 1.5.
    while (begin != end && *begin == ' ')
        ++begin;
    if (begin != end && *begin == '+')
        ++begin;
    float parsed = 0;
    // from_chars reads the invariant form: a device's culture never changes
    // what old data means.
    auto [ptr, ec] = std::from_chars(begin, end, parsed);
    // The whole text must be used up. "1.5 " fails, because parsing stops at the trailing space
    // before end.
    if (ec != std::errc() || ptr == begin || ptr != end)
        return false;
    value = parsed;
    return true;
}

ActionStateActor* AbilityBranch::Actor(CharacterActor& actor)
{
    // Null for an actor of another type; the callers test for it, and UnitOf and CurrentFrame
    // build on this.
    return dynamic_cast<ActionStateActor*>(&actor);
}

Unit* AbilityBranch::UnitOf(CharacterActor& actor)
{
    ActionStateActor* a = Actor(actor);
    return a != nullptr ? a->GetUnit() : nullptr;
}

Team* AbilityBranch::TeamOf(Unit* unit)
{
    return unit != nullptr && unit->GetTeam() != nullptr ? unit->GetTeam()->AsTeam() : nullptr;
}

int32_t AbilityBranch::CurrentFrame(CharacterActor& actor)
{
    ActionStateActor* a = Actor(actor);
    // With -1 for a foreign actor, a window whose start is 0 or later counts as not yet open.
    return a != nullptr ? a->GetCurrentFrame() : -1;
}

bool AbilityBranch::ResolveBranch(CharacterActor& actor, ActionDef* state, Unit* performer, TextView targetName,
                                  bool special, bool& ready, bool& affordable)
{
    // Cleared first so that each early return reports both as false. The return value equals
    // ready; affordable true with ready false means the cost is met but the state is not ready.
    ready = false;
    affordable = false;
    ActionStateActor* self = Actor(actor);
    if (self == nullptr)
        return false;
    ActionStateActor* lookup = self;
    ActionDef* from = state;
    // Another unit as performer looks the name up through its own actor. The state passed in
    // belongs to this actor, so it cannot serve as the starting point there and from becomes null.
    if (performer != nullptr && performer != self->GetUnit())
    {
        lookup = performer->GetActor() != nullptr ? Actor(*performer->GetActor()) : nullptr;
        from = nullptr;
        if (lookup == nullptr)
            return false;
    }
    ActionDef* target = lookup->ResolveTransition(from, targetName);
    if (target == nullptr)
        return false;
    // Reached once the name has resolved: an unknown target with a null state just returns false,
    // while a known one throws, as the permission check below dereferences the state.
    if (state == nullptr)
        throw std::logic_error("ResolveBranch: no action state");
    AbilityWorld& world = AbilityWorld::Get();
    if (!world.allowsBranch(*state, *target))
        return false;
    // Taken from the actor that resolved the name, so cost and readiness are those of the
    // performer's own state.
    std::shared_ptr<void> data = lookup->GetStateData(target);
    if (!data)
        return false;
    Team* team = TeamOf(performer != nullptr ? performer : self->GetUnit());
    if (team == nullptr)
        return false;
    // A special asks the team's own rule; any other action needs the team's value to reach the
    // cost. Equality is enough: a value of 30 pays a cost of 30.
    affordable = special ? world.specialUsable(*team) : team->GetStateB().GetValue() >= world.stateCost(data.get());
    if (!affordable)
        return false;
    ready = world.stateReady(data.get());
    return ready;
}

void AbilityBranch::Play(CharacterActor& actor, TextView action)
{
    // An empty name means no follow-up action, so callers can pass an unset field or an empty Pick
    // straight in.
    if (action.empty())
        return;
    if (ActionStateActor* a = Actor(actor))
        a->TriggerTransition(action, 0);
}

void AbilityBranch::Warn(const std::string& message)
{
    AbilityWorld::Get().warning(message);
}

void AbilityBranch::AddName(std::vector<Text>& names, const Text& name)
{
    if (name.empty())
        return;
    // A linear search drops repeats and keeps the names in the order they were first seen.
    for (const Text& n : names)
        if (n == name)
            return;
    names.push_back(name);
}

// ---- SkillStateCondition ----

void SkillStateCondition::Serialize(TextView prefix, KeyValueArchive& archive)
{
    // The prefix goes before both keys, so several conditions can share one archive without
    // overwriting each other's fields.
    KeyValueArchive::SerializeField(archive, Text(prefix) + kSkillKey, skillId);
    KeyValueArchive::SerializeField(archive, Text(prefix) + kFlagKey, flag);
}

bool SkillStateCondition::Check(CharacterActor& actor)
{
    Unit* unit = AbilityBranch::UnitOf(actor);
    if (unit == nullptr)
        throw std::logic_error("SkillStateCondition: the actor has no unit");
    // flag picks the sense of the test: when it is false, the condition holds for every state
    // except 5.
    return (AbilityWorld::Get().skillState(*unit, skillId) == 5) == flag;
}

// ---- 1 ----

void PlainHandlerA::OnEnter(CharacterActor& actor, int32_t)
{
    if (ActionStateActor* a = AbilityBranch::Actor(actor))
        a->StopAnimation();
}

// ---- 22 ----

void ActorResetAction::OnEnter(CharacterActor& actor, int32_t)
{
    if (ActionStateActor* a = AbilityBranch::Actor(actor))
        a->Reset();
}

// ---- 2 ----

void PlayClipStep::Serialize(KeyValueArchive& archive)
{
    AbilityData::Serialize(*this, archive);
    int32_t format = 0;
    // Must come before the fields below, since the format decides how the clip values are read.
    SerializeFormatFlag(archive, format);
    KeyValueArchive::SerializeField(archive, u"Clip", clipName);
    KeyValueArchive::SerializeField(archive, u"Duration", durationTicks);
    if (archive.IsReading())
    {
        // Looked at on reading only and ahead of Mode, so a Mode stored in the data overrides the
        // 0 set here.
        bool oldLoop = false;
        KeyValueArchive::SerializeField(archive, u"OldLoop", oldLoop);
        if (oldLoop)
            playMode = 0;
    }
    KeyValueArchive::SerializeField(archive, u"Mode", playMode);
    KeyValueArchive::SerializeField(archive, u"Loop", options.loop);
    KeyValueArchive::SerializeField(archive, u"Keep", options.keepIfCurrent);
    KeyValueArchive::SerializeField(archive, u"FromStart", options.fromStart);
    // Writing takes this branch whatever was loaded, so saving an old record turns it into the new
    // format.
    if (!archive.IsReading() || format != 0)
    {
        KeyValueArchive::SerializeField(archive, u"Random", randomize);
        KeyValueArchive::SerializeField(archive, u"Value", clipValue);
        KeyValueArchive::SerializeField(archive, u"ValueMin", clipValueMin);
        KeyValueArchive::SerializeField(archive, u"ValueMax", clipValueMax);
        return;
    }
    float f = 0;
    // Old data gives the length in seconds and the field counts ticks of 1/60 second: 0.5 becomes
    // 30. If Seconds is absent, the Duration read above stands.
    if (OldFormatFloat::Read(archive, u"Seconds", f))
        durationTicks = Fixed::RoundToInt32(f / (1.0f / 60.0f));
    KeyValueArchive::SerializeField(archive, u"Random", randomize);
    // The same key holds fractional text in old data and a ready integer in new data, so the old
    // form is converted before it reaches the field.
    if (OldFormatFloat::Read(archive, u"Value", f))
        clipValue = OldFormatFloat::Hundredths(f);
    if (OldFormatFloat::Read(archive, u"ValueMin", f))
        clipValueMin = OldFormatFloat::Hundredths(f);
    if (OldFormatFloat::Read(archive, u"ValueMax", f))
        clipValueMax = OldFormatFloat::Hundredths(f);
}

void PlayClipStep::Enter(CharacterActor& actor)
{
    // The draw comes before the actor is checked, so it takes place whether or not a clip can
    // play. Moving it below the return would change when the simulation's random source is used.
    int32_t value = randomize ? static_cast<int32_t>(SimRandomSource::Range(clipValueMin, clipValueMax)) : clipValue;
    ActionStateActor* a = AbilityBranch::Actor(actor);
    if (a == nullptr || a->GetPlayer() == nullptr)
        return;
    // Recorded once a player is known to exist; an entry that returns early keeps the last value
    // that was really used.
    lastValue = value;
    if (a->GetUnit() != nullptr)
        AbilityWorld::Get().storeClipValue(*a->GetUnit(), value);
    // One bit per option: 1 for loop, 2 for keepIfCurrent, 4 for fromStart. Loop together with
    // fromStart gives 5.
    const int32_t mask = (options.loop ? 1 : 0) | (options.keepIfCurrent ? 2 : 0) | (options.fromStart ? 4 : 0);
    a->PlayInCurrentState(clipName, playMode, mask, flagLast, durationTicks != 0 ? durationTicks : 0);
}

// ---- 3 ----

void DirectionInputTest::Serialize(KeyValueArchive& archive)
{
    AbilityData::Serialize(*this, archive);
    KeyValueArchive::SerializeField(archive, kForwardKey, forwardAction);
    KeyValueArchive::SerializeField(archive, kDefaultKey, defaultAction);
    KeyValueArchive::SerializeField(archive, AbilityData::kWindowStartKey, windowStart);
    KeyValueArchive::SerializeField(archive, AbilityData::kWindowEndKey, windowEnd);
    AbilityData::SerializeFrameMarker(archive, {&windowStart, &windowEnd});
}

void DirectionInputTest::CollectActionNames(std::vector<Text>& names) const
{
    // Empty names and repeats are dropped by AddName, so equal forward and default actions appear
    // once.
    AbilityBranch::AddName(names, forwardAction);
    AbilityBranch::AddName(names, defaultAction);
}

void DirectionInputTest::OnInputWord(CharacterActor& actor, int32_t word)
{
    const int32_t f = AbilityBranch::CurrentFrame(actor);
    // A bound of -1 leaves that side open, and both bounds belong to the window: start 3 and end 8
    // accept frames 3 to 8.
    if ((windowStart != -1 && f < windowStart) || (windowEnd != -1 && windowEnd < f))
        return;
    Unit* unit = AbilityBranch::UnitOf(actor);
    if (unit == nullptr)
        return;
    // The default action is also the answer to a word with no direction bits, so any word inside
    // the window can start it.
    const Text* chosen = &defaultAction;
    int32_t d = 0;
    if ((word & 0xF) != 0)
    {
        // Bit 8 counts as +1 and bit 4 as -1, and both together cancel to 0. Word 8 on a unit
        // facing 1 gives d = 1 and the forward action; the same word on a unit facing the other
        // way keeps the default.
        d = ((word & 8) != 0 ? 1 : 0) - ((word & 4) != 0 ? 1 : 0);
        const bool facingRight = unit->GetFacing() == 1;
        if ((d == 1 && facingRight) || (d == -1 && !facingRight))
            chosen = &forwardAction;
    }
    // Set before the action is played and also when d is 0, so the direction on the unit matches
    // this word by the time the transition starts.
    AbilityWorld::Get().setMoveInput(*unit, d);
    AbilityBranch::Play(actor, *chosen);
}

// ---- 4 ----

void NamedButtonTest::Serialize(KeyValueArchive& archive)
{
    AbilityData::Serialize(*this, archive);
    KeyValueArchive::SerializeField(archive, u"Button", buttonName);
    KeyValueArchive::SerializeField(archive, u"Action", actionName);
    KeyValueArchive::SerializeField(archive, AbilityData::kWindowStartKey, windowStart);
    KeyValueArchive::SerializeField(archive, AbilityData::kBranchFrameKey, branchFrame);
    KeyValueArchive::SerializeField(archive, AbilityData::kWindowEndKey, windowEnd);
    AbilityData::SerializeFrameMarker(archive, {&windowStart, &branchFrame, &windowEnd});
}

int32_t NamedButtonTest::GetEntry() const
{
    // Names must match exactly, case included. The entry is stored beside the name because the
    // numbers have a gap: Special is 12, not 7.
    static constexpr std::pair<const char16_t*, int32_t> kButtons[] = {
        {u"Up", 0}, {u"Down", 1}, {u"Left", 2}, {u"Right", 3}, {u"A", 4}, {u"B", 5}, {u"C", 6}, {u"Special", 12},
    };
    for (const auto& [name, entry] : kButtons)
        if (buttonName == name)
            return entry;
    return kUnmappedEntry;
}

// ---- 6 ----

void UnitFlagStep::Serialize(KeyValueArchive& archive)
{
    AbilityData::Serialize(*this, archive);
    KeyValueArchive::SerializeField(archive, u"OnEnter", enterValue);
    KeyValueArchive::SerializeField(archive, u"OnExit", exitValue);
}
void UnitFlagStep::Enter(Unit& unit)
{
    AbilityWorld::Get().setControllerFlag(unit, enterValue);
}
// Writes the exit value from the data and not the flag that was there before Enter, so an earlier
// setting is not brought back.
void UnitFlagStep::Exit(Unit& unit)
{
    AbilityWorld::Get().setControllerFlag(unit, exitValue);
}
void UnitFlagStep::OnEnter(CharacterActor& actor, int32_t)
{
    if (Unit* u = AbilityBranch::UnitOf(actor))
        Enter(*u);
}
void UnitFlagStep::OnLeave(CharacterActor& actor, int32_t)
{
    if (Unit* u = AbilityBranch::UnitOf(actor))
        Exit(*u);
}

// ---- 7 ----

void MotionPairHandler::Serialize(KeyValueArchive& archive)
{
    AbilityData::Serialize(*this, archive);
    int32_t version = archive.IsReading() ? 0 : 1;
    KeyValueArchive::SerializeField(archive, u"Version", version);
    // First and Second use the same keys in both formats, but hold integers in the new one and
    // fractional text in the old. The version therefore has to be known before either is read.
    if (!archive.IsReading() || version != 0)
    {
        KeyValueArchive::SerializeField(archive, u"First", first);
        KeyValueArchive::SerializeField(archive, u"Second", second);
        KeyValueArchive::SerializeField(archive, u"Flag", flag);
        return;
    }
    float f = 0;
    if (OldFormatFloat::Read(archive, u"First", f))
        first = OldFormatFloat::Hundredths(f);
    if (OldFormatFloat::Read(archive, u"Second", f))
        second = OldFormatFloat::Hundredths(f);
    // The old format has no flag, so it is cleared here and a reused object cannot keep a stale
    // one.
    flag = false;
}
void MotionPairHandler::Apply(Unit& unit)
{
    // The stored integers are raw fixed-point values, not whole units, hence FromRaw.
    AbilityWorld::Get().setMotionPair(unit, Fixed::FromRaw(first), Fixed::FromRaw(second));
}
void MotionPairHandler::ApplyFlag(Unit& unit)
{
    if (flag)
        AbilityWorld::Get().runFlaggedMotion(unit);
}
void MotionPairHandler::OnEnter(CharacterActor& actor, int32_t)
{
    if (Unit* u = AbilityBranch::UnitOf(actor))
    {
        // The pair is set first, so a flagged motion starts with the new values in place.
        Apply(*u);
        ApplyFlag(*u);
    }
}

// ---- 8, 9 ----

void FacingMoveHandler::Apply(Unit& unit)
{
    // Facing 1 moves by +1 and any other facing by -1, which is the direction DirectionInputTest
    // counts as forward.
    AbilityWorld::Get().setMoveInput(unit, unit.GetFacing() == 1 ? 1 : -1);
}
void FacingMoveHandler::OnEnter(CharacterActor& actor, int32_t)
{
    if (Unit* u = AbilityBranch::UnitOf(actor))
        Apply(*u);
}
void BodyStateHandler::Apply(Unit& unit)
{
    AbilityWorld::Get().setBodyState(unit, 2);
}
// Leaving sets state 0 whatever the state was before Apply; nothing is saved on the way in.
void BodyStateHandler::Revert(Unit& unit)
{
    AbilityWorld::Get().setBodyState(unit, 0);
}
void BodyStateHandler::OnEnter(CharacterActor& actor, int32_t)
{
    if (Unit* u = AbilityBranch::UnitOf(actor))
        Apply(*u);
}
void BodyStateHandler::OnLeave(CharacterActor& actor, int32_t)
{
    if (Unit* u = AbilityBranch::UnitOf(actor))
        Revert(*u);
}

// ---- 10 ----

void SkillCostTest::Serialize(KeyValueArchive& archive)
{
    AbilityData::Serialize(*this, archive);
    KeyValueArchive::SerializeField(archive, kSkillKey, skillName);
    KeyValueArchive::SerializeField(archive, kCheckOnlyKey, checkOnly);
}
bool SkillCostTest::TryGetTableNumber(int32_t& number) const
{
    // Gives the caller a defined 0 when the lookup writes nothing; the return value tells that
    // apart from a real 0.
    number = 0;
    return AbilityWorld::Get().tableNumber(skillName, number);
}
bool SkillCostTest::Evaluate(Unit& unit) const
{
    int32_t cost = 0;
    // A unit without the skill is not an error: the name is reported as a warning and the test
    // fails, so the action is not entered.
    if (!AbilityWorld::Get().findSkill(unit, skillName, cost))
    {
        AbilityBranch::Warn("SkillCostTest: no skill " + [&] {
            std::string s;
            for (char16_t c : skillName)
                s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
            return s;
        }());
        return false;
    }
    Team* team = AbilityBranch::TeamOf(&unit);
    // Unlike a missing skill, a missing team throws, as there would be no value to compare the
    // cost with.
    if (team == nullptr)
        throw std::logic_error("SkillCostTest: the unit has no team");
    return team->GetStateB().GetValue() >= cost;
}
void SkillCostTest::Apply(Unit& unit) const
{
    // The cost is compared in Evaluate and the skill used here, with no second check, so CanEnter
    // has to be asked before OnEnter. With checkOnly set the test still guards the entry but uses
    // nothing.
    if (!checkOnly)
        AbilityWorld::Get().useSkill(unit, skillName);
}
bool SkillCostTest::CanEnter(CharacterActor& actor, int32_t)
{
    Unit* unit = AbilityBranch::UnitOf(actor);
    // Throws where OnEnter passes quietly over a missing unit, because this method has to return
    // an answer.
    if (unit == nullptr)
        throw std::logic_error("SkillCostTest: the actor has no unit");
    return Evaluate(*unit);
}
void SkillCostTest::OnEnter(CharacterActor& actor, int32_t)
{
    if (Unit* u = AbilityBranch::UnitOf(actor))
        Apply(*u);
}

// ---- 11 ----

std::unique_ptr<WeightedChoiceRecord> WeightedChoiceRecord::Deserialize(NullableText text)
{
    auto record = std::make_unique<WeightedChoiceRecord>();
    KeyValueArchive::Deserialize(text, *record);
    return record;
}

void WeightedChoiceRecord::Serialize(KeyValueArchive& archive)
{
    AbilityData::Serialize(*this, archive);
    int32_t version = archive.IsReading() ? 0 : 1;
    KeyValueArchive::SerializeField(archive, kVersionKey, version);
    // Taken from the list when writing and replaced by the stored count when reading, which then
    // sizes the list before the entries are read.
    int32_t count = static_cast<int32_t>(entries.size());
    KeyValueArchive::SerializeField(archive, kCountKey, count);
    // Replaces the list, so reading into a used record does not append to it. A negative count
    // gives an empty list.
    if (archive.IsReading())
        entries.assign(static_cast<size_t>(count < 0 ? 0 : count), Entry{});
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // The position becomes part of the key: the first entry is stored as Value0 and Weight0,
        // the second as Value1 and Weight1.
        const Text index = DecimalText(static_cast<int64_t>(i));
        KeyValueArchive::SerializeField(archive, u"Value" + index, entries[i].value);
        if (archive.IsReading() && version == 0)
        {
            float f = 0;
            // Old weights are fractions and are kept in tenths, with the rest cut off: 2.5 becomes
            // 25, and 0.25 becomes 2. A weight that cannot be read leaves the entry's default.
            if (OldFormatFloat::Read(archive, u"Weight" + index, f))
                entries[i].weight = IntMath::TruncateToInt32(f * 10.0f);
        }
        else
            KeyValueArchive::SerializeField(archive, u"Weight" + index, entries[i].weight);
    }
}

Text WeightedChoiceRecord::Pick() const
{
    if (entries.empty())
        return {};
    int64_t sum = 0; // 64 bits, as the random source's weighted pick: table weights may sum past int32
    for (const Entry& e : entries)
        sum += e.weight;
    // Entries own neighbouring half-open spans in list order. With weights 3, 0 and 7, an r of 0
    // to 2 picks the first and 3 to 9 the third; the entry of weight 0 has an empty span and
    // cannot be picked.
    const int64_t r = SimRandomSource::Range(0, sum);
    int64_t total = 0;
    for (const Entry& e : entries)
    {
        if (total <= r && r < total + e.weight)
            return e.value;
        total += e.weight;
    }
    // Reached when no span holds r, as when all weights are 0. The empty text makes PlayOn do
    // nothing.
    return {};
}

void WeightedChoiceRecord::PlayOn(CharacterActor& actor) const
{
    AbilityBranch::Play(actor, Pick());
}

void WeightedChoiceRecord::CollectValues(std::vector<Text>& names) const
{
    for (const Entry& e : entries)
        AbilityBranch::AddName(names, e.value);
}

// ---- 12 ----

void KeyedFlagsHandler::Serialize(KeyValueArchive& archive)
{
    AbilityData::Serialize(*this, archive);
    // No count is stored: the keys Flag0, Flag1 and so on follow the size the object already has.
    for (size_t i = 0; i < flags.size(); ++i)
        KeyValueArchive::SerializeField(archive, u"Flag" + DecimalText(static_cast<int64_t>(i)), flags[i]);
    KeyValueArchive::SerializeField(archive, kKeyKey, key);
    // Done after the field has been handled, so when reading it is the key from the data that gets
    // registered.
    if (!key.empty())
        NameHashTable::Register(key);
}

// ---- 13 ----

void SkillLevelActionTest::Serialize(KeyValueArchive& archive)
{
    AbilityData::Serialize(*this, archive);
    KeyValueArchive::SerializeField(archive, u"Skill", skillId);
    int32_t count = static_cast<int32_t>(ranges.size());
    KeyValueArchive::SerializeField(archive, u"Count", count);
    // Earlier ranges are thrown away on reading, and a negative count is taken as none.
    if (archive.IsReading())
        ranges.assign(static_cast<size_t>(count < 0 ? 0 : count), Range{});
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        const Text index = DecimalText(static_cast<int64_t>(i));
        KeyValueArchive::SerializeField(archive, u"Min" + index, ranges[i].minimum);
        KeyValueArchive::SerializeField(archive, u"Max" + index, ranges[i].maximum);
        KeyValueArchive::SerializeField(archive, u"Action" + index, ranges[i].action);
    }
}
void SkillLevelActionTest::OnEnter(CharacterActor& actor, int32_t)
{
    Unit* unit = AbilityBranch::UnitOf(actor);
    if (unit == nullptr)
        return;
    const int32_t value = AbilityWorld::Get().skillValue(*unit, skillId);
    // Both ends belong to a range and the first match wins, so the order in the data matters. With
    // 1 to 3 before 3 to 5, a value of 3 plays the first action; a value outside all ranges plays
    // nothing.
    for (const Range& r : ranges)
        if (r.minimum <= value && value <= r.maximum)
        {
            AbilityBranch::Play(actor, r.action);
            return;
        }
}
void SkillLevelActionTest::CollectActionNames(std::vector<Text>& names) const
{
    for (const Range& r : ranges)
        AbilityBranch::AddName(names, r.action);
}

// ---- 14, 15 ----

void OpponentActionTest::OnEnter(CharacterActor& actor, int32_t)
{
    Unit* unit = AbilityBranch::UnitOf(actor);
    UnitRegistry* registry = UnitRegistry::InstanceIfExists();
    if (unit == nullptr || registry == nullptr)
        return;
    // The opponent is the unit now active on the other side, so the chosen action follows a change
    // of unit at the next entry.
    TeamBase* other = registry->GetTeam(MatchSides::GetOpposingSide(unit->GetSide()));
    Unit* opponent = other != nullptr ? other->GetActiveUnit() : nullptr;
    if (opponent == nullptr)
        return;
    // The action's name is put together from the prefix and the opponent's base name, so a
    // reaction to a certain opponent must be named that way in the data.
    AbilityBranch::Play(actor, Text(kPrefix) + WidenAscii(opponent->GetBaseName()));
}

void EnterNoticeTest::OnEnter(CharacterActor& actor, int32_t argument)
{
    // The base class's entry step runs first, and runs even when the actor has no unit to notify.
    AbilityBranchingTest::OnEnter(actor, argument);
    if (Unit* u = AbilityBranch::UnitOf(actor))
        AbilityWorld::Get().enterNotice(*u);
}

// ---- 16 ----

void UnitLimitsStep::Serialize(KeyValueArchive& archive)
{
    AbilityData::Serialize(*this, archive);
    int32_t format = 0;
    SerializeFormatFlag(archive, format);
    // The keys are the same in both formats and only the form of the values differs. The early
    // return keeps new integers from being parsed again as old fractions.
    if (!archive.IsReading() || format != 0)
    {
        KeyValueArchive::SerializeField(archive, u"LimitA", valueA);
        KeyValueArchive::SerializeField(archive, u"LimitB", valueB);
        KeyValueArchive::SerializeField(archive, u"ValueC", valueC);
        return;
    }
    float f = 0;
    if (OldFormatFloat::Read(archive, u"LimitA", f))
        valueA = OldFormatFloat::Hundredths(f);
    if (OldFormatFloat::Read(archive, u"LimitB", f))
        valueB = OldFormatFloat::Hundredths(f);
    if (OldFormatFloat::Read(archive, u"ValueC", f))
        valueC = OldFormatFloat::Hundredths(f);
}
void UnitLimitsStep::Enter(Unit& unit)
{
    AbilityWorld& w = AbilityWorld::Get();
    // The limits must be read before they are replaced. They are saved in this object, so Exit has
    // to come for the same unit before another Enter overwrites them.
    w.getLimits(unit, savedA, savedB);
    w.setLimits(unit, valueA, valueB);
    w.applyStateValue(unit, valueC);
}
void UnitLimitsStep::Exit(Unit& unit)
{
    // Restores the two limits alone; the value applied from valueC is not taken back.
    AbilityWorld::Get().setLimits(unit, savedA, savedB);
}
void UnitLimitsStep::OnEnter(CharacterActor& actor, int32_t)
{
    if (Unit* u = AbilityBranch::UnitOf(actor))
        Enter(*u);
}
void UnitLimitsStep::OnLeave(CharacterActor& actor, int32_t)
{
    if (Unit* u = AbilityBranch::UnitOf(actor))
        Exit(*u);
}

// ---- 17 ----

template <> struct ArchiveEnumNames<DirectionBranchMode>
{
    // The specialisation has to stand before Serialize, because the SerializeField call there
    // would otherwise instantiate the general template first.
    static constexpr bool kHasNames = true;
    static Text Name(DirectionBranchMode m)
    {
        const int32_t i = static_cast<int32_t>(m);
        // A mode outside 0 to 3 is written as its number. That is none of the four names, so
        // reading it back gives mode 0.
        return i >= 0 && i < 4 ? Text(DirectionBranchTest::kModeNames[i]) : DecimalText(i);
    }
};

void DirectionBranchTest::Serialize(KeyValueArchive& archive)
{
    AbilityData::Serialize(*this, archive);
    KeyValueArchive::SerializeField(archive, kNameAKey, nameA);
    KeyValueArchive::SerializeField(archive, kNameBKey, nameB);
    if (archive.IsReading())
    {
        // Only the four names mean something; anything else is the first.
        Text name;
        KeyValueArchive::SerializeField(archive, kModeKey, name);
        mode = 0;
        for (int32_t i = 0; i < 4; ++i)
            if (name == kModeNames[i])
                mode = i;
    }
    else
    {
        // Written through the enumeration type so that the archive stores the mode's name, which
        // is what the reading branch compares.
        DirectionBranchMode m = static_cast<DirectionBranchMode>(mode);
        KeyValueArchive::SerializeField(archive, kModeKey, m);
    }
    // The keys go by hash into the snapshots; an empty key names nothing.
    KeyValueArchive::SerializeField(archive, kKeyCKey, keyC);
    if (!keyC.empty())
        NameHashTable::Register(keyC);
    KeyValueArchive::SerializeField(archive, kKeyDKey, keyD);
    if (!keyD.empty())
        NameHashTable::Register(keyD);
    KeyValueArchive::SerializeField(archive, AbilityData::kWindowStartKey, startFrame);
    KeyValueArchive::SerializeField(archive, kMoveFrameKey, moveFrame);
    KeyValueArchive::SerializeField(archive, AbilityData::kWindowEndKey, endFrame);
    AbilityData::SerializeFrameMarker(archive, {&startFrame, &moveFrame, &endFrame});
}

void DirectionBranchTest::Resolve()
{
    scaledStart = ScaleFrames(startFrame);
    scaledMove = ScaleFrames(moveFrame);
    scaledEnd = ScaleFrames(endFrame);
}

Text DirectionBranchTest::ChooseName(CharacterActor* actor, bool isButton21)
{
    if (actor == nullptr)
        return {};
    Team* team = AbilityBranch::TeamOf(AbilityBranch::UnitOf(*actor));
    Unit* primary = team != nullptr ? team->GetPrimaryUnit() : nullptr;
    // Throws also when the actor has no team. OnInputEntries checks the team beforehand; other
    // callers of Test must have one when the window is open.
    if (primary == nullptr)
        throw std::logic_error("DirectionBranchTest: no primary unit");
    const bool facingOne = primary->GetFacing() == 1;
    // The two conditions differ or agree: button 21 while facing 1 gives the second name and
    // button 22 the first; facing the other way swaps them.
    return isButton21 != facingOne ? Text(MoveNames::kFirst) : Text(MoveNames::kSecond);
}

AbilityBranchingTestResult DirectionBranchTest::Test(CharacterActor& actor, int32_t mask)
{
    AbilityBranchingTestResult result;
    // Compared for equality, so a mask with further bits set does not match.
    if (mask != kButton21 && mask != kButton22)
        return result;
    // Says just that the button is one of this test's two. Outside the window the result stays
    // matched but has no target.
    result.matched = true;
    const int32_t f = AbilityBranch::CurrentFrame(actor);
    // The end is compared with the previous frame, which lets one more frame through: start 5 and
    // end 10 accept frames 5 to 11. A start of -1 needs no case of its own, as no frame number
    // falls below it.
    if (f >= startFrame && (endFrame == -1 || endFrame >= f - 1))
    {
        Team* team = AbilityBranch::TeamOf(AbilityBranch::UnitOf(actor));
        Unit* primary = team != nullptr ? team->GetPrimaryUnit() : nullptr;
        result.target = ChooseName(&actor, mask == kButton21);
        result.performer = primary;
        ActionStateActor* a = AbilityBranch::Actor(actor);
        // The return value can be dropped because it equals result.ready, which the call fills in.
        AbilityBranch::ResolveBranch(actor, a != nullptr ? a->GetCurrentState() : nullptr, primary, result.target, false,
                                     result.ready, result.affordable);
    }
    return result;
}

bool DirectionBranchTest::FindTarget(CharacterActor& actor, int32_t button, Text& target, int32_t& extra)
{
    AbilityBranchingTestResult r = Test(actor, button);
    // Copied even when the result is not ready, so callers must go by the return value and not by
    // a non-empty target.
    target = r.target;
    extra = 0;
    return r.ready;
}

void DirectionBranchTest::OnInputEntries(CharacterActor& actor, const std::vector<int32_t>& events)
{
    ActionStateActor* a = AbilityBranch::Actor(actor);
    Team* team = AbilityBranch::TeamOf(AbilityBranch::UnitOf(actor));
    if (a == nullptr || team == nullptr)
        return;
    // Button 21 is tried before 22 whatever their order in events, which keeps the outcome the
    // same when both arrive together.
    for (int32_t button : {kButton21, kButton22})
    {
        bool pressed = false;
        // Reduces the events to a yes or no, so a button listed twice acts once.
        for (int32_t e : events)
            pressed = pressed || e == button;
        if (!pressed || !AbilityWorld::Get().checkState(*team, 1))
            continue;
        Text target;
        int32_t extra = 0;
        if (!FindTarget(actor, button, target, extra))
            continue;
        // With -1 the transition starts at once; otherwise it is left pending on the team's
        // primary unit together with the move frame.
        if (moveFrame == -1)
            a->TriggerTransition(target, extra);
        else
            a->SetPending(team->GetPrimaryUnit(), moveFrame, target, false);
        // The first button's transition may leave no current state. ResolveBranch throws for a
        // null state once a target is found, so the second button must not be tried.
        if (a->GetCurrentState() == nullptr)
            return;
    }
}

// ---- 18 ----

namespace
{
// The position is the enumerator's value, for writing and for reading back. A new name belongs at
// the end, and the three places that use the length 5 must grow with it.
constexpr const char16_t* kNameValueNames[] = {u"None", u"Guard", u"Counter", u"Evade", u"Taunt"};
}

template <> struct ArchiveEnumNames<AbilityNameValue>
{
    static constexpr bool kHasNames = true;
    static Text Name(AbilityNameValue v)
    {
        const int32_t i = static_cast<int32_t>(v);
        return i >= 0 && i < 5 ? Text(kNameValueNames[i]) : DecimalText(i);
    }
};

void EnumNameTest::Serialize(KeyValueArchive& archive)
{
    AbilityData::Serialize(*this, archive);
    if (!archive.IsReading())
    {
        KeyValueArchive::SerializeField(archive, kValueKey, value);
        return;
    }
    // The member name is read back by the enumeration's own table (the
    // archive's value parser knows no game enumeration).
    const Text* raw = archive.TryGetRaw(TextView(kValueKey));
    // A missing key keeps the present value, while a key with an unknown name resets it to None
    // below.
    if (raw == nullptr)
        return;
    for (int32_t i = 0; i < 5; ++i)
        if (*raw == kNameValueNames[i])
        {
            value = static_cast<AbilityNameValue>(i);
            return;
        }
    // Anything else resets the field, as an archive field without a parser.
    value = AbilityNameValue::None;
}

void EnumNameTest::CollectNames(std::vector<Text>& names) const
{
    // None stands for no name and is left out, although the table has a text for it.
    if (value == AbilityNameValue::None)
        return;
    AbilityBranch::AddName(names, ArchiveEnumNames<AbilityNameValue>::Name(value));
}

// ---- 19 ----

void TriggeredActionTest::Serialize(KeyValueArchive& archive)
{
    AbilityData::Serialize(*this, archive);
    KeyValueArchive::SerializeField(archive, u"Mode", mode);
    KeyValueArchive::SerializeField(archive, u"Custom", useCustomAction);
    KeyValueArchive::SerializeField(archive, u"Action", actionName);
    KeyValueArchive::SerializeField(archive, u"Delay", delay);
    KeyValueArchive::SerializeField(archive, u"Event", eventName);
    KeyValueArchive::SerializeField(archive, u"Farther", fartherThan);
    KeyValueArchive::SerializeField(archive, u"Distance", distanceThreshold);
    // OnTick compares with threshold and not with the stored integer. Code that changes
    // distanceThreshold after loading must derive it again.
    if (archive.IsReading())
        threshold = Fixed::FromRaw(distanceThreshold);
}

void TriggeredActionTest::CollectActionNames(std::vector<Text>& names) const
{
    // An action name left in the data while the custom option is off is not reported.
    if (useCustomAction)
        AbilityBranch::AddName(names, actionName);
}

void TriggeredActionTest::PlayCallback::Run()
{
    // The action is chosen when the delay has run out, not when it was set up. Both pointers are
    // unowned, so the actor and the test must still exist by then.
    AbilityBranch::Play(*actor, test->ActionToPlay());
}

void TriggeredActionTest::OnEnter(CharacterActor& actor, int32_t)
{
    if (mode != Delayed)
        return;
    ActionStateActor* a = AbilityBranch::Actor(actor);
    if (a == nullptr)
        return;
    // One callback per actor: the state (and its tests) may be shared.
    PlayCallback* callback = nullptr;
    // Entering again with the same actor reuses its callback, so the list grows with the number of
    // actors and not with the number of entries.
    for (auto& c : callbacks_)
        if (c->actor == &actor)
            callback = c.get();
    if (callback == nullptr)
    {
        // The list holds owning pointers, so its growth moves those and not the callbacks; the
        // address handed to the actor below stays valid.
        callbacks_.push_back(std::make_unique<PlayCallback>());
        callback = callbacks_.back().get();
        callback->test = this;
        callback->actor = &actor;
    }
    // The delay is in hundredths of a second and the actor counts ticks: 50 gives 50 * 60 / 100 =
    // 30 ticks.
    a->AddDelayedAction(IntMath::MulDiv(delay, kTicksPerSecond, 100), callback);
}

void TriggeredActionTest::OnCombatEvent(CharacterActor& actor, int32_t kind, const void* details)
{
    // The kind must be checked before the cast below, since details is untyped and is taken as
    // CombatEventDetails for kEventKind alone.
    if ((mode != OnEvent && mode != OnOpponentEvent) || kind != kEventKind || details == nullptr)
        return;
    const auto& event = *static_cast<const CombatEventDetails*>(details);
    if (event.name != eventName)
        return;
    // The opponent mode adds three demands: the event names a unit, that unit is the active one of
    // its team, and it stands on the other side. The plain event mode does not look at the unit.
    if (mode == OnOpponentEvent)
    {
        Unit* own = AbilityBranch::UnitOf(actor);
        Unit* other = event.unit;
        if (other == nullptr || own == nullptr || other->GetTeam() == nullptr ||
            other->GetTeam()->GetActiveUnit() != other || other->GetSide() == own->GetSide())
            return;
    }
    AbilityBranch::Play(actor, ActionToPlay());
}

void TriggeredActionTest::OnTick(CharacterActor& actor)
{
    if (mode != OnDistance)
        return;
    Unit* unit = AbilityBranch::UnitOf(actor);
    UnitRegistry* registry = UnitRegistry::InstanceIfExists();
    if (unit == nullptr || registry == nullptr)
        return;
    TeamBase* other = registry->GetTeam(MatchSides::GetOpposingSide(unit->GetSide()));
    if (other == nullptr || other->GetActiveUnit() == nullptr)
        return;
    const Fixed d = FixedVector3::Distance(unit->GetPosition(), other->GetActiveUnit()->GetPosition());
    // Both comparisons are strict, so a distance equal to the threshold plays nothing. The test
    // keeps no memory and asks for the action again on each tick while the condition holds.
    if (fartherThan ? threshold < d : d < threshold)
        AbilityBranch::Play(actor, ActionToPlay());
}

// ---- 20, 21 ----

void EnumValueHandler::Serialize(KeyValueArchive& archive)
{
    AbilityData::Serialize(*this, archive);
    KeyValueArchive::SerializeField(archive, kValueKey, value);
}

void UnitSwitchTest::OnEnter(CharacterActor& actor, int32_t)
{
    if (Unit* u = AbilityBranch::UnitOf(actor))
        AbilityWorld::Get().setUnitSwitch(*u, true);
}
void UnitSwitchTest::OnLeave(CharacterActor& actor, int32_t)
{
    if (Unit* u = AbilityBranch::UnitOf(actor))
        AbilityWorld::Get().setUnitSwitch(*u, false);
}

// ---- records ----

void TextMappedRecord::Serialize(KeyValueArchive& archive)
{
    KeyValueArchive::SerializeField(archive, u"Text", text);
    // The old key is consulted only when the new one gave no text, so a record with both follows
    // the new one.
    if (archive.IsReading() && text.empty())
    {
        const Text* old = archive.TryGetRaw(TextView(kOldKey));
        if (old != nullptr)
        {
            static constexpr const char16_t* kOldValues[3] = {u"front", u"back", u"both"};
            // An old value that is none of the three counts as the first: "back" becomes
            // kMapped[1], an unknown word kMapped[0].
            text = kMapped[0];
            for (int i = 0; i < 3; ++i)
                if (*old == kOldValues[i])
                    text = kMapped[i];
        }
    }
    KeyValueArchive::SerializeField(archive, u"Option", option);
}

void ScaleRecord::Serialize(KeyValueArchive& archive)
{
    KeyValueArchive::SerializeField(archive, u"IntA", intA);
    KeyValueArchive::SerializeField(archive, u"IntB", intB);
    KeyValueArchive::SerializeField(archive, u"FixedA", fixedA);
    KeyValueArchive::SerializeField(archive, u"FixedB", fixedB);
    // Stored under Value and not under the field's own name; changing the key would cut the field
    // off from existing data.
    KeyValueArchive::SerializeField(archive, u"Value", intC);
}

void ColourRecord::Serialize(KeyValueArchive& archive)
{
    KeyValueArchive::SerializeField(archive, u"Flag", flag);
    KeyValueArchive::SerializeField(archive, u"Value", value);
    KeyValueArchive::SerializeField(archive, u"Colour", colour);
}

} // namespace zz::game
