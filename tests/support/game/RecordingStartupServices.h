/*
 * Lets the log-in code run without a device or a game behind it. The endpoint fake keeps most of
 * what it is told in plain fields, while the start-up fake turns each outgoing call into one line
 * of text, so order can be compared across kinds of call. The two share no state: an account id
 * stored through the first reaches the second only if the test copies it.
 */
#pragma once
// Recording fakes of the neighbours the log-in endpoints and the start-up
// log-in reach: settings, analytics, crash reporter, clocks and models.
#include <string>
#include <vector>

#include "game/network/web/ApiEndpoints.h"
#include "game/network/web/StartupLogin.h"

namespace zz::game {

class RecordingEndpointServices : public EndpointServices {
public:
    std::string VersionText() override { return "1.2.3"; }
    std::string DeviceModel() override { return "TestPhone"; }
    int32_t DeviceType() override { return 1; }
    std::string OperatingSystem() override { return "TestOS 1"; }
    int32_t SystemMemorySize() override { return 2048; }
    std::string PushToken() override { return pushToken; }
    std::string PushKindName() override { return "Apns"; }
    std::string StoredAccountId() override { return storedAccountId; }
    // Writes the field that StoredAccountId reads, so an id saved by one log-in is the answer
    // given to the next request.
    void SetAccountId(const std::string& id) override { storedAccountId = id; }
    void SetPassword(const std::string& p) override { storedPassword = p; }
    void SetCrashUserId(const std::string& id) override { crashUserId = id; }
    void SetAnalyticsUserId(const std::string& id) override { analyticsUserId = id; }
    void LogAccountPairEvent(const std::string& a, const std::string& b) override { events.push_back("pair " + a + " " + b); }
    void SetLinkSwitch(bool on) override { linkSwitch = on; }
    // Logs only that the choice was opened. The callback is neither kept nor called, so code
    // waiting for the player's decision gets none from here.
    void OpenAccountChoice(const JsonObjectRef&, const std::string&, const std::string&, const std::string&,
                           const std::string&, const std::string&, ApiCall::ResponseCallback) override
    {
        events.push_back("account choice");
    }

    std::string pushToken;
    std::string storedAccountId;
    std::string storedPassword;
    std::string crashUserId;
    std::string analyticsUserId;
    bool linkSwitch = false;
    std::vector<std::string> events;
};

class RecordingStartupServices : public StartupServices {
public:
    std::string ServerAddress() override { return server; }
    bool LinkFlag() override { return linkFlag; }
    std::string AccountId() override { return accountId; }
    std::string Password() override { return password; }
    std::string LoginAccountId() override { return loginId; }
    std::string LoginPassword() override { return loginPassword; }
    std::string DeviceId() override { return "device-1"; }
    void LogStoredIdUsed(const std::string& id) override { events.push_back("LogStoredIdUsed " + id); }
    void LogIdMismatch(const std::string& id) override { events.push_back("LogIdMismatch " + id); }
    void SetServerClock(int64_t s) override { events.push_back("clock " + std::to_string(s)); }
    void SetServerValue(int32_t v) override { events.push_back("server value " + std::to_string(v)); }
    // Values are logged in parameter order and the flag prints as 1 or 0: (100, 60, true, 40, 1,
    // 2) becomes "period 100 60 1 40 1 2".
    void ApplyPeriodSchedule(int64_t start, int64_t length, bool active, int64_t previous, int32_t v1,
                             int32_t v2) override
    {
        events.push_back("period " + std::to_string(start) + " " + std::to_string(length) + " " +
                         std::to_string(active) + " " + std::to_string(previous) + " " + std::to_string(v1) + " " +
                         std::to_string(v2));
    }
    // Logs the count rather than the content, and dereferences d unchecked, so d must refer to an
    // object.
    void LoadPlayerData(const JsonObjectRef& d) override { events.push_back("player data " + std::to_string(d->Count())); }
    void LoadServerEntries(const JsonArrayRef& l) override { events.push_back("servers " + std::to_string(l->Count())); }
    void PostEvent(int32_t id) override { events.push_back("post " + std::to_string(id)); }

    // A loopback address by default, so a request built from it stays on the test machine.
    std::string server = "127.0.0.1:9";
    bool linkFlag = false;
    // Two separate pairs, all empty at first, so a test can make the stored account differ from
    // the log-in one.
    std::string accountId, password, loginId, loginPassword;
    std::vector<std::string> events;
};

} // namespace zz::game
