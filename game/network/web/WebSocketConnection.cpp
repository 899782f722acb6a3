/*
 * Keeps a push connection to the server and turns its JSON texts into calls on the game's
 * services. The link's handlers merely record: they set the state under lockObject and queue texts
 * under messagesLock_. Update, called regularly by the owner, does the rest: it handles a recorded
 * close, runs the reconnect timer, announces an open link and processes the queued texts. Replaced
 * links wait in retired_ until Update destroys them.
 */
#include "game/network/web/WebSocketConnection.h"

#include <algorithm>
#include <cctype>

#include "game/data/JsonDict.h"
#include "game/data/TextUtf.h"
#include "game/data/json/JsonText.h"
#include "game/network/web/ApiCall.h"
#include "platform/websocket/WebSocketClient.h"

namespace zz::game {

namespace {

// Holds a plain pointer without ownership; the destructor clears it if it still points to the
// dying object.
WebSocketConnection*& InstanceSlot()
{
    static WebSocketConnection* instance = nullptr;
    return instance;
}

bool IsLoopback(const std::string& host)
{
    // Drops the path first and the port after it: "localhost:8080/x" becomes "localhost:8080" and
    // then "localhost".
    std::string h = host.substr(0, host.find('/'));
    // Tested before the cut at ':', because the IPv6 address itself contains colons and would be
    // cut to "[:".
    if (h.rfind("[::1]", 0) == 0)
        return true;
    h = h.substr(0, h.find(':'));
    return h == "localhost" || h.rfind("127.", 0) == 0;
}

// Scheme and bare host: wss unless loopback; ws elsewhere is upgraded.
std::pair<std::string, std::string> SchemeAndHost(const std::string& host)
{
    if (host.rfind("wss://", 0) == 0)
        return {"wss", host.substr(6)};
    std::string bare = host.rfind("ws://", 0) == 0 ? host.substr(5) : host;
    return {IsLoopback(bare) ? "ws" : "wss", bare};
}

// Percent-encodes a query value byte by byte, so UTF-8 text is covered too: a space (0x20) becomes
// "%20" and '&' becomes "%26", which keeps it from splitting the query.
std::string Escape(const std::string& value)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~')
            out.push_back(static_cast<char>(c));
        else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

class LibLink final : public WebSocketLink {
public:
    explicit LibLink(const std::string& url) : client_(url)
    {
        // The forwarders look up the handler when the event fires, because Start sets the handlers
        // after this constructor has run.
        client_.onOpen = [this] { if (onOpen) onOpen(); };
        client_.onError = [this](const std::string& e) { if (onError) onError(e); };
        client_.onClose = [this](int code) { if (onClose) onClose(code); };
        client_.onMessage = [this](const std::string& t) { if (onMessage) onMessage(t); };
    }
    void SetWaitTime(int seconds) override { client_.SetWaitTime(seconds); }
    void ConnectAsync() override { client_.ConnectAsync(); }
    void CloseAsync() override { client_.CloseAsync(); }
    int ReadyState() const override { return client_.GetReadyState(); }

private:
    WebSocketClient client_;
};

} // namespace

std::unique_ptr<WebSocketLink> MakeLibWebSocketLink(const std::string& url) { return std::make_unique<LibLink>(url); }

// An empty factory selects the library's link; passing another one replaces the transport.
WebSocketConnection::WebSocketConnection(PushServices& services, WebSocketLinkFactory factory)
    : services_(services), factory_(factory ? std::move(factory) : WebSocketLinkFactory(MakeLibWebSocketLink))
{
}

WebSocketConnection::~WebSocketConnection()
{
    if (InstanceSlot() == this)
        InstanceSlot() = nullptr;
    autoReconnect_ = false;
    // The links go here, while the mutexes and queues that their handlers use still exist.
    webSocket.reset();
    retired_.clear();
}

WebSocketConnection* WebSocketConnection::Instance() { return InstanceSlot(); }
void WebSocketConnection::SetInstance(WebSocketConnection* connection) { InstanceSlot() = connection; }

std::string WebSocketConnection::UrlFormat(const std::string& host, const std::string& userId, const std::string& token,
                                           const std::string& deviceId)
{
    auto [scheme, bare] = SchemeAndHost(host);
    return scheme + "://" + bare + "/push?user=" + Escape(userId) + "&token=" + Escape(token) +
           "&device=" + Escape(deviceId);
}

std::string WebSocketConnection::UrlPrefix(const std::string& host)
{
    auto [scheme, bare] = SchemeAndHost(host);
    return scheme + "://" + bare + "/push";
}

// States are 0 closed, 1 connecting, 2 open and 3 closing. The value may change as soon as the
// lock is released, so code that acts on it takes the lock and tests state_ itself.
int32_t WebSocketConnection::State()
{
    std::lock_guard<std::mutex> lock(lockObject);
    return state_;
}

bool WebSocketConnection::IsOpen() { return State() == 2; }

const char* WebSocketConnection::GetStateName()
{
    switch (State()) {
    case 0: return "Closed";
    case 1: return "Connecting";
    case 2: return "Open";
    default: return "Closing";
    }
}

void WebSocketConnection::Connect(const std::string& host, bool autoReconnect)
{
    Connect(host, ApiCall::get_UserId(), ApiCall::get_SessionToken(), autoReconnect);
}

void WebSocketConnection::Connect(const std::string& host, const std::string& userId, const std::string& token,
                                  bool autoReconnect)
{
    {
        // Testing and setting the state under one lock lets a single caller through; a call in any
        // state but closed is ignored.
        std::lock_guard<std::mutex> lock(lockObject);
        if (state_ != 0)
            return;
        state_ = 1;
    }
    autoReconnect_ = autoReconnect;
    host_ = host;
    // The placeholder user connects to the bare push path, without user, token or device in the
    // query.
    Start(userId == kPlaceholderUserId ? UrlPrefix(host) : UrlFormat(host, userId, token, services_.DeviceId()));
}

void WebSocketConnection::Start(const std::string& url)
{
    // The old link is parked, not destroyed, and the next Update drops it.
    if (webSocket)
        retired_.push_back(std::move(webSocket));
    webSocket = factory_(url);
    WebSocketLink* link = webSocket.get();
    // All handlers are set before ConnectAsync, so no early event is missed. A successful open
    // also resets the reconnect delay to 2 s.
    link->onOpen = [this] {
        std::lock_guard<std::mutex> lock(lockObject);
        state_ = 2;
        reconnectDelay = 2.0f;
    };
    link->onMessage = [this](const std::string& text) {
        std::lock_guard<std::mutex> lock(messagesLock_);
        messages_.push_back(text);
    };
    // An error counts as the end only when the link reports ready state 3, closed; other errors
    // leave the state as it is. The raw link pointer stays valid because the link owns this
    // handler.
    link->onError = [this, link](const std::string&) {
        if (link->ReadyState() == 3)
            HandleClosed();
    };
    link->onClose = [this](int) { HandleClosed(); };
    link->SetWaitTime(5);
    link->ConnectAsync();
}

void WebSocketConnection::HandleClosed()
{
    // Library thread: only record; Update drops items and the client.
    {
        std::lock_guard<std::mutex> lock(lockObject);
        // closeMarked_ stays set until Update takes it, so the second report of the same ending
        // changes nothing.
        if (state_ == 0 && closeMarked_)
            return; // error and close of one ending
        state_ = 0;
        openNotified = false;
        closeMarked_ = true;
    }
    // Taken after lockObject has been released, so the two mutexes are never held together. Texts
    // not yet processed are dropped with the connection.
    std::lock_guard<std::mutex> lock(messagesLock_);
    messages_.clear();
}

void WebSocketConnection::Close()
{
    // Cancels a planned reconnect too, even when there is no link to close.
    autoReconnect_ = false;
    reconnectPending = false;
    reconnectRoutine = false;
    if (!webSocket)
        return;
    std::lock_guard<std::mutex> lock(lockObject);
    if (state_ != 2)
        return;
    state_ = 3;
    // Called with lockObject held, so the link must not run onClose inside this call: HandleClosed
    // takes the same non-recursive mutex. The later onClose moves the state from 3 to 0.
    webSocket->CloseAsync();
}

void WebSocketConnection::Update()
{
    bool closed = false;
    {
        std::lock_guard<std::mutex> lock(lockObject);
        if (closeMarked_) {
            closeMarked_ = false;
            closed = true;
        }
    }
    if (closed) {
        // Items still waiting for the account belong to the ended connection and are not carried
        // over to the next.
        items_.clear();
        if (autoReconnect_)
            reconnectPending = true;
        else if (webSocket)
            retired_.push_back(std::move(webSocket));
    }
    retired_.clear();
    double now = services_.RealTime();
    // The exchange reads and clears the flag in one step, so one close starts one timer.
    if (reconnectPending.exchange(false)) {
        reconnectRoutine = true;
        // Uses the delay before it grows: after an open link drops, failed tries wait 2 s, then 3
        // s, 4 s and so on up to 10 s, until an open resets it.
        reconnectAt_ = now + reconnectDelay;
    }
    if (reconnectRoutine && now >= reconnectAt_) {
        reconnectRoutine = false;
        bool start = false;
        {
            std::lock_guard<std::mutex> lock(lockObject);
            // Connect may have started a link during the wait; then the timer ends without
            // starting another.
            if (state_ == 0) {
                reconnectDelay = std::min(reconnectDelay + 1.0f, 10.0f);
                state_ = 1;
                start = true;
            }
        }
        // Runs outside the lock, since the link's handlers take it. User id and session token are
        // read again, so the new link uses the current ones.
        if (start)
            Start(UrlFormat(host_, ApiCall::get_UserId(), ApiCall::get_SessionToken(), services_.DeviceId()));
    }
    bool tell = false;
    {
        std::lock_guard<std::mutex> lock(lockObject);
        tell = state_ == 2 && !openNotified;
    }
    if (tell) {
        try {
            // Called without the lock, so the service may query this connection's state.
            services_.NotifyAccountOpen();
            std::lock_guard<std::mutex> lock(lockObject);
            openNotified = true;
        } catch (...) {
            // Left unset: tried again next frame.
        }
    }
    std::vector<std::string> batch;
    {
        std::lock_guard<std::mutex> lock(messagesLock_);
        // Swapping keeps the lock short: the link can queue new texts while this batch is
        // processed.
        batch.swap(messages_);
    }
    // Also runs without new texts while items wait, so that FlushItems tries again.
    if (!batch.empty() || !items_.empty())
        ProcessMessages(batch);
}

void WebSocketConnection::ProcessMessages(std::vector<std::string>& messages)
{
    using namespace PushKeys;
    bool sessionEnded = false;
    for (const std::string& raw : messages) {
        JsonValue parsed;
        try {
            parsed = JsonParser::Parse(FromUtf8(raw));
        } catch (...) {
            // A text that does not parse is skipped and the rest of the batch goes on.
            continue;
        }
        if (parsed.Kind() != JsonKind::Object)
            continue;
        const JsonObjectRef& m = parsed.AsObject();
        try {
            if (const JsonValue* end = m->Find(KeySessionEnd)) {
                // A value of another kind drops the text.
                if (end->Kind() == JsonKind::Int64 && end->AsInt64() == 1)
                    sessionEnded = true;
                else if (end->Kind() == JsonKind::Int32 && end->AsInt32() == 1)
                    sessionEnded = true;
                continue;
            }
            if (m->Contains(KeyKind)) {
                const JsonValue* k = m->Find(KeyKind);
                Text kind = k->Kind() == JsonKind::String ? k->AsString() : Text();
                if (kind == KeySessionEnd) {
                    sessionEnded = true;
                } else if (kind == KindNotice) {
                    // Stops later reconnects; the current link is left open.
                    autoReconnect_ = false;
                    services_.ShowNotice(services_.Localize(TextServiceNotice));
                } else if (kind == KindSchedule) {
                    const JsonObjectRef& data = JsonDict::GetDict(m, ApiKeys::KeyData);
                    services_.ApplySchedule(JsonDict::GetLong(data, KeyStart, 0), JsonDict::GetInt(data, KeyDuration, 0),
                                            JsonDict::GetLong(data, KeyEnd, 0));
                } else if (kind == KindRefreshA) {
                    services_.RefreshA();
                } else if (kind == KindRefreshB) {
                    services_.RefreshB();
                } else if (kind == KindCounter) {
                    int32_t delta = JsonDict::GetInt(m, KeyCounterDelta, 0);
                    auto counters = JsonObject::Make();
                    // The server sends a difference but the update carries the total: a counter of
                    // 10 with a delta of 3 is applied as 13. A missing delta counts as 0.
                    counters->Set(KeyCounterValue, JsonValue(services_.CurrentCounter() + delta));
                    auto update = JsonObject::Make();
                    update->Set(KeyCounters, JsonValue(counters));
                    services_.ApplyServerUpdate(update);
                    services_.RefreshCounters();
                    services_.PostEvent(kCounterEvent);
                }
                continue;
            }
            // Texts without a kind are sorted by channel: the direct channel fills the inbox, and
            // others may carry an item entry in their payload.
            Text channel = JsonDict::GetString(m, KeyChannel, Text());
            if (channel == ChannelDirect) {
                const JsonValue* d = m->Find(ApiKeys::KeyData);
                if (d && d->Kind() == JsonKind::String && !d->AsString().empty())
                    services_.InboxItem(d->AsString());
            } else {
                const JsonObjectRef& payload = JsonDict::GetDict(m, KeyPayload);
                if (payload->Contains(KeyEntry))
                    items_.push_back(JsonDict::GetDict(payload, KeyEntry));
            }
        } catch (...) {
            // A malformed member ends this text only.
        }
    }
    // Done after the loop, so the items of the whole batch are given together.
    FlushItems();
    // Reported once per batch, however many texts announced the end, and after the other texts
    // have been handled.
    if (sessionEnded)
        services_.HandleSessionError(0, true, services_.Localize(TextSessionEnded));
    messages.clear();
}

void WebSocketConnection::FlushItems()
{
    // Items stay queued until the account is ready; Update comes back to them on its next call.
    if (items_.empty() || !services_.AccountReadyForItems())
        return;
    services_.GiveItems(items_);
    items_.clear();
}

} // namespace zz::game
