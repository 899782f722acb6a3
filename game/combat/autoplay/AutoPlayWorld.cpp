/*
 * Supplies the autoplay driver's default view of the running game. Time, application state and
 * local side come from the battle flow hooks, the fight phase from the scene, and buttons from a
 * search by object name. Sources are looked up afresh on each call and nothing is stored here. A
 * missing scene, object or team answers false.
 */
#include "game/combat/autoplay/AutoPlayWorld.h"

#include "engine-api/GameObject.h"
#include "game/combat/skills/TeamSkillSlots.h"
#include "game/flow/GameTime.h"
#include "game/flow/LockRegistry.h"
#include "game/flow/battle/BattleFlowHooks.h"
#include "game/scene/SceneQuery.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/UnitRegistry.h"
#include "game/tools/PlayerInput.h"

namespace zz::game::combat
{

float IAutoPlayWorld::GetDeltaTime()
{
    return BattleFlowHooks::Main().GetFrameDeltaTime();
}

int32_t IAutoPlayWorld::GetAppState()
{
    return BattleFlowHooks::Road().GetAppState();
}

bool IAutoPlayWorld::IsFighting()
{
    SceneQuery* scene = SceneQuery::InstanceIfExists();
    // No scene counts as no fight, which keeps the driver on its slower interval and its random
    // input silent.
    return scene != nullptr && scene->GetState() == SceneQuery::kRoundRunning;
}

bool IAutoPlayWorld::IsHeld()
{
    return GameTime::GetSimTime().IsPaused();
}

bool IAutoPlayWorld::IsLocked(int32_t kind)
{
    // The number is cast unchecked, so the driver's lock constants must match the values of
    // LockKind.
    return LockRegistry::IsLocked(static_cast<LockKind>(kind), nullptr);
}

bool IAutoPlayWorld::HasObject(const std::string& name)
{
    return ZazavEngine::GameObject::Find(script::StringNew(name.c_str())) != nullptr;
}

bool IAutoPlayWorld::Press(const std::string& name, bool requireReceiver)
{
    ZazavEngine::GameObject* go = ZazavEngine::GameObject::Find(script::StringNew(name.c_str()));
    if (go == nullptr)
        return false;
    go->SendMessage(script::StringNew("OnClick"), requireReceiver ? ZazavEngine::SendMessageOptions::RequireReceiver
                                                                 : ZazavEngine::SendMessageOptions::DontRequireReceiver);
    // True means the object was found and the message sent, not that anything handled it.
    return true;
}

int32_t IAutoPlayWorld::GetLocalSide()
{
    return BattleFlowHooks::Road().GetLocalSide();
}

bool IAutoPlayWorld::RequestSkill(int32_t side, int32_t button)
{
    UnitRegistry* registry = UnitRegistry::get_Instance();
    auto* team = dynamic_cast<Team*>(registry->GetTeam(side));
    // The casts give null for a missing team or another type, and the request then answers false.
    auto* slots = team != nullptr ? dynamic_cast<TeamSkillSlots*>(team->GetSkillSlots()) : nullptr;
    return slots != nullptr && slots->Request(button);
}

void IAutoPlayWorld::PressExtra(int32_t side, int32_t mask)
{
    // A side outside the list, such as -1, is dropped before Get is asked for it.
    if (side >= 0 && side < PlayerInputList::Count())
        PlayerInputList::Get(side).AddInput(static_cast<uint32_t>(mask));
}

} // namespace zz::game::combat
