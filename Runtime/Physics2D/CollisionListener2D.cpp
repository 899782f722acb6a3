/*
 * Turns the library's contact callbacks into a small state machine per collider pair, then into
 * script messages. While the world steps, BeginContact, PreSolve and EndContact only update
 * records in m_Table and let effectors disable contacts; no message is sent from them. After the
 * step DispatchCallbacks copies what is due into m_Pending, moves the records on or erases them,
 * and then delivers the copies. The Invalidate and Remove methods touch both containers, since a
 * callback can change a collider while copies still wait.
 */
#include "Runtime/Physics2D/CollisionListener2D.h"

#include <box2d/b2_body.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Effectors/Effector2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/UserData2D.h"

namespace
{
Rigidbody2D* RigidbodyOfFixture(const b2Fixture* fixture)
{
    return RigidbodyOf(fixture->GetBody());
}

// EndContact asks this of both sides: a pair with a disabled or inactive collider ends as kDead,
// so its exit isn't queued.
bool Usable(const Collider2D* c)
{
    return c != nullptr && c->GetGameObjectPtr() != nullptr && c->GetGameObject().IsActive() && c->GetEnabled();
}
} // namespace

// ---- the filter ----
bool ContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    Collider2D* a = ColliderOf(fixtureA);
    Collider2D* b = ColliderOf(fixtureB);
    if (a == nullptr || b == nullptr || !a->GetEnabled() || !b->GetEnabled())
        return false;
    const b2Body* bodyA = fixtureA->GetBody();
    const b2Body* bodyB = fixtureB->GetBody();
    // With no dynamic body in the pair, contact needs a reason: a kinematic body whose rigidbody
    // asks for full contacts, or a sensor on either side. Two plain static or kinematic solids are
    // refused here.
    if (bodyA->GetType() != b2_dynamicBody && bodyB->GetType() != b2_dynamicBody)
    {
        auto fullKinematic = [](const b2Body* body) {
            const auto* rb = RigidbodyOf(body);
            return body->GetType() == b2_kinematicBody && rb != nullptr && rb->m_UseFullKinematicContacts;
        };
        if (!fullKinematic(bodyA) && !fullKinematic(bodyB) && !fixtureA->IsSensor() && !fixtureB->IsSensor())
            return false;
    }
    // An effector's collider mask replaces the layer matrix for its colliders.
    if (Effector2D::UsesMask(*a) || Effector2D::UsesMask(*b))
    {
        // Passing the mask skips only the layer matrix; the ignored pair test at the end still
        // applies.
        if (!Effector2D::ShouldCollide(*a, *b))
            return false;
    }
    else if (const Physics2DSettings* settings = GetPhysics2DSettings())
        if (a->GetGameObjectPtr() != nullptr && b->GetGameObjectPtr() != nullptr &&
            settings->GetIgnoreLayerCollision(int(a->GetGameObject().GetLayer()), int(b->GetGameObject().GetLayer())))
            return false;
    const Physics2DManager* manager = GetPhysics2DManager();
    return manager == nullptr || !manager->GetIgnoreCollision(a, b);
}

// ---- the listener ----
CollisionListener2D::CollisionListener2D() : m_Pending(kMemDynamicArray) {}

CollisionListener2D::~CollisionListener2D() = default;

// Builds one key for a pair in either order, the smaller signed id in the high half. The casts to
// uint32_t stop a negative id from spreading its sign bits: ids 5 and -2 give 0xFFFFFFFE00000005
// both ways round.
uint64_t CollisionListener2D::KeyOf(const Collider2D* a, const Collider2D* b)
{
    int32_t x = a->GetInstanceID(), y = b->GetInstanceID();
    if (y < x)
        std::swap(x, y);
    return (uint64_t(uint32_t(x)) << 32) | uint32_t(y);
}

void CollisionListener2D::Initialise(Collision2D& record, b2Contact* contact, bool revived)
{
    const b2Fixture* fa = contact->GetFixtureA();
    const b2Fixture* fb = contact->GetFixtureB();
    record.colliderA = ColliderOf(fa);
    record.colliderB = ColliderOf(fb);
    record.rigidbodyA = RigidbodyOfFixture(fa);
    record.rigidbodyB = RigidbodyOfFixture(fb);
    record.pointCount = 0;
    record.touchingCount = 1;
    record.relativeVelocity = Vector2f(0, 0);
    // A revived record goes on as staying and keeps enterDispatched, so a collider whose fixtures
    // were rebuilt while touching doesn't send a second enter.
    record.state = revived ? Collision2D::kStaying : Collision2D::kEntered;
    record.reportedToFirst = false;
    record.isTrigger = fa->IsSensor() || fb->IsSensor();
    if (!revived)
        record.enterDispatched = false;
    record.enabled = contact->IsEnabled();
}

void CollisionListener2D::BeginContact(b2Contact* contact)
{
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    // Effectors decide first: a platform may hold the contact off.
    Effector2D::OnContactBegin(false, *a, *b, contact);
    // Both calls come before the record is written, because record.enabled copies the flag an
    // effector may just have cleared.
    Effector2D::OnContactBegin(true, *b, *a, contact);
    auto [it, inserted] = m_Table.try_emplace(KeyOf(a, b));
    Collision2D& record = it->second;
    if (inserted)
    {
        Initialise(record, contact, false);
        return;
    }
    record.enabled = contact->IsEnabled();
    switch (record.state)
    {
    case Collision2D::kEntered:
    case Collision2D::kStaying:
        // Colliders can have several fixtures, so one pair can have several contacts. Two begins
        // give a count of 2; the first end leaves 1 and the pair still touches, the second ends
        // it.
        ++record.touchingCount;
        break;
    case Collision2D::kInvalidated:
        Initialise(record, contact, true);
        break;
    // The pair had already ended, so this is a fresh enter with its count back at 1.
    default:
        Initialise(record, contact, false);
        break;
    }
}

void CollisionListener2D::DisableUntilSeparation(b2Contact* contact)
{
    // Only a touching contact: the library reports its end (EndContact,
    // also when it is destroyed), which takes it out of the set again.
    if (!contact->IsTouching())
        return;
    m_DisabledUntilSeparation.insert(contact);
    contact->SetEnabled(false);
}

void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold*)
{
    const bool heldOff = !m_DisabledUntilSeparation.empty() && m_DisabledUntilSeparation.count(contact) != 0;
    // The library enables a contact again on each update, so the flag has to be cleared before
    // every solve, not just once.
    if (heldOff)
        contact->SetEnabled(false);
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    // A held off contact skips the effectors, which keeps them from deciding about it again before
    // it separates.
    if (!heldOff)
    {
        Effector2D::OnContactPreSolve(false, *a, *b, contact);
        Effector2D::OnContactPreSolve(true, *b, *a, contact);
    }
    auto it = m_Table.find(KeyOf(a, b));
    if (it == m_Table.end())
        return;
    Collision2D& record = it->second;
    record.enabled = contact->IsEnabled();
    if (record.state != Collision2D::kEntered && record.state != Collision2D::kStaying &&
        record.state != Collision2D::kInvalidated)
        return;
    const b2Manifold* manifold = contact->GetManifold();
    // A pair with several contacts shares one record, so the contact solved last sets its points,
    // normal and velocity. The library doesn't call PreSolve for sensors; trigger records keep
    // zero points.
    record.pointCount = manifold->pointCount;
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    // The record keeps collider A's side as the library's fixture A.
    const bool swapped = record.colliderA != a;
    const float sign = swapped ? -1.0f : 1.0f;
    record.normal = Vector2f(sign * world.normal.x, sign * world.normal.y);
    for (int i = 0; i < manifold->pointCount && i < 2; ++i)
    {
        record.points[i] = Vector2f(world.points[i].x, world.points[i].y);
        record.separations[i] = world.separations[i];
    }
    const b2Body* bodyA = contact->GetFixtureA()->GetBody();
    const b2Body* bodyB = contact->GetFixtureB()->GetBody();
    if (swapped)
        std::swap(bodyA, bodyB);
    // Velocity is taken at the first contact point, spin included, as B minus A. If A moves at (2,
    // 0) without spin and B rests, the result is (-2, 0).
    const b2Vec2 p = world.points[0];
    const b2Vec2 va = bodyA->GetLinearVelocity() + b2Cross(bodyA->GetAngularVelocity(), p - bodyA->GetWorldCenter());
    const b2Vec2 vb = bodyB->GetLinearVelocity() + b2Cross(bodyB->GetAngularVelocity(), p - bodyB->GetWorldCenter());
    record.relativeVelocity = Vector2f(vb.x - va.x, vb.y - va.y);
}

void CollisionListener2D::EndContact(b2Contact* contact)
{
    // Done before any early return: the library reuses contact memory, and a stale pointer in the
    // set would hold off an unrelated later contact.
    if (!m_DisabledUntilSeparation.empty())
        m_DisabledUntilSeparation.erase(contact);
    contact->SetEnabled(true);
    Collider2D* a = ColliderOf(contact->GetFixtureA());
    Collider2D* b = ColliderOf(contact->GetFixtureB());
    if (a == nullptr || b == nullptr)
        return;
    Effector2D::OnContactEnd(*a, contact);
    Effector2D::OnContactEnd(*b, contact);
    auto it = m_Table.find(KeyOf(a, b));
    if (it == m_Table.end())
        return;
    Collision2D& record = it->second;
    if (--record.touchingCount > 0)
        return;
    record.touchingCount = 0;
    if (!Usable(record.colliderA) || !Usable(record.colliderB))
        record.state = Collision2D::kDead;
    else if (record.state != Collision2D::kDead && record.state != Collision2D::kInvalidated)
        record.state = record.enterDispatched ? Collision2D::kExited : Collision2D::kEnteredAndExited;
}

// The given state decides what follows: kDead drops the pair without an exit, while kInvalidated
// lets BeginContact revive it as staying, or else DispatchCallbacks sends an exit. Copies already
// queued are marked dead whatever the state.
void CollisionListener2D::InvalidateColliderContacts(const Collider2D& collider, int32_t state)
{
    for (auto& [key, record] : m_Table)
        if ((record.colliderA == &collider || record.colliderB == &collider) && record.state != Collision2D::kDead)
            record.state = state;
    for (Collision2D& record : m_Pending)
        if (record.colliderA == &collider || record.colliderB == &collider)
            record.state = Collision2D::kDead;
}

void CollisionListener2D::RemoveColliderContacts(const Collider2D& collider)
{
    for (auto it = m_Table.begin(); it != m_Table.end();)
        it = (it->second.colliderA == &collider || it->second.colliderB == &collider) ? m_Table.erase(it)
                                                                                        : std::next(it);
    // Queued copies are marked, not erased, because this can run inside a callback while
    // DispatchCallbacks walks m_Pending by index and Deliver holds a reference into it.
    for (Collision2D& record : m_Pending)
        if (record.colliderA == &collider || record.colliderB == &collider)
            record.state = Collision2D::kDead;
}

// Compares stored pointers without reading through them. Records are matched by the rigidbody
// noted when the contact began.
void CollisionListener2D::RemoveRigidbodyContacts(const Rigidbody2D& rigidbody)
{
    for (auto it = m_Table.begin(); it != m_Table.end();)
        it = (it->second.rigidbodyA == &rigidbody || it->second.rigidbodyB == &rigidbody) ? m_Table.erase(it)
                                                                                            : std::next(it);
    for (Collision2D& record : m_Pending)
        if (record.rigidbodyA == &rigidbody || record.rigidbodyB == &rigidbody)
            record.state = Collision2D::kDead;
}

void CollisionListener2D::Clear()
{
    m_DisabledUntilSeparation.clear();
    m_Table.clear();
    m_Pending.clear();
}

// Runs in two passes because a callback may erase records, which would break a walk over m_Table.
// States that are over leave the switch and are erased at the bottom; a live pair advances the
// iterator itself and continues.
void CollisionListener2D::DispatchCallbacks()
{
    for (auto it = m_Table.begin(); it != m_Table.end();)
    {
        Collision2D& record = it->second;
        switch (record.state)
        {
        case Collision2D::kDead:
            break;
        case Collision2D::kExited:
            m_Pending.push_back(record);
            break;
        case Collision2D::kEnteredAndExited:
        {
            // One record yields two messages, enter before exit, from two copies with different
            // states.
            Collision2D enter = record;
            enter.state = Collision2D::kEntered;
            m_Pending.push_back(enter);
            record.state = Collision2D::kExited;
            m_Pending.push_back(record);
            break;
        }
        case Collision2D::kInvalidated:
            record.state = Collision2D::kExited;
            m_Pending.push_back(record);
            break;
        default:
        {
            // Set before the copy is made, and read later by EndContact to choose a plain exit.
            record.enterDispatched = true;
            auto awake = [](const Rigidbody2D* rb) {
                return rb != nullptr && (rb->GetBody() == nullptr || rb->GetBody()->IsAwake());
            };
            // An enter is always queued, but a stay only while a rigidbody of the pair is awake,
            // so sleeping piles send nothing. A rigidbody without a body counts as awake.
            if (record.state != Collision2D::kStaying || awake(record.rigidbodyA) || awake(record.rigidbodyB))
                m_Pending.push_back(record);
            // Changed after the copy, so the queued one still says kEntered the first time and
            // kStaying from the next dispatch on.
            record.state = Collision2D::kStaying;
            ++it;
            continue;
        }
        }
        it = m_Table.erase(it);
    }
    // Records are delivered by index: callbacks may mark them dead meanwhile.
    for (size_t i = 0; i < m_Pending.size(); ++i)
        Deliver(m_Pending[i]);
    m_Pending.clear();
}

void CollisionListener2D::Deliver(Collision2D& record)
{
    const MessageRecord* message;
    if (!record.isTrigger)
        message = record.state == Collision2D::kEntered
                      ? &kOnCollisionEnter2D
                      : (record.state == Collision2D::kExited ? &kOnCollisionExit2D : &kOnCollisionStay2D);
    else
        message = record.state == Collision2D::kEntered
                      ? &kOnTriggerEnter2D
                      : (record.state == Collision2D::kExited ? &kOnTriggerExit2D : &kOnTriggerStay2D);
    const Physics2DSettings* settings = GetPhysics2DSettings();
    const bool changeStops = settings != nullptr && settings->m_ChangeStopsCallbacks;
    // Each side: its rigidbody, plus its collider when that has none or
    // sits on another game object.
    auto targets = [](Rigidbody2D* rb, Collider2D* c, GameObject* out[2]) {
        out[0] = rb != nullptr ? rb->GetGameObjectPtr() : nullptr;
        // A collider on a child of its rigidbody's object gives two receivers, the rigidbody's
        // object and the child. On the same object, only the first slot is filled, so nothing is
        // told twice.
        out[1] = c != nullptr && (rb == nullptr || c->GetGameObjectPtr() != rb->GetGameObjectPtr())
                     ? c->GetGameObjectPtr()
                     : nullptr;
    };
    GameObject* sideA[2];
    GameObject* sideB[2];
    targets(record.rigidbodyA, record.colliderA, sideA);
    targets(record.rigidbodyB, record.colliderB, sideB);
    for (int side = 0; side < 2; ++side)
    {
        GameObject** gos = side == 0 ? sideA : sideB;
        for (int k = 0; k < 2; ++k)
        {
            if (gos[k] == nullptr)
                continue;
            if (!record.isTrigger)
                record.reportedToFirst = side == 0;
            MessageData data;
            if (record.isTrigger)
                data = MessageData(TypeOf<Collider2D>(),
                                   reinterpret_cast<intptr_t>(side == 0 ? record.colliderB : record.colliderA));
            else
                data = MessageData(TypeOf<Collision2D>(), reinterpret_cast<intptr_t>(&record));
            gos[k]->SendMessageAny(*message, data);
            // A callback changed or removed one of the colliders.
            if (changeStops && (record.state == Collision2D::kDead || record.state == Collision2D::kInvalidated))
                return;
        }
    }
}
