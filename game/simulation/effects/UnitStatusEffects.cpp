/*
 * Manages the three status effect lists of a fighter (B, C and A): adding, ticking, triggering,
 * removing and saving effects. AddEffect applies a same-named effect again if list B or C holds
 * one, and otherwise takes a new one from the pool and files it by its slot. The list tick runs
 * through a hook set by Install, and spent effects leave through RemoveEffect, which ends, unlinks
 * and refreshes before handing the object back to the pool. Effects whose name carries the size
 * prefix also set the fighter's scale, which is recomputed from the names still listed.
 * ClearEffectList, PurgeEffectList and TickEffectList share one scratch buffer. Snapshot writing
 * and reading must visit units and lists in the same order.
 */
#include "game/simulation/effects/UnitStatusEffects.h"

#include <string>

#include "game/data/tables/DataTables.h"
#include "game/flow/DataTableManager.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/SimObjectTable.h"
#include "game/simulation/kernel/FixedMath.h"
#include "game/simulation/kernel/SimRandom.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitRegistry.h"

namespace zz::game
{

namespace
{

// Asked for at each use instead of being kept, so nothing here holds on to a world that Set has
// since replaced.
effects::StatusEffectWorld& World() { return effects::StatusEffectWorld::Current(); }

// Null for a null entry and for an entry that is not a system effect, so callers test one result
// for both cases.
effects::StatusEffect* AsEffect(StatusEffect* effect) { return effect != nullptr ? effect->AsSystemEffect() : nullptr; }

// A name shorter than the prefix compares unequal, since compare clamps the length to what is
// there; no size check is needed first.
bool StartsWith(const Text& name, const Text& prefix) { return name.compare(0, prefix.size(), prefix) == 0; }

// Null both for an id without an object and for an object that is not a unit.
Unit* UnitAt(int32_t id)
{
    ISimObject* o = SimObjectTable::Get(id);
    return o != nullptr ? o->AsUnit() : nullptr;
}

} // namespace

// The lambda captures nothing, so it depends on no object's lifetime, and installing twice just
// stores the same function again.
void UnitStatusEffects::Install()
{
    UnitEffectHooks::tickEffectList = [](Unit& unit, StatusEffectList& list) -> StatusEffect*
    { return TickEffectList(unit, list); };
}

// Layout: the unit count, then for each unit its id and its three lists. ReadAllLists depends on
// exactly this order.
void UnitStatusEffects::WriteAllLists(GameBinaryWriter& writer)
{
    // One walk of the table: the count comes first, so the fighters are
    // kept aside (ids in order) until it is written.
    const int16_t count = SimObjectTable::GetCount();
    int16_t ids[SimObjectTable::capacity];
    Unit* found[SimObjectTable::capacity];
    int16_t units = 0;
    for (int16_t id = 0; id < count && units < SimObjectTable::capacity; ++id)
        if (Unit* unit = UnitAt(id))
        {
            ids[units] = id;
            found[units++] = unit;
        }
    writer.WriteInt16(units);
    for (int16_t i = 0; i < units; ++i)
    {
        writer.WriteInt16(ids[i]);
        WriteLists(*found[i], writer);
    }
}

// Restores into units that already exist: the object table must hold every id in the snapshot
// before this runs, or it throws. Units the snapshot does not mention keep their present lists.
void UnitStatusEffects::ReadAllLists(GameBinaryReader& reader)
{
    const int32_t units = reader.ReadInt16();
    if (units < 0 || units > SimObjectTable::capacity)
        throw FormatError(std::string(kSnapshotUnitsError) + std::to_string(units));
    for (int32_t i = 0; i < units; ++i)
    {
        const int16_t id = reader.ReadInt16();
        auto* unit = UnitAt(id);
        if (unit == nullptr)
            throw FormatError(std::string(kSnapshotUnitsError) + std::to_string(id));
        ReadLists(*unit, reader);
    }
}

// Writes the lists in the order B, C, A, which ReadLists repeats. Entries that are not system
// effects, or have no record, are left out.
void UnitStatusEffects::WriteLists(Unit& unit, GameBinaryWriter& writer)
{
    for (StatusEffectList* list : {&unit.GetEffectsB(), &unit.GetEffectsC(), &unit.GetEffectsA()})
    {
        uint16_t count = 0;
        // The count uses the same filter as the write loop below. If the two tests ever differ,
        // the reader takes the wrong number of entries and everything after them is misread.
        for (int32_t i = 0; i < list->Count(); ++i)
            if (const Effect* e = AsEffect(list->Get(i)); e != nullptr && e->GetRecord() != nullptr)
                ++count;
        writer.WriteUInt16(count);
        for (int32_t i = 0; i < list->Count(); ++i)
            if (const Effect* e = AsEffect(list->Get(i)); e != nullptr && e->GetRecord() != nullptr)
            {
                e->Write(writer);
                e->WriteApplication(writer);
            }
    }
}

// Rebuilds each list from the snapshot, matching old objects to new entries by position, not by
// name. With 3 present effects and 2 in the snapshot, the first two objects are refilled and the
// third is discarded and returned to the pool.
void UnitStatusEffects::ReadLists(Unit& unit, GameBinaryReader& reader)
{
    // The lists' present effects, reused in order so a restored effect keeps
    // its object (and its visual while its record stays the same).
    static std::vector<Effect*> previous;
    for (StatusEffectList* list : {&unit.GetEffectsB(), &unit.GetEffectsC(), &unit.GetEffectsA()})
    {
        const int32_t n = reader.ReadUInt16();
        // Checked before the present list is touched, so a bad count throws with this list still
        // intact.
        if (n > kSnapshotListLimit)
            throw FormatError(kSnapshotCountError + std::to_string(n));
        previous.clear();
        for (int32_t i = 0; i < list->Count(); ++i)
            if (Effect* e = AsEffect(list->Get(i)))
                previous.push_back(e);
        list->Clear();
        size_t reused = 0;
        for (int32_t i = 0; i < n; ++i)
        {
            // Once the present effects run out, blank ones from the pool take their place; their
            // record is set by Read.
            Effect* e = reused < previous.size() ? previous[reused++] : Effect::TakeBlank();
            const StatusEffectRecord* before = e->GetRecord();
            e->Read(reader);
            // A changed record means the old visual and sources belong to another effect. Discard
            // has to come before ReadApplication, as it would otherwise drop the sources just
            // read.
            if (e->GetRecord() != before)
                e->Discard();
            e->ReadApplication(reader);
            e->active = true;
            // Tested only after both reads, so the reader has moved past the whole entry even when
            // it is not kept.
            if (e->GetRecord() == nullptr)
                Effect::Release(e);
            else
                list->Add(e);
        }
        // Leftover objects go through Discard rather than End, so restoring a snapshot runs none
        // of their operations.
        for (; reused < previous.size(); ++reused)
        {
            previous[reused]->Discard();
            Effect::Release(previous[reused]);
        }
    }
    previous.clear();
    unit.RefreshStats();
}

// A unit without a hit receiver counts as out of play.
bool UnitStatusEffects::InPlay(const Unit& unit)
{
    const UnitHitReceiver* receiver = unit.GetHitReceiver();
    return receiver != nullptr && receiver->GetHitState() == 1;
}

// Slot 0 is list B, slot 1 is list C, and any other value, negative ones included, is list A.
StatusEffectList& UnitStatusEffects::ListOf(Unit& unit, int32_t slot)
{
    if (slot == 0)
        return unit.GetEffectsB();
    if (slot == 1)
        return unit.GetEffectsC();
    return unit.GetEffectsA();
}

// Returns null when the unit is out of play or the name has no row. Otherwise it returns the
// applied effect, which may be one the unit already had. In that case value is ignored, because
// the level is set only on a newly created effect.
UnitStatusEffects::Effect* UnitStatusEffects::AddEffect(Unit& unit, const Text& name, Unit* source, void* context,
                                                       int32_t value)
{
    if (!InPlay(unit))
        return nullptr;
    // FindEffect looks in B and C only, so an effect filed in list A is created anew on each call
    // instead of being applied again.
    Effect* effect = AsEffect(FindEffect(unit, name));
    if (effect == nullptr)
    {
        const StatusEffectRecord* row = StatusEffectTable::get_Instance()->TryGetTemplate(name);
        if (row == nullptr)
        {
            World().Warn(kUnknownWarning + TableTextUtf8(name));
            return nullptr;
        }
        effect = Effect::Create(row);
        effect->SetLevel(value);
        const int32_t slot = effect->GetSlot();
        // Lists B and C go through AddToEffectList and its limit handling; list A takes the effect
        // directly and can also change the unit's base tint.
        if (slot == 0 || slot == 1)
            AddToEffectList(unit, ListOf(unit, slot), effect);
        else
        {
            unit.GetEffectsA().Add(effect);
            const auto tint = effect->GetTint();
            // Opaque black (0, 0, 0, 1) stands for no tint and leaves the base tint alone. The
            // comparison is exact, so a value even slightly off black counts as a tint.
            if (tint[0] != 0.0f || tint[1] != 0.0f || tint[2] != 0.0f || tint[3] != 1.0f)
                unit.baseTint = ZazavEngine::Color{tint[0], tint[1], tint[2], tint[3]};
        }
    }
    // Posted before Apply, while kAttachedEvent follows once the stats and scale are up to date.
    // Listeners to the first event see the effect listed but not yet applied by this call.
    World().Post(kAddedEvent, &unit, effect);
    effect->SetHitContext(context);
    effect->Apply(&unit, source, nullptr);
    unit.RefreshStats();
    if (IsSizeEffect(name))
        ApplySizeScale(unit);
    World().Post(kAttachedEvent, &unit, effect);
    return effect;
}

// During Apply the effect carries context; origin replaces it only afterwards, together with the
// flag.
UnitStatusEffects::Effect* UnitStatusEffects::AddEffectWithOrigin(Unit& unit, const Text& name, Unit* source,
                                                                 void* context, void* origin)
{
    Effect* effect = AddEffect(unit, name, source, context, 0);
    if (effect != nullptr)
    {
        effect->SetHitContext(origin);
        effect->SetFlag(1);
    }
    return effect;
}

void UnitStatusEffects::AddToEffectList(Unit& unit, StatusEffectList& list, StatusEffect* effect)
{
    if (list.Count() == kListLimit)
    {
        int32_t best = 0;
        StatusEffect* candidate = nullptr;
        for (int32_t i = 0; i < list.Count(); ++i)
        {
            const int32_t remaining = list.Get(i)->RemainingTicks();
            if (remaining < best)
            {
                best = remaining;
                candidate = list.Get(i);
            }
        }
        if (candidate != nullptr)
            RemoveEffect(unit, candidate);
    }
    list.Add(effect);
}

// The roll is drawn before anything else, so each call uses up random numbers the same way whether
// or not the effect lands. With a chance of 30, a roll of 29 goes on and a roll of 30 stops.
void UnitStatusEffects::AddEffectToTargets(Unit& unit, const EffectRequest& request)
{
    const auto roll = static_cast<int32_t>(SimRandomSource::Range(0, 100));
    if (roll >= request.chance)
        return;
    // No explicit target is passed, so selection 0 can yield only the unit itself, and nothing for
    // side 1.
    for (Unit* target : SelectTargets(&unit, nullptr, request.side, request.selection, request.value))
    {
        // Needed because selections 1, 2 and 3 pass on team entries without a null test.
        if (target == nullptr)
            continue;
        World().Warn(kTargetNotice + std::to_string(target->GetSide()) + kTargetNoticeName +
                     std::to_string(target->GetIndexInTeam()));
        AddEffect(*target, request.name, &unit, nullptr, 0);
    }
}

// Side 0 is the caster's own, 1 the enemy and 2 both, own first. Selection 0 picks the caster and
// the explicit target directly; higher ones pick from the teams and need a caster. An unknown
// selection gives an empty result. Whether a target is in play is not tested here; AddEffect does
// that.
std::vector<Unit*> UnitStatusEffects::SelectTargets(Unit* caster, Unit* explicitTarget, int32_t side,
                                                    int32_t selection, int32_t value)
{
    std::vector<Unit*> result;
    const bool own = side == 0 || side == 2;
    const bool enemy = side == 1 || side == 2;
    if (selection == 0)
    {
        if (own && caster != nullptr)
            result.push_back(caster);
        if (enemy && explicitTarget != nullptr)
            result.push_back(explicitTarget);
        return result;
    }
    std::vector<TeamBase*> teams;
    if (own && caster != nullptr)
        teams.push_back(caster->GetTeam());
    if (enemy && caster != nullptr)
        teams.push_back(UnitRegistry::get_Instance()->GetTeam(MatchSides::GetOpposingSide(caster->GetSide())));
    for (TeamBase* team : teams)
    {
        if (team == nullptr)
            continue;
        switch (selection)
        {
        case 1:
            result.insert(result.end(), team->units.begin(), team->units.end());
            break;
        case 2:
            result.push_back(team->primaryUnit);
            break;
        case 3:
            result.push_back(team->GetActiveUnit());
            break;
        case 4:
            for (Unit* u : team->units)
                if (u != nullptr && !u->IsMarked())
                    result.push_back(u);
            break;
        case 5:
            for (Unit* u : team->units)
                if (u != nullptr && u->GetCharacterData() != nullptr && u->GetCharacterData()->GetCharacterId() == value)
                    result.push_back(u);
            break;
        default:
            break;
        }
    }
    return result;
}

// B is searched before C, so with the same name in both, the one in B is returned. List A is left
// out.
StatusEffect* UnitStatusEffects::FindEffect(Unit& unit, const Text& name)
{
    for (StatusEffectList* list : {&unit.GetEffectsB(), &unit.GetEffectsC()})
        for (int32_t i = 0; i < list->Count(); ++i)
            if (list->Get(i)->GetName() == name)
                return list->Get(i);
    return nullptr;
}

// Matches by name, not by object: the index may belong to another effect of the same name. The
// effect must not be null.
int32_t UnitStatusEffects::IndexOfEffect(const StatusEffectList& list, const StatusEffect* effect)
{
    const Text name = effect->GetName();
    for (int32_t i = 0; i < list.Count(); ++i)
        if (list.Get(i)->GetName() == name)
            return i;
    return -1;
}

void UnitStatusEffects::Release(StatusEffect* effect)
{
    if (Effect* pooled = AsEffect(effect))
        Effect::Release(pooled);
}

// Ends the effect while it is still listed, then unlinks it, so the stats and scale refreshed
// afterwards no longer include it. The pointer must not be used after this returns.
void UnitStatusEffects::RemoveEffect(Unit& unit, StatusEffect* effect)
{
    if (effect == nullptr)
        return;
    effect->End();
    StatusEffectList& list = ListOf(unit, effect->GetSlot());
    // Finding no match is fine: the steps below still run for an effect that has already left its
    // list.
    for (int32_t i = 0; i < list.Count(); ++i)
        if (list.Get(i) == effect)
        {
            list.RemoveAt(i);
            break;
        }
    if (IsSizeEffect(effect->GetName()))
        unit.SetScale(FixedVector3::One());
    unit.RefreshStats();
    ApplySizeScale(unit);
    World().Post(kRemovedEvent, &unit, AsEffect(effect));
    // Comes last because the name test and the event above still read the effect.
    Release(effect);
}

// Returns straight after the removal, since the indices behind the removed entry have shifted.
bool UnitStatusEffects::RemoveFirstNamed(Unit& unit, StatusEffectList& list, const Text& name)
{
    for (int32_t i = 0; i < list.Count(); ++i)
        if (list.Get(i)->GetName() == name)
        {
            RemoveEffect(unit, list.Get(i));
            return true;
        }
    return false;
}

// Tries B, then A, then C, and stops at the first hit, so one call removes at most one effect even
// if several share the name.
bool UnitStatusEffects::RemoveEffectByName(Unit& unit, const Text& name)
{
    return RemoveFirstNamed(unit, unit.GetEffectsB(), name) || RemoveFirstNamed(unit, unit.GetEffectsA(), name) ||
           RemoveFirstNamed(unit, unit.GetEffectsC(), name);
}
bool UnitStatusEffects::RemoveEffectFromA(Unit& unit, const Text& name)
{
    return RemoveFirstNamed(unit, unit.GetEffectsA(), name);
}
bool UnitStatusEffects::RemoveEffectFromB(Unit& unit, const Text& name)
{
    return RemoveFirstNamed(unit, unit.GetEffectsB(), name);
}
bool UnitStatusEffects::RemoveEffectFromC(Unit& unit, const Text& name)
{
    return RemoveFirstNamed(unit, unit.GetEffectsC(), name);
}

// Ends the entries except keep, which is matched by pointer and put back as the only entry. With a
// null keep, or one that is not in the list, the list ends up empty.
void UnitStatusEffects::ClearEffectList(Unit& unit, StatusEffectList& list, const StatusEffect* keep)
{
    StatusEffect* kept = nullptr;
    // The walk is over a copy: an ending effect may clear lists of its own.
    removalBuffer.clear();
    for (int32_t i = 0; i < list.Count(); ++i)
        removalBuffer.push_back(list.Get(i));
    for (StatusEffect* entry : removalBuffer)
    {
        if (entry == keep)
        {
            kept = entry;
            continue;
        }
        // The list still holds its entries while they end; it is emptied in one go after the walk.
        entry->End();
        if (!IsSizeEffect(entry->GetName()))
            World().Post(kRemovedEvent, &unit, AsEffect(entry));
        else
            unit.SetScale(FixedVector3::One());
    }
    removalBuffer.clear();
    list.Clear();
    if (kept != nullptr)
        list.Add(kept);
    unit.RefreshStats();
    ApplySizeScale(unit);
}

void UnitStatusEffects::ClearAllEffects(Unit& unit)
{
    ClearEffectList(unit, unit.GetEffectsB(), nullptr);
    ClearEffectList(unit, unit.GetEffectsC(), nullptr);
    ClearEffectList(unit, unit.GetEffectsA(), nullptr);
    unit.ClearStatusEffects(true);
}

// Removes the entries not marked survivesPurge. Unlike RemoveEffect, this walk itself posts no
// event and refreshes neither stats nor scale.
void UnitStatusEffects::PurgeEffectList(Unit& unit, StatusEffectList& list)
{
    (void)unit;
    removalBuffer.clear();
    // Collected first and removed afterwards, because removing while counting up would skip the
    // entry that moves into the gap.
    for (int32_t i = 0; i < list.Count(); ++i)
        if (!list.Get(i)->survivesPurge)
            removalBuffer.push_back(list.Get(i));
    for (StatusEffect* effect : removalBuffer)
    {
        effect->End();
        // Looked up again by pointer, since earlier removals have shifted the positions.
        for (int32_t i = 0; i < list.Count(); ++i)
            if (list.Get(i) == effect)
            {
                list.RemoveAt(i);
                break;
            }
        Release(effect);
    }
    removalBuffer.clear();
}

// Ticks the entries in order and returns the last one still active, or null if there is none.
// Count is read anew at each step, so an effect appended during a tick is ticked in the same walk.
StatusEffect* UnitStatusEffects::TickEffectList(Unit& unit, StatusEffectList& list)
{
    StatusEffect* last = nullptr;
    std::vector<StatusEffect*> spent;
    // Takes the shared buffer's storage for the walk, so a clear or purge set off by a Tick fills
    // a separate buffer and leaves this list of spent effects alone.
    spent.swap(removalBuffer);
    spent.clear();
    for (int32_t i = 0; i < list.Count(); ++i)
    {
        StatusEffect* entry = list.Get(i);
        entry->Tick();
        // A tick can take the unit out of play. The remaining entries are then not ticked, but
        // those already found spent are still removed below.
        if (!InPlay(unit))
            break;
        if (!entry->IsActive())
            spent.push_back(entry);
        else
            last = entry;
    }
    for (StatusEffect* effect : spent)
        RemoveEffect(unit, effect);
    spent.clear();
    // The scratch list keeps its capacity for the next walk.
    if (removalBuffer.capacity() < spent.capacity())
        removalBuffer.swap(spent);
    return last;
}

// Does nothing for an inactive unit. The lists are walked live, so an effect appended by a trigger
// also receives this trigger.
void UnitStatusEffects::NotifyEffects(Unit& unit, int32_t triggerKind)
{
    if (!unit.IsActive())
        return;
    for (StatusEffectList* list : {&unit.GetEffectsB(), &unit.GetEffectsC(), &unit.GetEffectsA()})
        for (int32_t i = 0; i < list->Count(); ++i)
            list->Get(i)->OnTrigger(triggerKind);
}

// Reads the whole number left once the prefix is taken out: the prefix followed by -3 gives -3,
// and by +5 gives 5. Nothing left, a lone sign or any other character fails, and n is written only
// on success.
bool UnitStatusEffects::ParseSizeNumber(const Text& name, int32_t& n)
{
    Text rest = name;
    const Text prefix = SizeEffectPrefix;
    // Searches from the start each time, so the prefix is removed wherever it occurs, not just at
    // the front.
    for (size_t at = rest.find(prefix); at != Text::npos; at = rest.find(prefix))
        rest.erase(at, prefix.size());
    size_t i = 0;
    bool negative = false;
    if (i < rest.size() && (rest[i] == u'-' || rest[i] == u'+'))
        negative = rest[i++] == u'-';
    if (i == rest.size())
        return false;
    int64_t value = 0;
    for (; i < rest.size(); ++i)
    {
        if (rest[i] < u'0' || rest[i] > u'9')
            return false;
        value = value * 10 + (rest[i] - u'0');
        // Testing after each digit keeps the 64-bit value far from overflow. The limit applies
        // before the sign, so the lowest accepted number is -2147483647.
        if (value > INT32_MAX)
            return false;
    }
    n = static_cast<int32_t>(negative ? -value : value);
    return true;
}

// Size effects multiply together across the three lists. A name with the prefix but no readable
// number is warned about and leaves the scale as it was.
Fixed UnitStatusEffects::GetSizeScale(Unit& unit)
{
    Fixed s = Fixed::One;
    for (StatusEffectList* list : {&unit.GetEffectsB(), &unit.GetEffectsC(), &unit.GetEffectsA()})
        for (int32_t i = 0; i < list->Count(); ++i)
        {
            const Text name = list->Get(i)->GetName();
            if (!StartsWith(name, SizeEffectPrefix))
                continue;
            int32_t n = 0;
            if (!ParseSizeNumber(name, n))
            {
                World().Warn(kSizeFormatWarning + TableTextUtf8(name));
                continue;
            }
            // A number of 5 gives a raw factor of 150, -3 gives 70 and -10 gives 0. The sum is
            // unsigned because a large number would overflow signed arithmetic, which is
            // undefined; this way it wraps.
            s = Fixed::Multiply(s, Fixed::FromRaw(static_cast<int32_t>(100u + 10u * static_cast<uint32_t>(n))));
        }
    return s;
}

// Sets the scale outright instead of multiplying the present one, so repeated calls do not add up.
// Without size effects the unit goes back to a scale of one.
void UnitStatusEffects::ApplySizeScale(Unit& unit)
{
    const Fixed s = GetSizeScale(unit);
    unit.SetScale(FixedVector3(s, s, s));
}

// The old tint effect is removed first, so a new call replaces it rather than stacking; this
// happens even when the row is missing and null is returned.
UnitStatusEffects::Effect* UnitStatusEffects::AddTimedTintEffect(Unit& unit, int32_t durationValue, float r, float g,
                                                                float b, float a)
{
    RemoveTimedTintEffect(unit);
    const StatusEffectRecord* row = StatusEffectTable::get_Instance()->TryGetTemplate(TimedTintEffectName);
    if (row == nullptr)
        return nullptr;
    Effect* effect = Effect::CreateTinted(row, r, g, b, a);
    // Saturated: a long tint stays long instead of wrapping negative (endless).
    effect->SetDuration(durationValue <= 0 ? -1 : IntMath::MulDivSaturate(durationValue, 100, 60));
    AddToEffectList(unit, unit.GetEffectsB(), effect);
    effect->Apply(&unit, &unit, nullptr);
    unit.RefreshStats();
    return effect;
}

} // namespace zz::game
