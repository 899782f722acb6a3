/*
 * Declares the script-facing bundle class and the two request classes as thin wrappers over engine
 * calls. Each class has a macro list of its engine entry points, and its inline methods forward to
 * the slots named there, passing the object itself first when the call is not static. The shorter
 * overloads fill in default arguments and call the longer ones, so each engine entry is reached
 * from one place.
 */
#pragma once

// ZazavEngine.AssetBundle (an engine object) and its two requests,
// AssetBundleCreateRequest (loading a bundle) and AssetBundleRequest
// (loading assets out of one). LoadAsset checks its arguments here, before
// any engine call: the name first, then the type.

#include "engine-api/AsyncOperation.h"
#include "engine-api/Object.h"

namespace ZazavEngine
{
// Declared ahead because the create request's call list uses AssetBundle pointers before the class
// is defined.
class AssetBundle;
class AssetBundleCreateRequest;

// Each entry gives the slot name, the script signature that identifies the engine function, and
// its C++ type. Script instance methods do not show the object in the signature text, but the C++
// type takes it as first parameter. A changed parameter has to be changed in both the text and the
// type.
#define ZZ_ASSETBUNDLECREATEREQUEST_INTERNAL_CALLS(ICALL)                                                              \
    ICALL(s_get_assetBundle, "ZazavEngine.AssetBundleCreateRequest::get_assetBundle()",                                \
          AssetBundle*(AssetBundleCreateRequest*))                                                                     \
    ICALL(s_DisableCompatibilityChecks, "ZazavEngine.AssetBundleCreateRequest::DisableCompatibilityChecks()",          \
          void(AssetBundleCreateRequest*))

// Inherits completion, progress and priority from AsyncOperation, and adds only what concerns the
// bundle being loaded.
class AssetBundleCreateRequest : public AsyncOperation
{
public:
    ZZ_INTERNAL_CALLS(ZZ_ASSETBUNDLECREATEREQUEST_INTERNAL_CALLS)
    AssetBundle* get_assetBundle() { return s_get_assetBundle(this); }
    void DisableCompatibilityChecks() { s_DisableCompatibilityChecks(this); }
};

// Has no engine calls of its own, hence the empty list; what it offers comes from AsyncOperation.
class AssetBundleRequest : public AsyncOperation
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};

// The two static loaders have no object parameter, while the other entries start with
// AssetBundle*. System.Boolean travels as int32_t, System.UInt32 as uint32_t and System.UInt64 as
// uint64_t, so the widths here must stay in step with the signature text.
#define ZZ_ASSETBUNDLE_INTERNAL_CALLS(ICALL)                                                                           \
    ICALL(s_LoadFromFile, "ZazavEngine.AssetBundle::LoadFromFile(System.String,System.UInt32,System.UInt64)",          \
          AssetBundle*(script::String*, uint32_t, uint64_t))                                                           \
    ICALL(s_LoadFromMemoryAsync, "ZazavEngine.AssetBundle::LoadFromMemoryAsync(System.Byte[],System.UInt32)",          \
          AssetBundleCreateRequest*(script::Array*, uint32_t))                                                         \
    ICALL(s_get_mainAsset, "ZazavEngine.AssetBundle::get_mainAsset()", Object*(AssetBundle*))                          \
    ICALL(s_LoadAsset_Internal, "ZazavEngine.AssetBundle::LoadAsset_Internal(System.String,System.Type)",              \
          Object*(AssetBundle*, script::String*, script::Object*))                                                     \
    ICALL(s_LoadAssetWithSubAssets_Internal,                                                                           \
          "ZazavEngine.AssetBundle::LoadAssetWithSubAssets_Internal(System.String,System.Type)",                       \
          script::Array*(AssetBundle*, script::String*, script::Object*))                                              \
    ICALL(s_Unload, "ZazavEngine.AssetBundle::Unload(System.Boolean)", void(AssetBundle*, int32_t))

class AssetBundle : public Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_ASSETBUNDLE_INTERNAL_CALLS)

    static AssetBundle* LoadFromFile(script::String* path, uint32_t crc, uint64_t offset)
    {
        return s_LoadFromFile(path, crc, offset);
    }
    // Passes 0 for both crc and offset: LoadFromFile(path) reaches the engine as
    // s_LoadFromFile(path, 0, 0).
    static AssetBundle* LoadFromFile(script::String* path) { return LoadFromFile(path, 0, 0); }
    static AssetBundleCreateRequest* LoadFromMemoryAsync(script::Array* binary, uint32_t crc)
    {
        return s_LoadFromMemoryAsync(binary, crc);
    }
    // Same pattern with a crc of 0. The result is a request, not a bundle; the bundle is read from
    // its assetBundle property.
    static AssetBundleCreateRequest* LoadFromMemoryAsync(script::Array* binary)
    {
        return LoadFromMemoryAsync(binary, 0);
    }
    Object* get_mainAsset() { return s_get_mainAsset(this); }
    Object* LoadAsset(script::String* name, script::Object* type);
    // Does no checking of its own. Call LoadAsset instead when the name or type may be null.
    Object* LoadAsset_Internal(script::String* name, script::Object* type)
    {
        return s_LoadAsset_Internal(this, name, type);
    }
    // Returns an array where LoadAsset_Internal returns one object; LoadEveryAsset is built on
    // this call.
    script::Array* LoadAssetWithSubAssets_Internal(script::String* name, script::Object* type)
    {
        return s_LoadAssetWithSubAssets_Internal(this, name, type);
    }
    script::Array* LoadEveryAsset();
    script::Array* LoadEveryAsset(script::Object* type);
    // The engine entry takes a 32-bit integer for the flag, so true is sent as 1 and false as 0.
    void Unload(bool unloadAllLoadedObjects) { s_Unload(this, unloadAllLoadedObjects ? 1 : 0); }
};

void RegisterAssetBundleCreateRequest(script::ImageBuilder& image);
void RegisterAssetBundleRequest(script::ImageBuilder& image);
void RegisterAssetBundle(script::ImageBuilder& image);
} // namespace ZazavEngine
