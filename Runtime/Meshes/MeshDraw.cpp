/*
 * Turns a mesh, or the mesh record of a render node, into draw calls on the current graphics
 * device. The immediate functions funnel into DrawMeshSubMesh, which asks the mesh for its
 * buffers, and then into DrawMeshBuffers, which picks the index range and draws it. Node draws go
 * through DrawMeshNodeRecord, which works out buffers and range afresh unless a
 * MeshNodeDrawRunScope is open on the thread; then a thread-local cache carries the last result to
 * the next node. Line and trail geometry takes a separate path through the device's DynamicVBO.
 */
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
    // Runs during static initialisation. The format object is declared above in the same file, so
    // it is constructed first. Mask 13 is binary 1101: channels 0, 2 and 3.
    DynamicGeometryFormatRegistration() { RegisterStaticVertexFormat(g_DynamicGeometryFormat, 13); }
} g_DynamicGeometryFormatRegistration;

bool TessellationActive(GfxDevice& device)
{
    return device.IsShaderStageActive(kShaderHull) || device.IsShaderStageActive(kShaderDomain);
}

// One instance of the sub-mesh's range, as the device draws it.
DrawBuffersRange DeviceRange(const MeshSubMeshDrawRange& range)
{
    DrawBuffersRange draw;
    draw.topology = range.topology;
    draw.firstIndexByte = range.firstIndexByte;
    draw.indexCount = range.indexCount;
    draw.baseVertex = range.baseVertex;
    draw.firstVertex = range.firstVertex;
    draw.vertexCount = range.vertexCount;
    draw.instanceCount = 1;
    return draw;
}

int DeviceStreamCount(const MeshBuffers& buffers)
{
    // The device is handed at most 6 streams: a count of 8 becomes 6, a count of 2 stays 2.
    return int(std::min<uint32_t>(buffers.streamCount, 6));
}

void DrawRange(GfxDevice& device, const MeshBuffers& buffers, const MeshSubMeshDrawRange& range)
{
    if (range.indexCount == 0)
        return;
    const DrawBuffersRange draw = DeviceRange(range);
    device.DrawBuffers(buffers.indexBuffer, buffers.streams, DeviceStreamCount(buffers), &draw, 1,
                       buffers.declaration);
}
} // namespace

StaticVertexFormat& DynamicGeometryVertexFormat()
{
    return g_DynamicGeometryFormat;
}

void DrawMeshBuffers(const MeshBuffers& buffers, Mesh& mesh, const ChannelAssigns& channels, int submesh)
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    // The sub-mesh count is tested before the clamp, because std::clamp needs a low bound no
    // greater than the high one and an empty mesh would give 0 and -1.
    if (device == nullptr || mesh.GetSubMeshCount() == 0)
        return;
    // Out-of-range numbers are pulled to the nearest sub-mesh: with 3 sub-meshes, 7 draws 2 and -1
    // draws 0.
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
    // The world matrix is device state that later draws read, so it is kept here and put back
    // after the last draw.
    const Matrix4x4f saved = device->GetWorldMatrix();
    device->SetWorldMatrixAndType(matrix, matrixKind);
    // -1 has to be caught here: passed on, it would be clamped to 0 and draw just the first
    // sub-mesh.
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
    // The matrix holds translation and rotation with no scale.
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
    // There is no bounds test, so index must lie within nodes. The result may be null, which
    // DrawMeshNodeRecord accepts.
    return nodes[index].meshData;
}

namespace
{
// The draw worked out for the last node of the open scope. The key is what
// the draw depends on: the node's mesh records, the pass's channels, the
// sub-mesh, whether the bound programs tessellate and the device.
struct MeshNodeDrawCache
{
    // Number of open scopes on this thread; the cache is consulted while it is above zero.
    int depth = 0;
    bool valid = false;
    // False when the mesh gave no range. It is cached like a good result, so repeated nodes of
    // such a mesh skip the lookup.
    bool drawable = false;
    const GfxDevice* device = nullptr;
    const SharedMeshData* meshData = nullptr;
    const SharedMeshData* additionalData = nullptr;
    const SharedMeshRenderingData* renderingData = nullptr;
    const SharedMeshRenderingData* additionalRenderingData = nullptr;
    const GfxBuffer* skinnedVertexBuffer = nullptr;
    uint32_t channelMask = 0;
    int submesh = 0;
    bool tessellation = false;
    int streamCount = 0;
    MeshBuffers buffers;
    DrawBuffersRange draw;
};
// One cache per thread, so threads that draw at the same time need no lock for it.
thread_local MeshNodeDrawCache t_MeshNodeDraws;

// Compares pointers and plain values, not mesh contents, so the records must stay held while a
// scope is open. The valid flag is tested first, since a reset leaves the old pointers in the
// fields.
inline bool SameDraw(const MeshNodeDrawCache& c, const GfxDevice* device, const MeshNodeRenderData& d,
                     uint32_t channelMask, int submesh, bool tessellation)
{
    return c.valid && c.meshData == d.meshData && c.renderingData == d.renderingData &&
           c.additionalData == d.additionalData && c.additionalRenderingData == d.additionalRenderingData &&
           c.skinnedVertexBuffer == d.skinnedVertexBuffer && c.channelMask == channelMask && c.submesh == submesh &&
           c.tessellation == tessellation && c.device == device;
}

// Writes the result and its key together. Anything new that the draw depends on has to be added
// both here and in SameDraw, or a node would be drawn with another node's range.
void FillDraw(MeshNodeDrawCache& c, const GfxDevice* device, const MeshNodeRenderData& d, uint32_t channelMask,
              int submesh, bool tessellation)
{
    // Default streams included: the device keeps its default buffers and
    // only grows them, so they stay good for the run. A mesh with nothing to
    // draw stays so for the run as well.
    MeshSubMeshDrawRange range;
    c.drawable = d.GetSubMeshDrawRange(channelMask, submesh, c.buffers, range);
    c.draw = DeviceRange(range);
    c.streamCount = DeviceStreamCount(c.buffers);
    c.valid = true;
    c.device = device;
    c.meshData = d.meshData;
    c.renderingData = d.renderingData;
    c.additionalData = d.additionalData;
    c.additionalRenderingData = d.additionalRenderingData;
    c.skinnedVertexBuffer = d.skinnedVertexBuffer;
    c.channelMask = channelMask;
    c.submesh = submesh;
    c.tessellation = tessellation;
}

} // namespace

MeshNodeDrawRunScope::MeshNodeDrawRunScope()
{
    ++t_MeshNodeDraws.depth;
    // A nested scope also drops the outer scope's draw, so the next node is worked out again both
    // after opening and after closing it.
    t_MeshNodeDraws.valid = false;
}

MeshNodeDrawRunScope::~MeshNodeDrawRunScope()
{
    --t_MeshNodeDraws.depth;
    t_MeshNodeDraws.valid = false;
}

void ForgetMeshNodeDraws()
{
    // The depth is left alone: the scope stays open and the next node fills the cache again.
    t_MeshNodeDraws.valid = false;
}

void DrawMeshNodeRecord(const MeshNodeRenderData* data, const ShaderPropertySheet* properties,
                        const ChannelAssigns& channels, int submesh)
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr || data == nullptr)
        return;
    MeshNodeDrawCache& cache = t_MeshNodeDraws;
    // Inside a scope the draw comes from the cache, refilled when the key differs; outside one the
    // same steps run on local variables.
    if (cache.depth > 0)
    {
        // Asked for at each call, since other programs may have been bound between two nodes of
        // one scope.
        const bool tessellation = TessellationActive(*device);
        if (!SameDraw(cache, device, *data, channels.channelMask, submesh, tessellation))
            FillDraw(cache, device, *data, channels.channelMask, submesh, tessellation);
        if (!cache.drawable)
            return;
        // The values are applied before the draw, and also when the range turns out to hold no
        // indices, just as in the uncached path below.
        if (properties != nullptr)
            device->ApplyBuiltinsToBoundProgramsShared(*properties);
        if (cache.draw.indexCount != 0)
            device->DrawBuffers(cache.buffers.indexBuffer, cache.buffers.streams, cache.streamCount, &cache.draw, 1,
                                cache.buffers.declaration);
        return;
    }
    MeshBuffers buffers;
    MeshSubMeshDrawRange range;
    if (!data->GetSubMeshDrawRange(channels.channelMask, submesh, buffers, range))
        return;
    if (properties != nullptr)
        device->ApplyBuiltinsToBoundProgramsShared(*properties);
    DrawRange(*device, buffers, range);
}

// Called by Draw when the record or sub-mesh changed. Unlike SameDraw, the test there leaves out
// tessellation, so it relies on the bound programs staying the same until Forget or Restart.
void MeshRecordRunDrawer::Prepare(const MeshNodeRenderData& data, int submesh)
{
    // Default streams included: the device keeps its default buffers and
    // only grows them, so they stay good for the run. A mesh with nothing to
    // draw stays so for the run as well.
    MeshSubMeshDrawRange range;
    m_Drawable = data.GetSubMeshDrawRange(m_ChannelMask, submesh, m_Buffers, range);
    m_Range = DeviceRange(range);
    m_StreamCount = DeviceStreamCount(m_Buffers);
    m_Valid = true;
    m_MeshData = data.meshData;
    m_AdditionalData = data.additionalData;
    m_RenderingData = data.renderingData;
    m_AdditionalRenderingData = data.additionalRenderingData;
    m_SkinnedVertexBuffer = data.skinnedVertexBuffer;
    m_Submesh = submesh;
}

void DrawMeshNode(const MeshRenderNode* nodes, int index, const ChannelAssigns& channels, int submesh)
{
    DrawMeshNodeRecord(nodes[index].meshData, nodes[index].properties, channels, submesh);
}

namespace
{
DynamicVBOChunkRange RangeOf(const DynamicGeometryNodeRecord& record)
{
    DynamicVBOChunkRange range;
    // Bytes from one vertex to the next; this must match the layout in which the geometry for mask
    // 13 was written.
    range.stride = 24;
    range.vertexCount = record.vertexCount;
    range.indexCount = record.indexCount;
    return range;
}

VertexDeclaration* DynamicGeometryDeclaration(uint32_t channelMask)
{
    // While the format is still unresolved its pointer is null, and the draw is given a null
    // declaration.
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
    // The vertices are drawn under an identity matrix, so they must already be in world space.
    device->SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    if (node.properties != nullptr)
        device->SetShaderPropertiesShared(*node.properties);
    const DynamicVBOChunkRange range = RangeOf(*node.dynamicGeometry);
    device->GetDynamicVBO().DrawChunk(*node.dynamicGeometry->chunk, 13,
                                      DynamicGeometryDeclaration(channels.channelMask), &range, 1);
}

// Draws several nodes with one DrawChunk call. The ranges all come out of the first record's
// chunk, so the nodes passed in must share it. The world matrix is left as the caller set it.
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
        // Uninitialised storage is enough, because the loop fills slots from the front and the
        // draw reads the first used slots, not count.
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
        // Nodes without geometry take no slot, so the ranges stay packed: 4 nodes of which one has
        // none give 3 ranges.
        ranges[used++] = RangeOf(*node.dynamicGeometry);
    }
    if (first == nullptr || first->chunk == nullptr)
        return;
    device->GetDynamicVBO().DrawChunk(*first->chunk, 13, DynamicGeometryDeclaration(channels.channelMask), ranges,
                                      used);
}
