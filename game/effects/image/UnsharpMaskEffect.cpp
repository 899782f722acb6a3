/*
 * Sharpens a camera image by comparing it with a small, blurred copy of itself. OnRenderImage
 * drives the work for each image: it asks PrepareResources for support and both materials, checks
 * the settings, then passes the picture from the source through c2 to c4a, through c4b and back to
 * c4a for the blur, and lastly composites c4a with the full-size source into the destination. When
 * something needed is lacking, the picture is passed on without the effect.
 */
#include "game/effects/image/UnsharpMaskEffect.h"

#include "engine-api/Graphics.h"
#include "engine-api/Material.h"
#include "engine-api/Texture.h"
#include "engine-api/Vector4.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
using ZazavEngine::Graphics;
using ZazavEngine::Object;
using ZazavEngine::RenderTexture;

bool UnsharpMaskEffect::PrepareResources()
{
    VerifySupport(false);
    compositeMaterial = AcquireMaterial(compositeShader, compositeMaterial);
    blurMaterial = AcquireMaterial(blurShader, blurMaterial);
    if (!effectSupported)
        WarnAutoDisabled();
    return effectSupported;
}

void UnsharpMaskEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    // The materials are tested apart from the support result because the passes below use both
    // without a further check.
    if (!PrepareResources() || !Object::op_Implicit(blurMaterial) || !Object::op_Implicit(compositeMaterial))
    {
        Graphics::Blit(source, destination);
        return;
    }
    // The finite tests are needed besides the ranges: a NaN compares false with every bound and
    // would slip through them. Threshold has no upper limit.
    if (!IsFinite(intensity) || !IsFinite(threshold) || !IsFinite(blurSpread) || intensity < 0.0f ||
        intensity > kMaxIntensity || threshold < 0.0f || blurSpread < 0.0f || blurSpread > kMaxSpread)
    {
        PassThroughBadSettings("intensity, threshold or blur spread", source, destination);
        return;
    }
    SettingsGood();
    const int32_t w = source->get_width(), h = source->get_height();
    // Sizes are cut to whole pixels: a 1920 x 1080 source gives 960 x 540 here and 480 x 270 for
    // the two quarter buffers.
    RenderTexture* c2 = RenderTexture::GetTemporary(int32_t(float(w) * 0.5f), int32_t(float(h) * 0.5f), 0);
    RenderTexture* c4a = RenderTexture::GetTemporary(int32_t(float(w) * 0.25f), int32_t(float(h) * 0.25f), 0);
    RenderTexture* c4b = RenderTexture::GetTemporary(int32_t(float(w) * 0.25f), int32_t(float(h) * 0.25f), 0);
    Graphics::Blit(source, c2);
    Graphics::Blit(c2, c4a);
    const int32_t offsets = EffectPropertyId(kBlurOffsets);
    // The offset is a fraction of the buffer's height, so a spread of 1 at height 270 gives 1/270,
    // one texel.
    blurMaterial->SetVector(offsets, {0.0f, blurSpread / float(c4a->get_height()), 0.0f, 0.0f});
    Graphics::Blit(c4a, c4b, blurMaterial);
    blurMaterial->SetVector(offsets, {blurSpread / float(c4a->get_width()), 0.0f, 0.0f, 0.0f});
    // The second direction ends in c4a, which the composite then reads; c4b exists so that no pass
    // reads the texture it writes.
    Graphics::Blit(c4b, c4a, blurMaterial);
    compositeMaterial->SetTexture(EffectPropertyId(kBlurredTexture), c4a);
    compositeMaterial->SetFloat(EffectPropertyId(kIntensity), intensity);
    compositeMaterial->SetFloat(EffectPropertyId(kThreshold), threshold);
    Graphics::Blit(source, destination, compositeMaterial);
    // Released only after the composite, the last pass to read c4a.
    RenderTexture::ReleaseTemporary(c2);
    RenderTexture::ReleaseTemporary(c4a);
    RenderTexture::ReleaseTemporary(c4b);
    NoteRendered();
}

void RegisterUnsharpMaskClasses(script::ImageBuilder& image)
{
    using C = UnsharpMaskEffect;
    image.Class<C>("", "UnsharpMaskEffect")
        .Parent<CameraPostEffect>()
        .Field(ZZ_MEMBER(C, intensity))
        .Field(ZZ_MEMBER(C, threshold))
        .Field(ZZ_MEMBER(C, blurMaterial), script::kFieldPrivate)
        .Field(ZZ_MEMBER(C, compositeMaterial), script::kFieldPrivate)
        .Field(ZZ_MEMBER(C, blurSpread))
        .Field(ZZ_MEMBER(C, blurShader))
        .Field(ZZ_MEMBER(C, compositeShader))
        .Method(ZZ_MEMBER(C, OnRenderImage));
}
} // namespace zz::game
