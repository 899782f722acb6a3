/*
 * Runs a state machine that presses interface buttons and starts battles through the installed
 * IAutoPlayWorld. Update counts a timer down and, once it is below zero and neither lock is held,
 * runs one Step, which acts on the current state and may choose the next. Presses that need time
 * to take effect add a pause to that same timer. OnBattleEnded moves the machine on from outside,
 * and PressRandomInputs works beside the states during a fight. State, timer and random generator
 * are static, so all callers share one run.
 */
#include "game/combat/autoplay/AutoPlayDriver.h"

#include <vector>

#include "game/shared/TextWriter.h"

namespace zz::game::combat
{
namespace
{
IAutoPlayWorld g_DefaultWorld;
IAutoPlayWorld* g_World = &g_DefaultWorld;

constexpr int32_t kLockTransition = 6;
constexpr int32_t kLockLoading = 7;
} // namespace

void AutoPlayDriver::SetWorld(IAutoPlayWorld* world)
{
    // Falling back to the default keeps g_World non-null, which World relies on when it
    // dereferences it.
    g_World = world != nullptr ? world : &g_DefaultWorld;
}

IAutoPlayWorld& AutoPlayDriver::World()
{
    return *g_World;
}

void AutoPlayDriver::Reset()
{
    state = AutoPlayState::Start;
    timer = 0.0f;
    // Reseeding makes each run after a Reset draw the same sequence of random inputs.
    random.seed(std::mt19937::default_seed);
}

const char* AutoPlayDriver::StateName(AutoPlayState value)
{
    switch (value)
    {
    case AutoPlayState::Start: return "Start";
    case AutoPlayState::Collect: return "Collect";
    case AutoPlayState::Counters: return "Counters";
    case AutoPlayState::Entries: return "Entries";
    case AutoPlayState::Upgrade: return "Upgrade";
    case AutoPlayState::UpgradeConfirm: return "UpgradeConfirm";
    case AutoPlayState::Rewards: return "Rewards";
    case AutoPlayState::RewardList: return "RewardList";
    case AutoPlayState::Idle: return "Idle";
    case AutoPlayState::PressStart: return "PressStart";
    case AutoPlayState::InBattle: return "InBattle";
    case AutoPlayState::BattleEnded: return "BattleEnded";
    }
    return "Unknown";
}

bool AutoPlayDriver::IsInGameState()
{
    int32_t s = World().GetAppState();
    // False for 0 and for 12 to 15: 11 and 16 count as in the game state, 12 does not.
    return s != 0 && (s < 12 || s > 15);
}

bool AutoPlayDriver::Update()
{
    IAutoPlayWorld& w = World();
    // A timer of 0.05 and a frame of 0.35 give -0.30; the fight interval lifts that only to -0.20,
    // so the next frame is due again.
    timer -= w.GetDeltaTime();
    if (timer >= 0.0f)
        return false;
    // Added, not assigned: a long frame is made up by several quick steps.
    if (!IsInGameState() && w.IsFighting() && !w.IsHeld())
        timer += kFightInterval;
    else
        timer += kInterval;
    // The locks are tested after the timer was refilled, so a locked turn is used up and the next
    // try comes an interval later.
    if (w.IsLocked(kLockTransition) || w.IsLocked(kLockLoading))
        return false;
    Step();
    return true;
}

void AutoPlayDriver::OnBattleEnded()
{
    // The event counts only while a battle is being followed; in any other state it is dropped and
    // the machine stays where it is.
    if (state == AutoPlayState::InBattle)
        state = AutoPlayState::BattleEnded;
}

bool AutoPlayDriver::DismissPopup1()
{
    IAutoPlayWorld& w = World();
    // Only the top screen is closed. True tells Step that this turn is spent, so the state is
    // looked at again on the next one.
    if (w.GetTopScreen() != kPopup1)
        return false;
    w.CloseScreen(kPopup1);
    return true;
}

bool AutoPlayDriver::DismissPopup4()
{
    IAutoPlayWorld& w = World();
    if (w.GetTopScreen() != kPopup4)
        return false;
    w.CloseScreen(kPopup4);
    return true;
}

// Returns true whenever a screen is on top, even if nothing could be pressed, and the caller then
// ends its step. Only an empty stack lets the state go on.
bool AutoPlayDriver::HandlePopups()
{
    IAutoPlayWorld& w = World();
    std::string top = w.GetTopScreen();
    if (top.empty())
        return false;
    if (top == kPopup2)
    {
        // The second child is pressed only when the first was found, since it completes the choice
        // made by the first.
        if (w.PressScreenChild(top, kChild1))
            w.PressScreenChild(top, kChild2);
        return true;
    }
    if (top == kPopup3)
        w.PressScreenChild(top, kChild3);
    // Any other screen on top: wait for it.
    return true;
}

bool AutoPlayDriver::HasFinishedCountdown()
{
    IAutoPlayWorld& w = World();
    // One clock reading serves the whole scan, so the entries are judged at the same moment.
    int64_t now = w.GetServerNow();
    int32_t count = w.GetCountdownCount();
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t value = 0, status = 0;
        if (w.GetCountdownEntry(i, now, value, status) && (status == 2 || status == 3))
            return true;
    }
    return false;
}

void AutoPlayDriver::Step()
{
    IAutoPlayWorld& w = World();
    switch (state)
    {
    case AutoPlayState::Start:
    {
        // Application state 8 tries to start a battle and 6 leads to Idle. Otherwise, or when the
        // battle does not start, the state stays Start and the next step tries again.
        if (!IsInGameState())
            return;
        int32_t app = w.GetAppState();
        if (app == 8)
        {
            if (w.StartBattleFromCurrentEntry())
                state = AutoPlayState::InBattle;
        }
        else if (app == 6)
            state = AutoPlayState::Idle;
        return;
    }
    case AutoPlayState::Collect:
        // The notice must be dismissed first: HandlePopups would take it for a screen to wait for
        // and hold the state there.
        if (DismissPopup1() || HandlePopups())
            return;
        if (w.GetCountdownStatus(w.GetServerNow()) != 3)
        {
            state = AutoPlayState::Counters;
            return;
        }
        if (w.HasObject(kButtonCollect))
        {
            w.Press(kButtonCollect, true);
            // The pause comes on top of the interval Update has already added: from -0.1 the timer
            // goes to 0.9 and then to 2.9. The state stays Collect, so the next step reads the
            // countdown status again.
            AddPause();
        }
        return;
    case AutoPlayState::Counters:
        if (DismissPopup1())
            return;
        // The press depends on the counters and the button, but the state moves on to Entries
        // either way.
        if (w.GetCounter(0) >= w.GetCounter(1) && w.HasObject(kButtonNext))
        {
            w.Press(kButtonNext, true);
            AddPause();
        }
        state = AutoPlayState::Entries;
        return;
    case AutoPlayState::Entries:
    {
        if (DismissPopup1())
            return;
        // Tested before HandlePopups, so a finished countdown leads to Rewards even while another
        // screen is open.
        if (HasFinishedCountdown())
        {
            state = AutoPlayState::Rewards;
            return;
        }
        if (HandlePopups())
            return;
        int64_t now = w.GetServerNow();
        int32_t count = w.GetCountdownCount();
        for (int32_t i = 0; i < count; ++i)
        {
            int32_t value = 0, status = 0;
            // Takes the first entry with status 1 or 3 and skips missing ones. Its value names the
            // button, so value 4 presses "EntryButton4".
            if (!w.GetCountdownEntry(i, now, value, status) || (status != 1 && status != 3))
                continue;
            // The entry's button must be there; without it the step ends unchanged.
            if (!w.Press(kEntryPrefix + std::to_string(value), true))
                return;
            if (status == 3)
                AddPause();
            return;
        }
        // Reached only when no entry qualified; after a press the state stays Entries.
        state = AutoPlayState::Rewards;
        return;
    }
    case AutoPlayState::Upgrade:
    {
        if (DismissPopup1())
            return;
        int32_t progress = 0, high = 0;
        if (w.FindAffordableUpgrade(progress, high))
        {
            state = AutoPlayState::UpgradeConfirm;
            w.GoToAppState(2, {{progress, high}});
            return;
        }
        state = AutoPlayState::Start;
        w.GoToAppState(6, {});
        return;
    }
    case AutoPlayState::UpgradeConfirm:
        if (DismissPopup1())
            return;
        if (w.GetAppState() == 2)
        {
            if (!w.Press(kButtonUpgrade, false))
                return;
            AddPause();
        }
        state = AutoPlayState::Upgrade;
        return;
    case AutoPlayState::Rewards:
        if (DismissPopup1())
            return;
        // In application state 6 a missing button keeps the state for another try. In any other
        // application state the press is skipped and RewardList decides what to do.
        if (w.GetAppState() == 6)
        {
            if (!w.Press(kButtonRewards, false))
                return;
            AddPause();
        }
        state = AutoPlayState::RewardList;
        return;
    case AutoPlayState::RewardList:
    {
        if (DismissPopup1())
            return;
        if (!w.HasScreen(kScreen7))
        {
            state = AutoPlayState::Start;
            return;
        }
        int32_t count = w.GetListCount(kScreen7, kListChild);
        // A negative count means the list is not there yet, so the step waits. A count of zero
        // passes through the loop and closes the screen.
        if (count < 0)
            return;
        for (int32_t i = 0; i < count; ++i)
        {
            int32_t active = w.IsListItemActive(kScreen7, kListChild, i, kItemChild);
            if (active < 0)
                return;
            // One item is pressed per step, and the list is read afresh next time because the
            // press may change it.
            if (active == 1)
            {
                w.PressListItem(kScreen7, kListChild, i, kItemChild);
                AddPause();
                return;
            }
        }
        // The state is left alone here: once the screen is gone, the next step finds it missing
        // and returns to Start.
        w.CloseScreen(kScreen7);
        return;
    }
    case AutoPlayState::Idle:
        // No step leads out of Idle; the machine stays here until Reset or an outside write to
        // state.
        return;
    case AutoPlayState::PressStart:
        if (w.HasObject(kButtonStart))
        {
            w.Press(kButtonStart, true);
            state = AutoPlayState::InBattle;
        }
        return;
    case AutoPlayState::InBattle:
        if (DismissPopup4())
            state = AutoPlayState::PressStart;
        return;
    case AutoPlayState::BattleEnded:
        // The continue button has priority. Without it the result popup is closed wherever it lies
        // among the screens, not only on top as in DismissPopup4.
        if (w.HasObject(kButtonContinue))
        {
            w.Press(kButtonContinue, true);
            state = AutoPlayState::Collect;
        }
        else if (w.HasScreen(kPopup4))
        {
            w.CloseScreen(kPopup4);
            state = AutoPlayState::PressStart;
        }
        return;
    }
}

int32_t AutoPlayDriver::Draw()
{
    // 0..6; the modulo's bias on a 32-bit draw is far below what matters here.
    return static_cast<int32_t>(random() % 7u);
}

void AutoPlayDriver::PressRandomInputs()
{
    IAutoPlayWorld& w = World();
    int32_t side = w.GetLocalSide();
    // Returning before the draws means that calls outside a fight do not advance the random
    // sequence.
    if (IsInGameState() || !w.IsFighting() || w.IsHeld())
        return;
    int32_t d[5];
    // Five values are drawn on every pass, whichever requests follow, so the sequence advances by
    // the same amount each time.
    for (int32_t& v : d)
        v = Draw();
    // Values 0 to 2 out of 0 to 6 give skills 0 and 1 a chance of 3 in 7 each; skill 2 is asked
    // for every time.
    if (d[0] <= 2)
        w.RequestSkill(side, 0);
    if (d[1] <= 2)
        w.RequestSkill(side, 1);
    w.RequestSkill(side, 2);
    // The extras are rarer, with 2 chances in 7 for each side button.
    if (d[3] <= 1)
        w.PressExtra(side, kLeftExtra);
    if (d[4] <= 1)
        w.PressExtra(side, kRightExtra);
}

void AutoPlayDriver::Dump(std::string& text, int32_t depth)
{
    text += StringUtil::Indent(depth);
    text += kStateLabel;
    text += StateName(state);
    text += kTimerLabel;
    text += std::to_string(timer);
    text += '\n';
}

} // namespace zz::game::combat
