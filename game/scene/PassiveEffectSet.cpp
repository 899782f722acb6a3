/*
 * Passes reported conditions on to the rules that wait for them. SetEffects sorts the rules by
 * kind, and until it has been given a list the reports do nothing. A report works out whether its
 * condition is met, once for the whole kind or rule by rule against the rule's own parameter, and
 * hands the result to PassiveEffect::Evaluate. Unmet results are handed on as well, because a
 * persistent rule needs them to switch off. The set holds plain pointers and deletes no rule, so
 * the rules must outlive their use here.
 */
#include "game/scene/PassiveEffectSet.h"

#include <string>

#include "game/network/encoding/KernelErrors.h"

namespace zz::game
{
namespace
{
void CheckKind(int32_t kind)
{
    if (kind < 0 || kind >= PassiveEffect::kKindCount)
        throw IndexOutOfRangeError("PassiveEffectSet: condition kind " + std::to_string(kind) + " outside 0..16");
}
} // namespace

void PassiveEffectSet::SetEffects(const std::vector<PassiveEffect*>* list)
{
    if (list == nullptr)
    {
        effects.clear();
        buckets.reset();
        return;
    }
    // Built aside and moved in at the end, so that an exception in the loop leaves the old lists
    // in place.
    auto fresh = std::make_unique<std::array<Bucket, PassiveEffect::kKindCount>>();
    for (PassiveEffect* effect : *list)
    {
        if (effect == nullptr)
            throw NullReferenceError("PassiveEffectSet.SetEffects: a null effect");
        CheckKind(effect->GetKind());
        (*fresh)[static_cast<size_t>(effect->GetKind())].push_back(effect);
    }
    effects = *list;
    buckets = std::move(fresh);
}

const PassiveEffectSet::Bucket* PassiveEffectSet::GetBucket(int32_t kind) const
{
    // Tested before the kind, so a kind out of range raises its error only once a list has been
    // set.
    if (buckets == nullptr)
        return nullptr;
    CheckKind(kind);
    return &(*buckets)[static_cast<size_t>(kind)];
}

void PassiveEffectSet::SetCondition(int32_t kind, int32_t met, IPassiveParty* other)
{
    const Bucket* bucket = GetBucket(kind);
    if (bucket == nullptr)
        return;
    // By index: a rule's effect may not change the lists, but stay safe.
    for (size_t i = 0; i < bucket->size(); ++i)
        (*bucket)[i]->Evaluate(met, owner, other);
}

template <class Test> void PassiveEffectSet::EvaluateEach(int32_t kind, Test test)
{
    const Bucket* bucket = GetBucket(kind);
    if (bucket == nullptr)
        return;
    for (size_t i = 0; i < bucket->size(); ++i)
    {
        PassiveEffect* effect = (*bucket)[i];
        effect->Evaluate(test(*effect) ? 1 : 0, owner, nullptr);
    }
}

void PassiveEffectSet::OnSharedValue(const PartyList* units)
{
    bool met = false;
    if (units != nullptr && !units->empty())
    {
        met = true;
        // A single unit meets the condition without any look at its record; the comparison starts
        // at two units.
        if (units->size() > 1)
        {
            const IPassiveParty* previous = nullptr;
            for (const IPassiveParty* unit : *units)
            {
                // Comparing neighbours is enough, as equality carries along the list: categories
                // 4, 4, 5 fail at the third unit.
                if (unit == nullptr || !unit->HasCharacterRecord() ||
                    (previous != nullptr && unit->GetCategoryValue() != previous->GetCategoryValue()))
                {
                    met = false;
                    break;
                }
                previous = unit;
            }
        }
    }
    SetCondition(1, met ? 1 : 0, nullptr);
}

void PassiveEffectSet::OnSharedLinkedKey(const PartyList* units)
{
    bool met = false;
    if (units != nullptr && !units->empty())
    {
        met = true;
        if (units->size() > 1)
        {
            // Keys are compared by content with the first unit's key. If that one is missing, the
            // first pass of the loop already fails.
            const Text* first = (*units)[0] != nullptr ? (*units)[0]->GetLinkedKey() : nullptr;
            for (const IPassiveParty* unit : *units)
            {
                const Text* key = unit != nullptr ? unit->GetLinkedKey() : nullptr;
                if (first == nullptr || key == nullptr || *key != *first)
                {
                    met = false;
                    break;
                }
            }
        }
    }
    SetCondition(2, met ? 1 : 0, nullptr);
}

void PassiveEffectSet::OnBattleEvent(int32_t subtype, const PassiveBattleEvent& event)
{
    // For subtype 2 the other party is event.first, even if that is the owner. Otherwise it is the
    // party opposite the owner, or null when the owner takes no part in the event.
    IPassiveParty* other = nullptr;
    if (subtype == 2)
        other = event.first;
    else if (owner != nullptr && owner == event.first)
        other = event.second;
    else if (owner != nullptr && owner == event.second)
        other = event.first;
    const Bucket* bucket = GetBucket(3);
    if (bucket == nullptr)
        return;
    for (size_t i = 0; i < bucket->size(); ++i)
    {
        PassiveEffect* effect = (*bucket)[i];
        // An event that carries the rule's own key does not count as met.
        bool met = effect->GetEventSubtype() == subtype && event.key != effect->GetKeyText();
        effect->Evaluate(met ? 1 : 0, owner, other);
    }
}

void PassiveEffectSet::OnFlag(bool value)
{
    // Kinds 7 and 8 are opposites, so a persistent rule of one switches off in the same call in
    // which the other's condition becomes met.
    SetCondition(7, value ? 1 : 0, nullptr);
    SetCondition(8, value ? 0 : 1, nullptr);
}

void PassiveEffectSet::OnValueEquals(int32_t value)
{
    EvaluateEach(9, [value](const PassiveEffect& e) { return value == e.GetParameter(); });
}

void PassiveEffectSet::OnValueEqualsB(int32_t value)
{
    EvaluateEach(11, [value](const PassiveEffect& e) { return value == e.GetParameter(); });
}

void PassiveEffectSet::OnValueAbove(int32_t value)
{
    // The comparison is strict: a parameter of 10 is met by 11 but not by 10.
    EvaluateEach(12, [value](const PassiveEffect& e) { return e.GetParameter() < value; });
}

void PassiveEffectSet::OnValueBelow(int32_t value)
{
    EvaluateEach(13, [value](const PassiveEffect& e) { return e.GetParameter() > value; });
}

void PassiveEffectSet::OnValueInRange(int32_t low, int32_t high)
{
    // The low end counts and the high end does not: for 5 and 10, a parameter of 5 is met and 10
    // is not.
    EvaluateEach(14, [=](const PassiveEffect& e) { return low <= e.GetParameter() && e.GetParameter() < high; });
}

// Takes high before low, and both are int32_t, so swapped arguments still compile. Here the high
// end counts: for high 10 and low 5, a parameter of 10 is met and 5 is not.
void PassiveEffectSet::OnValueInRangeB(int32_t high, int32_t low)
{
    EvaluateEach(15, [=](const PassiveEffect& e) { return low < e.GetParameter() && e.GetParameter() <= high; });
}

void PassiveEffectSet::OnValueInRangeC(int32_t high, int32_t low)
{
    EvaluateEach(16, [=](const PassiveEffect& e) { return low < e.GetParameter() && e.GetParameter() <= high; });
}

void PassiveEffectSet::EndAll()
{
    // No null test is needed, as SetEffects refuses null rules.
    for (PassiveEffect* effect : effects)
        effect->EndAndReset();
}

void PassiveEffectSet::TickCooldowns()
{
    for (PassiveEffect* effect : effects)
        effect->TickCooldown();
}

} // namespace zz::game
