/*
 * Keeps an obstacle's shape and decides when it counts as moving, standing still or changed.
 * Transform messages only set dirty bits; the per-frame UpdateCarveState then has HasMoved compare
 * the live transform with the last snapshot, and bumps the shape version when the carved shape is
 * out of date. TakeSnapshot clears the bits, so they must be read before it runs. Changes that
 * bring no transform message, such as loading, refitting or registering, set the forced bit
 * instead. BuildCarveShape and GetScaledExtents derive the world-space shape on demand from the
 * local extents and the transform.
 */
#include "Runtime/Navigation/NavMeshObstacle.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Objects/GameObject.h"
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
enum : uint32_t
{
    kDirtyPosition = 1,
    kDirtyRotation = 2,
    kDirtyScale = 4,
    // Skips the distance tests. The member initializer is this same value, so a new obstacle
    // starts out forced.
    kDirtyForced = 8,
};

NavMeshObstacleBoundsSource g_BoundsSource = nullptr;

void OnObstacleTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<NavMeshObstacle*>(receiver)->OnTransformChanged(int(data.data));
}

void OnObstacleVelocityChanged(Object* receiver, int, MessageData& data)
{
    // The message carries the address of the vector here, whereas the transform message carries
    // its mask by value.
    const Vector3f* v = reinterpret_cast<const Vector3f*>(data.data);
    if (v != nullptr)
        static_cast<NavMeshObstacle*>(receiver)->OnDidVelocityChange(*v);
}

void InitializeObstacleClass()
{
    MessageHandler& handler = GetMessageHandler();
    // Read before the two registrations: callbacks are resolved here only when the handler already
    // had classes.
    bool resolved = handler.GetClassCount() != 0;
    RegisterMessageCallback<&OnObstacleTransformChanged>(handler, TypeOf<NavMeshObstacle>(), kOnTransformChanged,
                                                         TypeOf<int>());
    RegisterMessageCallback<&OnObstacleVelocityChanged>(handler, TypeOf<NavMeshObstacle>(), kOnDidVelocityChange,
                                                        TypeOf<Vector3f>());
    if (resolved)
        handler.ResolveCallbacks();
}

// Rounds to the nearest multiple of 0.001: 1.2346 becomes floor(1234.6 + 0.5) * 0.001 = 1.235.
float Round3(float v)
{
    return std::floor(v / 0.001f + 0.5f) * 0.001f;
}

bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float SqrLength(const Vector3f& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}
} // namespace

void SetNavMeshObstacleBoundsSource(NavMeshObstacleBoundsSource source)
{
    g_BoundsSource = source;
}

NavMeshObstacle::NavMeshObstacle(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_Extents = Vector3f(0.5f, 0.5f, 0.5f);
    m_Carve = true;
    SetDefaults();
}

// Sets the serialized settings only; the manager index, snapshot, timer and velocity stay as they
// are, so a Reset does not lose the registration. Extents are half sizes: the default box measures
// 1 x 2 x 1.
void NavMeshObstacle::SetDefaults()
{
    m_Shape = kCarveShapeBox;
    m_Extents = Vector3f(0.5f, 1.0f, 0.5f);
    m_MoveThreshold = 0.1f;
    m_Carve = false;
    m_CarveOnlyStationary = true;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_TimeToStationary = 0.5f;
}

void NavMeshObstacle::RegisterClass()
{
    RegisterObjectClass<NavMeshObstacle, Behaviour>("NavMeshObstacle", "", 208, false, false,
                                                    &InitializeObstacleClass);
}

IMPLEMENT_OBJECT_SERIALIZE(NavMeshObstacle)

void NavMeshObstacle::ConvertOlderForm(int storedVersion, float radius, float height, const Vector3f& size)
{
    // The oldest form knew only an upright capsule: radius 0.5 and height 2 give extents (0.5, 1,
    // 0.5) with the centre raised to y = 1.
    if (storedVersion == 1)
    {
        m_Shape = kCarveShapeCapsule;
        m_Extents = Vector3f(radius, height * 0.5f, radius);
        m_Center.y = height * 0.5f;
    }
    else if (m_Shape == kCarveShapeBox)
        m_Extents = size * 0.5f;
    else
    {
        // For a capsule x and z carry over whole as radii; only the height is halved.
        m_Extents = Vector3f(size.x, size.y * 0.5f, size.z);
        m_Center.y = size.y * 0.5f;
    }
    // Overrides whatever the transfer left in the field, so converted data follows moves without
    // waiting for a standstill.
    m_CarveOnlyStationary = false;
}

void NavMeshObstacle::Reset()
{
    Behaviour::Reset();
    SetDefaults();
}

void NavMeshObstacle::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    m_DirtyFlags |= kDirtyForced;
}

void NavMeshObstacle::CheckConsistency()
{
    Behaviour::CheckConsistency();
    if (m_Shape != kCarveShapeBox)
        m_Shape = kCarveShapeCapsule;
    // NaN and infinite sizes would reach the crowd and the carving hulls.
    auto extent = [](float v, float fallback) { return std::isfinite(v) ? std::max(v, 1e-5f) : fallback; };
    m_Extents.x = extent(m_Extents.x, 0.5f);
    m_Extents.y = extent(m_Extents.y, 1.0f);
    m_Extents.z = extent(m_Extents.z, 0.5f);
    if (!Finite(m_Center))
        m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    // Written as a negated comparison so that NaN also ends up as 0.
    if (!(m_MoveThreshold > 0.0f))
        m_MoveThreshold = 0.0f;
    if (!(m_TimeToStationary > 0.0f))
        m_TimeToStationary = 0.0f;
    // HasMoved squares the threshold; 1e15 squared is 1e30, which still fits a float. Infinity is
    // cut down here too.
    m_MoveThreshold = std::min(m_MoveThreshold, 1e15f);
    m_TimeToStationary = std::min(m_TimeToStationary, 1e15f);
}

void NavMeshObstacle::SmartReset()
{
    Vector3f c(0, 0, 0), e(0, 0, 0);
    GameObject* go = GetGameObjectPtr();
    // All-zero extents count as no bounds, so the fallback sizes below apply.
    const bool fitted = go != nullptr && g_BoundsSource != nullptr && g_BoundsSource(*go, c, e) &&
                        (e.x != 0.0f || e.y != 0.0f || e.z != 0.0f);
    if (m_Shape == kCarveShapeBox)
    {
        m_Center = fitted ? Vector3f(Round3(c.x), Round3(c.y), Round3(c.z)) : Vector3f(0, 0, 0);
        m_Extents = fitted ? Vector3f(Round3(e.x), Round3(e.y), Round3(e.z)) : Vector3f(0.5f, 0.5f, 0.5f);
    }
    else if (m_Shape == kCarveShapeCapsule)
    {
        m_Center = fitted ? Vector3f(Round3(c.x), Round3(c.y), Round3(c.z)) : Vector3f(0, 0, 0);
        // The capsule is round, so the wider side wins: extents x 0.3 and z 0.7 give a radius of
        // 0.7.
        const float r = std::max(Round3(e.x), Round3(e.z));
        m_Extents = fitted ? Vector3f(r, Round3(e.y), r) : Vector3f(0.5f, 1.0f, 0.5f);
    }
    else
    {
        LogErrorObjectF(GetInstanceID(), "Unknown NavMeshObstacle shape");
        return;
    }
    m_DirtyFlags |= kDirtyForced;
}

void NavMeshObstacle::AddToManager()
{
    NavMeshManager* manager = GetNavMeshManagerPtr();
    if (manager == nullptr || m_ManagerIndex >= 0)
        return;
    // The index goes in by reference for the manager to fill; from then on a value of 0 or more
    // means registered and makes a second call return early.
    manager->RegisterObstacle(*this, m_ManagerIndex);
    m_DirtyFlags |= kDirtyForced;
}

void NavMeshObstacle::RemoveFromManager()
{
    RemoveFromManagerImpl();
}

void NavMeshObstacle::RemoveFromManagerImpl()
{
    if (NavMeshManager* manager = GetNavMeshManagerPtr(); manager != nullptr && m_ManagerIndex >= 0)
        manager->UnregisterObstacle(m_ManagerIndex);
    // Cleared even without a manager, so a later AddToManager passes its check.
    m_ManagerIndex = -1;
}

// Translates the mask bit by bit, since the numbering differs: the header gives the transform's
// scale bit as 8, which is kDirtyForced here. Bits pile up until the next snapshot.
void NavMeshObstacle::OnTransformChanged(int mask)
{
    if ((mask & kPositionChanged) != 0)
        m_DirtyFlags |= kDirtyPosition;
    if ((mask & kRotationChanged) != 0)
        m_DirtyFlags |= kDirtyRotation;
    if ((mask & kScaleChanged) != 0)
        m_DirtyFlags |= kDirtyScale;
}

void NavMeshObstacle::OnDidVelocityChange(const Vector3f& velocity)
{
    if (Finite(velocity))
        m_Velocity = velocity;
}

Transform* NavMeshObstacle::GetTransformPtr() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->GetTransform() : nullptr;
}

// Half sizes in world units. Absolute values keep mirrored scales positive, and a capsule takes
// the larger of the x and z scales: extents (0.5, 1, 0.5) under scale (2, 3, -4) give (2, 3, 2).
Vector3f NavMeshObstacle::GetScaledExtents() const
{
    Transform* t = GetTransformPtr();
    Vector3f s = t != nullptr ? t->GetWorldScaleLossy() : Vector3f(1, 1, 1);
    if (!Finite(s))
        s = Vector3f(1, 1, 1);
    const float sx = std::fabs(s.x), sy = std::fabs(s.y), sz = std::fabs(s.z);
    if (m_Shape == kCarveShapeCapsule)
    {
        const float r = std::max(sx, sz) * m_Extents.x;
        return Vector3f(r, sy * m_Extents.y, r);
    }
    return Vector3f(sx * m_Extents.x, sy * m_Extents.y, sz * m_Extents.z);
}

void NavMeshObstacle::GetWorldShape(Vector3f& centre, Vector3f& axisX, Vector3f& axisY, Vector3f& axisZ) const
{
    Transform* t = GetTransformPtr();
    if (t == nullptr)
    {
        centre = m_Center;
        axisX = Vector3f(1, 0, 0);
        axisY = Vector3f(0, 1, 0);
        axisZ = Vector3f(0, 0, 1);
        return;
    }
    centre = t->TransformPoint(m_Center);
    const Quaternionf q = t->GetRotation();
    // The axes carry rotation only; scale reaches the shape through GetScaledExtents.
    axisX = RotateVectorByQuat(q, Vector3f(1, 0, 0));
    axisY = RotateVectorByQuat(q, Vector3f(0, 1, 0));
    axisZ = RotateVectorByQuat(q, Vector3f(0, 0, 1));
}

void NavMeshObstacle::BuildCarveShape(NavMeshCarveShape& out) const
{
    out.shape = m_Shape;
    GetWorldShape(out.center, out.xAxis, out.yAxis, out.zAxis);
    out.extents = GetScaledExtents();
    const Vector3f& e = out.extents;
    const Vector3f* axes[3] = {&out.xAxis, &out.yAxis, &out.zAxis};
    Vector3f h;
    for (int i = 0; i < 3; ++i)
    {
        if (m_Shape == kCarveShapeCapsule)
        {
            const float r = std::max(e.x, e.z);
            const float c = std::max(e.y - r, 0.0f);
            // A capsule is a core segment along its y axis plus a radius. With r = 0.5 and e.y = 1
            // the segment's half length is 0.5, so lying along world x it reaches 1 in x and 0.5
            // in y.
            h[i] = r + c * std::fabs((*axes[1])[i]);
        }
        else
            h[i] = e.x * std::fabs((*axes[0])[i]) + e.y * std::fabs((*axes[1])[i]) + e.z * std::fabs((*axes[2])[i]);
    }
    out.bounds = MinMaxAABB(out.center - h, out.center + h);
}

// Makes the current pose the reference for HasMoved. Without a transform the former pose stays,
// but the size and flags are still updated.
void NavMeshObstacle::TakeSnapshot()
{
    if (Transform* t = GetTransformPtr())
    {
        m_SnapshotPosition = t->GetPosition();
        m_SnapshotRotation = t->GetRotation();
        m_SnapshotScale = t->GetWorldScaleLossy();
    }
    m_SnapshotSize = SqrLength(GetScaledExtents());
    m_DirtyFlags = 0;
}

// A move too small to count leaves flags and snapshot alone, so slow drift adds up: at threshold
// 0.1, two steps of 0.06 are ignored once and then count as 0.12.
bool NavMeshObstacle::HasMoved(float threshold) const
{
    if (m_DirtyFlags == 0)
        return false;
    if ((m_DirtyFlags & kDirtyForced) != 0)
        return true;
    Transform* t = GetTransformPtr();
    if (t == nullptr)
        return false;
    const float t2 = threshold * threshold;
    if ((m_DirtyFlags & kDirtyPosition) != 0 && SqrLength(t->GetPosition() - m_SnapshotPosition) > t2)
        return true;
    if ((m_DirtyFlags & kDirtyRotation) != 0)
    {
        // The absolute dot product treats q and -q as the same rotation, and the cap at 1 keeps
        // rounding from pushing acos out of its domain.
        const float a = 2.0f * std::acos(std::min(std::fabs(Dot(t->GetRotation(), m_SnapshotRotation)), 1.0f));
        // Weighs the angle by size, so big obstacles react to smaller turns. With default extents
        // and unit scale the factor is 3 * 1.5 = 4.5, so threshold 0.1 is passed at about 0.047
        // radians.
        if (a * a * SqrLength(m_SnapshotScale) * m_SnapshotSize > t2)
            return true;
    }
    if ((m_DirtyFlags & kDirtyScale) != 0 &&
        SqrLength(t->GetWorldScaleLossy() - m_SnapshotScale) * m_SnapshotSize > t2)
        return true;
    return false;
}

void NavMeshObstacle::UpdateCarveState(float dt)
{
    // The snapshot clears the flags, so a forced change yields one new version and does not by
    // itself set the obstacle moving.
    if ((m_DirtyFlags & kDirtyForced) != 0)
    {
        ++m_ShapeVersion;
        TakeSnapshot();
    }
    const float threshold = std::max(m_MoveThreshold, 1e-5f);
    if (!m_CarveOnlyStationary)
    {
        if (HasMoved(threshold))
        {
            ++m_ShapeVersion;
            TakeSnapshot();
        }
        // IsCarving needs m_Moving at 0, so in this mode an obstacle with m_Carve set keeps
        // carving while it moves.
        m_Moving = 0;
        m_StationaryTime = 0.0f;
        return;
    }
    if (m_Moving != 0)
    {
        // Once moving, a tenth of the threshold is enough to restart the timer, so a slow creep is
        // not taken for standing still.
        if (HasMoved(std::max(m_MoveThreshold * 0.1f, 1e-5f)))
        {
            m_StationaryTime = 0.0f;
            TakeSnapshot();
        }
        else
        {
            m_StationaryTime += dt;
            // Strictly greater: with 0.5 to wait and dt 0.25, the third quiet update ends the
            // move. The new version marks the shape at its resting place.
            if (m_StationaryTime > m_TimeToStationary)
            {
                m_Moving = 0;
                ++m_ShapeVersion;
            }
        }
    }
    else if (HasMoved(threshold))
    {
        // The version goes up when the move starts and again when it ends, but not for the steps
        // between, unless a change is forced.
        m_Moving = 1;
        m_StationaryTime = 0.0f;
        ++m_ShapeVersion;
        TakeSnapshot();
    }
}
