/*
 * Loads a request's asset when it is asked for, raises an error for either direction of a
 * request's marshalling, and registers the Resources methods by name.
 */
#include "engine-api/Resources.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
// A synchronous load by the stored path and type, each time it is read.
ZazavEngine::Object* ResourceRequest::get_asset()
{
    return Resources::Load(m_Path, m_Type);
}

namespace
{
constexpr const char* kRequestNotMarshallable =
    "Cannot marshal field 'm_Type' of type 'ResourceRequest': Reference type field marshaling is not supported.";
}

void ResourceRequestToNative(const ResourceRequest&, ResourceRequestNative*)
{
    // The function is declared noreturn, so this call must raise and not come back; neither
    // parameter is touched.
    script::RaiseMarshalDirective(kRequestNotMarshallable);
}

void ResourceRequestFromNative(const ResourceRequestNative*, ResourceRequest&)
{
    script::RaiseMarshalDirective(kRequestNotMarshallable);
}

void RegisterResources(script::ImageBuilder& image)
{
    using R = Resources;
    // Load, LoadAsync, FindObjectsOfTypeAll and GetBuiltinResource are each overloaded, by
    // parameters or by a template, so the casts say which function is meant. The template forms
    // are not registered; the ones bound here take the type as an object or use the default.
    image.Class<R>("ZazavEngine", "Resources")
        .Sealed()
        .Method("Load", static_cast<Object* (*)(script::String*, script::Object*)>(&R::Load))
        .Method("Load", static_cast<Object* (*)(script::String*)>(&R::Load))
        .Method("LoadAsync", static_cast<ResourceRequest* (*)(script::String*, script::Object*)>(&R::LoadAsync))
        .Method("LoadAsync", static_cast<ResourceRequest* (*)(script::String*)>(&R::LoadAsync))
        .Method("FindObjectsOfTypeAll", static_cast<script::ArrayOf<Object*> (*)(script::Object*)>(&R::FindObjectsOfTypeAll))
        .Method("GetBuiltinResource", static_cast<Object* (*)(script::Object*, script::String*)>(&R::GetBuiltinResource))
        .Method("UnloadAsset", &R::UnloadAsset)
        .Method("UnloadUnusedAssets", &R::UnloadUnusedAssets);
}
} // namespace ZazavEngine
