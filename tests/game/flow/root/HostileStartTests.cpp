// The direct start against the run's game server on 127.0.0.1 told to answer
// badly: the real log-in, start data, profile reader and entry choice over
// libcurl, with the battle's start recorded. A start data the game cannot
// use starts no battle and says why in one line; an answer holding a number
// the reader cannot hold is malformed, not a success.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "game/flow/EventBus.h"
#include "game/flow/battle/BattleSession.h"
#include "game/flow/root/DirectStart.h"
#include "game/flow/root/GameRoot.h"
#include "game/flow/session/SessionManager.h"
#include "game/network/web/ApiCall.h"
#include "game/network/web/ApiEndpoints.h"
#include "game/network/web/CoroutineHostBehaviour.h"
#include "game/network/web/WwwRequest.h"
#include "platform/clock/Clock.h"
#include "tests/game/flow/root/GameServerChild.h"
#include "tests/game/flow/root/ScratchSandbox.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/CharacterTablesFixture.h"
#include "tests/support/game/RecordingApiServices.h"
#include "tests/support/game/RecordingStartupServices.h"

extern const char* const kGameServerScript;

namespace
{
using namespace zz::game;

// The stored account and the device, as the settings and the engine give them.
class TestStartServices : public DirectStartServices
{
public:
    std::string ServerAddress() override { return server; }
    std::string AccountId() override { return "uid-run-1"; }
    std::string Password() override { return "pw-run-1"; }
    std::string LoginAccountId() override { return std::string(); }
    std::string LoginPassword() override { return std::string(); }
    std::string DeviceId() override { return "device-1"; }
    std::string server;
};

class RecordingRootServices : public IGameRootServices
{
public:
    DirectStartServices& LoginServices() override { return start; }
    void StartBattle(const BattleStartRecord&) override { ++battles; }
    TestStartServices start;
    int battles = 0;
};

class HostileStartTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        time.emplace(&clock, true);
        SetTimeManager(&*time);
        EventBus::Reset();
        SessionManager::ResetInstance();
        GameRoot::SetServices(&root);
        // The character rows know the sample's characters 0 to 9 only.
        game_test::CharacterTableRows rows;
        for (int32_t id = 0; id < 10; ++id)
            rows.units.get_Rows().push_back(game_test::UnitRow({.id = id, .key = "Unit"}));
        game_test::CharacterTablesFixture::Install(rows);
        ApiCall::SetServices(&api);
        SetEndpointServices(nullptr); // the image's: the installer keeps the first
        SetEndpointServices(&endpoints);
        ApiCall::ClearQueue();
        ApiCall::ClearIdentity();
        // The requests are stepped here, on this clock, over libcurl: no
        // engine host object (the engine's WWW is not bound here).
        engineAvailable = CoroutineHostBehaviour::s_EngineAvailable;
        CoroutineHostBehaviour::s_EngineAvailable = false;
        CoroutineHost::Instance().SetClock([this] { return now; });
        IGameRootServices::localMatch = [](const std::array<int32_t, 3>&)
        { return std::make_unique<BattleStartRecord>(1, 0, 2, "level0"); };
    }
    void TearDown() override
    {
        WwwRequest::AbortAll();
        ApiCall::ClearQueue();
        ApiCall::ClearIdentity();
        ApiCall::SetServices(nullptr);
        SetEndpointServices(nullptr);
        CoroutineHost::Instance().SetClock(nullptr);
        CoroutineHostBehaviour::s_EngineAvailable = engineAvailable;
        IGameRootServices::localMatch = nullptr;
        game_test::CharacterTablesFixture::Reset();
        GameRoot::SetServices(nullptr);
        SessionManager::ResetInstance();
        EventBus::Reset();
        SetTimeManager(nullptr);
        time.reset();
        GameTestWorld::TearDown();
    }

    // The direct start's log-in against a server with these switches, one
    // 30 Hz frame of game time per step until it ends or `frames` pass.
    void Start(const std::vector<std::string>& switches, int frames = 600)
    {
        GameServerChild server(kGameServerScript, switches);
        ASSERT_GT(server.port, 0);
        root.start.server = server.Api();
        bool ended = false;
        try
        {
            root.Login(
                [&ended](bool isError)
                {
                    ended = true;
                    GameRoot::OnLogin(isError);
                });
        }
        catch (const script::ManagedException& e)
        {
            FAIL() << game_test::ClassNameOf(e.object) << ": " << game_test::MessageOf(e.object);
        }
        // A start refused inside the reply ends there: its line is the end.
        auto over = [&]
        { return (ended || !WarningsFrom(GameRoot::kBattleFailedWarning).empty()) && WwwRequest::ActiveCount() == 0; };
        for (int frame = 0; frame < frames && !over(); ++frame)
        {
            CoroutineHost::Instance().Update();
            now += 1.0 / 30.0;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        loginEnded = ended;
    }
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> lines;
        for (const game_test::LogEntry& e : game_test::Log())
            if (e.type == 2)
                lines.push_back(e.text);
        return lines;
    }
    // The warnings that begin with `prefix`.
    std::vector<std::string> WarningsFrom(const char* prefix) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : Warnings())
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }

    VirtualClock clock{100.0};
    std::optional<TimeManager> time;
    ScratchSandbox preferences; // the profile reader stores some
    RecordingRootServices root;
    RecordingApiServices api;
    RecordingEndpointServices endpoints;
    double now = 100.0;
    bool loginEnded = false;
    bool engineAvailable = false;
};

TEST_F(HostileStartTest, TheServersOwnStartDataStartsTheBattle)
{
    Start({});
    EXPECT_EQ(root.battles, 1);
    EXPECT_TRUE(WarningsFrom(GameRoot::kBattleFailedWarning).empty());
    // The log-in's account is kept.
    EXPECT_EQ(endpoints.storedAccountId, "uid-run-1");
    EXPECT_EQ(endpoints.storedPassword, "pw-run-1");
}

TEST_F(HostileStartTest, AStartDataTheGameCannotUseStartsNoBattleAndSaysWhyOnce)
{
    const std::string failed = GameRoot::kBattleFailedWarning;
    struct Case
    {
        std::vector<std::string> switches;
        std::string line;
    };
    const Case cases[] = {
        // A wrongly typed field: the profile is not half-read into a battle.
        {{"--profile", "progress={\"step\": \"20\"}"},
         failed + DirectStartServices::kProfileReason + "Specified cast is not valid."},
        {{"--profile", "currentEntry=\"0\""},
         failed + DirectStartServices::kProfileReason + "Specified cast is not valid."},
        {{"--profile", "currentEntry", "--profile", "entries"}, failed + GameRoot::kNoEntryReason},
        {{"--profile", "currentEntry=3"}, failed + GameRoot::kNoEntryReason},
        {{"--profile", "entries=[{\"ids\": [0, 3, 99]}]"}, failed + GameRoot::kUnknownCharacterReason + "99"},
        {{"--profile", "entries=[{\"ids\": [2147483647, 3, 5]}]"},
         failed + GameRoot::kUnknownCharacterReason + "2147483647"},
        {{"--profile", "entries=[{\"ids\": [0, -1, 5]}]"}, failed + GameRoot::kUnknownCharacterReason + "-1"},
    };
    for (const Case& c : cases)
    {
        game_test::Log().clear();
        SessionManager::ResetInstance();
        root.battles = 0;
        Start(c.switches);
        const std::string name = c.switches[1];
        EXPECT_EQ(root.battles, 0) << name;
        EXPECT_EQ(WarningsFrom(GameRoot::kBattleFailedWarning), std::vector<std::string>{c.line}) << name;
        // Nothing of the old leniency: no half-read profile warning, no empty battle.
        EXPECT_TRUE(WarningsFrom("DirectStart:").empty()) << name;
    }
}

TEST_F(HostileStartTest, ANumberTheReaderCannotHoldIsAMalformedAnswer)
{
    const std::string loginFailed = std::string(GameRoot::kLoginFailedWarning) + "-3";
    const char* answers[] = {
        R"(/user/login={"code": 9223372036854775808, "data": {"userId": "u", "password": "p", "token": "t"}})",
        R"(/user/login={"code": 1e309, "data": {"userId": "u", "password": "p", "token": "t"}})",
        R"(/user/start={"code": 0, "data": {"currentEntry": 0, "entries": [{"ids": [0, 3, 5]}],
            "level": 18446744073709551616}})",
    };
    for (const char* answer : answers)
    {
        game_test::Log().clear();
        SessionManager::ResetInstance();
        root.battles = 0;
        Start({"--answer", answer});
        EXPECT_EQ(root.battles, 0) << answer;
        EXPECT_EQ(WarningsFrom(GameRoot::kLoginFailedWarning), std::vector<std::string>{loginFailed}) << answer;
    }
}

TEST_F(HostileStartTest, AStalledStartDataTimesOutOnGameTimeAndTheStartStaysIdle)
{
    // Fifteen seconds of game time are 450 frames at 30 Hz, whatever the wall clock did.
    Start({"--stall", "/user/start"}, 600);
    EXPECT_TRUE(loginEnded);
    EXPECT_EQ(root.battles, 0);
    EXPECT_EQ(WarningsFrom(GameRoot::kLoginFailedWarning),
              std::vector<std::string>{std::string(GameRoot::kLoginFailedWarning) + "-2"});
}
} // namespace
