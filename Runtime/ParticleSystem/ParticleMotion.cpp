// The per-step routines of the velocity limit, the wind zones and the spin
// by speed.
#include <algorithm>
#include <cmath>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/ParticleSystem/Modules/ParticleEvaluation.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

namespace
{
// These routines change particle velocities and spins over the range from first up to, but not
// including, end, taking each particle's time step from dt4 by its distance from first, modulo
// four. The velocity limit and the spin by speed both work on the sum of velocity and
// animatedVelocity, but the limit writes its result back to velocity alone. Wind runs in stages
// that share the playback state: CollectWindZones sizes the sample array and fixes the time,
// SampleWindZones fills it, Update applies it and ReleaseWindZones frees it. Random factors are
// drawn afresh from the particle's seed in each step, so a particle keeps the same ones for life.
const uint32_t kClampVelocityStream = 0x13371337u;
const uint32_t kRotationBySpeedStream = 0xDEC4AEA1u;
// Separate from the stream above, so the direction of a spin does not follow from the factor that
// picks its curve value.
const uint32_t kSpinSignStream = 0xFF2BB1A4u;

ParticleWindZoneSource g_WindZoneSource = nullptr;

// Copies the three axis columns and drops the translation and the bottom row; any scale in the
// matrix stays in. Column 1, row 2 moves from m_Data[6] to out[5].
void Rotation3(const Matrix4x4f& m, float out[9])
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out[3 * c + r] = m.m_Data[4 * c + r];
}

// Expects the column layout Rotation3 writes: v.x scales the first three floats. There is no
// translation, as velocities are directions.
Vector3f Turn(const float m[9], const Vector3f& v)
{
    return Vector3f(m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
                    m[2] * v.x + m[5] * v.y + m[8] * v.z);
}

// The share of the excess one step of dt removes: `dampen` per 1/30 s.
float DampingFraction(float dampen, float dt)
{
    // The power makes the result independent of the step size. With dampen 0.5, a step of 1/30 s
    // removes 0.5 of the excess and one of 1/15 s removes 0.75, the same as two short ones.
    return 1.0f - std::pow(1.0f - dampen, 30.0f * dt);
}

// Per-axis limits in the other space than the simulation's: the turn into
// the limits' space and back. False when the spaces agree.
bool SelectLimitSpace(const ParticleMainSettings& settings, const ParticlePlaybackState& state, bool inWorldSpace,
                      float into[9], float back[9])
{
    const bool world = settings.moveWithTransform == 1;
    // Both arrays stay unwritten here, so the caller must test the result before using them.
    if (world == inWorldSpace)
        return false;
    Rotation3(world ? state.emitterInverse : state.emitterMatrix, into);
    Rotation3(world ? state.emitterMatrix : state.emitterInverse, back);
    return true;
}

// A soft limit: only the part above it shrinks. For a = 10, limit 4 and k = 0.5 the result is 7;
// with k = 1 it is exactly the limit.
float Limited(float a, float limit, float k)
{
    return a > limit ? a + (limit - a) * k : a;
}
} // namespace

void SetParticleWindZoneSource(ParticleWindZoneSource source)
{
    g_WindZoneSource = source;
}

ParticleWindZoneList GetParticleWindZones()
{
    return g_WindZoneSource != nullptr ? g_WindZoneSource() : ParticleWindZoneList();
}

// Limits the total velocity, either axis by axis or by its length. The animated part is added
// first and subtracted last, so the sum obeys the limit although only velocity is stored.
void ClampVelocityModule::Update(const ParticleMainSettings& settings, const ParticlePlaybackState& state,
                                 ParticleArrays& p, size_t first, size_t end, const float dt4[4])
{
    // The power is taken once per lane rather than per particle. Lanes count from first, not from
    // particle 0, so dt4 must be ordered the same way.
    float k4[4];
    for (int lane = 0; lane < 4; ++lane)
        k4[lane] = DampingFraction(dampen, dt4[lane]);
    if (separateAxis)
    {
        float into[9] = {}, back[9] = {}; // read only when turn is set
        const bool turn = SelectLimitSpace(settings, state, inWorldSpace, into, back);
        MinMaxCurve* curves[3] = {&x, &y, &z};
        for (size_t i = first; i < end; ++i)
        {
            const float k = k4[(i - first) % 4];
            const float t = p.agePercent[i] * 0.01f;
            // One generator serves the three axes in the order x, y, z; changing the order of the
            // draws would change the limits of existing effects.
            Xorshift128 random = SeedXorshift128(p.randomSeed[i] + kClampVelocityStream);
            float limit[3];
            for (int a = 0; a < 3; ++a)
                limit[a] = curves[a]->Evaluate(t, RandomFactorFromBits(NextXorshift128(random)));
            const Vector3f animated(p.animatedVelocity[0][i], p.animatedVelocity[1][i], p.animatedVelocity[2][i]);
            Vector3f v = Vector3f(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]) + animated;
            if (turn)
                v = Turn(into, v);
            for (int a = 0; a < 3; ++a)
            {
                float& c = (&v.x)[a];
                const float magnitude = Limited(std::fabs(c), limit[a], k);
                // The limit works on the absolute value, so the sign is put back here; a zero
                // component stays as it is.
                c = c < 0.0f ? -magnitude : (c > 0.0f ? magnitude : c);
            }
            if (turn)
                v = Turn(back, v);
            p.velocity[0][i] = v.x - animated.x;
            p.velocity[1][i] = v.y - animated.y;
            p.velocity[2][i] = v.z - animated.z;
        }
        return;
    }
    const bool constant = magnitude.minMaxState == kMinMaxCurveConstant;
    for (size_t i = first; i < end; ++i)
    {
        const float k = k4[(i - first) & 3];
        const float limit = constant ? magnitude.scalar
                                     : magnitude.Evaluate(p.agePercent[i] * 0.01f,
                                                          RandomFromSeed(p.randomSeed[i] + kClampVelocityStream));
        const Vector3f animated(p.animatedVelocity[0][i], p.animatedVelocity[1][i], p.animatedVelocity[2][i]);
        const Vector3f v = Vector3f(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]) + animated;
        const float q = v.x * v.x + v.y * v.y + v.z * v.z;
        // The inverse length also yields the speed below, as q * inverse; a particle at rest gets
        // 0 instead of a division by zero.
        const float inverse = q > 0.0f ? 1.0f / std::sqrt(q) : 0.0f;
        // For v = (3, 4, 0), limit 2 and k = 0.5: q is 25, the speed 5, s is 3.5 and the total
        // velocity becomes (2.1, 2.8, 0).
        const float s = Limited(q * inverse, limit, k);
        // Too slow to have a direction: the total velocity becomes zero.
        const Vector3f d = q > 1e-5f ? v * inverse : Vector3f(0.0f, 0.0f, 0.0f);
        p.velocity[0][i] = d.x * s - animated.x;
        p.velocity[1][i] = d.y * s - animated.y;
        p.velocity[2][i] = d.z * s - animated.z;
    }
}

// First stage: makes room for the samples but leaves them uninitialized, so SampleWindZones has to
// run before Update reads them.
void ExternalForcesModule::CollectWindZones(const ParticleMainSettings&, ParticlePlaybackState& state)
{
    const ParticleWindZoneList list = GetParticleWindZones();
    state.windSampleCount = list.count;
    state.windSamples.clear();
    if (list.count != 0)
        state.windSamples.resize_uninitialized(list.count);
    TimeManager* time = GetTimeManagerPtr();
    // Taken once here, so the pulses of all zones are computed for the same moment.
    state.windTime = time != nullptr ? float(time->GetTimeSinceSceneLoad()) : 0.0f;
}

void ExternalForcesModule::SampleWindZones(const ParticleMainSettings&, ParticlePlaybackState& state)
{
    const ParticleWindZoneList list = GetParticleWindZones();
    // The list may not change between the two; never read past either.
    const size_t n = std::min<size_t>(list.count, state.windSamples.size());
    state.windSampleCount = n;
    for (size_t j = 0; j < n; ++j)
    {
        const ParticleWindZone& zone = list.zones[j];
        WindSample& sample = state.windSamples[j];
        const Vector3f position = zone.localToWorld.GetPosition(), axis = zone.localToWorld.GetAxisZ();
        for (int a = 0; a < 3; ++a)
        {
            sample.position[a] = (&position.x)[a];
            sample.axis[a] = (&axis.x)[a];
        }
        sample.mode = zone.m_Mode;
        sample.radius = zone.m_Radius;
        // The fastest of the three waves repeats every 2 / frequency seconds: every 4 s at a
        // frequency of 0.5.
        const float angle = state.windTime * 3.1415927f * zone.m_WindPulseFrequency;
        // The three cosines are averaged, so the strength swings around the main value. With main
        // 2 and pulse magnitude 0.5 it starts near 3 at time 0 and does not fall below about 1.
        sample.strength = zone.m_WindMain *
                          (1.0f + zone.m_WindPulseMagnitude *
                                      (std::cos(angle) + std::cos(0.375f * angle) + std::cos(0.05f * angle)) * 0.333f);
    }
}

void ExternalForcesModule::ReleaseWindZones(ParticlePlaybackState& state)
{
    // The swap hands the old storage to the local array, which releases it on return.
    dynamic_array<WindSample> none(kMemTempAlloc);
    state.windSamples.swap(none);
    state.windSampleCount = 0;
}

void ExternalForcesModule::Update(const ParticleMainSettings& settings, const ParticlePlaybackState& state,
                                  ParticleArrays& p, size_t first, size_t end, const float dt4[4]) const
{
    const size_t n = std::min<size_t>(size_t(state.windSampleCount), state.windSamples.size());
    if (n == 0)
        return;
    const Vector3f lo = state.boundsMin, hi = state.boundsMax;
    const bool world = settings.moveWithTransform == 1;
    // Zones are sampled in world space, so a system simulated in its own space needs them brought
    // into that space first.
    const Matrix4x4f& M = world ? Matrix4x4f::identity : state.emitterInverse;
    for (size_t j = 0; j < n; ++j)
    {
        const WindSample& sample = state.windSamples[j];
        const Vector3f P = M.MultiplyPoint3(Vector3f(sample.position[0], sample.position[1], sample.position[2]));
        const Vector3f A = M.MultiplyVector3(Vector3f(sample.axis[0], sample.axis[1], sample.axis[2]));
        const float s = sample.strength * multiplier;
        // Directional wind: the same push along the zone's axis for every particle, whatever its
        // position or the zone's radius.
        if (sample.mode == 0)
        {
            for (size_t i = first; i < end; ++i)
            {
                const float S = s * dt4[(i - first) % 4];
                p.velocity[0][i] += A.x * S;
                p.velocity[1][i] += A.y * S;
                p.velocity[2][i] += A.z * S;
            }
            continue;
        }
        if (sample.mode != 1)
            continue;
        // Only a sphere that reaches the particles' box can touch them (an
        // empty box lies at infinity).
        float q = 0.0f;
        for (int a = 0; a < 3; ++a)
        {
            const float c = (&P.x)[a];
            const float d = c < (&lo.x)[a] ? (&lo.x)[a] - c : (c > (&hi.x)[a] ? c - (&hi.x)[a] : 0.0f);
            q += d * d;
        }
        const float radius = sample.radius;
        // A radius of zero also fails this test, so the division by radius below cannot be by
        // zero.
        if (!(q < radius * radius))
            continue;
        for (size_t i = first; i < end; ++i)
        {
            // Points from the particle to the zone's centre, so a positive strength pulls inwards.
            const Vector3f d = P - Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]);
            const float q2 = d.x * d.x + d.y * d.y + d.z * d.z;
            // At the centre there is no direction to normalize.
            if (!(q2 > 1e-5f))
                continue;
            const float inverse = 1.0f / std::sqrt(q2);
            // Distance as a share of the radius. Halfway out the push is 1 - 0.25 = 0.75 of full
            // strength; from the edge outwards f is 1 and the push 0, so no separate range test is
            // needed.
            const float f = std::clamp(q2 * inverse / radius, 0.0f, 1.0f);
            const float falloff = s * dt4[(i - first) % 4] * (1.0f - f * f);
            p.velocity[0][i] += d.x * inverse * falloff;
            p.velocity[1][i] += d.y * inverse * falloff;
            p.velocity[2][i] += d.z * inverse * falloff;
        }
    }
}

void RotationBySpeedModule::Update(ParticleArrays& p, float threshold, size_t first, size_t end)
{
    if (!p.usesAngularVelocity)
        return;
    MinMaxCurve* curves[3] = {&x, &y, &curve};
    const ScaleOffset so = RangeToScaleOffset(range);
    // Without both flags the loop starts at index 2 and handles `curve` alone.
    const bool all = separateAxes && p.uses3DRotation;
    for (int a = all ? 0 : 2; a < 3; ++a)
    {
        MinMaxCurve& c = *curves[a];
        float* spin = p.angularVelocity[a].data();
        for (size_t i = first; i < end; ++i)
        {
            // The draw does not depend on the axis, so a particle turns with the same sign on all
            // of them. At a threshold of 0.25, a draw of 0.2 gives -1 and one of 0.3 gives 1.
            const float sign = RandomFromSeed(p.randomSeed[i] + kSpinSignStream) > threshold ? 1.0f : -1.0f;
            float value = c.scalar;
            if (c.minMaxState != kMinMaxCurveConstant)
            {
                Vector3f v(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i],
                           p.velocity[2][i] + p.animatedVelocity[2][i]);
                const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
                // Speeds outside the range take the value at the nearer end of the curve.
                const float t = std::clamp(speed * so.scale + so.offset, 0.0f, 1.0f);
                value = c.Evaluate(t, RandomFromSeed(p.randomSeed[i] + kRotationBySpeedStream));
            }
            // Added to the spin already there and not scaled by a time step.
            spin[i] += sign * value;
        }
    }
}
