/*
 * Finds a match through web polls and then opens the socket connection to its server, as two state
 * machines driven by frame routines and callbacks. Matchmaker queues requests, keeps one in flight
 * and lets the state decide what an answer means. MatchConnector goes from connecting to
 * exchanging to joining, with a time-out for each step, and ends in OnJoined or Fail. Both move
 * their callback out before calling it, so a run reports once at most, and both must be owned by a
 * shared_ptr.
 */
#include "game/flow/match/Matchmaking.h"

#include <stdexcept>

#include "game/data/JsonDict.h"
#include "game/data/TextUtf.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/flow/battle/BattleFlowHooks.h"
#include "game/flow/match/MatchSocketAdapter.h"
#include "game/flow/match/RunningMatch.h"
#include "game/flow/session/SessionManager.h"
#include "game/network/web/ApiCall.h"
#include "game/simulation/CrashReporting.h"

namespace zz::game
{
namespace
{
script::Object* BoxFloat(float f)
{
    return script::Box(script::ClassOf<float>(), &f);
}
} // namespace

// ---- Requests

void MatchPollRequest::Send(Callback value)
{
    // Stored before the call is queued, so the answer finds it. The callback SendNext passes in
    // also holds this request, which keeps the bare this below valid until OnAnswer lets go of it.
    pending = std::move(value);
    ApiParams params;
    params.AddCommon();
    ApiCall::Create()->QueueRequest(kPath, params,
                                    [this](int32_t code, const JsonObjectRef& answer) { OnAnswer(code, answer); });
}

void MatchPollRequest::OnAnswer(int32_t code, const JsonObjectRef& answer)
{
    bool error = code != 0;
    if (!error)
    {
        const JsonObjectRef& data = JsonDict::GetDict(answer, ApiKeys::KeyData);
        // A missing id counts as still waiting, so a malformed answer leads to another poll and
        // not to a match.
        Text id = JsonDict::GetString(data, MatchAnswerKeys::kMatchId, Text(kWaitingText));
        done = id != Text(kWaitingText);
    }
    // Moving the callback out ends the request's hold on itself. The request may be destroyed when
    // cb goes out of scope, so no member is used after the call.
    Callback cb = std::move(pending);
    pending = nullptr;
    if (cb)
        cb(error, answer);
}

void ParseMatchmakingSetup(MatchmakingSetup& setup, const JsonObject* data)
{
    const JsonObjectRef& match = JsonDict::GetDict(data, MatchAnswerKeys::kMatch);
    const JsonObjectRef& server = JsonDict::GetDict(match, MatchAnswerKeys::kServer);
    setup.host = ToUtf8(JsonDict::GetString(server, MatchAnswerKeys::kHost, Text()));
    setup.port = JsonDict::GetInt(server, MatchAnswerKeys::kPort, 0);
    setup.matchId = ToUtf8(JsonDict::GetString(data, MatchAnswerKeys::kMatchId, Text()));
    setup.level = JsonDict::GetInt(match, MatchAnswerKeys::kLevel, GetSessionManager()->GetLevel());
    const JsonArrayRef& list = JsonDict::GetList(data, MatchAnswerKeys::kParticipants);
    // Entries are appended and a missing list adds none, so setup should arrive with no
    // participants.
    for (size_t i = 0; list && i < list->Count(); ++i)
    {
        const JsonObjectRef& entry = JsonDict::GetDictAt(list.get(), static_cast<int32_t>(i));
        setup.participants.push_back(ParseMatchParticipant(entry.get(), static_cast<int32_t>(i), false));
    }
}

// ---- Matchmaker

Matchmaker::Matchmaker(int32_t kind)
{
    result.kind = kind;
}

int64_t Matchmaker::Now()
{
    return GameTime::GetServerClock().Now();
}

void Matchmaker::Start(std::shared_ptr<GiveUpRequest> giveUp, std::function<void(int32_t)> value)
{
    giveUpRequest = std::move(giveUp);
    // Without a give-up request the maximum is 0, which PollJob takes as no time limit.
    maximumWait = giveUpRequest ? giveUpRequest->GetMaximumWait() : 0;
    callback = std::move(value);
    jobRunning = true;
    BattleFlowHooks::Main().StartFrameRoutine(PollJob(shared_from_this()));
}

std::unique_ptr<MatchmakingSetup> Matchmaker::TakeResult()
{
    auto setup = std::make_unique<MatchmakingSetup>(std::move(result));
    // A fresh setup replaces the moved-from one, so a later run does not append to old
    // participants. The kind is set only in the constructor and has to be carried over.
    result = MatchmakingSetup();
    result.kind = setup->kind;
    return setup;
}

int64_t Matchmaker::Elapsed() const
{
    return Now() - startTime;
}

int64_t Matchmaker::Remaining() const
{
    // Meaningful only with a maximum set: 30 with 12 elapsed gives 18, but 0 with 12 elapsed gives
    // -12.
    return timedOut ? 0 : maximumWait - Elapsed();
}

// The self parameter is not read; it sits in the coroutine frame and keeps the Matchmaker alive
// while the job is suspended.
script::IEnumerator Matchmaker::PollJob(std::shared_ptr<Matchmaker> self)
{
    state = 1;
    startTime = Now();
    int64_t interval = kInitialInterval;
    int64_t nextPoll = startTime + kInitialInterval;
    queue.push_back(std::make_shared<MatchPollRequest>());
    for (;;)
    {
        // Finish stops the job: it ends at its next resumption.
        if (state == 0 || !jobRunning)
            co_return;
        // The give-up request answers inside Send, so this call can already finish the run. The
        // blocks below therefore test the state again.
        SendNext();
        int64_t now = Now();
        if (state == 1)
        {
            if (gracePeriod != 0 && now - graceStart >= gracePeriod)
            {
                Finish();
            }
            else if (maximumWait != 0 && Elapsed() >= maximumWait)
            {
                // Set before OnTimeout because Finish picks its code from it.
                timedOut = true;
                OnTimeout();
            }
        }
        if (state == 1 && now >= nextPoll)
        {
            // The old interval is used before it doubles, so polls are queued at about seconds 0,
            // 1, 2, 4 and 6.
            nextPoll = now + interval;
            interval = static_cast<int64_t>(std::min(2.0 * static_cast<double>(interval),
                                                     static_cast<double>(kMaximumInterval)));
            queue.push_back(std::make_shared<MatchPollRequest>());
        }
        co_yield BoxFloat(0.1f);
    }
}

void Matchmaker::SendNext()
{
    if (sending || queue.empty())
        return;
    std::shared_ptr<IMatchRequest> request = queue.front();
    queue.pop_front();
    // The flag and the state are set before Send because the answer may arrive inside it; OnAnswer
    // would otherwise see the wrong state and its reset of sending would be overwritten.
    sending = true;
    if (request == giveUpRequest)
        state = 2;
    else
        ++pollsSent;
    // The Matchmaker is held weakly, so an answer that comes after it has gone is dropped.
    std::weak_ptr<Matchmaker> weak = weak_from_this();
    request->Send(
        [weak, request](bool error, const JsonObjectRef& answer)
        {
            if (auto self = weak.lock())
                self->OnAnswer(request, error, answer);
        });
}

void Matchmaker::OnAnswer(const std::shared_ptr<IMatchRequest>& request, bool, const JsonObjectRef& answer)
{
    sending = false;
    // One request is in flight at a time, so an answer in state 2 belongs to the give-up request.
    // In state 0 the run is over and a late answer is ignored.
    if (state == 2)
    {
        if (request->IsDone())
        {
            Finish();
        }
        else
        {
            graceStart = Now();
            gracePeriod = kGracePeriod;
            state = 1;
        }
    }
    else if (state == 1)
    {
        // A failed poll also ends here, since its request is not done; PollJob queues the next
        // one.
        if (!request->IsDone())
            return;
        const JsonObjectRef& data = JsonDict::GetDict(answer, ApiKeys::KeyData);
        OnMatched(data.get());
    }
}

void Matchmaker::OnMatched(const JsonObject* data)
{
    state = 0;
    // The result is filled before code 0 is reported, so the callback can call TakeResult.
    ParseMatchmakingSetup(result, data);
    Callback(0);
}

void Matchmaker::OnTimeout()
{
    if (giveUpRequest)
        queue.push_back(giveUpRequest);
    else
        Finish();
}

void Matchmaker::Callback(int32_t code)
{
    std::function<void(int32_t)> cb = std::move(callback);
    callback = nullptr;
    if (cb)
        cb(code);
}

void Matchmaker::Finish()
{
    // Code 1 means timed out, 2 any other end. The callback runs before the reset below, which
    // would also stop a run started from inside it.
    Callback(timedOut ? 1 : 2);
    for (const auto& request : queue)
        request->Cancel();
    queue.clear();
    state = 0;
    jobRunning = false;
}

// ---- Connector

void MatchConnector::Start(const ConnectionParameters& value, ResultCallback done)
{
    parameters = value;
    callback = std::move(done);
    // The connector owns itself until OnJoined or Fail moves this pointer out.
    keepAlive = shared_from_this();
    state = kConnecting;
    GameDebug::LogWarning(("MatchConnector: " + parameters.host + ":" + std::to_string(parameters.port)).c_str());
    client = clientFactory ? clientFactory() : MatchSocketAdapter::Create();
    std::weak_ptr<MatchConnector> weak = weak_from_this();
    // The port is checked as 32 bits because the cast would wrap: 65616 would become 80. A port
    // missing from the match answer is 0 and is refused too.
    bool started = client != nullptr && parameters.port > 0 && parameters.port <= 65535 &&
                   client->Connect(parameters.host, static_cast<uint16_t>(parameters.port),
                                   [weak]
                                   {
                                       if (auto self = weak.lock())
                                           self->OnConnected();
                                   });
    if (!started)
    {
        Fail(kRefused);
        return;
    }
    StartTimeout(5.0f, kConnecting, kStillConnecting);
}

void MatchConnector::OnConnected()
{
    GameDebug::LogWarning(("MatchConnector: connected in state " + std::to_string(state)).c_str());
    if (state != kConnecting)
    {
        Fail(kConnectedOutOfState);
        return;
    }
    state = kExchanging;
    std::weak_ptr<MatchConnector> weak = weak_from_this();
    client->StartExchange(5, 0.2f,
                          [weak]
                          {
                              if (auto self = weak.lock())
                                  self->OnExchanged();
                          });
    StartTimeout(5.0f, kExchanging, kExchangeTimedOut);
}

void MatchConnector::OnExchanged()
{
    if (state != kExchanging)
    {
        Fail(kExchangeOutOfState);
        return;
    }
    state = kJoining;
    std::weak_ptr<MatchConnector> weak = weak_from_this();
    // The handlers are in place before the join is sent, so a quick reply is not lost. They hold
    // the connector weakly because it owns the client that stores them.
    client->onFirstCode = [weak](int32_t code)
    {
        if (auto self = weak.lock())
            self->lastCode = code;
    };
    client->onSecondCode = [weak](int32_t)
    {
        if (auto self = weak.lock())
            self->Fail(kJoinRejected);
    };
    client->onJoined = [weak]
    {
        if (auto self = weak.lock())
            self->OnJoined();
    };
    MatchContext* context = GetMatchContext();
    std::string userId = MatchContext::Services().CurrentUserId();
    // Stays -1 and is sent as such when the user is not in the list. The list comes from the match
    // context, which must hold the setup by now.
    int32_t index = -1;
    const std::vector<MatchParticipant>& list = context->GetSetupParticipants();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].playerIdText == userId)
        {
            index = static_cast<int32_t>(i);
            break;
        }
    client->SendJoin(parameters.matchId, userId, 1, context->GetSetupLevel(), index);
    StartTimeout(10.0f, kJoining, kStillJoining);
}

void MatchConnector::OnJoined()
{
    // A join notice outside the join (late, or after a failure) changes nothing.
    if (state != kJoining)
        return;
    client->StartDispatch();
    state = kDone;
    // Ends the self-ownership but keeps the connector alive until this method returns, whatever
    // the callback releases.
    std::shared_ptr<MatchConnector> hold = std::move(keepAlive);
    ResultCallback cb = std::move(callback);
    callback = nullptr;
    if (cb)
        cb(kJoined, client->GetConnection());
}

void MatchConnector::Fail(int32_t code)
{
    // Only a pending connect fails, and once: a late time-out or notice
    // neither reports again nor closes a client already handed over.
    if (!callback)
        return;
    // Leaving the pending state also disarms the time-outs still waiting.
    state = kFailed;
    std::shared_ptr<MatchConnector> hold = std::move(keepAlive);
    ResultCallback cb = std::move(callback);
    callback = nullptr;
    if (client)
    {
        client->onFirstCode = nullptr;
        client->onSecondCode = nullptr;
        client->onJoined = nullptr;
    }
    if (cb)
        cb(code, nullptr);
    if (client)
        client->Close();
}

void MatchConnector::StartTimeout(float delay, int32_t expected, int32_t code)
{
    BattleFlowHooks::Main().StartFrameRoutine(MatchTimeout(shared_from_this(), delay, expected, code));
}

script::IEnumerator MatchConnector::MatchTimeout(std::shared_ptr<MatchConnector> self, float delay, int32_t expected,
                                            int32_t code)
{
    // Time-outs are not cancelled; each compares the state on waking. If the connection opens
    // after 1 second, the connect time-out wakes at 5, finds kExchanging or later and does
    // nothing.
    co_yield BoxFloat(delay);
    if (state == expected)
        Fail(code);
}

} // namespace zz::game
