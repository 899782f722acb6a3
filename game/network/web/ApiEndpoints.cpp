#include "game/network/web/ApiEndpoints.h"

#include "game/data/JsonDict.h"
#include "game/data/TextUtf.h"
#include "game/flow/ServiceSlot.h"

namespace zz::game {

namespace {

ServiceSlot<EndpointServices>& ServicesSlot()
{
    static ServiceSlot<EndpointServices> slot("SetEndpointServices");
    return slot;
}

class NullEndpointServices : public EndpointServices {
public:
    std::string VersionText() override { return "0"; }
    std::string DeviceModel() override { return ""; }
    int32_t DeviceType() override { return 0; }
    std::string OperatingSystem() override { return ""; }
    int32_t SystemMemorySize() override { return 0; }
    std::string PushToken() override { return ""; }
    std::string PushKindName() override { return ""; }
    std::string StoredAccountId() override { return ""; }
    void SetAccountId(const std::string&) override {}
    void SetPassword(const std::string&) override {}
    void SetCrashUserId(const std::string&) override {}
    void SetAnalyticsUserId(const std::string&) override {}
    void LogAccountPairEvent(const std::string&, const std::string&) override {}
    void SetLinkSwitch(bool) override {}
    void OpenAccountChoice(const JsonObjectRef&, const std::string&, const std::string&, const std::string&,
                           const std::string&, const std::string&, ApiCall::ResponseCallback) override {}
};

EndpointServices& Endpoints()
{
    static NullEndpointServices fallback;
    return ServicesSlot().Get() != nullptr ? *ServicesSlot().Get() : fallback;
}

std::string OrEmpty(const std::string* text) { return text ? *text : std::string(); }

// A string member read strictly; false when missing or not a string.
bool StrictString(const JsonObjectRef& object, const char16_t* key, std::string& out)
{
    const JsonValue* v = object ? object->Find(key) : nullptr;
    if (!v || v->Kind() != JsonKind::String)
        return false;
    out = ToUtf8(v->AsString());
    return true;
}

} // namespace

void SetEndpointServices(EndpointServices* services) { ServicesSlot().Install(services); }
EndpointServices* GetEndpointServices() { return ServicesSlot().Get(); }

std::string TrimText(const std::string& text)
{
    const char* space = " \t\r\n\v\f";
    size_t begin = text.find_first_not_of(space);
    if (begin == std::string::npos)
        return "";
    size_t end = text.find_last_not_of(space);
    return text.substr(begin, end - begin + 1);
}

void ApiCall::Login(const std::string* userId, const std::string* password, const std::string& deviceId,
                    ResponseCallback callback)
{
    EndpointServices& s = Endpoints();
    addCommonParams = false;
    showWaitIndicator = false;
    ApiParams p;
    p.Set(ApiKeys::KeyUserId, OrEmpty(userId));
    p.Set(ApiKeys::KeyPassword, TrimText(OrEmpty(password)));
    p.Set(ApiKeys::KeyVersion, s.VersionText());
    p.Set(ApiKeys::KeyDeviceId, deviceId);
    p.Set(ApiKeys::KeyDeviceModel, s.DeviceModel());
    p.Set(ApiKeys::KeyDeviceType, JsonValue(s.DeviceType()));
    p.Set(ApiKeys::KeyOperatingSystem, s.OperatingSystem());
    p.Set(ApiKeys::KeyMemorySize, JsonValue(s.SystemMemorySize()));
    p.Set(ApiKeys::KeyLaunchKind, JsonValue(ApiCall::Services().LaunchKindName()));
    std::string push = s.PushToken();
    if (!push.empty())
        p.Set(FromUtf8(s.PushKindName()), push);
    QueueRequest(ApiPaths::Login, std::move(p), [deviceId, callback](int32_t code, const JsonObjectRef& answer) {
        if (code != 0) {
            if (callback)
                callback(code, answer);
            return;
        }
        EndpointServices& s = Endpoints();
        const JsonValue* data = answer->Find(ApiKeys::KeyData);
        std::string user, pass, token;
        JsonObjectRef payload = data && data->Kind() == JsonKind::Object ? data->AsObject() : nullptr;
        if (!payload || !StrictString(payload, ApiKeys::KeyUserId, user) ||
            !StrictString(payload, ApiKeys::KeyPassword, pass) || !StrictString(payload, ApiKeys::KeyToken, token)) {
            // Start-up waits on this callback: an unusable answer must end it.
            WebLogWarning("ApiCall: log-in answer lacks its identity");
            if (callback)
                callback(-3, nullptr);
            return;
        }
        if (s.StoredAccountId().empty())
            s.SetCrashUserId(user);
        ApiCall::SetIdentity(user, token, pass, deviceId);
        s.SetAccountId(user);
        s.SetAnalyticsUserId(s.StoredAccountId());
        s.SetPassword(pass);
        bool linkSwitch = false;
        try {
            linkSwitch = JsonDict::GetBool(payload, ApiKeys::KeyLinkSwitch, false);
        } catch (...) {
            linkSwitch = false;
        }
        s.SetLinkSwitch(linkSwitch);
        if (callback)
            callback(0, payload);
    });
}

void ApiCall::CheckAccountPair(const std::string* firstId, const std::string* firstPassword, const std::string* secondId,
                               const std::string* secondPassword, const std::string& deviceId, ResponseCallback callback)
{
    addCommonParams = false;
    std::string a = OrEmpty(firstId), ap = TrimText(OrEmpty(firstPassword));
    std::string b = OrEmpty(secondId), bp = TrimText(OrEmpty(secondPassword));
    ApiParams p;
    p.Set(ApiKeys::KeyUserId, a);
    p.Set(ApiKeys::KeyPassword, ap);
    p.Set(ApiKeys::KeySecondUserId, b);
    p.Set(ApiKeys::KeySecondPassword, bp);
    Endpoints().LogAccountPairEvent(a, b);
    QueueRequest(ApiPaths::CheckAccountPair, std::move(p),
                 [a, ap, b, bp, deviceId, callback](int32_t code, const JsonObjectRef& answer) {
                     if (code != 0) {
                         if (callback)
                             callback(code, answer);
                         return;
                     }
                     const JsonValue* data = answer->Find(ApiKeys::KeyData);
                     JsonObjectRef payload = data && data->Kind() == JsonKind::Object ? data->AsObject() : nullptr;
                     Endpoints().OpenAccountChoice(payload, a, ap, b, bp, deviceId, callback);
                 });
}

} // namespace zz::game
