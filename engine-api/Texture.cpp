#include "engine-api/Texture.h"

#include "engine-api/SystemInfo.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
namespace
{
RenderTexture* AsRenderTexture(Texture* texture)
{
    return script::ObjectIsInstance(texture, script::ClassOf<RenderTexture>()) ? static_cast<RenderTexture*>(texture)
                                                                                : nullptr;
}
constexpr int32_t kLinearColorSpace = 1;
} // namespace

int32_t Texture::get_width()
{
    if (RenderTexture* rt = AsRenderTexture(this))
        return rt->get_width();
    return BaseWidth();
}

void Texture::set_width(int32_t value)
{
    if (RenderTexture* rt = AsRenderTexture(this))
        return rt->set_width(value);
    BaseSetSize(value);
}

int32_t Texture::get_height()
{
    if (RenderTexture* rt = AsRenderTexture(this))
        return rt->get_height();
    return BaseHeight();
}

void Texture::set_height(int32_t value)
{
    if (RenderTexture* rt = AsRenderTexture(this))
        return rt->set_height(value);
    BaseSetSize(value);
}

void Texture::BaseSetSize(int32_t)
{
    script::RaiseCorlib("System", "Exception", kSizeNotSettable);
}

Texture2D* Texture2D::CreateExternalTexture(int32_t width, int32_t height, int32_t format, bool mipmap, bool linear,
                                            intptr_t nativeTex)
{
    auto* texture = static_cast<Texture2D*>(script::ObjectNewOrRaise(script::ClassOf<Texture2D>()));
    texture->Construct(width, height, format, mipmap, linear, nativeTex);
    return texture;
}

void Texture2D::SetPixels(script::ArrayOf<Color> colors, int32_t miplevel)
{
    const int32_t w = MipSize(get_width(), miplevel);
    const int32_t h = MipSize(get_height(), miplevel);
    SetPixels(0, 0, w, h, colors, miplevel);
}

script::ArrayOf<Color> Texture2D::GetPixels(int32_t miplevel)
{
    const int32_t w = MipSize(get_width(), miplevel);
    const int32_t h = MipSize(get_height(), miplevel);
    return GetPixels(0, 0, w, h, miplevel);
}

void RenderTexture::Construct(int32_t width, int32_t height, int32_t depth, int32_t format, int32_t readWrite)
{
    s_Internal_CreateRenderTexture(this);
    set_width(width);
    set_height(height);
    set_depth(depth);
    set_format(format);
    const bool sRGB =
        readWrite == 2 || (readWrite == 0 && QualitySettings::get_activeColorSpace() == kLinearColorSpace);
    s_Internal_SetSRGBReadWrite(this, sRGB ? 1 : 0);
}

namespace
{
constexpr uint32_t kCtor =
    script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName | script::kMethodRTSpecialName;
}

void RegisterTexture(script::ImageBuilder& image)
{
    using T = Texture;
    image.Class<T>("ZazavEngine", "Texture")
        .Parent<Object>()
        .VirtualMethod("get_width", &T::get_width)
        .VirtualMethod("set_width", &T::set_width)
        .VirtualMethod("get_height", &T::get_height)
        .VirtualMethod("set_height", &T::set_height)
        .Property("texelSize", &T::get_texelSize)
        .Property("filterMode", nullptr, &T::set_filterMode)
        .Property("anisoLevel", nullptr, &T::set_anisoLevel)
        .Property("wrapMode", &T::get_wrapMode, &T::set_wrapMode);
}

void RegisterTexture2D(script::ImageBuilder& image)
{
    using T = Texture2D;
    using Colors = script::ArrayOf<Color>;
    image.Class<T>("ZazavEngine", "Texture2D")
        .Parent<Texture>()
        .Sealed()
        .Method(".ctor", static_cast<void (T::*)(int32_t, int32_t)>(&T::Construct), kCtor)
        .Method(".ctor", static_cast<void (T::*)(int32_t, int32_t, int32_t, bool)>(&T::Construct), kCtor)
        .Method(".ctor", static_cast<void (T::*)(int32_t, int32_t, int32_t, bool, bool)>(&T::Construct), kCtor)
        .Method(".ctor", static_cast<void (T::*)(int32_t, int32_t, int32_t, bool, bool, intptr_t)>(&T::Construct), kCtor)
        .Method("CreateExternalTexture", &T::CreateExternalTexture)
        .Method("SetPixel", &T::SetPixel)
        .Method("GetPixel", &T::GetPixel)
        .Method("GetPixelBilinear", &T::GetPixelBilinear)
        .Method("SetPixels", static_cast<void (T::*)(Colors)>(&T::SetPixels))
        .Method("SetPixels", static_cast<void (T::*)(Colors, int32_t)>(&T::SetPixels))
        .Method("SetPixels", static_cast<void (T::*)(int32_t, int32_t, int32_t, int32_t, Colors, int32_t)>(&T::SetPixels))
        .Method("GetPixels", static_cast<Colors (T::*)()>(&T::GetPixels))
        .Method("GetPixels", static_cast<Colors (T::*)(int32_t)>(&T::GetPixels))
        .Method("GetPixels", static_cast<Colors (T::*)(int32_t, int32_t, int32_t, int32_t, int32_t)>(&T::GetPixels))
        .Method("Apply", static_cast<void (T::*)()>(&T::Apply))
        .Method("Apply", static_cast<void (T::*)(bool, bool)>(&T::Apply))
        .Method("ReadPixels", &T::ReadPixels)
        .Method("PackTextures", &T::PackTextures)
        .Method("UpdateExternalTexture", &T::UpdateExternalTexture)
        .Property("whiteTexture", &T::get_whiteTexture);
}

void RegisterTexture3D(script::ImageBuilder& image)
{
    using T = Texture3D;
    image.Class<T>("ZazavEngine", "Texture3D")
        .Parent<Texture>()
        .Sealed()
        .Method(".ctor", &T::Construct, kCtor)
        .Method("SetPixels", static_cast<void (T::*)(script::ArrayOf<Color>)>(&T::SetPixels))
        .Method("SetPixels", static_cast<void (T::*)(script::ArrayOf<Color>, int32_t)>(&T::SetPixels))
        .Method("Apply", static_cast<void (T::*)()>(&T::Apply))
        .Method("Apply", static_cast<void (T::*)(bool, bool)>(&T::Apply));
}

void RegisterRenderTexture(script::ImageBuilder& image)
{
    using R = RenderTexture;
    image.Class<R>("ZazavEngine", "RenderTexture")
        .Parent<Texture>()
        .Sealed()
        .Method(".ctor", static_cast<void (R::*)(int32_t, int32_t, int32_t, int32_t, int32_t)>(&R::Construct), kCtor)
        .Method(".ctor", static_cast<void (R::*)(int32_t, int32_t, int32_t, int32_t)>(&R::Construct), kCtor)
        .Method(".ctor", static_cast<void (R::*)(int32_t, int32_t, int32_t)>(&R::Construct), kCtor)
        .Method("GetTemporary", static_cast<R* (*)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>(&R::GetTemporary))
        .Method("GetTemporary", static_cast<R* (*)(int32_t, int32_t, int32_t, int32_t)>(&R::GetTemporary))
        .Method("GetTemporary", static_cast<R* (*)(int32_t, int32_t, int32_t)>(&R::GetTemporary))
        .Method("GetTemporary", static_cast<R* (*)(int32_t, int32_t)>(&R::GetTemporary))
        .Method("ReleaseTemporary", &R::ReleaseTemporary)
        .VirtualMethod("get_width", &R::get_width)
        .VirtualMethod("set_width", &R::set_width)
        .VirtualMethod("get_height", &R::get_height)
        .VirtualMethod("set_height", &R::set_height)
        .Property("depth", nullptr, &R::set_depth)
        .Property("format", &R::get_format, &R::set_format)
        .Property("autoGenerateMips", nullptr, &R::set_autoGenerateMips)
        .Method("Create", &R::Create)
        .Method("Release", &R::Release)
        .Method("IsCreated", &R::IsCreated)
        .Method("DiscardContents", &R::DiscardContents)
        .Property("active", &R::get_active, &R::set_active);
}
} // namespace ZazavEngine
