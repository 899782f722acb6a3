// Reflections of the deferred path: the default reflection over the screen,
// then every probe's box blended over it, into a reflections buffer that is
// composited into the light buffer.

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/GfxDevice/FullScreenOrtho.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/RenderLoops/DeferredInternal.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"

namespace deferred
{
namespace
{
PPtr<Material> g_Reflections;

void SetCube(ShaderPropertySheet& sheet, int id, int textureID)
{
    // Cube dimension 4.
    sheet.SetTextureRaw(id, textureID, 4, 0);
}

// The device texture of a texture object's instance id; 0 when it does not
// resolve.
int ResolveTexture(int32_t instanceID)
{
    // Id 0 is returned early as no texture, without an object lookup.
    if (instanceID == 0)
        return 0;
    Texture* texture = PPtr<Texture>(instanceID);
    return texture != nullptr ? int(texture->GetTextureID()) : 0;
}

// Distance of a point in front of the camera, measured along the view axis. Column 2 of
// cameraToWorld points backwards, hence the minus sign: with the camera at the origin and that
// axis at (0, 0, 1), the point (0, 0, -5) gives 5. The axis is normalised so that a scaled camera
// does not change the depth; a degenerate axis gives 0.
float EyeDepth(const Matrix4x4f& cameraToWorld, const Vector3f& p)
{
    Vector3f b(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2));
    const float length = std::sqrt(b.x * b.x + b.y * b.y + b.z * b.z);
    b = length > 0.00001f ? Vector3f(b.x / length, b.y / length, b.z / length) : Vector3f(0, 0, 0);
    const Vector3f c(cameraToWorld.Get(0, 3), cameraToWorld.Get(1, 3), cameraToWorld.Get(2, 3));
    return -((p.x - c.x) * b.x + (p.y - c.y) * b.y + (p.z - c.z) * b.z);
}
} // namespace

// Called by both RenderReflections, which uses pass 0, and CompositeReflections, which uses pass
// 1. Without graphics settings there is no material, and both then return without drawing.
Material* ReflectionsMaterial()
{
    const BuiltinShaderSettings* setting = GetBuiltinSetting(kBuiltinShaderDeferredReflections);
    return setting != nullptr ? EnsureBuiltinShaderMaterial(*setting, g_Reflections, 1) : nullptr;
}

// Fills a temporary buffer the size of the camera target, while the camera's depth surface stays
// bound for the depth and stencil tests of the probe boxes. Returns null when the material or the
// buffer cannot be had, which CompositeReflections accepts. On success the buffer is returned
// still bound as the render target.
RenderTexture* RenderReflections(RenderLoopContext& context, const DeferredCameraData& camera, RenderTexture* target,
                                 DeferredLoopStats* stats)
{
    Material* material = ReflectionsMaterial();
    if (material == nullptr)
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const PropertyIDs& ids = IDs();
    ShaderPassContext& passContext = GetDefaultPassContext();
    ShaderPropertySheet& sheet = passContext.properties;
    const DeferredRenderHooks& hooks = GetDeferredRenderHooks();

    // Tried in order: format 2 for an HDR camera if supported, then 8 if supported, else 0. An HDR
    // camera on a device that lacks 2 but has 8 thus gets 8.
    const int format = camera.hdr && caps.renderTextureFormatSupport[2] ? 2
                       : caps.renderTextureFormatSupport[8]            ? 8
                                                                       : 0;
    int width = 0, height = 0;
    GetCameraTargetSize(context, width, height);
    RenderTexture* buffer = GetRenderBufferManager().GetTempBuffer(width, height, 0, format, 0, 0);
    if (buffer == nullptr || !buffer->Create())
    {
        LogErrorF("Failed to create RenderTexture with format %d", format);
        // The pool may hand out a buffer that the device then fails to create, so it has to go
        // back before leaving.
        if (buffer != nullptr)
            GetRenderBufferManager().ReleaseTempBuffer(buffer);
        return nullptr;
    }
    buffer->SetName("Deferred Reflections");
    buffer->SetFilterMode(0);
    SetBuiltinRenderTexture(*context.loop, 14, buffer);
    RenderSurfaceBase* color = buffer->GetColorSurface();
    RenderSurfaceBase* depthSurface = CameraDepthSurface(target);
    RenderTexture::SetActiveTargets(1, &color, depthSurface, buffer, 0, -1, 0, 0);
    const float clear[4] = {0, 0, 0, 0};
    device.Clear(1, clear, 1.0f, 0);
    RunCameraEvent(context, 21, stats);

    GfxRasterState frontRaster;
    frontRaster.cullMode = 1;
    DeviceRasterState* cullFront = device.CreateRasterState(frontRaster);
    GfxDepthState greater;
    greater.depthWrite = 0;
    greater.depthFunc = 5;
    DeviceDepthState* depthGreater = device.CreateDepthState(greater);
    GfxDepthState always;
    always.depthWrite = 0;
    always.depthFunc = 8;
    DeviceDepthState* depthAlways = device.CreateDepthState(always);
    DeviceStencilState* disabled = MakeStencilState(device, false, 8, 0xFF, 0xFF, 0, 0, 0);
    device.SetStencilState(disabled, 0);
    Mesh* cube = hooks.loadBuiltinMesh != nullptr ? hooks.loadBuiltinMesh("Cube.fbx") : nullptr;

    const float inf = std::numeric_limits<float>::infinity();
    const DeferredSceneHooks& scene = GetDeferredSceneHooks();
    int32_t defaultInstance = camera.defaultReflectionID;
    float defaultDecode[4] = {camera.defaultReflectionDecode[0], camera.defaultReflectionDecode[1],
                              camera.defaultReflectionDecode[2], camera.defaultReflectionDecode[3]};
    // The camera's own default reflection wins; the scene hook is asked only when there is none.
    // If the hook reports failure the id is reset to 0, since the hook may already have written to
    // it.
    if (defaultInstance == 0 && scene.getDefaultReflection != nullptr &&
        !scene.getDefaultReflection(defaultInstance, defaultDecode))
        defaultInstance = 0;
    int defaultID = ResolveTexture(defaultInstance);
    const bool fallback = defaultID == 0;
    if (fallback)
        defaultID = int(GetBuiltinBlackCubeTextureId());
    SetCube(sheet, ids.specCube0, defaultID);
    SetGlobalVector(sheet, ids.specCube0HDR, defaultDecode);
    // The infinite box leaves the default reflection without bounds; each probe replaces it with
    // its own box further down.
    const float boxMin[4] = {-inf, -inf, -inf, 1}, boxMax[4] = {inf, inf, inf, 1}, zero[4] = {0, 0, 0, 0},
                p1[4] = {0, 0, 0, 1};
    SetGlobalVector(sheet, ids.specCube0BoxMin, boxMin);
    SetGlobalVector(sheet, ids.specCube0BoxMax, boxMax);
    SetGlobalVector(sheet, ids.specCube0ProbePosition, zero);
    SetGlobalVector(sheet, ids.specCube1ProbePosition, p1);
    sheet.SetFloat(ids.lightAsQuad, 1.0f);
    material->SetFloat(ids.srcBlend, 1);
    material->SetFloat(ids.dstBlend, 0);
    const Matrix4x4f projection = device.GetProjectionMatrix();
    // With only the black cube to show, the full-screen draw is left out: the buffer was already
    // cleared to zero.
    if (!fallback)
    {
        LoadFullScreenOrthoMatrix(device, 0.0f, camera.farPlane);
        if (material->SetPass(0, passContext) != nullptr)
        {
            device.SetDepthState(depthAlways);
            // The depth goes into the world positions that DrawViewportQuad computes, not into the
            // vertices. The factor puts them just beyond the near plane: 0.3 becomes 0.3003.
            DrawViewportQuad(device, context.camera, 0, 0, 1, 1, camera.nearPlane * 1.001f);
        }
        device.SetProjectionMatrix(projection);
    }

    dynamic_array<DeferredProbeRecord> probes(kMemTempAlloc);
    if (scene.getReflectionProbes != nullptr)
        scene.getReflectionProbes(probes);
    else if (hooks.getReflectionProbes != nullptr)
        hooks.getReflectionProbes(probes);
    // Order matters here because each probe is blended over what was drawn before it, so where
    // boxes overlap the later one lies on top.
    std::sort(probes.begin(), probes.end(), [](const DeferredProbeRecord& a, const DeferredProbeRecord& b)
              { return CompareReflectionProbes(&a, &b); });
    // Replaces the factors 1 and 0 used for the default reflection, which overwrote the buffer,
    // with those for blending the probes.
    material->SetFloat(ids.srcBlend, 5);
    material->SetFloat(ids.dstBlend, 10);
    for (const DeferredProbeRecord& probe : probes)
    {
        DeferredProbeDraw draw;
        PlanReflectionProbe(probe, EyeDepth(camera.cameraToWorld, probe.boxCenter), camera.nearPlane, camera.farPlane,
                            draw);
        SetGlobalVector(sheet, ids.specCube0ProbePosition, draw.probePosition);
        // A mode outside 0 to 2 is logged and drawn with texture id 0 instead of the probe's own
        // texture.
        SetCube(sheet, ids.specCube0, probe.mode >= 0 && probe.mode <= 2 ? ResolveTexture(probe.textureID) : 0);
        if (probe.mode < 0 || probe.mode > 2)
            LogErrorF("Unknown probe mode: %d", probe.mode);
        SetGlobalVector(sheet, ids.specCube0HDR, probe.decodeValues);
        SetGlobalVector(sheet, ids.specCube0BoxMin, draw.boxMin);
        SetGlobalVector(sheet, ids.specCube0BoxMax, draw.boxMax);
        SetGlobalVector(sheet, ids.specCube1ProbePosition, draw.probe1Position);
        // A box that reaches past both the near and the far plane would lose faces to clipping on
        // both sides, so it is drawn as a full-screen quad. The projection is put back at once
        // because the next probe may draw its cube mesh.
        if (draw.crossesNear && draw.crossesFar)
        {
            LoadFullScreenOrthoMatrix(device, 0.0f, camera.farPlane);
            sheet.SetFloat(ids.lightAsQuad, 1.0f);
            if (material->SetPass(0, passContext) != nullptr)
                DrawViewportQuad(device, context.camera, 0, 0, 1, 1, camera.nearPlane * 1.001f);
            device.SetProjectionMatrix(projection);
        }
        else
        {
            sheet.SetFloat(ids.lightAsQuad, 0.0f);
            const bool mark = !draw.crossesNear && !draw.crossesFar;
            const ShaderLab::ChannelAssigns* channels = material->SetPass(0, passContext);
            if (draw.crossesNear)
            {
                // When the camera is close to or inside the box, the near plane can cut away the
                // front faces. The back faces are drawn instead, with the reversed depth test, so
                // the box still covers its pixels.
                device.SetRasterState(cullFront);
                device.SetDepthState(depthGreater);
            }
            if (mark)
                device.SetStencilState(MakeStencilState(device, true, 3, 0x90, 0x10, 1, 1, 1), 144);
            else
                device.SetStencilState(MakeStencilState(device, true, 3, 0x80, 0xFF, 0, 0, 0), 128);
            if (cube != nullptr && channels != nullptr)
            {
                ChannelAssigns assigns;
                assigns.channelMask = channels->sourceMap;
                DrawMeshWithMatrix(assigns, *cube, draw.volume, -1, 0);
            }
        }
        if (stats != nullptr)
            stats->probesDrawn++;
    }
    device.SetStencilState(disabled, 0);
    RunCameraEvent(context, 22, stats);
    return buffer;
}

// Adds the finished reflections to the light buffer with one full-screen quad. It has to follow
// RenderReflections, and the target moves to the light buffer before the draw because the
// reflections buffer is sampled by it.
void CompositeReflections(RenderLoopContext& context, const DeferredCameraData& camera, RenderTexture* buffer,
                          RenderTexture* lightBuffer, RenderTexture* target)
{
    Material* material = ReflectionsMaterial();
    if (material == nullptr || buffer == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    const PropertyIDs& ids = IDs();
    ShaderPropertySheet& sheet = GetDefaultPassContext().properties;
    ShaderPassContext& passContext = GetDefaultPassContext();
    RenderSurfaceBase* depthSurface = CameraDepthSurface(target);
    const Matrix4x4f projection = device.GetProjectionMatrix();
    // The shader's second pass adds (HDR) or multiplies into the light
    // buffer.
    ShaderLab::RuntimeShader* runtime =
        material->GetShader() != nullptr ? material->GetShader()->GetRuntimeShader() : nullptr;
    // Checked before any property or target is changed: a custom shader with a single pass has
    // nothing to composite with, and the light buffer then stays as it is.
    if (runtime == nullptr || runtime->subShaders.empty() || runtime->subShaders[0]->passCount < 2 ||
        lightBuffer == nullptr)
        return;
    int src = 1, dst = 1;
    GetDeferredBlend(camera.hdr, src, dst);
    material->SetFloat(ids.srcBlend, float(src));
    material->SetFloat(ids.dstBlend, float(dst));
    buffer->SetTextureProperty(sheet, ids.cameraReflectionsTexture);
    sheet.SetFloat(ids.lightAsQuad, 1.0f);
    RenderSurfaceBase* light = lightBuffer->GetColorSurface();
    RenderTexture::SetActiveTargets(1, &light, depthSurface, lightBuffer, 0, -1, 0, 0);
    LoadFullScreenOrthoMatrix(device, 0.0f, camera.farPlane);
    if (material->SetPass(1, passContext) != nullptr)
        DrawViewportQuad(device, context.camera, 0, 0, 1, 1, camera.nearPlane * 1.001f);
    device.SetProjectionMatrix(projection);
}
} // namespace deferred
