/*
 * Keeps a set of named sprite records with the material they are drawn from, and lets one atlas
 * stand in for another. The material, sprite list and pixel size are read through Resolved, which
 * follows the replacement links to the last atlas, so data set on an atlas with a replacement
 * lands on that last one. Sprites in the older rectangle format are converted the first time the
 * list is asked for and found empty. After a change MarkAsChanged makes the sprites of related
 * atlases take their atlas again. Walks along the links are bounded by kMaxChain, since stored
 * data may contain a loop.
 */
#include "ui-toolkit/UIAtlas.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <string>
#include <vector>

#include "engine-api/Debug.h"
#include "engine-api/Material.h"
#include "engine-api/Texture.h"
#include "ui-toolkit/KiteMath.h"
#include "ui-toolkit/KiteToolsGeneric.h"
#include "ui-toolkit/UISprite.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
// Replacement atlases, materials and textures can be destroyed while still pointed to, so they are
// tested with this and not against null.
bool Alive(ZazavEngine::Object* o)
{
    return ZazavEngine::Object::op_Implicit(o);
}
// ASCII is handled directly and so does not depend on the C locale; other characters go through
// towlower, which does. It works on single UTF-16 units, so the text keeps its length.
char16_t Lower(char16_t c)
{
    if (c < 128)
        return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c;
    return char16_t(std::towlower(wint_t(c)));
}
std::u16string LowerText(script::String* s)
{
    const char16_t* c = script::StringChars(s);
    std::u16string out(c != nullptr ? c : u"", size_t(script::StringLength(s)));
    for (char16_t& ch : out)
        ch = Lower(ch);
    return out;
}
std::string Utf8(script::String* s)
{
    char* c = script::StringToCString(s);
    std::string out = c != nullptr ? c : "";
    // The C string is a heap copy that belongs to this function, so it is released once its text
    // is in out. Freeing null does nothing.
    std::free(c);
    return out;
}
} // namespace

bool EmptyString(script::String* s)
{
    return s == nullptr || script::StringLength(s) == 0;
}

// Compares length and then code units, so case matters: "Icon" and "icon" differ. The identity
// test comes first, which makes two nulls equal and a null unequal to any string.
bool SameOrdinal(script::String* a, script::String* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    const int32_t n = script::StringLength(a);
    return n == script::StringLength(b) &&
           std::equal(script::StringChars(a), script::StringChars(a) + n, script::StringChars(b));
}

// With A replaced by B and B by C, A resolves to C; an atlas without a living replacement resolves
// to itself. The result is never null. The walk stops before it would return to the atlas it
// started from, and after kMaxChain links in any other loop.
UIAtlas* UIAtlas::Resolved()
{
    UIAtlas* a = this;
    for (int32_t i = 0; i < kMaxChain && Alive(a->replacementValue) && a->replacementValue != this; ++i)
        a = a->replacementValue;
    return a;
}

Material* UIAtlas::get_spriteMaterial()
{
    return Resolved()->material;
}

void UIAtlas::set_spriteMaterial(Material* value)
{
    UIAtlas* a = Resolved();
    if (!Alive(a->material))
    {
        a->pmaState = 0;
        a->material = value;
        return;
    }
    // Told twice on purpose: the sprites refresh once while the old material is still in place and
    // again with the new one. With no living material before, there is nothing to release and
    // neither call is made.
    a->MarkAsChanged();
    // Minus one means not known yet; premultipliedAlpha works it out again from the new material's
    // shader.
    a->pmaState = -1;
    a->material = value;
    a->MarkAsChanged();
}

// Looks for the marker in the shader's name once and caches the answer as 0 or 1 on the resolved
// atlas, so all atlases that lead to it share the result. A missing material or shader counts as
// 0.
bool UIAtlas::premultipliedAlpha()
{
    UIAtlas* a = Resolved();
    if (a->pmaState == -1)
    {
        Shader* s = Alive(a->material) ? a->material->get_shader() : nullptr;
        a->pmaState = Alive(s) && Utf8(s->get_name()).find(kPremultipliedMarker) != std::string::npos ? 1 : 0;
    }
    return a->pmaState == 1;
}

// Hands out the live list, not a copy, so edits by the caller change the atlas. The list is
// created when missing, so callers need no null test, and an empty one triggers the conversion of
// the older sprites.
GrowableList<UISpriteRecord*>* UIAtlas::get_spriteList()
{
    UIAtlas* a = Resolved();
    if (a->spriteEntries == nullptr)
        a->spriteEntries = GrowableList<UISpriteRecord*>::New();
    if (a->spriteEntries->size == 0)
        a->ConvertRectSprites();
    return a->spriteEntries;
}

void UIAtlas::set_spriteList(GrowableList<UISpriteRecord*>* value)
{
    // Swaps the list without telling the sprites; a caller that needs them refreshed calls
    // MarkAsChanged.
    Resolved()->spriteEntries = value;
}

Texture* UIAtlas::get_texture()
{
    Material* m = get_spriteMaterial();
    return Alive(m) ? m->GetDefaultTexture() : nullptr;
}

float UIAtlas::get_pixelSize()
{
    // NaN is tested first because clamp would let it through: each of its comparisons is false.
    // Otherwise a stored 8 reads as 4 and 0.1 reads as 0.25.
    const float v = Resolved()->pixelSizeValue;
    if (std::isnan(v))
        return 1.0f;
    return std::clamp(v, 0.25f, 4.0f);
}

void UIAtlas::set_pixelSize(float value)
{
    UIAtlas* a = Resolved();
    // Clamped before the comparison, so setting 10 on an atlas already at 4 changes nothing and
    // causes no refresh.
    value = std::isnan(value) ? 1.0f : std::clamp(value, 0.25f, 4.0f);
    if (a->pixelSizeValue == value)
        return;
    a->pixelSizeValue = value;
    a->MarkAsChanged();
}

bool UIAtlas::WouldLoop(UIAtlas* value)
{
    // Following the new replacement's chain back to this atlas closes a loop.
    UIAtlas* a = value;
    for (int32_t i = 0; i <= kMaxChain && Alive(a); ++i, a = a->replacementValue)
        if (a == this)
            return true;
    return Alive(a); // a chain too long to follow counts as a loop as well
}

// Changes this atlas's own link, not that of the resolved one. Naming itself means no replacement.
// The mutual link is cut before the loop test, since WouldLoop would otherwise refuse it; longer
// loops are refused with a warning and leave the old link as it was.
void UIAtlas::set_replacement(UIAtlas* value)
{
    if (value == this)
        value = nullptr;
    if (replacementValue == value)
        return;
    if (Alive(value) && value->replacementValue == this)
        value->replacementValue = nullptr; // two atlases naming each other: the older link goes
    if (Alive(value) && WouldLoop(value))
    {
        Debug::LogWarning(script::StringNew(kLoopRefused), this);
        return;
    }
    // Must come before the assignment: sprites related through the old replacement can be found
    // only while the link still leads there. The call after it reaches those of the new chain.
    if (Alive(replacementValue))
        MarkAsChanged();
    replacementValue = value;
    MarkAsChanged();
}

// Needs the exact name, case included, and returns the first match when names repeat. An empty
// name or no match gives null.
UISpriteRecord* UIAtlas::GetSprite(script::String* name)
{
    if (EmptyString(name))
        return nullptr;
    GrowableList<UISpriteRecord*>* list = get_spriteList();
    for (int32_t i = 0; i < list->size; ++i)
    {
        UISpriteRecord* s = list->buffer[i];
        if (s != nullptr && !EmptyString(s->name) && SameOrdinal(s->name, name))
            return s;
    }
    return nullptr;
}

void UIAtlas::SortAlphabetically()
{
    GrowableList<UISpriteRecord*>* list = get_spriteList();
    // Culture-aware comparisons are ordinal here; a stable sort keeps equal names in order.
    std::vector<UISpriteRecord*> items;
    // Sorts a copy of the pointers and writes them back into the same list object, so anyone
    // holding the list sees the new order.
    for (int32_t i = 0; i < list->size; ++i)
        items.push_back(list->buffer[i]);
    std::stable_sort(items.begin(), items.end(),
                     [](UISpriteRecord* l, UISpriteRecord* r)
                     {
                         // Null entries go to the end. Two nulls must compare as not less in both
                         // directions, or the ordering the sort requires would be broken.
                         if (l == nullptr || r == nullptr)
                             return l != nullptr && r == nullptr;
                         const char16_t* a = script::StringChars(l->name);
                         const char16_t* b = script::StringChars(r->name);
                         // Goes by code unit, so capitals come before small letters: "Zebra" sorts
                         // ahead of "apple".
                         return std::lexicographical_compare(a, a + script::StringLength(l->name), b,
                                                             b + script::StringLength(r->name));
                     });
    for (int32_t i = 0; i < list->size; ++i)
        list->buffer[i] = items[size_t(i)];
}

GrowableList<script::String*>* UIAtlas::GetListOfSprites()
{
    GrowableList<script::String*>* out = GrowableList<script::String*>::New();
    GrowableList<UISpriteRecord*>* list = get_spriteList();
    // Nameless and null records are left out, so positions in this list need not match those in
    // the sprite list.
    for (int32_t i = 0; i < list->size; ++i)
        if (UISpriteRecord* s = list->buffer[i]; s != nullptr && !EmptyString(s->name))
            out->Add(s->name);
    return out;
}

// Searches without regard to case, in two stages. A sprite whose whole name equals the text is
// returned alone. Otherwise the text is split at spaces and each sprite whose name contains all
// the words is listed, in any order: "btn red" finds "Red_btn_big".
GrowableList<script::String*>* UIAtlas::GetListOfSprites(script::String* match)
{
    if (EmptyString(match))
        return GetListOfSprites();
    GrowableList<UISpriteRecord*>* list = get_spriteList();
    GrowableList<script::String*>* out = GrowableList<script::String*>::New();
    const std::u16string lowered = LowerText(match);
    for (int32_t i = 0; i < list->size; ++i)
        if (UISpriteRecord* s = list->buffer[i]; s != nullptr && !EmptyString(s->name) && LowerText(s->name) == lowered)
        {
            out->Add(s->name);
            return out;
        }
    std::vector<std::u16string> keywords;
    for (size_t start = 0; start <= lowered.size();)
    {
        size_t end = lowered.find(u' ', start);
        if (end == std::u16string::npos)
            end = lowered.size();
        // Leading, trailing and doubled spaces give empty pieces, which are dropped.
        if (end > start)
            keywords.push_back(lowered.substr(start, end - start));
        start = end + 1;
    }
    for (int32_t i = 0; i < list->size; ++i)
    {
        UISpriteRecord* s = list->buffer[i];
        if (s == nullptr || EmptyString(s->name))
            continue;
        const std::u16string name = LowerText(s->name);
        // With no words the test holds for every name, so a text of spaces alone lists all named
        // sprites.
        if (std::all_of(keywords.begin(), keywords.end(),
                        [&](const std::u16string& k) { return name.find(k) != std::u16string::npos; }))
            out->Add(s->name);
    }
    return out;
}

bool UIAtlas::ConvertRectSprites()
{
    // Without a living material there is no texture to measure, so the old sprites stay untouched
    // and the next request for the list tries again.
    if (rectSprites == nullptr || rectSprites->size == 0 || !Alive(material))
        return false;
    Texture* t = material->GetDefaultTexture();
    const bool alive = Alive(t);
    // 512 stands in for the size of a missing texture. It affects the result only when coordinates
    // is 1.
    return ConvertRectSpritesFor(alive ? t->get_width() : 512, alive ? t->get_height() : 512);
}

bool UIAtlas::ConvertRectSpritesFor(int32_t texW, int32_t texH)
{
    if (spriteEntries == nullptr)
        spriteEntries = GrowableList<UISpriteRecord*>::New();
    // Converts only into an empty list, so sprites already in the newer format are never mixed
    // with or doubled by the older ones.
    if (spriteEntries->size != 0 || rectSprites == nullptr || rectSprites->size == 0)
        return false;
    for (int32_t i = 0; i < rectSprites->size; ++i)
    {
        AtlasRectSprite* old = rectSprites->buffer[i];
        if (old == nullptr)
            continue;
        Rect outer = old->outer, inner = old->inner;
        // Only with coordinates at 1 are the rectangles converted using the texture's size; for
        // other values they go into the record as they are.
        if (coordinates == 1)
        {
            outer = KiteMath::RectToPixels(outer, texW, texH, true);
            inner = KiteMath::RectToPixels(inner, texW, texH, true);
        }
        spriteEntries->Add(old->ToRecord(outer, inner));
    }
    // Emptied once converted, so that clearing the new list later does not bring the old sprites
    // back.
    rectSprites->Clear();
    return true;
}

// Counts the atlas itself as the first link, so a living atlas references itself. A null argument
// gives false.
bool UIAtlas::References(UIAtlas* atlas)
{
    UIAtlas* a = this;
    for (int32_t i = 0; i <= kMaxChain && Alive(a); ++i, a = a->replacementValue)
        if (a == atlas)
            return atlas != nullptr;
    return false;
}

// Looks along the links in both directions. If A is replaced by B, they are related whichever
// comes first; two atlases that merely share the replacement C are not related to each other.
bool UIAtlas::CheckIfRelated(UIAtlas* a, UIAtlas* b)
{
    if (!Alive(a) || !Alive(b))
        return false;
    return a == b || a->References(b) || b->References(a);
}

void UIAtlas::MarkAsChanged()
{
    static int32_t depth = 0; // a looped chain from data ends here
    if (depth > kMaxChain)
        return;
    ++depth;
    // The replacement goes first and deals with the sprites related to it, which the loop below
    // then leaves out. The depth drops again right after, so it counts only calls still nested.
    if (Alive(replacementValue))
        replacementValue->MarkAsChanged();
    --depth;
    // Each atlas in the chain makes its own search over the sprites, so a chain of three searches
    // three times. The findSprites hook takes the place of the engine search when set.
    script::ArrayOf<UISprite*> sprites = findSprites != nullptr ? findSprites() : FindAllOfType<UISprite>();
    if (!sprites)
        return;
    for (int32_t i = 0; i < sprites.Length(); ++i)
    {
        UISprite* s = sprites[i];
        // The replacement already told the sprites of the chain.
        if (!Alive(s) || s->atlasValue == nullptr || !CheckIfRelated(this, s->atlasValue) ||
            (Alive(replacementValue) && CheckIfRelated(replacementValue, s->atlasValue)))
            continue;
        UIAtlas* atlas = s->atlasValue;
        // Going through null first makes the second call a real change of atlas. The atlas is held
        // in a local because the sprite has let go of it by then.
        s->set_atlas(nullptr);
        s->set_atlas(atlas);
    }
}

void UIAtlas::Register(script::ImageBuilder& image)
{
    // The atlas first: its nested sprite class follows it.
    script::ClassBuilder atlas = image.Class<UIAtlas>("", "UIAtlas").Parent<ZazavEngine::MonoBehaviour>();
    script::ClassBuilder record = image.Class<UISpriteRecord>("", "UISpriteData");
    script::ClassBuilder rectSprite = image.Class<AtlasRectSprite>("", "UIAtlas/Sprite");
    // The records and both lists are stored with the atlas.
    record.Serializable();
    rectSprite.Serializable();
    GrowableList<UISpriteRecord*>::Register(image, "GrowableList`1[UISpriteData]").Serializable();
    GrowableList<AtlasRectSprite*>::Register(image, "GrowableList`1[UIAtlas+Sprite]").Serializable();
    // Used for the results of GetListOfSprites and not for a field of the atlas, so unlike the two
    // lists above it is not made serializable.
    GrowableList<script::String*>::Register(image, "GrowableList`1[System.String]");
    UISpriteRecord::RegisterMembers(record);
    AtlasRectSprite::RegisterMembers(rectSprite);
    using A = UIAtlas;
    // Public so the engine stores them with the atlas.
    atlas.Field("material", &A::material, script::kFieldPublic)
        .Field("mSprites", &A::spriteEntries, script::kFieldPublic)
        .Field("mPixelSize", &A::pixelSizeValue, script::kFieldPublic)
        .Field("mReplacement", &A::replacementValue, script::kFieldPublic)
        .Field("mCoordinates", &A::coordinates, script::kFieldPublic)
        .Field("sprites", &A::rectSprites, script::kFieldPublic)
        .Field("mPMA", &A::pmaState, script::kFieldPublic)
        .Property("spriteMaterial", &A::get_spriteMaterial, &A::set_spriteMaterial)
        .Property("premultipliedAlpha", &A::premultipliedAlpha)
        .Property("spriteList", &A::get_spriteList, &A::set_spriteList)
        .Property("pixelSize", &A::get_pixelSize, &A::set_pixelSize)
        .Property("replacement", &A::get_replacement, &A::set_replacement)
        .Property("texture", &A::get_texture)
        .Method("MarkAsChanged", &A::MarkAsChanged)
        .Method("SortAlphabetically", &A::SortAlphabetically);
}
} // namespace zz::ui
