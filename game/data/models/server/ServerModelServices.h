#pragma once
// What the server-data models reach outside themselves: the server clock,
// the event bus, the lock registry, the game main's server-time timers,
// preferences, the player's session, analytics, the menu panel and the
// reward presentation. The default forwards to the game; tests install a
// recording fake. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "game/data/JsonValue.h"

namespace zz::game::models
{
// A reward dictionary as the reward presentation reads it.
class RewardBundle
{
public:
    RewardBundle() = default;
    void Fill(const JsonObjectRef& rewards) { Rewards = rewards; }
    JsonObjectRef Rewards;
};

// A task's reward; its number sets up the reward presentation.
class TaskReward
{
public:
    static constexpr const char16_t* kNumberKey = u"number";
    TaskReward() = default;
    explicit TaskReward(const JsonObject* rewards);
    int32_t Number = 0;
    JsonObjectRef Rewards;
};

// One argument of a posted event: a boxed int, a text or an object.
using EventArg = std::variant<int32_t, std::string, std::shared_ptr<const void>>;
using AnalyticsProperties = std::map<std::string, std::string>;

// The menu panel controller's part the models use.
class MenuPanelController
{
public:
    virtual ~MenuPanelController() = default;
    // Refreshes its two wallet counters.
    virtual void RefreshCounters() = 0;
};

class ServerModelServices
{
public:
    virtual ~ServerModelServices() = default;
    virtual int64_t ServerNow();
    virtual void SetServerClock(int64_t seconds);
    virtual void PostEvent(int32_t id, const std::vector<EventArg>& args);
    virtual bool AcquireLock(int32_t kind);
    virtual void ReleaseLock(int32_t kind);
    virtual bool IsLocked(int32_t kind);
    // One timer per slot; a new call replaces the slot's time and callback.
    virtual void ScheduleAt(int32_t slot, int64_t due, std::function<void()> callback);
    virtual void LogWarning(const std::string& text);
    virtual int32_t IntConstant(const char* key, int32_t defaultValue);
    // Preferences: a missing key gives the default.
    virtual std::string GetPrefString(const std::string& key, const std::string& defaultValue);
    virtual void SetPrefString(const std::string& key, const std::string& value);
    virtual int32_t GetPrefInt(const std::string& key, int32_t defaultValue);
    virtual void SetPrefInt(const std::string& key, int32_t value);
    virtual void SavePrefs();
    // The player's session.
    virtual std::string PlayerId();
    virtual std::string RegionCode();
    virtual std::string LanguageName();
    virtual std::string FallbackLanguageName();
    virtual std::string LaunchKindName();
    virtual int64_t CurrentContextId();
    virtual int64_t SecondBalance();
    virtual bool IsFeedNoticeOn();
    virtual bool IsWebSocketOpen();
    virtual void ParseMatchServerData(const JsonObjectRef& player);
    virtual void ApplyServerUpdate(const JsonObjectRef& player);
    virtual void ApplyWalletUpdate(const JsonObjectRef& data);
    virtual void ApplyProfileUpdate(const JsonObjectRef& data);
    virtual void SetCharacterAmount(int32_t characterIndex, int32_t amount);
    // Localised texts.
    virtual std::string Localize(const std::string& key);
    // The localised text of a key with its named arguments replaced.
    virtual std::string Format(const std::string& key, const std::vector<std::pair<std::string, std::string>>& args);
    // The display name of a player level row by position.
    virtual std::string RequirementName(int32_t position);
    // Analytics: an event of a tracker category with its properties.
    virtual void Track(int32_t category, const std::string& name, const AnalyticsProperties& properties);
    // The menu panel controller; null while the menu is not up.
    virtual MenuPanelController* GetMenuPanelController();
    // The reward presentation: created and set up with a style, shown, dismissed.
    virtual void OpenRewardScreen(int32_t style);
    virtual void ShowRewards(const RewardBundle& rewards);
    virtual void DismissRewardScreen();
};

// JsonDict::GetIntFlexible that also truncates a 64-bit float, the kind
// the game's JSON codec gives every number with a decimal point.
int32_t ReadIntFlexible(const JsonObject* d, JsonKey key, int32_t defaultValue);

// A text as UTF-8 (JsonDict::GetString with a UTF-8 default).
std::string ReadText(const JsonObject* d, JsonKey key, const std::string& defaultValue = std::string());
// ASCII letters lower-cased.
std::string LowerAscii(std::string text);

// A JSON kind's name for warnings.
const char* JsonKindName(JsonKind kind);

// The menu panel controller's counters, when there is one.
void RefreshMenuCounters();

// Null puts the default back.
void SetServerModelServices(ServerModelServices* services);
ServerModelServices& ServerModels();

} // namespace zz::game::models
