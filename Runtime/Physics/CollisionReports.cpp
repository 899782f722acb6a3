// Collecting the kit's contact, trigger and joint-break reports during the
// fixed step's fetch, and delivering them as script messages after the
// poses are written back.

#include "Runtime/Physics/CollisionReports.h"

#include <cmath>
#include <utility>

#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/GameObjectDestruction.h"

using namespace physx;

namespace
{
// Relies on userData of every shape reaching these reports holding its Collider; a null shape
// gives null.
Collider* ColliderOfShape(const PxShape* shape)
{
    return shape != nullptr ? static_cast<Collider*>(shape->userData) : nullptr;
}

Rigidbody* BodyOfActor(const PxActor* actor)
{
    // A static actor yields null here, so its userData is never read as a Rigidbody; collision
    // delivery then falls back on the collider's own game object.
    if (actor == nullptr || actor->getConcreteType() != PxConcreteType::eRIGID_DYNAMIC)
        return nullptr;
    return static_cast<Rigidbody*>(actor->userData);
}

Vector3f ToVector(const PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// The game object a collider's messages go to: its body's, else its own.
GameObject& ReceiverOf(Collider& collider)
{
    Rigidbody* body = collider.GetRigidbody();
    return body != nullptr ? body->GetGameObject() : collider.GetGameObject();
}

// Asks both the collider's own object and its body's, since SendTriggerMessage can address either
// of them. The answer decides whether a new pair goes into m_StayPairs or m_OtherPairs.
bool SupportsTriggerStay(const Collider& collider)
{
    constexpr uint32_t kTriggerStayBit = 512;
    if ((collider.GetGameObject().GetSupportedMessages() & kTriggerStayBit) != 0)
        return true;
    Rigidbody* body = collider.GetRigidbody();
    return body != nullptr && (body->GetGameObject().GetSupportedMessages() & kTriggerStayBit) != 0;
}

// Restores the previous restriction when the scope ends; scopes nest.
class DisableImmediateDestroyScope
{
public:
    // SetDisableImmediateDestroy hands back the value it replaces, which is what makes nesting
    // work: a scope of 0 inside a scope of 1 puts 1 back when it ends.
    explicit DisableImmediateDestroyScope(int value) : m_Previous(SetDisableImmediateDestroy(value)) {}
    ~DisableImmediateDestroyScope() { SetDisableImmediateDestroy(m_Previous); }
    // A copy would restore the old value a second time, possibly in the middle of another scope.
    DisableImmediateDestroyScope(const DisableImmediateDestroyScope&) = delete;
    DisableImmediateDestroyScope& operator=(const DisableImmediateDestroyScope&) = delete;

private:
    int m_Previous;
};
} // namespace

// Only queues records; the messages go out later in DeliverReports. A pair with a removed shape is
// resolved through the maps, any other through the userData of its shapes.
void PhysicsManager::onTrigger(PxTriggerPair* pairs, PxU32 count)
{
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxTriggerPair& pair = pairs[i];
        if ((pair.flags & (PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER | PxTriggerPairFlag::eREMOVED_SHAPE_OTHER)) != 0)
        {
            // The shapes are gone: only the maps still know the colliders.
            const TriggerPairKey key{pair.triggerShape, pair.otherShape};
            TriggerRecord record{pair.status, nullptr, nullptr};
            bool found = false;
            // A pair can be in both maps, because MoveToStay copies entries without taking them
            // out of m_OtherPairs. Both copies are flagged and queued for erasure, yet one record
            // is pushed, so the exit is told once.
            for (auto* map : {&m_StayPairs, &m_OtherPairs})
            {
                auto it = map->find(key);
                if (it == map->end() || it->second.removed)
                    continue;
                record.trigger = it->second.trigger;
                record.other = it->second.other;
                it->second.removed = true;
                (map == &m_StayPairs ? m_StayErase : m_OtherErase).push_back(key);
                found = true;
            }
            // A pair that is in neither map, or was already flagged as removed, leaves no record
            // and so sends no message.
            if (found)
                m_TriggerRecords.push_back(record);
            continue;
        }
        m_TriggerRecords.push_back({pair.status, ColliderOfShape(pair.triggerShape), ColliderOfShape(pair.otherShape)});
    }
}

// Copies what the messages need into m_CollisionRecords, since the kit's contact data is only
// valid during this callback. A removed actor drops the whole header, a removed shape just its own
// pair.
void PhysicsManager::onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 count)
{
    if ((header.flags & (PxContactPairHeaderFlag::eREMOVED_ACTOR_0 | PxContactPairHeaderFlag::eREMOVED_ACTOR_1)) != 0)
        return;
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxContactPair& pair = pairs[i];
        if ((pair.flags & (PxContactPairFlag::eREMOVED_SHAPE_0 | PxContactPairFlag::eREMOVED_SHAPE_1)) != 0)
            continue;
        Collision& record = m_CollisionRecords.emplace_back();
        record.events = pair.events;
        record.body0 = BodyOfActor(header.actors[0]);
        record.body1 = BodyOfActor(header.actors[1]);
        record.collider0 = ColliderOfShape(pair.shapes[0]);
        record.collider1 = ColliderOfShape(pair.shapes[1]);
        if (pair.contactCount > 0)
        {
            std::vector<PxContactPairPoint> points(pair.contactCount);
            // The buffer is sized by contactCount, but the loop below trusts only the number of
            // points actually extracted.
            const PxU32 n = pair.extractContacts(points.data(), pair.contactCount);
            record.contacts.reserve(n);
            const bool impulses = (pair.flags & PxContactPairFlag::eINTERNAL_HAS_IMPULSES) != 0;
            for (PxU32 p = 0; p < n; ++p)
            {
                record.contacts.push_back({record.collider0, record.collider1, ToVector(points[p].position),
                                           ToVector(points[p].normal), points[p].separation});
                // The record's impulse is the sum over its points: (0, 2, 0) and (0, 3, 0) add up
                // to (0, 5, 0). Without the flag the points carry no impulses, and nothing is
                // added.
                if (impulses)
                    record.impulse = record.impulse + ToVector(points[p].impulse);
            }
        }
        // Velocities from before the step's solve: after it, bodies that
        // met head on are nearly at rest.
        record.relativeVelocity = ToVector(header.preSolverVelocity[0] - header.preSolverVelocity[1]);
    }
}

// Queues instance IDs instead of pointers, so a joint destroyed before its turn in
// ProcessJointBreaks looks up as null and is not left dangling.
void PhysicsManager::onConstraintBreak(PxConstraintInfo* constraints, PxU32 count)
{
    for (PxU32 i = 0; i < count; ++i)
    {
        Object* joint = static_cast<Object*>(constraints[i].externalReference);
        if (joint != nullptr && DereferenceInstanceID(joint->GetInstanceID()) != nullptr)
            m_BrokenJoints.push_back(joint->GetInstanceID());
    }
}

// Flags the entry and queues its key in place of erasing it, so a loop over either map stays valid
// when this is reached from inside it. An entry already flagged is not queued again.
void PhysicsManager::MarkRemoved(const TriggerPairKey& key)
{
    for (auto* map : {&m_StayPairs, &m_OtherPairs})
    {
        auto it = map->find(key);
        if (it == map->end() || it->second.removed)
            continue;
        it->second.removed = true;
        (map == &m_StayPairs ? m_StayErase : m_OtherErase).push_back(key);
    }
}

// Each receiver is told of the opposite collider. With a trigger on a child of body A and a plain
// collider on a child of body B, the trigger's child, B's object and A's object get the message,
// in that order. B's child gets it as well only if its collider is itself a trigger.
void PhysicsManager::SendTriggerMessage(const MessageRecord& message, Collider& trigger, Collider& other)
{
    MessageData toTrigger(TypeOf<Collider>(), reinterpret_cast<intptr_t>(&other));
    MessageData toOther(TypeOf<Collider>(), reinterpret_cast<intptr_t>(&trigger));
    trigger.GetGameObject().SendMessageAny(message, toTrigger);
    GameObject& otherReceiver = ReceiverOf(other);
    otherReceiver.SendMessageAny(message, toOther);
    if (&otherReceiver != &other.GetGameObject() && other.GetIsTrigger())
        other.GetGameObject().SendMessageAny(message, toOther);
    // The comparison keeps a trigger that sits on the same object as its body from being told
    // twice.
    Rigidbody* triggerBody = trigger.GetRigidbody();
    if (triggerBody != nullptr && &triggerBody->GetGameObject() != &trigger.GetGameObject())
        triggerBody->GetGameObject().SendMessageAny(message, toTrigger);
}

// Sends trigger enters and exits first, then stays, then collisions, and last the joint breaks. A
// pair that enters here and supports stay is already in m_StayPairs for the second loop, so it
// gets both messages in one call; one that exits is flagged by then and gets no stay.
void PhysicsManager::DeliverReports()
{
    {
        DisableImmediateDestroyScope scope(1);
        // Indexing and copying the record keep this loop valid even if a message handler makes the
        // vector grow.
        for (size_t i = 0; i < m_TriggerRecords.size(); ++i)
        {
            const TriggerRecord record = m_TriggerRecords[i];
            // A collider can lose its shape between the report and this point, or through an
            // earlier message. The pair is then dropped, as its key is built from the two current
            // shapes.
            if (record.trigger == nullptr || record.other == nullptr || record.trigger->GetShape() == nullptr ||
                record.other->GetShape() == nullptr)
                continue;
            const TriggerPairKey key{record.trigger->GetShape(), record.other->GetShape()};
            const MessageRecord* message = nullptr;
            if (record.status == PxPairFlag::eNOTIFY_TOUCH_LOST)
            {
                message = &kOnTriggerExit;
                MarkRemoved(key);
            }
            else if (record.status == PxPairFlag::eNOTIFY_TOUCH_FOUND)
            {
                message = &kOnTriggerEnter;
                // One side supporting stay is enough to place the pair in m_StayPairs. Pairs in
                // m_OtherPairs are still tracked, so that a removed shape can be traced back to
                // its colliders.
                const bool stay = SupportsTriggerStay(*record.trigger) || SupportsTriggerStay(*record.other);
                (stay ? m_StayPairs : m_OtherPairs)[key] = TriggerPairEntry{record.trigger, record.other, false};
            }
            else
                continue;
            SendTriggerMessage(*message, *record.trigger, *record.other);
        }
        m_TriggerRecords.clear();

        for (auto& [key, entry] : m_StayPairs)
        {
            if (entry.removed)
                continue;
            const PxShape* t = entry.trigger->GetShape();
            const PxShape* o = entry.other->GetShape();
            // The key holds the shapes the pair began with. If either collider has since released
            // or rebuilt its shape, the entry is stale and is retired without an exit message.
            if (t == nullptr || o == nullptr || t != key.trigger || o != key.other)
            {
                entry.removed = true;
                m_StayErase.push_back(key);
                continue;
            }
            SendTriggerMessage(kOnTriggerStay, *entry.trigger, *entry.other);
        }

        for (Collision& record : m_CollisionRecords)
        {
            // The order of this table is the order of sending: a pair whose events hold both found
            // and lost sends its enter before its exit.
            const std::pair<uint32_t, const MessageRecord*> kinds[] = {
                {PxPairFlag::eNOTIFY_TOUCH_FOUND, &kOnCollisionEnter},
                {PxPairFlag::eNOTIFY_TOUCH_LOST, &kOnCollisionExit},
                {PxPairFlag::eNOTIFY_TOUCH_PERSISTS, &kOnCollisionStay}};
            for (const auto& [bit, message] : kinds)
            {
                if ((record.events & bit) == 0)
                    continue;
                for (uint8_t side = 0; side < 2; ++side)
                {
                    Rigidbody* body = side == 0 ? record.body0 : record.body1;
                    Collider* collider = side == 0 ? record.collider0 : record.collider1;
                    GameObject* target = body != nullptr
                                             ? body->GetGameObjectPtr()
                                             : (collider != nullptr ? collider->GetGameObjectPtr() : nullptr);
                    if (target == nullptr)
                        continue;
                    // Both sides share one record, so the side must be set before each send;
                    // ViewCollision and ViewContact read it to orient the data for the receiver.
                    record.receiverSide = side;
                    MessageData data(TypeOf<Collision>(), reinterpret_cast<intptr_t>(&record));
                    target->SendMessageAny(*message, data);
                }
            }
        }
        // Handlers were given pointers to these records, which are therefore good only while their
        // message is being handled.
        m_CollisionRecords.clear();
    }
    // Runs after the scope above has ended; joint breaks set their own restriction for each
    // message and each destruction.
    ProcessJointBreaks();
}

// Works in two passes over the same indices: first measure the forces, then send each message and
// destroy the joint.
void PhysicsManager::ProcessJointBreaks()
{
    if (m_BrokenJoints.empty())
        return;
    // Looks the joint up afresh on each call, giving null once it is destroyed, has no game object
    // or is on an inactive one.
    auto liveJoint = [](int32_t id) -> Zazav::Joint*
    {
        Zazav::Joint* joint = dynamic_cast<Zazav::Joint*>(DereferenceInstanceID(id));
        return joint != nullptr && joint->GetGameObjectPtr() != nullptr && joint->GetGameObject().IsActive() ? joint
                                                                                                             : nullptr;
    };
    // Forces first: a message may change what a later joint reports.
    std::vector<float> forces(m_BrokenJoints.size(), 0.0f);
    for (size_t i = 0; i < m_BrokenJoints.size(); ++i)
        if (Zazav::Joint* joint = liveJoint(m_BrokenJoints[i]))
        {
            Vector3f linear, angular;
            joint->GetConstraintForce(linear, angular);
            // The magnitude of the linear part alone, so (3, 0, 4) reports 5. A joint that is not
            // live keeps 0.
            forces[i] = std::sqrt(linear.x * linear.x + linear.y * linear.y + linear.z * linear.z);
        }
    // Scripts may add to the list while it is told.
    const std::vector<int32_t> ids = std::move(m_BrokenJoints);
    // A moved-from vector has no guaranteed contents, so it is emptied explicitly before handlers
    // can add to it.
    m_BrokenJoints.clear();
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (Zazav::Joint* joint = liveJoint(ids[i]))
        {
            DisableImmediateDestroyScope scope(1);
            MessageData data(TypeOf<float>(), reinterpret_cast<intptr_t>(&forces[i]));
            joint->GetGameObject().SendMessageAny(kOnJointBreak, data);
        }
        // Looked up again because the handler may have destroyed the joint. Being active is not
        // required here: a broken joint on an inactive object gets no message but is still
        // destroyed.
        Zazav::Component* component = dynamic_cast<Zazav::Component*>(DereferenceInstanceID(ids[i]));
        if (component != nullptr && component->GetGameObjectPtr() != nullptr)
        {
            // Lifts the restriction for this one destruction, then restores whatever was in force
            // before.
            DisableImmediateDestroyScope scope(0);
            DestroyObjectChecked(component, false);
        }
    }
}

// Does the erasing that the flagging code puts off. It must not run while either map is being
// walked, since erasing the current entry would invalidate the loop. A queued key that is no
// longer in its map does no harm.
void PhysicsManager::EraseQueuedTriggerPairs()
{
    for (const TriggerPairKey& key : m_StayErase)
        m_StayPairs.erase(key);
    for (const TriggerPairKey& key : m_OtherErase)
        m_OtherPairs.erase(key);
    m_StayErase.clear();
    m_OtherErase.clear();
}

namespace
{
bool Involves(const TriggerPairEntry& e, const Collider& c)
{
    return e.trigger == &c || e.other == &c;
}
// Reads through both collider pointers, so callers test the removed flag first and never pass a
// retired entry.
bool Involves(const TriggerPairEntry& e, const Rigidbody& b)
{
    return e.trigger->GetRigidbody() == &b || e.other->GetRigidbody() == &b;
}

// Copies the owner's live pairs into the stay map, so overlaps that began earlier start getting
// stay messages. The originals remain in the other map.
template <class Owner>
void MoveToStay(std::map<TriggerPairKey, TriggerPairEntry>& other, std::map<TriggerPairKey, TriggerPairEntry>& stay,
                const Owner& owner)
{
    for (const auto& [key, entry] : other)
        if (!entry.removed && Involves(entry, owner))
        {
            // Keyed by the current shapes, not the stored key, because the stay loop in
            // DeliverReports retires any entry whose key differs from them.
            const TriggerPairKey current{entry.trigger->GetShape(), entry.other->GetShape()};
            stay[current] = TriggerPairEntry{entry.trigger, entry.other, false};
        }
}

// Retires the owner's pairs without sending anything. The flag also silences later reports of
// removed shapes for these pairs, as onTrigger skips flagged entries.
template <class Owner>
void Drop(std::map<TriggerPairKey, TriggerPairEntry>& map, std::vector<TriggerPairKey>& erase, const Owner& owner)
{
    for (auto& [key, entry] : map)
        if (!entry.removed && Involves(entry, owner))
        {
            entry.removed = true;
            erase.push_back(key);
        }
}
} // namespace

void PhysicsManager::MoveColliderPairsToStay(const Collider& collider)
{
    MoveToStay(m_OtherPairs, m_StayPairs, collider);
}
void PhysicsManager::MoveBodyPairsToStay(const Rigidbody& body)
{
    MoveToStay(m_OtherPairs, m_StayPairs, body);
}
// Covers both maps, since a pair may have an entry in each.
void PhysicsManager::DropColliderPairs(const Collider& collider)
{
    Drop(m_StayPairs, m_StayErase, collider);
    Drop(m_OtherPairs, m_OtherErase, collider);
}
void PhysicsManager::DropBodyPairs(const Rigidbody& body)
{
    Drop(m_StayPairs, m_StayErase, body);
    Drop(m_OtherPairs, m_OtherErase, body);
}

// Presents the shared record from the side set in receiverSide, so it is meaningful only for the
// message being delivered.
CollisionSide ViewCollision(const Collision& collision)
{
    CollisionSide side;
    side.impulse = collision.impulse;
    if (collision.receiverSide == 0)
    {
        side.otherBody = collision.body1;
        side.thisCollider = collision.collider0;
        side.otherCollider = collision.collider1;
        // The record stores velocity 0 minus velocity 1, while each receiver sees the other's
        // velocity relative to its own. With speeds 3 and -2 along an axis the record holds 5:
        // side 0 gets -5, which is -2 minus 3, and side 1 gets 5 as stored.
        side.relativeVelocity = collision.relativeVelocity * -1.0f;
    }
    else
    {
        side.otherBody = collision.body0;
        side.thisCollider = collision.collider1;
        side.otherCollider = collision.collider0;
        side.relativeVelocity = collision.relativeVelocity;
    }
    return side;
}

// Works on a copy, so the record stays oriented for side 0 and can be viewed again from either
// side. The index must be below the number of contacts; it is not checked.
ContactPointRecord ViewContact(const Collision& collision, size_t i)
{
    ContactPointRecord c = collision.contacts[i];
    if (collision.receiverSide == 1)
    {
        std::swap(c.collider0, c.collider1);
        // The kit's normal points from the second shape towards the first. Flipping it for side 1
        // makes it point towards the receiver on both sides: (0, 1, 0) becomes (0, -1, 0).
        c.normal = c.normal * -1.0f;
    }
    return c;
}
