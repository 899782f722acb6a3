#include "Runtime/Meshes/MeshDraw.h"

#include <algorithm>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"

namespace
{
StaticVertexFormat g_DynamicGeometryFormat;
struct DynamicGeometryFormatRegistration
{
    DynamicGeometryFormatRegistration() { RegisterStaticVertexFormat(g_DynamicGeometryFormat, 13); }
} g_DynamicGeometryFormatRegistration;

bool TessellationActive(GfxDevice& device)
{
    return device.IsShaderStageActive(kShaderHull) || device.IsShaderStageActive(kShaderDomain);
}

void DrawRange(GfxDevice& device, const MeshBuffers& buffers, const MeshSubMeshDrawRange& range)
{
    if (range.indexCount == 0)
        return;
    DrawBuffersRange draw;
    draw.topology = range.topology;
    draw.firstIndexByte = range.firstIndexByte;
    draw.indexCount = range.indexCount;
    draw.baseVertex = range.baseVertex;
    draw.firstVertex = range.firstVertex;
    draw.vertexCount = range.vertexCount;
    draw.instanceCount = 1;
    const int streamCount = int(std::min<uint32_t>(buffers.streamCount, 6));
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, streamCount, &draw, 1, buffers.declaration);
}
} // namespace

StaticVertexFormat& DynamicGeometryVertexFormat()
{
    return g_DynamicGeometryFormat;
}

void DrawMeshBuffers(const MeshBuffers& buffers, Mesh& mesh, const ChannelAssigns& channels, int submesh)
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr || mesh.GetSubMeshCount() == 0)
        return;
    const int clamped = std::clamp(submesh, 0, mesh.GetSubMeshCount() - 1);
    DrawRange(*device, buffers, mesh.GetSubMeshDrawRange(clamped, TessellationActive(*device)));
}

void DrawMeshSubMesh(const ChannelAssigns& channels, Mesh& mesh, int submesh)
{
    MeshBuffers buffers;
    if (!mesh.GetMeshBuffers(buffers, channels.channelMask, nullptr, false))
        return;
    DrawMeshBuffers(buffers, mesh, channels, submesh);
}

void DrawMeshWithMatrix(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int submesh,
                        int matrixKind)
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr)
        return;
    const Matrix4x4f saved = device->GetWorldMatrix();
    device->SetWorldMatrixAndType(matrix, matrixKind);
    if (submesh == -1)
        for (int i = 0; i < mesh.GetSubMeshCount(); ++i)
            DrawMeshSubMesh(channels, mesh, i);
    else
        DrawMeshSubMesh(channels, mesh, submesh);
    device->SetWorldMatrix(saved);
}

void DrawMeshNow(const ChannelAssigns& channels, Mesh& mesh, const Matrix4x4f& matrix, int submesh)
{
    DrawMeshWithMatrix(channels, mesh, matrix, submesh, 1);
}

void DrawMeshWithTRS(const ChannelAssigns& channels, Mesh& mesh, const Vector3f& position,
                     const Quaternionf& rotation, int submesh)
{
    Matrix4x4f matrix;
    matrix.SetTR(position, rotation);
    DrawMeshWithMatrix(channels, mesh, matrix, submesh, 0);
}

void DrawMeshFirstSubMesh(const ChannelAssigns& channels, Mesh& mesh)
{
    DrawMeshSubMesh(channels, mesh, 0);
}

// ---- render-node callbacks ----

MeshNodeRenderData* GetMeshNodeRenderData(const MeshRenderNode* nodes, int index)
{
    return nodes[index].meshData;
}

namespace
{
struct MeshNodeDrawCache
{
    int depth = 0;
    bool valid = false;
    const GfxDevice* device = nullptr;
    const SharedMeshData* meshData = nullptr;
    const SharedMeshData* additionalData = nullptr;
    const SharedMeshRenderingData* renderingData = nullptr;
    const SharedMeshRenderingData* additionalRenderingData = nullptr;
    const GfxBuffer* skinnedVertexBuffer = nullptr;
    uint32_t channelMask = 0;
    int submesh = 0;
    bool tessellation = false;
    bool drawable = false;
    MeshBuffers buffers;
    MeshSubMeshDrawRange range;
};
thread_local MeshNodeDrawCache t_MeshNodeDraws;

bool SameDraw(const MeshNodeDrawCache& c, const GfxDevice* device, const MeshNodeRenderData& d, uint32_t channelMask,
              int submesh, bool tessellation)
{
    return c.valid && c.meshData == d.meshData && c.renderingData == d.renderingData &&
           c.additionalData == d.additionalData && c.additionalRenderingData == d.additionalRenderingData &&
           c.skinnedVertexBuffer == d.skinnedVertexBuffer && c.channelMask == channelMask && c.submesh == submesh &&
           c.tessellation == tessellation && c.device == device;
}

} // namespace

MeshNodeDrawRunScope::MeshNodeDrawRunScope()
{
    ++t_MeshNodeDraws.depth;
    t_MeshNodeDraws.valid = false;
}

MeshNodeDrawRunScope::~MeshNodeDrawRunScope()
{
    --t_MeshNodeDraws.depth;
    t_MeshNodeDraws.valid = false;
}

void ForgetMeshNodeDraws()
{
    t_MeshNodeDraws.valid = false;
}

void DrawMeshNode(const MeshRenderNode* nodes, int index, const ChannelAssigns& channels, int submesh)
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    const MeshRenderNode& node = nodes[index];
    if (device == nullptr || node.meshData == nullptr)
        return;
    MeshNodeDrawCache& cache = t_MeshNodeDraws;
    const MeshNodeRenderData& data = *node.meshData;
    if (cache.depth > 0)
    {
        const bool tessellation = TessellationActive(*device);
        if (!SameDraw(cache, device, data, channels.channelMask, submesh, tessellation))
        {
            // Default streams included: the device keeps its default
            // buffers and only grows them, so they stay good for the run.
            // A mesh with nothing to draw stays so for the run as well.
            cache.drawable = data.GetSubMeshDrawRange(channels.channelMask, submesh, cache.buffers, cache.range);
            cache.valid = true;
            cache.device = device;
            cache.meshData = data.meshData;
            cache.renderingData = data.renderingData;
            cache.additionalData = data.additionalData;
            cache.additionalRenderingData = data.additionalRenderingData;
            cache.skinnedVertexBuffer = data.skinnedVertexBuffer;
            cache.channelMask = channels.channelMask;
            cache.submesh = submesh;
            cache.tessellation = tessellation;
        }
        if (!cache.drawable)
            return;
        if (node.properties != nullptr)
            device->ApplyBuiltinsToBoundProgramsShared(*node.properties);
        DrawRange(*device, cache.buffers, cache.range);
        return;
    }
    MeshBuffers buffers;
    MeshSubMeshDrawRange range;
    if (!data.GetSubMeshDrawRange(channels.channelMask, submesh, buffers, range))
        return;
    if (node.properties != nullptr)
        device->ApplyBuiltinsToBoundProgramsShared(*node.properties);
    DrawRange(*device, buffers, range);
}

namespace
{
DynamicVBOChunkRange RangeOf(const DynamicGeometryNodeRecord& record)
{
    DynamicVBOChunkRange range;
    range.stride = 24;
    range.vertexCount = record.vertexCount;
    range.indexCount = record.indexCount;
    return range;
}

VertexDeclaration* DynamicGeometryDeclaration(uint32_t channelMask)
{
    MeshVertexFormat* format = g_DynamicGeometryFormat.format;
    return format != nullptr ? format->GetVertexDeclaration(channelMask, nullptr) : nullptr;
}
} // namespace

void DrawDynamicGeometryNode(const MeshRenderNode* nodes, int index, const ChannelAssigns& channels)
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    const MeshRenderNode& node = nodes[index];
    if (device == nullptr || node.dynamicGeometry == nullptr || node.dynamicGeometry->chunk == nullptr)
        return;
    device->SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    if (node.properties != nullptr)
        device->SetShaderPropertiesShared(*node.properties);
    const DynamicVBOChunkRange range = RangeOf(*node.dynamicGeometry);
    device->GetDynamicVBO().DrawChunk(*node.dynamicGeometry->chunk, 13,
                                      DynamicGeometryDeclaration(channels.channelMask), &range, 1);
}

void DrawDynamicGeometryNodes(const MeshRenderNode* nodes, const int* indices, int count,
                              const ChannelAssigns& channels)
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr || count <= 0)
        return;
    // On the stack up to 2002 bytes of records, else in a temporary block.
    constexpr int kStackRecords = 2002 / int(sizeof(DynamicVBOChunkRange));
    DynamicVBOChunkRange local[kStackRecords];
    dynamic_array<DynamicVBOChunkRange> heap(kMemTempAlloc);
    DynamicVBOChunkRange* ranges = local;
    if (count > kStackRecords)
    {
        heap.resize_uninitialized(size_t(count));
        ranges = heap.data();
    }
    const DynamicGeometryNodeRecord* first = nullptr;
    int used = 0;
    for (int i = 0; i < count; ++i)
    {
        const MeshRenderNode& node = nodes[indices[i]];
        if (node.properties != nullptr)
            device->SetShaderPropertiesShared(*node.properties);
        if (node.dynamicGeometry == nullptr)
            continue;
        if (first == nullptr)
            first = node.dynamicGeometry;
        ranges[used++] = RangeOf(*node.dynamicGeometry);
    }
    if (first == nullptr || first->chunk == nullptr)
        return;
    device->GetDynamicVBO().DrawChunk(*first->chunk, 13, DynamicGeometryDeclaration(channels.channelMask), ranges,
                                      used);
}
