/*
 * Tells the time from a replaceable function, or from the system clock when none is set.
 */
#include "Runtime/CloudWebServices/CloudClock.h"

#include <atomic>
#include <ctime>

namespace ZazavEngine
{
namespace CloudWebService
{
namespace
{
std::atomic<CloudClockFunction> g_Clock{nullptr};
}

int64_t CloudNowSeconds()
{
    // Read once, so the null test and the call see the same pointer.
    CloudClockFunction clock = g_Clock.load(std::memory_order_acquire);
    return clock != nullptr ? clock() : int64_t(std::time(nullptr));
}

void SetCloudClock(CloudClockFunction clock)
{
    g_Clock.store(clock, std::memory_order_release);
}
} // namespace CloudWebService
} // namespace ZazavEngine
