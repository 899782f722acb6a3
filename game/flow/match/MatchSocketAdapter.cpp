/*
 * Passes calls and notifications between the MatchNetClient it owns and the two interfaces used by
 * MatchConnector and the match sessions. The join notifications are wired in the constructor, the
 * tick, input and end-reason ones in StartDispatch once the join is through. A handler looks up
 * its std::function when the message arrives, so the functions may be set or replaced at any time
 * before that.
 */
#include "game/flow/match/MatchSocketAdapter.h"

#include "game/data/TextUtf.h"
#include "game/network/socket/MatchNetClient.h"

namespace zz::game
{
MatchSocketAdapter::MatchSocketAdapter(SessionServices* services, SocketEnvironment* environment,
                                       const UnixClock* unixClock)
    : client(std::make_unique<MatchNetClient>(services, environment, unixClock)),
      clock(std::make_shared<OffsetClock>(std::make_shared<EpochClock>(), 0))
{
    // The join notifications go to whatever the connector installed.
    client->OnMessage5F81B0CE = [this](int32_t code)
    {
        if (auto f = onFirstCode; f)
            f(code);
    };
    client->OnMessage46B6284C = [this](int32_t code)
    {
        // The copy keeps the function alive if it is cleared during its own call: a rejected join
        // runs MatchConnector::Fail, which sets onSecondCode to nullptr.
        if (auto f = onSecondCode; f)
            f(code);
    };
    client->OnMessage553092AC = [this]
    {
        if (auto f = onJoined; f)
            f();
    };
}

MatchSocketAdapter::~MatchSocketAdapter()
{
    // The handlers capture a bare this, so they are detached before the members go.
    client->OnMessage5F81B0CE = nullptr;
    client->OnMessage46B6284C = nullptr;
    client->OnMessage553092AC = nullptr;
    client->OnMessage7F4ACD0D = nullptr;
    client->OnMessage75534D7A = nullptr;
    client->OnMessage55742C7F = nullptr;
}

bool MatchSocketAdapter::Connect(const std::string& host, uint16_t port, std::function<void()> connected)
{
    return client->Connect(host, port, std::move(connected));
}

void MatchSocketAdapter::StartExchange(int32_t count, float step, std::function<void()> done)
{
    client->StartClockSync(
        count,
        [this, done](const SyncedClock& synced)
        {
            // A new clock object replaces the old one, so a pointer taken from GetClock before the
            // exchange stays at offset 0. The swap comes before done, which can already read the
            // synchronised clock.
            clock = std::make_shared<OffsetClock>(std::make_shared<EpochClock>(), synced.OffsetMicros());
            if (done)
                done();
        },
        step);
}

void MatchSocketAdapter::SendJoin(const std::string& matchId, const std::string& userId, int32_t, int32_t level,
                                  int32_t index)
{
    // The client's join message carries the constant 1 itself.
    client->Send38419928(FromUtf8(matchId), FromUtf8(userId), level, index);
}

void MatchSocketAdapter::StartDispatch()
{
    // A repeated call changes nothing. Before the first one the adapter passes on no tick, input
    // frame or end reason.
    if (dispatching)
        return;
    dispatching = true;
    client->OnMessage7F4ACD0D = [this](int64_t timestamp, int32_t tick)
    {
        if (auto f = onServerTick; f)
            f(timestamp, tick);
    };
    client->OnMessage75534D7A = [this](int32_t side, int32_t second, int32_t sentTick, int32_t tick, int32_t input)
    {
        if (auto f = onInputFrame; f)
            f(TickInputFrame{side, second, sentTick, tick, input});
    };
    client->OnMessage55742C7F = [this](int32_t reason, bool valid)
    {
        if (auto f = onEndReason; f)
            f(reason, valid);
    };
}

// The returned pointer keeps the whole adapter alive after the connector has gone. The adapter
// must already be owned by a shared_ptr, as Create arranges, or shared_from_this throws
// std::bad_weak_ptr.
std::shared_ptr<IMatchConnection> MatchSocketAdapter::GetConnection()
{
    // The adapter is the connection: share its own control block.
    return std::shared_ptr<IMatchConnection>(shared_from_this(), static_cast<IMatchConnection*>(this));
}

void MatchSocketAdapter::Close()
{
    client->Disconnect();
}

int32_t MatchSocketAdapter::GetState() const
{
    return client->GetState();
}

void MatchSocketAdapter::SendInput(int32_t side, int32_t tick, int32_t second, int32_t input)
{
    client->Send64DE153A(side, tick, second, input);
}

void MatchSocketAdapter::SendRollback(int32_t currentTick, int32_t fromTick, int32_t resumeTick)
{
    client->Send24E769B2(currentTick, fromTick, resumeTick);
}

void MatchSocketAdapter::SendReady(int32_t value)
{
    client->Send67FE5DC2(value);
}

void MatchSocketAdapter::SendHeartbeat()
{
    client->SendKeepAlive();
}

void MatchSocketAdapter::SendResult(const std::vector<std::array<int32_t, 2>>& sides,
                                    const std::array<int32_t, 19>& record)
{
    std::vector<ValueGroup> groups;
    for (const auto& s : sides)
    {
        ValueGroup g;
        g.int1 = s[0];
        g.int2 = s[1];
        groups.push_back(g);
    }
    MatchSummary summary{};
    // The summary's size sets the bound, so it must not exceed the 19 values of record.
    for (size_t i = 0; i < summary.size(); ++i)
        summary[i] = record[i];
    client->Send3A0AAB67(groups, summary);
}

} // namespace zz::game
