#include "game/flow/root/RunBattle.h"

#include <cinttypes>
#include <cstdio>

#include "engine-api/Application.h"
#include "engine-api/GameObject.h"
#include "game/combat/autoinput/AutoInputController.h"
#include "game/combat/autoinput/AutoInputTaskHost.h"
#include "game/combat/autoinput/AutoInputWorld.h"
#include "game/combat/autoinput/OpponentSkillTaskHost.h"
#include "game/combat/autoplay/AutoPlayDriver.h"
#include "game/combat/autoplay/AutoPlayHost.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/flow/battle/SimulationGlobals.h"
#include "game/flow/battle/TickDriver.h"
#include "game/flow/main/GameMain.h"
#include "game/flow/match/MatchScene.h"
#include "game/flow/match/MatchSession.h"
#include "game/simulation/teams/Team.h"
#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitRegistry.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
namespace
{
// The run's arena (level0) has no level markers nor route waypoints, and no
// marker tag defined: the automatic input finds no level objects there.
class ArenaInputWorld final : public combat::IAutoInputWorld
{
public:
    void CollectLevelObjects(std::vector<combat::LevelObject>&) override {}
};

Team* TeamOf(int32_t side)
{
    UnitRegistry* registry = UnitRegistry::InstanceIfExists();
    TeamBase* base = registry != nullptr ? registry->GetTeam(side) : nullptr;
    return base != nullptr ? base->AsTeam() : nullptr;
}
} // namespace

void RunBattle::Arm()
{
    lastLine.clear();
    MatchScene::onStarted = [](BattleSession& session) { SetUpTeams(session); };
    LiveMatchSession::onEndSequenceDone = [](LiveMatchSession& session, int32_t winner) { OnEnd(session, winner); };
}

void RunBattle::InstallArenaWorld()
{
    static ArenaInputWorld s_World;
    combat::IAutoInputWorld::Install(&s_World);
}

void RunBattle::Disarm()
{
    MatchScene::onStarted = nullptr;
    LiveMatchSession::onEndSequenceDone = nullptr;
}

void RunBattle::SetUpTeams(BattleSession& session)
{
    // A driver that cannot be made leaves its team idle; the battle still runs to its end.
    try
    {
        MakeDrivers(session);
    }
    catch (const script::ManagedException& e)
    {
        DebugHelper::LogException(static_cast<script::Exception*>(e.object));
    }
    catch (const std::exception& e)
    {
        GameDebug::LogError(e.what());
    }
}

void RunBattle::MakeDrivers(BattleSession& session)
{
    const int32_t local = session.playerIndex;
    Team* own = TeamOf(local);
    Team* opponent = TeamOf(1 - local);
    if (own == nullptr || opponent == nullptr || own->GetPrimaryUnit() == nullptr ||
        opponent->GetPrimaryUnit() == nullptr)
    {
        GameDebug::LogWarning(kNoTeamsWarning);
        return;
    }
    // The computer's brain, seeded from the battle's seed and its player.
    opponent->SetComputerControlled("", TickDriver::lastSeed);

    ZazavEngine::GameObject* go = ZazavEngine::GameObject::New(script::StringNew(kTeamsObjectName));
    auto* plan = go->AddComponent<RunTeamsPlan>();
    plan->own = own;
    plan->opponent = opponent;
    plan->input = std::make_unique<combat::AutoInputController>();
    plan->input->Bind(own->GetActiveUnit());
    plan->inputHost = go->AddComponent<combat::AutoInputTaskHost>();
    plan->inputHost->SetController(plan->input.get());
    plan->inputHost->SetBuiltInPlan(true);
    plan->skills = go->AddComponent<combat::OpponentSkillTaskHost>();
    plan->playHost = go->AddComponent<combat::AutoPlayHost>();
    // The direct start skips the menus: the driver is in its fight state.
    combat::AutoPlayDriver::state = combat::AutoPlayState::InBattle;
}

std::string RunBattle::EndLine(int32_t winner, int32_t reason, int32_t ticks, uint64_t hash)
{
    const std::string who = winner < 0 ? "none" : "side " + std::to_string(winner);
    const char* why = reason == 1 ? "time-up" : reason == 2 ? "defeat" : "none";
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016" PRIx64, hash);
    return std::string(kLinePrefix) + who + ", end reason " + why + ", " + std::to_string(ticks) +
           " ticks, final state hash " + hex;
}

void RunBattle::OnEnd(LiveMatchSession& session, int32_t winner)
{
    // The hash file ends with the tick the line names.
    BattleStateHash::StopRecording();
    lastLine = EndLine(winner, session.GetEndReason(), GameTime::GetSimTime().GetTick(), BattleStateHash::GetLast());
    GameDebug::Log(lastLine.c_str());
    Disarm();
    // A quit hook (tests, the headless replay) ends the run at its line.
    if (!quit && returnToMenus != nullptr && GameMain::get_Instance() != nullptr)
    {
        framesAfterLine = 0;
        menuFrames = 0;
        GameMain::AddFrameCallbackStatic(&OnMenuFrame);
        returnToMenus();
        return;
    }
    Quit();
}

void RunBattle::Quit()
{
    if (quit)
        quit();
    else
        ZazavEngine::Application::Quit();
}

void RunBattle::OnMenuFrame()
{
    // The callback stays listed (the list is locked while it runs); once
    // the run has quit it does nothing.
    if (framesAfterLine < 0)
        return;
    ++framesAfterLine;
    if (menuShown != nullptr && menuShown())
        ++menuFrames;
    if (menuFrames < kMenuFrames && framesAfterLine < kMenuWaitFrames)
        return;
    if (menuFrames < kMenuFrames)
        GameDebug::LogWarning(kNoMenuWarning);
    framesAfterLine = -1;
    Quit();
}

RunTeamsPlan::~RunTeamsPlan()
{
    if (current == this)
        current = nullptr;
}

void RunTeamsPlan::Update()
{
    if (skills == nullptr || own == nullptr || opponent == nullptr)
        return;
    // The host's own Start initialises it (and would reset the timing set before).
    if (!configured)
    {
        if (!skills->initialised)
            return;
        skills->SetFinish([](bool) {});
        skills->UseDefaultTiming();
        skills->SetTeams(*opponent, *own);
        configured = true;
    }
    // Only in the fight (the round's mode seen once).
    skills->UpdateReady();
    if (!skills->GetReady())
        return;
    if (skills->IsReady(0))
    {
        skills->StartDelays(0);
        skills->DashForward();
        ++plays;
    }
}

void RegisterRunBattleClasses(script::ImageBuilder& image)
{
    using P = RunTeamsPlan;
    image.Class<P>("", "RunTeamsPlan")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("plays", &P::plays)
        .Method(ZZ_MEMBER(P, Update));
}
} // namespace zz::game
