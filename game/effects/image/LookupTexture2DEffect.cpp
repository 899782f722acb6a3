/*
 * Colours the frame through two 256 x 256 lookup atlases and a blend factor. SetLookup fills both
 * sides from one strip, while TransitionTo moves side B to side A and builds a new B, so a fade
 * can start from the grade it last headed for. Strips pass through ConvertToAtlas, and a null
 * texture gives the identity atlas instead. OnRenderImage needs the material from PrepareResources
 * and both atlases, and copies the frame unchanged when one of them is missing. The effect owns
 * the atlases and the material, but never destroys the source textures.
 */
#include "game/effects/image/LookupTexture2DEffect.h"

#include <cmath>
#include <string>

#include "engine-api/Graphics.h"
#include "engine-api/Material.h"
#include "engine-api/SystemInfo.h"
#include "game/effects/image/ImageEffectText.h"
#include "game/effects/image/LookupTexture3DEffect.h"
#include "game/flow/GameDebug.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
using ZazavEngine::Color;
using ZazavEngine::Graphics;
using ZazavEngine::Object;
using ZazavEngine::RenderTexture;
using ZazavEngine::Shader;
using ZazavEngine::Texture2D;

namespace
{
// The pointer is taken by reference so that the caller's field is null afterwards and cannot keep
// a destroyed texture.
void DestroyNow(Texture2D*& t)
{
    if (Object::op_Implicit(t))
        Object::DestroyImmediate(t);
    t = nullptr;
}
script::String* NameOf(Texture2D* t)
{
    return Object::op_Implicit(t) ? t->get_name() : script::StringNew("");
}
} // namespace

void LookupTexture2DEffect::EnsureShader()
{
    // A shader that is already assigned is kept; the search by name is only the fallback.
    if (!Object::op_Implicit(shader))
        shader = Shader::Find(script::StringNew(kShaderName));
}

bool LookupTexture2DEffect::PrepareResources()
{
    VerifySupport(false);
    lookupMaterial = AcquireMaterial(shader, lookupMaterial);
    if (!effectSupported)
        WarnAutoDisabled();
    return effectSupported;
}

void LookupTexture2DEffect::OnDestroy()
{
    DestroyNow(lookupA);
    DestroyNow(lookupB);
}

void LookupTexture2DEffect::OnDisable()
{
    if (Object::op_Implicit(lookupMaterial))
        Object::DestroyImmediate(lookupMaterial);
    // The atlases outlive a disable, and the next PrepareResources asks AcquireMaterial for a
    // material again.
    lookupMaterial = nullptr;
}

bool LookupTexture2DEffect::IsValid2DStrip(Texture2D* texture)
{
    // IsLookupStrip accepts other sides too, so the height is pinned to 16, which makes the width
    // 256.
    return IsLookupStrip(texture) && texture->get_height() == kTiles;
}

// Both callers pass 65,536 colours, with the pixel at column x and row y stored at x + 256 * y.
Texture2D* LookupTexture2DEffect::NewAtlas(script::ArrayOf<Color> pixels)
{
    auto* atlas = script::New<Texture2D>();
    atlas->Construct(kAtlasSide, kAtlasSide, kArgb32, false);
    atlas->SetPixels(pixels);
    atlas->Apply();
    return atlas;
}

Texture2D* LookupTexture2DEffect::ConvertToAtlas(Texture2D* texture)
{
    if (!Object::op_Implicit(texture))
        return nullptr;
    // A texture of the wrong shape is never read: it leaves the array empty, and the check below
    // rejects that together with any length other than 256 * 16 = 4096.
    script::ArrayOf<Color> c = IsValid2DStrip(texture) ? texture->GetPixels() : script::ArrayOf<Color>();
    if (!c || c.Length() != kAtlasSide * kTiles)
    {
        GameDebug::LogWarning((std::string(kBadStripLead) + TextOf(texture) + kBadStripTail).c_str());
        return nullptr;
    }
    auto atlas = script::ArrayOf<Color>::New(kAtlasSide * kAtlasSide);
    for (int32_t j = 0; j < kTiles; ++j)
        for (int32_t i = 0; i < kTiles; ++i)
        {
            // Tile t holds blue t / 255, as the identity atlas does: the 16
            // slices spread over the 256 tiles (t x 15 / 255), not t / 16,
            // which would shift blue by up to a slice.
            const float h = float(i + kTiles * j) * 15.0f / 255.0f;
            // Tile 100 (i = 4, j = 6) gives h = 5.88, so it mixes slices 5 and 6 with f = 0.88.
            // Tile 255 gives h = 15, where s1 is held at 15 to stay inside the strip.
            const int32_t s0 = int32_t(std::floor(h));
            const int32_t s1 = s0 + 1 < kTiles - 1 ? s0 + 1 : kTiles - 1;
            float f = h - float(s0);
            f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
            for (int32_t l = 0; l < kTiles; ++l)
                for (int32_t k = 0; k < kTiles; ++k)
                {
                    // The strip's rows are read in reverse: l = 0 takes row 15. With s0 = 5, k = 3
                    // and l = 0 the index is 83 + 15 * 256 = 3923.
                    const Color a = c[(kTiles * s0 + k) + (kTiles - 1 - l) * kAtlasSide];
                    const Color b = c[(kTiles * s1 + k) + (kTiles - 1 - l) * kAtlasSide];
                    // The same pixel of tile 100 lands in column 67 and row 96, at index 67 + 256
                    // * 96 = 24643.
                    atlas[(kTiles * i + k) + kAtlasSide * (kTiles * j + l)] = {
                        a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f};
                }
        }
    return NewAtlas(atlas);
}

Texture2D* LookupTexture2DEffect::MakeIdentityAtlas()
{
    auto atlas = script::ArrayOf<Color>::New(kAtlasSide * kAtlasSide);
    // This is 1 / 15, so the indices 0 to 15 cover 0 to 1; blue instead has 256 levels, one per
    // tile, and tile 100 holds 100 / 255 = 0.39.
    const float step = 0.06666667f;
    for (int32_t j = 0; j < kTiles; ++j)
        for (int32_t i = 0; i < kTiles; ++i)
            for (int32_t l = 0; l < kTiles; ++l)
                for (int32_t k = 0; k < kTiles; ++k)
                    atlas[(kTiles * i + k) + kAtlasSide * (kTiles * j + l)] = {
                        float(k) * step, float(l) * step, float(kTiles * j + i) / 255.0f, 1.0f};
    return NewAtlas(atlas);
}

void LookupTexture2DEffect::SetLookup(Texture2D* texture)
{
    DestroyNow(lookupA);
    DestroyNow(lookupB);
    sourceA = sourceB = texture;
    if (!Object::op_Implicit(texture))
    {
        lookupA = MakeIdentityAtlas();
        lookupB = MakeIdentityAtlas();
        lookupNameA = lookupNameB = script::StringNew("");
        return;
    }
    // Each side gets a texture of its own, because TransitionTo destroys A while it keeps B. A
    // strip that cannot be converted leaves both null, and frames then pass through unchanged.
    lookupA = ConvertToAtlas(texture);
    lookupB = ConvertToAtlas(texture);
    lookupNameA = lookupNameB = NameOf(texture);
}

void LookupTexture2DEffect::TransitionTo(Texture2D* texture)
{
    // Asking again for the current target leaves both atlases and a running fade alone.
    if (texture == sourceB)
        return;
    // Old A must go before B takes its place, or its texture would lose its last pointer here. The
    // blend factor is not touched, so the caller sets it through SetBlend.
    DestroyNow(lookupA);
    sourceA = sourceB;
    lookupA = lookupB;
    lookupNameA = lookupNameB;
    sourceB = texture;
    if (!Object::op_Implicit(texture))
    {
        lookupB = MakeIdentityAtlas();
        lookupNameB = script::StringNew("");
    }
    else
    {
        lookupB = ConvertToAtlas(texture);
        lookupNameB = NameOf(texture);
    }
}

void LookupTexture2DEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    // Until SetLookup or TransitionTo gave both atlases the frame goes
    // through unchanged.
    if (!PrepareResources() || !Object::op_Implicit(lookupMaterial) || !Object::op_Implicit(lookupA) ||
        !Object::op_Implicit(lookupB))
    {
        Graphics::Blit(source, destination);
        return;
    }
    // A NaN or infinite factor is caught before it can reach the material.
    if (!IsFinite(blend))
    {
        PassThroughBadSettings("blend", source, destination);
        return;
    }
    SettingsGood();
    // With a width of 256 the side is 16, the scale 15 / 256 and the offset 1 / 512. The scale
    // spans the 15 steps between the first and last texel centres of a tile, and the offset is
    // half a texel.
    const float s = float(lookupA->get_width());
    const float side = std::sqrt(s);
    lookupB->set_wrapMode(kWrapClamp);
    lookupA->set_wrapMode(kWrapClamp);
    lookupMaterial->SetFloat(EffectPropertyId(kTileScale), (side - 1.0f) / s);
    lookupMaterial->SetFloat(EffectPropertyId(kTileCount), side);
    lookupMaterial->SetFloat(EffectPropertyId(kOffset), 1.0f / (2.0f * s));
    lookupMaterial->SetFloat(EffectPropertyId(kBlend), blend);
    lookupMaterial->SetTexture(EffectPropertyId(kLookupA), lookupA);
    lookupMaterial->SetTexture(EffectPropertyId(kLookupB), lookupB);
    // The shader's pass 1 serves the linear colour space and pass 0 any other.
    const bool linear = ZazavEngine::QualitySettings::get_activeColorSpace() == kLinearColorSpace;
    Graphics::Blit(source, destination, lookupMaterial, linear ? 1 : 0);
    NoteRendered();
}

void RegisterLookupTexture2DClasses(script::ImageBuilder& image)
{
    using C = LookupTexture2DEffect;
    // The material is a public member in C++ but is registered with the private flag.
    image.Class<C>("", "LookupTexture2DEffect")
        .Parent<CameraPostEffect>()
        .Field(ZZ_MEMBER(C, shader))
        .Field(ZZ_MEMBER(C, lookupMaterial), script::kFieldPrivate)
        .Field(ZZ_MEMBER(C, sourceA))
        .Field(ZZ_MEMBER(C, sourceB))
        .Field(ZZ_MEMBER(C, lookupA))
        .Field(ZZ_MEMBER(C, lookupB))
        .Field(ZZ_MEMBER(C, lookupNameA))
        .Field(ZZ_MEMBER(C, lookupNameB))
        .Field(ZZ_MEMBER(C, blend))
        .Method(ZZ_MEMBER(C, Awake))
        .Method(ZZ_MEMBER(C, EnsureShader))
        .Method(ZZ_MEMBER(C, OnDestroy))
        .Method(ZZ_MEMBER(C, OnDisable))
        .Method(ZZ_MEMBER(C, IsValid2DStrip))
        .Method(ZZ_MEMBER(C, ConvertToAtlas))
        .Method(ZZ_MEMBER(C, MakeIdentityAtlas))
        .Method(ZZ_MEMBER(C, SetLookup))
        .Method(ZZ_MEMBER(C, TransitionTo))
        .Method(ZZ_MEMBER(C, SetBlend))
        .Method(ZZ_MEMBER(C, OnRenderImage));
}
} // namespace zz::game
