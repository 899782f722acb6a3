/*
 * Carries contact events from Box2D to the effector on a collider's game object and keeps the
 * records that later steps work from. OnContactBegin stores a record for kinds that want them,
 * OnContactEnd drops it by its contact pointer, and RunEffector2DStep calls FixedUpdate on
 * effectors that hold some. The mask functions decide which pairs may touch. Derived kinds act
 * through the virtual methods and share the sorting, box and drag helpers.
 */
#include "Runtime/Physics2D/Effectors/Effector2D.h"

// Sections: the variation draw; Effector2D life and transfer; contact
// records and the listener hooks; the collision filter; shared mechanics
// (sorting, boxes, drag); the manager's step; registration.

#include <algorithm>
#include <cmath>

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>

#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/UserData2D.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

// ---- the variation draw ----
float EffectorRandom2D::Draw()
{
    const uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    // The low 23 bits are scaled by 1 / 8388607, so the result runs from 0 to 1 with both ends
    // possible.
    return float(w & 0x7FFFFFu) * 1.1920930376163597e-07f;
}

// ---- Effector2D life and transfer ----
Effector2D::Effector2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Contacts(kMemPhysics2D)
{
    managerLink.owner = this;
}

Effector2D::~Effector2D()
{
    // The list must not keep a link to a destroyed effector, even when CleanupOnDestroy was not
    // called first.
    managerLink.Unlink();
}

template <class TransferFunction> void Effector2D::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_UseColliderMask, "m_UseColliderMask");
    transfer.Align();
    transfer.Transfer(m_ColliderMask, "m_ColliderMask");
}

IMPLEMENT_OBJECT_SERIALIZE(Effector2D)
// The kinds in the other files transfer through the base.
template void Effector2D::Transfer(StreamWriteTransfer&);
template void Effector2D::Transfer(StreamReadTransfer&);
template void Effector2D::Transfer(RemapReferencesTransfer&);
template void Effector2D::Transfer(TypeTreeBuildTransfer&);
template void Effector2D::Transfer(SwappedStreamReadTransfer&);
template void Effector2D::Transfer(ConvertingReadTransfer&);

void Effector2D::Reset()
{
    Behaviour::Reset();
    m_UseColliderMask = true;
    m_ColliderMask.m_Bits = 0xFFFFFFFFu;
}

void Effector2D::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    if (mode == 0 || (mode & (0x4 | 0x10)) != 0)
        Refresh();
}

void Effector2D::CleanupOnDestroy()
{
    managerLink.Unlink();
    m_Contacts.clear();
    Behaviour::CleanupOnDestroy();
}

void Effector2D::AddToManager()
{
    // Kinds that keep no records stay out of the list, since the step would have nothing to hand
    // them.
    if (UsesContactRecords())
        if (Physics2DManager* manager = GetPhysics2DManager())
            manager->AddEffector(*this);
}

void Effector2D::RemoveFromManager()
{
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveEffector(*this);
}

void Effector2D::Refresh()
{
    if (!GetEnabled() || GetGameObjectPtr() == nullptr || IsWorld2DLocked())
        return;
    GameObject& go = GetGameObject();
    bool any = false;
    for (int i = 0, n = go.GetComponentCount(); i < n; ++i)
    {
        Zazav::Component* c = go.GetComponentAtIndex(i);
        if (c == nullptr || !c->Is(TypeOf<Collider2D>()))
            continue;
        auto* collider = static_cast<Collider2D*>(c);
        if (collider->m_UsedByEffector && collider->GetEnabled() && !collider->GetFixtures().empty())
        {
            collider->RefilterShapes();
            any = true;
        }
    }
    // Box2D does not update a contact while neither body is awake, so the touching bodies are
    // woken for the new filter to take hold.
    if (any)
        for (const EffectorContact2D& r : m_Contacts)
            if (r.otherBody != nullptr)
                WakeBody2D(*r.otherBody);
}

// ---- contact records and the listener hooks ----
Effector2D* Effector2D::EffectorOf(const Collider2D& collider)
{
    GameObject* go = collider.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Effector2D>() : nullptr;
}

namespace
{
EffectorContact2D MakeRecord(bool effectorIsB, Collider2D& collider, Collider2D& other, b2Contact* contact)
{
    EffectorContact2D r;
    r.effectorCollider = &collider;
    r.otherCollider = &other;
    // A collider without fixtures leaves the body null, which is why users of the records test for
    // it.
    r.effectorBody = collider.GetFixtures().empty() ? nullptr : collider.GetFixtures()[0]->GetBody();
    r.otherBody = other.GetFixtures().empty() ? nullptr : other.GetFixtures()[0]->GetBody();
    // Box2D decides which fixture is A, so the flag picks the effector's side for fixture and
    // child index alike.
    r.effectorFixture = effectorIsB ? contact->GetFixtureB() : contact->GetFixtureA();
    r.effectorChildIndex = effectorIsB ? contact->GetChildIndexB() : contact->GetChildIndexA();
    r.otherFixture = effectorIsB ? contact->GetFixtureA() : contact->GetFixtureB();
    r.otherChildIndex = effectorIsB ? contact->GetChildIndexA() : contact->GetChildIndexB();
    r.contact = contact;
    r.effectorIsA = !effectorIsB;
    return r;
}
} // namespace

void Effector2D::OnContactBegin(bool effectorIsB, Collider2D& collider, Collider2D& other, b2Contact* contact)
{
    if (!collider.m_UsedByEffector)
        return;
    Effector2D* effector = EffectorOf(collider);
    if (effector == nullptr)
        return;
    EffectorContact2D record = MakeRecord(effectorIsB, collider, other, contact);
    // Stored even while the effector is disabled: begin events are not repeated, so a later enable
    // would otherwise miss contacts that already touch.
    if (effector->UsesContactRecords())
        effector->m_Contacts.push_back(record);
    if (effector->GetEnabled())
        effector->BeginContact(record);
}

void Effector2D::OnContactPreSolve(bool effectorIsB, Collider2D& collider, Collider2D& other, b2Contact* contact)
{
    if (!collider.m_UsedByEffector)
        return;
    Effector2D* effector = EffectorOf(collider);
    if (effector == nullptr || !effector->GetEnabled())
        return;
    EffectorContact2D record = MakeRecord(effectorIsB, collider, other, contact);
    effector->PreSolveContact(record);
}

void Effector2D::OnContactEnd(Collider2D& collider, b2Contact* contact)
{
    // Neither m_UsedByEffector nor the enabled state is tested, so a record made earlier is still
    // removed after either changed. Left behind, it would point to a contact Box2D may have freed.
    Effector2D* effector = EffectorOf(collider);
    if (effector == nullptr)
        return;
    dynamic_array<EffectorContact2D>& list = effector->m_Contacts;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].contact == contact)
        {
            // The last record fills the gap, which changes the order; SortContacts restores it
            // where a step depends on it.
            list[i] = list[list.size() - 1];
            list.pop_back();
            return;
        }
}

// ---- the collision filter ----
bool Effector2D::UsesMask(const Collider2D& collider)
{
    if (!collider.m_UsedByEffector)
        return false;
    const Effector2D* effector = EffectorOf(collider);
    return effector != nullptr && effector->m_UseColliderMask;
}

bool Effector2D::ColliderPassesMask(const Collider2D& collider, const Collider2D& other)
{
    // An unflagged collider sets no limit, while a flagged one without an effector lets nothing
    // through. m_UseColliderMask is not read here, since UsesMask answers that separately.
    if (!collider.m_UsedByEffector)
        return true;
    const Effector2D* effector = EffectorOf(collider);
    if (effector == nullptr || effector->ExcludesAllColliders() || other.GetGameObjectPtr() == nullptr)
        return false;
    const uint32_t layer = other.GetGameObject().GetLayer();
    // Layer 3 tests bit 0x8. Layers from 32 up are refused first, because such a shift is
    // undefined for 32 bits.
    if (layer >= 32 || (effector->m_ColliderMask.m_Bits & (1u << layer)) == 0)
        return false;
    // The other collider must belong to a dynamic body, so when both colliders are flagged both
    // bodies must be dynamic.
    return !other.GetFixtures().empty() && other.GetFixtures()[0]->GetBody()->GetType() == b2_dynamicBody;
}

bool Effector2D::ShouldCollide(const Collider2D& a, const Collider2D& b)
{
    return a.GetEnabled() && b.GetEnabled() && ColliderPassesMask(a, b) && ColliderPassesMask(b, a);
}

// ---- shared mechanics ----
void Effector2D::SortContacts()
{
    std::sort(m_Contacts.begin(), m_Contacts.end(), [](const EffectorContact2D& l, const EffectorContact2D& r) {
        // std::less gives pointers a total order, which a plain < does not promise. The order
        // follows addresses and can differ between runs.
        if (l.otherBody != r.otherBody)
            return std::less<const b2Body*>()(l.otherBody, r.otherBody);
        return std::less<const b2Fixture*>()(l.otherFixture, r.otherFixture);
    });
}

Vector2f Effector2D::FixtureBoxCentre(const b2Fixture& fixture, int32_t childIndex)
{
    b2AABB box;
    const b2Shape* shape = fixture.GetShape();
    if (childIndex < 0 || childIndex >= shape->GetChildCount())
        childIndex = 0;
    shape->ComputeAABB(&box, fixture.GetBody()->GetTransform(), childIndex);
    const b2Vec2 c = box.GetCenter();
    return Vector2f(c.x, c.y);
}

void Effector2D::ApplyDrag(b2Body& body, float drag, float angularDrag, float dt)
{
    if (body.GetType() == b2_staticBody)
        return;
    if (drag > 0.0f)
    {
        // Drag 5 with dt 0.02 divides the speed by 1.1, so 11 becomes 10. For a positive dt the
        // division shrinks the velocity without reversing it, however large the drag.
        const b2Vec2 v = (1.0f / (1.0f + drag * dt)) * body.GetLinearVelocity();
        body.SetLinearVelocity(v);
        // A moving body is kept awake so the drag goes on; one at rest may fall asleep.
        if (v.x != 0.0f || v.y != 0.0f)
            body.SetAwake(true);
    }
    if (angularDrag > 0.0f && !body.IsFixedRotation())
    {
        const float w = body.GetAngularVelocity() / (1.0f + angularDrag * dt);
        body.SetAngularVelocity(w);
        if (w != 0.0f)
            body.SetAwake(true);
    }
}

// ---- the manager's step ----
void RunEffector2DStep(Physics2DList<Effector2D>& effectors, float dt)
{
    // Effectors with no contacts are skipped, so their random sequences stand still meanwhile.
    effectors.ForEach([dt](Effector2D& e) {
        if (!e.GetContacts().empty())
            e.FixedUpdate(dt);
    });
}

// ---- registration ----
void Effector2D::RegisterClass()
{
    RegisterObjectClass<Effector2D, Behaviour>("Effector2D", "", 248, true);
}

void RegisterEffector2DClasses()
{
    // The base is registered ahead of the five kinds that name it as their parent.
    Effector2D::RegisterClass();
    AreaEffector2D::RegisterClass();
    PointEffector2D::RegisterClass();
    PlatformEffector2D::RegisterClass();
    SurfaceEffector2D::RegisterClass();
    BuoyancyEffector2D::RegisterClass();
}
