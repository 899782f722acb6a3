/*
 * Runs one camera's frame and owns the state that lives as long as it. CreateRenderLoopContext
 * must come first: it ties a reference-counted context to the CameraRenderLoop and to the scene.
 * RunCameraRenderLoop then copies the view values into the context, builds the opaque and
 * transparent record lists from them, and draws opaque objects, skybox, motion vectors, opaque
 * image filters and transparent objects in that order. Work that belongs to the camera or to
 * lighting is reached through two global hook tables. ReleaseCameraRenderLoopTargets ends the
 * cycle by returning the textures and dropping the context.
 */
#include "Runtime/RenderLoops/RenderLoopContext.h"

#include <new>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/RenderLoops/DeferredShading.h"
#include "Runtime/RenderLoops/DepthPass.h"
#include "Runtime/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/RenderLoops/RenderNodeRoutines.h"
#include "Runtime/Renderers/CullResults.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// Setting hooks replaces the whole table, so a caller that wants to change one callback must start
// from a copy of the current one. Each callback may be null and is tested before it is called.
RenderLoopCameraHooks g_CameraHooks;
RenderLoopLightingHooks g_LightingHooks;
} // namespace

void SetRenderLoopCameraHooks(const RenderLoopCameraHooks& hooks)
{
    g_CameraHooks = hooks;
}

const RenderLoopCameraHooks& GetRenderLoopCameraHooks()
{
    return g_CameraHooks;
}

void SetRenderLoopLightingHooks(const RenderLoopLightingHooks& hooks)
{
    g_LightingHooks = hooks;
}

const RenderLoopLightingHooks& GetRenderLoopLightingHooks()
{
    return g_LightingHooks;
}

RenderLoopContext::RenderLoopContext() = default;

RenderLoopContext::~RenderLoopContext()
{
    // The fence comes from DepthPass::PrepareFromList. It has to be synced before the scene
    // reference goes, because the node queue that the context points to is part of the scene.
    SyncJobFence(depthPassFence);
    if (scene != nullptr)
        scene->ReleaseReference();
    scene = nullptr;
}

CameraRenderLoop* CreateCameraRenderLoop()
{
    return NewWithLabel<CameraRenderLoop>(kMemRenderer);
}

void DestroyCameraRenderLoop(CameraRenderLoop* loop)
{
    if (loop == nullptr)
        return;
    // Textures and context go first, while the loop that lists them still exists.
    ReleaseCameraRenderLoopTargets(*loop);
    DeleteObjectWithLabel(loop, kMemRenderer);
}

// Replaces the loop's context with a new one. The loop holds the reference that
// ReleaseCameraRenderLoopTargets drops later, so the returned pointer is borrowed: a caller that
// keeps it longer must add a reference of its own.
RenderLoopContext* CreateRenderLoopContext(void* camera, const CameraRenderingParameters& parameters,
                                           SharedRendererScene& scene, CameraRenderLoop& loop)
{
    if (loop.context != nullptr)
        loop.context->ReleaseReference();
    void* block = AllocateAligned(sizeof(RenderLoopContext), 16, kMemTempJobAlloc, kAllocateOptionNone, "", __LINE__);
    RenderLoopContext* context = new (block) RenderLoopContext();
    context->camera = camera;
    context->parameters = parameters;
    // Matched by the release in the destructor. The two queue pointers below point into the scene
    // and are valid only as long as this reference is held.
    scene.AddRef();
    context->scene = &scene;
    context->nodeQueue = &scene.nodeQueue;
    context->secondQueue = &scene.secondQueue;
    context->loop = &loop;
    loop.context = context;
    return context;
}

namespace
{
// One record per visible (node, material) pair. The loop reads the view
// and camera from locals (stores into the records cannot alias them) and
// writes opaque records in place; the replacement form is its own copy so
// the common one carries none of its state.
template <bool kReplace> void CollectRenderObjects(RenderLoopContext& context, Shader* replacement, int replacementTag)
{
    // Reads worldToCamera, cameraPosition and orthographicSort from the context, so
    // RunCameraRenderLoop has to set them before the lists are built.
    const RenderNodeQueue& queue = *context.nodeQueue;
    const RenderNode* nodes = queue.GetNodes();
    const int count = queue.GetRendererNodeCount();
    const Matrix4x4f& view = context.worldToCamera;
    // The third row of the view matrix is enough to get the view-space z of a point, which saves a
    // full transform per node.
    const float v0 = view.Get(2, 0), v1 = view.Get(2, 1), v2 = view.Get(2, 2), v3 = view.Get(2, 3);
    const Vector3f eye = context.cameraPosition;
    const bool orthographic = context.orthographicSort;
    dynamic_array<RenderObjectRecord>& opaque = context.opaque;
    // Mostly one opaque record per node: room for that, trimmed at the end.
    opaque.resize_uninitialized(size_t(count));
    RenderObjectRecord* out = opaque.data();
    size_t used = 0, room = opaque.size();
    for (int i = 0; i < count; ++i)
    {
        const RenderNode& node = nodes[i];
        const RenderNodeMaterial* materials = node.materials;
        // Nodes with shadow casting mode 3 or without a material array get no record in either
        // list.
        if (GetNodeShadowCastingMode(node.flags) == 3 || materials == nullptr)
            continue;
        const Vector3f c = node.worldAABB.center;
        const float z = v0 * c.x + v1 * c.y + v2 * c.z + v3;
        const float dx = c.x - eye.x, dy = c.y - eye.y, dz = c.z - eye.z;
        // Both forms shrink as the object gets farther away. With the eye at the origin, an
        // identity view, a centre of (0, 3, -4) and a bias of 2, perspective gives -(9 + 16) - 2 =
        // -27 and orthographic gives -4 - 2 = -6. The squared distance avoids a square root and
        // keeps the same order before the bias.
        const float sortDistance = (orthographic ? z : -(dx * dx + dy * dy + dz * dz)) - node.sortBias;
        const int staticCount = node.staticBatchInfo.subMeshCount;
        const uint32_t staticKey = uint32_t(GetNodeStaticBatchKey(node)) << 16;
        const int materialCount = node.materialCount;
        // One record's worth of a material slot.
        auto emit = [&](int j)
        {
            const SharedMaterialData* material = materials[j].sharedData;
            if (material == nullptr)
                return;
            Shader* shader = kReplace ? replacement : material->shader;
            const ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
            if (runtime == nullptr)
                return;
            int subShader = -1;
            if constexpr (kReplace)
            {
                // The choice depends on the material's own shader as well as on the replacement
                // and the tag. A negative index means that nothing in the replacement matches, and
                // the object is left out.
                subShader = GetReplacementSubShaderIndex(material->shader, replacement, replacementTag, material);
                if (subShader < 0)
                    return;
            }
            // A negative custom queue means the material sets none. The shader's queue then
            // applies or, with a replacement, that of the chosen sub-shader.
            int renderQueue = materials[j].customRenderQueue;
            if (renderQueue < 0)
                renderQueue = kReplace ? runtime->GetSubShaderQueue(subShader) : runtime->queue;
            // With a static batch, slots beyond its sub-mesh count reuse the last sub-mesh:
            // firstSubMesh 5, a count of 2 and three materials give subsets 5, 6 and 6. Without
            // one the subset is the slot itself.
            const uint16_t subset =
                staticCount > 0 ? uint16_t(node.staticBatchInfo.firstSubMesh + (j < staticCount ? j : staticCount - 1))
                                : uint16_t(j);
            // Opaque slots come from resize_uninitialized and hold garbage until this runs, so a
            // field added to the record must be set here too.
            auto fill = [&](RenderObjectRecord& r)
            {
                r.shader = shader;
                r.materialSortKey = uint32_t(material->materialInstanceID);
                r.nodeIndex = uint32_t(i);
                r.renderQueue = int16_t(renderQueue);
                r.subsetIndex = subset;
                r.subShaderIndex = int16_t(subShader);
                r.materialSlot = uint16_t(j);
                r.sortDistance = sortDistance;
                // Visible points have a negative view-space z, so the sign is turned to get a
                // positive distance in front of the camera.
                r.distanceAlongView = -z;
                // The static batch key fills the upper 16 bits and the subset the lower ones: key
                // 3 with subset 6 gives 0x00030006. Records compare equal only if both parts do.
                r.batchKey = uint32_t(subset) | staticKey;
                r.reserved = 0;
            };
            if (renderQueue > kOpaqueQueueLast)
            {
                RenderObjectRecord r;
                fill(r);
                context.transparent.push_back(r);
                return;
            }
            // Only nodes with several materials can use up the room. 10 full slots grow to 10 * 2
            // + 16 = 36; the + 16 makes growth work from zero as well. The storage may move, so
            // out and room are read again, and if the array did not grow the record is dropped
            // instead of written past the end.
            if (used == room)
            {
                opaque.resize_uninitialized(used * 2 + 16);
                out = opaque.data();
                room = opaque.size();
                if (used == room)
                    return;
            }
            fill(out[used++]);
        };
        // Mostly a single material: no loop around it.
        if (materialCount == 1)
            emit(0);
        else
            for (int j = 0; j < materialCount; ++j)
                emit(j);
    }
    // Cuts off the slots that were reserved but not filled, which still hold garbage.
    opaque.resize_uninitialized(used);
}
} // namespace

void BuildRenderObjectLists(RenderLoopContext& context, Shader* replacement, int replacementTag)
{
    // Transparent records are appended with push_back, so without clearing, a second build on the
    // same context would add to the old list.
    context.opaque.clear();
    context.transparent.clear();
    if (replacement != nullptr)
        CollectRenderObjects<true>(context, replacement, replacementTag);
    else
        CollectRenderObjects<false>(context, nullptr, replacementTag);
}

void RenderImageFilters(CameraRenderLoop& loop, RenderTexture* source, bool opaque)
{
    RenderLoopContext* context = loop.context;
    if (context == nullptr)
        return;
    // The command buffer calls bracket the filters: 12 before and 13 after in the opaque phase, 18
    // and 19 in the final one. Each call gets a fresh temporary node queue that is gone when its
    // block ends.
    if (g_CameraHooks.executeCommandBuffers != nullptr)
    {
        RenderNodeQueue temporary(kMemTempAlloc);
        g_CameraHooks.executeCommandBuffers(context->camera, opaque ? 12 : 18, &temporary);
    }
    // The final phase runs without filters too: a camera that drew into an
    // intermediate texture (deferred, HDR) has it copied to its target there.
    if (g_CameraHooks.runImageFilters != nullptr &&
        (!opaque || (g_CameraHooks.hasImageFilters != nullptr && g_CameraHooks.hasImageFilters(context->camera, opaque))))
        g_CameraHooks.runImageFilters(context->camera, opaque, source);
    if (g_CameraHooks.executeCommandBuffers != nullptr)
    {
        RenderNodeQueue temporary(kMemTempAlloc);
        g_CameraHooks.executeCommandBuffers(context->camera, opaque ? 13 : 19, &temporary);
    }
}

namespace
{
constexpr int kCameraDepthTextureSlot = 3;
constexpr uint32_t kSetupNoStereoEye = 128;

Shader* DepthNormalsShader()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    // The settings give an instance ID that may lead to no object or to one of another type; both
    // end as null, and the caller then leaves out the depth-normals pass.
    Object* o =
        DereferenceInstanceID(settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).GetShaderInstanceID());
    return o != nullptr && o->Is<Shader>() ? static_cast<Shader*>(o) : nullptr;
}

// Called after each prepass that has bound other render targets, so that drawing goes on with the
// camera's setup. The hook takes the phase inverted: true for the transparent one.
void RestoreCameraSetup(RenderLoopContext& context, bool opaquePhase)
{
    if (g_CameraHooks.restoreRenderSetup != nullptr)
        g_CameraHooks.restoreRenderSetup(context.camera, 0, !opaquePhase);
}
} // namespace

// Draws the listed objects into the depth texture and the depth-normals texture, each under its
// own conditions. A null colorTarget or an empty list ends both halves. The depth half also needs
// a device without native depth textures, mode bit 1, skipDepth off and a depth surface to draw
// into.
void RenderDepthAndDepthNormals(RenderLoopContext& context, RenderTexture* colorTarget,
                                RenderTexture* depthNormalsTarget, const dynamic_array<RenderObjectRecord>& list,
                                bool targetHasOwnDepth, bool skipDepth, bool opaquePhase)
{
    if (colorTarget == nullptr || list.empty())
        return;
    RenderTexture* cameraDepth = context.loop != nullptr ? context.loop->builtinTextures[kCameraDepthTextureSlot] : nullptr;
    const uint32_t mode = context.parameters.depthTextureMode;
    if (context.nodeQueue == nullptr)
        return;
    if (!skipDepth && !GetGraphicsCaps().hasNativeDepthTexture && (mode & 1) != 0 &&
        (targetHasOwnDepth || cameraDepth != nullptr))
    {
        if (targetHasOwnDepth)
            RenderTexture::SetActive(colorTarget);
        else
        {
            // The colour target has no depth of its own here, so its colour surface is paired with
            // the depth surface of the camera depth texture in slot 3. The condition above makes
            // sure that this slot is filled.
            RenderSurfaceBase* color = colorTarget->GetColorSurface();
            RenderTexture::SetActiveTargets(1, &color, cameraDepth->GetDepthSurface(), colorTarget, 0, -1, 0, 0);
        }
        DepthPass::PrepareFromList(list, context, context.depthPassFence, true, GetDefaultPassContext());
        RestoreCameraSetup(context, opaquePhase);
    }
    Shader* normals = depthNormalsTarget != nullptr && (mode & 2) != 0 ? DepthNormalsShader() : nullptr;
    if (normals != nullptr)
    {
        RenderSurfaceBase* color = depthNormalsTarget->GetColorSurface();
        RenderSurfaceBase* depth =
            cameraDepth != nullptr ? cameraDepth->GetDepthSurface() : depthNormalsTarget->GetDepthSurface();
        RenderTexture::SetActiveTargets(1, &color, depth, depthNormalsTarget, 0, -1, 0, 0);
        ReplacementPass::PrepareFromList(list, context, normals, "RenderType", GetDefaultPassContext());
        RestoreCameraSetup(context, opaquePhase);
    }
}

// Draws what a deferred loop handed back. An empty list returns before fog is touched, so the on
// and off calls stay paired.
void RenderForwardOnlyObjects(int renderingPath, RenderLoopContext& context, CullResults& cullResults,
                              bool targetHasOwnDepth, RenderTexture* colorTarget, RenderTexture* depthNormalsTarget,
                              const dynamic_array<RenderObjectRecord>& list)
{
    if (list.empty())
        return;
    // Deferred-shaded objects carry no fog; the ones drawn forward next to
    // them must match.
    const bool fogOff = renderingPath == kRenderPathDeferredShading && g_LightingHooks.setFogEnabled != nullptr;
    // The hook returns the former state, which is put back right after the draw. Without that, the
    // skybox and the transparent objects would be drawn with fog still off.
    const bool fog = fogOff ? g_LightingHooks.setFogEnabled(false) : false;
    RenderForward(context, list, cullResults, true, true, false, kSetupNoStereoEye, renderingPath);
    if (fogOff)
        g_LightingHooks.setFogEnabled(fog);
    // skipDepth is true, so only the depth-normals half can run for these objects.
    RenderDepthAndDepthNormals(context, colorTarget, depthNormalsTarget, list, targetHasOwnDepth, true, true);
}

void SetCameraMatricesForPass(const RenderLoopContext& context, bool useRegularProjection)
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(context.parameters.worldToCamera);
    device.SetProjectionMatrix(useRegularProjection ? context.parameters.projection
                                                    : context.parameters.nonJitteredProjection);
}

// Takes no reference of its own, and p points into the context, so no hook called from here may
// replace or release loop.context before this returns.
void RunCameraRenderLoop(CameraRenderLoop& loop, int renderingPath, CullResults& cullResults,
                         const void* shadowCullData, bool skipCallbackNodes, Shader* replacementShader,
                         int replacementTag)
{
    RenderLoopContext* context = loop.context;
    if (context == nullptr)
        return;
    context->shadowCullData = shadowCullData;
    GfxDevice& device = GetGfxDevice();
    const bool wireframe = device.GetWireframe();

    const CameraRenderingParameters& p = context->parameters;
    // These values feed the sort distances and must be in place before BuildRenderObjectLists
    // runs.
    context->worldToCamera = p.worldToCamera;
    for (int i = 0; i < 4; ++i)
        context->viewport[i] = p.viewport[i];
    context->cameraPosition = p.position;
    // Sort mode 2 forces sorting by view depth and mode 1 by distance from the eye; other values
    // follow the camera. A perspective camera with mode 2 is therefore sorted like an orthographic
    // one.
    context->orthographicSort = p.transparencySortMode == 2   ? true
                                : p.transparencySortMode == 1 ? false
                                                              : p.orthographic;
    context->skipCallbackNodes = skipCallbackNodes;
    context->hasReplacementShader = replacementShader != nullptr;
    BuildRenderObjectLists(*context, replacementShader, replacementTag);
    device.SetSRGBWrite(GetActiveColorSpace() == 1);

    // Anything but vertex-lit maps to plain forward, so a deferred camera whose loop could not run
    // gets a path that RenderForward can draw.
    const int forwardPath = renderingPath == kRenderPathVertexLit ? kRenderPathVertexLit : kRenderPathForwardValue;
    bool forwardOpaque = true;
    DeferredOutputs outputs;
    if (renderingPath == kRenderPathDeferredShading || renderingPath == kRenderPathLightPrePass)
    {
        // The deferred loops hand back what they could not draw; a deferred
        // loop without its G-buffer leaves the whole camera to forward.
        dynamic_array<RenderObjectRecord> leftover(renderingPath == kRenderPathDeferredShading ? kMemTempJobAlloc
                                                                                               : kMemTempAlloc);
        // RenderLightPrepass reports no failure, so ran can turn false only for deferred shading.
        bool ran = true;
        if (renderingPath == kRenderPathDeferredShading)
            ran = RenderDeferred(*context, context->opaque, leftover, cullResults, outputs);
        else
            RenderLightPrepass(*context, context->opaque, leftover, cullResults, outputs);
        if (ran)
        {
            forwardOpaque = false;
            RenderForwardOnlyObjects(renderingPath, *context, cullResults, outputs.depthResolved,
                                     outputs.depthTexture, outputs.depthNormalsTexture, leftover);
        }
        else
            outputs = DeferredOutputs();
    }
    if (forwardOpaque)
        RenderForward(*context, context->opaque, cullResults, true, false, true, 0, forwardPath);
    if (g_CameraHooks.renderSkybox != nullptr)
        g_CameraHooks.renderSkybox(context->camera);
    if (g_CameraHooks.renderMotionVectors != nullptr)
        g_CameraHooks.renderMotionVectors(context->camera);
    // Asked for only after the skybox and motion-vector hooks, so the filters get the target as it
    // stands at this point.
    RenderTexture* current =
        g_CameraHooks.getCurrentTarget != nullptr ? g_CameraHooks.getCurrentTarget(context->camera) : nullptr;
    RenderImageFilters(loop, current, true);
    SetCameraMatricesForPass(*context, !p.jitterTransparent);
    RenderForward(*context, context->transparent, cullResults, false, false, false, 0, forwardPath);
    RenderDepthAndDepthNormals(*context, outputs.depthTexture, outputs.depthNormalsTexture, context->transparent,
                               outputs.depthResolved, false, false);
    // Later users of the device find the regular projection again, whichever one the transparent
    // phase was drawn with.
    SetCameraMatricesForPass(*context, true);
    device.SetWireframe(wireframe);
}

void ReleaseCameraRenderLoopTargets(CameraRenderLoop& loop)
{
    // Each slot is cleared as its texture goes back, so a second call, such as the one in
    // DestroyCameraRenderLoop, releases nothing twice.
    for (int i = 0; i < kBuiltinRenderTextureSlots; ++i)
        if (loop.builtinTextures[i] != nullptr)
        {
            GetRenderBufferManager().ReleaseTempBuffer(loop.builtinTextures[i]);
            loop.builtinTextures[i] = nullptr;
        }
    // A grab of this render must not be taken for the next one's.
    GrabPass::ReleaseTextures();
    if (loop.context != nullptr)
        loop.context->ReleaseReference();
    loop.context = nullptr;
}

// Stores the pointer without taking a reference. ReleaseCameraRenderLoopTargets later passes it to
// ReleaseTempBuffer, so only textures from the render buffer manager belong here. An id out of
// range is ignored, and null empties the slot.
void SetBuiltinRenderTexture(CameraRenderLoop& loop, int id, RenderTexture* texture)
{
    if (id >= 0 && id < kBuiltinRenderTextureSlots)
        loop.builtinTextures[id] = texture;
}

RenderTexture* GetBuiltinRenderTexture(CameraRenderLoop& loop, int id)
{
    // Id 1 stands for whatever target is active at the moment of the call, so a texture stored in
    // slot 1 is not returned here. Other ids read their slot, and one out of range gives null.
    if (id == 1)
        return RenderTexture::GetActive(0);
    return id >= 0 && id < kBuiltinRenderTextureSlots ? loop.builtinTextures[id] : nullptr;
}
