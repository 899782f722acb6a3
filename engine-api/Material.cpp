/*
 * Describes Shader and Material to the runtime image and supplies the default property names as
 * managed strings. The two Register functions bind managed names to the thin wrappers in the
 * header, which forward to engine calls. DefaultColorName and DefaultTextureName feed the default
 * colour and texture accessors registered here.
 */
#include "engine-api/Material.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
// Asks the runtime for the string on every call and keeps no reference, so there is no static
// managed object to hold alive.
script::String* Material::DefaultColorName()
{
    return script::StringNew(kDefaultColorProperty);
}

script::String* Material::DefaultTextureName()
{
    return script::StringNew(kDefaultTextureProperty);
}

void RegisterShader(script::ImageBuilder& image)
{
    using S = Shader;
    // Sealed, so scripts cannot derive from it. Find and PropertyToID are static in C++, while
    // isSupported is read-only because no setter is given.
    image.Class<S>("ZazavEngine", "Shader")
        .Parent<Object>()
        .Sealed()
        .Method("Find", &S::Find)
        .Method("PropertyToID", &S::PropertyToID)
        .Property("isSupported", &S::get_isSupported);
}

void RegisterMaterial(script::ImageBuilder& image)
{
    using M = Material;
    using Name = script::String*;
    // Both constructors need the special-name flags in addition to being public.
    constexpr uint32_t kCtor =
        script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName | script::kMethodRTSpecialName;
    // Most property operations exist twice, by id and by name, under one managed name. The cast on
    // each row selects the C++ overload, and a wrong one would bind the wrong signature. SetInt,
    // GetInt, SetTextureOffset and SetTextureScale take a name only, so they need no cast.
    // FloatToInt and the two default-name helpers have no row and cannot be called by scripts.
    image.Class<M>("ZazavEngine", "Material")
        .Parent<Object>()
        .Method(".ctor", &M::ConstructWithShader, kCtor)
        .Method(".ctor", &M::ConstructWithMaterial, kCtor)
        .Property("shader", &M::get_shader, &M::set_shader)
        .Method("SetColor", static_cast<void (M::*)(int32_t, Color)>(&M::SetColor))
        .Method("SetColor", static_cast<void (M::*)(Name, Color)>(&M::SetColor))
        .Method("GetColor", static_cast<Color (M::*)(int32_t)>(&M::GetColor))
        .Method("GetColor", static_cast<Color (M::*)(Name)>(&M::GetColor))
        .Method("SetVector", static_cast<void (M::*)(Name, Vector4)>(&M::SetVector))
        .Method("SetVector", static_cast<void (M::*)(int32_t, Vector4)>(&M::SetVector))
        .Method("SetTexture", static_cast<void (M::*)(int32_t, Texture*)>(&M::SetTexture))
        .Method("SetTexture", static_cast<void (M::*)(Name, Texture*)>(&M::SetTexture))
        .Method("GetTexture", static_cast<Texture* (M::*)(int32_t)>(&M::GetTexture))
        .Method("GetTexture", static_cast<Texture* (M::*)(Name)>(&M::GetTexture))
        .Method("SetMatrix", static_cast<void (M::*)(int32_t, Matrix4x4)>(&M::SetMatrix))
        .Method("SetMatrix", static_cast<void (M::*)(Name, Matrix4x4)>(&M::SetMatrix))
        .Method("SetFloat", static_cast<void (M::*)(int32_t, float)>(&M::SetFloat))
        .Method("SetFloat", static_cast<void (M::*)(Name, float)>(&M::SetFloat))
        .Method("GetFloat", static_cast<float (M::*)(int32_t)>(&M::GetFloat))
        .Method("GetFloat", static_cast<float (M::*)(Name)>(&M::GetFloat))
        .Method("SetInt", &M::SetInt)
        .Method("GetInt", &M::GetInt)
        .Method("HasProperty", static_cast<bool (M::*)(int32_t)>(&M::HasProperty))
        .Method("HasProperty", static_cast<bool (M::*)(Name)>(&M::HasProperty))
        .Method("SetTextureOffset", &M::SetTextureOffset)
        .Method("SetTextureScale", &M::SetTextureScale)
        .Method("GetDefaultColor", &M::GetDefaultColor)
        .Method("SetDefaultColor", &M::SetDefaultColor)
        .Property("color", &M::get_color, &M::set_color)
        .Method("GetDefaultTexture", &M::GetDefaultTexture)
        .Method("SetDefaultTexture", &M::SetDefaultTexture)
        .Method("SetDefaultTextureOffset", &M::SetDefaultTextureOffset)
        .Method("SetDefaultTextureScale", &M::SetDefaultTextureScale)
        .Property("passCount", &M::get_passCount)
        .Method("SetPass", &M::SetPass)
        .Property("renderQueue", &M::get_renderQueue, &M::set_renderQueue)
        .Method("EnableKeyword", &M::EnableKeyword)
        .Method("DisableKeyword", &M::DisableKeyword)
        .Method("CopyPropertiesFromMaterial", &M::CopyPropertiesFromMaterial);
}
} // namespace ZazavEngine
