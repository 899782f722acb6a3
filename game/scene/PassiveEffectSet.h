#pragma once
// PassiveEffectSet (alias AreaEffectHolder): a unit's passive rules, sorted
// into 17 lists by condition kind. The simulation reports conditions through
// the entry points below; each rule of the kind's list, in order, goes
// through its rule step. Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/network/encoding/KernelText.h"
#include "game/scene/PassiveEffect.h"

namespace zz::game
{

// An event of the battle as kind 3 reads it: two parties and a key.
struct PassiveBattleEvent
{
    IPassiveParty* first = nullptr;
    IPassiveParty* second = nullptr;
    Text key;
};

class PassiveEffectSet
{
public:
    using Bucket = std::vector<PassiveEffect*>;
    using PartyList = std::vector<IPassiveParty*>;

    void SetOwner(IPassiveParty* unit) { owner = unit; }
    IPassiveParty* GetOwner() const { return owner; }
    // A list rebuilds the 17 lists in its order (a kind past 16 is an index
    // error and leaves the set as it was); null forgets them.
    void SetEffects(const std::vector<PassiveEffect*>* list);
    // Null before SetEffects was given a list; a kind outside 0..16 is an
    // index error.
    const Bucket* GetBucket(int32_t kind) const;
    const std::vector<PassiveEffect*>& GetEffects() const { return effects; }

    void SetCondition(int32_t kind, int32_t met, IPassiveParty* other);
    void Trigger(int32_t kind, bool condition, IPassiveParty* other) { SetCondition(kind, condition ? 1 : 0, other); }
    void OnAlways() { SetCondition(0, 1, nullptr); }
    void OnStart() { OnAlways(); }
    void OnSharedValue(const PartyList* units);
    void OnUnitsChanged(const PartyList* units) { OnSharedValue(units); }
    void OnSharedLinkedKey(const PartyList* units);
    void OnBattleEvent(int32_t subtype, const PassiveBattleEvent& event);
    void OnEvent4() { SetCondition(4, 1, nullptr); }
    void OnEvent5() { SetCondition(5, 1, nullptr); }
    void OnEvent6() { SetCondition(6, 1, nullptr); }
    void OnFlag(bool value);
    void OnValueEquals(int32_t value);
    void OnValueFlag(int32_t value) { SetCondition(10, value & 1, nullptr); }
    void OnValueEqualsB(int32_t value);
    void OnValueAbove(int32_t value);
    void OnValueBelow(int32_t value);
    void OnValueInRange(int32_t low, int32_t high);
    void OnValueInRangeB(int32_t high, int32_t low);
    void OnValueInRangeC(int32_t high, int32_t low);
    void TickCooldowns();
    // Every rule back to inactive and ready.
    void EndAll();

private:
    template <class Test> void EvaluateEach(int32_t kind, Test test);

    IPassiveParty* owner = nullptr;
    std::vector<PassiveEffect*> effects;
    std::unique_ptr<std::array<Bucket, PassiveEffect::kKindCount>> buckets;
};
using AreaEffectHolder = PassiveEffectSet;

} // namespace zz::game
