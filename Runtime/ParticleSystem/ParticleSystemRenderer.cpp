/*
 * Holds the settings of a particle renderer, derives its vertex format and mesh caches from them,
 * and turns the geometry prepared for a camera into draws. Loading or editing changes the
 * settings; EnsureVertexFormat and RefreshMeshes then bring the derived fields up to date. The
 * preparation fills the public prepared fields, and PrepareRenderNode copies them into a record in
 * the node's page memory. The draw functions read that record and not the renderer, so the fields
 * must be filled before the node is flattened. Subset 1 of a node draws trails, any other subset
 * the particles.
 */
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <type_traits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

// Sections: streams; the renderer; the vertex format and meshes; render
// nodes and drawing; registration.

namespace
{
// A quad has 4 vertices, so 16384 quads make 65536 vertices, exactly what 16-bit indices 0 to
// 65535 can address.
const uint32_t kMaxQuadsPerDraw = 16384;
// Bytes of one trail vertex: 12 for position, 4 for colour, 8 for the texture coordinate. It must
// agree with the layout TrailVertexFormat builds.
const uint32_t kTrailStride = 24;

// Gives null for id 0, for an object that no longer resolves and for one that is not a mesh, so
// callers need just a null test.
Mesh* ResolveMesh(int32_t id)
{
    Object* o = id != 0 ? PPtr<Mesh>::Dereference(id) : nullptr;
    return o != nullptr && o->Is<Mesh>() ? static_cast<Mesh*>(o) : nullptr;
}

// The trail vertex: position, colour, first texture coordinate.
MeshVertexFormat* TrailVertexFormat()
{
    // Built on first use and kept. While there is no format manager it stays null and the next
    // call tries again.
    static MeshVertexFormat* format = nullptr;
    if (format == nullptr)
        if (MeshVertexFormatManager* manager = GetMeshVertexFormatManager())
        {
            VertexChannelLayout layout;
            // 13 is a channel mask with bits 0, 2 and 3 set: position, colour and first texture
            // coordinate. DrawTrails passes the same mask to the draw.
            BuildDefaultSingleStreamLayout(13, layout);
            format = manager->GetMeshVertexFormat(layout);
        }
    return format;
}
} // namespace

// ---- streams ----

uint32_t ParticleVertexStride(uint32_t s)
{
    // Bytes per stream, indexed by the bit number in ParticleVertexStreams. The default set 27 has
    // bits 0, 1, 3 and 4, so its stride is 12 + 12 + 4 + 8 = 36. The sizes must match those
    // EnsureVertexFormat adds up.
    static const uint8_t kBytes[14] = {12, 12, 16, 4, 8, 16, 16, 12, 12, 12, 8, 16, 16, 16};
    uint32_t stride = 0;
    for (int b = 0; b < 14; ++b)
        if (s & (1u << b))
            stride += kBytes[b];
    return stride;
}

// ---- the renderer ----

ParticleSystemRenderer::ParticleSystemRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(kRendererParticleSystem, label, mode), stripIndexCaches{dynamic_array<uint16_t>(kMemDynamicArray),
                                                                       dynamic_array<uint16_t>(kMemDynamicArray),
                                                                       dynamic_array<uint16_t>(kMemDynamicArray),
                                                                       dynamic_array<uint16_t>(kMemDynamicArray)}
{
}

ParticleSystemRenderer::~ParticleSystemRenderer() = default;

template <class TransferFunction> void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.SetVersion(2);
    ParticleRendererSettings& s = m_Settings;
    // Kept from before the read, so that the end of the function can tell whether the data changed
    // the mode.
    const uint16_t oldMode = s.m_RenderMode;
    transfer.Transfer(s.m_RenderMode, "m_RenderMode");
    transfer.Transfer(s.m_SortMode, "m_SortMode");
    transfer.Transfer(s.m_MinParticleSize, "m_MinParticleSize");
    transfer.Transfer(s.m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(s.m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(s.m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(s.m_LengthScale, "m_LengthScale");
    transfer.Transfer(s.m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(s.m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(s.m_RenderAlignment, "m_RenderAlignment");
    transfer.Transfer(s.m_Pivot, "m_Pivot", kParticleVectorValueFlag);
    transfer.Transfer(s.m_UseCustomVertexStreams, "m_UseCustomVertexStreams");
    transfer.Align();
    // The mask passes through a local and is stored back afterwards; when writing, this puts the
    // same value back.
    int32_t mask = s.m_VertexStreamMask;
    transfer.Transfer(mask, "m_VertexStreamMask");
    s.m_VertexStreamMask = mask;
    transfer.Transfer(m_Meshes[0], "m_Mesh");
    transfer.Transfer(m_Meshes[1], "m_Mesh1");
    transfer.Transfer(m_Meshes[2], "m_Mesh2");
    transfer.Transfer(m_Meshes[3], "m_Mesh3");
    // Version 1 data is taken to imply the custom flag: a mask other than the default 27 turns it
    // on, so that the stored streams stay in effect.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        if (transfer.IsStoredVersionAtMost(1) && s.m_VertexStreamMask != kParticleStreamsDefault)
            s.m_UseCustomVertexStreams = true;
    // EnsureVertexFormat does not compare the render mode itself. Storing the opposite of the
    // custom flag makes its comparison fail, which forces a rebuild. This has to follow the
    // version conversion above, which may still change the flag.
    if constexpr (TransferFunction::IsReading() || std::is_same_v<TransferFunction, RemapReferencesTransfer>)
        if (s.m_RenderMode != oldMode)
            formatBuiltForCustomStreams = s.m_UseCustomVertexStreams ? 0 : 1;
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleSystemRenderer)

void ParticleSystemRenderer::CleanupOnDestroy()
{
    for (int32_t& m : cachedMeshes)
        m = 0;
    Renderer::CleanupOnDestroy();
}

void ParticleSystemRenderer::AfterLoad(int mode)
{
    Renderer::AfterLoad(mode);
    // The draw functions tell two subsets apart, particles and trails, so there are at least two
    // material slots.
    if (GetMaterialCount() < 2)
        SetMaterialCount(2);
    // The mesh references have been read by now, so the packed ids and strip caches can be built
    // from them.
    RefreshMeshes();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    ParticleRendererSettings& s = m_Settings;
    // Written as a comparison so that NaN also becomes 0.
    s.m_MinParticleSize = s.m_MinParticleSize > 0.0f ? s.m_MinParticleSize : 0.0f;
    // Uses the minimum already corrected above. A minimum of 0.6 with a maximum of 0.5 raises the
    // maximum to 0.6, and a NaN maximum becomes the minimum.
    s.m_MaxParticleSize = std::fmax(s.m_MaxParticleSize, s.m_MinParticleSize);
    s.m_NormalDirection = s.m_NormalDirection > 0.0f ? std::fmin(s.m_NormalDirection, 1.0f) : 0.0f;
}

void ParticleSystemRenderer::Reset()
{
    Renderer::Reset();
    // This also sets effectiveStreamMask to 0. It then differs from the default mask 27, so the
    // next EnsureVertexFormat rebuilds the format.
    m_Settings = ParticleRendererSettings();
    for (PPtr<Mesh>& m : m_Meshes)
        m = PPtr<Mesh>();
    formatBuiltForCustomStreams = 0;
    maxMeshExtent = 0.0f;
    worldBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

// Looked up on each call and not cached, so the answer follows the components now on the game
// object; null without a game object or a system.
ParticleSystem* ParticleSystemRenderer::GetParticleSystem() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<ParticleSystem>() : nullptr;
}

void ParticleSystemRenderer::BecameVisible()
{
    Renderer::BecameVisible();
    if (ParticleSystem* system = GetParticleSystem())
        system->OnRendererVisible();
}

void ParticleSystemRenderer::BecameInvisible()
{
    Renderer::BecameInvisible();
    if (ParticleSystem* system = GetParticleSystem())
        system->OnRendererInvisible();
}

void ParticleSystemRenderer::UpdateTransformInfo()
{
    Renderer::UpdateTransformInfo();
    // The particle system supplies its bounds in world space already. They are stored after the
    // base update so that they replace what it computed.
    m_TransformInfo.worldAABB = worldBounds;
}

void ParticleSystemRenderer::UpdateLocalBounds()
{
    m_TransformInfo.localAABB = GetLocalBounds();
}

// Carries the world box back through the world-to-local matrix. Without a transform the world box
// is returned unchanged.
AABB ParticleSystemRenderer::GetLocalBounds()
{
    Transform* t = GetTransformForRendering();
    if (t == nullptr)
        return worldBounds;
    Matrix4x4f worldToLocal;
    t->GetWorldToLocalMatrix(worldToLocal);
    return TransformAABB(worldBounds, worldToLocal);
}

void ParticleSystemRenderer::SetWorldBounds(const AABB& bounds)
{
    worldBounds = bounds;
    // MainThreadFill refreshes the transform info of a renderer with dirty bounds, so the new box
    // reaches the next node filled.
    m_BoundsDirty = true;
    BoundsChanged();
}

void ParticleSystemRenderer::UpdateSceneRegistration()
{
    // With a system present the bounds are marked as changed before the base registers the
    // renderer.
    if (GetParticleSystem() != nullptr)
    {
        m_BoundsDirty = true;
        BoundsChanged();
    }
    Renderer::UpdateSceneRegistration();
}

void ParticleSystemRenderer::SetMesh(int slot, int32_t meshInstanceID)
{
    // Changes the reference alone. The cached ids and strip indices keep their old content until
    // RefreshMeshes runs. The slot must be 0 to 3.
    m_Meshes[slot] = PPtr<Mesh>(meshInstanceID);
}

// ---- the vertex format and meshes ----

void ParticleSystemRenderer::EnsureVertexFormat()
{
    // Works in three steps: choose the stream set, give each stream a channel while summing the
    // stride, then turn the channels into a layout and ask the manager for its format.
    ParticleRendererSettings& s = m_Settings;
    const bool custom = s.m_UseCustomVertexStreams;
    const bool mesh = s.m_RenderMode == kParticleRenderMesh;
    // Mesh mode without custom streams does not return early, because its streams depend on the
    // channels of the first mesh, which can change while the settings stay the same.
    if (uint32_t(s.m_VertexStreamMask) == s.effectiveStreamMask && formatBuiltForCustomStreams == uint8_t(custom) &&
        (custom || !mesh))
        return;
    formatBuiltForCustomStreams = uint8_t(custom);
    uint32_t stride = 0;
    uint16_t uvCount = 0;
    uint8_t dims[kVertexChannelCount] = {}, formats[kVertexChannelCount] = {};
    Mesh* first = GetCachedMesh(0);
    uint32_t S;
    if (custom)
        S = uint32_t(s.m_VertexStreamMask);
    else if (mesh)
    {
        // The streams follow what the mesh offers: normals and tangents are added when it has
        // channels 1 and 7. Its texture coordinates are handled further down and not through
        // stream bits.
        S = kParticleStreamPosition | kParticleStreamColor;
        if (first != nullptr)
        {
            const uint32_t channels = first->GetChannelMask();
            if (channels & (1u << 1))
                S |= kParticleStreamNormal;
            if (channels & (1u << 7))
                S |= kParticleStreamTangent;
        }
    }
    else
        S = kParticleStreamsDefault;
    // Position is part of every layout, even when a custom mask leaves it out; channel 0 is added
    // below without a test.
    S |= kParticleStreamPosition;
    s.effectiveStreamMask = S;

    auto channel = [&](int c, uint8_t dim, uint8_t format, uint32_t bytes)
    {
        dims[c] = dim;
        formats[c] = format;
        stride += bytes;
    };
    channel(0, 3, 0, 12);
    if (S & kParticleStreamNormal)
        channel(1, 3, 0, 12);
    if (S & kParticleStreamTangent)
        channel(7, 4, 0, 16);
    if (S & kParticleStreamColor)
        channel(2, 4, 2, 4);
    int nextUV = 3;
    auto uv = [&](uint8_t dim)
    {
        // Texture coordinate streams take channels 3 to 6 in order. From the fifth on they share
        // channel 6, while the stride still grows by the bytes of each one.
        const int c = std::min(nextUV, 6);
        channel(c, dim, 0, uint32_t(dim) * 4u);
        ++nextUV;
    };
    if (S & kParticleStreamUV)
        uv(2);
    static const uint32_t kFurther[9] = {
        kParticleStreamUV2BlendFrame, kParticleStreamCenterVertexIndex, kParticleStreamSize,
        kParticleStreamRotation,      kParticleStreamVelocity,          kParticleStreamLifetime,
        kParticleStreamCustom1,       kParticleStreamCustom2,           kParticleStreamRandom};
    // Component counts, entry by entry for the streams in kFurther; both tables must keep the same
    // order.
    static const uint8_t kDims[9] = {4, 4, 3, 3, 3, 2, 4, 4, 4};
    for (int i = 0; i < 9; ++i)
        if (S & kFurther[i])
            uv(kDims[i]);
    // Counts just the two sheet coordinate streams. The others also travel in texture coordinate
    // channels but are not included.
    uvCount = uint16_t(((S & kParticleStreamUV) ? 1 : 0) + ((S & kParticleStreamUV2BlendFrame) ? 1 : 0));
    if (mesh && !custom && first != nullptr)
    {
        const uint32_t channels = first->GetChannelMask();
        // The highest set present decides the count, so gaps are filled in: a mesh with channels 3
        // and 5 gets three sets.
        for (int c = 0; c < 4; ++c)
            if (channels & (1u << (3 + c)))
                uvCount = uint16_t(c + 1);
        // Each set takes two floats, but the second is widened to four, as the loop below
        // declares. Three sets therefore add 24 + 8 = 32 bytes.
        stride += 8u * uvCount + (uvCount >= 2 ? 8u : 0u);
        for (int c = 0; c < uvCount; ++c)
        {
            dims[3 + c] = c == 1 ? 4 : 2;
            formats[3 + c] = 0;
        }
    }
    s.vertexStride = uint16_t(stride);
    s.uvChannelCount = uvCount;

    VertexChannelLayout layout;
    uint32_t offset = 0;
    // Offsets are given in channel order, not in the order the streams were added. The tangent in
    // channel 7 thus lies behind the texture coordinates, although its stream bit comes before
    // colour.
    for (int c = 0; c < kVertexChannelCount; ++c)
    {
        layout.channels[c] = ChannelInfo();
        if (dims[c] == 0)
            continue;
        // Offsets are stored in 8 bits. All fourteen streams together take 176 bytes, so the cap
        // is not reached.
        layout.channels[c].offset = uint8_t(std::min<uint32_t>(offset, 255));
        layout.channels[c].format = formats[c];
        layout.channels[c].dimension = dims[c];
        // Format 2, used for colour, takes one byte per component; the other channels use
        // four-byte floats.
        offset += (formats[c] == 2 ? 1u : 4u) * dims[c];
    }
    MeshVertexFormatManager* manager = GetMeshVertexFormatManager();
    vertexFormat = manager != nullptr ? manager->GetMeshVertexFormat(layout) : nullptr;
}

void ParticleSystemRenderer::RefreshMeshes()
{
    maxMeshExtent = 0.0f;
    int n = 0;
    // Every id is dropped first, since packing may fill fewer slots than before and the rest must
    // read as empty.
    for (int j = 0; j < 4; ++j)
        cachedMeshes[j] = 0;
    for (int j = 0; j < 4; ++j)
    {
        Mesh* m = ResolveMesh(m_Meshes[j].GetInstanceID());
        if (m == nullptr || m->GetSubMeshCount() != 1)
        {
            // j is never below n here, so this cannot clear a cache already filled for an earlier
            // packed mesh.
            stripIndexCaches[j].clear();
            continue;
        }
        // Usable meshes move up to close gaps: if slot 0 is empty and slot 1 holds a mesh, that
        // mesh becomes cached mesh 0. The strip cache uses the same packed index.
        cachedMeshes[n] = m->GetInstanceID();
        dynamic_array<uint16_t>& strip = stripIndexCaches[n];
        strip.clear();
        const SubMesh& sub = m->GetSubMesh(0);
        if (sub.topology == kMeshTopologyTriangleStrip)
        {
            const uint16_t* idx = m->GetSubMeshIndices(0);
            const uint32_t count = sub.indexCount;
            // Adding to i instead of subtracting from count keeps the unsigned arithmetic right
            // for strips of fewer than three indices. The strip 0 1 2 3 becomes the triangles 0 1
            // 2 and 2 1 3.
            for (uint32_t i = 0; idx != nullptr && i + 2 < count; ++i)
            {
                const uint16_t a = idx[i], b = idx[i + 1], c = idx[i + 2];
                // Triangles with a repeated index have no area and serve to join strips. The
                // winding follows the position i, not the number of triangles written, so leaving
                // one out does not flip those after it.
                if (a == b || b == c || a == c)
                    continue;
                // The winding alternates along the strip.
                if (i & 1)
                {
                    strip.push_back(b);
                    strip.push_back(a);
                }
                else
                {
                    strip.push_back(a);
                    strip.push_back(b);
                }
                strip.push_back(c);
            }
        }
        maxMeshExtent = std::fmax(maxMeshExtent, Magnitude(m->GetBounds().extent));
        ++n;
    }
}

// Clears each slot with this id, as one mesh may fill several. The others are not moved up, so a
// gap can remain until RefreshMeshes.
void ParticleSystemRenderer::OnMeshDeleted(int32_t meshInstanceID)
{
    for (int32_t& m : cachedMeshes)
        if (m == meshInstanceID)
            m = 0;
}

Mesh* ParticleSystemRenderer::GetCachedMesh(int slot) const
{
    return ResolveMesh(cachedMeshes[slot]);
}

// ---- render nodes and drawing ----

namespace
{
// A copy of the prepared fields for one node, since the renderer's own are overwritten for the
// next camera. It lives in page memory and PrepareRenderNode sets no cleanup function, so its
// members must not rely on a destructor.
struct ParticleRenderNodeData
{
    Matrix4x4f cameraToWorld;
    DynamicVBOChunkHandle geometryChunk;
    uint32_t vertexByteOffset;
    uint32_t indexByteOffset;
    int32_t preparedParticleCount;
    Matrix4x4f preparedLocalToWorld;
    ParticleMeshChunks meshChunks;
    MeshVertexFormat* vertexFormat;
    int32_t preparedStride;
    uint8_t mirrored;
    DynamicVBOChunkHandle trailChunk;
    uint32_t trailVertexCount;
    uint32_t trailVertexByteOffset;
    int32_t renderMode;
};

const ParticleRenderNodeData* NodeData(const RenderNode& node)
{
    // Null when PrepareRenderNode found no memory, which is why the draw functions test the
    // result.
    return static_cast<const ParticleRenderNodeData*>(node.typeRecord);
}

VertexDeclaration* Declaration(MeshVertexFormat* format, uint32_t channelMask)
{
    return format != nullptr ? format->GetVertexDeclaration(channelMask, nullptr) : nullptr;
}

void ApplyNodeProperties(GfxDevice& device, const RenderNode& node)
{
    if (node.customProperties != nullptr)
        device.SetShaderPropertiesShared(*node.customProperties);
}

// Adds the trail range of one slot-1 pair; the first node with trails
// gives the chunk of the pass.
void AddTrailDrawRange(GfxDevice& device, const RenderNode& node, const DynamicVBOChunkHandle*& chunk,
                       DynamicVBOChunkRange* ranges, int& n)
{
    const ParticleRenderNodeData* d = NodeData(node);
    if (d == nullptr || d->preparedParticleCount <= 0 || d->trailVertexCount == 0)
        return;
    // All ranges are drawn from this one chunk, so the trails of a batch must lie in the same
    // chunk.
    if (chunk == nullptr)
        chunk = &d->trailChunk;
    ApplyNodeProperties(device, node);
    DynamicVBOChunkRange& r = ranges[n++];
    r.stride = kTrailStride;
    // Ranges count in vertices, not bytes: offset 240 is vertex 10. The offset must be a multiple
    // of the stride.
    r.firstVertex = d->trailVertexByteOffset / kTrailStride;
    r.vertexCount = d->trailVertexCount;
}

// The trails of the batch's slot-1 pairs, one draw for all.
void DrawTrails(GfxDevice& device, const RenderNode* nodes, const int* indices, int count, uint32_t channelMask,
                int subsetIndex)
{
    if (subsetIndex != 1)
        return;
    const int kCapacity = 64;
    DynamicVBOChunkRange ranges[kCapacity];
    int n = 0;
    const DynamicVBOChunkHandle* chunk = nullptr;
    for (int i = 0; i < count && n < kCapacity; ++i)
        AddTrailDrawRange(device, nodes[indices[i]], chunk, ranges, n);
    if (n > 0 && chunk != nullptr)
        device.GetDynamicVBO().DrawChunk(*chunk, 13, Declaration(TrailVertexFormat(), channelMask), ranges, n);
}

void DrawParticleNodes(const RenderNode* nodes, const int* indices, int count, const ChannelAssigns& channels,
                       int subsetIndex)
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr || count <= 0)
        return;
    // The particle vertices are drawn without a matrix of their own, which lets the ranges of
    // several renderers go into one draw.
    device->SetWorldMatrix(Matrix4x4f::identity);
    if (subsetIndex == 1)
    {
        DrawTrails(*device, nodes, indices, count, channels.channelMask, subsetIndex);
        return;
    }
    const int kCapacity = 64;
    DynamicVBOChunkRange ranges[kCapacity];
    int n = 0;
    const ParticleRenderNodeData* first = nullptr;
    for (int i = 0; i < count; ++i)
    {
        const ParticleRenderNodeData* d = NodeData(nodes[indices[i]]);
        if (d == nullptr || d->renderMode == kParticleRenderNone || d->preparedParticleCount <= 0 ||
            d->geometryChunk.IsEmpty())
            continue;
        // The first drawable node supplies the chunk, format and declaration for the whole batch,
        // so the others must share them.
        if (first == nullptr)
            first = d;
        ApplyNodeProperties(*device, nodes[indices[i]]);
        // Appends behind the ranges already planned and passes on the room that is left; a large
        // renderer can take several entries.
        n += PlanParticleDrawRanges(uint32_t(d->preparedParticleCount), uint32_t(d->preparedStride),
                                    d->vertexByteOffset, ranges + n, kCapacity - n);
    }
    if (first != nullptr && n > 0)
        device->GetDynamicVBO().DrawChunk(first->geometryChunk,
                                          first->vertexFormat != nullptr ? first->vertexFormat->GetChannelMask() : 0,
                                          Declaration(first->vertexFormat, channels.channelMask), ranges, n);
}

void DrawParticleNode(const RenderNode& node, const ChannelAssigns& channels, int subsetIndex)
{
    const int index = 0;
    DrawParticleNodes(&node, &index, 1, channels, subsetIndex);
}

void DrawMeshParticleNodes(const RenderNode* nodes, const int* indices, int count, const ChannelAssigns& channels,
                           int subsetIndex)
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr || count <= 0)
        return;
    if (subsetIndex == 1)
    {
        device->SetWorldMatrix(Matrix4x4f::identity);
        DrawTrails(*device, nodes, indices, count, channels.channelMask, subsetIndex);
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        const ParticleRenderNodeData* d = NodeData(nodes[indices[i]]);
        if (d == nullptr || d->preparedParticleCount <= 0 || d->geometryChunk.IsEmpty())
            continue;
        // Each node has its own matrix, so unlike billboards, mesh particles are drawn node by
        // node.
        device->SetWorldMatrix(d->preparedLocalToWorld);
        if (d->mirrored)
            device->SetMirroredTransform(true);
        ApplyNodeProperties(*device, nodes[indices[i]]);
        // The chunk table holds running ends, so a chunk starts where the previous one ended. With
        // vertex ends 60000 and 90000 the second draw starts at 60000 and covers 30000 vertices.
        uint32_t vertexStart = 0, indexStart = 0;
        for (int k = 0; k < d->meshChunks.chunkCount; ++k)
        {
            DynamicVBOChunkRange r;
            r.stride = uint32_t(d->preparedStride);
            r.firstVertex = (r.stride > 0 ? d->vertexByteOffset / r.stride : 0) + vertexStart;
            r.vertexCount = d->meshChunks.chunkVertexEnd[k] - vertexStart;
            // Indices are two bytes each, so half the byte offset is the number of the first
            // index.
            r.firstIndex = d->indexByteOffset / 2u + indexStart;
            r.indexCount = d->meshChunks.chunkIndexEnd[k] - indexStart;
            device->GetDynamicVBO().DrawChunk(d->geometryChunk,
                                              d->vertexFormat != nullptr ? d->vertexFormat->GetChannelMask() : 0,
                                              Declaration(d->vertexFormat, channels.channelMask), &r, 1);
            vertexStart = d->meshChunks.chunkVertexEnd[k];
            indexStart = d->meshChunks.chunkIndexEnd[k];
        }
        // Switched back before the next node, which may not be mirrored.
        if (d->mirrored)
            device->SetMirroredTransform(false);
    }
}

void DrawMeshParticleNode(const RenderNode& node, const ChannelAssigns& channels, int subsetIndex)
{
    const int index = 0;
    DrawMeshParticleNodes(&node, &index, 1, channels, subsetIndex);
}
} // namespace

// Splits the particles into ranges that 16-bit indices can reach and returns how many were
// written. 40000 particles give ranges of 16384, 16384 and 7232 quads, starting 0, 65536 and
// 131072 vertices after the first. No particles or no capacity gives 0.
int PlanParticleDrawRanges(uint32_t particleCount, uint32_t stride, uint32_t firstVertexByte, DynamicVBOChunkRange* out,
                           int capacity)
{
    int n = 0;
    // The device takes whole vertices of the range's stride.
    uint32_t vertex = stride > 0 ? firstVertexByte / stride : 0;
    for (uint32_t left = particleCount; left > 0 && n < capacity;)
    {
        const uint32_t quads = std::min(left, kMaxQuadsPerDraw);
        DynamicVBOChunkRange& r = out[n++];
        r.stride = stride;
        r.firstVertex = vertex;
        r.vertexCount = 4 * quads;
        // Every range starts at index 0 because all quads follow the same index pattern;
        // firstVertex alone moves from range to range.
        r.firstIndex = 0;
        r.indexCount = 6 * quads;
        vertex += 4 * quads;
        left -= quads;
    }
    return n;
}

bool ParticleSystemRenderer::PrepareRenderNode(RenderNode& node, PagedBuffer& pages)
{
    void* p = pages.Reserve(sizeof(ParticleRenderNodeData));
    // The current page may be full, so one new page of 32768 bytes is requested and the
    // reservation tried once more.
    if (p == nullptr && pages.AllocatePage(0x8000))
        p = pages.Reserve(sizeof(ParticleRenderNodeData));
    node.typeRecord = p;
    node.cleanupFunction = nullptr;
    node.drawMotionVectorsFunction = nullptr;
    // Without a record the node keeps no draw function, so nothing can be called that would need
    // the data.
    if (p == nullptr)
    {
        node.drawFunction = nullptr;
        node.batchDrawFunction = nullptr;
        return false;
    }
    ParticleRenderNodeData* d = new (p) ParticleRenderNodeData;
    InvertMatrix4x4Affine(preparedWorldToCamera, d->cameraToWorld);
    d->geometryChunk = geometryChunk;
    d->vertexByteOffset = vertexByteOffset;
    d->indexByteOffset = indexByteOffset;
    d->preparedParticleCount = preparedParticleCount;
    d->preparedLocalToWorld = preparedLocalToWorld;
    d->meshChunks = meshChunks;
    d->vertexFormat = vertexFormat;
    d->preparedStride = preparedStride;
    d->mirrored = mirrored;
    d->trailChunk = trailChunk;
    d->trailVertexCount = trailVertexCount;
    d->trailVertexByteOffset = trailVertexByteOffset;
    d->renderMode = m_Settings.m_RenderMode;
    node.sortBias = m_Settings.m_SortingFudge;
    const bool meshMode = m_Settings.m_RenderMode == kParticleRenderMesh;
    node.drawFunction = meshMode ? &DrawMeshParticleNode : &DrawParticleNode;
    node.batchDrawFunction = meshMode ? &DrawMeshParticleNodes : &DrawParticleNodes;
    // Bit 0 is set in both modes. Billboards add their stream set from bit 16 up, which gives
    // different layouts different flags: the default set 27 yields 0x1B0001.
    node.batchFlag = meshMode ? 1u : (m_Settings.effectiveStreamMask << 16) | 1u;
    return true;
}

int ParticleSystemRenderer::FlattenToRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request)
{
    const int index = BaseRenderer::FlattenToRenderNode(nodes, request);
    // A negative index means the base wrote no node, so there is nothing to fill in.
    if (index >= 0)
        PrepareRenderNode(nodes[index], *request.materialBuffer);
    return index;
}

void ParticleSystemRenderer::MainThreadFill(RenderNodeChunkContext& context, const RenderNodeFillItem& item)
{
    ParticleSystemRenderer& r = *static_cast<ParticleSystemRenderer*>(item.renderer);
    // All rejections come before AppendNode, so a skipped renderer leaves no half-filled node in
    // the context.
    if ((item.sceneNode->flags & kSceneNodeRemovalPending) || r.GetParticleSystem() == nullptr)
        return;
    if ((context.flags & kFillShadowCasters) && r.GetCastShadows() == 0)
        return;
    // Brings changed bounds and transforms up to date before the node is filled, then clears the
    // flags so that the work is not repeated for the next fill.
    if (r.IsTransformDirty() || r.IsBoundsDirty())
    {
        r.BaseRenderer::GetTransformInfo();
        r.ClearDirtyFlags();
    }
    const int index = context.AppendNode();
    RenderNode& node = context.Node(index);
    r.FlattenBasicData(node, item.lodFade);
    if (context.flags & kFillProbeData)
        r.FlattenProbeData(node);
    r.FlattenMaterials(node, *context.materialBuffer);
    // Comes last, so that the draw functions, sort bias and batch flag set here are the ones the
    // node keeps.
    r.PrepareRenderNode(node, *context.materialBuffer);
}

// ---- registration ----

namespace
{
void InitializeParticleRendererClass()
{
    // Only the main-thread fill is supplied. Cleanup removes the registration under the same
    // renderer type.
    RegisterRenderNodeFillCallbacks(kRendererParticleSystem, &ParticleSystemRenderer::MainThreadFill, nullptr, nullptr,
                                    nullptr);
}

void CleanupParticleRendererClass()
{
    UnregisterRenderNodeFillCallbacks(kRendererParticleSystem);
}
} // namespace

void ParticleSystemRenderer::RegisterClass()
{
    RegisterObjectClass<ParticleSystemRenderer, Renderer>("ParticleSystemRenderer", "", 199, false, false,
                                                          &InitializeParticleRendererClass, nullptr,
                                                          &CleanupParticleRendererClass);
}

void RegisterParticleSystemRendererClass()
{
    ParticleSystemRenderer::RegisterClass();
}
