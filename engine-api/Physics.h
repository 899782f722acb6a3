/*
 * Wraps engine calls in typed C++ methods and holds the plain records that collision callbacks
 * read. A macro ahead of each component or query class lists its engine calls, ZZ_INTERNAL_CALLS
 * turns the list into slots, and small inline methods adapt the arguments: structs go by address,
 * booleans as 1 or 0. The shorter query overloads only fill in defaults, so a query's behaviour is
 * decided by the slot call at the end of its chain. Records keep their data in fields, and only
 * their lookups of body, transform and game object reach a component.
 */
#pragma once

// The managed face of 3D physics: the components ZazavEngine.Rigidbody,
// Collider, BoxCollider, CapsuleCollider and CharacterController; the
// static queries of ZazavEngine.Physics with the defaults their overloads
// fill in; the records the engine hands to contact and hit callbacks
// (Collision, ContactPoint, ControllerColliderHit) and their 2D
// counterparts (Physics2D, Collision2D, ContactPoint2D), which the 2D
// module's calls and messages fill. A record's transform and game object are
// those of its rigid body while the body is alive, else its collider's.

#include <cstdint>
#include <limits>

#include "engine-api/Bounds.h"
#include "engine-api/Camera.h"
#include "engine-api/Component.h"
#include "engine-api/InternalCallSlots.h"
#include "engine-api/PlaneRay.h"
#include "engine-api/Quaternion.h"
#include "engine-api/RaycastHit.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector3.h"

namespace script
{
// Needed only as a reference in RegisterPhysicsClasses, so users of this header do not have to
// include the registration code.
class ImageBuilder;
}

namespace ZazavEngine
{
// Declared ahead because slot signatures and accessors name these classes as pointers before, or
// without, their full definition.
class Rigidbody;
class Collider;
class BoxCollider;
class CapsuleCollider;
class CharacterController;
class GameObject;
class Transform;

// clang-format off
#define ZZ_RIGIDBODY_INTERNAL_CALLS(ICALL) \
    ICALL(s_INTERNAL_set_velocity, "ZazavEngine.Rigidbody::INTERNAL_set_velocity(ZazavEngine.Vector3&)", void(Rigidbody*, Vector3*)) \
    ICALL(s_INTERNAL_set_angularVelocity, "ZazavEngine.Rigidbody::INTERNAL_set_angularVelocity(ZazavEngine.Vector3&)", void(Rigidbody*, Vector3*)) \
    ICALL(s_set_useGravity, "ZazavEngine.Rigidbody::set_useGravity(System.Boolean)", void(Rigidbody*, int32_t)) \
    ICALL(s_set_isKinematic, "ZazavEngine.Rigidbody::set_isKinematic(System.Boolean)", void(Rigidbody*, int32_t)) \
    ICALL(s_INTERNAL_set_rotation, "ZazavEngine.Rigidbody::INTERNAL_set_rotation(ZazavEngine.Quaternion&)", void(Rigidbody*, Quaternion*))
// clang-format on

// A rigid body component; no managed fields.
class Rigidbody : public Component
{
public:
    // Each entry in the list ties a slot to a managed signature and a C++ function type. The two
    // descriptions have to agree: System.Boolean pairs with int32_t, and Vector3& with Vector3*.
    // Change one and the other must follow.
    ZZ_INTERNAL_CALLS(ZZ_RIGIDBODY_INTERNAL_CALLS)

    void set_velocity(Vector3 value) { s_INTERNAL_set_velocity(this, &value); }
    // The engine takes the vector by reference. Since value is this call's own copy, its address
    // stays valid for the whole call and the caller's vector cannot be altered.
    void set_angularVelocity(Vector3 value) { s_INTERNAL_set_angularVelocity(this, &value); }
    // The quaternion goes over as given; it is not normalised here.
    void set_rotation(Quaternion value) { s_INTERNAL_set_rotation(this, &value); }
    // The slot takes an int32_t, so the flag is turned into exactly 1 or 0.
    void set_useGravity(bool value) { s_set_useGravity(this, value ? 1 : 0); }
    void set_isKinematic(bool value) { s_set_isKinematic(this, value ? 1 : 0); }
};

// clang-format off
#define ZZ_COLLIDER_INTERNAL_CALLS(ICALL) \
    ICALL(s_get_enabled, "ZazavEngine.Collider::get_enabled()", int32_t(Collider*)) \
    ICALL(s_set_enabled, "ZazavEngine.Collider::set_enabled(System.Boolean)", void(Collider*, int32_t)) \
    ICALL(s_get_attachedRigidbody, "ZazavEngine.Collider::get_attachedRigidbody()", Rigidbody*(Collider*)) \
    ICALL(s_set_isTrigger, "ZazavEngine.Collider::set_isTrigger(System.Boolean)", void(Collider*, int32_t)) \
    ICALL(s_INTERNAL_get_bounds, "ZazavEngine.Collider::INTERNAL_get_bounds(ZazavEngine.Bounds&)", void(Collider*, Bounds*))
// clang-format on

class Collider : public Component
{
public:
    ZZ_INTERNAL_CALLS(ZZ_COLLIDER_INTERNAL_CALLS)

    bool get_enabled() { return s_get_enabled(this) != 0; }
    // Writing sends 1 or 0, while the getter above accepts any non-zero answer as enabled.
    void set_enabled(bool value) { s_set_enabled(this, value ? 1 : 0); }
    // Asked of the engine on each call and not kept, so a pointer saved by a caller can fall out
    // of date when the collider's attachment changes.
    Rigidbody* get_attachedRigidbody() { return s_get_attachedRigidbody(this); }
    void set_isTrigger(bool value) { s_set_isTrigger(this, value ? 1 : 0); }
    Bounds get_bounds()
    {
        // The slot returns nothing and writes through the pointer, so the result starts zeroed to
        // give it a defined value beforehand.
        Bounds result{};
        s_INTERNAL_get_bounds(this, &result);
        return result;
    }
};

// clang-format off
#define ZZ_BOX_COLLIDER_INTERNAL_CALLS(ICALL) \
    ICALL(s_INTERNAL_get_center, "ZazavEngine.BoxCollider::INTERNAL_get_center(ZazavEngine.Vector3&)", void(BoxCollider*, Vector3*)) \
    ICALL(s_INTERNAL_set_center, "ZazavEngine.BoxCollider::INTERNAL_set_center(ZazavEngine.Vector3&)", void(BoxCollider*, Vector3*)) \
    ICALL(s_INTERNAL_get_size, "ZazavEngine.BoxCollider::INTERNAL_get_size(ZazavEngine.Vector3&)", void(BoxCollider*, Vector3*)) \
    ICALL(s_INTERNAL_set_size, "ZazavEngine.BoxCollider::INTERNAL_set_size(ZazavEngine.Vector3&)", void(BoxCollider*, Vector3*))
// clang-format on

// A box-shaped collider; no managed data.
class BoxCollider : public Collider
{
public:
    ZZ_INTERNAL_CALLS(ZZ_BOX_COLLIDER_INTERNAL_CALLS)

    Vector3 get_center()
    {
        // A copy of the engine's value. Changing a component of the returned vector does not move
        // the collider; the changed vector has to be passed to set_center.
        Vector3 result{};
        s_INTERNAL_get_center(this, &result);
        return result;
    }
    void set_center(Vector3 value) { s_INTERNAL_set_center(this, &value); }
    Vector3 get_size()
    {
        Vector3 result{};
        s_INTERNAL_get_size(this, &result);
        return result;
    }
    // Replaces all three components at once. To alter only the height of a box, read the size,
    // change y and write the whole vector back.
    void set_size(Vector3 value) { s_INTERNAL_set_size(this, &value); }
};

// A single entry: the height can be set from here but not read. The float needs no adapting, so it
// is passed by value.
#define ZZ_CAPSULE_COLLIDER_INTERNAL_CALLS(ICALL)                                                                      \
    ICALL(s_set_height, "ZazavEngine.CapsuleCollider::set_height(System.Single)", void(CapsuleCollider*, float))

class CapsuleCollider : public Collider
{
public:
    ZZ_INTERNAL_CALLS(ZZ_CAPSULE_COLLIDER_INTERNAL_CALLS)

    void set_height(float value) { s_set_height(this, value); }
};

// clang-format off
#define ZZ_CHARACTER_CONTROLLER_INTERNAL_CALLS(ICALL) \
    ICALL(s_INTERNAL_CALL_Move, "ZazavEngine.CharacterController::INTERNAL_CALL_Move(ZazavEngine.CharacterController,ZazavEngine.Vector3&)", int32_t(CharacterController*, Vector3*))
// clang-format on

class CharacterController : public Collider
{
public:
    // The managed signature of Move lists the controller as its first argument, where the property
    // calls above leave their object implied. On the C++ side both kinds take the object pointer
    // first.
    ZZ_INTERNAL_CALLS(ZZ_CHARACTER_CONTROLLER_INTERNAL_CALLS)

    // The collision flags of the move.
    int32_t Move(Vector3 motion) { return s_INTERNAL_CALL_Move(this, &motion); }
};

// ZazavEngine.ContactPoint: 36 bytes, as the engine writes it.
struct ContactPoint
{
    // The fields follow the engine's layout in order: point at byte 0, normal at 12, the two IDs
    // at 24 and 28, separation at 32, which makes 36 with the last four bytes. Reordering them
    // would make the accessors read the wrong data.
    Vector3 m_Point;
    Vector3 m_Normal;
    // Colliders are given as instance IDs and not as pointers, so the struct holds no object
    // references and can be written as raw bytes.
    int32_t m_ThisColliderInstanceID;
    int32_t m_OtherColliderInstanceID;
    float m_Separation;

    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    float get_separation() const { return m_Separation; }
};
// Checks the size only. Swapping m_Point and m_Normal would still give 36 bytes and compile, so
// the order has to be guarded by hand.
static_assert(sizeof(ContactPoint) == 36, "ContactPoint is written by the engine by layout");

// ZazavEngine.Collision: filled by the engine for a collision message.
class Collision : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    Vector3 m_Impulse{};
    // Read by two properties, the current one and the deprecated one, so both give the same value.
    Vector3 m_RelativeVelocity{};
    // Can be null, and can also point to a body that has since been destroyed. Code choosing
    // between body and collider therefore uses the engine-object comparison, while get_rigidbody
    // returns the pointer untested.
    Rigidbody* m_Rigidbody = nullptr;
    Collider* m_Collider = nullptr;
    // Empty until the engine fills the record. get_contacts passes an empty handle on, while
    // GetEnumerator raises on it.
    script::ArrayOf<ContactPoint> m_Contacts;

    // These three texts are the messages of the obsolete attributes that RegisterPhysicsClasses
    // attaches to the matching properties.
    static constexpr const char* kRelativeVelocityDeprecated = "Use Collision.relativeVelocity instead.";
    static constexpr const char* kImpactForceSumDeprecated = "Will always return zero.";
    static constexpr const char* kOtherDeprecated =
        "Please use Collision.rigidbody, Collision.transform or Collision.collider instead";

    // Walks the contacts; Current is the boxed contact point.
    class Enumerator : public script::Object
    {
    public:
        // The enumerator holds the array and not the Collision, so a loop under way keeps its
        // array even if the record is given another one.
        script::ArrayOf<ContactPoint> contacts;
        // -1 before the first contact, 0 to length - 1 on a contact, length or more once past the
        // end.
        int32_t currentIndex = -1;
        script::Object* get_Current();
        // Steps first and tests afterwards. With two contacts the index goes 0, 1, 2 and the
        // answers are true, true, false; with none the first call is already false. Further calls
        // keep counting up, which get_Current allows for by testing with >=.
        bool MoveNext() { return ++currentIndex < contacts.Length(); }
        // Returns to the state before the first contact, so MoveNext has to be called again before
        // Current can be read.
        void Reset() { currentIndex = -1; }
    };

    // Does nothing itself; it exists so that the class can be registered with a constructor that
    // takes no arguments.
    void Construct() {}
    Vector3 get_impulse() const { return m_Impulse; }
    Vector3 get_relativeVelocity() const { return m_RelativeVelocity; }
    Rigidbody* get_rigidbody() const { return m_Rigidbody; }
    Collider* get_collider() const { return m_Collider; }
    // Hands out the record's own array handle, so elements changed by a caller also show up in a
    // later loop over this collision.
    script::ArrayOf<ContactPoint> get_contacts() const { return m_Contacts; }
    // Raises the null-reference error when there is neither a live body nor a collider, as does
    // get_gameObject.
    Transform* get_transform();
    GameObject* get_gameObject();
    Enumerator* GetEnumerator();
    Vector3 get_relativeVelocityDeprecated() const { return m_RelativeVelocity; }
    // A constant that reads no field, in keeping with its deprecation message.
    Vector3 get_impactForceSum() const { return Vector3{0, 0, 0}; }
    // The live body, else the collider. May return null, so unlike get_transform its result needs
    // a test.
    Component* get_other();
};

// ZazavEngine.ContactPoint2D.
struct ContactPoint2D
{
    Vector2 m_Point;
    Vector2 m_Normal;
    // Object references, where the 3D contact carries IDs; they are the reason this struct has
    // marshalling functions that raise. Neither pointer has an initialiser, so a local declared
    // without braces leaves both unset.
    Component* m_Collider;
    Component* m_OtherCollider;

    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};

// ZazavEngine.Collision2D: the 2D module's bodies and colliders are plain
// components until that module exists.
class Collision2D : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    Component* m_Rigidbody = nullptr;
    // The fallback when the body is null or destroyed, and returned by get_collider without any
    // test.
    Component* m_Collider = nullptr;
    script::ArrayOf<ContactPoint2D> m_Contacts;
    Vector2 m_RelativeVelocity{};
    bool m_Enabled = false;

    void Construct() {}
    bool get_enabled() const { return m_Enabled; }
    Component* get_rigidbody() const { return m_Rigidbody; }
    Component* get_collider() const { return m_Collider; }
    script::ArrayOf<ContactPoint2D> get_contacts() const { return m_Contacts; }
    Vector2 get_relativeVelocity() const { return m_RelativeVelocity; }
    // Follows the same choice and the same error as the 3D record.
    Transform* get_transform();
    GameObject* get_gameObject();
};

// ZazavEngine.ControllerColliderHit: a character controller's move hit a
// collider.
class ControllerColliderHit : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    CharacterController* m_Controller = nullptr;
    // The source of the rigid body, game object and transform answers, each of which raises the
    // null-reference error while this is null.
    Collider* m_Collider = nullptr;
    Vector3 m_Point{};
    Vector3 m_Normal{};
    Vector3 m_MoveDirection{};
    float m_MoveLength = 0;
    // Kept as an integer flag; read and write it through the push accessors so that it behaves as
    // a bool.
    int32_t m_Push = 0;

    void Construct() {}
    CharacterController* get_controller() const { return m_Controller; }
    Collider* get_collider() const { return m_Collider; }
    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    Vector3 get_moveDirection() const { return m_MoveDirection; }
    float get_moveLength() const { return m_MoveLength; }
    // Any non-zero value reads as true, so a stored 5 counts as a push. set_push(true) would then
    // replace it with 1.
    bool get_push() const { return m_Push != 0; }
    void set_push(bool value) { m_Push = value ? 1 : 0; }
    // Asked of the collider each time: its body may have changed.
    Rigidbody* get_rigidbody();
    // The object that was hit, not the one the controller belongs to; the same holds for
    // get_transform.
    GameObject* get_gameObject();
    Transform* get_transform();
};

// clang-format off
#define ZZ_PHYSICS_INTERNAL_CALLS(ICALL) \
    ICALL(s_INTERNAL_CALL_Internal_Raycast, "ZazavEngine.Physics::INTERNAL_CALL_Internal_Raycast(ZazavEngine.Vector3&,ZazavEngine.Vector3&,ZazavEngine.RaycastHit&,System.Single,System.Int32,ZazavEngine.QueryTriggerInteraction)", int32_t(Vector3*, Vector3*, RaycastHit*, float, int32_t, QueryTriggerInteraction)) \
    ICALL(s_INTERNAL_CALL_Internal_RaycastTest, "ZazavEngine.Physics::INTERNAL_CALL_Internal_RaycastTest(ZazavEngine.Vector3&,ZazavEngine.Vector3&,System.Single,System.Int32,ZazavEngine.QueryTriggerInteraction)", int32_t(Vector3*, Vector3*, float, int32_t, QueryTriggerInteraction)) \
    ICALL(s_INTERNAL_CALL_RaycastAll, "ZazavEngine.Physics::INTERNAL_CALL_RaycastAll(ZazavEngine.Vector3&,ZazavEngine.Vector3&,System.Single,System.Int32,ZazavEngine.QueryTriggerInteraction)", script::ArrayOf<RaycastHit>(Vector3*, Vector3*, float, int32_t, QueryTriggerInteraction)) \
    ICALL(s_INTERNAL_CALL_RaycastNonAlloc, "ZazavEngine.Physics::INTERNAL_CALL_RaycastNonAlloc(ZazavEngine.Vector3&,ZazavEngine.Vector3&,ZazavEngine.RaycastHit[],System.Single,System.Int32,ZazavEngine.QueryTriggerInteraction)", int32_t(Vector3*, Vector3*, script::Array*, float, int32_t, QueryTriggerInteraction)) \
    ICALL(s_INTERNAL_CALL_Internal_CapsuleCast, "ZazavEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast(ZazavEngine.Vector3&,ZazavEngine.Vector3&,System.Single,ZazavEngine.Vector3&,ZazavEngine.RaycastHit&,System.Single,System.Int32,ZazavEngine.QueryTriggerInteraction)", int32_t(Vector3*, Vector3*, float, Vector3*, RaycastHit*, float, int32_t, QueryTriggerInteraction)) \
    ICALL(s_IgnoreLayerCollision, "ZazavEngine.Physics::IgnoreLayerCollision(System.Int32,System.Int32,System.Boolean)", void(int32_t, int32_t, int32_t))
// clang-format on

// Static queries. Left-out arguments: distance +infinity, mask
// DefaultRaycastLayers (-5, every layer but 2), trigger interaction 0.
class Physics : public script::Object
{
public:
    // Internal_Raycast fills a hit and Internal_RaycastTest only answers yes or no; the Raycast
    // overloads pick between them by whether the caller passes a hit.
    ZZ_INTERNAL_CALLS(ZZ_PHYSICS_INTERNAL_CALLS)

    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // The complement of bit 2: 1 << 2 is 4, and ~4 is -5 in two's complement. Physics2D uses the
    // same constant for its defaults.
    static constexpr int32_t kDefaultRaycastLayers = -5;
    using Q = QueryTriggerInteraction;

    static bool Internal_RaycastTest(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, Q q)
    {
        return s_INTERNAL_CALL_Internal_RaycastTest(&origin, &direction, maxDistance, layerMask, q) != 0;
    }
    // The hit comes ahead of the distance here and in the slot, while the 2D slot takes it last.
    static bool Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                                 int32_t layerMask, Q q)
    {
        return s_INTERNAL_CALL_Internal_Raycast(&origin, &direction, &hit, maxDistance, layerMask, q) != 0;
    }
    // The segment from point1 to point2 with the radius around it forms the capsule that is swept
    // along direction. SphereCast goes to the same slot without passing through this method.
    static bool Internal_CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction,
                                     RaycastHit& hit, float maxDistance, int32_t layerMask, Q q)
    {
        return s_INTERNAL_CALL_Internal_CapsuleCast(&point1, &point2, radius, &direction, &hit, maxDistance, layerMask,
                                                    q) != 0;
    }

    // Raycast (origin, direction [, distance [, mask [, trigger]]]).
    static bool Raycast(Vector3 o, Vector3 d, float maxDistance, int32_t layerMask, Q q)
    {
        return s_INTERNAL_CALL_Internal_RaycastTest(&o, &d, maxDistance, layerMask, q) != 0;
    }
    static bool Raycast(Vector3 o, Vector3 d, float maxDistance, int32_t layerMask)
    {
        return s_INTERNAL_CALL_Internal_RaycastTest(&o, &d, maxDistance, layerMask, Q::UseGlobal) != 0;
    }
    // The third argument is a distance, and an int converts to float silently. Raycast(o, d, 1 <<
    // 8) compiles and casts 256 units with the default mask; to give a mask, the distance has to
    // be given as well.
    static bool Raycast(Vector3 o, Vector3 d, float maxDistance)
    {
        return s_INTERNAL_CALL_Internal_RaycastTest(&o, &d, maxDistance, kDefaultRaycastLayers, Q::UseGlobal) != 0;
    }
    static bool Raycast(Vector3 o, Vector3 d)
    {
        return s_INTERNAL_CALL_Internal_RaycastTest(&o, &d, kInfinity, kDefaultRaycastLayers, Q::UseGlobal) != 0;
    }
    // With a hit.
    static bool Raycast(Vector3 o, Vector3 d, RaycastHit& hit, float maxDistance, int32_t layerMask, Q q)
    {
        return s_INTERNAL_CALL_Internal_Raycast(&o, &d, &hit, maxDistance, layerMask, q) != 0;
    }
    // As with the other forms that take a hit, the record is not cleared first, so its content
    // should be read only when the result is true.
    static bool Raycast(Vector3 o, Vector3 d, RaycastHit& hit, float maxDistance, int32_t layerMask)
    {
        return s_INTERNAL_CALL_Internal_Raycast(&o, &d, &hit, maxDistance, layerMask, Q::UseGlobal) != 0;
    }
    static bool Raycast(Vector3 o, Vector3 d, RaycastHit& hit, float maxDistance)
    {
        return s_INTERNAL_CALL_Internal_Raycast(&o, &d, &hit, maxDistance, kDefaultRaycastLayers, Q::UseGlobal) != 0;
    }
    // Raycast(o, d, hit) reaches the engine with an infinite distance, mask -5 and UseGlobal.
    static bool Raycast(Vector3 o, Vector3 d, RaycastHit& hit)
    {
        return s_INTERNAL_CALL_Internal_Raycast(&o, &d, &hit, kInfinity, kDefaultRaycastLayers, Q::UseGlobal) != 0;
    }
    // On a ray: its origin and direction as they stand.
    static bool Raycast(Ray ray, float maxDistance, int32_t layerMask, Q q)
    {
        return s_INTERNAL_CALL_Internal_RaycastTest(&ray.m_Origin, &ray.m_Direction, maxDistance, layerMask, q) != 0;
    }
    // The shorter ray forms call the full ray form, which alone passes the ray's fields to the
    // slot. The vector forms above go to the slot one by one, so a change to that call has to be
    // made in each.
    static bool Raycast(Ray ray, float maxDistance, int32_t layerMask)
    {
        return Raycast(ray, maxDistance, layerMask, Q::UseGlobal);
    }
    static bool Raycast(Ray ray, float maxDistance) { return Raycast(ray, maxDistance, kDefaultRaycastLayers, Q::UseGlobal); }
    static bool Raycast(Ray ray) { return Raycast(ray, kInfinity, kDefaultRaycastLayers, Q::UseGlobal); }
    static bool Raycast(Ray ray, RaycastHit& hit, float maxDistance, int32_t layerMask, Q q)
    {
        return s_INTERNAL_CALL_Internal_Raycast(&ray.m_Origin, &ray.m_Direction, &hit, maxDistance, layerMask, q) != 0;
    }
    static bool Raycast(Ray ray, RaycastHit& hit, float maxDistance, int32_t layerMask)
    {
        return Raycast(ray, hit, maxDistance, layerMask, Q::UseGlobal);
    }
    static bool Raycast(Ray ray, RaycastHit& hit, float maxDistance)
    {
        return Raycast(ray, hit, maxDistance, kDefaultRaycastLayers, Q::UseGlobal);
    }
    static bool Raycast(Ray ray, RaycastHit& hit) { return Raycast(ray, hit, kInfinity, kDefaultRaycastLayers, Q::UseGlobal); }

    // Every hit, in the engine's order.
    static script::ArrayOf<RaycastHit> RaycastAll(Vector3 o, Vector3 d, float maxDistance, int32_t layerMask, Q q)
    {
        return s_INTERNAL_CALL_RaycastAll(&o, &d, maxDistance, layerMask, q);
    }
    // The shorter forms lead to the five-argument one above, the single place where the RaycastAll
    // slot is called.
    static script::ArrayOf<RaycastHit> RaycastAll(Vector3 o, Vector3 d, float maxDistance, int32_t layerMask)
    {
        return RaycastAll(o, d, maxDistance, layerMask, Q::UseGlobal);
    }
    static script::ArrayOf<RaycastHit> RaycastAll(Vector3 o, Vector3 d, float maxDistance)
    {
        return RaycastAll(o, d, maxDistance, kDefaultRaycastLayers, Q::UseGlobal);
    }
    static script::ArrayOf<RaycastHit> RaycastAll(Vector3 o, Vector3 d)
    {
        return RaycastAll(o, d, kInfinity, kDefaultRaycastLayers, Q::UseGlobal);
    }
    // Splits the ray into its two vectors and joins the vector form, so both families give the
    // same answer for the same line.
    static script::ArrayOf<RaycastHit> RaycastAll(Ray ray, float maxDistance, int32_t layerMask, Q q)
    {
        return RaycastAll(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, q);
    }
    static script::ArrayOf<RaycastHit> RaycastAll(Ray ray, float maxDistance, int32_t layerMask)
    {
        return RaycastAll(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, Q::UseGlobal);
    }
    static script::ArrayOf<RaycastHit> RaycastAll(Ray ray, float maxDistance)
    {
        return RaycastAll(ray.m_Origin, ray.m_Direction, maxDistance, kDefaultRaycastLayers, Q::UseGlobal);
    }
    static script::ArrayOf<RaycastHit> RaycastAll(Ray ray)
    {
        return RaycastAll(ray.m_Origin, ray.m_Direction, kInfinity, kDefaultRaycastLayers, Q::UseGlobal);
    }

    // Every hit, written into the caller's array (kept from call to call, so
    // a steady caller allocates nothing); the count written, at most the
    // array's length (0 for none). Hits past the array's length are left
    // out in the engine's order: a caller that finds its array full grows it.
    static int32_t RaycastNonAlloc(Vector3 o, Vector3 d, script::ArrayOf<RaycastHit> results, float maxDistance,
                                   int32_t layerMask, Q q)
    {
        // The slot is typed on the plain array pointer, so the handle is unwrapped. With room for
        // 8 and 3 hits the result is 3: only elements 0 to 2 belong to this call, and the rest may
        // still hold hits from an earlier one.
        return s_INTERNAL_CALL_RaycastNonAlloc(&o, &d, results.Get(), maxDistance, layerMask, q);
    }
    static int32_t RaycastNonAlloc(Vector3 o, Vector3 d, script::ArrayOf<RaycastHit> results, float maxDistance,
                                   int32_t layerMask)
    {
        return RaycastNonAlloc(o, d, results, maxDistance, layerMask, Q::UseGlobal);
    }
    static int32_t RaycastNonAlloc(Vector3 o, Vector3 d, script::ArrayOf<RaycastHit> results, float maxDistance)
    {
        return RaycastNonAlloc(o, d, results, maxDistance, kDefaultRaycastLayers, Q::UseGlobal);
    }
    // An infinite distance with the default mask can hit many colliders, so the array length is
    // the only limit on the count.
    static int32_t RaycastNonAlloc(Vector3 o, Vector3 d, script::ArrayOf<RaycastHit> results)
    {
        return RaycastNonAlloc(o, d, results, kInfinity, kDefaultRaycastLayers, Q::UseGlobal);
    }
    // The array comes second here, where the vector form has it third; the order after it is the
    // same.
    static int32_t RaycastNonAlloc(Ray ray, script::ArrayOf<RaycastHit> results, float maxDistance, int32_t layerMask,
                                   Q q)
    {
        return RaycastNonAlloc(ray.m_Origin, ray.m_Direction, results, maxDistance, layerMask, q);
    }
    static int32_t RaycastNonAlloc(Ray ray, script::ArrayOf<RaycastHit> results, float maxDistance, int32_t layerMask)
    {
        return RaycastNonAlloc(ray.m_Origin, ray.m_Direction, results, maxDistance, layerMask, Q::UseGlobal);
    }
    static int32_t RaycastNonAlloc(Ray ray, script::ArrayOf<RaycastHit> results, float maxDistance)
    {
        return RaycastNonAlloc(ray.m_Origin, ray.m_Direction, results, maxDistance, kDefaultRaycastLayers,
                               Q::UseGlobal);
    }
    static int32_t RaycastNonAlloc(Ray ray, script::ArrayOf<RaycastHit> results)
    {
        return RaycastNonAlloc(ray.m_Origin, ray.m_Direction, results, kInfinity, kDefaultRaycastLayers, Q::UseGlobal);
    }

    // A capsule sweep with both ends at the origin.
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                           int32_t layerMask, Q q)
    {
        // The same address is passed for both ends, giving a segment of length zero; a capsule
        // around a single point is a sphere of that radius.
        return s_INTERNAL_CALL_Internal_CapsuleCast(&origin, &origin, radius, &direction, &hit, maxDistance,
                                                    layerMask, q) != 0;
    }
    // The shortest form there is: distance and mask have no defaults for sphere casts.
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                           int32_t layerMask)
    {
        return SphereCast(origin, radius, direction, hit, maxDistance, layerMask, Q::UseGlobal);
    }

    // One call serves both directions: ignore goes over as 1 to set the rule for the pair of
    // layers and as 0 to lift it.
    static void IgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore)
    {
        s_IgnoreLayerCollision(layer1, layer2, ignore ? 1 : 0);
    }
};

// clang-format off
#define ZZ_PHYSICS2D_INTERNAL_CALLS(ICALL) \
    ICALL(s_INTERNAL_CALL_Internal_Raycast, "ZazavEngine.Physics2D::INTERNAL_CALL_Internal_Raycast(ZazavEngine.Vector2&,ZazavEngine.Vector2&,System.Single,System.Int32,System.Single,System.Single,ZazavEngine.RaycastHit2D&)", void(Vector2*, Vector2*, float, int32_t, float, float, RaycastHit2D*)) \
    ICALL(s_INTERNAL_CALL_GetRayIntersectionAll, "ZazavEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll(ZazavEngine.Ray&,System.Single,System.Int32)", script::ArrayOf<RaycastHit2D>(Ray*, float, int32_t))
// clang-format on

// 2D queries; each operation runs the class initialiser first.
class Physics2D : public script::Object
{
public:
    // The raycast slot has the same name as the one in Physics but a different shape: it returns
    // nothing, takes a depth range and has the hit as its last argument.
    ZZ_INTERNAL_CALLS(ZZ_PHYSICS2D_INTERNAL_CALLS)

    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Created empty by the class initialiser; nothing here reads it.
    static inline script::Object* s_RigidbodyList = nullptr;

    // Meant to be run through ClassInit; a direct call would replace the list with a new one.
    static void StaticConstruct();
    static void Internal_Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                 float maxDepth, RaycastHit2D& hit);
    // From an all-zero record: a miss gives it back as it was.
    static RaycastHit2D Raycast(Vector2 o, Vector2 d, float distance, int32_t layerMask, float minDepth, float maxDepth);
    // This and the shorter forms do not run the class initialiser themselves, because they all end
    // in the six-argument form, which does.
    static RaycastHit2D Raycast(Vector2 o, Vector2 d, float distance, int32_t layerMask, float minDepth)
    {
        return Raycast(o, d, distance, layerMask, minDepth, kInfinity);
    }
    // A depth range from minus to plus infinity leaves depth unrestricted.
    static RaycastHit2D Raycast(Vector2 o, Vector2 d, float distance, int32_t layerMask)
    {
        return Raycast(o, d, distance, layerMask, -kInfinity, kInfinity);
    }
    static RaycastHit2D Raycast(Vector2 o, Vector2 d, float distance)
    {
        return Raycast(o, d, distance, Physics::kDefaultRaycastLayers, -kInfinity, kInfinity);
    }
    // Raycast(o, d) becomes an infinite distance, mask -5 and an unlimited depth range.
    static RaycastHit2D Raycast(Vector2 o, Vector2 d)
    {
        return Raycast(o, d, kInfinity, Physics::kDefaultRaycastLayers, -kInfinity, kInfinity);
    }
    static script::ArrayOf<RaycastHit2D> GetRayIntersectionAll(Ray ray, float distance, int32_t layerMask);
    // The second argument is a distance, so a mask passed alone would be converted to float and
    // taken as the length of the ray.
    static script::ArrayOf<RaycastHit2D> GetRayIntersectionAll(Ray ray, float distance)
    {
        return GetRayIntersectionAll(ray, distance, Physics::kDefaultRaycastLayers);
    }
    static script::ArrayOf<RaycastHit2D> GetRayIntersectionAll(Ray ray)
    {
        return GetRayIntersectionAll(ray, kInfinity, Physics::kDefaultRaycastLayers);
    }
};

// The marshalled forms: every record here holds an engine-object reference,
// so both directions raise MarshalDirectiveException and copy nothing.
struct CollisionNative;
// Declared but not defined here; the functions below use these types only through pointers, so no
// layout is needed.
struct Collision2DNative;
struct ControllerColliderHitNative;
struct ContactPoint2DNative;
// Marked noreturn, so the compiler may drop whatever follows a call. A body that came back would
// be undefined behaviour, which is why each one has to end in the raise. ContactPoint has no such
// pair, since it holds only plain values.
[[noreturn]] void Collision_ToNative(const Collision& managed, CollisionNative* native);
[[noreturn]] void Collision_FromNative(const CollisionNative* native, Collision& managed);
[[noreturn]] void Collision2D_ToNative(const Collision2D& managed, Collision2DNative* native);
[[noreturn]] void Collision2D_FromNative(const Collision2DNative* native, Collision2D& managed);
[[noreturn]] void ControllerColliderHit_ToNative(const ControllerColliderHit& managed,
                                                 ControllerColliderHitNative* native);
[[noreturn]] void ControllerColliderHit_FromNative(const ControllerColliderHitNative* native,
                                                   ControllerColliderHit& managed);
[[noreturn]] void ContactPoint2D_ToNative(const ContactPoint2D& managed, ContactPoint2DNative* native);
[[noreturn]] void ContactPoint2D_FromNative(const ContactPoint2DNative* native, ContactPoint2D& managed);

// Has to cover every member scripts are meant to see: declaring a method in this header does not
// publish it.
void RegisterPhysicsClasses(script::ImageBuilder& image);
} // namespace ZazavEngine
