#pragma once
// A sprite atlas: one material whose main texture packs many sprites and
// the list of their records. An atlas may name a replacement; every
// property acts on the end of that chain, so one reference can be
// redirected to another atlas at run time. Main thread only.
#include <cstdint>

#include "engine-api/MonoBehaviour.h"
#include "ui-toolkit/GrowableList.h"
#include "ui-toolkit/UISpriteRecord.h"

namespace ZazavEngine
{
class Material;
class Texture;
} // namespace ZazavEngine

namespace zz::ui
{
class UISprite;

class UIAtlas : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kPremultipliedMarker = "Premultiplied";
    static constexpr const char* kLoopRefused = "UIAtlas: replacement refused, it would close a replacement loop";
    // Longest chain followed; data with a loop stops here instead of spinning.
    static constexpr int32_t kMaxChain = 64;

    ZazavEngine::Material* material = nullptr;
    GrowableList<UISpriteRecord*>* spriteEntries = nullptr;
    float pixelSizeValue = 1.0f;
    UIAtlas* replacementValue = nullptr;
    int32_t coordinates = 0;
    GrowableList<AtlasRectSprite*>* rectSprites = nullptr;
    int32_t pmaState = -1;

    // Finds the live sprite widgets MarkAsChanged tells (the engine's object
    // search in the game; tests put their own).
    static inline script::ArrayOf<UISprite*> (*findSprites)() = nullptr;

    // The last atlas of the replacement chain (this one without replacement).
    UIAtlas* Resolved();
    ZazavEngine::Material* get_spriteMaterial();
    void set_spriteMaterial(ZazavEngine::Material* value);
    bool premultipliedAlpha();
    GrowableList<UISpriteRecord*>* get_spriteList();
    void set_spriteList(GrowableList<UISpriteRecord*>* value);
    ZazavEngine::Texture* get_texture();
    // Clamped to 0.25 .. 4; NaN from data reads as 1.
    float get_pixelSize();
    void set_pixelSize(float value);
    UIAtlas* get_replacement() { return replacementValue; }
    void set_replacement(UIAtlas* value);

    UISpriteRecord* GetSprite(script::String* name);
    UISpriteRecord* GetSprite(const char* name) { return GetSprite(script::StringNew(name)); }
    void SortAlphabetically();
    GrowableList<script::String*>* GetListOfSprites();
    GrowableList<script::String*>* GetListOfSprites(script::String* match);
    bool References(UIAtlas* atlas);
    static bool CheckIfRelated(UIAtlas* a, UIAtlas* b);
    void MarkAsChanged();

    // Older data: the rectangle sprites become records once the list is
    // needed and empty; the texture size is the material's (512 × 512
    // without texture). False when there was nothing to convert.
    bool ConvertRectSprites();
    bool ConvertRectSpritesFor(int32_t texW, int32_t texH);

    static void Register(script::ImageBuilder& image);

private:
    bool WouldLoop(UIAtlas* value);
};

// Ordinal string helpers the sprite code shares.
bool SameOrdinal(script::String* a, script::String* b);
bool EmptyString(script::String* s);
} // namespace zz::ui
