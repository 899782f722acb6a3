#pragma once
// Widgets that draw any number of atlas quads from vertex lists of their
// own: UISpriteArray hands lists others fill to its panel unchanged (the
// label's symbol child fills one); UIFrameSprite fills them itself with a
// frame of up to sixteen pieces (corners, edges, middles, optionally
// mirrored) around a stretched fill sprite. Pieces keep their atlas pixel
// sizes; corners are cut to a frame smaller than they are.
#include <cstdint>

#include "engine-api/Color.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector3.h"
#include "ui-toolkit/GrowableList.h"
#include "ui-toolkit/UIWidget.h"

namespace zz::ui
{
class UIAtlas;
class UISpriteRecord;

class UISpriteArray : public UIWidget
{
public:
    UIAtlas* atlasValue = nullptr;
    GrowableList<ZazavEngine::Vector3>* arrayPositions = nullptr;
    GrowableList<ZazavEngine::Vector2>* arrayTexCoords = nullptr;
    GrowableList<ZazavEngine::Color32>* arrayColors = nullptr;

    void Construct();
    ZazavEngine::Material* get_material() override;
    UIAtlas* get_atlas() const { return atlasValue; }
    void set_atlas(UIAtlas* value);
    void ClearArrays();
    // The size of the vertices' box (the minimum size without vertices).
    void SnapToPixels() override;
    void BuildGeometry(GrowableList<ZazavEngine::Vector3>* positions, GrowableList<ZazavEngine::Vector2>* texCoords,
                       GrowableList<ZazavEngine::Color32>* colors) override;

    static void RegisterMembers(script::ClassBuilder& b);

protected:
    void EnsureLists();
};

class UIFrameSprite : public UISpriteArray
{
public:
    // Name suffixes of the pieces other than the top-left one (whose name
    // ends in "TL"), in the letter case of the top-left name's suffix.
    static constexpr const char* kSuffixes[15] = {"TR", "BL", "BR", "T2", "TM", "T4", "B2", "BM",
                                                  "B4", "L2", "LM", "L4", "R2", "RM", "R4"};
    static constexpr float kWeldTolerance = 0.001f;

    script::String* spriteNameValue = nullptr;
    script::String* fillSpriteNameValue = nullptr;
    ZazavEngine::Vector2 fillOffsetValue{0, 0};
    ZazavEngine::Color fillTintValue{1, 1, 1, 1};
    int32_t pieceCountValue = 0;
    bool mirrorXValue = false;
    bool mirrorYValue = false;
    bool centerTopValue = false;
    bool centerBottomValue = false;
    bool centerLeftValue = false;
    bool centerRightValue = false;
    float insetXValue = 0;
    float insetYValue = 0;
    float edgeTrimXValue = 0;
    float edgeTrimYValue = 0;
    bool needsRebuild = false;

    script::String* get_spriteName() const { return spriteNameValue; }
    void set_spriteName(script::String* value);
    void set_spriteName(const char* value) { set_spriteName(value ? script::StringNew(value) : nullptr); }
    script::String* get_fillSpriteName() const { return fillSpriteNameValue; }
    void set_fillSpriteName(script::String* value);
    void set_fillSpriteName(const char* value) { set_fillSpriteName(value ? script::StringNew(value) : nullptr); }
    ZazavEngine::Vector2 get_fillOffset() const { return fillOffsetValue; }
    void set_fillOffset(ZazavEngine::Vector2 value);
    ZazavEngine::Color get_fillTint() const { return fillTintValue; }
    void set_fillTint(ZazavEngine::Color value);
    int32_t get_pieceCount() const { return pieceCountValue; }
    void set_pieceCount(int32_t value) { SetFlag(pieceCountValue, value); }
    bool get_mirrorX() const { return mirrorXValue; }
    void set_mirrorX(bool value) { SetFlag(mirrorXValue, value); }
    bool get_mirrorY() const { return mirrorYValue; }
    void set_mirrorY(bool value) { SetFlag(mirrorYValue, value); }
    bool get_centerTop() const { return centerTopValue; }
    void set_centerTop(bool value) { SetFlag(centerTopValue, value); }
    bool get_centerBottom() const { return centerBottomValue; }
    void set_centerBottom(bool value) { SetFlag(centerBottomValue, value); }
    bool get_centerLeft() const { return centerLeftValue; }
    void set_centerLeft(bool value) { SetFlag(centerLeftValue, value); }
    bool get_centerRight() const { return centerRightValue; }
    void set_centerRight(bool value) { SetFlag(centerRightValue, value); }
    float get_insetX() const { return insetXValue; }
    void set_insetX(float value) { SetFlag(insetXValue, value); }
    float get_insetY() const { return insetYValue; }
    void set_insetY(float value) { SetFlag(insetYValue, value); }
    float get_edgeTrimX() const { return edgeTrimXValue; }
    void set_edgeTrimX(float value) { SetFlag(edgeTrimXValue, value); }
    float get_edgeTrimY() const { return edgeTrimYValue; }
    void set_edgeTrimY(float value) { SetFlag(edgeTrimYValue, value); }

    void Awake();
    void OnRectUpdate() override;
    // Refills the lists from the atlas (its main texture's size).
    void Rebuild();
    // Rebuild for a main texture of tw × th pixels (none drawn below 1).
    void RebuildFor(int32_t tw, int32_t th);

    static script::String* PieceName(script::String* base, const char* suffix, bool upper);
    static void SetQuad(ZazavEngine::Vector3 (&positions)[4], ZazavEngine::Vector2 (&texCoords)[4],
                        const UISpriteRecord* record, float tw, float th, bool flipX, bool flipY, float x, float y,
                        float w, float h, float insetX, float insetY);
    void AppendQuad(const ZazavEngine::Vector3 (&positions)[4], const ZazavEngine::Vector2 (&texCoords)[4],
                    ZazavEngine::Color32 colour);
    void AddPiece(const UISpriteRecord* record, float tw, float th, ZazavEngine::Color32 colour, bool flipX,
                  bool flipY, float x, float y, float w, float h, float insetX, float insetY);
    void WeldVertices(float tolerance);

    static void RegisterMembers(script::ClassBuilder& b);

private:
    template <class T> void SetFlag(T& field, T value)
    {
        if (field != value)
        {
            field = value;
            needsRebuild = true;
        }
    }
};

void RegisterSpriteArrayClasses(script::ImageBuilder& image);
} // namespace zz::ui
