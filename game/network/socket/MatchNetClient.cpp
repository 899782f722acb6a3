/*
 * Keeps socket sessions by name for the whole process and runs one match connection on such a
 * session. The client makes its session under a fixed name and remembers its serial; its calls go
 * through GetSession, which gives null once that object was destroyed or replaced. Received
 * messages go through the dispatcher to the public callbacks, and outgoing ones are filled in and
 * passed to SendSocketMessage. connectionState is 0 when idle, 1 while connecting, 2 when
 * connected, 3 during Disconnect and 4 once closed.
 */
#include "game/network/socket/MatchNetClient.h"

#include <map>

#include "game/network/socket/InputRelay.h"
#include "game/network/socket/LinkEngine.h"
#include "game/network/socket/SocketEnvironment.h"

namespace zz::game {

namespace {
std::map<std::string, std::unique_ptr<SocketSession>>& Objects() {
    static std::map<std::string, std::unique_ptr<SocketSession>> objects;
    return objects;
}
std::map<std::string, uint64_t>& Serials() {
    static std::map<std::string, uint64_t> serials;
    return serials;
}
// Incremented before use, so the first serial is 1 and 0 stays free to mean that no object has the
// name.
uint64_t g_nextSerial = 0;
} // namespace

SocketSession* SessionObjects::Find(const std::string& name) {
    auto it = Objects().find(name);
    return it == Objects().end() ? nullptr : it->second.get();
}

SocketSession* SessionObjects::Create(const std::string& name, SessionServices* services,
                                      SocketEnvironment* environment) {
    // An object already under the name is destroyed by the assignment below, after the new one has
    // been built. The new serial tells the two apart.
    auto& slot = Objects()[name];
    slot = std::make_unique<SocketSession>(services, environment);
    Serials()[name] = ++g_nextSerial;
    return slot.get();
}

void SessionObjects::Destroy(const std::string& name) {
    auto it = Objects().find(name);
    if (it == Objects().end()) return;
    // Taken out first: its destruction may look the name up.
    std::unique_ptr<SocketSession> gone = std::move(it->second);
    Objects().erase(it);
    // The session itself dies when this method returns, so a lookup made from its destructor finds
    // no object and a serial of 0.
    Serials().erase(name);
}

void SessionObjects::UpdateAll() {
    // By name: an update may destroy or replace objects.
    std::vector<std::string> names;
    for (auto& [name, session] : Objects()) names.push_back(name);
    // Each name is looked up again: a session destroyed by an earlier update is skipped, a
    // replaced one is updated through its new object, and one added under a new name waits for the
    // next pass.
    for (const std::string& name : names)
        if (SocketSession* s = Find(name)) s->Update();
}

void SessionObjects::DestroyAll() {
    auto gone = std::move(Objects());
    // A moved-from map has no promised content, hence the clear. The sessions die at the end of
    // the method, when both maps are already empty.
    Objects().clear();
    Serials().clear();
}

uint64_t SessionObjects::Serial(const std::string& name) {
    auto it = Serials().find(name);
    return it == Serials().end() ? 0 : it->second;
}

ClockSyncProbe::ClockSyncProbe(SocketSession* s, MessageDispatcher* d, const UnixClock* c)
    : session(s), dispatcher(d), clock(c), request(std::make_shared<ClockSyncRequest>()) {}

void ClockSyncProbe::Start(int32_t n, Completion done, float interval) {
    samples = n;
    completion = std::move(done);
    offsets.clear();
    dispatcher->Register(ClockSyncReply::TypeId, &ClockSyncReply::Create, [this](NetMessage& m) {
        OnReply(static_cast<const ClockSyncReply&>(m));
        return true;
    }, {});
    SessionServices* services = &session->Services();
    double waitUntil = 0;
    bool waiting = false;
    session->StartRoutine([this, services, interval, waitUntil, waiting]() mutable {
        if (waiting) {
            if (services->GameTime() < waitUntil) return true;
            waiting = false;
        }
        if (sent >= samples) return false;
        SendProbe();
        // The wait is on game time, while the stamps inside the probes come from the clock.
        waitUntil = services->GameTime() + interval;
        waiting = true;
        return true;
    });
}

void ClockSyncProbe::SendProbe() {
    request->clientTime = clock->NowMicros();
    session->SendMessage(request, false);
    ++sent;
}

void ClockSyncProbe::OnReply(const ClockSyncReply& reply) {
    int64_t now = clock->NowMicros();
    // The offset is the server's time less the midpoint between sending and receiving, which
    // assumes both directions take equally long. Sent at 1000, received at 3000 with a server time
    // of 7000 gives (14000 - 3000 - 1000) / 2 = 5000. A reply whose send stamp is not before now
    // adds no offset, yet still counts as received.
    if (reply.clientTime < now) offsets.push_back((2 * reply.serverTime - now - reply.clientTime) / 2);
    ++received;
    if (received != samples) return;
    dispatcher->Unregister(ClockSyncReply::TypeId);
    if (!completion) return;
    int64_t sum = 0;
    for (int64_t o : offsets) sum += o;
    // With no usable offset the mean is 0. The division drops the fraction.
    int64_t mean = offsets.empty() ? 0 : sum / static_cast<int64_t>(offsets.size());
    // Called through a local copy, so the running function does not depend on the member staying
    // as it is.
    Completion done = completion;
    done(mean);
}

// Null arguments fall back to the default services, the current environment and the client's own
// clock. The events and handlers are set up before Init gives the session the dispatcher, so
// nothing can arrive unhandled.
MatchNetClient::MatchNetClient(SessionServices* services, SocketEnvironment* environment, const UnixClock* clock)
    : services_(services), environment_(environment), clock_(clock ? clock : &ownClock_),
      message03146943(std::make_shared<Message03146943>()), message0AB9F84C(std::make_shared<Message0AB9F84C>()) {
    if (!services_) services_ = DefaultSessionServices();
    dispatcher.set_onConnected([this] { OnConnected(); });
    dispatcher.set_onReconnected(nullptr);
    dispatcher.set_onError([this](int32_t code, TextView text) { OnConnectError(code, text); });
    dispatcher.AddClosedHandler([this] { OnClosed(); });
    RegisterHandlers();
    // The old session goes before the new one is built; Create alone would have both alive for a
    // moment. An earlier client that owned it then finds a different serial and treats its session
    // as gone.
    SessionObjects::Destroy(kSessionObjectName);
    session = SessionObjects::Create(kSessionObjectName, services_, environment_);
    sessionSerial_ = SessionObjects::Serial(kSessionObjectName);
    session->Init(&dispatcher, false);
}

MatchNetClient::~MatchNetClient() {
    // The relay was opened on this client, so it is closed while the session still exists.
    if (relay) relay->Close();
    // A later client may have put its own session under the same name. The serial shows whether
    // the object is still the one made here; only then is it destroyed.
    relay.reset();
    // The session refers to this client's dispatcher: it goes with it.
    if (sessionSerial_ != 0 && SessionObjects::Serial(kSessionObjectName) == sessionSerial_)
        SessionObjects::Destroy(kSessionObjectName);
}

SocketEnvironment& MatchNetClient::env() const {
    return environment_ ? *environment_ : SocketEnvironment::Current();
}

SocketSession* MatchNetClient::GetSession() const {
    // The serial is compared because the stored pointer may dangle, and a new session could even
    // have the same address.
    return session && SessionObjects::Serial(kSessionObjectName) == sessionSerial_ ? session : nullptr;
}

// The handlers look at the public callbacks when a message arrives, so those can be set or changed
// after construction. A message whose callback is empty still returns true and counts as handled.
void MatchNetClient::RegisterHandlers() {
    auto on = [this](uint32_t type, CreateMessage create, MessageHandler handler) {
        dispatcher.Register(type, create, std::move(handler), {});
    };
    on(Message5F81B0CE::TypeId, &Message5F81B0CE::Create, [this](NetMessage& m) {
        if (OnMessage5F81B0CE) OnMessage5F81B0CE(static_cast<Message5F81B0CE&>(m).int1);
        return true;
    });
    on(Message46B6284C::TypeId, &Message46B6284C::Create, [this](NetMessage& m) {
        if (OnMessage46B6284C) OnMessage46B6284C(static_cast<Message46B6284C&>(m).int1);
        return true;
    });
    on(Message553092AC::TypeId, &Message553092AC::Create, [this](NetMessage&) {
        if (OnMessage553092AC) OnMessage553092AC();
        return true;
    });
    on(Message25F873A2::TypeId, &Message25F873A2::Create, [this](NetMessage& m) {
        auto& x = static_cast<Message25F873A2&>(m);
        if (OnMessage25F873A2) OnMessage25F873A2(x.int1, x.int2, x.long1);
        return true;
    });
    on(Message55742C7F::TypeId, &Message55742C7F::Create, [this](NetMessage& m) {
        auto& x = static_cast<Message55742C7F&>(m);
        // The second number becomes a flag: 1 gives true, 0 and negative values give false.
        if (OnMessage55742C7F) OnMessage55742C7F(x.int1, x.int2 > 0);
        return true;
    });
    on(Message2529367D::TypeId, &Message2529367D::Create, [this](NetMessage& m) {
        if (OnMessage2529367D) OnMessage2529367D(static_cast<Message2529367D&>(m));
        return true;
    });
    on(Message7B32D124::TypeId, &Message7B32D124::Create, [this](NetMessage& m) {
        if (OnMessage7B32D124) OnMessage7B32D124(static_cast<Message7B32D124&>(m).int1);
        return true;
    });
    on(Message7F4ACD0D::TypeId, &Message7F4ACD0D::Create, [this](NetMessage& m) {
        auto& x = static_cast<Message7F4ACD0D&>(m);
        if (OnMessage7F4ACD0D) OnMessage7F4ACD0D(x.long1, x.int1);
        return true;
    });
    on(Message75534D7A::TypeId, &Message75534D7A::Create, [this](NetMessage& m) {
        auto& x = static_cast<Message75534D7A&>(m);
        // The callback's order differs from the field order: int4 comes second, before int2 and
        // int3.
        if (OnMessage75534D7A) OnMessage75534D7A(x.int1, x.int4, x.int2, x.int3, x.int5);
        return true;
    });
    on(Message4265B49B::TypeId, &Message4265B49B::Create, [this](NetMessage&) {
        // This message has no callback here; it goes to the services as an event without
        // arguments.
        services_->PostEvent(kEvent4265B49B, {});
        return true;
    });
}

// The callback is stored in every state and replaces the earlier one. From 0 or 4 a connection is
// started; in 2 the callback runs at once; in 1 the attempt under way will call it when it
// succeeds.
bool MatchNetClient::Connect(const std::string& host, int32_t port, std::function<void()> callback) {
    connectCallback = std::move(callback);
    switch (connectionState) {
    case 0:
    case 4: {
        // Set before the call, so that an event raised inside the session's Connect is not
        // overwritten afterwards.
        connectionState = 1;
        SocketSession* s = GetSession();
        if (!s || !s->Connect(host, port, false)) {
            connectionState = 0;
            return false;
        }
        return true;
    }
    case 2:
        if (connectCallback) connectCallback();
        return true;
    default:
        return true;
    }
}

bool MatchNetClient::Reconnect() {
    SocketSession* s = GetSession();
    return s && s->Reconnect(false);
}

void MatchNetClient::OnConnected() {
    connectionState = 2;
    if (connectCallback) {
        // The copy lets the callback call Connect, which assigns connectCallback, without
        // replacing the function that is running. The member is kept, so a later connected event
        // calls it again.
        std::function<void()> callback = connectCallback;
        callback();
    }
}

void MatchNetClient::OnConnectError(int32_t, TextView) { connectionState = 0; }

void MatchNetClient::OnClosed() {
    int32_t previous = connectionState;
    connectionState = 4;
    // Logs whether the close came unasked: "false" in state 3, which Disconnect sets before
    // Shutdown, and "true" otherwise.
    env().LogWarning(previous != 3 ? "true" : "false");
}

// The order matters: the relay closes while the session can still be reached, and state 3 is set
// before Shutdown so that OnClosed can tell a wanted close. Clearing the pointer makes GetSession
// return null, so later sends and a later Connect on this client return false.
void MatchNetClient::Disconnect() {
    if (relay) {
        relay->Close();
        relay.reset();
    }
    connectionState = 3;
    if (SocketSession* s = GetSession()) {
        s->Shutdown();
        session = nullptr;
        // Shutdown raised the closed event; the state is 4 whether or not it did.
    }
    connectionState = 4;
}

bool MatchNetClient::SendSocketMessage(std::shared_ptr<NetMessage> message) {
    SocketSession* s = GetSession();
    return s && s->SendMessage(std::move(message), false);
}

bool MatchNetClient::Send38419928(const Text& text1, const Text& text2, int32_t int2, int32_t int3) {
    auto m = std::make_shared<Message38419928>();
    m->text1 = text1;
    m->text2 = text2;
    m->int2 = int2;
    m->int3 = int3;
    m->int1 = 1;
    return SendSocketMessage(m);
}

bool MatchNetClient::Send67FE5DC2(int32_t int1) {
    auto m = std::make_shared<Message67FE5DC2>();
    m->int1 = int1;
    return SendSocketMessage(m);
}

bool MatchNetClient::Send3A0AAB67(const std::vector<ValueGroup>& groups, const MatchSummary& summary) {
    auto m = std::make_shared<Message3A0AAB67>();
    m->groups = groups;
    // Pairs each number with the key at the same index, from "score" to "time". The caller must
    // fill the summary in the order of kSummaryKeys; both arrays hold seven entries.
    for (size_t i = 0; i < summary.size(); ++i) m->values.emplace_back(Text(kSummaryKeys[i]), summary[i]);
    return SendSocketMessage(m);
}

bool MatchNetClient::Send03146943(int32_t int1, int32_t int2) {
    // One message object serves every call, so each field is written anew and no value of the last
    // send remains.
    message03146943->int1 = int1;
    message03146943->int2 = int2;
    message03146943->long1 = 0;
    return SendSocketMessage(message03146943);
}

bool MatchNetClient::Send64DE153A(int32_t int1, int32_t int2, int32_t int3, int32_t int4) {
    auto m = std::make_shared<Message64DE153A>();
    m->int1 = int1;
    m->int2 = int2;
    m->int3 = int3;
    m->int4 = int4;
    // The stamp is the local clock's time, without the offset found by the clock synchronisation.
    m->clientTime = clock_->NowMicros();
    return SendSocketMessage(m);
}

// Returns true when it is too early to send. After a send at 10.0 a call at 10.4 does nothing and
// one at 11.0 sends. The time is stored only on success, so a failed send is tried again at the
// next call; the initial -1 lets the first call through.
bool MatchNetClient::SendKeepAlive() {
    double now = env().RealTime();
    if (lastKeepAlive >= 0 && now - lastKeepAlive < kKeepAliveInterval) return true;
    auto m = std::make_shared<KeepAlive>();
    m->clientTime = clock_->NowMicros();
    bool sent = SendSocketMessage(m);
    if (sent) lastKeepAlive = now;
    return sent;
}

bool MatchNetClient::Send24E769B2(int32_t int1, int32_t int2, int32_t int3) {
    auto m = std::make_shared<Message24E769B2>();
    m->int1 = int1;
    m->int2 = int2;
    m->int3 = int3;
    return SendSocketMessage(m);
}

bool MatchNetClient::Send0AB9F84C(const std::vector<NamedValueList>& lists) {
    message0AB9F84C->lists = lists;
    return SendSocketMessage(message0AB9F84C);
}

void MatchNetClient::AddSettingA(int32_t delta) {
    // Read and written through the session, which holds the value. Without a session the change is
    // dropped and the getter returns 0.
    if (SocketSession* s = GetSession()) s->SetSettingA(s->GetSettingA() + delta);
}
void MatchNetClient::SetSettingA(int32_t value) {
    if (SocketSession* s = GetSession()) s->SetSettingA(value);
}
int32_t MatchNetClient::GetSettingA() const {
    SocketSession* s = GetSession();
    return s ? s->GetSettingA() : 0;
}
void MatchNetClient::AddSettingB(int32_t delta) {
    if (SocketSession* s = GetSession()) s->SetSettingB(s->GetSettingB() + delta);
}
void MatchNetClient::SetSettingB(int32_t value) {
    if (SocketSession* s = GetSession()) s->SetSettingB(value);
}
int32_t MatchNetClient::GetSettingB() const {
    SocketSession* s = GetSession();
    return s ? s->GetSettingB() : 0;
}

// Without a session it returns and the callback is not called. The probes stay in the vector until
// the client goes, because the routine and the handler hold their addresses; unique_ptr keeps
// those fixed when the vector grows.
void MatchNetClient::StartClockSync(int32_t samples, std::function<void(const SyncedClock&)> callback,
                                    float interval) {
    SocketSession* s = GetSession();
    if (!s) return;
    probes.push_back(std::make_unique<ClockSyncProbe>(s, &dispatcher, clock_));
    probes.back()->Start(samples, [this, callback](int64_t mean) {
        env().LogWarning("MatchNetClient: clock offset " + std::to_string(mean) + " us");
        // Replaces the clock of an earlier synchronisation, so a pointer from GetSyncedClock must
        // not be kept across a new one.
        syncedClock = std::make_unique<SyncedClock>(clock_, mean);
        if (callback) callback(*syncedClock);
    }, interval);
}

InputRelay* MatchNetClient::CreateInputRelay() {
    // An earlier relay is destroyed here. The returned pointer stays owned by the client and is
    // valid until the next call, Disconnect or the client's end.
    relay = std::make_unique<InputRelay>([] {}, [] {}, environment_);
    relay->Open(this, true);
    return relay.get();
}

} // namespace zz::game
