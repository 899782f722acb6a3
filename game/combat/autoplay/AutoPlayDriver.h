#pragma once
// AutoPlayDriver: plays the game without a player. On a timer it looks at
// the application state, the open screens and the session, presses
// interface buttons through the same click message a touch sends, starts
// battles and, in a fight, asks for random skill and extra buttons of the
// local side. A static state machine of twelve states; everything goes
// through the paths a player's touches take, so the simulation sees
// ordinary input. Main thread only.
#include <cstdint>
#include <random>
#include <string>

#include "game/combat/autoplay/AutoPlayWorld.h"

namespace zz::game::combat
{

enum class AutoPlayState : int32_t
{
    Start = 0,
    Collect = 1,
    Counters = 2,
    Entries = 3,
    Upgrade = 4,
    UpgradeConfirm = 5,
    Rewards = 6,
    RewardList = 7,
    Idle = 8,
    PressStart = 9,
    InBattle = 10,
    BattleEnded = 11,
};

class AutoPlayDriver
{
public:
    static constexpr const char* kClickMessage = "OnClick";
    static constexpr const char* kPopup1 = "NoticePopup";
    static constexpr const char* kPopup2 = "ChoicePopup";
    static constexpr const char* kPopup3 = "ConfirmPopup";
    static constexpr const char* kPopup4 = "ResultPopup";
    static constexpr const char* kScreen7 = "RewardScreen";
    static constexpr const char* kButtonStart = "BattleStartButton";  // B1, state 9
    static constexpr const char* kButtonCollect = "CollectButton";    // B2, state 1
    static constexpr const char* kButtonNext = "NextButton";          // B3, state 2
    static constexpr const char* kButtonContinue = "ContinueButton";  // B4, state 11
    static constexpr const char* kButtonUpgrade = "UpgradeButton";    // B5, state 5
    static constexpr const char* kButtonRewards = "RewardButton";     // B6, state 6
    static constexpr const char* kEntryPrefix = "EntryButton";        // E
    static constexpr const char* kChild1 = "OptionButton";            // C1 of P2
    static constexpr const char* kChild2 = kEntryPrefix;              // C2 of P2
    static constexpr const char* kChild3 = "OkButton";                // C3 of P3
    static constexpr const char* kListChild = "ItemList";             // L of S7
    static constexpr const char* kItemChild = "ClaimButton";          // I of each list child
    static constexpr const char* kLockOwner = "AutoPlayDriver";
    static constexpr const char* kStateLabel = "AutoPlayDriver state ";
    static constexpr const char* kTimerLabel = " timer ";
    static constexpr float kFightInterval = 0.1f;
    static constexpr float kInterval = 1.0f;
    static constexpr float kPressPause = 2.0f;
    static constexpr int32_t kLeftExtra = 0x200000;
    static constexpr int32_t kRightExtra = 0x400000;

    // Null restores the default world; the caller keeps ownership.
    static void SetWorld(IAutoPlayWorld* world);
    static IAutoPlayWorld& World();

    // One call per rendered frame; true when a step ran (the state's step
    // was reached past the locks).
    static bool Update();
    static void OnBattleEnded();
    static void PressRandomInputs();
    static void Dump(std::string& text, int32_t depth);

    static bool DismissPopup1();
    static bool DismissPopup4();
    static bool HandlePopups();
    static bool HasFinishedCountdown();
    static bool IsInGameState();

    static const char* StateName(AutoPlayState value);

    // The draws of the random battle input; the run seeds it (tests too).
    static void Seed(uint32_t seed) { random.seed(seed); }
    // A new run: state 0, timer 0, the default seed.
    static void Reset();

    static inline std::mt19937 random{};
    static inline AutoPlayState state = AutoPlayState::Start;
    static inline float timer = 0.0f;

private:
    static int32_t Draw();
    static void Step();
    static void AddPause() { timer += kPressPause; }
};

} // namespace zz::game::combat
