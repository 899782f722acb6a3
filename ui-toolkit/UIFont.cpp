/*
 * Serves glyph data, material, texture and sizes for a font that may stand in for another, draw
 * from an atlas sprite or wrap a dynamic engine font. Most calls first go through Resolved, which
 * follows the replacement links, so reads and writes land on the font at the end of the chain. The
 * glyph table and the sprite are built on demand and kept until MarkAsChanged drops them; setters
 * call it after a real change. Where an atlas is set, it takes precedence for pixel size and
 * premultiplied alpha. Register tells the engine which fields to store with the font.
 */
#include "ui-toolkit/UIFont.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine-api/Debug.h"
#include "engine-api/Font.h"
#include "engine-api/Material.h"
#include "engine-api/TextGenerator.h"
#include "engine-api/Texture.h"
#include "ui-toolkit/GrowableList.h"
#include "ui-toolkit/UIAtlas.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
// Asks the engine's own object test instead of comparing pointers, so the engine decides whether a
// reference still counts as an object.
bool Alive(ZazavEngine::Object* o) { return ZazavEngine::Object::op_Implicit(o); }
} // namespace

// Follows at most kMaxChain links and stops before coming back to this font, so even a ring ends.
// With A replaced by B and B by C, A resolves to C; with A and B naming each other, A resolves to
// B. The result is never null.
UIFont* UIFont::Resolved()
{
    UIFont* f = this;
    for (int32_t i = 0; i < kMaxChain && Alive(f->replacementValue) && f->replacementValue != this; ++i)
        f = f->replacementValue;
    return f;
}

// Copies the stored records into the lookup table, keyed by character index. Null records, and
// those the table gives no glyph for, are skipped. The table is cleared first so that glyphs of an
// earlier build do not linger.
void UIFont::BuildTable()
{
    table.Clear();
    table.charSize = charSize;
    table.baseOffset = baseOffset;
    table.texWidth = texWidth;
    table.texHeight = texHeight;
    if (glyphRecords != nullptr)
        for (int32_t i = 0; i < glyphRecords->size; ++i)
        {
            FontGlyphRecord* r = glyphRecords->buffer[i];
            if (r == nullptr)
                continue;
            Glyph* g = table.GetGlyph(r->index, true);
            if (g == nullptr)
                continue;
            g->x = r->x;
            g->y = r->y;
            g->width = r->width;
            g->height = r->height;
            g->offsetX = r->offsetX;
            g->offsetY = r->offsetY;
            g->advance = r->advance;
            g->channel = r->channel;
        }
    tableBuilt = true;
}

// The pointer leads into the resolved font itself: a later rebuild refills the same table in
// place, so glyph pointers taken from it should not be kept across a change.
GlyphTable* UIFont::get_bitmapData()
{
    UIFont* f = Resolved();
    if (!f->tableBuilt)
        f->BuildTable();
    return &f->table;
}

// Refills the shared view on each call, so a new atlas, rectangle or table shows up only after
// asking again. The view points to the font's own table and symbols and must not outlive the font.
TextFont* UIFont::get_textFont()
{
    UIFont* f = Resolved();
    f->textFont.table = f->get_bitmapData();
    f->textFont.symbols = &f->symbols;
    f->textFont.atlas = f->atlasValue;
    f->textFont.uvRect = f->get_uvRect();
    return &f->textFont;
}

// Never returns less than 1, which lets callers divide by it even when no size was stored.
int32_t UIFont::get_textureWidth()
{
    GlyphTable* t = get_bitmapData();
    return t->texWidth > 0 ? t->texWidth : 1;
}

int32_t UIFont::get_textureHeight()
{
    GlyphTable* t = get_bitmapData();
    return t->texHeight > 0 ? t->texHeight : 1;
}

// One non-finite component discards the whole rectangle: a NaN width with a valid position still
// gives the full 0 to 1 square.
Rect UIFont::get_uvRect()
{
    const Rect r = Resolved()->uvRectValue;
    // A broken stored rectangle maps the glyphs nowhere rather than to NaN.
    if (!std::isfinite(r.m_XMin) || !std::isfinite(r.m_YMin) || !std::isfinite(r.m_Width) ||
        !std::isfinite(r.m_Height))
        return Rect{0, 0, 1, 1};
    return r;
}

// The font's own material wins over the atlas's; null means that neither exists.
Material* UIFont::get_material()
{
    UIFont* f = Resolved();
    if (Alive(f->material))
        return f->material;
    if (Alive(f->atlasValue))
        return f->atlasValue->get_spriteMaterial();
    return nullptr;
}

Texture* UIFont::get_texture()
{
    Material* m = get_material();
    return Alive(m) ? m->GetDefaultTexture() : nullptr;
}

// The range is kept on reading as well, since the stored field can be loaded without passing the
// setter: 0.1 reads as 0.25, 9 as 4 and NaN, the one value unequal to itself, as 1.
float UIFont::get_pixelSize()
{
    UIFont* f = Resolved();
    if (Alive(f->atlasValue))
        return f->atlasValue->get_pixelSize();
    const float v = f->pixelSizeValue;
    if (!(v == v))
        return 1.0f;
    return v < 0.25f ? 0.25f : (v > 4.0f ? 4.0f : v);
}

// Without an atlas the answer comes from searching the shader name for the marker. It is cached in
// pmaState, where -1 means not yet decided, 0 no and 1 yes. With no material or shader the name
// stays empty and the answer is no.
bool UIFont::premultipliedAlpha()
{
    UIFont* f = Resolved();
    if (Alive(f->atlasValue))
        return f->atlasValue->premultipliedAlpha();
    if (f->pmaState == -1)
    {
        Material* m = f->get_material();
        Shader* s = Alive(m) ? m->get_shader() : nullptr;
        std::string name;
        if (Alive(s))
        {
            char* c = script::StringToCString(s->get_name());
            name = c != nullptr ? c : "";
            std::free(c);
        }
        f->pmaState = name.find(UIAtlas::kPremultipliedMarker) != std::string::npos ? 1 : 0;
    }
    return f->pmaState == 1;
}

int32_t UIFont::get_defaultSize()
{
    UIFont* f = Resolved();
    if (f->isDynamic())
        return f->dynamicFontSize;
    return f->get_bitmapData()->charSize;
}

bool UIFont::isDynamic() { return Alive(Resolved()->dynamicFontValue); }

bool UIFont::hasSymbols() { return !Resolved()->symbols.empty(); }

// The qualified name is needed because this member hides the free function of the same name.
GlyphSymbol* UIFont::MatchSymbol(std::u16string_view text, int32_t offset, int32_t textLength)
{
    UIFont* f = Resolved();
    return zz::ui::MatchSymbol(f->symbols, f->atlasValue, text, offset, textLength);
}

// The result points into a vector, so adding or removing a symbol can invalidate it. A created
// symbol has only its sequence filled in.
GlyphSymbol* UIFont::GetSymbol(std::u16string_view sequence, bool createIfMissing)
{
    std::vector<GlyphSymbol>& list = Symbols();
    for (GlyphSymbol& s : list)
        if (s.sequence == sequence)
            return &s;
    if (!createIfMissing)
        return nullptr;
    GlyphSymbol& added = list.emplace_back();
    added.sequence = std::u16string(sequence);
    return &added;
}

// A sequence that is already listed just gets the new sprite name, so adding it twice leaves one
// entry.
void UIFont::AddSymbol(std::u16string_view sequence, std::u16string_view spriteName)
{
    GetSymbol(sequence, true)->spriteName = std::u16string(spriteName);
    MarkAsChanged();
}

void UIFont::RemoveSymbol(std::u16string_view sequence)
{
    std::vector<GlyphSymbol>& list = Symbols();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->sequence == sequence)
        {
            list.erase(it);
            // Erasing invalidates the iterator, so the loop has to end here.
            break;
        }
    MarkAsChanged();
}

void UIFont::RenameSymbol(std::u16string_view oldSequence, std::u16string_view newSequence)
{
    if (GlyphSymbol* s = GetSymbol(oldSequence, false))
        s->sequence = std::u16string(newSequence);
    MarkAsChanged();
}

// An empty name is refused first, or it would match a font or symbol that has no sprite set.
bool UIFont::UsesSprite(std::u16string_view spriteName)
{
    if (spriteName.empty())
        return false;
    if (spriteName == std::u16string_view(get_bitmapData()->spriteName))
        return true;
    for (const GlyphSymbol& s : Symbols())
        if (s.spriteName == spriteName)
            return true;
    return false;
}

// Only drops cached state; the table and sprite are worked out again at the next request. It acts
// on the resolved font, which matters when a replacement is being switched.
void UIFont::MarkAsChanged()
{
    UIFont* f = Resolved();
    f->tableBuilt = false;
    f->spriteSet = false;
    f->spriteCache = nullptr;
    for (GlyphSymbol& s : f->symbols)
        s.MarkAsChanged();
}

namespace
{
// The view borrows the script string's characters and is valid only as long as they are; null
// reads as empty text.
std::u16string_view View(script::String* s)
{
    return s ? std::u16string_view(script::StringChars(s), size_t(script::StringLength(s))) : std::u16string_view();
}
} // namespace

void UIFont::set_dynamicFont(Font* value)
{
    UIFont* f = Resolved();
    if (f->dynamicFontValue == value)
        return;
    // The material set so far is dropped along with the old dynamic font.
    if (Alive(f->dynamicFontValue))
        f->set_material(nullptr);
    f->dynamicFontValue = value;
    f->MarkAsChanged();
}

Texture* UIFont::get_dynamicTexture()
{
    UIFont* f = Resolved();
    if (!Alive(f->dynamicFontValue))
        return nullptr;
    Material* m = f->dynamicFontValue->get_material();
    return Alive(m) ? m->GetDefaultTexture() : nullptr;
}

void UIFont::set_dynamicFontStyle(int32_t value)
{
    UIFont* f = Resolved();
    if (f->dynamicFontStyle != value)
    {
        f->dynamicFontStyle = value;
        f->MarkAsChanged();
    }
}

// Walks the chain from value and reports whether it reaches this font, which linking to value
// would close into a ring. A null value gives false.
bool UIFont::WouldLoop(UIFont* value)
{
    UIFont* f = value;
    for (int32_t i = 0; i <= kMaxChain && Alive(f); ++i, f = f->replacementValue)
        if (f == this)
            return true;
    return Alive(f); // a chain too long to follow counts as a loop as well
}

// Works on this font's own link, not on the resolved font. Naming itself clears the link.
void UIFont::set_replacement(UIFont* value)
{
    if (value == this)
        value = nullptr;
    if (replacementValue == value)
        return;
    if (Alive(value) && value->replacementValue == this)
        value->replacementValue = nullptr; // two fonts naming each other: the older link goes
    if (Alive(value) && WouldLoop(value))
    {
        Debug::LogWarning(script::StringNew(kLoopRefused), this);
        return;
    }
    // Marked before and after the switch because MarkAsChanged follows the link: the first call
    // reaches the end of the old chain, the second the end of the new one, or this font if the
    // link was cleared.
    if (Alive(replacementValue))
        MarkAsChanged();
    replacementValue = value;
    MarkAsChanged();
}

void UIFont::set_atlas(UIAtlas* value)
{
    UIFont* f = Resolved();
    if (f->atlasValue == value)
        return;
    if (!Alive(value) && Alive(f->atlasValue))
    {
        // Without the atlas the font keeps drawing from its texture.
        f->material = f->atlasValue->get_spriteMaterial();
        if (f->get_sprite() != nullptr)
            f->uvRectValue = f->get_uvRect();
    }
    // The cached alpha answer may rest on the former material, so it is decided afresh.
    f->pmaState = -1;
    f->atlasValue = value;
    f->spriteSet = false;
    f->spriteCache = nullptr;
    f->MarkAsChanged();
}

void UIFont::set_material(Material* value)
{
    UIFont* f = Resolved();
    if (f->material == value)
        return;
    f->pmaState = -1;
    f->material = value;
    f->MarkAsChanged();
}

// With an atlas the value is handed on and the font's own size stays untouched. Otherwise it is
// clamped to 0.25 to 4, NaN becoming 1, and compared afterwards: setting 9 on a font already at 4
// changes nothing.
void UIFont::set_pixelSize(float value)
{
    UIFont* f = Resolved();
    if (Alive(f->atlasValue))
    {
        f->atlasValue->set_pixelSize(value);
        return;
    }
    const float v = !(value == value) ? 1.0f : (value < 0.25f ? 0.25f : (value > 4.0f ? 4.0f : value));
    if (f->pixelSizeValue != v)
    {
        f->pixelSizeValue = v;
        f->MarkAsChanged();
    }
}

void UIFont::set_uvRect(Rect value)
{
    UIFont* f = Resolved();
    // While the atlas supplies a sprite, a rectangle set from outside is ignored.
    if (Alive(f->atlasValue) && f->get_sprite() != nullptr)
        return;
    const Rect r = f->uvRectValue;
    if (r.m_XMin != value.m_XMin || r.m_YMin != value.m_YMin || r.m_Width != value.m_Width ||
        r.m_Height != value.m_Height)
    {
        f->uvRectValue = value;
        f->MarkAsChanged();
    }
}

script::String* UIFont::get_spriteName()
{
    const std::u16string& name = get_bitmapData()->spriteName;
    return script::StringNewUTF16(name.data(), int32_t(name.size()));
}

// The name sits in the resolved font's table, so fonts that share a replacement share it too.
void UIFont::set_spriteName(script::String* value)
{
    GlyphTable* t = get_bitmapData();
    if (t->spriteName != View(value))
    {
        t->spriteName = std::u16string(View(value));
        Resolved()->MarkAsChanged();
    }
}

// Returns the cached sprite if there is one, else looks up the stored name in the atlas and then
// the font's own name.
UISpriteRecord* UIFont::get_sprite()
{
    UIFont* f = Resolved();
    if (!f->spriteSet)
        f->spriteCache = nullptr;
    else if (f->spriteCache != nullptr)
        return f->spriteCache;
    GlyphTable* t = f->get_bitmapData();
    if (Alive(f->atlasValue) && !t->spriteName.empty())
    {
        f->spriteCache = f->atlasValue->GetSprite(
            script::StringNewUTF16(t->spriteName.data(), int32_t(t->spriteName.size())));
        if (f->spriteCache == nullptr)
        {
            f->spriteCache = f->atlasValue->GetSprite(f->get_name());
            if (f->spriteCache == nullptr)
                t->spriteName.clear();
        }
        f->spriteSet = true;
    }
    for (GlyphSymbol& s : f->symbols)
        s.MarkAsChanged();
    return f->spriteCache;
}

// A font counts as referencing itself, since the walk starts at this font; null gives false.
bool UIFont::References(UIFont* font)
{
    UIFont* f = this;
    for (int32_t i = 0; i <= kMaxChain && Alive(f); ++i, f = f->replacementValue)
        if (f == font)
            return font != nullptr;
    return false;
}

// Two dynamic fonts are related if their first font names match. Otherwise one must be reachable
// from the other: fonts A and B that are both replaced by C are not related through that alone.
bool UIFont::CheckIfRelated(UIFont* a, UIFont* b)
{
    if (!Alive(a) || !Alive(b))
        return false;
    if (a->isDynamic() && b->isDynamic())
    {
        script::ArrayOf<script::String*> na = a->get_dynamicFont()->get_fontNames();
        script::ArrayOf<script::String*> nb = b->get_dynamicFont()->get_fontNames();
        if (na && nb && na.Length() > 0 && nb.Length() > 0 && View(na[0]) == View(nb[0]))
            return true;
    }
    return a == b || a->References(b) || b->References(a);
}

void FontGlyphRecord::RegisterMembers(script::ClassBuilder& b)
{
    using G = FontGlyphRecord;
    b.Field("index", &G::index)
        .Field("x", &G::x)
        .Field("y", &G::y)
        .Field("width", &G::width)
        .Field("height", &G::height)
        .Field("offsetX", &G::offsetX)
        .Field("offsetY", &G::offsetY)
        .Field("advance", &G::advance)
        .Field("channel", &G::channel);
}

void UIFont::Register(script::ImageBuilder& image)
{
    // The glyph class and its list type are registered before the font's fields, because mGlyphs
    // refers to them.
    script::ClassBuilder font = image.Class<UIFont>("", "UIFont").Parent<ZazavEngine::MonoBehaviour>();
    script::ClassBuilder glyph = image.Class<FontGlyphRecord>("", "UIFont/Glyph");
    glyph.Serializable();
    GrowableList<FontGlyphRecord*>::Register(image, "GrowableList`1[UIFont+Glyph]").Serializable();
    FontGlyphRecord::RegisterMembers(glyph);
    using F = UIFont;
    // Public so the engine stores them with the font.
    font.Field("mMat", &F::material, script::kFieldPublic)
        .Field("mUVRect", &F::uvRectValue, script::kFieldPublic)
        .Field("mSize", &F::charSize, script::kFieldPublic)
        .Field("mBase", &F::baseOffset, script::kFieldPublic)
        .Field("mWidth", &F::texWidth, script::kFieldPublic)
        .Field("mHeight", &F::texHeight, script::kFieldPublic)
        .Field("mGlyphs", &F::glyphRecords, script::kFieldPublic)
        .Field("mAtlas", &F::atlasValue, script::kFieldPublic)
        .Field("mReplacement", &F::replacementValue, script::kFieldPublic)
        .Field("mPixelSize", &F::pixelSizeValue, script::kFieldPublic)
        .Field("mDynamicFont", &F::dynamicFontValue, script::kFieldPublic)
        .Field("mDynamicFontSize", &F::dynamicFontSize, script::kFieldPublic)
        .Field("mDynamicFontStyle", &F::dynamicFontStyle, script::kFieldPublic)
        .Field("mPMA", &F::pmaState, script::kFieldPublic)
        .Field("mSprite", &F::spriteCache, script::kFieldPrivate | script::kFieldNotSerialized)
        .Field("mSpriteSet", &F::spriteSet, script::kFieldPrivate | script::kFieldNotSerialized)
        .Property("material", &F::get_material, &F::set_material)
        .Property("pixelSize", &F::get_pixelSize, &F::set_pixelSize)
        .Property("atlas", &F::get_atlas, &F::set_atlas)
        .Property("dynamicFont", &F::get_dynamicFont, &F::set_dynamicFont)
        .Property("dynamicTexture", &F::get_dynamicTexture)
        .Property("dynamicFontStyle", &F::get_dynamicFontStyle, &F::set_dynamicFontStyle)
        .Property("spriteName", &F::get_spriteName, &F::set_spriteName)
        .Property("sprite", &F::get_sprite)
        .Property("premultipliedAlpha", &F::premultipliedAlpha)
        .Property("defaultSize", &F::get_defaultSize)
        .Property("isDynamic", &F::isDynamic)
        .Property("texWidth", &F::get_textureWidth)
        .Property("texHeight", &F::get_textureHeight)
        .Property("replacement", &F::get_replacement, &F::set_replacement)
        .Method("References", &F::References)
        .Method("CheckIfRelated", &F::CheckIfRelated)
        .Method("MarkAsChanged", &F::MarkAsChanged);
}
} // namespace zz::ui
