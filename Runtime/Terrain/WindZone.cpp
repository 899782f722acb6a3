/*
 * Turns the enabled wind zones into pushes on a box. Zones join one circular list when added to
 * the manager and leave it when removed or destroyed; the summing functions walk that list.
 * ComputeWindForce gives a force that pulses with time and fades with distance,
 * ComputeWindDirection a steady direction and weight. Both drop a spherical zone by its
 * SphericalReach and take the way it pushes from Direction.
 */
#include "Runtime/Terrain/WindZone.h"

#include <cmath>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

IMPLEMENT_OBJECT_SERIALIZE(WindZone)

BehaviourListNode& GetWindZoneList()
{
    static BehaviourListNode sentinel;
    // Circular once touched; a zero sentinel would read as unlinked.
    if (sentinel.next == nullptr)
        sentinel.prev = sentinel.next = &sentinel;
    return sentinel;
}

void WindZone::Reset()
{
    // The values below repeat the member initialisers in the header, so change both together.
    Behaviour::Reset();
    m_Mode = kWindZoneDirectional;
    m_Radius = 20.0f;
    m_WindMain = 1.0f;
    m_WindTurbulence = 1.0f;
    m_WindPulseMagnitude = 0.5f;
    m_WindPulseFrequency = 0.01f;
}

void WindZone::AddToManager()
{
    // Unlinking first makes a repeated call move the zone to the end of the list rather than link
    // its node twice.
    m_Node.Unlink();
    m_Node.InsertBefore(&GetWindZoneList());
}

void WindZone::RemoveFromManager()
{
    m_Node.Unlink();
}

Vector3f WindZone::GetZonePosition() const
{
    // A zone not yet on a game object (read alone) stands at the origin.
    GameObject* go = GetGameObjectPtr();
    Transform* t = go != nullptr ? go->GetTransform() : nullptr;
    return t != nullptr ? t->GetPosition() : Vector3f(0, 0, 0);
}

float WindZone::SphericalReach(const AABB& box, const Vector3f& position) const
{
    const float d2 = SqrDistancePointAABB(position, box);
    // Falls with the square of the distance: at radius 20, a box 10 away gives 1 - 100 / 400 =
    // 0.75 and one 20 away gives 0.
    return 1.0f - d2 / (m_Radius * m_Radius);
}

Vector3f WindZone::Direction(const AABB& box, const Vector3f& position) const
{
    if (m_Mode != kWindZoneDirectional)
    {
        const Vector3f& c = box.center;
        const Vector3f& e = box.extent;
        // The inner bracket is the full height, so the sample lies three quarters of the way up:
        // centre y 4 and extent 4 give 4 + 0.25 * 8 = 6 in a box from 0 to 8.
        const Vector3f sample(c.x, c.y + 0.25f * ((c.y + e.y) - (c.y - e.y)), c.z);
        const Vector3f d = sample - position;
        const float length = Magnitude(d);
        // At the sample point itself no direction is defined: no push.
        return length > 0.0f ? d / length : Vector3f(0, 0, 0);
    }
    GameObject* go = GetGameObjectPtr();
    Transform* t = go != nullptr ? go->GetTransform() : nullptr;
    const Vector3f forward = t != nullptr ? RotateVectorByQuat(t->GetRotation(), Vector3f(0, 0, 1)) : Vector3f(0, 0, 1);
    return Normalize(forward);
}

bool WindZone::ComputeWindDirection(const AABB& box, Vector3f& outDirection, float& outWeight) const
{
    const Vector3f position = GetZonePosition();
    // Written as "not greater" so a NaN reach (radius 0, box at the zone) fails too.
    if (m_Mode != kWindZoneDirectional && !(SphericalReach(box, position) > 0.0f))
        return false;
    // The outputs are written only on success, and the weight is not reduced by distance.
    outDirection = Direction(box, position);
    outWeight = m_WindMain;
    return true;
}

Vector4f WindZone::ComputeWindForce(const AABB& box, float time) const
{
    const Vector3f& c = box.center;
    const float angle = (c.x * 0.1f + time * 3.14159265358979323846f * m_WindPulseFrequency) + c.z * 0.1f;
    // The three cosines sum to at most 3, so magnitude 0.5 keeps the pulse within about 0.5 to
    // 1.5. The box's x and z shift the angle, so distant boxes do not pulse together.
    const float pulse =
        m_WindPulseMagnitude * ((std::cos(angle) + std::cos(0.375f * angle) + std::cos(0.05f * angle)) * 0.333f) + 1.0f;
    const Vector3f position = GetZonePosition();
    float f = pulse;
    if (m_Mode != kWindZoneDirectional)
    {
        const float r = SphericalReach(box, position);
        if (!(r > 0.0f))
            return Vector4f(0, 0, 0, 0);
        f = pulse * r;
    }
    // m_WindMain scales the force alone; the turbulence in w follows the pulse, the reach and
    // m_WindTurbulence.
    const Vector3f force = (Direction(box, position) * m_WindMain) * f;
    return Vector4f(force.x, force.y, force.z, f * m_WindTurbulence);
}

Vector4f ComputeWindForceAtBounds(const AABB& box, float time)
{
    Vector4f sum(0, 0, 0, 0);
    ForEachWindZone(
        [&](const WindZone& zone)
        {
            const Vector4f f = zone.ComputeWindForce(box, time);
            sum = Vector4f(sum.x + f.x, sum.y + f.y, sum.z + f.z, sum.w + f.w);
        });
    return sum;
}

Vector4f ComputeWindForceAtBounds(const AABB& box)
{
    TimeManager* time = GetTimeManagerPtr();
    return ComputeWindForceAtBounds(box, time != nullptr ? float(time->GetTimeSinceSceneLoad()) : 0.0f);
}

Vector3f SumWindZoneDirections(const AABB& box, int32_t mode)
{
    Vector3f sum(0, 0, 0);
    ForEachWindZone(
        [&](const WindZone& zone)
        {
            Vector3f direction;
            float weight = 0;
            if (zone.m_Mode == mode && zone.ComputeWindDirection(box, direction, weight))
                sum = sum + direction * zone.m_WindMain;
        });
    return sum;
}

void WindZone::RegisterClass()
{
    RegisterObjectClass<WindZone, Behaviour>("WindZone", "", 182, false);
}
