/*
 * Advances a scaled frame clock once per Update and lets a fixed clock catch up with it in equal
 * steps. After Update, StepFixedTime is to be repeated until it returns false; a step makes the
 * fixed clock the active one, and the final false puts the frame clock back. ResetTime,
 * MarkSceneLoaded and MarkPauseChange only leave flags for later Updates, which then take a
 * nominal step instead of the real time that went by.
 */
#include "Runtime/Input/TimeManager.h"

#include <cassert>
#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "platform/clock/Clock.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

IMPLEMENT_OBJECT_SERIALIZE(TimeManager)

namespace
{
constexpr float kMinimumFixedTimestep = 0.0001f;
constexpr float kMaximumFixedTimestep = 10.0f;
// The nominal advance of the first frame after a pause or a scene load.
constexpr float kNominalFrameStep = 0.02f;
constexpr float kMinimumFrameStep = 1e-5f;
} // namespace

float SafeInverseTimeStep(float dt)
{
    return dt > 1e-5f ? 1.0f / dt : 1.0f;
}

TimeManager::TimeManager(Clock* clock, bool playing) : GlobalGameManager(kMemManager), m_Clock(clock)
{
    // Must be set before ResetTime, which divides by it.
    m_FixedTime.deltaTime = 0.02f;
    ResetTime(playing);
}

TimeManager::TimeManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Clock(nullptr)
{
    m_FixedTime.deltaTime = 0.02f;
    // Outside play mode the frame delta starts at 0; the first scene's load
    // restarts the clocks playing.
    ResetTime(GetPlayModeFlag());
}

void TimeManager::RegisterClass()
{
    RegisterObjectClass<TimeManager, GlobalGameManager>("TimeManager", "", 5, false, false);
}

double TimeManager::PlatformTime() const
{
    return m_Clock != nullptr ? m_Clock->Now() : GetTimeSinceStartup();
}

void TimeManager::AfterLoad()
{
    m_FixedTime.invDeltaTime = 1.0f / m_FixedTime.deltaTime;
    m_FixedTime.smoothDeltaTime = m_FixedTime.deltaTime;
}

void TimeManager::CheckConsistency()
{
    float& fixed = m_FixedTime.deltaTime;
    float loaded = fixed;
    // Written so that a NaN ends at the minimum too.
    if (!(fixed >= kMinimumFixedTimestep))
        fixed = kMinimumFixedTimestep;
    else if (fixed > kMaximumFixedTimestep)
        fixed = kMaximumFixedTimestep;
    // The values AfterLoad derived from an out-of-range step (an infinite
    // inverse for 0) must follow the repaired one.
    if (!(loaded == fixed))
        AfterLoad();
    // Both maxima are compared with the repaired step, so this has to follow the clamping. A fixed
    // step of 0.5 raises a maximum of 0.333 to 0.5.
    if (!(m_MaximumTimestep >= fixed))
        m_MaximumTimestep = fixed;
    if (!(m_MaximumParticleTimestep >= fixed))
        m_MaximumParticleTimestep = fixed;
    // A loaded scale the setter would refuse (a NaN, or beyond 100) makes
    // the frame time run away from the fixed clock, and the fixed-step loop
    // never catches up: it takes the default instead.
    if (!(m_TimeScale >= 0.0f && m_TimeScale <= 100.0f))
        m_TimeScale = 1.0f;
}

void TimeManager::Reset()
{
    m_FixedTime.deltaTime = 0.02f;
    m_MaximumTimestep = 0.33333334f;
    m_TimeScale = 1.0f;
    m_MaximumParticleTimestep = 0.03f;
}

void TimeManager::ResetTime(bool playing)
{
    m_DynamicTime.currentTime = 0.0;
    m_DynamicTime.previousTime = 0.0;
    m_DynamicTime.deltaTime = playing ? 0.02f : 0.0f;
    m_DynamicTime.invDeltaTime = playing ? 50.0f : 0.0f;
    m_DynamicTime.smoothDeltaTime = 0.0f;
    m_DynamicTime.smoothingWeight = 0.0f;

    m_FixedTime.currentTime = 0.0;
    m_FixedTime.previousTime = 0.0;
    m_FixedTime.invDeltaTime = 1.0f / m_FixedTime.deltaTime;

    m_ActiveTime = m_DynamicTime;

    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
    // Makes the first StepFixedTime run a step at time 0 without advancing the fixed clock.
    m_FixedStepPending = true;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;

    double now = PlatformTime();
    m_ZeroTime = now;
    m_StartupTime = now;

    m_RealtimeStartOfFrame = 0.0;
    m_UnscaledDeltaTime = 0.0;
    m_LevelLoadOffset = 0.0;
}

void TimeManager::Update()
{
    m_FrameCount++;
    m_RenderFrameCount++;

    double now = PlatformTime();
    double realtime = now - m_StartupTime;
    // Taken before the early return and without cap or scale, so real time keeps counting in
    // frames where the scaled clock stands still.
    m_UnscaledDeltaTime = realtime - m_RealtimeStartOfFrame;
    m_RealtimeStartOfFrame = realtime;

    if (m_FirstFrameAfterReset)
    {
        // The first Update after a reset leaves the frame clock as it was. The pause flag stays
        // set, so the second Update takes the nominal step.
        m_FirstFrameAfterReset = false;
        return;
    }

    double cur = m_DynamicTime.currentTime;
    float scale = m_TimeScale;
    double t;
    if (m_FirstFrameAfterPause)
        t = cur + double(scale * kNominalFrameStep);
    else
    {
        // m_ZeroTime is the platform time at which the frame clock would have read 0, so this is
        // the real time since the last Update. The cap applies before the scale: with a maximum of
        // 0.333 and scale 2, a 1 s gap advances 0.667. A tiny or negative gap counts as 1e-5, so
        // time never runs backwards. At scale 1 the difference is used directly, without rounding
        // through float.
        double raw = (now - m_ZeroTime) - cur;
        if (raw > double(m_MaximumTimestep))
            t = cur + double(m_MaximumTimestep * scale);
        else if (raw < double(kMinimumFrameStep))
            t = cur + double(scale * kMinimumFrameStep);
        else if (std::fabs(scale - 1.0f) <= 1e-6f)
            t = now - m_ZeroTime;
        else
            t = cur + double(float(raw) * scale);
    }

    m_DynamicTime.previousTime = cur;
    m_DynamicTime.currentTime = t;
    m_DynamicTime.deltaTime = float(t - cur);
    m_DynamicTime.invDeltaTime = SafeInverseTimeStep(m_DynamicTime.deltaTime);

    float& weight = m_DynamicTime.smoothingWeight;
    // The weight climbs from 0 towards 1, so early frames count more. The first gives weight 0.2
    // and a = 1, taking the delta whole; the second gives 0.36 and a = 0.56; later a settles near
    // 0.2.
    weight = weight * 0.8f + 0.2f;
    float a = 0.2f / weight;
    m_DynamicTime.smoothDeltaTime = m_DynamicTime.deltaTime * a + m_DynamicTime.smoothDeltaTime * (1.0f - a);

    m_ActiveTime = m_DynamicTime;
    // Moves the origin so that the next Update measures from now; time dropped by the cap or
    // changed by the scale isn't counted again.
    m_ZeroTime = now - t;

    if (m_FirstFrameAfterPause)
    {
        m_FirstFrameAfterPause = false;
        // The nominal step isn't a measured one, so the next frame's delta replaces the smoothed
        // value completely.
        m_DynamicTime.smoothingWeight = 0.0f;
    }
}

bool TimeManager::IsFixedStepDue() const
{
    // The same test StepFixedTime makes, without changing anything.
    return m_FixedTime.currentTime + double(m_FixedTime.deltaTime) <= m_DynamicTime.currentTime || m_FixedStepPending;
}

bool TimeManager::StepFixedTime()
{
    double f = m_FixedTime.currentTime;
    double F = double(m_FixedTime.deltaTime);
    double d = m_DynamicTime.currentTime;
    // With a step of 0.02 and the frame clock at 0.05, a pending step runs at 0, the next ones at
    // 0.02 and 0.04, and then 0.06 is past 0.05 and the loop ends.
    if (f + F > d)
    {
        if (!m_FixedStepPending)
        {
            m_ActiveTime = m_DynamicTime;
            m_IsInFixedTimeStep = false;
            return false;
        }
        m_FixedTime.previousTime = f;
    }
    else
    {
        m_FixedTime.previousTime = f;
        // A pending step uses up the flag instead of moving the clock, even when a regular step is
        // due.
        if (!m_FixedStepPending)
            m_FixedTime.currentTime = f + F;
    }
    m_ActiveTime = m_FixedTime;
    m_IsInFixedTimeStep = true;
    m_FixedStepPending = false;
    return true;
}

void TimeManager::SetTimeScale(float scale)
{
    // A NaN fails both comparisons and is refused, keeping the old scale. 0 is accepted and stops
    // the scaled clock.
    if (scale <= 100.0f && scale >= 0.0f)
        m_TimeScale = scale;
    else
        WriteLogMessage("Time.timeScale is out of range. Needs to be between 0 and 100.", 0, "", 392, kLogError);
}

double TimeManager::GetRealtime() const
{
    // Reads the clock at the call, unlike GetUnscaledTime, which stays fixed for the whole frame.
    return PlatformTime() - m_StartupTime;
}

void TimeManager::MarkSceneLoaded()
{
    // Added to the active time in GetTimeSinceSceneLoad: a load at 12.5 stores -12.5, so the count
    // restarts from 0 while the clock itself runs on.
    m_LevelLoadOffset = -m_DynamicTime.currentTime;
    m_FirstFrameAfterReset = true;
    m_FirstFrameAfterPause = true;
}

void TimeManager::MarkPauseChange()
{
    m_FirstFrameAfterPause = true;
}

TimeManager* GetTimeManagerPtr()
{
    return static_cast<TimeManager*>(GetManagerIfExists(kManagerTimeManager));
}

TimeManager& GetTimeManager()
{
    TimeManager* manager = GetTimeManagerPtr();
    // The slot must be filled before this call; GetTimeManagerPtr is the form that can answer
    // null.
    assert(manager != nullptr && "no time manager registered");
    return *manager;
}

void SetTimeManager(TimeManager* manager)
{
    SetManagerInSlot(kManagerTimeManager, manager);
}
