/*
 * Measures elapsed seconds against a replaceable clock, falling back to the monotonic one when
 * none is installed.
 */
#include "platform/clock/Clock.h"

#include <time.h>

double MonotonicClock::Now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

Clock& GetMonotonicClock()
{
    static MonotonicClock* clock = new MonotonicClock();
    return *clock;
}

namespace
{
Clock* g_PlatformClock = nullptr;
double g_StartupSample = 0.0;
bool g_Started = false;
} // namespace

Clock& GetPlatformClock()
{
    return g_PlatformClock != nullptr ? *g_PlatformClock : GetMonotonicClock();
}

void SetPlatformClock(Clock* clock)
{
    g_PlatformClock = clock;
    // Sampled after the swap, so the count restarts on the new clock: installed at 100, it gives 3
    // at 103.
    g_StartupSample = GetPlatformClock().Now();
    g_Started = true;
}

double GetTimeSinceStartup()
{
    double now = GetPlatformClock().Now();
    // Without an installed clock, the first call sets the origin and returns 0.
    if (!g_Started)
    {
        g_StartupSample = now;
        g_Started = true;
    }
    return now - g_StartupSample;
}
