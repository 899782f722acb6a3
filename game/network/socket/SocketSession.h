#pragma once
// The session over one SocketClient: a message whose type has answers
// registered is a request; one request is in flight (the queue's head),
// later ones wait; each goes with flag 1 and the session's sequence byte,
// which advances per answer. A request unanswered for 10 s closes the
// connection (first, third... time-out) or asks the player (second,
// fourth...). Main thread only: Update polls the client once per frame.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/network/encoding/KernelText.h"
#include "game/network/messages/MessageDispatcher.h"
#include "game/network/socket/SocketClient.h"

namespace zz::game {

class SocketEnvironment;

// The game the session talks to: event bus, application state, the wait
// indicator, the confirmation dialog, the localised texts, the scene query
// and the simulation clock's pause, and the game flow's session error.
class SessionServices {
public:
    virtual ~SessionServices() = default;
    // EventBus.Post (id, the arguments: boxed integers).
    virtual void PostEvent(int32_t id, const std::vector<int32_t>& arguments) = 0;
    virtual int32_t GetAppState() = 0;
    // UiSceneRoot.SetChildActive / IsChildActive of the waiting indicator.
    virtual void SetWaitIndicator(bool shown) = 0;
    virtual bool IsWaitIndicatorShown() = 0;
    // UiScreenManager.GetTopScreenName.
    virtual Text GetTopScreenName() = 0;
    // ConfirmDialog.Show (title, body, confirm, confirm caption, cancel) and Close.
    virtual void ShowConfirmDialog(const Text& title, const Text& body, std::function<void()> confirm,
                                   const Text& confirmCaption, std::function<void()> cancel) = 0;
    virtual void CloseConfirmDialog() = 0;
    // TextLocalizer.Format of a key without arguments.
    virtual Text Localize(const char* key) = 0;
    // SceneQuery.GetMode.
    virtual int32_t GetSceneMode() = 0;
    virtual bool IsSimPaused() = 0;
    virtual void SetSimPaused(bool paused) = 0;
    // GameMain.HandleSessionError (code, popup, text, detail).
    virtual void HandleSessionError(int32_t code, bool popup, const Text& text, const Text* detail) = 0;
    // Game time in seconds (scaled; the clock synchronisation's pauses).
    virtual double GameTime() = 0;
};

// Shows and asks nothing; what the program uses until its UI is bound.
class NullSessionServices final : public SessionServices {
public:
    void PostEvent(int32_t, const std::vector<int32_t>&) override {}
    int32_t GetAppState() override { return 0; }
    void SetWaitIndicator(bool shown) override { indicator_ = shown; }
    bool IsWaitIndicatorShown() override { return indicator_; }
    Text GetTopScreenName() override { return Text(); }
    void ShowConfirmDialog(const Text&, const Text&, std::function<void()>, const Text&, std::function<void()>) override {}
    void CloseConfirmDialog() override {}
    Text Localize(const char* key) override { return WidenAscii(key); }
    int32_t GetSceneMode() override { return 0; }
    bool IsSimPaused() override { return false; }
    void SetSimPaused(bool) override {}
    void HandleSessionError(int32_t, bool, const Text&, const Text*) override {}
    double GameTime() override;

private:
    bool indicator_ = false;
};

struct PendingRequest {
    bool waiting = false;
    bool outOfQueue = false;
    std::shared_ptr<NetMessage> message;
    std::vector<uint32_t> responseTypes;
    double sentTime = 0;
    uint8_t sequence = 0;
    void Clear() { *this = PendingRequest(); }
};

class SocketSession {
public:
    static constexpr int32_t kSendFailedEvent = 2500;
    static constexpr double kIndicatorDelay = 0.1;
    static constexpr const char* kConfirmDialogScreen = "ConfirmDialog";
    static constexpr const char* kTimeoutTitleKey = "socket_timeout_title";
    static constexpr const char* kTimeoutBodyKey = "socket_timeout_body";
    static constexpr const char* kTimeoutRetryKey = "socket_timeout_retry";
    static constexpr const char16_t* kQuitText = u"socket session ended";
    static inline float RequestTimeout = 10.0f;

    SocketSession(SessionServices* services = nullptr, SocketEnvironment* environment = nullptr);
    ~SocketSession();

    void Init(MessageDispatcher* dispatcher, bool encrypt);
    bool Connect(const std::string& host, int32_t port, bool async);
    bool Reconnect(bool async);
    // The session keeps the message until it is answered.
    bool SendMessage(std::shared_ptr<NetMessage> message, bool outOfQueue);
    bool Send(std::shared_ptr<NetMessage> message, bool outOfQueue) {
        SendMessage(std::move(message), outOfQueue);
        return true;
    }
    void Shutdown();
    bool IsBusy() const { return pending.waiting || sendFailed || promptShown; }
    void SetSettingA(int32_t value);
    void SetSettingB(int32_t value);
    int32_t GetSettingA() const { return settingA; }
    int32_t GetSettingB() const { return settingB; }
    void Update();

    // A routine stepped once per Update after the poll, until it answers false.
    void StartRoutine(std::function<bool()> step);

    SocketClient* GetClient() { return client.get(); }
    SessionServices& Services() { return *services_; }
    const PendingRequest& Pending() const { return pending; }
    size_t QueueLength() const { return queue.size(); }
    const NetMessage* QueueHead() const { return queue.empty() ? nullptr : queue.front().get(); }
    uint8_t Sequence() const { return sequence; }
    bool PromptShown() const { return promptShown; }
    bool SendFailed() const { return sendFailed; }
    int32_t Timeouts() const { return timeouts; }

    void OnMessage(NetMessage& message);
    void CheckPendingRequest(double now);
    void GiveUp();
    void ResendPending();
    void QuitSession();

private:
    void PostSendFailure();
    bool SendHead();
    void ShowDialog();
    double Now();

    SessionServices* services_;
    SocketEnvironment* environment_;
    std::unique_ptr<NullSessionServices> ownServices_;
    uint8_t sequence = 0;
    MessageDispatcher* dispatcher = nullptr;
    std::unique_ptr<SocketClient> client;
    std::deque<std::shared_ptr<NetMessage>> queue;
    PendingRequest pending;
    double lastTick = 0;
    bool promptShown = false;
    bool sendFailed = false;
    int32_t timeouts = 0;
    bool pausedSimClock = false;
    int32_t reachabilityAtConnect = 0;
    int32_t settingA = 0;
    int32_t settingB = 0;
    std::vector<std::function<bool()>> routines;
};

} // namespace zz::game
