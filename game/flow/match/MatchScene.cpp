#include "game/flow/match/MatchScene.h"

#include <vector>

#include "game/data/models/CharacterData.h"
#include "game/flow/GameDebug.h"
#include "game/flow/battle/BattleSession.h"
#include "game/flow/match/MatchContext.h"
#include "game/flow/match/MatchSession.h"
#include "game/scene/SceneQuery.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/UnitRegistry.h"

namespace zz::game
{

MatchScene& MatchScene::Instance()
{
    static MatchScene scene;
    return scene;
}

void MatchScene::Install()
{
    static MatchRoad road;
    BattleFlowHooks::SetScene(&Instance());
    BattleFlowHooks::SetRoad(&road);
}

void MatchScene::OnTick()
{
    if (SceneQuery* query = SceneQuery::InstanceIfExists())
        query->OnRoundHook();
}

void MatchScene::SetPhase(int32_t value)
{
    SceneQuery::get_Instance()->SetPhase(value);
}

BattleSceneRecord MatchScene::MakeSceneRecord(const BattleStartRecord& record)
{
    BattleSceneRecord scene;
    scene.sceneName = record.sceneName;
    scene.loadScene = record.loadScene;
    for (size_t side = 0; side < record.participants.size(); ++side)
    {
        auto team = std::make_shared<TeamSetup>();
        team->side = static_cast<int32_t>(side);
        const MatchParticipant& p = record.participants[side];
        for (int32_t j = 0; j < 3; ++j)
        {
            // A missing character stays an empty entry: the set-up makes no unit of it.
            if (const CharacterData* c = p.GetCharacter(j); c != nullptr)
                team->entries[j] = TeamEntry{c->GetCharacterId(), c->get_PackedHigh(), c};
        }
        scene.teams.push_back(std::move(team));
    }
    return scene;
}

void MatchScene::LoadBattle(const BattleStartRecord& record, BattleSession& session)
{
    BattleSession::settingUp = &session;
    BattleSession* target = &session;
    SceneReadyHandler handler(
        [target](int32_t, const std::vector<std::shared_ptr<TeamSetup>>&, const std::vector<IBattleUnit*>&)
        {
            // The set-up may finish frames later: a session disposed meanwhile is not touched.
            if (BattleSession::settingUp != target)
            {
                GameDebug::LogWarning(kGoneSessionWarning);
                return;
            }
            BattleSession::settingUp = nullptr;
            OnSceneReady(*target);
        });
    // The entries point at the characters of the session's copy, which it keeps.
    BattleSceneRecord scene = MakeSceneRecord(session.setup);
    scene.sceneName = record.sceneName;
    scene.loadScene = record.loadScene;
    SceneQuery::get_Instance()->Start(scene, std::move(handler));
}

void MatchScene::OnSceneReady(BattleSession& session)
{
    // The roster's fighters are the teams' primary units (the set-up put them there).
    std::vector<Unit*> units;
    if (UnitRegistry* registry = UnitRegistry::InstanceIfExists())
    {
        for (int32_t side = 0; side < 2; ++side)
        {
            TeamBase* base = registry->GetTeam(side);
            Team* team = base != nullptr ? base->AsTeam() : nullptr;
            units.push_back(team != nullptr ? team->GetPrimaryUnit() : nullptr);
        }
    }
    std::vector<BattleSlotRecord> records(units.size());
    // Init hands each team its player's tracker, which becomes the team's
    // input source; the skill slots are then made over that source, before
    // the battle begins and its state tracking starts.
    session.Init(session.setup.localIndex, std::move(records), units);
    if (UnitRegistry* registry = UnitRegistry::InstanceIfExists())
        registry->AttachTeamInputs();
    if (auto* match = dynamic_cast<MatchSession*>(&session))
        match->Start();
    else
        session.Begin(MatchContext::Services().RandomRange(0, 2147483647));
    if (onStarted)
        onStarted(session);
}

} // namespace zz::game
