/*
 * Forwards sprite queries from C++ to engine functions reached through per-class slots. The
 * classes add no fields and cache nothing, so each read asks the engine again. Scalars and texture
 * pointers come back as return values, while rectangles and vectors are written through a pointer
 * to a local that is then returned by value. DataUtility works the same way but is static and
 * receives the sprite as an argument. The Register functions declared here bind these members to
 * their script names.
 */
#pragma once

// ZazavEngine.Sprite (an area of a texture drawn as a 2D image), the
// SpriteRenderer that draws one, and ZazavEngine.Sprites.DataUtility, the
// texture coordinates, padding and minimum size sliced UI drawing needs.
// Each is one call; rectangles and vectors come back through zeroed locals.

#include <cstdint>

#include "engine-api/Rect.h"
#include "engine-api/Renderer.h"
#include "engine-api/Texture.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector4.h"

namespace ZazavEngine
{
class Sprite;

// clang-format off
#define ZZ_SPRITE_INTERNAL_CALLS(ICALL)                                                                                \
    ICALL(s_INTERNAL_get_rect, "ZazavEngine.Sprite::INTERNAL_get_rect(ZazavEngine.Rect&)", void(Sprite*, Rect*))       \
    ICALL(s_INTERNAL_get_textureRect, "ZazavEngine.Sprite::INTERNAL_get_textureRect(ZazavEngine.Rect&)",               \
          void(Sprite*, Rect*))                                                                                        \
    ICALL(s_INTERNAL_get_border, "ZazavEngine.Sprite::INTERNAL_get_border(ZazavEngine.Vector4&)",                      \
          void(Sprite*, Vector4*))                                                                                     \
    ICALL(s_get_pixelsPerUnit, "ZazavEngine.Sprite::get_pixelsPerUnit()", float(Sprite*))                              \
    ICALL(s_get_texture, "ZazavEngine.Sprite::get_texture()", Texture2D*(Sprite*))                                     \
    ICALL(s_get_associatedAlphaSplitTexture, "ZazavEngine.Sprite::get_associatedAlphaSplitTexture()",                  \
          Texture2D*(Sprite*))                                                                                         \
    ICALL(s_get_packed, "ZazavEngine.Sprite::get_packed()", int32_t(Sprite*))
// clang-format on

class Sprite : public Object
{
public:
    // Turns the list above into the s_ slots called below. Each entry ties a slot name to the
    // engine's signature text and a C++ function type; the call goes through that type, so a
    // change to one has to be matched in the others.
    ZZ_INTERNAL_CALLS(ZZ_SPRITE_INTERNAL_CALLS)
    Rect get_rect()
    {
        // Zeroed first, so the caller gets an empty rectangle rather than stack garbage if the
        // engine function writes nothing.
        Rect r{};
        s_INTERNAL_get_rect(this, &r);
        return r;
    }
    Rect get_textureRect()
    {
        Rect r{};
        s_INTERNAL_get_textureRect(this, &r);
        return r;
    }
    Vector4 get_border()
    {
        // All four components start at zero, so a call that leaves the output alone reads as no
        // border.
        Vector4 v{0, 0, 0, 0};
        s_INTERNAL_get_border(this, &v);
        return v;
    }
    float get_pixelsPerUnit() { return s_get_pixelsPerUnit(this); }
    Texture2D* get_texture() { return s_get_texture(this); }
    Texture2D* get_associatedAlphaSplitTexture() { return s_get_associatedAlphaSplitTexture(this); }
    // The slot returns a 32-bit integer, not a bool; comparing with zero turns every non-zero
    // value into true.
    bool get_packed() { return s_get_packed(this) != 0; }
};

class SpriteRenderer;
#define ZZ_SPRITERENDERER_INTERNAL_CALLS(ICALL)                                                                        \
    ICALL(s_SetSprite_INTERNAL, "ZazavEngine.SpriteRenderer::SetSprite_INTERNAL(ZazavEngine.Sprite)",                  \
          void(SpriteRenderer*, Sprite*))

// Adds just the setter to Renderer. The sprite pointer goes to the engine as given, null included,
// and no copy is kept on the C++ side.
class SpriteRenderer : public Renderer
{
public:
    ZZ_INTERNAL_CALLS(ZZ_SPRITERENDERER_INTERNAL_CALLS)
    void set_sprite(Sprite* sprite) { s_SetSprite_INTERNAL(this, sprite); }
};

namespace Sprites
{
// clang-format off
#define ZZ_DATAUTILITY_INTERNAL_CALLS(ICALL)                                                                           \
    ICALL(s_INTERNAL_CALL_GetInnerUV,                                                                                  \
          "ZazavEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV(ZazavEngine.Sprite,ZazavEngine.Vector4&)",        \
          void(Sprite*, Vector4*))                                                                                     \
    ICALL(s_INTERNAL_CALL_GetOuterUV,                                                                                  \
          "ZazavEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV(ZazavEngine.Sprite,ZazavEngine.Vector4&)",        \
          void(Sprite*, Vector4*))                                                                                     \
    ICALL(s_INTERNAL_CALL_GetPadding,                                                                                  \
          "ZazavEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding(ZazavEngine.Sprite,ZazavEngine.Vector4&)",        \
          void(Sprite*, Vector4*))                                                                                     \
    ICALL(s_Internal_GetMinSize,                                                                                       \
          "ZazavEngine.Sprites.DataUtility::Internal_GetMinSize(ZazavEngine.Sprite,ZazavEngine.Vector2&)",             \
          void(Sprite*, Vector2*))
// clang-format on

class DataUtility : public script::Object
{
public:
    // Unlike the Sprite slots, these receive the sprite as a plain argument of a static call, so
    // there is no this pointer. None of the wrappers below checks it for null before passing it
    // on.
    ZZ_INTERNAL_CALLS(ZZ_DATAUTILITY_INTERNAL_CALLS)
    static Vector4 GetInnerUV(Sprite* sprite)
    {
        Vector4 v{0, 0, 0, 0};
        s_INTERNAL_CALL_GetInnerUV(sprite, &v);
        return v;
    }
    static Vector4 GetOuterUV(Sprite* sprite)
    {
        Vector4 v{0, 0, 0, 0};
        s_INTERNAL_CALL_GetOuterUV(sprite, &v);
        return v;
    }
    static Vector4 GetPadding(Sprite* sprite)
    {
        Vector4 v{0, 0, 0, 0};
        s_INTERNAL_CALL_GetPadding(sprite, &v);
        return v;
    }
    static Vector2 GetMinSize(Sprite* sprite)
    {
        // The slot's type takes a Vector2 pointer, unlike the three Vector4 calls above, so the
        // local must be a Vector2 to match what the engine writes.
        Vector2 v{0, 0};
        s_Internal_GetMinSize(sprite, &v);
        return v;
    }
};
// Declared inside the Sprites namespace, so a caller outside it has to write
// Sprites::RegisterDataUtility, unlike the two functions below.
void RegisterDataUtility(script::ImageBuilder& image);
} // namespace Sprites

void RegisterSprite(script::ImageBuilder& image);
void RegisterSpriteRenderer(script::ImageBuilder& image);
} // namespace ZazavEngine
