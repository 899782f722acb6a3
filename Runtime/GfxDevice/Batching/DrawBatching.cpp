/*
 * Draws a run of render nodes in order, joining neighbours where it can. RenderMultipleMeshes
 * hands the run to a registered instancing function, or splits it into static batches, dynamic
 * batches and single draws. A static batch becomes index ranges over buffers that already exist. A
 * dynamic batch takes one vertex layout from its first mesh, then jobs transform every mesh to
 * world space and write vertices and rebased 16-bit indices into one chunk, so its meshes must
 * agree on their channels. The device's batching context is 1 or 2 during a batch and goes back to
 * 0 afterwards.
 */
#include "Runtime/GfxDevice/Batching/DrawBatching.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Meshes/VertexTransform.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Threads/JobQueue.h"

namespace
{
// Null until SetInstancedRunFunction is called; while it is null, a pass that asks for instancing
// takes the ordinary batching path instead.
InstancedRunFunction g_InstancedRun = nullptr;

int PopCount(uint32_t v)
{
    return __builtin_popcount(v);
}

// Size of one channel in a vertex. Only the low four bits of dimension count as components: a
// 4-byte format with dimension 2 gives 8 bytes, whatever the upper bits hold.
uint32_t ChannelBytes(const ChannelInfo& c)
{
    return uint32_t(GetChannelFormatSize(c.format)) * uint32_t(c.dimension & 0x0F);
}
} // namespace

void SetInstancedRunFunction(InstancedRunFunction function)
{
    g_InstancedRun = function;
}

// ---- node fields ----

bool IsNodeStaticBatched(const RenderNode& node)
{
    return node.staticBatchInfo.subMeshCount > 0;
}

// Used only for comparison: two static batched nodes may join when these values are equal.
uint32_t GetNodeStaticBatchRoot(const RenderNode& node)
{
    return node.rendererData;
}

// The flag bit is a permission, so a node whose batchFlag is 0 counts as forbidden.
bool IsNodeBatchingForbidden(const RenderNode& node)
{
    return (node.batchFlag & 1u) == 0;
}

// Either of the two low bits of transformType is enough. DrawDynamicBatch turns the answer into a
// per-mesh flag, so nodes with and without it can share a batch.
bool NodeWantsNormalizedNormals(const RenderNode& node)
{
    return (node.transformType & 3u) != 0;
}

// Returns the node's mesh record only if it also holds mesh data, so callers can use meshData
// without another check.
const MeshNodeRenderData* GetNodeMeshData(const RenderNode& node)
{
    const int kind = node.GetRendererType();
    // Renderer types 1 and 9 upwards get past here. For the others typeRecord must not be cast to
    // a mesh record.
    if (kind != 1 && kind < 9)
        return nullptr;
    const MeshNodeRenderData* data = static_cast<const MeshNodeRenderData*>(node.typeRecord);
    return data != nullptr && data->meshData != nullptr ? data : nullptr;
}

void ApplyNodeRendererState(GfxDevice& device, const RenderNode& node)
{
    device.SetWorldMatrixAndType(node.worldMatrix, int(node.transformType));
}

// ---- mesh checks ----

bool IsVertexFormatBatchable(const VertexChannelLayout& layout, uint32_t presentChannels)
{
    // Position, normal and tangent are read and written as floats by the CPU transform, so any
    // other format rules the mesh out. Channels the mesh lacks are not checked.
    for (int c : {kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTangent})
        if ((presentChannels & (1u << c)) != 0 && layout.channels[c].format != kChannelFormatFloat)
            return false;
    // Texture coordinates must add up to whole 4-byte units. Two 2-byte components pass with 4
    // bytes; three of them make 6 and fail.
    uint32_t bytes = 0;
    for (int c = kShaderChannelTexCoord0; c <= kShaderChannelTexCoord3; ++c)
        if ((presentChannels & (1u << c)) != 0)
            bytes += ChannelBytes(layout.channels[c]);
    return bytes % 4 == 0;
}

// Decides whether moving this mesh's vertices on the CPU is allowed: few enough vertices, vertex
// data still in memory, and a layout the copy can handle.
bool CanDynamicBatchMesh(const SharedMeshData* mesh, uint32_t channelMask, uint32_t vertexCount)
{
    if (mesh == nullptr || vertexCount > kDynamicBatchMaxMeshVertices || mesh->m_VertexData.GetDataPtr() == nullptr)
        return false;
    // The limit is on vertices times requested channels, so a pass that reads more channels
    // accepts smaller meshes: 100 vertices with 3 channels count as 300.
    if (vertexCount * uint32_t(PopCount(channelMask)) > kDynamicBatchMaxMeshAttributes)
        return false;
    return mesh->m_VertexData.IsBatchableLayout();
}

// Fills the gaps between the lowest and highest requested block channel. With block bits 3 and 5
// set, (1<<6)-1 without the bits below 3 gives bits 3, 4 and 5. The channel in between then
// travels along, which keeps the copied bytes in one piece.
uint32_t WidenBatchChannelMask(uint32_t mask)
{
    const uint32_t block = mask & kBatchBlockChannelMask;
    // The bit scans below are undefined for zero, so a mask without block channels leaves here.
    if (block == 0)
        return mask;
    const int low = __builtin_ctz(block), high = 31 - __builtin_clz(block);
    const uint32_t filled = ((1u << (high + 1)) - 1u) & ~((1u << low) - 1u);
    return mask | filled;
}

// ---- index and vertex copies ----

uint32_t StitchedIndexCount(uint32_t count, bool stitch, bool joins)
{
    // Must predict exactly what CopyIndicesWithOffset writes, since buffer space is reserved from
    // it. A strip of 5 takes 6 indices when it comes first and 8 when it joins an earlier one.
    if (count == 0 || !stitch)
        return count;
    return count + (joins ? 2u : 0u) + (count & 1u);
}

// Copies indices so that they point at the vertices' new place, and returns how many were written,
// including the extra ones that join strips.
uint32_t CopyIndicesWithOffset(uint16_t* destination, const uint16_t* source, uint32_t count,
                               uint32_t sourceFirstVertex, uint32_t destinationFirstVertex, bool stitch)
{
    if (count == 0)
        return 0;
    // The difference may be negative; 16-bit wrap-around makes it come out right. Moving first
    // vertex 100 to 40 gives offset 65476, and index 105 becomes 65581 modulo 65536, which is 45.
    const uint16_t offset = uint16_t(destinationFirstVertex - sourceFirstVertex);
    uint16_t* out = destination;
    // Repeating the previous strip's last index and this strip's first makes triangles without
    // area between them: 0 1 2 3 and 4 5 6 7 become 0 1 2 3 3 4 4 5 6 7. It reads destination[-1],
    // so the earlier strip must already be written just before this one.
    if (stitch && destinationFirstVertex > 0)
    {
        out[0] = destination[-1];
        out[1] = uint16_t(source[0] + offset);
        out += 2;
    }
    uint32_t i = 0;
    for (; i + 1 < count; i += 2)
    {
        out[i] = uint16_t(source[i] + offset);
        out[i + 1] = uint16_t(source[i + 1] + offset);
    }
    if (i < count)
        out[i] = uint16_t(source[i] + offset);
    out += count;
    // An odd strip would flip the winding of the next one.
    if (stitch && (count & 1u))
        *out++ = uint16_t(source[count - 1] + offset);
    return uint32_t(out - destination);
}

// Splits each quad a b c d into a b c and a c d, which keeps its winding. The destination needs
// count / 4 * 6 entries: 8 indices become 12. One to three indices left over at the end are
// dropped.
uint32_t ExpandQuadsToTriangles(uint16_t* destination, const uint16_t* source, uint32_t count)
{
    uint32_t written = 0;
    for (uint32_t q = 0; q + 3 < count; q += 4)
    {
        const uint16_t a = source[q], b = source[q + 1], c = source[q + 2], d = source[q + 3];
        const uint16_t tri[6] = {a, b, c, a, c, d};
        std::memcpy(destination + written, tri, sizeof(tri));
        written += 6;
    }
    return written;
}

// Plans the packed vertex of a dynamic batch: position, normal, the block of colour and texture
// coordinates, then tangent. With a normal, a 12-byte block and a tangent, the block starts at 24,
// the tangent at 36 and the stride is 52. On false, out may be partly filled and must not be used.
bool BuildBatchVertexLayout(const VertexData& vertices, uint32_t passChannelMask, BatchVertexLayout& out)
{
    out = BatchVertexLayout();
    const uint32_t present = vertices.GetChannelMask();
    // Position is added even if the pass did not ask for it, because nothing can be placed without
    // it. Channels the mesh lacks drop out again, including those that widening added.
    const uint32_t mask = (WidenBatchChannelMask(passChannelMask) | 1u) & present;
    if ((mask & 1u) == 0)
        return false;
    // The three position floats come first, so every later offset starts from 12.
    uint32_t stride = 12;
    auto declare = [&](int channel, uint32_t offset, const ChannelInfo& from)
    {
        ChannelInfo& c = out.declaration.channels[channel];
        c.stream = 0;
        c.offset = uint8_t(offset);
        c.format = from.format;
        c.dimension = from.dimension;
    };
    declare(kShaderChannelVertex, 0, vertices.GetChannel(kShaderChannelVertex));
    if (mask & (1u << kShaderChannelNormal))
    {
        out.normalOffset = stride;
        declare(kShaderChannelNormal, stride, vertices.GetChannel(kShaderChannelNormal));
        stride += 12;
    }
    const uint32_t block = mask & kBatchBlockChannelMask;
    if (block != 0)
    {
        // One stream, byte after byte, in channel order: copied as one block.
        const int low = __builtin_ctz(block), high = 31 - __builtin_clz(block);
        const ChannelInfo& first = vertices.GetChannel(low);
        // Follows the offset at which the next channel has to start. Colour of 4 bytes at 24 and a
        // coordinate of 8 bytes at 28 run 24, 28, 36 and give a block of 12; a coordinate at 32
        // would leave a hole and fail.
        uint32_t expected = first.offset;
        for (int c = low; c <= high; ++c)
        {
            if ((block & (1u << c)) == 0)
                continue;
            const ChannelInfo& info = vertices.GetChannel(c);
            if (info.stream != first.stream || info.offset != expected)
                return false;
            // The offset inside the packed block equals the distance from the first channel in the
            // source, so one plain copy puts every channel where the declaration expects it.
            declare(c, stride + (expected - first.offset), info);
            expected += ChannelBytes(info);
        }
        out.blockOffset = stride;
        out.blockSize = expected - first.offset;
        stride += out.blockSize;
    }
    if (mask & (1u << kShaderChannelTangent))
    {
        out.tangentOffset = stride;
        declare(kShaderChannelTangent, stride, vertices.GetChannel(kShaderChannelTangent));
        stride += 16;
    }
    out.channelMask = mask;
    out.stride = stride;
    return true;
}

// Finds where each planned channel starts in this particular mesh. The layout may come from
// another mesh of the batch, so pointers and strides are looked up again for each one.
BatchChannelSources GetBatchChannelSources(const VertexData& vertices, const BatchVertexLayout& layout)
{
    BatchChannelSources s;
    s.position = vertices.GetChannelPointer(kShaderChannelVertex);
    s.positionStride = vertices.GetChannelStride(kShaderChannelVertex);
    if (layout.channelMask & (1u << kShaderChannelNormal))
    {
        s.normal = vertices.GetChannelPointer(kShaderChannelNormal);
        s.normalStride = vertices.GetChannelStride(kShaderChannelNormal);
    }
    if (layout.channelMask & (1u << kShaderChannelTangent))
    {
        s.tangent = vertices.GetChannelPointer(kShaderChannelTangent);
        s.tangentStride = vertices.GetChannelStride(kShaderChannelTangent);
    }
    const uint32_t block = layout.channelMask & kBatchBlockChannelMask;
    if (block != 0)
    {
        // The lowest channel's pointer is the start of the whole block, which relies on
        // BuildBatchVertexLayout having found the channels adjacent.
        const int low = __builtin_ctz(block);
        s.block = vertices.GetChannelPointer(low);
        s.blockStride = vertices.GetChannelStride(low);
    }
    return s;
}

namespace
{
// The offset of a channel inside the position stream's vertices, or -1 when
// it lives in another stream.
int32_t OffsetInPositionStream(const uint8_t* channel, uint32_t channelStride, const uint8_t* position,
                               uint32_t positionStride, uint32_t size)
{
    // Being in the same stream is recognised by an equal stride and a position inside the same
    // vertex. With stride 32, a normal 12 bytes in fits (12 + 12 = 24), but a 16-byte tangent at
    // 20 ends at 36 and gives -1.
    if (channel == nullptr || channelStride != positionStride || channel < position)
        return -1;
    const size_t offset = size_t(channel - position);
    return offset + size <= positionStride ? int32_t(offset) : -1;
}
} // namespace

// Writes transformed vertices in the order the layout planned and returns how many, or 0 without
// vertices or a position source. The caller moves its write pointer on by that count.
uint32_t TransformBatchVertices(uint8_t* destination, const BatchChannelSources& s, uint32_t firstVertex,
                                uint32_t vertexCount, const BatchVertexLayout& layout, uint32_t flags,
                                const Matrix4x4f& matrix)
{
    if (vertexCount == 0 || s.position == nullptr)
        return 0;
    // Widened before the multiplications below, so the byte offsets are not worked out in 32 bits.
    const size_t first = firstVertex;
    const uint32_t transformFlags =
        (flags & kBatchMeshFlagNormalizeNormals) != 0 ? uint32_t(kTransformNormalsInverseTranspose) : 0u;
    const uint8_t* position = s.position + first * s.positionStride;
    const uint8_t* normal = s.normal != nullptr ? s.normal + first * s.normalStride : nullptr;
    const uint8_t* tangent = s.tangent != nullptr ? s.tangent + first * s.tangentStride : nullptr;
    const uint8_t* block = s.block != nullptr && layout.blockSize > 0 ? s.block + first * s.blockStride : nullptr;
    const int32_t blockSize = block != nullptr ? int32_t(layout.blockSize) : 0;
    int32_t normalOffset = OffsetInPositionStream(normal, s.normalStride, position, s.positionStride, 12);
    int32_t tangentOffset = OffsetInPositionStream(tangent, s.tangentStride, position, s.positionStride, 16);
    // TransformVertices takes normal and tangent as offsets into the position's vertices, so
    // directions stored elsewhere cannot be passed as they are.
    if ((normal != nullptr && normalOffset < 0) || (tangent != nullptr && tangentOffset < 0))
    {
        // Directions in other streams: gather position, normal and tangent
        // into one packed stream first.
        const uint32_t packed = 12u + (normal ? 12u : 0u) + (tangent ? 16u : 0u);
        // Packs 12 bytes of position, 12 of normal and 16 of tangent, at most 40 per vertex;
        // without a normal the tangent moves up to 12. The block is not gathered, as it has its
        // own pointer and stride.
        dynamic_array<uint8_t> gathered(kMemTempJobAlloc);
        gathered.resize_uninitialized(size_t(packed) * vertexCount);
        for (uint32_t i = 0; i < vertexCount; ++i)
        {
            uint8_t* g = gathered.data() + size_t(i) * packed;
            std::memcpy(g, position + size_t(i) * s.positionStride, 12);
            if (normal != nullptr)
                std::memcpy(g + 12, normal + size_t(i) * s.normalStride, 12);
            if (tangent != nullptr)
                std::memcpy(g + (normal ? 24 : 12), tangent + size_t(i) * s.tangentStride, 16);
        }
        normalOffset = normal ? 12 : -1;
        tangentOffset = tangent ? (normal ? 24 : 12) : -1;
        TransformVertices(destination, matrix, vertexCount, gathered.data(), normalOffset, tangentOffset,
                          int32_t(packed), block, int32_t(s.blockStride), blockSize, transformFlags);
    }
    else
        TransformVertices(destination, matrix, vertexCount, position, normalOffset, tangentOffset,
                          int32_t(s.positionStride), block, int32_t(s.blockStride), blockSize, transformFlags);
    // The node asked for unit normals: the inverse transpose fixes their
    // direction under a non-uniform scale, this their length.
    if (transformFlags != 0 && normal != nullptr)
        for (uint32_t i = 0; i < vertexCount; ++i)
        {
            uint8_t* at = destination + size_t(i) * layout.stride + layout.normalOffset;
            float n[3];
            std::memcpy(n, at, 12);
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            // A zero normal is left as it is, which avoids a division by zero.
            if (length > 0.0f)
            {
                n[0] /= length, n[1] /= length, n[2] /= length;
                std::memcpy(at, n, 12);
            }
        }
    return vertexCount;
}

// Position takes 12 bytes and the trailing colour and coordinate 12, so 24 at least; a normal adds
// 12 and a tangent 16 more. A tangent without a normal is ignored.
uint32_t FixedLayoutVertexStride(uint32_t channelFlags)
{
    const bool normals = (channelFlags & (1u << kShaderChannelNormal)) != 0;
    const bool tangents = normals && (channelFlags & (1u << kShaderChannelTangent)) != 0;
    return tangents ? 52u : normals ? 36u : 24u;
}

// Does the same work for vertices in the one fixed order position, normal, tangent, colour and
// coordinate, where source and destination share a stride. The vertex half and the index half each
// run only if their pointers are given.
uint32_t TransformFixedLayoutVertices(uint8_t* destination, uint16_t* destinationIndices, uint32_t channelFlags,
                                      const uint8_t* source, const Matrix4x4f& matrix, uint32_t vertexCount,
                                      const uint16_t* sourceIndices, uint32_t indexCount, uint32_t transformFlags,
                                      uint32_t indexOffset)
{
    const uint32_t stride = FixedLayoutVertexStride(channelFlags);
    const bool normals = stride >= 36, tangents = stride == 52;
    if (vertexCount > 0 && source != nullptr && destination != nullptr)
    {
        const uint32_t flags = (transformFlags & kBatchMeshFlagNormalizeNormals) != 0
                                   ? uint32_t(kTransformNormalsInverseTranspose)
                                   : 0u;
        // Colour and texture coordinate (12 bytes) come last, after the
        // tangent; the tangent is copied with them and turned afterwards.
        const int32_t directions = normals ? 24 : 12;
        // Everything after the normal is passed as the block: 12 bytes without a tangent, 52 - 24
        // = 28 with one. The tangent offset is -1 so that the tangent stays inside that block and
        // keeps its place.
        TransformVertices(destination, matrix, vertexCount, source, normals ? 12 : -1, -1, int32_t(stride),
                          source + directions, int32_t(stride), int32_t(stride) - directions, flags);
        if (tangents)
            for (uint32_t i = 0; i < vertexCount; ++i)
            {
                uint8_t* t = destination + size_t(i) * stride + 24;
                Vector3f d;
                std::memcpy(&d, t, 12);
                // Only the first three floats of the tangent are turned; the fourth stays as it
                // was copied.
                const Vector3f turned = matrix.MultiplyVector3(d);
                std::memcpy(t, &turned, 12);
            }
    }
    if (indexCount > 0 && sourceIndices != nullptr && destinationIndices != nullptr)
    {
        if (indexOffset == 0)
            std::memcpy(destinationIndices, sourceIndices, size_t(indexCount) * 2);
        else
            for (uint32_t i = 0; i < indexCount; ++i)
                destinationIndices[i] = uint16_t(sourceIndices[i] + indexOffset);
    }
    return vertexCount;
}

// ---- static batches ----

namespace
{
// Out-of-range indices fall back to the first or last sub-mesh. The mesh must have at least one,
// since an empty list would give clamp an upper bound below its lower one.
const SubMesh& ItemSubMesh(const SharedMeshData& mesh, int index)
{
    return mesh.m_SubMeshes[size_t(std::clamp(index, 0, int(mesh.m_SubMeshes.size()) - 1))];
}
} // namespace

// Turns the items into draw ranges and returns their number. It is never more than count, so that
// is the room out needs.
int BuildStaticBatchRanges(const SharedMeshData& mesh, const RenderNodeBatchItem* items, int count, bool tessellation,
                           DrawBuffersRange* out)
{
    if (mesh.m_SubMeshes.empty())
        return 0;
    int ranges = 0;
    for (int i = 0; i < count; ++i)
    {
        const SubMesh& sm = ItemSubMesh(mesh, items[i].subMeshIndex);
        // What is drawn: a quad sub-mesh (or, with tessellation, a strip) as
        // its triangle range, so ranges hold one index space only.
        int topology = sm.topology;
        uint32_t firstByte = sm.firstByte, indexCount = sm.indexCount;
        if ((!tessellation && sm.topology == kMeshTopologyQuads) ||
            (tessellation && sm.topology == kMeshTopologyTriangleStrip))
        {
            topology = kMeshTopologyTriangles;
            firstByte = sm.triangleFirstByte;
            indexCount = sm.triangleIndexCount;
        }
        if (ranges > 0)
        {
            DrawBuffersRange& prev = out[ranges - 1];
            // Only separate triangles and quads can be joined end to end; two strips run together
            // would draw extra triangles between them.
            const bool mergeable = topology == kMeshTopologyTriangles || topology == kMeshTopologyQuads;
            // Indices are 2 bytes, so a range from byte 0 with 36 indices ends at 72, and only a
            // sub-mesh that starts exactly there extends it. Only the latest range is tried, which
            // keeps the drawing order.
            if (mergeable && prev.topology == topology && firstByte == prev.firstIndexByte + 2 * prev.indexCount)
            {
                // The end is taken before firstVertex changes, as it depends on the old value.
                // Vertices 0 to 23 joined with 24 to 47 give first 0 and count 48.
                const uint32_t end = std::max(prev.firstVertex + prev.vertexCount, sm.firstVertex + sm.vertexCount);
                prev.firstVertex = std::min(prev.firstVertex, sm.firstVertex);
                prev.vertexCount = end - prev.firstVertex;
                prev.indexCount += indexCount;
                continue;
            }
        }
        DrawBuffersRange& r = out[ranges++];
        r = DrawBuffersRange();
        r.topology = topology;
        r.firstIndexByte = firstByte;
        r.indexCount = indexCount;
        r.firstVertex = sm.firstVertex;
        r.vertexCount = sm.vertexCount;
        r.instanceCount = 1;
    }
    return ranges;
}

// Draws all items with one matrix and one set of buffers. Sub-mesh indices are looked up in
// meshData alone, so every item must refer to that mesh.
void DrawStaticBatch(GfxDevice& device, const Matrix4x4f& worldMatrix, const MeshNodeRenderData& meshData,
                     const RenderNodeBatchItem* items, int count, const RenderNodeBatchPass& pass)
{
    MeshBuffers buffers;
    // Leaves before the batching context is set, so a failure here has nothing to undo.
    if (count <= 0 || meshData.meshData == nullptr || !meshData.GetMeshBuffers(pass.channelMask, buffers, false, false))
        return;
    device.SetBatchingContext(1);
    device.SetWorldMatrixAndType(worldMatrix, 0);
    const bool tessellation = device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
    // Small runs keep their ranges on the stack.
    DrawBuffersRange local[2015 / sizeof(DrawBuffersRange)];
    dynamic_array<DrawBuffersRange> heap(kMemTempAlloc);
    DrawBuffersRange* ranges = local;
    // One range per item is the worst case, when nothing merges, so count decides between stack
    // and heap.
    if (size_t(count) > sizeof(local) / sizeof(local[0]))
    {
        heap.resize_uninitialized(size_t(count));
        ranges = heap.data();
    }
    const int rangeCount = BuildStaticBatchRanges(*meshData.meshData, items, count, tessellation, ranges);
    if (rangeCount > 0)
        device.DrawBuffers(buffers.indexBuffer, buffers.streams, int(std::min<uint32_t>(buffers.streamCount, 6)),
                           ranges, rangeCount, buffers.declaration);
    device.SetBatchingContext(0);
}

// ---- dynamic batches ----

namespace
{
// What a job needs for one mesh. The matrix is a copy, but indices points into the mesh's own
// index buffer, so the mesh must stay alive until the job has read it.
struct DynamicBatchMesh
{
    const SharedMeshData* mesh = nullptr;
    Matrix4x4f matrix;
    uint32_t flags = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    const uint16_t* indices = nullptr;
    uint32_t indexCount = 0;
};

// The work of one job: up to kDynamicBatchMeshesPerRecord meshes, written one after another into
// the record's own part of the chunk.
struct DynamicBatchJobRecord
{
    int topology = 0;
    // Number of vertices in the group before this record. Indices count from the start of the
    // whole chunk, so a job has to know this without waiting for the others.
    uint32_t firstVertex = 0;
    const BatchVertexLayout* layout = nullptr;
    uint32_t meshCount = 0;
    DynamicBatchMesh meshes[kDynamicBatchMeshesPerRecord];
};

// One batch's jobs in one allocation the device frees after they ran (a
// threaded device runs them after the drawing call returned): the header,
// the records and the layout they point at.
struct DynamicBatchJobGroup
{
    DynamicVBOGeometryJobHeader header;
    dynamic_array<DynamicBatchJobRecord> records{kMemTempJobAlloc};
    dynamic_array<DynamicVBOGeometryJobRecord> vboRecords{kMemTempJobAlloc};
    // The records point at this member, so the group must stay at its address until the jobs have
    // finished.
    BatchVertexLayout layout;
};

// Indices a mesh adds to a record, given what the record holds already.
uint32_t MeshIndexCost(int topology, uint32_t indexCount, bool first)
{
    // Expanded quads are counted as triangles, so 8 indices cost 12. The sums of these costs size
    // the buffers the job fills, so they have to match what it writes.
    if (topology == kPrimitiveQuads)
        return indexCount / 4 * 6;
    if (topology == kPrimitiveTriangleStrip)
        return StitchedIndexCount(indexCount, true, !first);
    return indexCount;
}

// Fills one record's part of the chunk. Record and target share an index, so the two arrays must
// stay in step.
void DynamicBatchJob(void* userData, unsigned index)
{
    DynamicBatchJobGroup& group = *static_cast<DynamicBatchJobGroup*>(userData);
    const DynamicBatchJobRecord& record = group.records[index];
    const DynamicVBOGeometryJobRecord& target = group.vboRecords[index];
    // Without memory to write to, the job leaves its record empty.
    if (target.vertexData == nullptr || (target.indexCount > 0 && target.indexData == nullptr))
        return;
    uint8_t* vertexWrite = static_cast<uint8_t*>(target.vertexData);
    uint16_t* indexWrite = target.indexData;
    // Starts at the record's place in the chunk and grows with each mesh, giving the index copy
    // its new first vertex.
    uint32_t vertexPosition = record.firstVertex;
    dynamic_array<uint16_t> quads(kMemTempJobAlloc);
    for (uint32_t m = 0; m < record.meshCount; ++m)
    {
        const DynamicBatchMesh& mesh = record.meshes[m];
        const uint16_t* source = mesh.indices;
        uint32_t sourceCount = mesh.indexCount;
        if (record.topology == kPrimitiveQuads)
        {
            // The scratch buffer is reused for each mesh in the record. Quads are expanded before
            // the offset is added, so the copy below treats them like triangles.
            quads.resize_uninitialized(size_t(sourceCount / 4 * 6));
            sourceCount = ExpandQuadsToTriangles(quads.data(), source, sourceCount);
            source = quads.data();
        }
        const bool stitch = record.topology == kPrimitiveTriangleStrip;
        const uint32_t n =
            CopyIndicesWithOffset(indexWrite, source, sourceCount, mesh.firstVertex, vertexPosition, stitch);
        indexWrite += n;
        const BatchChannelSources sources = GetBatchChannelSources(mesh.mesh->m_VertexData, *record.layout);
        const uint32_t v = TransformBatchVertices(vertexWrite, sources, mesh.firstVertex, mesh.vertexCount,
                                                  *record.layout, mesh.flags, mesh.matrix);
        vertexWrite += size_t(v) * record.layout->stride;
        vertexPosition += v;
    }
}

// Runs as the group's free callback and deletes header, records and layout together.
void FreeDynamicBatchJobRecords(void* userData)
{
    DeleteObjectWithLabel(static_cast<DynamicBatchJobGroup*>(userData), kMemTempJobAlloc);
}
} // namespace

// Collects items into groups that each fit one chunk, schedules the jobs that fill it and draws
// it. The caller must have checked that all meshes fit the first one's layout, which is used for
// them all.
void DrawDynamicBatch(GfxDevice& device, const RenderNode* nodes, const RenderNodeBatchItem* items, int count,
                      const RenderNodeBatchPass& pass, uint32_t channelMask, int topology)
{
    if (count <= 0)
        return;
    const MeshNodeRenderData* firstData = GetNodeMeshData(nodes[items[0].nodeIndex]);
    if (firstData == nullptr)
        return;
    BatchVertexLayout layout;
    if (!BuildBatchVertexLayout(firstData->meshData->m_VertexData, channelMask, layout))
        return;
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout.declaration);
    device.SetBatchingContext(2);

    JobQueue* queue = GetJobQueue();
    const uint32_t workers = queue != nullptr ? std::max(1u, GetJobQueueWorkerCount(*queue)) : 1u;
    // Index count at which a new record begins, so that the work spreads over the workers. The
    // floor of 4000 keeps many workers from getting tiny jobs.
    const uint32_t target = std::max(4000u, kDynamicBatchMaxIndices / workers);
    const int drawTopology = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;
    // Strips join through the previous mesh's last index: one record keeps
    // that on one thread.
    const bool strips = topology == kPrimitiveTriangleStrip;

    // At most one reference per item: grown once, not while the groups fill.
    dynamic_array<const SharedMeshData*> references(kMemTempAlloc);
    references.reserve(size_t(count));
    int next = 0;
    while (next < count)
    {
        // Written in place: the group is handed to the device whole.
        DynamicBatchJobGroup* group = NewWithLabel<DynamicBatchJobGroup>(kMemTempJobAlloc);
        group->layout = layout;
        dynamic_array<DynamicBatchJobRecord>& records = group->records;
        dynamic_array<DynamicVBOGeometryJobRecord>& vboRecords = group->vboRecords;
        // Records fill by meshes mostly: room for what the items left need
        // so, more only when index limits split them.
        const size_t expected = std::min<size_t>(kDynamicBatchMaxRecords,
                                                 size_t(count - next) / kDynamicBatchMeshesPerRecord + 1);
        records.reserve(expected);
        vboRecords.reserve(expected);
        uint32_t groupIndices = 0, groupVertices = 0, groupMeshes = 0;
        int recordIndices = 0;
        while (next < count)
        {
            const RenderNode& node = nodes[items[next].nodeIndex];
            const MeshNodeRenderData* data = GetNodeMeshData(node);
            // An item without mesh data is passed over and takes no space in the group.
            if (data == nullptr)
            {
                ++next;
                continue;
            }
            const SharedMeshData& mesh = *data->meshData;
            const SubMesh& sm = ItemSubMesh(mesh, items[next].subMeshIndex);
            const bool newRecord = records.empty() || records.back().meshCount >= kDynamicBatchMeshesPerRecord ||
                                   (!strips && uint32_t(recordIndices) >= target);
            const uint32_t cost = MeshIndexCost(topology, sm.indexCount, groupMeshes == 0);
            // The group closes before an item that would overflow it, and the outer loop starts
            // the next group with that same item. The first mesh is taken whatever its size, so
            // each group makes progress.
            if (groupMeshes > 0 && (groupIndices + cost > kDynamicBatchMaxIndices - 1 ||
                                    groupVertices + sm.vertexCount > kDynamicBatchMaxVertices))
                break;
            if (newRecord)
            {
                if (records.size() >= kDynamicBatchMaxRecords)
                    break;
                // Made in place: a record is some kilobytes.
                DynamicBatchJobRecord& r = records.emplace_back();
                r.topology = topology;
                r.firstVertex = groupVertices;
                r.layout = &group->layout;
                DynamicVBOGeometryJobRecord v;
                v.stride = layout.stride;
                vboRecords.push_back(v);
                recordIndices = 0;
            }
            // Holds the mesh for the jobs, which read its vertices and indices later.
            const_cast<SharedMeshData&>(mesh).AddRef();
            references.push_back(&mesh);
            DynamicBatchMesh& m = records.back().meshes[records.back().meshCount++];
            m.mesh = &mesh;
            m.matrix = node.worldMatrix;
            m.flags = NodeWantsNormalizedNormals(node) ? kBatchMeshFlagNormalizeNormals : 0u;
            m.firstVertex = sm.firstVertex;
            m.vertexCount = sm.vertexCount;
            m.indices = reinterpret_cast<const uint16_t*>(mesh.m_IndexBuffer.data() + sm.firstByte);
            m.indexCount = sm.indexCount;
            vboRecords.back().vertexCount += sm.vertexCount;
            vboRecords.back().indexCount += cost;
            recordIndices += int(cost);
            groupIndices += cost;
            groupVertices += sm.vertexCount;
            ++groupMeshes;
            ++next;
        }
        // Happens only when every remaining item lacked mesh data. Nothing was scheduled, so the
        // group still belongs to this function.
        if (groupMeshes == 0)
        {
            DeleteObjectWithLabel(group, kMemTempJobAlloc);
            continue;
        }
        group->header.fence = device.CreateGeometryJobFence();
        // Taken only now, because adding records could have moved the array.
        group->header.records = group->vboRecords.data();
        group->header.count = int(group->vboRecords.size());
        // Fence and group are reached through the header from here; the same pointer goes to the
        // job and to the free callback.
        group->header.userData = group;
        // The group is the device's from here on.
        const GeometryJobFence fence = group->header.fence;
        DynamicVBOChunkHandle chunk;
        device.ScheduleDynamicVBOGeometryJobs(&DynamicBatchJob, &FreeDynamicBatchJobRecords, group->header,
                                              drawTopology, &chunk);
        device.EndGeometryJob(fence);
        // Ending the job released the device's copy of the handle with these
        // counts; this copy draws.
        chunk.vertexCount = groupVertices;
        chunk.indexCount = groupIndices;

        const RenderNode& first = nodes[items[0].nodeIndex];
        if (first.customProperties != nullptr)
            device.SetShaderPropertiesShared(*first.customProperties);
        // The jobs have already put the vertices in world space, so the draw must not transform
        // them again.
        device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
        DynamicVBOChunkRange range;
        range.stride = layout.stride;
        range.vertexCount = groupVertices;
        range.indexCount = groupIndices;
        if (!chunk.IsEmpty())
            device.GetDynamicVBO().DrawChunk(chunk, layout.channelMask, declaration, &range, 1);
        GfxDrawStats& s = device.GetFrameStats().draw;
        s.dynamicBatches++;
        s.dynamicBatchedCalls += int32_t(groupMeshes);
        s.dynamicBatchedTriangles += GfxDeviceStats::PrimitiveCount(drawTopology, int32_t(groupIndices));
        s.dynamicBatchedVertices += int32_t(groupVertices);
    }
    // One release for each AddRef above, so a mesh used by several items is released as many
    // times.
    for (const SharedMeshData* mesh : references)
        device.ReleaseSharedMeshData(const_cast<SharedMeshData*>(mesh));
    device.SetBatchingContext(0);
}

// ---- the run ----

namespace
{
// What the run needs to compare neighbours. A null data means the item cannot be batched and draws
// alone.
struct ItemInfo
{
    const MeshNodeRenderData* data = nullptr;
    const SubMesh* subMesh = nullptr;
    int topology = 0;
    uint32_t indexCount = 0; // strips count one extra
    uint32_t vertexCount = 0;
    const MeshVertexFormat* format = nullptr;
};

ItemInfo DescribeItem(const RenderNode* nodes, const RenderNodeBatchItem& item)
{
    ItemInfo info;
    const RenderNode& node = nodes[item.nodeIndex];
    info.data = GetNodeMeshData(node);
    // Meshes without sub-meshes are turned away here, which is what lets ItemSubMesh be called
    // below.
    if (info.data == nullptr || info.data->meshData->m_SubMeshes.empty())
    {
        info.data = nullptr;
        return info;
    }
    info.subMesh = &ItemSubMesh(*info.data->meshData, item.subMeshIndex);
    info.topology = info.subMesh->topology;
    info.indexCount = info.subMesh->indexCount + (info.topology == kMeshTopologyTriangleStrip ? 1u : 0u);
    info.vertexCount = info.subMesh->vertexCount;
    info.format = info.data->renderingData != nullptr ? info.data->renderingData->format : nullptr;
    return info;
}

// Compares the block channels, including those added by widening, because the bytes of every mesh
// are copied and read by the first mesh's declaration. A 4-byte colour against a 16-byte one would
// shift everything behind it.
bool SameBlockChannels(const VertexData& a, const VertexData& b, uint32_t widened)
{
    for (int c = kShaderChannelColor; c <= kShaderChannelTexCoord3; ++c)
    {
        if ((widened & (1u << c)) == 0)
            continue;
        const ChannelInfo& x = a.GetChannel(c);
        const ChannelInfo& y = b.GetChannel(c);
        if (a.HasChannel(c) != b.HasChannel(c) || x.format != y.format || x.dimension != y.dimension)
            return false;
    }
    return true;
}

// The matrix is set first, as the node's callback receives only the node, the channels and the
// sub-mesh. A node without a callback draws nothing.
void DrawAlone(GfxDevice& device, const RenderNode* nodes, const RenderNodeBatchItem& item,
               const RenderNodeBatchPass& pass)
{
    const RenderNode& node = nodes[item.nodeIndex];
    ApplyNodeRendererState(device, node);
    if (node.drawFunction != nullptr)
    {
        ChannelAssigns channels;
        channels.channelMask = pass.channelMask;
        node.drawFunction(node, channels, item.subMeshIndex);
    }
}
} // namespace

// Takes the longest stretch of neighbours from position i that can be joined, draws it and goes on
// behind it. Items are never reordered. The first item's custom properties are set for the run, so
// the items are expected to share them.
void RenderMultipleMeshes(const RenderNode* nodes, const RenderNodeBatchItem* items, int count,
                          const RenderNodeBatchPass& pass)
{
    if (count <= 0)
        return;
    // Instancing takes over the entire run, and nothing below is done for it.
    if (pass.instancing != nullptr && g_InstancedRun != nullptr)
    {
        g_InstancedRun(nodes, items, count, pass);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    if (nodes[items[0].nodeIndex].customProperties != nullptr)
        device.SetShaderPropertiesShared(*nodes[items[0].nodeIndex].customProperties);
    const uint32_t widened = WidenBatchChannelMask(pass.channelMask);
    // Neighbours drawn alone mostly share one mesh: its buffers and range
    // are worked out once for them.
    MeshNodeDrawRunScope meshDraws;

    int i = 0;
    if (!pass.dynamicBatching)
    {
        // Without dynamic batching only a static batch joins neighbours:
        // anything else draws alone, whatever its mesh.
        // Mesh renderer nodes draw their records here, as their callback
        // would.
        ChannelAssigns channels;
        channels.channelMask = pass.channelMask;
        const RenderNodeDrawFunction meshNodeDraw = GetMeshRendererNodeDrawFunction();
        MeshRecordRunDrawer records(device, pass.channelMask);
        const RenderNodeBatchItem* item = items;
        const RenderNodeBatchItem* const end = items + count;
        for (; item != end; ++item)
        {
            const RenderNode& node = nodes[item->nodeIndex];
            // The first static batched node ends this short loop; the general loop below carries
            // on from it and does not come back here.
            if (node.staticBatchInfo.subMeshCount > 0)
                break;
            device.SetWorldMatrixAndType(node.worldMatrix, int(node.transformType));
            if (node.drawFunction == meshNodeDraw)
                records.Draw(static_cast<const MeshNodeRenderData*>(node.typeRecord), node.customProperties,
                             item->subMeshIndex);
            else if (node.drawFunction != nullptr)
            {
                node.drawFunction(node, channels, item->subMeshIndex);
                records.Forget();
            }
        }
        // With no static batched node this equals count, and the loop below has nothing left to
        // do.
        i = int(item - items);
    }
    while (i < count)
    {
        const RenderNode& node = nodes[items[i].nodeIndex];
        if (!pass.dynamicBatching && !IsNodeStaticBatched(node))
        {
            DrawAlone(device, nodes, items[i], pass);
            ++i;
            continue;
        }
        const ItemInfo info = DescribeItem(nodes, items[i]);
        if (info.data == nullptr)
        {
            DrawAlone(device, nodes, items[i], pass);
            ++i;
            continue;
        }
        const uint32_t meshChannels = info.data->meshData->m_VertexData.GetChannelMask();

        if (IsNodeStaticBatched(node))
        {
            // Strips are counted generously: 5 indices become 6 in DescribeItem and 9 here, while
            // joining needs at most 8. The estimate can therefore end a stretch early but not let
            // it grow too long.
            uint32_t indices = info.indexCount + (info.topology == kMeshTopologyTriangleStrip ? 3u : 0u);
            int end = i + 1;
            for (; end < count; ++end)
            {
                const RenderNode& other = nodes[items[end].nodeIndex];
                const ItemInfo o = DescribeItem(nodes, items[end]);
                // Neighbours join only with the same batch root, topology and vertex format, and
                // with the same presence of each channel the pass reads, since one set of buffers
                // and one declaration serve them all.
                if (!IsNodeStaticBatched(other) || GetNodeStaticBatchRoot(other) != GetNodeStaticBatchRoot(node) ||
                    o.data == nullptr || o.topology != info.topology || o.format != info.format ||
                    ((o.data->meshData->m_VertexData.GetChannelMask() ^ meshChannels) & pass.channelMask) != 0)
                    break;
                const uint32_t add = o.indexCount + (o.topology == kMeshTopologyTriangleStrip ? 3u : 0u);
                if (indices + add > kStaticBatchMaxIndices)
                    break;
                indices += add;
            }
            ForgetMeshNodeDraws();
            // Also used for a stretch of one item, so static batched nodes with mesh data take a
            // single path.
            DrawStaticBatch(device, node.worldMatrix, *info.data, items + i, end - i, pass);
            i = end;
            continue;
        }

        // These tests ask whether the first item may start a dynamic batch at all; the neighbours
        // are tested against it in the loop below.
        const bool dynamicCandidate =
            info.format != nullptr && info.data->additionalData == nullptr && info.topology != kMeshTopologyLineStrip &&
            info.indexCount < kDynamicBatchMaxIndices && pass.dynamicBatching && !IsNodeBatchingForbidden(node) &&
            CanDynamicBatchMesh(info.data->meshData, pass.channelMask, info.vertexCount);
        if (dynamicCandidate)
        {
            uint32_t vertices = info.vertexCount;
            uint32_t indices = info.indexCount + (info.topology == kMeshTopologyTriangleStrip ? 3u : 0u);
            int end = i + 1;
            for (; end < count; ++end)
            {
                const RenderNode& other = nodes[items[end].nodeIndex];
                const ItemInfo o = DescribeItem(nodes, items[end]);
                if (IsNodeStaticBatched(other) || IsNodeBatchingForbidden(other) || o.data == nullptr ||
                    o.data->additionalData != nullptr || o.topology != info.topology ||
                    !CanDynamicBatchMesh(o.data->meshData, pass.channelMask, o.vertexCount))
                    break;
                const uint32_t addIndices = o.indexCount + (o.topology == kMeshTopologyTriangleStrip ? 3u : 0u);
                // Quads are counted unexpanded here, 4 indices each against 6 when drawn, so a
                // stretch that passes may still be split into several groups by DrawDynamicBatch.
                if (vertices + o.vertexCount >= kDynamicBatchMaxVertices ||
                    indices + addIndices > kDynamicBatchMaxIndices)
                    break;
                const VertexData& ov = o.data->meshData->m_VertexData;
                // The widened mask covers the channels copied along with the block, the pass mask
                // the rest, such as normal and tangent. Both must agree with the first mesh.
                if (!SameBlockChannels(info.data->meshData->m_VertexData, ov, widened) ||
                    ((ov.GetChannelMask() ^ meshChannels) & pass.channelMask) != 0)
                    break;
                vertices += o.vertexCount;
                indices += addIndices;
            }
            // A lone item gains nothing from being transformed on the CPU, so it falls through to
            // DrawAlone with its own matrix.
            if (end - i >= 2)
            {
                ForgetMeshNodeDraws();
                // A stretch without vertices or indices has nothing to draw, but its items still
                // count as done.
                if (vertices > 0 && indices > 0)
                    DrawDynamicBatch(device, nodes, items + i, end - i, pass, pass.channelMask, info.topology);
                i = end;
                continue;
            }
        }
        DrawAlone(device, nodes, items[i], pass);
        ++i;
    }
}
