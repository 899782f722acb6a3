#include "Runtime/Threads/ThreadUtility.h"

#include <errno.h>
#include <time.h>

#include <cmath>

void ThreadSleepInterval(double seconds, int64_t* wholeSeconds, int64_t* nanoseconds)
{
    *wholeSeconds = 0;
    *nanoseconds = 0;
    // Negative, NaN: nothing to wait for. Huge: capped so the float-to-integer
    // conversion stays defined (about 68 years).
    if (!(seconds > 0.0))
        return;
    if (seconds > 2147483647.0)
        seconds = 2147483647.0;
    const float whole = std::floor(static_cast<float>(seconds));
    double fraction = seconds - static_cast<double>(whole);
    // The float may round up past the value; the fraction is then negative.
    if (fraction < 0.0)
        fraction = 0.0;
    const int64_t micro = static_cast<int64_t>(fraction * 1000000.0);
    *wholeSeconds = static_cast<int64_t>(whole);
    *nanoseconds = micro < 1000000 ? micro * 1000 : 999999000;
}

void ThreadSleep(double seconds)
{
    int64_t whole;
    int64_t nanos;
    ThreadSleepInterval(seconds, &whole, &nanos);
    timespec request;
    request.tv_sec = static_cast<time_t>(whole);
    request.tv_nsec = static_cast<long>(nanos);
    timespec remaining;
    // A signal handler may cut the sleep short: sleep the rest.
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}
