// The direct start's battle on the 2x3 test fighters: a local match from
// StartLocalMatch through the scene set-up controller (loadScene false,
// fighters made by a small unit service), both teams playing themselves,
// to the end sequence's one line and the quit. Two runs give the same
// per-tick hashes and line; a fighter's start x one raw unit off changes
// the hashes from that tick on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "Runtime/iOSPlatform/PlayerPrefsScripting.h"
#include "game/combat/autoinput/AutoInputTaskHost.h"
#include "game/combat/autoinput/AutoInputWorld.h"
#include "game/combat/autoinput/OpponentSkillTaskHost.h"
#include "game/combat/autoplay/AutoPlayDriver.h"
#include "game/combat/autoplay/AutoPlayHost.h"
#include "game/data/TextUtf.h"
#include "game/data/json/JsonText.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/match/MatchContext.h"
#include "game/flow/match/MatchScene.h"
#include "game/flow/match/MatchSession.h"
#include "game/flow/root/DirectStart.h"
#include "game/flow/root/GameBattleServices.h"
#include "game/flow/root/GameRoot.h"
#include "game/flow/root/RunBattle.h"
#include "game/flow/session/SessionManager.h"
#include "game/scene/SceneQuery.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/UserDefaults.h"
#include "tests/game/flow/battle/BattleWorld.h"
#include "tests/support/game/RecordingMatchServices.h"
#include "tests/support/game/RunningMainHooks.h"

namespace
{
using namespace zz::game;

// A test fighter as the set-up drives it.
class Fighter final : public IBattleUnit
{
public:
    explicit Fighter(Unit* u) : unit(u) {}
    bool IsLive() const override { return true; }
    void SetSlot(int32_t) override {}
    void SetSide(int32_t value) override { side = value; }
    int32_t GetSide() const override { return side; }
    void BindComponents() override {}
    void SetUpView() override {}
    void SetEntry(const TeamEntry&) override {}
    void BuildAbilities() override {}
    void InitAnimation() override {}
    void SetPositionAndFacing(const FixedVector3& p, int32_t) override { unit->SetPosition(p); }
    void Activate() override {}
    void Show() override {}
    void Hide() override {}
    void ClearPending() override {}
    Unit* unit;
    int32_t side = 0;
};

// The registry's teams and units for the set-up: each entry a test fighter
// (the fixture makes it), the first of a side its primary; after a side's
// three the team is set up. shiftX moves side 1's primary raw units along x.
class TestUnits final : public IBattleUnits, public IBattleTeam
{
public:
    std::function<Unit*(int32_t side, int32_t index)> make;
    int32_t shiftX = 0;

    void Reset()
    {
        made[0] = made[1] = 0;
        fighters.clear();
    }

    IBattleTeam* GetTeam(int32_t side) override
    {
        currentSide = side;
        return this;
    }
    void LookUpEntry(const TeamEntry&, int64_t) override {}
    IBattleUnit* CreateUnit(const TeamEntry&) override
    {
        fighters.push_back(std::make_unique<Fighter>(make(currentSide, made[currentSide]++)));
        return fighters.back().get();
    }
    bool HasRoster() override { return false; }
    void SetRosterUnit(int32_t, IBattleUnit*) override {}
    IBattleUnit* GetRosterUnit(int32_t) override { return nullptr; }
    void ClearUnits() override {}
    void ResetCollision() override {}

    void AddUnit(IBattleUnit* unit) override
    {
        Unit* u = static_cast<Fighter*>(unit)->unit;
        Side().AddUnit(u);
        UnitRegistry::get_Instance()->Register(u);
    }
    void SetTeamValue(int32_t) override
    {
        Team& team = Side();
        team.SetUp(0);
        team.ResetGauges();
        if (currentSide == 1 && shiftX != 0)
        {
            Unit* u = team.GetPrimaryUnit();
            FixedVector3 p = u->GetPosition();
            p.x = p.x + Fixed::FromRaw(shiftX);
            u->SetSavedPlacement(p, u->savedFacing);
        }
    }
    IBattleUnit* GetPrimaryUnit() override { return nullptr; }
    std::vector<IBattleUnit*> GetReserveUnits() override { return {}; }

private:
    Team& Side() { return *UnitRegistry::get_Instance()->GetTeam(currentSide)->AsTeam(); }
    int32_t currentSide = 0;
    int32_t made[2] = {0, 0};
    std::vector<std::unique_ptr<Fighter>> fighters;
};

// The automatic input's view of the test battle: kind 1, fighting in the round.
class SessionInputWorld : public combat::IAutoInputWorld
{
public:
    int32_t GetBattleKind() override { return 1; }
    bool IsFighting() override { return BattleSession::current != nullptr && BattleSession::current->GetMode() == 2; }
    int32_t GetBattleMode() override
    {
        return BattleSession::current != nullptr ? BattleSession::current->GetMode() : 0;
    }
    float GetDeltaTime() override { return 1.0f / 60.0f; }
    void CollectLevelObjects(std::vector<combat::LevelObject>&) override {}
    BoxCollisionBody* FindReachBody(Unit*, BoxCollisionBody* own) override { return own; }
};

class RunBattleTest : public battle_test::BattleWorld
{
protected:
    void SetUp() override
    {
        BattleWorld::SetUp();
        char pattern[] = "/tmp/zz-run-battle-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        sandbox = pattern;
        previousSandbox = GetSandboxRoot();
        SetSandboxRoot(sandbox.c_str());
        UserDefaultsReload();
        InstallScriptingPlatformServicesIPhone();
        BattleFlowHooks::SetMain(&runner);
        // The running program's scene and match road.
        MatchScene::Install();
        SceneSetupServices s;
        s.units = &units;
        SceneSetupServices::Install(s);
        combat::IAutoInputWorld::Install(&inputWorld);
        MatchContext::Create();
        MatchContext::SetServices(&services);
        SessionManager* m = GetSessionManager();
        m->SetPlayerId("me");
        m->SetProgressStep(20);
        DataTableManager::get_Instance()->overrides = DataTableManager::IntMap{{MatchSession::kRoundSecondsKey, 3}};
        LiveMatchSession::realClock = [this] { return runner.now; };
        InstallMatchSessions();
        RunBattle::quit = [this] { ++quits; };
    }
    void TearDown() override
    {
        DropRun();
        RunBattle::Disarm();
        RunBattle::quit = nullptr;
        SetBattleSessionFactory(nullptr);
        LiveMatchSession::realClock = nullptr;
        DataTableManager::get_Instance()->overrides.reset();
        MatchContext::SetServices(nullptr);
        MatchContext::ResetInstance();
        SessionManager::ResetInstance();
        combat::IAutoInputWorld::Install(nullptr);
        AutoInputButtons::Install(nullptr);
        SceneSetupServices::Install({});
        SceneQuery::Reset();
        SetSandboxRoot(previousSandbox.c_str());
        UserDefaultsReload();
        std::error_code ignored;
        std::filesystem::remove_all(sandbox, ignored);
        BattleWorld::TearDown();
    }

    void DropRun()
    {
        runner.Clear();
        if (live != nullptr)
        {
            live->Dispose();
            delete live;
            live = nullptr;
        }
        SimObjectTable::Teardown();
        SimulationGlobals::Destroy();
        delete UnitRegistry::InstanceIfExists();
    }

    // The direct start's battle to its line; the hash lines it recorded.
    // fromLogin: the direct start's login callback on a start-data answer
    // naming the current entry, else StartLocalMatch and StartBattle.
    std::vector<std::string> Run(int32_t seed, int32_t shiftX = 0, bool fromLogin = false)
    {
        services.randoms = {seed};
        units.Reset();
        units.shiftX = shiftX;
        units.make = [this](int32_t side, int32_t j)
        { return MakeMember("R" + std::to_string(side) + std::to_string(j), j == 0 ? 1 : 0); };
        combat::AutoPlayDriver::Reset();
        combat::AutoPlayDriver::Seed(static_cast<uint32_t>(seed));
        const std::string path = "/tmp/zz-run-battle-" + std::to_string(getpid()) + ".txt";
        BattleStateHash::recordPath = path;
        if (fromLogin)
        {
            IGameRootServices::StartServices().LoadPlayerData(
                JsonParser::Parse(FromUtf8(R"({"currentEntry": 0, "entries": [{"ids": [0, 3, 5]}]})")).AsObject());
            GameRoot::OnLogin(false);
            // The run's arena world came with it; the test battle's own stays.
            combat::IAutoInputWorld::Install(&inputWorld);
        }
        else
        {
            BattleStartRecord record = GetMatchContext()->StartLocalMatch();
            record.loadScene = false;
            RunBattle::Arm();
            StartBattle(record);
        }
        BattleStateHash::recordPath.clear();
        live = dynamic_cast<LiveMatchSession*>(BattleSession::current);
        EXPECT_NE(live, nullptr);
        RunTeamsPlan* plan = RunTeamsPlan::current;
        EXPECT_NE(plan, nullptr);
        if (live == nullptr || plan == nullptr)
            return {};
        startMode = live->GetMode();
        computerControlled = live->ownedTeams[1]->GetInputController() != nullptr;
        plan->skills->Start();
        for (int i = 0; i < 60 * 15 && quits == 0; ++i)
        {
            // The behaviours' frame, then the game main's.
            plan->inputHost->Update();
            plan->playHost->Update();
            plan->skills->Update();
            plan->Update();
            Frame(1.0 / 60.0 + 1e-6);
            live->Update();
            runner.Frame(1.0f / 60.0f);
            if (eachFrame)
                eachFrame(*plan);
        }
        plays = plan->plays;
        autoplaySteps = plan->playHost->steps;
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::remove(path.c_str());
        DropRun();
        return lines;
    }

    game_test::RunningMainHooks runner;
    game_test::RecordingMatchServices services;
    TestUnits units;
    SessionInputWorld inputWorld;
    LiveMatchSession* live = nullptr;
    int quits = 0;
    int32_t startMode = -1;
    bool computerControlled = false;
    int32_t plays = 0;
    int32_t autoplaySteps = 0;
    // Called after every frame of Run, with the run's plan.
    std::function<void(RunTeamsPlan&)> eachFrame;
    std::string sandbox;
    std::string previousSandbox;
};

TEST_F(RunBattleTest, TheBattlePlaysItselfToOneLineAndQuitsTheSameWayTwice)
{
    const std::vector<std::string> first = Run(4242);
    const std::string line = RunBattle::lastLine;
    EXPECT_EQ(startMode, 1) << "the set-up's ready handler began the countdown";
    EXPECT_TRUE(computerControlled);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(SceneQuery::get_Instance()->GetState(), SceneQuery::kRoundRunning);
    EXPECT_GT(autoplaySteps, 0) << "the autoplay pressed in the fight";
    // Eight seconds of countdown and three of round, to the time-up.
    ASSERT_EQ(line.rfind(RunBattle::kLinePrefix, 0), 0u) << line;
    EXPECT_NE(line.find("end reason time-up"), std::string::npos) << line;
    ASSERT_FALSE(first.empty());
    // The file ends at the tick the line names, with its hash.
    const std::string last = first.back();
    EXPECT_NE(line.find(", " + last.substr(0, last.find(' ')) + " ticks,"), std::string::npos) << line << " / " << last;
    EXPECT_NE(line.find("final state hash " + last.substr(last.find(' ') + 1)), std::string::npos) << line;
    EXPECT_GE(first.size(), size_t(60 * 11));
    EXPECT_GT(plays, 0) << "the computer's skill tasks dashed";

    quits = 0;
    EXPECT_EQ(Run(4242), first);
    EXPECT_EQ(RunBattle::lastLine, line);
}

TEST_F(RunBattleTest, ARawUnitOfAFightersStartXChangesTheHashesFromThatTickOn)
{
    const std::vector<std::string> base = Run(99);
    quits = 0;
    const std::vector<std::string> moved = Run(99, 1);
    ASSERT_FALSE(base.empty());
    const size_t n = std::min(base.size(), moved.size());
    size_t firstDiff = n;
    for (size_t i = 0; i < n && firstDiff == n; ++i)
        if (base[i] != moved[i])
            firstDiff = i;
    ASSERT_LT(firstDiff, n) << "the shift changed no tick";
    EXPECT_EQ(firstDiff, 0u) << "the start state holds the shift";
    for (size_t i = firstDiff; i < n; ++i)
        EXPECT_NE(base[i], moved[i]) << "tick line " << i;
}

TEST_F(RunBattleTest, TheLoginAnswerOfTheDirectStartStartsTheSameBattle)
{
    const std::vector<std::string> road = Run(777);
    const std::string line = RunBattle::lastLine;
    quits = 0;
    const std::vector<std::string> login = Run(777, 0, true);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(GetSessionManager()->GetSelection().ids, (std::array<int32_t, 3>{0, 3, 5}));
    ASSERT_FALSE(login.empty());
    EXPECT_EQ(login, road);
    EXPECT_EQ(RunBattle::lastLine, line);
}

// The game's battle services for the kinds and the level; the test world's
// meter rows and tunings (its tables have none).
class ProgramServices final : public IBattleServices
{
public:
    explicit ProgramServices(IBattleServices& tables) : tables(tables) {}
    int32_t GetBattleKind() override { return game.GetBattleKind(); }
    int32_t GetSessionBattleKind() override { return game.GetSessionBattleKind(); }
    int32_t GetAutoInputLevel() override { return game.GetAutoInputLevel(); }
    bool GetMeterCostsEnabled() override { return tables.GetMeterCostsEnabled(); }
    int32_t GetMeterCapacity() override { return tables.GetMeterCapacity(); }
    AutoInputTuning GetAutoInputTuning(int32_t level) override { return tables.GetAutoInputTuning(level); }
    const MeterPhaseRow* GetMeterPhaseRow(int32_t index) override { return tables.GetMeterPhaseRow(index); }

private:
    GameBattleServices game;
    IBattleServices& tables;
};

// In the running program's own worlds (the arena's automatic-input world
// and the game's battle services: a local match of kind 0, a battle of
// kind 1, the level from the settings) the automatic input acquires its
// target, follows and steers toward it while out of reach, and re-rolls its
// delay when it attacks in reach.
TEST_F(RunBattleTest, TheAutomaticInputSteersInTheProgramsOwnWorlds)
{
    IBattleServices& previous = BattleServices::Get();
    ProgramServices program(previous);
    RunBattle::InstallArenaWorld();
    BattleServices::Install(nullptr); // the installer keeps the first
    BattleServices::Install(&program);
    combat::AutoInputController::calls = {};
    // When the fight begins the opponent steps 5 units away, out of the
    // plan's reach (the run's spawn points keep the fighters apart).
    bool moved = false;
    eachFrame = [&moved](RunTeamsPlan& plan)
    {
        if (moved || SceneQuery::get_Instance()->GetState() != SceneQuery::kRoundRunning)
            return;
        Unit* foe = plan.opponent->GetActiveUnit();
        FixedVector3 p = foe->GetPosition();
        p.x = p.x + Fixed::FromRaw(500);
        foe->SetPosition(p);
        moved = true;
    };
    const std::vector<std::string> lines = Run(7);
    eachFrame = nullptr;
    const combat::AutoInputCallCounts calls = combat::AutoInputController::calls;
    BattleServices::Install(nullptr);
    BattleServices::Install(&previous);
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(moved);
    EXPECT_GT(calls.acquireTarget, 0);
    EXPECT_GT(calls.followTarget, 0);
    EXPECT_GT(calls.moveTowards, 0);
    EXPECT_GT(calls.rerollDelay, 0);
}

TEST_F(RunBattleTest, TheEndLineNamesWinnerReasonTicksAndHash)
{
    struct Case
    {
        int32_t winner, reason, ticks;
        uint64_t hash;
        const char* text;
    };
    const Case cases[] = {
        {1, 2, 2040, 0x0123456789abcdefull,
         "Battle over: winner side 1, end reason defeat, 2040 ticks, final state hash 0123456789abcdef"},
        {-1, 1, 4080, 0xffull,
         "Battle over: winner none, end reason time-up, 4080 ticks, final state hash 00000000000000ff"},
        {0, 0, 0, 0, "Battle over: winner side 0, end reason none, 0 ticks, final state hash 0000000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunBattle::EndLine(c.winner, c.reason, c.ticks, c.hash), c.text);
}
} // namespace
