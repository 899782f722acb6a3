// The turbulence of the noise module: a curl field of three fractal noise
// samples around every particle, added to its animated velocity by one job
// per started 500 particles (or all on the calling thread where that was
// measured faster).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/ParticleSystem/Modules/ParticleEvaluation.h"
#include "Runtime/ParticleSystem/Modules/ParticleNoise.h"
#include "Runtime/ParticleSystem/ParticleNoiseJobs.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Threads/JobQueue.h"
#include "platform/clock/Clock.h"

namespace
{
const uint32_t kNoiseStream = 1054653076u;
// The animation may drive the frequency past its load-time minimum; the
// damping divides by it.
const float kMinimumFrequency = 0.0001f;

struct NoiseJobData
{
    const NoiseModule* module;
    ParticleArrays* particles;
    uint64_t start;
    uint64_t end;
    float offsetX, offsetY, offsetZ;
};

typedef void (*FractalSampler)(const float* const position[3], const float frequency[4], int octaves,
                               const float octaveScale[4], const float octaveMultiplier[4], float out0[4],
                               float out1[4]);

// The three sample positions of each dimension: the scroll goes into the
// coordinate the sampler reads last.
template <int Dimensions>
void SamplePositions(const float X[4], const float Y[4], const float Z[4], float S, float a[3][4], float b[3][4],
                     float c[3][4])
{
    for (int k = 0; k < 4; ++k)
    {
        const float s1 = Dimensions == 1 ? S : 0.0f, s2 = Dimensions == 2 ? S : 0.0f, s3 = Dimensions == 3 ? S : 0.0f;
        a[0][k] = Z[k] + s1, a[1][k] = Y[k] + s2, a[2][k] = X[k] + s3;
        b[0][k] = X[k] + 100.0f + s1, b[1][k] = Z[k] + s2, b[2][k] = Y[k] + s3;
        c[0][k] = Y[k] + s1, c[1][k] = X[k] + 100.0f + s2, c[2][k] = Z[k] + s3;
    }
}

// Only the general curve path writes evaluation caches: a job evaluates its
// own copy of such a curve, the shared one otherwise.
struct JobCurve
{
    std::optional<MinMaxCurve> own;
    MinMaxCurve* use;
    explicit JobCurve(const MinMaxCurve& shared)
    {
        const bool curves =
            shared.minMaxState == kMinMaxCurveCurve || shared.minMaxState == kMinMaxCurveRandomBetweenTwoCurves;
        if (curves && !shared.polynomialsReady)
            use = &own.emplace(shared);
        else
            use = const_cast<MinMaxCurve*>(&shared);
    }
};

template <int Dimensions, bool SeparateAxes> void NoiseJobBody(void* userData)
{
    const NoiseJobData& job = *static_cast<const NoiseJobData*>(userData);
    const NoiseModule& m = *job.module;
    ParticleArrays& p = *job.particles;
    const FractalSampler sample = Dimensions == 1   ? &FractalNoiseDerivatives1D
                                  : Dimensions == 2 ? &FractalNoiseDerivatives2D
                                                    : &FractalNoiseDerivatives3D;
    const float f = std::fmax(m.frequency, kMinimumFrequency);
    const float factor = m.damping ? 1.0f / f : 1.0f;
    const float frequency[4] = {f, f, f, f};
    const float scale[4] = {m.octaveScale, m.octaveScale, m.octaveScale, m.octaveScale};
    const float multiplier[4] = {m.octaveMultiplier, m.octaveMultiplier, m.octaveMultiplier, m.octaveMultiplier};
    const int octaves = std::clamp(m.octaves, 1, 4);
    // Evaluation caches are written: each job evaluates its own copies.
    JobCurve strength[3] = {JobCurve(m.strength), JobCurve(m.strengthY), JobCurve(m.strengthZ)};
    JobCurve remap[3] = {JobCurve(m.remap), JobCurve(m.remapY), JobCurve(m.remapZ)};
    const float S = m.scrollOffset;
    for (uint64_t group = job.start; group < job.end; group += 4)
    {
        const size_t lanes = size_t(std::min<uint64_t>(4, job.end - group));
        float X[4] = {}, Y[4] = {}, Z[4] = {};
        for (size_t k = 0; k < lanes; ++k)
        {
            X[k] = p.position[0][group + k] + 100.0f * job.offsetX;
            Y[k] = p.position[1][group + k] + 100.0f * job.offsetY;
            Z[k] = p.position[2][group + k] + 100.0f * job.offsetZ;
        }
        float a[3][4], b[3][4], c[3][4];
        SamplePositions<Dimensions>(X, Y, Z, S, a, b, c);
        const float* pa[3] = {a[0], a[1], a[2]};
        const float* pb[3] = {b[0], b[1], b[2]};
        const float* pc[3] = {c[0], c[1], c[2]};
        float A1[4], A2[4], B1[4], B2[4], C1[4], C2[4];
        sample(pa, frequency, octaves, scale, multiplier, A1, A2);
        sample(pb, frequency, octaves, scale, multiplier, B1, B2);
        sample(pc, frequency, octaves, scale, multiplier, C1, C2);
        for (size_t k = 0; k < lanes; ++k)
        {
            const size_t i = size_t(group + k);
            float v[3] = {C1[k] - B2[k], A1[k] - C2[k], B1[k] - A2[k]};
            if (m.remapEnabled)
                for (int axis = 0; axis < 3; ++axis)
                {
                    const float t = std::clamp(v[axis] * (0.5f / f) * 0.5f + 0.5f, 0.0f, 1.0f);
                    v[axis] = remap[SeparateAxes ? axis : 0].use->Evaluate(t, 1.0f) * 2.0f * f;
                }
            const float age = p.agePercent[i] * 0.01f;
            float s[3];
            if (SeparateAxes)
            {
                Xorshift128 random = SeedXorshift128(p.randomSeed[i] + kNoiseStream);
                for (int axis = 0; axis < 3; ++axis)
                    s[axis] = strength[axis].use->Evaluate(age, RandomFactorFromBits(NextXorshift128(random)));
            }
            else
                s[0] = s[1] = s[2] = strength[0].use->Evaluate(age, RandomFromSeed(p.randomSeed[i] + kNoiseStream));
            for (int axis = 0; axis < 3; ++axis)
                p.animatedVelocity[axis][i] += factor * s[axis] * v[axis];
        }
    }
}

template <int Dimensions> void NoiseJob(void* userData)
{
    NoiseJobBody<Dimensions, false>(userData);
}

// Each axis with its own strength factor and remap curve.
template <int Dimensions> void NoiseJobSeparateAxes(void* userData)
{
    NoiseJobBody<Dimensions, true>(userData);
}

template <int Dimensions> JobFunc NoiseJobFor(bool separateAxes)
{
    return separateAxes ? &NoiseJobSeparateAxes<Dimensions> : &NoiseJob<Dimensions>;
}

// Jobs pay only when workers are free to take them: on a machine whose
// cores are busy (or a process held to one core) the same split runs slower
// than the calling thread alone. Each particle's result is the same either
// way, so the split runs where it was measured faster, per-particle seconds
// kept for both ways and for three sizes of split; now and then the other
// way is measured again, as the load changes.
struct NoiseSplitCosts
{
    std::atomic<float> perParticle[3][2] = {};
    std::atomic<uint32_t> calls{0};
};
NoiseSplitCosts g_NoiseSplitCosts;
const uint32_t kRemeasureEvery = 64;

int SplitSizeClass(size_t jobs)
{
    return jobs < 4 ? 0 : jobs < 16 ? 1 : 2;
}

bool NoiseJobsPay(int sizeClass)
{
    const uint32_t call = g_NoiseSplitCosts.calls.fetch_add(1, std::memory_order_relaxed);
    const float inlineCost = g_NoiseSplitCosts.perParticle[sizeClass][0].load(std::memory_order_relaxed);
    const float jobsCost = g_NoiseSplitCosts.perParticle[sizeClass][1].load(std::memory_order_relaxed);
    if (jobsCost == 0.0f)
        return true;
    if (inlineCost == 0.0f)
        return false;
    const bool jobsFaster = jobsCost < inlineCost;
    return call % kRemeasureEvery == 0 ? !jobsFaster : jobsFaster;
}

void RecordNoiseSplitCost(int sizeClass, bool jobs, double seconds, size_t particles)
{
    std::atomic<float>& cost = g_NoiseSplitCosts.perParticle[sizeClass][jobs ? 1 : 0];
    const float sample = std::max(float(seconds / double(particles)), 1e-12f);
    const float old = cost.load(std::memory_order_relaxed);
    cost.store(old == 0.0f ? sample : old * 0.75f + sample * 0.25f, std::memory_order_relaxed);
}
} // namespace

size_t NoiseJobCount(size_t n)
{
    return (n + 499) / 500;
}

size_t NoiseJobChunk(size_t n)
{
    const size_t jobs = NoiseJobCount(n);
    if (jobs == 0)
        return 0;
    return ((n + jobs - 1) / jobs + 3) & ~size_t(3);
}

void ScheduleNoiseJobs(const NoiseModule& module, ParticleArrays& particles, uint32_t randomSeed, size_t begin,
                       size_t end, JobFunc job)
{
    if (end <= begin)
        return;
    const size_t n = end - begin;
    const size_t jobs = NoiseJobCount(n), chunk = NoiseJobChunk(n);
    Xorshift128 random = SeedXorshift128(randomSeed);
    float offsets[3];
    for (float& o : offsets)
        o = RandomFactorFromBits(NextXorshift128(random));
    // Small lists stay on the stack.
    const size_t kOnStack = 16;
    NoiseJobData stackRecords[kOnStack];
    JobInfoPair stackList[kOnStack];
    dynamic_array<NoiseJobData> heapRecords(kMemTempAlloc);
    dynamic_array<JobInfoPair> heapList(kMemTempAlloc);
    NoiseJobData* records = stackRecords;
    JobInfoPair* list = stackList;
    if (jobs > kOnStack)
    {
        heapRecords.resize_uninitialized(jobs);
        heapList.resize_uninitialized(jobs);
        records = heapRecords.data();
        list = heapList.data();
    }
    for (size_t k = 0; k < jobs; ++k)
    {
        records[k] = NoiseJobData{&module,    &particles, begin + k * chunk, std::min(begin + (k + 1) * chunk, end),
                                  offsets[0], offsets[1], offsets[2]};
        list[k] = JobInfoPair{job, &records[k]};
    }
    if (jobs == 1 || GetJobQueue() == nullptr)
    {
        // One job is run where it stands: scheduling it would only wait.
        for (size_t k = 0; k < jobs; ++k)
            job(&records[k]);
        return;
    }
    const int sizeClass = SplitSizeClass(jobs);
    const bool useJobs = NoiseJobsPay(sizeClass);
    Clock& clock = GetMonotonicClock();
    const double start = clock.Now();
    if (useJobs)
    {
        JobFence fence;
        ScheduleDifferentJobs(fence, list, int(jobs));
        SyncJobFence(fence);
    }
    else
        for (size_t k = 0; k < jobs; ++k)
            job(&records[k]);
    RecordNoiseSplitCost(sizeClass, useJobs, clock.Now() - start, n);
}

void DispatchNoiseJobs(const NoiseModule& module, ParticleArrays& particles, uint32_t randomSeed, size_t begin,
                       size_t end, int dimensions)
{
    const JobFunc job = dimensions == 1   ? NoiseJobFor<1>(module.separateAxes)
                        : dimensions == 2 ? NoiseJobFor<2>(module.separateAxes)
                                          : NoiseJobFor<3>(module.separateAxes);
    ScheduleNoiseJobs(module, particles, randomSeed, begin, end, job);
}

void NoiseModule::Update(const ParticleMainSettings& settings, ParticleArrays& particles, size_t first, size_t end,
                         const float dt4[4], float time, bool scroll)
{
    if (scroll)
    {
        const float length = settings.lengthInSec;
        const float t = length > 0.0f ? time / length : 0.0f;
        // No particle to draw a factor for: the random modes scroll at
        // their upper bound.
        scrollOffset += dt4[0] * scrollSpeed.Evaluate(t, 1.0f);
    }
    if (quality < 0 || quality > 2)
    {
        WriteLogMessage("Unexpected number of dimensions passed to particle noise", 0, "", 0, kLogError);
        return;
    }
    DispatchNoiseJobs(*this, particles, settings.randomSeed, first, end, quality + 1);
}
