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
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/RenderLoops/DrawBatcher.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/RenderLoops/RenderNodeRoutines.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/SplashScreen.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

namespace
{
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

void UpdatePreviousFrameMatrices()
{
    RenderManager* m = GetRenderManagerPtr();
    if (m == nullptr || !m->AnyCameraNeedsMotionVectors())
        return;
    if (RendererScene* scene = GetRendererScene())
        scene->StorePreviousFrameTransforms();
    m->StorePreviousViewProjections();
}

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

bool ScreenSize(int& width, int& height)
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return false;
    width = screen->GetWidth();
    height = screen->GetHeight();
    return true;
}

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
    if (opaque || c->HasImageFilters(false))
        return c->HasImageFilters(opaque);
    const ImageFilters::ImageFilterState& filters = c->GetImageFilters();
    RenderTexture* current = c->GetCurrentTargetTexture();
    return current != nullptr && (current == filters.first || current == filters.second);
}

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

bool LoopObjectReflectionProbes(const RenderNode& node, ReflectionProbePair& out)
{
    const ReflectionProbeSystem* system = GetReflectionProbeSystemPtr();
    if (system == nullptr)
        return false;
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
        p.position = Vector4f(sample.position.x, sample.position.y, sample.position.z, sample.boxProjection != 0 ? 1.0f : 0.0f);
        p.blend = i == 0 ? info.blend : 1.0f;
    }
    return true;
}

void DrawSplashWatermark(const SplashRect& rect, Texture& texture, const ColorRGBAf& color)
{
    DrawScreenPixelGUITexture(GUIRect{rect.x, rect.y, rect.width, rect.height}, texture, ColorToRGBA32(color));
}

void InitializeCameraModule(void*)
{
    CreateRenderManager();
    CreateHaloManager();
    CreateReflectionProbeSystem();
    if (GetReflectionProbeSystemPtr()->GetFaceRenderer() == nullptr)
        GetReflectionProbeSystemPtr()->SetFaceRenderer(&RenderProbeFacesWithCamera);
    RegisterLightingPropertyNames();
    PlayerFrameServices& services = GetPlayerFrameServices();
    services.renderOffscreenCameras = &RenderOffscreenCameras;
    services.renderCameras = &RenderDisplayCameras;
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
    SetRenderLoopCameraHooks(loops);
    SetReflectionProbeSamplingFunction(&GetProbeSamplingBounds);
    SetRenderNodeProjectorFill(&FillProjectorNodes);
    SetSplashGUITextureDrawer(&DrawSplashWatermark);
    InstallCommandBufferCameraHooks();
    InstallLightCommandBufferHooks();
    InstallCameraLighting();
    InstallCameraShadows();
}

void CleanupCameraModule(void*)
{
    PlayerFrameServices& services = GetPlayerFrameServices();
    if (services.renderOffscreenCameras == &RenderOffscreenCameras)
        services.renderOffscreenCameras = nullptr;
    if (services.renderCameras == &RenderDisplayCameras)
        services.renderCameras = nullptr;
    if (services.updatePreviousFrameMatrices == &UpdatePreviousFrameMatrices)
        services.updatePreviousFrameMatrices = nullptr;
    SetCurrentCameraQuery(nullptr);
    SetRenderTextureCameraHooks(RenderTextureCameraHooks());
    SetRenderLoopCameraHooks(RenderLoopCameraHooks());
    SetReflectionProbeSamplingFunction(nullptr);
    SetRenderNodeProjectorFill(nullptr);
    SetSplashGUITextureDrawer(nullptr);
    UninstallCameraShadows();
    UninstallCommandBufferCameraHooks();
    UninstallLightCommandBufferHooks();
    UninstallCameraLighting();
    ReleaseSkyboxBuffers();
    CleanupCullingGroups();
    DestroyReflectionProbeSystem();
    DestroyRenderManager();
    DestroyHaloManager();
    DestroyFlareManager();
}

RegisterInitializeCleanup s_CameraModuleRecord(&InitializeCameraModule, &CleanupCameraModule, 0);
} // namespace

void InstallCameraModule()
{
    InitializeCameraModule(nullptr);
}

void UninstallCameraModule()
{
    CleanupCameraModule(nullptr);
}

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
