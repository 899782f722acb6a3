#pragma once
// The game flow's handle on the match server during a networked match: the
// dispatcher and a socket session (unencrypted) on the session object, one
// event per received message type, one send per outgoing type, the
// connection state, the clock synchronisation and the battle input relay.
// Main thread only; events run inside the session's Update.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/network/messages/MessageDispatcher.h"
#include "game/network/messages/NetMessages.h"
#include "game/network/socket/SocketSession.h"
#include "game/network/socket/SyncedClock.h"

namespace zz::game {

class InputRelay;
class SocketEnvironment;

// The objects that outlive scene loads, by name: the session lives on one.
// The player loop runs UpdateAll once per frame.
class SessionObjects {
public:
    static SocketSession* Find(const std::string& name);
    // A number no other object of the run had; 0 when none has the name.
    static uint64_t Serial(const std::string& name);
    static SocketSession* Create(const std::string& name, SessionServices* services, SocketEnvironment* environment);
    static void Destroy(const std::string& name);
    static void UpdateAll();
    static void DestroyAll();
};

struct ConnectionTarget {
    std::string host;
    uint16_t port = 0;
    std::string name;
};

// The seven leading integers of a battle summary, in order.
using MatchSummary = std::array<int32_t, 7>;

class ClockSyncProbe {
public:
    using Completion = std::function<void(int64_t meanOffset)>;
    ClockSyncProbe(SocketSession* session, MessageDispatcher* dispatcher, const UnixClock* clock);
    void Start(int32_t samples, Completion done, float interval);
    void SendProbe();
    void OnReply(const ClockSyncReply& reply);
    int32_t Sent() const { return sent; }
    int32_t Received() const { return received; }

private:
    SocketSession* session;
    MessageDispatcher* dispatcher;
    const UnixClock* clock;
    std::vector<int64_t> offsets;
    std::shared_ptr<ClockSyncRequest> request;
    Completion completion;
    int32_t samples = 0;
    int32_t sent = 0;
    int32_t received = 0;
};

class MatchNetClient {
public:
    static constexpr const char* kSessionObjectName = "MatchSocketSession";
    static constexpr std::array<const char16_t*, 7> kSummaryKeys = {u"score", u"kills", u"deaths", u"assists",
                                                                   u"damage", u"healing", u"time"};
    static constexpr int32_t kEvent4265B49B = 2604;
    static constexpr double kKeepAliveInterval = 1.0;

    MatchNetClient(SessionServices* services = nullptr, SocketEnvironment* environment = nullptr,
                   const UnixClock* clock = nullptr);
    ~MatchNetClient();
    MatchNetClient(const MatchNetClient&) = delete;
    MatchNetClient& operator=(const MatchNetClient&) = delete;

    bool Connect(const std::string& host, int32_t port, std::function<void()> callback);
    bool Reconnect();
    void Disconnect();
    int32_t GetState() const { return connectionState; }

    bool SendSocketMessage(std::shared_ptr<NetMessage> message);
    bool Send38419928(const Text& text1, const Text& text2, int32_t int2, int32_t int3);
    bool Send67FE5DC2(int32_t int1);
    bool Send3A0AAB67(const std::vector<ValueGroup>& groups, const MatchSummary& summary);
    bool Send03146943(int32_t int1, int32_t int2);
    bool Send64DE153A(int32_t int1, int32_t int2, int32_t int3, int32_t int4);
    // At most one per real second: a caller that asks every frame sends once a second.
    bool SendKeepAlive();
    bool Send24E769B2(int32_t int1, int32_t int2, int32_t int3);
    bool Send0AB9F84C(const std::vector<NamedValueList>& lists);

    void AddSettingA(int32_t delta);
    void SetSettingA(int32_t value);
    int32_t GetSettingA() const;
    void AddSettingB(int32_t delta);
    void SetSettingB(int32_t value);
    int32_t GetSettingB() const;

    void StartClockSync(int32_t samples, std::function<void(const SyncedClock&)> callback, float interval);
    const SyncedClock* GetSyncedClock() const { return syncedClock.get(); }

    InputRelay* CreateInputRelay();
    InputRelay* GetInputRelay() { return relay.get(); }

    // Null once the session object is gone or after Disconnect.
    SocketSession* GetSession() const;
    MessageDispatcher& GetDispatcher() { return dispatcher; }

    std::function<void(int32_t)> OnMessage5F81B0CE;
    std::function<void(int32_t)> OnMessage46B6284C;
    std::function<void()> OnMessage553092AC;
    std::function<void(int32_t, int32_t, int64_t)> OnMessage25F873A2;
    std::function<void(int32_t, bool)> OnMessage55742C7F;
    std::function<void(Message2529367D&)> OnMessage2529367D;
    std::function<void(int32_t)> OnMessage7B32D124;
    std::function<void(int64_t, int32_t)> OnMessage7F4ACD0D;
    std::function<void(int32_t, int32_t, int32_t, int32_t, int32_t)> OnMessage75534D7A;

private:
    void RegisterHandlers();
    void OnConnected();
    void OnConnectError(int32_t code, TextView text);
    void OnClosed();
    SocketEnvironment& env() const;

    SessionServices* services_;
    SocketEnvironment* environment_;
    UnixClock ownClock_;
    const UnixClock* clock_;
    MessageDispatcher dispatcher;
    SocketSession* session = nullptr;
    uint64_t sessionSerial_ = 0; // the object this client made
    int32_t connectionState = 0;
    std::function<void()> connectCallback;
    std::shared_ptr<Message03146943> message03146943;
    std::shared_ptr<Message0AB9F84C> message0AB9F84C;
    std::unique_ptr<InputRelay> relay;
    std::unique_ptr<SyncedClock> syncedClock;
    std::vector<std::unique_ptr<ClockSyncProbe>> probes;
    double lastKeepAlive = -1;
};

} // namespace zz::game
