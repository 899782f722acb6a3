/*
 * Sends web API calls one at a time over process-wide state: address, headers, identity, waiting
 * calls and a busy flag. QueueRequest appends a call, SendNext takes the oldest when nothing is
 * out, and Send writes the body and starts the transport. OnDone turns the outcome into a callback
 * code, frees the queue and sends the next call. The client has three codes of its own: -1 for a
 * network failure, -2 for a time-out and -3 for a malformed answer. Server codes go through
 * OnResponse and, if not expected there, HandleError.
 */
#include "game/network/web/ApiCall.h"

#include <exception>

#include "game/data/JsonDict.h"
#include "game/data/TextUtf.h"
#include "game/data/json/JsonText.h"
#include "game/flow/SessionErrors.h"
#include "game/network/web/WebSocketConnection.h"

namespace zz::game {

namespace {

struct ClientState {
    std::string baseUrl = ApiCall::kDefaultBaseUrl;
    std::vector<std::pair<std::string, std::string>> headers = {{"Content-Type", ApiCall::kMediaType},
                                                                {"Accept", ApiCall::kMediaType}};
    std::string userId;
    std::string sessionToken;
    // Kept apart from sessionToken because a token may be present and empty: AddCommon then sends
    // an empty string, and a default JsonValue only when this is false.
    bool hasToken = false;
    std::string password;
    std::string deviceId;
    std::deque<std::shared_ptr<ApiCall>> pending;
    bool busy = false;
    // Bumped by ClearQueue: a call sent before it must not free the queue
    // of a call sent after it.
    uint64_t generation = 0;
    ApiServices* services = nullptr;
};

ClientState& State()
{
    static ClientState state;
    return state;
}

bool IsLoopbackHost(const std::string& address)
{
    // Cuts off the path, then the port, and tests what is left: localhost:8080/api becomes
    // localhost and matches.
    std::string host = address;
    size_t slash = host.find('/');
    if (slash != std::string::npos)
        host.resize(slash);
    // Tested before the colon cut, since an IPv6 address holds colons of its own.
    if (!host.empty() && host[0] == '[')
        return host.rfind("[::1]", 0) == 0;
    size_t colon = host.find(':');
    if (colon != std::string::npos)
        host.resize(colon);
    return host == "localhost" || host.rfind("127.", 0) == 0;
}

std::string Utf8(const Text& text) { return ToUtf8(text); }

} // namespace

void DefaultApiServices::HandleSessionError(bool first, bool showPopup, const Text& message, const Text* detail)
{
    WebLogWarning("ApiCall: session error: " + ToUtf8(message));
    const std::string text = ToUtf8(message);
    const std::string more = detail != nullptr ? ToUtf8(*detail) : std::string();
    SessionErrors::Report(first, showPopup, text, detail != nullptr ? &more : nullptr);
}

void DefaultApiServices::DisableWebSocketReconnect()
{
    if (WebSocketConnection* push = WebSocketConnection::Instance())
        push->DisableAutoReconnect();
}

Text DefaultApiServices::Localize(const char* key) { return FromUtf8(key); }

void DefaultApiServices::RecordException(const std::string& name, const std::string& reason, const std::string&)
{
    WebLogWarning(name + ": " + reason);
}

void ApiParams::Set(JsonKey key, const std::string& utf8) { object_->Set(key, JsonValue(FromUtf8(utf8))); }

void ApiParams::AddCommon()
{
    ClientState& s = State();
    auto text = [](const std::string& v, bool present) { return present ? JsonValue(FromUtf8(v)) : JsonValue(); };
    Set(ApiKeys::KeyUserId, text(s.userId, !s.userId.empty()));
    Set(ApiKeys::KeyToken, text(s.sessionToken, s.hasToken));
    Set(ApiKeys::KeyDeviceId, text(s.deviceId, !s.deviceId.empty()));
    Set(ApiKeys::KeyLaunchKind, JsonValue(ApiCall::Services().LaunchKindName()));
}

Text ApiParams::ToString() const { return JsonWriter::Write(JsonValue(object_)); }

void ApiCall::SetServices(ApiServices* services) { State().services = services; }

ApiServices& ApiCall::Services()
{
    static DefaultApiServices fallback;
    return State().services ? *State().services : fallback;
}

void ApiCall::SetBaseUrl(const std::string& address)
{
    // An address that brings its scheme is stored as it stands, without an added slash.
    // QueueRequest joins base and path directly, so such an address must end in its own slash.
    if (address.find("http://") != std::string::npos || address.find("https://") != std::string::npos) {
        State().baseUrl = address;
        return;
    }
    // Plain http only where nothing leaves the machine: the password goes
    // in these bodies.
    State().baseUrl = (IsLoopbackHost(address) ? "http://" : "https://") + address + "/";
}

const std::string& ApiCall::BaseUrl() { return State().baseUrl; }
const std::string& ApiCall::get_UserId() { return State().userId; }
const std::string& ApiCall::get_SessionToken() { return State().sessionToken; }
bool ApiCall::HasSessionToken() { return State().hasToken; }
const std::string& ApiCall::Password() { return State().password; }
const std::string& ApiCall::DeviceId() { return State().deviceId; }
const std::vector<std::pair<std::string, std::string>>& ApiCall::Headers() { return State().headers; }
size_t ApiCall::PendingCount() { return State().pending.size(); }
bool ApiCall::IsBusy() { return State().busy; }

void ApiCall::SetIdentity(const std::string& userId, const std::string& token, const std::string& password,
                          const std::string& deviceId)
{
    ClientState& s = State();
    s.userId = userId;
    s.sessionToken = token;
    s.hasToken = true;
    s.password = password;
    s.deviceId = deviceId;
}

void ApiCall::ClearIdentity()
{
    ClientState& s = State();
    s.userId.clear();
    s.sessionToken.clear();
    s.hasToken = false;
    s.password.clear();
    s.deviceId.clear();
}

void ApiCall::ClearQueue()
{
    // Waiting calls are dropped without running their callbacks. Clearing busy lets the next
    // QueueRequest send at once, even while an older call is still out.
    ClientState& s = State();
    s.pending.clear();
    s.busy = false;
    ++s.generation;
}

void ApiCall::QueueRequest(const std::string& path, ApiParams params, ResponseCallback callback)
{
    // The address is fixed here, so a later SetBaseUrl does not move a waiting call.
    url = State().baseUrl + path;
    parameters = std::move(params);
    onComplete = std::move(callback);
    State().pending.push_back(shared_from_this());
    SendNext();
}

void ApiCall::SendNext()
{
    ClientState& s = State();
    if (s.busy || s.pending.empty())
        return;
    std::shared_ptr<ApiCall> call = s.pending.front();
    s.pending.pop_front();
    Send(call);
}

void ApiCall::Send(const std::shared_ptr<ApiCall>& call)
{
    ClientState& s = State();
    // Added at sending, not at queueing, so a call that waited carries the token the answer before
    // it may have brought.
    if (call->addCommonParams)
        call->parameters.AddCommon();
    std::string body = Utf8(call->parameters.ToString());
    s.busy = true;
    call->generation_ = s.generation;
    auto request = WwwRequest::Create();
    request->url = call->url;
    request->timeout = kTimeout;
    request->headers = s.headers;
    request->SetPostData(std::vector<uint8_t>(body.begin(), body.end()));
    call->sentAt_ = Services().RealTimeSinceStartup();
    Services().Breadcrumb("ApiCall: send " + call->url);
    // Both callbacks hold the shared pointer, which keeps the call alive after it has left the
    // queue.
    WwwRequest::Start(
        request, [call](int32_t result, WwwTextResponse& response) { call->OnDone(result, response); },
        [call] {
            if (call->showWaitIndicator)
                Services().SetWaitIndicator(true);
        });
}

void ApiCall::Complete(int32_t code, const JsonObjectRef& answer)
{
    completed_ = true;
    if (onComplete)
        onComplete(code, answer);
}

void ApiCall::OnDone(int32_t result, WwwTextResponse& response)
{
    ApiServices& services = Services();
    services.Breadcrumb("ApiCall: done " + url + " " + WwwResultName(result));
    // Without a callback the answer is not read at all: no token is stored and no error shown, and
    // only the queue moves on.
    if (onComplete) {
        services.SetWaitIndicator(false);
        // An exception from the callback or a handler is recorded and stops here, so the busy flag
        // below is still cleared and later calls go out.
        try {
            if (result == 0) {
                // The callback runs before the popup and gets a null answer, so it must look at
                // the code before it reads the object.
                Complete(-1, nullptr);
                Text detail = FromUtf8(url) + u" " + response.text;
                services.HandleSessionError(true, true, services.Localize(ApiTexts::TextNetworkError), &detail);
            } else if (result == 2) {
                Complete(-2, nullptr);
                services.HandleSessionError(true, true, services.Localize(ApiTexts::TextTimeout), nullptr);
            } else {
                JsonValue parsed;
                int32_t badNumbers = 0;
                try {
                    parsed = JsonParser::Parse(response.text, badNumbers);
                } catch (...) {
                    parsed = JsonValue();
                }
                if (badNumbers != 0 && parsed.Kind() == JsonKind::Object) {
                    // A number the reader cannot hold would read as 0: a code
                    // of 2^63 would pass for success. The answer is malformed.
                    WebLogWarning("ApiCall: the answer holds a number out of range: " + url);
                    Complete(-3, nullptr);
                } else if (parsed.Kind() == JsonKind::Object) {
                    const JsonObjectRef& answer = parsed.AsObject();
                    int32_t code = 0;
                    bool readable = true;
                    try {
                        code = JsonDict::GetInt(answer, ApiKeys::KeyCode, 0);
                    } catch (...) {
                        readable = false;
                    }
                    if (readable) {
                        services.Breadcrumb("ApiCall: code " + url + " " + std::to_string(code));
                        OnResponse(code, answer);
                    } else {
                        // An unreadable code must still end the caller's wait.
                        WebLogWarning("ApiCall: result code is not an integer: " + url);
                        Complete(-3, nullptr);
                    }
                } else {
                    // A malformed answer reaches only the callback; unlike a network failure or
                    // time-out it raises no popup.
                    Complete(-3, nullptr);
                }
            }
        } catch (const std::exception& e) {
            services.RecordException("ApiCallException", url + ": " + e.what(), "");
            WebLogWarning(std::string("ApiCall: exception: ") + e.what());
        } catch (...) {
            services.RecordException("ApiCallException", url + ": unknown exception", "");
            WebLogWarning("ApiCall: exception while handling " + url);
        }
    }
    // The callback has already run, so calls it queued stand behind those that were waiting, and
    // SendNext takes the oldest.
    ClientState& s = State();
    if (generation_ == s.generation)
        s.busy = false;
    SendNext();
}

void ApiCall::OnResponse(int32_t code, const JsonObjectRef& answer)
{
    ClientState& s = State();
    // Three cases: an answer without the key keeps the stored token, a string replaces it, and any
    // other kind clears it. This comes before the callback, so code run there sees the new token.
    if (const JsonValue* token = answer->Find(ApiKeys::KeyToken)) {
        if (token->Kind() == JsonKind::String) {
            s.sessionToken = ToUtf8(token->AsString());
            s.hasToken = true;
        } else {
            s.sessionToken.clear();
            s.hasToken = false;
        }
    }
    switch (code) {
    // These codes go to the callback alone, which must tell them apart; the client shows nothing
    // for them. Any other code, 10 or 31 for example, takes the HandleError path.
    case 0: case 4: case 5: case 6: case 7: case 8: case 98: case 99:
        Complete(code, answer);
        return;
    default:
        HandleError(code, answer);
    }
}

void ApiCall::HandleError(int32_t code, const JsonObjectRef& answer)
{
    ApiServices& services = Services();
    Text message;
    // A message that is not a string is formatted as an empty text; an empty result is replaced by
    // a fixed text below.
    if (const JsonValue* key = answer->Find(ApiKeys::KeyMessage))
        message = services.Format(key->Kind() == JsonKind::String ? key->AsString() : Text());
    Text detail;
    bool hasDetail = false;
    bool notice = false;
    if (code == 10) {
        if (message.empty())
            message = services.Localize(ApiTexts::TextSessionExpired);
        notice = true;
    } else if (code == 31) {
        if (message.empty())
            message = services.Localize(ApiTexts::TextCode31);
    } else {
        const JsonValue* d = answer->Find(ApiKeys::KeyDetail);
        // Joins the address and the server's detail with a colon. The result is never empty, so in
        // AltMode, where it replaces the message, the fallback text below is not used.
        detail = FromUtf8(url) + u":" + (d && d->Kind() == JsonKind::String ? d->AsString() : Text());
        hasDetail = true;
        if (services.AltMode())
            message = detail;
        if (message.empty())
            message = services.Localize(ApiTexts::TextServerError);
    }
    Complete(code, answer);
    // Code 10 ends in a notice rather than a session error and stops the push channel from
    // reconnecting. It is tested before quiet, so even a quiet call reports an expired session.
    if (notice) {
        services.DisableWebSocketReconnect();
        services.ShowNotice(services.Localize(ApiTexts::TextSessionExpired));
    } else if (!quiet) {
        services.HandleSessionError(true, true, message, hasDetail ? &detail : nullptr);
    }
}

} // namespace zz::game
