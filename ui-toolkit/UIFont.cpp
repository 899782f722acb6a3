#include "ui-toolkit/UIFont.h"

#include <cmath>
#include <cstdlib>
#include <string>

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
bool Alive(ZazavEngine::Object* o) { return ZazavEngine::Object::op_Implicit(o); }
} // namespace

UIFont* UIFont::Resolved()
{
    UIFont* f = this;
    for (int32_t i = 0; i < kMaxChain && Alive(f->replacementValue) && f->replacementValue != this; ++i)
        f = f->replacementValue;
    return f;
}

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

GlyphTable* UIFont::get_bitmapData()
{
    UIFont* f = Resolved();
    if (!f->tableBuilt)
        f->BuildTable();
    return &f->table;
}

TextFont* UIFont::get_textFont()
{
    UIFont* f = Resolved();
    f->textFont.table = f->get_bitmapData();
    f->textFont.symbols = &f->symbols;
    f->textFont.atlas = f->atlasValue;
    f->textFont.uvRect = f->get_uvRect();
    return &f->textFont;
}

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

Rect UIFont::get_uvRect()
{
    const Rect r = Resolved()->uvRectValue;
    // A broken stored rectangle maps the glyphs nowhere rather than to NaN.
    if (!std::isfinite(r.m_XMin) || !std::isfinite(r.m_YMin) || !std::isfinite(r.m_Width) ||
        !std::isfinite(r.m_Height))
        return Rect{0, 0, 1, 1};
    return r;
}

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

GlyphSymbol* UIFont::MatchSymbol(std::u16string_view text, int32_t offset, int32_t textLength)
{
    UIFont* f = Resolved();
    return zz::ui::MatchSymbol(f->symbols, f->atlasValue, text, offset, textLength);
}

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

void UIFont::MarkAsChanged()
{
    UIFont* f = Resolved();
    f->tableBuilt = false;
    for (GlyphSymbol& s : f->symbols)
        s.MarkAsChanged();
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
        .Property("material", &F::get_material)
        .Property("pixelSize", &F::get_pixelSize)
        .Property("premultipliedAlpha", &F::premultipliedAlpha)
        .Property("defaultSize", &F::get_defaultSize)
        .Property("isDynamic", &F::isDynamic)
        .Property("texWidth", &F::get_textureWidth)
        .Property("texHeight", &F::get_textureHeight)
        .Property("replacement", &F::get_replacement)
        .Method("MarkAsChanged", &F::MarkAsChanged);
}
} // namespace zz::ui
