// Sub-emitters: the per-update snapshot of a parent's sub-emitter systems,
// the requests its births and deaths write during its job, and their
// hand-off into the sub-emitter systems on the main thread.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/ParticleSystem/Modules/ParticleEvaluation.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

namespace
{
// Ceiling on what EstimateSubEmitterRequests returns, however many particles or steps there are.
const int32_t kMaxSubEmitterRequests = 1024;

// A listed sub-emitter that resolved to an active system. The id is copied in so that the sort
// orders by a stable number instead of by address.
struct Usable
{
    ParticleSystem* system;
    int32_t type;
    int32_t id;
    uint32_t properties;
};

ColorRGBA32 Packed(uint32_t bits)
{
    ColorRGBA32 c;
    c.SetUInt32(bits);
    return c;
}
} // namespace

// A list of exactly one entry whose object cannot be found counts as empty. Longer lists report
// their full size without a lookup, so two dead entries still give 2.
int32_t SubModule::GetSubEmitterCount() const
{
    if (subEmitters.size() == 1)
    {
        const int32_t id = subEmitters[0].emitter.GetInstanceID();
        if (DereferenceInstanceID(id) == nullptr)
            return 0;
    }
    return int32_t(subEmitters.size());
}

// Writes the usable systems in the order births, collisions, deaths and returns how many there
// are. Both output arrays need room for subEmitters.size() entries; properties may be null. A
// disabled module returns 0 with all three counts at 0.
int32_t SubModule::GetSubEmitters(ParticleSystem** systems, uint32_t* properties, int32_t& births, int32_t& collisions,
                                  int32_t& deaths) const
{
    births = collisions = deaths = 0;
    if (!enabled)
        return 0;
    const size_t n = subEmitters.size();
    const size_t kOnStack = 64;
    Usable onStack[kOnStack];
    dynamic_array<Usable> onHeap(kMemTempAlloc);
    Usable* usable = onStack;
    if (n > kOnStack)
    {
        onHeap.resize_uninitialized(n);
        usable = onHeap.data();
    }
    size_t taken = 0;
    for (const SubEmitterData& entry : subEmitters)
    {
        // Going through the instance ID turns a destroyed target into null, and the type test
        // guards the cast below.
        Object* object = DereferenceInstanceID(entry.emitter.GetInstanceID());
        if (object == nullptr || !object->Is<ParticleSystem>())
            continue;
        ParticleSystem* system = static_cast<ParticleSystem*>(object);
        if (!system->IsActiveInHierarchy())
            continue;
        usable[taken++] = Usable{system, entry.type, system->GetInstanceID(), uint32_t(entry.properties)};
    }
    // Sorting by type, then ID, groups the three kinds and puts repeats of one system side by
    // side. Both the duplicate test and the counting below depend on that.
    std::sort(usable, usable + taken,
              [](const Usable& a, const Usable& b) { return a.type != b.type ? a.type < b.type : a.id < b.id; });
    int32_t j = 0;
    for (size_t k = 0; k < taken; ++k)
    {
        const Usable& u = usable[k];
        // A system listed twice for the same kind is used once; listed for birth and for death, it
        // stays in both groups.
        if (k > 0 && usable[k - 1].type == u.type && usable[k - 1].system == u.system)
            continue;
        systems[j] = u.system;
        if (properties != nullptr)
            properties[j] = u.properties;
        ++j;
        // Each count comes from the running total. With 2 births, 1 collision and 1 death, j runs
        // 1, 2, 3, 4: births ends at 2, collisions at 3 - 2 = 1, deaths at 4 - 2 - 1 = 1.
        if (u.type == kSubEmitterBirth)
            births = j;
        else if (u.type == kSubEmitterCollision)
            collisions = j - births;
        else
            deaths = j - births - collisions;
    }
    return j;
}

// Takes the snapshot through GetSubEmitters, then readies each child for requests. A request's
// propertyIndex is a position in this snapshot, so the entries must stay as they are until
// DispatchSubEmitterRequests has run.
int32_t ParticleSystem::SetUpSubEmitters()
{
    const SubModule& sub = modules->sub;
    const int32_t listed = int32_t(sub.subEmitters.size());
    const size_t kOnStack = 64;
    ParticleSystem* systemsOnStack[kOnStack];
    uint32_t propertiesOnStack[kOnStack];
    dynamic_array<ParticleSystem*> systemsOnHeap(kMemTempAlloc);
    dynamic_array<uint32_t> propertiesOnHeap(kMemTempAlloc);
    ParticleSystem** systems = systemsOnStack;
    uint32_t* properties = propertiesOnStack;
    // GetSubEmitters fills at most one slot per listed entry, so the list size is enough for both
    // buffers.
    if (size_t(listed) > kOnStack)
    {
        systemsOnHeap.resize_uninitialized(size_t(listed));
        propertiesOnHeap.resize_uninitialized(size_t(listed));
        systems = systemsOnHeap.data();
        properties = propertiesOnHeap.data();
    }
    int32_t births = 0, collisions = 0, deaths = 0;
    const int32_t total = sub.GetSubEmitters(systems, properties, births, collisions, deaths);
    state.subEmitterEntries.clear();
    state.subEmitterEntries.resize_initialized(size_t(total));
    state.birthCount = births;
    state.collisionCount = collisions;
    state.deathCount = deaths;
    for (int32_t e = 0; e < total; ++e)
    {
        ParticleSystem& S = *systems[e];
        SubEmitterEntry& entry = state.subEmitterEntries[size_t(e)];
        // Only births are spread over a parent particle's life, so only they need a delay and a
        // duration. A child that does not loop, with length 2 and delay 0.5, emits while the
        // parent particle's age runs from 0.5 up to 2.5 seconds.
        if (e < births)
        {
            const float r = RandomFromSeed(S.mainSettings.randomSeed);
            entry.startDelayValue = EvaluateWithFactor(S.mainSettings.startDelay, 0.0f, r);
            entry.emitDuration = S.mainSettings.looping ? FLT_MAX : S.mainSettings.lengthInSec;
        }
        // Its optional arrays match its modules before requests reach it.
        S.UpdateOptionalGroups();
        // EmitBirth and QueueSubEmitterRequest work from this copy, not from the child's own
        // module.
        entry.emissionSettings = S.emissionModule;
        S.state.emissionStopped = true;
        S.state.proceduralInvalid = true;
        S.state.isSubEmitter = true;
        entry.properties = properties[e];
        entry.system = &S;
    }
    return total;
}

// Predicts how many requests one update may write by replaying its emission steps. The replay uses
// a local emission state, so the real generator and rate remainders do not move. The result lies
// between 0 and kMaxSubEmitterRequests.
int32_t ParticleSystem::EstimateSubEmitterRequests(bool fixedStep, float dt, int32_t n)
{
    if (n <= 0)
        return 0;
    ParticleEmissionState emission;
    emission.random = SeedXorshift128(mainSettings.randomSeed);
    // In the update's own scaled time: an unscaled span stepped by a scaled
    // step falls short above speed 1.
    const float span = std::fmax(mainSettings.simulationSpeed, 0.0f) * dt;
    const float e = QuantizeStep(fixedStep, span);
    // The negated test also sends NaN out here. The loop below counts down by e and needs a step
    // of real size to end.
    if (!(e >= 0.0001f))
        return 0;
    const int64_t limit = kMaxSubEmitterRequests;
    // f is the number of particles alive so far, g its sum over the steps, since each live
    // particle may write in each step. With 10 alive and two steps adding 5 each, f goes 15, 20
    // and g 15, 35, so the estimate is (20 + 35 + 5) * n.
    int64_t f = int64_t(particles->count()), g = 0;
    if (emissionModule.enabled)
    {
        const float length = mainSettings.lengthInSec;
        float p = state.playbackTime, m = span;
        while (m >= e)
        {
            m -= e;
            float t = p + (span - m);
            float s = e;
            if (mainSettings.looping)
                t = std::fmod(t, length);
            else
            {
                // Without looping, time stops at the length and the step shrinks to match: for
                // length 5, p at 4.75 and t at 5.25, t becomes 5 and s 0.25.
                t = std::fmin(length, t);
                s = t - p;
            }
            uint64_t continuous = 0;
            f += int64_t(emissionModule.EmitOverDistance(emission, state.emitterVelocity, t, s, length) +
                         emissionModule.EmitOverTime(emission, continuous, p, t, length));
            g += f;
            p = t;
            // Past the limit, further steps could not change the capped result.
            if (g * n >= limit)
                break;
        }
    }
    const int64_t estimate = (f + g + 5) * int64_t(n);
    return int32_t(std::min(estimate, limit));
}

// The velocity is the simulated part plus the animated part. With moveWithTransform at 1 the
// stored values are returned as they are; otherwise both go through emitterMatrix, the velocity as
// a direction without the translation.
void ParticleSystem::GetParticleWorldMotion(size_t i, Vector3f& position, Vector3f& velocity) const
{
    const ParticleArrays& p = *particles;
    position = Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]);
    velocity = Vector3f(p.velocity[0][i] + p.animatedVelocity[0][i], p.velocity[1][i] + p.animatedVelocity[1][i],
                        p.velocity[2][i] + p.animatedVelocity[2][i]);
    if (mainSettings.moveWithTransform != 1)
    {
        position = state.emitterMatrix.MultiplyPoint3(position);
        velocity = state.emitterMatrix.MultiplyVector3(velocity);
    }
}

// Fills one request from particle i and lets the entry's emission settings decide the count. A
// birth can append two requests, one by distance and one by time; a collision or death appends at
// most one. index counts within its own kind, and es is advanced for the caller.
void ParticleSystem::QueueSubEmitterRequest(ParticleEmissionState& es, const SubEmitterEntry& entry, int kind,
                                            int32_t index, size_t i, float t, float step, float duration)
{
    ParticleArrays& p = *particles;
    Vector3f position, velocity;
    GetParticleWorldMotion(i, position, velocity);
    // Turns the index within a kind into a position in subEmitterEntries. With 2 births and 1
    // collision, death 0 becomes 0 + 2 + 1 = 3.
    const int32_t propertyIndex = kind == kSubEmitterBirth       ? index
                                  : kind == kSubEmitterCollision ? index + state.birthCount
                                                                 : index + state.birthCount + state.collisionCount;
    const uint32_t flags = entry.properties;
    SubEmitterRequest r{};
    // A property that is not inherited gets a neutral value (white, size 1, angle 0), because
    // EmitFromRequest passes all of them on as overrides.
    r.color = (flags & kSubEmitterInheritColor) ? p.color[i] : 0xFFFFFFFFu;
    for (int a = 0; a < 3; ++a)
    {
        r.position[a] = (&position.x)[a];
        r.velocity[a] = (&velocity.x)[a];
        r.size[a] = (flags & kSubEmitterInheritSize) ? p.size[p.uses3DSize ? a : 0][i] : 1.0f;
        r.rotation[a] = (flags & kSubEmitterInheritRotation) ? p.rotation[p.uses3DRotation ? a : 2][i] : 0.0f;
        r.axis[a] = (flags & kSubEmitterInheritRotation) && p.usesAxisOfRotation ? p.axisOfRotation[a][i] : 0.0f;
    }
    r.propertyIndex = propertyIndex;
    r.timeStep = step;
    r.time = t;
    r.age = 0.0f;
    // Each append stores es as it stands at that moment. When the list is full the request is
    // dropped and the particle simulation goes on.
    auto append = [&](uint64_t count, uint64_t extra)
    {
        if (state.requestCount >= state.requestCapacity ||
            size_t(state.requestCount) >= state.subEmitterRequests.size())
            return;
        r.emission = es;
        r.count = count;
        r.extra = extra;
        state.subEmitterRequests[size_t(state.requestCount++)] = r;
    };
    const EmissionModule& settings = entry.emissionSettings;
    // Collisions and deaths happen at one instant, so the rates are ignored and only the first
    // burst gives the count. Without a burst nothing is written.
    if (kind != kSubEmitterBirth)
    {
        if (settings.m_BurstCount <= 0)
            return;
        const int32_t lo = settings.cnt[0], hi = settings.cntmax[0];
        const int32_t n = RandomRangeInt(es.random, lo, hi);
        if (n > 0)
            append(uint64_t(n), 0);
        return;
    }
    // Keeps the interval from starting before emission does: at t 0.01 with a step of 0.02, from
    // is 0 and not -0.01.
    const float from = std::fmax(t - step, 0.0f);
    const uint64_t byDistance = settings.EmitOverDistance(es, velocity, t, step, duration);
    if (byDistance != 0)
        append(byDistance, byDistance);
    uint64_t continuous = 0;
    const uint64_t byTime = settings.EmitOverTime(es, continuous, from, t, duration);
    if (byTime != 0)
        append(byTime, continuous);
}

// Places each particle of [first, end) on the timeline of every birth entry and queues what is due
// in this step. dt4 holds the steps of four neighbouring particles, counted from first.
void ParticleSystem::EmitBirth(size_t first, size_t end, const float dt4[4])
{
    if (state.birthCount <= 0 || state.requestCapacity <= 0)
        return;
    ParticleArrays& p = *particles;
    for (int32_t e = 0; e < state.birthCount; ++e)
    {
        const SubEmitterEntry& entry = state.birthEntries()[e];
        const float D = entry.startDelayValue, E = entry.emitDuration;
        const float R = entry.emissionSettings.rateOverTime.scalar + entry.emissionSettings.rateOverDistance.scalar;
        // Only the first two birth entries can keep their fractional emission per particle, and
        // only if the arrays for them exist.
        const bool stored = e < 2 && p.emitAccumulatorCount > e;
        for (size_t i = first; i < end; ++i)
        {
            const float inverse = p.inverseStartLifetime[i];
            // Age in seconds less the start delay. At 25 percent with an inverse lifetime of 0.5,
            // the age is 0.25 / 0.5 = 0.5; a delay of 0.2 leaves 0.3.
            const float a = p.agePercent[i] * 0.01f / inverse - D;
            if (!(a >= 0.0f && a < E))
                continue;
            ParticleEmissionState es;
            es.random = SeedXorshift128(state.emissionState.random.x);
            if (stored)
                es.rateRemainder = p.emitAccumulator[e][i];
            else
            {
                // With no stored remainder, it is derived from the time emitted so far: 0.35
                // seconds at a rate of 10 gives 3.5, so 0.5 carries over.
                const float v = a * R;
                es.rateRemainder = v - std::floor(v);
            }
            QueueSubEmitterRequest(es, entry, kSubEmitterBirth, e, i, a, dt4[(i - first) & 3], E);
            // Must follow the queue call, which moved the remainder on; otherwise the same
            // fraction would be used again in the next step.
            if (stored)
                p.emitAccumulator[e][i] = es.rateRemainder;
        }
    }
}

// Queues one request per death entry for particle i. The duration argument has no effect on this
// kind, while the small time and step travel on to the child.
void ParticleSystem::WriteDeathRequests(size_t i)
{
    if (state.deathCount <= 0 || state.requestCapacity <= 0)
        return;
    const SubEmitterEntry* deaths = state.deathEntries();
    for (int32_t d = 0; d < state.deathCount; ++d)
    {
        // The parent's generator does not move in a kill pass: every death
        // of one pass draws the same count.
        ParticleEmissionState es;
        es.random = SeedXorshift128(state.emissionState.random.x);
        QueueSubEmitterRequest(es, deaths[d], kSubEmitterDeath, d, i, 0.0001f, 0.0001f, 1.0f);
    }
}

// Hands the requests over in the order they were written and then empties the list, so that none
// is emitted twice. The entries hold plain pointers, so the systems must still exist at this
// point.
void ParticleSystem::DispatchSubEmitterRequests()
{
    const int32_t n = std::min<int32_t>(state.requestCount, int32_t(state.subEmitterRequests.size()));
    for (int32_t k = 0; k < n; ++k)
    {
        const SubEmitterRequest& r = state.subEmitterRequests[size_t(k)];
        if (r.propertyIndex < 0 || size_t(r.propertyIndex) >= state.subEmitterEntries.size())
            continue;
        ParticleSystem* S = state.subEmitterEntries[size_t(r.propertyIndex)].system;
        if (S != nullptr)
            S->EmitFromRequest(r);
    }
    state.requestCount = 0;
}

// Runs on the child. It builds a frame at the parent particle, adds the requested particles there,
// steps them forward by the request's age and closes any gap left by those that died on the way.
void ParticleSystem::EmitFromRequest(const SubEmitterRequest& r)
{
    if (r.count == 0)
        return;
    const Vector3f velocity(r.velocity[0], r.velocity[1], r.velocity[2]);
    const float length = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
    const Vector3f d = length > 0.00001f ? velocity * (1.0f / length) : Vector3f(0.0f, 0.0f, 0.0f);
    // The look basis: third column along the parent's motion.
    const float a = std::fabs(d.z);
    // Picks an up vector that leans away from the motion: moving along z gives (0, 1, 0), moving
    // along y gives (0, 0, 1). If side still comes out near zero, or the parent stands still, the
    // basis stays the identity.
    const Vector3f up(0.0f, a, 1.0f - a);
    Matrix3x3f B = Matrix3x3f::identity;
    const Vector3f side = Cross(up, d);
    const float sideLength = Magnitude(side);
    if (length >= 0.00001f && sideLength >= 0.00001f)
    {
        const Vector3f x = side * (1.0f / sideLength);
        const Vector3f y = Cross(d, x);
        if (std::fabs(SqrMagnitude(y) - 1.0f) <= 0.000001f)
            for (int row = 0; row < 3; ++row)
            {
                B.Get(row, 0) = (&x.x)[row];
                B.Get(row, 1) = (&y.x)[row];
                B.Get(row, 2) = (&d.x)[row];
            }
    }
    B.MultiplyInPlace(state.emitterRotation);
    Matrix4x4f F = Matrix4x4f::identity;
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            F.Get(row, c) = B.Get(row, c);
    F.Get(0, 3) = r.position[0];
    F.Get(1, 3) = r.position[1];
    F.Get(2, 3) = r.position[2];
    Vector3f v = velocity;
    // The request is in world space. A child that does not simulate there needs both the frame and
    // the velocity brought into its own space.
    if (mainSettings.moveWithTransform != 1)
    {
        Matrix4x4f local;
        MultiplyMatrices4x4(state.emitterInverse, F, local);
        F = local;
        v = state.emitterInverse.MultiplyVector3(velocity);
    }
    TimeManager* time = GetTimeManagerPtr();
    const float h = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
    float age = r.age;
    float t = r.time;
    // A looping child accepts requests for the parent particle's whole life, so the time can pass
    // its length: 7 seconds with length 5 becomes 2.
    if (mainSettings.looping)
        t = std::fmod(t, mainSettings.lengthInSec);
    InitialModule& initial = renderModules->initial;
    // These overrides sit in the module itself, so they are set just for InitNewParticles and put
    // back to neutral right after. Left in place, they would also reach particles from later
    // emission.
    initial.SetEmitOverrides(Packed(r.color), Vector3f(r.size[0], r.size[1], r.size[2]),
                             Vector3f(r.rotation[0], r.rotation[1], r.rotation[2]),
                             Vector3f(r.axis[0], r.axis[1], r.axis[2]));
    // A negative maximum counts as 0. The request is cut to the limit while still 64 bits wide,
    // and the store may grant fewer than asked.
    const size_t limit = size_t(std::max(initial.maxNumParticles, 0));
    ParticleArrays::NewParticles added =
        particles->allocateNewParticles(size_t(std::min<uint64_t>(r.count, limit)), limit);
    const bool setAxis = r.axis[0] * r.axis[0] + r.axis[1] * r.axis[1] + r.axis[2] * r.axis[2] < 0.00001f;
    size_t n = added.granted;
    InitNewParticles(added.first, n, t, r.timeStep, 0.0f, r.extra, r.emission, F, true, v, setAxis);
    initial.SetEmitOverrides(Packed(0xFFFFFFFFu), Vector3f(1.0f, 1.0f, 1.0f), Vector3f(0.0f, 0.0f, 0.0f),
                             Vector3f(0.0f, 0.0f, 0.0f));
    // First index 0 means the store was empty, so the child may not be updating yet. It is
    // started, but its own emission stays stopped.
    if (added.first == 0)
    {
        StartSubEmitterSystem();
        state.emissionStopped = true;
        state.stopTime = time != nullptr ? time->GetCurTimeDouble() : 0.0;
    }
    if (h > 0.0001f)
    {
        const float dt4[4] = {h, h, h, h};
        // Catches up in fixed steps. ParticleStep lowers n as particles die, and the loop ends
        // early once none is left. Requests built by QueueSubEmitterRequest have age 0 and skip
        // it.
        while (age >= h && n > 0)
        {
            age -= h;
            ParticleStep(added.first, dt4, &n);
        }
    }
    added.granted = n;
    particles->compactNewParticles(added);
}

// Puts the child into the playing state without letting it emit by itself, then has it updated.
// Repeated calls are harmless, since JoinUpdateList ignores a system already listed.
void ParticleSystem::StartSubEmitterSystem()
{
    if (GetGameObjectPtr() == nullptr || !IsActiveInHierarchy())
        return;
    if (state.playState != ParticlePlaybackState::kPlaying)
    {
        state.playState = ParticlePlaybackState::kPlaying;
        state.emissionStopped = true;
    }
    JoinUpdateList();
}

// Swapping with empty local arrays gives the storage up when the function returns. The counts go
// to zero with it, so EmitBirth and WriteDeathRequests return at once.
void ParticleSystem::FreeSubEmitterData()
{
    dynamic_array<SubEmitterEntry> noEntries(kMemTempAlloc);
    state.subEmitterEntries.swap(noEntries);
    dynamic_array<SubEmitterRequest> noRequests(kMemTempAlloc);
    state.subEmitterRequests.swap(noRequests);
    state.birthCount = state.collisionCount = state.deathCount = 0;
    state.requestCount = state.requestCapacity = 0;
}
