// The light pre-pass: normals and specular into "Deferred NormalsSpec",
// every light into a "Light Buffer", then each object again reading it.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/RenderLoops/DeferredInternal.h"
#include "Runtime/RenderLoops/DrawBatcher.h"
#include "Runtime/Renderers/CullResults.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

using namespace deferred;

namespace
{
// Handed to EnsureBuiltinShaderMaterial together with the legacy deferred shader setting; being at
// file scope, it persists from one call of the loop to the next.
PPtr<Material> g_PrepassMaterial;

enum
{
    // Slots for SetBuiltinRenderTexture on the current loop. RenderBasePassDepth uses slot 6 of
    // the same table, so a new slot here must not reuse that number.
    kBuiltinNormalsSpec = 7,
    kBuiltinLightBuffer = 8,
};

// Normals and specular of every object with a pre-pass sub-shader, with
// the G-buffer's stencil references; the others go to `forward`.
RenderTexture* RenderPrepassNormalsSpec(RenderLoopContext& context, DeferredRenderLoop& c,
                                        const DeferredCameraData& camera, const LightLayerStencilTable& table,
                                        RenderTexture* target, int width, int height,
                                        dynamic_array<RenderObjectRecord>& forward, DeferredLoopStats& stats)
{
    // Binds the new buffer as colour next to the camera's own depth surface, clears, sorts out
    // which objects can run the pre-pass, then draws their base passes. The depth and stencil left
    // here serve the lighting and the final pass, so this has to run first. A null return means
    // nothing was drawn or classified.
    GfxDevice& device = GetGfxDevice();
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* normals = pool.GetTempBuffer(width, height, 0, 0, 0, 1);
    // A buffer can come out of the pool and still fail to create. It must be given back then,
    // because the caller sees just null and has nothing to release.
    if (normals == nullptr || !normals->Create())
    {
        if (normals != nullptr)
            pool.ReleaseTempBuffer(normals);
        return nullptr;
    }
    normals->SetName("Deferred NormalsSpec");
    normals->SetFilterMode(0);
    RenderSurfaceBase* depth = CameraDepthSurface(target);
    RenderSurfaceBase* color = normals->GetColorSurface();
    // With clearFlags equal to 4 the depth already in the camera's surface has to survive, so the
    // clear below uses mask 1, colour alone. Otherwise mask 7 clears colour, depth and stencil
    // together.
    const bool keepDepth = camera.clearFlags == 4;
    RenderTexture::SetActiveTargets(1, &color, depth, normals, 0, -1, 0, keepDepth ? 4 : 12);
    SetBuiltinRenderTexture(*context.loop, kBuiltinNormalsSpec, normals);
    // The stats field doubles as the argument of the Clear below, so the recorded value is the
    // mask that was really used.
    stats.gbufferClearFlags = keepDepth ? 1u : 7u;
    const float zero[4] = {0, 0, 0, 0};
    device.Clear(stats.gbufferClearFlags, zero, 1.0f, 0);
    device.SetViewMatrix(context.worldToCamera);
    RunCameraEvent(context, 4, &stats);
    // Must come before the draw: it fills `forward` with the objects this path cannot take, and
    // the range end below is read from c.objects after it has run.
    DeferredClassifyJob(context, c, forward, false, ShaderLab::kRenderPathPrePass);
    // The scratch holds plain pointers to the caller's context, loop and stencil table. That is
    // fine because the job's result is taken before this function returns.
    DeferredRenderLoopScratch scratch;
    scratch.context = &context;
    scratch.loop = &c;
    scratch.table = &table;
    // Stencil is on, with writes limited to kStencilGBufferWriteMask. RenderPrepassLighting later
    // binds the same depth surface and receives the same table, so the references written here
    // must still be there by then.
    scratch.stencil = MakeStencilState(device, true, 8, 0xFF, kStencilGBufferWriteMask, 2, 0, 0);
    scratch.passContext = &GetDefaultPassContext();
    scratch.last = int(c.objects.size());
    stats.gbufferObjects = DeferredGBufferJob(scratch, ShaderLab::kLightModePrePassBase, ShaderLab::kRenderPathPrePass);
    RunCameraEvent(context, 5, &stats);
    return normals;
}

// OpenGL ES 2: the base passes again into "Deferred BasePassDepth".
RenderTexture* RenderBasePassDepth(RenderLoopContext& context, DeferredRenderLoop& c, int width, int height)
{
    // Replays the base passes of the objects already classified in `c`, this time into a texture
    // with its own depth. On success that texture stays the active target, so whoever draws next
    // must bind its own. On failure null is returned and the caller keeps its earlier outputs.
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* texture = pool.GetTempBuffer(width, height, 2, 1, 0, 1);
    if (texture == nullptr || !texture->Create())
    {
        if (texture != nullptr)
            pool.ReleaseTempBuffer(texture);
        return nullptr;
    }
    texture->SetName("Deferred BasePassDepth");
    texture->SetFilterMode(0);
    RenderTexture::SetActive(texture);
    SetBuiltinRenderTexture(*context.loop, 6, texture);
    GfxDevice& device = GetGfxDevice();
    const float zero[4] = {0, 0, 0, 0};
    device.Clear(7, zero, 1.0f, 0);
    device.SetViewMatrix(context.worldToCamera);
    DeferredRenderLoopScratch scratch;
    scratch.context = &context;
    scratch.loop = &c;
    // A table built from no lights: stencil is off for this replay, but the scratch still needs a
    // table to point to.
    LightLayerStencilTable table;
    BuildLightLayerStencilTable(nullptr, 0, table);
    scratch.table = &table;
    scratch.stencil = MakeStencilState(device, false, 8, 0xFF, 0xFF, 0, 0, 0);
    scratch.passContext = &GetDefaultPassContext();
    scratch.last = int(c.objects.size());
    // The returned object count is dropped on purpose of the totals: stats.gbufferObjects keeps
    // the number from the first run instead of counting the objects twice.
    DeferredGBufferJob(scratch, ShaderLab::kLightModePrePassBase, ShaderLab::kRenderPathPrePass);
    return texture;
}

// Final pass: every object with a pre-pass sub-shader, its PrepassFinal
// passes reading the light buffer.
void RenderPrepassFinal(RenderLoopContext& context, DeferredRenderLoop& c, ShaderPassContext& passContext)
{
    // Walks the sorted objects and queues each matching pass in the batcher, applying shader state
    // just when pass or material changes. Relies on the base passes having laid down depth and on
    // the light buffer property being set in `passContext` beforehand.
    RenderNodeQueue& queue = *context.nodeQueue;
    DrawBatcher batcher(nullptr, queue, false, false);
    ObjectLightingState state;
    InitObjectLightingState(state, batcher);
    GfxDevice& device = batcher.GetDevice();
    const void* previousPass = nullptr;
    const SharedMaterialData* previousMaterial = nullptr;
    for (size_t i = 0; i < c.objects.size(); ++i)
    {
        const RenderObjectRecord& r = c.objects[i];
        ShaderLab::RuntimeShader* runtime = r.shader != nullptr ? r.shader->GetRuntimeShader() : nullptr;
        // A record with its own sub-shader index keeps it; a negative index falls back to the
        // shader's pre-pass entry, and a missing runtime shader gives -1. The range check below
        // then drops -1 and stale indices before anything is indexed.
        const int sub = r.subShaderIndex >= 0 ? r.subShaderIndex
                        : runtime != nullptr  ? runtime->pathSubShaders[ShaderLab::kRenderPathPrePass]
                                              : -1;
        if (runtime == nullptr || sub < 0 || sub >= int(runtime->subShaders.size()))
            continue;
        const RenderNode& node = queue.GetNode(int(r.nodeIndex));
        // The record stores a slot, not a material, so the slot is checked against the node's
        // current array. With 2 materials, slots 0 and 1 pass and slot 2 is skipped.
        if (node.materials == nullptr || int(r.materialSlot) >= node.materialCount)
            continue;
        SharedMaterialData* material = node.materials[r.materialSlot].sharedData;
        if (material == nullptr)
            continue;
        const ShaderLab::SubShader& subShader = *runtime->subShaders[size_t(sub)];
        for (size_t p = 0; p < subShader.passes.size(); ++p)
        {
            ShaderLab::Pass* pass = subShader.passes[p];
            // The sub-shader also holds the base passes, which the normals step has drawn; passes
            // of other light modes are left out here.
            if (pass->state.lightMode != ShaderLab::kLightModePrePassFinal)
                continue;
            // Say A and B share pass and material, and C has another material, with one final pass
            // each. State is applied at A, B merely joins the batch, and C flushes A and B before
            // applying its own. The sort done earlier is what makes such runs likely.
            if (pass != previousPass || material != previousMaterial)
            {
                // Entries queued so far belong to the previous pass and material, so they must be
                // drawn before any device state changes.
                batcher.Flush();
                SetFrontFaceSign(device, (node.transformType & 4) != 0);
                SetLightmapScaleOffset(state, batcher, node);
                batcher.ApplyPass(passContext, *material, r.shader, pass, int(p), node.batchFlag, false);
                previousPass = pass;
                previousMaterial = material;
            }
            batcher.Add(DrawBatchEntry{r.nodeIndex, r.subsetIndex});
        }
    }
    // The loop flushes on a change of state, so the last run is still queued when it ends and
    // would be lost without this.
    batcher.Flush();
}
// Every light into the light buffer (made by the first light, cleared to
// white, black with HDR); without lights or material the 16 x 16 fake
// buffer. Returns the buffer the final pass reads.
RenderTexture* RenderPrepassLighting(RenderLoopContext& context, const DeferredCameraData& camera,
                                     const dynamic_array<DeferredLightRecord>& lights, int mainLight,
                                     const LightLayerStencilTable& table, RenderTexture* normals,
                                     RenderSurfaceBase* depth, const DeferredOutputs& outputs, DeferredLoopStats& stats,
                                     CullResults& cullResults, const DeferredRenderLoop& c)
{
    // Publishes the depth and normals textures first, since the light shader reads them, then
    // creates and clears the buffer and hands it to RenderLighting. Any failure on the way drops
    // to the small neutral buffer, and null comes back if even that cannot be created.
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const PropertyIDs& ids = IDs();
    ShaderPassContext& passContext = GetDefaultPassContext();
    RenderBufferManager& pool = GetRenderBufferManager();
    // Same size as the normals buffer, because the light buffer is bound together with the depth
    // surface that buffer was drawn with.
    int width = normals->GetWidth(), height = normals->GetHeight();
    // outputs.depthTexture starts out as the normals buffer, so a non-null pointer alone does not
    // mean depth. depthResolved tells the two apart.
    if (caps.hasNativeDepthTexture && outputs.depthResolved && outputs.depthTexture != nullptr)
    {
        outputs.depthTexture->SetTextureProperty(passContext.properties, ids.cameraDepthTexture);
        outputs.depthTexture->SetTextureProperty(passContext.properties, ids.lastCameraDepthTexture);
    }
    const BuiltinShaderSettings* setting = GetBuiltinSetting(kBuiltinShaderLegacyDeferred);
    // A null material, from a missing setting or a failed setup, is not an error: no light is
    // drawn and the neutral buffer is used.
    Material* material = setting != nullptr ? EnsureBuiltinShaderMaterial(*setting, g_PrepassMaterial, 2) : nullptr;
    normals->SetTextureProperty(passContext.properties, ids.cameraNormalsTexture);
    normals->SetTextureProperty(passContext.properties, ids.lastCameraNormalsTexture);
    const bool hdr = camera.hdr;
    RenderTexture* lightBuffer = nullptr;
    if (material != nullptr && !lights.empty())
    {
        const int format = hdr ? device.GetDefaultHDRRenderTextureFormat() : 0;
        lightBuffer = pool.GetTempBuffer(width, height, 0, format, 0, 1);
        // Resetting the pointer after the release matters: the test further down takes null as the
        // signal to fall back to the neutral buffer.
        if (lightBuffer != nullptr && !lightBuffer->Create())
        {
            pool.ReleaseTempBuffer(lightBuffer);
            lightBuffer = nullptr;
        }
        if (lightBuffer != nullptr)
        {
            lightBuffer->SetName("Light Buffer");
            lightBuffer->SetFilterMode(0);
            RenderSurfaceBase* color = lightBuffer->GetColorSurface();
            // The camera's depth surface goes along with the colour so that the lights can use the
            // depth and stencil of the base pass.
            RenderTexture::SetActiveTargets(1, &color, depth, lightBuffer, 0, -1, 0, 4);
            // All four channels are 1 without HDR and 0 with it, the same values the fake buffer
            // gets, so a pixel no light reaches looks the same either way. The mask 1 in the Clear
            // leaves the shared depth and stencil alone.
            const float clear[4] = {hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f};
            device.Clear(1, clear, 1.0f, 0);
        }
    }
    if (lightBuffer != nullptr)
    {
        // The inputs borrow pointers to the caller's data and to `c`, valid for the call at the
        // end of this block. The receiver bounds must already be widened, which RenderLightPrepass
        // does before it gets here.
        LightingInputs inputs;
        inputs.camera = context.camera;
        inputs.cameraData = &camera;
        inputs.lights = &lights;
        inputs.mainLight = mainLight;
        inputs.table = &table;
        inputs.lightBuffer = lightBuffer;
        inputs.depthSurface = depth;
        inputs.material = material;
        inputs.prepass = true;
        inputs.hdr = hdr;
        inputs.cullResults = &cullResults;
        inputs.receiverMin = c.receiverMin;
        inputs.receiverMax = c.receiverMax;
        inputs.receiversInForward = c.receiversInForward;
        stats.lightsDrawn = RenderLighting(context, inputs, &stats);
    }
    else
    {
        // A neutral buffer keeps the final pass's lighting unchanged.
        lightBuffer = pool.GetTempBuffer(16, 16, 0, 0, 0, 1);
        // Three outcomes: a created buffer is cleared and returned, one that fails to create goes
        // back to the pool and becomes null, and a null from the pool is returned as it is.
        if (lightBuffer != nullptr && lightBuffer->Create())
        {
            lightBuffer->SetName("Fake Light Buffer");
            RenderTexture::SetActive(lightBuffer);
            const float clear[4] = {hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f, hdr ? 0.0f : 1.0f};
            device.Clear(1, clear, 1.0f, 0);
        }
        else if (lightBuffer != nullptr)
        {
            pool.ReleaseTempBuffer(lightBuffer);
            lightBuffer = nullptr;
        }
    }
    return lightBuffer;
}
} // namespace

// Runs the steps in a fixed order: normals and stencil, depth for sampling, lights, then the final
// pass into the camera target. `forwardObjects` receives what this path cannot draw, for the
// caller to render forward, and `outputs` the textures later steps may read. `statsOut` may be
// null. If the normals buffer cannot be made, every opaque object is handed back and `outputs`
// stays at its defaults.
void RenderLightPrepass(RenderLoopContext& context, const dynamic_array<RenderObjectRecord>& opaque,
                        dynamic_array<RenderObjectRecord>& forwardObjects, CullResults& cullResults,
                        DeferredOutputs& outputs, DeferredLoopStats* statsOut)
{
    DeferredLoopStats stats;
    stats.ran = true;
    outputs = DeferredOutputs();
    forwardObjects.clear();
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const RenderLoopCameraHooks& cameraHooks = GetRenderLoopCameraHooks();
    const DeferredRenderHooks& hooks = GetDeferredRenderHooks();
    const PropertyIDs& ids = IDs();
    ShaderPassContext& passContext = GetDefaultPassContext();

    DeferredCameraData camera;
    // Both hooks are optional. Without them the camera data keeps its defaults, the light list is
    // empty and mainLight stays -1, so the loop still runs and ends up with the neutral light
    // buffer.
    if (hooks.getCameraData != nullptr)
        hooks.getCameraData(context.camera, camera);
    dynamic_array<DeferredLightRecord> lights(kMemTempAlloc);
    int mainLight = -1;
    if (hooks.getVisibleLights != nullptr)
        hooks.getVisibleLights(cullResults, lights, &mainLight);

    DeferredRenderLoop c;
    // Sorting needs a copy: `opaque` is const, and the fallback below hands it on in its original
    // order.
    c.objects.assign(opaque.begin(), opaque.end());
    SortOpaque(context, c.objects, true);
    CaptureGBufferInputs(c, cullResults, false);
    // Value for the base passes and the lighting; it is replaced before the final pass, so the
    // position of this call matters.
    SetGlobalVector(passContext.properties, ids.lightmapFade, camera.shadowFade);
    SetGlobalVector(passContext.properties, ids.shadowFadeCenterAndType, camera.shadowFadeCenterAndType);
    SetGlobalVector(passContext.properties, ids.ambient, camera.ambient);

    RenderTexture* target =
        cameraHooks.getCurrentTarget != nullptr ? cameraHooks.getCurrentTarget(context.camera) : nullptr;
    // Created before its depth surface is asked for, which the normals step does right away.
    if (target != nullptr)
        target->Create();
    LightLayerStencilTable table;
    // One table serves both the base pass, which writes the stencil, and the lighting, so it has
    // to be built before either and from the same light list.
    BuildLightLayerStencilTable(lights.data(), int(lights.size()), table);

    int width = 0, height = 0;
    GetCameraTargetSize(context, width, height);
    RenderTexture* normals = RenderPrepassNormalsSpec(context, c, camera, table, target, width, height,
                                                      forwardObjects, stats);
    // The failure comes before classification, so no object has been drawn or moved yet and
    // handing on the whole list draws nothing twice.
    if (normals == nullptr)
    {
        // Without the target the pass cannot run: everything goes forward.
        forwardObjects.assign(opaque.begin(), opaque.end());
        stats.fellBackToForward = true;
        FinishLoopStats(stats);
        if (statsOut != nullptr)
            *statsOut = stats;
        return;
    }
    RenderSurfaceBase* depth = CameraDepthSurface(target);
    RenderSurfaceBase* normalsColor = normals->GetColorSurface();
    const float zero[4] = {0, 0, 0, 0};
    // Starting value, with depthResolved still false; either branch below replaces it with a real
    // depth texture if one can be made.
    outputs.depthTexture = normals;
    // Done before the bounds are copied to the stats and passed to the lighting, so both see the
    // same widened box.
    WidenBounds(c);
    for (int a = 0; a < 3; ++a)
    {
        stats.receiverMin[a] = c.receiverMin[a];
        stats.receiverMax[a] = c.receiverMax[a];
    }
    stats.receiversInForward = c.receiversInForward;
    if (device.GetRenderer() == kGfxRendererOpenGLES20)
    {
        // OpenGL ES 2 cannot sample the shared depth: the base passes draw
        // their depth again into a texture of its own.
        if (RenderTexture* baseDepth = RenderBasePassDepth(context, c, width, height))
        {
            outputs.depthTexture = baseDepth;
            outputs.depthResolved = true;
            stats.depthResolved = true;
        }
    }

    // depthTextureMode is a bit mask: bit 1 is tested here and bit 2 near the end, so a mode of 3
    // turns on both.
    const bool depthMode0 = (context.parameters.depthTextureMode & 1) != 0;
    // The index test comes first because mainLight is -1 when there is no main light, and
    // lights[size_t(-1)] would read far outside the array.
    const bool mainDirectionalShadows =
        camera.mainLightDirectionalShadows || (mainLight >= 0 && lights[size_t(mainLight)].type == kDeferredLightDirectional &&
                                               lights[size_t(mainLight)].shadowType != 0);
    // Forward objects took no part in the base pass, so the shared depth lacks them. They have to
    // be added before the resolve below, or the depth texture would show what lies behind them.
    if (caps.hasNativeDepthTexture && (depthMode0 || mainDirectionalShadows))
        RenderForwardObjectsDepth(context, forwardObjects, normalsColor, depth, target, depthMode0);
    // OpenGL ES 2 has had its turn with RenderBasePassDepth above. If the resolve yields null,
    // depthTexture and depthResolved keep their earlier values.
    if (device.GetRenderer() != kGfxRendererOpenGLES20)
        if (RenderTexture* resolved = ResolveDeferredDepthTexture(context, target, width, height))
        {
            outputs.depthTexture = resolved;
            outputs.depthResolved = true;
            stats.depthResolved = true;
        }

    RenderTexture* lightBuffer =
        RenderPrepassLighting(context, camera, lights, mainLight, table, normals, depth, outputs, stats, cullResults, c);
    if (lightBuffer != nullptr)
        SetBuiltinRenderTexture(*context.loop, kBuiltinLightBuffer, lightBuffer);
    // For the final pass the first two components stay and the last two become 1: a shadowFade of
    // (0.5, 0.2, 0, 0) is set as (0.5, 0.2, 1, 1).
    const float lightmapFade[4] = {camera.shadowFade[0], camera.shadowFade[1], 1, 1};
    SetGlobalVector(passContext.properties, ids.lightmapFade, lightmapFade);
    // Has to wait until the lights are drawn, as they share this stencil. The lighting left
    // another target active, so the camera's is bound first; mask 4 clears the stencil and keeps
    // the depth.
    if (camera.clearStencilAfterLighting)
    {
        ActivateCameraTarget(context, target);
        device.Clear(4, zero, 1.0f, 0);
    }

    // Final pass.
    ActivateCameraTarget(context, target);
    // Colour only: the base pass's depth is the final pass's and the forward
    // objects'.
    ClearCamera(context, true);
    // If even the fake buffer failed, a plain texture stands in, chosen by the same HDR flag as
    // the clear colours, so the final pass still reads a neutral value.
    if (lightBuffer != nullptr)
        lightBuffer->SetTextureProperty(passContext.properties, ids.lightBuffer);
    else
        SetWhiteOrBlack(passContext.properties, ids.lightBuffer, camera.hdr);
    RunCameraEvent(context, 8, &stats);
    device.SetViewMatrix(context.worldToCamera);
    RenderPrepassFinal(context, c, passContext);
    RunCameraEvent(context, 9, &stats);
    stats.finalPass = true;

    // Drawn after the final pass, and the camera target is bound again afterwards so that whatever
    // follows draws into it and not into the depth-normals texture.
    if ((context.parameters.depthTextureMode & 2) != 0)
    {
        outputs.depthNormalsTexture = RenderCameraDepthNormals(context, width, height);
        ActivateCameraTarget(context, target);
    }
    // Leaves the device with the camera's view matrix and stencil off, so the draws after this
    // loop do not inherit its state.
    device.SetViewMatrix(context.worldToCamera);
    device.SetStencilState(MakeStencilState(device, false, 8, 0xFF, 0xFF, 0, 0, 0), 0);
    FinishLoopStats(stats);
    if (statsOut != nullptr)
        *statsOut = stats;
}
