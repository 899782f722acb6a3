/*
 * Publishes the sprite classes to the script runtime by binding script-visible names to the member
 * functions in Sprite.h, one registration function per class, with no logic or state of its own.
 */
#include "engine-api/Sprite.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterSprite(script::ImageBuilder& image)
{
    using S = Sprite;
    image.Class<S>("ZazavEngine", "Sprite")
        .Parent<Object>()
        .Sealed()
        .Property("rect", &S::get_rect)
        .Property("textureRect", &S::get_textureRect)
        .Property("border", &S::get_border)
        .Property("pixelsPerUnit", &S::get_pixelsPerUnit)
        .Property("texture", &S::get_texture)
        .Property("associatedAlphaSplitTexture", &S::get_associatedAlphaSplitTexture)
        .Property("packed", &S::get_packed);
}

void RegisterSpriteRenderer(script::ImageBuilder& image)
{
    // The getter argument is null, so this registers sprite as write-only; SpriteRenderer has no
    // C++ getter to bind.
    image.Class<SpriteRenderer>("ZazavEngine", "SpriteRenderer")
        .Parent<Renderer>()
        .Sealed()
        .Property("sprite", nullptr, &SpriteRenderer::set_sprite);
}

namespace Sprites
{
void RegisterDataUtility(script::ImageBuilder& image)
{
    using D = DataUtility;
    // These are bound as methods rather than properties because each is a static function that
    // takes the sprite as its argument.
    image.Class<D>("ZazavEngine.Sprites", "DataUtility")
        .Sealed()
        .Method("GetInnerUV", &D::GetInnerUV)
        .Method("GetOuterUV", &D::GetOuterUV)
        .Method("GetPadding", &D::GetPadding)
        .Method("GetMinSize", &D::GetMinSize);
}
} // namespace Sprites
} // namespace ZazavEngine
