#pragma once
// What the web API client reads of the game: the launch context's kind in
// every request body, the device's model, system and memory in the log-in,
// and the account the log-in answers with, kept in the game's settings
// (the password in the credential store, never in a log).
#include "game/network/web/ApiCall.h"
#include "game/network/web/ApiEndpoints.h"

namespace zz::game
{
class GameApiServices : public DefaultApiServices
{
public:
    // The launch context's kind name; "release" before a context is read.
    Text LaunchKindName() override;
    bool AltMode() override;
    // The UI scene root's wait indicator, once the screens are registered.
    static inline void (*waitIndicator)(bool shown) = nullptr;
    void SetWaitIndicator(bool shown) override
    {
        if (waitIndicator != nullptr)
            waitIndicator(shown);
    }
};

class GameEndpointServices : public EndpointServices
{
public:
    static constexpr const char* kNoAccountChoice =
        "ApiCall: the account pair needs the account-choice screen, which this build lacks";
    std::string VersionText() override;
    std::string DeviceModel() override;
    int32_t DeviceType() override;
    std::string OperatingSystem() override;
    int32_t SystemMemorySize() override;
    std::string PushToken() override { return std::string(); }
    std::string PushKindName() override { return std::string(); }
    std::string StoredAccountId() override;
    void SetAccountId(const std::string& id) override;
    void SetPassword(const std::string& password) override;
    void SetCrashUserId(const std::string&) override {}
    void SetAnalyticsUserId(const std::string&) override {}
    void LogAccountPairEvent(const std::string&, const std::string&) override {}
    void SetLinkSwitch(bool) override {}
    // No screen to choose with: the wait ends as an unusable answer.
    void OpenAccountChoice(const JsonObjectRef&, const std::string&, const std::string&, const std::string&,
                           const std::string&, const std::string&, ApiCall::ResponseCallback callback) override;
};

// Makes both the web API client's services.
void InstallGameWebServices();
} // namespace zz::game
