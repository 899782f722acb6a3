/*
 * Draws sprites for a renderer component, from sprite assignment to indexed triangles. Setters and
 * loading refresh a cached sprite pointer, mark bounds dirty and write texture properties; the
 * fill callbacks then turn each visible renderer into a render node whose record holds a counted
 * reference to the sprite geometry. Single draws write vertices in local space, while batches
 * write them through each sprite's own matrix, split into records that geometry jobs fill. The
 * node's cleanup callback gives the reference back. The rest lets animation curves swap the sprite
 * and registers the class with its callbacks.
 */
#include "Runtime/Graphics/SpriteRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/GfxDevice/Batching/DrawBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/LightPropertyBinding.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Meshes/VertexTransform.h"
#include "Runtime/Player/AnimationBindingInterface.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"

// Sections: the component; render nodes; vertex writing; drawing; the
// animation binding; registration.

namespace
{
const int kSpriteRendererPersistentTypeID = 212;
const int kSpritePersistentTypeID = 213;
const int kSpriteRendererBindingKind = 23;

// The type check matters because a serialized ID can name an object of another type; such an ID,
// like an unresolved one, gives null.
Sprite* ResolveSprite(int32_t id)
{
    Object* o = DereferenceInstanceID(id);
    return o != nullptr && o->Is<Sprite>() ? static_cast<Sprite*>(o) : nullptr;
}

Material* ResolveMaterial(const PPtr<Material>& p)
{
    Object* o = PPtr<Material>::Dereference(p.GetInstanceID());
    return o != nullptr && o->Is<Material>() ? static_cast<Material*>(o) : nullptr;
}

// Receives the owner pointer stored in m_SpriteUser by the constructor, so it must be the
// SpriteRenderer itself and not a base pointer.
void OnSpriteDeleted(void* owner)
{
    static_cast<SpriteRenderer*>(owner)->SpriteDeleted();
}
} // namespace

// ---- the component ----

SpriteRenderer::SpriteRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(kRendererSprite, label, mode)
{
    SetCastShadows(0);
    SetReceiveShadows(false);
    SetReflectionProbeUsage(0);
    SetLightProbeUsage(0);
    // Only the owner and callback are set here; the entry joins a sprite's user list later, in
    // UpdateCachedSprite.
    m_SpriteUser.owner = this;
    m_SpriteUser.deleted = &OnSpriteDeleted;
}

SpriteRenderer::~SpriteRenderer()
{
    // m_SpriteUser is a member, so a sprite still listing it would point into freed memory.
    // Unlinking again after CleanupOnDestroy has to stay harmless, since both run in a normal
    // teardown.
    m_SpriteUser.Unlink();
}

// The order of these calls is the serialized layout, so reordering or inserting a field changes
// how stored data is read. The two flip flags are transferred back to back and the Align after
// them pads the pair.
template <class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Align();
    transfer.Transfer(m_FlipX, "m_FlipX");
    transfer.Transfer(m_FlipY, "m_FlipY");
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(SpriteRenderer)

void SpriteRenderer::CleanupOnDestroy()
{
    // Leaves the sprite's user list before the base class tears down, so no deletion callback
    // reaches a half-destroyed renderer.
    m_SpriteUser.Unlink();
    m_CachedSprite = nullptr;
    Renderer::CleanupOnDestroy();
}

// Rebuilds what serialization does not store: the bounds, the texture properties and the cached
// sprite pointer with its user link. The base class loads first because the later steps use the
// renderer's own state, such as its materials.
void SpriteRenderer::AfterLoad(int mode)
{
    Renderer::AfterLoad(mode);
    m_BoundsDirty = true;
    BoundsChanged();
    SetupSpriteProperties();
    UpdateCachedSprite();
}

// Leaves exactly one material slot, which FlattenToRenderNode relies on: it refuses a renderer
// with more than one. Without graphics settings the slot gets ID 0, meaning no material.
void SpriteRenderer::SmartReset()
{
    SetMaterialCount(1);
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    SetMaterial(settings != nullptr ? settings->GetDefaultSpriteMaterial(false) : 0, 0);
}

// Compares instance IDs rather than resolved pointers, so assigning the current ID again does no
// work. A new ID runs the same refresh steps as AfterLoad.
void SpriteRenderer::SetSprite(int32_t spriteID)
{
    if (spriteID == m_Sprite.GetInstanceID())
        return;
    m_Sprite = PPtr<Sprite>(spriteID);
    m_BoundsDirty = true;
    BoundsChanged();
    SetupSpriteProperties();
    UpdateCachedSprite();
}

// A flip changes the local bounds, because UpdateLocalBounds passes both flags to the sprite. The
// vertices need no update here, as the mirroring is applied when they are written for drawing.
void SpriteRenderer::SetFlipX(bool flip)
{
    if (flip == m_FlipX)
        return;
    m_FlipX = flip;
    m_BoundsDirty = true;
    BoundsChanged();
}

void SpriteRenderer::SetFlipY(bool flip)
{
    if (flip == m_FlipY)
        return;
    m_FlipY = flip;
    m_BoundsDirty = true;
    BoundsChanged();
}

// Brings m_CachedSprite in line with m_Sprite and moves the user link to the new sprite. It
// returns early when the resolved pointer is unchanged, so the link is left alone in that case.
void SpriteRenderer::UpdateCachedSprite()
{
    Sprite* sprite = ResolveSprite(m_Sprite.GetInstanceID());
    if (sprite == m_CachedSprite)
        return;
    m_CachedSprite = sprite;
    m_TransformDirty = true;
    // Dirtied again although SetSprite and AfterLoad did so already: UpdateLocalBounds reads
    // m_CachedSprite, so bounds computed before this assignment would belong to the previous
    // sprite.
    m_BoundsDirty = true;
    BoundsChanged();
    // One entry can sit in only one sprite's list, so it leaves the old list before joining the
    // new one. With no new sprite it stays unlinked.
    m_SpriteUser.Unlink();
    if (sprite != nullptr)
        sprite->AddUser(m_SpriteUser);
}

// Returns the geometry with one added reference that the caller must release; for render nodes
// ReleaseSpriteNode does that. Null means there is nothing to draw: no cached sprite, no data, or
// an empty vertex or index list.
SharedSpriteRenderData* SpriteRenderer::GetSharedRenderData() const
{
    if (m_CachedSprite == nullptr)
        return nullptr;
    SharedSpriteRenderData* data = m_CachedSprite->GetSharedRenderData();
    if (data == nullptr || data->vertices.empty() || data->indices.empty())
        return nullptr;
    data->AddRef();
    return data;
}

// Writes the sprite's textures into this renderer's own property sheet, so renderers can share a
// material and still show different sprites. It resolves m_Sprite itself instead of using
// m_CachedSprite, because its callers run it before UpdateCachedSprite.
void SpriteRenderer::SetupSpriteProperties()
{
    Sprite* sprite = ResolveSprite(m_Sprite.GetInstanceID());
    if (sprite == nullptr)
        return;
    static FastPropertyName mainTex("_MainTex"), texelSize("_MainTex_TexelSize"), alphaTex("_AlphaTex");
    ShaderPropertySheet& sheet = UnsharePropertySheet();
    sheet.ReserveProperties(4);
    const SpriteRenderData& rd = sprite->GetRenderData();
    Texture2D* texture = rd.GetTexture();
    if (texture != nullptr)
    {
        sheet.SetTextureRaw(mainTex.index, int(texture->GetTextureID()), kTexDim2D, 0);
        const Vector2f texel = texture->GetTexelSize();
        // The shader vector holds the texel size in x and y and the data width and height in z and
        // w.
        const float value[4] = {texel.x, texel.y, float(texture->GetDataWidth()), float(texture->GetDataHeight())};
        sheet.SetVector(texelSize.index, value);
    }
    else
    {
        // Zeros are written explicitly so that values from an earlier sprite do not stay in the
        // sheet.
        sheet.SetTextureRaw(mainTex.index, 0, kTexDim2D, 0);
        const float zero[4] = {0, 0, 0, 0};
        sheet.SetVector(texelSize.index, zero);
    }
    Texture2D* alpha = rd.GetAlphaTexture();
    if (alpha != nullptr)
        sheet.SetTextureRaw(alphaTex.index, int(alpha->GetTextureID()), kTexDim2D, 0);
    // On the material asset itself: every renderer sharing it sees the keyword.
    for (const PPtr<Material>& slot : m_Materials)
        if (Material* material = ResolveMaterial(slot))
        {
            // Both directions are needed: a sprite without an alpha texture must turn off a
            // keyword that an earlier sprite turned on.
            if (alpha != nullptr)
                material->EnableKeyword("ETC1_EXTERNAL_ALPHA");
            else
                material->DisableKeyword("ETC1_EXTERNAL_ALPHA");
        }
}

// Without a cached sprite the bounds collapse to a zero-sized box at the local origin.
void SpriteRenderer::UpdateLocalBounds()
{
    m_TransformInfo.localAABB = m_CachedSprite != nullptr ? m_CachedSprite->GetBounds(m_FlipX, m_FlipY)
                                                          : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

// Recomputes only the dirty parts of the matrix and local bounds, then derives the world box from
// both on every call. It does not clear the dirty flags; MainThreadFill does that after its
// refresh.
void SpriteRenderer::UpdateTransformInfo()
{
    if (m_TransformDirty)
    {
        Transform* t = GetTransformForRendering();
        if (t != nullptr)
            t->GetLocalToWorldMatrix(m_TransformInfo.worldMatrix);
        else
            m_TransformInfo.worldMatrix = Matrix4x4f::identity;
        // Sprites are flat: never treat their scale as uniform.
        const uint32_t type = uint32_t(ComputeScaleClass(m_TransformInfo.worldMatrix, 1e-5f));
        // Clears the low three bits and sets them to 2, keeping the higher ones. A class of 9
        // (binary 1001) becomes 10 (binary 1010).
        m_TransformInfo.transformType = (type & ~7u) | 2u;
    }
    if (m_BoundsDirty)
        UpdateLocalBounds();
    m_TransformInfo.worldAABB = TransformAABB(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix);
}

// ---- render nodes ----

namespace
{
// Cleanup callback of the nodes filled by FillSpriteNode. It returns the geometry reference but
// does not free the record, whose memory belongs to the paged buffer. Clearing typeRecord keeps a
// second cleanup from releasing twice.
void ReleaseSpriteNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(int(nodeIndex));
    SpriteNodeRecord* record = static_cast<SpriteNodeRecord*>(node.typeRecord);
    if (record != nullptr && record->data != nullptr)
        record->data->Release();
    node.typeRecord = nullptr;
}

// Takes 32 bytes from the current page and, if that fails, adds a page and tries once more. The
// 0x8000 bytes asked for are 32768, the size of 1024 records. Null means no page could be had. The
// memory is raw, so the caller must assign the fields.
SpriteNodeRecord* TakeSpriteRecord(PagedBuffer& pages)
{
    static_assert(sizeof(SpriteNodeRecord) <= 32, "sprite node records take 32 bytes");
    void* p = pages.Reserve(32);
    if (p == nullptr)
    {
        if (!pages.AllocatePage(0x8000))
            return nullptr;
        p = pages.Reserve(32);
    }
    return p != nullptr ? static_cast<SpriteNodeRecord*>(p) : nullptr;
}
} // namespace

// Attaches the draw and cleanup callbacks and a snapshot of the sprite state, so drawing reads the
// record and not the component. If no record can be taken, typeRecord is null and the function
// returns false; the callbacks are still set, and each of them skips a null record.
bool SpriteRenderer::FillSpriteNode(RenderNode& node, PagedBuffer& pages)
{
    SpriteNodeRecord* record = TakeSpriteRecord(pages);
    node.typeRecord = record;
    node.drawFunction = &DrawSpriteSingle;
    node.drawMotionVectorsFunction = nullptr;
    node.batchDrawFunction = &DrawSpriteBatch;
    node.cleanupFunction = &ReleaseSpriteNode;
    if (record == nullptr)
        return false;
    // May be null for a sprite without geometry. The node then stays in the queue, but both draw
    // functions pass over it.
    record->data = GetSharedRenderData();
    record->flipX = m_FlipX;
    record->flipY = m_FlipY;
    record->color = m_Color;
    return true;
}

// Returns the node's index, or -1 when the renderer yields no node. Unlike the fill callbacks it
// leaves batchFlag at 0.
int SpriteRenderer::FlattenToRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request)
{
    if (GetMaterialCount() > 1)
    {
        GameObject* go = GetGameObjectPtr();
        LogWarningObjectF(GetInstanceID(),
                          "%s has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to reset "
                          "the SpriteRenderer's material list.",
                          go != nullptr ? go->GetName() : "");
        return -1;
    }
    if (m_CachedSprite == nullptr)
        return -1;
    const int index = BaseRenderer::FlattenToRenderNode(nodes, request);
    if (index < 0)
        return index;
    FillSpriteNode(nodes[index], *request.materialBuffer);
    nodes[index].batchFlag = 0;
    return index;
}

namespace
{
// Shared by both fill callbacks, so the main thread and the jobs agree on which renderers yield a
// node. It runs before a node is appended, and its null check is what lets JobFill use
// m_CachedSprite directly.
bool SkippedSprite(const RenderNodeChunkContext& context, const RenderNodeFillItem& item, const SpriteRenderer& r)
{
    if (item.sceneNode->flags & kSceneNodeRemovalPending)
        return true;
    if ((context.flags & kFillShadowCasters) && r.GetCastShadows() == 0)
        return true;
    return r.GetCachedSprite() == nullptr;
}
} // namespace

void SpriteRenderer::MainThreadFill(RenderNodeChunkContext& context, const RenderNodeFillItem& item)
{
    SpriteRenderer& r = *static_cast<SpriteRenderer*>(item.renderer);
    if (SkippedSprite(context, item, r))
        return;
    // Only the main-thread path refreshes stale transforms and bounds; JobFill sends such
    // renderers here. This must come before the node is filled, or the node would carry the old
    // matrix.
    if (r.IsTransformDirty() || r.IsBoundsDirty())
    {
        r.BaseRenderer::GetTransformInfo();
        r.ClearDirtyFlags();
    }
    const int index = context.AppendNode();
    RenderNode& node = context.Node(index);
    r.FlattenBasicData(node, 0.0f);
    BaseRenderer::ResetProbeData(node);
    r.FlattenMaterials(node, *context.materialBuffer);
    r.FillSpriteNode(node, *context.materialBuffer);
    node.batchFlag = 1;
}

// Job version of MainThreadFill. It changes nothing on the renderer: whatever needs a refresh, or
// cannot be completed in a job, is handed to the main thread.
void SpriteRenderer::JobFill(RenderNodeChunkContext& context, const RenderNodeFillItem& item)
{
    SpriteRenderer& r = *static_cast<SpriteRenderer*>(item.renderer);
    if (SkippedSprite(context, item, r))
        return;
    // This pointer carries no added reference and is only used for the check; FillSpriteNode takes
    // the counted one.
    const SharedSpriteRenderData* data = r.m_CachedSprite->GetSharedRenderData();
    if (data == nullptr || data->runtimeState != 0 || r.IsTransformDirty() || r.IsBoundsDirty())
    {
        RenderNodeQueue::DeferToMainThread(context);
        return;
    }
    const int index = context.AppendNode();
    if (index < 0)
    {
        RenderNodeQueue::DeferToMainThread(context);
        return;
    }
    RenderNode& node = context.Node(index);
    r.FlattenBasicData(node, 0.0f);
    BaseRenderer::ResetProbeData(node);
    if (!FlattenMaterialsInJob(r, *context.materialBuffer, node))
    {
        // A node already exists at this point, so it is handed over with the deferral, unlike the
        // earlier exits, which defer before one was appended.
        RenderNodeQueue::DeferAppendedNode(context, node);
        return;
    }
    // Comes after the last point that can defer, so a deferred node never holds a geometry
    // reference.
    r.FillSpriteNode(node, *context.materialBuffer);
    node.batchFlag = 1;
}

// ---- vertex writing ----

int SpriteVertexFormatIndex(uint32_t passChannelMask)
{
    const int tangent = (passChannelMask & (1u << kShaderChannelTangent)) != 0 ? 1 : 0;
    const int normal = (passChannelMask & (1u << kShaderChannelNormal)) != 0 ? 1 : 0;
    return 2 * tangent + normal;
}

uint32_t SpriteVertexFormatMask(int formatIndex)
{
    // Entry 0 is the base set. A normal adds 2 (13 to 15) and a tangent adds 128 (13 to 141), so
    // both together give 143. The order must match SpriteVertexFormatIndex and the stride table.
    static const uint32_t kMasks[4] = {13, 15, 141, 143};
    return kMasks[formatIndex & 3];
}

uint32_t SpriteVertexFormatStride(int formatIndex)
{
    // Bytes per vertex: position 12, color 4 and uv 8 make 24. A normal adds 12 and a tangent 16,
    // so format 3 takes 24 + 12 + 16 = 52.
    static const uint32_t kStrides[4] = {24, 36, 40, 52};
    return kStrides[formatIndex & 3];
}

VertexChannelLayout SpriteVertexLayout(int formatIndex)
{
    VertexChannelLayout layout;
    BuildDefaultSingleStreamLayout(SpriteVertexFormatMask(formatIndex), layout);
    return layout;
}

// Converts the tint to linear values when rendering in linear space, using the sRGB curve up to 1
// and a plain 2.2 power above it. A channel of 0.5 becomes ((0.5 + 0.055) / 1.055) ^ 2.4, about
// 0.214. Alpha is not a color intensity and passes through.
ColorRGBAf SpriteVertexColor(const ColorRGBAf& c, bool linearSpace)
{
    if (!linearSpace)
        return c;
    auto toLinear = [](float v) -> float {
        if (v <= 0.04045f)
            return v / 12.92f;
        if (v < 1.0f)
            return std::pow((v + 0.055f) / 1.055f, 2.4f);
        if (v == 1.0f)
            return 1.0f;
        return std::pow(v, 2.2f);
    };
    return ColorRGBAf(toLinear(c.r), toLinear(c.g), toLinear(c.b), c.a);
}

// Writes one sprite's vertices through the given matrix and its indices shifted by indexOffset.
// Either destination may be null to skip that half. The buffers must have room for vertices times
// the format's stride and for all indices.
void WriteSpriteVertices(uint8_t* destination, uint16_t* destinationIndices, const SharedSpriteRenderData& data,
                         const Matrix4x4f& matrix, ColorRGBA32 color, int formatIndex, uint32_t indexOffset)
{
    const uint32_t vertexCount = uint32_t(data.vertices.size());
    const uint32_t stride = SpriteVertexFormatStride(formatIndex);
    const bool normal = (formatIndex & 1) != 0, tangent = (formatIndex & 2) != 0;
    if (destination != nullptr && vertexCount > 0)
    {
        static_assert(sizeof(SpriteVertex) == kSpriteVertexSourceSize, "sprite kernels read 20-byte vertices");
        uint32_t packed;
        // Copies the color's bytes as they lie in memory, so the vertex receives the same byte
        // order as ColorRGBA32.
        std::memcpy(&packed, &color, 4);
        const uint8_t* source = reinterpret_cast<const uint8_t*>(data.vertices.data());
        // The kernel takes the source size in bytes, not a vertex count: four vertices are passed
        // as 80.
        if (formatIndex != 2)
            SelectSpriteVertexKernel(destination, matrix, vertexCount * uint32_t(sizeof(SpriteVertex)), source, packed,
                                     normal, tangent);
        else
        {
            // A tangent without a normal has no kernel of its own.
            const Vector3f x = matrix.GetAxisX();
            // The tangent is the matrix's x axis with -1 in w. It is the same for the whole
            // sprite, so it is computed once, outside the loop.
            const float t[4] = {x.x, x.y, x.z, -1.0f};
            for (uint32_t i = 0; i < vertexCount; ++i)
            {
                uint8_t* out = destination + size_t(i) * stride;
                const Vector3f p = matrix.MultiplyPoint3(data.vertices[i].pos);
                std::memcpy(out, &p, 12);
                std::memcpy(out + 12, &packed, 4);
                std::memcpy(out + 16, &data.vertices[i].uv, 8);
                // The tangent sits at offset 24, right after the uv, because this format has no
                // normal; 24 + 16 gives its stride of 40.
                std::memcpy(out + 24, t, 16);
            }
        }
    }
    if (destinationIndices != nullptr && !data.indices.empty())
    {
        // Without an offset the 16-bit indices can be copied as they are. Otherwise each is moved
        // past the vertices before it: index 2 of a sprite that starts at vertex 8 becomes 10.
        if (indexOffset == 0)
            std::memcpy(destinationIndices, data.indices.data(), data.indices.size() * 2);
        else
            for (size_t i = 0; i < data.indices.size(); ++i)
                destinationIndices[i] = uint16_t(data.indices[i] + indexOffset);
    }
}

// Cuts the sprite list into consecutive draws, keeping the order. A draw closes when it is full of
// sprites or when the next sprite would bring its indices up to the limit. If the limit were 100,
// sprites with 60, 30 and 10 indices would give a draw of 90 and then one of 10.
void PlanSpriteBatchDraws(const uint32_t* vertexCounts, const uint32_t* indexCounts, int count,
                          dynamic_array<SpriteBatchDraw>& out)
{
    out.clear();
    const int kMaxSprites = kSpritesPerBatchRecord * kSpriteBatchRecordsPerDraw;
    SpriteBatchDraw current{0, 0, 0, 0};
    for (int i = 0; i < count; ++i)
    {
        // The test for a non-empty draw lets a sprite that exceeds the index limit by itself still
        // get a draw of its own, and keeps empty draws out of the list.
        if (current.spriteCount > 0 &&
            (current.spriteCount >= kMaxSprites || current.indexCount + indexCounts[i] >= kSpriteBatchMaxIndices))
        {
            out.push_back(current);
            current = SpriteBatchDraw{i, 0, 0, 0};
        }
        current.spriteCount++;
        current.indexCount += indexCounts[i];
        current.vertexCount += vertexCounts[i];
    }
    // The loop only pushes a draw when another sprite follows it, so the last one is added here. A
    // count of zero leaves the list empty.
    if (current.spriteCount > 0)
        out.push_back(current);
}

// ---- drawing ----

namespace
{
bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}

// Prefers the shared format's declaration for the pass's channels and falls back to one built from
// the full layout of this format.
VertexDeclaration* SpriteDeclaration(GfxDevice& device, int formatIndex, uint32_t passChannelMask)
{
    StaticVertexFormat& format = GetSpriteVertexFormat(formatIndex);
    if (format.format != nullptr)
        return format.format->GetVertexDeclaration(passChannelMask, nullptr);
    return device.GetVertexDeclaration(SpriteVertexLayout(formatIndex));
}

// One draw's job group, in one allocation the device frees after the jobs
// ran: the header the device receives and its records. A device that runs
// the jobs after the drawing call returned gets copies of the sprites too,
// with references on their data; otherwise the jobs read the caller's.
struct SpriteBatchJobGroup
{
    DynamicVBOGeometryJobHeader header; // first: the jobs receive its address
    dynamic_array<DynamicVBOGeometryJobRecord> records{kMemTempJobAlloc};
    const SpriteBatchItem* items = nullptr;
    dynamic_array<SpriteBatchItem> copies{kMemTempJobAlloc};
    // One reference per run of items sharing their data.
    dynamic_array<SharedSpriteRenderData*> references{kMemTempJobAlloc};
    dynamic_array<uint32_t> firstVertex{kMemTempJobAlloc}; // per record, within the draw
    int firstSprite = 0;                                   // of the draw, in items
    int spriteCount = 0;
    int formatIndex = 0;
};

// Fills the memory of one record. Each job handles a fixed run of sprites and starts at its own
// precomputed vertex base, so jobs of a draw do not depend on each other's progress.
void SpriteBatchJob(void* userData, unsigned index)
{
    SpriteBatchJobGroup& group = *static_cast<SpriteBatchJobGroup*>(userData);
    const DynamicVBOGeometryJobRecord& target = group.header.records[index];
    if (target.vertexData == nullptr || target.indexData == nullptr)
        return;
    const uint32_t stride = SpriteVertexFormatStride(group.formatIndex);
    const int first = group.firstSprite + int(index) * kSpritesPerBatchRecord;
    // The last record may be only partly filled, so its end is clamped to the draw's sprite count.
    const int end = std::min(first + kSpritesPerBatchRecord, group.firstSprite + group.spriteCount);
    uint8_t* vertices = static_cast<uint8_t*>(target.vertexData);
    uint16_t* indices = target.indexData;
    // Indices count from the start of the draw, not of the record, so the base starts at the
    // vertices of all earlier records and grows with each sprite.
    uint32_t base = group.firstVertex[index];
    for (int i = first; i < end; ++i)
    {
        const SpriteBatchItem& item = group.items[i];
        WriteSpriteVertices(vertices, indices, *item.data, item.matrix, item.color, group.formatIndex, base);
        const uint32_t v = uint32_t(item.data->vertices.size());
        vertices += size_t(v) * stride;
        indices += item.data->indices.size();
        base += v;
    }
}

// Runs once the device is done with the jobs. The reference list is empty when the jobs read the
// caller's items, and then only the group is deleted.
void FreeSpriteBatchJobs(void* userData)
{
    SpriteBatchJobGroup* group = static_cast<SpriteBatchJobGroup*>(userData);
    for (SharedSpriteRenderData* data : group->references)
        data->Release();
    DeleteObjectWithLabel(group, kMemTempJobAlloc);
}
} // namespace

// Draws sprites in as few draws as the limits allow. Each item's data must be non-null, and the
// items must stay alive until the call returns; a device that runs jobs later works on copies.
void DrawSpriteBatchItems(const SpriteBatchItem* items, int count, uint32_t passChannelMask,
                          const ShaderPropertySheet* customProperties)
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr || count <= 0)
        return;
    const int formatIndex = SpriteVertexFormatIndex(passChannelMask);
    const uint32_t stride = SpriteVertexFormatStride(formatIndex);
    VertexDeclaration* declaration = SpriteDeclaration(*device, formatIndex, passChannelMask);
    // The vertices are written already transformed by each item's matrix, so the device must not
    // apply another one.
    device->SetWorldMatrixAndType(Matrix4x4f::identity, 0);

    dynamic_array<uint32_t> vertexCounts(kMemTempAlloc), indexCounts(kMemTempAlloc);
    vertexCounts.resize_uninitialized(size_t(count));
    indexCounts.resize_uninitialized(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        vertexCounts[size_t(i)] = uint32_t(items[i].data->vertices.size());
        indexCounts[size_t(i)] = uint32_t(items[i].data->indices.size());
    }
    dynamic_array<SpriteBatchDraw> draws(kMemTempAlloc);
    PlanSpriteBatchDraws(vertexCounts.data(), indexCounts.data(), count, draws);

    const bool later = device->RunsGeometryJobsLater();
    for (const SpriteBatchDraw& draw : draws)
    {
        // Rounds up, so a remainder gets a record of its own. With 8 sprites per record, 17
        // sprites would need (17 + 7) / 8 = 3.
        const int recordCount = (draw.spriteCount + kSpritesPerBatchRecord - 1) / kSpritesPerBatchRecord;
        SpriteBatchJobGroup* group = NewWithLabel<SpriteBatchJobGroup>(kMemTempJobAlloc);
        // The counts in the records are summed with += below and must start at zero; firstVertex
        // is assigned for each record, so it can stay uninitialized.
        group->records.resize_initialized(size_t(recordCount));
        group->firstVertex.resize_uninitialized(size_t(recordCount));
        group->items = items + draw.firstSprite;
        if (later)
        {
            group->copies.assign(items + draw.firstSprite, items + draw.firstSprite + draw.spriteCount);
            group->items = group->copies.data();
            for (const SpriteBatchItem& item : group->copies)
                if (group->references.empty() || group->references.back() != item.data)
                {
                    SharedSpriteRenderData* data = const_cast<SharedSpriteRenderData*>(item.data);
                    data->AddRef();
                    group->references.push_back(data);
                }
        }
        uint32_t vertexRun = 0;
        for (int r = 0; r < recordCount; ++r)
        {
            DynamicVBOGeometryJobRecord& record = group->records[size_t(r)];
            record.stride = stride;
            // Running total of the vertices in earlier records: with 32 vertices in the first
            // record and 20 in the second, the bases are 0 and 32, and a third would start at 52.
            group->firstVertex[size_t(r)] = vertexRun;
            // Here the index counts from the start of the whole list, because vertexCounts and
            // indexCounts cover all draws.
            const int first = draw.firstSprite + r * kSpritesPerBatchRecord;
            const int end = std::min(first + kSpritesPerBatchRecord, draw.firstSprite + draw.spriteCount);
            for (int i = first; i < end; ++i)
            {
                record.vertexCount += vertexCounts[size_t(i)];
                record.indexCount += indexCounts[size_t(i)];
            }
            vertexRun += record.vertexCount;
        }
        // Zero because group->items already points at the draw's first sprite; adding
        // draw.firstSprite again would skip sprites.
        group->firstSprite = 0;
        group->spriteCount = draw.spriteCount;
        group->formatIndex = formatIndex;
        group->header.fence = device->CreateGeometryJobFence();
        group->header.records = group->records.data();
        group->header.count = recordCount;
        group->header.userData = group;
        // The group is the device's from here on.
        const GeometryJobFence fence = group->header.fence;
        DynamicVBOChunkHandle chunk;
        // The device may free the group during this call, which is why the fence was copied out
        // and nothing below touches the group.
        device->ScheduleDynamicVBOGeometryJobs(&SpriteBatchJob, &FreeSpriteBatchJobs, group->header,
                                               kPrimitiveTriangles, &chunk);
        device->EndGeometryJob(fence);
        if (customProperties != nullptr)
            device->SetShaderPropertiesShared(*customProperties);
        chunk.vertexCount = draw.vertexCount;
        chunk.indexCount = draw.indexCount;
        DynamicVBOChunkRange range;
        range.stride = stride;
        range.vertexCount = draw.vertexCount;
        range.indexCount = draw.indexCount;
        if (!chunk.IsEmpty())
            device->GetDynamicVBO().DrawChunk(chunk, SpriteVertexFormatMask(formatIndex), declaration, &range, 1);
    }
}

// Draws one node without jobs. The vertices are only mirrored and stay in local space, so the
// node's world matrix is not applied here, unlike in DrawSpriteBatch.
void DrawSpriteSingle(const RenderNode& node, const ChannelAssigns& channels, int)
{
    const SpriteNodeRecord* record = static_cast<const SpriteNodeRecord*>(node.typeRecord);
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (record == nullptr || record->data == nullptr || device == nullptr)
        return;
    const SharedSpriteRenderData& data = *record->data;
    const int formatIndex = SpriteVertexFormatIndex(channels.channelMask);
    const uint32_t stride = SpriteVertexFormatStride(formatIndex);
    const uint32_t vertexCount = uint32_t(data.vertices.size()), indexCount = uint32_t(data.indices.size());
    DynamicVBO& vbo = device->GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    if (!vbo.GetChunk(stride, vertexCount, indexCount, kPrimitiveTriangles, chunk))
        return;
    Matrix4x4f flip = Matrix4x4f::identity;
    // Negating the x or y scale mirrors about the local origin: with flipX a vertex at (2, 1) goes
    // to (-2, 1).
    flip.Get(0, 0) = record->flipX ? -1.0f : 1.0f;
    flip.Get(1, 1) = record->flipY ? -1.0f : 1.0f;
    const ColorRGBA32 color = ColorToRGBA32(SpriteVertexColor(record->color, IsLinearColorSpace()));
    WriteSpriteVertices(static_cast<uint8_t*>(chunk.vertices), static_cast<uint16_t*>(chunk.indices), data, flip,
                        color, formatIndex, 0);
    // The chunk has to be released with its final counts once writing is done, before it is drawn.
    vbo.ReleaseChunk(chunk, vertexCount, indexCount);
    if (node.customProperties != nullptr)
        device->SetShaderPropertiesShared(*node.customProperties);
    vbo.DrawChunk(chunk, SpriteVertexFormatMask(formatIndex), SpriteDeclaration(*device, formatIndex, channels.channelMask),
                  nullptr, 0);
}

// Turns the nodes into batch items with world matrices and hands them on. Nodes without a record
// or geometry are dropped; if none remain, DrawSpriteBatchItems returns at its count check.
void DrawSpriteBatch(const RenderNode* nodes, const int* indices, int count, const ChannelAssigns& channels, int)
{
    if (count <= 0)
        return;
    const bool linear = IsLinearColorSpace();
    dynamic_array<SpriteBatchItem> items(kMemTempAlloc);
    items.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        const RenderNode& node = nodes[indices[i]];
        const SpriteNodeRecord* record = static_cast<const SpriteNodeRecord*>(node.typeRecord);
        if (record == nullptr || record->data == nullptr)
            continue;
        SpriteBatchItem item;
        item.data = record->data;
        item.matrix = node.worldMatrix;
        if (record->flipX || record->flipY)
        {
            Matrix4x4f flip = Matrix4x4f::identity;
            flip.Get(0, 0) = record->flipX ? -1.0f : 1.0f;
            flip.Get(1, 1) = record->flipY ? -1.0f : 1.0f;
            // The flip is multiplied in on the local side, so a sprite mirrors about its own
            // origin and not about the world's.
            MultiplyMatrices4x4(node.worldMatrix, flip, item.matrix);
        }
        item.color = ColorToRGBA32(SpriteVertexColor(record->color, linear));
        items.push_back(item);
    }
    // One property sheet serves the whole batch, taken from the first node, so the nodes passed in
    // should agree on their custom properties. The count check at the top is what makes indices[0]
    // valid.
    const RenderNode& first = nodes[indices[0]];
    DrawSpriteBatchItems(items.data(), int(items.size()), channels.channelMask, first.customProperties);
}

// ---- the animation binding ----

namespace
{
// Lets animation curves read and replace the renderer's sprite. Only object-reference curves are
// supported, so the float accessors do nothing and report 0.
class SpriteRendererAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    // Going through SetSprite keeps bounds, properties and the user link current, and makes a
    // curve that repeats the same sprite cheap.
    void SetPPtrValue(const BoundCurve& bind, int32_t instanceID) const override
    {
        if (SpriteRenderer* r = Target(bind))
            r->SetSprite(instanceID);
    }
    int32_t GetPPtrValue(const BoundCurve& bind) const override
    {
        SpriteRenderer* r = Target(bind);
        return r != nullptr ? r->GetSpriteID() : 0;
    }
    // Accepts just the object-reference curve named m_Sprite and encodes it as attribute 0, the
    // value BindValue checks for.
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& out) const override
    {
        if (!pptrCurve || attribute == nullptr || std::strcmp(attribute, "m_Sprite") != 0)
            return false;
        out.attribute = 0;
        out.isPPtrCurve = true;
        return true;
    }
    // Object-reference curves of this binding name sprites.
    int32_t BindValue(void*, const GenericBinding& binding, uint32_t& outIndex) const override
    {
        if (!binding.isPPtrCurve || binding.attribute != 0)
            return -1;
        outIndex = 0;
        return kSpritePersistentTypeID;
    }

private:
    // The curve's target is an untyped pointer that may be null or another kind of object, so both
    // cases give null and the accessors do nothing.
    static SpriteRenderer* Target(const BoundCurve& bind)
    {
        Object* o = static_cast<Object*>(bind.targetObject);
        return o != nullptr && o->Is<SpriteRenderer>() ? static_cast<SpriteRenderer*>(o) : nullptr;
    }
};

SpriteRendererAnimationBinding* g_SpriteBinding = nullptr;
} // namespace

// Null before the class is initialized, after its cleanup, and when no animation registrar was
// available at initialization.
IAnimationBinding* GetSpriteRendererAnimationBinding()
{
    return g_SpriteBinding;
}

// ---- registration ----

namespace
{
// Hooks up the fill callbacks and creates the single binding object. Without a registrar no
// binding is made; the null test on g_SpriteBinding prevents a second one.
void InitializeSpriteRendererClass()
{
    RegisterRenderNodeFillCallbacks(kRendererSprite, &SpriteRenderer::MainThreadFill, &SpriteRenderer::JobFill,
                                    nullptr, nullptr);
    AnimationBindingRegistrar registrar = GetAnimationBindingRegistrar();
    if (registrar != nullptr && g_SpriteBinding == nullptr)
    {
        void* block = AllocateWithLabel(sizeof(SpriteRendererAnimationBinding), kMemAnimation, 16, "", __LINE__);
        g_SpriteBinding = new (block) SpriteRendererAnimationBinding();
        registrar(kSpriteRendererPersistentTypeID, kSpriteRendererBindingKind, g_SpriteBinding);
    }
}

void CleanupSpriteRendererClass()
{
    UnregisterRenderNodeFillCallbacks(kRendererSprite);
    if (g_SpriteBinding != nullptr)
    {
        // The registration is replaced with null before the object is destroyed, so the animation
        // side is not left with a dangling pointer.
        if (AnimationBindingRegistrar registrar = GetAnimationBindingRegistrar())
            registrar(kSpriteRendererPersistentTypeID, kSpriteRendererBindingKind, nullptr);
        // The object was built with placement new in labelled memory, so it needs an explicit
        // destructor call and a free with the same label instead of delete.
        g_SpriteBinding->~SpriteRendererAnimationBinding();
        FreeWithLabel(g_SpriteBinding, kMemAnimation);
        g_SpriteBinding = nullptr;
    }
}
} // namespace

void SpriteRenderer::RegisterClass()
{
    RegisterObjectClass<SpriteRenderer, Renderer>("SpriteRenderer", "", kSpriteRendererPersistentTypeID, false, false,
                                                  &InitializeSpriteRendererClass, nullptr,
                                                  &CleanupSpriteRendererClass);
}

void RegisterSpriteRendererClasses()
{
    SpriteRenderer::RegisterClass();
}
