/*
 * Steps the older emitters: UpdateAllEmitters walks a global circular list of active emitters and
 * calls StepFrame on each. A step refreshes the shared state, turns the emission settings into a
 * particle count, appends zeroed particles and hands them to the virtual InitNewParticles. It then
 * passes the same list and state to the animator and the collider, and marks the renderer for an
 * update. The roll, path and finish helpers make the random draws for concrete emitters. Emitters
 * enter and leave the list through SetActiveInList as they load, deactivate or are destroyed.
 */
#include "Runtime/ParticleSystem/Legacy/ParticleEmitter.h"

#include <cmath>
#include <limits>
#include <type_traits>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticleRenderer.h"
#include "Runtime/ParticleSystem/Legacy/ParticleAnimator.h"
#include "Runtime/ParticleSystem/Legacy/WorldParticleCollider.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

namespace
{
XorshiftRandom g_EmitterRandom(5);

// The head of the active-emitter list: circular, so an empty list points
// at itself.
EmitterListNode g_ActiveHead;

EmitterListNode& Head()
{
    // The links start null and are set on first use, so list code must reach the head through
    // Head(), not through the global.
    if (g_ActiveHead.next == nullptr)
    {
        g_ActiveHead.next = &g_ActiveHead;
        g_ActiveHead.prevNext = &g_ActiveHead.next;
    }
    return g_ActiveHead;
}

// The node before `node` in walking order, through its previous element's
// next pointer (the head's own field included).
EmitterListNode* PreviousNode(EmitterListNode* node)
{
    return reinterpret_cast<EmitterListNode*>(reinterpret_cast<char*>(node->prevNext) -
                                              offsetof(EmitterListNode, next));
}

float ClampEnergy(float e)
{
    // NaN becomes 0 as well.
    return e > 0.0f ? (e < 1e20f ? e : 1e20f) : 0.0f;
}

Transform* TransformOf(const ParticleEmitter& e)
{
    GameObject* go = e.GetGameObjectPtr();
    return go != nullptr ? go->GetTransform() : nullptr;
}
} // namespace

void EmitterSharedState::ResetBounds()
{
    // An inside-out box: the first GrowBounds with (1, 2, 3) sets both corners to that point.
    // Until then min stays above max.
    const float inf = std::numeric_limits<float>::infinity();
    boundsMin = Vector3f(inf, inf, inf);
    boundsMax = Vector3f(-inf, -inf, -inf);
}

XorshiftRandom& ParticleEmitter::Random()
{
    return g_EmitterRandom;
}

ParticleEmitter::ParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode)
    : Zazav::Component(label, mode), m_Particles(kMemParticles)
{
    m_ListNode.emitter = this;
}

ParticleEmitter::~ParticleEmitter()
{
    // The list holds raw pointers, so an emitter must be unlinked before its memory goes. After
    // CleanupOnDestroy this call finds it unlinked and does nothing.
    SetActiveInList(false);
}

void ParticleEmitter::CleanupOnDestroy()
{
    SetActiveInList(false);
    Zazav::Component::CleanupOnDestroy();
}

template <class TransferFunction> void ParticleEmitter::Transfer(TransferFunction& transfer)
{
    Zazav::Component::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
    transfer.Transfer(m_Emit, "m_Emit");
    transfer.Align();
    transfer.Transfer(minSize, "minSize");
    transfer.Transfer(maxSize, "maxSize");
    transfer.Transfer(minEnergy, "minEnergy");
    transfer.Transfer(maxEnergy, "maxEnergy");
    transfer.Transfer(minEmission, "minEmission");
    transfer.Transfer(maxEmission, "maxEmission");
    transfer.Transfer(worldVelocity, "worldVelocity");
    transfer.Transfer(localVelocity, "localVelocity");
    transfer.Transfer(rndVelocity, "rndVelocity");
    transfer.Transfer(emitterVelocityScale, "emitterVelocityScale");
    // Version-1 data holds a scale 40 times larger: a stored 2 becomes 0.05. The division has to
    // follow the read of this field.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        if (transfer.IsStoredVersionAtMost(1))
            emitterVelocityScale /= 40.0f;
    transfer.Transfer(tangentVelocity, "tangentVelocity");
    transfer.Transfer(angularVelocity, "angularVelocity");
    transfer.Transfer(rndAngularVelocity, "rndAngularVelocity");
    transfer.Transfer(rndRotation, "rndRotation");
    transfer.Transfer(simulateInWorldSpace, "Simulate in Worldspace?");
    transfer.Transfer(m_OneShot, "m_OneShot");
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleEmitter)

// ---- emission ----

uint32_t ParticleEmitter::ComputeCapacity() const
{
    // A stream needs room for rate times lifetime, a one-shot for a single burst. The defaults 50
    // and 3 give 150, and the near-one added below makes it 151, because the float sum already
    // rounds to the next whole number.
    const float wanted = m_OneShot ? maxEmission : maxEmission * maxEnergy;
    if (!(wanted >= 0.0f))
        return 0;
    const float cap = std::fmin(wanted, float(kMaxEmitterParticles)) + (m_OneShot ? 0.5f : 0.99999994f);
    // A negative or NaN setting reserves nothing (never a wrapped count).
    if (!(cap >= 0.0f))
        return 0;
    return uint32_t(cap);
}

void ParticleEmitter::EmitForFrame(float dt)
{
    const uint32_t cap = ComputeCapacity();
    if (m_Particles.capacity() < cap)
        m_Particles.reserve(cap);
    float n = Random().Range(minEmission, maxEmission);
    if (float(cap) < n)
        n = float(cap);
    if (!(n > 0.0f))
        n = 0.0f;
    uint32_t count = 0;
    // A one-shot fires only into an empty list, so it can fire again once its last particle is
    // gone.
    if (m_OneShot)
        count = m_Particles.empty() ? uint32_t(n + 0.5f) : 0u;
    else
    {
        // Fractions of a particle carry over: at 50 per second and dt 0.03, 1.5 gives one particle
        // and keeps 0.5, so the next such frame gives two.
        const float a = n * dt + emissionAccumulator;
        const float whole = a > 0.0f ? std::floor(a) : 0.0f;
        count = uint32_t(whole);
        emissionAccumulator = a - whole;
    }
    // Particles that do not fit are dropped, not postponed: the accumulator has already given up
    // their whole part.
    const size_t room = m_Particles.capacity() > m_Particles.size() ? m_Particles.capacity() - m_Particles.size() : 0;
    if (count > room)
        count = uint32_t(room);
    // Previous and current bracket the emitter's movement in this frame, which PathPoint and
    // ComputeEmissionFrame use. In local space both are zero, so movement adds nothing.
    previousEmitterPosition = currentEmitterPosition;
    if (simulateInWorldSpace)
    {
        if (Transform* t = TransformOf(*this))
            currentEmitterPosition = t->GetPosition();
    }
    else
        currentEmitterPosition = previousEmitterPosition = Vector3f(0, 0, 0);
    if (count >= 1)
        SpawnParticles(int(count), dt > 1e-5f ? 1.0f / dt : 1.0f);
}

void ParticleEmitter::SpawnParticles(int count, float invDt)
{
    if (count <= 0)
        return;
    // Without the snap, the first particles would be spread from a stale position to the emitter's
    // present one.
    if (firstEmission)
    {
        SnapEmitterPosition();
        firstEmission = 0;
    }
    const size_t old = m_Particles.size();
    const size_t newSize = std::min<size_t>(old + size_t(count), kMaxEmitterParticles);
    if (newSize == old)
        return;
    EmitterParticle zero = {};
    m_Particles.resize_initialized(newSize, zero);
    if (m_Particles.size() != newSize)
        return;
    Vector3f velocity;
    Matrix3x3f matrix;
    ComputeEmissionFrame(invDt, velocity, matrix);
    InitNewParticles(m_Particles, velocity, matrix, old);
}

void ParticleEmitter::ComputeEmissionFrame(float invDt, Vector3f& emitterVelocity, Matrix3x3f& emissionMatrix)
{
    Transform* t = TransformOf(*this);
    if (simulateInWorldSpace)
    {
        emissionMatrix.SetIdentity();
        if (t != nullptr)
        {
            currentEmitterPosition = t->GetPosition();
            QuaternionToMatrix3x3(t->GetRotation(), emissionMatrix);
        }
        // A move of 0.1 in a dt of 0.02 is 5 units per second, of which the default scale of 0.05
        // passes on 0.25.
        emitterVelocity = emissionMatrix.MultiplyVector3(localVelocity) + worldVelocity +
                          (currentEmitterPosition - previousEmitterPosition) * invDt * emitterVelocityScale;
    }
    else
    {
        emissionMatrix.SetIdentity();
        // Particles live in the emitter's space here, so the world velocity is turned into it and
        // the emitter's own movement is not inherited.
        emitterVelocity = localVelocity + (t != nullptr ? t->InverseTransformDirection(worldVelocity) : worldVelocity);
    }
}

void ParticleEmitter::RollEnergy(EmitterParticle& p, XorshiftRandom& random, float dt) const
{
    p.startEnergy = ClampEnergy(random.Range(minEnergy, maxEnergy));
    // Energy starts above startEnergy: a roll of 3 with dt 0.02 gives 3.021. Code that divides the
    // two must expect ratios above 1 and a startEnergy of 0.
    p.energy = p.startEnergy + dt + 0.001f;
}

Vector3f ParticleEmitter::PathPoint(XorshiftRandom& random, const Vector3f& emitterVelocity, float dt) const
{
    Vector3f position = previousEmitterPosition;
    // tau lies in (0, dt], a random age within the frame. The second draw separately picks a point
    // on the emitter's path.
    const float tau = (1.0f - random.Float()) * dt;
    position = position + emitterVelocity * tau;
    position = position + (currentEmitterPosition - previousEmitterPosition) * random.Float();
    return position;
}

Vector3f ParticleEmitter::RandomVelocity(XorshiftRandom& random, const Matrix3x3f& emissionMatrix) const
{
    const float z = random.SignedUnit();
    const float phi = random.Angle();
    // The cube root spreads points evenly through the ball instead of crowding its centre: a draw
    // of 0.125 gives radius 0.5, and half the radius holds an eighth of the volume.
    const float radius = std::cbrt(random.Float());
    const float ring = std::sqrt(std::fmax(0.0f, 1.0f - z * z));
    const Vector3f q(radius * ring * std::cos(phi), radius * ring * std::sin(phi), radius * z);
    return emissionMatrix.MultiplyVector3(Scale(q, rndVelocity));
}

void ParticleEmitter::FinishSpin(EmitterParticle& p, XorshiftRandom& random) const
{
    // Without rndRotation no number is drawn, so switching it shifts the later draws of that
    // generator.
    p.rotation = rndRotation ? random.Angle() : 0.0f;
    p.angularVelocity = (angularVelocity + rndAngularVelocity * random.SignedUnit()) / 360.0f * 2.0f * 3.14159265f;
}

void ParticleEmitter::FinishSize(EmitterParticle& p, XorshiftRandom& random) const
{
    p.color = ColorRGBA32(255, 255, 255, 255);
    p.size = random.Range(minSize, maxSize);
}

void ParticleEmitter::FinishParticle(EmitterParticle& p, XorshiftRandom& random, const Matrix3x3f& emissionMatrix) const
{
    // Adds to the stored velocity, so the initialiser must set the particle's base velocity before
    // this call.
    p.velocity = p.velocity + RandomVelocity(random, emissionMatrix);
    FinishSpin(p, random);
    FinishSize(p, random);
}

// ---- lifecycle ----

void ParticleEmitter::SnapEmitterPosition()
{
    Transform* t = TransformOf(*this);
    if (simulateInWorldSpace && t != nullptr)
        currentEmitterPosition = previousEmitterPosition = t->GetPosition();
    else
        currentEmitterPosition = previousEmitterPosition = Vector3f(0, 0, 0);
}

void ParticleEmitter::AfterLoad(int mode)
{
    Zazav::Component::AfterLoad(mode);
    if (IsActiveInHierarchy())
        SnapEmitterPosition();
    // An emptied list lets EmitForFrame fire the burst again.
    if (m_OneShot)
        DropAllParticles();
    // Membership follows hierarchy activity alone; m_Enabled is tested in StepFrame.
    SetActiveInList(IsActiveInHierarchy());
}

void ParticleEmitter::DropAllParticles()
{
    m_Particles.resize_uninitialized(0);
    SetActiveInList(IsActiveInHierarchy());
}

void ParticleEmitter::Deactivate(int mode)
{
    m_State.hasEmitted = 0;
    SetActiveInList(false);
    Zazav::Component::Deactivate(mode);
}

void ParticleEmitter::SetActiveInList(bool active)
{
    // Repeated calls change nothing. While linked, the neighbours hold this node's address, so the
    // emitter must stay where it is in memory.
    if (active == m_ListNode.IsLinked())
        return;
    if (active)
    {
        // Joins at the front; walking from the back visits in joining order.
        EmitterListNode& head = Head();
        m_ListNode.next = head.next;
        m_ListNode.prevNext = &head.next;
        head.next->prevNext = &m_ListNode.next;
        head.next = &m_ListNode;
    }
    else
    {
        *m_ListNode.prevNext = m_ListNode.next;
        m_ListNode.next->prevNext = m_ListNode.prevNext;
        m_ListNode.next = nullptr;
        m_ListNode.prevNext = nullptr;
    }
}

int ActiveEmitterOrder(ParticleEmitter** out, int capacity)
{
    EmitterListNode& head = Head();
    int n = 0;
    for (EmitterListNode* node = PreviousNode(&head); node != &head; node = PreviousNode(node))
    {
        if (n < capacity)
            out[n] = node->emitter;
        ++n;
    }
    return n;
}

// ---- the frame ----

void ParticleEmitter::StepFrame(float dt)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive() || !m_Enabled)
        return;
    m_State.maxParticleSize = m_State.grownMaxParticleSize = maxSize;
    m_State.maxEnergy = ClampEnergy(maxEnergy);
    m_State.simulateInWorldSpace = simulateInWorldSpace ? 1 : 0;
    // Turning m_Emit off later leaves this set; Deactivate clears it.
    if (m_Emit)
        m_State.hasEmitted = 1;
    m_State.isEmitting = m_Emit ? 1 : 0;
    ParticleAnimator* animator = go->QueryComponent<ParticleAnimator>();
    // If the animator would autodestruct an emptied one-shot, no new burst may refill the list.
    if (m_Emit && !(animator != nullptr && m_OneShot && m_Particles.empty() && animator->WouldAutodestruct(m_State)))
        EmitForFrame(dt);
    // The instance id survives a script destroying this object in a
    // collision message; the pointer would not.
    const int32_t self = GetInstanceID();
    if (animator != nullptr)
        animator->StepParticles(m_Particles, m_State, dt);
    if (WorldParticleCollider* collider = go->QueryComponent<WorldParticleCollider>())
    {
        collider->CollideParticles(m_Particles, m_State, dt);
        // The id lookup comes first, so a destroyed emitter is not dereferenced.
        if (instance_id_map_detail::FindLive(self) != this || GetGameObjectPtr() == nullptr)
            return;
    }
    if (ParticleRenderer* renderer = go->QueryComponent<ParticleRenderer>())
        renderer->SetPendingSceneUpdate(true);
}

void UpdateAllEmitters()
{
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    if (!(dt >= 0.0001f) || !GetPlayModeFlag())
        return;
    EmitterListNode& head = Head();
    for (EmitterListNode* node = PreviousNode(&head); node != &head;)
    {
        // Taken first: the emitter may leave the list in its own step.
        EmitterListNode* next = PreviousNode(node);
        node->emitter->StepFrame(dt);
        node = next;
    }
}
