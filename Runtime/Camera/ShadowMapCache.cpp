/*
 * Keeps shadow map records in an ordered map keyed by light instance id, and separately packs a
 * texture's id, sizes and decode values into a plain struct. The cache does not return maps by
 * itself, so ClearShadowMapCache has to run before DestroyShadowMapCache if they are to reach the
 * pool again.
 */
#include "Runtime/Camera/ShadowMapCache.h"

#include <map>

#include "Runtime/Math/Color.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/LabelAllocator.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Textures/Texture.h"

// A node-based map, so a pointer from FindCachedShadowMap survives inserts for other lights.
class ShadowMapCache
{
public:
    typedef std::map<int32_t, CachedShadowMap, std::less<int32_t>,
                     LabelAllocator<std::pair<const int32_t, CachedShadowMap>, kMemShadow>>
        Map;
    Map entries;
};

ShadowMapCache* CreateShadowMapCache()
{
    return NewWithLabel<ShadowMapCache>(kMemShadow);
}

void DestroyShadowMapCache(ShadowMapCache* cache)
{
    if (cache != nullptr)
        DeleteObjectWithLabel(cache, kMemShadow);
}

void ClearShadowMapCache(ShadowMapCache& cache)
{
    // The maps go back before clear, which drops the cache's pointers to them.
    for (auto& entry : cache.entries)
        if (entry.second.shadowMap != nullptr)
            GetRenderBufferManager().ReleaseTempBuffer(entry.second.shadowMap);
    cache.entries.clear();
}

const CachedShadowMap* FindCachedShadowMap(const ShadowMapCache& cache, int32_t lightInstanceID)
{
    auto found = cache.entries.find(lightInstanceID);
    return found != cache.entries.end() ? &found->second : nullptr;
}

void InsertCachedShadowMap(ShadowMapCache& cache, const CachedShadowMap& map, int32_t lightInstanceID)
{
    // emplace does nothing when the key exists, so a caller handing over a map should look the
    // light up first or it keeps the map.
    cache.entries.emplace(lightInstanceID, map);
}

int GetShadowMapCacheSize(const ShadowMapCache& cache)
{
    return int(cache.entries.size());
}

TextureBinding MakeTextureBinding(const Texture* texture, bool useStoredID)
{
    TextureBinding b;
    b.textureID = 0;
    if (texture == nullptr)
        return b;
    // One flag picks both the id here and the size below, so the two describe the same view of the
    // texture.
    b.textureID = int32_t(useStoredID ? texture->GetTextureID() : texture->GetUnscaledTextureID());
    b.dimension = texture->GetDimension();
    b.imageCount = texture->GetImageCount();
    const Vector2f texel = texture->GetTexelSize();
    b.texelSize[0] = texel.x;
    b.texelSize[1] = texel.y;
    b.size[0] = float(useStoredID ? texture->GetGPUWidth() : texture->GetDataWidth());
    b.size[1] = float(useStoredID ? texture->GetGPUHeight() : texture->GetDataHeight());
    // Plain (non-HDR-encoded) textures decode as (1, 1, 0); w is the texture's
    // colour-space flag in linear colour space.
    b.decodeValues[0] = 1.0f;
    b.decodeValues[1] = 1.0f;
    b.decodeValues[2] = 0.0f;
    b.decodeValues[3] = GetActiveColorSpace() == 1 ? float(texture->GetStoredColorSpace()) : 0.0f;
    return b;
}
