#pragma once
// The account endpoints of the web API client that start-up needs: log-in,
// the account-pair check and the start data. The neighbours their answers
// reach (settings, crash reporter, analytics, account-choice screen) are
// behind EndpointServices.
#include <string>

#include "game/network/web/ApiCall.h"

namespace zz::game {

namespace ApiKeys {
inline constexpr const char16_t* KeyPassword = u"password";
inline constexpr const char16_t* KeyVersion = u"version";
inline constexpr const char16_t* KeySecondUserId = u"secondUserId";
inline constexpr const char16_t* KeySecondPassword = u"secondPassword";
inline constexpr const char16_t* KeyDeviceModel = u"deviceModel";
inline constexpr const char16_t* KeyDeviceType = u"deviceType";
inline constexpr const char16_t* KeyOperatingSystem = u"os";
inline constexpr const char16_t* KeyMemorySize = u"memory";
inline constexpr const char16_t* KeyLinkSwitch = u"linkSwitch";
inline constexpr const char16_t* KeyGroupId = u"groupId";
inline constexpr const char16_t* KeyPlayerRef = u"playerRef";
inline constexpr const char16_t* KeyPlayerKey = u"playerKey";
} // namespace ApiKeys

namespace ApiPaths {
inline constexpr const char* Login = "user/login";
inline constexpr const char* CheckAccountPair = "user/check_pair";
inline constexpr const char* StartData = "user/start";
inline constexpr const char* GroupAcceptApplicant = "group/accept";
inline constexpr const char* GroupRejectApplicant = "group/reject";
} // namespace ApiPaths

class EndpointServices {
public:
    virtual ~EndpointServices() = default;
    // AssetPaths.GetConfigText: the client's version text.
    virtual std::string VersionText() = 0;
    // SystemInfo: model, device type, operating system, memory (MB).
    virtual std::string DeviceModel() = 0;
    virtual int32_t DeviceType() = 0;
    virtual std::string OperatingSystem() = 0;
    virtual int32_t SystemMemorySize() = 0;
    // The local-notification service's push token and its kind name.
    virtual std::string PushToken() = 0;
    virtual std::string PushKindName() = 0;
    // GameSettings account values.
    virtual std::string StoredAccountId() = 0;
    virtual void SetAccountId(const std::string& id) = 0;
    virtual void SetPassword(const std::string& password) = 0;
    virtual void SetCrashUserId(const std::string& id) = 0;
    virtual void SetAnalyticsUserId(const std::string& id) = 0;
    virtual void LogAccountPairEvent(const std::string& first, const std::string& second) = 0;
    virtual void SetLinkSwitch(bool on) = 0;
    // Opens the account-choice screen with the pair's data.
    virtual void OpenAccountChoice(const JsonObjectRef& data, const std::string& firstId, const std::string& firstPassword,
                                   const std::string& secondId, const std::string& secondPassword,
                                   const std::string& deviceId, ApiCall::ResponseCallback callback) = 0;
};

void SetEndpointServices(EndpointServices* services);
EndpointServices* GetEndpointServices();

// White space trimmed from both ends.
std::string TrimText(const std::string& text);

} // namespace zz::game
