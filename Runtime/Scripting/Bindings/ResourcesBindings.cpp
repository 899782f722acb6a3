// Native side of ZazavEngine.Resources: loads by path from the resource
// index (backslashes read as slashes, ASCII case ignored), asynchronous
// loads, built-in resources, unloading, and every loaded object of a type.
// The lookups themselves are the player's; the scripting services they need
// are installed here before the first call.

#include <cstring>
#include <string>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/ResourceScriptLoads.h"
#include "Runtime/Scenes/PreloadManager.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptMessages.h"
#include "Runtime/Scripting/ScriptObjectCreation.h"
#include "Runtime/Scripting/ScriptObjectQueries.h"

// Serves script calls that load, find and unload assets by turning managed arguments into native
// ones and wrapping the results. The load calls first make sure a shared hook table is filled,
// through which the player's lookup code reaches wrappers, classes and exceptions without knowing
// the scripting types. Paths are then normalised, and the result comes back as a managed object.
// Asynchronous calls return a managed request that holds the native operation.
class AsyncOperation;
// Defined with the AsyncOperation bindings (SceneBindings.cpp): a new managed
// request of the class holding the operation (it takes over the caller's
// reference), and the operation of a managed request (NullReferenceException
// "GetRef" when there is none).
ScriptingObjectPtr NewManagedAsyncOperation(ScriptingClassPtr klass, AsyncOperation* operation);
AsyncOperation& ManagedAsyncOperationOf(ScriptingObjectPtr managed);

namespace
{
// The player code names scripting objects and classes by opaque types of its own; these four casts
// only relabel the pointer, so both sides must mean the same object.
ScriptingObjectPtr Managed(ScriptingObject* object)
{
    return reinterpret_cast<ScriptingObjectPtr>(object);
}
ScriptingObject* Opaque(ScriptingObjectPtr object)
{
    return reinterpret_cast<ScriptingObject*>(object);
}
ScriptingClassPtr Managed(ScriptingClass* klass)
{
    return reinterpret_cast<ScriptingClassPtr>(klass);
}
ScriptingClass* Opaque(ScriptingClassPtr klass)
{
    return reinterpret_cast<ScriptingClass*>(klass);
}

void EnsureResourceHooks()
{
    ResourceScriptingHooks& hooks = GetResourceScriptingHooks();
    // A set wrapperFor stands for the whole table being installed, so a new hook belongs in the
    // block below, where it is filled in together with the rest.
    if (hooks.wrapperFor != nullptr)
        return;
    hooks.wrapperFor = [](Object* object) { return Opaque(ScriptingWrapperFor(object)); };
    hooks.classOf = [](ScriptingObject* object) { return Opaque(ScriptingObjectGetClass(Managed(object))); };
    hooks.isSubclassOf = [](ScriptingClass* klass, ScriptingClass* parent)
    { return ScriptingClassIsSubclassOf(Managed(klass), Managed(parent)); };
    hooks.getComponentOfType = [](GameObject& gameObject, ScriptingClass* type)
    {
        ComponentQuery query;
        query.gameObject = &gameObject;
        query.typeObject = ScriptingClassGetSystemType(Managed(type));
        // With a single result asked for, the query's return value is the component itself and not
        // an array, which is what this hook hands back.
        query.singleResult = true;
        return Opaque(GetComponentsOfManagedType(query));
    };
    hooks.engineTypeForClass = [](ScriptingClass* klass) { return GetEngineTypeForManagedClass(Managed(klass)); };
    // The message goes in as an argument to "%s", so a percent sign within a path is printed and
    // not read as a format.
    hooks.raiseNullReference = [](const char* message) { RaiseNullReferenceException("%s", message); };
    hooks.raiseArgument = [](const char* message) { RaiseArgumentException("%s", message); };
}

// The path as UTF-8 with every backslash a slash.
std::string ResourcePath(ScriptingStringPtr path)
{
    ManagedStringArg text(path);
    // Works on a copy of its own, so the managed string is not altered: UI\Icons\a becomes
    // UI/Icons/a. Letter case is left alone here.
    std::string out(text.ToUTF8().c_str());
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

void SetReferenceField(ScriptingObjectPtr object, const char* name, void* value)
{
    // Finds the field by name on the object's own class and writes the pointer at its offset from
    // the object's start. A missing field is skipped silently, and nothing checks that the value
    // suits the field's type.
    ScriptingFieldPtr field = ScriptingClassGetField(ScriptingObjectGetClass(object), name);
    if (field != nullptr)
        std::memcpy(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field), &value, sizeof value);
}

ScriptingObjectPtr Resources_Load(ScriptingStringPtr path, ScriptingObjectPtr systemType)
{
    EnsureResourceHooks();
    if (systemType == nullptr)
        RaiseNullReferenceException("(null)");
    const std::string key = ResourcePath(path);
    return Managed(LoadResourceForScripts(key.c_str(), Opaque(ScriptingClassFromSystemType(systemType))));
}

ScriptingObjectPtr Resources_LoadAsync(ScriptingStringPtr path, ScriptingObjectPtr systemType)
{
    EnsureResourceHooks();
    const std::string key = ResourcePath(path);
    LoadResourceOperation* operation = LoadResourceAsync(key.c_str());
    // The request takes over the operation's reference, so it must not be released here. The load
    // itself was given only the path; the type travels in the request's m_Type.
    ScriptingObjectPtr request = NewManagedAsyncOperation(GetCommonScriptingClasses().resourceRequest, operation);
    if (request != nullptr)
    {
        SetReferenceField(request, "m_Path", path);
        SetReferenceField(request, "m_Type", systemType);
    }
    return request;
}

ScriptingObjectPtr Resources_GetBuiltinResource(ScriptingObjectPtr systemType, ScriptingStringPtr path)
{
    EnsureResourceHooks();
    if (systemType == nullptr)
        RaiseNullReferenceException("(null)");
    // The name is passed on as written, without the backslash conversion that the two loads apply.
    ManagedStringArg name(path);
    return Managed(
        GetBuiltinResourceForScripts(Opaque(ScriptingClassFromSystemType(systemType)), name.ToUTF8().c_str()));
}

void Resources_UnloadAsset(ScriptingObjectPtr assetToUnload)
{
    Object* native =
        assetToUnload != nullptr ? static_cast<Object*>(ScriptingObjectGetCachedPtr(assetToUnload)) : nullptr;
    // Null and destroyed arguments both arrive as a null pointer, so the callee cannot tell them
    // apart.
    UnloadAssetFromScripting(native);
}

ScriptingObjectPtr Resources_UnloadUnusedAssets()
{
    return NewManagedAsyncOperation(GetCommonScriptingClasses().asyncOperation, UnloadUnusedAssetsAsync(1));
}

ScriptingArrayPtr Resources_FindObjectsOfTypeAll(ScriptingObjectPtr systemType)
{
    return FindAllObjectsOfType(systemType, kFindAll); // hidden objects and assets too
}
} // namespace

#define ZZ_RESOURCES_BINDINGS(ROW)                                                                                     \
    ROW("ZazavEngine.Resources::FindObjectsOfTypeAll", Resources_FindObjectsOfTypeAll)                                 \
    ROW("ZazavEngine.Resources::Load", Resources_Load)                                                                 \
    ROW("ZazavEngine.Resources::LoadAsync", Resources_LoadAsync)                                                       \
    ROW("ZazavEngine.Resources::GetBuiltinResource", Resources_GetBuiltinResource)                                     \
    ROW("ZazavEngine.Resources::UnloadAsset", Resources_UnloadAsset)                                                   \
    ROW("ZazavEngine.Resources::UnloadUnusedAssets", Resources_UnloadUnusedAssets)

// Builds the table from the rows above; a function without a row there cannot be reached from
// scripts through it.
ZZ_DEFINE_BINDING_TABLE(GetResourcesBindings, ZZ_RESOURCES_BINDINGS)
