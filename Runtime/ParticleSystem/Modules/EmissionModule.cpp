#include "Runtime/ParticleSystem/Modules/EmissionModule.h"

EmissionModule::EmissionModule()
{
    Reset();
}

void EmissionModule::Reset()
{
    enabled = true;
    SetCurveScalar(rateOverTime, 10.0f);
    SetCurveScalar(rateOverDistance, 0.0f);
    for (int i = 0; i < kMaxBursts; ++i)
    {
        time[i] = 0.0f;
        cnt[i] = 30;
        cntmax[i] = 30;
    }
    m_BurstCount = 0;
}

void EmissionModule::CheckConsistency()
{
    SetCurveScalar(rateOverTime, AtLeast(rateOverTime.scalar, 0.0f));
    SetCurveScalar(rateOverDistance, AtLeast(rateOverDistance.scalar, 0.0f));
    // The burst arrays hold four entries and are indexed by the count.
    if (m_BurstCount < 0)
        m_BurstCount = 0;
    if (m_BurstCount > kMaxBursts)
        m_BurstCount = kMaxBursts;
    for (int i = 0; i < m_BurstCount; ++i)
    {
        if (!(time[i] > 0.0f))
            time[i] = 0.0f;
        if (cnt[i] < 0)
            cnt[i] = 0;
        if (cntmax[i] < cnt[i])
            cntmax[i] = cnt[i];
    }
}
