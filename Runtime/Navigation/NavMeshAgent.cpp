/*
 * Keeps one crowd member in step with one transform. AddToManager registers the agent and creates
 * the member at the agent's base point; RemoveFromManagerImpl undoes both. Settings reach the
 * crowd through UpdateCrowdParameters, which clamps them before it sends them. Movement flows both
 * ways: WriteBack places and turns the transform after the member, while OnTransformChanged moves
 * the member after the transform. The m_WritingBack flag separates the two, so the agent's own
 * moves do not come back as outside moves. A crowd handle of -1 means no member, and the methods
 * that use the handle test for it first.
 */
#include "Runtime/Navigation/NavMeshAgent.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Navigation/Crowd.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
// Infinity marks a heading that has yet to be read from the transform; UpdateRotation tests for it
// with isinf and replaces it before use.
const float kUnsetHeading = INFINITY;
const float kTwoPi = 6.2831855f;
const float kPi = 3.1415927f;

NavMeshAgentBoundsSource g_BoundsSource = nullptr;

// A NaN passes every "not greater than" clamp: it takes the default.
float Finite(float value, float fallback)
{
    // Only NaN is replaced. An infinity passes through and is caught by the clamps in
    // CheckConsistency, to 1e15 or to 0 by its sign.
    return std::isnan(value) ? fallback : value;
}

void OnAgentTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<NavMeshAgent*>(receiver)->OnTransformChanged(int(data.data));
}

void InitializeAgentClass()
{
    MessageHandler& handler = GetMessageHandler();
    // Taken before the registration below: a handler that already held classes has its callbacks
    // resolved again so that they include this one.
    bool resolved = handler.GetClassCount() != 0;
    RegisterMessageCallback<&OnAgentTransformChanged>(handler, TypeOf<NavMeshAgent>(), kOnTransformChanged,
                                                      TypeOf<int>());
    if (resolved)
        handler.ResolveCallbacks();
}

CrowdSystem* CrowdOf()
{
    // Null without a manager, so callers test the result each time instead of keeping the pointer.
    NavMeshManager* m = GetNavMeshManagerPtr();
    return m != nullptr ? m->GetCrowd() : nullptr;
}
} // namespace

void SetNavMeshAgentBoundsSource(NavMeshAgentBoundsSource source)
{
    g_BoundsSource = source;
}

NavMeshAgent::NavMeshAgent(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    SetDefaults();
}

// Shared by the constructor and Reset. It leaves the crowd handle and manager index alone, so
// resetting a live agent does not lose its member or its registration.
void NavMeshAgent::SetDefaults()
{
    m_Radius = 0.5f;
    m_Speed = 3.5f;
    m_Acceleration = 8.0f;
    avoidancePriority = 50;
    m_AngularSpeed = 120.0f;
    m_StoppingDistance = 0.0f;
    m_AutoTraverseOffMeshLink = true;
    m_AutoBraking = true;
    m_AutoRepath = true;
    m_Height = 2.0f;
    m_BaseOffset = 0.0f;
    m_WalkableMask = 0xFFFFFFFFu;
    m_ObstacleAvoidanceType = 4;
    // Bit 0 lets the crowd drive the position, bit 1 the rotation; 3 turns on both.
    m_UpdateFlags = 3;
    m_Heading = kUnsetHeading;
}

void NavMeshAgent::RegisterClass()
{
    RegisterObjectClass<NavMeshAgent, Behaviour>("NavMeshAgent", "", 195, false, false, &InitializeAgentClass);
}

IMPLEMENT_OBJECT_SERIALIZE(NavMeshAgent)

void NavMeshAgent::Reset()
{
    Behaviour::Reset();
    SetDefaults();
}

// Loaded values may be out of range. UpdateCrowdParameters clamps them first, then passes them to
// the member if there is one.
void NavMeshAgent::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    UpdateCrowdParameters();
}

void NavMeshAgent::CheckConsistency()
{
    Behaviour::CheckConsistency();
    avoidancePriority = std::clamp(avoidancePriority, int32_t(0), int32_t(99));
    m_Speed = Finite(m_Speed, 3.5f);
    // Negative speeds become 0 and huge ones 1e15, so an infinite speed ends up finite.
    m_Speed = m_Speed < 0.0f ? 0.0f : m_Speed > 1e15f ? 1e15f : m_Speed;
    m_StoppingDistance = Finite(m_StoppingDistance, 0.0f);
    m_Acceleration = Finite(m_Acceleration, 8.0f);
    m_AngularSpeed = Finite(m_AngularSpeed, 120.0f);
    if (!(m_StoppingDistance > 0.0f))
        m_StoppingDistance = 0.0f;
    if (!(m_Acceleration > 0.0f))
        m_Acceleration = 0.0f;
    if (!(m_AngularSpeed > 0.0f))
        m_AngularSpeed = 0.0f;
    // Infinite sizes and offsets would reach the crowd as infinities.
    m_StoppingDistance = std::min(m_StoppingDistance, 1e15f);
    m_Acceleration = std::min(m_Acceleration, 1e15f);
    m_AngularSpeed = std::min(m_AngularSpeed, 1e15f);
    // Height and radius stay above zero: 0 or a negative size becomes 1e-5, while NaN or infinity
    // falls back to the default.
    m_Height = std::isfinite(m_Height) ? std::max(m_Height, 1e-5f) : 2.0f;
    m_Radius = std::isfinite(m_Radius) ? std::max(m_Radius, 1e-5f) : 0.5f;
    if (!std::isfinite(m_BaseOffset))
        m_BaseOffset = 0.0f;
    if (m_ObstacleAvoidanceType < 0 || m_ObstacleAvoidanceType > 4)
        m_ObstacleAvoidanceType = 4;
}

// Fits the cylinder to the renderer bounds, or uses defaults when there are none. Bounds centred
// on the origin with extents (0.5, 1, 0.3) give radius 0.5, height 2 and base offset 1. The offset
// is set last because SetBaseOffset may also move the transform.
void NavMeshAgent::SmartReset()
{
    Vector3f centre(0, 0, 0), extents(0, 0, 0);
    GameObject* go = GetGameObjectPtr();
    const bool fitted = go != nullptr && g_BoundsSource != nullptr && g_BoundsSource(*go, centre, extents);
    m_Radius = fitted ? std::max(centre.x + extents.x, centre.z + extents.z) : 0.5f;
    UpdateCrowdParameters();
    m_Height = fitted ? 2.0f * (centre.y + extents.y) : 2.0f;
    UpdateCrowdParameters();
    SetBaseOffset(fitted ? centre.y + extents.y : 0.0f);
}

void NavMeshAgent::AddToManager()
{
    NavMeshManager* manager = GetNavMeshManagerPtr();
    if (manager == nullptr)
        return;
    manager->RegisterAgent(*this, m_ManagerIndex);
    CreateCrowdMember();
}

void NavMeshAgent::RemoveFromManager()
{
    RemoveFromManagerImpl();
}

// Can be called repeatedly: the member handle and the manager index are both set to -1 once
// released, and each is tested before it is used.
void NavMeshAgent::RemoveFromManagerImpl()
{
    RemoveCrowdMember();
    if (NavMeshManager* manager = GetNavMeshManagerPtr(); manager != nullptr && m_ManagerIndex >= 0)
        manager->UnregisterAgent(m_ManagerIndex);
    m_ManagerIndex = -1;
}

// The inverse of the PositionForLocalPoint calls below: an unrotated, unscaled transform at (3, 5,
// 2) with base offset 1 has its base at (3, 4, 2). Without a transform the local point itself is
// returned.
Vector3f NavMeshAgent::GetBasePoint() const
{
    GameObject* go = GetGameObjectPtr();
    Transform* t = go != nullptr ? go->GetTransform() : nullptr;
    const Vector3f local(0.0f, -m_BaseOffset, 0.0f);
    return t != nullptr ? t->TransformPoint(local) : local;
}

void NavMeshAgent::BuildCrowdParameters(CrowdMemberParams& out) const
{
    GameObject* go = GetGameObjectPtr();
    Transform* t = go != nullptr ? go->GetTransform() : nullptr;
    const Vector3f scale = t != nullptr ? t->GetWorldScaleLossy() : Vector3f(1, 1, 1);
    // The wider horizontal scale wins and signs are ignored: radius 0.5 under scale (2, 1, -3)
    // becomes 1.5.
    out.radius = std::max(m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.z)), 1e-5f);
    out.height = std::max(m_Height * std::fabs(scale.y), 1e-5f);
    // A scale of NaN or infinity would carry into the crowd.
    if (!std::isfinite(out.radius))
        out.radius = std::isfinite(m_Radius) ? m_Radius : 0.5f;
    if (!std::isfinite(out.height))
        out.height = std::isfinite(m_Height) ? m_Height : 2.0f;
    out.maxAcceleration = m_Acceleration;
    out.maxSpeed = m_Speed;
    out.stoppingDistance = m_StoppingDistance;
    out.areaMask = m_WalkableMask;
    // The order is reversed for the crowd: an avoidancePriority of 0 is sent as 99, 50 as 49 and
    // 99 as 0.
    out.priority = uint8_t(99 - std::clamp(avoidancePriority, int32_t(0), int32_t(99)));
    out.updateFlags = uint8_t((m_ObstacleAvoidanceType != 0 ? kCrowdUpdateAvoidance : 0) |
                              (m_AutoTraverseOffMeshLink ? kCrowdUpdateTraverseLinks : 0) |
                              (m_AutoBraking ? kCrowdUpdateBraking : 0) | (m_AutoRepath ? kCrowdUpdateRepath : 0));
    out.avoidanceType = uint8_t(std::clamp(m_ObstacleAvoidanceType, int32_t(0), int32_t(4)));
    out.spare = 0;
}

// Expects that no member exists yet; CreateCrowdMemberIfMissing makes that test. Outside play mode
// it returns quietly, whereas a missing mesh or a failed placement logs a warning and leaves the
// agent without a member.
void NavMeshAgent::CreateCrowdMember()
{
    if (!IsAddedToManager() || !GetPlayModeFlag())
        return;
    NavMeshManager* manager = GetNavMeshManagerPtr();
    CrowdSystem* crowd = CrowdOf();
    if (manager == nullptr || manager->GetQuery() == nullptr || crowd == nullptr)
    {
        LogWarningF("Failed to create agent because there is no valid NavMesh");
        return;
    }
    const Vector3f start = GetBasePoint();
    CrowdMemberParams params;
    BuildCrowdParameters(params);
    const float position[3] = {start.x, start.y, start.z};
    // The finite tests come first, so a NaN or infinite position never reaches AddMember.
    if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(start.z) ||
        !crowd->AddMember(m_CrowdHandle, position, params))
    {
        m_CrowdHandle = -1;
        LogWarningObjectF(GetInstanceID(), "Failed to create agent because it is not close enough to the NavMesh");
        return;
    }
    // A new member starts from the transform's present rotation, not from a heading left by an
    // earlier member.
    m_Heading = kUnsetHeading;
    float costs[32];
    NavMeshProjectSettings* areas = GetNavMeshProjectSettings();
    for (uint32_t i = 0; i < 32; ++i)
    {
        // A project file's NaN or infinite cost would poison every search.
        costs[i] = areas != nullptr ? areas->GetAreaCost(i) : 1.0f;
        if (!std::isfinite(costs[i]))
            costs[i] = 1.0f;
    }
    crowd->SetMemberAreaCosts(m_CrowdHandle, costs, 32);
}

void NavMeshAgent::CreateCrowdMemberIfMissing()
{
    if (m_CrowdHandle == -1)
        CreateCrowdMember();
}

void NavMeshAgent::RemoveCrowdMember()
{
    if (m_CrowdHandle == -1)
        return;
    if (CrowdSystem* crowd = CrowdOf())
        crowd->RemoveMember(m_CrowdHandle);
    // Cleared even when the crowd is already gone, so no stale handle is used against a later
    // crowd.
    m_CrowdHandle = -1;
}

// Clamping happens with or without a member, so fields set directly are put in range here too.
void NavMeshAgent::UpdateCrowdParameters()
{
    CheckConsistency();
    if (m_CrowdHandle == -1)
        return;
    if (CrowdSystem* crowd = CrowdOf())
    {
        CrowdMemberParams params;
        BuildCrowdParameters(params);
        crowd->UpdateMemberParams(m_CrowdHandle, params);
    }
}

// Changes the offset while the member stays where it is: the transform moves so that its new base
// point lies on the member. With the member at y 0 and an unscaled, upright transform, an offset
// of 1 puts the transform at y 1.
void NavMeshAgent::SetBaseOffset(float value)
{
    m_BaseOffset = std::isfinite(value) ? value : 0.0f;
    CrowdSystem* crowd = CrowdOf();
    GameObject* go = GetGameObjectPtr();
    Transform* t = go != nullptr ? go->GetTransform() : nullptr;
    if (m_CrowdHandle == -1 || (m_UpdateFlags & 1) == 0 || crowd == nullptr || t == nullptr)
        return;
    const CrowdMember& member = crowd->GetMember(m_CrowdHandle);
    const Vector3f on(member.position[0], member.position[1], member.position[2]);
    // SetPosition can notify OnTransformChanged; without the flag the agent would treat this as an
    // outside move and move its member.
    m_WritingBack = true;
    t->SetPosition(t->PositionForLocalPoint(on, Vector3f(0.0f, -m_BaseOffset, 0.0f)));
    m_WritingBack = false;
}

void NavMeshAgent::OnTransformChanged(int mask)
{
    CrowdSystem* crowd = CrowdOf();
    if (m_CrowdHandle == -1 || crowd == nullptr || m_WritingBack)
        return;
    // Position is followed only while bit 0 is set; otherwise the transform and the member move
    // independently.
    if ((mask & kPositionChanged) != 0 && (m_UpdateFlags & 1) != 0)
    {
        const Vector3f p = GetBasePoint();
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
        {
            const float position[3] = {p.x, p.y, p.z};
            crowd->MoveMember(m_CrowdHandle, position);
        }
    }
    // Someone else turned the object, so the stored heading is dropped and the next UpdateRotation
    // starts from the new rotation.
    if ((mask & kRotationChanged) != 0 && (m_UpdateFlags & 2) != 0)
        m_Heading = kUnsetHeading;
    // The member's radius and height are derived from the world scale.
    if ((mask & kScaleChanged) != 0)
        UpdateCrowdParameters();
}

int NavMeshAgent::WriteBack(float dt)
{
    CrowdSystem* crowd = CrowdOf();
    GameObject* go = GetGameObjectPtr();
    Transform* t = go != nullptr ? go->GetTransform() : nullptr;
    if (m_CrowdHandle == -1 || crowd == nullptr || t == nullptr)
        return 0;
    int mask = 0;
    if ((m_UpdateFlags & 1) != 0)
    {
        const CrowdMember& member = crowd->GetMember(m_CrowdHandle);
        const Vector3f on(member.position[0], member.position[1], member.position[2]);
        // Set silently because this runs in a job; MarkWrittenBack reports the change afterwards,
        // using the returned mask.
        t->SetPositionSilently(t->PositionForLocalPoint(on, Vector3f(0.0f, -m_BaseOffset, 0.0f)));
        mask |= 1;
    }
    if ((m_UpdateFlags & 2) != 0)
    {
        UpdateRotation(dt);
        mask |= 2;
    }
    return mask;
}

// Turns the heading towards the member's horizontal velocity, at a limited rate and by the shorter
// way round. Angles are in radians about the y axis.
void NavMeshAgent::UpdateRotation(float dt)
{
    CrowdSystem* crowd = CrowdOf();
    GameObject* go = GetGameObjectPtr();
    Transform* t = go != nullptr ? go->GetTransform() : nullptr;
    if (m_CrowdHandle == -1 || crowd == nullptr || t == nullptr)
        return;
    if (std::isinf(m_Heading))
        m_Heading = QuaternionToEuler(t->GetRotation(), kOrderZXY).y;
    const CrowdMember& member = crowd->GetMember(m_CrowdHandle);
    const float vx = member.velocity[0], vz = member.velocity[2];
    const float speed2 = vx * vx + vz * vz;
    // Below a speed of about 0.03 the direction is too unsteady to follow, so the heading is held.
    if (speed2 > 0.001f)
    {
        const float target = std::atan2(vx, vz);
        // Wraps the difference into 0 to 2 pi, and the next test brings it to at most pi either
        // way. From heading 3 to target -3 the raw -6 becomes about 0.283, a small turn instead of
        // nearly a full circle. m_Heading itself therefore needs no wrapping.
        float delta = (target - m_Heading) - std::floor((target - m_Heading) / kTwoPi) * kTwoPi;
        if (delta > kPi)
            delta -= kTwoPi;
        const float rate = (m_AngularSpeed / 360.0f) * 2.0f * kPi;
        // The turn slows as it nears the target. At 120 degrees per second the rate is about 2.09;
        // with speed 3.5 and 0.2 left, 4.5 * 0.2 = 0.9 is smaller and is used, so a dt of 0.02
        // turns 0.018.
        const float step = std::min(rate, (std::sqrt(speed2) + 1.0f) * std::fabs(delta)) * dt;
        // Limited to the remaining angle, so a long frame cannot overshoot.
        m_Heading += (delta < 0.0f ? -1.0f : 1.0f) * std::min(step, std::fabs(delta));
    }
    // Built from the heading alone, so pitch and roll are removed, even while the agent stands
    // still.
    t->SetRotationSilently(Quaternionf(0.0f, std::sin(m_Heading * 0.5f), 0.0f, std::cos(m_Heading * 0.5f)));
}

uint64_t NavMeshAgent::GetCurrentOffMeshConnection() const
{
    CrowdSystem* crowd = CrowdOf();
    return m_CrowdHandle != -1 && crowd != nullptr ? crowd->GetLinkTraversal(m_CrowdHandle).connection : 0;
}

void NavMeshAgent::SetCurrentOffMeshConnection(uint64_t ref)
{
    if (CrowdSystem* crowd = CrowdOf(); crowd != nullptr && m_CrowdHandle != -1)
        crowd->SetLinkConnectionRef(m_CrowdHandle, ref);
}

void NavMeshAgent::ApplyWriteBack(float dt)
{
    MarkWrittenBack(WriteBack(dt));
}

void NavMeshAgent::MarkWrittenBack(int mask)
{
    GameObject* go = GetGameObjectPtr();
    Transform* t = go != nullptr ? go->GetTransform() : nullptr;
    if (mask == 0 || t == nullptr)
        return;
    // What the manager moved is no outside move: keep it from the handler.
    m_WritingBack = true;
    // Translates the write-back bits into the transform's own change flags, so other listeners
    // still hear of the move.
    t->MarkChanged(((mask & 1) != 0 ? kPositionChanged : 0) | ((mask & 2) != 0 ? kRotationChanged : 0));
    m_WritingBack = false;
}
