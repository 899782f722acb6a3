/*
 * Gives the collision records their derived answers, runs the 2D queries and publishes the physics
 * classes to scripts. A record's transform or game object is found by picking one component and
 * asking that component, so the record itself stores neither. The 2D queries run their class
 * initialiser before they hand the addresses of their arguments to an engine slot.
 * RegisterPhysicsClasses ties C++ members to the names scripts use, so it has to be kept in step
 * with the declarations in the header. The marshalling functions end in an exception whatever they
 * are given.
 */
#include "engine-api/Physics.h"

#include "engine-api/GameObject.h"
#include "engine-api/Marshalling.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptList.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
namespace
{
// The rigid body while it is alive (a destroyed one counts as absent), else
// the collider; null raises the null-reference error.
Component* BodyOrCollider(Component* body, Component* collider)
{
    // The engine-object comparison is used because a destroyed body can leave a non-null pointer
    // behind, which a plain pointer test would accept. With a destroyed body and a collider set,
    // the collider is chosen; with a live body the collider is not looked at.
    Component* chosen = Object::op_Inequality(body, nullptr) ? body : collider;
    // True only when the body is absent and no collider is stored. Callers dereference the result
    // at once, so they rely on the raise not returning.
    if (chosen == nullptr)
        script::RaiseNullReference(nullptr);
    return chosen;
}
// Lets an accessor test a field and use it in one expression. It takes and returns the base type,
// so a caller that needs a derived class has to cast the result back.
Component* Required(Component* component)
{
    // Compares the pointer itself, so it stops a field that was never filled in; it does not ask
    // whether the component is still alive.
    if (component == nullptr)
        script::RaiseNullReference(nullptr);
    return component;
}
} // namespace

// Readable only between a MoveNext that returned true and the next one that returns false. With
// two contacts, index -1 raises, 0 and 1 give a contact, and 2 raises again.
script::Object* Collision::Enumerator::get_Current()
{
    // Both ends are needed: -1 is the state before the first MoveNext and after Reset, and the
    // index can run past the length because MoveNext goes on counting after the end.
    if (currentIndex < 0 || currentIndex >= contacts.Length())
        script::RaiseInvalidOperation(nullptr);
    // Current is typed as a plain object, while the array holds structs, so the element is boxed
    // under the ContactPoint class.
    return script::detail::BoxValue(script::ClassOf<ContactPoint>(), &contacts[currentIndex]);
}

// Works for a collision with a body and for one with only a collider. With neither, the
// null-reference error is raised inside BodyOrCollider, before get_transform is called.
Transform* Collision::get_transform()
{
    return BodyOrCollider(m_Rigidbody, m_Collider)->get_transform();
}
GameObject* Collision::get_gameObject()
{
    return BodyOrCollider(m_Rigidbody, m_Collider)->get_gameObject();
}
// Each call makes a new enumerator with its own index, so two loops over the same collision, even
// nested ones, do not disturb each other.
Collision::Enumerator* Collision::GetEnumerator()
{
    // Checked here so that a record without a contact array fails when the loop starts, not later
    // inside MoveNext.
    if (!m_Contacts)
        script::RaiseNullReference(nullptr);
    auto* e = script::New<Enumerator>();
    e->contacts = m_Contacts;
    // One before the first element: the first MoveNext increments to 0 and lands on the first
    // contact.
    e->currentIndex = -1;
    return e;
}
// Makes the same choice as BodyOrCollider but without its null check, so a record with neither
// part returns null here where get_transform raises.
Component* Collision::get_other()
{
    // The namespace is spelled out because inside this class plain Object means the base class
    // script::Object. The cast gives both arms of the conditional a common type, since Rigidbody
    // and Collider are siblings under Component and do not convert to each other.
    return ZazavEngine::Object::op_Inequality(m_Rigidbody, nullptr) ? static_cast<Component*>(m_Rigidbody) : m_Collider;
}

// The 2D body and collider are already stored as Component pointers, which is all BodyOrCollider
// needs, so the 3D rule serves here unchanged.
Transform* Collision2D::get_transform()
{
    return BodyOrCollider(m_Rigidbody, m_Collider)->get_transform();
}
GameObject* Collision2D::get_gameObject()
{
    return BodyOrCollider(m_Rigidbody, m_Collider)->get_gameObject();
}

// Required hands back a Component, so it is cast down again; this is sound because m_Collider is
// declared as a Collider. A null collider raises before the cast result is used.
Rigidbody* ControllerColliderHit::get_rigidbody()
{
    return static_cast<Collider*>(Required(m_Collider))->get_attachedRigidbody();
}
// Goes by the collider alone, unlike Collision: a collider attached to a body on another object
// still answers with its own game object.
GameObject* ControllerColliderHit::get_gameObject()
{
    return Required(m_Collider)->get_gameObject();
}
Transform* ControllerColliderHit::get_transform()
{
    return Required(m_Collider)->get_transform();
}

// Registered below as the static constructor of Physics2D. It is reached through ClassInit, so the
// list is set up on first use of the class and not at program start.
void Physics2D::StaticConstruct()
{
    s_RigidbodyList = script::List<Component*>::New();
}
// The vectors are parameters by value, so the engine gets pointers to this call's own copies,
// valid until it returns. The hit is a reference, so the engine writes straight into the caller's
// record.
void Physics2D::Internal_Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask,
                                 float minDepth, float maxDepth, RaycastHit2D& hit)
{
    // Repeated here although Raycast has already done it, because this method is also registered
    // for scripts and can be entered directly. The path through Raycast therefore runs it twice
    // and relies on a repeat being harmless.
    script::ClassInit(script::detail::ClassOfImpl<Physics2D>());
    s_INTERNAL_CALL_Internal_Raycast(&origin, &direction, distance, layerMask, minDepth, maxDepth, &hit);
}
RaycastHit2D Physics2D::Raycast(Vector2 o, Vector2 d, float distance, int32_t layerMask, float minDepth,
                                float maxDepth)
{
    script::ClassInit(script::detail::ClassOfImpl<Physics2D>());
    // Zeroed first because the slot returns void: the content of this record is the only sign of a
    // hit or a miss.
    RaycastHit2D hit{};
    Internal_Raycast(o, d, distance, layerMask, minDepth, maxDepth, hit);
    return hit;
}
// The ray goes over by address as one struct, where Internal_Raycast passes origin and direction
// separately. The array returned is the engine's own result, passed on unchanged.
script::ArrayOf<RaycastHit2D> Physics2D::GetRayIntersectionAll(Ray ray, float distance, int32_t layerMask)
{
    script::ClassInit(script::detail::ClassOfImpl<Physics2D>());
    return s_INTERNAL_CALL_GetRayIntersectionAll(&ray, distance, layerMask);
}

// The parameters have no names because nothing is read from them. The two strings give the field
// that blocks the conversion and its class; the field named is the first one in the class that
// holds a reference.
void Collision_ToNative(const Collision&, CollisionNative*)
{
    engine_api::RaiseReferenceFieldMarshal("m_Rigidbody", "Collision");
}
void Collision_FromNative(const CollisionNative*, Collision&)
{
    engine_api::RaiseReferenceFieldMarshal("m_Rigidbody", "Collision");
}
void Collision2D_ToNative(const Collision2D&, Collision2DNative*)
{
    engine_api::RaiseReferenceFieldMarshal("m_Rigidbody", "Collision2D");
}
void Collision2D_FromNative(const Collision2DNative*, Collision2D&)
{
    engine_api::RaiseReferenceFieldMarshal("m_Rigidbody", "Collision2D");
}
// Here the controller is the first reference field in declaration order, so it is the one
// reported, although the collider would block the conversion as well.
void ControllerColliderHit_ToNative(const ControllerColliderHit&, ControllerColliderHitNative*)
{
    engine_api::RaiseReferenceFieldMarshal("m_Controller", "ControllerColliderHit");
}
void ControllerColliderHit_FromNative(const ControllerColliderHitNative*, ControllerColliderHit&)
{
    engine_api::RaiseReferenceFieldMarshal("m_Controller", "ControllerColliderHit");
}
// A value type, yet it still cannot be converted: its two colliders are object references.
void ContactPoint2D_ToNative(const ContactPoint2D&, ContactPoint2DNative*)
{
    engine_api::RaiseReferenceFieldMarshal("m_Collider", "ContactPoint2D");
}
void ContactPoint2D_FromNative(const ContactPoint2DNative*, ContactPoint2D&)
{
    engine_api::RaiseReferenceFieldMarshal("m_Collider", "ContactPoint2D");
}

// Describes every class to the image builder in one pass. The strings are the names scripts look
// members up by, so a renamed C++ member keeps its script name until the string is changed too.
// Collider is registered ahead of the classes that name it as their parent.
void RegisterPhysicsClasses(script::ImageBuilder& image)
{
    constexpr uint32_t kPrivate = script::kFieldPrivate;
    using script::ObsoleteAttribute;

    // In Property the getter comes first and the setter second. A null getter makes the property
    // write-only, so scripts can set these five values but cannot read them back through this
    // class.
    image.Class<Rigidbody>("ZazavEngine", "Rigidbody")
        .Parent<Component>()
        .Sealed()
        .Property("velocity", nullptr, &Rigidbody::set_velocity)
        .Property("angularVelocity", nullptr, &Rigidbody::set_angularVelocity)
        .Property("rotation", nullptr, &Rigidbody::set_rotation)
        .Property("useGravity", nullptr, &Rigidbody::set_useGravity)
        .Property("isKinematic", nullptr, &Rigidbody::set_isKinematic);

    // Left unsealed because the box, capsule and character controller classes derive from it. A
    // property given just one function, such as bounds, is read-only.
    image.Class<Collider>("ZazavEngine", "Collider")
        .Parent<Component>()
        .Property("enabled", &Collider::get_enabled, &Collider::set_enabled)
        .Property("attachedRigidbody", &Collider::get_attachedRigidbody)
        .Property("isTrigger", nullptr, &Collider::set_isTrigger)
        .Property("bounds", &Collider::get_bounds);
    image.Class<BoxCollider>("ZazavEngine", "BoxCollider")
        .Parent<Collider>()
        .Sealed()
        .Property("center", &BoxCollider::get_center, &BoxCollider::set_center)
        .Property("size", &BoxCollider::get_size, &BoxCollider::set_size);
    image.Class<CapsuleCollider>("ZazavEngine", "CapsuleCollider")
        .Parent<Collider>()
        .Sealed()
        .Property("height", nullptr, &CapsuleCollider::set_height);
    image.Class<CharacterController>("ZazavEngine", "CharacterController")
        .Parent<Collider>()
        .Sealed()
        .Method("Move", &CharacterController::Move);

    using CP = ContactPoint;
    // Registered as a value type, so an array of contacts holds the structs themselves. The two
    // instance IDs have fields but no property, which keeps them out of reach of ordinary script
    // code.
    image.ValueType<CP>("ZazavEngine", "ContactPoint")
        .Field("m_Point", &CP::m_Point, kPrivate)
        .Field("m_Normal", &CP::m_Normal, kPrivate)
        .Field("m_ThisColliderInstanceID", &CP::m_ThisColliderInstanceID, kPrivate)
        .Field("m_OtherColliderInstanceID", &CP::m_OtherColliderInstanceID, kPrivate)
        .Field("m_Separation", &CP::m_Separation, kPrivate)
        .Property("point", &CP::get_point)
        .Property("normal", &CP::get_normal)
        .Property("separation", &CP::get_separation);

    using C = Collision;
    // Both interfaces are looked up by name in the core library, and the lookup can come back
    // null; each use below is tested for that.
    script::Class* enumerator = script::ClassFromName(script::GetCorlib(), "System.Collections", "IEnumerator");
    script::Class* enumerable = script::ClassFromName(script::GetCorlib(), "System.Collections", "IEnumerable");
    // The builder is kept in a variable because the interface is added conditionally, which a
    // single chained expression cannot do.
    script::ClassBuilder collision = image.Class<C>("ZazavEngine", "Collision");
    // Without the interface the class is still registered with all its members; it only stops
    // counting as an IEnumerable.
    if (enumerable != nullptr)
        collision.Implements(enumerable);
    // The slash is the runtime's notation for a nested type: Enumerator inside Collision.
    script::ClassBuilder nested = image.Class<C::Enumerator>("ZazavEngine", "Collision/Enumerator").Sealed();
    if (enumerator != nullptr)
        nested.Implements(enumerator);
    // MoveNext and Reset are registered as virtual methods, the kind that a call through an
    // interface dispatches to.
    nested.Field("contacts", &C::Enumerator::contacts, kPrivate)
        .Field("currentIndex", &C::Enumerator::currentIndex, kPrivate)
        .Property("Current", &C::Enumerator::get_Current)
        .VirtualMethod("MoveNext", &C::Enumerator::MoveNext)
        .VirtualMethod("Reset", &C::Enumerator::Reset);
    // An Attribute belongs to the member registered just before it, so moving a Property line
    // without its Attribute would mark the wrong one as obsolete. The attribute objects are made
    // by functions, so none is created while the classes are being registered.
    collision.Field("m_Impulse", &C::m_Impulse, kPrivate)
        .Field("m_RelativeVelocity", &C::m_RelativeVelocity, kPrivate)
        .Field("m_Rigidbody", &C::m_Rigidbody, kPrivate)
        .Field("m_Collider", &C::m_Collider, kPrivate)
        .Field("m_Contacts", &C::m_Contacts, kPrivate)
        .Constructor(&C::Construct)
        .Property("impulse", &C::get_impulse)
        .Property("relativeVelocity", &C::get_relativeVelocity)
        .Property("rigidbody", &C::get_rigidbody)
        .Property("collider", &C::get_collider)
        .Property("contacts", &C::get_contacts)
        .Property("transform", &C::get_transform)
        .Property("gameObject", &C::get_gameObject)
        .VirtualMethod("GetEnumerator", &C::GetEnumerator)
        .Property("relativeVelocityDeprecated", &C::get_relativeVelocityDeprecated)
        .Attribute<ObsoleteAttribute>(
            []() -> script::Object* { return ObsoleteAttribute::New(C::kRelativeVelocityDeprecated); })
        .Property("impactForceSum", &C::get_impactForceSum)
        .Attribute<ObsoleteAttribute>(
            []() -> script::Object* { return ObsoleteAttribute::New(C::kImpactForceSumDeprecated); })
        .Property("other", &C::get_other)
        .Attribute<ObsoleteAttribute>([]() -> script::Object* { return ObsoleteAttribute::New(C::kOtherDeprecated); });

    using CP2 = ContactPoint2D;
    image.ValueType<CP2>("ZazavEngine", "ContactPoint2D")
        .Field("m_Point", &CP2::m_Point, kPrivate)
        .Field("m_Normal", &CP2::m_Normal, kPrivate)
        .Field("m_Collider", &CP2::m_Collider, kPrivate)
        .Field("m_OtherCollider", &CP2::m_OtherCollider, kPrivate);
    using C2 = Collision2D;
    // No interface is added here, so unlike Collision this record is not enumerable itself;
    // scripts loop over its contacts array.
    image.Class<C2>("ZazavEngine", "Collision2D")
        .Field("m_Rigidbody", &C2::m_Rigidbody, kPrivate)
        .Field("m_Collider", &C2::m_Collider, kPrivate)
        .Field("m_Contacts", &C2::m_Contacts, kPrivate)
        .Field("m_RelativeVelocity", &C2::m_RelativeVelocity, kPrivate)
        .Field("m_Enabled", &C2::m_Enabled, kPrivate)
        .Constructor(&C2::Construct)
        .Property("enabled", &C2::get_enabled)
        .Property("rigidbody", &C2::get_rigidbody)
        .Property("collider", &C2::get_collider)
        .Property("contacts", &C2::get_contacts)
        .Property("relativeVelocity", &C2::get_relativeVelocity)
        .Property("transform", &C2::get_transform)
        .Property("gameObject", &C2::get_gameObject);

    using H = ControllerColliderHit;
    // Of all these properties only push has a setter, the one value a script can change through a
    // property.
    image.Class<H>("ZazavEngine", "ControllerColliderHit")
        .Field("m_Controller", &H::m_Controller, kPrivate)
        .Field("m_Collider", &H::m_Collider, kPrivate)
        .Field("m_Point", &H::m_Point, kPrivate)
        .Field("m_Normal", &H::m_Normal, kPrivate)
        .Field("m_MoveDirection", &H::m_MoveDirection, kPrivate)
        .Field("m_MoveLength", &H::m_MoveLength, kPrivate)
        .Field("m_Push", &H::m_Push, kPrivate)
        .Constructor(&H::Construct)
        .Property("controller", &H::get_controller)
        .Property("collider", &H::get_collider)
        .Property("rigidbody", &H::get_rigidbody)
        .Property("gameObject", &H::get_gameObject)
        .Property("transform", &H::get_transform)
        .Property("point", &H::get_point)
        .Property("normal", &H::get_normal)
        .Property("moveDirection", &H::get_moveDirection)
        .Property("moveLength", &H::get_moveLength)
        .Property("push", &H::get_push, &H::set_push);

    using P = Physics;
    using Q = QueryTriggerInteraction;
    using V = Vector3;
    using Hit = RaycastHit;
    using Hits = script::ArrayOf<RaycastHit>;
    constexpr uint32_t kPrivateMethod = script::kMethodPrivate;
    // Raycast and its relatives are overloaded, so taking their address is ambiguous until the
    // cast names one exact signature. Every shortened form is registered separately because the
    // defaults live in the C++ overloads; a new overload in the header stays invisible to scripts
    // until it gets a line here.
    image.Class<P>("ZazavEngine", "Physics")
        .Sealed()
        .Method("Internal_RaycastTest", &P::Internal_RaycastTest, kPrivateMethod)
        .Method("Internal_Raycast", &P::Internal_Raycast, kPrivateMethod)
        .Method("Internal_CapsuleCast", &P::Internal_CapsuleCast, kPrivateMethod)
        .Method("Raycast", static_cast<bool (*)(V, V, float, int32_t, Q)>(&P::Raycast))
        .Method("Raycast", static_cast<bool (*)(V, V, float, int32_t)>(&P::Raycast))
        .Method("Raycast", static_cast<bool (*)(V, V, float)>(&P::Raycast))
        .Method("Raycast", static_cast<bool (*)(V, V)>(&P::Raycast))
        .Method("Raycast", static_cast<bool (*)(V, V, Hit&, float, int32_t, Q)>(&P::Raycast))
        .Method("Raycast", static_cast<bool (*)(V, V, Hit&, float, int32_t)>(&P::Raycast))
        .Method("Raycast", static_cast<bool (*)(V, V, Hit&, float)>(&P::Raycast))
        .Method("Raycast", static_cast<bool (*)(V, V, Hit&)>(&P::Raycast))
        .Method("Raycast", static_cast<bool (*)(Ray, float, int32_t, Q)>(&P::Raycast))
        .Method("Raycast", static_cast<bool (*)(Ray, float, int32_t)>(&P::Raycast))
        .Method("Raycast", static_cast<bool (*)(Ray, float)>(&P::Raycast))
        .Method("Raycast", static_cast<bool (*)(Ray)>(&P::Raycast))
        .Method("Raycast", static_cast<bool (*)(Ray, Hit&, float, int32_t, Q)>(&P::Raycast))
        .Method("Raycast", static_cast<bool (*)(Ray, Hit&, float, int32_t)>(&P::Raycast))
        .Method("Raycast", static_cast<bool (*)(Ray, Hit&, float)>(&P::Raycast))
        .Method("Raycast", static_cast<bool (*)(Ray, Hit&)>(&P::Raycast))
        .Method("RaycastAll", static_cast<Hits (*)(V, V, float, int32_t, Q)>(&P::RaycastAll))
        .Method("RaycastAll", static_cast<Hits (*)(V, V, float, int32_t)>(&P::RaycastAll))
        .Method("RaycastAll", static_cast<Hits (*)(V, V, float)>(&P::RaycastAll))
        .Method("RaycastAll", static_cast<Hits (*)(V, V)>(&P::RaycastAll))
        .Method("RaycastAll", static_cast<Hits (*)(Ray, float, int32_t, Q)>(&P::RaycastAll))
        .Method("RaycastAll", static_cast<Hits (*)(Ray, float, int32_t)>(&P::RaycastAll))
        .Method("RaycastAll", static_cast<Hits (*)(Ray, float)>(&P::RaycastAll))
        .Method("RaycastAll", static_cast<Hits (*)(Ray)>(&P::RaycastAll))
        .Method("RaycastNonAlloc", static_cast<int32_t (*)(V, V, Hits, float, int32_t, Q)>(&P::RaycastNonAlloc))
        .Method("RaycastNonAlloc", static_cast<int32_t (*)(V, V, Hits, float, int32_t)>(&P::RaycastNonAlloc))
        .Method("RaycastNonAlloc", static_cast<int32_t (*)(V, V, Hits, float)>(&P::RaycastNonAlloc))
        .Method("RaycastNonAlloc", static_cast<int32_t (*)(V, V, Hits)>(&P::RaycastNonAlloc))
        .Method("RaycastNonAlloc", static_cast<int32_t (*)(Ray, Hits, float, int32_t, Q)>(&P::RaycastNonAlloc))
        .Method("RaycastNonAlloc", static_cast<int32_t (*)(Ray, Hits, float, int32_t)>(&P::RaycastNonAlloc))
        .Method("RaycastNonAlloc", static_cast<int32_t (*)(Ray, Hits, float)>(&P::RaycastNonAlloc))
        .Method("RaycastNonAlloc", static_cast<int32_t (*)(Ray, Hits)>(&P::RaycastNonAlloc))
        .Method("SphereCast", static_cast<bool (*)(V, float, V, Hit&, float, int32_t, Q)>(&P::SphereCast))
        .Method("SphereCast", static_cast<bool (*)(V, float, V, Hit&, float, int32_t)>(&P::SphereCast))
        .Method("IgnoreLayerCollision", &P::IgnoreLayerCollision);

    using P2 = Physics2D;
    using V2 = Vector2;
    using Hit2 = RaycastHit2D;
    using Hits2 = script::ArrayOf<RaycastHit2D>;
    // The list is published as m_RigidbodyList although the C++ member is called s_RigidbodyList.
    // The static constructor registered at the end of the chain is what ClassInit runs before a
    // query.
    image.Class<P2>("ZazavEngine", "Physics2D")
        .Sealed()
        .Static("m_RigidbodyList", &P2::s_RigidbodyList, script::kFieldPrivate | script::kFieldStatic)
        .Method("Internal_Raycast", &P2::Internal_Raycast, kPrivateMethod)
        .Method("Raycast", static_cast<Hit2 (*)(V2, V2, float, int32_t, float, float)>(&P2::Raycast))
        .Method("Raycast", static_cast<Hit2 (*)(V2, V2, float, int32_t, float)>(&P2::Raycast))
        .Method("Raycast", static_cast<Hit2 (*)(V2, V2, float, int32_t)>(&P2::Raycast))
        .Method("Raycast", static_cast<Hit2 (*)(V2, V2, float)>(&P2::Raycast))
        .Method("Raycast", static_cast<Hit2 (*)(V2, V2)>(&P2::Raycast))
        .Method("GetRayIntersectionAll", static_cast<Hits2 (*)(Ray, float, int32_t)>(&P2::GetRayIntersectionAll))
        .Method("GetRayIntersectionAll", static_cast<Hits2 (*)(Ray, float)>(&P2::GetRayIntersectionAll))
        .Method("GetRayIntersectionAll", static_cast<Hits2 (*)(Ray)>(&P2::GetRayIntersectionAll))
        .StaticConstructor(&P2::StaticConstruct);
}
} // namespace ZazavEngine
