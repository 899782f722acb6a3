// Native side of ZazavEngine.AssetBundle, AssetBundleCreateRequest and
// Caching: loading bundles from a file (to the end, on the calling thread)
// or from bytes (a request the script can wait for), loading assets out of
// a bundle, unloading it and emptying the bundle cache.

#include <string>

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/AssetBundles/CachingManager.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptObjectCreation.h"

// Turns script calls on asset bundles into engine calls and wraps the resulting native objects for
// the script. A load from memory makes a native operation and gives it to a managed request;
// reading the request's bundle later waits for that operation and looks the bundle up by instance
// ID. Asset loads first pass a shared check that refuses streamed-scene bundles, while main asset
// and unload skip it. A load that finds no bundle gives the script null.
class AsyncOperation;
// Defined with the AsyncOperation bindings (SceneBindings.cpp): a new managed
// request of the class holding the operation (it takes over the caller's
// reference), and the operation of a managed request (NullReferenceException
// "GetRef" when there is none).
ScriptingObjectPtr NewManagedAsyncOperation(ScriptingClassPtr klass, AsyncOperation* operation);
// Returns a reference, so callers have no null to test: a request without an operation leaves
// through the exception.
AsyncOperation& ManagedAsyncOperationOf(ScriptingObjectPtr managed);

namespace
{
// The downcast is unchecked. It holds because LoadFromMemoryAsync gives this managed class an
// operation of the matching type; a request of another kind must not be passed in.
AssetBundleLoadFromAsyncOperation& CreateRequestOf(ScriptingObjectPtr self)
{
    return static_cast<AssetBundleLoadFromAsyncOperation&>(ManagedAsyncOperationOf(self));
}

// The bundle of `self`, refusing a streamed-scene bundle before anything else.
AssetBundle& AssetLoadingBundle(ScriptingObjectPtr self)
{
    AssetBundle* bundle = ManagedObjectToNative<AssetBundle>(self);
    if (bundle->m_IsStreamedSceneAssetBundle)
        RaiseInvalidOperationException("This method cannot be used on a streamed scene AssetBundle.");
    // Reached only for an ordinary bundle, so the loaders need no test of their own.
    return *bundle;
}

const TypeRecord* EngineTypeOf(ScriptingObjectPtr systemType)
{
    // A null type stays null and is passed to the bundle as no type record, instead of raising an
    // error here.
    return systemType != nullptr ? GetEngineTypeForManagedClass(ScriptingClassFromSystemType(systemType)) : nullptr;
}

// ---------------------------------------------------------------------------
// AssetBundleCreateRequest

ScriptingObjectPtr AssetBundleCreateRequest_get_assetBundle(ScriptingObjectPtr self)
{
    AssetBundleLoadFromAsyncOperation& operation = CreateRequestOf(self);
    WaitForAssetBundleLoad(operation); // blocks until loaded or failed
    // Must be read after the wait, because before it the load may not have produced a bundle yet.
    const int32_t id = operation.GetBundleID();
    // An ID of 0 means that the load left no bundle, and the script gets null. Any other ID is
    // turned into the managed object for that instance.
    return id != 0 ? ScriptingWrapperForInstanceID(id) : nullptr;
}

void AssetBundleCreateRequest_DisableCompatibilityChecks(ScriptingObjectPtr self)
{
    // Does not wait, so the setting can reach an operation that is still running. A script should
    // call this before it reads assetBundle, which blocks until the load has ended.
    CreateRequestOf(self).DisableCompatibilityChecks();
}

// ---------------------------------------------------------------------------
// AssetBundle

ScriptingObjectPtr AssetBundle_LoadFromFile(ScriptingStringPtr path, uint32_t crc, uint64_t offset)
{
    ManagedStringArg file(path);
    // The path is copied from a C string and so ends at its first zero byte. The checksum and the
    // offset are passed on unchanged.
    AssetBundle* bundle = LoadAssetBundleFromFile(std::string(file.ToUTF8().c_str()), crc, offset);
    return bundle != nullptr ? ScriptingWrapperOf(bundle) : nullptr;
}

ScriptingObjectPtr AssetBundle_LoadFromMemoryAsync(ScriptingArrayPtr binary, uint32_t crc)
{
    // A null array gives a null request and not an exception, so the script has nothing to wait
    // for.
    if (binary == nullptr)
        return nullptr;
    const int32_t length = ScriptingArrayLength(binary);
    // An empty array has no element 0 to take the address of, so it goes on as a null pointer with
    // length 0 and still yields a request. The last argument is the element size: a 3-byte array
    // gives the address of its first byte and length 3.
    const void* bytes = length > 0 ? ScriptingArrayElementAddress(binary, 0, 1) : nullptr;
    // The bytes are read during the call; the array may change afterwards.
    AssetBundleLoadFromMemoryAsyncOperation* operation = LoadAssetBundleFromMemoryAsync(bytes, uint64_t(length), crc);
    // The managed request takes over the reference to the operation, so it must not be released
    // here.
    return NewManagedAsyncOperation(GetCommonScriptingClasses().assetBundleCreateRequest, operation);
}

ScriptingObjectPtr AssetBundle_get_mainAsset(ScriptingObjectPtr self)
{
    // Goes straight to the bundle without the streamed-scene check, so this getter does not raise
    // that exception.
    return ScriptingWrapperOf(ManagedObjectToNative<AssetBundle>(self)->GetMainAsset());
}

ScriptingObjectPtr AssetBundle_LoadAsset_Internal(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                  ScriptingObjectPtr systemType)
{
    // Comes first, so a streamed-scene bundle is refused before the name or the type is converted.
    AssetBundle& bundle = AssetLoadingBundle(self);
    ManagedStringArg text(name);
    return ScriptingWrapperOf(bundle.LoadAsset(text.ToUTF8().c_str(), EngineTypeOf(systemType)));
}

ScriptingArrayPtr AssetBundle_LoadAssetWithSubAssets_Internal(ScriptingObjectPtr self, ScriptingStringPtr name,
                                                              ScriptingObjectPtr systemType)
{
    AssetBundle& bundle = AssetLoadingBundle(self);
    ManagedStringArg text(name);
    // Temporary memory: the list must not outlive this call. Only the managed array built from it
    // leaves the function.
    dynamic_array<Object*> assets(kMemTempAlloc);
    bundle.LoadAssetWithSubAssets(text.ToUTF8().c_str(), EngineTypeOf(systemType), assets);
    // The array's element class is the engine's base object class whatever type was asked for, so
    // the managed caller has to convert the elements. No matches give a count of 0.
    return ScriptingArrayOfWrappers(GetCommonScriptingClasses().engineObject, assets.data(), assets.size());
}

void AssetBundle_Unload(ScriptingObjectPtr self, ScriptingBool unloadAllLoadedObjects)
{
    // Streamed-scene bundles are accepted too, since the check for asset loading is not made here.
    UnloadAssetBundle(ManagedObjectToNative<AssetBundle>(self), ScriptingBoolToNative(unloadAllLoadedObjects));
}

// ---------------------------------------------------------------------------
// Caching

ScriptingBool Caching_CleanCache()
{
    // Only the current cache is emptied, and the script gets the result of that one attempt.
    return ScriptingBoolFromNative(GetCachingManager().GetCurrentCache().Clean());
}
} // namespace

#define ZZ_ASSETBUNDLE_BINDINGS(ROW)                                                                                   \
    ROW("ZazavEngine.AssetBundle::LoadFromFile", AssetBundle_LoadFromFile)                                             \
    ROW("ZazavEngine.AssetBundle::LoadFromMemoryAsync", AssetBundle_LoadFromMemoryAsync)                               \
    ROW("ZazavEngine.AssetBundle::get_mainAsset", AssetBundle_get_mainAsset)                                           \
    ROW("ZazavEngine.AssetBundle::LoadAsset_Internal", AssetBundle_LoadAsset_Internal)                                 \
    ROW("ZazavEngine.AssetBundle::LoadAssetWithSubAssets_Internal", AssetBundle_LoadAssetWithSubAssets_Internal)       \
    ROW("ZazavEngine.AssetBundle::Unload", AssetBundle_Unload)                                                         \
    ROW("ZazavEngine.AssetBundleCreateRequest::get_assetBundle", AssetBundleCreateRequest_get_assetBundle)             \
    ROW("ZazavEngine.AssetBundleCreateRequest::DisableCompatibilityChecks",                                            \
        AssetBundleCreateRequest_DisableCompatibilityChecks)                                                           \
    ROW("ZazavEngine.Caching::CleanCache", Caching_CleanCache)

// Expands the rows above into the table that GetAssetBundleBindings names; a function without a
// row cannot be called by scripts.
ZZ_DEFINE_BINDING_TABLE(GetAssetBundleBindings, ZZ_ASSETBUNDLE_BINDINGS)
