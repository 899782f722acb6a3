/*
 * Runs the timed, stacking effects that sit on units. An effect is taken from a shared pool and
 * bound to its table record; Apply gives it a target and stacks, Tick runs its operations period
 * by period, and End finishes it before Release returns it to the pool. Units, gauges, visuals and
 * events are reached through StatusEffectWorld::Current(), so another world can stand in for the
 * battle. A record's modifiers must be cached before an effect is bound to it.
 */
#include "game/simulation/effects/StatusEffect.h"

#include <unordered_map>

#include "game/data/records/TableRecords.h"
#include "game/data/tables/DataTables.h"
#include "game/data/tables/StatusEffectCache.h"
#include "game/effects/VfxInstance.h"
#include "game/effects/VfxPool.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/scene/Gauge.h"
#include "game/scene/HitResolver.h"
#include "game/simulation/SimObjectTable.h"
#include "game/simulation/effects/HitTemplate.h"
#include "game/simulation/effects/UnitStatusEffects.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/Unit.h"

namespace zz::game::effects
{

namespace
{

// Multiplies as unsigned so that an overflow wraps to the same value everywhere instead of being
// undefined for signed integers.
int32_t Mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

std::string Utf8(const Text& text) { return TableTextUtf8(text); }

Team* TeamOf(const Unit* unit)
{
    if (unit == nullptr || unit->GetTeam() == nullptr)
        return nullptr;
    return unit->GetTeam()->AsTeam();
}

// Idle effects; an effect never leaves the pool's ownership.
struct EffectPool
{
    // Owns every effect ever made and does not shrink, so the raw pointers in idle and those
    // handed out stay valid.
    std::vector<std::unique_ptr<StatusEffect>> all;
    std::vector<StatusEffect*> idle;
};
EffectPool& Pool()
{
    static EffectPool pool;
    return pool;
}

} // namespace

// These accessors tie the role a column plays for effects to the table's own column name. The
// three operation lists are parallel: entry i of types, values and modes together describes one
// operation.
const SharedList<int32_t>& EffectFields::OpTypes(const EffectRecord& r) { return r.get_StepCodes(); }
const SharedList<int32_t>& EffectFields::OpValues(const EffectRecord& r) { return r.get_StepValues(); }
const SharedList<int32_t>& EffectFields::OpModes(const EffectRecord& r) { return r.get_StepCodes2(); }
const SharedList<Text>& EffectFields::ClearNames(const EffectRecord& r) { return r.get_ModeKeys(); }
int32_t EffectFields::CategoryValue(const EffectRecord& r) { return r.get_ModeValue(); }
bool EffectFields::KeptOnClear(const EffectRecord& r) { return r.get_HiddenFlag(); }
const Text& EffectFields::DisplayText(const EffectRecord& r) { return r.get_TextKey(); }
const Text& EffectFields::IconKey(const EffectRecord& r) { return r.get_IconName(); }
const Text& EffectFields::VisualName(const EffectRecord& r) { return r.get_AssetName(); }
const Text& EffectFields::VisualAnchor(const EffectRecord& r) { return r.get_AssetName2(); }
const Text& EffectFields::StartVisualName(const EffectRecord& r) { return r.get_Text1(); }
const Text& EffectFields::StartVisualAnchor(const EffectRecord& r) { return r.get_Text2(); }
const Text& EffectFields::StartVisualArg(const EffectRecord& r) { return r.get_Text3(); }

// With a gauge at 30 of 200 and amount 10, mode 1 takes a share of what is missing (17), mode 2 of
// the current value (3) and mode 3 of the maximum (20); other modes return 10 as it is. Division
// truncates toward zero, so 5 percent of 10 gives 0. Without a gauge the result is 0 even for a
// flat amount.
int32_t ScaleGauge(const Gauge* gauge, int32_t amount, int32_t mode)
{
    if (gauge == nullptr)
        return 0;
    const int32_t current = gauge->GetValue();
    const int32_t maximum = gauge->GetMax();
    switch (mode)
    {
    case 1:
        return Mul(amount, static_cast<int32_t>(static_cast<uint32_t>(maximum) - static_cast<uint32_t>(current))) / 100;
    case 2:
        return Mul(current, amount) / 100;
    case 3:
        return Mul(maximum, amount) / 100;
    default:
        return amount;
    }
}

// The default world: the battle's fighters and teams as they stand.
int16_t StatusEffectWorld::ObjectId(const Unit* unit) const { return unit != nullptr ? unit->get_SimId() : int16_t{-1}; }
// The counterpart of ObjectId: its -1 for no unit comes back as null, as does an id whose object
// is not a unit.
Unit* StatusEffectWorld::UnitById(int16_t id) const
{
    if (id < 0)
        return nullptr;
    ISimObject* object = SimObjectTable::Get(id);
    return object != nullptr ? object->AsUnit() : nullptr;
}
bool StatusEffectWorld::HasTeam(const Unit* unit) const { return TeamOf(unit) != nullptr; }
// The gauges belong to the team, so effects on two units of one team act on the same gauge.
const Gauge* StatusEffectWorld::HealthGauge(Unit* unit) const
{
    Team* team = TeamOf(unit);
    return team != nullptr ? team->GetStateA().gauge : nullptr;
}
const Gauge* StatusEffectWorld::EnergyGauge(Unit* unit) const
{
    Team* team = TeamOf(unit);
    return team != nullptr ? team->GetStateB().gauge : nullptr;
}
const Gauge* StatusEffectWorld::ThirdGauge(Unit* unit) const
{
    Team* team = TeamOf(unit);
    return team != nullptr ? &team->GetSpecialGauge() : nullptr;
}
void StatusEffectWorld::Heal(Unit* unit, int32_t amount)
{
    if (Team* team = TeamOf(unit))
        team->Heal(amount);
}
void StatusEffectWorld::AddEnergy(Unit* unit, int32_t amount)
{
    // The team's energy is its mode controller's meter.
    if (Team* team = TeamOf(unit))
        team->AddEnergy(amount);
}
void StatusEffectWorld::AddThirdGauge(Unit* unit, int32_t amount)
{
    if (Team* team = TeamOf(unit))
        team->AddThirdGauge(amount);
}
void StatusEffectWorld::SetCategoryValue(Unit* unit, int32_t value) { (void)unit, (void)value; }
void StatusEffectWorld::ApplyHit(Unit* target, const HitTemplate& hit, void* context)
{
    (void)context;
    if (target == nullptr || target->GetHitReceiver() == nullptr)
        return;
    // Damage only, no exchange: the record carries the effect's name as its
    // source, which keys the hit's visuals.
    const AttackInfo attack = EffectAttack(hit);
    HitResolver::CreateEffectHit(attack, target->GetHitReceiver(), hit.name);
}

// Carries over the damage, name, position and source unit alone; the template's multiplier, target
// mode and status lists have no influence on an effect's hit. Without a source unit the attack has
// no owner.
AttackInfo StatusEffectWorld::EffectAttack(const HitTemplate& hit)
{
    AttackInfo attack;
    attack.hitType = 7;
    attack.noCrit = 0;
    attack.damage = hit.damage;
    attack.attackType = 3;
    attack.sourceText = hit.name;
    attack.hitPoint = hit.hitPosition;
    attack.owner = hit.sourceUnit != nullptr ? hit.sourceUnit->GetHitReceiver() : nullptr;
    return attack;
}
bool StatusEffectWorld::RemoveEffectByNameA(Unit* unit, const Text& name)
{
    return unit != nullptr && UnitStatusEffects::RemoveEffectFromA(*unit, name);
}
bool StatusEffectWorld::RemoveEffectByNameB(Unit* unit, const Text& name)
{
    return unit != nullptr && UnitStatusEffects::RemoveEffectFromB(*unit, name);
}
void StatusEffectWorld::EndOtherEffectsA(Unit* unit, const StatusEffect* keep)
{
    if (unit != nullptr)
        UnitStatusEffects::ClearEffectList(*unit, unit->GetEffectsA(), keep);
}
void StatusEffectWorld::EndOtherEffectsB(Unit* unit, const StatusEffect* keep)
{
    if (unit != nullptr)
        UnitStatusEffects::ClearEffectList(*unit, unit->GetEffectsB(), keep);
}
// Visuals come from the effect pool, under the target's attach point of
// that name (its own object when it has none), at zero offset.
ZazavEngine::GameObject* StatusEffectWorld::VisualParent(Unit* unit, const Text& anchor)
{
    if (unit == nullptr)
        return nullptr;
    if (UnitEffectSpawner* spawner = unit->GetEffectSpawnerA(); spawner != nullptr && !anchor.empty())
        if (ZazavEngine::GameObject* point = spawner->FindAttachPoint(Utf8(anchor)))
            return point;
    return unit->get_gameObject();
}
// The result is an opaque VfxInstance pointer. IsVisualAlive and DetachVisual cast it back, so
// they must be given nothing but what this returned.
void* StatusEffectWorld::AttachVisual(Unit* unit, const Text& name, const Text& anchor)
{
    ZazavEngine::GameObject* parent = VisualParent(unit, anchor);
    if (parent == nullptr)
        return nullptr;
    return VfxPool::get_Instance()->SpawnAttached(Utf8(name), parent, nullptr, ZazavEngine::Vector3{0, 0, 0}, 1.0f);
}
// Uses the engine's own object test, which also reports a destroyed object as gone, where a plain
// null check would not.
bool StatusEffectWorld::IsVisualAlive(const void* visual) const
{
    return ZazavEngine::Object::op_Implicit(static_cast<VfxInstance*>(const_cast<void*>(visual)));
}
void StatusEffectWorld::DetachVisual(Unit* unit, void* visual)
{
    (void)unit;
    if (IsVisualAlive(visual))
        static_cast<VfxInstance*>(visual)->Release();
}
void StatusEffectWorld::PlayVisualAt(Unit* unit, const Text& name, const Text& anchor, Unit* caster, const Text& arg)
{
    // A one-off: the pool takes it back when its duration has passed.
    (void)caster, (void)arg;
    if (ZazavEngine::GameObject* parent = VisualParent(unit, anchor))
        VfxPool::get_Instance()->SpawnAttached(Utf8(name), parent, nullptr, ZazavEngine::Vector3{0, 0, 0}, 1.0f);
}
void StatusEffectWorld::Post(int32_t id, Unit* unit, StatusEffect* effect)
{
    // Effects are no script objects: the unit takes its place in the array
    // ([effect, unit] for 9801, [unit, effect] otherwise), the effect's stays
    // empty; listeners find the effect on the unit. The three events reuse
    // one array each (a tick allocates nothing): a listener must copy what
    // it keeps past its call. The unit is cleared after the post; a post
    // from inside a listener, or of another id, gets an array of its own.
    (void)effect;
    struct Reused
    {
        script::ArrayOf<script::Object*> args;
        script::GCHandle handle = script::kNoGCHandle;
        bool posting = false;
    };
    static Reused reused[3];
    const int32_t at = id == UnitStatusEffects::kAddedEvent      ? 0
                       : id == UnitStatusEffects::kAttachedEvent ? 1
                       : id == UnitStatusEffects::kRemovedEvent  ? 2
                                                                 : -1;
    const int32_t place = id == UnitStatusEffects::kAddedEvent ? 1 : 0;
    // Covers ids without a shared array as well as a post made while the same event is still being
    // delivered, whose arguments would otherwise be overwritten under the outer listeners.
    if (at < 0 || reused[at].posting)
    {
        auto args = script::ArrayOf<script::Object*>::New(2);
        args[place] = unit;
        EventBus::get_Instance()->Post(id, args);
        return;
    }
    Reused& r = reused[at];
    // A runtime restart drops every handle: the array is made again.
    if (!r.args || script::GCHandleGetTarget(r.handle) != r.args.Get())
    {
        r.args = script::ArrayOf<script::Object*>::New(2);
        r.handle = script::GCHandleNew(r.args.Get(), false);
    }
    r.args[0] = nullptr;
    r.args[1] = nullptr;
    r.args[place] = unit;
    // Set before the post so that a nested one sees the array as taken.
    r.posting = true;
    // Clears the flag and the slots on every way out, including a listener that throws. Otherwise
    // the array would count as taken for good and each later post would allocate.
    struct Done
    {
        Reused& r;
        ~Done()
        {
            r.posting = false;
            r.args[0] = nullptr;
            r.args[1] = nullptr;
        }
    } done{r};
    EventBus::get_Instance()->Post(id, r.args);
}
void StatusEffectWorld::Warn(const std::string& text) { GameDebug::LogWarning(text.c_str()); }

StatusEffectWorld& StatusEffectWorld::Current()
{
    static StatusEffectWorld fallback;
    return current != nullptr ? *current : fallback;
}

// Unpacks the tint from the low 24 bits: 0xFF8000 gives red 1, green 128 / 255 (about 0.5) and
// blue 0. The top byte is ignored and alpha is 1.
StatusEffect* StatusEffect::Create(const StatusEffectRecord* record)
{
    if (record == nullptr)
        throw NullReferenceError("StatusEffect.Create: no effect record");
    const uint32_t c = record->get_Color();
    return CreateTinted(record, static_cast<float>((c >> 16) & 0xFF) / 255.0f,
                        static_cast<float>((c >> 8) & 0xFF) / 255.0f, static_cast<float>(c & 0xFF) / 255.0f, 1.0f);
}

namespace
{
// Makes a new effect only when none is idle. A recycled one still holds values of its last use, so
// the caller has to reset it.
StatusEffect* Take()
{
    EffectPool& pool = Pool();
    if (pool.idle.empty())
    {
        pool.all.push_back(std::make_unique<StatusEffect>());
        return pool.all.back().get();
    }
    StatusEffect* effect = pool.idle.back();
    pool.idle.pop_back();
    return effect;
}
} // namespace

StatusEffect* StatusEffect::CreateTinted(const StatusEffectRecord* record, float r, float g, float b, float a)
{
    StatusEffect* effect = Take();
    effect->Init(record, r, g, b, a);
    return effect;
}

// Gives an effect without a record. Methods that read the record directly, such as Apply, Tick and
// IsActive, must wait until Init or Read has bound one.
StatusEffect* StatusEffect::TakeBlank()
{
    StatusEffect* effect = Take();
    effect->record = nullptr;
    effect->caster = effect->target = nullptr;
    effect->visual = nullptr;
    effect->level = effect->flag = 0;
    effect->hitContext = nullptr;
    effect->state = StatusEffectState{};
    effect->sources.clear();
    effect->SetStacks(0);
    effect->active = true;
    return effect;
}

// Drops the effect without its final operations, unlike End. It does not return the object to the
// pool; that is left to Release.
void StatusEffect::Discard()
{
    StatusEffectWorld& world = StatusEffectWorld::Current();
    if (world.IsAlive(target) && visual != nullptr && world.IsVisualAlive(visual))
        world.DetachVisual(target, visual);
    visual = nullptr;
    sources.clear();
}

// Holds what Write leaves out: level, flag, tint and sources. ReadApplication must read the same
// fields in the same order. The source count takes 16 bits.
void StatusEffect::WriteApplication(GameBinaryWriter& writer) const
{
    writer.WriteInt32(level);
    writer.WriteInt32(flag);
    writer.WriteSingle(colour.r);
    writer.WriteSingle(colour.g);
    writer.WriteSingle(colour.b);
    writer.WriteSingle(colour.a);
    writer.WriteUInt16(static_cast<uint16_t>(sources.size()));
    for (const EffectSource& entry : sources)
    {
        SimObjectTable::WriteObjectIndex(writer, entry.object);
        writer.WriteBoolean(entry.active);
    }
}

void StatusEffect::ReadApplication(GameBinaryReader& reader)
{
    level = reader.ReadInt32();
    flag = reader.ReadInt32();
    colour.r = reader.ReadSingle();
    colour.g = reader.ReadSingle();
    colour.b = reader.ReadSingle();
    colour.a = reader.ReadSingle();
    const int32_t n = reader.ReadUInt16();
    sources.clear();
    for (int32_t i = 0; i < n; ++i)
    {
        auto* object = static_cast<ZazavEngine::GameObject*>(const_cast<void*>(SimObjectTable::ReadObjectIndex(reader)));
        const bool on = reader.ReadBoolean();
        // Appended directly and not through AddSource, which would add a stack for each source
        // although the stacks travel with the state.
        sources.push_back({object, on});
    }
}

// Call it once per effect, since a second call would list it as idle twice and hand it to two
// owners. End or Discard belongs before it, because neither the visual nor the sources are dealt
// with here.
void StatusEffect::Release(StatusEffect* effect)
{
    if (effect == nullptr)
        return;
    effect->record = nullptr;
    Pool().idle.push_back(effect);
}

int32_t StatusEffect::PooledCount() { return static_cast<int32_t>(Pool().idle.size()); }

// Has to run for a record before any effect binds it; BindRecord throws when the cache has no
// entry.
void StatusEffect::CacheModifiers(const StatusEffectRecord* record) { StatusEffectCache::Prepare(record); }

// Copies what the effect needs from the row and its cached modifiers, replacing those of an
// earlier record. The running state is left alone, so Init and Read each fill it themselves.
void StatusEffect::BindRecord(const StatusEffectRecord* value)
{
    record = value;
    const StatusEffectCache::Pairs* pairs = StatusEffectCache::Get(value);
    if (pairs == nullptr)
        throw KeyNotFoundError("StatusEffect: effect row without cached modifiers");
    modifiers.clear();
    for (const auto& [key, amount] : *pairs)
        modifiers.push_back({key, amount});
    kind = value->get_Category();
    survivesPurge = value->get_HiddenFlag();
}

// Resets a new or recycled effect to the start values of its record. Stacks begin at 0 because the
// first one comes from Apply, which also sets the target.
void StatusEffect::Init(const StatusEffectRecord* value, float r, float g, float b, float a)
{
    if (value == nullptr)
        throw NullReferenceError("StatusEffect.Init: no effect record");
    caster = nullptr;
    target = nullptr;
    // A recycled effect attaches a visual of its own.
    visual = nullptr;
    level = 0;
    hitContext = nullptr;
    flag = 0;
    state = StatusEffectState{};
    BindRecord(value);
    SetTint(r, g, b, a);
    state.duration = value->get_Duration();
    state.charges = value->get_Charges();
    SetStacks(0);
    active = true;
}

// Serves both the first application and each repeat. A repeat keeps the original caster and
// target, runs the category action again, may add a stack and renews the duration. If the new
// target is not alive, a warning is logged and nothing changes.
void StatusEffect::Apply(Unit* newTarget, Unit* newCaster, ZazavEngine::GameObject* source)
{
    StatusEffectWorld& world = StatusEffectWorld::Current();
    if (!world.IsAlive(newTarget))
    {
        world.Warn(kNoTargetWarning + Utf8(GetName()));
        return;
    }
    // No target yet marks the first application. The ids are stored beside the pointers because
    // Write saves the state, and Read finds the units again by id.
    if (target == nullptr)
    {
        caster = newCaster;
        target = newTarget;
        state.casterId = world.ObjectId(newCaster);
        state.targetId = world.ObjectId(newTarget);
        Start();
    }
    HandleCategory();
    // With a live source, a stack is added only when that source is new to the effect; without
    // one, each application tries to add a stack.
    if (world.IsAlive(source))
        AddSource(source);
    else
        AddStack();
    // A visual that still lives is kept, so repeats do not pile up copies. One that has died
    // meanwhile is replaced below.
    if (visual != nullptr && world.IsVisualAlive(visual))
    {
        ResetDuration();
        return;
    }
    if (!EffectFields::VisualName(*record).empty())
        visual = world.AttachVisual(target, EffectFields::VisualName(*record), EffectFields::VisualAnchor(*record));
    ResetDuration();
}

// The countdown starts at a full period, so the operations do not run at once on application.
void StatusEffect::Start()
{
    state.periodTicks = state.periodCountdown = ToTicks(record->get_Period());
    StatusEffectWorld& world = StatusEffectWorld::Current();
    if (world.IsAlive(target) && !EffectFields::StartVisualName(*record).empty())
        world.PlayVisualAt(target, EffectFields::StartVisualName(*record), EffectFields::StartVisualAnchor(*record), caster, EffectFields::StartVisualArg(*record));
}

// The category here is the record's Mode; the record's Category is what GetSlot returns. Category
// 4 hands over a value held at 0 or above, 5 works on the unit's effect list A and 6 on list B.
// Others do nothing.
void StatusEffect::HandleCategory()
{
    StatusEffectWorld& world = StatusEffectWorld::Current();
    const int32_t category = record->get_Mode();
    if (category == 4)
    {
        world.SetCategoryValue(target, EffectFields::CategoryValue(*record) > 0 ? EffectFields::CategoryValue(*record) : 0);
        return;
    }
    if (category != 5 && category != 6)
        return;
    const auto& names = EffectFields::ClearNames(*record);
    // Without names the whole list is meant, and the effect passes itself along as the one to
    // keep.
    if (names.size() == 0)
    {
        if (category == 5)
            world.EndOtherEffectsA(target, this);
        else
            world.EndOtherEffectsB(target, this);
        return;
    }
    for (const Text& name : names)
    {
        if (category == 5)
            world.RemoveEffectByNameA(target, name);
        else
            world.RemoveEffectByNameB(target, name);
    }
}

// A known source is merely switched on again, so one that comes and goes, as when RemoveSource ran
// in between, does not raise the stacks.
void StatusEffect::AddSource(ZazavEngine::GameObject* source)
{
    for (EffectSource& entry : sources)
        if (entry.object == source)
        {
            entry.active = true;
            return;
        }
    sources.push_back({source, false});
    AddStack();
    sources.back().active = true;
}

// Effects used up by charges do not stack: another application refills the charges and leaves one
// stack. The rest climb to the record's maximum, so with a maximum of 3 they go 1, 2, 3 and stay
// at 3.
void StatusEffect::AddStack()
{
    if (record->get_ChargeTrigger() != 0)
    {
        state.charges = record->get_Charges();
        SetStacks(1);
    }
    else if (state.stacks < record->get_MaxStacks())
        SetStacks(state.stacks + 1);
}

// Advances one simulation tick. With periodTicks 3 the countdown goes 3, 2, 1, 0 over three ticks
// and the operations run on the fourth, which sets it back to 3. With 0 they run on every tick.
// Nothing is ended here; IsActive tells the caller when the effect is over.
void StatusEffect::Tick()
{
    if (state.periodCountdown <= 0)
    {
        RunOperations();
        StatusEffectWorld& world = StatusEffectWorld::Current();
        // Each live source adds a stack after the operations, so the new stack first counts in the
        // next run.
        for (const EffectSource& entry : sources)
            if (entry.active && world.IsAlive(entry.object))
            {
                AddStack();
                ResetDuration();
            }
    }
    else
        --state.periodCountdown;
    // Stops at 0, which IsActive reads as expired.
    if (state.remainingTicks > 0)
        --state.remainingTicks;
}

// Runs each operation of the record once, as far as the shortest of the three lists reaches. The
// value is multiplied by the stacks before scaling: 3 stacks of -5 in mode 3 on a gauge with
// maximum 200 make -15 percent, that is -30. With no stacks the amount is 0.
void StatusEffect::RunOperations()
{
    StatusEffectWorld& world = StatusEffectWorld::Current();
    const auto& types = EffectFields::OpTypes(*record);
    const auto& values = EffectFields::OpValues(*record);
    const auto& modes = EffectFields::OpModes(*record);
    for (size_t i = 0; i < types.size() && i < values.size() && i < modes.size(); ++i)
    {
        const int32_t amount = Mul(state.stacks, values[i]);
        const int32_t mode = modes[i];
        const int32_t type = types[i];
        if (type == 3)
        {
            world.Warn(kUnusedOperationWarning + Utf8(GetName()));
            continue;
        }
        // Types outside 0 to 2 are skipped, and so is a target without a team, as there is no
        // gauge to act on.
        if (type < 0 || type > 2 || !world.HasTeam(target))
            continue;
        if (type == 0)
        {
            const int32_t result = ScaleGauge(world.HealthGauge(target), amount, mode);
            // A gain goes straight to the team, while a loss is sent as a hit with positive damage
            // so that it passes through hit resolution. Zero does neither.
            if (result > 0)
                world.Heal(target, result);
            else if (result < 0)
            {
                HitTemplate hit;
                hit.rowValue0 = 0;
                hit.damage = -result;
                hit.rowValue3 = 7;
                hit.multiplier = Fixed::FromRaw(100);
                hit.copied = HitTemplate::kFromEffect;
                hit.name = GetName();
                hit.sourceUnit = caster;
                world.ApplyHit(target, hit, hitContext);
            }
        }
        else if (type == 1)
            world.AddEnergy(target, ScaleGauge(world.EnergyGauge(target), amount, mode));
        else
            world.AddThirdGauge(target, ScaleGauge(world.ThirdGauge(target), amount, mode));
    }
    // Also reached from OnTrigger and End, so a trigger restarts the period. The count tells End
    // whether the operations have run at all.
    state.periodCountdown = state.periodTicks;
    ++state.applyCount;
}

// Kind 0 stands for no trigger and is turned away first, otherwise it would match records that
// have none. Each match spends one charge, and IsActive turns false when none is left.
void StatusEffect::OnTrigger(int32_t triggerKind)
{
    if (triggerKind == 0 || record == nullptr || triggerKind != record->get_ChargeTrigger())
        return;
    RunOperations();
    --state.charges;
    StatusEffectWorld::Current().Post(kChangedEvent, target, this);
}

// The entry stays in the list as inactive, which lets AddSource recognise the source later. Stacks
// already gained remain, and the duration starts anew now that the source no longer holds the
// effect.
void StatusEffect::RemoveSource(ZazavEngine::GameObject* source)
{
    for (EffectSource& entry : sources)
        if (entry.object == source)
        {
            entry.active = false;
            break;
        }
    ResetDuration();
    StatusEffectWorld::Current().Post(kChangedEvent, target, this);
}

// An effect that ends before its first period still runs its operations once. They come first,
// while target and caster are still in place and the visual is attached.
void StatusEffect::End()
{
    if (state.applyCount == 0)
        RunOperations();
    sources.clear();
    StatusEffectWorld& world = StatusEffectWorld::Current();
    if (world.IsAlive(target) && visual != nullptr && world.IsVisualAlive(visual))
        world.DetachVisual(target, visual);
    active = false;
}

// Order matters: spent charges end even a permanent or held effect, a negative duration then lasts
// without limit, and a live source outweighs an expired countdown. A record must be bound.
bool StatusEffect::IsActive() const
{
    if (record->get_ChargeTrigger() != 0 && state.charges < 1)
        return false;
    if (state.duration < 0)
        return true;
    // A live source holding the effect keeps it on the unit.
    StatusEffectWorld& world = StatusEffectWorld::Current();
    for (const EffectSource& entry : sources)
        if (entry.active && world.IsAlive(entry.object))
            return true;
    return state.remainingTicks > 0;
}

// -1 means that a live source holds the effect, so there is no countdown to show.
int32_t StatusEffect::RemainingTicks() const
{
    StatusEffectWorld& world = StatusEffectWorld::Current();
    for (const EffectSource& entry : sources)
        if (entry.active && world.IsAlive(entry.object))
            return -1;
    return state.remainingTicks;
}

bool StatusEffect::IsKeptOnClear() const { return record != nullptr && EffectFields::KeptOnClear(*record); }

// Only slots 0 and 2 carry modifiers, and a first entry with stat 0 counts as having none.
bool StatusEffect::HasModifiers() const
{
    const int32_t slot = GetSlot();
    return (slot == 0 || slot == 2) && !modifiers.empty() && modifiers.front().stat != 0;
}

int32_t StatusEffect::GetShownCount() const
{
    return record != nullptr && record->get_ChargeTrigger() != 0 ? state.charges : state.stacks;
}

// Falls back to a placeholder so that logging works on an effect whose record was cleared by
// Release or was absent in Read.
Text StatusEffect::GetName() const
{
    if (record == nullptr)
    {
        const std::string placeholder = kNoRecordName;
        return Text(placeholder.begin(), placeholder.end());
    }
    return record->get_Key();
}
Text StatusEffect::GetDisplayText() const { return record != nullptr ? EffectFields::DisplayText(*record) : Text(); }
Text StatusEffect::GetIconKey() const { return record != nullptr ? EffectFields::IconKey(*record) : Text(); }
int32_t StatusEffect::GetCategory() const { return record != nullptr ? record->get_Mode() : 0; }
int32_t StatusEffect::GetSlot() const { return record != nullptr ? record->get_Category() : 0; }
int32_t StatusEffect::GetMaxStacks() const { return record != nullptr ? record->get_MaxStacks() : 0; }

// An id of -1 stands for no record and nothing follows it, so Read must stop there too. The state
// is written as raw memory, which ties the stream to its exact layout on both sides.
void StatusEffect::Write(GameBinaryWriter& writer) const
{
    if (record == nullptr)
    {
        writer.WriteInt64(-1);
        return;
    }
    writer.WriteInt64(static_cast<int64_t>(record->get_Id()));
    writer.WriteRaw(state);
}

void StatusEffect::Read(GameBinaryReader& reader)
{
    const int64_t id = reader.ReadInt64();
    if (id == -1)
    {
        record = nullptr;
        return;
    }
    const StatusEffectRecord& row = EffectTable::get_Instance()->GetRow(static_cast<int32_t>(id));
    // Binding comes first because modifiers are not in the stream and have to be taken from the
    // row.
    BindRecord(&row);
    reader.ReadRaw(state);
    // ReadRaw fills the state without going through SetStacks, so the separate count is brought
    // into line by hand.
    stackCount = state.stacks;
    StatusEffectWorld& world = StatusEffectWorld::Current();
    // The units must already be in the object table; an id not found there leaves the pointer
    // null.
    caster = world.UnitById(state.casterId);
    target = world.UnitById(state.targetId);
}

} // namespace zz::game::effects
