// The game root: its fighter slots, camera limits and screen edges, views,
// the start callback of the scene flow against the direct start (launch
// context, services, one GameMain, the login and the local battle), and
// what its destruction closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "game/effects/CameraControl.h"
#include "game/flow/EventBus.h"
#include "game/flow/battle/BattleSession.h"
#include "game/flow/main/GameMain.h"
#include "game/flow/match/MatchSession.h"
#include "game/data/TextUtf.h"
#include "game/data/json/JsonText.h"
#include "game/flow/match/MatchContext.h"
#include "game/flow/root/DirectStart.h"
#include "game/flow/root/GameBattleServices.h"
#include "game/services/GameSettings.h"
#include "game/flow/root/GameRoot.h"
#include "game/flow/root/GlobalPrefabs.h"
#include "game/simulation/collision/CollisionWorld.h"
#include "game/simulation/units/Unit.h"
#include "platform/clock/Clock.h"
#include "tests/game/flow/root/ScratchSandbox.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/FakeUnitScene.h"
#include "tests/support/game/GameMainFakes.h"

namespace
{
using namespace zz::game;
using game_test::FakeUnitScene;

// Drives GameRoot by hand through Awake, Start and OnDestroy, with its outside work replaced by
// services that write each call to a list. Tests compare the whole list, so a missing, extra or
// reordered call fails. Login does not answer by itself: it stores the callback, and the test
// chooses when to run it and with which result. The fixture resets the statics that roots,
// sessions and GameMain share. Other tests use the game's own classes for the holder views, the
// battle services, the countdown and the current entry of the start data.
class FakeRootServices : public IGameRootServices
{
public:
    float GetScreenAspect() override { return aspect; }
    void EnsureSceneCameraManager() override { calls.push_back("camera manager"); }
    void LoadLaunchContext() override { calls.push_back("launch context"); }
    void InitServices() override { calls.push_back("init services"); }
    GameMain* CreateGameMain() override
    {
        calls.push_back("game main");
        // No object is made, only the request is recorded. The start is expected to carry on to
        // the login even with null here.
        return nullptr;
    }
    void Login(LoginCallback callback) override
    {
        calls.push_back("login");
        // The argument passed to it later is a failure flag: false goes on to the battle, true
        // leaves the scene idle.
        pendingLogin = std::move(callback);
    }
    bool SelectCurrentEntry() override
    {
        calls.push_back("select entry");
        return entryUsable;
    }
    std::unique_ptr<BattleStartRecord> StartLocalMatch() override
    {
        calls.push_back("local match");
        return std::make_unique<BattleStartRecord>(1, 0, 2, "level0");
    }
    void StartBattle(const BattleStartRecord& record) override
    {
        // The load flag becomes part of the text, so a test can tell a battle started in the
        // present scene from one that loads its scene.
        calls.push_back("battle " + record.sceneName + (record.loadScene ? " load" : " in place"));
    }
    CameraControl* GetHolderView(bool networked, int32_t index) override
    {
        // Row 0 holds the local views and row 1 the networked ones. The index is not checked here,
        // so callers must stay within 0 to 2.
        return holderViews[networked ? 1 : 0][index];
    }
    float aspect = 16.0f / 9.0f;
    bool entryUsable = true;
    std::vector<std::string> calls;
    LoginCallback pendingLogin;
    CameraControl* holderViews[2][3] = {};
};

class GameRootTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        time.emplace(&clock, true);
        SetTimeManager(&*time);
        FakeUnitScene::Install(&keep);
        EventBus::Reset();
        GameRoot::SetServices(&services);
        GameRoot::SetSceneStartCallback(nullptr);
        GameMain::ResetInstance();
        GameMain::SetServices(nullptr); // the game image's own goes first
        GameMain::SetServices(&mainServices);
        // This static picks the row of holder views, so a value of 1 left by an earlier test would
        // change the fallbacks.
        BattleStartRecord::LastBattleKind = 0;
    }
    void TearDown() override
    {
        GameRoot::SetSceneStartCallback(nullptr);
        GameRoot::SetServices(nullptr);
        GameMain::ResetInstance();
        GameMain::SetServices(nullptr);
        GameRoot::current = nullptr;
        BattleSession::current = nullptr;
        // Awake opens registration, and several tests end without the OnDestroy that closes it.
        CollisionWorld::SetRegistrationOpen(false);
        EventBus::Reset();
        // The objects are let go only after the static pointers to roots, sessions and GameMain
        // have been cleared.
        keep.clear();
        // The global pointer is cleared before the manager it points to is destroyed.
        SetTimeManager(nullptr);
        time.reset();
        GameTestWorld::TearDown();
    }
    GameRoot* NewRoot()
    {
        // Adding the component does not run Awake or Start; tests call these themselves, in that
        // order when both are needed.
        return FakeUnitScene::Add<GameRoot>(FakeUnitScene::NewObject("Root"));
    }
    template <class T> T* NewComponent(const char* name) { return FakeUnitScene::Add<T>(FakeUnitScene::NewObject(name)); }

    VirtualClock clock{100.0};
    std::optional<TimeManager> time;
    std::vector<script::Rooted<script::Object>> keep;
    FakeRootServices services;
    game_test::RecordingGameMainServices mainServices;
};

TEST_F(GameRootTest, TheRosterHasTwoSlotsAndRefusesOthers)
{
    GameRoot* root = NewRoot();
    // The root already answers as the roster although the test has not called Awake.
    EXPECT_EQ(GameRoot::GetRoster(), root);
    Unit* unit = NewComponent<Unit>("Fighter");
    root->SetRosterUnit(1, unit);
    EXPECT_EQ(root->GetRosterUnit(1), unit);
    EXPECT_EQ(root->GetRosterUnit(0), nullptr);
    EXPECT_EQ(root->GetRosterUnit(-1), nullptr);
    EXPECT_EQ(root->GetRosterUnit(2), nullptr);
    // These are the nearest values outside the two slots. Reading them gives null, as checked
    // above, while writing them raises an error.
    for (int32_t slot : {-1, 2})
    {
        script::Object* raised = game_test::Raised([&] { root->SetRosterUnit(slot, unit); });
        ASSERT_NE(raised, nullptr) << slot;
        EXPECT_EQ(game_test::ClassNameOf(raised), "System.IndexOutOfRangeException");
    }
}

TEST_F(GameRootTest, TheEdgesWidenOnNarrowScreensAndTheLimitsAreCapped)
{
    struct Case
    {
        float minX, maxX, aspect, left, right;
    };
    // The range is scaled around its centre by 16:9 divided by the screen's aspect. At 4:3 the
    // factor is 1.3333, so a half width of 10 becomes 13.3333. At 2:1 it is 0.8889, so 0 to 20,
    // with centre 10, becomes 10 plus or minus 8.8889, which is 1.1111 to 18.8889.
    for (Case c : {Case{-10.0f, 10.0f, 4.0f / 3.0f, -13.333333f, 13.333333f},
                   Case{-10.0f, 10.0f, 16.0f / 9.0f, -10.0f, 10.0f},
                   // A wider screen narrows the range by the same rule.
                   Case{0.0f, 20.0f, 2.0f, 1.1111107f, 18.888889f}})
    {
        GameRoot* root = NewRoot();
        root->minX = c.minX;
        root->maxX = c.maxX;
        services.aspect = c.aspect;
        EXPECT_NEAR(root->GetLeftEdge(), c.left, 1e-5f) << c.aspect;
        EXPECT_NEAR(root->GetRightEdge(), c.right, 1e-5f) << c.aspect;
    }
    GameRoot* root = NewRoot();
    // A new root has no limits of its own and reports the caps.
    EXPECT_FLOAT_EQ(root->GetLimitHigh(), 99999.0f);
    EXPECT_FLOAT_EQ(root->GetLimitLow(), -99999.0f);
    root->limitHigh = 1e9f;
    root->limitLow = -1e9f;
    root->maxX = 1e9f;
    root->minX = -1e9f;
    EXPECT_FLOAT_EQ(root->GetLimitHigh(), 99999.0f);
    EXPECT_FLOAT_EQ(root->GetLimitLow(), -99999.0f);
    // The getter also writes the capped value back, so the field no longer holds 1e9.
    EXPECT_FLOAT_EQ(root->limitHigh, 99999.0f);
    // At 4:3 a range of plus or minus 99999 widens to about 133332 on each side. The edges may
    // therefore pass the cap, while minX and maxX themselves end up held to it.
    services.aspect = 4.0f / 3.0f;
    // Unlimited stays effectively unlimited: the range only grows.
    EXPECT_LT(root->GetLeftEdge(), -99999.0f);
    EXPECT_GT(root->GetRightEdge(), 99999.0f);
    EXPECT_FLOAT_EQ(root->maxX, 99999.0f);
    EXPECT_FLOAT_EQ(root->minX, -99999.0f);
}

TEST_F(GameRootTest, MissingViewsFallBackToTheHolderByBattleKind)
{
    CameraControl* local[3] = {NewComponent<CameraControl>("L0"), NewComponent<CameraControl>("L1"),
                               NewComponent<CameraControl>("L2")};
    CameraControl* networked[3] = {NewComponent<CameraControl>("N0"), NewComponent<CameraControl>("N1"),
                                   NewComponent<CameraControl>("N2")};
    for (int i = 0; i < 3; ++i)
    {
        services.holderViews[0][i] = local[i];
        services.holderViews[1][i] = networked[i];
    }
    GameRoot* root = NewRoot();
    // Kind 0, set in SetUp, uses the local row. The follow and extra views share index 1 there and
    // the overview takes index 0, so local[2] is not expected anywhere.
    EXPECT_EQ(root->GetFollowView(), local[1]);
    EXPECT_EQ(root->GetOverviewView(), local[0]);
    EXPECT_EQ(root->GetExtraView(), local[1]);
    BattleStartRecord::LastBattleKind = 1;
    // The networked row has a different order: follow, overview and extra are 0, 1 and 2. The
    // index has to change together with the row.
    EXPECT_EQ(root->GetFollowView(), networked[0]);
    EXPECT_EQ(root->GetOverviewView(), networked[1]);
    EXPECT_EQ(root->GetExtraView(), networked[2]);

    CameraControl* own = NewComponent<CameraControl>("Own");
    root->followView = own;
    EXPECT_EQ(root->GetFollowView(), own);
    // A destroyed view is no view.
    own->m_NativePtr = nullptr;
    // followView still holds a non-null pointer here, so comparing it with null is not enough: the
    // getter must also treat a cleared native pointer as missing.
    EXPECT_EQ(root->GetFollowView(), networked[0]);
}

TEST_F(GameRootTest, TheDefaultHolderViewsComeFromThePersistentPrefabHolder)
{
    // The interface is created directly because its methods have default bodies, and these are
    // what is tested here.
    IGameRootServices defaults;
    GlobalPrefabs::Set(nullptr);
    EXPECT_EQ(defaults.GetHolderView(false, 0), nullptr);
    auto* holder = NewComponent<GlobalPrefabs>("GlobalPrefabs");
    holder->localView1 = NewComponent<CameraControl>("L1");
    holder->networkedView2 = NewComponent<CameraControl>("N2");
    GlobalPrefabs::Set(holder);
    EXPECT_EQ(defaults.GetHolderView(false, 1), holder->localView1);
    EXPECT_EQ(defaults.GetHolderView(true, 2), holder->networkedView2);
    EXPECT_EQ(defaults.GetHolderView(false, 2), nullptr);
    // A negative index answers null instead of reading outside the views.
    EXPECT_EQ(defaults.GetHolderView(true, -1), nullptr);
    // A holder gone with its scene object answers nothing.
    holder->m_NativePtr = nullptr;
    EXPECT_EQ(defaults.GetHolderView(false, 1), nullptr);
    // The holder is static, so it must be dropped before the next test.
    GlobalPrefabs::Reset();
}

TEST_F(GameRootTest, TheDirectStartLogsInOnceAndStartsTheBattleInPlace)
{
    GameRoot* root = NewRoot();
    root->Awake();
    root->Start();
    // The first entry comes from Awake and the other four from Start. "game main" appears because
    // no GameMain instance exists yet.
    EXPECT_EQ(services.calls,
              (std::vector<std::string>{"camera manager", "launch context", "init services", "game main", "login"}));
    ASSERT_TRUE(services.pendingLogin);
    services.calls.clear();
    // The hook is static but captures this test, so it is cleared as soon as the callback has run.
    // It has to come before the entry is selected.
    GameRoot::afterLogin = [this] { services.calls.push_back("after login"); };
    services.pendingLogin(false);
    GameRoot::afterLogin = nullptr;
    EXPECT_EQ(services.calls,
              (std::vector<std::string>{"after login", "select entry", "local match", "battle level0 in place"}));

    // An entry that names no fighters the battle can make: no match at all.
    services.calls.clear();
    services.entryUsable = false;
    // The stored callback can be run again and repeats the steps after the login. With the entry
    // refused it stops before a local match is made, and "after login" is absent because the hook
    // was cleared.
    services.pendingLogin(false);
    EXPECT_EQ(services.calls, std::vector<std::string>{"select entry"});
}

TEST_F(GameRootTest, TheStepBeforeTheLogInDecidesWhenTheLogInRuns)
{
    std::function<void()> next;
    // The hook receives the rest of the start as a function. Start logs in only through that
    // function, so holding it back delays the login for as long as needed.
    GameRoot::beforeLogin = [&](std::function<void()> go) { next = std::move(go); };
    GameRoot* root = NewRoot();
    root->Awake();
    root->Start();
    // The hook refers to the local variable next, so it must not outlive this test. The function
    // already stored in next keeps working.
    GameRoot::beforeLogin = nullptr;
    EXPECT_EQ(std::count(services.calls.begin(), services.calls.end(), "login"), 0);
    ASSERT_TRUE(next);
    next();
    EXPECT_EQ(services.calls.back(), "login");
}

TEST_F(GameRootTest, AFailedLoginLeavesTheSceneIdleAndAnExistingGameMainIsKept)
{
    auto* main = FakeUnitScene::Add<GameMain>(FakeUnitScene::NewObject("Main"));
    // Awake makes this the instance, which Start must find and keep.
    main->Awake();
    ASSERT_EQ(GameMain::get_Instance(), main);
    GameRoot* root = NewRoot();
    root->Start();
    // "camera manager" is missing because this test skips Awake, and "game main" because an
    // instance already exists.
    EXPECT_EQ(services.calls, (std::vector<std::string>{"launch context", "init services", "login"}));
    services.calls.clear();
    GameRoot::afterLogin = [this] { services.calls.push_back("after login"); };
    // A failed login ends the start at once: not even the afterLogin hook runs.
    services.pendingLogin(true);
    GameRoot::afterLogin = nullptr;
    EXPECT_TRUE(services.calls.empty());
    EXPECT_EQ(GameRoot::GetBattleMode(), 0);
}

TEST_F(GameRootTest, ASceneOpenedByTheFlowRunsItsCallbackOnly)
{
    int started = 0;
    GameRoot::SetSceneStartCallback([&] { ++started; });
    // Each pass stands for one scene with its own root, destroyed before the next is made.
    for (int scene = 0; scene < 2; ++scene)
    {
        GameRoot* root = NewRoot();
        root->Awake();
        root->Start();
        root->OnDestroy();
    }
    // The callback survives the scene change; nothing else is brought up.
    EXPECT_EQ(started, 2);
    // Each Awake adds one entry, and Start adds none once a callback is set: no launch context,
    // services or login.
    EXPECT_EQ(services.calls, (std::vector<std::string>{"camera manager", "camera manager"}));
    EXPECT_EQ(GameMain::get_Instance(), nullptr);
}

TEST_F(GameRootTest, AwakeOpensANewCollisionWorldAndDestroyClosesAndDisposes)
{
    GameRoot* root = NewRoot();
    root->Awake();
    EXPECT_TRUE(CollisionWorld::RegistrationOpen);
    CollisionWorld* first = CollisionWorld::PeekInstance();
    ASSERT_NE(first, nullptr);
    // The second root takes over as the current one although the first was not destroyed.
    GameRoot* next = NewRoot();
    next->Awake();
    EXPECT_NE(CollisionWorld::PeekInstance(), nullptr);
    EXPECT_EQ(GameRoot::GetRoster(), next);

    // The root owns the session StartBattle made: its destruction disposes
    // and frees it.
    static bool freed = false;
    // The flag is static because a local class can't use the function's automatic variables. It is
    // set again here so that a repeated run in the same process starts from false.
    freed = false;
    struct Counted : BattleSession
    {
        using BattleSession::BattleSession;
        ~Counted() override { freed = true; }
    };
    // The session must come from new, since destroying the root deletes it.
    auto* session = new Counted(BattleStartRecord(1, 0, 2, "level0"));
    BattleSession::current = session;
    EventBus::get_Instance()->AddListener(session);
    EXPECT_EQ(GameRoot::GetBattleSession(), session);
    // One call has to close registration, clear the current root and free the session, all of
    // which is checked below.
    next->OnDestroy();
    EXPECT_FALSE(CollisionWorld::RegistrationOpen);
    EXPECT_EQ(GameRoot::GetRoster(), nullptr);
    EXPECT_EQ(GameRoot::GetBattleSession(), nullptr);
    EXPECT_TRUE(freed);
    // Ending a battle that is not there is the null-reference error.
    script::Object* raised = game_test::Raised([] { GameRoot::EndBattle(); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(game_test::ClassNameOf(raised), "System.NullReferenceException");
}

TEST_F(GameRootTest, TheSettingsKeepTheirDefaultsAndTheLastOneIsTheInstance)
{
    auto* settings = NewComponent<BattleSceneSettings>("Settings");
    // The settings become the instance on being added, with no Awake called here.
    EXPECT_EQ(BattleSceneSettings::get_Instance(), settings);
    EXPECT_EQ(settings->countdownLength, 8);
    EXPECT_EQ(settings->setting0, 1);
    EXPECT_EQ(settings->setting1, 3);
    EXPECT_EQ(settings->setting2, 0);
    settings->OnDestroy();
    EXPECT_EQ(BattleSceneSettings::get_Instance(), nullptr);
}

// The game's battle services: the match's kind from the match context (99
// without a set-up), the battle's kind only while a battle is set up or
// runs, the automatic-input level from the settings (0 outside 0..3); the
// game's image installs them.
TEST_F(GameRootTest, TheBattleServicesReadTheMatchTheBattleAndTheSettings)
{
    EXPECT_NE(dynamic_cast<GameBattleServices*>(&BattleServices::Get()), nullptr);
    // This hides the fixture's fake services of the same name, so the calls below reach the game's
    // own class.
    GameBattleServices services;
    MatchContext::ResetInstance();
    EXPECT_EQ(services.GetBattleKind(), kMatchNone);
    GetMatchContext()->SetSetup(std::make_unique<LocalMatchSetup>());
    EXPECT_EQ(services.GetBattleKind(), kMatchLocal);

    // A record alone is not a battle: the kind stays kMatchNone until current points to a session.
    BattleStartRecord record(1, 0, 2, "Arena");
    EXPECT_EQ(services.GetSessionBattleKind(), kMatchNone);
    BattleSession session(record);
    BattleSession::current = &session;
    EXPECT_EQ(services.GetSessionBattleKind(), 1);
    // The session lives on the stack, so the static pointer has to be cleared before the test
    // ends.
    BattleSession::current = nullptr;
    EXPECT_EQ(services.GetSessionBattleKind(), kMatchNone);

    GameSettings* settings = GameSettings::get_Instance();
    // Only the first pair names its type, which fixes the element type for the rest. Values from 0
    // to 3 pass through, while 4 gives 0 and not the nearest level, 3.
    for (auto [setting, level] : {std::pair{2, 2}, {0, 0}, {3, 3}, {4, 0}, {-1, 0}})
    {
        settings->set_parameterLevel(setting);
        EXPECT_EQ(services.GetAutoInputLevel(), level) << setting;
    }
    GameSettings::ResetInstance();
    MatchContext::ResetInstance();
}

// The battle's countdown is the scene settings' length (at least a second);
// without settings it is the road's default.
TEST_F(GameRootTest, TheSceneSettingsCountdownLengthIsTheBattlesCountdown)
{
    MatchRoad road;
    // The road's default equals the default of the scene settings, so 8 can't show which one was
    // read. The loop below therefore uses other lengths.
    EXPECT_EQ(road.GetCountdownLength(), 8);
    auto* settings = NewComponent<BattleSceneSettings>("Settings");
    // 5 and 12 are taken as they are, while 0 and -4 are raised to 1.
    for (auto [length, countdown] : {std::pair{5, 5}, {12, 12}, {0, 1}, {-4, 1}})
    {
        settings->countdownLength = length;
        EXPECT_EQ(road.GetCountdownLength(), countdown) << length;
    }
    settings->OnDestroy();
    // The last length gave 1, so getting 8 again shows that the destroyed settings are no longer
    // read.
    EXPECT_EQ(road.GetCountdownLength(), 8);
}
} // namespace

namespace
{
TEST_F(GameRootTest, TheCurrentEntryComesFromTheStartDataOrNotAtAll)
{
    ScratchSandbox preferences; // the profile reader stores some
    struct Case
    {
        const char* data;
        bool found;
        std::array<int32_t, 3> ids;
    };
    // Index 1 picks the second entry, whose id 0 is valid, and of four ids the first three are
    // taken. The rest must find nothing: an index past the end, negative or absent, too few ids,
    // an id that is text, an entry that is a number, and an index given as text beside entries
    // that are no list.
    const Case cases[] = {
        {R"({"currentEntry":1,"entries":[{"ids":[1,2,3]},{"ids":[0,3,5]}]})", true, {0, 3, 5}},
        {R"({"currentEntry":0,"entries":[{"ids":[7,8,9,10]}]})", true, {7, 8, 9}},
        {R"({"currentEntry":2,"entries":[{"ids":[1,2,3]}]})", false, {}},
        {R"({"currentEntry":-1,"entries":[{"ids":[1,2,3]}]})", false, {}},
        {R"({"entries":[{"ids":[1,2,3]}]})", false, {}},
        {R"({"currentEntry":0,"entries":[{"ids":[1,2]}]})", false, {}},
        {R"({"currentEntry":0,"entries":[{"ids":[1,"x",3]}]})", false, {}},
        {R"({"currentEntry":0,"entries":[7]})", false, {}},
        {R"({"currentEntry":"0","entries":{"ids":[1,2,3]}})", false, {}},
        // A profile field of the wrong kind: the entry beside it is not used.
        {R"({"currentEntry":0,"entries":[{"ids":[1,2,3]}],"progress":{"step":"20"}})", false, {}},
    };
    for (const Case& c : cases)
    {
        DirectStartServices services;
        // A later answer without an entry forgets an earlier one.
        services.LoadPlayerData(zz::game::JsonParser::Parse(zz::game::FromUtf8(
                                                                R"({"currentEntry":0,"entries":[{"ids":[4,4,4]}]})"))
                                    .AsObject());
        // A profile the player model cannot read raises its error again.
        try
        {
            // The entry 4, 4, 4 loaded just before is valid, so a load that left the old state in
            // place would report it as found and fail the cases that expect none.
            services.LoadPlayerData(zz::game::JsonParser::Parse(zz::game::FromUtf8(c.data)).AsObject());
        }
        catch (const std::exception&)
        {
        }
        std::array<int32_t, 3> ids{};
        // This runs after a load that threw as well: the error must not leave an entry behind,
        // neither the earlier one nor the one in the rejected data.
        EXPECT_EQ(services.GetCurrentEntry(ids), c.found) << c.data;
        // The ids are compared only when an entry was found; what the array holds otherwise is
        // left open.
        if (c.found)
        {
            EXPECT_EQ(ids, c.ids) << c.data;
        }
    }
}
} // namespace
