#pragma once
// UnixClock: UTC microseconds since 1970-01-01 (the game flow's
// EpochClock under the match client's name). SyncedClock: a clock plus the
// offset to the server's, found by the clock synchronisation.
#include <chrono>
#include <cstdint>

namespace zz::game {

class UnixClock {
public:
    virtual ~UnixClock() = default;
    virtual int64_t NowMicros() const {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

class SyncedClock {
public:
    SyncedClock(const UnixClock* clock, int64_t offsetMicros)
        : clock_(clock), offsetMicros_(offsetMicros), offsetMillis_(offsetMicros / 1000) {}
    int64_t OffsetMicros() const { return offsetMicros_; }
    int64_t OffsetMillis() const { return offsetMillis_; }
    // The server's time now, in microseconds and milliseconds.
    int64_t NowMicros() const { return clock_->NowMicros() + offsetMicros_; }
    int64_t NowMillis() const { return clock_->NowMicros() / 1000 + offsetMillis_; }

private:
    const UnixClock* clock_;
    int64_t offsetMicros_;
    int64_t offsetMillis_;
};

} // namespace zz::game
