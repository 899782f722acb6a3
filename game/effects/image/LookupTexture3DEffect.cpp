/*
 * Recolours the frame through a 3D colour table that it builds from a 2D strip or as an identity.
 * ConvertStrip checks the strip, reorders its pixels and replaces the table; OnRenderImage falls
 * back on SetIdentityLookup when there is no table yet. The effect owns the table and the material
 * and releases them at different times. IsLookupStrip is a free function because the 2D lookup
 * effect applies the same shape test.
 */
#include "game/effects/image/LookupTexture3DEffect.h"

#include <cmath>
#include <string>

#include "engine-api/Debug.h"
#include "engine-api/Graphics.h"
#include "engine-api/Material.h"
#include "engine-api/SystemInfo.h"
#include "game/effects/image/ImageEffectText.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
using ZazavEngine::Color;
using ZazavEngine::Graphics;
using ZazavEngine::Object;
using ZazavEngine::RenderTexture;
using ZazavEngine::Texture2D;
using ZazavEngine::Texture3D;

bool IsLookupStrip(Texture2D* texture)
{
    if (!Object::op_Implicit(texture))
        return false;
    const int32_t w = texture->get_width(), h = texture->get_height();
    if (w <= 0 || h <= 0 || h > kMaxLookupSide)
        return false;
    // A 256 x 16 strip passes. At 260 x 16 the floored root is still 16, but 16 * 16 is not 260,
    // so it fails. The side limit above keeps h * h small enough for the integer type.
    return h == int32_t(std::floor(std::sqrt(float(w)))) && w == h * h;
}

bool LookupTexture3DEffect::PrepareResources()
{
    VerifySupport(false);
    lookupMaterial = AcquireMaterial(shader, lookupMaterial);
    if (!effectSupported)
        WarnAutoDisabled();
    return effectSupported;
}

void LookupTexture3DEffect::OnDisable()
{
    if (Object::op_Implicit(lookupMaterial))
        Object::DestroyImmediate(lookupMaterial);
    // The table is kept through a disable, so a converted grade is still there when the effect is
    // enabled again.
    lookupMaterial = nullptr;
}

void LookupTexture3DEffect::OnDestroy()
{
    if (Object::op_Implicit(lookup3D))
        Object::DestroyImmediate(lookup3D);
    lookup3D = nullptr;
}

void LookupTexture3DEffect::SetIdentityLookup()
{
    const int32_t n = kIdentitySide;
    // The table has 16 * 16 * 16 = 4096 entries, with red running fastest, then green, then blue.
    auto table = script::ArrayOf<Color>::New(n * n * n);
    const float step = 0.06666667f;
    for (int32_t k = 0; k < n; ++k)
        for (int32_t j = 0; j < n; ++j)
            for (int32_t i = 0; i < n; ++i)
                table[i + n * j + n * n * k] = {float(i) * step, float(j) * step, float(k) * step, 1.0f};
    if (Object::op_Implicit(lookup3D))
        Object::DestroyImmediate(lookup3D);
    lookup3D = script::New<Texture3D>();
    lookup3D->Construct(n, n, n, kArgb32, false);
    lookup3D->SetPixels(table);
    lookup3D->Apply();
    lookupSourceName = script::StringNew("");
}

bool LookupTexture3DEffect::IsValidStrip(Texture2D* texture)
{
    return IsLookupStrip(texture);
}

void LookupTexture3DEffect::ConvertStrip(Texture2D* texture, script::String* name)
{
    // A missing texture changes nothing: the present table and its name both stay.
    if (!Object::op_Implicit(texture))
    {
        ZazavEngine::Debug::LogError(script::StringNew(kMissingStripError));
        return;
    }
    const int32_t n = texture->get_height();
    script::ArrayOf<Color> c = IsValidStrip(texture) ? texture->GetPixels() : script::ArrayOf<Color>();
    // A rejected strip clears the name but leaves the present table in use. The empty array from a
    // failed shape test ends the condition before its length is read.
    if (!c || c.Length() != n * n * n)
    {
        ZazavEngine::Debug::LogWarning(
            script::StringNew((std::string(kBadStripLead) + TextOf(texture) + kBadStripTail).c_str()));
        lookupSourceName = script::StringNew("");
        return;
    }
    auto table = script::ArrayOf<Color>::New(n * n * n);
    // Tiles lie side by side in the strip and its rows are read in reverse. For n = 16, k = 2, j =
    // 0 and i = 3, the entry 3 + 512 = 515 comes from pixel 35 + 15 * 256 = 3875.
    for (int32_t k = 0; k < n; ++k)
        for (int32_t j = 0; j < n; ++j)
            for (int32_t i = 0; i < n; ++i)
                table[i + n * j + n * n * k] = c[(n * k + i) + (n - 1 - j) * n * n];
    // The old table is destroyed only once the new colours are ready, and before its pointer is
    // overwritten.
    if (Object::op_Implicit(lookup3D))
        Object::DestroyImmediate(lookup3D);
    lookup3D = script::New<Texture3D>();
    lookup3D->Construct(n, n, n, kArgb32, false);
    lookup3D->SetPixels(table);
    lookup3D->Apply();
    lookupSourceName = name != nullptr ? name : script::StringNew("");
}

void LookupTexture3DEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!PrepareResources() || !Object::op_Implicit(lookupMaterial))
    {
        Graphics::Blit(source, destination);
        return;
    }
    // Without a table the identity is built once and kept for later frames.
    if (!Object::op_Implicit(lookup3D))
        SetIdentityLookup();
    // For a side of 16 the scale is 0.9375 and the offset 0.03125, so inputs 0 and 1 map to
    // 0.03125 and 0.96875, the centres of the first and last texels.
    const float s = float(lookup3D->get_width());
    lookup3D->set_wrapMode(kWrapClamp);
    lookupMaterial->SetFloat(EffectPropertyId(kScale), (s - 1.0f) / s);
    lookupMaterial->SetFloat(EffectPropertyId(kOffset), 1.0f / (2.0f * s));
    lookupMaterial->SetTexture(EffectPropertyId(kLookupTexture), lookup3D);
    // Pass 1 is drawn in the linear colour space, pass 0 otherwise.
    const bool linear = ZazavEngine::QualitySettings::get_activeColorSpace() == kLinearColorSpace;
    Graphics::Blit(source, destination, lookupMaterial, linear ? 1 : 0);
    NoteRendered();
}

void RegisterLookupTexture3DClasses(script::ImageBuilder& image)
{
    using C = LookupTexture3DEffect;
    image.Class<C>("", "LookupTexture3DEffect")
        .Parent<CameraPostEffect>()
        .Field(ZZ_MEMBER(C, shader))
        .Field(ZZ_MEMBER(C, lookupMaterial), script::kFieldPrivate)
        .Field(ZZ_MEMBER(C, lookup3D))
        .Field(ZZ_MEMBER(C, lookupSourceName))
        .Method(ZZ_MEMBER(C, OnDisable))
        .Method(ZZ_MEMBER(C, OnDestroy))
        .Method(ZZ_MEMBER(C, SetIdentityLookup))
        .Method(ZZ_MEMBER(C, IsValidStrip))
        .Method(ZZ_MEMBER(C, ConvertStrip))
        .Method(ZZ_MEMBER(C, OnRenderImage));
}
} // namespace zz::game
