#pragma once

// The per-camera record of the shadow maps already drawn this frame, and the
// fixed-size texture description that property sheets and light records
// carry.
//
// A camera's cache maps a light's instance id to the shadow map a render
// loop drew for it, with what later passes need to sample it. Entries live
// until the camera finishes rendering; Clear hands their shadow maps back
// to the temporary render-texture pool. Main thread only.

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class RenderTexture;
class Texture;

struct CachedShadowMap
{
    RenderTexture* shadowMap = nullptr;
    Matrix4x4f worldToShadow[4];
    // The cascade split depths (_LightSplitsNear), the cascade count, the
    // split spheres (centre, squared radius) and the light type, as the
    // shadow code recorded them; the cache does not interpret them.
    float splitsNear[4] = {0, 0, 0, 0};
    int32_t cascadeCount = 1;
    Vector4f splitSpheres[4];
    int32_t lightType = 0;
    // The far end of the last split.
    float lastSplitFar = 0;
};

class ShadowMapCache;

ShadowMapCache* CreateShadowMapCache();
// Frees the entries and the cache; their textures stay where they are.
void DestroyShadowMapCache(ShadowMapCache* cache);
// Returns every entry's shadow map to the temporary pool, then empties it.
void ClearShadowMapCache(ShadowMapCache& cache);
// Null when the light has no entry.
const CachedShadowMap* FindCachedShadowMap(const ShadowMapCache& cache, int32_t lightInstanceID);
// An existing entry for the light wins; the new one is dropped.
void InsertCachedShadowMap(ShadowMapCache& cache, const CachedShadowMap& map, int32_t lightInstanceID);
int GetShadowMapCacheSize(const ShadowMapCache& cache);

// 44 bytes; id 0 means no texture (the other fields are then unset).
struct TextureBinding
{
    int32_t textureID;
    int32_t dimension;
    int32_t imageCount;
    float texelSize[2];
    float size[2];
    float decodeValues[4];
};
static_assert(sizeof(TextureBinding) == 44, "texture bindings are 44 bytes");

// With useStoredID the texture's own id and rendering size, else the id its
// accessor answers and its data size.
TextureBinding MakeTextureBinding(const Texture* texture, bool useStoredID);
