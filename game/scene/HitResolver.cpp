/*
 * Settles one attack against one hurtbox, from the rule lookup to damage, reactions, hit pause,
 * knockback and camera effect. ResolveHit drives it: it fetches the rule, rolls the critical and
 * has CreateHit build and deliver the record. ApplyToTarget and ApplyToAttacker then fire triggers
 * and play clips, after which pause and knockback go to the units now active in their teams. An
 * outcome of 1 on a side means nothing happens there. The critical is drawn before the on-hit
 * effects, so reordering these steps changes the simulation's random results.
 */
#include "game/scene/HitResolver.h"

#include <cstdio>
#include <string>

#include "game/flow/GameDebug.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/scene/DamageFormula.h"
#include "game/scene/HitPresentation.h"
#include "game/simulation/kernel/FrameState.h"
#include "game/simulation/kernel/SimRandom.h"

namespace zz::game
{
namespace
{
// ReactionRow's numbers and the row tests in BuildTables index this list, so inserting a name in
// the middle shifts the clips after it.
constexpr const char16_t* kBaseNames[HitResolver::kReactionRows] = {
    u"Flinch", u"HitHigh", u"HitHighB", u"HitLow",    u"HitBody",      u"HitSpin",  u"Launch",   u"LaunchB", u"Shock",
    u"Burn",   u"Knockdown", u"KnockdownB", u"Freeze", u"WallBounce", u"GroundBounce", u"Crumple", u"Blowback"};
constexpr const char16_t* kSuffixes[3] = {u"_Air", u"_Back", u"_Down"};
constexpr const char16_t* kNamedClips[8] = {u"Parry",  u"Dodge",   u"Block",    u"Counter",
                                            u"TagIn", u"TagOut", u"HeavyHit", u"HeavyHitB"};

HitResolver::Tables BuildTables()
{
    HitResolver::Tables t;
    for (int32_t r = 0; r < HitResolver::kReactionRows; ++r)
    {
        Text base = kBaseNames[r];
        auto& row = t.reactionClips[static_cast<size_t>(r)];
        // These rows use one clip for all four columns, so it enters the registration list once.
        if (r == 0 || r == 8 || r == 9 || r == 12)
        {
            row = {base, base, base, base};
            t.reactionClipList.push_back(base);
        }
        else if (r == 15 || r == 16)
        {
            // Columns 2 and 3 share the back clip here: row 15 holds Crumple, Crumple,
            // Crumple_Back, Crumple_Back.
            Text back = base + kSuffixes[1];
            row = {base, base, back, back};
            t.reactionClipList.push_back(base);
            t.reactionClipList.push_back(back);
        }
        else
        {
            // Row 1, for example, holds HitHigh, HitHigh_Air, HitHigh_Back and HitHigh_Down.
            row = {base, base + kSuffixes[0], base + kSuffixes[1], base + kSuffixes[2]};
            for (const Text& name : row)
                t.reactionClipList.push_back(name);
        }
    }
    for (size_t i = 0; i < 8; ++i)
        t.namedClips[i] = kNamedClips[i];
    // Steps of two leave room for a pair per hit type: type 3 gives 206 for the side that hits,
    // and callers add 1 to get 207 for the side that is hit.
    for (size_t i = 0; i < t.triggerCodeTable.size(); ++i)
        t.triggerCodeTable[i] = 200 + static_cast<int32_t>(i) * 2;
    return t;
}

bool Contains(const Text& text, const char16_t* part)
{
    return text.find(part) != Text::npos;
}

std::string Narrow(const Text& text)
{
    std::string out;
    out.reserve(text.size());
    // The log takes narrow text, so each UTF-16 unit outside ASCII becomes a question mark.
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}
} // namespace

const HitResolver::Tables& HitResolver::GetTables()
{
    // Built on first use and kept until the program ends, so references to clip names taken from
    // it stay valid across later calls.
    static const Tables tables = BuildTables();
    return tables;
}

// Types 2, 6 and 9 have a second row for the variant reaction; type 9 gives row 10 or, as a
// variant, row 11. Type 0 and types above 14 have no row, and GetReactionClip answers those with
// an empty name.
int32_t HitResolver::ReactionRow(int32_t hitType, bool variant)
{
    switch (hitType)
    {
    case 1: return 0;
    case 2: return variant ? 2 : 1;
    case 3: return 3;
    case 4: return 4;
    case 5: return 5;
    case 6: return variant ? 7 : 6;
    case 7: return 8;
    case 8: return 9;
    case 9: return variant ? 11 : 10;
    case 10: return 12;
    case 11: return 13;
    case 12: return 14;
    case 13: return 15;
    case 14: return 16;
    default: return kNoReactionRow;
    }
}

const Text& HitResolver::GetReactionClip(int32_t hitType, bool variant, int32_t column, bool secondColumn)
{
    static const Text empty;
    // Setting bit 1 moves to the back half of the row: column 0 becomes 2, column 1 becomes 3, and
    // 2 and 3 stay. The range check runs before the row lookup, so a bad column throws even for a
    // type without a row.
    int32_t c = secondColumn ? (column | 2) : column;
    if (c < 0 || c > 3)
        throw IndexOutOfRangeError("HitResolver.GetReactionClip: column " + std::to_string(c) + " outside 0..3");
    int32_t row = ReactionRow(hitType, variant);
    if (row == kNoReactionRow)
        return empty;
    return GetTables().reactionClips[static_cast<size_t>(row)][static_cast<size_t>(c)];
}

// The name hash table is the simulation's StringHashRegistry.
void HitResolver::RegisterClipNames()
{
    const Tables& t = GetTables();
    for (const Text& name : t.reactionClipList)
        NameHashTable::Register(name);
    for (const Text& name : t.namedClips)
        NameHashTable::Register(name);
}

int32_t HitResolver::TriggerCode(int32_t hitType)
{
    const auto& table = GetTables().triggerCodeTable;
    if (hitType < 0 || hitType >= static_cast<int32_t>(table.size()))
        throw IndexOutOfRangeError("HitResolver: hit type " + std::to_string(hitType) + " has no trigger code");
    return table[static_cast<size_t>(hitType)];
}

void HitResolver::FireTrigger(Hurtbox* unit, int32_t code, const HitRecord& record)
{
    if (unit != nullptr)
        unit->FireTrigger(code, record);
}

// The first unit gets the code itself and the second the code plus 1, matching the pairs in the
// trigger table. Either may be null and is then skipped.
void HitResolver::FireTriggerPair(Hurtbox* first, Hurtbox* second, int32_t code, const HitRecord& record)
{
    if (first != nullptr)
        first->FireTrigger(code, record);
    FireTrigger(second, code + 1, record);
}

bool HitResolver::IsHeavyHitType(int32_t h)
{
    // Types 0, 1, 7 and 8 fall outside both ranges, so LightenHitType passes them through
    // unchanged.
    return (h >= 2 && h <= 6) || (h >= 9 && h <= 14);
}

int32_t HitResolver::LightenHitType(int32_t h)
{
    return IsHeavyHitType(h) ? 1 : h;
}

int32_t HitResolver::PromoteHitType(int32_t h)
{
    return h == 0 || h == 1 ? 2 : h;
}

// Armour is tested first and overrides the outcome: an armoured target hit with type 9 gets type 1
// even under outcome 6. Without armour, outcomes 2 and 3 give type 0, which has no reaction row
// and later no knockback.
int32_t HitResolver::TargetHitType(int32_t h, int32_t outcome, bool armoured)
{
    if (armoured)
        return LightenHitType(h);
    switch (outcome)
    {
    case 2:
    case 3: return 0;
    case 4: return h == 0 || h == 1 ? 2 : h;
    case 5: return LightenHitType(h);
    case 6: return 13;
    case 7: return 14;
    default: return h;
    }
}

// Zero means no counter, and ResolveHit then leaves the attacker alone. An armoured attacker gets
// zero before the outcome is looked at, so no warning is logged for it.
int32_t HitResolver::CounterHitType(int32_t outcome, bool armoured)
{
    if (armoured)
        return 0;
    switch (outcome)
    {
    case 4: return 2;
    case 6: return 13;
    case 7: return 14;
    default:
    {
        std::string text = "HitResolver: the attacker outcome " + std::to_string(outcome) + " has no counter";
        GameDebug::LogWarning(text.c_str());
        return 0;
    }
    }
}

// Effects are applied in list order, each to the type left by the one before: type 6 becomes 3
// under the armour break state and then 1 under stagger. The rooted mark is matched as part of a
// name and also cancels the knock.
void HitResolver::AdjustHitTypeByStates(const Hurtbox& unit, int32_t& hitType, FixedVector3& knock)
{
    int32_t n = unit.GetActiveEffectCount();
    for (int32_t i = 0; i < n; ++i)
    {
        const Text* name = unit.GetActiveEffectName(i);
        if (name == nullptr)
            continue;
        if (*name == kArmourBreakState)
        {
            if (hitType == 5 || hitType == 6 || hitType == 9)
                hitType = 3;
        }
        else if (*name == kStaggerState)
            hitType = 1;
        else if (Contains(*name, kRootedStateMark))
        {
            hitType = 1;
            knock = FixedVector3::Zero();
        }
    }
}

bool HitResolver::CanBeHit(const Hurtbox* hurtbox)
{
    if (!Hurtbox::IsLive(hurtbox))
        return false;
    return hurtbox->IsActiveOfTeam() && !hurtbox->IsInvulnerable() && hurtbox->GetHitState() == 1;
}

bool HitResolver::IsAbsentOrActive(const Hurtbox* unit)
{
    // An absent or dead unit answers true here, the opposite of CanBeHit.
    return !Hurtbox::IsLive(unit) || unit->IsActiveOfTeam();
}

void HitResolver::ApplyOnHitEffects(const AttackInfo& attack, Hurtbox* owner, Hurtbox* target)
{
    // One roll decides for the whole list of effects. A chance below 1 returns before the draw and
    // so leaves the random sequence untouched.
    if (attack.procChance < 1 || SimRandomSource::Range(1, 101) > attack.procChance)
        return;
    bool ownerLive = Hurtbox::IsLive(owner);
    for (size_t i = 0; i < attack.onHitEffects.size(); ++i)
    {
        // An effect without a flag of its own goes to the enemy: three effects with the flags true
        // and false go to target, owner and target. An effect meant for the owner also goes to the
        // target when the owner is not live.
        bool enemy = i < attack.effectTargetsEnemy.size() ? attack.effectTargetsEnemy[i] : true;
        Hurtbox* to = !enemy && ownerLive ? owner : target;
        if (to != nullptr)
            to->ApplyEffect(attack.onHitEffects[i], owner);
    }
}

HitRecord HitResolver::BuildHitRecord(const AttackInfo& attack, Hurtbox* target, int32_t hitType, bool crit,
                                      TextView effectName, int32_t targetOutcome, int32_t percent)
{
    Hurtbox* owner = attack.owner;
    HitRecord record;
    // The product is formed in 64 bits because percent times damage can exceed 32. A damage of 250
    // at 50 percent gives 12500 and a scaled damage of 125.
    int64_t product = static_cast<int64_t>(percent) * attack.damage;
    int32_t b = DamageFormula::ClampToInt32(product / 100);
    record.SetDisplayWeight(b);
    record.sourceUnit = owner != nullptr ? owner->GetUnitView() : nullptr;
    record.targetUnit = target != nullptr ? target->GetUnitView() : nullptr;
    record.SetSourceKind(attack.attackType);
    record.SetHitClass(hitType);
    record.SetTallyFlag(crit ? 1 : 0);
    // The record's outcome is the attack's sourceFlag, not the outcome of the exchange rule.
    record.SetOutcome(attack.sourceFlag);
    record.SetFirstName(attack.sourceText);
    record.SetSecondName(effectName);

    // The amount stays at the scaled damage unless a branch below changes it. A negative product
    // therefore skips the formula and keeps its sign, while target outcome 2 sets the amount to
    // zero but leaves the display weight.
    int32_t f = b;
    if (targetOutcome == 2)
        f = 0;
    else if (product >= 100)
    {
        if (!attack.effectName.empty() && target != nullptr)
            HitPresentation::Get().SpawnOnAnchor(*target, attack.effectName);
        if (Hurtbox::IsLive(owner))
        {
            f = DamageFormula::Apply(owner->GetHitStats(), b, target != nullptr ? target->GetHitStats() : nullptr,
                                     crit);
            owner->AddTeamGauge(attack.gaugeGain);
        }
    }
    record.SetAmount(f);
    return record;
}

void HitResolver::FinishSource(const AttackInfo& attack)
{
    if (attack.sourceObject == nullptr || !attack.sourceObject->IsLive())
        return;
    for (int32_t i = 0; i < 2; ++i)
        if (EffectSourceCounter* counter = attack.sourceObject->GetCounter(i))
            ++counter->hits;
}

HitRecord HitResolver::CreateHit(const AttackInfo& attack, Hurtbox* target, int32_t hitType, bool crit,
                                 TextView effectName, int32_t targetOutcome, int32_t percent)
{
    if (target == nullptr)
        throw NullReferenceError("HitResolver.CreateHit: no target");
    // Effects are applied before BuildHitRecord reads the hit stats for the damage, so this order
    // matters to the amount.
    ApplyOnHitEffects(attack, attack.owner, target);
    HitRecord record = BuildHitRecord(attack, target, hitType, crit, effectName, targetOutcome, percent);
    // The source's hit counters advance only when the target accepts the hit; the record is
    // returned either way.
    if (target->ReceiveHit(record))
        FinishSource(attack);
    return record;
}

HitRecord HitResolver::CreateEffectHit(const AttackInfo& attack, Hurtbox* target, TextView effectText)
{
    // Type 7 is not a heavy type, and these hits bring no critical and no scaling, so the full
    // damage goes into the formula.
    return CreateHit(attack, target, 7, false, effectText, 0, 100);
}

// Returns whether the reaction was a big one, which ResolveHit uses to choose the pause length and
// the camera effect. The attacker may be null or dead and is then left out, but the target must
// exist.
bool HitResolver::ApplyToTarget(Hurtbox* p, Hurtbox* t, const ExchangeRule& rule, const HitRecord& ht)
{
    const Tables& tables = GetTables();
    bool v = t->UsesVariantReaction();
    int32_t s = TriggerCode(ht.GetHitClass());
    bool pLive = Hurtbox::IsLive(p);
    if (pLive)
        p->BroadcastState(1);
    t->BroadcastState(2);
    if (pLive)
    {
        p->FireTrigger(3, ht);
        p->FireTrigger(31, ht);
        p->FireTrigger(s, ht);
        // BuildHitRecord stores the critical in the tally flag, so trigger 5 marks a critical hit.
        if (ht.data.tallyFlag != 0)
            p->FireTrigger(5, ht);
    }
    t->FireTrigger(4, ht);
    t->FireTrigger(32, ht);
    t->FireTrigger(s + 1, ht);
    if (t->GetActionKind() == 3)
        t->FireTrigger(2, ht);

    bool big = false;
    Hurtbox* flashed = t;
    if (rule.targetOutcome == 3)
        t->PlayReaction(tables.namedClips[0]);
    else if (rule.targetOutcome == 2)
        t->PlayReaction(Text(kGuardReaction));
    else if (!t->GetDataFlag() && IsHeavyHitType(ht.GetHitClass()))
    {
        if (rule.variant != 0)
            t->PlayClip(tables.namedClips[7]);
        else
        {
            t->PlayClip(tables.namedClips[6]);
            HitPresentation::Get().PostEvent(kHeavyReactionEvent, nullptr);
        }
        // The clip is chosen with the variant answer of the unit that was hit, taken before the
        // team switch, although the unit switched in plays it.
        const Text& k = GetReactionClip(ht.GetHitClass(), v, rule.variant, true);
        Hurtbox* active = t->SwitchTeamToPrimary();
        // Without a unit to switch to, the reaction clip is skipped and the flash stays on the
        // unit that was hit, yet the hit still counts as big.
        if (active != nullptr)
        {
            active->PlayClip(k);
            flashed = active;
        }
        big = true;
        if (pLive)
            p->CountHeavyReaction();
    }
    else
    {
        t->PlayClip(GetReactionClip(ht.GetHitClass(), v, rule.variant, false));
        big = rule.variant != 0;
    }
    flashed->Flash(rule.targetFlashSeconds, rule.targetFlashColour);
    return big;
}

// The roles are reversed: the target fires the hitting side's triggers 31 and s, and the attacker
// fires 32 and s + 1. The record is not passed to ReceiveHit, so a counter brings reactions but no
// damage.
void HitResolver::ApplyToAttacker(Hurtbox* p, Hurtbox* t, const ExchangeRule& rule, const HitRecord& ha)
{
    const Tables& tables = GetTables();
    int32_t s = TriggerCode(ha.GetHitClass());
    t->FireTrigger(31, ha);
    t->FireTrigger(s, ha);
    p->FireTrigger(32, ha);
    p->FireTrigger(s + 1, ha);
    Hurtbox* flashed = p;
    // ResolveHit tested this before ApplyToTarget ran, and the triggers and team switch since then
    // may have changed the answer. In that case the flash is all that follows.
    if (p->GetActionKind() != kNoActionKind && p->IsActiveOfTeam())
    {
        bool v = p->UsesVariantReaction();
        if (p->GetDataFlag())
            p->PlayClip(GetReactionClip(ha.GetHitClass(), v, 1, false));
        else
        {
            p->PlayClip(tables.namedClips[7]);
            Hurtbox* active = p->SwitchTeamToPrimary();
            if (active != nullptr)
            {
                active->PlayClip(GetReactionClip(ha.GetHitClass(), v, 1, true));
                flashed = active;
            }
            t->CountHeavyReaction();
        }
    }
    flashed->Flash(rule.attackerFlashSeconds, rule.attackerFlashColour);
}

void HitResolver::ApplyKnockback(Hurtbox* d, Hurtbox* f, const AttackInfo& attack, int32_t pause)
{
    if (f == nullptr)
        return;
    FixedVector3 raw = attack.knock.Value();
    // The applied knock is ten times the authored one; raw is kept for the zero test below.
    FixedVector3 k = FixedVector3::MultiplyByInt(raw, 10);
    bool dLive = Hurtbox::IsLive(d);
    FixedVector3 fPos = f->GetFixedPosition();
    // Without a live attacker the hit point stands in as the source, which makes o and b equal.
    FixedVector3 source = dLive ? d->GetFixedPosition() : attack.hitPoint;
    FixedVector3 o = FixedVector3::Subtract(fPos, source);
    FixedVector3 b = FixedVector3::Subtract(fPos, attack.hitPoint);
    if (b.x != Fixed::Zero)
    {
        bool side = o.x < Fixed::Zero;
        Fixed absBx = b.x < Fixed::Zero ? -b.x : b.x;
        // Within 3 units of the hit point the attacker's facing decides the side instead of the
        // positions, so a small offset cannot flip it.
        if (dLive && absBx <= Fixed::FromInt(3))
            side = d->GetFacing() != 1;
        if (f->MayTurn())
            f->FaceSide(side, false);
    }
    // Turning has already happened by now, so a unit that cannot be knocked back may still turn.
    if (!f->MayBeKnockedBack() || FixedVector3::IsZero(raw))
        return;
    // Attack types 26 to 39 push away from the hit point, the others from the source.
    FixedVector3 direction = attack.attackType >= 26 && attack.attackType <= 39 ? b : o;
    if (attack.knock.directional)
    {
        // Only x is mirrored: an authored x of 2 becomes 20, or -20 when the unit stands at a
        // lower x than the origin. With no offset in x, a unit facing 1 is pushed towards negative
        // x.
        if (direction.x < Fixed::Zero || (direction.x == Fixed::Zero && f->GetFacing() == 1))
            k.x = -k.x;
    }
    else
    {
        FixedVector3 n = FixedVector3::Normalized(direction);
        // Here the sign of x chooses between push and pull, and the length of the whole vector
        // gives the strength. A knock of (3, 4, 0) along x becomes (50, 0, 0), and with x = -3 it
        // becomes (-50, 0, 0).
        if (!(k.x > Fixed::Zero))
            n = FixedVector3::Negate(n);
        k = FixedVector3::Multiply(n, FixedVector3::Magnitude(k));
    }
    f->ApplyKnock(k, pause);
}

void HitResolver::PlayHitTypeOneFeedback(Hurtbox& unit)
{
    IHitPresentation& show = HitPresentation::Get();
    const HitFxRow* row = show.FindHitFx(unit.GetUnitKey());
    static const Text empty;
    const Text& effect = row != nullptr ? row->effectName : empty;
    // A missing row and an empty field both fall back to the default bone, and the sound below
    // does the same. The effect has no default and is passed on as an empty name.
    Text bone = row != nullptr && !row->boneName.empty() ? row->boneName : Text(kDefaultBone);
    show.SpawnAtBone(unit, effect, bone);
    Text sound = row != nullptr && !row->soundName.empty() ? row->soundName : Text(kDefaultSound);
    if (show.PlaySound(unit, sound) == -1)
    {
        std::string text = "HitResolver: unit " + Narrow(unit.GetUnitKey()) + " has no hit sound " + Narrow(sound);
        GameDebug::LogWarning(text.c_str());
    }
}

void HitResolver::ResolveHit(const AttackInfo* attack, Hurtbox* hurtbox)
{
    if (attack == nullptr)
        return;
    if (hurtbox == nullptr)
        throw NullReferenceError("HitResolver.ResolveHit: no hurtbox");
    const AttackInfo& a = *attack;
    Hurtbox* t = hurtbox;
    Hurtbox* p = a.owner;
    bool pLive = Hurtbox::IsLive(p);
    ExchangeRule rule = ExchangeRules::Get(a.attackKind, t->GetActionKind());
    // Leaves before any random draw or statistic when neither side would be affected.
    if (rule.targetOutcome == 1 && (rule.attackerOutcome == 1 || !pLive))
        return;

    bool targetSide = rule.targetOutcome != 1;
    HitRecord ht;
    if (targetSide)
    {
        int32_t hitType = TargetHitType(a.hitType, rule.targetOutcome, t->IsArmoured());
        bool crit = false;
        if (pLive)
        {
            int32_t chance = DamageFormula::CritChance(p->GetHitStats(), a.noCrit);
            // The roll is drawn for a live attacker even when noCrit is set, so that flag does not
            // shift the random sequence.
            crit = chance >= SimRandomSource::Range(1, 101);
        }
        // This tests for null rather than for a live unit, so the attack is still counted for an
        // attacker that is no longer live.
        if (p != nullptr)
            p->CountAttack(a.attackKind, rule, a.statFlag);
        ht = CreateHit(a, t, hitType, crit, TextView(), rule.targetOutcome, rule.damagePercent);
    }

    bool counter = false;
    HitRecord ha;
    if (rule.attackerOutcome != 1 && pLive)
    {
        int32_t c = CounterHitType(rule.attackerOutcome, p->IsArmoured());
        if (c != 0)
        {
            // The counter is counted before the attacker's state is tested, so it enters the
            // statistics even when no reaction follows.
            t->CountCounter(a.attackKind, t->GetActionKind(), rule);
            if (p->GetActionKind() != kNoActionKind && p->IsActiveOfTeam())
            {
                ha.sourceUnit = p->GetUnitView();
                ha.targetUnit = t->GetUnitView();
                ha.SetHitClass(c);
                counter = true;
            }
        }
    }

    if (rule.postsEvent != 0)
        HitPresentation::Get().PostEvent(kHitEvent, &rule.eventValue);

    bool big = false;
    if (targetSide)
        big = ApplyToTarget(p, t, rule, ht);
    // d stays null when the attacker has an outcome but no counter followed. It then gets no
    // pause, and ApplyKnockback measures from the hit point.
    Hurtbox* d = nullptr;
    if (counter)
    {
        big = true;
        ApplyToAttacker(p, t, rule, ha);
        d = p->GetTeamActive();
    }
    else if (rule.attackerOutcome == 1 && pLive && p->IsActiveOfTeam() && p->GetActionKind() != kNoActionKind)
        d = p;

    // Read after the reactions because a heavy hit may have switched the team's active unit.
    Hurtbox* f = t->GetTeamActive();
    int32_t n = big ? a.bigPauseTicks : a.pauseTicks;
    if (n != 0)
    {
        // Both sides pause for twice the tick count: a value of 3 holds each for 6, and the same 6
        // is handed to the knockback.
        if (Hurtbox::IsLive(d))
            d->StartHitPause(2 * n, Hurtbox::kAttackerRole);
        if (f != nullptr)
            f->StartHitPause(2 * n, Hurtbox::kTargetRole);
    }
    if (targetSide && f != nullptr)
    {
        // Type 1 gets the effect and sound but no knockback, type 0 gets neither, and other types
        // are knocked back.
        if (ht.GetHitClass() == 1)
            PlayHitTypeOneFeedback(*f);
        else if (ht.GetHitClass() != 0)
            ApplyKnockback(d, f, a, 2 * n);
    }
    IHitPresentation& show = HitPresentation::Get();
    if (show.HasCameraManager())
        show.PlayCameraEffect(big ? a.bigCameraEffect : a.cameraEffect);
}

} // namespace zz::game
