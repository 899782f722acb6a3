/*
 * Moves a list of particles forward by one time step and removes those that have died.
 * StepParticles handles the empty list, self-destruction and the stop flag, then lets Integrate
 * update the particles and the bounds in the shared emitter state. autodestructState is 0 for off,
 * 1 for waiting and 2 once a step has seen particles; an empty list after that triggers
 * destruction in play mode.
 */
#include "Runtime/ParticleSystem/Legacy/ParticleAnimator.h"

#include <cmath>
#include <type_traits>

#include "Runtime/Behaviours/DelayedCallManager.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

namespace
{
XorshiftRandom g_AnimatorRandom(2);

} // namespace

XorshiftRandom& ParticleAnimator::Random()
{
    return g_AnimatorRandom;
}

// f runs from 0 to 255. Two channels are blended at once with a free byte between them; a falling
// channel wraps around and the mask removes the excess. From 200 to 100 with f = 128 the result is
// 150. At f = 255 a blend from 0 to 255 stops at 254.
uint32_t LerpPackedColor(uint32_t a, uint32_t b, uint32_t f)
{
    const uint32_t low = ((a & 0x00FF00FFu) + ((f * ((b & 0x00FF00FFu) - (a & 0x00FF00FFu))) >> 8)) & 0x00FF00FFu;
    const uint32_t high = ((a & 0xFF00FF00u) + f * (((b >> 8) & 0x00FF00FFu) - ((a & 0xFF00FF00u) >> 8))) & 0xFF00FF00u;
    return low | high;
}

ParticleAnimator::ParticleAnimator(MemLabelIdentifier label, ObjectCreationMode mode) : Zazav::Component(label, mode)
{
    const uint8_t alpha[5] = {10, 180, 255, 180, 10};
    for (int i = 0; i < 5; ++i)
        colorAnimation[i] = ColorRGBA32(255, 255, 255, alpha[i]);
}

template <class TransferFunction> void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Zazav::Component::Transfer(transfer);
    transfer.Transfer(doesAnimateColor, "Does Animate Color?");
    transfer.Align();
    static const char* const kKeys[5] = {"colorAnimation[0]", "colorAnimation[1]", "colorAnimation[2]",
                                         "colorAnimation[3]", "colorAnimation[4]"};
    for (int i = 0; i < 5; ++i)
    {
        PackedColorField key{colorAnimation[i]};
        transfer.Transfer(key, kKeys[i]);
    }
    transfer.Transfer(worldRotationAxis, "worldRotationAxis");
    transfer.Transfer(localRotationAxis, "localRotationAxis");
    transfer.Transfer(sizeGrow, "sizeGrow");
    transfer.Transfer(rndForce, "rndForce");
    transfer.Transfer(force, "force");
    transfer.Transfer(damping, "damping");
    transfer.Transfer(stopSimulation, "stopSimulation", 1);
    bool destruct = autodestructState != 0;
    if constexpr (TransferFunction::IsReading())
        destruct = autodestruct;
    transfer.Transfer(destruct, "autodestruct");
    if constexpr (TransferFunction::IsReading())
    {
        autodestruct = destruct;
        // A state that is already 1 or 2 is kept, so reading true again does not forget that
        // particles were seen.
        if (!destruct)
            autodestructState = 0;
        else if (autodestructState == 0)
            autodestructState = 1;
    }
    // NaN becomes 0 as well.
    damping = damping > 0.0f ? (damping < 1.0f ? damping : 1.0f) : 0.0f;
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleAnimator)

bool ParticleAnimator::WouldAutodestruct(const EmitterSharedState& state) const
{
    return autodestructState != 0 && GetPlayModeFlag() &&
           (autodestructState == 2 || (state.hasEmitted && !state.isEmitting));
}

void ParticleAnimator::StepParticles(EmitterParticleList& particles, EmitterSharedState& state, float dt)
{
    if (particles.empty())
    {
        if (WouldAutodestruct(state) && GetGameObjectPtr() != nullptr)
            DestroyObjectAfterDelay(GetGameObjectPtr(), -100.0f);
        return;
    }
    // Ahead of the stop test, so a stopped animator still notes that particles existed.
    if (autodestructState == 1)
        autodestructState = 2;
    if (stopSimulation)
        return;
    // Integrate only widens the bounds, so the old ones must be cleared first.
    state.ResetBounds();
    Integrate(particles, state, dt);
    // Largest size at the end of the longest life: 0.5 with sizeGrow 1 and energy 3 gives 0.5 * 8
    // = 4. Shrinking particles are largest at the start.
    state.grownMaxParticleSize =
        sizeGrow < 0.0f ? state.maxParticleSize : state.maxParticleSize * std::pow(sizeGrow + 1.0f, state.maxEnergy);
}

void ParticleAnimator::Integrate(EmitterParticleList& particles, EmitterSharedState& state, float dt)
{
    GameObject* go = GetGameObjectPtr();
    Transform* t = go != nullptr ? go->GetTransform() : nullptr;
    Vector3f axis;
    if (state.simulateInWorldSpace)
        axis = (t != nullptr ? t->TransformDirection(localRotationAxis) : localRotationAxis) + worldRotationAxis;
    else
        axis = (t != nullptr ? t->InverseTransformDirection(worldRotationAxis) : worldRotationAxis) + localRotationAxis;
    // The power of dt makes damping independent of the step length: 0.25 over 0.5 s keeps half the
    // velocity, two such steps a quarter.
    const float d = std::pow(damping, dt);
    const float g = std::pow(sizeGrow + 1.0f, dt);
    uint32_t keys[5];
    // Reversed because energy counts down: keys[0] is the death colour.
    for (int i = 0; i < 5; ++i)
        keys[i] = colorAnimation[4 - i].GetUInt32();
    const Vector3f turn = axis * dt;
    // A local copy: the colour's byte stores could alias the shared state
    // and force it through memory on every draw.
    XorshiftRandom random = Random();
    // The list's size and data in locals for the same reason.
    EmitterParticle* data = particles.data();
    size_t count = particles.size();
    const bool animateColor = doesAnimateColor;
    const Vector3f f3 = force * dt, r3 = rndForce * dt;
    Vector3f lo = state.boundsMin, hi = state.boundsMax;
    // i moves on only past a living particle. A dead one is replaced by the last, which is then
    // tested in the same slot, so list order is not kept.
    for (size_t i = 0; i < count;)
    {
        EmitterParticle& p = data[i];
        p.energy -= dt;
        // Written as a negation so that a NaN energy counts as dead.
        if (!(p.energy > 0.0f))
        {
            p = data[--count];
            continue;
        }
        if (animateColor)
        {
            // The cap keeps k at 3 or less, so keys[k + 1] exists. Energy 1.25 of 2 gives t4 =
            // 2.5, k = 2 and f = 128, about midway between colorAnimation[2] and
            // colorAnimation[1].
            const float t4 = std::fmin(p.energy * 4.0f / p.startEnergy, 3.99999f);
            // A NaN ratio (0 / 0 is impossible here, energy > 0) or a
            // negative start energy shows the death key.
            const uint32_t k = t4 > 0.0f ? uint32_t(t4) : 0u;
            const float frac = t4 > 0.0f ? t4 - float(k) : 0.0f;
            const uint32_t f = uint32_t(frac * 255.0f + 0.5f);
            p.color.SetUInt32(LerpPackedColor(keys[k], keys[k + 1], f));
        }
        Vector3f v = p.velocity;
        v.x = d * v.x + f3.x + r3.x * random.SignedUnit();
        v.y = d * v.y + f3.y + r3.y * random.SignedUnit();
        v.z = d * v.z + f3.z + r3.z * random.SignedUnit();
        v = v + Cross(turn, v);
        p.velocity = v;
        p.position = p.position + v * dt;
        p.size *= g;
        lo = Min(lo, p.position);
        hi = Max(hi, p.position);
        p.rotation += p.angularVelocity * dt;
        ++i;
    }
    particles.resize_uninitialized(count);
    state.boundsMin = lo;
    state.boundsMax = hi;
    // Without this write-back the next step would draw the same numbers again.
    Random() = random;
}
