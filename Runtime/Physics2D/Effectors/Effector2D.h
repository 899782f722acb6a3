#pragma once

// The 2D effectors: Effector2D (abstract, type id 248) changes how bodies
// behave while they touch the colliders of its game object that have
// m_UsedByEffector set. The world's contact listener reports those
// contacts (OnContactBegin / PreSolve / End); kinds that keep records join
// the manager's effector list and are stepped after each library step.
// AreaEffector2D (249), PointEffector2D (250), PlatformEffector2D (251),
// SurfaceEffector2D (252), BuoyancyEffector2D (253). Main thread only.

#include <cstdint>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class b2Body;
class b2Contact;
class b2Fixture;
class Collider2D;

// The serialized layer mask.
struct ColliderMask2D
{
    uint32_t m_Bits = 0xFFFFFFFFu;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Bits, "m_Bits");
    }
};

// One touching contact of an effector-side collider.
struct EffectorContact2D
{
    b2Body* effectorBody = nullptr;
    Collider2D* effectorCollider = nullptr;
    b2Fixture* effectorFixture = nullptr;
    int32_t effectorChildIndex = 0;
    b2Body* otherBody = nullptr;
    Collider2D* otherCollider = nullptr;
    b2Fixture* otherFixture = nullptr;
    int32_t otherChildIndex = 0;
    b2Contact* contact = nullptr;
    bool effectorIsA = true;
};

// xorshift128 seeded from 0; every effector starts at the same state.
struct EffectorRandom2D
{
    uint32_t x = 0, y = 1, z = 1812433254u, w = 1900727103u;
    float Draw();
};

class Effector2D : public Behaviour
{
    DECLARE_OBJECT_CLASS(Effector2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Effector2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Effector2D() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AfterLoad(int mode) override;
    void Reset() override;
    void CleanupOnDestroy() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    virtual void BeginContact(EffectorContact2D&) {}
    virtual void PreSolveContact(EffectorContact2D&) {}
    // The per-step work after each library step, given its dt (the
    // behaviour list's FixedUpdate stays unused).
    using Behaviour::FixedUpdate;
    virtual void FixedUpdate(float) {}
    virtual bool UsesContactRecords() const { return true; }
    virtual bool ExcludesAllColliders() const { return false; }
    void Refresh();

    const dynamic_array<EffectorContact2D>& GetContacts() const { return m_Contacts; }
    // The world is going away with the contacts in it: drop the records.
    void ForgetContacts() { m_Contacts.clear(); }

    // Listener hooks, once per collider of a contact as the effector side.
    static void OnContactBegin(bool effectorIsB, Collider2D& collider, Collider2D& other, b2Contact* contact);
    static void OnContactPreSolve(bool effectorIsB, Collider2D& collider, Collider2D& other, b2Contact* contact);
    static void OnContactEnd(Collider2D& collider, b2Contact* contact);
    // The contact filter's rule when either collider's effector uses its mask.
    static bool UsesMask(const Collider2D& collider);
    static bool ShouldCollide(const Collider2D& a, const Collider2D& b);
    static bool ColliderPassesMask(const Collider2D& collider, const Collider2D& other);
    // The first Effector2D on the collider's game object.
    static Effector2D* EffectorOf(const Collider2D& collider);

    bool m_UseColliderMask = true;
    ColliderMask2D m_ColliderMask;

    Physics2DLink<Effector2D> managerLink;

protected:
    // Records sorted by other body, then fixture: a body's records adjacent.
    void SortContacts();
    // World point of the fixture's bounding-box centre for its body's pose.
    static Vector2f FixtureBoxCentre(const b2Fixture& fixture, int32_t childIndex);
    static void ApplyDrag(b2Body& body, float drag, float angularDrag, float dt);

    dynamic_array<EffectorContact2D> m_Contacts;
};

class AreaEffector2D : public Effector2D
{
    DECLARE_OBJECT_CLASS(AreaEffector2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit AreaEffector2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Effector2D(label, mode)
    {
    }
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void Reset() override;
    void CheckConsistency() override;
    void FixedUpdate(float dt) override;

    bool m_UseGlobalAngle = false;
    float m_ForceAngle = 0.0f;
    float m_ForceMagnitude = 10.0f;
    float m_ForceVariation = 0.0f;
    int32_t m_ForceTarget = 0;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.0f;
    EffectorRandom2D random;
};

class PointEffector2D : public Effector2D
{
    DECLARE_OBJECT_CLASS(PointEffector2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit PointEffector2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Effector2D(label, mode)
    {
    }
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void Reset() override;
    void CheckConsistency() override;
    void FixedUpdate(float dt) override;
    // The force of one record for magnitude M (d from source to target).
    static Vector2f ForceFor(const Vector2f& d, float M, float distanceScale, int32_t mode);

    float m_ForceMagnitude = -10.0f;
    float m_ForceVariation = 0.0f;
    float m_DistanceScale = 1.0f;
    int32_t m_ForceSource = 0;
    int32_t m_ForceTarget = 0;
    int32_t m_ForceMode = 0;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.0f;
    EffectorRandom2D random;
};

class PlatformEffector2D : public Effector2D
{
    DECLARE_OBJECT_CLASS(PlatformEffector2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit PlatformEffector2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Effector2D(label, mode)
    {
    }
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void Reset() override;
    void CheckConsistency() override;
    void BeginContact(EffectorContact2D& record) override;
    bool UsesContactRecords() const override { return false; }

    float m_RotationalOffset = 0.0f;
    bool m_UseOneWay = true;
    bool m_UseOneWayGrouping = false;
    float m_SurfaceArc = 180.0f;
    bool m_UseSideFriction = false;
    bool m_UseSideBounce = false;
    float m_SideArc = 1.0f;
};

class SurfaceEffector2D : public Effector2D
{
    DECLARE_OBJECT_CLASS(SurfaceEffector2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit SurfaceEffector2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Effector2D(label, mode)
    {
    }
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void Reset() override;
    void CheckConsistency() override;
    void BeginContact(EffectorContact2D& record) override;
    void FixedUpdate(float dt) override;

    float m_Speed = 1.0f;
    float m_SpeedVariation = 0.0f;
    float m_ForceScale = 0.1f;
    bool m_UseContactForce = false;
    bool m_UseFriction = true;
    bool m_UseBounce = true;
    EffectorRandom2D random;
};

class BuoyancyEffector2D : public Effector2D
{
    DECLARE_OBJECT_CLASS(BuoyancyEffector2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit BuoyancyEffector2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Effector2D(label, mode)
    {
    }
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void Reset() override;
    void CheckConsistency() override;
    void FixedUpdate(float dt) override;
    // The submerged area and world centroid of a fixture below surface
    // height s; false when nothing is under it (or the shape has none).
    static bool Submerged(const b2Fixture& fixture, float s, float& area, Vector2f& centroid);

    float m_SurfaceLevel = 0.0f;
    float m_Density = 2.0f;
    float m_LinearDrag = 5.0f;
    float m_AngularDrag = 5.0f;
    float m_FlowAngle = 0.0f;
    float m_FlowMagnitude = 0.0f;
    float m_FlowVariation = 0.0f;
    EffectorRandom2D random;
};

void RegisterEffector2DClasses();
// The manager's step of its listed effectors with records.
void RunEffector2DStep(Physics2DList<Effector2D>& effectors, float dt);
