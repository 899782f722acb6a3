// Native side of ZazavEngine.Physics, Rigidbody, Collider, BoxCollider and
// CapsuleCollider: ray and capsule casts through the physics manager's
// queries, the layer collision matrix, a few body setters, collider state
// and the box and capsule shapes. Hits cross in the managed RaycastHit's
// layout; the native collider in a hit's last field is swapped for its
// managed wrapper before the hit goes back.

#include <algorithm>
#include <cstring>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/ManagedValueTypes.h"
#include "Runtime/Scripting/PhysicsScriptingClasses.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace
{
// RaycastAll and RaycastNonAlloc memcpy whole records into managed arrays, with sizeof(RaycastHit)
// as the element stride. If a native field were added without the same change on the managed side,
// every element after the first would land at the wrong offset, so the build stops here instead.
static_assert(sizeof(RaycastHit) == 48, "managed RaycastHit layout");
// Six floats: the three of the center, then the three of the extent, as
// Collider_INTERNAL_get_bounds fills them.
static_assert(sizeof(ManagedBounds) == 24, "managed Bounds layout");

// Vectors cross the boundary by pointer as plain ManagedVector3 records. The bindings below
// convert them here on the way in and with Write on the way out, so no native vector type shows in
// the managed layout.
Vector3f ToVector(const ManagedVector3* v)
{
    return Vector3f(v->x, v->y, v->z);
}
void Write(ManagedVector3* out, const Vector3f& v)
{
    *out = ManagedVector3{v.x, v.y, v.z};
}

// The hit's collider slot holds a managed reference from here on.
void MakeColliderManaged(RaycastHit& hit)
{
    // The field is typed as a native Collider pointer, so the managed reference is stored by
    // copying its bits, not by assignment. Run this exactly once per hit: a second pass would take
    // the wrapper for a native collider. After it, no native code may follow m_Collider.
    ScriptingObjectPtr wrapper = ScriptingWrapperOf(hit.m_Collider);
    std::memcpy(&hit.m_Collider, &wrapper, sizeof wrapper);
}

// ---- Physics ----
ScriptingBool Physics_INTERNAL_CALL_Internal_Raycast(const ManagedVector3* origin, const ManagedVector3* direction,
                                                    RaycastHit* hit, float maxDistance, int32_t layerMask,
                                                    int32_t queryTriggerInteraction)
{
    // Cleared before the first early return, so a miss or an unusable direction hands back a null
    // collider and not whatever the caller's record held. The other fields are not reset here.
    hit->m_Collider = nullptr;
    Vector3f unit;
    // The query takes a unit direction. When the direction cannot be normalized the call answers
    // as a miss and raises nothing; the other casts do the same with their own empty result.
    if (!PhysicsQuery::NormalizeQueryDirection(ToVector(direction), unit))
        return 0;
    if (!PhysicsQuery::Raycast(ToVector(origin), unit, *hit, layerMask, queryTriggerInteraction, maxDistance))
        return 0;
    // Reached only after a hit, when the query has filled m_Collider with a native collider to
    // look up.
    MakeColliderManaged(*hit);
    return 1;
}

// Same path as Internal_Raycast but with no hit record, so there is no collider to swap and only
// the yes or no goes back.
ScriptingBool Physics_INTERNAL_CALL_Internal_RaycastTest(const ManagedVector3* origin, const ManagedVector3* direction,
                                                        float maxDistance, int32_t layerMask,
                                                        int32_t queryTriggerInteraction)
{
    Vector3f unit;
    if (!PhysicsQuery::NormalizeQueryDirection(ToVector(direction), unit))
        return 0;
    return ScriptingBoolFromNative(
        PhysicsQuery::RaycastTest(ToVector(origin), unit, layerMask, queryTriggerInteraction, maxDistance));
}

// Builds a new managed array holding every hit, sized to fit. The caller gets an empty array, not
// null, when nothing is hit or the direction is unusable.
ScriptingArrayPtr Physics_INTERNAL_CALL_RaycastAll(const ManagedVector3* origin, const ManagedVector3* direction,
                                                   float maxDistance, int32_t layerMask,
                                                   int32_t queryTriggerInteraction)
{
    ScriptingClassPtr hitClass = GetPhysicsScriptingClasses().raycastHit;
    Vector3f unit;
    if (!PhysicsQuery::NormalizeQueryDirection(ToVector(direction), unit))
        return ScriptingArrayNew(hitClass, sizeof(RaycastHit), 0);
    const dynamic_array<RaycastHit>& hits =
        PhysicsQuery::RaycastAll(ToVector(origin), unit, layerMask, queryTriggerInteraction, maxDistance);
    const size_t count = hits.size();
    ScriptingArrayPtr array = ScriptingArrayNew(hitClass, sizeof(RaycastHit), int64_t(count));
    // Element 0 has no address worth taking in an empty array, and a failed allocation leaves
    // nothing to fill, so both go back as they are.
    if (array == nullptr || count == 0)
        return array;
    auto* elements = static_cast<RaycastHit*>(ScriptingArrayElementAddress(array, 0, sizeof(RaycastHit)));
    // The records are copied in one block and the colliders swapped afterwards in the managed
    // copy. The query's own list is const here and keeps its native pointers.
    std::memcpy(static_cast<void*>(elements), hits.data(), count * sizeof(RaycastHit));
    for (size_t i = 0; i < count; ++i)
        MakeColliderManaged(elements[i]);
    return array;
}

// The hits go into the caller's array (of the managed RaycastHit) as far
// as it holds them; no array is made.
int32_t Physics_INTERNAL_CALL_RaycastNonAlloc(const ManagedVector3* origin, const ManagedVector3* direction,
                                              ScriptingArrayPtr results, float maxDistance, int32_t layerMask,
                                              int32_t queryTriggerInteraction)
{
    // Comes first because the class check below reads the object.
    RequireNotNull(results);
    // Hits are written in the record's layout: any other array would be
    // overwritten past its elements.
    if (ScriptingObjectGetClass(static_cast<script::Object*>(results)) !=
        ScriptingClassGetArrayClass(GetPhysicsScriptingClasses().raycastHit))
        RaiseArgumentException("results is not an array of RaycastHit");
    // The array's length is the upper bound for everything written below. An array of length 0
    // returns at the next test without running a query.
    const int32_t room = ScriptingArrayLength(results);
    Vector3f unit;
    if (room == 0 || !PhysicsQuery::NormalizeQueryDirection(ToVector(direction), unit))
        return 0;
    // The query still collects every hit; the caller's room only limits how many are copied out.
    const dynamic_array<RaycastHit>& hits =
        PhysicsQuery::RaycastAll(ToVector(origin), unit, layerMask, queryTriggerInteraction, maxDistance);
    // With 5 hits and room for 3, the first 3 of the query's list are kept and 3 is returned. With
    // 2 hits and room for 10, 2 is returned and slots 2 to 9 keep what they held before, so the
    // caller must read only the returned count.
    const int32_t count = int32_t(std::min<size_t>(hits.size(), size_t(room)));
    auto* elements = static_cast<RaycastHit*>(ScriptingArrayElementAddress(results, 0, sizeof(RaycastHit)));
    std::memcpy(static_cast<void*>(elements), hits.data(), size_t(count) * sizeof(RaycastHit));
    // Only the freshly copied slots are converted. Going on to the array's full length would treat
    // managed references left from an earlier call as native colliders.
    for (int32_t i = 0; i < count; ++i)
        MakeColliderManaged(elements[i]);
    return count;
}

// Sweeps the capsule given by two points and a radius along the direction, with the same steps as
// Internal_Raycast: clear the collider, normalize, query, swap the collider for its wrapper.
ScriptingBool Physics_INTERNAL_CALL_Internal_CapsuleCast(const ManagedVector3* point1, const ManagedVector3* point2,
                                                        float radius, const ManagedVector3* direction,
                                                        RaycastHit* hit, float maxDistance, int32_t layerMask,
                                                        int32_t queryTriggerInteraction)
{
    hit->m_Collider = nullptr;
    Vector3f unit;
    if (!PhysicsQuery::NormalizeQueryDirection(ToVector(direction), unit))
        return 0;
    // The argument order differs from PhysicsQuery::Raycast: maxDistance comes before the layer
    // mask here and after the trigger setting there. Numeric types convert silently in C++, so a
    // mix-up could compile without an error.
    if (!PhysicsQuery::CapsuleCast(ToVector(point1), ToVector(point2), radius, unit, *hit, maxDistance, layerMask,
                                   queryTriggerInteraction))
        return 0;
    MakeColliderManaged(*hit);
    return 1;
}

void Physics_IgnoreLayerCollision(int32_t layer1, int32_t layer2, ScriptingBool ignore)
{
    // Without a physics manager the request is dropped silently; it is not kept for later.
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->IgnoreLayerCollision(layer1, layer2, ScriptingBoolToNative(ignore));
}

// ---- Rigidbody ----
Rigidbody* Body(ScriptingObjectPtr self)
{
    // The setters below all find their native body through this one conversion, then pass the
    // value on in native form.
    return ManagedObjectToNative<Rigidbody>(self);
}
void Rigidbody_INTERNAL_set_velocity(ScriptingObjectPtr self, const ManagedVector3* value)
{
    Body(self)->SetVelocity(ToVector(value));
}
void Rigidbody_INTERNAL_set_angularVelocity(ScriptingObjectPtr self, const ManagedVector3* value)
{
    Body(self)->SetAngularVelocity(ToVector(value));
}
void Rigidbody_set_useGravity(ScriptingObjectPtr self, ScriptingBool value)
{
    Body(self)->SetUseGravity(ScriptingBoolToNative(value));
}
void Rigidbody_set_isKinematic(ScriptingObjectPtr self, ScriptingBool value)
{
    Body(self)->SetIsKinematic(ScriptingBoolToNative(value));
}
// The body refuses a quaternion that is not unit length with its own error.
void Rigidbody_INTERNAL_set_rotation(ScriptingObjectPtr self, const ManagedVector4* value)
{
    // Components go over in x, y, z, w order, with w last. The value arrives in a ManagedVector4,
    // and nothing is normalized on the way.
    Body(self)->SetRotation(Quaternionf(value->x, value->y, value->z, value->w));
}

// ---- Collider ----
Collider* Shape(ScriptingObjectPtr self)
{
    // Converts to the base Collider type, so the members below work for any collider shape; those
    // that need a certain shape use Box or convert to CapsuleCollider.
    return ManagedObjectToNative<Collider>(self);
}
ScriptingBool Collider_get_enabled(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(Shape(self)->GetEnabled());
}
void Collider_set_enabled(ScriptingObjectPtr self, ScriptingBool value)
{
    Shape(self)->SetEnabled(ScriptingBoolToNative(value));
}
ScriptingObjectPtr Collider_get_attachedRigidbody(ScriptingObjectPtr self)
{
    // Scripts get the managed wrapper of the body, never the native pointer.
    return ScriptingWrapperOf(Shape(self)->GetRigidbody());
}
void Collider_set_isTrigger(ScriptingObjectPtr self, ScriptingBool value)
{
    Shape(self)->SetIsTrigger(ScriptingBoolToNative(value));
}
void Collider_INTERNAL_get_bounds(ScriptingObjectPtr self, ManagedBounds* out)
{
    // The box is passed as center and extent, in that order, not as minimum and maximum corners.
    // The local copy means GetBounds runs once for all six floats.
    const AABB bounds = Shape(self)->GetBounds();
    *out = ManagedBounds{{bounds.center.x, bounds.center.y, bounds.center.z},
                         {bounds.extent.x, bounds.extent.y, bounds.extent.z}};
}

// ---- BoxCollider, CapsuleCollider ----
BoxCollider* Box(ScriptingObjectPtr self)
{
    return ManagedObjectToNative<BoxCollider>(self);
}
void BoxCollider_INTERNAL_get_center(ScriptingObjectPtr self, ManagedVector3* out)
{
    Write(out, Box(self)->GetCenter());
}
// The shape is rebuilt only for a new value.
void BoxCollider_INTERNAL_set_center(ScriptingObjectPtr self, const ManagedVector3* value)
{
    BoxCollider* box = Box(self);
    const Vector3f center = ToVector(value);
    // Assigning the center the box already has, as a script may do each frame, ends at this
    // comparison and never reaches SetCenter.
    if (!(center == box->GetCenter()))
        box->SetCenter(center);
}
void BoxCollider_INTERNAL_get_size(ScriptingObjectPtr self, ManagedVector3* out)
{
    Write(out, Box(self)->GetSize());
}
void BoxCollider_INTERNAL_set_size(ScriptingObjectPtr self, const ManagedVector3* value)
{
    BoxCollider* box = Box(self);
    const Vector3f size = ToVector(value);
    // Same guard as for the center: an equal size does not reach SetSize.
    if (!(size == box->GetSize()))
        box->SetSize(size);
}
void CapsuleCollider_set_height(ScriptingObjectPtr self, float height)
{
    CapsuleCollider* capsule = ManagedObjectToNative<CapsuleCollider>(self);
    // An exact float comparison: setting 2.0 over a stored 2.0 does nothing, while the smallest
    // difference goes through. NaN compares unequal to everything, so it is passed on too.
    if (height != capsule->GetHeight())
        capsule->SetHeight(height);
}
int32_t CharacterController_INTERNAL_CALL_Move(ScriptingObjectPtr self, const ManagedVector3* motion)
{
    // The integer that the controller's Move returns goes back to the script unchanged.
    return ManagedObjectToNative<CharacterController>(self)->Move(ToVector(motion));
}
} // namespace

// clang-format off
#define ZZ_PHYSICS_BINDINGS(ROW) \
    ROW("ZazavEngine.BoxCollider::INTERNAL_get_center", BoxCollider_INTERNAL_get_center) \
    ROW("ZazavEngine.BoxCollider::INTERNAL_set_center", BoxCollider_INTERNAL_set_center) \
    ROW("ZazavEngine.BoxCollider::INTERNAL_get_size", BoxCollider_INTERNAL_get_size) \
    ROW("ZazavEngine.BoxCollider::INTERNAL_set_size", BoxCollider_INTERNAL_set_size) \
    ROW("ZazavEngine.CapsuleCollider::set_height", CapsuleCollider_set_height) \
    ROW("ZazavEngine.CharacterController::INTERNAL_CALL_Move", CharacterController_INTERNAL_CALL_Move) \
    ROW("ZazavEngine.Collider::get_enabled", Collider_get_enabled) \
    ROW("ZazavEngine.Collider::set_enabled", Collider_set_enabled) \
    ROW("ZazavEngine.Collider::get_attachedRigidbody", Collider_get_attachedRigidbody) \
    ROW("ZazavEngine.Collider::set_isTrigger", Collider_set_isTrigger) \
    ROW("ZazavEngine.Collider::INTERNAL_get_bounds", Collider_INTERNAL_get_bounds) \
    ROW("ZazavEngine.Physics::INTERNAL_CALL_Internal_Raycast", Physics_INTERNAL_CALL_Internal_Raycast) \
    ROW("ZazavEngine.Physics::INTERNAL_CALL_Internal_RaycastTest", Physics_INTERNAL_CALL_Internal_RaycastTest) \
    ROW("ZazavEngine.Physics::INTERNAL_CALL_RaycastAll", Physics_INTERNAL_CALL_RaycastAll) \
    ROW("ZazavEngine.Physics::INTERNAL_CALL_RaycastNonAlloc", Physics_INTERNAL_CALL_RaycastNonAlloc) \
    ROW("ZazavEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast", Physics_INTERNAL_CALL_Internal_CapsuleCast) \
    ROW("ZazavEngine.Physics::IgnoreLayerCollision", Physics_IgnoreLayerCollision) \
    ROW("ZazavEngine.Rigidbody::INTERNAL_set_velocity", Rigidbody_INTERNAL_set_velocity) \
    ROW("ZazavEngine.Rigidbody::INTERNAL_set_angularVelocity", Rigidbody_INTERNAL_set_angularVelocity) \
    ROW("ZazavEngine.Rigidbody::set_useGravity", Rigidbody_set_useGravity) \
    ROW("ZazavEngine.Rigidbody::set_isKinematic", Rigidbody_set_isKinematic) \
    ROW("ZazavEngine.Rigidbody::INTERNAL_set_rotation", Rigidbody_INTERNAL_set_rotation)
// clang-format on
ZZ_DEFINE_BINDING_TABLE(GetPhysicsBindings, ZZ_PHYSICS_BINDINGS)
