/*
 * Turns a stored time and the caller's clock into a status and the seconds left, storing nothing,
 * so the answer depends on the arguments and the fields alone.
 */
#include "game/flow/session/Countdown.h"

namespace zz::game
{
Countdown::Countdown(int32_t kindValue, int32_t record, int64_t timeValue, int32_t slot, int32_t durationValue,
                     int32_t a, int32_t b)
    : kind(kindValue), recordIndex(record), time(timeValue), slotIndex(slot), duration(durationValue), valueA(a),
      valueB(b)
{
}

int32_t Countdown::GetStatus(int64_t t, int64_t& remaining, int32_t progress, int32_t goal) const
{
    remaining = 0;
    switch (kind) {
    case 0:
        if (t >= time)
            return kStatusReady;
        remaining = time - t;
        return kStatusRunning;
    case 1:
        if (t >= time)
            return progress < goal ? kStatusWaiting : kStatusReady;
        remaining = time - t;
        return kStatusRunning;
    case 2:
        if (time <= 0) {
            remaining = duration;
            return kStatusWaiting;
        }
        // Here time is the start, not the end: with start 100 and duration 60, t = 130 leaves 30
        // and t = 160 is ready.
        if (t - time >= duration)
            return kStatusReady;
        remaining = time + duration - t;
        return kStatusRunning;
    default:
        return kStatusNone;
    }
}

} // namespace zz::game
