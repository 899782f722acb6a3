// Native side of ZazavEngine.Physics2D's two ray queries, and the managed
// Collision2D that 2D collision messages carry. Hits cross in the managed
// RaycastHit2D's layout; the native collider in a hit's last field is swapped
// for its managed wrapper before the hit goes back.

#include <cmath>
#include <cstring>

#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/ManagedValueTypes.h"
#include "Runtime/Scripting/MonoManager.h"

namespace
{
// Answers two ray queries and builds the managed object that describes a 2D collision. Hits are
// copied as raw bytes, so the native and managed layouts must agree, and the size checks stop the
// build when a size drifts. MakeColliderManaged then turns each hit's collider into its wrapper.
// Collision objects are filled through field offsets looked up by name, and their builder is no
// table row: InstallManagedCollision2DBuilder registers it as a callback.
static_assert(sizeof(RaycastHit2D) == 40, "managed RaycastHit2D layout");

constexpr const char* kAssembly = "ZazavEngine.dll";
constexpr const char* kNamespace = "ZazavEngine";

// Holds three-component vectors despite the 2D in its name, because the intersection query takes a
// 3D ray.
struct ManagedRay2D
{
    ManagedVector3 origin;
    ManagedVector3 direction;
};

// Copied whole into managed array elements, so the order and types of the fields are part of the
// contract.
struct ManagedContactPoint2D
{
    ManagedVector2 point;
    ManagedVector2 normal;
    ScriptingObjectPtr collider;
    ScriptingObjectPtr otherCollider;
};
// Two vectors of 8 bytes and two references of 8 bytes make 32, so this holds only with 64-bit
// pointers. It checks the size, not the field order.
static_assert(sizeof(ManagedContactPoint2D) == 32, "managed ContactPoint2D layout");

void MakeColliderManaged(RaycastHit2D& hit)
{
    // The native pointer is read before its bytes are overwritten. Run this once per hit: a second
    // pass would take the wrapper for a native collider.
    ScriptingObjectPtr wrapper = ScriptingWrapperOf(hit.collider);
    std::memcpy(static_cast<void*>(&hit.collider), &wrapper, sizeof wrapper);
}

bool FieldOffset(ScriptingClassPtr klass, const char* name, uint32_t& offset)
{
    // A null class is treated like a missing field: the result is false and the offset stays
    // untouched.
    ScriptingFieldPtr field = klass != nullptr ? ScriptingClassGetField(klass, name) : nullptr;
    if (field == nullptr)
        return false;
    offset = ScriptingFieldGetOffset(field);
    return true;
}

template <class T> void WriteField(ScriptingObjectPtr object, uint32_t offset, const T& value)
{
    // The offset counts from the start of the managed object. The size of T decides how many bytes
    // are written, so T must match the field's type exactly.
    std::memcpy(reinterpret_cast<char*>(object) + offset, &value, sizeof value);
}

void Physics2D_INTERNAL_CALL_Internal_Raycast(const ManagedVector2* origin, const ManagedVector2* direction,
                                             float distance, int32_t layerMask, float minDepth, float maxDepth,
                                             RaycastHit2D* hit)
{
    *hit = RaycastHit2D();
    // Found apart from the output, so that a miss leaves the default hit written above.
    RaycastHit2D found;
    if (Raycast2D(Vector2f(origin->x, origin->y), Vector2f(direction->x, direction->y), layerMask, nullptr, false,
                  &found, 1, distance, minDepth, maxDepth) == 1)
        *hit = found;
    // Runs after a miss as well, so the last field has been through the wrapper conversion in both
    // cases.
    MakeColliderManaged(*hit);
}

ScriptingArrayPtr Physics2D_INTERNAL_CALL_GetRayIntersectionAll(const ManagedRay2D* ray, float distance,
                                                                int32_t layerMask)
{
    ScriptingClassPtr hitClass = GetScriptingClassByName(kAssembly, kNamespace, "RaycastHit2D");
    Ray3D query;
    query.origin = Vector3f(ray->origin.x, ray->origin.y, ray->origin.z);
    query.direction = Vector3f(ray->direction.x, ray->direction.y, ray->direction.z);
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    const size_t count = size_t(GetRayIntersection2D(query, layerMask, nullptr, hits, distance));
    ScriptingArrayPtr array = ScriptingArrayNew(hitClass, sizeof(RaycastHit2D), int64_t(count));
    // Without elements there is no first address to take, so a failed allocation returns null and
    // no hits return an empty array.
    if (array == nullptr || count == 0)
        return array;
    auto* elements = static_cast<RaycastHit2D*>(ScriptingArrayElementAddress(array, 0, sizeof(RaycastHit2D)));
    std::memcpy(static_cast<void*>(elements), hits.data(), count * sizeof(RaycastHit2D));
    // The swap is done in the managed copy, after the bulk copy, and the native hits keep their
    // colliders.
    for (size_t i = 0; i < count; ++i)
        MakeColliderManaged(elements[i]);
    return array;
}

// The receiving side sees the other side: its body and collider, the
// normal from the other collider towards its own, its own velocity minus
// the other's.
void* BuildManagedCollision2D(const Collision2D& record)
{
    ScriptingClassPtr klass = GetScriptingClassByName(kAssembly, kNamespace, "Collision2D");
    ScriptingClassPtr pointClass = GetScriptingClassByName(kAssembly, kNamespace, "ContactPoint2D");
    uint32_t rigidbody = 0, collider = 0, contacts = 0, velocity = 0, enabled = 0;
    // Every class and offset is resolved before the object is created, so a missing one gives null
    // and never a half-filled collision.
    if (klass == nullptr || pointClass == nullptr || !FieldOffset(klass, "m_Rigidbody", rigidbody) ||
        !FieldOffset(klass, "m_Collider", collider) || !FieldOffset(klass, "m_Contacts", contacts) ||
        !FieldOffset(klass, "m_RelativeVelocity", velocity) || !FieldOffset(klass, "m_Enabled", enabled))
        return nullptr;
    ScriptingObjectPtr managed = ScriptingObjectNew(klass);
    if (managed == nullptr)
        return nullptr;
    // Picks whose view is built: the first side (A) sees B as the other, and the second side sees
    // A.
    const bool toFirst = record.reportedToFirst;
    Rigidbody2D* otherBody = toFirst ? record.rigidbodyB : record.rigidbodyA;
    Collider2D* other = toFirst ? record.colliderB : record.colliderA;
    Collider2D* own = toFirst ? record.colliderA : record.colliderB;
    // The record's normal and velocity already fit the second side, so they are flipped for the
    // first. A normal of (0, 1) reaches A as (0, -1) and B as (0, 1).
    const float sign = toFirst ? -1.0f : 1.0f;
    WriteField(managed, rigidbody, ScriptingWrapperOf(otherBody));
    WriteField(managed, collider, ScriptingWrapperOf(other));
    WriteField(managed, velocity,
               ManagedVector2{sign * record.relativeVelocity.x, sign * record.relativeVelocity.y});
    // Written as a single byte, because a wider type would spill into whatever follows the field.
    WriteField(managed, enabled, uint8_t(record.enabled ? 1 : 0));
    // Held to 0..2, so a count of 5 becomes 2 and -1 becomes 0, and the loop never reads past the
    // second point.
    const int count = record.pointCount < 0 ? 0 : (record.pointCount > 2 ? 2 : record.pointCount);
    // Created even for a count of 0, so the contacts field then gets an empty array; it gets null
    // only if the allocation fails.
    ScriptingArrayPtr points = ScriptingArrayNew(pointClass, sizeof(ManagedContactPoint2D), count);
    for (int i = 0; i < count && points != nullptr; ++i)
    {
        // The contact's collider is the other side's and its otherCollider is the receiver's own,
        // with the normal flipped by the same sign as above.
        const ManagedContactPoint2D point{{record.points[i].x, record.points[i].y},
                                          {sign * record.normal.x, sign * record.normal.y},
                                          ScriptingWrapperOf(other),
                                          ScriptingWrapperOf(own)};
        std::memcpy(ScriptingArrayElementAddress(points, i, sizeof point), &point, sizeof point);
    }
    WriteField(managed, contacts, points);
    return managed;
}
} // namespace

// Passing false replaces the builder with null, so the callback can be withdrawn again.
void InstallManagedCollision2DBuilder(bool install)
{
    SetManagedCollision2DBuilder(install ? &BuildManagedCollision2D : nullptr);
}

// clang-format off
#define ZZ_PHYSICS2D_BINDINGS(ROW) \
    ROW("ZazavEngine.Physics2D::INTERNAL_CALL_Internal_Raycast", Physics2D_INTERNAL_CALL_Internal_Raycast) \
    ROW("ZazavEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll", Physics2D_INTERNAL_CALL_GetRayIntersectionAll)
// clang-format on
ZZ_DEFINE_BINDING_TABLE(GetPhysics2DBindings, ZZ_PHYSICS2D_BINDINGS)
