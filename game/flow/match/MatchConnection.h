#pragma once
// The match server's connection as the match road sees it: its state (2 is
// connected), the messages the road sends, the three notifications it
// delivers (tick reports, input frames, the server's end reason) and its
// millisecond clock. The socket client's adapter implements it; tests use
// a recording one. Main thread only: notifications arrive on the main
// thread's dispatch.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "game/flow/OffsetClock.h"

namespace zz::game
{
// side, a second value, the tick it was sent at, the tick it applies to,
// the input word. (The socket's InputFrame is another record: a run of
// words from a first tick.)
struct TickInputFrame
{
    int32_t side = 0;
    int32_t second = 0;
    int32_t sentTick = 0;
    int32_t tick = 0;
    int32_t input = 0;
};

class IMatchConnection
{
public:
    static constexpr int32_t kConnected = 2;

    using TickHandler = std::function<void(int64_t timestamp, int32_t tick)>;
    using FrameHandler = std::function<void(const TickInputFrame& frame)>;
    using EndReasonHandler = std::function<void(int32_t reason, bool valid)>;

    virtual ~IMatchConnection() = default;
    virtual int32_t GetState() const = 0;
    virtual void SendInput(int32_t side, int32_t tick, int32_t second, int32_t input) = 0;
    virtual void SendRollback(int32_t currentTick, int32_t fromTick, int32_t resumeTick) = 0;
    virtual void SendReady(int32_t value) = 0;
    virtual void SendHeartbeat() = 0;
    virtual void SendResult(const std::vector<std::array<int32_t, 2>>& sides, const std::array<int32_t, 19>& record) = 0;
    virtual void Close() = 0;
    // The connection's clock (the server offset applied).
    virtual std::shared_ptr<OffsetClock> GetClock() const = 0;

    // The three callback slots; an empty function clears one.
    TickHandler onServerTick;
    FrameHandler onInputFrame;
    EndReasonHandler onEndReason;
};

} // namespace zz::game
