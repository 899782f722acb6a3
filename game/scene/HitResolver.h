#pragma once
// HitResolver (alias CombatExchange): what happens on both sides when an
// attack touches a fighter's hurtbox. It looks up the exchange rule of the
// attack kind against the defender's action, builds the hit records with
// the damage, fires the trigger codes, plays the reaction clips, switches
// the team on heavy reactions, tints, pushes back, starts the hit pause and
// counts the exchange. Deterministic: integers and Fixed only, randomness
// from the battle's generator. Static tables built once; main thread only.
//
// The hit record's fields by the names of the exchange: finalDamage is its
// amount, baseDamage its display weight, attackType its source kind,
// hitType its hit class, isCrit its tally flag, sourceFlag its outcome,
// sourceHash and effectHash the hashes of its two names (source text,
// effect name).
#include <array>
#include <cstdint>
#include <vector>

#include "game/network/encoding/KernelText.h"
#include "game/scene/AttackInfo.h"
#include "game/scene/ExchangeRule.h"
#include "game/scene/HitRecord.h"
#include "game/scene/Hurtbox.h"

namespace zz::game
{

class HitResolver
{
public:
    static constexpr int32_t kReactionRows = 17;
    static constexpr int32_t kNoReactionRow = 17;
    static constexpr int32_t kHitEvent = 800;
    static constexpr int32_t kHeavyReactionEvent = 803;
    static constexpr int32_t kNoActionKind = 15;

    struct Tables
    {
        std::array<std::array<Text, 4>, kReactionRows> reactionClips;
        std::vector<Text> reactionClipList;
        std::array<Text, 8> namedClips;
        std::array<int32_t, 15> triggerCodeTable;
    };
    static const Tables& GetTables();

    static void ResolveHit(const AttackInfo* attack, Hurtbox* hurtbox);
    static bool CanBeHit(const Hurtbox* hurtbox);
    static bool IsAbsentOrActive(const Hurtbox* unit);
    static HitRecord CreateEffectHit(const AttackInfo& attack, Hurtbox* target, TextView effectText);
    static HitRecord CreateHit(const AttackInfo& attack, Hurtbox* target, int32_t hitType, bool crit,
                               TextView effectName, int32_t targetOutcome, int32_t percent);
    static HitRecord BuildHitRecord(const AttackInfo& attack, Hurtbox* target, int32_t hitType, bool crit,
                                    TextView effectName, int32_t targetOutcome, int32_t percent);
    static void ApplyOnHitEffects(const AttackInfo& attack, Hurtbox* owner, Hurtbox* target);
    static void FinishSource(const AttackInfo& attack);

    // The combat exchange's names.
    static void Apply(const AttackInfo* attack, Hurtbox* part) { ResolveHit(attack, part); }
    static bool IsValidTarget(const Hurtbox* part) { return CanBeHit(part); }
    static bool IsValidAttacker(const Hurtbox* unit) { return IsAbsentOrActive(unit); }

    static int32_t ReactionRow(int32_t hitType, bool variant);
    // The empty text for row 17; a column outside 0..3 is an index error.
    static const Text& GetReactionClip(int32_t hitType, bool variant, int32_t column, bool secondColumn);
    static void RegisterClipNames();

    static void FireTrigger(Hurtbox* unit, int32_t code, const HitRecord& record);
    static void FireTriggerPair(Hurtbox* first, Hurtbox* second, int32_t code, const HitRecord& record);
    static int32_t TriggerCode(int32_t hitType);

    static int32_t LightenHitType(int32_t hitType);
    static bool IsHeavyHitType(int32_t hitType);
    static int32_t PromoteHitType(int32_t hitType);
    static int32_t TargetHitType(int32_t hitType, int32_t outcome, bool armoured);
    static int32_t CounterHitType(int32_t outcome, bool armoured);
    static void AdjustHitTypeByStates(const Hurtbox& unit, int32_t& hitType, FixedVector3& knock);

    static bool ApplyToTarget(Hurtbox* attacker, Hurtbox* target, const ExchangeRule& rule, const HitRecord& record);
    static void ApplyToAttacker(Hurtbox* attacker, Hurtbox* target, const ExchangeRule& rule,
                                const HitRecord& record);
    static void ApplyKnockback(Hurtbox* pauseUnit, Hurtbox* target, const AttackInfo& attack, int32_t pause);
    static void PlayHitTypeOneFeedback(Hurtbox& unit);

    // The name of value 4 of the reaction outcomes, played for outcome 2.
    static constexpr const char16_t* kGuardReaction = u"Guarded";
    static constexpr const char16_t* kDefaultBone = u"Chest";
    static constexpr const char16_t* kDefaultSound = u"hit_light";
    static constexpr const char16_t* kArmourBreakState = u"ArmourBreak";
    static constexpr const char16_t* kStaggerState = u"Stagger";
    static constexpr const char16_t* kRootedStateMark = u"Rooted";
};
using CombatExchange = HitResolver;

} // namespace zz::game
