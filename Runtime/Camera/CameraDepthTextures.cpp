/*
 * Draws a camera's depth and depth-normals textures into temporary render textures and hands the
 * motion vector pass its camera data. For each wanted texture the code takes a target, binds and
 * clears it, runs the camera's command buffers around a scene pass, and publishes the result to
 * shaders under two global names. The render loop's built-in slots own the targets, so a later
 * call for the same loop first releases what an earlier one left there. The soft particles keyword
 * in the default pass context is shared state, decided anew for each camera.
 */
#include "Runtime/Camera/CameraDepthTextures.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Camera/CommandBufferEvents.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/RenderLoops/DepthPass.h"
#include "Runtime/RenderLoops/MotionVectorPass.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// Serves both as the index of the format support check and as the colour format of the depth
// target, so the two cannot drift apart.
constexpr int kDepthFormat = 1;

// Returns null when no texture can be had, and the slot is then empty; on success the slot holds
// the returned texture.
RenderTexture* TakeTarget(CameraRenderLoop& loop, int slot, int width, int height, int depthFormat, int colorFormat,
                          const char* name)
{
    // The slot is emptied along with the release, so a failure further down cannot leave it
    // pointing at a buffer the manager may hand out again.
    if (RenderTexture* previous = loop.builtinTextures[slot])
    {
        GetRenderBufferManager().ReleaseTempBuffer(previous);
        loop.builtinTextures[slot] = nullptr;
    }
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(width, height, depthFormat, colorFormat, 0, 0);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    texture->SetFilterMode(0);
    // The slot does not hold this texture yet, so it has to go back to the manager here or nothing
    // would release it.
    if (!texture->Create())
    {
        GetRenderBufferManager().ReleaseTempBuffer(texture);
        return nullptr;
    }
    SetBuiltinRenderTexture(loop, slot, texture);
    return texture;
}

// Works on whichever target is active, so the caller must bind its texture first.
void ClearTarget(float r, float g, float b, float a)
{
    const float color[4] = {r, g, b, a};
    GetGfxDevice().Clear(kGfxClearAll, color, 1.0f, 0);
}

// Null without graphics settings, or when the configured ID resolves to no object or to one that
// is not a shader; the caller then skips the texture.
Shader* DepthNormalsShader()
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    Object* o =
        DereferenceInstanceID(settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).GetShaderInstanceID());
    return o != nullptr && o->Is<Shader>() ? static_cast<Shader*>(o) : nullptr;
}

void SetGlobalTexture(const char* name, const char* last, RenderTexture* texture)
{
    ShaderPassContext& context = GetDefaultPassContext();
    texture->SetTextureProperty(context.properties, PropertyNameToID(name));
    texture->SetTextureProperty(context.properties, PropertyNameToID(last));
}
} // namespace

void RenderCameraDepthTextures(Camera& camera, CameraRenderLoop& loop, CameraCullResults& results)
{
    ShaderPassContext& passContext = GetDefaultPassContext();
    const ShaderKeyword softParticles = ShaderKeywordRegistry::GetOrCreate("SOFTPARTICLES_ON");
    // Switched off before any early return, otherwise a camera without soft particles would
    // inherit the keyword from the one before it.
    passContext.keywords.Disable(softParticles);
    QualitySettings* quality = GetQualitySettingsPtr();
    const bool softWanted =
        !camera.GetOrthographic() && quality != nullptr && quality->GetCurrent().softParticles;
    const int path = results.renderPath;
    const bool deferred = path == kRenderPathLightPrePass || path == kRenderPathDeferredShading;
    // Has to happen here: the deferred case clears the wanted bits below and returns before the
    // second enable.
    if (deferred && softWanted)
        passContext.keywords.Enable(softParticles);
    uint32_t wanted = camera.GetDepthTextureMode();
    // Deferred paths take both textures from their G-buffer.
    if (deferred)
        wanted = 0;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The depth format check guards both textures, so without that format depth-normals is not
    // drawn either.
    if (wanted == 0 || !caps.renderTextureFormatSupport[kDepthFormat] || !camera.IsValidToRender() ||
        !IsGfxDevicePresent() || loop.context == nullptr)
        return;
    if ((wanted & kDepthTextureModeDepth) && softWanted)
        passContext.keywords.Enable(softParticles);
    float rect[4];
    camera.GetCameraTargetRect(rect);
    // Fractions are cut off: a rect 1279.5 wide gives a 1279 pixel texture.
    const int width = int(rect[2]), height = int(rect[3]);
    bool rendered = false;

    if (wanted & kDepthTextureModeDepth)
        if (RenderTexture* depth = TakeTarget(loop, kBuiltinDepthTexture, width, height, 2, kDepthFormat,
                                              "Camera DepthTexture"))
        {
            RenderTexture::SetActive(depth);
            ClearTarget(1, 1, 1, 1);
            camera.SetupRender(0);
            ExecuteCameraCommandBuffers(camera, kCameraEventBeforeDepthTexture, loop.context->nodeQueue);
            RenderDepthPass(*loop.context, results.replacementShader, results.replacementTag);
            GetGfxDevice().SetForceCullMode(-1);
            // Published before the after-event, so command buffers run there can already sample
            // the new texture.
            SetGlobalTexture("_CameraDepthTexture", "_LastCameraDepthTexture", depth);
            ExecuteCameraCommandBuffers(camera, kCameraEventAfterDepthTexture, loop.context->nodeQueue);
            rendered = true;
        }

    Shader* normalsShader = (wanted & kDepthTextureModeDepthNormals) ? DepthNormalsShader() : nullptr;
    if (normalsShader != nullptr)
        if (RenderTexture* normals = TakeTarget(loop, kBuiltinDepthNormalsTexture, width, height, 2, 0,
                                                "Camera DepthNormalsTexture"))
        {
            RenderTexture::SetActive(normals);
            ClearTarget(0.5f, 0.5f, 1, 1);
            camera.SetupRender(0);
            ExecuteCameraCommandBuffers(camera, kCameraEventBeforeDepthNormalsTexture, loop.context->nodeQueue);
            // Always draws with the built-in shader, whereas the depth pass above is given the
            // camera's own replacement shader and tag.
            RenderReplacementPass(*loop.context, normalsShader, "RenderType");
            GetGfxDevice().SetForceCullMode(-1);
            SetGlobalTexture("_CameraDepthNormalsTexture", "_LastCameraDepthNormalsTexture", normals);
            ExecuteCameraCommandBuffers(camera, kCameraEventAfterDepthNormalsTexture, loop.context->nodeQueue);
            rendered = true;
        }
    // Binding is undone only if a pass changed it; with no target taken, the active texture was
    // never touched.
    if (rendered)
        RenderTexture::SetActive(camera.GetCurrentTargetTexture());
}

void RenderCameraMotionVectors(Camera& camera, CameraRenderLoop& loop)
{
    if (loop.context == nullptr || !IsGfxDevicePresent())
        return;
    const CameraRenderingParameters& p = loop.context->parameters;
    MotionVectorCameraData data;
    data.depthTextureMode = camera.GetDepthTextureMode();
    data.previousViewProjection = camera.GetPreviousViewProjectionMatrix();
    // Built from the projection without jitter, so that sub-pixel camera jitter does not count as
    // movement.
    data.nonJitteredViewProjection = GetNonJitteredViewProjection(p.nonJitteredProjection, p.worldToCamera);
    data.currentTarget = camera.GetCurrentTargetTexture();
    float rect[4];
    camera.GetCameraTargetRect(rect);
    data.pixelWidth = int(rect[2]);
    data.pixelHeight = int(rect[3]);
    data.nearPlane = camera.GetNear();
    data.farPlane = camera.GetFar();
    RenderMotionVectors(*loop.context, data);
}
