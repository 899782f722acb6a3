#pragma once

// What the kit reports during a fixed step, as the physics manager keeps it
// until delivery: trigger records, collision records with their contact
// points, and the trigger pairs that stay overlapping across steps.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Math/Vector3.h"

class Collider;
class Rigidbody;

struct TriggerRecord
{
    // The kit's pair status: 4 touch found, 16 touch lost.
    uint32_t status = 0;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};

struct ContactPointRecord
{
    // Null when that shape was removed.
    Collider* collider0 = nullptr;
    Collider* collider1 = nullptr;
    Vector3f point{0, 0, 0};
    // From collider 1 towards collider 0.
    Vector3f normal{0, 0, 0};
    float separation = 0;
};

// The argument of "OnCollisionEnter", "OnCollisionStay" and
// "OnCollisionExit": one shape pair's events of a step, told to side 0
// first, then to side 1.
struct Collision
{
    // 4 touch found, 8 touch persists, 16 touch lost.
    uint32_t events = 0;
    uint8_t receiverSide = 0;
    Rigidbody* body0 = nullptr;
    Rigidbody* body1 = nullptr;
    Collider* collider0 = nullptr;
    Collider* collider1 = nullptr;
    Vector3f impulse{0, 0, 0};
    // Body 0's velocity minus body 1's, as they were when the step began.
    Vector3f relativeVelocity{0, 0, 0};
    std::vector<ContactPointRecord> contacts;
};

// A trigger pair's key: the two shapes, trigger first.
struct TriggerPairKey
{
    const void* trigger = nullptr;
    const void* other = nullptr;
    bool operator<(const TriggerPairKey& o) const
    {
        return trigger != o.trigger ? trigger < o.trigger : other < o.other;
    }
};

struct TriggerPairEntry
{
    Collider* trigger = nullptr;
    Collider* other = nullptr;
    bool removed = false;
};

// A collision as one side sees it: the other body and collider, the
// relative velocity from this side, contacts with this collider first and
// normals pointing away from the other side.
struct CollisionSide
{
    Rigidbody* otherBody = nullptr;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
    Vector3f impulse{0, 0, 0};
    Vector3f relativeVelocity{0, 0, 0};
};
CollisionSide ViewCollision(const Collision& collision);
// Contact i as the receiving side sees it.
ContactPointRecord ViewContact(const Collision& collision, size_t i);
