#pragma once
// What the autoplay driver reads and presses outside the battle: the frame
// time, the application state, the fight phase and hold, the transition
// locks, named interface objects and screens, the session's countdowns and
// counters, the battle start and the local side's skill and extra buttons.
// The default answers from the engine and the battle where they exist
// (objects found by name and pressed with the click message, the lock
// registry, the scene's phase, the local side's team) and as an empty
// session otherwise (no screens, no countdowns, no battle start); the game
// root installs the match road's. Main thread only.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zz::game::combat
{

class IAutoPlayWorld
{
public:
    virtual ~IAutoPlayWorld() = default;

    // Time.deltaTime.
    virtual float GetDeltaTime();
    virtual int32_t GetAppState();
    // Battle phase 6 of the scene query.
    virtual bool IsFighting();
    // The game hold flag or a paused simulation time.
    virtual bool IsHeld();
    virtual bool IsLocked(int32_t kind);

    // Interface objects by name; Press sends the click message and answers
    // false when no such object exists.
    virtual bool HasObject(const std::string& name);
    virtual bool Press(const std::string& name, bool requireReceiver);

    // Screens: the top of the stack ("" for none), a screen by name (the
    // stack first, then the registered ones), and Close.
    virtual std::string GetTopScreen() { return {}; }
    virtual bool HasScreen(const std::string&) { return false; }
    virtual void CloseScreen(const std::string&) {}
    // A named child of a screen pressed quietly; false when it is missing.
    virtual bool PressScreenChild(const std::string&, const std::string&) { return false; }
    // The children of the screen's list child: their count (-1 without the
    // list), whether child i's item object is active in the hierarchy (-1
    // without the item), and its press.
    virtual int32_t GetListCount(const std::string&, const std::string&) { return -1; }
    virtual int32_t IsListItemActive(const std::string&, const std::string&, int32_t, const std::string&) { return -1; }
    virtual void PressListItem(const std::string&, const std::string&, int32_t, const std::string&) {}

    // The session manager: ServerClock.Now, the countdown model's status,
    // the countdown list (a missing entry answers false) and two counters.
    virtual int64_t GetServerNow() { return 0; }
    virtual int32_t GetCountdownStatus(int64_t) { return 3; }
    virtual int32_t GetCountdownCount() { return 0; }
    virtual bool GetCountdownEntry(int32_t, int64_t, int32_t& value, int32_t& status)
    {
        value = status = 0;
        return false;
    }
    virtual int32_t GetCounter(int32_t) { return 0; }

    // State 0 in application state 8: the current entry's three ids become
    // the selected ids and the battle starts; false when nothing started.
    virtual bool StartBattleFromCurrentEntry() { return false; }
    // State 4: the first available character whose next upgrade the wallet
    // affords, as (progress value, packed high); false when none.
    virtual bool FindAffordableUpgrade(int32_t& progress, int32_t& packedHigh)
    {
        progress = packedHigh = 0;
        return false;
    }
    virtual void GoToAppState(int32_t, const std::vector<std::pair<int32_t, int32_t>>&) {}

    // The match context's local side, its skill slots' Request and its
    // input holder's press.
    virtual int32_t GetLocalSide();
    virtual bool RequestSkill(int32_t side, int32_t button);
    virtual void PressExtra(int32_t side, int32_t mask);
};

} // namespace zz::game::combat
