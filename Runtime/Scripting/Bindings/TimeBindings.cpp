// Native side of ZazavEngine.Time: each property reads one value of the time
// manager at the moment of the call (during a fixed step, the fixed clock's),
// every time crossing as a float, the 64-bit clocks rounded to the nearest.
// Only the time scale can be set; an out-of-range one is refused and logged
// by the manager.

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/BindingTable.h"

namespace
{
float Time_get_time()
{
    return float(GetTimeManager().GetCurTimeDouble());
}
float Time_get_deltaTime()
{
    return GetTimeManager().GetDeltaTime();
}
float Time_get_fixedTime()
{
    return float(GetTimeManager().GetFixedClock().currentTime);
}
float Time_get_unscaledTime()
{
    return GetTimeManager().GetUnscaledTime();
}
float Time_get_unscaledDeltaTime()
{
    return GetTimeManager().GetUnscaledDeltaTime();
}
float Time_get_fixedDeltaTime()
{
    return GetTimeManager().GetFixedDeltaTime();
}
float Time_get_smoothDeltaTime()
{
    return GetTimeManager().GetSmoothDeltaTime();
}
float Time_get_timeScale()
{
    return GetTimeManager().GetTimeScale();
}
void Time_set_timeScale(float value)
{
    GetTimeManager().SetTimeScale(value);
}
int32_t Time_get_frameCount()
{
    return GetTimeManager().GetFrameCount();
}
int32_t Time_get_renderedFrameCount()
{
    return GetTimeManager().GetRenderedFrameCount();
}
// Seconds of the platform clock since the manager started.
float Time_get_realtimeSinceStartup()
{
    return float(GetTimeManager().GetRealtime());
}
} // namespace

#define ZZ_TIME_BINDINGS(ROW)                                                                                          \
    ROW("ZazavEngine.Time::get_time", Time_get_time)                                                                   \
    ROW("ZazavEngine.Time::get_deltaTime", Time_get_deltaTime)                                                         \
    ROW("ZazavEngine.Time::get_fixedTime", Time_get_fixedTime)                                                         \
    ROW("ZazavEngine.Time::get_unscaledTime", Time_get_unscaledTime)                                                   \
    ROW("ZazavEngine.Time::get_unscaledDeltaTime", Time_get_unscaledDeltaTime)                                         \
    ROW("ZazavEngine.Time::get_fixedDeltaTime", Time_get_fixedDeltaTime)                                               \
    ROW("ZazavEngine.Time::get_smoothDeltaTime", Time_get_smoothDeltaTime)                                             \
    ROW("ZazavEngine.Time::get_timeScale", Time_get_timeScale)                                                         \
    ROW("ZazavEngine.Time::set_timeScale", Time_set_timeScale)                                                         \
    ROW("ZazavEngine.Time::get_frameCount", Time_get_frameCount)                                                       \
    ROW("ZazavEngine.Time::get_renderedFrameCount", Time_get_renderedFrameCount)                                       \
    ROW("ZazavEngine.Time::get_realtimeSinceStartup", Time_get_realtimeSinceStartup)

ZZ_DEFINE_BINDING_TABLE(GetTimeBindings, ZZ_TIME_BINDINGS)
