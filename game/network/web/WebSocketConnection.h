#pragma once
// WebSocketConnection: the game's push channel. The client library raises
// its events on its own thread; they only record what happened under the
// locks. Update (main thread) applies closes, starts reconnects, tells the
// account model about an open link and acts on the received texts.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "game/data/JsonValue.h"

namespace zz::game {

namespace PushKeys {
inline constexpr const char16_t* KeySessionEnd = u"sessionEnd";
inline constexpr const char16_t* KeyKind = u"kind";
inline constexpr const char16_t* KindNotice = u"notice";
inline constexpr const char16_t* KindSchedule = u"schedule";
inline constexpr const char16_t* KindRefreshA = u"refreshMail";
inline constexpr const char16_t* KindRefreshB = u"refreshFriends";
inline constexpr const char16_t* KindCounter = u"counter";
inline constexpr const char16_t* KeyCounterDelta = u"delta";
inline constexpr const char16_t* KeyStart = u"start";
inline constexpr const char16_t* KeyDuration = u"duration";
inline constexpr const char16_t* KeyEnd = u"end";
inline constexpr const char16_t* KeyChannel = u"channel";
inline constexpr const char16_t* ChannelDirect = u"direct";
inline constexpr const char16_t* KeyPayload = u"payload";
inline constexpr const char16_t* KeyEntry = u"entry";
inline constexpr const char16_t* KeyCounters = u"counters";
inline constexpr const char16_t* KeyCounterValue = u"value";
} // namespace PushKeys

// The client library as the connection uses it.
class WebSocketLink {
public:
    virtual ~WebSocketLink() = default;
    std::function<void()> onOpen;
    std::function<void(const std::string&)> onError;
    std::function<void(int)> onClose;
    std::function<void(const std::string&)> onMessage;
    virtual void SetWaitTime(int seconds) = 0;
    virtual void ConnectAsync() = 0;
    virtual void CloseAsync() = 0;
    // 3 = closed.
    virtual int ReadyState() const = 0;
};
using WebSocketLinkFactory = std::function<std::unique_ptr<WebSocketLink>(const std::string& url)>;
// The platform's WebSocket client.
std::unique_ptr<WebSocketLink> MakeLibWebSocketLink(const std::string& url);

class PushServices {
public:
    virtual ~PushServices() = default;
    virtual std::string DeviceId() = 0;
    // The account model: on-open (may throw: tried again next frame),
    // readiness for items, and the items themselves.
    virtual void NotifyAccountOpen() = 0;
    virtual bool AccountReadyForItems() = 0;
    virtual void GiveItems(const std::vector<JsonObjectRef>& items) = 0;
    virtual void ShowNotice(const Text& text) = 0;
    virtual Text Localize(const char* key) = 0;
    virtual void ApplySchedule(int64_t start, int32_t duration, int64_t end) = 0;
    virtual void RefreshA() = 0;
    virtual void RefreshB() = 0;
    virtual int32_t CurrentCounter() = 0;
    virtual void ApplyServerUpdate(const JsonObjectRef& update) = 0;
    virtual void RefreshCounters() = 0;
    virtual void PostEvent(int32_t id) = 0;
    virtual void InboxItem(const Text& text) = 0;
    virtual void HandleSessionError(int32_t kind, bool popup, const Text& message) = 0;
    virtual double RealTime() = 0;
};

class WebSocketConnection {
public:
    static constexpr const char* kPlaceholderUserId = "guest";
    static constexpr const char* TextServiceNotice = "TextServiceNotice";
    static constexpr const char* TextSessionEnded = "TextSessionEnded";
    static constexpr int32_t kCounterEvent = 9703;

    explicit WebSocketConnection(PushServices& services, WebSocketLinkFactory factory = nullptr);
    ~WebSocketConnection();

    static WebSocketConnection* Instance();
    static void SetInstance(WebSocketConnection* connection);

    // UrlFormat: scheme, host, then user id, token and device id escaped.
    // wss unless the host is loopback; a ws:// host elsewhere becomes wss.
    static std::string UrlFormat(const std::string& host, const std::string& userId, const std::string& token,
                                 const std::string& deviceId);
    static std::string UrlPrefix(const std::string& host);

    void Connect(const std::string& host, bool autoReconnect);
    void Connect(const std::string& host, const std::string& userId, const std::string& token, bool autoReconnect);
    void Close();
    void DisableAutoReconnect() { autoReconnect_ = false; }
    bool IsOpen();
    const char* GetStateName();
    void Update();

    int32_t State();
    float ReconnectDelay() const { return reconnectDelay; }
    bool AutoReconnect() const { return autoReconnect_; }
    size_t PendingItems() const { return items_.size(); }

private:
    void Start(const std::string& url);
    void HandleClosed();
    void ProcessMessages(std::vector<std::string>& messages);
    void FlushItems();

    PushServices& services_;
    WebSocketLinkFactory factory_;
    std::mutex lockObject;
    int32_t state_ = 0;
    bool openNotified = false;
    bool closeMarked_ = false;
    std::unique_ptr<WebSocketLink> webSocket;
    std::string host_;
    std::mutex messagesLock_;
    std::vector<std::string> messages_;
    std::vector<JsonObjectRef> items_;
    bool autoReconnect_ = false;
    std::atomic<bool> reconnectPending{false};
    // The pending reconnect: due at reconnectAt_ on the real-time clock.
    bool reconnectRoutine = false;
    double reconnectAt_ = 0;
    float reconnectDelay = 0.0f;
    // Links whose close ran; dropped on the main thread.
    std::vector<std::unique_ptr<WebSocketLink>> retired_;
};

} // namespace zz::game
