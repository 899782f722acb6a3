#pragma once

// Small thread helpers the whole engine uses: thread identity, the
// main-thread check, sleeping and spin-loop hints.

#include <cstdint>

#include "platform/threads/PlatformAtomic.h"
#include "platform/threads/PlatformThread.h"

typedef PlatformThreadId ThreadId;

inline ThreadId GetCurrentThreadID()
{
    return PlatformGetCurrentThreadId();
}

inline bool CurrentThreadIsMainThread()
{
    return PlatformCurrentThreadIsMain();
}

// Engine start-up records the calling thread as the main thread again
// before it sets up memory.
inline void SetCurrentThreadAsMainThread()
{
    PlatformSetMainThreadId(PlatformGetCurrentThreadId());
}

// Sleeps with microsecond resolution. 0 (or less) is a zero-length sleep,
// which gives up the processor.
void ThreadSleep(double seconds);

// The interval ThreadSleep asks the system for: whole seconds rounded toward
// minus infinity (through a float), the fraction truncated to whole
// microseconds. Values that are not positive give {0, 0}.
void ThreadSleepInterval(double seconds, int64_t* wholeSeconds, int64_t* nanoseconds);

// A processor hint for spin loops.
inline void CpuYield()
{
    PlatformCpuPause();
}

// A query without arguments that answers false on this platform.
inline bool PlatformQueryFalse()
{
    return false;
}
