// Native side of ZazavEngine.SceneManagement.Scene and SceneManager, and of
// ZazavEngine.AsyncOperation. A managed scene value is only its handle; a
// managed AsyncOperation keeps the engine operation's address in its first
// field and holds one reference to it, given back by InternalDestroy.

#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Scenes/LoadSceneOperation.h"
#include "Runtime/Scenes/SceneManager.h"
#include "Runtime/Scenes/ZazavScene.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAccess.h"

// The managed request family: a new managed
// request of the class holding the operation (it takes over the caller's
// reference), and the operation of a managed request (NullReferenceException
// "GetRef" when there is none).
ScriptingObjectPtr NewManagedAsyncOperation(ScriptingClassPtr klass, AsyncOperation* operation);
// Both functions are declared ahead because the bindings in the unnamed namespace call them; their
// definitions follow after it.
AsyncOperation& ManagedAsyncOperationOf(ScriptingObjectPtr managed);

namespace
{
// ---------------------------------------------------------------------------
// Scenes

ScriptingStringPtr Scene_GetNameInternal(int32_t handle)
{
    // A missing manager, handle 0 and a handle the manager does not find all end in the same null
    // string, so a script cannot tell these cases apart.
    RuntimeSceneManager* manager = GetRuntimeSceneManager();
    // Handle 0 means "no scene", the value GetActiveScene writes when nothing is active, so it is
    // answered without a lookup.
    ZazavScene* scene = manager != nullptr && handle != 0 ? manager->GetSceneByHandle(handle) : nullptr;
    if (scene == nullptr)
        return nullptr;
    // The size is passed along with the characters, so the length does not have to be worked out
    // from a terminator.
    return ScriptingStringNewLength(scene->GetName().c_str(), scene->GetName().size());
}

// The handle goes back through the pointer, which is written on both outcomes: the active scene's
// handle, or 0 when there is no manager or no active scene. Passing that 0 on to GetNameInternal
// gives a null string.
void SceneManager_INTERNAL_CALL_GetActiveScene(int32_t* scene)
{
    RuntimeSceneManager* manager = GetRuntimeSceneManager();
    ZazavScene* active = manager != nullptr ? manager->GetActiveScene() : nullptr;
    *scene = active != nullptr ? active->GetHandle() : 0;
}

ScriptingObjectPtr SceneManager_LoadSceneAsyncNameIndexInternal(ScriptingStringPtr sceneName, int32_t buildIndex,
                                                                ScriptingBool isAdditive,
                                                                ScriptingBool mustCompleteNextFrame)
{
    ManagedStringArg name(sceneName);
    RuntimeSceneManager* manager = GetRuntimeSceneManager();
    // Nothing has been created yet, so there is no reference to give back on this path.
    if (manager == nullptr)
        return nullptr;
    LoadSceneOperation* operation =
        manager->LoadSceneAsyncNameIndexInternal(name.ToUTF8().c_str(), buildIndex, ScriptingBoolToNative(isAdditive),
                                                 ScriptingBoolToNative(mustCompleteNextFrame));
    // Null has to stop here: NewManagedAsyncOperation does not test the operation, and with a null
    // class it would call Release on it.
    if (operation == nullptr)
        return nullptr;
    // The managed object takes over the caller's reference.
    return NewManagedAsyncOperation(GetCommonScriptingClasses().asyncOperation, operation);
}

// ---------------------------------------------------------------------------
// AsyncOperation

void AsyncOperation_InternalDestroy(ScriptingObjectPtr self)
{
    // The field is read directly, not through ManagedAsyncOperationOf, which raises on an empty
    // field. Here a null object or one already emptied is simply nothing to do.
    AsyncOperation* operation =
        self != nullptr ? static_cast<AsyncOperation*>(ScriptingObjectGetCachedPtr(self)) : nullptr;
    if (operation == nullptr)
        return;
    // The field is cleared before the reference goes back, so the managed object does not keep an
    // address it no longer holds a reference for. A second call then reads null and returns at the
    // test above, which keeps it to one Release for each object.
    ScriptingObjectSetCachedPtr(self, nullptr);
    operation->Release();
}

// This and the other property accessors resolve the object through ManagedAsyncOperationOf, so
// using one after InternalDestroy raises NullReferenceException; no default value is answered.
ScriptingBool AsyncOperation_get_isDone(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(ManagedAsyncOperationOf(self).IsDone());
}

float AsyncOperation_get_progress(ScriptingObjectPtr self)
{
    return ManagedAsyncOperationOf(self).GetProgress();
}

int32_t AsyncOperation_get_priority(ScriptingObjectPtr self)
{
    return ManagedAsyncOperationOf(self).GetPriority();
}

void AsyncOperation_set_priority(ScriptingObjectPtr self, int32_t priority)
{
    // The number goes on as the script gave it; this binding applies no range of its own.
    SetAsyncOperationPriorityFromScript(ManagedAsyncOperationOf(self), priority);
}

ScriptingBool AsyncOperation_get_allowSceneActivation(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(ManagedAsyncOperationOf(self).GetAllowSceneActivation());
}

void AsyncOperation_set_allowSceneActivation(ScriptingObjectPtr self, ScriptingBool allow)
{
    ManagedAsyncOperationOf(self).SetAllowSceneActivation(ScriptingBoolToNative(allow));
}
} // namespace

// The caller's reference is used up on both paths: it moves into the new object, or is released
// when there is no class. A caller must not release the operation afterwards.
ScriptingObjectPtr NewManagedAsyncOperation(ScriptingClassPtr klass, AsyncOperation* operation)
{
    if (klass == nullptr)
    {
        // Without a class no managed object can hold the reference, and the caller has already
        // handed it over, so it would leak if it were not released here.
        operation->Release();
        return nullptr;
    }
    ScriptingObjectPtr managed = ScriptingObjectNew(klass);
    // The reference moves into the field without being counted again. The single Release in
    // InternalDestroy balances it, so an extra retain here would keep the operation alive for
    // good.
    ScriptingObjectSetCachedPtr(managed, operation);
    return managed;
}

AsyncOperation& ManagedAsyncOperationOf(ScriptingObjectPtr managed)
{
    // A null managed object and one whose field is empty both become null here, so one test covers
    // them with the same exception.
    void* native = managed != nullptr ? ScriptingObjectGetCachedPtr(managed) : nullptr;
    // The dereference below relies on this call not returning.
    if (native == nullptr)
        RaiseNullReferenceException("GetRef");
    // The address was stored from an AsyncOperation pointer, so it is read back as that type. A
    // LoadSceneOperation was already converted to the base when it was passed to
    // NewManagedAsyncOperation.
    return *static_cast<AsyncOperation*>(native);
}

// Each row pairs a managed method's full name with the function that serves it. A new binding
// needs a row here as well as its function.
#define ZZ_SCENE_BINDINGS(ROW)                                                                                         \
    ROW("ZazavEngine.AsyncOperation::InternalDestroy", AsyncOperation_InternalDestroy)                                 \
    ROW("ZazavEngine.AsyncOperation::get_isDone", AsyncOperation_get_isDone)                                           \
    ROW("ZazavEngine.AsyncOperation::get_progress", AsyncOperation_get_progress)                                       \
    ROW("ZazavEngine.AsyncOperation::get_priority", AsyncOperation_get_priority)                                       \
    ROW("ZazavEngine.AsyncOperation::set_priority", AsyncOperation_set_priority)                                       \
    ROW("ZazavEngine.AsyncOperation::get_allowSceneActivation", AsyncOperation_get_allowSceneActivation)               \
    ROW("ZazavEngine.AsyncOperation::set_allowSceneActivation", AsyncOperation_set_allowSceneActivation)               \
    ROW("ZazavEngine.SceneManagement.Scene::GetNameInternal", Scene_GetNameInternal)                                   \
    ROW("ZazavEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene",                                      \
        SceneManager_INTERNAL_CALL_GetActiveScene)                                                                     \
    ROW("ZazavEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal",                                   \
        SceneManager_LoadSceneAsyncNameIndexInternal)

// The functions in the unnamed namespace cannot be named from other files, so this table is what
// makes them reachable.
ZZ_DEFINE_BINDING_TABLE(GetSceneBindings, ZZ_SCENE_BINDINGS)
