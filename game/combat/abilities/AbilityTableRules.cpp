/*
 * Ties the ability world's branch, cost and readiness hooks to the ability table and the unit's
 * skills. MakeStateData builds one block per call with the fighter's unit and the state's skill
 * name; the block later comes back as an untyped pointer to StateCost and StateReady, which pass
 * both on to the world's skill hooks. Install has to come before the states' data is made, because
 * the world's default maker returns a null pointer, which reads as free and ready.
 */
#include "game/combat/abilities/AbilityTableRules.h"

#include <string>

#include "game/combat/abilities/AbilityKinds.h"
#include "game/combat/abilities/AbilityWorld.h"
#include "game/data/actions/ActionSet.h"
#include "game/data/tables/DataTables.h"

namespace zz::game
{

namespace
{
// A skill set's answer for a ready skill (or one it does not have).
constexpr int32_t kSkillReady = 5;
} // namespace

void AbilityTableRules::Install()
{
    AbilityWorld& world = AbilityWorld::Get();
    world.allowsBranch = &AllowsBranch;
    world.stateCost = &StateCost;
    world.stateReady = &StateReady;
    world.makeStateData = &MakeStateData;
    // The states ask the world, so a reset world makes no data again.
    ActionDef::stateDataMaker = [](const ActionDef& state, CharacterActor& actor)
    { return AbilityWorld::Get().makeStateData(state, actor); };
}

int32_t AbilityTableRules::StateType(const ActionDef& state)
{
    const EnumValueHandler* kind = state.FindAbilityOfType<EnumValueHandler>();
    return kind != nullptr ? kind->value : 0;
}

bool AbilityTableRules::AllowsBranch(const ActionDef& from, const ActionDef& to)
{
    const int32_t fromType = StateType(from);
    // A state without the value test has type 0 and goes on to the table, while type 16 is refused
    // here with a warning that ends in 16.
    if (fromType < 0 || fromType > 15)
    {
        AbilityWorld::Get().warning(kTypeOutsideTableWarning + std::to_string(fromType));
        return false;
    }
    return AbilityTable::get_Instance()->AllowsBranch(fromType, StateType(to));
}

std::shared_ptr<void> AbilityTableRules::MakeStateData(const ActionDef& state, CharacterActor& actor)
{
    auto data = std::make_shared<StateRuntimeData>();
    data->unit = AbilityBranch::UnitOf(actor);
    if (const SkillCostTest* cost = state.FindAbilityOfType<SkillCostTest>())
        data->skillName = cost->skillName;
    // The untyped shared pointer keeps the deleter of StateRuntimeData, so its holder can drop the
    // block without knowing the type.
    return data;
}

int32_t AbilityTableRules::StateCost(const void* data)
{
    const auto* d = static_cast<const StateRuntimeData*>(data);
    if (d == nullptr || d->unit == nullptr || d->skillName.empty())
        return 0;
    int32_t cost = 0;
    // The cost counts only when the lookup reports a hit, so a skill the unit does not have costs
    // 0.
    return AbilityWorld::Get().findSkill(*d->unit, d->skillName, cost) ? cost : 0;
}

bool AbilityTableRules::StateReady(const void* data)
{
    const auto* d = static_cast<const StateRuntimeData*>(data);
    if (d == nullptr || d->unit == nullptr || d->skillName.empty())
        return true;
    return AbilityWorld::Get().skillState(*d->unit, d->skillName) == kSkillReady;
}

} // namespace zz::game
