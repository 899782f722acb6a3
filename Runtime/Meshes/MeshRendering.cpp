/*
 * Turns a mesh's CPU arrays into device buffers and answers what a draw needs from them. Edits
 * only set dirty bits in m_ChangeFlags; Mesh::GetMeshBuffers notices them and runs the upload,
 * which also writes the triangle fields that both GetSubMeshDrawRange methods read, so ranges of
 * converted submeshes count on an upload having run. MeshNodeRenderData takes references to the
 * same two blocks in Fill and draws from them without the Mesh until Release. The skin getters
 * build smaller influence forms on demand, and the bone bounds lean on the bone index check.
 */
#include "Runtime/Meshes/Mesh.h"

// The device side of a mesh: upload of its streams and index buffer (with
// the triangle-list copies of strip and quad submeshes), the buffers and
// draw ranges handed to draws, render-node records, and the skinning forms.
//
// Sections: upload; buffers for draws; render-node records; draw ranges;
// skinning data and bone bounds.

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Meshes/MeshVertexFormat.h"

namespace
{
// Device UpdateBuffer flag: the data stays valid until the command ran.
constexpr uint32_t kDataStaysValid = 1;

// Expects the original indices at the front of out and reads them from there while appending
// behind them, so the existing firstByte offsets stay valid. Each converted submesh gets its own
// run of triangles, recorded in its triangle fields.
void AppendTriangleCopies(dynamic_array<uint16_t>& out, dynamic_array<SubMesh>& submeshes, size_t indexBytes)
{
    for (SubMesh& sm : submeshes)
    {
        if (sm.topology != kMeshTopologyTriangleStrip && sm.topology != kMeshTopologyQuads)
            continue;
        // Submesh ranges beyond the index buffer are cut (loading checks
        // them; this keeps the copy sound whatever edited them).
        const size_t first = std::min<size_t>(sm.firstByte, indexBytes) / 2;
        // Counts in indices, not bytes. With indexBytes 20, firstByte 12 and indexCount 10, first
        // is 6 and n is min(10, 10 - 6) = 4.
        const size_t n = std::min<size_t>(sm.indexCount, indexBytes / 2 - first);
        const size_t before = out.size();
        if (sm.topology == kMeshTopologyTriangleStrip && n > 2)
        {
            for (size_t j = 0; j + 2 < n; ++j)
            {
                // Copied by value, because push_back below may reallocate the array these are read
                // from.
                const uint16_t a = out[first + j], b = out[first + j + 1], c = out[first + j + 2];
                // A repeated index makes a triangle without area, as strips use to join pieces. It
                // is dropped, but j still advances, so the winding parity of the later triangles
                // holds.
                if (a == b || b == c || a == c)
                    continue;
                // Every second strip triangle runs the other way round, so odd ones swap their
                // first two indices. The strip 0 1 2 3 gives 0 1 2 and then 2 1 3, both facing the
                // same side.
                if ((j & 1) == 0)
                {
                    out.push_back(a);
                    out.push_back(b);
                }
                else
                {
                    out.push_back(b);
                    out.push_back(a);
                }
                out.push_back(c);
            }
        }
        else if (sm.topology == kMeshTopologyQuads && n >= 4)
        {
            // Only whole quads are converted; with n = 6 the last two indices are ignored.
            for (size_t q = 0; q + 3 < n; q += 4)
            {
                const uint16_t a = out[first + q], b = out[first + q + 1], c = out[first + q + 2],
                               d = out[first + q + 3];
                // Splits the quad along its a-c diagonal and keeps the winding: 0 1 2 3 becomes 0
                // 1 2, 0 2 3.
                const uint16_t tri[6] = {a, b, c, a, c, d};
                for (uint16_t i : tri)
                    out.push_back(i);
            }
        }
        else
            continue;
        // For one quad submesh that fills a buffer of 4 indices, before is 4, so the copy starts
        // at byte 8 and holds 6 indices.
        sm.triangleFirstByte = uint32_t(2 * before);
        sm.triangleIndexCount = uint32_t(out.size() - before);
    }
}
} // namespace

// ---- upload ----

void Mesh::UploadToGfxDevice()
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    // Leaving here keeps the dirty flags set, so a later call can still do the upload.
    if (device == nullptr)
        return;
    SharedMeshData* data = AcquireSharedMeshData();
    UnshareRenderingData();
    // Bound only after UnshareRenderingData, so that rd refers to the block that call leaves in
    // m_RenderingData.
    SharedMeshRenderingData& rd = *m_RenderingData;
    const int bufferMode = (m_ChangeFlags & kMeshDynamic) != 0 ? 1 : 0;
    const int usageFlag = (m_ChangeFlags & kMeshUsageFlag) != 0 ? 1 : 0;
    const VertexData& vd = data->m_VertexData;
    if ((m_ChangeFlags & kMeshVerticesDirty) != 0)
    {
        DeleteSkinBuffers();
        for (int i = 0; i < kMaxVertexStreams; ++i)
        {
            const StreamInfo& stream = vd.GetStream(i);
            // A stream without channels, vertices or data loses its buffer, so that draws do not
            // pick up the contents of an earlier upload.
            if (stream.channelMask != 0 && vd.GetVertexCount() >= 1 && vd.GetDataPtr() != nullptr)
            {
                if (rd.streams[i].buffer == nullptr)
                    rd.streams[i].buffer = device->CreateVertexBuffer();
                if (rd.streams[i].buffer != nullptr)
                {
                    device->UpdateBuffer(rd.streams[i].buffer, bufferMode, usageFlag,
                                         uint32_t(stream.stride) * vd.GetVertexCount(),
                                         vd.GetDataPtr() + stream.offset, kDataStaysValid);
                    device->SetBufferName(rd.streams[i].buffer, GetName());
                }
                rd.streams[i].stride = stream.stride;
            }
            else
                rd.ReleaseVertexBuffer(*device, i);
        }
        // The format is looked up by the channel layout alone. GetMeshBuffers takes a null format
        // as a mesh that cannot be drawn, so this step is what makes the streams usable.
        VertexChannelLayout layout;
        std::memcpy(layout.channels, vd.GetChannels(), sizeof(layout.channels));
        InitializeMeshVertexFormatManager();
        rd.format = GetMeshVertexFormatManager()->GetMeshVertexFormat(layout);
    }
    if ((m_ChangeFlags & kMeshIndicesDirty) != 0)
    {
        // The triangle-list fields are not part of the geometry: they are
        // written into the block even while a node holds it (an edit made it
        // private already; otherwise they come out the same).
        SharedMeshData& own = *data;
        if (own.m_IndexBuffer.empty())
            rd.ReleaseIndexBuffer(*device);
        else
        {
            if (rd.indexBuffer == nullptr)
                rd.CreateIndexBuffer(*device);
            // One strip or quad submesh is enough to send the whole index buffer through the
            // temporary copy; otherwise the shared block is uploaded directly.
            bool convert = false;
            for (const SubMesh& sm : own.m_SubMeshes)
                convert |= sm.topology == kMeshTopologyQuads || sm.topology == kMeshTopologyTriangleStrip;
            if (rd.indexBuffer != nullptr)
            {
                if (convert)
                {
                    dynamic_array<uint16_t> copy(kMemTempAlloc);
                    copy.assign(own.GetIndices(), own.GetIndices() + own.GetIndexCount());
                    AppendTriangleCopies(copy, own.m_SubMeshes, own.m_IndexBuffer.size() & ~size_t(1));
                    // Passes 0 instead of kDataStaysValid because copy is destroyed at the end of
                    // this block, possibly before the device has run the command.
                    device->UpdateBuffer(rd.indexBuffer, bufferMode, usageFlag, uint32_t(copy.size() * 2),
                                         copy.data(), 0);
                }
                else
                    device->UpdateBuffer(rd.indexBuffer, bufferMode, usageFlag,
                                         uint32_t(own.GetIndexCount() * 2), own.m_IndexBuffer.data(),
                                         kDataStaysValid);
                device->SetBufferName(rd.indexBuffer, GetName());
            }
        }
    }
    // The reference goes back through the device and not by a direct Release: updates flagged
    // kDataStaysValid may still have to read this block.
    device->ReleaseSharedMeshData(data);
    m_ChangeFlags &= uint8_t(~(kMeshVerticesDirty | kMeshIndicesDirty));
    // Runs on every upload, also one of indices alone. GetSkinBuffer therefore must not hold on to
    // a slot's pointer across a call that can upload.
    DeleteSkinBuffers();
}

// ---- buffers for draws ----

bool Mesh::GetMeshBuffers(MeshBuffers& out, uint32_t requiredChannels, Mesh* additional, bool append)
{
    // A mesh that is neither readable nor keeps its vertices is not uploaded here even when dirty;
    // it is drawn with the buffers it already has.
    if ((m_IsReadable || m_KeepVertices) && (m_ChangeFlags & (kMeshVerticesDirty | kMeshIndicesDirty)) != 0)
        UploadToGfxDevice();
    SharedMeshRenderingData& rd = *m_RenderingData;
    if (rd.format == nullptr || GetVertexCount() == 0)
    {
        // The reset also happens in append mode, so a failed append discards the streams gathered
        // before it.
        out = MeshBuffers();
        return false;
    }
    // In append mode out must come from an earlier call: the index buffer and declaration of that
    // call stay, and only streams are added behind its own.
    if (!append)
    {
        out.indexBuffer = rd.indexBuffer;
        out.streamCount = 0;
    }
    // Stops at the first stream without a buffer, or when out holds four streams.
    for (int i = 0; i < 4 && rd.streams[i].buffer != nullptr && out.streamCount < 4; ++i)
        out.streams[out.streamCount++] = rd.streams[i];
    uint32_t available = rd.format->GetChannelMask();
    MeshVertexFormat* extra = nullptr;
    if (additional != nullptr && additional->m_RenderingData->format != nullptr)
    {
        bool any = false;
        for (int i = 0; i < 4 && additional->m_RenderingData->streams[i].buffer != nullptr && out.streamCount < 4; ++i)
        {
            out.streams[out.streamCount++] = additional->m_RenderingData->streams[i];
            any = true;
        }
        // The additional mesh counts only if at least one of its streams found room. Otherwise its
        // channels would be reported as available with no stream behind them.
        if (any)
        {
            available |= additional->m_RenderingData->format->GetChannelMask();
            extra = additional->m_RenderingData->format;
        }
    }
    if (!append)
    {
        if (GfxDevice* device = GetGfxDeviceUnchecked())
            AddDefaultStreamsForMissingChannels(*device, out, int(GetVertexCount()), requiredChannels, available);
        out.declaration = rd.format->GetVertexDeclaration(requiredChannels, extra);
    }
    return out.indexBuffer != nullptr || out.streamCount > 0;
}

// The flag selects which topology is replaced by its triangle list, never both: true converts
// strips and leaves quads, false converts quads and leaves strips. An index out of range is
// clamped, and a mesh without submeshes gives a default range.
MeshSubMeshDrawRange Mesh::GetSubMeshDrawRange(int submesh, bool useTriangleCopyForStrips) const
{
    MeshSubMeshDrawRange range;
    if (GetSubMeshCount() == 0)
        return range;
    const SubMesh& sm = GetSubMesh(std::clamp(submesh, 0, GetSubMeshCount() - 1));
    range.topology = sm.topology;
    range.firstIndexByte = sm.firstByte;
    range.indexCount = sm.indexCount;
    range.firstVertex = sm.firstVertex;
    range.vertexCount = sm.vertexCount;
    // The vertex range set above holds for the copy too, since it repeats the submesh's own index
    // values.
    const bool copy = useTriangleCopyForStrips ? sm.topology == kMeshTopologyTriangleStrip
                                               : sm.topology == kMeshTopologyQuads;
    if (copy)
    {
        range.topology = kMeshTopologyTriangles;
        range.firstIndexByte = sm.triangleFirstByte;
        range.indexCount = sm.triangleIndexCount;
    }
    return range;
}

// ---- render-node records ----

void MeshNodeRenderData::Fill(Mesh& mesh, Mesh* additional, int32_t rendererID)
{
    // Takes references that Release must give back. Pointers already in the record are overwritten
    // without being released, so Fill belongs on an empty record.
    meshData = mesh.AcquireSharedMeshData();
    renderingData = mesh.AcquireRenderingData();
    if (additional != nullptr)
    {
        additionalData = additional->AcquireSharedMeshData();
        additionalRenderingData = additional->AcquireRenderingData();
    }
    rendererInstanceID = rendererID;
}

// Gives back each reference the record holds, skipping null ones. The final reset clears the
// pointers, including the skinned vertex buffers, which are not released here themselves.
void MeshNodeRenderData::Release()
{
    if (meshData != nullptr)
        meshData->Release(kMemVertexData);
    if (additionalData != nullptr)
        additionalData->Release(kMemVertexData);
    if (renderingData != nullptr)
        renderingData->Release(kMemVertexData);
    if (additionalRenderingData != nullptr)
        additionalRenderingData->Release(kMemVertexData);
    if (skinnedBuffer != nullptr)
        skinnedBuffer->Release(kMemGeometry);
    if (previousSkinnedBuffer != nullptr)
        previousSkinnedBuffer->Release(kMemGeometry);
    *this = MeshNodeRenderData();
}

// Follows Mesh::GetMeshBuffers, but works from the blocks held since Fill and never uploads.
bool MeshNodeRenderData::GetMeshBuffers(uint32_t requiredChannels, MeshBuffers& out, bool append,
                                        bool withPreviousFrameStream) const
{
    if (renderingData == nullptr || meshData == nullptr || renderingData->format == nullptr ||
        meshData->m_VertexData.GetVertexCount() == 0)
    {
        out = MeshBuffers();
        return false;
    }
    const SharedMeshRenderingData& rd = *renderingData;
    if (!append)
    {
        out.indexBuffer = rd.indexBuffer;
        out.streamCount = 0;
    }
    const uint32_t first = out.streamCount;
    for (int i = 0; i < 4 && rd.streams[i].buffer != nullptr && out.streamCount < 4; ++i)
        out.streams[out.streamCount++] = rd.streams[i];
    // The skinned vertices stand in for this mesh's first stream and keep its stride; its other
    // streams are still read from the mesh's own buffers.
    if (skinnedVertexBuffer != nullptr)
    {
        out.streams[first].buffer = skinnedVertexBuffer;
        out.streamCount = std::max(out.streamCount, first + 1);
    }
    uint32_t available = rd.format->GetChannelMask();
    MeshVertexFormat* extra = nullptr;
    if (additionalRenderingData != nullptr && additionalRenderingData->format != nullptr)
    {
        bool any = false;
        for (int i = 0; i < 4 && additionalRenderingData->streams[i].buffer != nullptr && out.streamCount < 4; ++i)
        {
            out.streams[out.streamCount++] = additionalRenderingData->streams[i];
            any = true;
        }
        if (any)
        {
            available |= additionalRenderingData->format->GetChannelMask();
            extra = additionalRenderingData->format;
        }
    }
    uint32_t required = requiredChannels;
    // The previous frame's vertices go in as the last stream, with the stride of the current ones.
    // The channel bit is set in both masks: required, so the declaration includes it, and
    // available, so it is not treated as missing.
    if (withPreviousFrameStream && previousSkinnedVertexBuffer != nullptr && out.streamCount < 4)
    {
        out.streams[out.streamCount].buffer = previousSkinnedVertexBuffer;
        out.streams[out.streamCount].stride = out.streams[first].stride;
        out.streamCount++;
        required |= 2;
        available |= 2;
    }
    if (!append)
    {
        if (GfxDevice* device = GetGfxDeviceUnchecked())
            AddDefaultStreamsForMissingChannels(*device, out, int(meshData->m_VertexData.GetVertexCount()), required, available);
        out.declaration = rd.format->GetVertexDeclaration(required, extra);
    }
    return out.indexBuffer != nullptr || out.streamCount > 0;
}

// Makes the same choice as the flag in Mesh::GetSubMeshDrawRange, but from the device state: with
// a hull or domain stage active strips use their triangle list, otherwise quads do. When the
// record has no submeshes it returns false, although out is already filled.
bool MeshNodeRenderData::GetSubMeshDrawRange(uint32_t requiredChannels, int submesh, MeshBuffers& out,
                                             MeshSubMeshDrawRange& range) const
{
    if (!GetMeshBuffers(requiredChannels, out, false, false))
        return false;
    const dynamic_array<SubMesh>& submeshes = meshData->m_SubMeshes;
    if (submeshes.empty())
        return false;
    const SubMesh& sm = submeshes[size_t(std::clamp(submesh, 0, int(submeshes.size()) - 1))];
    GfxDevice* device = GetGfxDeviceUnchecked();
    const bool tessellation =
        device != nullptr && (device->IsShaderStageActive(kShaderHull) || device->IsShaderStageActive(kShaderDomain));
    range = MeshSubMeshDrawRange();
    range.topology = sm.topology;
    range.firstIndexByte = sm.firstByte;
    range.indexCount = sm.indexCount;
    range.firstVertex = sm.firstVertex;
    range.vertexCount = sm.vertexCount;
    if ((!tessellation && sm.topology == kMeshTopologyQuads) ||
        (tessellation && sm.topology == kMeshTopologyTriangleStrip))
    {
        range.topology = kMeshTopologyTriangles;
        range.firstIndexByte = sm.triangleFirstByte;
        range.indexCount = sm.triangleIndexCount;
    }
    return true;
}

// ---- skinning data and bone bounds ----

const void* Mesh::GetSkinData(int boneCount)
{
    // Returns a pointer into the shared block, not a copy. The two-bone and one-bone forms are
    // built at the first request and kept while their length matches m_Skin; only lengths are
    // compared, not contents.
    SharedMeshData& d = *m_SharedData;
    if (d.m_Skin.empty())
        return nullptr;
    const size_t n = d.m_Skin.size();
    switch (boneCount)
    {
    case 4:
        return d.m_Skin.data();
    case 2:
        if (d.m_Skin2.size() != n)
        {
            d.m_Skin2.resize_uninitialized(n);
            for (size_t v = 0; v < n; ++v)
            {
                const BoneInfluence& in = d.m_Skin[v];
                BoneInfluence2& out = d.m_Skin2[v];
                // Rescales the first two weights to add up to 1 and ignores the rest, without
                // sorting. Weights 0.5, 0.3, 0.1, 0.1 have sum 0.8 here and become 0.625 and
                // 0.375.
                const float sum = in.weight[0] + in.weight[1];
                // Both weights 0: the first bone takes the vertex whole.
                out.weight[0] = sum != 0.0f ? in.weight[0] / sum : 1.0f;
                out.weight[1] = sum != 0.0f ? in.weight[1] / sum : 0.0f;
                out.boneIndex[0] = in.boneIndex[0];
                out.boneIndex[1] = in.boneIndex[1];
            }
        }
        return d.m_Skin2.data();
    case 1:
        if (d.m_Skin1.size() != n)
        {
            d.m_Skin1.resize_uninitialized(n);
            // No weight is stored, since a single bone moves the vertex in full.
            for (size_t v = 0; v < n; ++v)
                d.m_Skin1[v] = d.m_Skin[v].boneIndex[0];
        }
        return d.m_Skin1.data();
    default:
        return nullptr;
    }
}

GfxBuffer* Mesh::GetSkinBuffer(int boneCount)
{
    const int slot = boneCount == 4 ? 0 : boneCount == 2 ? 1 : boneCount == 1 ? 2 : -1;
    if (slot < 0)
        return nullptr;
    const void* skin = GetSkinData(boneCount);
    if (skin == nullptr)
        return nullptr;
    MeshBuffers buffers;
    // Called before the slot is looked at, because it may upload and an upload deletes the skin
    // buffers. Reading the slot first could return a deleted buffer.
    if (!GetMeshBuffers(buffers, GetChannelMask(), nullptr, false) || buffers.indexBuffer == nullptr)
        return nullptr;
    if (m_SkinBuffers[slot] != nullptr)
        return m_SkinBuffers[slot];
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr)
        return nullptr;
    // Bytes per vertex for each slot: four weights and four indices of 4 bytes make 32, two of
    // each make 16, and a lone index 4.
    static const uint32_t kBytes[3] = {32, 16, 4};
    m_SkinBuffers[slot] = device->CreateVertexBuffer();
    if (m_SkinBuffers[slot] != nullptr)
        device->UpdateBuffer(m_SkinBuffers[slot], 0, 0, kBytes[slot] * GetVertexCount(), skin, 0);
    return m_SkinBuffers[slot];
}

// m_HighestBoneIndex caches the scan: -1 means not scanned yet, -2 means a negative index was
// found, and other values are the largest index. A largest index of 5 passes for 6 bones and fails
// for 5. Indices with weight 0 are checked as well.
bool Mesh::ValidateBoneIndices(int boneCount)
{
    if (m_HighestBoneIndex == -2)
        return false;
    if (m_HighestBoneIndex != -1)
        return m_HighestBoneIndex < boneCount;
    // Set before the loop so that the early return on a negative index leaves the failure
    // recorded.
    m_HighestBoneIndex = -2;
    int32_t largest = 0;
    for (const BoneInfluence& influence : m_SharedData->m_Skin)
        for (int32_t index : influence.boneIndex)
        {
            if (index < 0)
                return false;
            largest = std::max(largest, index);
        }
    m_HighestBoneIndex = largest;
    return largest < boneCount;
}

// The boxes are in each bone's bind space, one per bind pose, and are kept while their count
// equals the number of bind poses.
const dynamic_array<MinMaxAABB>& Mesh::GetBoneBounds()
{
    const SharedMeshData& d = *m_SharedData;
    const size_t n = d.m_BindPose.size();
    if (m_BoneBounds.size() == n)
        return m_BoneBounds;
    // Has to pass before the loops below, which use boneIndex unchecked to index both m_BindPose
    // and m_BoneBounds, each of length n.
    if (!ValidateBoneIndices(int(n)))
    {
        LogErrorObjectF(GetInstanceID(), "Bone influences index is not within the number of bones.");
        // The list stays empty, so the next call gets here again and logs again, though the cached
        // index spares it the scan.
        m_BoneBounds.clear();
        m_BoneBounds.FreeData();
        return m_BoneBounds;
    }
    m_BoneBounds.resize_initialized(n, MinMaxAABB());
    // A bone that no vertex is weighted to keeps its box in this state.
    for (MinMaxAABB& box : m_BoneBounds)
        box.Init();
    uint32_t stride = 0;
    const uint8_t* positions = GetChannelRange(kShaderChannelVertex, kChannelFormatFloat, 3, stride);
    // The skin array can be shorter than the vertex count; the smaller number keeps d.m_Skin[v] in
    // range.
    const uint32_t vertexCount = std::min<uint32_t>(GetVertexCount(), uint32_t(d.m_Skin.size()));
    if (positions == nullptr)
        return m_BoneBounds;
    auto position = [&](uint32_t v) {
        Vector3f p;
        // Positions lie interleaved at any stride, so the three floats are copied out instead of
        // being read through a cast pointer.
        std::memcpy(&p, positions + size_t(v) * stride, 12);
        return p;
    };
    if (m_Shapes.vertices.empty())
    {
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            const Vector3f p = position(v);
            const BoneInfluence& influence = d.m_Skin[v];
            for (int k = 0; k < 4; ++k)
                if (influence.weight[k] > 0.0f)
                    m_BoneBounds[size_t(influence.boneIndex[k])].Encapsulate(
                        d.m_BindPose[size_t(influence.boneIndex[k])].MultiplyPoint3(p));
        }
        return m_BoneBounds;
    }
    // With blend shapes each vertex first gets a box of its own, holding the base position and
    // that position moved by each delta singly. A vertex at x = 1 with deltas +2 and -3 spans -2
    // to 3.
    dynamic_array<MinMaxAABB> extents(kMemTempAlloc);
    extents.resize_uninitialized(vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v)
        extents[v] = MinMaxAABB(position(v), position(v));
    // Shape entries for vertices beyond the counted range have no box and are skipped.
    for (const BlendShapeVertex& bv : m_Shapes.vertices)
        if (bv.index < vertexCount)
            extents[bv.index].Encapsulate(position(bv.index) + bv.vertex);
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const BoneInfluence& influence = d.m_Skin[v];
        for (int k = 0; k < 4; ++k)
            if (influence.weight[k] > 0.0f)
            {
                const Matrix4x4f& m = d.m_BindPose[size_t(influence.boneIndex[k])];
                MinMaxAABB& box = m_BoneBounds[size_t(influence.boneIndex[k])];
                box.Encapsulate(m.MultiplyPoint3(extents[v].min));
                box.Encapsulate(m.MultiplyPoint3(extents[v].max));
            }
    }
    return m_BoneBounds;
}
