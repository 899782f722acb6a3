/*
 * Logs in at start-up as a chain of two web requests. Run picks the credentials and sends the
 * login or the account-pair check; OnLoginReply applies clock, server value and schedule, then
 * requests the start data; OnStartDataReply loads that and calls the callback. A failed login ends
 * the chain early with its code. Each pending reply holds a shared pointer to this object, while
 * the services are held by reference and must outlive the chain.
 */
#include "game/network/web/StartupLogin.h"

#include "game/data/JsonDict.h"
#include "game/network/web/ApiCall.h"

namespace zz::game {

namespace {

// Reply members take their defaults when missing or of another kind.
template <class T, class F>
T Read(F read, T fallback)
{
    // Any exception from reading a member becomes the fallback, so one bad member does not stop
    // the others from being applied.
    try {
        return read();
    } catch (...) {
        return fallback;
    }
}

} // namespace

void StartupLogin::Run(LoginCallback callback)
{
    // Requires that a shared_ptr already owns this object; otherwise shared_from_this throws.
    auto self = shared_from_this();
    ApiCall::SetBaseUrl(services_.ServerAddress());
    std::string accountId = services_.AccountId();
    std::string password = services_.Password();
    std::string deviceId = services_.DeviceId();
    std::string loginId = services_.LoginAccountId();
    std::string loginPassword = services_.LoginPassword();
    auto reply = [self, callback](int32_t code, const JsonObjectRef& answer) { self->OnLoginReply(code, answer, callback); };
    // With linking on and two different, non-empty ids, the server is asked about both pairs. This
    // replaces the plain login and shares its reply handler.
    if (services_.LinkFlag() && !accountId.empty() && !loginId.empty() && accountId != loginId) {
        ApiCall::Create()->CheckAccountPair(&accountId, &password, &loginId, &loginPassword, deviceId, reply);
        return;
    }
    std::string id = accountId, pass = password;
    // Without an account id the login pair is used. When both ids exist but differ, the mismatch
    // is logged and the account pair still logs in.
    if (accountId.empty()) {
        services_.LogStoredIdUsed(loginId);
        id = loginId;
        pass = loginPassword;
    } else if (!loginId.empty() && loginId != accountId) {
        services_.LogIdMismatch(loginId);
    }
    ApiCall::Create()->Login(&id, &pass, deviceId, reply);
}

void StartupLogin::OnLoginReply(int32_t code, const JsonObjectRef& reply, const LoginCallback& callback)
{
    if (code != 0) {
        if (callback)
            callback(code, reply);
        return;
    }
    using namespace StartupKeys;
    const JsonObject* r = reply.get();
    services_.SetServerClock(Read<int64_t>([&] { return JsonDict::GetLong(r, ApiKeys::KeyServerTime, 0); }, 0));
    // The default is -1 here, not 0, so a missing value can be told from a server value of 0.
    services_.SetServerValue(Read<int32_t>([&] { return JsonDict::GetInt(r, KeyServerValue, -1); }, -1));
    int64_t start = Read<int64_t>([&] { return JsonDict::GetLong(r, KeyPeriodStart, 0); }, 0);
    int64_t length = Read<int64_t>([&] { return JsonDict::GetLong(r, KeyPeriodLength, 0); }, 0);
    int64_t previous = Read<int64_t>([&] { return JsonDict::GetLong(r, KeyPeriodPrevious, 0); }, 0);
    bool active = Read<bool>([&] { return JsonDict::GetBool(r, KeyPeriodActive, false); }, false);
    int32_t value1 = Read<int32_t>([&] { return JsonDict::GetInt(r, KeyPeriodValue1, 0); }, 0);
    int32_t value2 = Read<int32_t>([&] { return JsonDict::GetInt(r, KeyPeriodValue2, 0); }, 0);
    services_.ApplyPeriodSchedule(start, length, active, previous, value1, value2);
    RequestStartData(callback);
}

void StartupLogin::RequestStartData(LoginCallback callback)
{
    auto self = shared_from_this();
    ApiCall::Create()->FetchStartupData(
        [self, callback](int32_t code, const JsonObjectRef& answer) { self->OnStartDataReply(code, answer, callback); });
}

void StartupLogin::OnStartDataReply(int32_t code, const JsonObjectRef& reply, const LoginCallback& callback)
{
    if (code == 0 && reply) {
        services_.LoadPlayerData(Read<JsonObjectRef>([&] { return JsonDict::GetDict(reply, ApiKeys::KeyData); },
                                                     JsonDict::EmptyDict()));
        services_.LoadServerEntries(Read<JsonArrayRef>(
            [&] { return JsonDict::GetList(reply, StartupKeys::KeyServerList); }, JsonDict::EmptyList()));
        // Posted after both loads, so that a listener finds the new data in place.
        services_.PostEvent(kStartDataLoadedEvent);
    }
    // Runs on success and failure alike. The reply argument is null here, unlike after a failed
    // login, which passes the server's answer on.
    if (callback)
        callback(code, nullptr);
}

} // namespace zz::game
