#pragma once

// The engine's clocks: the scaled frame clock advanced once per frame, the
// fixed-step clock the player loop repeats its fixed phase on, the unscaled
// real time and the frame counters. Every reader uses the active clock, which
// is a copy of the frame clock, or of the fixed clock while a fixed step runs.
//
// Main thread only. The global game manager of manager-context slot 7
// (persistent type id 5), loaded from "globalgamemanagers" or set with
// SetTimeManager; the serialized fields are visited by Transfer for whichever
// backend reads them.

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class Clock;

struct TimeClock
{
    double currentTime = 0.0;
    double previousTime = 0.0;
    float deltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;
    float smoothingWeight = 0.0f;
    float invDeltaTime = 0.0f;
};

// 1 / dt when dt > 1e-5, else 1.
float SafeInverseTimeStep(float dt);

class TimeManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TimeManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    // A null clock reads the platform time (GetTimeSinceStartup).
    explicit TimeManager(Clock* clock = nullptr, bool playing = true);
    // The type registry's factory form: platform time, playing.
    TimeManager(MemLabelIdentifier label, ObjectCreationMode mode);

    static void RegisterClass();

    // Serialized fields, in stream order; all of type name "float".
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FixedTime.deltaTime, "Fixed Timestep");
        transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep");
        transfer.Transfer(m_TimeScale, "m_TimeScale");
        transfer.Transfer(m_MaximumParticleTimestep, "Maximum Particle Timestep");
    }

    // Object operations run after loading.
    void AfterLoad(int) override { AfterLoad(); }
    void AfterLoad();
    void CheckConsistency() override;
    // Default values of the four serialized fields; nothing else.
    void Reset() override;

    void Update();
    bool StepFixedTime();
    bool IsFixedStepDue() const;
    void ResetTime(bool playing);
    void SetTimeScale(float scale);
    double GetRealtime() const;
    void MarkSceneLoaded();
    void MarkPauseChange();

    // Readers.
    const TimeClock& GetActiveClock() const { return m_ActiveTime; }
    const TimeClock& GetFrameClock() const { return m_DynamicTime; }
    const TimeClock& GetFixedClock() const { return m_FixedTime; }
    float GetCurTime() const { return float(m_ActiveTime.currentTime); }
    double GetCurTimeDouble() const { return m_ActiveTime.currentTime; }
    float GetDeltaTime() const { return m_ActiveTime.deltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.smoothDeltaTime; }
    float GetInvDeltaTime() const { return m_ActiveTime.invDeltaTime; }
    float GetFixedTime() const { return float(m_FixedTime.currentTime); }
    double GetFixedTimeDouble() const { return m_FixedTime.currentTime; }
    float GetFixedDeltaTime() const { return m_FixedTime.deltaTime; }
    void SetFixedDeltaTime(float dt) { m_FixedTime.deltaTime = dt; }
    double GetDynamicTime() const { return m_DynamicTime.currentTime; }
    float GetUnscaledTime() const { return float(m_RealtimeStartOfFrame); }
    float GetUnscaledDeltaTime() const { return float(m_UnscaledDeltaTime); }
    double GetTimeSinceSceneLoad() const { return m_ActiveTime.currentTime + m_LevelLoadOffset; }
    float GetTimeScale() const { return m_TimeScale; }
    float GetMaximumTimestep() const { return m_MaximumTimestep; }
    void SetMaximumTimestep(float value) { m_MaximumTimestep = value; }
    float GetMaximumParticleTimestep() const { return m_MaximumParticleTimestep; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderedFrameCount() const { return m_RenderFrameCount; }
    bool IsUsingFixedTimeStep() const { return m_IsInFixedTimeStep; }

private:
    double PlatformTime() const;

    TimeClock m_FixedTime;
    TimeClock m_DynamicTime;
    TimeClock m_ActiveTime;
    bool m_FirstFrameAfterReset = false;
    bool m_FirstFrameAfterPause = false;
    bool m_FixedStepPending = false;
    int m_FrameCount = 0;
    int m_RenderFrameCount = 0;
    double m_ZeroTime = 0.0;
    double m_StartupTime = 0.0;
    double m_LevelLoadOffset = 0.0;
    double m_RealtimeStartOfFrame = 0.0;
    double m_UnscaledDeltaTime = 0.0;
    bool m_IsInFixedTimeStep = false;
    float m_TimeScale = 1.0f;
    float m_MaximumTimestep = 0.33333334f;
    float m_MaximumParticleTimestep = 0.03f;
    Clock* m_Clock;
};

// Manager-context slot 7: the registered instance or null.
TimeManager* GetTimeManagerPtr();
TimeManager& GetTimeManager();
void SetTimeManager(TimeManager* manager);
