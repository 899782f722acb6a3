// Playback of a particle system: play, stop, clear, the start delay, the
// cycle time, prewarming and culling off screen. Main thread only, after
// the particle jobs are complete.
#include <cmath>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/ParticleSystem/Modules/ParticleEvaluation.h"
#include "Runtime/ParticleSystem/Modules/PolynomialCurve.h"
#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

// Moves a particle system between playing, stopped and culled, and works out how much time to
// simulate when some was skipped. Play either restarts or resumes, depending on needsRestart,
// which Stop sets; Stop ends emission while living particles age on, and Clear removes them. A
// system that ComputeProcedural accepts may leave the update list while off screen, noting only
// the time, and OnRendererVisible simulates the gap when it returns. ComputePrewarm chooses the
// start and length of such a catch-up for a prewarm, while AdvancePlaybackTime and
// ConsumeStartDelay do the bookkeeping of a single step.
float ParticleSystem::FixedDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}

double ParticleSystem::Now()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetCurTimeDouble() : 0.0;
}

// Starts afresh when needsRestart is set, otherwise resumes with time, seed and emission state
// untouched. Does nothing without an active game object.
void ParticleSystem::Play(bool allowPrewarm)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !IsActiveInHierarchy())
        return;
    if (state.isSubEmitter)
    {
        // The parent system drives it.
        if (state.playState == ParticlePlaybackState::kPlaying)
            return;
        state.playState = ParticlePlaybackState::kPlaying;
        state.needsRestart = true;
        JoinUpdateList();
        return;
    }
    if (state.needsRestart)
    {
        // The new seed must be in place first: the start delay, the prewarm's emission phase and
        // the emission generator are all derived from it.
        if (mainSettings.autoRandomSeed)
            if (ParticleManager* manager = GetParticleManager())
                mainSettings.randomSeed = manager->NextResetSeed();
        state.playState = ParticlePlaybackState::kPlaying;
        // A prewarm draws no start delay. Its simulation restarts the cycle
        // itself and leaves it where the skipped time ends, which a reset
        // here would throw away.
        const bool prewarmed = mainSettings.prewarm && allowPrewarm;
        // With prewarm set but not allowed, neither branch runs and the remaining start delay
        // keeps its value.
        if (prewarmed)
            PrewarmOnPlay();
        else if (!mainSettings.prewarm)
            state.startDelayRemaining = mainSettings.startDelay.Evaluate(0.0f, RandomFromSeed(mainSettings.randomSeed));
        if (!prewarmed || !mainSettings.looping)
        {
            state.playbackTime = 0.0f;
            state.loopCount = 0;
            state.proceduralInvalid = false;
            state.scriptSet3DRotation = false;
            state.scriptSet3DSize = false;
            state.procedural = ComputeProcedural();
            state.accumulatedTime = 0.0f;
            // Drops the fraction of a particle carried over from the last run; with the reseeding
            // below, equal seeds start emission from the same state.
            state.emissionState = ParticleEmissionState();
            state.emissionState.random = SeedXorshift128(mainSettings.randomSeed);
            ResetModuleRunState();
        }
    }
    // Repeated for the resume path, which skips the block above.
    state.playState = ParticlePlaybackState::kPlaying;
    state.emissionStopped = false;
    state.firstUpdatePending = true;
    // Still off screen: the system goes straight back to being culled, with a new cull time,
    // instead of joining the update list.
    if (state.culled && state.procedural && !state.proceduralInvalid)
        Cull();
    else
        JoinUpdateList();
}

// The play state stays as it is while particles remain. needsRestart makes the next Play begin a
// new run.
void ParticleSystem::Stop(int32_t behavior)
{
    state.needsRestart = true;
    state.emissionStopped = true;
    state.stopTime = Now();
    // With nothing left to age, the stop completes at once. emissionStopped has to be set before
    // this call, since Clear reads it to decide on the stopped state.
    if (behavior == StopEmittingAndClear || particles->count() == 0)
        Clear();
}

// On a system that still emits, this removes the particles but playback goes on; only after a stop
// does it also end playback.
void ParticleSystem::Clear()
{
    particles->clear();
    modules->lights.ClearLights();
    state.queuedEmissions.clear();
    state.cullTime = 0.0;
    state.stopTime = 0.0;
    if (state.emissionStopped)
        state.playState = ParticlePlaybackState::kStopped;
}

// Judges by the clock alone whether particles can remain, without simulating. It counts from
// cullTime, so it is meant for a system that is, or has just been, culled.
bool ParticleSystem::IsAliveAt(double now) const
{
    const double lifetime = renderModules->initial.startLifetime.scalar;
    // A one-shot ends when its last possible particle dies. With duration 5, lifetime 2 and a cull
    // at playback time 4, it lives for 3 more seconds.
    if (!mainSettings.looping && now - state.cullTime + state.playbackTime > mainSettings.lengthInSec + lifetime)
        return false;
    // The last particle can be born no later than the stop, so one lifetime after it none is left.
    if (state.emissionStopped && now - state.stopTime > lifetime)
        return false;
    return true;
}

bool ParticleSystem::IsPlaying() const
{
    // A culled system gets no updates that could end it, so its play state may be out of date and
    // the clock decides.
    if (state.culled && !IsAliveAt(Now()))
        return false;
    return state.playState == ParticlePlaybackState::kPlaying;
}

// Has an effect in play mode only. cullTime marks the start of the gap that OnRendererVisible
// later fills.
void ParticleSystem::Cull()
{
    if (!GetPlayModeFlag())
        return;
    state.culled = true;
    state.cullTime = Now();
    LeaveUpdateList();
}

void ParticleSystem::OnRendererInvisible()
{
    GameObject* go = GetGameObjectPtr();
    ParticleSystemRenderer* renderer = go != nullptr ? go->QueryComponent<ParticleSystemRenderer>() : nullptr;
    // A system already culled is left alone: a second call would move cullTime forward and lose
    // the time before it.
    if (renderer != nullptr && renderer->IsInScene() && !state.culled && state.procedural && !state.proceduralInvalid)
        Cull();
}

void ParticleSystem::OnRendererVisible()
{
    if (!state.culled)
        return;
    // Cleared before the Play call at the end, which would otherwise cull the system again.
    state.culled = false;
    if (state.playState != ParticlePlaybackState::kPlaying || !GetPlayModeFlag())
        return;
    const double now = Now();
    // It would have died while hidden, so it ends like a stop with clear, with no simulation.
    if (!IsAliveAt(now))
    {
        state.needsRestart = true;
        state.emissionStopped = true;
        state.stopTime = now;
        Clear();
        return;
    }
    float elapsed = float(now - state.cullTime);
    // Kept because Play clears emissionStopped; both values are put back at the end.
    const bool stopped = state.emissionStopped;
    const double stopTime = state.stopTime;
    const float D = mainSettings.lengthInSec;
    // Whole cycles of a looping system are skipped to keep a long absence cheap: with D = 5, 12 s
    // become 2 s. One-shots keep the full time, and a zero duration avoids fmod by zero.
    auto wrap = [&](float v) { return mainSettings.looping && D > 0.0f ? std::fmod(v, D) : v; };
    // Stopped while hidden: the gap is run in two parts, first emitting up to the stop, then only
    // ageing.
    if (state.stopTime > state.cullTime)
    {
        const float part = wrap(float(state.stopTime - state.cullTime));
        state.emissionStopped = false;
        state.playState = ParticlePlaybackState::kPlaying;
        RunSystemUpdateNow(kUpdateFixedTimeStep, part);
        state.playState = ParticlePlaybackState::kPaused;
        state.needsRestart = false;
        LeaveUpdateList();
        state.emissionStopped = true;
        // Whole cycles dropped from part fall out here too. With D = 5, a cull at 10, a stop at 22
        // and now 23: part is 2, 13 - 2 = 11 wraps to 1, the true time since the stop.
        const float rest = wrap(elapsed - part);
        state.playState = ParticlePlaybackState::kPlaying;
        RunSystemUpdateNow(kUpdateFixedTimeStep, rest);
        state.playState = ParticlePlaybackState::kPaused;
    }
    else
    {
        // No stop since the cull, so one run with the emission flag as it stands covers the gap.
        elapsed = wrap(elapsed);
        state.playState = ParticlePlaybackState::kPlaying;
        RunSystemUpdateNow(kUpdateFixedTimeStep, elapsed);
        state.playState = ParticlePlaybackState::kPaused;
    }
    // Stop may have set this. Left true, it would make Play restart and throw away the state just
    // simulated.
    state.needsRestart = false;
    LeaveUpdateList();
    Play(true);
    state.emissionStopped = stopped;
    state.stopTime = stopTime;
}

// Finds the shortest run that gives the state at time t with steps of F: particles older than the
// longest lifetime are dead by then, so earlier time is skipped. It also sets the playback time
// and emission remainder to begin from. False means there is nothing to run, with seconds at 0.
bool ParticleSystem::ComputePrewarm(float t, float F, float& seconds)
{
    const float D = mainSettings.lengthInSec;
    const float L = renderModules->initial.startLifetime.GetScalarRange().max;
    seconds = 0.0f;
    if (!mainSettings.looping && L + D < t)
        return false;
    // Particles of sub-emitters can outlive their parents, so the run must reach back far enough
    // for the whole chain.
    const float chain = modules->sub.enabled ? ChainLifetime(L) : 0.0f;
    const float longest = chain >= L ? chain : L;
    // The part of t beyond whole steps goes into the run. For t = 10, a longest lifetime of 3 and
    // F = 0.75: r is 0.25, start 6.75 and s 3.25, which together give t again.
    const float r = std::fmod(t, F);
    float start = t - longest - r;
    float s = r + longest;
    // Without prewarm nothing existed before time 0, so the run may not begin earlier.
    if (!mainSettings.prewarm)
    {
        start = std::fmax(start, 0.0f);
        s = std::fmin(s, t);
    }
    // Converted to unscaled time; the lower bound avoids a division by zero at speed 0.
    s = s / std::fmax(mainSettings.simulationSpeed, 0.001f);
    const bool before = start < 0.0f;
    const float span = std::fabs(start);
    // Moves a start before time 0 forward by whole cycles, which keeps its phase: with D = 5, -7
    // becomes 3. The span of 7 then ends at 10, on a cycle boundary.
    if (before)
        start += D * std::ceil(-start / D);
    const float end = span + start;
    state.playbackTime = std::fmod(start, D);
    // When a step is too small to change such a large float, the loop below would never end. The
    // negated form also catches NaN.
    if (!(end + F > end) || !(start + F > start))
    {
        // clang-format off
        LogErrorObjectF(GetInstanceID(), "Precision issue while prewarming particle system - 'Duration' or 'Start Lifetime' is likely a too large value.");
        // clang-format on
        return false;
    }
    // The emission phase the skipped time leaves behind.
    ParticleEmissionState scratch;
    scratch.random = SeedXorshift128(mainSettings.randomSeed);
    const Vector3f still(0.0f, 0.0f, 0.0f);
    // The emitted counts are discarded; only the fractional remainder matters. The small margin
    // keeps rounding from adding an extra step at the end.
    for (float t0 = start; t0 + 0.0001f < end;)
    {
        const float t1 = t0 + F;
        if (emissionModule.enabled)
        {
            const float a = std::fmod(t0, D), b = std::fmod(t1, D);
            uint64_t continuous = 0;
            emissionModule.EmitOverDistance(scratch, still, a, F, D);
            emissionModule.EmitOverTime(scratch, continuous, a, b, D);
        }
        t0 = t1;
    }
    const float rem = scratch.rateRemainder;
    state.emissionState.rateRemainder = (before ? 1.0f - rem : rem) + 0.0001f;
    seconds = s;
    return true;
}

float ParticleSystem::ChainLifetime(float base)
{
    dynamic_array<const ParticleSystem*> chain(kMemTempAlloc);
    return ChainLifetime(base, chain);
}

// Returns the largest sum of maximum lifetimes along a path of sub-emitters, base included, or 0
// when there are none. With base 2, a sub-emitter of lifetime 3 and one below it of lifetime 1,
// the sums are 5 and 6, so the result is 6.
float ParticleSystem::ChainLifetime(float base, dynamic_array<const ParticleSystem*>& chain)
{
    // Holds just the systems on the current path, being popped on return. That ends cycles yet
    // lets two branches share a sub-emitter.
    chain.push_back(this);
    float longest = 0.0f;
    for (const SubEmitterData& entry : modules->sub.subEmitters)
    {
        ParticleSystem* sub = entry.emitter;
        if (sub == nullptr || sub == this)
            continue;
        bool onChain = false;
        for (const ParticleSystem* s : chain)
            onChain = onChain || s == sub;
        if (onChain)
            continue;
        const float sum = base + sub->GetInitialModule().startLifetime.GetScalarRange().max;
        longest = std::fmax(longest, std::fmax(sum, sub->ChainLifetime(sum, chain)));
    }
    chain.pop_back();
    return longest;
}

namespace
{
// The curve (and its lower curve in the random modes) fits eight segments.
bool FitsSegments(const MinMaxCurve& curve)
{
    const bool two = curve.minMaxState == kMinMaxCurveRandomBetweenTwoCurves ||
                     curve.minMaxState == kMinMaxCurveRandomBetweenTwoConstants;
    return FitsPolynomialCurve(curve.maxCurve) && (!two || FitsPolynomialCurve(curve.minCurve));
}
} // namespace

// Decides whether the system may be culled and caught up later. One feature that fails a test is
// enough for false; disabled modules are not examined, whatever their curves hold.
bool ParticleSystem::ComputeProcedural() const
{
    const ParticleSimulationModules& m = *modules;
    const ParticleRenderModules& r = *renderModules;
    // Emission over distance depends on the path the emitter takes, which is not recorded while
    // culled.
    if (mainSettings.moveWithTransform != 0 || emissionModule.rateOverDistance.scalar != 0.0f)
        return false;
    if (m.externalForces.enabled || m.clampVelocity.enabled || r.rotationBySpeed.enabled || m.collision.enabled ||
        m.trigger.enabled || m.sub.enabled || m.noise.enabled || r.trail.enabled)
        return false;
    if (r.initial.enabled && r.initial.gravityModifier.minMaxState != kMinMaxCurveConstant)
        return false;
    // The x and y curves count only with separate axes; otherwise `curve` alone has to fit.
    if (r.rotation.enabled &&
        (!FitsSegments(r.rotation.curve) ||
         (r.rotation.separateAxes && (!FitsSegments(r.rotation.x) || !FitsSegments(r.rotation.y)))))
        return false;
    if (m.velocity.enabled &&
        (!FitsSegments(m.velocity.x) || !FitsSegments(m.velocity.y) || !FitsSegments(m.velocity.z)))
        return false;
    if (m.force.enabled &&
        (!FitsSegments(m.force.x) || !FitsSegments(m.force.y) || !FitsSegments(m.force.z) || m.force.randomizePerFrame))
        return false;
    return true;
}

// Reaches this system and its direct sub-emitters, not those further down.
void ParticleSystem::ResetModuleRunState()
{
    SeedModules();
    for (const SubEmitterData& entry : modules->sub.subEmitters)
    {
        ParticleSystem* sub = entry.emitter;
        if (sub != nullptr && sub != this)
            sub->SeedModules();
    }
}

void AdvancePlaybackTime(ParticlePlaybackState& state, const ParticleMainSettings& settings, float d)
{
    // Requests already written owe their particles this sub-step too.
    const size_t written = std::min(size_t(std::max(state.requestCount, 0)), state.subEmitterRequests.size());
    // The count is first bounded to 0 and the array's size, so no entry outside the array is
    // touched.
    for (size_t k = 0; k < written; ++k)
        state.subEmitterRequests[k].age += d;
    state.playbackTime += d;
    if (settings.looping)
    {
        // Subtracting keeps the excess: 4.9 + 0.2 with a length of 5 gives 0.1 and one more loop.
        // It is done once per call, so d should not exceed the cycle length.
        if (state.playbackTime > settings.lengthInSec)
        {
            state.playbackTime -= settings.lengthInSec;
            state.loopCount += 1;
        }
    }
    else
        state.playbackTime = std::fmin(state.playbackTime, settings.lengthInSec);
}

void ConsumeStartDelay(float& remaining, float& step)
{
    if (!(remaining > 0.0f))
        return;
    remaining -= step;
    // Below zero, remaining holds the overshoot, so it must be read before the next line clamps
    // it.
    step = remaining > 0.0f ? 0.0f : -remaining;
    remaining = std::fmax(remaining, 0.0f);
}
