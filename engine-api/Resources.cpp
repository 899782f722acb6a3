#include "engine-api/Resources.h"

#include "engine-api/Marshalling.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
// A synchronous load by the stored path and type, each time it is read.
ZazavEngine::Object* ResourceRequest::get_asset()
{
    return Resources::Load(m_Path, m_Type);
}

void ResourceRequestToNative(const ResourceRequest&, ResourceRequestNative*)
{
    engine_api::RaiseReferenceFieldMarshal("m_Type", "ResourceRequest");
}

void ResourceRequestFromNative(const ResourceRequestNative*, ResourceRequest&)
{
    engine_api::RaiseReferenceFieldMarshal("m_Type", "ResourceRequest");
}

void RegisterResources(script::ImageBuilder& image)
{
    using R = Resources;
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
