/*
 * Supplies the forward render loop with shadows through a table of hooks that InstallCameraShadows
 * registers. The main light is handled in one call, RenderMainLightShadows, which writes device
 * values and receiver keywords, and FinishShadows later returns its screen-space mask. Further
 * lights go through StartLightShadows, FinishLightShadows and ReleaseLightShadows in that order,
 * with their state carried in a ShadowLightEntry. Both paths look in the camera's cache by light
 * instance id first and start a shadow map job only when no map is found there. Each new map has
 * to end up with one holder: the cache, the entry, or the pool.
 */
#include "Runtime/Camera/ShadowForwardLoop.h"

#include <cstdio>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Camera/CameraLighting.h"
#include "Runtime/Camera/CameraLightingAdapter.h"
#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Camera/ShadowMapJob.h"
#include "Runtime/Camera/ShadowUtilities.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Renderers/CullResults.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// The screen-space mask of the pass being drawn, returned after it.
RenderTexture* g_PendingMask = nullptr;

// Writes straight into the device's table of built-in values. A name the table does not know is
// ignored, and index is read only after a successful lookup.
void PutVector(GfxDevice& device, const char* name, const Vector4f& v)
{
    int index;
    if (FindBuiltinVectorParam(name, index))
        device.GetBuiltinValues().vectors[index] = v;
}

void PutMatrix(GfxDevice& device, const char* name, const Matrix4x4f& m)
{
    int index;
    if (FindBuiltinMatrixParam(name, index))
        device.GetBuiltinValues().matrices[index] = m;
}

// The answer is the same for every camera, so the cull results are not consulted.
bool ShadowsEnabledForCamera(const CullResults&)
{
    return ShadowsAvailable(true);
}

// The mask needs a directional light, a graphics tier with cascades switched on and an enabled
// built-in shader; otherwise receivers sample the shadow map directly.
bool UsesScreenSpaceShadows(int lightType)
{
    if (lightType != kLightDirectional)
        return false;
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    return settings != nullptr && settings->GetTierSettings(GetGraphicsCaps().graphicsTier).useCascadedShadowMaps &&
           settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).IsEnabled();
}

// Copies what sampling needs out of the job header, because callers drop their reference to it
// right afterwards. The five split edges are divided up: 1, 10, 20, 40, 80 gives splitsNear 1, 10,
// 20, 40 and lastSplitFar 80.
CachedShadowMap RecordOf(const ShadowMapJobHeader& h, RenderTexture* map)
{
    CachedShadowMap c;
    c.shadowMap = map;
    for (int i = 0; i < 4; ++i)
    {
        c.worldToShadow[i] = h.worldToShadow[i];
        c.splitsNear[i] = h.splitDistances[i];
        c.splitSpheres[i] = h.splitSpheres[i];
    }
    c.lastSplitFar = h.splitDistances[4];
    c.cascadeCount = h.cascadeCount;
    c.lightType = h.lightType;
    return c;
}

// Returns true once the texture, the cascade values and the receiver keywords are all in place. On
// false the receiver keywords are untouched, but cascade values may already have been written if
// it was the mask that could not be made.
bool RenderMainLightShadows(RenderLoopContext& context, CullResults& cullResults, const void* mainLight,
                            const float receiverMin[3], const float receiverMax[3], ShaderPassContext& passContext,
                            ShaderKeywordMask& receiverKeywords)
{
    const ActiveLight* light = static_cast<const ActiveLight*>(mainLight);
    Camera* camera = static_cast<Camera*>(context.camera);
    if (light == nullptr || light->lightData == nullptr || camera == nullptr || !IsGfxDevicePresent())
        return false;
    const SharedLightData& data = *light->lightData;
    QualitySettings* quality = GetQualitySettingsPtr();
    // A negative index means that culling made no shadow entry for this light.
    if (data.m_Shadows.m_Type == 0 || light->shadowedLightIndex < 0 || quality == nullptr ||
        quality->GetCurrent().shadows == 0)
        return false;

    ShadowMapCache* cache = camera->GetShadowMapCache();
    const CachedShadowMap* cached = cache != nullptr ? FindCachedShadowMap(*cache, data.m_OwnerInstanceID) : nullptr;
    CachedShadowMap record;
    // Taken as a copy, so clearing record.shadowMap further down does not alter the cache's own
    // entry.
    if (cached != nullptr && cached->shadowMap != nullptr)
        record = *cached;
    else
    {
        const LightCullResults* lights = GetCameraLightCullResults(cullResults);
        if (lights == nullptr || size_t(light->shadowedLightIndex) >= lights->shadowEntries.size() ||
            context.shadowCullData == nullptr)
            return false;
        ShadowMapJobRequest request;
        request.cullData = static_cast<const ShadowCullData*>(context.shadowCullData);
        request.casters = lights->shadowEntries[size_t(light->shadowedLightIndex)];
        request.lod = &cullResults.lod;
        request.light = light;
        // The margin gives flat receivers some thickness: a ground plane with y from 0 to 0
        // becomes -0.01 to 0.01. An empty box with infinite ends stays infinite, and
        // StartShadowMapJob turns it away.
        request.receiverBounds = MinMaxAABB(Vector3f(receiverMin[0] - 0.01f, receiverMin[1] - 0.01f,
                                                     receiverMin[2] - 0.01f),
                                            Vector3f(receiverMax[0] + 0.01f, receiverMax[1] + 0.01f,
                                                     receiverMax[2] + 0.01f));
        ShadowMapJobHeader* header = StartShadowMapJob(request);
        if (header == nullptr)
            return false;
        RenderTexture* map = RenderShadowMap(*header, passContext);
        if (map == nullptr)
        {
            header->ReleaseReference();
            return false;
        }
        // The header must be read before its reference is released, as that may free it.
        record = RecordOf(*header, map);
        header->ReleaseReference();
    }

    GfxDevice& device = GetGfxDevice();
    // SetCascadeShaderParameters writes only matrices 1 to 3, so matrix 0 has to be set here.
    PutMatrix(device, "zazav_WorldToShadow0", record.worldToShadow[0]);
    const float splits[5] = {record.splitsNear[0], record.splitsNear[1], record.splitsNear[2], record.splitsNear[3],
                             record.lastSplitFar};
    SetCascadeShaderParameters(record.worldToShadow, record.cascadeCount, splits, record.splitSpheres, passContext);
    const QualitySetting& q = quality->GetCurrent();
    PutVector(device, "_LightShadowData",
              CalculateShadowFadeParameters(camera->GetFar(), data.m_Shadows.m_Strength, q.shadowDistance,
                                            q.shadowDistance));
    const bool soft = SoftShadowsAvailable(GetShadowCapabilities().hasShadows,
                                           GetShadowCapabilities().hasSoftShadows, q.shadows, q.shadowDistance);
    // Projection mode 1 fits cascades to spheres, and receivers then choose their cascade by
    // sphere as well.
    const int splitSpheres = q.shadowProjection == 1 ? 1 : 0;

    RenderTexture* sampled = record.shadowMap;
    bool screenSpace = false;
    // Only a map drawn in this call is turned into a mask, and it is not cached because the mask
    // pass takes it over. Without a mask, the new map goes into the cache, which then keeps it
    // until it is cleared.
    if (UsesScreenSpaceShadows(data.m_Type) && cached == nullptr)
    {
        ShaderKeywordMask k;
        RenderTexture* mask = RenderScreenSpaceShadowMap(*camera, record.shadowMap, data.m_Shadows.m_Type,
                                                         splitSpheres, k, &data);
        // The shadow map went back to the pool either way.
        record.shadowMap = nullptr;
        sampled = mask;
        screenSpace = mask != nullptr;
        // Receivers sample the mask for the rest of the pass, so its release waits for
        // FinishShadows.
        g_PendingMask = mask;
    }
    else if (cache != nullptr && cached == nullptr)
        InsertCachedShadowMap(*cache, record, data.m_OwnerInstanceID);
    if (sampled == nullptr)
        return false;
    // The mask and the plain shadow map share one property name; the screen-space keyword set
    // below tells the shader which of them it is reading.
    sampled->SetTextureProperty(passContext.properties, FastPropertyName("_ShadowMapTexture").index);
    receiverKeywords.Reset();
    SetShadowKeywords(receiverKeywords, data.m_Type, data.m_Shadows.m_Type, splitSpheres, screenSpace, soft);
    return true;
}

// ---- the further lights: spot and point lights of the additive passes ----

bool GetLightInfo(const void* light, ForwardShadowLightInfo& out)
{
    const ActiveLight* active = static_cast<const ActiveLight*>(light);
    // On false the output is left as the caller had it.
    if (active == nullptr || active->lightData == nullptr)
        return false;
    // The light must both ask for shadows and have been given a shadow entry by culling.
    out.castsShadows = active->lightData->m_Shadows.m_Type != 0 && active->shadowedLightIndex >= 0;
    out.lightType = active->lightType;
    out.position[0] = active->position.x;
    out.position[1] = active->position.y;
    out.position[2] = active->position.z;
    out.range = active->range;
    return true;
}

// Leaves the entry with a cached map, a started job, or neither. FinishLightShadows treats neither
// as no shadows, so the early returns need no error flag.
void StartLightShadows(RenderLoopContext& context, CullResults& cullResults, ShadowLightEntry& entry)
{
    const ActiveLight* light = static_cast<const ActiveLight*>(entry.light);
    Camera* camera = static_cast<Camera*>(context.camera);
    QualitySettings* quality = GetQualitySettingsPtr();
    if (light == nullptr || light->lightData == nullptr || camera == nullptr || quality == nullptr ||
        quality->GetCurrent().shadows == 0 || light->shadowedLightIndex < 0)
        return;
    const SharedLightData& data = *light->lightData;
    ShadowMapCache* cache = camera->GetShadowMapCache();
    const CachedShadowMap* cached = cache != nullptr ? FindCachedShadowMap(*cache, data.m_OwnerInstanceID) : nullptr;
    if (cached != nullptr && cached->shadowMap != nullptr)
    {
        // This pointer leads into the cache's std::map, whose nodes do not move when other lights
        // are inserted. It stays good until the cache is cleared or destroyed.
        entry.cachedShadowMap = cached;
        return;
    }
    const LightCullResults* lights = GetCameraLightCullResults(cullResults);
    if (lights == nullptr || size_t(light->shadowedLightIndex) >= lights->shadowEntries.size() ||
        context.shadowCullData == nullptr)
        return;
    ShadowMapJobRequest request;
    request.cullData = static_cast<const ShadowCullData*>(context.shadowCullData);
    request.casters = lights->shadowEntries[size_t(light->shadowedLightIndex)];
    request.lod = &cullResults.lod;
    request.light = light;
    request.receiverBounds = MinMaxAABB(
        Vector3f(entry.receiverMin[0] - 0.01f, entry.receiverMin[1] - 0.01f, entry.receiverMin[2] - 0.01f),
        Vector3f(entry.receiverMax[0] + 0.01f, entry.receiverMax[1] + 0.01f, entry.receiverMax[2] + 0.01f));
    // Does not wait for the job, so several lights can be prepared side by side. The entry now
    // holds the header reference, or null if there is nothing to draw.
    entry.shadowMapJob = StartShadowMapJob(request);
}

// Turns the cached record or the started job into the values receivers bind. The ready flag is set
// last, so an entry that fails on the way is not reported as usable.
void FinishLightShadows(RenderLoopContext& context, CullResults&, ShadowLightEntry& entry,
                        ShaderPassContext& passContext)
{
    const ActiveLight* light = static_cast<const ActiveLight*>(entry.light);
    Camera* camera = static_cast<Camera*>(context.camera);
    QualitySettings* quality = GetQualitySettingsPtr();
    if (light == nullptr || light->lightData == nullptr || camera == nullptr || quality == nullptr ||
        !IsGfxDevicePresent())
        return;
    const SharedLightData& data = *light->lightData;
    CachedShadowMap record;
    if (entry.cachedShadowMap != nullptr)
        record = *static_cast<const CachedShadowMap*>(entry.cachedShadowMap);
    else
    {
        ShadowMapJobHeader* header = static_cast<ShadowMapJobHeader*>(entry.shadowMapJob);
        if (header == nullptr)
            return;
        RenderTexture* map = RenderShadowMap(*header, passContext);
        // Cleared because this function releases the header itself; otherwise ReleaseLightShadows
        // would release it a second time.
        entry.shadowMapJob = nullptr;
        if (map == nullptr)
        {
            header->ReleaseReference();
            return;
        }
        record = RecordOf(*header, map);
        header->ReleaseReference();
        ShadowMapCache* cache = camera->GetShadowMapCache();
        // Looked up again because an entry for the same light may have been added since
        // StartLightShadows ran. Inserting would then drop this record, so the entry keeps the map
        // and returns it to the pool after the loop, as it also does when the camera has no cache.
        if (cache != nullptr && FindCachedShadowMap(*cache, data.m_OwnerInstanceID) == nullptr)
            InsertCachedShadowMap(*cache, record, data.m_OwnerInstanceID);
        else
            entry.releaseAfterLoop = true;
    }
    entry.shadowTexture = record.shadowMap;
    for (int i = 0; i < 4; ++i)
    {
        entry.worldToShadow[i] = record.worldToShadow[i];
        entry.splitsNear[i] = record.splitsNear[i];
        entry.splitSpheres[i] = record.splitSpheres[i];
    }
    entry.cascadeCount = record.cascadeCount;
    const QualitySetting& q = quality->GetCurrent();
    entry.shadowData = CalculateShadowFadeParameters(camera->GetFar(), data.m_Shadows.m_Strength, q.shadowDistance,
                                                     q.shadowDistance);
    // The active light's range wins when it is positive, with the shared data as fallback. The
    // reciprocal is stored, so range 10 gives w = 0.1, and a range of 0 gives 0 instead of a
    // division by zero.
    const float range = light->range > 0 ? light->range : data.m_Range;
    entry.positionRange = Vector4f(light->position.x, light->position.y, light->position.z,
                                   range > 0 ? 1.0f / range : 0.0f);
    // The texture as a sheet binds it, taken once here for every receiver.
    ShaderPropertySheet sheet(kMemTempAlloc);
    const int textureID = FastPropertyName("_ShadowMapTexture").index;
    record.shadowMap->SetTextureProperty(sheet, textureID);
    const int offset = sheet.FindTexture(textureID);
    // Without a bound texture value the entry stays unready, but its texture is already recorded
    // and ReleaseLightShadows can still return it.
    if (offset < 0)
        return;
    entry.shadowTextureValue = *sheet.GetTextureValue(offset);
    // Quality level 1 forces type 1 even for a light that asks for type 2.
    const int shadowType = q.shadows == 1 ? 1 : data.m_Shadows.m_Type;
    const bool soft = SoftShadowsAvailable(GetShadowCapabilities().hasShadows, GetShadowCapabilities().hasSoftShadows,
                                           q.shadows, q.shadowDistance);
    entry.keywords.Reset();
    // The fixed 0 and false mean no split spheres and no screen-space mask for these lights.
    SetShadowKeywords(entry.keywords, data.m_Type, shadowType, 0, false, soft);
    entry.ready = true;
}

// Fit for an entry at whatever stage it stopped, and harmless when repeated, because each pointer
// and flag is reset after use.
void ReleaseLightShadows(ShadowLightEntry& entry)
{
    // A job is still here only if FinishLightShadows never took it over. Destroying its header
    // waits for the job to end.
    if (entry.shadowMapJob != nullptr)
        static_cast<ShadowMapJobHeader*>(entry.shadowMapJob)->ReleaseReference();
    entry.shadowMapJob = nullptr;
    // A map held by the cache has releaseAfterLoop false and must not be returned here, or the
    // pool would get it back twice.
    if (entry.releaseAfterLoop && entry.shadowTexture != nullptr && IsGfxDevicePresent())
        GetRenderBufferManager().ReleaseTempBuffer(entry.shadowTexture);
    entry.shadowTexture = nullptr;
    entry.releaseAfterLoop = false;
    entry.ready = false;
}

// Must run after the last receiver of the pass has been drawn, and does nothing if no mask was
// made.
void FinishShadows(RenderLoopContext&, ShaderPassContext&)
{
    if (g_PendingMask != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(g_PendingMask);
    g_PendingMask = nullptr;
}
} // namespace

void InstallCameraShadows()
{
    ForwardShadowHooks hooks;
    hooks.renderMainLightShadows = &RenderMainLightShadows;
    hooks.finishShadows = &FinishShadows;
    hooks.getLightInfo = &GetLightInfo;
    hooks.startLightShadows = &StartLightShadows;
    hooks.finishLightShadows = &FinishLightShadows;
    hooks.releaseLightShadows = &ReleaseLightShadows;
    SetForwardShadowHooks(hooks);
    // The table is read, changed in one place and written back, so the other lighting functions
    // stay installed.
    CameraLightingInterface lighting = GetCameraLightingInterface();
    lighting.loops.shadowsEnabled = &ShadowsEnabledForCamera;
    SetCameraLightingInterface(lighting);
}

void UninstallCameraShadows()
{
    // At shutdown the device may already be gone, in which case the pointer is only forgotten.
    if (g_PendingMask != nullptr && IsGfxDevicePresent())
        GetRenderBufferManager().ReleaseTempBuffer(g_PendingMask);
    g_PendingMask = nullptr;
    SetForwardShadowHooks(ForwardShadowHooks());
    CleanupScreenSpaceShadows();
}
