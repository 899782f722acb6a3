/*
 * Fetches glyph data and runs the texture-rebuilt notification for fonts. Handlers are kept in one
 * static combined delegate, which add and remove replace through a compare-and-swap loop, so
 * changes from several threads are not lost. A rebuild calls that delegate first and then the
 * callback of the font concerned, and a script exception from either is raised again to the
 * caller. RegisterFont also stores the delegate classes that the cast check relies on.
 */
#include "engine-api/Font.h"

#include "engine-api/Material.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
script::Delegate* Font::s_TextureRebuilt = nullptr;
script::Class* Font::s_TextureRebuiltClass = nullptr;
script::Class* Font::s_RebuildCallbackClass = nullptr;

namespace
{
// The runtime's cast of a combined value back to the event's type.
script::Delegate* AsTextureRebuilt(script::Delegate* value)
{
    // Null passes, because removing the last handler leaves no delegate at all.
    if (value != nullptr && script::ObjectGetClass(value) != Font::s_TextureRebuiltClass)
        script::RaiseInvalidCast(script::ObjectGetClass(value), Font::s_TextureRebuiltClass);
    return value;
}

// Read, combine or remove, store only if the field still holds what was read.
template <class Change>
void UpdateTextureRebuilt(script::Delegate* handler, Change change)
{
    // Suppose the field holds A and this thread prepares A+B while another stores A+C. The
    // exchange then finds A+C instead of A, fails, and the next turn builds A+C+B.
    for (;;)
    {
        script::Delegate* seen = Font::s_TextureRebuilt;
        script::Delegate* next = AsTextureRebuilt(change(seen, handler));
        void* volatile* field = reinterpret_cast<void* volatile*>(&Font::s_TextureRebuilt);
        if (script::AtomicCompareExchangePointer(field, next, seen) == seen)
            return;
    }
}
} // namespace

bool Font::GetCharacterInfo(uint16_t c, CharacterInfo& info, int32_t size, FontStyle style)
{
    // The marshalled form starts from the caller's values, and info is written only after the
    // engine reports success.
    CharacterInfoMarshalled marshalled = MarshalCharacterInfo(info);
    if (s_GetCharacterInfo(this, c, &marshalled, size, style) == 0)
        return false;
    info = UnmarshalCharacterInfo(marshalled);
    return true;
}

void Font::add_textureRebuilt(script::Delegate* handler)
{
    UpdateTextureRebuilt(handler, &script::DelegateCombine);
}

void Font::remove_textureRebuilt(script::Delegate* handler)
{
    UpdateTextureRebuilt(handler, &script::DelegateRemove);
}

void Font::InvokeTextureRebuilt_Internal(Font* font)
{
    // Read once into a local, so a handler added or removed during the call changes the field but
    // not the list being run.
    if (script::Delegate* listeners = s_TextureRebuilt)
    {
        void* args[] = {font};
        script::Object* exception = nullptr;
        script::DelegateInvoke(listeners, args, &exception);
        if (exception != nullptr)
            script::Raise(exception); // the per-font callback does not run
    }
    // Checked after the static listeners, so these still run for a null font, and before the
    // font's own field is read.
    if (font == nullptr)
        script::RaiseNullReference(nullptr);
    // Optional: a font without its own callback ends here quietly. The callback takes no
    // arguments, hence the null argument list.
    if (script::Delegate* callback = font->m_TextureRebuildCallback)
    {
        script::Object* exception = nullptr;
        script::DelegateInvoke(callback, nullptr, &exception);
        if (exception != nullptr)
            script::Raise(exception);
    }
}

void RegisterFont(script::ImageBuilder& image)
{
    image.Enum<FontStyle>("ZazavEngine", "FontStyle")
        .Constant("Normal", 0)
        .Constant("Bold", 1)
        .Constant("Italic", 2)
        .Constant("BoldAndItalic", 3);
    script::ClassBuilder font = image.Class<Font>("ZazavEngine", "Font").Parent<Object>().Sealed();
    Font::s_RebuildCallbackClass = image.Delegate<void()>("ZazavEngine", "Font/FontTextureRebuildCallback").Get();
    // Has to be set before the first handler is added; until then AsTextureRebuilt would reject
    // every non-null delegate.
    Font::s_TextureRebuiltClass = image.Delegate<void(Font*)>("ZazavEngine", "Font/TextureRebuilt").Get();
    font.Static("textureRebuilt", &Font::s_TextureRebuilt, script::kFieldPrivate | script::kFieldStatic)
        .Field("m_TextureRebuildCallback", &Font::m_TextureRebuildCallback, script::kFieldPrivate)
        .Property("dynamic", &Font::get_dynamic)
        .Property("fontSize", &Font::get_fontSize)
        .Property("material", &Font::get_material)
        .Property("fontNames", &Font::get_fontNames)
        .Method("HasCharacter", &Font::HasCharacter)
        .Method("RequestCharactersInTexture", &Font::RequestCharactersInTexture)
        .Method("GetCharacterInfo", &Font::GetCharacterInfo)
        .Method("add_textureRebuilt", &Font::add_textureRebuilt, script::kMethodStatic)
        .Method("remove_textureRebuilt", &Font::remove_textureRebuilt, script::kMethodStatic)
        .Method("InvokeTextureRebuilt_Internal", &Font::InvokeTextureRebuilt_Internal,
                script::kMethodPrivate | script::kMethodStatic);
}
} // namespace ZazavEngine
