/*
 * Gives scripts asset loading from bundles, and registers the bundle class and its two request
 * classes with the script runtime. The loaders check their arguments here, raise script exceptions
 * for bad ones, and only then go through the _Internal methods to the engine. The create request
 * is registered in two steps, the second of them inside RegisterAssetBundle.
 */
#include "engine-api/AssetBundle.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
namespace
{
void CheckType(script::Object* type)
{
    // Shared by LoadAsset and LoadEveryAsset, so a null type raises the same exception from both.
    if (type == nullptr)
        script::RaiseNullReference("The input type cannot be null.");
}
} // namespace

Object* AssetBundle::LoadAsset(script::String* name, script::Object* type)
{
    if (name == nullptr)
        script::RaiseNullReference("The input asset name cannot be null.");
    // The null check has to come first, because this one reads the string's length.
    if (script::StringLength(name) == 0)
        script::RaiseCorlib("System", "ArgumentException", "The input asset name cannot be empty.");
    CheckType(type);
    return LoadAsset_Internal(name, type);
}

script::Array* AssetBundle::LoadEveryAsset()
{
    // Object is the base of the engine's object classes, so asking for its System.Type puts no
    // narrower filter on the result.
    return LoadEveryAsset(script::ClassGetSystemType(script::detail::ClassOfImpl<Object>()));
}

script::Array* AssetBundle::LoadEveryAsset(script::Object* type)
{
    CheckType(type);
    // Calls the internal method directly, so the name checks in LoadAsset do not apply to the
    // empty name passed here.
    return LoadAssetWithSubAssets_Internal(script::StringNew(""), type);
}

// Leaves out the assetBundle property, which RegisterAssetBundle adds to this same class later;
// run this one first.
void RegisterAssetBundleCreateRequest(script::ImageBuilder& image)
{
    using R = AssetBundleCreateRequest;
    image.Class<R>("ZazavEngine", "AssetBundleCreateRequest")
        .Parent<AsyncOperation>()
        .Method("DisableCompatibilityChecks", &R::DisableCompatibilityChecks);
}

void RegisterAssetBundleRequest(script::ImageBuilder& image)
{
    image.Class<AssetBundleRequest>("ZazavEngine", "AssetBundleRequest").Parent<AsyncOperation>();
}

void RegisterAssetBundle(script::ImageBuilder& image)
{
    using B = AssetBundle;
    // LoadFromFile, LoadFromMemoryAsync and LoadEveryAsset are overloaded, so each needs a cast to
    // pick the function; a bare address would be ambiguous.
    image.Class<B>("ZazavEngine", "AssetBundle")
        .Parent<Object>()
        .Sealed()
        .Method("LoadFromFile", static_cast<B* (*)(script::String*, uint32_t, uint64_t)>(&B::LoadFromFile))
        .Method("LoadFromFile", static_cast<B* (*)(script::String*)>(&B::LoadFromFile))
        .Method("LoadFromMemoryAsync",
                static_cast<AssetBundleCreateRequest* (*)(script::Array*, uint32_t)>(&B::LoadFromMemoryAsync))
        .Method("LoadFromMemoryAsync",
                static_cast<AssetBundleCreateRequest* (*)(script::Array*)>(&B::LoadFromMemoryAsync))
        .Property("mainAsset", &B::get_mainAsset)
        .Method("LoadAsset", &B::LoadAsset)
        .Method("LoadAsset_Internal", &B::LoadAsset_Internal, script::kMethodPrivate)
        .Method("LoadAssetWithSubAssets_Internal", &B::LoadAssetWithSubAssets_Internal, script::kMethodPrivate)
        .Method("LoadEveryAsset", static_cast<script::Array* (B::*)()>(&B::LoadEveryAsset))
        .Method("LoadEveryAsset", static_cast<script::Array* (B::*)(script::Object*)>(&B::LoadEveryAsset))
        .Method("Unload", &B::Unload);
    // The request's bundle, once the bundle class exists.
    script::ClassBuilder(script::detail::ClassOfImpl<AssetBundleCreateRequest>())
        .Property("assetBundle", &AssetBundleCreateRequest::get_assetBundle);
}
} // namespace ZazavEngine
