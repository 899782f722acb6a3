/*
 * Implements the parts of Object that need more than a slot call: equality with arbitrary managed
 * objects, the instance ID offset, argument checks and cloning. The public Instantiate overloads
 * validate the arguments and pick a clone path by whether a live parent and a placement are given;
 * private helpers then call the engine. RegisterObject publishes the class to the script runtime
 * and resets the cached offset, which GetInstanceID fills again on first use.
 */
#include "engine-api/Object.h"

#include <cstring>

#include "engine-api/Quaternion.h"
#include "engine-api/ScriptableObject.h"
#include "engine-api/Transform.h"
#include "engine-api/Vector3.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
// m_NativePtr is the first field after the base, so its offset equals the base's size. If
// script::Object grew without kObjectHeaderSize following, code that finds the pointer by header
// size would read the wrong bytes; this stops the build instead.
static_assert(sizeof(script::Object) == script::kObjectHeaderSize, "the native pointer follows the header");

namespace
{
// Exception texts that script code can see. The null message is shared by the Instantiate
// overloads that check original.
constexpr const char* kInstantiateNull = "The Object you want to instantiate is null.";
constexpr const char* kScriptableWithPlacement = "Cannot instantiate a ScriptableObject with a position and rotation";

} // namespace

// A null argument leaves rhs null, so a destroyed object equals null and a live one does not. Two
// different wrappers are unequal even when both are destroyed, because CompareEngineObjects then
// compares references.
bool Object::Equals(script::Object* other)
{
    // Anything that is not an engine object also becomes null here, which is why the next test
    // must tell it apart from a real null before the comparison.
    Object* rhs = script::ObjectIsInstance(other, script::ClassOf<Object>()) ? static_cast<Object*>(other) : nullptr;
    // A non-engine object is never equal, not even to a destroyed one.
    if (other != nullptr && rhs == nullptr)
        return false;
    return CompareEngineObjects(this, rhs);
}

// Does not use the instance ID, because GetInstanceID drops to 0 once the engine object is
// destroyed, and a changing hash would lose the object inside a hash table.
int32_t Object::GetHashCode()
{
    return script::ObjectGetHashCode(this);
}

// The slow path of GetInstanceID, taken while the cached offset is -1. It both stores and returns
// the offset, so the caller can go straight on to read the ID.
int32_t Object::FetchOffsetOfInstanceID()
{
    OffsetOfInstanceIDInCPlusPlusObject = s_GetOffsetOfInstanceIDInCPlusPlusObject();
    return OffsetOfInstanceIDInCPlusPlusObject;
}

// Separates two cases that op_Implicit merges: a null reference raises, while a destroyed object
// gives false. The raise must not return, since the next line dereferences o.
bool Object::HasNativeObject(Object* o)
{
    if (o == nullptr)
        script::RaiseNullReference("");
    return o->m_NativePtr != nullptr;
}

// Fetches the complete array to use one element, so it costs as much as FindObjectsOfType. An
// empty array gives null; a missing array raises.
Object* Object::FindObjectOfType(script::Object* type)
{
    script::ArrayOf<Object*> objects = FindObjectsOfType(type);
    if (!objects)
        script::RaiseNullReference("");
    return objects.Length() > 0 ? objects[0] : nullptr;
}

void Object::CheckNullArgument(script::Object* arg, const char* message)
{
    if (arg == nullptr)
        script::RaiseArgument(message, nullptr);
}

// The check concerns the reference alone. A destroyed original passes it and is left for the
// engine to judge.
Object* Object::Instantiate(Object* original)
{
    CheckNullArgument(original, kInstantiateNull);
    return Internal_CloneSingle(original);
}

Object* Object::Instantiate(Object* original, const Vector3& position, const Quaternion& rotation)
{
    CheckNullArgument(original, kInstantiateNull);
    // Tested after the null check, so a null original gets its own message and not this one.
    if (script::ObjectIsInstance(original, script::ClassOf<ScriptableObject>()))
        script::RaiseArgument(kScriptableWithPlacement, nullptr);
    return Internal_InstantiateSingle(original, position, rotation);
}

Object* Object::Instantiate(Object* original, const Vector3& position, const Quaternion& rotation, Transform* parent)
{
    // A destroyed parent counts as none; the binding does its own null check.
    if (op_Equality(parent, nullptr))
        return Internal_InstantiateSingle(original, position, rotation);
    CheckNullArgument(original, kInstantiateNull);
    // The argument order changes here: the binding takes the parent ahead of the position and
    // rotation.
    return Internal_InstantiateSingleWithParent(original, parent, position, rotation);
}

// Passes false, while the typed template passes true. The static type decides: an Object* argument
// lands here, but a pointer to a derived class picks the template, so the same two arguments can
// place the copy differently.
Object* Object::Instantiate(Object* original, Transform* parent)
{
    return Instantiate(original, parent, false);
}

Object* Object::Instantiate(Object* original, Transform* parent, bool instantiateInWorldSpace)
{
    // Without a live parent, instantiateInWorldSpace has no effect and the call becomes a plain
    // clone.
    if (op_Equality(parent, nullptr))
        return Internal_CloneSingle(original);
    CheckNullArgument(original, kInstantiateNull);
    return Internal_CloneSingleWithParent(original, parent, instantiateInWorldSpace);
}

// The slot wants non-const pointers, so the placement is copied into locals. The engine gets
// writable storage and the caller's const values stay as they were.
Object* Object::Internal_InstantiateSingle(Object* data, const Vector3& pos, const Quaternion& rot)
{
    Vector3 position = pos;
    Quaternion rotation = rot;
    return s_INTERNAL_CALL_Internal_InstantiateSingle(data, &position, &rotation);
}

Object* Object::Internal_InstantiateSingleWithParent(Object* data, Transform* parent, const Vector3& pos,
                                                     const Quaternion& rot)
{
    Vector3 position = pos;
    Quaternion rotation = rot;
    return s_INTERNAL_CALL_Internal_InstantiateSingleWithParent(data, parent, &position, &rotation);
}

// Maps managed names and signatures to C++ members. The static_casts choose one overload where a
// name such as Destroy has several; without them the member address would be ambiguous.
void RegisterObject(script::ImageBuilder& image)
{
    // The class's static initialisation.
    Object::OffsetOfInstanceIDInCPlusPlusObject = -1;
    using O = Object;
    constexpr uint32_t kStatic = script::kMethodPublic | script::kMethodHideBySig | script::kMethodStatic;
    // Operators add the special-name flag, which .NET metadata uses to mark op_ methods as
    // operators and not ordinary methods.
    constexpr uint32_t kOperator = kStatic | script::kMethodSpecialName;
    // The members that take a Transform, the maths value types or HideFlags
    // are C++ only: those classes register after this one (their fields
    // name Object).
    // A wrapper whose pointer is set stays alive while its engine object does.
    image.Class<Object>("ZazavEngine", "Object")
        .EngineWrapper()
        .Field("m_NativePtr", &O::m_NativePtr, script::kFieldPrivate)
        .Static("OffsetOfInstanceIDInCPlusPlusObject", &O::OffsetOfInstanceIDInCPlusPlusObject,
                script::kFieldPrivate | script::kFieldStatic)
        .Method("CompareEngineObjects", &O::CompareEngineObjects, script::kMethodPrivate | kStatic)
        .Method("op_Equality", &O::op_Equality, kOperator)
        .Method("op_Inequality", &O::op_Inequality, kOperator)
        .Method("op_Implicit", &O::op_Implicit, kOperator)
        .VirtualMethod("Equals", &O::Equals)
        .VirtualMethod("GetHashCode", &O::GetHashCode)
        .VirtualMethod("ToString", &O::ToString)
        .Method("GetInstanceID", &O::GetInstanceID)
        .Method("GetNativePtr", &O::GetNativePtr)
        .Method("HasNativeObject", &O::HasNativeObject, kStatic)
        .Property("name", &O::get_name, &O::set_name)
        .Method("Destroy", static_cast<void (*)(Object*, float)>(&O::Destroy), kStatic)
        .Method("Destroy", static_cast<void (*)(Object*)>(&O::Destroy), kStatic)
        .Method("DestroyImmediate", static_cast<void (*)(Object*, bool)>(&O::DestroyImmediate), kStatic)
        .Method("DestroyImmediate", static_cast<void (*)(Object*)>(&O::DestroyImmediate), kStatic)
        .Method("DestroyObject", static_cast<void (*)(Object*, float)>(&O::DestroyObject), kStatic)
        .Method("DestroyObject", static_cast<void (*)(Object*)>(&O::DestroyObject), kStatic)
        .Method("DontDestroyOnLoad", &O::DontDestroyOnLoad, kStatic)
        .Method("FindObjectsOfType", static_cast<script::ArrayOf<Object*> (*)(script::Object*)>(&O::FindObjectsOfType), kStatic)
        .Method("FindSceneObjectsOfType", &O::FindSceneObjectsOfType, kStatic)
        .Method("FindObjectsOfTypeIncludingAssets", &O::FindObjectsOfTypeIncludingAssets, kStatic)
        .Method("FindObjectOfType", static_cast<Object* (*)(script::Object*)>(&O::FindObjectOfType), kStatic)
        .Method("DoesObjectWithInstanceIDExist", &O::DoesObjectWithInstanceIDExist, kStatic)
        .Method("EnsureRunningOnMainThread", &O::EnsureRunningOnMainThread, kStatic)
        .Method("Instantiate", static_cast<Object* (*)(Object*)>(&O::Instantiate), kStatic);
}
} // namespace ZazavEngine
