/*
 * Lets a test choose what the models read from their surroundings and check what they did in
 * return. The test sets public fields such as now, region or balance, runs a model, and then looks
 * at the recorded lists. Preferences and locks feed back into later reads, while most other calls
 * are just recorded. Several methods write short texts into the one calls list, so the order
 * between them can be checked too.
 */
#pragma once
// The server-data models' neighbours as one recording fake: a settable
// clock, events with their arguments, real lock semantics, the timer slots,
// preferences in a map, analytics, the menu counters and the reward screen.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/data/models/server/ServerModelServices.h"

namespace zz::game::models {

class RecordingServerModelServices : public ServerModelServices {
public:
    // Writes into the fake's own calls list through a reference, so a counter refresh keeps its
    // place among the wallet and reward entries.
    struct RecordingMenu : MenuPanelController {
        explicit RecordingMenu(std::vector<std::string>& c) : calls(c) {}
        void RefreshCounters() override { calls.push_back("counters"); }
        std::vector<std::string>& calls;
    };
    struct Event {
        int32_t id;
        std::vector<EventArg> args;
    };
    struct Timer {
        int64_t due;
        std::function<void()> callback;
    };
    struct Tracked {
        int32_t category;
        std::string name;
        AnalyticsProperties properties;
    };

    int64_t ServerNow() override { return now; }
    // Records the value but leaves now alone: after an answer with serverTime 1500, ServerNow
    // still returns 1000 unless the test changes it.
    void SetServerClock(int64_t seconds) override { clockSets.push_back(seconds); }
    void PostEvent(int32_t id, const std::vector<EventArg>& args) override { events.push_back({id, args}); }
    bool AcquireLock(int32_t kind) override
    {
        // Refused attempts are recorded too, so an empty acquires list proves that a model gave up
        // before trying the lock.
        acquires.push_back(kind);
        // insert reports true just when the kind was not yet in the set, so a second acquire
        // without a release fails.
        return locks.insert(kind).second;
    }
    void ReleaseLock(int32_t kind) override
    {
        // Recorded even when the lock was not held, in which case the erase does nothing.
        releases.push_back(kind);
        locks.erase(kind);
    }
    bool IsLocked(int32_t kind) override { return locks.count(kind) > 0; }
    void ScheduleAt(int32_t slot, int64_t due, std::function<void()> callback) override
    {
        // Each slot holds one timer, and a new schedule replaces the old one. The callback is
        // stored and not run here, so no time-driven reload happens by itself in a test.
        timers[slot] = {due, std::move(callback)};
    }
    void LogWarning(const std::string& text) override { warnings.push_back(text); }
    int32_t IntConstant(const char* key, int32_t defaultValue) override
    {
        // The lookup builds a std::string from key, so key must not be null. A constant the test
        // has not set gives the caller's default.
        auto it = constants.find(key);
        return it == constants.end() ? defaultValue : it->second;
    }
    std::string GetPrefString(const std::string& key, const std::string& defaultValue) override
    {
        auto it = prefStrings.find(key);
        return it == prefStrings.end() ? defaultValue : it->second;
    }
    void SetPrefString(const std::string& key, const std::string& value) override { prefStrings[key] = value; }
    int32_t GetPrefInt(const std::string& key, int32_t defaultValue) override
    {
        // find is used because operator[] would add an entry, and a later read would then get 0 in
        // place of the default.
        auto it = prefInts.find(key);
        return it == prefInts.end() ? defaultValue : it->second;
    }
    void SetPrefInt(const std::string& key, int32_t value) override { prefInts[key] = value; }
    void SavePrefs() override { ++prefSaves; }
    std::string PlayerId() override { return playerId; }
    std::string RegionCode() override { return region; }
    std::string LanguageName() override { return language; }
    std::string FallbackLanguageName() override { return fallbackLanguage; }
    std::string LaunchKindName() override { return launchKind; }
    int64_t CurrentContextId() override { return contextId; }
    int64_t SecondBalance() override { return balance; }
    bool IsFeedNoticeOn() override { return feedNotice; }
    bool IsWebSocketOpen() override { return socketOpen; }
    // Parsing and applying go to separate lists, so a test can check that each step ran once.
    void ParseMatchServerData(const JsonObjectRef& player) override { parsedPlayers.push_back(player); }
    void ApplyServerUpdate(const JsonObjectRef& player) override { appliedPlayers.push_back(player); }
    void ApplyWalletUpdate(const JsonObjectRef&) override { calls.push_back("wallet"); }
    void ApplyProfileUpdate(const JsonObjectRef&) override { calls.push_back("profile"); }
    void SetCharacterAmount(int32_t index, int32_t amount) override
    {
        // Index 2 with amount 7 is recorded as "amount 2 7".
        calls.push_back("amount " + std::to_string(index) + " " + std::to_string(amount));
    }
    // The prefix shows that a text went through localization: "T" comes back as "L:T".
    std::string Localize(const std::string& key) override { return "L:" + key; }
    std::string RequirementName(int32_t position) override { return "row " + std::to_string(position); }
    void Track(int32_t category, const std::string& name, const AnalyticsProperties& properties) override
    {
        tracked.push_back({category, name, properties});
    }
    // The pointer is to a member, so it is valid as long as the fake is.
    MenuPanelController* GetMenuPanelController() override { return menuUp ? &menu : nullptr; }
    void OpenRewardScreen(int32_t style) override { calls.push_back("reward screen " + std::to_string(style)); }
    void ShowRewards(const RewardBundle&) override { calls.push_back("show rewards"); }
    void DismissRewardScreen() override { calls.push_back("dismiss rewards"); }

    // Just the ids, in posting order, so that a whole sequence can be compared at once; arguments
    // are read from events.
    std::vector<int32_t> EventIds() const
    {
        std::vector<int32_t> ids;
        for (const Event& e : events)
            ids.push_back(e.id);
        return ids;
    }

    int64_t now = 1000;
    std::string playerId = "me";
    std::string region = "EU";
    std::string language = "English";
    std::string fallbackLanguage = "Korean";
    std::string launchKind = "Store";
    int64_t contextId = 0;
    int64_t balance = 0;
    bool feedNotice = false;
    bool socketOpen = true;
    std::map<std::string, int32_t> constants;
    std::vector<int64_t> clockSets;
    std::vector<Event> events;
    // A test can insert a kind here directly to play another holder; acquires then stays
    // untouched.
    std::set<int32_t> locks;
    std::vector<int32_t> acquires;
    std::vector<int32_t> releases;
    std::map<int32_t, Timer> timers;
    std::vector<std::string> warnings;
    std::map<std::string, std::string> prefStrings;
    std::map<std::string, int32_t> prefInts;
    int prefSaves = 0;
    std::vector<JsonObjectRef> parsedPlayers;
    std::vector<JsonObjectRef> appliedPlayers;
    std::vector<std::string> calls;
    std::vector<Tracked> tracked;
    bool menuUp = true;
    // Declared after calls, which it refers to, so the list is built first and destroyed last.
    RecordingMenu menu{calls};
};

} // namespace zz::game::models
