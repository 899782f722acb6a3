#pragma once

// The cloud services' wall clock in whole seconds since 1970; tests set a
// fake one (null restores the system clock).

#include <cstdint>

namespace ZazavEngine
{
namespace CloudWebService
{
typedef int64_t (*CloudClockFunction)();
int64_t CloudNowSeconds();
void SetCloudClock(CloudClockFunction clock);
} // namespace CloudWebService
} // namespace ZazavEngine
