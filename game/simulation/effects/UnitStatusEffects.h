#pragma once
// The unit's side of status effects: its three lists (slot 0, slot 1 and
// the rest), adding by name with refresh and eviction, look-ups, removal,
// clears and purges, the per-tick walk, trigger notices, target selection
// on both sides, size effects and the timed tint effect. Events 9801, 203
// and 204 go out through the effect world. Main thread, in the tick.
#include <cstdint>
#include <vector>

#include "game/simulation/effects/StatusEffect.h"
#include "game/simulation/kernel/Fixed.h"

namespace zz::game
{

class Unit;

// A request to put an effect on targets.
struct EffectRequest
{
    Text name;
    int32_t side = 0;
    int32_t selection = 0;
    int32_t value = 0;
    int32_t chance = 0;
};

class UnitStatusEffects
{
public:
    using Effect = effects::StatusEffect;
    static constexpr int32_t kAddedEvent = 9801;
    static constexpr int32_t kAttachedEvent = 203;
    static constexpr int32_t kRemovedEvent = 204;
    static constexpr int32_t kListLimit = 4;
    static constexpr const char16_t* SizeEffectPrefix = u"Size_";
    static constexpr const char16_t* TimedTintEffectName = u"TimedTint";
    static constexpr const char* kUnknownWarning = "Unit.AddEffect: no status effect named ";
    static constexpr const char* kTargetNotice = "Unit.AddEffectToTargets: side ";
    static constexpr const char* kTargetNoticeName = " target ";
    static constexpr const char* kSizeFormatWarning = "Unit.GetSizeScale: no size number in ";
    static constexpr const char* kTintProperty = "_TintColor";

    // The unit's tint update ticks its lists through this.
    static void Install();

    static Effect* AddEffect(Unit& unit, const Text& name, Unit* source, void* context, int32_t value);
    static Effect* AddStatusEffect(Unit& unit, const Text& name, Unit* source, void* context, int32_t value)
    {
        return AddEffect(unit, name, source, context, value);
    }
    static Effect* AddEffectWithOrigin(Unit& unit, const Text& name, Unit* source, void* context, void* origin);
    static void AddEffectToTargets(Unit& unit, const EffectRequest& request);
    static std::vector<Unit*> SelectTargets(Unit* caster, Unit* explicitTarget, int32_t side, int32_t selection,
                                            int32_t value);
    static StatusEffect* FindEffect(Unit& unit, const Text& name);
    static bool HasEffect(Unit& unit, const Text& name) { return FindEffect(unit, name) != nullptr; }
    static int32_t IndexOfEffect(const StatusEffectList& list, const StatusEffect* effect);
    static void RemoveEffect(Unit& unit, StatusEffect* effect);
    static bool RemoveEffectByName(Unit& unit, const Text& name);
    static bool RemoveEffectFromA(Unit& unit, const Text& name);
    static bool RemoveEffectFromB(Unit& unit, const Text& name);
    static bool RemoveEffectFromC(Unit& unit, const Text& name);
    static void ClearEffectList(Unit& unit, StatusEffectList& list, const StatusEffect* keep);
    static void ClearAllEffects(Unit& unit);
    static void PurgeEffectList(Unit& unit, StatusEffectList& list);
    static StatusEffect* TickEffectList(Unit& unit, StatusEffectList& list);
    static void NotifyEffects(Unit& unit, int32_t triggerKind);
    static Fixed GetSizeScale(Unit& unit);
    static void ApplySizeScale(Unit& unit);
    static Effect* AddTimedTintEffect(Unit& unit, int32_t durationValue, float r, float g, float b, float a);
    static void RemoveTimedTintEffect(Unit& unit) { RemoveEffectByName(unit, TimedTintEffectName); }

    // The lists' part of the unit's snapshot: per list (B, C, A) a UInt16
    // count, then each effect's record id, state block and application. A
    // read refills the lists in place, reusing their effect objects in order;
    // effects the snapshot does not hold go back to the pool without acting.
    static void WriteLists(Unit& unit, GameBinaryWriter& writer);
    static void ReadLists(Unit& unit, GameBinaryReader& reader);
    // The effects in use, for the battle's snapshot (the object pool's part
    // of the shared state): every fighter of the object table by its id,
    // then its lists.
    static void WriteAllLists(GameBinaryWriter& writer);
    static void ReadAllLists(GameBinaryReader& reader);
    static constexpr int32_t kSnapshotListLimit = 64;
    static constexpr const char* kSnapshotCountError = "Unit effects: snapshot list count above 64: ";
    static constexpr const char* kSnapshotUnitsError = "Unit effects: snapshot names no fighter: ";

    // The list an effect of that slot lives in.
    static StatusEffectList& ListOf(Unit& unit, int32_t slot);
    static bool IsSizeEffect(const Text& name) { return name.find(SizeEffectPrefix) != Text::npos; }
    // (100 + 10 n) of the rest of a size name; false when the rest is no
    // decimal integer.
    static bool ParseSizeNumber(const Text& name, int32_t& n);
    static bool InPlay(const Unit& unit);

private:
    static void AddToEffectList(Unit& unit, StatusEffectList& list, StatusEffect* effect);
    static bool RemoveFirstNamed(Unit& unit, StatusEffectList& list, const Text& name);
    static void Release(StatusEffect* effect);
    static inline std::vector<StatusEffect*> removalBuffer;
};

} // namespace zz::game
