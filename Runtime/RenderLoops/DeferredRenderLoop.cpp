// Deferred shading: classification, the G-buffer pass, reflections and
// lights into the light buffer, and the final LDR decode.
//
// Sections: shared helpers (materials, ids, quads, events); classification;
// G-buffer; final pass; entry.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/FullScreenOrtho.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/RenderLoops/DeferredInternal.h"
#include "Runtime/RenderLoops/DrawBatcher.h"
#include "Runtime/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/RenderLoops/RenderNodeRoutines.h"
#include "Runtime/RenderLoops/RenderObjectSorting.h"
#include "Runtime/Renderers/CullResults.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The receiver bounds count as empty while every minimum is +infinity and every maximum is
// -infinity; WidenBounds tests for exactly these values.
const float kInf = std::numeric_limits<float>::infinity();
// One material for two jobs: RenderLighting draws the lights with its pass 0, and RenderFinalPass
// decodes the light buffer with its pass 1.
PPtr<Material> g_DeferredMaterial;
PPtr<Material> g_ReflectionsMaterial;
DeferredLoopStats g_LastStats;

// The format values also index renderTextureFormatSupport. The built-in id is the first of a run:
// target i gets 10 + i, so the four use 10 to 13, just below the 14 of the reflections buffer.
enum
{
    kFormatARGB32 = 0,
    kFormatARGB2101010 = 8,
    kGBufferFirstBuiltinID = 10,
};

int NameID(const char* name)
{
    return FastPropertyName(name).index;
}

// The standard sRGB curve below 1, extended by a plain 2.2 power above it for HDR colours. For
// example 0.5 gives about 0.214, and 2 gives about 4.59. Values up to 0.04045, negative ones
// included, take the linear part.
float SRGBToLinear(float c)
{
    if (c <= 0.04045f)
        return c / 12.92f;
    if (c < 1.0f)
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    if (c == 1.0f)
        return 1.0f;
    return std::pow(c, 2.2f);
}
} // namespace

namespace deferred
{
// The names are resolved on the first call and the same table is returned afterwards, so drawing
// code can use the ids without any string lookup.
const PropertyIDs& IDs()
{
    static const PropertyIDs ids = []
    {
        PropertyIDs p;
        p.lightPos = NameID("_LightPos");
        p.lightDir = NameID("_LightDir");
        p.lightColor = NameID("_LightColor");
        p.lightTexture0 = NameID("_LightTexture0");
        p.lightTextureB0 = NameID("_LightTextureB0");
        p.lightBuffer = NameID("_LightBuffer");
        p.lightAsQuad = NameID("_LightAsQuad");
        p.stencilNonBackground = NameID("_StencilNonBackground");
        p.shadowMapTexture = NameID("_ShadowMapTexture");
        const char* offsets[4] = {"_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3"};
        for (int i = 0; i < 4; ++i)
            p.shadowOffsets[i] = NameID(offsets[i]);
        p.cameraDepthTexture = NameID("_CameraDepthTexture");
        p.cameraNormalsTexture = NameID("_CameraNormalsTexture");
        p.lastCameraDepthTexture = NameID("_LastCameraDepthTexture");
        p.lastCameraNormalsTexture = NameID("_LastCameraNormalsTexture");
        p.cameraReflectionsTexture = NameID("_CameraReflectionsTexture");
        const char* gbuffer[4] = {"_CameraGBufferTexture0", "_CameraGBufferTexture1", "_CameraGBufferTexture2",
                                  "_CameraGBufferTexture3"};
        for (int i = 0; i < 4; ++i)
            p.gbuffer[i] = NameID(gbuffer[i]);
        p.srcBlend = NameID("_SrcBlend");
        p.dstBlend = NameID("_DstBlend");
        p.depthNormals = NameID("_CameraDepthNormalsTexture");
        p.lastDepthNormals = NameID("_LastCameraDepthNormalsTexture");
        p.ambient = NameID("zazav_Ambient");
        p.lightmapFade = NameID("zazav_LightmapFade");
        p.shadowFadeCenterAndType = NameID("zazav_ShadowFadeCenterAndType");
        p.worldToLight = NameID("zazav_WorldToLight");
        p.lightShadowData = NameID("_LightShadowData");
        p.specCube0 = NameID("zazav_SpecCube0");
        p.specCube0HDR = NameID("zazav_SpecCube0_HDR");
        p.specCube0BoxMin = NameID("zazav_SpecCube0_BoxMin");
        p.specCube0BoxMax = NameID("zazav_SpecCube0_BoxMax");
        p.specCube0ProbePosition = NameID("zazav_SpecCube0_ProbePosition");
        p.specCube1ProbePosition = NameID("zazav_SpecCube1_ProbePosition");
        return p;
    }();
    return ids;
}

const BuiltinShaderSettings* GetBuiltinSetting(int kind)
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    return settings != nullptr ? &settings->GetBuiltinShaderSettings(kind) : nullptr;
}

bool ApplyMaterialPass(Material& material, int pass, ShaderPassContext& context)
{
    return material.SetPass(pass, context) != nullptr;
}

// Draws a rectangle in viewport units; the caller must have loaded the full-screen orthographic
// projection. Each corner carries its world position at depth z in the normal channel and its
// viewport position as texture coordinate, while the vertex itself stays at z = 0. The rectangle
// 0.25, 0.25, 0.5, 0.5 runs from 0.25 to 0.75 on both axes.
void DrawViewportQuad(GfxDevice& device, void* camera, float x, float y, float w, float h, float z)
{
    const DeferredRenderHooks& hooks = GetDeferredRenderHooks();
    const float corners[4][2] = {{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}};
    device.ImmediateBegin(2);
    for (const auto& c : corners)
    {
        // The normal and texture coordinate must be set before the vertex, which takes the values
        // current at that moment.
        const Vector3f world =
            hooks.viewportToWorldPoint != nullptr ? hooks.viewportToWorldPoint(camera, c[0], c[1], z) : Vector3f();
        device.ImmediateNormal(world.x, world.y, world.z);
        device.ImmediateTexCoordAll(c[0], c[1], 0);
        device.ImmediateVertex(c[0], c[1], 0);
    }
    device.ImmediateEnd();
}

// Runs the camera's command buffers for the event, then notes it in the stats. Only the first 24
// events are noted, but the command buffers of later ones still run.
void RunCameraEvent(RenderLoopContext& context, int event, DeferredLoopStats* stats)
{
    const RenderLoopCameraHooks& hooks = GetRenderLoopCameraHooks();
    if (hooks.executeCommandBuffers != nullptr)
        hooks.executeCommandBuffers(context.camera, event, context.nodeQueue);
    if (stats != nullptr && stats->eventCount < 24)
        stats->events[stats->eventCount++] = event;
}

// The size of the camera's target, or of the viewport when drawing to the screen. Both sides are
// at least 1, so the temporary buffers made from it never have an empty size.
void GetCameraTargetSize(RenderLoopContext& context, int& width, int& height)
{
    const RenderLoopCameraHooks& hooks = GetRenderLoopCameraHooks();
    RenderTexture* target = hooks.getCurrentTarget != nullptr ? hooks.getCurrentTarget(context.camera) : nullptr;
    width = target != nullptr ? target->GetWidth() : int(context.viewport[2]);
    height = target != nullptr ? target->GetHeight() : int(context.viewport[3]);
    width = std::max(width, 1);
    height = std::max(height, 1);
}

RenderSurfaceBase* CameraDepthSurface(RenderTexture* target)
{
    return target != nullptr ? target->GetDepthSurface() : GetGfxDevice().GetBackBufferDepthSurface();
}

RenderSurfaceBase* CameraColorSurface(RenderTexture* target)
{
    return target != nullptr ? target->GetColorSurface() : GetGfxDevice().GetBackBufferColorSurface();
}

// Gives front and back faces the same function and operations, so a volume drawn with both sides
// behaves alike on each. The reference value is not part of the state; callers pass it to
// SetStencilState.
DeviceStencilState* MakeStencilState(GfxDevice& device, bool enable, int compare, uint8_t readMask, uint8_t writeMask,
                                     int passOp, int failOp, int zFailOp)
{
    GfxStencilState s;
    s.stencilEnable = enable ? 1 : 0;
    s.readMask = readMask;
    s.writeMask = writeMask;
    s.stencilFuncFront = s.stencilFuncBack = uint8_t(compare);
    s.stencilPassOpFront = s.stencilPassOpBack = uint8_t(passOp);
    s.stencilFailOpFront = s.stencilFailOpBack = uint8_t(failOp);
    s.stencilZFailOpFront = s.stencilZFailOpBack = uint8_t(zFailOp);
    return device.CreateStencilState(s);
}

void FinishLoopStats(const DeferredLoopStats& stats)
{
    g_LastStats = stats;
}
} // namespace deferred

using namespace deferred;

const DeferredLoopStats& GetLastDeferredLoopStats()
{
    return g_LastStats;
}

// Forgets the materials without destroying them; the next RenderDeferred goes through
// EnsureBuiltinShaderMaterial with empty references.
void CleanupDeferredShading()
{
    g_DeferredMaterial = PPtr<Material>();
    g_ReflectionsMaterial = PPtr<Material>();
    g_LastStats = DeferredLoopStats();
}

namespace deferred
{

// Extends the bounds to hold the object's world box. From the infinite start values, the first box
// simply becomes the bounds.
void GrowBounds(DeferredRenderLoop& c, const RenderNode& node)
{
    const Vector3f lo = node.worldAABB.GetMin(), hi = node.worldAABB.GetMax();
    const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    for (int a = 0; a < 3; ++a)
    {
        c.receiverMin[a] = std::min(c.receiverMin[a], l[a]);
        c.receiverMax[a] = std::max(c.receiverMax[a], h[a]);
    }
}

// Row 2 of the view matrix gives the view axis, so reach is the box's half length along it. Only
// an object whose nearest part lies past the limit counts as beyond: with limit 50 and distance
// 60, a reach of 5 gives 55 and true, while a reach of 15 gives 45 and false.
bool BeyondShadowDistance(const RenderLoopContext& context, const RenderObjectRecord& record, const RenderNode& node)
{
    const float s = context.parameters.shadowDistance;
    const float d = record.distanceAlongView;
    const Matrix4x4f& v = context.worldToCamera;
    const Vector3f e = node.worldAABB.extent;
    const float reach = std::fabs(v.Get(2, 0)) * e.x + std::fabs(v.Get(2, 1)) * e.y + std::fabs(v.Get(2, 2)) * e.z;
    return s < d && s < d - reach;
}

// Index values 0xFFFE and 0xFFFF mean no lightmap. A baked or a dynamic lightmap alone is enough.
bool IsLightmapped(const RenderNode& node)
{
    return node.lightmapIndex < 0xFFFE || node.lightmapIndexDynamic < 0xFFFE;
}

// The pass kind's sub-shader of the record: its own or the shader's default.
int SubShaderFor(const RenderObjectRecord& r, int path)
{
    // The G-buffer job asks this again with the same path and must get the same answer as
    // classification. A negative result sends the object to the forward loop.
    if (r.subShaderIndex >= 0)
        return r.subShaderIndex;
    ShaderLab::RuntimeShader* runtime = r.shader != nullptr ? r.shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->pathSubShaders[path] : -1;
}

// Splits the sorted objects between the G-buffer and the forward list and collects the bounds of
// shadow receivers. In flags, bit 1 means within shadow distance and bit 2 means drawn forward
// although a deferred sub-shader exists. Flags run parallel to c.objects, so the objects must not
// be sorted again afterwards. The forward list is appended to, not cleared.
void DeferredClassifyJob(RenderLoopContext& context, DeferredRenderLoop& c, dynamic_array<RenderObjectRecord>& forward,
              bool mainLightMixed, int path)
{
    RenderNodeQueue& queue = *context.nodeQueue;
    const size_t n = c.objects.size();
    forward.reserve(forward.size() + n);
    c.receiversInForward = false;
    c.flags.resize_initialized(n, 0);
    for (size_t i = 0; i < n; ++i)
    {
        RenderObjectRecord& r = c.objects[i];
        const RenderNode& node = queue.GetNode(int(r.nodeIndex));
        bool grew = false;
        if (!BeyondShadowDistance(context, r, node))
        {
            c.flags[i] |= 1;
            if ((node.flags & kReceiveShadowsBit) != 0)
            {
                GrowBounds(c, node);
                grew = true;
            }
        }
        const int sub = SubShaderFor(r, path);
        if (sub < 0)
        {
            // Forward receivers count in the bounds too, and this flag makes SetupLightShadows ask
            // for the shadow map to be kept, so that the forward loop can sample it later.
            if (grew)
                c.receiversInForward = true;
            forward.push_back(r);
            continue;
        }
        // When the main light is mixed or an area light, lightmapped objects are left to the
        // forward loop. Bit 2 is needed because their sub-shader is valid and the G-buffer job
        // would otherwise draw them as well.
        if (IsLightmapped(node) && mainLightMixed)
        {
            if (grew)
            {
                GrowBounds(c, node);
                c.receiversInForward = true;
            }
            forward.push_back(r);
            c.flags[i] |= 2;
        }
    }
}

// Sorts in place; it has to run before DeferredClassifyJob, whose flags are stored by position.
// The comparators hold a pointer to the local sort data, which is valid only during this call.
void SortOpaque(RenderLoopContext& context, dynamic_array<RenderObjectRecord>& objects, bool prepass)
{
    RenderSortContext sort;
    sort.records = objects.data();
    sort.nodes = context.nodeQueue->GetNodes();
    const int mode = context.parameters.opaqueSortMode;
    // No device here removes hidden surfaces.
    sort.frontToBack = mode == 1 || mode == 0;
    if (prepass)
        SortRenderObjects(objects.begin(), objects.end(), PrePassRecordOrder{&sort});
    else
        SortRenderObjects(objects.begin(), objects.end(), DeferredRecordOrder{&sort});
}

void CaptureGBufferInputs(DeferredRenderLoop& c, CullResults& cullResults, bool deferredReflections)
{
    c.cullResults = &cullResults;
    c.deferredReflections = deferredReflections;
    const RenderLoopLightingHooks& lighting = GetRenderLoopLightingHooks();
    if (lighting.captureLightingSnapshot != nullptr)
        lighting.captureLightingSnapshot(c.snapshot);
    CaptureLightmapBindingData(c.lightmapPairs, c.lightmaps);
}

// Draws the records from first up to last into the bound G-buffer and returns how many objects
// were drawn. Consecutive objects that share pass, material and state gather in one batch;
// whenever something bound on the device has to change, the batch is flushed first, since queued
// draws would otherwise pick up the new state.
int DeferredGBufferJob(DeferredRenderLoopScratch& scratch, int lightMode, int path)
{
    RenderLoopContext& context = *scratch.context;
    DeferredRenderLoop& c = *scratch.loop;
    const LightLayerStencilTable& table = *scratch.table;
    DeviceStencilState* stencil = scratch.stencil;
    ShaderPassContext& passContext = *scratch.passContext;
    RenderNodeQueue& queue = *context.nodeQueue;
    DrawBatcher batcher(nullptr, queue, false, false);
    ObjectLightingState state;
    InitObjectLightingState(state, batcher);
    LODFadeState lod;
    lod.Init(batcher);
    GfxDevice& device = batcher.GetDevice();
    const uint32_t deviceBits = device.GetStencilRefOrMask();
    const RenderLoopLightingHooks& lighting = GetRenderLoopLightingHooks();
    const auto objectProbes = GetRenderLoopCameraHooks().getObjectReflectionProbes;
    const ShaderKeyword fadePercentage = ShaderKeywordRegistry::GetOrCreate("LOD_FADE_PERCENTAGE");
    const ShaderKeyword fadeCrossfade = ShaderKeywordRegistry::GetOrCreate("LOD_FADE_CROSSFADE");
    if (c.deferredReflections)
    {
        // The reflections pass adds the probes; objects sample nothing.
        ReflectionProbePair black;
        for (ReflectionProbePair::Probe& p : black.probes)
            p.cubemapID = int32_t(GetBuiltinBlackCubeTextureId());
        SetObjectReflectionProbes(batcher, black);
        state.reflection = black;
        // Marks the black pair as sent. The per-object reflection code below is skipped in this
        // mode, so the pair stays bound for the whole job.
        state.reflectionSent = true;
    }
    int drawn = 0;
    // These describe the state of the last applied pass. The null pass differs from any real one,
    // so the first draw applies everything, even for an object without lightmaps whose packed
    // index value equals the ~0u start.
    const void* previousPass = nullptr;
    const SharedMaterialData* previousMaterial = nullptr;
    int previousRef = -1;
    bool previousMirror = false;
    int previousFadeMode = -1;
    uint32_t previousLightmaps = ~0u;
    bool ambientSent = false;
    uint32_t defaultReflectionUsage = ~0u;
    for (size_t i = size_t(scratch.first); i < size_t(scratch.last) && i < c.objects.size(); ++i)
    {
        const RenderObjectRecord& r = c.objects[i];
        // Leaves out what classification gave to the forward loop: records flagged with bit 2, and
        // those without a sub-shader, which carry no flag.
        if ((c.flags[i] & 2) != 0 || SubShaderFor(r, path) < 0)
            continue;
        ShaderLab::RuntimeShader* runtime = r.shader != nullptr ? r.shader->GetRuntimeShader() : nullptr;
        const int sub = SubShaderFor(r, path);
        if (runtime == nullptr || sub >= int(runtime->subShaders.size()))
            continue;
        const RenderNode& node = queue.GetNode(int(r.nodeIndex));
        if (node.materials == nullptr || int(r.materialSlot) >= node.materialCount)
            continue;
        SharedMaterialData* material = node.materials[r.materialSlot].sharedData;
        if (material == nullptr)
            continue;
        const ShaderLab::SubShader& subShader = *runtime->subShaders[size_t(sub)];
        // The reference records the object's layer, whether it is lightmapped and whether it lies
        // within shadow distance, using the same table that the light plans get, so a light can
        // pick its pixels by stencil alone.
        const int ref = GetGBufferStencilRef(node.layer, IsLightmapped(node), (c.flags[i] & 1) != 0, table);
        const bool mirror = (node.transformType & 4) != 0;
        const int fadeMode = LODFadeKeywordMode(node.lodFade);
        // Packs both indices in one value for a single comparison: baked index 3 without a dynamic
        // lightmap (0xFFFF) gives 0xFFFF0003.
        const uint32_t lightmaps = uint32_t(node.lightmapIndex) | uint32_t(node.lightmapIndexDynamic) << 16;
        // The object's own lighting inputs; each is sent only when it changed.
        lod.Set(node.lodFade);
        // Objects outside probes all take the ambient probe and the same
        // reflection: sent once for a run of them.
        const bool usesProbes = UsesLightProbes(node, int(c.snapshot.flags & 1), int(c.snapshot.flags));
        // In the sequence probes, none, none, the first two objects send their values and the
        // third reuses those of the second. An object with its own probes clears ambientSent, so
        // the next one without probes sends the ambient probe again.
        if (usesProbes || !ambientSent)
            SetObjectLightProbes(state, batcher, c.snapshot, node, usesProbes);
        ambientSent = !usesProbes;
        const uint16_t volume = uint16_t(node.lightProbeProxyVolumeIndex);
        if (volume != state.probeVolumeIndex && lighting.setProbeVolume != nullptr && c.cullResults != nullptr)
        {
            // Objects already queued belong to the previous volume and must be drawn before the
            // device gets the new one.
            batcher.Flush();
            lighting.setProbeVolume(*c.cullResults, node.lightProbeProxyVolumeIndex, device);
            state.probeVolumeIndex = volume;
        }
        const bool outsideProbes = node.reflectionProbeIndexA < 0 && node.reflectionProbeIndexB < 0;
        const uint32_t probeUsage = node.flags & kReflectionProbeUsageMask;
        // The hook is skipped for an object outside all probes when the previous query was also
        // for such an object with the same usage bits. Any object that has a probe resets the
        // remembered usage to ~0u, so the next one is queried again.
        if (!c.deferredReflections && objectProbes != nullptr &&
            !(outsideProbes && state.reflectionSent && probeUsage == defaultReflectionUsage))
        {
            ReflectionProbePair pair;
            if (objectProbes(node, pair) && (!state.reflectionSent || !SameReflectionProbePair(pair, state.reflection)))
            {
                batcher.Flush();
                SetObjectReflectionProbes(batcher, pair);
                state.reflection = pair;
                state.reflectionSent = true;
            }
            defaultReflectionUsage = outsideProbes ? probeUsage : ~0u;
        }
        bool any = false;
        for (size_t p = 0; p < subShader.passes.size(); ++p)
        {
            ShaderLab::Pass* pass = subShader.passes[p];
            if (pass->state.lightMode != lightMode)
                continue;
            // One object may draw several passes of the wanted light mode. State is applied again
            // only when one of these six values differs from the last applied pass.
            if (pass != previousPass || material != previousMaterial || ref != previousRef || mirror != previousMirror ||
                fadeMode != previousFadeMode || lightmaps != previousLightmaps)
            {
                batcher.Flush();
                // Both fade keywords are written in each case, because the shared mask still holds
                // the choice made for the previous objects.
                if (fadeMode == 1)
                    passContext.keywords.Enable(fadePercentage), passContext.keywords.Disable(fadeCrossfade);
                else if (fadeMode == 2)
                    passContext.keywords.Enable(fadeCrossfade), passContext.keywords.Disable(fadePercentage);
                else
                    passContext.keywords.Disable(fadePercentage), passContext.keywords.Disable(fadeCrossfade);
                SetFrontFaceSign(device, mirror);
                SetLightmapScaleOffset(state, batcher, node);
                BindNodeLightmaps(c.lightmaps, node.lightmapIndex, node.lightmapIndexDynamic, passContext.keywords);
                batcher.ApplyPass(passContext, *material, r.shader, pass, int(p), node.batchFlag, false);
                // Set after ApplyPass so that the G-buffer stencil state replaces the one of the
                // shader pass. The bits in deviceBits are added to the reference without changing
                // ref, so the comparison above stays valid.
                device.SetStencilState(stencil, int(uint32_t(ref) | deviceBits));
                previousPass = pass;
                previousMaterial = material;
                previousRef = ref;
                previousMirror = mirror;
                previousFadeMode = fadeMode;
                previousLightmaps = lightmaps;
            }
            batcher.Add(DrawBatchEntry{r.nodeIndex, r.subsetIndex});
            any = true;
        }
        // Counts an object once, however many passes it drew.
        drawn += any;
    }
    // The last batch is still queued here and would not be drawn without this call.
    batcher.Flush();
    return drawn;
}

// Pads the bounds by 0.01 on each side, which gives a flat receiver such as a ground plane a
// thickness of 0.02. Bounds that never grew stay at their infinite start values, which
// ReceiverBoundsEmpty recognises.
void WidenBounds(DeferredRenderLoop& c)
{
    bool empty = true;
    for (int a = 0; a < 3; ++a)
        empty = empty && c.receiverMin[a] == kInf && c.receiverMax[a] == -kInf;
    if (empty)
        return;
    for (int a = 0; a < 3; ++a)
    {
        c.receiverMin[a] -= 0.01f;
        c.receiverMax[a] += 0.01f;
    }
}

void ActivateCameraTarget(RenderLoopContext& context, RenderTexture* target)
{
    // On screen the camera knows which surface reaches the display.
    const RenderLoopCameraHooks& hooks = GetRenderLoopCameraHooks();
    if (target == nullptr && hooks.restoreRenderSetup != nullptr)
        hooks.restoreRenderSetup(context.camera, 0, true);
    else
        RenderTexture::SetActive(target);
}

void ClearCamera(RenderLoopContext& context, bool colorOnly)
{
    const RenderLoopCameraHooks& hooks = GetRenderLoopCameraHooks();
    if (hooks.clear != nullptr)
        hooks.clear(context.camera, colorOnly);
}

// Binds a built-in texture with its size and an identity scale and offset. If the texture is not
// available, the property keeps its former value.
void SetWhiteOrBlack(ShaderPropertySheet& sheet, int id, bool black)
{
    Texture2D* t = black ? GetBuiltinBlackTexture() : GetBuiltinWhiteTexture();
    if (t == nullptr)
        return;
    const Vector2f texel = t->GetTexelSize();
    sheet.SetTextureFromTextureID(id, int(t->GetTextureID()), t->GetDataWidth(), t->GetDataHeight(), texel.x,
                                  texel.y);
    const float scale[2] = {1, 1}, offset[2] = {0, 0};
    sheet.SetTextureScaleOffset(id, scale, offset);
}

// Some names stand for the device's built-in values. For these the tag bits of the id match and
// the low bits give the slot, which is range-checked before writing. The sheet gets the value in
// every case, so lookups by name find it too.
void SetGlobalVector(ShaderPropertySheet& sheet, int id, const float value[4])
{
    const uint32_t tag = uint32_t(id) & kFastPropertyNameTagMask;
    if (tag == kBuiltinVectorNameTag && IsGfxDevicePresent())
    {
        const int slot = int(uint32_t(id) & kFastPropertyNameIndexMask);
        if (slot < kBuiltinVectorCount)
            GetGfxDevice().GetBuiltinValues().vectors[slot] = Vector4f(value[0], value[1], value[2], value[3]);
    }
    sheet.SetVector(id, value);
}

// The matrix counterpart of SetGlobalVector: the device's slot for a built-in name, and the sheet
// for every name.
void SetGlobalMatrix(ShaderPropertySheet& sheet, int id, const Matrix4x4f& value)
{
    const uint32_t tag = uint32_t(id) & kFastPropertyNameTagMask;
    if (tag == kBuiltinMatrixNameTag && IsGfxDevicePresent())
    {
        const int slot = int(uint32_t(id) & kFastPropertyNameIndexMask);
        if (slot < kBuiltinMatrixCount)
            GetGfxDevice().GetBuiltinValues().matrices[slot] = value;
    }
    sheet.SetMatrix(id, value.m_Data);
}

} // namespace deferred

namespace
{
// Binds the G-buffer with the camera's depth, clears it and draws the
// objects in jobs of at least 128 (one job: the OpenGL ES device draws from
// the main thread).
void RenderGBuffer(RenderLoopContext& context, DeferredRenderLoop& c, const DeferredCameraData& camera,
                   const LightLayerStencilTable& table, RenderTexture* target, RenderTexture* const rt[4], bool hdr,
                   ShaderPassContext& passContext, DeferredLoopStats& stats)
{
    GfxDevice& device = GetGfxDevice();
    DeviceStencilState* gbufferStencil = MakeStencilState(device, true, 8, 0xFF, kStencilGBufferWriteMask, 2, 0, 0);
    RenderSurfaceBase* depth = CameraDepthSurface(target);
    const bool keepDepth = camera.clearFlags == 4;
    // In HDR the fourth target is the camera's own, so it receives the camera's clear first.
    if (hdr)
    {
        RenderTexture::SetActive(target, 0, -1, 0, 1);
        ClearCamera(context, false);
    }
    RenderSurfaceBase* colors[4];
    for (int i = 0; i < 4; ++i)
        colors[i] = rt[i]->GetColorSurface();
    const uint32_t bindFlags = (hdr ? 1u : 0u) | (keepDepth ? 4u : 12u);
    // In HDR only three targets are bound for the clear below, so the transparent clear cannot
    // wipe what the camera's clear has just put into the fourth. All four are bound once it is
    // done.
    RenderTexture::SetActiveTargets(hdr ? 3 : 4, colors, depth, rt[0], 0, -1, 0, bindFlags);
    // A camera that keeps its depth clears only colour here, flag 1; otherwise 7 clears depth and
    // stencil as well.
    stats.gbufferClearFlags = keepDepth ? 1u : 7u;
    const float transparent[4] = {0, 0, 0, 0};
    device.Clear(stats.gbufferClearFlags, transparent, 1.0f, 0);
    if (hdr)
        RenderTexture::SetActiveTargets(4, colors, depth, rt[0], 0, -1, 0, bindFlags);
    device.SetViewMatrix(context.worldToCamera);
    RunCameraEvent(context, 4, &stats);
    const int count = int(c.objects.size());
    const int jobs = 1;
    // With one job the share is count + 1 and at least 128, so a single pass of the loop covers
    // everything: 300 objects give a share of 301 and a range from 0 to 300. With no objects the
    // loop is skipped, but events 4 and 5 still run.
    const int perJob = std::max(count / jobs + 1, 128);
    for (int first = 0; first < count; first += perJob)
    {
        DeferredRenderLoopScratch scratch;
        scratch.context = &context;
        scratch.loop = &c;
        scratch.table = &table;
        scratch.stencil = gbufferStencil;
        scratch.passContext = &passContext;
        scratch.first = first;
        scratch.last = std::min(count, first + perJob);
        stats.gbufferObjects += DeferredGBufferJob(scratch, ShaderLab::kLightModeDeferred,
                                                   ShaderLab::kRenderPathDeferred);
    }
    RunCameraEvent(context, 5, &stats);
}

// Decodes the LDR light buffer onto the camera target with a full-screen quad, between camera
// events 8 and 9. The wireframe mode and matrices are saved and put back, because the forward
// objects follow with the camera's own setup.
void RenderFinalPass(RenderLoopContext& context, Material& material, RenderTexture* target, RenderTexture* lightBuffer,
                     DeferredLoopStats* stats)
{
    GfxDevice& device = GetGfxDevice();
    const PropertyIDs& ids = IDs();
    ShaderPassContext& passContext = GetDefaultPassContext();
    ActivateCameraTarget(context, target);
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    // The value 128 is the stencil bit the decode uses to tell drawn pixels from background.
    passContext.properties.SetFloat(ids.stencilNonBackground, 128.0f);
    // Colour only: the depth and stencil of the G-buffer pass serve the
    // decode's stencil test and the forward objects drawn afterwards.
    ClearCamera(context, true);
    if (lightBuffer != nullptr)
        lightBuffer->SetTextureProperty(passContext.properties, ids.lightBuffer);
    else
        SetWhiteOrBlack(passContext.properties, ids.lightBuffer, false);
    RunCameraEvent(context, 8, stats);
    const Matrix4x4f projection = device.GetProjectionMatrix(), view = device.GetViewMatrix(),
                     world = device.GetWorldMatrix();
    // The depth range from -1 to 100 contains the quad, whose vertices lie at z = 0.1.
    LoadFullScreenOrthoMatrix(device, -1.0f, 100.0f);
    device.SetWorldMatrix(Matrix4x4f::identity);
    if (ApplyMaterialPass(material, 1, passContext))
    {
        device.ImmediateBegin(2);
        const float c[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        for (const auto& v : c)
        {
            device.ImmediateTexCoordAll(v[0], v[1], 0);
            device.ImmediateVertex(v[0], v[1], 0.1f);
        }
        device.ImmediateEnd();
    }
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    RunCameraEvent(context, 9, stats);
    device.SetWireframe(wireframe);
    if (stats != nullptr)
        stats->finalPass = true;
}
} // namespace

// Runs the whole deferred path. The order is fixed: sort, classify, G-buffer, depth, reflections,
// lights, then the decode, each step using what the one before left behind. False tells the caller
// that the targets could not be made and the camera must be drawn by the forward loop; true means
// the path is finished, with forwardObjects left to draw.
bool RenderDeferred(RenderLoopContext& context, const dynamic_array<RenderObjectRecord>& opaque,
                    dynamic_array<RenderObjectRecord>& forwardObjects, CullResults& cullResults,
                    DeferredOutputs& outputs, DeferredLoopStats* statsOut)
{
    DeferredLoopStats stats;
    outputs = DeferredOutputs();
    const BuiltinShaderSettings* setting = GetBuiltinSetting(kBuiltinShaderDeferred);
    Material* material = setting != nullptr ? EnsureBuiltinShaderMaterial(*setting, g_DeferredMaterial, 2) : nullptr;
    if (material == nullptr)
    {
        // Nothing drawn, nothing handed back.
        FinishLoopStats(stats);
        if (statsOut != nullptr)
            *statsOut = stats;
        return true;
    }
    stats.ran = true;
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const RenderLoopCameraHooks& cameraHooks = GetRenderLoopCameraHooks();
    const DeferredRenderHooks& hooks = GetDeferredRenderHooks();
    const PropertyIDs& ids = IDs();
    ShaderPassContext& passContext = GetDefaultPassContext();

    DeferredCameraData camera;
    if (hooks.getCameraData != nullptr)
        hooks.getCameraData(context.camera, camera);
    dynamic_array<DeferredLightRecord> lights(kMemTempAlloc);
    int mainLight = -1;
    if (hooks.getVisibleLights != nullptr)
        hooks.getVisibleLights(cullResults, lights, &mainLight);
    // Lightmapped objects cannot take such a main light from the light pass, so this value makes
    // classification send them to the forward loop.
    const bool mainLightMixed =
        mainLight >= 0 && (lights[size_t(mainLight)].lightmappingMode == 1 ||
                           lights[size_t(mainLight)].type == kDeferredLightArea);

    // The loop's keyword changes (LOD fade, lightmaps, instancing) end with it.
    const ShaderKeywordMask savedKeywords = passContext.keywords;
    DeferredRenderLoop c;
    c.objects.assign(opaque.begin(), opaque.end());
    SortOpaque(context, c.objects, false);
    forwardObjects.clear();
    DeferredClassifyJob(context, c, forwardObjects, mainLightMixed, ShaderLab::kRenderPathDeferred);

    SetGlobalVector(passContext.properties, ids.shadowFadeCenterAndType, camera.shadowFadeCenterAndType);
    float ambient[4] = {camera.ambient[0], camera.ambient[1], camera.ambient[2], camera.ambient[3]};
    if (camera.linearColorSpace)
        for (int i = 0; i < 3; ++i)
            ambient[i] = SRGBToLinear(ambient[i]);
    SetGlobalVector(passContext.properties, ids.ambient, ambient);

    RenderTexture* target = cameraHooks.getCurrentTarget != nullptr ? cameraHooks.getCurrentTarget(context.camera)
                                                                    : nullptr;
    // The target must exist on the device before its colour and depth surfaces are fetched below.
    if (target != nullptr)
        target->Create();
    // Built once and shared: the G-buffer pass writes stencil references from it and the light
    // plans test against them, so both must see the same table.
    LightLayerStencilTable table;
    BuildLightLayerStencilTable(lights.data(), int(lights.size()), table);
    const BuiltinShaderSettings* reflectionSetting = GetBuiltinSetting(kBuiltinShaderDeferredReflections);
    Material* reflections = reflectionSetting != nullptr
                                ? EnsureBuiltinShaderMaterial(*reflectionSetting, g_ReflectionsMaterial, 1)
                                : nullptr;
    // Decides who handles reflections. When true, the G-buffer objects get black probes and
    // RenderReflections adds the probes later; when false, each object samples its own probes
    // while it is drawn.
    stats.reflections = reflections != nullptr && reflectionSetting->IsEnabled();
    CaptureGBufferInputs(c, cullResults, stats.reflections);
    // These fade values serve the G-buffer objects; the camera's full shadow fade replaces them
    // before the lights.
    const float lightmapFade[4] = {camera.shadowFade[0], camera.shadowFade[1], 1, 1};
    SetGlobalVector(passContext.properties, ids.lightmapFade, lightmapFade);

    // G-buffer targets. A target the pool cannot supply (or the device
    // cannot create) leaves the camera to the forward loop.
    int width = 0, height = 0;
    GetCameraTargetSize(context, width, height);
    const int wideFormat = caps.renderTextureFormatSupport[kFormatARGB2101010] ? kFormatARGB2101010 : kFormatARGB32;
    const int formats[4] = {kFormatARGB32, kFormatARGB32, wideFormat, wideFormat};
    const int readWrite[4] = {0, 0, 1, 1};
    // HDR lights go straight into the camera's target, which takes the place of the fourth buffer.
    // Without a target there is nothing to put there, so an HDR camera drawing to the screen uses
    // the LDR path with its final decode.
    const bool hdr = camera.hdr && target != nullptr;
    RenderTexture* rt[4] = {};
    RenderBufferManager& pool = GetRenderBufferManager();
    bool complete = true;
    for (int i = 0; i < 4; ++i)
    {
        if (i == 3 && hdr)
        {
            rt[3] = target;
            continue;
        }
        rt[i] = pool.GetTempBuffer(width, height, 0, formats[i], 0, readWrite[i]);
        if (rt[i] == nullptr)
        {
            // The loop goes on after a failure; the clean-up below releases each slot that was
            // filled and skips the null ones.
            complete = false;
            continue;
        }
        rt[i]->SetName("Deferred GBuffer");
        rt[i]->SetFilterMode(0);
        if (!rt[i]->Create())
            complete = false;
    }
    if (!complete)
    {
        // The camera's target can sit in slot 3 but does not belong to the pool, so it must not be
        // released.
        for (int i = 0; i < 4; ++i)
            if (rt[i] != nullptr && rt[i] != target)
                pool.ReleaseTempBuffer(rt[i]);
        // The forward loop has to draw every opaque object now, so the partial list from
        // classification is dropped, and the keywords are put back as on the normal way out.
        forwardObjects.clear();
        stats.fellBackToForward = true;
        passContext.keywords = savedKeywords;
        FinishLoopStats(stats);
        if (statsOut != nullptr)
            *statsOut = stats;
        return false;
    }
    for (int i = 0; i < 4; ++i)
        if (rt[i] != target)
            SetBuiltinRenderTexture(*context.loop, kGBufferFirstBuiltinID + i, rt[i]);

    RenderSurfaceBase* depth = CameraDepthSurface(target);
    RenderSurfaceBase* colors[4];
    for (int i = 0; i < 4; ++i)
        colors[i] = rt[i]->GetColorSurface();
    RenderGBuffer(context, c, camera, table, target, rt, hdr, passContext, stats);
    outputs.depthTexture = rt[0];
    // Must come before the bounds are copied to the stats and handed to the lights, which start
    // their shadow jobs with them.
    WidenBounds(c);
    for (int a = 0; a < 3; ++a)
    {
        stats.receiverMin[a] = c.receiverMin[a];
        stats.receiverMax[a] = c.receiverMax[a];
    }
    stats.receiversInForward = c.receiversInForward;

    // Depth of the forward objects and the camera depth texture.
    const bool depthMode0 = (context.parameters.depthTextureMode & 1) != 0;
    const bool mainDirectionalShadows =
        camera.mainLightDirectionalShadows || (mainLight >= 0 && lights[size_t(mainLight)].type == kDeferredLightDirectional &&
                                               lights[size_t(mainLight)].shadowType != 0);
    // Forward objects are not in the G-buffer, so their depth is drawn separately when a depth
    // texture or a directional main light's shadows need the depth of the whole scene.
    if (caps.hasNativeDepthTexture && (depthMode0 || mainDirectionalShadows))
        RenderForwardObjectsDepth(context, forwardObjects, colors[0], depth, target, depthMode0);
    // Drawing the forward depth may have changed the bound targets, so the G-buffer set is bound
    // again.
    if (hdr)
        RenderTexture::SetActiveTargets(4, colors, depth, rt[0], 0, -1, 0, 1);
    // Until a resolved texture exists, outputs.depthTexture is the first G-buffer target;
    // depthResolved tells the caller which of the two it received.
    if (RenderTexture* resolved = ResolveDeferredDepthTexture(context, target, width, height))
    {
        outputs.depthTexture = resolved;
        outputs.depthResolved = true;
        stats.depthResolved = true;
    }
    if (caps.hasNativeDepthTexture && outputs.depthResolved)
    {
        outputs.depthTexture->SetTextureProperty(passContext.properties, ids.cameraDepthTexture);
        outputs.depthTexture->SetTextureProperty(passContext.properties, ids.lastCameraDepthTexture);
    }
    for (int i = 0; i < 4; ++i)
        rt[i]->SetTextureProperty(passContext.properties, ids.gbuffer[i]);

    // RenderReflections is evaluated first as an argument. If it fails and gives null,
    // CompositeReflections returns at once and the lights are still drawn.
    if (stats.reflections)
        CompositeReflections(context, camera, RenderReflections(context, camera, target, &stats), rt[3], target);

    SetGlobalVector(passContext.properties, ids.lightmapFade, camera.shadowFade);
    // The inputs hold pointers to locals of this function, among them the light list, the table
    // and the receiver bounds, so they may be used only until it returns.
    LightingInputs inputs;
    inputs.camera = context.camera;
    inputs.cameraData = &camera;
    inputs.lights = &lights;
    inputs.mainLight = mainLight;
    inputs.table = &table;
    inputs.lightBuffer = rt[3];
    inputs.depthSurface = depth;
    inputs.material = material;
    inputs.hdr = hdr;
    inputs.cullResults = &cullResults;
    inputs.receiverMin = c.receiverMin;
    inputs.receiverMax = c.receiverMax;
    inputs.receiversInForward = c.receiversInForward;
    rt[2]->SetTextureProperty(passContext.properties, ids.cameraNormalsTexture);
    rt[2]->SetTextureProperty(passContext.properties, ids.lastCameraNormalsTexture);
    stats.lightsDrawn = RenderLighting(context, inputs, &stats);

    // With HDR the lights are already in the camera's target and nothing has to be decoded. The
    // two events of the final pass run all the same, so command buffers attached to them work in
    // both modes.
    if (hdr)
    {
        RunCameraEvent(context, 8, &stats);
        RunCameraEvent(context, 9, &stats);
    }
    else
        RenderFinalPass(context, *material, target, rt[3], &stats);

    if ((context.parameters.depthTextureMode & 2) != 0)
        outputs.depthNormalsTexture = RenderCameraDepthNormals(context, width, height);
    // The steps above may have left another target bound. The camera's must be active before the
    // stencil clear and for the forward objects that follow.
    ActivateCameraTarget(context, target);
    if (camera.clearStencilAfterLighting)
    {
        const float black[4] = {0, 0, 0, 0};
        // Flag 4 clears only the stencil, so colour and depth remain for the forward objects.
        device.Clear(4, black, 1.0f, 0);
    }
    device.SetViewMatrix(context.worldToCamera);
    device.SetStencilState(MakeStencilState(device, false, 8, 0xFF, 0xFF, 0, 0, 0), 0);
    passContext.keywords = savedKeywords;
    FinishLoopStats(stats);
    if (statsOut != nullptr)
        *statsOut = stats;
    return true;
}
