#include "platform/threads/PlatformThread.h"

#include <pthread.h>

#include <atomic>

namespace
{
std::atomic<PlatformThreadId> g_MainThreadId{PlatformGetCurrentThreadId()};
}

PlatformThreadId PlatformGetCurrentThreadId()
{
    return static_cast<PlatformThreadId>(pthread_self());
}

void PlatformSetMainThreadId(PlatformThreadId id)
{
    g_MainThreadId.store(id, std::memory_order_release);
}

PlatformThreadId PlatformGetMainThreadId()
{
    return g_MainThreadId.load(std::memory_order_acquire);
}

bool PlatformCurrentThreadIsMain()
{
    return PlatformGetCurrentThreadId() == PlatformGetMainThreadId();
}
