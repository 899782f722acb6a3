/*
 * Turns a step's time span or travelled distance into a number of particles to emit. Both rate
 * paths draw one random factor, evaluate a curve, add the remainder carried in
 * ParticleEmissionState, take the whole part and store the rest for the next call, so small steps
 * still add up. Bursts are counted separately and never touch the remainder. Draws come from the
 * one generator in the state, so changing their order or number changes the results for a given
 * seed.
 */
#include "Runtime/ParticleSystem/Modules/EmissionModule.h"

#include <cmath>

// Half open towards hi: 2 to 5 gives 2, 3 or 4, and 5 to 2 gives 5, 4 or 3. The unsigned
// arithmetic keeps spans wider than INT32_MAX from overflowing.
int32_t RandomRangeInt(Xorshift128& random, int32_t lo, int32_t hi)
{
    if (lo == hi)
        return lo;
    const uint32_t r = NextXorshift128(random);
    if (lo < hi)
        return int32_t(uint32_t(lo) + r % (uint32_t(hi) - uint32_t(lo)));
    return int32_t(uint32_t(lo) - r % (uint32_t(lo) - uint32_t(hi)));
}

namespace
{
// Toward zero; a negative (or not a number) total gives 0.
uint64_t WholeParticles(float total)
{
    if (!(total > 0.0f))
        return 0;
    // Converting a float beyond the uint64_t range is undefined, so the total is capped just below
    // 2^64.
    if (total >= 1.8e19f)
        return uint64_t(1.8e19);
    return uint64_t(total);
}

// A remainder that is not a number would stop emission for good.
void CarryRemainder(ParticleEmissionState& state, float total, uint64_t n)
{
    const float rest = total - float(n);
    state.rateRemainder = rest == rest ? rest : 0.0f;
}
} // namespace

uint64_t EmissionModule::EmitOverTime(ParticleEmissionState& state, uint64_t& continuousOut, float from, float to,
                                      float duration) const
{
    // One factor serves both pieces of a wrapped step.
    const float f = RandomFactorFromBits(NextXorshift128(state.random));
    const float a = std::fmax(from, 0.0f), b = std::fmax(to, 0.0f);
    const bool wrapped = b < a;
    float continuous = 0.0f;
    if (rateOverTime.scalar > 0.0f)
    {
        // Each piece uses the rate at its end. With a duration of 5, a constant rate of 10 and a
        // step from 4.9 to 0.1, the pieces give 1 + 1 = 2 particles.
        float end = b;
        if (wrapped)
        {
            continuous = b * std::fmax(EvaluateWithFactor(rateOverTime, b / duration, f), 0.0f);
            end = duration;
        }
        continuous += (end - a) * std::fmax(EvaluateWithFactor(rateOverTime, end / duration, f), 0.0f);
    }
    int64_t bursts = 0;
    float upper = b;
    if (wrapped)
    {
        bursts += CountBursts(state, 0.0f, b);
        // CountBursts leaves out its upper bound, so the small excess lets a burst placed exactly
        // at the cycle's end fire.
        upper = duration + 0.0001f;
    }
    bursts += CountBursts(state, a, upper);
    const float total = continuous + state.rateRemainder;
    const uint64_t n = WholeParticles(total);
    CarryRemainder(state, total, n);
    // The share of the step between two particles: a continuous count of 4 gives 0.25.
    state.rateSpacing = continuous >= 0.0001f ? 1.0f / continuous : 1.0f;
    continuousOut = n;
    return n + uint64_t(bursts > 0 ? bursts : 0);
}

uint64_t EmissionModule::EmitOverDistance(ParticleEmissionState& state, const Vector3f& velocity, float t, float dt,
                                          float duration) const
{
    // Leaves before the draw, so the generator, remainder and spacing stay as they were.
    if (rateOverDistance.scalar == 0.0f)
        return 0;
    const float f = RandomFactorFromBits(NextXorshift128(state.random));
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    const float m = std::fmax(EvaluateWithFactor(rateOverDistance, t / duration, f), 0.0f) * dt * speed;
    const float total = state.rateRemainder + m;
    const uint64_t n = WholeParticles(total);
    CarryRemainder(state, total, n);
    state.rateSpacing = m < 0.0001f ? 1.0f : 1.0f / m;
    return n;
}

int32_t EmissionModule::CountBursts(ParticleEmissionState& state, float from, float to) const
{
    int64_t sum = 0;
    const int count = m_BurstCount < 0 ? 0 : (m_BurstCount > kMaxBursts ? kMaxBursts : m_BurstCount);
    for (int i = 0; i < count; ++i)
        if (from <= time[i] && time[i] < to)
        {
            // cntmax is inclusive while the range excludes its end, hence the + 1, which INT32_MAX
            // could not take.
            const int32_t hi = cntmax[i] == INT32_MAX ? INT32_MAX : cntmax[i] + 1;
            sum += RandomRangeInt(state.random, cnt[i], hi);
        }
    return int32_t(sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : sum));
}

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
    // Entries past the count stay as they are. cnt is raised first, so -5 and -2 both end as 0 and
    // cntmax is never below cnt.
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
