#include "platform/ios/DeviceInfo.h"

#include <atomic>
#include <unistd.h>

namespace
{
std::atomic<int32_t> g_ProcessorCountOverride{0};
}

int32_t GetProcessorCount()
{
    int32_t forced = g_ProcessorCountOverride.load(std::memory_order_relaxed);
    if (forced > 0)
        return forced;
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? int32_t(n) : 1;
}

void SetProcessorCountOverride(int32_t count)
{
    g_ProcessorCountOverride.store(count, std::memory_order_relaxed);
}
