#pragma once
// ApiCall: one web API request. Calls wait in one first-in-first-out queue
// and go out one at a time as a JSON POST to base address + path; the
// answer's result code decides between the callback alone and the callback
// followed by a popup. The neighbours the client reports to (game flow,
// screens, crash reporter, localiser, push channel) are behind ApiServices.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "game/data/JsonValue.h"
#include "game/network/web/WwwRequest.h"

namespace zz::game {

// Answer keys and common parameter keys; they match the game server.
namespace ApiKeys {
inline constexpr const char16_t* KeyCode = u"code";
inline constexpr const char16_t* KeyData = u"data";
inline constexpr const char16_t* KeyToken = u"token";
inline constexpr const char16_t* KeyMessage = u"message";
inline constexpr const char16_t* KeyDetail = u"detail";
inline constexpr const char16_t* KeyServerTime = u"serverTime";
inline constexpr const char16_t* KeyUserId = u"userId";
inline constexpr const char16_t* KeyDeviceId = u"deviceId";
inline constexpr const char16_t* KeyLaunchKind = u"launchKind";
} // namespace ApiKeys

// Localisation keys of the client's popups.
namespace ApiTexts {
inline constexpr const char* TextNetworkError = "TextNetworkError";
inline constexpr const char* TextTimeout = "TextTimeout";
inline constexpr const char* TextSessionExpired = "TextSessionExpired";
inline constexpr const char* TextCode31 = "TextCode31";
inline constexpr const char* TextServerError = "TextServerError";
} // namespace ApiTexts

class ApiServices {
public:
    virtual ~ApiServices() = default;
    // UiSceneRoot.SetChildActive of the waiting indicator.
    virtual void SetWaitIndicator(bool shown) = 0;
    // GameMain.HandleSessionError; detail may be null.
    virtual void HandleSessionError(bool a, bool b, const Text& message, const Text* detail) = 0;
    // UiScreenManager.ShowNotice.
    virtual void ShowNotice(const Text& message) = 0;
    // WebSocketConnection.DisableAutoReconnect.
    virtual void DisableWebSocketReconnect() = 0;
    // A localisation key's text, and TextLocalizer.Format of a key.
    virtual Text Localize(const char* key) = 0;
    virtual Text Format(const Text& key) = 0;
    // LaunchConfig.get_AltMode and LaunchContext.GetKindName.
    virtual bool AltMode() = 0;
    virtual Text LaunchKindName() = 0;
    // The crash reporter's breadcrumbs and custom exception records.
    virtual void Breadcrumb(const std::string& line) = 0;
    virtual void RecordException(const std::string& name, const std::string& reason, const std::string& stack) = 0;
    virtual double RealTimeSinceStartup() = 0;
};

// Logs breadcrumbs and exceptions as warnings, shows nothing.
class DefaultApiServices : public ApiServices {
public:
    void SetWaitIndicator(bool) override {}
    void HandleSessionError(bool, bool, const Text& message, const Text*) override;
    void ShowNotice(const Text&) override {}
    void DisableWebSocketReconnect() override;
    Text Localize(const char* key) override;
    Text Format(const Text& key) override { return key; }
    bool AltMode() override { return false; }
    Text LaunchKindName() override { return u"release"; }
    void Breadcrumb(const std::string&) override {}
    void RecordException(const std::string& name, const std::string& reason, const std::string& stack) override;
    double RealTimeSinceStartup() override { return CoroutineHost::Instance().Now(); }
};

class ApiParams {
public:
    ApiParams() : object_(JsonObject::Make()) {}
    void Set(JsonKey key, JsonValue value) { object_->Set(key, std::move(value)); }
    void Set(JsonKey key, const std::string& utf8);
    // User id, token, device id, launch kind, in this order.
    void AddCommon();
    Text ToString() const;
    const JsonObjectRef& Object() const { return object_; }

private:
    JsonObjectRef object_;
};

class ApiCall : public std::enable_shared_from_this<ApiCall> {
public:
    using ResponseCallback = std::function<void(int32_t code, const JsonObjectRef& response)>;
    static constexpr const char* kDefaultBaseUrl = "https://api.zazav.invalid/";
    static constexpr const char* kMediaType = "application/json";
    static constexpr float kTimeout = 15.0f;

    static std::shared_ptr<ApiCall> Create() { return std::make_shared<ApiCall>(); }

    std::string url;
    bool addCommonParams = true;
    ApiParams parameters;
    bool showWaitIndicator = true;
    bool quiet = false;
    ResponseCallback onComplete;

    void QueueRequest(const std::string& path, ApiParams params, ResponseCallback callback);

    // Endpoints (ApiEndpoints.cpp). A null text is sent as "".
    void Login(const std::string* userId, const std::string* password, const std::string& deviceId,
               ResponseCallback callback);
    void CheckAccountPair(const std::string* firstId, const std::string* firstPassword, const std::string* secondId,
                          const std::string* secondPassword, const std::string& deviceId, ResponseCallback callback);
    void GetStartData(ResponseCallback callback);
    // Pass-through: the callback gets the code and the whole answer.
    void GroupAcceptApplicant(const std::string& groupId, const std::string& playerRef, const std::string& playerKey,
                              ResponseCallback callback);
    void GroupRejectApplicant(const std::string& groupId, const std::string& playerRef, const std::string& playerKey,
                              ResponseCallback callback);

    // A scheme-less address gets https, or http for a loopback host.
    static void SetBaseUrl(const std::string& address);
    static const std::string& BaseUrl();
    static const std::string& get_UserId();
    static const std::string& get_SessionToken();
    static bool HasSessionToken();
    static const std::string& Password();
    static const std::string& DeviceId();
    // Filled by the log-in handler.
    static void SetIdentity(const std::string& userId, const std::string& token, const std::string& password,
                            const std::string& deviceId);
    static void ClearIdentity();
    static void ClearQueue();
    static size_t PendingCount();
    static bool IsBusy();
    static const std::vector<std::pair<std::string, std::string>>& Headers();

    static void SetServices(ApiServices* services);
    static ApiServices& Services();

private:
    static void SendNext();
    static void Send(const std::shared_ptr<ApiCall>& call);
    void OnDone(int32_t result, WwwTextResponse& response);
    void OnResponse(int32_t code, const JsonObjectRef& answer);
    void HandleError(int32_t code, const JsonObjectRef& answer);
    void Complete(int32_t code, const JsonObjectRef& answer);

    uint64_t generation_ = 0;
    double sentAt_ = 0;
    bool completed_ = false;
};

} // namespace zz::game
