// The menu state screens and the state history: arguments read (and wrong
// ones), what each Enter opens and moves, the fade-in, the tab states, the
// controller's history and screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/flow/EventBus.h"
#include "game/flow/app/StateScreens.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;
using Args = script::ArrayOf<script::Object*>;

// Stands in for the screen services. Actions append short text to one ordered list, so a test
// compares the whole sequence at once; the plain queries answer from the public fields and leave
// no entry, so a screen may ask them any number of times without upsetting an expected list.
class RecordingScreens : public IStateScreenServices
{
public:
    bool CloseAllScreens() override
    {
        // Recorded before the answer is given, so a refused close still shows as "closeAll".
        calls.push_back("closeAll");
        return closes;
    }
    void ShowBackConfirm() override { calls.push_back("confirm"); }
    bool HasPanelController() override { return panel; }
    void SelectTab(int32_t tab) override { calls.push_back("tab " + std::to_string(tab)); }
    void UpdatePanelController() override { calls.push_back("panel"); }
    void ShowScreenExclusive(int32_t state, bool fromTwo) override
    {
        // The suffix appears only when the flag is set: state 8 gives "open 8" or "open 8 from 2".
        calls.push_back("open " + std::to_string(state) + (fromTwo ? " from 2" : ""));
    }
    void OpenCharacterScreen(int32_t id) override { calls.push_back("character " + std::to_string(id)); }
    void OpenHomeScreen() override { calls.push_back("home"); }
    void OpenAccountScreen(int32_t which) override { calls.push_back("account " + std::to_string(which)); }
    void RefreshAccount() override { calls.push_back("refreshAccount"); }
    void OpenTenScreen(TabPayload* payload, int32_t amount) override
    {
        // A null payload is written as "null" rather than read, so "ten null 5" means no payload
        // and amount 5, while "ten 3 5" means a payload whose tab is 3.
        calls.push_back("ten " + std::string(payload != nullptr ? std::to_string(payload->tab) : "null") + " " +
                        std::to_string(amount));
    }
    float GetAlpha() override { return alpha; }
    void SetAlpha(float value) override
    {
        // The value is kept for GetAlpha to read back, and each one set goes to its own list, so
        // fade steps do not mix with the recorded calls.
        alpha = value;
        alphas.push_back(value);
    }
    bool FindSceneObject(const std::string&) override { return sceneObject; }
    void SetViewTransform(const std::string&, const std::string&, const std::string&) override
    {
        calls.push_back("view");
    }
    void StartCameraTransition(const std::string&, bool flag) override
    {
        calls.push_back(std::string("transition ") + (flag ? "true" : "false"));
    }
    void StopCameraTransition() override { calls.push_back("stopTransition"); }
    void ResetSceneCamera() override { calls.push_back("resetCamera"); }
    void AimCamera(const std::string&) override { calls.push_back("aim"); }
    bool IsNearMaxRank() override { return nearMax; }
    bool IsAtMaxRank() override { return atMax; }
    int32_t GetProgressStep() override { return step; }
    int32_t GetAccountMode() override { return accountMode; }
    void SetAccountNotice(bool) override { calls.push_back("notice"); }
    void SetShopUpdated(bool) override { calls.push_back("shopUpdated"); }
    void ResumeProgress() override { calls.push_back("resume"); }
    void ReportStep(int32_t s) override { calls.push_back("report " + std::to_string(s)); }
    void ConnectLinkIfClosed() override { calls.push_back("connect"); }
    bool ServerDataEmpty() override { return serverEmpty; }
    void RefreshServerData() override { calls.push_back("refreshServer"); }
    int32_t GetPreviousState() override { return previous; }
    void ClearLoadingView() override { calls.push_back("clearView"); }
    void StartRoutine(script::IEnumerator routine) override
    {
        // "fade" marks the moment the routine is handed over, not when it runs. The handle keeps
        // the routine object reachable until RunRoutines steps and frees it.
        calls.push_back("fade");
        routines.push_back(script::GCHandleNew(routine.Get(), false));
    }
    script::Object* EndOfFrame() override { return nullptr; }
    // A fixed frame time makes the number of fade steps the same in every run.
    float DeltaTime() override { return 0.25f; }
    // Runs the started routines to their ends; the number of steps each took.
    std::vector<int> RunRoutines()
    {
        std::vector<int> steps;
        for (script::GCHandle h : routines)
        {
            script::IEnumerator r(script::GCHandleGetTarget(h));
            int n = 0;
            // Counts the MoveNext calls that returned true; the last one, which ends the routine,
            // is not counted. The yielded value is ignored, so a null from EndOfFrame does no
            // harm.
            while (r.MoveNext())
                ++n;
            steps.push_back(n);
            script::GCHandleFree(h);
        }
        // The handles are already freed, so the list must be emptied: TearDown calls this again
        // and would otherwise use them a second time.
        routines.clear();
        return steps;
    }

    std::vector<std::string> calls;
    std::vector<float> alphas;
    std::vector<script::GCHandle> routines;
    float alpha = 1.0f;
    bool closes = true;
    bool panel = true;
    bool sceneObject = true;
    bool nearMax = false;
    bool atMax = false;
    bool serverEmpty = false;
    int32_t step = 5;
    // None of the modes 0 to 3 that the account test sets.
    int32_t accountMode = -1;
    int32_t previous = 6;
};

// Writes into the same list as the screen services, so the tests can check where a hook falls
// between the service calls. It holds a reference, so the list must outlive it.
class RecordingHooks : public IStateSceneHooks
{
public:
    explicit RecordingHooks(std::vector<std::string>& calls) : calls(calls) {}
    void Hook1() override { calls.push_back("hook1"); }
    void Hook2(const CharacterChoice& c) override { calls.push_back("hook2 " + std::to_string(c.id)); }
    void Hook3() override { calls.push_back("hook3"); }
    std::vector<std::string>& calls;
};

class StateScreenTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        IStateScreen::SetServices(nullptr); // the game image's own goes first
        IStateScreen::SetServices(&screens);
        // Drops what the set-up itself logged, so the warning counts start from zero.
        game_test::Log().clear();
    }
    void TearDown() override
    {
        // Ends fades a test left waiting, which frees their handles, while the services and the
        // script world are still in place. The two lines after it take those down in that order.
        screens.RunRoutines();
        IStateScreen::SetServices(nullptr);
        GameTestWorld::TearDown();
    }
    // Builds the argument array of a transition from object pointers. The comma fold runs left to
    // right, so the first item lands at index 0, the second at 1.
    template <class... T> static Args Make(T*... items)
    {
        Args args = Args::New(sizeof...(T));
        int32_t i = 0;
        (script::ArraySetReference(args.Get(), i++, items), ...);
        return args;
    }
    // The box carries the class of T, and the screens tell arguments apart by it: Boxed(false) is
    // accepted by state 8, while a boxed int32_t there is logged as wrong.
    template <class T> static script::Object* Boxed(T value) { return script::Box(script::ClassOf<T>(), &value); }
    // Runs Setup before Enter, as the arguments must be in place first. The state must be one that
    // has a screen, since the pointer is used unchecked. A caller that ignores the result destroys
    // the screen at once, so a fade it queued runs later without it.
    std::unique_ptr<IStateScreen> Entered(int32_t state, Args args)
    {
        std::unique_ptr<IStateScreen> screen = CreateStateScreen(state);
        screen->Setup(&hooks, TransitionArgs{state, args});
        screen->Enter();
        return screen;
    }

    RecordingScreens screens;
    // Must stay below screens: members are built in declaration order, and this one binds to the
    // list inside it.
    RecordingHooks hooks{screens.calls};
};

TEST_F(StateScreenTest, AnEmptyHistoryPeeksStateZeroAndPopsWithAWarningOnly)
{
    StateHistory history;
    // Peeking at nothing yields a usable value, state 0 with null arguments, at the cost of one
    // warning; the Pop below adds the second.
    TransitionArgs empty = history.Peek();
    EXPECT_EQ(empty.state, 0);
    EXPECT_EQ(empty.args.Get(), nullptr);
    EXPECT_EQ(game_test::CountLog(2), 1);
    history.Pop();
    EXPECT_EQ(game_test::CountLog(2), 2);

    Args args = Make(Boxed<int32_t>(3));
    history.Push(TransitionArgs{7, Args::New(0)});
    history.Push(TransitionArgs{2, args});
    EXPECT_EQ(history.Count(), 2);
    EXPECT_EQ(history.Peek().state, 2);
    // Compares pointers: the history hands back the same argument array, not a copy.
    EXPECT_EQ(history.Peek().args.Get(), args.Get());
    history.Pop();
    EXPECT_EQ(history.Peek().state, 7);
    history.Clear();
    EXPECT_EQ(history.Count(), 0);
}

TEST_F(StateScreenTest, EveryStateHasItsScreenAndTabState)
{
    // Pairs of state and tab state. State 11 is the one that differs, sharing tab state 7 with
    // state 7.
    const std::pair<int32_t, int32_t> cases[] = {{2, 2}, {6, 6}, {7, 7}, {8, 8}, {10, 10}, {11, 7}};
    for (auto [state, tab] : cases)
    {
        std::unique_ptr<IStateScreen> screen = CreateStateScreen(state);
        ASSERT_NE(screen, nullptr) << state;
        EXPECT_EQ(screen->GetTabState(), tab) << state;
        EXPECT_EQ(screen->Reserved(), 0);
    }
    // A state without a screen gives null, so callers have to check before using the result.
    EXPECT_EQ(CreateStateScreen(3), nullptr);
    EXPECT_EQ(CreateStateScreen(13), nullptr);
}

TEST_F(StateScreenTest, BlockingBackAndLeaveFollowEachClass)
{
    // With no panel controller, states 7, 8, 10 and 11 report themselves blocked, while 6 and 2 do
    // not.
    screens.panel = false;
    for (int32_t state : {7, 8, 10, 11})
        EXPECT_TRUE(CreateStateScreen(state)->IsBlocked()) << state;
    EXPECT_FALSE(CreateStateScreen(6)->IsBlocked());
    EXPECT_FALSE(CreateStateScreen(2)->IsBlocked());
    CreateStateScreen(2)->OnBack();
    EXPECT_TRUE(CreateStateScreen(2)->Leave());
    // State 2 ignores back and leaves without closing anything; state 6 below asks for
    // confirmation and closes the screens.
    EXPECT_TRUE(screens.calls.empty());
    CreateStateScreen(6)->OnBack();
    CreateStateScreen(6)->Leave();
    EXPECT_EQ(screens.calls, (std::vector<std::string>{"confirm", "closeAll"}));
}

TEST_F(StateScreenTest, StateEightFromStateTwoSkipsTheCameraResetAndFadesInItsVariant)
{
    screens.previous = 2;
    // An empty argument array selects the fade. Coming from state 2, "resetCamera" is missing and
    // the transition flag is true.
    Entered(8, Args::New(0));
    EXPECT_EQ(screens.calls, (std::vector<std::string>{"hook3", "stopTransition", "transition true", "fade"}));
    screens.alpha = 0.5f;
    screens.RunRoutines();
    // The opening happens inside the routine, after the entered screen is gone, and still carries
    // the "from 2" variant.
    EXPECT_EQ(screens.calls.back(), "open 8 from 2");

    screens.calls.clear();
    screens.previous = 6;
    Entered(8, Args::New(0));
    EXPECT_EQ(screens.calls,
              (std::vector<std::string>{"hook3", "stopTransition", "resetCamera", "transition false", "fade"}));

    screens.calls.clear();
    // A false argument turns the fade off: the camera is aimed and the screen opens within Enter,
    // with no transition and no camera reset, though the previous state is still 6.
    Entered(8, Make(Boxed(false)));
    EXPECT_EQ(screens.calls, (std::vector<std::string>{"hook3", "stopTransition", "aim", "open 8"}));
}

TEST_F(StateScreenTest, TheFadeInOpensAtAlphaZeroAndRisesToOne)
{
    Entered(11, Args::New(0));
    screens.calls.clear();
    screens.StartRoutine(IStateScreen::FadeIn([this] { screens.calls.push_back("opened"); }));
    std::vector<int> steps = screens.RunRoutines();
    EXPECT_EQ(screens.calls, (std::vector<std::string>{"fade", "opened"}));
    // 0, then +0.25/0.6 per frame until not below 1, then exactly 1.
    ASSERT_EQ(screens.alphas.size(), 5u);
    EXPECT_FLOAT_EQ(screens.alphas[0], 0.0f);
    EXPECT_NEAR(screens.alphas[1], 0.4167f, 1e-3);
    // The rise is not clamped: 0.4167, 0.8333, 1.25. The closing step is what brings it to exactly
    // 1.
    EXPECT_NEAR(screens.alphas[3], 1.25f, 1e-3);
    EXPECT_FLOAT_EQ(screens.alphas[4], 1.0f);
    // A single entry of 5 steps, so entering state 11 above queued no routine of its own.
    EXPECT_EQ(steps, std::vector<int>{5});
}

TEST_F(StateScreenTest, WrongArgumentsAreLoggedOnceAndTheDefaultsEnter)
{
    struct Case
    {
        int32_t state;
        Args args;
        std::string expected;
    };
    screens.previous = 11;
    // Each row has one wrong argument: an int for state 8's bool, an int for state 2's choice, an
    // int for its second bool, and a bool for state 10. In the third row the valid choice 4 is
    // dropped too, hence "hook2 0" and not "hook2 4".
    const Case cases[] = {
        {8, Make(Boxed<int32_t>(1)), "fade"},
        {2, Make(Boxed<int32_t>(1)), "hook2 0"},
        {2, Make(Boxed(CharacterChoice{4, 1}), Boxed<int32_t>(0)), "hook2 0"},
        {10, Make(Boxed(true)), "ten null 5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.state);
        screens.calls.clear();
        // Cleared for each row, so the count of one below belongs to that row alone.
        game_test::Log().clear();
        Entered(c.state, c.args);
        EXPECT_EQ(game_test::CountLog(2), 1);
        EXPECT_NE(std::find(screens.calls.begin(), screens.calls.end(), c.expected), screens.calls.end());
    }
}

TEST_F(StateScreenTest, StateTwoShowsTheChosenCharacterWithOrWithoutTheFade)
{
    Entered(2, Make(Boxed(CharacterChoice{4, 1})));
    // The hook gets the choice during Enter, but the character screen waits for the fade, so
    // "character 4" comes only after the routine has run.
    EXPECT_EQ(screens.calls, (std::vector<std::string>{"view", "transition false", "fade", "hook2 4"}));
    screens.alpha = 0.9f;
    screens.RunRoutines();
    EXPECT_EQ(screens.calls.back(), "character 4");

    screens.calls.clear();
    screens.previous = 13;
    // The second argument, false, skips the fade, so the character screen opens before the hook is
    // called.
    Entered(2, Make(Boxed(CharacterChoice{9, 0}), Boxed(false)));
    EXPECT_EQ(screens.calls, (std::vector<std::string>{"view", "character 9", "aim", "hook2 9"}));
    // Both argument forms, with and without the bool, are accepted without a warning.
    EXPECT_EQ(game_test::CountLog(2), 0);
}

TEST_F(StateScreenTest, StateTenUsesItsPayloadOnceThenTheDefaults)
{
    script::Rooted<TabPayload> payload = script::New<TabPayload>();
    payload->tab = 3;
    std::unique_ptr<IStateScreen> screen = Entered(10, Make(static_cast<script::Object*>(payload.Get())));
    // A second Enter on the same screen finds the payload spent: the first gives "ten 3 5", this
    // one "ten null 5".
    screen->Enter();
    // State 10 also takes a boxed int, which replaces the default amount 5 while the payload stays
    // null.
    Entered(10, Make(Boxed<int32_t>(12)));
    EXPECT_EQ(screens.calls,
              (std::vector<std::string>{"shopUpdated", "tab 0", "ten 3 5", "hook3", "shopUpdated", "tab 0",
                                        "ten null 5", "hook3", "shopUpdated", "tab 0", "ten null 12", "hook3"}));
}

TEST_F(StateScreenTest, HomeAccountAndStateElevenEnterByThePlayersModel)
{
    screens.step = 0;
    Entered(6, Args::New(0));
    EXPECT_EQ(screens.calls, (std::vector<std::string>{"clearView", "stopTransition", "connect", "report 0", "hook3",
                                                       "transition false", "home", "resume"}));
    screens.calls.clear();
    // Near the maximum rank, hook1 takes the place of the step report, hook3 and the transition,
    // though the step is still 0.
    screens.nearMax = true;
    Entered(6, Args::New(0));
    EXPECT_EQ(screens.calls,
              (std::vector<std::string>{"clearView", "stopTransition", "connect", "hook1", "home", "resume"}));

    // Modes 0 and 1 open the same account screen, mode 2 refreshes before opening the other, and
    // mode 3 opens none.
    const std::pair<int32_t, std::vector<std::string>> accounts[] = {
        {0, {"notice", "tab 7", "hook3", "account 1"}},
        {1, {"notice", "tab 7", "hook3", "account 1"}},
        {2, {"notice", "tab 7", "hook3", "refreshAccount", "account 2"}},
        {3, {"notice", "tab 7", "hook3"}}};
    for (const auto& [mode, expected] : accounts)
    {
        screens.calls.clear();
        screens.accountMode = mode;
        Entered(7, Args::New(0));
        EXPECT_EQ(screens.calls, expected) << mode;
    }

    screens.calls.clear();
    screens.atMax = true;
    // Empty server data is refreshed before the panel update; the screen then opens without a
    // fade.
    screens.serverEmpty = true;
    Entered(11, Args::New(0));
    EXPECT_EQ(screens.calls, (std::vector<std::string>{"refreshServer", "panel", "hook3", "open 11"}));
}

TEST_F(StateScreenTest, TheControllerKeepsAHistoryThatRootStatesClear)
{
    script::Rooted<MenuStateController> controller = script::New<MenuStateController>();
    // The first argument is the state being left, the second the one entered with its arguments.
    controller->Enter(0, TransitionArgs{7, Args::New(0)});
    controller->Enter(7, TransitionArgs{2, Make(Boxed(CharacterChoice{4, 0}))});
    EXPECT_EQ(controller->GetHistory().Count(), 2);
    EXPECT_EQ(controller->GetShownState(), 2);
    // State 8 is a root: the two stacked entries are dropped and it stands alone, so the count
    // falls from 2 to 1.
    controller->Enter(2, TransitionArgs{8, Args::New(0)});
    EXPECT_EQ(controller->GetHistory().Count(), 1);
    EXPECT_EQ(controller->GetShownState(), 8);
    // The leaving screen closed its screens.
    EXPECT_NE(std::find(screens.calls.begin(), screens.calls.end(), "closeAll"), screens.calls.end());
    game_test::Log().clear();
    // State 4 has no screen, so the controller ends up holding none and logs one warning.
    controller->Enter(8, TransitionArgs{4, Args::New(0)});
    EXPECT_EQ(controller->GetScreen(), nullptr);
    EXPECT_EQ(game_test::CountLog(2), 1);
    controller->OnLeaveMenus();
    EXPECT_EQ(controller->GetHistory().Count(), 0);
}

// The entered states' names on the bus.
class EnteredNames : public IEventListener
{
public:
    void OnEvent(int32_t id, Args args) override
    {
        // The bus may carry other events, so the id and the argument count are checked before the
        // argument is cast to a string.
        if (id == MenuStateController::kEnteredEvent && args.Length() == 1)
            names.push_back(game_test::Utf8(static_cast<script::String*>(args[0])));
    }
    std::vector<std::string> names;
};

TEST_F(StateScreenTest, AnEntryStacksAStateOnceDetachesTheViewAndPostsItsNameUnlessTheScreensStayOpen)
{
    EnteredNames entered;
    // Added before the first entry so that its name is caught as well.
    EventBus::get_Instance()->AddListener(&entered);
    script::Rooted<MenuStateController> controller = script::New<MenuStateController>();
    controller->Enter(0, TransitionArgs{7, Args::New(0)});
    EXPECT_EQ(std::count(screens.calls.begin(), screens.calls.end(), "closeAll"), 0); // nothing shown before
    controller->Enter(7, TransitionArgs{11, Args::New(0)});
    // Entering 11 on top of 11 stacks nothing, yet it clears the view and posts "Tab4" again.
    controller->Enter(11, TransitionArgs{11, Args::New(0)});
    EXPECT_EQ(controller->GetHistory().Count(), 2);
    // Reads 7 although 11 was entered, in line with state 11's tab state.
    EXPECT_EQ(controller->GetShownState(), 7);
    EXPECT_EQ(std::count(screens.calls.begin(), screens.calls.end(), "clearView"), 3);
    EXPECT_EQ(entered.names, (std::vector<std::string>{"Tab3", "Tab4", "Tab4"}));

    // Screens that refuse to close end the entry with one warning.
    screens.closes = false;
    game_test::Log().clear();
    controller->Enter(11, TransitionArgs{8, Args::New(0)});
    EXPECT_EQ(game_test::CountLog(2), 1);
    // A completed entry to root state 8 would have cut the history to 1. The refusal comes first,
    // so the history, the shown state and the posted names stay as they were.
    EXPECT_EQ(controller->GetHistory().Count(), 2);
    EXPECT_EQ(controller->GetShownState(), 7);
    EXPECT_EQ(entered.names.size(), 3u);
    // The listener lives on this test's stack, so it must leave the bus before the test returns.
    EventBus::get_Instance()->RemoveListener(&entered);
    controller->OnDestroy();
}

} // namespace
