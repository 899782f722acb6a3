/*
 * Draws the camera's image through one of seven materials, chosen by an integer technique. For
 * each frame OnRenderImage has PrepareResources recheck the device and refresh the materials, then
 * validates the settings, then blits with the parameters the chosen technique uses. Every early
 * exit still copies the source to the destination, so the frame is never left unwritten.
 * ShaderSlot and MaterialSlot turn a technique number into the address of a member, which lets one
 * loop maintain all the pairs.
 */
#include "game/effects/image/AntialiasingEffect.h"

#include "engine-api/Graphics.h"
#include "engine-api/Material.h"
#include "engine-api/Texture.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
using ZazavEngine::Graphics;
using ZazavEngine::Material;
using ZazavEngine::Object;
using ZazavEngine::RenderTexture;
using ZazavEngine::Shader;

Shader** AntialiasingEffect::ShaderSlot(int32_t t)
{
    // The order follows the enumerator values, not the order of the member declarations, and must
    // match MaterialSlot: index 2 has to give the AnisoSampled shader here and the AnisoSampled
    // material there.
    Shader** slots[7] = {&shaderPlainA, &shaderEdgeTuned, &shaderAnisoSampled, &shaderPlainB,
                         &shaderOffsetBlur, &shaderPlainC, &shaderTwoPass};
    return t >= 0 && t < 7 ? slots[t] : nullptr;
}

Material** AntialiasingEffect::MaterialSlot(int32_t t)
{
    Material** slots[7] = {&materialPlainA, &materialEdgeTuned, &materialAnisoSampled, &materialPlainB,
                           &materialOffsetBlur, &materialPlainC, &materialTwoPass};
    return t >= 0 && t < 7 ? slots[t] : nullptr;
}

Material* AntialiasingEffect::CurrentMaterial()
{
    // Null can mean two things here: the number is out of range, or that technique's material
    // could not be made.
    Material** slot = MaterialSlot(technique);
    return slot != nullptr ? *slot : nullptr;
}

bool AntialiasingEffect::PrepareResources()
{
    // This resets effectSupported to true, so it has to run before anything below that can mark
    // the effect unsupported.
    VerifySupport(false);
    // The quiet variant leaves the component enabled when a shader is missing or unsupported, so
    // one unusable technique does not switch off the others. Storing the result back lets the next
    // frame reuse the material.
    for (int32_t t : {2, 3, 0, 1, 4, 5, 6})
        *MaterialSlot(t) = AcquireMaterialQuiet(*ShaderSlot(t), *MaterialSlot(t));
    // Technique 5's shader must be assigned: without it the effect stays off.
    if (!Object::op_Implicit(shaderPlainC) || !shaderPlainC->get_isSupported())
        MarkUnsupported();
    // A device without image effects switches the effect off with the same
    // warning.
    if (!effectSupported)
        WarnAutoDisabled();
    return effectSupported;
}

void AntialiasingEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!PrepareResources())
    {
        Graphics::Blit(source, destination);
        return;
    }
    if (technique < 0 || technique > 6)
    {
        PassThroughBadSettings("technique", source, destination);
        return;
    }
    // All five values are checked whichever technique is active: a NaN sampleRadius passes the
    // frame through even for technique 1, which doesn't read it. The offset and radius may be
    // negative; the thresholds and sharpness may not.
    if (!IsFinite(thresholdLow) || !IsFinite(thresholdHigh) || !IsFinite(sharpness) || !IsFinite(sampleOffset) ||
        !IsFinite(sampleRadius) || thresholdLow < 0.0f || thresholdHigh < 0.0f || sharpness < 0.0f)
    {
        PassThroughBadSettings("thresholds", source, destination);
        return;
    }
    SettingsGood();
    Material* material = CurrentMaterial();
    // The chosen technique's own shader may be unusable while the effect as a whole is supported;
    // the image is then copied and the component stays on.
    if (!Object::op_Implicit(material))
    {
        Graphics::Blit(source, destination);
        return;
    }
    switch (static_cast<AntialiasingTechnique>(technique))
    {
    case AntialiasingTechnique::EdgeTuned:
        material->SetFloat(EffectPropertyId(kThresholdLow), thresholdLow);
        material->SetFloat(EffectPropertyId(kThresholdHigh), thresholdHigh);
        material->SetFloat(EffectPropertyId(kSharpness), sharpness);
        Graphics::Blit(source, destination, material);
        break;
    case AntialiasingTechnique::AnisoSampled:
        // The level is a property of the source texture itself, not of the blit, so it is put to 0
        // again once the draw is done.
        source->set_anisoLevel(kAnisoLevel);
        Graphics::Blit(source, destination, material);
        source->set_anisoLevel(0);
        break;
    case AntialiasingTechnique::OffsetBlur:
        source->set_anisoLevel(0);
        material->SetFloat(EffectPropertyId(kSampleOffset), sampleOffset);
        material->SetFloat(EffectPropertyId(kSampleRadius), sampleRadius);
        Graphics::Blit(source, destination, material, alternatePass ? 1 : 0);
        break;
    case AntialiasingTechnique::TwoPass:
    {
        source->set_anisoLevel(0);
        // The second pass reads what the first wrote, so the intermediate result needs a texture
        // of its own. It has the source's size and may be released only after the second blit.
        RenderTexture* temporary = RenderTexture::GetTemporary(source->get_width(), source->get_height(), 0);
        Graphics::Blit(source, temporary, material, 0);
        Graphics::Blit(temporary, destination, material, sharpSecondPass ? 2 : 1);
        RenderTexture::ReleaseTemporary(temporary);
        break;
    }
    default: // the plain techniques
        Graphics::Blit(source, destination, material);
        break;
    }
    NoteRendered();
}

void RegisterAntialiasingEffectClasses(script::ImageBuilder& image)
{
    using C = AntialiasingEffect;
    // The material fields carry the private flag; the shader fields they are built from do not.
    image.Class<C>("", "AntialiasingEffect")
        .Parent<CameraPostEffect>()
        .Field(ZZ_MEMBER(C, technique))
        .Field(ZZ_MEMBER(C, alternatePass))
        .Field(ZZ_MEMBER(C, sampleOffset))
        .Field(ZZ_MEMBER(C, sampleRadius))
        .Field(ZZ_MEMBER(C, thresholdLow))
        .Field(ZZ_MEMBER(C, thresholdHigh))
        .Field(ZZ_MEMBER(C, sharpness))
        .Field(ZZ_MEMBER(C, sharpSecondPass))
        .Field(ZZ_MEMBER(C, shaderPlainC))
        .Field(ZZ_MEMBER(C, materialPlainC), script::kFieldPrivate)
        .Field(ZZ_MEMBER(C, shaderTwoPass))
        .Field(ZZ_MEMBER(C, materialTwoPass), script::kFieldPrivate)
        .Field(ZZ_MEMBER(C, shaderOffsetBlur))
        .Field(ZZ_MEMBER(C, materialOffsetBlur), script::kFieldPrivate)
        .Field(ZZ_MEMBER(C, shaderAnisoSampled))
        .Field(ZZ_MEMBER(C, materialAnisoSampled), script::kFieldPrivate)
        .Field(ZZ_MEMBER(C, shaderPlainB))
        .Field(ZZ_MEMBER(C, materialPlainB), script::kFieldPrivate)
        .Field(ZZ_MEMBER(C, shaderPlainA))
        .Field(ZZ_MEMBER(C, materialPlainA), script::kFieldPrivate)
        .Field(ZZ_MEMBER(C, shaderEdgeTuned))
        .Field(ZZ_MEMBER(C, materialEdgeTuned), script::kFieldPrivate)
        .Method(ZZ_MEMBER(C, CurrentMaterial))
        .Method(ZZ_MEMBER(C, OnRenderImage));
}
} // namespace zz::game
