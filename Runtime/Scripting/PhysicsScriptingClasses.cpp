/*
 * Looks up the managed physics classes on demand and turns native collision reports and controller
 * hits into managed objects by writing straight into their fields. GetPhysicsScriptingClasses
 * builds the record, and the build registers itself and its release as callbacks of the class
 * lookup. ScriptingCollisionFor takes the classes from the record and the field offsets from a
 * layout cached beside it, which is reset whenever the record is rebuilt or freed.
 * InstallManagedCollisionBuilder hands the builder functions to the physics module, and
 * RemoveManagedCollisionBuilder takes them back.
 */
#include "Runtime/Scripting/PhysicsScriptingClasses.h"

#include <cstring>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/CollisionReports.h"
#include "Runtime/Physics/PhysicsInterface.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ManagedValueTypes.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"

namespace
{
constexpr const char* kAssembly = "ZazavEngine.dll";
constexpr const char* kNamespace = "ZazavEngine";

PhysicsScriptingClasses* g_Record = nullptr;

// Where the engine writes a managed collision: field offsets of the classes
// the record holds, found once per class.
struct CollisionLayout
{
    // The two classes the offsets were measured on. Layout compares them with the record's to tell
    // whether the offsets still hold.
    ScriptingClassPtr collision = nullptr;
    ScriptingClassPtr contactPoint = nullptr;
    uint32_t impulse = 0, relativeVelocity = 0, rigidbody = 0, collider = 0, contacts = 0;
    // True once both classes and the five fields were found; ScriptingCollisionFor returns null
    // while it is false.
    bool valid = false;
};
CollisionLayout g_Layout;

// Copied byte for byte into the elements of the managed contact array, so order and padding must
// match the managed struct: 12 + 12 + 4 + 4 + 4 = 36 bytes.
struct ManagedContactPoint
{
    ManagedVector3 point;
    ManagedVector3 normal;
    int32_t thisColliderInstanceID;
    int32_t otherColliderInstanceID;
    float separation;
};
static_assert(sizeof(ManagedContactPoint) == 36, "managed ContactPoint layout");

void ReleaseRecord();

// Also runs as the callback for a new class lookup. An existing block is then reused and
// constructed over in place, so a reference handed out by the getter goes on naming the current
// record.
void BuildRecord()
{
    if (g_Record == nullptr)
        g_Record = static_cast<PhysicsScriptingClasses*>(
            ZZ_MALLOC_ALIGNED(kMemScriptManager, sizeof(PhysicsScriptingClasses), 16));
    PhysicsScriptingClasses* record = new (g_Record) PhysicsScriptingClasses();
    record->collision = GetRequiredScriptingClass(kAssembly, kNamespace, "Collision");
    record->contactPoint = GetScriptingClassByName(kAssembly, kNamespace, "ContactPoint");
    record->controllerColliderHit = GetRequiredScriptingClass(kAssembly, kNamespace, "ControllerColliderHit");
    record->raycast = GetRequiredScriptingMethod(kAssembly, kNamespace, "Physics", "Raycast");
    record->raycastAll = GetRequiredScriptingMethod(kAssembly, kNamespace, "Physics", "RaycastAll");
    record->raycastHit = GetScriptingClassByName(kAssembly, kNamespace, "RaycastHit");
    // The offsets belong to the classes just replaced. Clearing them makes the next collision
    // measure them on the new ones.
    g_Layout = CollisionLayout{};
    RegisterScriptingClassesCallbacks(&BuildRecord, &ReleaseRecord);
}

void ReleaseRecord()
{
    if (g_Record == nullptr)
        return;
    ZZ_FREE(kMemScriptManager, g_Record);
    g_Record = nullptr;
    g_Layout = CollisionLayout{};
}

// Leaves the offset untouched and returns false for a null class or a missing field, so callers
// can chain the lookups with && and stop at the first failure.
bool FieldOffset(ScriptingClassPtr klass, const char* name, uint32_t& offset)
{
    ScriptingFieldPtr field = klass != nullptr ? ScriptingClassGetField(klass, name) : nullptr;
    if (field == nullptr)
        return false;
    offset = ScriptingFieldGetOffset(field);
    return true;
}

const CollisionLayout& Layout(const PhysicsScriptingClasses& record)
{
    // When neither class was found, both sides are null and equal the cleared layout: nothing is
    // looked up and valid stays false.
    if (g_Layout.collision != record.collision || g_Layout.contactPoint != record.contactPoint)
    {
        CollisionLayout l;
        l.collision = record.collision;
        l.contactPoint = record.contactPoint;
        // A failed lookup is cached as well, so a missing field costs one search per pair of
        // classes and not one per collision.
        l.valid = record.collision != nullptr && record.contactPoint != nullptr &&
                  FieldOffset(record.collision, "m_Impulse", l.impulse) &&
                  FieldOffset(record.collision, "m_RelativeVelocity", l.relativeVelocity) &&
                  FieldOffset(record.collision, "m_Rigidbody", l.rigidbody) &&
                  FieldOffset(record.collision, "m_Collider", l.collider) &&
                  FieldOffset(record.collision, "m_Contacts", l.contacts);
        g_Layout = l;
    }
    return g_Layout;
}

// Copies exactly sizeof(T) bytes at an offset from the object's start, so T must have the width of
// the managed field; a wider type would overwrite its neighbour. References are written as pointer
// values.
template <class T> void WriteField(ScriptingObjectPtr object, uint32_t offset, const T& value)
{
    std::memcpy(reinterpret_cast<char*>(object) + offset, &value, sizeof value);
}

ManagedVector3 Managed(const Vector3f& v)
{
    return ManagedVector3{v.x, v.y, v.z};
}
int32_t InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}
void* BuildManagedCollision(const Collision& collision)
{
    return ScriptingCollisionFor(collision);
}

// Unlike the collision, this looks its offsets up on each hit. The seven fields are resolved
// before the object is made, so a missing one gives null and not a half-filled hit.
void* BuildManagedControllerHit(const ControllerHitRecord& hit)
{
    ScriptingClassPtr klass = GetPhysicsScriptingClasses().controllerColliderHit;
    uint32_t controller = 0, collider = 0, point = 0, normal = 0, direction = 0, length = 0, push = 0;
    if (klass == nullptr || !FieldOffset(klass, "m_Controller", controller) ||
        !FieldOffset(klass, "m_Collider", collider) || !FieldOffset(klass, "m_Point", point) ||
        !FieldOffset(klass, "m_Normal", normal) || !FieldOffset(klass, "m_MoveDirection", direction) ||
        !FieldOffset(klass, "m_MoveLength", length) || !FieldOffset(klass, "m_Push", push))
        return nullptr;
    ScriptingObjectPtr managed = ScriptingObjectNew(klass);
    if (managed == nullptr)
        return nullptr;
    WriteField(managed, controller, ScriptingWrapperOf(hit.controller));
    WriteField(managed, collider, ScriptingWrapperOf(hit.collider));
    WriteField(managed, point, Managed(hit.point));
    WriteField(managed, normal, Managed(hit.normal));
    WriteField(managed, direction, Managed(hit.moveDirection));
    WriteField(managed, length, hit.moveLength);
    WriteField(managed, push, int32_t(0));
    return managed;
}
} // namespace

// Physics2DBindings.cpp: the managed Collision2D of 2D collision messages.
void InstallManagedCollision2DBuilder(bool install);

void InstallManagedCollisionBuilder()
{
    // The 2D builder is switched together with the 3D ones, here and on removal.
    InstallManagedCollision2DBuilder(true);
    SetManagedCollisionBuilder(&BuildManagedCollision);
    SetManagedControllerHitBuilder(&BuildManagedControllerHit);
}
void RemoveManagedCollisionBuilder()
{
    InstallManagedCollision2DBuilder(false);
    SetManagedCollisionBuilder(nullptr);
    SetManagedControllerHitBuilder(nullptr);
}

const PhysicsScriptingClasses& GetPhysicsScriptingClasses()
{
    if (g_Record == nullptr)
        BuildRecord();
    return *g_Record;
}

bool HasPhysicsScriptingClasses()
{
    return g_Record != nullptr;
}

ScriptingObjectPtr ScriptingCollisionFor(const Collision& collision)
{
    const PhysicsScriptingClasses& record = GetPhysicsScriptingClasses();
    const CollisionLayout& layout = Layout(record);
    if (!layout.valid)
        return nullptr;
    ScriptingObjectPtr managed = ScriptingObjectNew(record.collision);
    if (managed == nullptr)
        return nullptr;
    const CollisionSide side = ViewCollision(collision);
    WriteField(managed, layout.impulse, Managed(side.impulse));
    WriteField(managed, layout.relativeVelocity, Managed(side.relativeVelocity));
    WriteField(managed, layout.rigidbody, ScriptingWrapperOf(side.otherBody));
    WriteField(managed, layout.collider, ScriptingWrapperOf(side.otherCollider));
    const size_t count = collision.contacts.size();
    // A report without contacts still asks for an array, of length 0. If the array cannot be made,
    // the loop is skipped and the contacts field is set to null.
    ScriptingArrayPtr contacts = ScriptingArrayNew(record.contactPoint, sizeof(ManagedContactPoint), int64_t(count));
    for (size_t i = 0; i < count && contacts != nullptr; ++i)
    {
        const ContactPointRecord c = ViewContact(collision, i);
        const ManagedContactPoint point{Managed(c.point), Managed(c.normal), InstanceIDOf(c.collider0),
                                        InstanceIDOf(c.collider1), c.separation};
        std::memcpy(ScriptingArrayElementAddress(contacts, int32_t(i), sizeof point), &point, sizeof point);
    }
    WriteField(managed, layout.contacts, contacts);
    return managed;
}
