#pragma once

// ZazavEngine.Font: a font asset. Glyph queries are internal calls into the
// text module; its own logic is the rebuilt notification: when a dynamic
// font repacks its texture the engine calls InvokeTextureRebuilt_Internal,
// which runs the static textureRebuilt listeners, then the font's own
// callback, so UI text requests its characters again.

#include <cstdint>

#include "engine-api/Color.h"
#include "engine-api/InternalCallSlots.h"
#include "engine-api/Object.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class Font;
class Material;

enum class FontStyle : int32_t
{
    Normal = 0,
    Bold = 1,
    Italic = 2,
    BoldAndItalic = 3,
};

// clang-format off
#define ZZ_FONT_INTERNAL_CALLS(ICALL)                                                                                  \
    ICALL(s_get_dynamic, "ZazavEngine.Font::get_dynamic()", int32_t(Font*))                                            \
    ICALL(s_get_fontSize, "ZazavEngine.Font::get_fontSize()", int32_t(Font*))                                          \
    ICALL(s_get_material, "ZazavEngine.Font::get_material()", Material*(Font*))                                        \
    ICALL(s_get_fontNames, "ZazavEngine.Font::get_fontNames()", script::ArrayOf<script::String*>(Font*))               \
    ICALL(s_HasCharacter, "ZazavEngine.Font::HasCharacter(System.Char)", int32_t(Font*, uint16_t))                     \
    ICALL(s_RequestCharactersInTexture,                                                                                \
          "ZazavEngine.Font::RequestCharactersInTexture(System.String,System.Int32,ZazavEngine.FontStyle)",            \
          void(Font*, script::String*, int32_t, FontStyle))                                                            \
    ICALL(s_GetCharacterInfo,                                                                                          \
          "ZazavEngine.Font::GetCharacterInfo(System.Char,ZazavEngine.CharacterInfo&,System.Int32,"                    \
          "ZazavEngine.FontStyle)",                                                                                    \
          int32_t(Font*, uint16_t, CharacterInfoMarshalled*, int32_t, FontStyle))
// clang-format on

class Font : public Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_FONT_INTERNAL_CALLS)

    bool get_dynamic() { return s_get_dynamic(this) != 0; }
    int32_t get_fontSize() { return s_get_fontSize(this); }
    Material* get_material() { return s_get_material(this); }
    script::ArrayOf<script::String*> get_fontNames() { return s_get_fontNames(this); }
    bool HasCharacter(uint16_t c) { return s_HasCharacter(this, c) != 0; }
    void RequestCharactersInTexture(script::String* characters, int32_t size = 0, FontStyle style = FontStyle::Normal)
    {
        s_RequestCharactersInTexture(this, characters, size, style);
    }
    // False (info untouched) when the glyph is not in the texture: request it first.
    bool GetCharacterInfo(uint16_t c, CharacterInfo& info, int32_t size = 0, FontStyle style = FontStyle::Normal);

    // The font-texture-rebuilt event, for all fonts (an Action<Font>).
    static void add_textureRebuilt(script::Delegate* handler);
    static void remove_textureRebuilt(script::Delegate* handler);
    // Called by the engine when the font's texture was rebuilt.
    static void InvokeTextureRebuilt_Internal(Font* font);

    script::Delegate* get_textureRebuildCallback() { return m_TextureRebuildCallback; }
    void set_textureRebuildCallback(script::Delegate* callback) { m_TextureRebuildCallback = callback; }

    static script::Delegate* s_TextureRebuilt;
    static script::Class* s_TextureRebuiltClass;
    static script::Class* s_RebuildCallbackClass;
    script::Delegate* m_TextureRebuildCallback = nullptr;
};

void RegisterFont(script::ImageBuilder& image);
} // namespace ZazavEngine
