// Camera rendering: the render steps around the render loop, the render
// target and viewport set-up, the built-in camera constants, clears, the
// rendering-path and HDR decisions, script renders and cubemap renders.

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GUIElements.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Camera/CameraDepthTextures.h"
#include "Runtime/Camera/CommandBufferEvents.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/RenderLoops/BillboardCameraHook.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Cubemap.h"

namespace
{
// The lookup writes the index only when it knows the name. An unknown name turns into -1, which
// PutVector drops, so a constant the table lacks is skipped rather than written to a random slot.
int BuiltinVector(const char* name)
{
    int index;
    return FindBuiltinVectorParam(name, index) ? index : -1;
}

int BuiltinMatrix(const char* name)
{
    int index;
    return FindBuiltinMatrixParam(name, index) ? index : -1;
}

void PutVector(GfxDevice& device, int index, const Vector4f& v)
{
    if (index >= 0)
        device.GetBuiltinValues().vectors[index] = v;
}

void PutMatrix(GfxDevice& device, int index, const Matrix4x4f& m)
{
    if (index >= 0)
        device.GetBuiltinValues().matrices[index] = m;
}

// In a plain perspective or orthographic projection the first two entries of the third row are
// zero. A near plane tilted against the view axis makes depth depend on x or y, which shows up as
// a non-zero value there.
bool HasObliqueNearPlane(const Matrix4x4f& projection)
{
    return projection.Get(2, 0) != 0.0f || projection.Get(2, 1) != 0.0f;
}

int QualityAntiAliasing()
{
    QualitySettings* q = GetQualitySettingsPtr();
    return q != nullptr ? q->GetCurrent().antiAliasing : 0;
}
} // namespace

// Resolves the path the camera can really use. A setting of -1 takes the graphics tier's path, or
// forward when there are no graphics settings. The two deferred kinds then have to pass the
// capability and projection tests or fall back to forward, while other values are returned
// unchanged.
int Camera::CalculateRenderingPath()
{
    int p = m_RenderingPath;
    if (p == -1)
    {
        const GraphicsSettings* settings = GetGraphicsSettingsPtr();
        p = settings != nullptr ? settings->GetTierSettings(GetGraphicsCaps().graphicsTier).renderingPath
                                : kRenderPathForwardValue;
    }
    if (p != kRenderPathLightPrePass && p != kRenderPathDeferredShading)
        return p;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (p == kRenderPathLightPrePass ? !caps.renderingPath2Supported : !caps.renderingPath3Supported)
        return kRenderPathForwardValue;
    // Both deferred kinds need a perspective projection with an untilted near plane, so an
    // orthographic camera set to deferred shading ends up forward even on hardware that supports
    // deferred.
    if (m_Orthographic || HasObliqueNearPlane(GetProjectionMatrix()))
        return kRenderPathForwardValue;
    return p;
}

// Decides HDR and stores the answer in m_UsingHDR as well as returning it. Antialiasing rules HDR
// out on the forward path but not on the deferred ones: with 4x antialiasing and a supported
// format, a forward camera gets false and a deferred one true.
bool Camera::CalculateUsingHDR()
{
    bool hdr = false;
    if (m_HDR && IsGfxDevicePresent())
    {
        const int format = GetGfxDevice().GetDefaultHDRRenderTextureFormat();
        const GraphicsCaps& caps = GetGraphicsCaps();
        // The range test has to come first, because the format is used directly as an index into
        // the support table.
        const bool supported = format >= 0 && format < 23 && caps.renderTextureFormatSupport[format];
        const int path = CalculateRenderingPath();
        const bool deferred = path == kRenderPathLightPrePass || path == kRenderPathDeferredShading;
        hdr = supported && (QualityAntiAliasing() == 0 || deferred);
    }
    m_UsingHDR = hdr;
    return hdr;
}

// Tells whether the camera must draw into an intermediate texture during the render loop. Deferred
// paths need one regardless of filters. Without multisampling only opaque filters demand it; with
// multisampling any filter does, provided the device resolves multisampled textures by itself,
// otherwise the answer is false.
bool Camera::CalculateNeedsImageFilterTexture() const
{
    const int path = const_cast<Camera*>(this)->CalculateRenderingPath();
    if (path == kRenderPathLightPrePass || path == kRenderPathDeferredShading)
        return true;
    auto has = [&](bool opaque) { return HasImageFilters(opaque); };
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool multisampling = caps.hasMultiSample && QualityAntiAliasing() >= 2;
    if (!multisampling)
        return has(true);
    if (!caps.hasAutoMultiSampleResolve)
        return false;
    return has(true) || has(false);
}

// True means the camera draws straight into its target even if a filter texture exists. That is
// possible only when no filter texture is needed and the target is the back buffer, not a texture
// or a custom colour surface.
bool Camera::ShouldSkipImageFilterTexture(bool needsFilterTexture) const
{
    if (needsFilterTexture || GetTargetTexture() != nullptr)
        return false;
    if (m_TargetColorBuffers[0] != nullptr && IsGfxDevicePresent() &&
        m_TargetColorBuffers[0] != GetGfxDevice().GetBackBufferColorSurface())
        return false;
    const bool multisampling = GetGraphicsCaps().hasMultiSample && QualityAntiAliasing() >= 2;
    // A camera that does not clear colour must draw over what is already on screen. SetupRender
    // can copy old content into the intermediate texture only from a target texture, so such a
    // camera keeps drawing directly.
    if (!multisampling)
        return !(m_ClearFlags == kClearSkybox || m_ClearFlags == kClearSolidColor);
    return true;
}

// Writes the camera's built-in shader constants to the device. The view and projection matrices
// must already be set on the device, since the clip planes are computed from them; SetupRender
// calls this right after setting both.
void Camera::SetCameraShaderProps()
{
    if (!IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    const Vector3f position = GetPosition();
    const float n = GetProjectionNear(), f = GetProjectionFar();
    PutVector(device, BuiltinVector("_WorldSpaceCameraPos"), Vector4f(position.x, position.y, position.z, 0));
    PutVector(device, BuiltinVector("_ProjectionParams"),
              Vector4f(device.GetInvertProjectionMatrix() ? -1.0f : 1.0f, n, f, 1.0f / f));
    float rect[4];
    GetCameraTargetRect(rect);
    PutVector(device, BuiltinVector("_ScreenParams"),
              Vector4f(rect[2], rect[3], 1.0f + 1.0f / rect[2], 1.0f + 1.0f / rect[3]));
    // These factors let shaders turn a depth value d into linear depth as 1 / (x * d + y), a
    // fraction of the far distance. With near 1 and far 100 the normal layout gives x = -99 and y
    // = 100, so d = 0 yields 0.01 and d = 1 yields 1. Reversed depth gives x = 99 and y = 1, so
    // the same two results come from d = 1 and d = 0.
    const float r = f / n;
    if (GetGraphicsCaps().usesReverseZ)
        PutVector(device, BuiltinVector("_ZBufferParams"), Vector4f(r - 1.0f, 1.0f, (r - 1.0f) / f, 1.0f / f));
    else
        PutVector(device, BuiltinVector("_ZBufferParams"), Vector4f(1.0f - r, r, (1.0f - r) / f, 1.0f / n));
    // The test looks at the matrix and not at m_Orthographic, so a projection matrix set by hand
    // is classified by what it does. A last row of 0, 0, 0, 1 leaves w at 1, which means no
    // perspective divide.
    const Matrix4x4f& projection = GetProjectionMatrix();
    const bool ortho = projection.Get(3, 0) == 0 && projection.Get(3, 1) == 0 && projection.Get(3, 2) == 0 &&
                       projection.Get(3, 3) == 1;
    PutVector(device, BuiltinVector("zazav_OrthoParams"),
              Vector4f(m_OrthographicSize * m_Aspect, m_OrthographicSize, 0, ortho ? 1.0f : 0.0f));
    // Scaling from the left negates view-space z, so a point at z = -5 in the camera's own view
    // matrix has z = 5 in the matrix shaders get. The inverse is taken from the flipped matrix,
    // which keeps the pair consistent.
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    Matrix4x4f worldToCamera, cameraToWorld, inverseProjection;
    MultiplyMatrices4x4(flip, GetWorldToCameraMatrix(), worldToCamera);
    InvertMatrix4x4Full(worldToCamera, cameraToWorld);
    InvertMatrix4x4Full(projection, inverseProjection);
    PutMatrix(device, BuiltinMatrix("zazav_WorldToCamera"), worldToCamera);
    PutMatrix(device, BuiltinMatrix("zazav_CameraToWorld"), cameraToWorld);
    PutMatrix(device, BuiltinMatrix("zazav_CameraProjection"), projection);
    PutMatrix(device, BuiltinMatrix("zazav_CameraInvProjection"), inverseProjection);
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(device.GetProjectionMatrix(), device.GetViewMatrix(), viewProjection);
    Plane planes[6];
    ExtractProjectionPlanes(viewProjection, planes);
    // The array may be registered under either spelling of its first element. The remaining five
    // planes go into the slots that follow it, and the loop stops at the end of the vector table.
    const int clipPlanes = BuiltinVector("zazav_CameraWorldClipPlanes[0]") >= 0
                               ? BuiltinVector("zazav_CameraWorldClipPlanes[0]")
                               : BuiltinVector("zazav_CameraWorldClipPlanes0");
    if (clipPlanes >= 0)
        for (int i = 0; i < 6 && clipPlanes + i < kBuiltinVectorCount; ++i)
            PutVector(device, clipPlanes + i,
                      Vector4f(planes[i].normal.x, planes[i].normal.y, planes[i].normal.z, planes[i].distance));
}

// Prepares device and camera state for drawing: the HDR keyword, the texture to draw into,
// optionally the bound target and viewport, then matrices and constants. The flags choose the
// costly parts; with 0, as SavedRenderState uses it, no filter textures are prepared and no target
// is bound.
void Camera::SetupRender(uint32_t renderFlags)
{
    const bool hdr = CalculateUsingHDR();
    if (ShaderPassContext* context = GetGlobalShaderPassContextPtr())
    {
        // The keyword lives in the global pass context and outlasts this camera, so it has to be
        // switched off explicitly when HDR is not used.
        const ShaderKeyword k = ShaderKeywordRegistry::GetOrCreate("ZAZAV_HDR_ON");
        if (hdr)
            context->keywords.Enable(k);
        else
            context->keywords.Disable(k);
    }
    const bool needsFilterTexture = CalculateNeedsImageFilterTexture();
    if (renderFlags & kRenderFlagPrepareImageFilters)
        PrepareImageFilters(needsFilterTexture);
    // With image filters the camera draws into the first intermediate
    // texture (the opaque filters' output once they ran), else into its
    // own target.
    RenderTexture* target = GetTargetTexture();
    const ImageFilters::ImageFilterState& filters = GetImageFilters();
    RenderTexture* intermediate = nullptr;
    // The null test on the second texture matters: with no current target and no second texture
    // both pointers are null and equal, and the choice would fall on null instead of the first
    // texture.
    if (!ShouldSkipImageFilterTexture(needsFilterTexture) && filters.first != nullptr)
        intermediate = m_CurrentTargetTexture == filters.second && filters.second != nullptr ? filters.second
                                                                                               : filters.first;
    // A camera that keeps the old colour needs the target's content in the intermediate texture
    // before it draws. This is tied to the prepare flag because a later set-up in the same render
    // would otherwise copy over what has been drawn since.
    if (intermediate != nullptr && (renderFlags & kRenderFlagPrepareImageFilters) && target != nullptr &&
        (renderFlags & kRenderFlagNoTargetCopy) == 0 &&
        (m_ClearFlags == kClearDepthOnly || m_ClearFlags == kClearNothing))
    {
        ImageFilters::InitBlitMaterials();
        if (Material* copy = ImageFilters::GetBlitCopyMaterial())
            ImageFilters::BlitWithMaterial(GetDefaultPassContext(), target, intermediate, copy, -1, true, 0,
                                           Vector2f(1, 1), Vector2f(0, 0));
    }
    // Set before the device check, so the choice of texture is up to date even when there is no
    // device.
    m_CurrentTargetTexture = intermediate != nullptr ? intermediate : target;
    if (!IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    if (renderFlags & kRenderFlagSetRenderTarget)
    {
        bool onScreen = false;
        // Custom colour buffers count only when neither an intermediate nor a target texture was
        // chosen. If the first one is the back buffer itself, the ordinary branch below handles it
        // as an on-screen render.
        if (m_CurrentTargetTexture == nullptr && m_TargetColorBuffers[0] != nullptr &&
            m_TargetColorBuffers[0] != device.GetBackBufferColorSurface())
            RenderTexture::SetActiveTargets(int(m_TargetColorBufferCount), m_TargetColorBuffers, m_TargetDepthBuffer,
                                            m_TargetBufferTextures[0], 0, -1, 0, 0);
        else
        {
            RenderTexture::SetActive(m_CurrentTargetTexture);
            onScreen = m_CurrentTargetTexture == nullptr;
            // The shell's display surface, not the device's own back buffer,
            // is what reaches the screen: the player's binder selects it.
            if (onScreen && GetPlayerFrameServices().setBackBufferActive != nullptr)
                GetPlayerFrameServices().setBackBufferActive();
        }
        float rect[4];
        if (onScreen || device.GetActiveRenderColorSurface(0) == device.GetBackBufferColorSurface())
            GetCameraTargetRect(rect);
        else
            GetRenderTargetRect(rect);
        device.SetViewport(RoundRectToInt(rect[0], rect[1], rect[2], rect[3]));
    }
    // The order matters: SetCameraShaderProps reads both matrices back from the device, so setting
    // them later would leave the clip planes of the previous camera in the constants.
    device.SetProjectionMatrix(GetProjectionMatrix());
    device.SetViewMatrix(GetWorldToCameraMatrix());
    SetCameraShaderProps();
    if (BillboardCameraSetupFunction setup = GetBillboardCameraSetup())
        if (ShaderPassContext* context = GetGlobalShaderPassContextPtr())
        {
            QualitySettings* quality = GetQualitySettingsPtr();
            setup(context->keywords, device.GetBuiltinValues(),
                  quality != nullptr && quality->GetCurrent().billboardsFaceCameraPosition, GetWorldToCameraMatrix(),
                  GetPosition());
        }
}

// Clears what the clear flags ask for, limited to the camera's rectangle in the current target.
// With colorOnly the depth and stencil bits are removed, so a depth-only camera has nothing left
// to clear and returns early.
void Camera::Clear(bool colorOnly)
{
    if (!IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    // No skybox material yet: the skybox flag clears with the background.
    uint32_t bits = 0;
    switch (m_ClearFlags)
    {
    case kClearSkybox:
    case kClearSolidColor:
        bits = kGfxClearAll;
        break;
    case kClearDepthOnly:
        bits = kGfxClearDepth | kGfxClearStencil;
        break;
    default:
        bits = 0;
        break;
    }
    if (colorOnly)
        bits &= ~uint32_t(kGfxClearDepth | kGfxClearStencil);
    if (bits == 0)
        return;
    const float color[4] = {m_BackGroundColor.r, m_BackGroundColor.g, m_BackGroundColor.b, m_BackGroundColor.a};
    float rect[4];
    GetRenderTargetRect(rect);
    // The scissor keeps the clear inside the camera's rectangle, so cameras sharing the target do
    // not wipe each other's area. The earlier scissor state is put back afterwards, including
    // whether it was enabled at all.
    const bool hadScissor = device.IsScissorEnabled();
    const RectInt oldScissor = device.GetScissorRect();
    device.SetScissorRect(RoundRectToInt(rect[0], rect[1], rect[2], rect[3]));
    device.Clear(bits, color, 1.0f, 0);
    if (hadScissor)
        device.SetScissorRect(oldScissor);
    else
        device.DisableScissor();
}

void Camera::RenderSkybox()
{
    if (m_ClearFlags != kClearSkybox)
        return;
    Material* material = GetCameraSkyboxMaterial(*this);
    if (material == nullptr)
        return;
    // Events 14 and 15 are kCameraEventBeforeSkybox and kCameraEventAfterSkybox. They are replayed
    // only when a skybox is really drawn, so buffers attached there do not run for a camera that
    // lacks a skybox material.
    const RenderLoopCameraHooks& hooks = GetRenderLoopCameraHooks();
    if (hooks.executeCommandBuffers != nullptr)
        hooks.executeCommandBuffers(this, 14, nullptr);
    ::RenderSkybox(material, *this);
    if (hooks.executeCommandBuffers != nullptr)
        hooks.executeCommandBuffers(this, 15, nullptr);
}

void Camera::CleanupAfterRendering()
{
    if (ShadowMapCache* cache = GetShadowMapCache())
        ClearShadowMapCache(*cache);
    m_DepthTexture = nullptr;
    m_DepthNormalsTexture = nullptr;
}

// Draws one camera from finished cull results: callbacks, depth textures, the render loop,
// effects, filters, then clean-up. It opens a device frame if none is open but does not end it, so
// StandaloneRender and RenderToCubemap open their own first and know whether to end it.
void Camera::Render(CameraCullResults& results, uint32_t renderFlags)
{
    if (!IsValidToRender() || !results.isCulled)
        return;
    // The flag is raised before any callback runs, so a callback that tries to render the same
    // camera again ends up here instead of overwriting the state of the render in progress.
    if (m_IsRendering)
    {
        WriteLogMessage("Attempting to render from a camera that is currently rendering. Create a copy of the camera "
                        "(Camera.CopyFrom) if you wish to do this.",
                        0, "", 0, kLogWarning, GetInstanceID());
        return;
    }
    if (!IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();
    m_IsRendering = true;
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(this);

    if ((renderFlags & kRenderFlagReplacementShader) == 0)
    {
        // Culling has already been done, so renderers must not enter or leave the scene while user
        // code runs in OnPreRender.
        RendererScene* scene = GetRendererScene();
        if (scene != nullptr)
            scene->SetPreventAddRemoveRenderer(true);
        const int hideFlags = GetHideFlags();
        SetHideFlags(hideFlags | 0x40);
        if (GameObject* go = GetGameObjectPtr())
        {
            MessageData none;
            go->SendMessageAny(kOnPreRender, none);
        }
        // The bit is cleared only if it was not set before the message. The flags are read again
        // rather than restored from the saved copy, which keeps other changes the callback made to
        // them.
        if ((hideFlags & 0x40) == 0)
            SetHideFlags(GetHideFlags() & ~0x40);
        if (scene != nullptr)
            scene->SetPreventAddRemoveRenderer(false);
    }
    // The callback may have changed the camera so that it can no longer draw. The rendering flag
    // has to be dropped on this way out too, or later renders of the camera would be refused as
    // recursive.
    if (!IsValidToRender())
    {
        WriteLogMessage("After executing OnPreRender callback Camera is no longer valid to render.", 0, "", 0,
                        kLogWarning, GetInstanceID());
        m_IsRendering = false;
        return;
    }

    SharedRendererScene* shared = results.GetSharedRendererScene();

    // The path comes from the cull results and is not worked out again, so the loop matches what
    // was culled even if OnPreRender changed the setting. The matrices below are read from the
    // camera after that callback.
    const int path = results.renderPath;
    m_LastRenderingPath = path;
    CameraRenderingParameters parameters;
    parameters.worldToCamera = GetWorldToCameraMatrix();
    parameters.projection = GetProjectionMatrix();
    parameters.nonJitteredProjection = parameters.projection;
    parameters.worldToClip = GetWorldToClipMatrix();
    parameters.position = GetPosition();
    GetCameraTargetRect(parameters.viewport);
    parameters.orthographic = m_Orthographic;
    parameters.transparencySortMode = m_TransparencySortMode;
    parameters.opaqueSortMode = m_OpaqueSortMode;
    parameters.depthTextureMode = m_DepthTextureMode;
    parameters.shadowDistance = GetShadowCullFar();
    parameters.cameraInstanceID = GetInstanceID();
    // The context has to exist before the next calls, which all work on it. Depth textures are
    // rendered ahead of SetupRender, which then puts the camera's own matrices and constants in
    // place for the main loop.
    CreateRenderLoopContext(this, parameters, *shared, *m_RenderLoop);
    RenderCameraDepthTextures(*this, *m_RenderLoop, results);
    SetupRender(renderFlags | kRenderFlagPrepareImageFilters);
    RunCameraRenderLoop(*m_RenderLoop, path, results, results.shadowCulling, false, results.replacementShader,
                        results.replacementTag);

    // Post-render step.
    if ((renderFlags & kRenderFlagReplacementShader) == 0)
    {
        for (size_t i = 0; i < m_PostRenderCallbacks.size(); ++i)
            m_PostRenderCallbacks[i].callback(*this, m_PostRenderCallbacks[i].userData);
        if (GameObject* go = GetGameObjectPtr())
        {
            MessageData none;
            go->SendMessageAny(kOnPostRender, none);
        }
    }
    device.SetForceCullMode(-1);

    // A standalone render finishes even on a disabled camera. Otherwise the state is tested again
    // here, because the post-render callbacks may have disabled the camera.
    if ((renderFlags & kRenderFlagStandalone) || IsActiveAndEnabled())
    {
        if (results.replacementShader == nullptr)
        {
            const Matrix4x4f& worldToCamera = GetWorldToCameraMatrix();
            if (HaloManager* halos = GetHaloManager())
                halos->RenderHalos(false, GetDefaultPassContext().properties, worldToCamera);
            RenderCameraFlares(*this, worldToCamera);
            if (RenderManager* manager = GetRenderManagerPtr())
                manager->InvokeOnRenderObject();
        }
        // The non-opaque filters run after halos, flares and OnRenderObject drawing, so those are
        // filtered along with the scene. The GUI layer further down is drawn later and stays
        // unfiltered.
        RenderImageFilters(*m_RenderLoop, m_CurrentTargetTexture, false);
    }
    ReleaseCameraRenderLoopTargets(*m_RenderLoop);
    // A render without its final phase gives its filter textures back.
    ImageFilters::ReleaseTemp(GetImageFilters(), GetImageFilters().first);
    ImageFilters::ReleaseTemp(GetImageFilters(), GetImageFilters().second);
    // The current target may be one of the filter textures just released, so it is pointed back at
    // the camera's own target before anything else uses it.
    m_CurrentTargetTexture = GetTargetTexture();
    m_IsRendering = false;
    if ((renderFlags & kRenderFlagStandalone) || IsActiveAndEnabled())
    {
        if ((renderFlags & kRenderFlagReplacementShader) == 0)
            RenderCameraGUILayer(*this, GetDefaultPassContext());
        ExecuteCameraCommandBuffers(*this, kCameraEventAfterEverything, nullptr);
    }
    // Comes after the last event has been executed, since the clean-up ends this render's use of
    // the attached buffers.
    CleanupCameraCommandBuffersAfterRender(*this);
    // The results belong to the caller and may be destroyed as soon as this method returns, so the
    // jobs behind both fences have to be finished first.
    SyncJobFence(results.cullingFence);
    SyncJobFence(results.typeListFence);
    CleanupAfterRendering();
    // Draw-time shader failures of this camera are settled before the next
    // camera draws with the same shaders.
    Shader::ProcessPendingChecks();
}

namespace
{
// What a script or cubemap render saves of the device and puts back.
struct SavedRenderState
{
    RectInt viewport, scissor;
    bool scissorOn = false;
    RenderTexture* active = nullptr;
    // Kept as an instance id and not as a pointer: if the camera is destroyed during the nested
    // render, Restore looks it up, finds no camera and sets none, instead of following a dangling
    // pointer.
    int32_t camera = 0;
    Matrix4x4f world, view, projection;

    void Save(GfxDevice& device, RenderManager* manager)
    {
        viewport = device.GetViewport();
        scissor = device.GetScissorRect();
        scissorOn = device.IsScissorEnabled();
        active = RenderTexture::GetActive(0);
        camera = manager != nullptr ? manager->GetCurrentCameraID() : 0;
        world = device.GetWorldMatrix();
        view = device.GetViewMatrix();
        projection = device.GetProjectionMatrix();
    }

    // The order is deliberate. Setting up the saved camera brings back its shader constants but
    // also overwrites the matrices, so the saved target, viewport, scissor and matrices are
    // applied after it.
    void Restore(GfxDevice& device, RenderManager* manager, const Camera* self) const
    {
        Object* o = DereferenceInstanceID(camera);
        Camera* saved = o != nullptr && o->Is<Camera>() ? static_cast<Camera*>(o) : nullptr;
        if (manager != nullptr)
            manager->SetCurrentCamera(saved);
        if (saved != nullptr && saved != self)
            saved->SetupRender(0);
        RenderTexture::SetActive(active);
        device.SetViewport(viewport);
        if (scissorOn)
            device.SetScissorRect(scissor);
        else
            device.DisableScissor();
        device.SetWorldMatrix(world);
        device.SetViewMatrix(view);
        device.SetProjectionMatrix(projection);
    }
};
} // namespace

CallbackArrayT<Camera&>& GetCameraScriptRenderCallbacks()
{
    static CallbackArrayT<Camera&> callbacks;
    return callbacks;
}

// Culls and renders the camera at once on request, then returns the device to its earlier state
// unless the flags say otherwise. The state is saved after the canvas hooks and script callbacks,
// so changes they make count as the state to return to.
void Camera::StandaloneRender(uint32_t renderFlags, Shader* replacementShader, const std::string& replacementTag)
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager != nullptr)
        manager->UpdateSceneBeforeRendering();
    // Type 4 cameras draw no canvases of their own.
    if (m_CameraType != 4)
    {
        InvokeCanvasPreRenderHooks();
        GetCameraScriptRenderCallbacks().Invoke(*this);
    }
    if (!IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    const bool restore = (renderFlags & kRenderFlagDontRestoreRenderState) == 0;
    SavedRenderState state;
    state.Save(device, manager);
    if (manager != nullptr)
        manager->SetCurrentCamera(this);
    // Has to happen before culling, because the aspect shapes the frustum.
    if (m_ImplicitAspect)
        ResetAspect();
    {
        CameraCullResults results;
        CullStandalone(replacementShader, replacementTag, results);
        const bool began = !device.IsInsideFrame();
        if (began)
            device.BeginFrame();
        UpdateVelocity();
        // A replacement shader adds its flag here, which makes Render leave out the pre-render and
        // post-render callbacks and the GUI layer.
        Render(results,
               renderFlags | kRenderFlagStandalone | (replacementShader != nullptr ? int(kRenderFlagReplacementShader) : 0));
        ClearIntermediateRenderers(0);
        // Without the restore, this camera stays the render manager's current one and its matrices
        // stay on the device.
        if (restore)
            state.Restore(device, manager, this);
        if (began)
            device.EndFrame();
    }
}

// Renders the chosen faces one after another into a single temporary 2D texture and moves each
// result into the target. Bit i of faceMask selects face i, so 0x21 renders faces 0 and 5. The
// target is checked before any state is changed, which lets those failures return without
// restoring anything.
bool Camera::RenderToCubemap(Texture* target, uint32_t faceMask)
{
    Cubemap* cubemap = target != nullptr && target->Is<Cubemap>() ? static_cast<Cubemap*>(target) : nullptr;
    RenderTexture* cube = target != nullptr && target->Is<RenderTexture>() ? static_cast<RenderTexture*>(target) : nullptr;
    auto fail = [&](const char* message)
    {
        WriteLogMessage(message, 0, "", 0, kLogError, GetInstanceID());
        return false;
    };
    if (cubemap != nullptr)
    {
        if (!cubemap->GetIsReadable())
            return fail("Unable to render to cubemap, make sure it's marked as'Readable'");
        const int format = cubemap->GetTextureFormat();
        if (format != 3 && format != 4 && format != 5)
            return fail("Unsupported cubemap format - needs to be RGBA32, ARGB32 or RGB24");
    }
    else if (cube == nullptr)
        return fail("A valid Cubemap texture or render texture must be provided");
    else if (cube->GetDimension() != 4)
        return fail("Render texture must be a cubemap");
    if (!IsGfxDevicePresent() || !GetGraphicsCaps().rendersToCubemap)
        return false;
    GfxDevice& device = GetGfxDevice();
    const bool began = !device.IsInsideFrame();
    if (began)
        device.BeginFrame();
    RenderManager* manager = GetRenderManagerPtr();
    if (manager != nullptr)
        manager->UpdateSceneBeforeRendering();
    const int size = cubemap != nullptr ? cubemap->GetDataWidth() : cube->GetWidth();
    const int format = cube != nullptr ? cube->GetColorFormat() : device.GetDefaultRenderTextureFormat();
    const int antiAliasing = cube != nullptr ? std::max(cube->GetAntiAliasing(), 1) : 1;
    // A size of zero or less skips the allocation and joins the failure path below, which has to
    // end the frame if it was opened here.
    RenderTexture* faceTexture =
        size > 0 ? GetRenderBufferManager().GetTempBuffer(size, size, 2, format, 0, 0, 0, antiAliasing) : nullptr;
    if (faceTexture == nullptr)
    {
        if (began)
            device.EndFrame();
        return fail("Error while rendering to cubemap - failed to get temporary render texture");
    }

    SavedRenderState state;
    state.Save(device, manager);
    if (manager != nullptr)
        manager->SetCurrentCamera(this);
    RenderTexture* savedTarget = GetTargetTexture();
    const int savedPath = m_RenderingPath;
    const float savedFov = m_FieldOfView, savedAspect = m_Aspect;
    const bool savedImplicitAspect = m_ImplicitAspect, savedImplicitFov = m_ImplicitFieldOfView;
    SetTargetTexture(faceTexture);
    // Six square views of 90 degrees meet edge to edge and cover every direction once. The fields
    // are written directly, so the projection has to be marked dirty by hand.
    m_FieldOfView = 90;
    m_Aspect = 1;
    m_ImplicitAspect = m_ImplicitFieldOfView = false;
    MarkProjectionDirty();
    // Asked after the new projection is in place, so a default of -1 is resolved too. A deferred
    // result is overridden with forward for the duration of the faces.
    const int path = CalculateRenderingPath();
    if (path == kRenderPathLightPrePass || path == kRenderPathDeferredShading)
        m_RenderingPath = kRenderPathForwardValue;
    // The face bases mirror the image, so front faces wind the other way.
    const bool invertCulling = device.GetInvertCulling();
    // The current value is negated rather than set to true, so a caller that already inverted
    // culling still gets the right winding.
    device.SetInvertCulling(!invertCulling);

    ImageFilters::InitBlitMaterials();
    Material* copy = ImageFilters::GetBlitCopyMaterial();
    const Vector3f position = GetPosition();
    Matrix4x4f translation;
    translation.SetTranslate(-position);
    for (int face = 0; face < 6; ++face)
    {
        if ((faceMask & (1u << face)) == 0)
            continue;
        RenderTexture::SetActive(faceTexture);
        Vector3f x, y, z;
        GetCubemapFaceBasis(face, x, y, z);
        Matrix4x4f basis = Matrix4x4f::identity;
        // The face axes become the rows of the rotation, applied after the camera position is
        // moved to the origin. A point 3 units from the camera along the face's x axis therefore
        // gets view x = 3.
        for (int c = 0; c < 3; ++c)
        {
            basis.Get(0, c) = (&x.x)[c];
            basis.Get(1, c) = (&y.x)[c];
            basis.Get(2, c) = (&z.x)[c];
        }
        Matrix4x4f view;
        MultiplyMatrices4x4(basis, translation, view);
        SetWorldToCameraMatrix(view);
        {
            // Each face looks in another direction, so it needs its own cull with the view matrix
            // just set.
            CameraCullResults results;
            CullStandalone(nullptr, std::string(), results);
            UpdateVelocity();
            Render(results, kRenderFlagStandalone | kRenderFlagSetRenderTarget);
            ClearIntermediateRenderers(0);
        }
        if (cubemap != nullptr)
        {
            // Render may leave a different target active, so the face texture is bound again
            // before its pixels are read.
            RenderTexture::SetActive(faceTexture);
            cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, false, false);
        }
        else if (copy != nullptr)
        {
            RenderTexture::SetActive(cube, 0, face);
            ImageFilters::BlitWithMaterial(GetDefaultPassContext(), faceTexture, cube, copy, -1, false, face,
                                           Vector2f(1, 1), Vector2f(0, 0));
        }
    }

    m_RenderingPath = savedPath;
    ResetWorldToCameraMatrix();
    // The fields below are restored without their setters, so the cached matrices are all marked
    // stale and get rebuilt from the old values.
    m_DirtyWorldToCamera = m_DirtyProjection = m_DirtyWorldToClip = m_DirtySkyboxProjection = true;
    m_FieldOfView = savedFov;
    m_Aspect = savedAspect;
    m_ImplicitAspect = savedImplicitAspect;
    m_ImplicitFieldOfView = savedImplicitFov;
    SetTargetTexture(savedTarget);
    state.Restore(device, manager, this);
    device.SetInvertCulling(invertCulling);
    // Given back only after the camera and the device have returned to their earlier targets, so
    // neither still refers to it when the pool hands it out again.
    GetRenderBufferManager().ReleaseTempBuffer(faceTexture);
    if (cubemap != nullptr)
        cubemap->Apply(false, false);
    if (began)
        device.EndFrame();
    return true;
}
