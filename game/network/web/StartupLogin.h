#pragma once
// StartupLogin: at start-up, logs the stored account (or the device's
// login pair) in, applies the log-in answer's clock and schedule, fetches
// the start data and reports one outcome to its caller.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/data/JsonValue.h"

namespace zz::game {

namespace StartupKeys {
inline constexpr const char16_t* KeyServerValue = u"assetServer";
inline constexpr const char16_t* KeyPeriodStart = u"periodStart";
inline constexpr const char16_t* KeyPeriodLength = u"periodLength";
inline constexpr const char16_t* KeyPeriodPrevious = u"periodPrevious";
inline constexpr const char16_t* KeyPeriodActive = u"periodActive";
inline constexpr const char16_t* KeyPeriodValue1 = u"periodValue1";
inline constexpr const char16_t* KeyPeriodValue2 = u"periodValue2";
inline constexpr const char16_t* KeyServerList = u"servers";
} // namespace StartupKeys

// The start-data reply posts this event before the callback.
inline constexpr int32_t kStartDataLoadedEvent = 600;

class StartupServices {
public:
    virtual ~StartupServices() = default;
    // LaunchConfig: the server section's first string and the link flag.
    virtual std::string ServerAddress() = 0;
    virtual bool LinkFlag() = 0;
    // GameSettings' two account pairs and the engine's device id.
    virtual std::string AccountId() = 0;
    virtual std::string Password() = 0;
    virtual std::string LoginAccountId() = 0;
    virtual std::string LoginPassword() = 0;
    virtual std::string DeviceId() = 0;
    // AccountTracker events.
    virtual void LogStoredIdUsed(const std::string& loginId) = 0;
    virtual void LogIdMismatch(const std::string& loginId) = 0;
    // ServerClock.Set, AssetPaths.SetServerValue, PeriodSchedule.
    virtual void SetServerClock(int64_t seconds) = 0;
    virtual void SetServerValue(int32_t value) = 0;
    virtual void ApplyPeriodSchedule(int64_t start, int64_t length, bool active, int64_t previous, int32_t value1,
                                     int32_t value2) = 0;
    // SessionManager.LoadPlayerData, ServerEntryList.Load, EventBus.Post.
    virtual void LoadPlayerData(const JsonObjectRef& data) = 0;
    virtual void LoadServerEntries(const JsonArrayRef& list) = 0;
    virtual void PostEvent(int32_t id) = 0;
};

class StartupLogin : public std::enable_shared_from_this<StartupLogin> {
public:
    using LoginCallback = std::function<void(int32_t code, const JsonObjectRef& reply)>;

    explicit StartupLogin(StartupServices& services) : services_(services) {}
    void Run(LoginCallback callback);
    void RequestStartData(LoginCallback callback);
    void OnLoginReply(int32_t code, const JsonObjectRef& reply, const LoginCallback& callback);
    void OnStartDataReply(int32_t code, const JsonObjectRef& reply, const LoginCallback& callback);

private:
    StartupServices& services_;
};

} // namespace zz::game
