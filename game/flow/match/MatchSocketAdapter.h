#pragma once
// The match network client (the real-time TCP connection) as the connector
// and the match road see it: connect, the preliminary exchange (a clock
// synchronisation), the join message and the three join notifications for
// MatchConnector; the tick reports, input frames, end reason and the sends
// of a battle for the match sessions. MatchConnector makes one unless a
// test installs its own factory. Main thread only: the notifications run
// inside the session objects' per-frame update.
#include <memory>

#include "game/flow/match/Matchmaking.h"

namespace zz::game
{
class MatchNetClient;
class SessionServices;
class SocketEnvironment;
class UnixClock;

class MatchSocketAdapter final : public IMatchSocketClient,
                                 public IMatchConnection,
                                 public std::enable_shared_from_this<MatchSocketAdapter>
{
public:
    explicit MatchSocketAdapter(SessionServices* services = nullptr, SocketEnvironment* environment = nullptr,
                                const UnixClock* clock = nullptr);
    ~MatchSocketAdapter() override;

    static std::shared_ptr<MatchSocketAdapter> Create() { return std::make_shared<MatchSocketAdapter>(); }

    // IMatchSocketClient
    bool Connect(const std::string& host, uint16_t port, std::function<void()> connected) override;
    void StartExchange(int32_t count, float step, std::function<void()> done) override;
    void SendJoin(const std::string& matchId, const std::string& userId, int32_t one, int32_t level,
                  int32_t index) override;
    void StartDispatch() override;
    std::shared_ptr<IMatchConnection> GetConnection() override;
    // Both interfaces: closes the connection.
    void Close() override;

    // IMatchConnection
    int32_t GetState() const override;
    void SendInput(int32_t side, int32_t tick, int32_t second, int32_t input) override;
    void SendRollback(int32_t currentTick, int32_t fromTick, int32_t resumeTick) override;
    void SendReady(int32_t value) override;
    void SendHeartbeat() override;
    void SendResult(const std::vector<std::array<int32_t, 2>>& sides, const std::array<int32_t, 19>& record) override;
    std::shared_ptr<OffsetClock> GetClock() const override { return clock; }

    MatchNetClient& GetClient() { return *client; }

private:
    std::unique_ptr<MatchNetClient> client;
    std::shared_ptr<OffsetClock> clock;
    bool dispatching = false;
};

} // namespace zz::game
