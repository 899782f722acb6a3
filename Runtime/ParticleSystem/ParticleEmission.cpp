// New particles: where they go in the store, the order in which the modules
// fill them, and the part of the step a particle born inside it has lived.
#include <algorithm>
#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/Modules/ParticleColor.h"
#include "Runtime/ParticleSystem/Modules/ParticleEvaluation.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

namespace
{
// The stream of the rotation sign and of the start speed.
const uint32_t kRotationSignStream = 0xFF2BB1A4u;
const uint32_t kStartSpeedStream = 0x96AA4DE3u;

// Matrices are stored column by column, so column 3, the translation, is read from elements 12, 13
// and 14, and column 2, the z axis, from 8, 9 and 10.
Vector3f Column(const Matrix4x4f& m, int c)
{
    return Vector3f(m.m_Data[4 * c], m.m_Data[4 * c + 1], m.m_Data[4 * c + 2]);
}
} // namespace

// Fills each particle from first to p.count() in groups of four, so the store must already have
// its new size. The velocity it leaves is a bare direction; ApplyStartSpeed scales it later. The
// draws come from random.lane in a fixed order (seeds, lifetime, size, rotation, colour), and
// moving one changes each value drawn after it.
void InitialModule::StartParticles(const ParticleMainSettings& settings, ParticleArrays& p, const Matrix4x4f& frame,
                                   size_t first, float time)
{
    // Start curves are read at the emitter's place in its cycle, so 1.5 seconds into a cycle of 5
    // gives 0.3.
    const float t = time / settings.lengthInSec;
    Vector3f d = Column(frame, 2);
    const float length2 = d.x * d.x + d.y * d.y + d.z * d.z;
    // A frame whose z axis has been scaled to almost nothing gives a zero direction instead of a
    // division by zero. Such particles stay still even after ApplyStartSpeed, unless the shape
    // module gives them a direction.
    d = length2 > 0.00001f ? d * (1.0f / std::sqrt(length2)) : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f o = Column(frame, 3);
    const bool axisGiven =
        axisOverride.x * axisOverride.x + axisOverride.y * axisOverride.y + axisOverride.z * axisOverride.z > 0.00001f;
    const size_t count = p.count();
    for (size_t group = first; group < count; group += 4)
    {
        // All four lanes step together; lanes past the count are not kept.
        float r[4];
        auto step = [&]
        {
            for (int k = 0; k < 4; ++k)
                r[k] = RandomFactorFromBits(NextXorshift128(random.lane[k]));
        };
        // Seeds are drawn before the lifetime here, but after it in StartParticleBatch, so the two
        // paths give different particles from the same random state.
        uint32_t seeds[4];
        for (int k = 0; k < 4; ++k)
            seeds[k] = NextXorshift128(random.lane[k]);
        const size_t lanes = std::min<size_t>(4, count - group);
        float value[3][4];
        for (size_t k = 0; k < lanes; ++k)
        {
            const size_t i = group + k;
            p.randomSeed[i] = seeds[k];
            for (int a = 0; a < 3; ++a)
            {
                p.position[a][i] = (&o.x)[a];
                p.velocity[a][i] = (&d.x)[a];
                p.animatedVelocity[a][i] = 0.0f;
            }
            p.agePercent[i] = 0.0f;
        }
        step();
        // The floor on the lifetime keeps the inverse finite: a curve value of 0 or below is
        // stored as about 100000, and the particle ages out almost at once.
        for (size_t k = 0; k < lanes; ++k)
            p.inverseStartLifetime[group + k] = 1.0f / std::fmax(startLifetime.Evaluate(t, r[k]), 0.00001f);
        step();
        // The one size goes to all three axes first. The separate Y and Z draws below overwrite it
        // only when both the store and the module use 3D sizes, so otherwise a 3D store still gets
        // a uniform size.
        for (size_t k = 0; k < 4; ++k)
            value[0][k] = value[1][k] = value[2][k] = startSize.Evaluate(t, r[k]);
        if (p.uses3DSize && size3D)
        {
            step();
            for (size_t k = 0; k < 4; ++k)
                value[1][k] = startSizeY.Evaluate(t, r[k]);
            step();
            for (size_t k = 0; k < 4; ++k)
                value[2][k] = startSizeZ.Evaluate(t, r[k]);
        }
        const int axes = p.uses3DSize ? 3 : 1;
        // Only the curve value is held at zero or above; sizeMultiplier is applied after the
        // clamp.
        for (size_t k = 0; k < lanes; ++k)
            for (int a = 0; a < axes; ++a)
                p.size[a][group + k] = (&sizeMultiplier.x)[a] * std::fmax(value[a][k], 0.0f);
        float sign[4];
        // The sign is drawn from the particle's seed plus a stream key, not from the lanes, so it
        // does not shift the draws that follow. With randomizeRotationDirection at 0.25, a draw of
        // 0.6 gives 1 and a draw of 0.2 gives -1.
        for (size_t k = 0; k < lanes; ++k)
            sign[k] = RandomFromSeed(seeds[k] + kRotationSignStream) > randomizeRotationDirection ? 1.0f : -1.0f;
        step();
        // The offset is added before the sign is applied, so a particle that turns the other way
        // has its offset mirrored too.
        for (size_t k = 0; k < lanes; ++k)
            p.rotation[2][group + k] = sign[k] * (rotationOffset.z + startRotation.Evaluate(t, r[k]));
        if (p.uses3DRotation)
        {
            // The X and Y angles cost two more draws per lane. Switching rotation3D therefore also
            // changes the start colours, which are drawn after them.
            if (rotation3D)
            {
                step();
                for (size_t k = 0; k < lanes; ++k)
                    p.rotation[0][group + k] = sign[k] * (rotationOffset.x + startRotationX.Evaluate(t, r[k]));
                step();
                for (size_t k = 0; k < lanes; ++k)
                    p.rotation[1][group + k] = sign[k] * (rotationOffset.y + startRotationY.Evaluate(t, r[k]));
            }
            else
                for (size_t k = 0; k < lanes; ++k)
                    p.rotation[0][group + k] = p.rotation[1][group + k] = 0.0f;
        }
        for (size_t k = 0; k < lanes; ++k)
        {
            const size_t i = group + k;
            if (p.usesAngularVelocity)
            {
                p.angularVelocity[2][i] = 0.0f;
                if (p.uses3DRotation)
                    p.angularVelocity[0][i] = p.angularVelocity[1][i] = 0.0f;
            }
            if (p.usesInitialVelocity)
                for (int a = 0; a < 3; ++a)
                    p.initialVelocity[a][i] = 0.0f;
        }
        step();
        ColorRGBA32 colors[4];
        EvaluateStartColor4(t, r, colors);
        for (size_t k = 0; k < lanes; ++k)
        {
            const size_t i = group + k;
            p.color[i] = MultiplyColor32(colors[k], colorMultiplier).GetUInt32();
            if (p.usesAxisOfRotation)
            {
                const Vector3f axis = axisGiven ? axisOverride : Vector3f(0.0f, 0.0f, 1.0f);
                for (int a = 0; a < 3; ++a)
                    p.axisOfRotation[a][i] = (&axis.x)[a];
            }
            for (int e = 0; e < p.emitAccumulatorCount && e < 2; ++e)
                p.emitAccumulator[e][i] = 0.0f;
            // The bitsets are sized apart from the particle arrays, so an index past their end is
            // skipped here. Light flags start cleared; SelectAtBirth sets them afterwards.
            if (p.usesLightFlags && i < p.lightFlags.BitCount())
                p.lightFlags.Set(i, false);
            if (p.usesTriggerInsideFlags && i < p.triggerInsideFlags.BitCount())
                p.triggerInsideFlags.Set(i, false);
            if (p.usesTrailHistory && i < p.trailHistory.slotCount)
            {
                ParticleTrailHistory& h = p.trailHistory;
                // An empty history has its newest entry on the last slot. With 8 entries that is
                // 7, and one step on with wrap-around lands on 0, where the oldest index already
                // stands.
                h.newestIndex[i] = h.entriesPerParticle - 1;
                h.oldestIndex[i] = 0;
                h.entryCount[i] = 0;
            }
        }
    }
}

// Multiplies the velocity in place, so it must run exactly once per particle, after the direction
// is final. The random factor comes from the stored seed and leaves the lanes untouched.
void InitialModule::ApplyStartSpeed(const ParticleMainSettings& settings, ParticleArrays& p, size_t first, float time)
{
    const float t = time / settings.lengthInSec;
    for (size_t i = first; i < p.count(); ++i)
    {
        const float speed = startSpeed.Evaluate(t, RandomFromSeed(p.randomSeed[i] + kStartSpeedStream));
        for (int a = 0; a < 3; ++a)
            p.velocity[a][i] *= speed;
    }
}

// Chooses which new particles carry a light, either by an independent draw for each or by spacing
// them evenly. It writes the flag for both outcomes, and ensureLightFlags comes first because the
// bit count is read straight after.
void LightsModule::SelectAtBirth(ParticleArrays& p, size_t first, size_t newCount)
{
    p.ensureLightFlags();
    ParticleBitset& bits = p.lightFlags;
    const size_t count = std::min(p.count(), bits.BitCount());
    for (size_t i = first; i < count; ++i)
    {
        bool lit = false;
        // A ratio of 0 is tested first because a draw of exactly 0 would otherwise pass the
        // comparison. It also leaves selectionRandom where it was.
        if (randomDistribution)
            lit = ratio != 0.0f && RandomFactorFromBits(NextXorshift128(selectionRandom)) <= ratio;
        else if (i - first < newCount)
        {
            // The accumulator is a member, so the spacing runs on from one emission to the next.
            // With a ratio of 0.3 it goes 0.3, 0.6, 0.9, 1.2: the fourth particle is lit and 0.2
            // is carried over.
            ratioAccumulator += ratio;
            if (ratioAccumulator >= 1.0f)
            {
                lit = true;
                ratioAccumulator -= 1.0f;
            }
        }
        bits.Set(i, lit);
    }
}

// Emits up to n particles and returns how many are left. InitNewParticles takes added.granted by
// reference and lowers it for each one that has already died within the step, so
// compactNewParticles must come after it.
size_t ParticleSystem::EmitParticles(uint64_t rateCount, uint64_t n, float t, float step, float extraSteps)
{
    if (n == 0)
        return 0;
    const size_t limit = size_t(std::max(renderModules->initial.maxNumParticles, 0));
    // A negative maximum counts as 0. The request is cut to the limit while still 64 bits wide, so
    // narrowing it to size_t cannot wrap a huge count to a small one.
    ParticleArrays::NewParticles added = particles->allocateNewParticles(size_t(std::min<uint64_t>(n, limit)), limit);
    // Mode 0 starts particles in the emitter's own space, with an identity frame. Any other mode
    // uses the emission frame, but only mode 1 also passes world as true and so gets inherited
    // velocity and the shift behind the emitter.
    const bool local = mainSettings.moveWithTransform == 0;
    InitNewParticles(added.first, added.granted, t, step, extraSteps, rateCount, state.emissionState,
                     local ? Matrix4x4f::identity : state.emissionFrame, mainSettings.moveWithTransform == 1,
                     state.emitterVelocity, true);
    particles->compactNewParticles(added);
    return added.granted;
}

void ParticleSystem::InitNewParticles(size_t first, size_t& n, float t, float step, float extraSteps,
                                      uint64_t rateCount, const ParticleEmissionState& spacing, const Matrix4x4f& frame,
                                      bool world, const Vector3f& v, bool setAxis)
{
    ParticleArrays& p = *particles;
    InitialModule& initial = renderModules->initial;
    initial.StartParticles(mainSettings, p, frame, first, t);
    if (shapeModule.enabled)
        shapeModule.Emit(state.shapeScale, p, frame, first, setAxis);
    // This has to follow StartParticles, which clears the light flags of each new particle and
    // would wipe the choice.
    if (modules->lights.enabled)
        modules->lights.SelectAtBirth(p, first, n);
    // The speed comes after the shape module, so that it scales whatever direction the shape has
    // left in the velocity.
    initial.ApplyStartSpeed(mainSettings, p, first, t);
    if (world && modules->inheritVelocity.enabled)
        modules->inheritVelocity.ApplyAtBirth(p, first, first + n, v);
    // Only a world-space emitter leaves its new particles behind it.
    const Vector3f behind = world ? v : Vector3f(0.0f, 0.0f, 0.0f);

    // The part of the step each particle has lived: rate particles spread
    // over it, the others (bursts) born at its end. The velocity modules act
    // on that part too, each lane with its own step.
    for (size_t group = 0; group < n; group += 4)
    {
        const size_t lanes = std::min<size_t>(4, n - group);
        float frac[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float dt4[4];
        for (size_t k = 0; k < 4; ++k)
        {
            const size_t lane = group + k;
            // The first rateCount of the new particles are the rate particles. With a spacing of
            // 0.25 and a remainder of 0.5 the fractions are 0.125, 0.375, 0.625 and 0.875; a burst
            // particle or an empty lane keeps 0.
            if (k < lanes && lane < rateCount)
                frac[k] = std::clamp((float(lane) + spacing.rateRemainder) * spacing.rateSpacing, 0.0f, 1.0f);
            dt4[k] = step * frac[k];
        }
        // The velocities must be settled before the move below, which adds up velocity and
        // animatedVelocity.
        VelocityPhase(first + group, first + group + lanes, dt4, true);
        for (size_t k = 0; k < lanes; ++k)
        {
            const size_t i = first + group + k;
            const float dt = dt4[k];
            // The emitter has moved on for longer than the particle is advanced here: extraSteps
            // whole steps plus the lived part. With extraSteps 2, a fraction of 0.25 and a step of
            // 0.02 this is 0.045 seconds, so at 4 units per second the particle is set 0.18 units
            // back, while its own motion covers just 0.005 seconds.
            const float back = (extraSteps + frac[k]) * step;
            for (int a = 0; a < 3; ++a)
                p.position[a][i] += (p.velocity[a][i] + p.animatedVelocity[a][i]) * dt - (&behind.x)[a] * back;
            p.agePercent[i] += dt * 100.0f * p.inverseStartLifetime[i];
            if (p.usesAngularVelocity)
                for (int a = p.uses3DRotation ? 0 : 2; a < 3; ++a)
                    p.rotation[a][i] += p.angularVelocity[a][i] * dt;
        }
        // Births are reported once the group has been moved and aged, and before the removal loop,
        // which would change which particle an index refers to.
        EmitBirth(first + group, first + group + lanes, dt4);
    }
    // Particles whose life ended within that part go at once.
    size_t end = first + n;
    // The index stays put after a removal, so the particle that now holds the slot is tested as
    // well. The death requests are written first, while the slot still holds the dead particle. An
    // age of exactly 100 percent survives.
    for (size_t i = first; i < end;)
    {
        if (p.agePercent[i] > 100.0f)
        {
            WriteDeathRequests(i);
            p.removeParticle(i, end);
            --n;
        }
        else
            ++i;
    }
}

namespace
{
ParticleGravitySource g_GravitySource = nullptr;
bool g_StrippedPhysicsWarned = false;
const uint32_t kGravityStream = 0xE2B7C3C3u;
} // namespace

// Passing null brings back the default of 9.81 downwards, which ComputeGravity uses when no source
// is set.
void SetParticleGravitySource(ParticleGravitySource source)
{
    g_GravitySource = source;
}

// Returns gravity without the modifier; callers multiply it in themselves. A modifier scalar of 0
// returns before the physics check, so a system that doesn't use gravity never triggers the
// warning.
Vector3f InitialModule::ComputeGravity(const MinMaxCurve& gravityModifier)
{
    if (gravityModifier.scalar == 0.0f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    if (GetIPhysics() != nullptr)
        return g_GravitySource != nullptr ? g_GravitySource() : Vector3f(0.0f, -9.81f, 0.0f);
    if (!g_StrippedPhysicsWarned)
    {
        g_StrippedPhysicsWarned = true;
        // clang-format off
        WriteLogMessage("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value  of 9.81m/sec/sec for gravity. Disable stripping in Player Settings to fix this.", 0, "", 0, kLogWarning);
        // clang-format on
    }
    return Vector3f(0.0f, -9.81f, 0.0f);
}

// Adds gravity to the velocity, then zeroes the per-step velocities. A module that writes
// animatedVelocity or angularVelocity must run after this, or its share is lost. The steps in dt4
// are matched by distance from first, so a range with uneven steps has to start where its dt4
// does.
void InitialModule::Update(const ParticleMainSettings& settings, float cycleTime, const Matrix4x4f& toSimulation,
                           ParticleArrays& p, size_t first, size_t end, const float dt4[4], bool rotationModulesOn)
{
    const Vector3f g = ComputeGravity(gravityModifier);
    const float tg = cycleTime / settings.lengthInSec;
    const bool world = settings.moveWithTransform == 1;
    auto turned = [&](const Vector3f& v)
    {
        if (world)
            return v;
        // Gravity is a direction, so only the 3x3 part of the matrix is used and the translation
        // is left out.
        const float* m = toSimulation.m_Data;
        return Vector3f(m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                        m[2] * v.x + m[6] * v.y + m[10] * v.z);
    };
    const bool sameStep = dt4[0] == dt4[1] && dt4[0] == dt4[2] && dt4[0] == dt4[3];
    // The curve states above kMinMaxCurveCurve need a random factor per particle, so this test
    // depends on the order of the enum. The factor comes from the seed and is therefore the same
    // in each step of a particle's life.
    if (gravityModifier.minMaxState > kMinMaxCurveCurve)
    {
        const Vector3f gs = turned(g);
        for (size_t i = first; i < end; ++i)
        {
            const float v = gravityModifier.Evaluate(tg, RandomFromSeed(p.randomSeed[i] + kGravityStream));
            const float dt = dt4[(i - first) % 4];
            for (int a = 0; a < 3; ++a)
                p.velocity[a][i] += v * (&gs.x)[a] * dt;
        }
    }
    else if (g.x * g.x + g.y * g.y + g.z * g.z > 9.99999905e-9f)
    {
        // Without a random factor the modifier is the same for the whole range, so it is evaluated
        // once. With gravity -9.81, a modifier of 1 and an even step of 0.02, each velocity gains
        // -0.1962.
        const Vector3f gs = turned(g * gravityModifier.Evaluate(tg, 0.0f));
        for (int a = 0; a < 3; ++a)
        {
            const float ga = (&gs.x)[a];
            float* v = p.velocity[a].data();
            if (sameStep)
            {
                const float step = ga * dt4[0];
                for (size_t i = first; i < end; ++i)
                    v[i] += step;
            }
            else
                for (size_t i = first; i < end; ++i)
                    v[i] += ga * dt4[(i - first) % 4];
        }
    }
    // Leaves before the fills, since std::fill on a range whose end lies before its start is
    // undefined.
    if (end <= first)
        return;
    for (int a = 0; a < 3; ++a)
        std::fill(p.animatedVelocity[a].data() + first, p.animatedVelocity[a].data() + end, 0.0f);
    if (p.usesAngularVelocity && rotationModulesOn)
        for (int a = p.uses3DRotation ? 0 : 2; a < 3; ++a)
            std::fill(p.angularVelocity[a].data() + first, p.angularVelocity[a].data() + end, 0.0f);
}

// Starts one queued batch at its present age and moves count past what it wrote. It writes by
// index without growing the arrays, so the caller must have made room for the whole batch. Size,
// rotation and colour come straight from the curves, without the multipliers, offset and axis
// override that StartParticles applies.
void InitialModule::StartParticleBatch(const ParticleMainSettings& settings, ParticleArrays& p, const Matrix4x4f& frame,
                                       const Vector3f& emitterVelocity, const ParticleEmissionBatch& batch,
                                       size_t& count)
{
    const float t = batch.time / settings.lengthInSec;
    Vector3f d = Column(frame, 2);
    const float length2 = d.x * d.x + d.y * d.y + d.z * d.z;
    d = length2 > 0.00001f ? d * (1.0f / std::sqrt(length2)) : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f o = Column(frame, 3);
    float r[4];
    auto step = [&]
    {
        for (int k = 0; k < 4; ++k)
            r[k] = RandomFactorFromBits(NextXorshift128(random.lane[k]));
    };
    // A skipped group still counts its lanes off, so no lane past the
    // batch's count is ever written.
    int64_t left = batch.count;
    for (int64_t g = 0; 4 * g < int64_t(batch.count); ++g, left -= 4)
    {
        step();
        float lifetime[4], remaining[4];
        bool anyAlive = false;
        for (int k = 0; k < 4; ++k)
        {
            lifetime[k] = std::fmax(startLifetime.Evaluate(t, r[k]), 0.00001f);
            const uint64_t j = uint64_t(4 * g + k);
            // Rate particles are spaced out in seconds. With an interval of 0.01 and an offset of
            // 0.5, particle 3 is 0.035 seconds older than ageBase; with a lifetime of 1 and an
            // ageBase of 0.2 it has 0.765 left, which is stored below as an age of 23.5 percent.
            const float spaced = j < batch.rateCount ? batch.interval * (batch.indexOffset + float(j)) : 0.0f;
            remaining[k] = lifetime[k] - batch.ageBase - spaced;
            anyAlive = anyAlive || (int64_t(k) < left && remaining[k] > 0.0f);
        }
        // A group with no survivor has used up only its lifetime draw, so the later random values
        // depend on which groups are skipped. If one lane is alive, the whole group is written,
        // and EmitQueuedBatches removes the dead lanes later.
        if (!anyAlive)
            continue;
        const size_t base = count;
        const size_t lanes = size_t(std::min<int64_t>(left, 4));
        count += lanes;
        uint32_t seeds[4];
        for (int k = 0; k < 4; ++k)
            seeds[k] = NextXorshift128(random.lane[k]);
        for (size_t k = 0; k < lanes; ++k)
        {
            const size_t i = base + k;
            p.randomSeed[i] = seeds[k];
            for (int a = 0; a < 3; ++a)
            {
                p.position[a][i] = (&o.x)[a];
                p.velocity[a][i] = (&d.x)[a];
                p.animatedVelocity[a][i] = 0.0f;
            }
            p.agePercent[i] = (1.0f - remaining[k] / lifetime[k]) * 100.0f;
            p.inverseStartLifetime[i] = 1.0f / lifetime[k];
        }
        float value[3][4];
        step();
        for (int k = 0; k < 4; ++k)
            value[0][k] = value[1][k] = value[2][k] = startSize.Evaluate(t, r[k]);
        if (p.uses3DSize && size3D)
        {
            step();
            for (int k = 0; k < 4; ++k)
                value[1][k] = startSizeY.Evaluate(t, r[k]);
            step();
            for (int k = 0; k < 4; ++k)
                value[2][k] = startSizeZ.Evaluate(t, r[k]);
        }
        const int axes = p.uses3DSize ? 3 : 1;
        float sign[4];
        for (size_t k = 0; k < lanes; ++k)
        {
            for (int a = 0; a < axes; ++a)
                p.size[a][base + k] = std::fmax(value[a][k], 0.0f);
            sign[k] = RandomFromSeed(seeds[k] + kRotationSignStream) > randomizeRotationDirection ? 1.0f : -1.0f;
        }
        step();
        for (size_t k = 0; k < lanes; ++k)
            p.rotation[2][base + k] = sign[k] * startRotation.Evaluate(t, r[k]);
        if (p.uses3DRotation)
        {
            if (rotation3D)
            {
                step();
                for (size_t k = 0; k < lanes; ++k)
                    p.rotation[0][base + k] = sign[k] * startRotationX.Evaluate(t, r[k]);
                step();
                for (size_t k = 0; k < lanes; ++k)
                    p.rotation[1][base + k] = sign[k] * startRotationY.Evaluate(t, r[k]);
            }
            else
                for (size_t k = 0; k < lanes; ++k)
                    p.rotation[0][base + k] = p.rotation[1][base + k] = 0.0f;
        }
        step();
        ColorRGBA32 colors[4];
        EvaluateStartColor4(t, r, colors);
        for (size_t k = 0; k < lanes; ++k)
        {
            const size_t i = base + k;
            if (p.usesAngularVelocity)
            {
                p.angularVelocity[2][i] = 0.0f;
                if (p.uses3DRotation)
                    p.angularVelocity[0][i] = p.angularVelocity[1][i] = 0.0f;
            }
            // A batch records the emitter's velocity itself, where StartParticles writes zero.
            if (p.usesInitialVelocity)
                for (int a = 0; a < 3; ++a)
                    p.initialVelocity[a][i] = (&emitterVelocity.x)[a];
            p.color[i] = colors[k].GetUInt32();
            if (p.usesAxisOfRotation)
            {
                p.axisOfRotation[0][i] = p.axisOfRotation[1][i] = 0.0f;
                p.axisOfRotation[2][i] = 1.0f;
            }
            for (int e = 0; e < p.emitAccumulatorCount && e < 2; ++e)
                p.emitAccumulator[e][i] = 0.0f;
            if (p.usesLightFlags && i < p.lightFlags.BitCount())
                p.lightFlags.Set(i, false);
            if (p.usesTriggerInsideFlags && i < p.triggerInsideFlags.BitCount())
                p.triggerInsideFlags.Set(i, false);
        }
    }
}

// Records an emission for EmitQueuedBatches to carry out later. rateSpacing is a fraction of the
// step, so multiplying it by step gives the interval in seconds.
void ParticleSystem::QueueEmissionBatch(uint64_t rateCount, uint64_t n, float t, float step)
{
    uint64_t queued = 0;
    for (const ParticleEmissionBatch& batch : state.queuedEmissions)
        queued += uint64_t(batch.count);
    // The limit covers all queued batches together. With a maximum of 100, 80 queued and 50 asked
    // for, the new batch gets 20; the return below also keeps the subtraction from going under
    // zero.
    const uint64_t limit =
        std::min<uint64_t>(uint64_t(std::max(renderModules->initial.maxNumParticles, 0)), n + queued);
    if (limit <= queued)
        return;
    const ParticleEmissionState& e = state.emissionState;
    state.queuedEmissions.push_back(
        ParticleEmissionBatch{t, 0.0f, e.rateRemainder, e.rateSpacing * step, int32_t(limit - queued), rateCount});
}

// Turns the queued batches into particles at their current age, using formulas in place of
// repeated steps. The order matters: start, shape and lights, then motion, then removal, and last
// the modules' own closed forms.
void ParticleSystem::EmitQueuedBatches()
{
    dynamic_array<ParticleEmissionBatch>& batches = state.queuedEmissions;
    if (batches.empty())
        return;
    ParticleArrays& p = *particles;
    InitialModule& initial = renderModules->initial;
    const bool world = mainSettings.moveWithTransform == 1;
    // One constant gravity serves the whole flight, with the modifier's scalar as its factor.
    // Unless the simulation is in world space, it is turned into the emitter's space below.
    Vector3f g = InitialModule::ComputeGravity(initial.gravityModifier) * initial.gravityModifier.scalar;
    if (!world)
    {
        const float* m = state.emitterInverse.m_Data;
        g = Vector3f(m[0] * g.x + m[4] * g.y + m[8] * g.z, m[1] * g.x + m[5] * g.y + m[9] * g.z,
                     m[2] * g.x + m[6] * g.y + m[10] * g.z);
    }
    const size_t base = p.count();
    size_t total = 0;
    for (const ParticleEmissionBatch& batch : batches)
        total += size_t(batch.count);
    // Rounds up to a multiple of 32 with at least three spare places for an incomplete last group:
    // 60 particles reserve 64, and 62 reserve 96.
    p.reserve((base + total + 3 + 31) & ~size_t(31));
    p.resize(base + total);
    const Matrix4x4f& frame = world ? state.emissionFrame : Matrix4x4f::identity;
    dynamic_array<size_t> starts(kMemTempAlloc);
    size_t written = base;
    for (const ParticleEmissionBatch& batch : batches)
    {
        starts.push_back(written);
        initial.StartParticleBatch(mainSettings, p, frame, state.emitterVelocity, batch, written);
    }
    // Skipped groups leave unused places at the end. They must go before the next passes, as
    // SelectAtBirth runs up to p.count().
    p.resize(written);
    if (shapeModule.enabled)
        shapeModule.Emit(state.shapeScale, p, frame, base, true);
    if (modules->lights.enabled)
        modules->lights.SelectAtBirth(p, base, written - base);
    // Each particle's age within its batch, then the motion it had since.
    for (size_t b = 0; b < batches.size(); ++b)
    {
        const ParticleEmissionBatch& batch = batches[b];
        // Batches lie back to back, so each ends where the next one starts and the last ends at
        // written. Removing particles would break these bounds, which is why that waits until
        // after this loop.
        const size_t end = b + 1 < batches.size() ? starts[b + 1] : written;
        const float u = batch.time / mainSettings.lengthInSec;
        for (size_t i = starts[b]; i < end; ++i)
        {
            // The age the batch start gave it (a skipped group leaves the
            // written particles' places in the batch behind their index).
            const float a = p.agePercent[i] * 0.01f / p.inverseStartLifetime[i];
            // Uses the same stream as ApplyStartSpeed, so a given seed gets the same speed factor
            // on either path.
            const float s = initial.startSpeed.Evaluate(u, RandomFromSeed(p.randomSeed[i] + kStartSpeedStream));
            for (int axis = 0; axis < 3; ++axis)
            {
                const float ga = (&g.x)[axis];
                const float v = p.velocity[axis][i];
                // Constant acceleration over the age. With an age of 0.5, gravity -9.81, speed 4
                // and a direction of 1, the position moves by -1.22625 + 2 = 0.77375 and the
                // velocity becomes -4.905 + 4 = -0.905.
                p.position[axis][i] += ga * a * a * 0.5f + a * s * v;
                p.velocity[axis][i] = ga * a + s * v;
            }
        }
    }
    batches.clear();
    size_t live = p.count();
    for (size_t i = base; i < live;)
    {
        if (p.agePercent[i] > 100.0f)
            p.removeParticle(i, live);
        else
            ++i;
    }
    p.resize(live);
    // These passes are given the whole store and not a range, so they run once the dead are gone
    // and the count is final.
    if (renderModules->rotation.enabled)
        renderModules->rotation.ApplyClosedForm(p, initial.randomizeRotationDirection);
    if (modules->velocity.enabled)
    {
        // Each module has its own inWorldSpace setting, so the matrix and the flag that goes with
        // it are worked out separately for velocity and force.
        float toModule[9];
        const bool apply = SelectModuleSpace(modules->velocity.inWorldSpace, toModule);
        modules->velocity.ApplyClosedForm(p, toModule, apply);
    }
    if (modules->force.enabled)
    {
        float toModule[9];
        const bool apply = SelectModuleSpace(modules->force.inWorldSpace, toModule);
        modules->force.ApplyClosedForm(p, toModule, apply);
    }
}

bool ParticleSystem::CanFastForward() const
{
    return state.procedural && !state.proceduralInvalid;
}
