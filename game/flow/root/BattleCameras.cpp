#include "game/flow/root/BattleCameras.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "engine-api/Object.h"
#include "engine-api/Transform.h"
#include "game/effects/SceneCameraManager.h"
#include "game/flow/GameDebug.h"
#include "game/flow/battle/BattleSession.h"
#include "game/flow/root/GameRoot.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitRegistry.h"

namespace zz::game
{
namespace
{
bool Alive(const ZazavEngine::Object* o)
{
    return o != nullptr && ZazavEngine::Object::op_Implicit(const_cast<ZazavEngine::Object*>(o));
}
} // namespace

void BattleCameraPresentation::ResetCameraViews()
{
    inner_->ResetCameraViews();
    if (SceneCameraManager* manager = SceneCameraManager::get_Instance(); Alive(manager))
        manager->ResetViews();
}

Unit* BattleCameraPresentation::FollowedUnit(BattleSession& session)
{
    const int32_t index = session.playerIndex;
    if (index >= 0 && static_cast<size_t>(index) < session.slots.size() && Alive(session.slots[index]))
        return session.slots[index];
    UnitRegistry* registry = UnitRegistry::InstanceIfExists();
    if (registry == nullptr)
        return nullptr;
    for (Unit* unit : registry->get_Combatants())
        if (Alive(unit))
            return unit;
    return nullptr;
}

void BattleCameraPresentation::SetUpCameras(BattleSession& session)
{
    inner_->SetUpCameras(session);
    Unit* followed = FollowedUnit(session);
    SceneCameraManager* manager = SceneCameraManager::get_Instance();
    if (!Alive(manager))
        return;
    manager->ResetViews();
    GameRoot* root = GameRoot::GetRoster();
    CameraControl* follow = Alive(root) ? root->GetFollowView() : nullptr;
    CameraControl* overview = Alive(root) ? root->GetOverviewView() : nullptr;
    if (!Alive(follow) && !Alive(overview))
    {
        GameDebug::LogWarning(kNoViewsWarning);
        return;
    }
    if (Alive(follow))
    {
        // Aimed before it goes on the stack: the push takes the view's pose.
        follow->SetTarget(Alive(followed) ? followed->get_transform() : nullptr);
        follow->UpdateView();
        manager->PushView(follow, false);
    }
    if (Alive(overview))
    {
        std::vector<ZazavEngine::Transform*> targets;
        if (UnitRegistry* registry = UnitRegistry::InstanceIfExists(); registry != nullptr)
            for (Unit* unit : registry->get_Units())
                if (Alive(unit))
                    targets.push_back(unit->get_transform());
        if (!targets.empty())
            overview->SetTargets(targets);
        overview->UpdateView();
        manager->PushView(overview, false);
        const ZazavEngine::Vector3 at = overview->get_transform()->get_position();
        char line[160];
        std::snprintf(line, sizeof line, "%s(%g, %g, %g)", kOverviewLine, double(at.x), double(at.y), double(at.z));
        GameDebug::Log(line);
    }
}

void InstallBattleCameras()
{
    IBattlePresentation& current = BattleFlowHooks::Presentation();
    if (dynamic_cast<BattleCameraPresentation*>(&current) != nullptr)
        return;
    // Kept for the process, as the presentations they wrap are: a wrapper
    // replaced later may still be wrapped itself.
    static std::vector<std::unique_ptr<BattleCameraPresentation>> made;
    made.push_back(std::make_unique<BattleCameraPresentation>(&current));
    BattleFlowHooks::SetPresentation(made.back().get());
}

} // namespace zz::game
