#pragma once

// SpriteRenderer (persistent type id 212, renderer type 3) draws one Sprite:
// its mesh, tinted and optionally mirrored, written into the device's
// dynamic vertex buffer at draw time. A single draw writes one sprite in its
// local space; a batch draw pre-transforms many sprites to world space in
// graphics jobs. The renderer feeds the sprite's texture into its property
// sheet and switches "ETC1_EXTERNAL_ALPHA" on its materials.
//
// Sections: the component; node records and drawing; vertex writing (the
// pieces the draws share, public for tests and benchmarks).

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Textures/Sprite.h"

class Sprite;
class SharedSpriteRenderData;
class IAnimationBinding;
struct ChannelAssigns;
struct RenderNodeChunkContext;
struct RenderNodeFillItem;

class SpriteRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(SpriteRenderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit SpriteRenderer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~SpriteRenderer() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void CleanupOnDestroy() override;
    void AfterLoad(int mode) override;
    void Reset() override {}
    // The script-facing reset: one slot with the sprites' default material.
    // The default sprite material when added from code.
    void ResetInEditMode() override { SmartReset(); }
    void SmartReset();
    void UpdateLocalBounds() override;
    void UpdateTransformInfo() override;
    int FlattenToRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request) override;

    void SetSprite(int32_t spriteID);
    int32_t GetSpriteID() const { return m_Sprite.GetInstanceID(); }
    Sprite* GetCachedSprite() const { return m_CachedSprite; }
    void UpdateCachedSprite();
    void SpriteDeleted() { m_CachedSprite = nullptr; }
    // The sprite's mesh with one more reference, or null when there is no
    // sprite or its mesh is empty.
    SharedSpriteRenderData* GetSharedRenderData() const;
    void SetupSpriteProperties();

    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    bool GetFlipX() const { return m_FlipX; }
    bool GetFlipY() const { return m_FlipY; }
    void SetFlipX(bool flip);
    void SetFlipY(bool flip);

    // The node fills of renderer type 3.
    static void MainThreadFill(RenderNodeChunkContext& context, const RenderNodeFillItem& item);
    static void JobFill(RenderNodeChunkContext& context, const RenderNodeFillItem& item);

private:
    bool FillSpriteNode(RenderNode& node, PagedBuffer& pages);

    PPtr<Sprite> m_Sprite;
    ColorRGBAf m_Color{1, 1, 1, 1};
    bool m_FlipX = false;
    bool m_FlipY = false;
    Sprite* m_CachedSprite = nullptr;
    SpriteUserNode m_SpriteUser;
};

// ---- node records and drawing ----

// What a sprite render node points at, on the frame's pages.
struct SpriteNodeRecord
{
    SharedSpriteRenderData* data; // one reference, released by the node's cleanup
    uint8_t flipX, flipY;
    ColorRGBAf color;
};

void DrawSpriteSingle(const RenderNode& node, const ChannelAssigns& channels, int subsetIndex);
void DrawSpriteBatch(const RenderNode* nodes, const int* indices, int count, const ChannelAssigns& channels,
                     int subsetIndex);

// ---- vertex writing ----

enum
{
    kSpritesPerBatchRecord = 64,
    kSpriteBatchRecordsPerDraw = 128,
    kSpriteBatchMaxIndices = 32000,
};

// Index 2 x (tangent requested) + (normal requested) of the pass's mask.
int SpriteVertexFormatIndex(uint32_t passChannelMask);
uint32_t SpriteVertexFormatMask(int formatIndex);   // 13, 15, 141, 143
uint32_t SpriteVertexFormatStride(int formatIndex); // 24, 36, 40, 52
VertexChannelLayout SpriteVertexLayout(int formatIndex);

// The tint as it reaches the vertices: gamma to linear (alpha unchanged)
// when the colour space is linear.
ColorRGBAf SpriteVertexColor(const ColorRGBAf& color, bool linearSpace);

// Writes the vertices transformed by the matrix in the format's layout and
// the indices increased by indexOffset.
void WriteSpriteVertices(uint8_t* destination, uint16_t* destinationIndices, const SharedSpriteRenderData& data,
                         const Matrix4x4f& matrix, ColorRGBA32 color, int formatIndex, uint32_t indexOffset);

// How a batch splits into draws: per draw, the first sprite, the sprite
// count and its index total. A draw holds at most 128 records of 64 sprites
// and fewer than 32000 indices, unless one sprite alone has more.
struct SpriteBatchDraw
{
    int firstSprite;
    int spriteCount;
    uint32_t indexCount;
    uint32_t vertexCount;
};
void PlanSpriteBatchDraws(const uint32_t* vertexCounts, const uint32_t* indexCounts, int count,
                          dynamic_array<SpriteBatchDraw>& out);

// One sprite of a batch as the jobs write it.
struct SpriteBatchItem
{
    const SharedSpriteRenderData* data;
    Matrix4x4f matrix;
    ColorRGBA32 color;
};
// Writes every draw's sprites through graphics jobs and draws each chunk.
void DrawSpriteBatchItems(const SpriteBatchItem* items, int count, uint32_t passChannelMask,
                          const ShaderPropertySheet* customProperties);

// The binding of animation clips to m_Sprite (class 212, kind 23).
IAnimationBinding* GetSpriteRendererAnimationBinding();

void RegisterSpriteRendererClasses();
