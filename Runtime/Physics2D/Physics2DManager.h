#pragma once

// The 2D world and its step: the one world record (library world, ground
// body, contact listener and filter), the Physics2DManager behind
// IPhysics2D with its 64 depth lists and the interpolation list, and the
// player-loop hooks 40 (fixed step) and 44 (interpolation), which run only
// in play mode. Library user data: a body's is its Rigidbody2D (none for
// the ground body), a fixture's its Collider2D. Main thread only; nothing
// may create or destroy library objects while the world steps (IsLocked).

#include <cstdint>
#include <unordered_set>

#include "Runtime/Physics2D/Physics2DInterface.h"

class b2Body;
class b2World;
class CollisionListener2D;
class Effector2D;
class Joint2D;
class Rigidbody2D;

// An intrusive list link; the head is a sentinel with no owner.
template <class T> struct Physics2DLink
{
    Physics2DLink* prev = nullptr;
    Physics2DLink* next = nullptr;
    T* owner = nullptr;
    Physics2DLink() = default;
    Physics2DLink(const Physics2DLink&) = delete;
    Physics2DLink& operator=(const Physics2DLink&) = delete;
    ~Physics2DLink() { Unlink(); }
    bool IsLinked() const { return next != nullptr; }
    void Unlink()
    {
        if (next == nullptr)
            return;
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
    }
};

template <class T> class Physics2DList
{
public:
    Physics2DList() { m_Head.prev = m_Head.next = &m_Head; }
    Physics2DList(const Physics2DList&) = delete;
    Physics2DList& operator=(const Physics2DList&) = delete;
    ~Physics2DList() { Clear(); }
    void PushBack(Physics2DLink<T>& link)
    {
        link.Unlink();
        link.prev = m_Head.prev;
        link.next = &m_Head;
        m_Head.prev->next = &link;
        m_Head.prev = &link;
    }
    bool Empty() const { return m_Head.next == &m_Head; }
    void Clear()
    {
        while (!Empty())
            m_Head.next->Unlink();
    }
    // Safe against unlinking the visited element.
    template <class F> void ForEach(F&& f)
    {
        for (Physics2DLink<T>* n = m_Head.next; n != &m_Head;)
        {
            Physics2DLink<T>* next = n->next;
            f(*n->owner);
            n = next;
        }
    }
    size_t Size() const
    {
        size_t count = 0;
        for (const Physics2DLink<T>* n = m_Head.next; n != &m_Head; n = n->next)
            ++count;
        return count;
    }

private:
    Physics2DLink<T> m_Head;
};

class Physics2DManager final : public IPhysics2D
{
public:
    enum
    {
        kDepthListCount = 64
    };
    Physics2DManager() = default;
    ~Physics2DManager() override;

    void FixedUpdate() override;
    void Interpolate() override;
    void* CreateCollision2DObject(const Collision2D& record) override;
    bool GetRayIntersectionFirst(const Ray3D& ray, int32_t layerMask, RaycastHit2D& hit, float distance) override;
    GameObject* GetHitGameObject(const RaycastHit2D& hit) override;
    int GetCollidersFromInstanceIDs(const int32_t* ids, int count, Collider2D** out) override;
    Vector2f GetRigidbodyVelocity(Rigidbody2D& body) override;
    bool IsRigidbodyKinematic(Rigidbody2D& body) override;
    void ParticleCollisionCasts(const SweepSegmentPacket* blocks, size_t blockCount, size_t count,
                                dynamic_array<SphereSweepContact>& out, int32_t layerMask) override;
    void TestParticlesInsideColliders(SweepTestPacket* blocks, size_t blockCount, Collider2D* const* colliders,
                                      int colliderCount) override;

    void AddRigidbody(Rigidbody2D& body);
    // Effectors stepped after each library step (appended at the end).
    void AddEffector(Effector2D& effector);
    void RemoveEffector(Effector2D& effector);
    size_t EffectorCount() { return m_Effectors.Size(); }
    // Joints with a finite threshold, oldest first.
    void AddBreakableJoint(Joint2D& joint);
    size_t BreakableJointCount() { return m_BreakableJoints.Size(); }
    void RemoveRigidbody(Rigidbody2D& body);
    bool GetIgnoreCollision(const Collider2D* a, const Collider2D* b) const;
    void SetIgnoreCollision(const Collider2D& a, const Collider2D& b, bool ignore);
    void RemoveIgnoreCollisions(const Collider2D& collider);

    // 0 while the step or the interpolation writes Transforms: the
    // components' Transform handlers ignore their own echoes then.
    bool TransformMessagesEnabled() const { return m_TransformMessagesEnabled; }
    size_t DepthListSize(int depth) { return m_DepthLists[depth].Size(); }
    size_t InterpolationListSize() { return m_Interpolation.Size(); }
    // Elapsed frame time since the last fixed step, in double (the
    // single-precision difference of two times since start-up loses t).
    static double ElapsedSinceFixedStep();
    static double ElapsedBetween(double frameTime, double fixedTime);
    // t = elapsed / step in [0, 1]; 0 for NaN.
    static float InterpolationFactor(double elapsed, float step);
    // Interpolation (or extrapolation) at `elapsed` seconds after the last
    // fixed step of length `step`.
    void InterpolateAt(double elapsed, float step);

private:
    void WriteBack(Rigidbody2D& body, int depth);

    std::unordered_set<uint64_t> m_IgnoredPairs;
    Physics2DList<Rigidbody2D> m_DepthLists[kDepthListCount];
    Physics2DList<Rigidbody2D> m_Interpolation;
    Physics2DList<Effector2D> m_Effectors;
    Physics2DList<Joint2D> m_BreakableJoints;
    bool m_TransformMessagesEnabled = true;
    bool m_InterpolationDirty = true;
};

// World record access; null before the settings class initialised it.
b2World* GetWorld2D();
b2Body* GetGroundBody2D();
Physics2DManager* GetPhysics2DManager();
CollisionListener2D* GetCollisionListener2D();
// True while the library world steps: library objects must not change then.
bool IsWorld2DLocked();

// The settings class's initialisation and clean-up (the world's life).
void CreatePhysics2DWorld();
void DestroyPhysics2DWorld();
// After a scene load: a world holding only the ground body (and at most
// one other body, no joint) is rebuilt with the current settings' gravity.
void ResetPhysics2DWorldIfEmpty();

// The module: the manager's creation at the module registry's start, the
// classes' registration.
void CreatePhysics2DManager();
void DestroyPhysics2DManager();
void RegisterPhysics2DModuleCallbacks();
void RegisterPhysics2DModuleClasses();
