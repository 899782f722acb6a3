#pragma once
// The widget that draws one named sprite of an atlas: simple, sliced
// (nine-slice), tiled, filled (horizontal, vertical or radial) or advanced
// (each slice stretched, tiled or left out). It looks its record up lazily
// by name and caches it. A fill never emits more than kMaxQuads quads: a
// tiled sprite whose tiles would pass that draws larger tiles and warns once.
#include <cstdint>

#include "engine-api/Rect.h"
#include "ui-toolkit/UISpriteRecord.h"
#include "ui-toolkit/UIWidget.h"

namespace zz::ui
{
class UIAtlas;

class UISprite : public UIWidget
{
public:
    static constexpr int32_t kMaxQuads = 16000;
    static constexpr const char* kTooManyQuads = "UISprite: the fill passes 16000 quads; its tiles are drawn larger";
    static constexpr const char* kObsoleteDrawCenter = "Use 'centerType' instead";

    UIAtlas* atlasValue = nullptr;
    script::String* spriteNameValue = nullptr;
    SpriteType typeValue = SpriteType::Simple;
    FillDirection fillDirectionValue = FillDirection::Radial360;
    float fillAmountValue = 1.0f;
    bool invertValue = false;
    bool storedDrawCenter = true;
    UISpriteRecord* cachedSprite = nullptr;
    ZazavEngine::Rect innerUV{};
    ZazavEngine::Rect outerUV{};
    bool spriteResolved = false;
    SegmentFill centerType = SegmentFill::Sliced;
    SegmentFill leftType = SegmentFill::Sliced;
    SegmentFill rightType = SegmentFill::Sliced;
    SegmentFill bottomType = SegmentFill::Sliced;
    SegmentFill topType = SegmentFill::Sliced;
    bool warnedTooManyQuads = false;

    static inline ZazavEngine::Vector2 scratchPositions[4]{};
    static inline ZazavEngine::Vector2 scratchTexCoords[4]{};

    virtual SpriteType get_type() { return typeValue; }
    void set_type(SpriteType value);
    ZazavEngine::Material* get_material() override;
    UIAtlas* get_atlas() const { return atlasValue; }
    void set_atlas(UIAtlas* value);
    script::String* get_spriteName() const { return spriteNameValue; }
    void set_spriteName(script::String* value);
    void set_spriteName(const char* value) { set_spriteName(value != nullptr ? script::StringNew(value) : nullptr); }
    bool hasSprite() { return ResolveSprite() != nullptr; }
    bool get_drawCenter() const { return centerType != SegmentFill::None; }
    void set_drawCenter(bool value);
    FillDirection get_fillDirection() const { return fillDirectionValue; }
    void set_fillDirection(FillDirection value);
    // NaN from data reads as 0.
    float get_fillAmount() const;
    void set_fillAmount(float value);
    bool get_invert() const { return invertValue; }
    void set_invert(bool value);
    ZazavEngine::Vector4 borderSize() const override;
    int32_t minimumWidth() const override;
    int32_t minimumHeight() const override;
    // The atlas's pixel size, 1 without atlas.
    float pixelSize() const;

    UISpriteRecord* ResolveSprite();
    void AssignSprite(UISpriteRecord* record);
    ZazavEngine::Vector4 drawRect() override;
    void SnapToPixels() override;
    // The size SnapToPixels gives a simple sprite: padded size at pixel size, rounded up to even.
    static int32_t SnappedSize(float pixelSize, int64_t pixels);
    void BuildGeometry(GrowableList<ZazavEngine::Vector3>* positions, GrowableList<ZazavEngine::Vector2>* texCoords,
                       GrowableList<ZazavEngine::Color32>* colors) override;
    // BuildGeometry for a main texture of texW × texH pixels (0: none).
    void BuildGeometryFor(int32_t texW, int32_t texH, GrowableList<ZazavEngine::Vector3>* positions,
                          GrowableList<ZazavEngine::Vector2>* texCoords, GrowableList<ZazavEngine::Color32>* colors);
    void OnActivate() override;
    void OnRectUpdate() override;

    static bool CutRadial(ZazavEngine::Vector2 (&points)[4], ZazavEngine::Vector2 (&texCoords)[4], float fill,
                          bool invert, int32_t corner);
    static void CutRadialCorner(ZazavEngine::Vector2 (&p)[4], float cs, float sn, bool invert, int32_t corner);

    static void RegisterMembers(script::ClassBuilder& b);

private:
    struct Fill;
    void WarnTooMany();
    void FillSimple(Fill& f);
    void FillSliced(Fill& f);
    void FillTiled(Fill& f, int32_t texW, int32_t texH);
    void FillPartial(Fill& f);
    void FillAdvanced(Fill& f, int32_t texW, int32_t texH);
    // The tile size of the inner part, grown when the cell would need too many tiles.
    ZazavEngine::Vector2 TileSize(int32_t texW, int32_t texH, float cellsW, float cellsH);
    bool bordered();
};

// Older data pinned the type in the class.
class UISpriteSliced : public UISprite
{
public:
    SpriteType get_type() override { return SpriteType::Sliced; }
};
class UISpriteTiled : public UISpriteSliced
{
public:
    SpriteType get_type() override { return SpriteType::Tiled; }
};
class UISpriteFilled : public UISprite
{
public:
    SpriteType get_type() override { return SpriteType::Filled; }
};

// The sprite names number displays draw their digits with.
class DigitSprites : public ZazavEngine::MonoBehaviour
{
public:
    // 0 to 8 their own name; anything else, 9 included, the name of 9.
    static script::String* GetDigitName(int32_t digit);
};

void RegisterSpriteClasses(script::ImageBuilder& image);
} // namespace zz::ui
