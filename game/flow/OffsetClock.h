#pragma once
// Wall-clock time since 1970 from an EpochClock plus a fixed offset (the
// socket client's server offset, or 0 for the tick-rate controller). Never
// changes after construction, so any thread may read it.
#include <cstdint>
#include <memory>

#include "game/flow/EpochClock.h"

namespace zz::game
{
class OffsetClock
{
public:
    // A null source is the null-reference error on every read.
    OffsetClock(std::shared_ptr<const EpochClock> source, int64_t offsetMicros)
        : Source(std::move(source)), OffsetMicros(offsetMicros), OffsetMillis(offsetMicros / 1000)
    {
    }

    int64_t ElapsedMillis() const;
    int64_t NowMillis() const { return ElapsedMillis() + OffsetMillis; }
    int64_t ElapsedMicros() const;
    int64_t NowMicros() const { return ElapsedMicros() + OffsetMicros; }

    const std::shared_ptr<const EpochClock> Source;
    const int64_t OffsetMicros;
    const int64_t OffsetMillis; // truncated toward zero
};
} // namespace zz::game
