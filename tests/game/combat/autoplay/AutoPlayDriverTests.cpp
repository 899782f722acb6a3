// The autoplay driver against a scripted world: the timer's added interval,
// the lock that suspends it, the state chain through a battle, the popups,
// the countdown entries and the random battle input's odds.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/combat/autoplay/AutoPlayDriver.h"

namespace
{
using namespace zz::game::combat;

// A fake world whose answers are plain public fields: a test sets them before a step, and the
// driver's actions are appended to the recording vectors or counted. Nothing changes by itself
// between steps, so a press does not close a popup or move the application state; the test must do
// that.
class ScriptedWorld : public IAutoPlayWorld
{
public:
    float GetDeltaTime() override { return delta; }
    int32_t GetAppState() override { return appState; }
    bool IsFighting() override { return fighting; }
    bool IsHeld() override { return held; }
    bool IsLocked(int32_t kind) override { return locks.count(kind) != 0; }
    bool HasObject(const std::string& name) override { return objects.count(name) != 0; }
    bool Press(const std::string& name, bool requireReceiver) override
    {
        // A button that is not in `objects` refuses the press and leaves no record, so an empty
        // `presses` can also mean that the button was missing.
        if (!HasObject(name))
            return false;
        // The "!" suffix records that the driver asked for a receiver, which lets tests check that
        // flag through the same list as the name.
        presses.push_back(name + (requireReceiver ? "!" : ""));
        return true;
    }
    // The last element counts as the top screen, so the order in which a test lists the screens
    // matters.
    std::string GetTopScreen() override { return screens.empty() ? std::string() : screens.back(); }
    bool HasScreen(const std::string& name) override
    {
        for (auto& s : screens)
            if (s == name)
                return true;
        return false;
    }
    void CloseScreen(const std::string& name) override
    {
        for (auto it = screens.begin(); it != screens.end(); ++it)
            if (*it == name)
            {
                // Only the first match is removed, and the loop must end here because erasing
                // invalidates the iterator. Closing a screen that is not open records nothing.
                screens.erase(it);
                closed.push_back(name);
                return;
            }
    }
    bool PressScreenChild(const std::string& screen, const std::string& child) override
    {
        // Recorded as "screen/child" without checking that the screen is open.
        presses.push_back(screen + "/" + child);
        return true;
    }
    int32_t GetListCount(const std::string&, const std::string&) override { return static_cast<int32_t>(items.size()); }
    int32_t IsListItemActive(const std::string&, const std::string&, int32_t i, const std::string&) override
    {
        // The index is not checked, so the driver has to stay below the count given by
        // GetListCount; the names are ignored and one list serves every request.
        return items[static_cast<size_t>(i)] ? 1 : 0;
    }
    void PressListItem(const std::string&, const std::string&, int32_t i, const std::string&) override
    {
        presses.push_back("item" + std::to_string(i));
    }
    int32_t GetCountdownStatus(int64_t) override { return modelStatus; }
    int32_t GetCountdownCount() override { return static_cast<int32_t>(entries.size()); }
    bool GetCountdownEntry(int32_t i, int64_t, int32_t& value, int32_t& status) override
    {
        // Each entry is a pair of value and status, in that order; the index must be below
        // GetCountdownCount.
        value = entries[static_cast<size_t>(i)].first;
        status = entries[static_cast<size_t>(i)].second;
        return true;
    }
    bool StartBattleFromCurrentEntry() override
    {
        ++battles;
        return true;
    }
    int32_t GetLocalSide() override { return 0; }
    bool RequestSkill(int32_t side, int32_t button) override
    {
        requests.emplace_back(side, button);
        return true;
    }
    void PressExtra(int32_t, int32_t mask) override { extras.push_back(mask); }

    float delta = 0.0f;
    // Application state 8 is where state 0 starts a battle, so a fresh world is ready for the
    // chain's first step.
    int32_t appState = 8;
    bool fighting = false, held = false;
    std::set<int32_t> locks;
    std::set<std::string> objects;
    std::vector<std::string> screens, presses, closed;
    std::vector<bool> items;
    // 3 stands for a finished countdown; tests set 1 for a running one.
    int32_t modelStatus = 3;
    std::vector<std::pair<int32_t, int32_t>> entries;
    int32_t battles = 0;
    std::vector<std::pair<int32_t, int32_t>> requests;
    std::vector<int32_t> extras;
};

class AutoPlayDriverTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The driver's state and timer are static and would otherwise carry over from the test
        // before.
        AutoPlayDriver::Reset();
        AutoPlayDriver::SetWorld(&world);
    }
    // The world is a member of the fixture and dies with it, so the static driver must not keep
    // the pointer.
    void TearDown() override { AutoPlayDriver::SetWorld(nullptr); }
    // A battle frame: application state 13, fighting.
    void InFight()
    {
        world.appState = 13;
        world.fighting = true;
    }
    ScriptedWorld world;
};

TEST_F(AutoPlayDriverTest, TimerAddsTheIntervalSoALongFrameStepsSeveralTimes)
{
    InFight();
    AutoPlayDriver::state = AutoPlayState::InBattle;
    world.delta = 0.45f;
    EXPECT_TRUE(AutoPlayDriver::Update()); // 0 - 0.45 + 0.1 = -0.35
    // With no time passing, only the added interval moves the timer, so the loop counts exactly
    // the steps that are still owed. Had the first step set the timer to 0.1 instead of adding to
    // it, no further step would be due.
    world.delta = 0.0f;
    int32_t steps = 0;
    while (AutoPlayDriver::Update())
        ++steps;
    EXPECT_EQ(steps, 4); // -0.25, -0.15, -0.05, +0.05: the deficit made up in 0.1 steps
    EXPECT_NEAR(AutoPlayDriver::timer, 0.05f, 1e-5f);

    // Outside a fight (or held) the interval is a whole second.
    world.held = true;
    // The timer is placed just below zero with a delta of 0, so one step is due: -0.05 + 1 = 0.95.
    AutoPlayDriver::timer = -0.05f;
    EXPECT_TRUE(AutoPlayDriver::Update());
    EXPECT_NEAR(AutoPlayDriver::timer, 0.95f, 1e-5f);
}

TEST_F(AutoPlayDriverTest, HeldTransitionLockSuspendsWithoutStateChange)
{
    world.objects = {AutoPlayDriver::kButtonStart};
    AutoPlayDriver::state = AutoPlayState::PressStart;
    // Each of the two kinds is tried alone, since either one has to be enough to suspend the
    // driver.
    for (int32_t kind : {6, 7})
    {
        world.locks = {kind};
        // Twenty frames of 1.5 s are far more than the one-second interval, so a step would
        // certainly have come due without the lock.
        world.delta = 1.5f;
        for (int i = 0; i < 20; ++i)
            EXPECT_FALSE(AutoPlayDriver::Update());
        EXPECT_EQ(AutoPlayDriver::state, AutoPlayState::PressStart);
        EXPECT_TRUE(world.presses.empty());
    }
    world.locks.clear();
    // The delta is still 1.5, so this single call is due whether or not the timer ran down under
    // the lock, and the kept PressStart state goes on where it stopped.
    EXPECT_TRUE(AutoPlayDriver::Update());
    EXPECT_EQ(AutoPlayDriver::state, AutoPlayState::InBattle);
}

TEST_F(AutoPlayDriverTest, OnBattleEndedOnlyLeavesTheBattleState)
{
    // Runs through the state numbers 0 to 11; 10 is the battle state and moves to 11, while the
    // others must come back unchanged.
    for (int32_t s = 0; s < 12; ++s)
    {
        AutoPlayDriver::state = static_cast<AutoPlayState>(s);
        AutoPlayDriver::OnBattleEnded();
        EXPECT_EQ(static_cast<int32_t>(AutoPlayDriver::state), s == 10 ? 11 : s);
    }
}

TEST_F(AutoPlayDriverTest, ChainFromBattleStartBackToTheNextBattle)
{
    // One second takes the fresh timer from 0 to -1, which makes the first step due.
    world.delta = 1.0f;
    // State 0 in application state 8 starts the battle.
    AutoPlayDriver::Update();
    EXPECT_EQ(world.battles, 1);
    EXPECT_EQ(AutoPlayDriver::state, AutoPlayState::InBattle);
    AutoPlayDriver::OnBattleEnded();
    // From here on time stands still, and each step is made due by setting the timer to -1 by
    // hand.
    world.delta = 0.0f;
    // 11: the continue button with receiver -> 1.
    world.objects = {AutoPlayDriver::kButtonContinue};
    AutoPlayDriver::timer = -1;
    AutoPlayDriver::Update();
    EXPECT_EQ(AutoPlayDriver::state, AutoPlayState::Collect);
    EXPECT_EQ(world.presses.back(), std::string(AutoPlayDriver::kButtonContinue) + "!");
    // 1 with the countdown finished: press collect, +2 s, stay.
    world.objects = {AutoPlayDriver::kButtonCollect};
    AutoPlayDriver::timer = -1;
    AutoPlayDriver::Update();
    EXPECT_EQ(AutoPlayDriver::state, AutoPlayState::Collect);
    // The timer was -1, the one-second interval outside a fight brings it to 0, and the extra
    // pause gives 2.
    EXPECT_NEAR(AutoPlayDriver::timer, 2.0f, 1e-5f);
    // Countdown running: go to 2, then 3, then (no entries) 6, 7, 0.
    world.modelStatus = 1;
    world.appState = 5;
    // One step per expected state. RewardList stands twice because the first step only enters it;
    // the second closes the open screen and stays, and the third finds no screen and goes on to
    // Start.
    for (AutoPlayState expected : {AutoPlayState::Counters, AutoPlayState::Entries, AutoPlayState::Rewards,
                                   AutoPlayState::RewardList, AutoPlayState::RewardList, AutoPlayState::Start})
    {
        AutoPlayDriver::timer = -1;
        AutoPlayDriver::Update();
        EXPECT_EQ(AutoPlayDriver::state, expected);
        // The screen is opened only after the first arrival. Once it has been closed, `closed` is
        // no longer empty, so it is not opened again and the chain can finish.
        if (expected == AutoPlayState::RewardList && world.closed.empty())
            world.screens = {AutoPlayDriver::kScreen7}; // the reward screen opens
    }
    // The reward screen with no active item was closed before state 0.
    EXPECT_EQ(world.closed, std::vector<std::string>{AutoPlayDriver::kScreen7});
}

TEST_F(AutoPlayDriverTest, PopupsAreDismissedOrAwaited)
{
    AutoPlayDriver::state = AutoPlayState::Collect;
    world.modelStatus = 1;
    // The popup is last in the list and therefore on top; after it is closed, "Other" is what the
    // next step finds.
    world.screens = {"Other", AutoPlayDriver::kPopup1};
    // With a delta of 0 and the timer at -1, each call makes exactly one step due.
    auto step = [] {
        AutoPlayDriver::timer = -1;
        AutoPlayDriver::Update();
    };
    step(); // P1 on top: closed, the step ends
    EXPECT_EQ(world.closed, std::vector<std::string>{AutoPlayDriver::kPopup1});
    EXPECT_EQ(AutoPlayDriver::state, AutoPlayState::Collect);
    step(); // another screen on top: the driver waits
    EXPECT_EQ(AutoPlayDriver::state, AutoPlayState::Collect);
    world.screens = {AutoPlayDriver::kPopup2};
    step();
    std::string p2 = AutoPlayDriver::kPopup2;
    // Both children are pressed in one step and in this order. The comparison with the whole list
    // also shows that the two steps before pressed nothing.
    EXPECT_EQ(world.presses, (std::vector<std::string>{p2 + "/" + AutoPlayDriver::kChild1, p2 + "/" + AutoPlayDriver::kChild2}));
    // The fake world keeps the popup open after the presses, so the test has to take it away.
    world.screens.clear();
    step(); // nothing on top: the countdown runs, on to 2
    EXPECT_EQ(AutoPlayDriver::state, AutoPlayState::Counters);
}

TEST_F(AutoPlayDriverTest, RunningCountdownEntryEndsTheUpdateRightAfterItsPress)
{
    AutoPlayDriver::state = AutoPlayState::Entries;
    // The idle entry (status 0) is passed over, and the value 4 of the first running one picks
    // "EntryButton4". Entry 7 is running too and its button exists, but it must wait for a later
    // update.
    world.entries = {{0, 0}, {4, 1}, {7, 1}};
    world.objects = {"EntryButton4", "EntryButton7"};
    AutoPlayDriver::timer = -0.5f;
    AutoPlayDriver::Update();
    EXPECT_EQ(world.presses, std::vector<std::string>{"EntryButton4!"});
    EXPECT_NEAR(AutoPlayDriver::timer, 0.5f, 1e-5f); // no pause after a running entry
    EXPECT_EQ(AutoPlayDriver::state, AutoPlayState::Entries);

    // A finished entry (2 or 3) sends the driver on to 6 before any press.
    world.presses.clear();
    // The running entry stands first and its button is present, yet the finished one behind it
    // decides. So the statuses have to be looked through before anything is pressed.
    world.entries = {{4, 1}, {7, 2}};
    AutoPlayDriver::timer = -1;
    AutoPlayDriver::Update();
    EXPECT_TRUE(world.presses.empty());
    EXPECT_EQ(AutoPlayDriver::state, AutoPlayState::Rewards);

    // A running entry whose button is missing: no press, no state change.
    AutoPlayDriver::state = AutoPlayState::Entries;
    // The value 9 asks for "EntryButton9", which is not among the objects.
    world.entries = {{9, 1}};
    AutoPlayDriver::timer = -1;
    AutoPlayDriver::Update();
    EXPECT_TRUE(world.presses.empty());
    EXPECT_EQ(AutoPlayDriver::state, AutoPlayState::Entries);
}

TEST_F(AutoPlayDriverTest, RandomInputsFollowTheirOddsAndReplayWithTheSeed)
{
    // Outside a fight, or held, nothing is asked and nothing drawn.
    world.appState = 13;
    // Seeded before the two blocked calls on purpose: if either of them drew a number, this run
    // would be shifted against the one after the second Seed(7), and the final comparison would
    // fail.
    AutoPlayDriver::Seed(7);
    AutoPlayDriver::PressRandomInputs();
    world.fighting = true;
    world.held = true;
    AutoPlayDriver::PressRandomInputs();
    EXPECT_TRUE(world.requests.empty());
    world.held = false;

    // A multiple of 7, so the expected counts are whole: 3000 for odds of 3/7 and 2000 for 2/7.
    const int32_t n = 7000;
    for (int32_t i = 0; i < n; ++i)
        AutoPlayDriver::PressRandomInputs();
    std::map<int32_t, int32_t> buttons, extras;
    for (auto& [side, button] : world.requests)
    {
        EXPECT_EQ(side, 0);
        ++buttons[button];
    }
    for (int32_t m : world.extras)
        ++extras[m];
    // Button 2 is not left to chance: it is asked for on each call.
    EXPECT_EQ(buttons[2], n);
    // The standard deviation is about 41 here and 38 for the extras, so 150 leaves more than three
    // of them. The fixed seed makes the counts repeatable.
    for (int32_t b : {0, 1})
        EXPECT_NEAR(buttons[b], n * 3 / 7, 150) << b;
    for (int32_t m : {AutoPlayDriver::kLeftExtra, AutoPlayDriver::kRightExtra})
        EXPECT_NEAR(extras[m], n * 2 / 7, 150) << m;

    // The same seed gives the same presses (the draws are not shared with the engine).
    auto first = world.requests;
    world.requests.clear();
    AutoPlayDriver::Seed(7);
    for (int32_t i = 0; i < n; ++i)
        AutoPlayDriver::PressRandomInputs();
    EXPECT_EQ(world.requests, first);
}

TEST_F(AutoPlayDriverTest, DumpNamesStateAndTimer)
{
    AutoPlayDriver::state = AutoPlayState::PressStart;
    AutoPlayDriver::timer = 0.5f;
    // The earlier text must survive, as Dump appends to the string. Depth 2 gives an indent of
    // four spaces.
    std::string text = "x\n";
    AutoPlayDriver::Dump(text, 2);
    EXPECT_EQ(text, "x\n    AutoPlayDriver state PressStart timer 0.500000\n");
}

} // namespace
