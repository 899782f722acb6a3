// The camera module's start-up: its classes, the render manager, and the
// hooks through which the modules beneath reach cameras (the player's frame
// renderer, the renderers' current camera, the render textures' camera
// checks, the render loops' camera steps).

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraDepthTextures.h"
#include "Runtime/Camera/CameraLightingAdapter.h"
#include "Runtime/Camera/CommandBufferEvents.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/GUIElements.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/LightCommandBuffers.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ShadowForwardLoop.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Camera/ShadowMapJob.h"
#include "Runtime/Camera/ShadowUtilities.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/RenderLoops/DeferredShading.h"
#include "Runtime/RenderLoops/DrawBatcher.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/RenderLoops/RenderNodeRoutines.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/CullResults.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/SplashScreen.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

namespace
{
// Runs as the player's renderOffscreenCameras service. Either manager may be absent, and then its
// part is skipped, so the render manager is not needed for the probes to update.
void RenderOffscreenCameras()
{
    if (RenderManager* m = GetRenderManagerPtr())
        m->RenderOffscreenCameras();
    // Realtime probes render after the off-screen cameras.
    if (ReflectionProbeSystem* probes = GetReflectionProbeSystemPtr())
    {
        probes->UpdateRealtimeProbes();
        probes->RebuildTables();
        probes->ProcessUpdateQueue();
    }
}

void RenderDisplayCameras(int display)
{
    if (RenderManager* m = GetRenderManagerPtr())
        m->RenderCameras(display);
}

// Stores this frame's object transforms and view-projections so that the next frame can compare
// against them for motion vectors. The work is skipped while no camera asks for motion vectors.
// Without a renderer scene the view-projections are still stored.
void UpdatePreviousFrameMatrices()
{
    RenderManager* m = GetRenderManagerPtr();
    if (m == nullptr || !m->AnyCameraNeedsMotionVectors())
        return;
    if (RendererScene* scene = GetRendererScene())
        scene->StorePreviousFrameTransforms();
    m->StorePreviousViewProjections();
}

// Both outputs are optional: a caller wanting only to know whether a camera is rendering can pass
// null for each. On false neither output is written, so the caller must not read them.
bool CurrentCamera(void** camera, Matrix4x4f* worldToCamera)
{
    RenderManager* m = GetRenderManagerPtr();
    Camera* c = m != nullptr ? m->GetCurrentCamera() : nullptr;
    if (c == nullptr)
        return false;
    if (camera != nullptr)
        *camera = c;
    if (worldToCamera != nullptr)
        *worldToCamera = c->GetWorldToCameraMatrix();
    return true;
}

bool CurrentCameraPixelRect(RectInt& rect)
{
    RenderManager* m = GetRenderManagerPtr();
    Camera* c = m != nullptr ? m->GetCurrentCamera() : nullptr;
    if (c == nullptr)
        return false;
    rect = c->GetScreenViewportRectInt();
    return true;
}

// The render manager tracks surfaces here and whole textures in TextureDestroyed, so colour and
// depth are reported one by one. A null texture is ignored.
void SurfacesReleased(RenderTexture* texture)
{
    RenderManager* m = GetRenderManagerPtr();
    if (m == nullptr || texture == nullptr)
        return;
    m->OnRenderSurfaceReleased(texture->GetColorSurface());
    m->OnRenderSurfaceReleased(texture->GetDepthSurface());
}

void TextureDestroyed(RenderTexture* texture)
{
    if (RenderManager* m = GetRenderManagerPtr())
        m->OnRenderTextureDestroyed(texture);
}

// Leaves width and height untouched when there is no screen manager, so they are valid only after
// a true result.
bool ScreenSize(int& width, int& height)
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return false;
    width = screen->GetWidth();
    height = screen->GetHeight();
    return true;
}

// The modules beneath know a camera only as void*. The cast does no check, so the pointer must
// have started as a Camera*, as CurrentCamera hands it out; a pointer to a base class could carry
// another address. Null stays null, which the shadow functions below test for. The Loop hooks use
// the result directly and need a live camera.
Camera* AsCamera(void* camera)
{
    return static_cast<Camera*>(camera);
}

void LoopClear(void* camera, bool colorOnly)
{
    AsCamera(camera)->Clear(colorOnly);
}

void LoopSkybox(void* camera)
{
    AsCamera(camera)->RenderSkybox();
}

// selectTarget can only add the set-target flag. Passing false does not remove it, so a flag
// already present in setupFlags still selects the target.
void LoopRestoreSetup(void* camera, uint32_t setupFlags, bool selectTarget)
{
    AsCamera(camera)->SetupRender(selectTarget ? (setupFlags | kRenderFlagSetRenderTarget) : setupFlags);
}

void LoopCommandBuffers(void* camera, int event, RenderNodeQueue* queue)
{
    ExecuteCameraCommandBuffers(*AsCamera(camera), event, queue);
}

// The final phase has work when the camera drew into an intermediate
// texture: without final filters its content is still copied out.
bool LoopHasImageFilters(void* camera, bool opaque)
{
    Camera* c = AsCamera(camera);
    // The opaque phase is decided by its filters alone, and so is a final phase that has filters.
    // Only a final phase without filters goes on to the target check below.
    if (opaque || c->HasImageFilters(false))
        return c->HasImageFilters(opaque);
    const ImageFilters::ImageFilterState& filters = c->GetImageFilters();
    RenderTexture* current = c->GetCurrentTargetTexture();
    // The intermediate textures are the filter state's first and second. If the camera currently
    // draws into first, the answer is true and the copy happens; if it draws into some other
    // texture, or has no current target texture, nothing is left to copy.
    return current != nullptr && (current == filters.first || current == filters.second);
}

// The render loop can be null, in which case no motion vectors are drawn.
void LoopMotionVectors(void* camera)
{
    Camera* c = AsCamera(camera);
    if (CameraRenderLoop* loop = c->GetRenderLoop())
        RenderCameraMotionVectors(*c, *loop);
}

void LoopRunImageFilters(void* camera, bool opaque, RenderTexture* source)
{
    AsCamera(camera)->RunImageFilters(opaque, source);
}

RenderTexture* LoopCurrentTarget(void* camera)
{
    return AsCamera(camera)->GetCurrentTargetTexture();
}

// Fills both probe slots for one render node. Without a probe system it returns false and leaves
// out unwritten.
bool LoopObjectReflectionProbes(const RenderNode& node, ReflectionProbePair& out)
{
    const ReflectionProbeSystem* system = GetReflectionProbeSystemPtr();
    if (system == nullptr)
        return false;
    // The usage is packed into the node's flags. Masking before the shift drops the neighbouring
    // bits, so the result is the bare usage value that GetBlendInfo expects.
    const int usage = int((node.flags & kReflectionProbeUsageMask) >> kReflectionProbeUsageShift);
    const ReflectionProbeBlendInfo info =
        system->GetBlendInfo(usage, node.reflectionProbeSampleAABB.center, node.reflectionProbeSampleAABB.extent,
                             node.reflectionProbeIndexA, node.reflectionProbeIndexB);
    for (int i = 0; i < 2; ++i)
    {
        const ReflectionProbeSample& sample = info.samples[i];
        ReflectionProbePair::Probe& p = out.probes[i];
        // No texture (no default reflection, an unrendered probe): the black
        // cube, so a shader never samples whatever the unit held before.
        p.cubemapID = sample.textureID != 0 ? sample.textureID : int32_t(GetBuiltinBlackCubeTextureId());
        p.decode = sample.decode;
        p.boxCenter = sample.boxCenter;
        p.boxExtents = sample.boxExtents;
        // The w component carries the box projection switch next to the position: 1 when the
        // sample uses box projection, 0 when it does not.
        p.position = Vector4f(sample.position.x, sample.position.y, sample.position.z, sample.boxProjection != 0 ? 1.0f : 0.0f);
        // Only the first probe carries the blend weight; the second is fixed at 1. With info.blend
        // at 0.7 the slots hold 0.7 and 1.
        p.blend = i == 0 ? info.blend : 1.0f;
    }
    return true;
}

// Tells the loops whether the probe data can be shared by all nodes. A missing system counts as
// uniform too, because LoopObjectReflectionProbes then fails for every node alike.
bool LoopReflectionProbesUniform()
{
    const ReflectionProbeSystem* system = GetReflectionProbeSystemPtr();
    // Without boxes every usage and every fixed index ends on the default
    // sample, wherever the node stands.
    return system == nullptr || system->GetCubeBoxes().empty();
}

void DrawSplashWatermark(const SplashRect& rect, Texture& texture, const ColorRGBAf& color)
{
    DrawScreenPixelGUITexture(GUIRect{rect.x, rect.y, rect.width, rect.height}, texture, ColorToRGBA32(color));
}

// ---- the deferred loops' shadows and reflection probes ----

bool ScreenSpaceShadowsOn()
{
    // Three things must hold: graphics settings exist, the device's current tier uses cascaded
    // shadow maps, and the screen-space shadow shader is enabled. If one fails, directional maps
    // are sampled directly. The settings are read on each call, so a change takes effect with the
    // next light.
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    return settings != nullptr && settings->GetTierSettings(GetGraphicsCaps().graphicsTier).useCascadedShadowMaps &&
           settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).IsEnabled();
}

// Linear search by the owner's instance ID. Entries without light data are skipped, so a light
// found here has non-null lightData, and FinishShadowMapJob relies on that when it reads the type
// and strength. The pointer refers into the culling results and is good only while their light
// list stays unchanged.
const ActiveLight* FindActiveLight(const LightCullResults& lights, int32_t lightID)
{
    for (const ActiveLight& a : lights.activeLights.lights)
        if (a.lightData != nullptr && a.lightData->m_OwnerInstanceID == lightID)
            return &a;
    return nullptr;
}

// The light's shadow-map job (one reference, for the caller), or null when
// its map is cached or it casts none.
void* DeferredStartShadowMapJob(RenderLoopContext& context, CullResults& cullResults, int32_t lightID,
                                const float receiverMin[3], const float receiverMax[3])
{
    // The camera, its light culling and the shadow cull data are all required. Without one of them
    // no job starts, and the null result later makes FinishShadowMapJob return false unless a
    // cached map exists.
    Camera* camera = AsCamera(context.camera);
    const LightCullResults* lights = GetCameraLightCullResults(cullResults);
    if (camera == nullptr || lights == nullptr || context.shadowCullData == nullptr)
        return nullptr;
    const ActiveLight* light = FindActiveLight(*lights, lightID);
    ShadowMapCache* cache = camera->GetShadowMapCache();
    const CachedShadowMap* cached = cache != nullptr ? FindCachedShadowMap(*cache, lightID) : nullptr;
    // Checks run left to right, so light is known to be non-null before its index is read. A
    // negative shadowedLightIndex means no shadow entry, and the upper bound guards the lookup
    // below: with 2 entries, indices 0 and 1 pass and 2 is refused.
    if (light == nullptr || (cached != nullptr && cached->shadowMap != nullptr) || light->shadowedLightIndex < 0 ||
        size_t(light->shadowedLightIndex) >= lights->shadowEntries.size())
        return nullptr;
    // The request holds addresses of the light and of the lod data inside the culling results, so
    // those must stay in place while the request is used.
    ShadowMapJobRequest request;
    request.cullData = static_cast<const ShadowCullData*>(context.shadowCullData);
    request.casters = lights->shadowEntries[size_t(light->shadowedLightIndex)];
    request.lod = &cullResults.lod;
    request.light = light;
    request.receiverBounds = MinMaxAABB(Vector3f(receiverMin[0], receiverMin[1], receiverMin[2]),
                                        Vector3f(receiverMax[0], receiverMax[1], receiverMax[2]));
    return StartShadowMapJob(request);
}

// Drops the reference that DeferredStartShadowMapJob gave to the caller. Null is accepted because
// that function returns null for cached or unshadowed lights. FinishShadowMapJob does not drop
// this reference itself, so the release is still due after it.
void DeferredReleaseShadowMapJob(void* job)
{
    if (job != nullptr)
        static_cast<ShadowMapJobHeader*>(job)->ReleaseReference();
}

// Takes the light's map from the camera's cache or renders it from the job, then sets the cascade
// constants and collects the keywords the light's draw needs. On false the light has no usable
// shadow, and out may be partly written, so its contents must not be used.
bool FinishShadowMapJob(RenderLoopContext& context, CullResults& cullResults, int32_t lightID, int shadowType,
                            void* job, bool storeInCache, ShaderPassContext& passContext, DeferredLightShadows& out)
{
    Camera* camera = AsCamera(context.camera);
    const LightCullResults* lights = GetCameraLightCullResults(cullResults);
    QualitySettings* quality = GetQualitySettingsPtr();
    if (camera == nullptr || lights == nullptr || quality == nullptr || !IsGfxDevicePresent())
        return false;
    const ActiveLight* light = FindActiveLight(*lights, lightID);
    if (light == nullptr)
        return false;
    ShadowMapCache* cache = camera->GetShadowMapCache();
    const CachedShadowMap* cached = cache != nullptr ? FindCachedShadowMap(*cache, lightID) : nullptr;
    // A copy rather than a pointer into the cache, so that the cached and the freshly rendered map
    // go through the same code below.
    CachedShadowMap record;
    // Stays false for a cached map: the cache keeps that one, and the caller must not release it
    // after drawing.
    out.releaseAfterDraw = false;
    bool screenSpace = false;
    if (cached != nullptr && cached->shadowMap != nullptr)
        record = *cached;
    else
    {
        // No cached map and no job means the light was found to cast nothing, so there is no
        // shadow to set up.
        if (job == nullptr)
            return false;
        ShadowMapJobHeader* header = static_cast<ShadowMapJobHeader*>(job);
        RenderTexture* map = RenderShadowMap(*header, passContext);
        if (map != nullptr)
        {
            record.shadowMap = map;
            // The job's five split distances are divided up here: the first four are the near ends
            // of the cascades, the fifth is the far end of the last. Distances 0.3, 10, 25, 50,
            // 100 give splitsNear 0.3, 10, 25, 50 and lastSplitFar 100; the splits array below
            // joins them again.
            for (int i = 0; i < 4; ++i)
            {
                record.worldToShadow[i] = header->worldToShadow[i];
                record.splitsNear[i] = header->splitDistances[i];
                record.splitSpheres[i] = header->splitSpheres[i];
            }
            record.lastSplitFar = header->splitDistances[4];
            record.cascadeCount = header->cascadeCount;
            record.lightType = header->lightType;
        }
        if (map == nullptr)
            return false;
        // A directional map collected into a screen-space mask goes back to
        // the pool with the mask; only a map sampled as it is is kept.
        screenSpace = light->lightData->m_Type == kLightDirectional && ScreenSpaceShadowsOn();
        // Exactly one side keeps the map: either the cache, when caching is wanted, a cache exists
        // and no mask is made, or the caller, who is told to release it after the draw.
        if (storeInCache && cache != nullptr && !screenSpace)
            InsertCachedShadowMap(*cache, record, lightID);
        else
            out.releaseAfterDraw = true;
    }
    GfxDevice& device = GetGfxDevice();
    int index = -1;
    // The constant's slot is looked up by name and written only when found. Just the first cascade
    // matrix goes here; all four are passed to SetCascadeShaderParameters.
    if (FindBuiltinMatrixParam("zazav_WorldToShadow0", index))
        device.GetBuiltinValues().matrices[index] = record.worldToShadow[0];
    // A copy of the keywords taken before the cascade set-up changes them. It must stay ahead of
    // that call, or the comparison at the end would find no difference.
    const ShaderKeywordMask before = passContext.keywords;
    const float splits[5] = {record.splitsNear[0], record.splitsNear[1], record.splitsNear[2], record.splitsNear[3],
                             record.lastSplitFar};
    SetCascadeShaderParameters(record.worldToShadow, record.cascadeCount, splits, record.splitSpheres, passContext);
    const QualitySetting& q = quality->GetCurrent();
    const bool soft = SoftShadowsAvailable(GetShadowCapabilities().hasShadows, GetShadowCapabilities().hasSoftShadows,
                                           q.shadows, q.shadowDistance);
    // Only shadowProjection 1 selects split spheres; any other value counts as 0. The same value
    // goes to the mask and to the keywords, so both agree on how cascades are chosen.
    const int splitSpheres = q.shadowProjection == 1 ? 1 : 0;
    // The raw map is the default result. In the screen-space case below it is replaced by the
    // mask, and the caller then samples the mask instead.
    out.shadowMap = record.shadowMap;
    if (screenSpace)
    {
        if (FindBuiltinVectorParam("_LightShadowData", index))
            device.GetBuiltinValues().vectors[index] = CalculateShadowFadeParameters(
                camera->GetFar(), light->lightData->m_Shadows.m_Strength, q.shadowDistance, q.shadowDistance);
        ShaderKeywordMask maskKeywords;
        out.shadowMap = RenderScreenSpaceShadowMap(*camera, record.shadowMap, shadowType, splitSpheres, maskKeywords,
                                                   light->lightData);
        if (out.shadowMap == nullptr)
            return false;
    }
    // Cleared first because the keywords are gathered by OR below; bits left from an earlier light
    // in the same struct would otherwise survive.
    out.keywords.Reset();
    SetShadowKeywords(out.keywords, light->lightData->m_Type, shadowType, splitSpheres, screenSpace, soft);
    // What the cascade set-up enabled goes when the light is done too.
    for (int i = 0; i < 4; ++i)
        out.keywords.words[i] |= passContext.keywords.words[i] & ~before.words[i];
    return true;
}

// The probe manager's cube probes, in table order.
void DeferredReflectionProbes(dynamic_array<DeferredProbeRecord>& out)
{
    // Appends to out and keeps what it already holds. The tables have no link back to the probe
    // objects, so all live probes are walked and each is placed at its own table row, which gives
    // table order whatever order the objects come in.
    ReflectionProbeSystem* system = GetReflectionProbeSystemPtr();
    if (system == nullptr)
        return;
    const dynamic_array<ReflectionProbeSystem::Box>& boxes = system->GetCubeBoxes();
    const dynamic_array<ReflectionProbeSystem::CubeData>& data = system->GetCubeData();
    dynamic_array<Object*> all(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<ReflectionProbe>(), all, false);
    // Marks where this call's rows begin; entries before it belong to the caller and are never
    // touched.
    const size_t first = out.size();
    out.resize_initialized(first + boxes.size(), DeferredProbeRecord());
    dynamic_array<bool> filled(kMemTempAlloc);
    filled.resize_initialized(boxes.size(), false);
    for (Object* o : all)
    {
        const ReflectionProbe& probe = *static_cast<ReflectionProbe*>(o);
        const int i = probe.GetTableIndex();
        // Skips probes of another type, probes without a table row, and indices beyond either
        // table, which are read side by side. When two probes claim the same row, the first
        // accepted one keeps it.
        if (probe.GetType() != 0 || i < 0 || size_t(i) >= boxes.size() || size_t(i) >= data.size() ||
            filled[size_t(i)])
            continue;
        // A probe that left the manager may still carry its old row.
        Vector3f center, extents;
        probe.GetBounds(center, extents);
        // The centres are compared exactly, so a probe whose bounds no longer give the centre
        // stored in the row is passed over. If no other probe fits, the row is dropped below.
        if (!(center == boxes[size_t(i)].center))
            continue;
        DeferredProbeRecord& r = out[first + size_t(i)];
        r.importance = data[size_t(i)].importance;
        r.boxCenter = boxes[size_t(i)].center;
        // The table stores half sizes and the record wants the full size: extents of 5, 3, 5
        // become a box of 10, 6, 10.
        r.boxSize = boxes[size_t(i)].extents * 2.0f;
        r.blendDistance = probe.GetBlendDistance();
        r.boxProjection = data[size_t(i)].boxProjection != 0.0f;
        r.mode = probe.GetMode();
        r.textureID = data[size_t(i)].textureID;
        const Vector4f& d = data[size_t(i)].decode;
        r.decodeValues[0] = d.x;
        r.decodeValues[1] = d.y;
        r.decodeValues[2] = d.z;
        r.decodeValues[3] = d.w;
        r.position = data[size_t(i)].position;
        filled[size_t(i)] = true;
    }
    // Rows without a live probe behind them are dropped.
    size_t kept = first;
    // Closes the gaps in place. kept never runs ahead of the row being read, so no unread row is
    // overwritten. With first = 2 and rows filled, empty, filled, row 2 stays, row 4 moves to 3,
    // and the final size is 4.
    for (size_t i = 0; i < boxes.size(); ++i)
        if (filled[i])
            out[kept++] = out[first + i];
    // This can only shrink the array, so no uninitialised records appear.
    out.resize_uninitialized(kept);
}

// False has two cases: without a probe system the outputs are untouched, while with one they are
// written but the texture ID is 0. Callers should go by the result, not by the decode values.
bool DeferredDefaultReflection(int32_t& textureID, float decode[4])
{
    ReflectionProbeSystem* system = GetReflectionProbeSystemPtr();
    if (system == nullptr)
        return false;
    const ReflectionProbeSample& s = system->GetDefaultSample().samples[0];
    textureID = s.textureID;
    decode[0] = s.decode.x;
    decode[1] = s.decode.y;
    decode[2] = s.decode.z;
    decode[3] = s.decode.w;
    return textureID != 0;
}

// What grab passes need of the camera being rendered and its targets.
GrabCamera GrabCurrentCamera()
{
    // Returns null when no camera is rendering. GrabCameraHDR and GrabCameraPixelRect use the
    // camera without a check, so the result must be tested before it is passed to them.
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetCurrentCamera() : nullptr;
}

bool GrabCameraHDR(GrabCamera camera)
{
    return static_cast<Camera*>(camera)->GetUsingHDR();
}

RectInt GrabCameraPixelRect(GrabCamera camera)
{
    return static_cast<Camera*>(camera)->GetScreenViewportRectInt();
}

// Gives the whole active render texture, starting at 0, 0, whereas GrabCameraPixelRect gives the
// camera's viewport. False means no render texture is active, and rect is left as it was.
bool GrabActiveTargetRect(RectInt& rect)
{
    RenderTexture* active = RenderTexture::GetActive(0);
    if (active == nullptr)
        return false;
    rect = RectInt{0, 0, active->GetWidth(), active->GetHeight()};
    return true;
}

// The buffer is borrowed from the render buffer manager and must go back through
// GrabReleaseTempBuffer. The result can be null, and the other texture functions here do not check
// for that.
GrabTexture GrabTempBuffer(int width, int height, int depthBits, int format, const char* name)
{
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(width, height, depthBits, format, 0, 0);
    if (texture != nullptr)
        texture->SetName(name);
    return texture;
}

void GrabReleaseTempBuffer(GrabTexture texture)
{
    GetRenderBufferManager().ReleaseTempBuffer(static_cast<RenderTexture*>(texture));
}

void GrabPrepareTexture(GrabTexture texture)
{
    RenderTexture* t = static_cast<RenderTexture*>(texture);
    t->Create();
    t->CorrectVerticalTexelSize(true);
}

void GrabCopyTarget(GrabTexture texture, const RectInt& rect)
{
    static_cast<RenderTexture*>(texture)->GrabIntoTexture(rect.x, rect.y, rect.width, rect.height);
}

void GrabSetFilterMode(GrabTexture texture, int mode)
{
    static_cast<RenderTexture*>(texture)->SetFilterMode(mode);
}

TextureID GrabTextureID(GrabTexture texture)
{
    return static_cast<RenderTexture*>(texture)->GetTextureID();
}

void GrabTextureSize(GrabTexture texture, int& width, int& height)
{
    width = static_cast<RenderTexture*>(texture)->GetWidth();
    height = static_cast<RenderTexture*>(texture)->GetHeight();
}

void InstallGrabPassServices()
{
    GrabPassServices grab;
    grab.getCurrentCamera = &GrabCurrentCamera;
    grab.isCameraHDR = &GrabCameraHDR;
    grab.getCameraPixelRect = &GrabCameraPixelRect;
    grab.getActiveTargetRect = &GrabActiveTargetRect;
    grab.getTempBuffer = &GrabTempBuffer;
    grab.releaseTempBuffer = &GrabReleaseTempBuffer;
    grab.prepareTexture = &GrabPrepareTexture;
    grab.copyTarget = &GrabCopyTarget;
    grab.setFilterMode = &GrabSetFilterMode;
    grab.getTextureID = &GrabTextureID;
    grab.getTextureSize = &GrabTextureSize;
    SetGrabPassServices(grab);
}

// One-frame renderers handed to a camera that did not render (a world
// canvas goes to every active camera) are dropped once the frame is
// presented, and with the device's buffers.
void ClearOneFrameRenderersHook()
{
    // This hook is also registered with the graphics device, which may call it when no render
    // manager exists, hence the check.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->ClearOneFrameRenderers();
}

// The managers come first because the rest builds on them; the probe system, for one, is used
// without a null check right after its creation. The hook tables are filled locally and then
// handed over in one call each, so a half-filled table is never installed.
void InitializeCameraModule(void*)
{
    CreateRenderManager();
    CreateHaloManager();
    CreateReflectionProbeSystem();
    // A face renderer that was set earlier is kept; the camera-based one is only the default.
    if (GetReflectionProbeSystemPtr()->GetFaceRenderer() == nullptr)
        GetReflectionProbeSystemPtr()->SetFaceRenderer(&RenderProbeFacesWithCamera);
    RegisterLightingPropertyNames();
    PlayerFrameServices& services = GetPlayerFrameServices();
    services.renderOffscreenCameras = &RenderOffscreenCameras;
    services.renderCameras = &RenderDisplayCameras;
    services.clearSceneOneFrameRenderers = &ClearOneFrameRenderersHook;
    CallbackArray& device = GetGfxDeviceCallbacks().beforeResourcesReleased;
    // The check keeps a repeated start-up from registering the hook twice.
    if (!device.IsRegistered(&ClearOneFrameRenderersHook))
        device.Register(&ClearOneFrameRenderersHook);
    // Unlike the services above, this one is taken only when it is free, so a function another
    // module has set stays in force.
    if (services.updatePreviousFrameMatrices == nullptr)
        services.updatePreviousFrameMatrices = &UpdatePreviousFrameMatrices;
    SetCurrentCameraQuery(&CurrentCamera);
    RenderTextureCameraHooks textures;
    textures.getCurrentCameraPixelRect = &CurrentCameraPixelRect;
    textures.surfacesReleased = &SurfacesReleased;
    textures.textureDestroyed = &TextureDestroyed;
    textures.getScreenSize = &ScreenSize;
    SetRenderTextureCameraHooks(textures);
    RenderLoopCameraHooks loops;
    loops.clear = &LoopClear;
    loops.renderSkybox = &LoopSkybox;
    loops.restoreRenderSetup = &LoopRestoreSetup;
    loops.getCurrentTarget = &LoopCurrentTarget;
    loops.executeCommandBuffers = &LoopCommandBuffers;
    loops.hasImageFilters = &LoopHasImageFilters;
    loops.runImageFilters = &LoopRunImageFilters;
    loops.renderMotionVectors = &LoopMotionVectors;
    loops.getObjectReflectionProbes = &LoopObjectReflectionProbes;
    loops.reflectionProbesUniform = &LoopReflectionProbesUniform;
    SetRenderLoopCameraHooks(loops);
    InstallGrabPassServices();
    SetReflectionProbeSamplingFunction(&GetProbeSamplingBounds);
    SetRenderNodeProjectorFill(&FillProjectorNodes);
    SetSplashGUITextureDrawer(&DrawSplashWatermark);
    InstallCommandBufferCameraHooks();
    InstallLightCommandBufferHooks();
    InstallCameraLighting();
    InstallCameraShadows();
    DeferredSceneHooks deferred;
    deferred.startShadowMapJob = &DeferredStartShadowMapJob;
    deferred.finishShadowMapJob = &FinishShadowMapJob;
    deferred.releaseShadowMapJob = &DeferredReleaseShadowMapJob;
    deferred.getReflectionProbes = &DeferredReflectionProbes;
    deferred.getDefaultReflection = &DeferredDefaultReflection;
    SetDeferredSceneHooks(deferred);
}

// Hooks are detached before the managers are destroyed, so the modules beneath no longer reach
// into this one during the teardown. Player services are cleared only if they still point to this
// module's functions, which leaves a replacement set by someone else alone.
void CleanupCameraModule(void*)
{
    PlayerFrameServices& services = GetPlayerFrameServices();
    if (services.renderOffscreenCameras == &RenderOffscreenCameras)
        services.renderOffscreenCameras = nullptr;
    if (services.renderCameras == &RenderDisplayCameras)
        services.renderCameras = nullptr;
    if (services.clearSceneOneFrameRenderers == &ClearOneFrameRenderersHook)
        services.clearSceneOneFrameRenderers = nullptr;
    GetGfxDeviceCallbacks().beforeResourcesReleased.Unregister(&ClearOneFrameRenderersHook);
    if (services.updatePreviousFrameMatrices == &UpdatePreviousFrameMatrices)
        services.updatePreviousFrameMatrices = nullptr;
    SetCurrentCameraQuery(nullptr);
    SetRenderTextureCameraHooks(RenderTextureCameraHooks());
    SetRenderLoopCameraHooks(RenderLoopCameraHooks());
    // Must come before the grab services are emptied, since temporary grab textures go back to the
    // pool through the releaseTempBuffer service.
    GrabPass::ReleaseTextures();
    SetGrabPassServices(GrabPassServices());
    SetReflectionProbeSamplingFunction(nullptr);
    SetRenderNodeProjectorFill(nullptr);
    SetSplashGUITextureDrawer(nullptr);
    UninstallCameraShadows();
    SetDeferredSceneHooks(DeferredSceneHooks());
    UninstallCommandBufferCameraHooks();
    UninstallLightCommandBufferHooks();
    UninstallCameraLighting();
    ReleaseSkyboxBuffers();
    CleanupCullingGroups();
    // The probe system goes before the render manager because its default face renderer draws with
    // cameras.
    DestroyReflectionProbeSystem();
    DestroyRenderManager();
    DestroyHaloManager();
    DestroyFlareManager();
}

// Constructing this static object registers the start-up and cleanup pair, so no explicit call is
// needed for them to be known to the initialisation system.
RegisterInitializeCleanup s_CameraModuleRecord(&InitializeCameraModule, &CleanupCameraModule, 0);
} // namespace

// Runs the same start-up as the registered record, for callers that bring the module up by hand.
// Pair it with UninstallCameraModule.
void InstallCameraModule()
{
    InitializeCameraModule(nullptr);
}

void UninstallCameraModule()
{
    CleanupCameraModule(nullptr);
}

// Kept apart from the start-up: InitializeCameraModule does not register these classes, so
// installing the module alone does not make them known.
void RegisterCameraModuleClasses()
{
    Camera::RegisterClass();
    RegisterGUIElementClasses();
    RegisterHaloClasses();
    RegisterLensFlareClasses();
    RegisterProjectorClasses();
    Skybox::RegisterClass();
    ReflectionProbe::RegisterClass();
}
