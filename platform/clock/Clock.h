#pragma once

// Time sources. Every engine reader of wall-clock time goes through a Clock,
// so tests can drive time by hand with a VirtualClock instead of sleeping.

class Clock
{
public:
    virtual ~Clock() = default;
    // Monotonic seconds; the epoch is arbitrary, only differences matter.
    virtual double Now() = 0;
};

// CLOCK_MONOTONIC.
class MonotonicClock final : public Clock
{
public:
    double Now() override;
};

// Time that moves only when told to. One thread moves it; any may read it
// (installed as the platform clock, loading threads do).
class VirtualClock final : public Clock
{
public:
    explicit VirtualClock(double start = 0.0) : m_Now(start) {}
    double Now() override
    {
        double now;
        __atomic_load(&m_Now, &now, __ATOMIC_RELAXED);
        return now;
    }
    void Set(double seconds) { __atomic_store(&m_Now, &seconds, __ATOMIC_RELAXED); }
    void Advance(double seconds) { Set(Now() + seconds); }

private:
    double m_Now;
};

// The process's monotonic clock (static storage, never destroyed).
Clock& GetMonotonicClock();

// Seconds since the first call, read from the platform clock. The platform
// clock is the monotonic one unless a test installed another; installing a
// clock restarts the count at its current time. Null restores the default.
double GetTimeSinceStartup();
void SetPlatformClock(Clock* clock);
Clock& GetPlatformClock();
