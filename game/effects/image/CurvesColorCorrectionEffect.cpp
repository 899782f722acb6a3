/*
 * Bakes colour curves into small lookup textures and draws the image through a material that reads
 * them, with an optional second draw for selective colour. Start only requests a bake; the first
 * frame that passes the checks performs it, and later frames reuse the textures until
 * rebuildPending is set again. PrepareResources must come before the bake because it creates the
 * textures. A failed bake is remembered in curvesUnusable, and frames are then copied unchanged.
 */
#include "game/effects/image/CurvesColorCorrectionEffect.h"

#include <cmath>

#include "engine-api/Camera.h"
#include "engine-api/Graphics.h"
#include "engine-api/HideFlags.h"
#include "engine-api/Material.h"
#include "engine-api/Texture.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
using ZazavEngine::AnimationCurve;
using ZazavEngine::Graphics;
using ZazavEngine::Material;
using ZazavEngine::Object;
using ZazavEngine::RenderTexture;
using ZazavEngine::Texture2D;

namespace
{
bool Present(AnimationCurve* c)
{
    return c != nullptr;
}
// A curve the bake can use: present with at least one key.
bool Keyed(AnimationCurve* c)
{
    return c != nullptr && c->get_length() > 0;
}
} // namespace

void CurvesColorCorrectionEffect::Start()
{
    // The base Start calls the overridden PrepareResources, so materials and textures are
    // attempted here, while the bake waits for a frame.
    CameraPostEffect::Start();
    rebuildPending = true;
}

Texture2D* CurvesColorCorrectionEffect::MakeCurveTexture(int32_t height)
{
    auto* t = script::New<Texture2D>();
    t->Construct(kCurveWidth, height, kArgb32, false, true);
    t->set_hideFlags(static_cast<ZazavEngine::HideFlags>(kNeverSavedHideFlags));
    // Clamping keeps a lookup at one end of a curve from picking up the value at the other end.
    t->set_wrapMode(kWrapClamp);
    return t;
}

bool CurvesColorCorrectionEffect::PrepareResources()
{
    // Only mode 1 makes depth a requirement. The depthCorrection switch is separate, and
    // OnRenderImage requests the depth texture for it.
    VerifySupport(correctionMode == 1);
    // All three shaders are acquired whichever path is active, so one missing shader disables the
    // component even if its path is unused.
    simpleMaterial = AcquireMaterial(simpleCurvesShader, simpleMaterial);
    depthMaterial = AcquireMaterial(depthCurvesShader, depthMaterial);
    selectiveMaterial = AcquireMaterial(selectiveShader, selectiveMaterial);
    // Textures are made only when absent, so a bake survives from frame to frame. Of the four
    // rows, the bake fills 0 to 2.
    if (!Object::op_Implicit(rgbCurveTexture))
        rgbCurveTexture = MakeCurveTexture(4);
    if (!Object::op_Implicit(rgbDepthCurveTexture))
        rgbDepthCurveTexture = MakeCurveTexture(4);
    if (!Object::op_Implicit(depthCurveTexture))
        depthCurveTexture = MakeCurveTexture(1);
    if (!effectSupported)
        WarnAutoDisabled();
    return effectSupported;
}

void CurvesColorCorrectionEffect::UpdateCurveTextures()
{
    // Leaving here keeps both the textures and the previous curvesUnusable verdict.
    if (!Present(redCurve) || !Present(greenCurve) || !Present(blueCurve))
        return;
    // Curves without keys, or with values that are not numbers, bake
    // nothing: the textures keep what they held.
    AnimationCurve* colour[3] = {redCurve, greenCurve, blueCurve};
    AnimationCurve* depthChannels[3] = {depthRedCurve, depthGreenCurve, depthBlueCurve};
    curvesUnusable = !Keyed(redCurve) || !Keyed(greenCurve) || !Keyed(blueCurve);
    // Rows 0 to 2 hold red, green and blue, row 3 the depth blend, and rows 4 to 6 the depth
    // versions of the three colours. Collecting everything here first means a bad value found late
    // leaves the textures untouched.
    float values[7][kCurveWidth] = {};
    bool written[kCurveWidth] = {};
    const bool withDepth = Keyed(depthCurve);
    // The step is added up in floating point, so the floor below can land on a column twice or
    // skip one. The written array records which columns really received values.
    for (float t = 0.0f; !curvesUnusable && t <= 1.0f; t += 1.0f / 255.0f)
    {
        const int32_t column = int32_t(std::floor(t * 255.0f));
        if (column < 0 || column >= kCurveWidth)
            break;
        written[column] = true;
        for (int32_t row = 0; row < 7; ++row)
        {
            // A missing depth curve or depth channel bakes as its colour
            // curve (no far-depth change) or, for the blend, 0.
            AnimationCurve* c = row < 3 ? colour[row] : row == 3 ? depthCurve : depthChannels[row - 4];
            if (row >= 3 && !Keyed(c))
                c = row == 3 ? nullptr : colour[row - 4];
            float v = c != nullptr && (row != 3 || withDepth) ? c->Evaluate(t) : 0.0f;
            // Only NaN differs from itself. The break leaves just the row loop; the flag in the
            // outer condition ends the sampling. Infinite values pass this test and are clamped
            // below.
            if (!(v == v))
            {
                curvesUnusable = true;
                break;
            }
            values[row][column] = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
        }
    }
    if (curvesUnusable)
        return;
    for (int32_t column = 0; column < kCurveWidth; ++column)
    {
        // A skipped column keeps its previous pixel instead of being overwritten with the array's
        // initial zero.
        if (!written[column])
            continue;
        // The value goes into all three colour channels, so the lookup gives the same result
        // whichever one is read.
        auto grey = [&](int32_t row) {
            const float v = values[row][column];
            return ZazavEngine::Color{v, v, v, 1.0f};
        };
        for (int32_t row = 0; row < 3; ++row)
        {
            rgbCurveTexture->SetPixel(column, row, grey(row));
            rgbDepthCurveTexture->SetPixel(column, row, grey(4 + row));
        }
        depthCurveTexture->SetPixel(column, 0, grey(3));
    }
    // SetPixel changes only the texture's CPU copy; Apply uploads it, and without it drawing would
    // still use the old curves.
    rgbCurveTexture->Apply();
    rgbDepthCurveTexture->Apply();
    depthCurveTexture->Apply();
}

void CurvesColorCorrectionEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!PrepareResources())
    {
        Graphics::Blit(source, destination);
        return;
    }
    if (!IsFinite(saturation))
    {
        PassThroughBadSettings("saturation", source, destination);
        return;
    }
    // The request is cleared even when the bake fails, so bad curves aren't sampled again every
    // frame; curvesUnusable keeps the effect passing through until another bake is requested.
    if (rebuildPending)
    {
        UpdateCurveTextures();
        rebuildPending = false;
    }
    if (curvesUnusable)
    {
        PassThroughBadSettings("curves without keys or with values that are not numbers", source, destination);
        return;
    }
    SettingsGood();
    if (depthCorrection)
    {
        ZazavEngine::Camera* camera = OwnCamera();
        if (Object::op_Implicit(camera))
            camera->set_depthTextureMode(camera->get_depthTextureMode() | kDepthBit);
    }
    Material* material = depthCorrection ? depthMaterial : simpleMaterial;
    if (!Object::op_Implicit(material) || (selectiveEnabled && !Object::op_Implicit(selectiveMaterial)))
    {
        // A missing shader switched the effect off; this frame goes through.
        Graphics::Blit(source, destination);
        return;
    }
    // With selective colour the first draw needs an intermediate texture for the second to read;
    // otherwise it goes straight to the destination. Both materials were checked above, so no
    // early return can strand the temporary.
    RenderTexture* target = destination;
    if (selectiveEnabled)
        target = RenderTexture::GetTemporary(source->get_width(), source->get_height(), 0);
    if (depthCorrection)
    {
        material->SetTexture(EffectPropertyId(kRgbCurveTexture), rgbCurveTexture);
        material->SetTexture(EffectPropertyId(kDepthCurveTexture), depthCurveTexture);
        material->SetTexture(EffectPropertyId(kRgbDepthCurveTexture), rgbDepthCurveTexture);
    }
    else
        material->SetTexture(EffectPropertyId(kRgbCurveTexture), rgbCurveTexture);
    material->SetFloat(EffectPropertyId(kSaturation), saturation);
    Graphics::Blit(source, target, material);
    if (selectiveEnabled)
    {
        selectiveMaterial->SetColor(EffectPropertyId(kSelectiveFrom), selectiveFrom);
        selectiveMaterial->SetColor(EffectPropertyId(kSelectiveTo), selectiveTo);
        Graphics::Blit(target, destination, selectiveMaterial);
        // Only in this branch is target a temporary; elsewhere it is the caller's destination and
        // must not be released.
        RenderTexture::ReleaseTemporary(target);
    }
    NoteRendered();
}

void RegisterCurvesColorCorrectionClasses(script::ImageBuilder& image)
{
    using C = CurvesColorCorrectionEffect;
    // The materials, the baked textures and the rebuild flag are registered as private; the curves
    // and shaders they derive from are not.
    image.Class<C>("", "CurvesColorCorrectionEffect")
        .Parent<CameraPostEffect>()
        .Field(ZZ_MEMBER(C, redCurve))
        .Field(ZZ_MEMBER(C, greenCurve))
        .Field(ZZ_MEMBER(C, blueCurve))
        .Field(ZZ_MEMBER(C, depthCorrection))
        .Field(ZZ_MEMBER(C, depthCurve))
        .Field(ZZ_MEMBER(C, depthRedCurve))
        .Field(ZZ_MEMBER(C, depthGreenCurve))
        .Field(ZZ_MEMBER(C, depthBlueCurve))
        .Field(ZZ_MEMBER(C, simpleMaterial), script::kFieldPrivate)
        .Field(ZZ_MEMBER(C, depthMaterial), script::kFieldPrivate)
        .Field(ZZ_MEMBER(C, selectiveMaterial), script::kFieldPrivate)
        .Field(ZZ_MEMBER(C, rgbCurveTexture), script::kFieldPrivate)
        .Field(ZZ_MEMBER(C, rgbDepthCurveTexture), script::kFieldPrivate)
        .Field(ZZ_MEMBER(C, depthCurveTexture), script::kFieldPrivate)
        .Field(ZZ_MEMBER(C, saturation))
        .Field(ZZ_MEMBER(C, selectiveEnabled))
        .Field(ZZ_MEMBER(C, selectiveFrom))
        .Field(ZZ_MEMBER(C, selectiveTo))
        .Field(ZZ_MEMBER(C, correctionMode))
        .Field(ZZ_MEMBER(C, refreshTextures))
        .Field(ZZ_MEMBER(C, depthCurvesShader))
        .Field(ZZ_MEMBER(C, simpleCurvesShader))
        .Field(ZZ_MEMBER(C, selectiveShader))
        .Field(ZZ_MEMBER(C, rebuildPending), script::kFieldPrivate)
        .Method(ZZ_MEMBER(C, UpdateCurveTextures))
        .Method(ZZ_MEMBER(C, RefreshCurves))
        .Method(ZZ_MEMBER(C, OnRenderImage));
}
} // namespace zz::game
