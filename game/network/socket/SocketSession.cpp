/*
 * Runs requests and their answers over one SocketClient, with ordered requests going out one at a
 * time from a queue whose head is the one in flight. Init binds the dispatcher and creates the
 * client, so it must come before Connect or SendMessage. Update drives the rest: it polls the
 * client, whose messages arrive in OnMessage and release the next request, then checks the pending
 * one for time-outs and a lost link.
 */
#include "game/network/socket/SocketSession.h"

#include <algorithm>
#include <chrono>

#include "game/network/socket/SocketEnvironment.h"

namespace zz::game {

double NullSessionServices::GameTime() { return SocketEnvironment::Current().RealTime(); }

SocketSession::SocketSession(SessionServices* services, SocketEnvironment* environment)
    : services_(services), environment_(environment) {
    if (!services_) {
        ownServices_ = std::make_unique<NullSessionServices>();
        services_ = ownServices_.get();
    }
}

SocketSession::~SocketSession() {
    // The handler captures this, so it must go before the session does; the dispatcher must
    // outlive the session.
    if (dispatcher) dispatcher->set_onMessage(nullptr);
}

double SocketSession::Now() {
    return (environment_ ? *environment_ : SocketEnvironment::Current()).RealTime();
}

void SocketSession::Init(MessageDispatcher* d, bool encrypt) {
    dispatcher = d;
    dispatcher->set_onMessage([this](NetMessage& m) { OnMessage(m); });
    client = std::make_unique<SocketClient>(environment_);
    client->Init(dispatcher, encrypt);
}

bool SocketSession::Connect(const std::string& host, int32_t port, bool async) {
    if (!client) return false;
    bool ok = client->Connect(host, port, async);
    // The baseline for CheckPendingRequest: a later change of network kind gives the request up
    // even while the socket still looks connected.
    if (ok) reachabilityAtConnect = (environment_ ? *environment_ : SocketEnvironment::Current()).Reachability();
    return ok;
}

bool SocketSession::Reconnect(bool async) {
    if (!client) return false;
    bool ok = client->Reconnect(async);
    if (ok) reachabilityAtConnect = (environment_ ? *environment_ : SocketEnvironment::Current()).Reachability();
    return ok;
}

void SocketSession::PostSendFailure() {
    services_->PostEvent(kSendFailedEvent, {services_->GetAppState()});
    sendFailed = true;
}

// The head of the queue goes out as the request in flight.
bool SocketSession::SendHead() {
    std::shared_ptr<NetMessage> head = queue.front();
    pending.waiting = true;
    pending.outOfQueue = false;
    pending.sentTime = Now();
    pending.message = head;
    const std::vector<uint32_t>* types = dispatcher->GetResponseTypes(*head);
    pending.responseTypes = types ? *types : std::vector<uint32_t>();
    pending.sequence = sequence;
    return client && client->SendFrame(*head, 1, sequence);
}

bool SocketSession::SendMessage(std::shared_ptr<NetMessage> m, bool outOfQueue) {
    if (!m || !dispatcher) return false;
    const std::vector<uint32_t>* types = dispatcher->GetResponseTypes(*m);
    bool sent;
    // No answer is expected, so the message goes at once with flag 0 and sequence 0 and is neither
    // queued nor timed.
    if (!types || types->empty()) {
        sent = client && client->SendFrame(*m, 0, 0);
    } else {
        // An out-of-queue request takes over the pending slot. An ordered request already in
        // flight stays at the queue's head and is sent again, with the same sequence, once this
        // one is answered.
        if (outOfQueue) {
            sendFailed = false;
            pending.waiting = false;
        }
        if (pending.waiting) {
            // Waits behind the request in flight until OnMessage reaches it. Without a connection
            // it stays queued, though the caller gets false.
            queue.push_back(std::move(m));
            if (client && client->IsConnected()) return true;
            PostSendFailure();
            return false;
        }
        if (outOfQueue) {
            pending.waiting = true;
            pending.outOfQueue = true;
            pending.sentTime = Now();
            pending.message = m;
            pending.responseTypes = *types;
            pending.sequence = 0;
            sent = client && client->SendFrame(*m, 0, 0);
        } else {
            // A request left at the head (given up, or waiting behind an
            // out-of-queue one) goes before this one: the head is always
            // the request in flight.
            queue.push_back(std::move(m));
            sent = SendHead();
        }
    }
    if (!sent) {
        PostSendFailure();
        return false;
    }
    return true;
}

void SocketSession::OnMessage(NetMessage& message) {
    if (pending.waiting) {
        uint32_t type = message.GetTypeId();
        if (std::find(pending.responseTypes.begin(), pending.responseTypes.end(), type) !=
            pending.responseTypes.end()) {
            // Only an ordered answer consumes the head and its number: a request sent as 7 is
            // popped and the next goes as 8. An out-of-queue answer leaves both alone.
            if (!pending.outOfQueue) {
                if (!queue.empty()) queue.pop_front();
                ++sequence;
            }
            pending.Clear();
        }
    }
    // Any message arriving here, awaited or not, lets the time-out checks resume. Cleared before
    // SendHead, whose failure must be able to set it again.
    sendFailed = false;
    if (!pending.waiting && !queue.empty()) {
        if (!SendHead()) PostSendFailure();
    }
    if (!pending.waiting) {
        timeouts = 0;
        if (services_->GetTopScreenName() == WidenAscii(kConfirmDialogScreen) && services_->GetAppState() != 4)
            services_->CloseConfirmDialog();
        services_->SetWaitIndicator(false);
        promptShown = false;
        if (services_->GetSceneMode() == 6 && pausedSimClock) {
            pausedSimClock = false;
            services_->SetSimPaused(false);
        }
    }
}

void SocketSession::Update() {
    if (client) client->Poll();
    if (!routines.empty()) {
        // Routines may start others while they run.
        std::vector<std::function<bool()>> running;
        // Swapped out first, since a step calling StartRoutine would grow the vector being walked.
        // Steps returning true run again at the next Update.
        running.swap(routines);
        for (auto& step : running)
            if (step()) routines.push_back(std::move(step));
    }
    double now = Now();
    if (client && now > lastTick + 1.0) {
        CheckPendingRequest(now);
        lastTick = now;
    }
}

void SocketSession::StartRoutine(std::function<bool()> step) {
    // Its first step runs now, as a started coroutine's does.
    if (step && step()) routines.push_back(std::move(step));
}

void SocketSession::CheckPendingRequest(double now) {
    if (!pending.waiting) return;
    if (promptShown) {
        // While the prompt is up no further time-outs are counted; it is only shown again if
        // another screen has replaced it on top.
        if (services_->GetTopScreenName() != WidenAscii(kConfirmDialogScreen)) ShowDialog();
        return;
    }
    if (sendFailed) return;
    int32_t reachability = (environment_ ? *environment_ : SocketEnvironment::Current()).Reachability();
    if (reachability != reachabilityAtConnect || !client->IsConnected()) {
        GiveUp();
        return;
    }
    if (now > pending.sentTime + RequestTimeout) {
        ++timeouts;
        // Odd time-outs drop the connection, even ones ask the player: the first gives up, and a
        // second before OnMessage resets the count shows the dialog.
        if (timeouts % 2 == 1) {
            GiveUp();
        } else {
            promptShown = true;
            services_->SetWaitIndicator(false);
            ShowDialog();
        }
        return;
    }
    if (now > pending.sentTime + kIndicatorDelay && !services_->IsWaitIndicatorShown()) {
        services_->SetWaitIndicator(true);
        if (services_->GetSceneMode() == 6) {
            // Records whether the pause is ours: if the simulation was already paused, the flag
            // stays false and OnMessage leaves it paused.
            if (!pausedSimClock) pausedSimClock = !services_->IsSimPaused();
            services_->SetSimPaused(true);
        }
    }
}

void SocketSession::ShowDialog() {
    std::function<void()> confirm;
    if (pending.outOfQueue) {
        // Nothing to resend in order: the dialog only goes.
        confirm = [this] {
            services_->CloseConfirmDialog();
            promptShown = false;
        };
    } else {
        confirm = [this] { ResendPending(); };
    }
    services_->ShowConfirmDialog(services_->Localize(kTimeoutTitleKey), services_->Localize(kTimeoutBodyKey),
                                 std::move(confirm), services_->Localize(kTimeoutRetryKey),
                                 [this] { QuitSession(); });
}

// Drops the link but keeps the queue and the sequence, so the next ordered send starts with the
// old head under its old number.
void SocketSession::GiveUp() {
    services_->CloseConfirmDialog();
    promptShown = false;
    sendFailed = true;
    pending.Clear();
    if (client) client->Close();
}

void SocketSession::ResendPending() {
    services_->CloseConfirmDialog();
    promptShown = false;
    if (!pending.waiting || !pending.message) return;
    pending.sentTime = Now();
    if (client && client->SendFrame(*pending.message, 1, pending.sequence)) services_->SetWaitIndicator(true);
    else PostSendFailure();
}

void SocketSession::QuitSession() {
    promptShown = false;
    services_->CloseConfirmDialog();
    services_->HandleSessionError(1, false, kQuitText, nullptr);
}

void SocketSession::Shutdown() {
    if (client) client->Close();
    // Tested before Clear, which forgets that a request was waiting.
    if (pending.waiting) services_->SetWaitIndicator(false);
    pending.Clear();
    queue.clear();
}

void SocketSession::SetSettingA(int32_t value) {
    // Kept within 0 to 5000: 6000 is stored and passed on as 5000, and -1 as 0.
    settingA = std::clamp(value, 0, 5000);
    if (dispatcher) dispatcher->set_settingA(settingA);
}

void SocketSession::SetSettingB(int32_t value) { settingB = std::clamp(value, 0, 5000); }

} // namespace zz::game
