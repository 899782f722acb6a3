#pragma once

// ZazavEngine.Texture and its kinds Texture2D, Texture3D and RenderTexture.
// Width and height are overridable: the base getters read the engine's size,
// the base setters raise, and a render texture replaces all four with its
// own calls. Every derived size is read through them.

#include <cstdint>

#include "engine-api/Color.h"
#include "engine-api/Object.h"
#include "engine-api/Rect.h"
#include "engine-api/Vector2.h"

namespace ZazavEngine
{
class Texture;
class Texture2D;
class Texture3D;
class RenderTexture;

// clang-format off
#define ZZ_TEXTURE_INTERNAL_CALLS(ICALL)                                                                               \
    ICALL(s_Internal_GetWidth, "ZazavEngine.Texture::Internal_GetWidth(ZazavEngine.Texture)", int32_t(Texture*))       \
    ICALL(s_Internal_GetHeight, "ZazavEngine.Texture::Internal_GetHeight(ZazavEngine.Texture)", int32_t(Texture*))     \
    ICALL(s_INTERNAL_get_texelSize, "ZazavEngine.Texture::INTERNAL_get_texelSize(ZazavEngine.Vector2&)",               \
          void(Texture*, Vector2*))                                                                                    \
    ICALL(s_set_filterMode, "ZazavEngine.Texture::set_filterMode(ZazavEngine.FilterMode)", void(Texture*, int32_t))    \
    ICALL(s_set_anisoLevel, "ZazavEngine.Texture::set_anisoLevel(System.Int32)", void(Texture*, int32_t))              \
    ICALL(s_get_wrapMode, "ZazavEngine.Texture::get_wrapMode()", int32_t(Texture*))                                    \
    ICALL(s_set_wrapMode, "ZazavEngine.Texture::set_wrapMode(ZazavEngine.TextureWrapMode)", void(Texture*, int32_t))
// clang-format on

class Texture : public Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_TEXTURE_INTERNAL_CALLS)

    static constexpr const char* kSizeNotSettable = "Setting the size of this texture is not supported.";

    // The overridable size: a render texture answers with its own calls.
    int32_t get_width();
    void set_width(int32_t value);
    int32_t get_height();
    void set_height(int32_t value);
    // The base forms.
    int32_t BaseWidth() { return s_Internal_GetWidth(this); }
    int32_t BaseHeight() { return s_Internal_GetHeight(this); }
    [[noreturn]] void BaseSetSize(int32_t value);

    Vector2 get_texelSize()
    {
        Vector2 result{0.0f, 0.0f};
        s_INTERNAL_get_texelSize(this, &result);
        return result;
    }
    void set_filterMode(int32_t mode) { s_set_filterMode(this, mode); }
    void set_anisoLevel(int32_t level) { s_set_anisoLevel(this, level); }
    int32_t get_wrapMode() { return s_get_wrapMode(this); }
    void set_wrapMode(int32_t mode) { s_set_wrapMode(this, mode); }
};

// clang-format off
#define ZZ_TEXTURE2D_INTERNAL_CALLS(ICALL)                                                                             \
    ICALL(s_Internal_Create,                                                                                           \
          "ZazavEngine.Texture2D::Internal_Create(ZazavEngine.Texture2D,System.Int32,System.Int32,"                    \
          "ZazavEngine.TextureFormat,System.Boolean,System.Boolean,System.IntPtr)",                                    \
          void(Texture2D*, int32_t, int32_t, int32_t, int32_t, int32_t, intptr_t))                                     \
    ICALL(s_INTERNAL_CALL_SetPixel,                                                                                    \
          "ZazavEngine.Texture2D::INTERNAL_CALL_SetPixel(ZazavEngine.Texture2D,System.Int32,System.Int32,ZazavEngine.Color&)", \
          void(Texture2D*, int32_t, int32_t, Color*))                                                                  \
    ICALL(s_INTERNAL_CALL_GetPixel,                                                                                    \
          "ZazavEngine.Texture2D::INTERNAL_CALL_GetPixel(ZazavEngine.Texture2D,System.Int32,System.Int32,ZazavEngine.Color&)", \
          void(Texture2D*, int32_t, int32_t, Color*))                                                                  \
    ICALL(s_INTERNAL_CALL_GetPixelBilinear,                                                                            \
          "ZazavEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear(ZazavEngine.Texture2D,System.Single,System.Single,ZazavEngine.Color&)", \
          void(Texture2D*, float, float, Color*))                                                                      \
    ICALL(s_SetPixels,                                                                                                 \
          "ZazavEngine.Texture2D::SetPixels(System.Int32,System.Int32,System.Int32,System.Int32,ZazavEngine.Color[],System.Int32)", \
          void(Texture2D*, int32_t, int32_t, int32_t, int32_t, script::ArrayOf<Color>, int32_t))                       \
    ICALL(s_GetPixels,                                                                                                 \
          "ZazavEngine.Texture2D::GetPixels(System.Int32,System.Int32,System.Int32,System.Int32,System.Int32)",         \
          script::ArrayOf<Color>(Texture2D*, int32_t, int32_t, int32_t, int32_t, int32_t))                             \
    ICALL(s_Apply, "ZazavEngine.Texture2D::Apply(System.Boolean,System.Boolean)", void(Texture2D*, int32_t, int32_t))  \
    ICALL(s_INTERNAL_CALL_ReadPixels,                                                                                  \
          "ZazavEngine.Texture2D::INTERNAL_CALL_ReadPixels(ZazavEngine.Texture2D,ZazavEngine.Rect&,System.Int32,System.Int32,System.Boolean)", \
          void(Texture2D*, Rect*, int32_t, int32_t, int32_t))                                                          \
    ICALL(s_PackTextures,                                                                                              \
          "ZazavEngine.Texture2D::PackTextures(ZazavEngine.Texture2D[],System.Int32,System.Int32,System.Boolean)",      \
          script::ArrayOf<Rect>(Texture2D*, script::ArrayOf<Texture2D*>, int32_t, int32_t, int32_t))                   \
    ICALL(s_UpdateExternalTexture, "ZazavEngine.Texture2D::UpdateExternalTexture(System.IntPtr)",                      \
          void(Texture2D*, intptr_t))                                                                                  \
    ICALL(s_get_whiteTexture, "ZazavEngine.Texture2D::get_whiteTexture()", Texture2D*())
// clang-format on

class Texture2D : public Texture
{
public:
    ZZ_INTERNAL_CALLS(ZZ_TEXTURE2D_INTERNAL_CALLS)

    static constexpr int32_t kDefaultFormat = 4;

    void Construct(int32_t width, int32_t height) { Construct(width, height, kDefaultFormat, true, false, 0); }
    void Construct(int32_t width, int32_t height, int32_t format, bool mipmap)
    {
        Construct(width, height, format, mipmap, false, 0);
    }
    void Construct(int32_t width, int32_t height, int32_t format, bool mipmap, bool linear)
    {
        Construct(width, height, format, mipmap, linear, 0);
    }
    void Construct(int32_t width, int32_t height, int32_t format, bool mipmap, bool linear, intptr_t nativeTex)
    {
        s_Internal_Create(this, width, height, format, mipmap ? 1 : 0, linear ? 1 : 0, nativeTex);
    }
    static Texture2D* CreateExternalTexture(int32_t width, int32_t height, int32_t format, bool mipmap, bool linear,
                                            intptr_t nativeTex);

    void SetPixel(int32_t x, int32_t y, Color color) { s_INTERNAL_CALL_SetPixel(this, x, y, &color); }
    Color GetPixel(int32_t x, int32_t y)
    {
        Color result{0, 0, 0, 0};
        s_INTERNAL_CALL_GetPixel(this, x, y, &result);
        return result;
    }
    Color GetPixelBilinear(float u, float v)
    {
        Color result{0, 0, 0, 0};
        s_INTERNAL_CALL_GetPixelBilinear(this, u, v, &result);
        return result;
    }
    void SetPixels(script::ArrayOf<Color> colors) { SetPixels(colors, 0); }
    void SetPixels(script::ArrayOf<Color> colors, int32_t miplevel);
    void SetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, script::ArrayOf<Color> colors,
                   int32_t miplevel)
    {
        s_SetPixels(this, x, y, blockWidth, blockHeight, colors, miplevel);
    }
    script::ArrayOf<Color> GetPixels() { return GetPixels(0); }
    script::ArrayOf<Color> GetPixels(int32_t miplevel);
    script::ArrayOf<Color> GetPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t miplevel)
    {
        return s_GetPixels(this, x, y, blockWidth, blockHeight, miplevel);
    }
    void Apply() { Apply(true, false); }
    void Apply(bool updateMipmaps, bool makeNoLongerReadable)
    {
        s_Apply(this, updateMipmaps ? 1 : 0, makeNoLongerReadable ? 1 : 0);
    }
    void ReadPixels(Rect source, int32_t destX, int32_t destY, bool recalculateMipMaps)
    {
        s_INTERNAL_CALL_ReadPixels(this, &source, destX, destY, recalculateMipMaps ? 1 : 0);
    }
    script::ArrayOf<Rect> PackTextures(script::ArrayOf<Texture2D*> textures, int32_t padding, int32_t maximumAtlasSize,
                                       bool makeNoLongerReadable)
    {
        return s_PackTextures(this, textures, padding, maximumAtlasSize, makeNoLongerReadable ? 1 : 0);
    }
    void UpdateExternalTexture(intptr_t nativeTex) { s_UpdateExternalTexture(this, nativeTex); }
    static Texture2D* get_whiteTexture() { return s_get_whiteTexture(); }

    // The block of a whole mip level: the size shifted by (mip AND 31), at least 1.
    static int32_t MipSize(int32_t size, int32_t miplevel)
    {
        const int32_t s = size >> (miplevel & 31);
        return s < 1 ? 1 : s;
    }
};

#define ZZ_TEXTURE3D_INTERNAL_CALLS(ICALL)                                                                             \
    ICALL(s_Internal_Create,                                                                                           \
          "ZazavEngine.Texture3D::Internal_Create(ZazavEngine.Texture3D,System.Int32,System.Int32,System.Int32,"       \
          "ZazavEngine.TextureFormat,System.Boolean)",                                                                 \
          void(Texture3D*, int32_t, int32_t, int32_t, int32_t, int32_t))                                               \
    ICALL(s_SetPixels, "ZazavEngine.Texture3D::SetPixels(ZazavEngine.Color[],System.Int32)",                           \
          void(Texture3D*, script::ArrayOf<Color>, int32_t))                                                           \
    ICALL(s_Apply, "ZazavEngine.Texture3D::Apply(System.Boolean,System.Boolean)", void(Texture3D*, int32_t, int32_t))

class Texture3D : public Texture
{
public:
    ZZ_INTERNAL_CALLS(ZZ_TEXTURE3D_INTERNAL_CALLS)
    void Construct(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipmap)
    {
        s_Internal_Create(this, width, height, depth, format, mipmap ? 1 : 0);
    }
    void SetPixels(script::ArrayOf<Color> colors) { SetPixels(colors, 0); }
    void SetPixels(script::ArrayOf<Color> colors, int32_t miplevel) { s_SetPixels(this, colors, miplevel); }
    void Apply() { Apply(true, false); }
    void Apply(bool updateMipmaps, bool makeNoLongerReadable)
    {
        s_Apply(this, updateMipmaps ? 1 : 0, makeNoLongerReadable ? 1 : 0);
    }
};

// clang-format off
#define ZZ_RENDERTEXTURE_INTERNAL_CALLS(ICALL)                                                                         \
    ICALL(s_Internal_CreateRenderTexture,                                                                              \
          "ZazavEngine.RenderTexture::Internal_CreateRenderTexture(ZazavEngine.RenderTexture)", void(RenderTexture*))  \
    ICALL(s_GetTemporary,                                                                                              \
          "ZazavEngine.RenderTexture::GetTemporary(System.Int32,System.Int32,System.Int32,"                            \
          "ZazavEngine.RenderTextureFormat,ZazavEngine.RenderTextureReadWrite,System.Int32)",                          \
          RenderTexture*(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t))                                        \
    ICALL(s_ReleaseTemporary, "ZazavEngine.RenderTexture::ReleaseTemporary(ZazavEngine.RenderTexture)",                \
          void(RenderTexture*))                                                                                        \
    ICALL(s_Internal_GetWidth, "ZazavEngine.RenderTexture::Internal_GetWidth(ZazavEngine.RenderTexture)",              \
          int32_t(RenderTexture*))                                                                                     \
    ICALL(s_Internal_SetWidth, "ZazavEngine.RenderTexture::Internal_SetWidth(ZazavEngine.RenderTexture,System.Int32)", \
          void(RenderTexture*, int32_t))                                                                               \
    ICALL(s_Internal_GetHeight, "ZazavEngine.RenderTexture::Internal_GetHeight(ZazavEngine.RenderTexture)",            \
          int32_t(RenderTexture*))                                                                                     \
    ICALL(s_Internal_SetHeight,                                                                                        \
          "ZazavEngine.RenderTexture::Internal_SetHeight(ZazavEngine.RenderTexture,System.Int32)",                     \
          void(RenderTexture*, int32_t))                                                                               \
    ICALL(s_Internal_SetSRGBReadWrite,                                                                                 \
          "ZazavEngine.RenderTexture::Internal_SetSRGBReadWrite(ZazavEngine.RenderTexture,System.Boolean)",            \
          void(RenderTexture*, int32_t))                                                                               \
    ICALL(s_set_depth, "ZazavEngine.RenderTexture::set_depth(System.Int32)", void(RenderTexture*, int32_t))            \
    ICALL(s_get_format, "ZazavEngine.RenderTexture::get_format()", int32_t(RenderTexture*))                            \
    ICALL(s_set_format, "ZazavEngine.RenderTexture::set_format(ZazavEngine.RenderTextureFormat)",                      \
          void(RenderTexture*, int32_t))                                                                               \
    ICALL(s_set_autoGenerateMips, "ZazavEngine.RenderTexture::set_autoGenerateMips(System.Boolean)",                   \
          void(RenderTexture*, int32_t))                                                                               \
    ICALL(s_INTERNAL_CALL_Create, "ZazavEngine.RenderTexture::INTERNAL_CALL_Create(ZazavEngine.RenderTexture)",        \
          int32_t(RenderTexture*))                                                                                     \
    ICALL(s_INTERNAL_CALL_Release, "ZazavEngine.RenderTexture::INTERNAL_CALL_Release(ZazavEngine.RenderTexture)",      \
          void(RenderTexture*))                                                                                        \
    ICALL(s_INTERNAL_CALL_IsCreated, "ZazavEngine.RenderTexture::INTERNAL_CALL_IsCreated(ZazavEngine.RenderTexture)",  \
          int32_t(RenderTexture*))                                                                                     \
    ICALL(s_INTERNAL_CALL_DiscardContents,                                                                             \
          "ZazavEngine.RenderTexture::INTERNAL_CALL_DiscardContents(ZazavEngine.RenderTexture)", void(RenderTexture*)) \
    ICALL(s_get_active, "ZazavEngine.RenderTexture::get_active()", RenderTexture*())                                   \
    ICALL(s_set_active, "ZazavEngine.RenderTexture::set_active(ZazavEngine.RenderTexture)", void(RenderTexture*))
// clang-format on

class RenderTexture : public Texture
{
public:
    ZZ_INTERNAL_CALLS(ZZ_RENDERTEXTURE_INTERNAL_CALLS)

    static constexpr int32_t kDefaultFormat = 7;

    void Construct(int32_t width, int32_t height, int32_t depth, int32_t format, int32_t readWrite);
    void Construct(int32_t width, int32_t height, int32_t depth, int32_t format) { Construct(width, height, depth, format, 0); }
    void Construct(int32_t width, int32_t height, int32_t depth) { Construct(width, height, depth, kDefaultFormat, 0); }

    static RenderTexture* GetTemporary(int32_t width, int32_t height, int32_t depth, int32_t format, int32_t readWrite,
                                       int32_t antiAliasing)
    {
        return s_GetTemporary(width, height, depth, format, readWrite, antiAliasing);
    }
    static RenderTexture* GetTemporary(int32_t width, int32_t height, int32_t depth, int32_t format)
    {
        return GetTemporary(width, height, depth, format, 0, 1);
    }
    static RenderTexture* GetTemporary(int32_t width, int32_t height, int32_t depth)
    {
        return GetTemporary(width, height, depth, kDefaultFormat, 0, 1);
    }
    static RenderTexture* GetTemporary(int32_t width, int32_t height)
    {
        return GetTemporary(width, height, 0, kDefaultFormat, 0, 1);
    }
    static void ReleaseTemporary(RenderTexture* texture) { s_ReleaseTemporary(texture); }

    int32_t get_width() { return s_Internal_GetWidth(this); }
    void set_width(int32_t value) { s_Internal_SetWidth(this, value); }
    int32_t get_height() { return s_Internal_GetHeight(this); }
    void set_height(int32_t value) { s_Internal_SetHeight(this, value); }
    void set_depth(int32_t bits) { s_set_depth(this, bits); }
    int32_t get_format() { return s_get_format(this); }
    void set_format(int32_t format) { s_set_format(this, format); }
    void set_autoGenerateMips(bool value) { s_set_autoGenerateMips(this, value ? 1 : 0); }
    bool Create() { return s_INTERNAL_CALL_Create(this) != 0; }
    void Release() { s_INTERNAL_CALL_Release(this); }
    bool IsCreated() { return s_INTERNAL_CALL_IsCreated(this) != 0; }
    void DiscardContents() { s_INTERNAL_CALL_DiscardContents(this); }
    static RenderTexture* get_active() { return s_get_active(); }
    static void set_active(RenderTexture* texture) { s_set_active(texture); }
};

void RegisterTexture(script::ImageBuilder& image);
void RegisterTexture2D(script::ImageBuilder& image);
void RegisterTexture3D(script::ImageBuilder& image);
void RegisterRenderTexture(script::ImageBuilder& image);
} // namespace ZazavEngine
