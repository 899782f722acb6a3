#pragma once

// WindZone (persistent type id 182): a directional or spherical source of
// wind. Enabled zones on active game objects sit in one global list in the
// order they were enabled; the evaluations below read that list.

#include <cstdint>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

enum WindZoneMode : int32_t
{
    kWindZoneDirectional = 0,
    kWindZoneSpherical = 1,
};

class WindZone : public Behaviour
{
    DECLARE_OBJECT_CLASS(WindZone)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit WindZone(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Behaviour(label, mode)
    {
    }
    ~WindZone() override { m_Node.Unlink(); }
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    bool IsInWindZoneList() const { return m_Node.IsLinked(); }

    // False when a spherical zone does not reach the box; else the unit
    // direction and weight m_WindMain.
    bool ComputeWindDirection(const AABB& box, Vector3f& outDirection, float& outWeight) const;
    // xyz the force, w the turbulence; zero where a spherical zone does not reach.
    Vector4f ComputeWindForce(const AABB& box, float time) const;

    int32_t m_Mode = kWindZoneDirectional; // any value but 0 acts as spherical
    float m_Radius = 20.0f;
    float m_WindMain = 1.0f;
    float m_WindTurbulence = 1.0f;
    float m_WindPulseMagnitude = 0.5f;
    float m_WindPulseFrequency = 0.01f;

private:
    Vector3f GetZonePosition() const;
    // 1 - d^2 / radius^2 of a spherical zone at the box (not greater than 0: no reach).
    float SphericalReach(const AABB& box, const Vector3f& position) const;
    Vector3f Direction(const AABB& box, const Vector3f& position) const;

    BehaviourListNode m_Node{this};
    friend BehaviourListNode& GetWindZoneList();
};

template <class TransferFunction> void WindZone::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_WindMain, "m_WindMain");
    transfer.Transfer(m_WindTurbulence, "m_WindTurbulence");
    transfer.Transfer(m_WindPulseMagnitude, "m_WindPulseMagnitude");
    transfer.Transfer(m_WindPulseFrequency, "m_WindPulseFrequency");
}

// The sentinel of the enabled zones; iterate from its next to itself.
BehaviourListNode& GetWindZoneList();
// Calls `visit` for each listed zone, in list order.
template <class Visit> void ForEachWindZone(Visit visit)
{
    BehaviourListNode& sentinel = GetWindZoneList();
    for (BehaviourListNode* n = sentinel.next; n != &sentinel;)
    {
        BehaviourListNode* next = n->next;
        visit(*static_cast<WindZone*>(n->owner));
        n = next;
    }
}

// The sum of every zone's force at the box, at the time since the last
// scene load.
Vector4f ComputeWindForceAtBounds(const AABB& box);
// The same at an explicit time (the evaluations' core).
Vector4f ComputeWindForceAtBounds(const AABB& box, float time);
// Sum of direction x m_WindMain over the zones whose m_Mode equals `mode`.
Vector3f SumWindZoneDirections(const AABB& box, int32_t mode);

// Ken Perlin's improved noise at (|x|, |y|, 0), about -1 to 1.
float PerlinNoise2D(float x, float y);
namespace PerlinNoise
{
inline float Noise(float x, float y)
{
    return PerlinNoise2D(x, y);
}
} // namespace PerlinNoise
