/*
 * Reads the time through EpochClock's static functions; the source pointer is only checked for
 * null, so a missing source throws before the clock is read.
 */
#include "game/flow/OffsetClock.h"

#include "game/network/encoding/KernelErrors.h"

namespace zz::game
{
namespace
{
const EpochClock& CheckedSource(const std::shared_ptr<const EpochClock>& source)
{
    if (!source)
        throw NullReferenceError("OffsetClock: no time source");
    return *source;
}
} // namespace

int64_t OffsetClock::ElapsedMillis() const
{
    CheckedSource(Source);
    return EpochClock::NowMilliseconds();
}

int64_t OffsetClock::ElapsedMicros() const
{
    CheckedSource(Source);
    return EpochClock::NowMicroseconds();
}
} // namespace zz::game
