// The update of one particle system for one frame: the frame's scaled time
// in sub-steps, the modules in their fixed order, integration, deaths,
// emission, and the bounds at the end.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/ParticleSystem/Modules/ParticleEvaluation.h"
#include "Runtime/ParticleSystem/Modules/PolynomialCurve.h"
#include "Runtime/ParticleSystem/ParticleLights.h"
#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleTrails.h"

// In fixed mode the length of step plays no part. Otherwise a step over the maximum is cut into
// equal parts: 0.05 with a maximum of 0.03 needs ceil(1.67) = 2 parts and returns 0.025. The
// literals stand in when there is no time manager.
float QuantizeStep(bool fixed, float step)
{
    TimeManager* time = GetTimeManagerPtr();
    if (fixed)
        return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
    const float m = time != nullptr ? time->GetMaximumParticleTimestep() : 0.03f;
    if (step > m)
        return step / std::ceil(step / m);
    return step;
}

// First of three phases: it gathers what UpdateSystem reads, and CompleteSystemUpdate releases it
// again. Each prepare call here therefore needs its release there.
void ParticleSystem::PrepareSystemUpdate(bool fixedStep, float dt)
{
    // Saved before the refresh overwrites the matrix, because UpdateSystem takes the emitter's
    // velocity from the difference of the two positions.
    state.previousEmitterPosition = state.emitterMatrix.GetPosition();
    RefreshEmitterTransform();
    // Rigid bodies carry the emitter only once physics reports them here.
    state.hasRigidBody = false;
    const InheritVelocityModule& inherit = modules->inheritVelocity;
    if (inherit.enabled && inherit.m_Mode == InheritVelocityModule::kInitial)
        particles->ensureInitialVelocity();
    if (modules->sub.enabled)
    {
        const int32_t total = SetUpSubEmitters();
        if (state.birthCount > 0)
            particles->setEmitAccumulatorCount(std::min(state.birthCount, 2));
        // The request buffer is sized before the step. A capacity of 0 also turns off death
        // requests, since Integrate checks requestCapacity.
        const int32_t capacity = total != 0 ? EstimateSubEmitterRequests(fixedStep, dt, total) : 0;
        if (capacity != 0)
            state.subEmitterRequests.resize_uninitialized(size_t(capacity));
        state.requestCount = 0;
        state.requestCapacity = capacity;
    }
    ExternalForcesModule& wind = modules->externalForces;
    // The zones have to be collected before they can be sampled.
    if (wind.enabled)
    {
        wind.CollectWindZones(mainSettings, state);
        wind.SampleWindZones(mainSettings, state);
    }
    if (modules->collision.enabled)
        modules->collision.PreparePlanes(mainSettings, state);
    if (modules->lights.enabled)
        modules->lights.PrepareStep(state);
    if (shapeModule.enabled)
    {
        shapeModule.SetOwner(this);
        shapeModule.PrepareStep(state.emitterInverse);
    }
}

// Last phase, after UpdateSystem. The wind, plane, light and shape releases run without asking
// whether the module is enabled, so data prepared before a module was switched off is still let
// go.
void ParticleSystem::CompleteSystemUpdate()
{
    ExternalForcesModule::ReleaseWindZones(state);
    CollisionModule::ReleasePlanes(state);
    LightsModule::ReleaseStep(state);
    // The flag lives on the manager, so the registration happens once for all systems.
    if (modules->lights.enabled)
        if (ParticleManager* manager = GetParticleManager(); manager != nullptr && !manager->lightCullingRegistered)
        {
            RegisterParticleLightCulling();
            manager->lightCullingRegistered = true;
        }
    // The requests go out before FreeSubEmitterData is called below.
    if (state.requestCount >= 1)
        DispatchSubEmitterRequests();
    // A sub-emitter's shape is released here and again by its own
    // completion: the release is idempotent.
    if (modules->sub.enabled)
        for (const SubEmitterEntry& entry : state.subEmitterEntries)
            if (entry.system != nullptr)
                entry.system->GetShapeModule().ReleaseStep();
    FreeSubEmitterData();
    SendParticleMessages();
    state.scalingModeChanged = false;
    // Counted after the last sub-step, so the reservation reflects the rings as the update left
    // them.
    if (renderModules->trail.enabled)
        renderModules->trail.CountVertices(*particles);
    shapeModule.ReleaseStep();
    UpdateRendererBounds();
}

void ParticleSystem::UpdateRendererBounds()
{
    GameObject* go = GetGameObjectPtr();
    ParticleSystemRenderer* renderer = go != nullptr ? go->QueryComponent<ParticleSystemRenderer>() : nullptr;
    if (renderer == nullptr)
        return;
    const Vector3f lo = state.boundsMin, hi = state.boundsMax;
    // Rejects the inverted infinite box ComputeBounds starts from and, because the test is
    // negated, bounds that are not numbers. The renderer then keeps its previous box.
    if (!(lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z))
        return;
    // Built from centre and half extent: 0 to 4 on an axis becomes centre 2, extent 2.
    AABB box((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    if (mainSettings.moveWithTransform != 1)
        box = TransformAABB(box, state.emitterMatrix);
    renderer->SetWorldBounds(box);
}

// Runs the three phases back to back with a raycast budget of 0.
void ParticleSystem::RunSystemUpdateNow(int flags, float dt)
{
    PrepareSystemUpdate((flags & kUpdateFixedTimeStep) != 0, dt);
    UpdateSystem(flags, 0, dt);
    CompleteSystemUpdate();
}

void ParticleSystem::UpdateSystem(int flags, int32_t raycastBudget, float dt)
{
    // Rounded up to a multiple of four, so 5 becomes 8, and a negative budget counts as 0.
    // Widening to 64 bits first keeps the + 3 from overflowing near INT32_MAX.
    state.raycastBudgetThisUpdate = (uint64_t(std::max(raycastBudget, 0)) + 3u) & ~uint64_t(3);
    if (state.firstUpdatePending)
    {
        // Both positions are made equal, so the first update sees no movement and a freshly placed
        // emitter does not get a huge velocity.
        state.previousEmitterPosition = state.emitterMatrix.GetPosition();
        if (state.playbackTime == 0.0f && state.cullTime == 0.0)
            state.startDelayRemaining = mainSettings.startDelay.Evaluate(0.0f, RandomFromSeed(mainSettings.randomSeed));
        state.firstUpdatePending = false;
    }
    // Very short or paused updates keep the last velocity instead of dividing by a tiny dt. The
    // unscaled dt is used, so simulationSpeed does not change how fast the emitter seems to move.
    if (dt > 0.0001f && state.playState == ParticlePlaybackState::kPlaying)
    {
        if (mainSettings.moveWithTransform == 1)
        {
            const Vector3f moved = state.emitterMatrix.GetPosition() - state.previousEmitterPosition;
            // With a rigid body, the body's displacement is taken out of the measured movement and
            // its reported velocity added in its place.
            if (state.hasRigidBody)
                state.emitterVelocity =
                    (moved - (state.bodyPosition - state.previousBodyPosition)) * (1.0f / dt) + state.bodyVelocity;
            else
                state.emitterVelocity = moved * (1.0f / dt);
        }
        else
            state.emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    }
    // Cleared once per update and not per sub-step, so events from all sub-steps add up.
    particles->collisionEvents.clear();
    UpdateOptionalGroups();
    if (modules->collision.enabled)
        modules->collision.PlanesToLocal(mainSettings, state);
    // A negative simulation speed counts as 0, so time does not run backwards.
    const float step = std::fmax(mainSettings.simulationSpeed, 0.0f) * dt;
    const float q = QuantizeStep((flags & kUpdateFixedTimeStep) != 0, step);
    // Written as a negation so that a step that is not a number returns too. The bounds are left
    // as they were.
    if (!(q >= 0.00001f))
        return;
    if (state.playState == ParticlePlaybackState::kPlaying)
    {
        // Time that does not fill a whole sub-step is carried over: with 0.05 s added to an empty
        // accumulator and q = 0.02, two sub-steps run and 0.01 stays for the next update.
        state.accumulatedTime += step;
        const EmissionModule& emission = emissionModule;
        if (!state.emissionStopped && emission.enabled && emission.rateOverDistance.scalar > 0.0f)
        {
            float t = state.playbackTime + state.accumulatedTime;
            t = mainSettings.looping ? std::fmod(t, mainSettings.lengthInSec) : std::fmin(t, mainSettings.lengthInSec);
            // Distance emission happens once for the whole step, ahead of the sub-steps, with the
            // time wrapped for looping systems and held at the end for others.
            const uint64_t n = emission.EmitOverDistance(state.emissionState, state.emitterVelocity, t, step,
                                                         mainSettings.lengthInSec);
            EmitParticles(n, n, t, step, 0.0f);
        }
        SubStepLoop(q, flags);
        // Fast forward only queues batches in the loop. They are emitted here, once each has
        // collected its full age.
        if (flags & kUpdateProceduralFastForward)
            EmitQueuedBatches();
    }
    ComputeBounds();
}

// Spends accumulatedTime in steps of d. In each one playback time advances, existing particles
// move, and then new ones are emitted for the same interval.
void ParticleSystem::SubStepLoop(float q, int flags)
{
    float acc = state.accumulatedTime;
    if (acc < q)
        return;
    const float startTime = state.playbackTime;
    float d = q;
    while (acc >= d)
    {
        // A large backlog is worked off in coarser steps. With acc = 12, q = 0.02 and a length of
        // 5 s, d becomes 1. It stays 1 below 10, because it already exceeds 0.2, and returns to q
        // once acc is down to 5: seven long steps, then short ones.
        if (acc > 10.0f)
            d = d > 1.0f ? d : std::fmin(mainSettings.lengthInSec, 1.0f);
        else if (acc > 5.0f)
            d = d > 0.2f ? d : std::fmin(mainSettings.lengthInSec, 0.2f);
        else
            d = q;
        const float t0 = state.playbackTime;
        // Playback time stands still until the start delay is used up, so t0 and t1 are equal
        // until then.
        if (state.startDelayRemaining == 0.0f)
            AdvancePlaybackTime(state, mainSettings, d);
        const float t1 = state.playbackTime;
        if (t1 >= mainSettings.lengthInSec && !mainSettings.looping)
            Stop(StopEmitting);
        const bool fastForward = (flags & kUpdateProceduralFastForward) != 0;
        // No particle moves while fast-forwarding; the queued batches only grow older by the step.
        if (fastForward)
            for (ParticleEmissionBatch& batch : state.queuedEmissions)
                batch.ageBase += d;
        else
        {
            const float dt4[4] = {d, d, d, d};
            // Runs before the emission below, so particles born in this sub-step are not moved
            // here by its full length.
            ParticleStep(0, dt4, nullptr);
            // Spherical wind zones test each sub-step against current bounds.
            if (modules->externalForces.enabled)
                ComputeBounds();
        }
        if (!state.emissionStopped)
        {
            // The part of the sub-step that emits. ConsumeStartDelay takes it by reference, and
            // nothing is emitted if it ends up at 0.
            float e = d;
            if (startTime == 0.0f)
                ConsumeStartDelay(state.startDelayRemaining, e);
            if (e > 0.0f && emissionModule.enabled)
            {
                uint64_t rateCount = 0;
                const uint64_t n =
                    emissionModule.EmitOverTime(state.emissionState, rateCount, t0, t1, mainSettings.lengthInSec);
                // The last argument of EmitParticles is the number of sub-steps still to come
                // after this one: acc = 0.05 with d = 0.02 gives 1.5.
                if (fastForward)
                    QueueEmissionBatch(rateCount, n, t1, e);
                else
                    EmitParticles(rateCount, n, t1, e, std::fmax(acc / d - 1.0f, 0.0f));
            }
        }
        // Read from the state and not from acc, so a change that a call in the loop made to
        // accumulatedTime is respected.
        acc = state.accumulatedTime - d;
        state.accumulatedTime = acc;
    }
}

// Runs the modules that change velocity for the particles in [first, end), without moving them.
// The order is part of the result: clampVelocity comes after the modules that add velocity, so it
// works on their sum.
void ParticleSystem::VelocityPhase(size_t first, size_t end, const float dt4[4], bool newParticles)
{
    ParticleArrays& p = *particles;
    const ParticleRenderModules& r = *renderModules;
    renderModules->initial.Update(mainSettings, state.playbackTime, state.emitterInverse, p, first, end, dt4,
                                  r.rotation.enabled || r.rotationBySpeed.enabled);
    if (r.rotation.enabled)
        renderModules->rotation.Update(p, r.initial.randomizeRotationDirection, first, end);
    if (modules->velocity.enabled)
    {
        float toModule[9];
        // toModule is filled only when this returns true, so it must not be read without checking
        // apply.
        const bool apply = SelectModuleSpace(modules->velocity.inWorldSpace, toModule);
        modules->velocity.Update(p, first, end, toModule, apply);
    }
    if (modules->noise.enabled)
        modules->noise.Update(mainSettings, p, first, end, dt4, state.playbackTime, !newParticles);
    if (modules->inheritVelocity.enabled)
        modules->inheritVelocity.Update(mainSettings, state.emitterVelocity, p, first, end);
    if (modules->force.enabled)
    {
        float toModule[9];
        const bool apply = SelectModuleSpace(modules->force.inWorldSpace, toModule);
        modules->force.Update(p, first, end, dt4, toModule, apply);
    }
    if (modules->externalForces.enabled)
        modules->externalForces.Update(mainSettings, state, p, first, end, dt4);
    if (modules->clampVelocity.enabled)
        modules->clampVelocity.Update(mainSettings, state, p, first, end, dt4);
    // Last, so the speed holds every velocity module of the step.
    if (r.rotationBySpeed.enabled)
        renderModules->rotationBySpeed.Update(p, r.initial.randomizeRotationDirection, first, end);
}

// One sub-step for the particles from first on. Velocities come first because Integrate uses them,
// and the collision, trigger and trail steps follow because they work on the moved positions.
void ParticleSystem::ParticleStep(size_t first, const float dt4[4], size_t* pending)
{
    ParticleArrays& p = *particles;
    const ParticleRenderModules& r = *renderModules;
    VelocityPhase(first, p.count(), dt4);
    Integrate(first, dt4, pending);
    // Integrate may have removed particles, so the count is read again.
    EmitBirth(first, p.count(), dt4);
    if (modules->collision.enabled)
        modules->collision.Update(mainSettings, state, p, first, dt4, this);
    if (modules->trigger.enabled)
        modules->trigger.Update(mainSettings, state.emitterMatrix, p, first, dt4);
    if (modules->lights.enabled)
        modules->lights.Update(mainSettings, state, p, *this);
    // Points are converted only when the trail is in world space and the simulation is not. The
    // trail has a single clock, which advances by the first lane's step. With the module off,
    // history that still exists is dropped.
    if (r.trail.enabled)
        UpdateTrailModule(renderModules->trail, p, first, dt4[0],
                          r.trail.worldSpace && mainSettings.moveWithTransform != 1, state.emitterMatrix);
    else if (p.trailHistory.entriesPerParticle != 0)
        p.resetTrailHistory();
}

// Ages and moves the particles from first on, removes the dead, then turns the survivors. dt4
// holds one step per lane, chosen by the offset from first. With spareTrails a dead particle stays
// until its trail has drained.
void IntegrateParticles(ParticleArrays& p, size_t first, const float dt4[4], bool spareTrails, size_t* pending,
                        void (*onDeath)(void*, size_t), void* context)
{
    size_t live = p.count();
    const bool sameStep = dt4[0] == dt4[1] && dt4[0] == dt4[2] && dt4[0] == dt4[3];
    float* age = p.agePercent.data();
    const float* inverse = p.inverseStartLifetime.data();
    // Capped just past 100 (an age that is not a number dies too).
    auto capped = [](float a) { return a < 100.00001f ? a : 100.00001f; };
    if (sameStep)
    {
        // Age is a percentage of the lifetime: a step of 0.02 s with a lifetime of 4 s (inverse
        // 0.25) adds 0.02 * 100 * 0.25 = 0.5.
        const float ageStep = dt4[0] * 100.0f;
        for (size_t i = first; i < live; ++i)
            age[i] = capped(age[i] + ageStep * inverse[i]);
    }
    else
        for (size_t i = first; i < live; ++i)
            age[i] = capped(age[i] + dt4[(i - first) % 4] * 100.0f * inverse[i]);
    for (int a = 0; a < 3; ++a)
    {
        float* position = p.position[a].data();
        float* velocity = p.velocity[a].data();
        float* animated = p.animatedVelocity[a].data();
        // Dead particles waiting for their trail stand still.
        if (spareTrails)
            for (size_t i = first; i < live; ++i)
                if (age[i] > 100.0f)
                    velocity[i] = animated[i] = 0.0f;
        if (sameStep)
        {
            const float dt = dt4[0];
            for (size_t i = first; i < live; ++i)
                position[i] += (velocity[i] + animated[i]) * dt;
        }
        else
            for (size_t i = first; i < live; ++i)
                position[i] += (velocity[i] + animated[i]) * dt4[(i - first) % 4];
    }
    // A dead particle's slot also holds its ring, so removal waits until UpdateTrailModule has
    // expired the last point.
    auto kept = [&](size_t i)
    { return spareTrails && p.usesTrailHistory && i < p.trailHistory.slotCount && p.trailHistory.entryCount[i] > 0; };
    // Most steps kill nobody: one branch-free look first.
    int dead = 0;
    for (size_t i = first; i < live; ++i)
        dead |= age[i] > 100.0f;
    // Goes through the particles in groups of four, last lane first. A removal can bring another
    // particle into the freed slot, so the group is examined again until a pass removes nothing.
    // That ends, because each repeat follows at least one removal.
    for (size_t group = first; dead != 0 && group < live;)
    {
        bool removed = false;
        for (size_t lane = 4; lane-- > 0;)
        {
            const size_t i = group + lane;
            if (i < live && age[i] > 100.0f && !kept(i))
            {
                // Called before the removal, while index i still refers to the dying particle.
                if (onDeath != nullptr)
                    onDeath(context, i);
                p.removeParticle(i, live);
                removed = true;
                // Keeps the caller's counter in line with the removals, without letting it wrap
                // below 0.
                if (pending != nullptr && *pending > 0)
                    --*pending;
            }
        }
        if (!removed)
            group += 4;
    }
    p.resize(live);
    // Without 3D rotation only the last axis is turned, so the loop starts at 2.
    if (p.usesAngularVelocity)
        for (int a = p.uses3DRotation ? 0 : 2; a < 3; ++a)
        {
            float* rotation = p.rotation[a].data();
            const float* spin = p.angularVelocity[a].data();
            for (size_t i = first; i < live; ++i)
                rotation[i] += spin[i] * dt4[(i - first) % 4];
        }
}

void ParticleSystem::Integrate(size_t first, const float dt4[4], size_t* pending)
{
    const TrailModule& trail = renderModules->trail;
    auto death = [](void* system, size_t i) { static_cast<ParticleSystem*>(system)->WriteDeathRequests(i); };
    // Without death sub-emitters, or without room for requests, no callback is passed and removal
    // skips that work.
    const bool deaths = state.deathCount > 0 && state.requestCapacity > 0;
    IntegrateParticles(*particles, first, dt4, trail.enabled && !trail.dieWithParticles, pending,
                       deaths ? +death : nullptr, this);
}

// Takes the bounds from the live particles, or, for a valid procedural system, from the ranges of
// its curves without looking at a particle. Both paths then grow the box by the largest particle
// size. The result is in simulation space.
void ParticleSystem::ComputeBounds()
{
    const float inf = std::numeric_limits<float>::infinity();
    // Starts inverted, so the first included point sets both corners.
    Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
    auto include = [&](const Vector3f& v)
    {
        lo = Vector3f(std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z));
        hi = Vector3f(std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z));
    };
    ParticleArrays& p = *particles;
    const ParticleRenderModules& r = *renderModules;
    const bool world = mainSettings.moveWithTransform == 1;
    if (!state.procedural || state.proceduralInvalid)
    {
        const size_t n = p.count();
        if (n > 0)
        {
            for (size_t i = 0; i < n; ++i)
                include(Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]));
            if (r.trail.enabled && p.usesTrailHistory)
                for (size_t i = 0; i < std::min(n, p.trailHistory.slotCount); ++i)
                    if (p.trailHistory.entryCount[i] > 0)
                    {
                        const ParticleTrailPoint& oldest = p.trailHistory.At(i, 0);
                        include(Vector3f(oldest.x, oldest.y, oldest.z));
                    }
        }
        else
            include(world ? state.emitterMatrix.GetPosition() : Vector3f(0.0f, 0.0f, 0.0f));
    }
    else
    {
        // The furthest travel is speed times the longest lifetime, along z. Speeds from 2 to 5
        // with L = 3 reach z = 6 to 15, and the origin included below stretches that to 0 to 15.
        const float L = r.initial.startLifetime.GetScalarRange().max;
        const MinMaxRange S = r.initial.startSpeed.GetScalarRange();
        include(Vector3f(0.0f, 0.0f, 0.0f));
        include(Vector3f(0.0f, 0.0f, S.min * L));
        include(Vector3f(0.0f, 0.0f, S.max * L));
        if (shapeModule.enabled)
            shapeModule.ComputeBounds(lo, hi, state.shapeScale, S.min * L, S.max * L);
        // The distance fallen from rest, half of gravity times L squared.
        Vector3f G = InitialModule::ComputeGravity(r.initial.gravityModifier) *
                     (L * L * 0.5f * r.initial.gravityModifier.scalar);
        if (!world)
        {
            // Gravity is given in world space. Only the rotation and scale part of the inverse is
            // applied, since a displacement must not pick up the emitter's position.
            const float* m = state.emitterInverse.m_Data;
            G = Vector3f(m[0] * G.x + m[4] * G.y + m[8] * G.z, m[1] * G.x + m[5] * G.y + m[9] * G.z,
                         m[2] * G.x + m[6] * G.y + m[10] * G.z);
        }
        // Each side grows only in the direction gravity pulls, so the places particles start from
        // remain covered.
        hi = hi + Vector3f(std::fmax(G.x, 0.0f), std::fmax(G.y, 0.0f), std::fmax(G.z, 0.0f));
        lo = lo + Vector3f(std::fmin(G.x, 0.0f), std::fmin(G.y, 0.0f), std::fmin(G.z, 0.0f));
        if (modules->velocity.enabled)
        {
            Vector3f moveLo, moveHi;
            modules->velocity.GetDisplacementBounds(moveLo, moveHi, state.emitterInverse, L);
            lo = lo + moveLo;
            hi = hi + moveHi;
        }
        if (modules->force.enabled)
        {
            Vector3f forceLo, forceHi;
            modules->force.GetDisplacementBounds(forceLo, forceHi, state.emitterInverse, L);
            lo = lo + forceLo;
            hi = hi + forceHi;
        }
    }
    // Room for the particles' own size.
    float m = r.initial.startSize.GetScalarRange().max;
    if (p.uses3DSize)
        m = std::fmax(m,
                      std::fmax(r.initial.startSizeY.GetScalarRange().max, r.initial.startSizeZ.GetScalarRange().max));
    m *= 0.71f;
    auto curvesMax = [&](const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
    {
        float f = x.GetScalarRange().max;
        if (p.uses3DSize)
            f = std::fmax(f, std::fmax(y.GetScalarRange().max, z.GetScalarRange().max));
        return f;
    };
    // The size modules scale the start size, so their largest values multiply the margin.
    if (r.size.enabled)
        m *= curvesMax(r.size.curve, r.size.y, r.size.z);
    if (r.sizeBySpeed.enabled)
        m *= curvesMax(r.sizeBySpeed.curve, r.sizeBySpeed.y, r.sizeBySpeed.z);
    // A size set from script can exceed what the curves allow, so it acts as a lower limit for the
    // margin.
    m = std::fmax(m, state.maxScriptParticleSize);
    // In local space the emitter matrix scales the whole box later, in UpdateRendererBounds.
    // World-space bounds skip that step, so the scale goes into the margin here.
    if (world)
        m *= std::fmax(state.emitterScale.x, std::fmax(state.emitterScale.y, state.emitterScale.z));
    state.boundsMin = lo - Vector3f(m, m, m);
    state.boundsMax = hi + Vector3f(m, m, m);
}

// Without restart, advances the system by t from where it stands. With restart, it clears
// everything, plays from the beginning and runs the warm-up. Completed runs leave the system
// paused.
void ParticleSystem::Simulate(float t, bool restart, bool fixedTimeStep)
{
    const int fixed = fixedTimeStep ? kUpdateFixedTimeStep : 0;
    if (!restart)
    {
        // UpdateSystem spends time only while playing, so the state is switched for the length of
        // this run.
        state.playState = ParticlePlaybackState::kPlaying;
        RunSystemUpdateNow(fixed, t);
        state.playState = ParticlePlaybackState::kPaused;
        state.needsRestart = false;
        LeaveUpdateList();
        return;
    }
    ResetModuleRunState();
    state.needsRestart = true;
    state.emissionStopped = true;
    state.stopTime = Now();
    Clear();
    Play(false);
    // A looping system with a t other than 0 is warmed up first, with x = 0, and then runs t as a
    // separate update. Otherwise t itself goes into the warm-up calculation, less any start delay.
    const bool useGiven = t == 0.0f || !mainSettings.looping;
    float x = 0.0f;
    if (useGiven)
    {
        x = t;
        if (state.playbackTime == 0.0f)
            ConsumeStartDelay(state.startDelayRemaining, x);
    }
    float seconds = 0.0f;
    if (!ComputePrewarm(x, seconds))
    {
        state.needsRestart = true;
        state.emissionStopped = true;
        state.stopTime = Now();
        Clear();
        return;
    }
    // The warm-up may be fast-forwarded, whereas the time asked for afterwards is stepped
    // normally.
    RunSystemUpdateNow(fixed | (CanFastForward() ? kUpdateProceduralFastForward : 0), seconds);
    if (!useGiven)
        RunSystemUpdateNow(fixed, t);
    state.playState = ParticlePlaybackState::kPaused;
    state.needsRestart = false;
    LeaveUpdateList();
}

// Restarts with t = 0, so all the simulated time comes from ComputePrewarm.
void ParticleSystem::PrewarmOnPlay()
{
    if (mainSettings.prewarm && mainSettings.looping)
        Simulate(0.0f, true, true);
}

// Decides whether the system casts collision rays in this update. Quality 0 gets its budget here,
// one ray per particle, while other qualities join the shared list and have a budget of 0 when
// this returns.
void ParticleSystem::ScheduleWorldCollision(dynamic_array<ParticleSystem*>& shared)
{
    const CollisionModule& collision = modules->collision;
    const int32_t q = collision.quality;
    if (q != lastCollisionQuality)
    {
        // Quality 2 takes part in every fifth call: the countdown runs 4, 3, 2, 1, 0, rays are
        // scheduled at 0, and it starts over. Other qualities take part each time.
        worldCollisionInterval = q == 2 ? 4 : 0;
        worldCollisionCountdown = worldCollisionInterval;
        lastCollisionQuality = q;
    }
    raycastBudget = 0;
    if (collision.enabled && collision.type == CollisionModule::kWorld && worldCollisionCountdown == 0 &&
        IsActiveInHierarchy())
    {
        if (q == 0)
            raycastBudget = int32_t(std::min<size_t>(particles->count(), size_t(INT32_MAX)));
        else
            shared.push_back(this);
    }
    // Counts down even when the system was inactive or its collision disabled, so the rhythm does
    // not depend on either.
    worldCollisionCountdown = worldCollisionCountdown > 0 ? worldCollisionCountdown - 1 : worldCollisionInterval;
}

namespace
{
// Shared by ApplyAtBirth and Update, so a particle draws the same factor in both.
const uint32_t kInheritVelocityStream = 0x0033E627u;

bool IsCurveMode(int16_t state)
{
    return state == kMinMaxCurveCurve || state == kMinMaxCurveRandomBetweenTwoCurves;
}

float FirstKeyValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() != 0 ? curve.GetKey(0).value : 0.0f;
}
} // namespace

// Handles the share of emitter velocity a particle receives at birth. Constant shares go straight
// into velocity once. Curves change with age, so the birth velocity is stored and Update scales
// it.
void InheritVelocityModule::ApplyAtBirth(ParticleArrays& p, size_t first, size_t end, const Vector3f& v)
{
    if (m_Mode != kInitial || end <= first)
        return;
    if (IsCurveMode(m_Curve.minMaxState))
    {
        // The curve scales the birth velocity at every step.
        p.ensureInitialVelocity();
        // Indexing from v.x relies on x, y and z lying next to each other, as the loops over a do
        // throughout.
        for (int a = 0; a < 3; ++a)
            std::fill(p.initialVelocity[a].data() + first, p.initialVelocity[a].data() + end, (&v.x)[a]);
        return;
    }
    if (m_Curve.minMaxState == kMinMaxCurveRandomBetweenTwoConstants)
    {
        // The limits are the scalar times each curve's first key: scalar 2 with keys 0.25 and 0.75
        // gives 0.5 to 1.5, and a draw of 0.5 takes a share of 1.
        const float lo = m_Curve.scalar * FirstKeyValue(m_Curve.minCurve);
        const float hi = m_Curve.scalar * FirstKeyValue(m_Curve.maxCurve);
        for (size_t i = first; i < end; ++i)
        {
            const float share = lo + RandomFromSeed(p.randomSeed[i] + kInheritVelocityStream) * (hi - lo);
            for (int a = 0; a < 3; ++a)
                p.velocity[a][i] += (&v.x)[a] * share;
        }
        return;
    }
    for (int a = 0; a < 3; ++a)
    {
        const float add = (&v.x)[a] * m_Curve.scalar;
        float* velocity = p.velocity[a].data();
        for (size_t i = first; i < end; ++i)
            velocity[i] += add;
    }
}

void InheritVelocityModule::Update(const ParticleMainSettings& settings, const Vector3f& emitterVelocity,
                                   ParticleArrays& p, size_t first, size_t end)
{
    // In local space the particles already move along with the emitter.
    if (settings.moveWithTransform != 1)
        return;
    const bool current = m_Mode == kCurrent;
    // In the initial mode, constant shares were added to velocity at birth, and adding them again
    // each step would count them more than once.
    if (!current && (!IsCurveMode(m_Curve.minMaxState) || !p.usesInitialVelocity))
        return;
    for (size_t i = first; i < end; ++i)
    {
        const float value =
            m_Curve.Evaluate(p.agePercent[i] * 0.01f, RandomFromSeed(p.randomSeed[i] + kInheritVelocityStream));
        for (int a = 0; a < 3; ++a)
        {
            const float source = current ? (&emitterVelocity.x)[a] : p.initialVelocity[a][i];
            p.animatedVelocity[a][i] += source * value;
        }
    }
}

namespace
{
const uint32_t kSpinSignStream = 0xFF2BB1A4u;
const uint32_t kRotationCurveStream = 0x6AED452Eu;

// Depends only on the seed and the threshold, so a particle keeps its direction. With a threshold
// of 0.25, a draw of 0.3 gives 1 and a draw of 0.2 gives -1.
float SpinSign(uint32_t seed, float threshold)
{
    return RandomFromSeed(seed + kSpinSignStream) > threshold ? 1.0f : -1.0f;
}
} // namespace

void RotationModule::Update(ParticleArrays& p, float threshold, size_t first, size_t end)
{
    if (!p.usesAngularVelocity)
        return;
    MinMaxCurve* curves[3] = {&x, &y, &curve};
    // Without separate axes only index 2 runs, which is the member named curve.
    const bool all = separateAxes && p.uses3DRotation;
    for (int a = all ? 0 : 2; a < 3; ++a)
    {
        MinMaxCurve& c = *curves[a];
        float* spin = p.angularVelocity[a].data();
        for (size_t i = first; i < end; ++i)
        {
            const float sign = SpinSign(p.randomSeed[i], threshold);
            const float value =
                c.minMaxState == kMinMaxCurveConstant
                    ? c.scalar
                    : c.Evaluate(p.agePercent[i] * 0.01f, RandomFromSeed(p.randomSeed[i] + kRotationCurveStream));
            spin[i] += sign * value;
        }
    }
}

// Adds the rotation gathered since birth in one go, for particles that were not stepped. It uses
// the same seed streams as Update, so direction and curve blend agree with the stepped path.
void RotationModule::ApplyClosedForm(ParticleArrays& p, float threshold)
{
    MinMaxCurve* curves[3] = {&x, &y, &curve};
    const bool all = separateAxes && p.uses3DRotation;
    for (int a = all ? 0 : 2; a < 3; ++a)
    {
        const MinMaxCurve& c = *curves[a];
        // Only curves that fit the segmented form run procedurally.
        if (!CanUsePolynomialCurves(c))
            continue;
        PolynomialCurve upper, lower;
        BuildPolynomialCurves(c, upper, lower);
        upper.Integrate();
        lower.Integrate();
        float* rotation = p.rotation[a].data();
        for (size_t i = 0; i < p.count(); ++i)
        {
            const float t = p.agePercent[i] * 0.01f;
            const float r = RandomFromSeed(p.randomSeed[i] + kRotationCurveStream);
            const float lo = lower.EvaluateIntegral(t);
            // Blending the two integrals equals integrating the blended curve, because r does not
            // change with age.
            const float integral = lo + (upper.EvaluateIntegral(t) - lo) * r;
            const float inverse = p.inverseStartLifetime[i];
            const float lifetime = inverse != 0.0f ? 1.0f / inverse : std::numeric_limits<float>::infinity();
            // The integral runs over normalised age, so the lifetime turns it into real time: a
            // constant 2 at t = 0.5 integrates to 1, and a lifetime of 4 s makes it 4, the same as
            // 2 per second for 2 s.
            rotation[i] += lifetime * SpinSign(p.randomSeed[i], threshold) * integral;
        }
    }
}

// Returns whether a module's vectors need turning and writes out only in that case.
bool ParticleSystem::SelectModuleSpace(bool inWorldSpace, float out[9]) const
{
    // A module given in the other space than the simulation's is turned
    // into it; otherwise it applies as it stands.
    const bool world = mainSettings.moveWithTransform == 1;
    if (world == inWorldSpace)
        return false;
    const float* m = world ? state.emitterMatrix.m_Data : state.emitterInverse.m_Data;
    // Copies the upper 3x3 of a column-major 4x4 and leaves out the translation, since velocities
    // and forces are directions. Element 9 of the source becomes element 7, the layout Turn reads.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            out[3 * c + r] = m[4 * c + r];
    return true;
}

namespace
{
const uint32_t kForceStream = 0x12460F3Bu;

// Draws the x, y and z factors in that order from one generator seeded by the particle. Stepped
// and closed-form paths both call it, so changing the order or number of draws would change both.
void ForceFactors(uint32_t seed, float r[3])
{
    Xorshift128 random = SeedXorshift128(seed + kForceStream);
    for (int a = 0; a < 3; ++a)
        r[a] = RandomFactorFromBits(NextXorshift128(random));
}

// Declared ahead because the bounds methods call it before its definition further down.
void TurnBox(Vector3f& lo, Vector3f& hi, const Matrix4x4f& matrix);

Vector3f Turn(const float m[9], const Vector3f& v)
{
    return Vector3f(m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
                    m[2] * v.x + m[5] * v.y + m[8] * v.z);
}
} // namespace

void ForceModule::Update(ParticleArrays& p, size_t first, size_t end, const float dt4[4], const float toModule[9],
                         bool apply)
{
    MinMaxCurve* curves[3] = {&x, &y, &z};
    const bool constant = x.minMaxState == kMinMaxCurveConstant && y.minMaxState == kMinMaxCurveConstant &&
                          z.minMaxState == kMinMaxCurveConstant;
    // One force serves all particles, so it is turned once outside the loop. The draws made here,
    // twelve per group of four, match the general path, so the generator's sequence does not
    // depend on the curve modes.
    if (constant)
    {
        // No factor to draw, but the per-frame generator still moves.
        if (randomizePerFrame)
            for (size_t group = first; group < end; group += 4)
                for (int a = 0; a < 3; ++a)
                    for (int k = 0; k < 4; ++k)
                        NextXorshift128(perFrameRandom.lane[k]);
        Vector3f F(x.scalar, y.scalar, z.scalar);
        if (apply)
            F = Turn(toModule, F);
        float* vx = p.velocity[0].data();
        float* vy = p.velocity[1].data();
        float* vz = p.velocity[2].data();
        for (size_t i = first; i < end; ++i)
        {
            const float dt = dt4[(i - first) & 3];
            vx[i] += F.x * dt;
            vy[i] += F.y * dt;
            vz[i] += F.z * dt;
        }
        return;
    }
    for (size_t group = first; group < end; group += 4)
    {
        // The per-frame generator moves for every block, whatever the modes.
        float perFrame[3][4];
        if (randomizePerFrame)
            for (int a = 0; a < 3; ++a)
                for (int k = 0; k < 4; ++k)
                    perFrame[a][k] = RandomFactorFromBits(NextXorshift128(perFrameRandom.lane[k]));
        // The last group may be partly filled. Factors were still drawn for all four lanes, but
        // only existing particles are touched.
        const size_t lanes = std::min<size_t>(4, end - group);
        for (size_t k = 0; k < lanes; ++k)
        {
            const size_t i = group + k;
            float r[3];
            // Per-frame factors change with each step, while seed-based ones stay with the
            // particle for its whole life.
            if (randomizePerFrame)
                for (int a = 0; a < 3; ++a)
                    r[a] = perFrame[a][k];
            else
                ForceFactors(p.randomSeed[i], r);
            const float t = p.agePercent[i] * 0.01f;
            Vector3f F(curves[0]->Evaluate(t, r[0]), curves[1]->Evaluate(t, r[1]), curves[2]->Evaluate(t, r[2]));
            if (apply)
                F = Turn(toModule, F);
            const float dt = dt4[k];
            p.velocity[0][i] += F.x * dt;
            p.velocity[1][i] += F.y * dt;
            p.velocity[2][i] += F.z * dt;
        }
    }
}

// Adds the velocity and the distance a force has produced since birth, from the first and second
// integral of its curves. A constant 3 over a full lifetime of 2 s gives 2 * 3 = 6 of velocity and
// 4 * 1.5 = 6 of distance, as F * T and half F * T squared do.
void ForceModule::ApplyClosedForm(ParticleArrays& p, const float toModule[9], bool apply)
{
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    PolynomialCurve once[3][2], twice[3][2];
    bool usable[3];
    for (int a = 0; a < 3; ++a)
    {
        // Only curves that fit the segmented form run procedurally.
        usable[a] = CanUsePolynomialCurves(*curves[a]);
        if (!usable[a])
            continue;
        // Index 1 holds the upper curve and index 0 the lower, the order the blend below expects.
        BuildPolynomialCurves(*curves[a], once[a][1], once[a][0]);
        twice[a][0] = once[a][0];
        twice[a][1] = once[a][1];
        for (int b = 0; b < 2; ++b)
        {
            once[a][b].Integrate();
            twice[a][b].DoubleIntegrate();
        }
    }
    for (size_t i = 0; i < p.count(); ++i)
    {
        const float inverse = p.inverseStartLifetime[i];
        const float L = inverse != 0.0f ? 1.0f / inverse : std::numeric_limits<float>::infinity();
        const float t = p.agePercent[i] * 0.01f;
        float r[3];
        ForceFactors(p.randomSeed[i], r);
        Vector3f dV(0.0f, 0.0f, 0.0f), dP(0.0f, 0.0f, 0.0f);
        for (int a = 0; a < 3; ++a)
        {
            if (!usable[a])
                continue;
            const float lo1 = once[a][0].EvaluateIntegral(t), hi1 = once[a][1].EvaluateIntegral(t);
            const float lo2 = twice[a][0].EvaluateDoubleIntegral(t), hi2 = twice[a][1].EvaluateDoubleIntegral(t);
            (&dV.x)[a] = L * (lo1 + (hi1 - lo1) * r[a]);
            (&dP.x)[a] = L * L * (lo2 + (hi2 - lo2) * r[a]);
        }
        // The matrix is the same at every age, so turning the integrals once equals turning the
        // force at each moment.
        if (apply)
        {
            dV = Turn(toModule, dV);
            dP = Turn(toModule, dP);
        }
        for (int a = 0; a < 3; ++a)
        {
            p.velocity[a][i] += (&dV.x)[a];
            p.position[a][i] += (&dP.x)[a];
        }
    }
}

void ForceModule::GetDisplacementBounds(Vector3f& lo, Vector3f& hi, const Matrix4x4f& matrix, float T) const
{
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    for (int a = 0; a < 3; ++a)
    {
        // The range is over normalised age, and two integrations in time need the factor T twice.
        const MinMaxRange range = GetDoubleIntegralRange(*curves[a]);
        (&lo.x)[a] = range.min * T * T;
        (&hi.x)[a] = range.max * T * T;
    }
    if (inWorldSpace)
        TurnBox(lo, hi, matrix);
}

namespace
{
const uint32_t kVelocityStream = 0x3C5F7A1Du;
} // namespace

// The curves give a velocity, not a force, so no dt is applied. The result goes into
// animatedVelocity, which integration adds to the particle's own velocity.
void VelocityModule::Update(ParticleArrays& p, size_t first, size_t end, const float toModule[9], bool apply)
{
    MinMaxCurve* curves[3] = {&x, &y, &z};
    for (size_t i = first; i < end; ++i)
    {
        float r[3];
        // ForceFactors adds kForceStream itself, so it is subtracted here and the seed used is
        // randomSeed + kVelocityStream. Unsigned arithmetic makes this exact even when it wraps.
        ForceFactors(p.randomSeed[i] + (kVelocityStream - kForceStream), r);
        const float t = p.agePercent[i] * 0.01f;
        Vector3f V(curves[0]->Evaluate(t, r[0]), curves[1]->Evaluate(t, r[1]), curves[2]->Evaluate(t, r[2]));
        if (apply)
            V = Turn(toModule, V);
        p.animatedVelocity[0][i] += V.x;
        p.animatedVelocity[1][i] += V.y;
        p.animatedVelocity[2][i] += V.z;
    }
}

// Moves the particles by the integral of the velocity curves and leaves velocity alone. A constant
// 3 with a lifetime of 2 s at t = 0.5 gives 2 * 1.5 = 3, one second at speed 3.
void VelocityModule::ApplyClosedForm(ParticleArrays& p, const float toModule[9], bool apply)
{
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    PolynomialCurve once[3][2];
    bool usable[3];
    for (int a = 0; a < 3; ++a)
    {
        // Only curves that fit the segmented form run procedurally.
        usable[a] = CanUsePolynomialCurves(*curves[a]);
        if (!usable[a])
            continue;
        BuildPolynomialCurves(*curves[a], once[a][1], once[a][0]);
        once[a][0].Integrate();
        once[a][1].Integrate();
    }
    for (size_t i = 0; i < p.count(); ++i)
    {
        const float inverse = p.inverseStartLifetime[i];
        const float L = inverse != 0.0f ? 1.0f / inverse : std::numeric_limits<float>::infinity();
        const float t = p.agePercent[i] * 0.01f;
        float r[3];
        ForceFactors(p.randomSeed[i] + (kVelocityStream - kForceStream), r);
        Vector3f dP(0.0f, 0.0f, 0.0f);
        for (int a = 0; a < 3; ++a)
            if (usable[a])
            {
                const float lo = once[a][0].EvaluateIntegral(t), hi = once[a][1].EvaluateIntegral(t);
                (&dP.x)[a] = L * (lo + (hi - lo) * r[a]);
            }
        if (apply)
            dP = Turn(toModule, dP);
        for (int a = 0; a < 3; ++a)
            p.position[a][i] += (&dP.x)[a];
    }
}

void VelocityModule::GetDisplacementBounds(Vector3f& lo, Vector3f& hi, const Matrix4x4f& matrix, float T) const
{
    const MinMaxCurve* curves[3] = {&x, &y, &z};
    for (int a = 0; a < 3; ++a)
    {
        // Clamped against 0 on both sides, so a particle that has not moved yet lies within the
        // range.
        const MinMaxRange range = GetIntegralRange(*curves[a]);
        (&lo.x)[a] = std::fmin(range.min, 0.0f) * T;
        (&hi.x)[a] = std::fmax(range.max, 0.0f) * T;
    }
    if (inWorldSpace)
        TurnBox(lo, hi, matrix);
}

namespace
{
// Turns all eight corners and takes the box around them. Turning just lo and hi would not do,
// because a rotation can swap them or make another corner the outermost.
void TurnBox(Vector3f& lo, Vector3f& hi, const Matrix4x4f& matrix)
{
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f turnedLo(inf, inf, inf), turnedHi(-inf, -inf, -inf);
    const float* m = matrix.m_Data;
    for (int corner = 0; corner < 8; ++corner)
    {
        // Each bit of the number picks a side on one axis: corner 5 is hi.x, lo.y, hi.z.
        const Vector3f c((corner & 1) ? hi.x : lo.x, (corner & 2) ? hi.y : lo.y, (corner & 4) ? hi.z : lo.z);
        // A displacement turns with the matrix but is not moved by it.
        const Vector3f v(m[0] * c.x + m[4] * c.y + m[8] * c.z, m[1] * c.x + m[5] * c.y + m[9] * c.z,
                         m[2] * c.x + m[6] * c.y + m[10] * c.z);
        for (int a = 0; a < 3; ++a)
        {
            (&turnedLo.x)[a] = std::fmin((&turnedLo.x)[a], (&v.x)[a]);
            (&turnedHi.x)[a] = std::fmax((&turnedHi.x)[a], (&v.x)[a]);
        }
    }
    // Written only after the loop, because the corners are read from lo and hi.
    lo = turnedLo;
    hi = turnedHi;
}
} // namespace
