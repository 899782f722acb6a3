/*
 * Draws one full-screen quad that reads a shadow map and leaves the result in a pooled render
 * texture the size of the camera's target. RenderScreenSpaceShadowMap drives the pass: it fetches
 * the material, sets the keywords for the draw, asks ChooseScreenSpaceShadowSubShader for the
 * filter variant and runs the light's command buffers before and after the quad. The material is
 * found through a shared instance id, which CleanupScreenSpaceShadows resets. The caller's keyword
 * mask is rewritten twice, first for drawing the mask and then for sampling it.
 */
#include "Runtime/Camera/ScreenSpaceShadows.h"

#include "Runtime/Camera/LightCommandBuffers.h"
#include "Runtime/Renderers/RenderNodeQueue.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ShadowUtilities.h"
#include "Runtime/GfxDevice/FullScreenOrtho.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// An instance id instead of a pointer, so a material destroyed elsewhere shows up as a failed
// lookup; 0 means none has been created.
int32_t g_MaterialID = 0;
bool g_Warned = false;

void Set(ShaderKeywordMask& k, int index, bool on)
{
    if (on)
        k.Enable(GetShadowKeyword(index));
    else
        k.Disable(GetShadowKeyword(index));
}

// Reuses the cached material while its id still resolves, else builds one from the shader named in
// the graphics settings. A failure leaves the id at 0, so the next call tries again.
Material* GetScreenSpaceShadowMaterial()
{
    if (g_MaterialID != 0)
    {
        Object* o = PPtr<Object>::Dereference(g_MaterialID);
        // The id resolves to a plain Object, so the type test has to come before the cast.
        if (o != nullptr && o->Is<Material>())
            return static_cast<Material*>(o);
        g_MaterialID = 0;
    }
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    Object* o = PPtr<Object>::Dereference(settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows)
                                               .GetShaderInstanceID());
    if (o == nullptr || !o->Is<Shader>())
        return nullptr;
    Material* material = Material::CreateMaterial(static_cast<Shader*>(o), 61);
    g_MaterialID = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// Type 2 is the light's request for soft shadows; the device, the quality level and the shader
// level must all allow it too.
bool SoftFilteringPossible(int shadowType)
{
    const ShadowCapabilities& c = GetShadowCapabilities();
    QualitySettings* quality = GetQualitySettingsPtr();
    if (shadowType != 2 || !c.hasShadows || !c.hasSoftShadows || quality == nullptr)
        return false;
    const QualitySetting& q = quality->GetCurrent();
    return q.shadows > 1 && q.shadowDistance > 0 && !c.softShadowsExcluded &&
           GetGraphicsCaps().graphicsShaderLevel >= 30;
}
} // namespace

// Tries the most specific tag first. A soft light that needs the inverse projection looks for the
// forced 5x5 variant, then the plain 5x5 one, then settles for 0; a hard light without that need
// searches for nothing and gets 0.
int ChooseScreenSpaceShadowSubShader(int shadowType, bool needsInverseProjection)
{
    Material* material = GetScreenSpaceShadowMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return 0;
    const ShaderTag tag = ShaderTagRegistry::GetOrCreate("ShadowmapFilter");
    auto find = [&](const char* value) { return runtime->FindSubShaderWithTag(tag, ShaderTagRegistry::GetOrCreate(value)); };
    int chosen = -1;
    if (SoftFilteringPossible(shadowType))
    {
        if (needsInverseProjection)
            chosen = find("PCF_5x5_FORCE_INV_PROJECTION_IN_PS");
        if (chosen < 0)
            chosen = find("PCF_5x5");
    }
    else if (needsInverseProjection)
        chosen = find("HardShadow_FORCE_INV_PROJECTION_IN_PS");
    return chosen < 0 ? 0 : chosen;
}

// Here a is the shadow type and b the split mode of the declaration. A null result still consumes
// the shadow map outside stereo, so the caller must not release it again.
RenderTexture* RenderScreenSpaceShadowMap(Camera& camera, RenderTexture* shadowMap, int a, int b,
                                          ShaderKeywordMask& keywords, const SharedLightData* light)
{
    const bool stereo = camera.GetStereoEnabled();
    Material* material = GetScreenSpaceShadowMaterial();
    if (material == nullptr || !IsGfxDevicePresent())
    {
        if (!g_Warned)
        {
            g_Warned = true;
            WriteLogMessage("Screenspace cascaded shadow map support is disabled in graphics settings", 0, "", 0,
                            kLogWarning, 0);
        }
        if (!stereo)
            GetRenderBufferManager().ReleaseTempBuffer(shadowMap);
        return nullptr;
    }
    // These keywords describe the draw of the mask itself, which reads the shadow map as depth.
    // Soft stays off because the filter is picked through the sub-shader instead.
    Set(keywords, kShadowKeywordSplitSpheres, b == 1 && a != 0);
    Set(keywords, kShadowKeywordDepth, true);
    Set(keywords, kShadowKeywordScreen, false);
    Set(keywords, kShadowKeywordCube, false);
    Set(keywords, kShadowKeywordSoft, false);

    GfxDevice& device = GetGfxDevice();
    float rect[4];
    camera.GetCameraTargetRect(rect);
    RenderTexture* mask = GetRenderBufferManager().GetTempBuffer(int(rect[2]), int(rect[3]), 0, 7, 0, 0);
    if (mask == nullptr)
    {
        if (!stereo)
            GetRenderBufferManager().ReleaseTempBuffer(shadowMap);
        return nullptr;
    }
    mask->SetName("Screenspace ShadowMap");
    RenderTexture::SetActive(mask);
    const float white[4] = {1, 1, 1, 1};
    // White is what the mask keeps if SetPass fails below and the quad is skipped.
    device.Clear(kGfxClearColor, white, 1.0f, 0);
    LoadFullScreenOrthoMatrix(device, -1.0f, 100.0f);
    material->SetTextureInstanceID(FastPropertyName("_ShadowMapTexture").index,
                                   shadowMap != nullptr ? shadowMap->GetInstanceID() : 0);

    const Matrix4x4f& projection = camera.GetProjectionMatrix();
    // An orthographic matrix ends in the row 0 0 0 1, while a perspective one has -1 in its third
    // column and fails this test. Only a non-implicit projection of the second kind asks for the
    // inverse-projection variants.
    const bool lastRowPlain = projection.Get(3, 0) == 0 && projection.Get(3, 1) == 0 && projection.Get(3, 2) == 0 &&
                              projection.Get(3, 3) == 1;
    const bool inverse = !camera.IsProjectionImplicit() && !lastRowPlain;
    // A copy, so the keywords added here do not leak into the default context.
    ShaderPassContext context = GetDefaultPassContext();
    context.keywords |= keywords;
    // Command buffers can switch the render target, so the mask is made active again after they
    // run.
    auto runLightEvent = [&](int event)
    {
        if (light == nullptr || GetLightCommandBufferCount(*light, event) == 0)
            return;
        RenderNodeQueue queue(kMemTempAlloc);
        PrepareLightCommandBuffers(*light, event, queue);
        ExecuteLightCommandBuffers(*light, event, context, queue);
        RenderTexture::SetActive(mask);
    };
    runLightEvent(kLightEventBeforeScreenspaceMask);
    if (material->SetPass(0, context, ChooseScreenSpaceShadowSubShader(a, inverse)) != nullptr)
    {
        const float far = camera.GetProjectionFar();
        const Matrix4x4f& worldToCamera = camera.GetWorldToCameraMatrix();
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        device.ImmediateBegin(kPrimitiveQuads);
        for (const auto& c : corners)
        {
            const Vector3f world = camera.ViewportToWorldPoint(Vector3f(c[0], c[1], far));
            // The far-plane corner in view space goes into texture coordinate 1, so each pixel
            // receives an interpolated point on the far plane beside its viewport position in
            // coordinate 0.
            const Vector3f view = worldToCamera.MultiplyPoint3(world);
            device.ImmediateTexCoord(0, c[0], c[1], 0);
            device.ImmediateTexCoord(1, view.x, view.y, view.z);
            device.ImmediateVertex(c[0], c[1], 0.1f);
        }
        device.ImmediateEnd();
    }
    // The map may go back only after the quad has sampled it, since the pool can hand it out
    // again.
    if (!stereo)
        GetRenderBufferManager().ReleaseTempBuffer(shadowMap);
    // From here the keywords describe receivers that sample the finished mask: screen on, depth
    // off, and soft if the light asked for type 2.
    Set(keywords, kShadowKeywordSoft, a == 2);
    Set(keywords, kShadowKeywordSplitSpheres, b == 1 && a != 0);
    Set(keywords, kShadowKeywordScreen, true);
    Set(keywords, kShadowKeywordDepth, false);
    Set(keywords, kShadowKeywordCube, false);
    // Adding keywords cannot clear the depth bit set for the draw, so the context starts again
    // from the defaults before the new mask is merged in.
    context.keywords = GetDefaultPassContext().keywords;
    context.keywords |= keywords;
    runLightEvent(kLightEventAfterScreenspaceMask);
    return mask;
}

void CleanupScreenSpaceShadows()
{
    // With the id at 0, the next lookup builds a material from the shader the settings name at
    // that time.
    g_MaterialID = 0;
}
