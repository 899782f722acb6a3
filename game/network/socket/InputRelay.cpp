/*
 * Ties a transport, its state reports and a debug overlay into one relay. InputRelay::Open builds
 * the transport, whose own Open may report state 2 at once, so the connected callback runs before
 * the overlay exists. Incoming messages wait in a queue until Poll takes them out one by one,
 * while Send goes straight through to the client. States -1 and 8 lead back into
 * InputRelay::Close, which drops the overlay before the transport because the overlay points into
 * it.
 */
#include "game/network/socket/InputRelay.h"

#include "game/network/socket/MatchNetClient.h"
#include "game/network/socket/SocketEnvironment.h"

namespace zz::game {

NetInputTransport::NetInputTransport(MatchNetClient* c, SocketEnvironment* environment)
    : environment_(environment), stats(environment), client(c) {}

NetInputTransport::~NetInputTransport() { Close(); }

bool NetInputTransport::Open(StateHandler handler) {
    stateHandler = std::move(handler);
    // Without a client this still succeeds, but state stays 0 and no report is made, so the
    // relay's connected callback does not run.
    if (!client) return true;
    client->OnMessage2529367D = [this](Message2529367D& m) { Enqueue(m); };
    SetState(2);
    return true;
}

void NetInputTransport::SetState(int32_t value) {
    // Stored before the handler runs, so a handler that reads State() sees the new value.
    state = value;
    if (stateHandler) stateHandler(value);
}

// The client's handler captures this object, so it must be cleared before the transport dies.
// Nulling the client makes a second call harmless, which the destructor relies on after an
// explicit close. Messages already queued stay and can still be polled.
void NetInputTransport::Close() {
    if (!client) return;
    client->OnMessage2529367D = nullptr;
    client = nullptr;
}

void NetInputTransport::Enqueue(const Message2529367D& message) { received.push_back(message); }

void NetInputTransport::Send(const InputFrame& f) {
    if (!client) return;
    stats.sendCounter.OnEvent(stats.Now());
    // Only the newest input of a frame goes out.
    int32_t last = f.inputs.empty() ? 0 : f.inputs.back();
    // The tick sent belongs to the last input: firstTick 10 with three inputs gives 10 + 3 - 1 =
    // 12. An empty frame at 10 sends tick 9 with input 0.
    client->Send03146943(f.firstTick + static_cast<int32_t>(f.inputs.size()) - 1, last);
}

// Returns null when nothing is queued. Otherwise the result points at the one member frame, which
// the next successful Poll overwrites, so callers must use or copy it before then.
InputFrame* NetInputTransport::Poll() {
    if (received.empty()) return nullptr;
    Message2529367D m = received.front();
    received.pop_front();
    // Counted here so the overlay's receive line shows the relayed frames.
    stats.receiveCounter.OnEvent(stats.Now());
    frame.player = m.int1;
    frame.firstTick = m.int2;
    frame.inputs = {m.int3};
    return &frame;
}

bool LocalInputTransport::Open(StateHandler handler) {
    stateHandler = std::move(handler);
    // Reported from inside Open, so the relay's connected callback has already run when Open
    // returns.
    SetState(2);
    return true;
}

void LocalInputTransport::SetState(int32_t value) {
    state = value;
    if (stateHandler) stateHandler(value);
}

void LinkOverlay::Update() {
    if (info_) info_->Stats().Tick();
}

void LinkOverlay::OnGui(LinkOverlayGui& gui, int32_t simTick) {
    auto onOff = [](bool v) { return std::string(v ? "on" : "off"); };
    gui.BeginVertical(kStyle);
    if (gui.Button("hit boxes: " + onOff(BattleDebugSwitches::showHitBoxes)))
        BattleDebugSwitches::showHitBoxes = !BattleDebugSwitches::showHitBoxes;
    if (gui.Button("freeze enemies: " + onOff(BattleDebugSwitches::freezeEnemies)))
        BattleDebugSwitches::freezeEnemies = !BattleDebugSwitches::freezeEnemies;
    if (gui.Button("log ticks: " + onOff(BattleDebugSwitches::logTicks)))
        BattleDebugSwitches::logTicks = !BattleDebugSwitches::logTicks;
    auto n = [](int64_t v) { return std::to_string(v); };
    auto label = [&](const std::string& text) { gui.Label(text, 300, 20); };
    // The link lines need an info source; the two value lines further down are drawn either way.
    if (info_) {
        LinkStats& s = info_->Stats();
        const LinkCounter& r = s.receiveCounter;
        const LinkCounter& w = s.sendCounter;
        label(info_->Name() + " state " + n(info_->State()));
        label("tick " + n(simTick));
        label("recv max " + n(static_cast<int64_t>(s.receivedTick.max)) + " sent max " +
              n(static_cast<int64_t>(s.sentTick.max)));
        label("recv " + n(r.lastCount) + " " + n(r.windowSum) + " " + n(r.total));
        label("send " + n(w.lastCount) + " " + n(w.windowSum) + " " + n(w.total));
        label("recv ms " + n(r.intervalAverage) + " " + n(r.averageOfAverages) + " 0");
        label("send ms " + n(w.intervalAverage) + " " + n(w.averageOfAverages) + " 0");
    }
    label("value A " + n(first.recent.Average()) + " " + n(first.averages.Average()));
    label("value B " + n(second.recent.Average()) + " " + n(second.averages.Average()));
    gui.EndVertical();
}

InputRelay::InputRelay(std::function<void()> connected, std::function<void()> disconnected,
                       SocketEnvironment* environment)
    : environment_(environment), onConnected(std::move(connected)), onDisconnected(std::move(disconnected)) {}

InputRelay::~InputRelay() { Close(); }

void InputRelay::Open(MatchNetClient* client, bool network) {
    if (network) transport = std::make_unique<NetInputTransport>(client, environment_);
    else transport = std::make_unique<LocalInputTransport>();
    transport->Open([this](int32_t state) { OnStateChanged(state); });
    CreateOverlay();
}

void InputRelay::Close() {
    // Must come before the transport is moved away and closed, since the overlay and info both
    // point at the transport object.
    DestroyOverlay();
    if (transport) {
        // Taken out first: a state report during the close must not close again.
        // Kept until the relay goes: the close may come from the transport's
        // own state report, still running.
        retired = std::move(transport);
        retired->Close();
    }
}

void InputRelay::Send(const InputFrame& frame) {
    if (transport) transport->Send(frame);
}

InputFrame* InputRelay::Poll() { return transport ? transport->Poll() : nullptr; }

void InputRelay::RecordSentTick(int32_t tick) {
    // Ticks are recorded only while an overlay exists, so the sent and received maxima stay
    // untouched when it is off.
    if (overlay && info) info->RecordSentTick(tick);
}

void InputRelay::RecordReceivedTick(int32_t player, int32_t tick) {
    if (overlay && info) info->RecordReceivedTick(player, tick);
}

void InputRelay::OnStateChanged(int32_t state) {
    switch (state) {
    case -1:
        (environment_ ? *environment_ : SocketEnvironment::Current()).LogWarning("InputRelay: transport lost");
        // Closing first means the disconnected callback finds the relay without a transport. State
        // 8 closes the same way but neither logs nor calls back.
        Close();
        if (onDisconnected) onDisconnected();
        break;
    case 8:
        Close();
        break;
    case 2:
        if (onConnected) onConnected();
        break;
    default:
        break;
    }
}

void InputRelay::CreateOverlay() {
    if (!showOverlay) {
        info = nullptr;
        return;
    }
    // The transport can be null here if the connected callback closed the relay during Open. The
    // local transport gives no info either, and both cases end without an overlay.
    info = transport ? transport->GetInfo() : nullptr;
    if (!info) return;
    overlay = std::make_unique<LinkOverlay>(info);
    if (overlayHost) overlayHost->Attach(overlay.get(), LinkOverlay::kObjectName);
}

void InputRelay::DestroyOverlay() {
    if (overlay) {
        // The host was given a raw pointer, so it has to let go before the overlay is destroyed.
        if (overlayHost) overlayHost->Detach(overlay.get());
        overlay.reset();
    }
    info = nullptr;
}

} // namespace zz::game
