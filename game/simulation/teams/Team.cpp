/*
 * Runs one side of a battle: its units, its gauges for health, special and timer, and its two
 * command slots. AddUnit fills the unit lists, SetUp derives the base health from them and
 * ResetGauges sizes the gauges from that, so the calls belong in this order. A simulation step
 * goes through Tick, which handles input, meters, units and slots in turn, and PostTick, which
 * ages the hit streaks. Damage enters through TakeDamage, which the hooks at the end hand to the
 * units' hit code, and spreads to the gauges, both teams' statistics and the event bus.
 */
#include "game/simulation/teams/Team.h"

#include <stdexcept>

#include "game/flow/EventBus.h"
#include "game/flow/GameTime.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/scene/HitRecord.h"
#include "game/scene/InputState.h"
#include "game/simulation/collision/CollisionBody.h"
#include "game/simulation/teams/TeamServices.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitRegistry.h"
#include "game/tools/PlayerInput.h"
#include "game/simulation/kernel/FixedMath.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{
// Turns a null pointer into a NullReferenceError that names the place, so callers can go on with a
// reference.
template <class T> T& Need(T* p, const char* what)
{
    if (p == nullptr)
        throw NullReferenceError(what);
    return *p;
}

Unit& Member(Unit* unit)
{
    return Need(unit, "Team: null member");
}

UnitSkillSet& Dispatcher(Unit* unit)
{
    return Need(Member(unit).GetSkills(), "Team: member without a skill set");
}

// Without a root object the game counts as not held. TakeDamage and PressCommand refuse to act
// while this is true.
bool IsHeld()
{
    return GameRootAccess::root != nullptr && GameRootAccess::root->IsHeld();
}
} // namespace

Team::Team(int32_t player) : TeamBase(player, player)
{
    Init(player);
}

Team::~Team() = default;

void Team::SetButtonTracker(std::shared_ptr<ButtonTracker> tracker)
{
    // Worked out before trackerSource is replaced, because the comparison needs its old address.
    // An input source set from elsewhere is kept; only the team's own wrapper follows the tracker.
    const bool ownSource = inputSource == nullptr || inputSource == trackerSource.get();
    TeamBase::SetButtonTracker(tracker);
    if (!ownSource)
        return;
    trackerSource = tracker ? std::make_unique<TrackerInputSource>(std::move(tracker)) : nullptr;
    inputSource = trackerSource.get();
}

void Team::Init(int32_t player)
{
    SetPlayerIndex(player);
    state = TeamFrameState{};
    state.SetHealthFloor(0);
    // Kind 1 makes EvaluateSlot judge this slot by the two extra buttons and lets PressCommand
    // choose it for index 1.
    state.slot1.kind = 1;
    units.clear();
    partnerUnits.clear();
    primaryUnit = nullptr;
    healthGauge.Allocate();
    healthView = GaugeView(&healthGauge);
    specialGauge.Allocate();
    specialView = GaugeView(&specialGauge);
    timerGauge.Allocate();
    timerView = GaugeView(&timerGauge);
    // The two mode views are taken from this object, so it must exist first, and replacing it
    // means fetching them again.
    modeController = std::make_unique<TeamMeter>(this);
    modeViewA = modeController->GetMeterView();
    modeViewB = modeController->GetFractionView();
}

Team* Team::TeamOf(Unit* unit)
{
    TeamBase* side = unit != nullptr ? unit->GetTeam() : nullptr;
    return side != nullptr ? side->AsTeam() : nullptr;
}

Unit* Team::GetActiveUnit() const
{
    // A bad index throws std::out_of_range; a negative one becomes a huge size_t and throws too.
    return units.at(static_cast<size_t>(state.GetActiveIndex()));
}

void Team::SetActiveIndexFrom(Unit* unit)
{
    state.SetActiveIndex(static_cast<int16_t>(Member(unit).GetIndexInTeam()));
}

void Team::AddUnit(Unit* unit)
{
    units.push_back(unit);
    if (unit != nullptr && unit->IsLive())
    {
        // The index is the place push_back has just filled: the third unit gets 3 - 1 = 2.
        unit->SetTeam(this, static_cast<int32_t>(units.size()) - 1);
        unit->SetSide(playerIndex);
    }
    // Data flag 1 marks the primary unit, which also becomes the active one. Every other unit is
    // listed as a partner.
    if (Member(unit).GetDataFlag() == 1)
    {
        primaryUnit = unit;
        state.SetActiveIndex(static_cast<int16_t>(unit->GetIndexInTeam()));
    }
    else
        partnerUnits.push_back(unit);
}

void Team::SetUp(int32_t configuration)
{
    ITeamServices& services = TeamServices::Get();
    configurationIndex = configuration;
    int32_t health = services.GetTeamHealth(configuration);
    Unit& primary = Need(primaryUnit, "Team.SetUp: no primary unit");
    if (partnerUnits.size() < 2)
        throw std::out_of_range("Team.SetUp: fewer than two partners");
    for (Unit* u : {&primary, partnerUnits[0], partnerUnits[1]})
    {
        Unit& m = Member(u);
        Need(m.GetCharacterData(), "Team.SetUp: member without character data");
        // Added as unsigned so that an overflow wraps instead of being undefined. Only the primary
        // and the first two partners contribute.
        health = static_cast<int32_t>(static_cast<uint32_t>(health) +
                                      static_cast<uint32_t>(services.GetHealthContribution(m)));
    }
    baseHealth = health;
}

void Team::ResetGauges()
{
    ITeamServices& services = TeamServices::Get();
    hitTracker.Bind(this);
    flags = 0;
    healthGauge.Init(baseHealth, baseHealth);
    specialGauge.Init(services.GetSpecialMax(), 0);
    // The limit is in ticks because TickTimer adds 1 per call; the seconds arrive as a raw
    // fixed-point number.
    int32_t timerTicks =
        Fixed::ToInt(Fixed::FromRaw(services.GetTimerSecondsRaw()).MultiplyByInt(GameTime::TicksPerSecond));
    timerGauge.Init(timerTicks, 0);
}

void Team::ResetForRound()
{
    // Replaces a maximum that RefreshStatsAndFlags derived from unit stats. It comes before Fill
    // so that the gauge fills to the base value.
    healthGauge.SetMax(baseHealth);
    healthGauge.Fill();
    specialGauge.Clear();
    modeController->Reset();
    timerGauge.Clear();
}

void Team::Tick()
{
    if (inputController)
        inputController->Tick();
    ProcessInputEvents();
    // Suspension stops the meter and the timer, while units, trigger conditions and slots go on.
    if (!state.GetSuspended())
    {
        modeController->Tick();
        if (state.GetTimerRunning())
            TickTimer();
    }
    for (size_t i = 0; i < units.size(); ++i)
        Member(units[i]).Tick();
    Unit& active = Need(GetActiveUnit(), "Team.Tick: no active unit");
    // Read after the units have ticked, so changes they made in this step are included, and read
    // once so that all units are fed the same numbers.
    int32_t a = active.GetDataFlag();
    int32_t b = healthGauge.GetPercent();
    int32_t c = modeViewA.GetValue();
    int32_t e = modeViewA.GetMax();
    for (size_t i = 0; i < units.size(); ++i)
        Dispatcher(units[i]).FeedTriggerConditions(a, b, c, e);
    if (skillSlots)
        skillSlots->Tick();
    // Runs after the units' ticks, so the stored ready flags reflect this step; CanUseCommand
    // relies on them until the next update.
    UpdateCommandSlots();
}

void Team::ProcessInputEvents()
{
    if (inputSource == nullptr)
        return;
    const std::vector<int32_t>& events = inputSource->GetEvents();
    for (size_t i = 0; i < events.size(); ++i)
    {
        int32_t bits = events[i];
        if (IsSkillButton(bits))
        {
            if (skillSlots)
                skillSlots->CancelPending();
        }
        else
            ReleaseCommandButton(bits);
    }
}

void Team::TickTimer()
{
    timerGauge.Add(1);
    if (!timerGauge.IsFull())
        return;
    // If the primary unit is missing or not live, only the event is skipped; the timer is stopped
    // either way.
    if (primaryUnit != nullptr && primaryUnit->IsLive())
        Need(primaryUnit->GetActor(), "Team: primary unit without an actor").TriggerEvent(kTimerEndEvent);
    state.SetTimerRunning(false);
}

void Team::PostTick()
{
    // This loop only checks for null members, and throws before the streak timers move.
    for (size_t i = 0; i < units.size(); ++i)
        Member(units[i]);
    hitTracker.Tick();
}

void Team::HearPercentChange(int32_t before, int32_t after)
{
    for (size_t i = 0; i < units.size(); ++i)
        Dispatcher(units[i]).OnHealthPercentChanged(before, after);
}

// Returns true only when this hit emptied the gauge, and that is also when TeamGaugeEmpty is
// posted. Refused hits and hits on an already empty gauge give false, so the event is not repeated
// while the gauge stays empty.
bool Team::TakeDamage(const HitRecord& hit, UnitHitReceiver* receiver)
{
    if (healthGauge.IsEmpty())
        return false;
    int32_t d = hit.GetAmount();
    if (UnitHitReceiver::hitsDisabled || IsHeld())
        return false;
    ITeamServices& services = TeamServices::Get();
    Unit* target = UnitOf(hit.targetUnit);
    Unit* attacker = UnitOf(hit.sourceUnit);
    // A target is required, but the attacker may be null; then nobody is credited with the damage.
    int32_t targetSide = Need(target, "Team.TakeDamage: hit without a target").GetSide();
    if (!services.GetGuardA() && targetSide == services.GetMatchSideA())
        d = 0;
    if (!services.GetGuardB() && targetSide == services.GetMatchSideB())
        return false;
    if (d == 0)
        return false;
    UnitHitReceiver& rec = Need(receiver, "Team.TakeDamage: no hit receiver");

    int32_t before = healthGauge.GetValue();
    int32_t p0 = healthGauge.GetPercent();
    healthGauge.Add(-d);
    int32_t after = healthGauge.GetValue();
    HearPercentChange(p0, healthGauge.GetPercent());
    // Flag 4 keeps a hit from emptying the gauge: m comes from the health floor but is at least 1,
    // and a value below it is lifted back to m.
    if (HasFlag(4))
    {
        int32_t m = healthGauge.PercentOf(state.GetHealthFloor(), 3);
        if (m < 1)
            m = 1;
        if (healthGauge.GetValue() < m)
            healthGauge.Set(m);
    }
    int32_t p2 = healthGauge.GetPercent();
    // The after value was read before the floor acted, so statistics and special gain use the full
    // drop: 500 down to 20, then lifted to 50, gives 480.
    int32_t dealt = before - after;

    if (Team* attackerTeam = TeamOf(attacker))
        attackerTeam->hitTracker.OnHitDealt(hit, dealt);
    Need(TeamOf(target), "Team.TakeDamage: target without a team").hitTracker.OnHitReceived(hit);

    rec.RecordHit(services.GetCurrentTick());
    // A second report from the same starting percentage, this time with the value left once the
    // floor has acted.
    HearPercentChange(p0, p2);
    int32_t c1 = services.GetSpecialDivisorDamaged();
    // Whole-number division drops the rest: 250 dealt with a divisor of 100 adds 2. A divisor of 0
    // means no gain.
    AddSpecial(c1 != 0 ? dealt / c1 : 0);
    if (Team* attackerTeam = TeamOf(attacker); attackerTeam != nullptr && !attackerTeam->state.GetLocked())
    {
        int32_t c2 = services.GetSpecialDivisorAttacker();
        attackerTeam->AddSpecial(c2 != 0 ? dealt / c2 : 0);
    }

    if (!healthGauge.IsEmpty())
        return false;
    int32_t sideValue = rec.owner != nullptr ? rec.owner->GetSide() : CollisionBody::NoSide;
    auto args = script::ArrayOf<script::Object*>::New(2);
    args[0] = nullptr; // hit records are not script objects
    script::ArraySetReference(args.Get(), 1, script::Box(script::ClassOf<int32_t>(), &sideValue));
    EventBus::get_Instance()->Post(GameEventId::TeamGaugeEmpty, args);
    return true;
}

void Team::Heal(int32_t amount)
{
    if (amount == 0)
        return;
    // The amount grows by the summed health stat in percent and is rounded up: 50 with a stat of
    // 15 gives 50 * 115 = 5750, then (5750 + 99) / 100 = 58. A product that is zero or negative
    // heals nothing.
    int32_t x =
        static_cast<int32_t>(static_cast<uint32_t>(amount) * static_cast<uint32_t>(SumStoredStat(kHealthStat) + 100));
    if (x <= 0)
        return;
    int32_t p0 = healthGauge.GetPercent();
    healthGauge.Add((x + 99) / 100);
    HearPercentChange(p0, healthGauge.GetPercent());
}

void Team::AddSpecial(int32_t delta)
{
    // Flag 3 blocks gains and losses alike.
    if (HasFlag(3))
        return;
    specialGauge.Add(delta);
}

void Team::SetFlagA(bool value, TeamBase* team)
{
    state.SetLocked(value);
    // Trigger timers restart only when the lock is lifted and the team passed in is this one.
    if (team == this && !value)
        for (size_t i = 0; i < units.size(); ++i)
            Dispatcher(units[i]).ResetTriggerTimers();
}

void Team::SetFlagB(bool value, Unit* unit)
{
    state.SetSuspended(value);
    for (size_t i = 0; i < units.size(); ++i)
    {
        Unit& m = Member(units[i]);
        // The unit passed in is left as it is; the other marked units become inactive on
        // suspension and active again when it ends.
        if (m.IsMarked() && &m != unit)
            m.SetInactive(value);
    }
}

int32_t Team::SumStoredStat(int32_t stat) const
{
    int32_t sum = 0;
    for (size_t i = 0; i < units.size(); ++i)
    {
        CharacterStats* stats = Member(units[i]).GetStats();
        if (stats != nullptr)
            sum = static_cast<int32_t>(static_cast<uint32_t>(sum) + static_cast<uint32_t>(stats->Get(stat)));
    }
    return sum;
}

void Team::RefreshStatsAndFlags()
{
    // Rebuilt from nothing so that flags of expired effects disappear. One unit with an effect of
    // kind k is enough to set flag k for the whole team, hence the break.
    flags = 0;
    for (int32_t k = 1; k <= 4; ++k)
        for (size_t i = 0; i < units.size(); ++i)
            if (Member(units[i]).CountEffectsOfKind(k) > 0)
            {
                SetFlag(k);
                break;
            }
    int32_t s3 = SumStoredStat(3);
    int32_t s4 = SumStoredStat(4);
    // 32-bit wrapping like every other simulation integer.
    uint32_t scaled =
        (static_cast<uint32_t>(s4) + 100u) * (static_cast<uint32_t>(baseHealth) + static_cast<uint32_t>(s3));
    // Stat 3 adds to the base, stat 4 raises the sum in percent, and the result is rounded up.
    // Base 1001 with stats 0 and 5 gives 105 * 1001 = 105105, then 105204 / 100 = 1052.
    healthGauge.SetMax(static_cast<int32_t>(scaled + 99u) / 100);
}

Unit* Team::SwitchActiveUnit(Unit* unit)
{
    Unit* old = GetActiveUnit();
    if (old == unit)
        return old;
    Unit& next = Member(unit);
    Unit& from = Member(old);
    if (next.GetDataFlag() == 1)
    {
        // A returning primary unit takes over the place and facing of the unit it replaces;
        // partners get an entry point of their own below.
        next.SetFacing(from.GetFacing(), true);
        next.SetPosition(from.GetPosition());
        static const std::string s_DefaultState = Unit::kDefaultStartState;
        next.PlayStateOrDefault(&s_DefaultState);
    }
    else
    {
        FixedVector3 entry;
        int32_t facing = 0;
        // Must run before SetActiveIndex below, since it starts from the position of the unit that
        // is still active.
        ComputeEntryPoint(next, entry, facing);
        next.SetFacing(facing, true);
        next.SetPosition(from.GetPosition());
        // Half the scaled radius, in raw units: radius 80 with a raw scale of 100 gives 8000 / 100
        // / 2 = 40.
        Fixed margin = Fixed::FromRaw(fixed_detail::MulWrap(next.bodySettings.radius, next.GetScale().x.raw) / 100 / 2);
        next.SetPosition(next.ClampToArena(entry, margin));
        static const std::string s_EntryState = kPartnerEntryState;
        next.PlayStateOrDefault(&s_EntryState);
    }
    next.SetInactive(false);
    next.onStage = true;
    state.SetActiveIndex(static_cast<int16_t>(next.GetIndexInTeam()));
    // The old unit is not benched here; an outgoing primary only has its next state requested.
    // BenchUnit is what takes a unit off the stage.
    if (from.GetDataFlag() == 1 && from.GetActor() != nullptr)
        from.GetActor()->RequestAtEnd(kOldPrimaryState);
    Dispatcher(&next).OnActiveChanged(true);
    Dispatcher(&from).OnActiveChanged(false);
    return &next;
}

void Team::ComputeEntryPoint(Unit& unit, FixedVector3& position, int32_t& facing)
{
    TeamBase* other = &Need(UnitRegistry::get_Instance()->GetTeam(MatchSides::GetOpposingSide(playerIndex)),
                            "Team: no opposing team");
    Unit& enemy = Need(other->GetActiveUnit(), "Team: no opposing active unit");
    FixedVector3 g = Need(GetActiveUnit(), "Team: no active unit").GetPosition();
    FixedVector3 e = enemy.GetPosition();
    // The direction from the active unit to the enemy along x, or 0 when both stand at the same x,
    // in which case the offset has no effect.
    int32_t s = e.x.raw > g.x.raw ? 1 : (e.x.raw < g.x.raw ? -1 : 0);
    int32_t offset = 0;
    Need(unit.GetSkills(), "Team: member without a skill set").GetSkillValue(4, offset);
    int32_t x = g.x.raw + offset * s;
    int32_t y = TeamServices::Get().GetGroundHeightRaw(x, g.z.raw);
    position = FixedVector3::FromRaw(x, y, g.z.raw);
    // Judged from the entry point, not the active unit. From 1000 with the enemy at 3000, an
    // offset of 400 enters at 1400 facing 1, while 2500 enters at 3500, past the enemy, facing 0.
    facing = e.x.raw - position.x.raw > 0 ? 1 : 0;
}

void Team::StartTimer()
{
    state.SetTimerRunning(true);
    timerGauge.Clear();
}

void Team::SignalPrimary()
{
    Unit& primary = Need(primaryUnit, "Team.SignalPrimary: no primary unit");
    Need(primary.GetActor(), "Team: primary unit without an actor")
        .TriggerEvent(state.GetTimerRunning() ? kSignalTimerEvent : kSignalEvent);
}

void Team::BenchUnit(Unit* unit)
{
    Unit& u = Member(unit);
    // Units with data flag 0 go back to their saved place; the primary unit stays where it is and
    // is only hidden from play.
    if (u.GetDataFlag() == 0)
    {
        u.StopMotion();
        u.SetFacing(u.savedFacing, true);
        u.SetPosition(u.savedPosition);
    }
    u.onStage = false;
    u.ResetTint();
    u.SetInactive(true);
}

void Team::OnUnitHit(Unit*, int32_t code, script::Object* source)
{
    if (skillSlots)
        skillSlots->OnUnitHit(code, source);
    modeController->OnTeamEvent(code);
    if (hitListener != nullptr)
        hitListener->OnUnitHit(code, source);
}

void Team::LoadAbilityRow()
{
    if (primaryUnit == nullptr)
        return;
    // A null row leaves the earlier one in place. Without any row, EvaluateSlot marks a slot of
    // kind 0 as neither ready nor affordable.
    if (const void* row = TeamServices::Get().GetAbilityRow(*primaryUnit))
        abilityRow = row;
}

void Team::RestoreStartStates()
{
    for (size_t i = 0; i < units.size(); ++i)
    {
        Unit& u = Member(units[i]);
        // The XOR gives 0 only for data flag 1, so the primary unit starts active and the others
        // inactive.
        u.SetInactive((u.GetDataFlag() ^ 1) != 0);
        u.SetFacing(u.savedFacing, true);
        u.SetPosition(u.savedPosition);
        if (u.childB != nullptr)
            u.childB->SetActive(false);
    }
}

void Team::RefreshStateTracking()
{
    Unregister();
    Register();
    if (skillSlots)
        skillSlots->Register();
    modeController->Unregister();
    modeController->Register();
    // The meter's reset gives its two gauges their new ids: five a team,
    // ten a battle, within the pool's twelve.
    modeController->Reset();
    healthGauge.Allocate();
    specialGauge.Allocate();
    timerGauge.Allocate();
}

bool Team::CanUseCommand(bool second) const
{
    if (state.GetSuspended() || state.GetLocked())
        return false;
    // Checked here because GetActiveUnit would throw on a bad index, while this query should
    // simply answer false.
    if (state.GetActiveIndex() < 0 || static_cast<size_t>(state.GetActiveIndex()) >= units.size())
        return false;
    Unit* active = units[static_cast<size_t>(state.GetActiveIndex())];
    if (active == nullptr)
        return false;
    CharacterActor* actor = active->GetActor();
    if (actor != nullptr && actor->HasScheduledAction())
        return false;
    return GetCommandSlot(second).IsReady();
}

bool Team::CanPressCommand(bool second) const
{
    // A pressed slot0 blocks both commands until ReleaseCommandButton clears it.
    if (GetCommandSlot(second).IsPressed() || state.slot0.IsPressed())
        return false;
    return CanUseCommand(second);
}

bool Team::PressCommand(int32_t index, bool variant)
{
    if (index != 0 && index != 1)
        return false;
    bool second = index == 1;
    if (GetCommandSlot(second).IsPressed() || state.slot0.IsPressed() || !CanUseCommand(second))
        return false;
    uint32_t bit = index == 0 ? kSpecialButton : (variant ? kExtraButtonMinus : kExtraButtonPlus);
    // The input is queued before the slot is marked, so a refused input leaves the slot unpressed
    // and the command can be tried again.
    if (IsHeld() || !PlayerInputList::Get(playerIndex).AddInput(bit))
        return false;
    TeamCommandSlot& slot = state.slot1.kind != 0 && second ? state.slot1 : state.slot0;
    slot.SetPressed(true);
    return true;
}

void Team::EvaluateSlot(TeamCommandSlot& slot, const Team& team)
{
    if (slot.kind == 0)
    {
        if (team.abilityRow == nullptr)
        {
            slot.SetReady(false);
            slot.SetAffordable(false);
            return;
        }
        CharacterActor& actor = Need(Need(team.GetActiveUnit(), "Team: no active unit").GetActor(), "no actor");
        AbilityBranchingTestResult r = actor.EvaluateBranchingTests(kSpecialButton);
        slot.SetReady(r.ready);
        slot.SetAffordable(r.affordable);
    }
    else if (slot.kind == 1)
    {
        CharacterActor& actor = Need(Need(team.GetActiveUnit(), "Team: no active unit").GetActor(), "no actor");
        AbilityBranchingTestResult r1 = actor.EvaluateBranchingTests(kExtraButtonMinus);
        AbilityBranchingTestResult r2 = actor.EvaluateBranchingTests(kExtraButtonPlus);
        // Both extra buttons must pass, because this one slot stands for either variant of the
        // command.
        slot.SetReady(r2.ready && r1.ready);
        slot.SetAffordable(r2.affordable && r1.affordable);
    }
}

void Team::UpdateCommandSlots()
{
    // Evaluated on a copy, so the pressed mark is carried along and state changes only through
    // StoreCommandSlot.
    TeamCommandSlot s0 = state.slot0;
    EvaluateSlot(s0, *this);
    StoreCommandSlot(s0);
    TeamCommandSlot s1 = state.slot1;
    EvaluateSlot(s1, *this);
    StoreCommandSlot(s1);
}

void Team::ReleaseCommandButton(int32_t bits)
{
    // Whole values are compared, so an event that combines several buttons releases nothing.
    if (bits == kExtraButtonMinus || bits == kExtraButtonPlus)
        state.slot1.SetPressed(false);
    else if (bits == kSpecialButton)
        state.slot0.SetPressed(false);
}

int32_t Team::ButtonToSlot(int32_t bits)
{
    switch (bits)
    {
    case 0x2000:
        return 0;
    case 0x4000:
        return 1;
    case 0x8000:
        return 2;
    default:
        return -1;
    }
}

int32_t Team::TicksFromMilliseconds(int32_t ms)
{
    int32_t rest = ms % 1000;
    // Split into seconds, tenths and hundredths: 1250 ms becomes 1, 2 and 5. The last millisecond
    // digit is dropped, so 1259 gives the same result.
    Fixed seconds = Fixed::FromParts(ms / 1000, rest / 100, (rest % 100) / 10);
    return Fixed::ToInt(seconds.MultiplyByInt(GameTime::TicksPerSecond));
}

void Team::WriteState(GameBinaryWriter& writer)
{
    // ReadState takes the parts in this same order. The input controller's data has no presence
    // mark here, so both sides must agree on whether one exists.
    state.Write(writer);
    modeController->WriteState(writer);
    if (inputController)
        inputController->Write(writer);
}

void Team::ReadState(GameBinaryReader& reader)
{
    state.Read(reader);
    modeController->ReadState(reader);
    if (inputController)
        inputController->Read(reader);
    // Side and window are kept outside the statistics block, so they are set again after loading;
    // the units then refresh their stats from the loaded state.
    hitTracker.Bind(this);
    for (size_t i = 0; i < units.size(); ++i)
        if (units[i] != nullptr)
            units[i]->RefreshStats();
}

bool Team::SetComputerControlled(const std::string& kind, int32_t battleSeed)
{
    // The previous controller is replaced even when no new one can be made, which leaves the team
    // without one and returns false.
    inputController = TeamInputController::factory != nullptr ? TeamInputController::factory(*this, kind) : nullptr;
    if (!inputController)
        return false;
    inputController->Seed(battleSeed);
    inputController->Start();
    return true;
}

void Team::Dump(std::string& text, int32_t depth) const
{
    text.append(static_cast<size_t>(depth) * 2, ' ');
    text += kDumpLabel;
    // Only the low 31 bits of the address are printed, as a label that differs between runs.
    text += std::to_string(reinterpret_cast<uintptr_t>(this) & 0x7fffffff);
    text += kDumpPlayerLabel;
    text += std::to_string(playerIndex);
    text += '\n';
    for (size_t i = 0; i < units.size(); ++i)
        Member(units[i]);
}

namespace
{
// The units reach their team's side of a hit through these: damage taken,
// the switch back to the primary unit and the gauge gain. (The exchange's
// statistics counts wait for the team statistics.)
Team* AsTeam(TeamBase* team)
{
    // Gives null for a null pointer and for a team that is not a Team, so the hooks below can
    // ignore both.
    return dynamic_cast<Team*>(team);
}

// The constant exists so that its initializer runs at program start and installs the hooks without
// anyone calling it.
const bool s_HitHooksInstalled = [] {
    UnitHitTeamHooks& hooks = UnitHitReceiver::teamHooks;
    hooks.takeDamage = [](TeamBase* team, const HitRecord& hit, UnitHitReceiver* receiver) {
        Team* t = AsTeam(team);
        return t != nullptr && t->TakeDamage(hit, receiver);
    };
    hooks.switchToPrimary = [](TeamBase* team) -> Unit* {
        Team* t = AsTeam(team);
        if (t == nullptr || t->GetPrimaryUnit() == nullptr)
            return nullptr;
        return t->SwitchActiveUnit(t->GetPrimaryUnit());
    };
    hooks.addGauge = [](TeamBase* team, int32_t amount) {
        if (Team* t = AsTeam(team))
            t->AddSpecial(amount);
    };
    return true;
}();
} // namespace
} // namespace zz::game
