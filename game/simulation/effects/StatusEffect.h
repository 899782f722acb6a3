#pragma once
// StatusEffect: one effect a caster put on a target fighter, driven by its
// effect row: periodic or one-shot changes of the target team's gauges, a
// damage hit, stacks or charges, a tint and a visual on the target. Integer
// arithmetic on whole ticks only. The fighter, team, hit and visual side is
// reached through StatusEffectWorld, so the effect stays testable and the
// unit wires its own answers in. Main thread, inside the simulation tick.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "game/network/encoding/KernelText.h"
#include "game/network/encoding/SharedList.h"
#include "game/scene/AttackInfo.h"
#include "game/simulation/kernel/FixedMath.h"
#include "game/simulation/units/UnitCompanions.h"

namespace ZazavEngine
{
class GameObject;
}

namespace zz::game
{

class StatusEffectRecord;
class StatusEffectTable;
class HitTemplate;
class GameBinaryWriter;
class GameBinaryReader;
class Gauge;

using EffectRecord = StatusEffectRecord;
using EffectTable = StatusEffectTable;

namespace effects
{

class StatusEffect;

// The effect row's fields by what they mean to an effect.
struct EffectFields
{
    static const SharedList<int32_t>& OpTypes(const EffectRecord& r);
    static const SharedList<int32_t>& OpValues(const EffectRecord& r);
    static const SharedList<int32_t>& OpModes(const EffectRecord& r);
    static const SharedList<Text>& ClearNames(const EffectRecord& r);
    static int32_t CategoryValue(const EffectRecord& r);
    static bool KeptOnClear(const EffectRecord& r);
    static const Text& DisplayText(const EffectRecord& r);
    static const Text& IconKey(const EffectRecord& r);
    // The visual attached to the target, at the named attach point of the
    // target's UnitVisuals.
    static const Text& VisualName(const EffectRecord& r);
    static const Text& VisualAnchor(const EffectRecord& r);
    // The visual played once at the target's body on the first application.
    static const Text& StartVisualName(const EffectRecord& r);
    static const Text& StartVisualAnchor(const EffectRecord& r);
    static const Text& StartVisualArg(const EffectRecord& r);
};

// The per-application counters, written and read raw by the snapshot.
struct StatusEffectState
{
    int32_t duration = 0;
    int32_t charges = 0;
    int32_t periodCountdown = 0;
    int32_t periodTicks = 0;
    int32_t applyCount = 0;
    int32_t remainingTicks = 0;
    int32_t stacks = 0;
    int16_t casterId = -1;
    int16_t targetId = -1;
};
static_assert(sizeof(StatusEffectState) == 32 && std::is_trivially_copyable_v<StatusEffectState>);

// One engine object holding the effect; letting go only clears the flag.
struct EffectSource
{
    ZazavEngine::GameObject* object = nullptr;
    bool active = false;
};

// (amount, mode) into a gauge change: 0 flat, 1 percent of what is missing,
// 2 of the current value, 3 of the maximum. 0 without a gauge.
int32_t ScaleGauge(const Gauge* gauge, int32_t amount, int32_t mode);

// What an effect reaches outside itself. The default answers are the least
// an effect needs: everything alive that is not null, no team, no visuals.
class StatusEffectWorld
{
public:
    virtual ~StatusEffectWorld() = default;
    virtual bool IsAlive(const Unit* unit) const { return unit != nullptr; }
    virtual bool IsAlive(const ZazavEngine::GameObject* object) const { return object != nullptr; }
    virtual int16_t ObjectId(const Unit* unit) const;
    virtual Unit* UnitById(int16_t id) const;
    // The target team's gauges: health, energy, third; null without a team.
    virtual bool HasTeam(const Unit* unit) const;
    virtual const Gauge* HealthGauge(Unit* unit) const;
    virtual const Gauge* EnergyGauge(Unit* unit) const;
    virtual const Gauge* ThirdGauge(Unit* unit) const;
    virtual void Heal(Unit* unit, int32_t amount);
    virtual void AddEnergy(Unit* unit, int32_t amount);
    virtual void AddThirdGauge(Unit* unit, int32_t amount);
    virtual void SetCategoryValue(Unit* unit, int32_t value);
    // The damage hit goes through the combat exchange against the target's
    // hurtbox, with the caster's as the attacker.
    virtual void ApplyHit(Unit* target, const HitTemplate& hit, void* context);
    // An effect's damage hit: type 7, no crit, attack type 3, the effect's
    // name as the source text.
    static AttackInfo EffectAttack(const HitTemplate& hit);
    // The target's first and second effect lists.
    virtual bool RemoveEffectByNameA(Unit* unit, const Text& name);
    virtual bool RemoveEffectByNameB(Unit* unit, const Text& name);
    virtual void EndOtherEffectsA(Unit* unit, const StatusEffect* keep);
    virtual void EndOtherEffectsB(Unit* unit, const StatusEffect* keep);
    // Visuals through the effect pool: an attached one is released by the
    // effect's end, a start visual by the pool after its duration.
    virtual void* AttachVisual(Unit* unit, const Text& name, const Text& anchor);
    virtual bool IsVisualAlive(const void* visual) const;
    virtual void DetachVisual(Unit* unit, void* visual);
    virtual void PlayVisualAt(Unit* unit, const Text& name, const Text& anchor, Unit* caster, const Text& arg);
    static ZazavEngine::GameObject* VisualParent(Unit* unit, const Text& anchor);
    // Event 210 and friends: [unit, effect].
    virtual void Post(int32_t id, Unit* unit, StatusEffect* effect);
    virtual void Warn(const std::string& text);

    static StatusEffectWorld& Current();
    static void Set(StatusEffectWorld* world) { current = world; }

private:
    static inline StatusEffectWorld* current = nullptr;
};

// Derives from the unit's effect view, so the unit's stat evaluation reads
// the modifiers and stacks it already knows.
class StatusEffect : public zz::game::StatusEffect
{
public:
    static constexpr int32_t kTicksPerSecond = 60;
    static constexpr int32_t kChangedEvent = 210;
    static constexpr const char* kNoRecordName = "(no effect)";
    static constexpr const char* kNoTargetWarning = "StatusEffect: no target for ";
    static constexpr const char* kUnusedOperationWarning = "StatusEffect: operation type 3 does nothing in ";

    StatusEffect* AsSystemEffect() override { return this; }

    // In 64 bits: a 32-bit product overflows for durations above about 35.8 million.
    static int32_t ToTicks(int32_t hundredths) { return IntMath::MulDiv(hundredths, kTicksPerSecond, 100); }

    // From the pool; the tint decoded from the record's colour.
    static StatusEffect* Create(const StatusEffectRecord* record);
    static StatusEffect* CreateTinted(const StatusEffectRecord* record, float r, float g, float b, float a);
    // Back to the pool; the record is dropped.
    static void Release(StatusEffect* effect);
    static int32_t PooledCount();
    // Fills the shared modifier array of a record (the table's load does).
    static void CacheModifiers(const StatusEffectRecord* record);

    void Init(const StatusEffectRecord* record, float r, float g, float b, float a);
    void Apply(Unit* target, Unit* caster, ZazavEngine::GameObject* source);
    void Tick() override;
    void OnTrigger(int32_t kind) override;
    void RemoveSource(ZazavEngine::GameObject* source);
    void End() override;
    bool IsActive() const override;
    int32_t RemainingTicks() const override;
    bool IsPermanent() const { return state.duration < 0; }
    bool IsKeptOnClear() const;
    bool HasModifiers() const;
    int32_t GetShownCount() const;
    void SetSingleStack() { SetStacks(1); }
    void Write(GameBinaryWriter& writer) const;
    void Read(GameBinaryReader& reader);
    // What an application holds beyond the record and the state block, for
    // the unit's snapshot of its lists: level, flag, tint and the sources
    // (by interned object index, with their flags).
    void WriteApplication(GameBinaryWriter& writer) const;
    void ReadApplication(GameBinaryReader& reader);
    // From the pool without a record, for a snapshot to fill.
    static StatusEffect* TakeBlank();
    // Leaves without acting (a snapshot read replaces it): the visual is
    // detached and the sources dropped; no operations run.
    void Discard();

    const StatusEffectRecord* GetRecord() const { return record; }
    Text GetName() const override;
    Text GetDisplayText() const;
    Text GetIconKey() const;
    int32_t GetCategory() const;
    int32_t GetSlot() const override;
    int32_t GetMaxStacks() const;
    int32_t GetDuration() const { return state.duration; }
    void SetDuration(int32_t value) { state.duration = value; }
    int32_t GetCharges() const { return state.charges; }
    int32_t GetStacks() const { return state.stacks; }
    std::array<float, 4> GetTint() const { return {colour.r, colour.g, colour.b, colour.a}; }
    void SetTint(float r, float g, float b, float a) { colour = {r, g, b, a}; }
    Unit* GetTarget() const { return target; }
    Unit* GetCaster() const { return caster; }
    int32_t GetLevel() const { return level; }
    void SetLevel(int32_t value) { level = value; }
    void* GetHitContext() const { return hitContext; }
    void SetHitContext(void* value) { hitContext = value; }
    int32_t GetFlag() const { return flag; }
    void SetFlag(int32_t value) { flag = value; }
    const StatusEffectState& GetState() const { return state; }
    const std::vector<EffectSource>& GetSources() const { return sources; }
    void* GetVisual() const { return visual; }

private:
    void Start();
    void HandleCategory();
    void AddSource(ZazavEngine::GameObject* source);
    void AddStack();
    void ResetDuration() { state.remainingTicks = ToTicks(state.duration); }
    void RunOperations();
    void SetStacks(int32_t value)
    {
        state.stacks = value;
        stackCount = value;
    }
    void BindRecord(const StatusEffectRecord* value);

    const StatusEffectRecord* record = nullptr;
    std::vector<EffectSource> sources;
    Unit* caster = nullptr;
    Unit* target = nullptr;
    void* visual = nullptr;
    int32_t level = 0;
    void* hitContext = nullptr;
    int32_t flag = 0;
    StatusEffectState state;
};

} // namespace effects
} // namespace zz::game
