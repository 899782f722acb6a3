/*
 * Writes each outgoing message as one text line in a single list, so a test can check content and
 * order together. Nothing is delivered and no call changes the state: it reads as connected until
 * the test sets another value, even after Close.
 */
#pragma once
// A match connection that records what the road sends; its state and clock
// are set by the test.
#include <string>
#include <vector>

#include "game/flow/match/MatchConnection.h"

namespace game_test
{
class RecordingMatchConnection : public zz::game::IMatchConnection
{
public:
    int32_t GetState() const override { return state; }
    void SendInput(int32_t side, int32_t tick, int32_t second, int32_t input) override
    {
        sent.push_back("input " + std::to_string(side) + " " + std::to_string(tick) + " " + std::to_string(second) + " " +
                       std::to_string(input));
    }
    void SendRollback(int32_t current, int32_t from, int32_t resume) override
    {
        sent.push_back("rollback " + std::to_string(current) + " " + std::to_string(from) + " " + std::to_string(resume));
    }
    void SendReady(int32_t value) override { sent.push_back("ready " + std::to_string(value)); }
    void SendHeartbeat() override { sent.push_back("heartbeat"); }
    // Only the number of sides is kept; their values and the second array are dropped.
    void SendResult(const std::vector<std::array<int32_t, 2>>& sides, const std::array<int32_t, 19>&) override
    {
        sent.push_back("result " + std::to_string(sides.size()));
    }
    // Counted apart from the sent lines, so a repeated close is visible.
    void Close() override { ++closes; }
    std::shared_ptr<zz::game::OffsetClock> GetClock() const override { return clock; }

    int32_t state = kConnected;
    int closes = 0;
    std::vector<std::string> sent;
    // Null until the test assigns one, and GetClock then shares that same object with the caller.
    std::shared_ptr<zz::game::OffsetClock> clock;
};
} // namespace game_test
