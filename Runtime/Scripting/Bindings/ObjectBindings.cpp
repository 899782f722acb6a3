// Native side of ZazavEngine.Object: cloning and instantiating, destroying,
// finding objects by type, name and hide flags, the description, the
// survive-scene-loads mark and whether an instance id still stands for an
// object (loaded or loadable). Arguments marked "or null" pass a missing
// engine object on as null; every other object argument goes through the
// frame and raises for a null or destroyed one.

#include "Runtime/Behaviours/CloneObject.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scenes/SceneManager.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/ScriptMessages.h"
#include "Runtime/Scripting/ScriptObjectQueries.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Carries managed calls on engine objects over to native code through free functions that keep no
// state of their own. A required object is resolved by ManagedObjectToNative, an optional one by
// NativeOrNull, which reads the native pointer cached in the wrapper, and the two delayed destroys
// work from an instance id instead. Objects, strings and arrays go back in managed form. The list
// at the end pairs each managed method name with its function, and the binding table is generated
// from it.
Object* NativeOrNull(ScriptingObjectPtr managed)
{
    return static_cast<Object*>(ScriptingObjectGetCachedPtr(managed));
}

ScriptingObjectPtr Object_Internal_CloneSingle(ScriptingObjectPtr data)
{
    // The result can be dereferenced at once because a null or destroyed wrapper has already
    // raised, so CloneObject is never reached without a source.
    Object& source = *ManagedObjectToNative<Object>(data);
    return ScriptingWrapperOf(CloneObject(source));
}

ScriptingObjectPtr Object_Internal_CloneSingleWithParent(ScriptingObjectPtr data, ScriptingObjectPtr parent,
                                                         ScriptingBool worldPositionStays)
{
    // The source is resolved before the parent, so when both are missing the error raised is the
    // one for the source.
    Object& source = *ManagedObjectToNative<Object>(data);
    Transform& father = *ManagedObjectToNative<Transform>(parent);
    return ScriptingWrapperOf(CloneObjectWithParent(source, father, ScriptingBoolToNative(worldPositionStays)));
}

// Position and rotation arrive by address and are read unconditionally, so the caller has to
// supply both.
ScriptingObjectPtr Object_INTERNAL_CALL_Internal_InstantiateSingle(ScriptingObjectPtr data, const Vector3f* position,
                                                                   const Quaternionf* rotation)
{
    Object& source = *ManagedObjectToNative<Object>(data);
    return ScriptingWrapperOf(InstantiateObject(source, *position, *rotation));
}

ScriptingObjectPtr Object_INTERNAL_CALL_Internal_InstantiateSingleWithParent(ScriptingObjectPtr data,
                                                                             ScriptingObjectPtr parent,
                                                                             const Vector3f* position,
                                                                             const Quaternionf* rotation)
{
    // Both objects are resolved before anything is created, so a missing parent raises without
    // leaving a stray copy behind.
    Object& source = *ManagedObjectToNative<Object>(data);
    Transform& father = *ManagedObjectToNative<Transform>(parent);
    return ScriptingWrapperOf(InstantiateObjectWithParent(source, father, *position, *rotation));
}

int32_t Object_GetOffsetOfInstanceIDInCPlusPlusObject()
{
    // The offset is asked of the engine rather than written down as a number here, so it follows
    // the layout that GetInstanceIDOffset reports.
    return int32_t(GetInstanceIDOffset());
}

void Object_EnsureRunningOnMainThread()
{
    // On the main thread the call returns without effect; on another thread it ends in a managed
    // exception.
    if (!CurrentThreadIsMainThread())
        RaiseZazavException("EnsureRunningOnMainThread can only be called from the main thread");
}

void Object_Destroy(ScriptingObjectPtr object, float delay)
{
    // The object is named by its id, not by a native pointer, so nothing native is dereferenced
    // here and a delayed destroy does not depend on a pointer staying valid meanwhile.
    DestroyObjectFromScripting(GetInstanceIDFromScriptingWrapper(object), delay);
}

void Object_DestroyObject(ScriptingObjectPtr object, float delay)
{
    // Same path as Object_Destroy; the two managed names differ only in their table rows, so a
    // change to one belongs in the other too.
    DestroyObjectFromScripting(GetInstanceIDFromScriptingWrapper(object), delay);
}

void Object_DestroyImmediate(ScriptingObjectPtr object, ScriptingBool allowDestroyingAssets)
{
    // Unlike the delayed destroys this passes the pointer itself, and a missing object goes on as
    // null for the callee to deal with.
    DestroyObjectFromScriptingImmediate(NativeOrNull(object), ScriptingBoolToNative(allowDestroyingAssets));
}

ScriptingArrayPtr Object_FindObjectsOfType(ScriptingObjectPtr type)
{
    // Uses the same search mode as Object_FindSceneObjectsOfType, so both managed names give the
    // same kind of result.
    return FindAllObjectsOfType(type, kFindSceneObjects);
}

ScriptingArrayPtr Object_FindSceneObjectsOfType(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(type, kFindSceneObjects);
}

ScriptingArrayPtr Object_FindObjectsOfTypeIncludingAssets(ScriptingObjectPtr type)
{
    // The search mode is the only difference from the two scene searches.
    return FindAllObjectsOfType(type, kFindIncludingAssets);
}

ScriptingStringPtr Object_get_name(ScriptingObjectPtr self)
{
    return ScriptingStringNew(ManagedObjectToNative<Object>(self)->GetName());
}

void Object_set_name(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    ManagedStringArg name(value);
    Object& object = *ManagedObjectToNative<Object>(self);
    // The character pointer comes from a local, so it is good only during this call; SetName must
    // copy a name it wants to keep.
    object.SetName(name.ToUTF8().c_str());
}

int32_t Object_get_hideFlags(ScriptingObjectPtr self)
{
    return ManagedObjectToNative<Object>(self)->GetHideFlags();
}

void Object_set_hideFlags(ScriptingObjectPtr self, int32_t flags)
{
    // The bits go on as given, with no masking here.
    ManagedObjectToNative<Object>(self)->SetHideFlags(flags);
}

void Object_DontDestroyOnLoad(ScriptingObjectPtr target)
{
    // A missing target makes the call a silent no-op instead of an error.
    Object* object = NativeOrNull(target);
    if (object == nullptr)
        return;
    // Without a scene manager the request is dropped too, and nothing is remembered for later.
    if (RuntimeSceneManager* scenes = GetRuntimeSceneManager())
        scenes->DontDestroyOnLoad(object);
}

ScriptingStringPtr Object_ToString(ScriptingObjectPtr self)
{
    // Goes through NativeOrNull so that printing a destroyed object does not raise; the text for
    // null is chosen by GetObjectDescription.
    return ScriptingStringFromEngine(GetObjectDescription(NativeOrNull(self)));
}

ScriptingBool Object_DoesObjectWithInstanceIDExist(int32_t instanceID)
{
    // Id 0 stands for no object, so it is answered without taking the lock or asking the
    // persistent manager.
    if (instanceID == 0)
        return 0;
    {
        // The lock covers just the map lookup, and the inner braces release it before the
        // persistent manager is asked. The answer is a snapshot: an object found here may be gone
        // by the time the script acts on it.
        Mutex::AutoLock lock(GetObjectMutex());
        // The pointer is only compared with null and never followed, so the object need not
        // outlive the lock.
        if (instance_id_map_detail::FindLive(instanceID) != nullptr)
            return 1;
    }
    // Not loaded yet but loadable counts as existing.
    PersistentManager* persistent = GetPersistentManager();
    // With no persistent manager the test stops at the null check and the answer is false.
    return ScriptingBoolFromNative(persistent != nullptr && persistent->InstanceIDExists(instanceID));
}
} // namespace

// Each row holds the managed type and method name, then the native function. A new binding needs
// both a function above and a row here, and each row but the last must end in a backslash or the
// list is cut short.
#define ZZ_OBJECT_BINDINGS(ROW)                                                                                        \
    ROW("ZazavEngine.Object::Internal_CloneSingle", Object_Internal_CloneSingle)                                       \
    ROW("ZazavEngine.Object::Internal_CloneSingleWithParent", Object_Internal_CloneSingleWithParent)                   \
    ROW("ZazavEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle",                                                \
        Object_INTERNAL_CALL_Internal_InstantiateSingle)                                                               \
    ROW("ZazavEngine.Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent",                                      \
        Object_INTERNAL_CALL_Internal_InstantiateSingleWithParent)                                                     \
    ROW("ZazavEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject", Object_GetOffsetOfInstanceIDInCPlusPlusObject)   \
    ROW("ZazavEngine.Object::EnsureRunningOnMainThread", Object_EnsureRunningOnMainThread)                             \
    ROW("ZazavEngine.Object::Destroy", Object_Destroy)                                                                 \
    ROW("ZazavEngine.Object::DestroyObject", Object_DestroyObject)                                                     \
    ROW("ZazavEngine.Object::DestroyImmediate", Object_DestroyImmediate)                                               \
    ROW("ZazavEngine.Object::FindObjectsOfType", Object_FindObjectsOfType)                                             \
    ROW("ZazavEngine.Object::FindSceneObjectsOfType", Object_FindSceneObjectsOfType)                                   \
    ROW("ZazavEngine.Object::FindObjectsOfTypeIncludingAssets", Object_FindObjectsOfTypeIncludingAssets)               \
    ROW("ZazavEngine.Object::get_name", Object_get_name)                                                               \
    ROW("ZazavEngine.Object::set_name", Object_set_name)                                                               \
    ROW("ZazavEngine.Object::get_hideFlags", Object_get_hideFlags)                                                     \
    ROW("ZazavEngine.Object::set_hideFlags", Object_set_hideFlags)                                                     \
    ROW("ZazavEngine.Object::DontDestroyOnLoad", Object_DontDestroyOnLoad)                                             \
    ROW("ZazavEngine.Object::ToString", Object_ToString)                                                               \
    ROW("ZazavEngine.Object::DoesObjectWithInstanceIDExist", Object_DoesObjectWithInstanceIDExist)

// Stands outside the unnamed namespace but must stay in the same source file, because the rows
// refer to functions with internal linkage.
ZZ_DEFINE_BINDING_TABLE(GetObjectBindings, ZZ_OBJECT_BINDINGS)
