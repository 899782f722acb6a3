// Native side of ZazavEngine.Behaviour, ZazavEngine.Coroutine,
// ZazavEngine.ScriptableObject and ZazavEngine.UnhandledExceptionHandler:
// enabling behaviours, releasing coroutines held by managed handles,
// creating scriptable objects, and the end of the process on an unhandled
// managed exception of the main thread.

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptObjectCreation.h"
#include "Runtime/Scripting/UnhandledExceptionTermination.h"

namespace
{
ScriptingBool Behaviour_get_enabled(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(ManagedObjectToNative<Behaviour>(self)->GetEnabled());
}

void Behaviour_set_enabled(ScriptingObjectPtr self, ScriptingBool value)
{
    ManagedObjectToNative<Behaviour>(self)->SetEnabled(ScriptingBoolToNative(value));
}

ScriptingBool Behaviour_get_isActiveAndEnabled(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(ManagedObjectToNative<Behaviour>(self)->IsAddedToManager());
}

// The finalizer's call: a handle whose coroutine already ended releases it
// without error; the handle forgets the address, so a second call is empty.
void Coroutine_ReleaseCoroutine(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    auto* coroutine = static_cast<Coroutine*>(ScriptingObjectGetCachedPtr(self));
    ScriptingObjectSetCachedPtr(self, nullptr);
    ReleaseCoroutineFromManaged(coroutine);
}

void ScriptableObject_Internal_CreateScriptableObject(ScriptingObjectPtr self)
{
    ValidateScriptableObjectConstructor(self);
}

ScriptingObjectPtr ScriptableObject_CreateInstance(ScriptingStringPtr className)
{
    ManagedStringArg name(className);
    return CreateScriptableObjectWithName(name.ToUTF8().c_str());
}

ScriptingObjectPtr ScriptableObject_CreateInstanceFromType(ScriptingObjectPtr type)
{
    return CreateScriptableObjectFromType(type, true);
}

void UnhandledExceptionHandler_NativeUnhandledExceptionHandler()
{
    HandleUnhandledManagedException();
}
} // namespace

// A group's address of 0 frees nothing; the managed handle forgets it either way.
void CullingGroup_Dispose(ScriptingObjectPtr self)
{
    auto* group = static_cast<CullingGroup*>(ScriptingObjectGetCachedPtr(RequireNotNull(self)));
    ScriptingObjectSetCachedPtr(self, nullptr);
    if (group != nullptr)
        DestroyCullingGroup(group);
}

// On the finalizer thread: the engine logs the error and frees the group on
// the main thread.
void CullingGroup_FinalizerFailure(ScriptingObjectPtr self)
{
    auto* group = static_cast<CullingGroup*>(ScriptingObjectGetCachedPtr(RequireNotNull(self)));
    ScriptingObjectSetCachedPtr(self, nullptr);
    if (group != nullptr)
        CullingGroupFinalizerFailure(group);
}

#define ZZ_BEHAVIOUR_BINDINGS(ROW)                                                                                     \
    ROW("ZazavEngine.Behaviour::get_enabled", Behaviour_get_enabled)                                                   \
    ROW("ZazavEngine.Behaviour::set_enabled", Behaviour_set_enabled)                                                   \
    ROW("ZazavEngine.Behaviour::get_isActiveAndEnabled", Behaviour_get_isActiveAndEnabled)                             \
    ROW("ZazavEngine.Coroutine::ReleaseCoroutine", Coroutine_ReleaseCoroutine)                                         \
    ROW("ZazavEngine.CullingGroup::Dispose", CullingGroup_Dispose)                                                     \
    ROW("ZazavEngine.CullingGroup::FinalizerFailure", CullingGroup_FinalizerFailure)                                   \
    ROW("ZazavEngine.ScriptableObject::Internal_CreateScriptableObject",                                               \
        ScriptableObject_Internal_CreateScriptableObject)                                                              \
    ROW("ZazavEngine.ScriptableObject::CreateInstance", ScriptableObject_CreateInstance)                               \
    ROW("ZazavEngine.ScriptableObject::CreateInstanceFromType", ScriptableObject_CreateInstanceFromType)               \
    ROW("ZazavEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler",                                      \
        UnhandledExceptionHandler_NativeUnhandledExceptionHandler)

ZZ_DEFINE_BINDING_TABLE(GetBehaviourBindings, ZZ_BEHAVIOUR_BINDINGS)

// The engine's culling reports a group's changes to its managed object
// through "SendEvents"; the group's handles are the runtime's GC handles.
namespace
{
void SendCullingGroupEvents(CullingGroup& group, const CullingGroupEvent* events, int count)
{
    ScriptingMethodPtr send = GetCommonScriptingClasses().cullingGroupSendEvents;
    ScriptingObjectPtr target = ScriptingGCHandleGetTarget(ScriptingGCHandle(group.managedHandle));
    if (send == nullptr || target == nullptr)
        return;
    ScriptingInvocation invocation(send);
    invocation.AddObject(target);
    invocation.AddIntPtr(const_cast<CullingGroupEvent*>(events));
    invocation.AddInt(count);
    invocation.Invoke();
}
void ReleaseCullingGroupHandle(uint32_t handle)
{
    ScriptingGCHandleFree(ScriptingGCHandle(handle));
}
} // namespace

void InstallCullingGroupScripting()
{
    SetCullingGroupEventSender(&SendCullingGroupEvents);
    SetCullingGroupHandleReleaser(&ReleaseCullingGroupHandle);
}

void RemoveCullingGroupScripting()
{
    SetCullingGroupEventSender(nullptr);
    SetCullingGroupHandleReleaser(nullptr);
}
