/*
 * Turns a condition reported by the caller into an effect on units. Evaluate decides whether the
 * rule has to change state and calls Fire, which either switches a persistent rule on or starts
 * the cooldown and rolls the chance of a one-shot rule. Units are chosen and changed through the
 * AreaEffectHooks function pointers. A persistent rule remembers its units in targets, so that End
 * can take the effect off the same ones; a one-shot rule remembers none.
 */
#include "game/scene/PassiveEffect.h"

#include <algorithm>
#include <limits>

#include "game/data/records/TableRecords.h"
#include "game/flow/GameTime.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/kernel/SimRandom.h"

namespace zz::game
{

PassiveEffect::PassiveEffect(const PassiveRecord* record) : data(record)
{
    if (record == nullptr)
        throw ArgumentNullError("PassiveEffect: no passive record");
    int32_t duration = record->get_Duration();
    if (duration < 0)
    {
        // A negative duration is a marker and is not converted to ticks; Fire reads endless
        // instead of cooldownLength.
        endless = true;
        cooldownLength = 0;
    }
    else
        cooldownLength = GameTime::FixedSecondsToTicks(Fixed::FromRaw(duration));
}

int32_t PassiveEffect::GetKind() const
{
    return data->get_TriggerKind();
}

int32_t PassiveEffect::GetEventSubtype() const
{
    return data->get_TriggerValue();
}

int32_t PassiveEffect::GetParameter() const
{
    return data->get_Threshold();
}

const Text& PassiveEffect::GetKeyText() const
{
    return data->get_Key();
}

int32_t PassiveEffect::GetChance() const
{
    return data->get_Chance();
}

bool PassiveEffect::IsPersistent() const
{
    int32_t kind = GetKind();
    // Kinds 0, 1 and 2 are persistent whatever FlagA says; other kinds need the flag.
    return data->get_FlagA() || kind == 0 || kind == 1 || kind == 2;
}

void PassiveEffect::Evaluate(int32_t met, IPassiveParty* owner, IPassiveParty* other)
{
    bool holds = (met & 1) != 0;
    if (IsPersistent())
    {
        // Acts only on a change: a rule already applied is not fired again while its condition
        // holds. The cooldown plays no part in this branch.
        if (applied)
        {
            if (!holds)
                RemoveSustained();
        }
        else if (holds)
            Fire(owner, other);
        return;
    }
    if (cooldown > 0 || !holds)
        return;
    Fire(owner, other);
}

void PassiveEffect::Fire(IPassiveParty* owner, IPassiveParty* other)
{
    if (IsPersistent())
    {
        ApplySustained(owner, other);
        return;
    }
    applied = false;
    targets.clear();
    source = nullptr;
    // The cooldown starts before the roll, so a failed roll costs the full wait too. An endless
    // rule gets the largest int32_t, and EndAndReset makes it ready again.
    cooldown = endless ? std::numeric_limits<int32_t>::max() : cooldownLength;
    int64_t roll = SimRandomSource::Range(0, 100);
    // With a chance of 30, rolls 0 to 29 pass and 30 to 99 fail; 0 never passes and 100 always
    // does.
    if (roll < GetChance())
        ApplyOnce(owner, other);
}

int32_t PassiveEffect::sideSelector() const { return data->get_TargetSearchA(); }
int32_t PassiveEffect::scopeSelector() const { return data->get_TargetSearchB(); }
int32_t PassiveEffect::selectorExtra() const { return data->get_TargetSearchC(); }
const Text& PassiveEffect::effectKey() const { return data->get_EffectKey(); }

namespace
{
std::vector<IPassiveParty*> SelectAreaTargets(const PassiveEffect& rule, IPassiveParty* owner, IPassiveParty* other)
{
    if (AreaEffectHooks::selectTargets == nullptr)
        return {};
    return AreaEffectHooks::selectTargets(owner, other, rule.sideSelector(), rule.scopeSelector(),
                                          rule.selectorExtra());
}
void ApplyAreaEffect(const PassiveEffect& rule, IPassiveParty* target, IPassiveParty* source)
{
    if (target != nullptr && target->IsLive() && AreaEffectHooks::applyEffect != nullptr)
        AreaEffectHooks::applyEffect(target, rule.effectKey(), source, rule.GetKeyText());
}
void RemoveAreaEffect(const PassiveEffect& rule, IPassiveParty* target)
{
    if (target != nullptr && target->IsLive() && AreaEffectHooks::removeEffect != nullptr)
        AreaEffectHooks::removeEffect(target, rule.effectKey());
}
} // namespace

void PassiveEffect::ApplySustained(IPassiveParty* owner, IPassiveParty* other)
{
    targets = SelectAreaTargets(*this, owner, other);
    // Set even when no unit was selected, otherwise Evaluate would fire the rule again on each
    // step. source is kept for units that join later through AddTarget.
    applied = true;
    source = owner;
    for (IPassiveParty* target : targets)
        ApplyAreaEffect(*this, target, source);
}

void PassiveEffect::RemoveSustained() { End(); }

void PassiveEffect::ApplyOnce(IPassiveParty* owner, IPassiveParty* other)
{
    for (IPassiveParty* target : SelectAreaTargets(*this, owner, other))
        ApplyAreaEffect(*this, target, owner);
}

void PassiveEffect::AddTarget(IPassiveParty* unit)
{
    if (!IsPersistent() || unit == nullptr || !unit->IsLive())
        return;
    targets.push_back(unit);
    ApplyAreaEffect(*this, unit, source);
}

void PassiveEffect::RemoveTarget(IPassiveParty* unit)
{
    if (!IsPersistent() || unit == nullptr || !unit->IsLive())
        return;
    auto it = std::find(targets.begin(), targets.end(), unit);
    if (it != targets.end())
        targets.erase(it);
    // Runs whether or not the unit was found in targets.
    RemoveAreaEffect(*this, unit);
}

void PassiveEffect::End()
{
    // The effect comes off before targets is cleared, since the loop reads that list. The cooldown
    // is left as it is.
    if (IsPersistent())
        for (IPassiveParty* target : targets)
            RemoveAreaEffect(*this, target);
    applied = false;
    targets.clear();
    source = nullptr;
}

} // namespace zz::game
