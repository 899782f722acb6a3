#pragma once
// Countdown: a timed reward of the player. Kinds 0 and 1 count down to an
// end time (kind 1 also waits for the progress count to reach its goal);
// kind 2 is a reward slot that runs for `duration` seconds once started
// (start 0: not started). Statuses: 0 none, 1 waiting / not started,
// 2 running, 3 ready.
#include <cstdint>

namespace zz::game
{
class Countdown
{
public:
    static constexpr int32_t kStatusNone = 0;
    static constexpr int32_t kStatusWaiting = 1;
    static constexpr int32_t kStatusRunning = 2;
    static constexpr int32_t kStatusReady = 3;

    Countdown(int32_t kind, int32_t recordIndex, int64_t time, int32_t slotIndex, int32_t duration, int32_t valueA,
              int32_t valueB);

    // Status at server time t and the seconds remaining. Kind 1 compares
    // the progress with its goal, which the caller passes.
    int32_t GetStatus(int64_t t, int64_t& remaining, int32_t progress = 0, int32_t goal = 0) const;
    int32_t GetKind() const { return kind; }
    int32_t GetSlotIndex() const { return slotIndex; }
    int64_t GetTime() const { return time; }
    int32_t GetDuration() const { return duration; }
    int32_t GetRecordIndex() const { return recordIndex; }
    // The reward record the countdown was made for carries an index.
    bool HasRewardRecord() const { return recordIndex != 0; }

    int32_t kind;
    int32_t recordIndex;
    int64_t time;
    int32_t slotIndex;
    int32_t duration;
    int32_t valueA;
    // The level for kinds 0 and 1.
    int32_t valueB;
};

} // namespace zz::game
