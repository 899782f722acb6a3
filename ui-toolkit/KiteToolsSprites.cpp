// KiteTools' sprite child and the system copy buffer.
#include "engine-api/GameObject.h"
#include "engine-api/SystemCopyBuffer.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/KiteToolsGeneric.h"
#include "ui-toolkit/UIAtlas.h"
#include "ui-toolkit/UISprite.h"

namespace zz::ui
{
// Adds sprite children and exchanges text with the system copy buffer. AddSprite looks up the
// atlas record first, and a dead atlas or missing record gives a simple sprite; AddWidgetChild
// then supplies size, depth and layer before the atlas and name are set.
UISprite* KiteTools::AddSprite(ZazavEngine::GameObject* go, UIAtlas* atlas, script::String* spriteName)
{
    UISpriteRecord* record = ZazavEngine::Object::op_Implicit(atlas) ? atlas->GetSprite(spriteName) : nullptr;
    UISprite* sprite = AddWidgetChild<UISprite>(go);
    sprite->set_type(record != nullptr && record->hasBorder() ? SpriteType::Sliced : SpriteType::Simple);
    sprite->set_atlas(atlas);
    sprite->set_spriteName(spriteName);
    return sprite;
}

script::String* KiteTools::get_clipboard()
{
    script::String* text = ZazavEngine::SystemCopyBuffer::get();
    // Callers get an empty string when the buffer returns null.
    return text != nullptr ? text : script::StringNew("");
}

void KiteTools::set_clipboard(script::String* text)
{
    // Null or empty text leaves the earlier buffer content in place.
    if (script::StringLength(text) > 0)
        ZazavEngine::SystemCopyBuffer::set(text);
}
} // namespace zz::ui
