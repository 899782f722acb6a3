#pragma once

// EmissionModule: how many particles a system emits: a rate over time, a
// rate over the distance the emitter moves, and up to four bursts per
// cycle. A member of every system, on by default. Block version 3.

#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

// The run-time side of emission, kept in the system's playback state: the
// spacing of the last continuous count, the fraction carried to the next
// step, and the generator of random rates and burst counts.
struct ParticleEmissionState
{
    float rateSpacing = 0.0f;
    float rateRemainder = 0.0f;
    Xorshift128 random = SeedXorshift128(0);
};

// One value of a curve at t with the random factor f, by its mode.
inline float EvaluateWithFactor(MinMaxCurve& curve, float t, float f)
{
    return curve.Evaluate(t, f);
}

// lo + (r mod (hi - lo)) from one output; no draw for an empty range.
int32_t RandomRangeInt(Xorshift128& random, int32_t lo, int32_t hi);

class EmissionModule : public ParticleSystemModule
{
public:
    enum
    {
        kMaxBursts = 4
    };

    EmissionModule();

    void Reset();
    void CheckConsistency();

    // Particles for the step from playback time `from` to `to` (wrapped
    // when looping) of a cycle of `duration`: the continuous count (also
    // stored in `continuous`) plus the bursts.
    uint64_t EmitOverTime(ParticleEmissionState& state, uint64_t& continuous, float from, float to,
                          float duration) const;
    // Particles for the distance an emitter at `velocity` covers in `dt`.
    uint64_t EmitOverDistance(ParticleEmissionState& state, const Vector3f& velocity, float t, float dt,
                              float duration) const;
    // The counts of the bursts with from <= time < to.
    int32_t CountBursts(ParticleEmissionState& state, float from, float to) const;

    static const char* GetTypeString() { return "EmissionModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        TransferHeader(transfer);
        int32_t oldType = 0;
        bool oneRate = false;
        if constexpr (kIsConvertingRead<TransferFunction>)
            if (transfer.IsStoredVersionAtMost(2))
            {
                // One rate, over time (type 0) or over distance.
                oneRate = true;
                ReadStoredScalar(transfer, oldType, "m_Type");
                MinMaxCurve& rate = oldType == 0 ? rateOverTime : rateOverDistance;
                transfer.Transfer(rate, "rate");
                SetCurveScalar(oldType == 0 ? rateOverDistance : rateOverTime, 0.0f);
            }
        if (!oneRate)
        {
            transfer.Transfer(rateOverTime, "rateOverTime");
            transfer.Transfer(rateOverDistance, "rateOverDistance");
        }
        static const char* const kCnt[kMaxBursts] = {"cnt0", "cnt1", "cnt2", "cnt3"};
        static const char* const kCntMax[kMaxBursts] = {"cntmax0", "cntmax1", "cntmax2", "cntmax3"};
        static const char* const kTime[kMaxBursts] = {"time0", "time1", "time2", "time3"};
        for (int i = 0; i < kMaxBursts; ++i)
            transfer.Transfer(cnt[i], kCnt[i]);
        for (int i = 0; i < kMaxBursts; ++i)
            transfer.Transfer(cntmax[i], kCntMax[i]);
        for (int i = 0; i < kMaxBursts; ++i)
            transfer.Transfer(time[i], kTime[i]);
        transfer.Transfer(m_BurstCount, "m_BurstCount");
        transfer.Align();
        if constexpr (kIsConvertingRead<TransferFunction>)
        {
            if (transfer.IsStoredVersionAtMost(1))
                for (int i = 0; i < kMaxBursts; ++i)
                    cntmax[i] = cnt[i];
            if (oneRate && oldType != 0)
                m_BurstCount = 0;
        }
    }

    // Evaluation writes only the curves' caches.
    mutable MinMaxCurve rateOverTime;
    mutable MinMaxCurve rateOverDistance;
    float time[kMaxBursts] = {0, 0, 0, 0};
    int32_t cnt[kMaxBursts] = {30, 30, 30, 30};
    int32_t cntmax[kMaxBursts] = {30, 30, 30, 30};
    int32_t m_BurstCount = 0;
};
