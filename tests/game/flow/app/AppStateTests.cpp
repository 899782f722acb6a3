// The application state machine: entries delivered to the controller (or
// not), the arguments, the menu scene load from other scenes, the two roads
// through the transit scene and the loading view.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/flow/EventBus.h"
#include "game/flow/GameTime.h"
#include "game/flow/app/AppState.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;
using Args = script::ArrayOf<script::Object*>;

// One list shared by the fake services and the fake controller, so a test can check the order of
// calls across both.
struct Calls
{
    std::vector<std::string> list;
    void Add(const std::string& call) { list.push_back(call); }
};

// Writes each request down and carries none out. LoadScene in particular leaves the scene name as
// it was, so a test must set scene itself to play the finished load.
class FakeServices : public IAppStateServices
{
public:
    explicit FakeServices(Calls& calls) : calls(calls) {}
    std::string GetActiveSceneName() override { return scene; }
    void LoadScene(const std::string& name) override { calls.Add("load " + name); }
    void LoadSceneByIndex(int32_t index) override { calls.Add("load #" + std::to_string(index)); }
    void ApplyQualitySetting() override { calls.Add("quality"); }
    void SetSleepTimeout(int32_t value) override { calls.Add("sleep " + std::to_string(value)); }
    void UnloadUnusedAssets() override { calls.Add("unload"); }
    void CollectGarbage() override { calls.Add("gc"); }
    void CloseAllScreens() override { calls.Add("close"); }
    void ReleaseAllScreens() override { calls.Add("release"); }
    void ResetCameraViews() override { calls.Add("views"); }
    void PlayMusic(const std::string& name) override { calls.Add("music " + name); }
    void StopAllSounds() override { calls.Add("stop"); }
    void EnsureAudioPool() override { calls.Add("pool"); }
    void ReleaseCombatSounds() override { calls.Add("sounds"); }
    void ReleasePrefabCache() override { calls.Add("prefabs"); }
    void DestroyDrawCalls() override { calls.Add("drawcalls"); }
    Calls& calls;
    std::string scene = "Menu";
};

// One delivery to the controller. The array is compared by address only, never read.
struct Entry
{
    int32_t previous;
    int32_t state;
    script::Array* args;
};

// Plays both the controller and the menu scene's hooks, which is why the fixture passes it twice
// to SetStateController.
class FakeController : public IAppStateController, public IMenuSceneHooks
{
public:
    explicit FakeController(Calls& calls) : calls(calls) {}
    // Entries go to their own list and not into the shared one, so the expected call lists show no
    // deliveries.
    void Enter(int32_t previous, const TransitionArgs& entry) override
    {
        entries.push_back({previous, entry.state, entry.args.Get()});
    }
    void OnLeaveMenus() override { calls.Add("leave menus"); }
    void Back() override { ++backs; }
    // Differs from 0, the answer expected when no controller is set.
    int32_t GetShownState() override { return 10; }
    void OnScreensReleased() override { calls.Add("hooks released"); }
    Calls& calls;
    std::vector<Entry> entries;
    int backs = 0;
};

// Keeps its own list because one test has two views and must tell which of them was called.
class FakeView : public ILoadingView
{
public:
    void OnStateLeave() override { calls.push_back("leave"); }
    void OnAttached() override { calls.push_back("attached"); }
    void OnDetached() override { calls.push_back("detached"); }
    // std::to_string writes six decimals, so 0.25 is recorded as "progress 0.250000".
    void SetProgress(float progress) override { calls.push_back("progress " + std::to_string(progress)); }
    std::vector<std::string> calls;
};

// Counts the scene-load events on the bus and ignores all other ids.
class SceneLoads : public script::Object, public IEventListener
{
public:
    void OnEvent(int32_t id, Args) override
    {
        if (id == AppState::kSceneLoadEvent)
            ++count;
    }
    int count = 0;
};

// Makes the listener class and its interface known to the script runtime, so script::New can
// create it and the bus can call OnEvent on it.
void RegisterSceneLoads(script::ImageBuilder& b)
{
    b.Class<SceneLoads>("", "SceneLoads").Implements<IEventListener>().VirtualMethod("OnEvent", &SceneLoads::OnEvent);
}

script::Object* BoxInt(int32_t n)
{
    return script::Box(script::ClassOf<int32_t>(), &n);
}

// What the continuation last received and how often it ran. These are globals because the
// continuation is passed as a plain function pointer.
ILoadingView* g_ContinuedView = nullptr;
script::Object* g_ContinuedValue = nullptr;
int g_Continued = 0;
void Continue(ILoadingView* view, script::Object* value)
{
    g_ContinuedView = view;
    g_ContinuedValue = value;
    ++g_Continued;
}

class AppStateTest : public game_test::GameTestWorld
{
protected:
    // The image with the extra listener class is chosen once for the suite, before any test's
    // SetUp creates an object of that class.
    static void SetUpTestSuite() { UseTestImage(&RegisterSceneLoads); }
    void SetUp() override
    {
        GameTestWorld::SetUp();
        EventBus::Reset();
        AppState::Reset();
        AppState::SetServices(nullptr); // the game image's own goes first
        AppState::SetServices(&services);
        AppState::SetStateController(&controller, &controller);
        loads = script::New<SceneLoads>();
        // Added after the bus was reset above, so the listener is on the bus the test will use.
        EventBus::get_Instance()->AddListener(loads.Get());
        // The continuation's globals outlive a test, so they are cleared for each one.
        g_Continued = 0;
        g_ContinuedView = nullptr;
        g_ContinuedValue = nullptr;
    }
    void TearDown() override
    {
        AppState::Reset();
        // The fake services are a member of the fixture and die with it, so the pointer to them is
        // taken out here.
        AppState::SetServices(nullptr);
        EventBus::Reset();
        GameTestWorld::TearDown();
    }
    static Args OneArg(int32_t value)
    {
        Args args = Args::New(1);
        args[0] = BoxInt(value);
        return args;
    }
    // Runs a fresh scene-loaded routine to its end; returns its stages.
    static int RunSceneLoaded()
    {
        script::IEnumerator routine = AppState::SceneLoadedRoutine();
        // The count starts at 1 for the stretch before the first yield: a routine that ends at
        // once gives 1, one with a single yield gives 2.
        int stages = 1;
        while (routine.MoveNext())
            ++stages;
        return stages;
    }
    // Must be declared before the two fakes: members are initialised in declaration order and both
    // bind a reference to it.
    Calls calls;
    FakeServices services{calls};
    FakeController controller{calls};
    script::Rooted<SceneLoads> loads;
};

TEST_F(AppStateTest, EnteringTheCurrentStateAgainDeliversItWithItselfAsPrevious)
{
    AppState::GoToAppState(6, Args());
    AppState::GoToAppState(10, OneArg(4));
    // A repeated state is not filtered out: the previous numbers run 0, 6, 10, and the screens are
    // closed and the music requested a third time.
    AppState::GoToAppState(10, OneArg(4));
    ASSERT_EQ(controller.entries.size(), 3u);
    EXPECT_EQ(controller.entries[0].previous, 0);
    EXPECT_EQ(controller.entries[1].previous, 6);
    EXPECT_EQ(controller.entries[1].state, 10);
    EXPECT_EQ(controller.entries[2].previous, 10);
    EXPECT_EQ(controller.entries[2].state, 10);
    EXPECT_EQ(AppState::GetPendingState(), 0);
    EXPECT_EQ(AppState::GetAppState(), 10);
    // In the menu scene nothing is loaded; the menu music plays each time.
    EXPECT_EQ(loads->count, 0);
    EXPECT_EQ(calls.list, (std::vector<std::string>{"close", "music MenuTheme", "close", "music MenuTheme", "close",
                                                    "music MenuTheme"}));
}

TEST_F(AppStateTest, ArgumentsReachTheControllerAndAnEmptyArrayArrivesAsNull)
{
    Args one = OneArg(42);
    AppState::GoToAppState(2, one);
    // An array of length zero arrives as null, so the controller can't tell it from no arguments
    // at all; a filled one arrives as the same object.
    AppState::GoToAppState(6, Args::New(0));
    AppState::GoToAppState(8, Args());
    ASSERT_EQ(controller.entries.size(), 3u);
    EXPECT_EQ(controller.entries[0].args, one.Get());
    EXPECT_EQ(controller.entries[1].args, nullptr);
    EXPECT_EQ(controller.entries[2].args, nullptr);
}

TEST_F(AppStateTest, OutsideTheMenuSceneTheMenuLoadsAndTheEntryFollowsTheLoadExceptForHome)
{
    for (const char* scene : {"Battle", "Transit"})
    {
        SCOPED_TRACE(scene);
        // The reset drops the controller, which is set again below. The services stay installed,
        // as the calls recorded afterwards show.
        AppState::Reset();
        AppState::SetStateController(&controller, &controller);
        controller.entries.clear();
        calls.list.clear();
        loads->count = 0;
        services.scene = scene;

        // Outside the menu scene the state's entry waits: the menu load is requested, but the
        // controller hears nothing until the scene-loaded routine runs with the menu as active
        // scene.
        AppState::GoToAppState(7, Args());
        EXPECT_EQ(loads->count, 1);
        EXPECT_EQ(calls.list, (std::vector<std::string>{"close", "load Menu", "quality", "music MenuTheme"}));
        EXPECT_TRUE(controller.entries.empty());
        services.scene = "Menu";
        EXPECT_EQ(RunSceneLoaded(), 1);
        ASSERT_EQ(controller.entries.size(), 1u);
        EXPECT_EQ(controller.entries[0].state, 7);

        // Home is entered by the menu scene itself.
        services.scene = scene;
        // State 6 requests the menu load too, bringing the count to 2, but the routine delivers no
        // entry for it, so the entries stay at one.
        AppState::GoToAppState(6, Args());
        services.scene = "Menu";
        RunSceneLoaded();
        EXPECT_EQ(controller.entries.size(), 1u);
        EXPECT_EQ(loads->count, 2);
    }
}

TEST_F(AppStateTest, StateZeroWarnsStoresNothingButStillShiftsTheNumbers)
{
    AppState::GoToAppState(8, Args());
    calls.list.clear();
    game_test::Log().clear();
    // From state 8 the running numbers shift to previous 8 and current 0, while the stored
    // application state keeps 8. The two are separate values and differ after this call.
    AppState::GoToAppState(0, Args());
    EXPECT_EQ(game_test::CountLog(2), 1);
    EXPECT_EQ(game_test::Log().back().text, AppState::kNoStateWarning);
    EXPECT_EQ(AppState::GetAppState(), 8);
    EXPECT_EQ(AppState::GetPreviousState(), 8);
    EXPECT_EQ(AppState::GetCurrentState(), 0);
    EXPECT_EQ(controller.entries.size(), 1u);
    // No screen closing for the refused state; the entry step still ran.
    EXPECT_EQ(calls.list, std::vector<std::string>{"music MenuTheme"});
}

TEST_F(AppStateTest, TheBattleStateIsWrittenDirectlyAndIsNoMenuState)
{
    AppState::GoToAppState(10, Args());
    // SetAppState writes the stored state alone: the current number stays 10 and the controller
    // gets no entry.
    AppState::SetAppState(13);
    EXPECT_EQ(AppState::GetAppState(), 13);
    EXPECT_EQ(AppState::GetCurrentState(), 10);
    EXPECT_EQ(controller.entries.size(), 1u);

    struct Case
    {
        int32_t state;
        bool menu;
    };
    // The cases cover both edges of the excluded range: 11 and 16 count as menu states, 12 to 15
    // do not, and neither does 0.
    for (Case c : {Case{0, false}, Case{2, true}, Case{4, true}, Case{6, true}, Case{11, true}, Case{12, false},
                   Case{13, false}, Case{14, false}, Case{15, false}, Case{16, true}})
    {
        AppState::SetAppState(c.state);
        EXPECT_EQ(AppState::IsInGameState(), c.menu) << c.state;
    }
    // Back reaches the controller only in a menu state.
    AppState::SetAppState(13);
    AppState::Back();
    // Of the two Back calls only this one, in state 6, gets through; the one in state 13 is
    // dropped, hence a count of 1.
    AppState::SetAppState(6);
    AppState::Back();
    EXPECT_EQ(controller.backs, 1);
}

TEST_F(AppStateTest, AnEntryAfterStateFiveIsNotDelivered)
{
    AppState::GoToAppState(5, Args());
    // Leaving state 5 suppresses the delivery only. The numbers still move on to previous 5 and
    // current 6, so a later entry sees 6 as its previous state.
    AppState::GoToAppState(6, Args());
    ASSERT_EQ(controller.entries.size(), 1u);
    EXPECT_EQ(controller.entries[0].state, 5);
    EXPECT_EQ(AppState::GetPreviousState(), 5);
    EXPECT_EQ(AppState::GetCurrentState(), 6);
}

TEST_F(AppStateTest, ReturningViaTransitStoresAtOnceAndEntersAfterTheCleanUp)
{
    AppState::GoToAppState(6, Args());
    AppState::SetAppState(13);
    services.scene = "Battle";
    calls.list.clear();
    Args args = OneArg(3);
    // The target 2 is stored at once, but the current number drops to 0 until the transit scene
    // has done its work. That is why the entry later reports 0 as previous, not 6 or 13.
    AppState::ReturnViaTransit(2, args);
    EXPECT_EQ(AppState::GetAppState(), 2);
    EXPECT_EQ(AppState::GetCurrentState(), 0);
    EXPECT_EQ(calls.list, (std::vector<std::string>{"sleep -2", "close", "load Transit"}));
    EXPECT_EQ(loads->count, 1);

    services.scene = "Transit";
    calls.list.clear();
    // The clean-up is split by one yield: the first step readies the audio pool and releases
    // sounds and prefabs, the second frees the rest and requests the menu. Each step is checked
    // with a fresh call list.
    script::IEnumerator routine = AppState::SceneLoadedRoutine();
    ASSERT_TRUE(routine.MoveNext());
    EXPECT_EQ(calls.list, (std::vector<std::string>{"pool", "sounds", "prefabs"}));
    EXPECT_EQ(AppState::GetCurrentState(), 0);
    calls.list.clear();
    EXPECT_FALSE(routine.MoveNext());
    EXPECT_EQ(calls.list, (std::vector<std::string>{"drawcalls", "unload", "gc", "gc", "stop", "load Menu", "quality",
                                                    "music MenuTheme"}));
    EXPECT_EQ(AppState::GetCurrentState(), 2);
    EXPECT_EQ(AppState::GetPreviousState(), 0);
    // This road uses the transit scene's callback slot, and the slot is empty again once the
    // routine has ended.
    EXPECT_EQ(AppState::GetTransitCallback(), nullptr);
    // Still only the entry for state 6: the active scene is the transit one, so the new entry
    // waits for the menu's own scene-loaded run.
    EXPECT_EQ(controller.entries.size(), 1u);

    services.scene = "Menu";
    RunSceneLoaded();
    ASSERT_EQ(controller.entries.size(), 2u);
    EXPECT_EQ(controller.entries[1].previous, 0);
    EXPECT_EQ(controller.entries[1].state, 2);
    // The arguments survive both scene loads as the same array object.
    EXPECT_EQ(controller.entries[1].args, args.Get());
}

TEST_F(AppStateTest, EnteringTheBattleSceneReleasesTheMenusAndRunsTheContinuationOnce)
{
    AppState::GoToAppState(6, Args());
    FakeView view;
    AppState::SetLoadingView(&view);
    calls.list.clear();
    script::Object* value = BoxInt(77);
    AppState::EnterBattleScene(value, &Continue);
    EXPECT_EQ(AppState::GetPreviousState(), 0);
    // The order matters: the controller and the hooks are told before all screens are released,
    // and the transit scene is requested last.
    EXPECT_EQ(calls.list, (std::vector<std::string>{"leave menus", "sleep -1", "close", "views", "hooks released",
                                                    "release", "load Transit"}));
    services.scene = "Transit";
    // Two stages, as on the way back. The continuation receives the loading view set above and the
    // very value object that was handed in.
    EXPECT_EQ(RunSceneLoaded(), 2);
    EXPECT_EQ(g_Continued, 1);
    EXPECT_EQ(g_ContinuedView, &view);
    EXPECT_EQ(g_ContinuedValue, value);
    // A second run in the same scene finds no continuation left, so it can't start the battle
    // twice.
    RunSceneLoaded();
    EXPECT_EQ(g_Continued, 1);
    // Other scenes end the routine at once.
    services.scene = "Level";
    EXPECT_EQ(RunSceneLoaded(), 1);
}

TEST_F(AppStateTest, TheLoadingViewIsOptionalAndASecondOneWarnsAndReplaces)
{
    // Without a view, progress and clearing are ignored silently.
    AppState::SetLoadingProgress(0.5f);
    AppState::ClearLoadingView();
    EXPECT_EQ(game_test::CountLog(2), 0);

    FakeView first;
    FakeView second;
    AppState::SetLoadingView(&first);
    // The attached view is told of the state change, which puts "leave" in the first view's list
    // only.
    AppState::GoToAppState(6, Args());
    // The new view takes over with a warning. The old one gets no "detached", so a replaced view
    // can't rely on that call.
    AppState::SetLoadingView(&second);
    EXPECT_EQ(game_test::CountLog(2), 1);
    EXPECT_EQ(game_test::Log().back().text, AppState::kSecondViewWarning);
    AppState::SetLoadingProgress(0.25f);
    AppState::ClearLoadingView();
    // Clearing again does nothing: the second view is detached once.
    AppState::ClearLoadingView();
    EXPECT_EQ(first.calls, (std::vector<std::string>{"attached", "leave"}));
    EXPECT_EQ(second.calls, (std::vector<std::string>{"attached", "progress 0.250000", "detached"}));
    EXPECT_EQ(AppState::GetLoadingView(), nullptr);
}

TEST_F(AppStateTest, WithoutAControllerNothingIsDelivered)
{
    // With the single argument the hooks are left unset too, so no "hooks released" may appear
    // even when the battle scene is entered.
    AppState::SetStateController(nullptr);
    AppState::GoToAppState(10, Args());
    // A null value and a null continuation are accepted here.
    AppState::EnterBattleScene(nullptr, nullptr);
    // A menu state is set so that Back isn't stopped by the state; what keeps the count at 0 is
    // the absent controller.
    AppState::SetAppState(6);
    AppState::Back();
    EXPECT_EQ(AppState::GetShownState(), 0);
    EXPECT_TRUE(controller.entries.empty());
    EXPECT_EQ(controller.backs, 0);
    EXPECT_EQ(std::count(calls.list.begin(), calls.list.end(), "hooks released"), 0);
}
} // namespace
