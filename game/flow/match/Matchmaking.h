#pragma once
// A networked match starts in two stages. Matchmaker polls the web API at
// growing intervals (1, 2, 2 ... s) until the server names a match (its
// answer becomes the MatchmakingSetup) or the maximum wait runs out and the
// give-up request goes; then MatchConnector opens the match server's socket
// connection, waits for its preliminary exchange, joins and reports one
// code (8: joined, the client handed over). Every wait is a routine on the
// game main behaviour. Main thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "game/data/JsonValue.h"
#include "game/flow/match/MatchConnection.h"
#include "game/flow/match/MatchContext.h"
#include "platform/scriptruntime/ScriptCoroutine.h"

namespace zz::game
{
class IMatchRequest
{
public:
    using Callback = std::function<void(bool error, const JsonObjectRef& answer)>;
    virtual ~IMatchRequest() = default;
    virtual bool IsDone() const = 0;
    virtual void Send(Callback callback) = 0;
    virtual void Cancel() = 0;
};

class MatchPollRequest final : public IMatchRequest
{
public:
    static constexpr const char* kPath = "match/poll";
    static constexpr const char16_t* kWaitingText = u"waiting";

    bool IsDone() const override { return done; }
    void Send(Callback callback) override;
    void Cancel() override {}
    void OnAnswer(int32_t code, const JsonObjectRef& answer);

private:
    bool done = false;
    Callback pending;
};

class GiveUpRequest final : public IMatchRequest
{
public:
    explicit GiveUpRequest(int64_t seconds) : maximumWait(seconds) {}
    bool IsDone() const override { return true; }
    void Send(Callback callback) override { callback(false, nullptr); }
    void Cancel() override {}
    int64_t GetMaximumWait() const { return maximumWait; }

private:
    int64_t maximumWait;
};

// The match answer's keys.
struct MatchAnswerKeys
{
    static constexpr const char16_t* kMatchId = u"matchId";
    static constexpr const char16_t* kMatch = u"match";
    static constexpr const char16_t* kServer = u"server";
    static constexpr const char16_t* kHost = u"host";
    static constexpr const char16_t* kPort = u"port";
    static constexpr const char16_t* kLevel = u"level";
    static constexpr const char16_t* kParticipants = u"participants";
};

void ParseMatchmakingSetup(MatchmakingSetup& setup, const JsonObject* data);

class Matchmaker : public std::enable_shared_from_this<Matchmaker>
{
public:
    static constexpr int64_t kInitialInterval = 1;
    static constexpr int64_t kMaximumInterval = 2;
    static constexpr int64_t kGracePeriod = 10;
    static constexpr const char* kCrashKey = "matchmaking_job";

    explicit Matchmaker(int32_t kind);

    // The poll job runs on the game main behaviour's frame routines.
    void Start(std::shared_ptr<GiveUpRequest> giveUp, std::function<void(int32_t)> callback);
    const MatchmakingSetup& GetResult() const { return result; }
    std::unique_ptr<MatchmakingSetup> TakeResult();
    int64_t Elapsed() const;
    int64_t Remaining() const;
    int32_t GetState() const { return state; }
    bool IsTimedOut() const { return timedOut; }
    int32_t GetPollsSent() const { return pollsSent; }
    bool IsSending() const { return sending; }

private:
    script::IEnumerator PollJob(std::shared_ptr<Matchmaker> self);
    void SendNext();
    void OnAnswer(const std::shared_ptr<IMatchRequest>& request, bool error, const JsonObjectRef& answer);
    void OnMatched(const JsonObject* data);
    void OnTimeout();
    void Finish();
    void Callback(int32_t code);
    static int64_t Now();

    int64_t startTime = 0;
    int64_t maximumWait = 0;
    int64_t graceStart = 0;
    int64_t gracePeriod = 0;
    std::shared_ptr<GiveUpRequest> giveUpRequest;
    bool jobRunning = false;
    int32_t state = 0;
    std::function<void(int32_t)> callback;
    std::deque<std::shared_ptr<IMatchRequest>> queue;
    bool sending = false;
    bool timedOut = false;
    MatchmakingSetup result;
    int32_t pollsSent = 0;
};

// The socket client as the connector uses it: connect, the preliminary
// exchange, the join message, its three notifications and the dispatch.
class IMatchSocketClient
{
public:
    virtual ~IMatchSocketClient() = default;
    // False when it cannot start connecting.
    virtual bool Connect(const std::string& host, uint16_t port, std::function<void()> connected) = 0;
    virtual void StartExchange(int32_t count, float step, std::function<void()> done) = 0;
    virtual void SendJoin(const std::string& matchId, const std::string& userId, int32_t one, int32_t level,
                          int32_t index) = 0;
    virtual void StartDispatch() = 0;
    virtual void Close() = 0;
    // The match road's view of the joined client.
    virtual std::shared_ptr<IMatchConnection> GetConnection() = 0;

    std::function<void(int32_t)> onFirstCode;
    std::function<void(int32_t)> onSecondCode;
    std::function<void()> onJoined;
};

struct ConnectionParameters
{
    std::string host;
    int32_t port = 0;
    std::string matchId;
};

class MatchConnector : public std::enable_shared_from_this<MatchConnector>
{
public:
    enum Result : int32_t
    {
        kStillConnecting = 0,
        kRefused = 1,
        kStillJoining = 2,
        kExchangeOutOfState = 3,
        kJoinRejected = 4,
        kExchangeTimedOut = 5,
        kConnectedOutOfState = 6,
        kJoined = 8,
    };
    enum State : int32_t
    {
        kFailed = 0,
        kConnecting = 1,
        kExchanging = 2,
        kJoining = 3,
        kDone = 6,
    };
    using ResultCallback = std::function<void(int32_t code, std::shared_ptr<IMatchConnection>)>;

    // Makes the socket client; empty: the match network client's adapter.
    static inline std::function<std::shared_ptr<IMatchSocketClient>()> clientFactory;

    void Start(const ConnectionParameters& parameters, ResultCallback callback);
    void OnConnected();
    void OnExchanged();
    void OnJoined();
    void Fail(int32_t code);
    int32_t GetState() const { return state; }
    int32_t GetLastCode() const { return lastCode; }

private:
    script::IEnumerator MatchTimeout(std::shared_ptr<MatchConnector> self, float delay, int32_t expected, int32_t code);
    void StartTimeout(float delay, int32_t expected, int32_t code);

    int32_t state = kFailed;
    ConnectionParameters parameters;
    ResultCallback callback;
    std::shared_ptr<IMatchSocketClient> client;
    int32_t lastCode = 0;
    // Alive while pending, whoever holds it.
    std::shared_ptr<MatchConnector> keepAlive;
};

} // namespace zz::game
