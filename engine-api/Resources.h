#pragma once

// ZazavEngine.Resources: assets shipped inside the application, loaded by
// path at once or through a ResourceRequest, found by type, unloaded. All the
// work is native; the short overloads ask for ZazavEngine.Object, the typed
// forms cast their result (or convert the array) last.

#include "engine-api/AsyncOperation.h"
#include "engine-api/Object.h"

namespace ZazavEngine
{
// clang-format off
#define ZZ_RESOURCES_INTERNAL_CALLS(ICALL)                                                                             \
    ICALL(s_Load, "ZazavEngine.Resources::Load(System.String,System.Type)", ZazavEngine::Object*(script::String*, script::Object*)) \
    ICALL(s_LoadAsync, "ZazavEngine.Resources::LoadAsync(System.String,System.Type)",                                 \
          ResourceRequest*(script::String*, script::Object*))                                                          \
    ICALL(s_FindObjectsOfTypeAll, "ZazavEngine.Resources::FindObjectsOfTypeAll(System.Type)",                         \
          script::ArrayOf<ZazavEngine::Object*>(script::Object*))                                                                   \
    ICALL(s_GetBuiltinResource, "ZazavEngine.Resources::GetBuiltinResource(System.Type,System.String)",               \
          ZazavEngine::Object*(script::Object*, script::String*))                                                                   \
    ICALL(s_UnloadAsset, "ZazavEngine.Resources::UnloadAsset(ZazavEngine.Object)", void(ZazavEngine::Object*))                     \
    ICALL(s_UnloadUnusedAssets, "ZazavEngine.Resources::UnloadUnusedAssets()", AsyncOperation*())
// clang-format on

class Resources : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_RESOURCES_INTERNAL_CALLS)

    // type: a System.Type object. The loaded engine object or null.
    static ZazavEngine::Object* Load(script::String* path, script::Object* type) { return s_Load(path, type); }
    static ZazavEngine::Object* Load(script::String* path) { return Load(path, engine_api::TypeOfArgument<ZazavEngine::Object>()); }
    static ResourceRequest* LoadAsync(script::String* path, script::Object* type) { return s_LoadAsync(path, type); }
    static ResourceRequest* LoadAsync(script::String* path)
    {
        return LoadAsync(path, engine_api::TypeOfArgument<ZazavEngine::Object>());
    }
    static script::ArrayOf<ZazavEngine::Object*> FindObjectsOfTypeAll(script::Object* type) { return s_FindObjectsOfTypeAll(type); }
    static ZazavEngine::Object* GetBuiltinResource(script::Object* type, script::String* path)
    {
        return s_GetBuiltinResource(type, path);
    }
    static void UnloadAsset(ZazavEngine::Object* assetToUnload) { s_UnloadAsset(assetToUnload); }
    static AsyncOperation* UnloadUnusedAssets() { return s_UnloadUnusedAssets(); }

    template <class T> static T* Load(script::String* path)
    {
        return engine_api::CastTo<T>(s_Load(path, engine_api::TypeOfArgument<T>()));
    }
    template <class T> static script::ArrayOf<T*> FindObjectsOfTypeAll()
    {
        return ConvertObjects<T>(s_FindObjectsOfTypeAll(engine_api::TypeOfArgument<T>()).Get());
    }
    template <class T> static T* GetBuiltinResource(script::String* path)
    {
        return engine_api::CastTo<T>(s_GetBuiltinResource(engine_api::TypeOfArgument<T>(), path));
    }
    template <class T> static script::ArrayOf<T*> ConvertObjects(script::Array* rawObjects)
    {
        return engine_api::ConvertObjects<T>(rawObjects);
    }
};

// A request's marshalled form: it has none (its type field is a reference).
// Both directions raise MarshalDirectiveException "Cannot marshal field
// 'm_Type' of type 'ResourceRequest': Reference type field marshaling is not
// supported."; clean-up does nothing.
struct ResourceRequestNative;
[[noreturn]] void ResourceRequestToNative(const ResourceRequest& managed, ResourceRequestNative* native);
[[noreturn]] void ResourceRequestFromNative(const ResourceRequestNative* native, ResourceRequest& managed);
inline void ResourceRequestCleanup(ResourceRequestNative*) {}

void RegisterResources(script::ImageBuilder& image);
} // namespace ZazavEngine
