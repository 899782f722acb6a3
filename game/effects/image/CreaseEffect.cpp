/*
 * Renders the source into a full-size texture, blurs a half-size copy of it, and blends both with
 * the image in a last draw. OnRenderImage runs PrepareResources each frame and copies the image
 * unchanged when a material or a setting is unusable. The three temporary textures live within a
 * single call.
 */
#include "game/effects/image/CreaseEffect.h"

#include "engine-api/Graphics.h"
#include "engine-api/Material.h"
#include "engine-api/Texture.h"
#include "engine-api/Vector4.h"
#include "game/effects/image/UnsharpMaskEffect.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
using ZazavEngine::Graphics;
using ZazavEngine::Object;
using ZazavEngine::RenderTexture;

bool CreaseEffect::PrepareResources()
{
    // Passing true also turns on the camera's depth texture, and fails on a device without a depth
    // format.
    VerifySupport(true);
    blurMaterial = AcquireMaterial(blurShader, blurMaterial);
    depthFetchMaterial = AcquireMaterial(depthFetchShader, depthFetchMaterial);
    applyMaterial = AcquireMaterial(applyShader, applyMaterial);
    if (!effectSupported)
        WarnAutoDisabled();
    return effectSupported;
}

void CreaseEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    // The materials are tested as well as the result, because a missing shader yields null without
    // clearing effectSupported.
    if (!PrepareResources() || !Object::op_Implicit(blurMaterial) || !Object::op_Implicit(depthFetchMaterial) ||
        !Object::op_Implicit(applyMaterial))
    {
        Graphics::Blit(source, destination);
        return;
    }
    // A softness of zero or less is accepted: the blur loop doesn't run and the low-resolution
    // copy is only scaled down.
    if (!IsFinite(intensity) || !IsFinite(spread) || softness > kMaxSoftness || spread < 0.0f || spread > kMaxSpread)
    {
        PassThroughBadSettings("intensity, softness or spread", source, destination);
        return;
    }
    SettingsGood();
    const int32_t w = source->get_width(), h = source->get_height();
    const float aspect = float(w) / float(h);
    const float unit = 1.0f / 512.0f;
    RenderTexture* hr = RenderTexture::GetTemporary(w, h, 0);
    RenderTexture* lr1 = RenderTexture::GetTemporary(w / 2, h / 2, 0);
    RenderTexture* lr2 = RenderTexture::GetTemporary(w / 2, h / 2, 0);
    Graphics::Blit(source, hr, depthFetchMaterial);
    Graphics::Blit(hr, lr1);
    const int32_t offsets = EffectPropertyId(kBlurOffsets);
    for (int32_t i = 0; i < softness; ++i)
    {
        // Each round blurs vertically into lr2 and horizontally back into lr1, so lr1 holds the
        // result after any number of rounds. Dividing by the aspect keeps both steps equal on
        // screen: with spread 1 at 1920x1080, 1/512 of the height and 1/910 of the width are both
        // about 2.1 pixels.
        blurMaterial->SetVector(offsets, {0.0f, spread * unit, 0.0f, 0.0f});
        Graphics::Blit(lr1, lr2, blurMaterial);
        blurMaterial->SetVector(offsets, {spread * unit / aspect, 0.0f, 0.0f, 0.0f});
        Graphics::Blit(lr2, lr1, blurMaterial);
    }
    applyMaterial->SetTexture(EffectPropertyId(kDepthHigh), hr);
    applyMaterial->SetTexture(EffectPropertyId(kDepthLow), lr1);
    applyMaterial->SetFloat(EffectPropertyId(kIntensity), intensity);
    Graphics::Blit(source, destination, applyMaterial);
    // The last blit reads hr and lr1 through the material, so they can't be released earlier.
    RenderTexture::ReleaseTemporary(hr);
    RenderTexture::ReleaseTemporary(lr1);
    RenderTexture::ReleaseTemporary(lr2);
    NoteRendered();
}

void RegisterCreaseClasses(script::ImageBuilder& image)
{
    using C = CreaseEffect;
    image.Class<C>("", "CreaseEffect")
        .Parent<CameraPostEffect>()
        .Field(ZZ_MEMBER(C, intensity))
        .Field(ZZ_MEMBER(C, softness))
        .Field(ZZ_MEMBER(C, spread))
        .Field(ZZ_MEMBER(C, blurShader))
        .Field(ZZ_MEMBER(C, blurMaterial), script::kFieldPrivate)
        .Field(ZZ_MEMBER(C, depthFetchShader))
        .Field(ZZ_MEMBER(C, depthFetchMaterial), script::kFieldPrivate)
        .Field(ZZ_MEMBER(C, applyShader))
        .Field(ZZ_MEMBER(C, applyMaterial), script::kFieldPrivate)
        .Method(ZZ_MEMBER(C, OnRenderImage));
}
} // namespace zz::game
