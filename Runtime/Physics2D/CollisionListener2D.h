#pragma once

// Contacts as the engine reports them: ContactFilter2D decides which
// fixture pairs may touch; CollisionListener2D keeps one record per touching
// collider pair while the world steps and, after the step, sends the
// "OnCollision…2D" and "OnTrigger…2D" messages (DispatchCallbacks). A
// collision message carries the record (Collision2D), a trigger message
// the other collider. Removing a collider or rigidbody erases its records
// at once, so no message names a destroyed object.

#include <cstdint>
#include <memory_resource>
#include <unordered_map>
#include <unordered_set>

#include <box2d/b2_world_callbacks.h>

#include "Runtime/Math/Vector2.h"
#include "Runtime/Memory/DynamicArray.h"

class Collider2D;
class Rigidbody2D;

// The contact record (ContactRecord2D), the argument of collision messages.
struct Collision2D
{
    enum State : int32_t
    {
        kDead = 0,
        kEntered = 1,
        kExited = 2,
        kEnteredAndExited = 3,
        kStaying = 4,
        kInvalidated = 5
    };
    Rigidbody2D* rigidbodyA = nullptr;
    Rigidbody2D* rigidbodyB = nullptr;
    Collider2D* colliderA = nullptr;
    Collider2D* colliderB = nullptr;
    int32_t pointCount = 0;
    int32_t touchingCount = 0;
    Vector2f normal{0, 0};
    Vector2f points[2] = {{0, 0}, {0, 0}};
    float separations[2] = {0, 0};
    Vector2f relativeVelocity{0, 0};
    int32_t state = kDead;
    bool reportedToFirst = false;
    bool isTrigger = false;
    bool enterDispatched = false;
    bool enabled = true;
};
typedef Collision2D ContactRecord2D;

class ContactFilter2D : public b2ContactFilter
{
public:
    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
};

class CollisionListener2D : public b2ContactListener
{
public:
    CollisionListener2D();
    ~CollisionListener2D() override;
    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(b2Contact*, const b2ContactImpulse*) override {}

    void DispatchCallbacks();
    void InvalidateColliderContacts(const Collider2D& collider, int32_t state);
    void RemoveColliderContacts(const Collider2D& collider);
    void RemoveRigidbodyContacts(const Rigidbody2D& rigidbody);
    void Clear();
    size_t RecordCount() const { return m_Table.size(); }
    // Keeps a library contact disabled until its fixtures separate (the
    // library has no flag for it; the listener keeps the set).
    void DisableUntilSeparation(b2Contact* contact);
    bool IsDisabledUntilSeparation(const b2Contact* contact) const { return m_DisabledUntilSeparation.count(contact) != 0; }

private:
    static uint64_t KeyOf(const Collider2D* a, const Collider2D* b);
    void Initialise(Collision2D& record, b2Contact* contact, bool revived);
    void Deliver(Collision2D& record);

    // The records' nodes come from a pool that keeps what is freed: a contact
    // that begins in a steady frame reuses an ended one's node instead of
    // allocating.
    std::pmr::unsynchronized_pool_resource m_Nodes;
    std::pmr::unordered_map<uint64_t, Collision2D> m_Table{&m_Nodes};
    dynamic_array<Collision2D> m_Pending;
    std::pmr::unordered_set<const b2Contact*> m_DisabledUntilSeparation{&m_Nodes};
};
