/*
 * Fills a canvas's vertex and index buffers from the draw records of the batch step. EnsureBuffers
 * makes sure the buffers belong to this canvas alone and are large enough. GeometryJob waits for
 * the batch fence, since the records are not complete before it, turns the mapped sizes into
 * capacities and calls WriteCanvasGeometry, which packs the valid records one after another. For
 * each record the vertices are transformed and tinted, and the indices moved so that they count
 * from the start of their batch.
 */
#include "Runtime/Canvas/CanvasGeometry.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"

namespace UI
{
// Uses up the caller's reference: a buffer held by others is let go, which leaves its contents to
// them, and a new one comes back. Store the result in place of the old pointer; it is null without
// a device.
CanvasSharedBuffer* MakeWritable(CanvasSharedBuffer* buffer, bool indexBuffer)
{
    if (buffer != nullptr && buffer->GetRefCount() == 1)
        return buffer;
    if (buffer != nullptr)
        buffer->ReleaseReference();
    GfxDevice* device = GetGfxDeviceUnchecked();
    GfxBuffer* fresh = nullptr;
    if (device != nullptr)
        fresh = indexBuffer ? device->CreateIndexBuffer() : device->CreateVertexBuffer();
    return fresh != nullptr ? NewWithLabel<SharedGfxBuffer>(kMemRenderer, fresh) : nullptr;
}

namespace
{
// No data is passed along, as the geometry step writes the contents afterwards. A large enough
// buffer is kept, so a smaller canvas does not shrink it.
void Grow(CanvasSharedBuffer* shared, uint32_t bytes)
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (shared == nullptr || shared->buffer == nullptr || device == nullptr || shared->buffer->GetSize() >= bytes)
        return;
    // Dynamic usage: the canvas rewrites it whenever its batches change.
    device->UpdateBuffer(shared->buffer, 1, 0, bytes, nullptr, 0);
    shared->buffer->SetSize(bytes);
}
} // namespace

// Each buffer is made writable before it grows, so one that others still hold is never resized.
// 100 vertices and 150 indices ask for 6000 and 300 bytes.
void EnsureBuffers(CanvasBatchData& data, uint32_t vertices, uint32_t indices)
{
    if (data.vertexDeclaration == nullptr)
        if (MeshVertexFormatManager* formats = GetMeshVertexFormatManager())
        {
            VertexChannelLayout layout;
            BuildDefaultSingleStreamLayout(kCanvasVertexChannelMask, layout);
            if (MeshVertexFormat* format = formats->GetMeshVertexFormat(layout))
                data.vertexDeclaration = format->GetVertexDeclaration(kCanvasVertexChannelMask, nullptr);
        }
    data.vertexBuffer = MakeWritable(data.vertexBuffer, false);
    Grow(data.vertexBuffer, vertices * kCanvasVertexStride);
    data.indexBuffer = MakeWritable(data.indexBuffer, true);
    Grow(data.indexBuffer, indices * 2);
}

namespace
{
// Adding 0.5 rounds to nearest: 0.5 gives 128 and 1 gives 255.
uint8_t ToByte(float c)
{
    return uint8_t(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f);
}

struct OutVertex
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float uv0[2];
    float uv1[2];
    float tangent[4];
};
static_assert(sizeof(OutVertex) == kCanvasVertexStride, "the canvas vertex is 60 bytes");

// The stride is in bytes. Null stands for a channel without data, and WriteRecord then fills in a
// default.
template <class T> const T* Step(const ChannelAccess<T>& a, uint32_t i)
{
    return a.pointer == nullptr ? nullptr
                                : reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(a.pointer) +
                                                             size_t(i) * a.stride);
}

// r holds three columns. in and out must be different arrays, since out[0] is written before in[0]
// is read for the next component.
void Rotate(const float r[9], const float in[3], float out[3])
{
    for (int k = 0; k < 3; ++k)
        out[k] = r[k] * in[0] + r[3 + k] * in[1] + r[6 + k] * in[2];
}

void WriteRecord(const CanvasDrawRecord& d, uint32_t outFirst, bool linear, OutVertex* vertices, uint16_t* indices)
{
    const VertexData& vd = d.meshData->m_VertexData;
    const auto position = ChannelAccessor<float>(vd, 0, d.firstVertex);
    const auto normal = ChannelAccessor<float>(vd, 1, d.firstVertex);
    // At most one colour accessor gets a channel. With no colours, or a format other than 0 and 2,
    // both get -1 and the vertices stay white.
    const int colorFormat = vd.GetChannel(2).dimension != 0 ? vd.GetChannel(2).format : -1;
    const auto colorFloats = ChannelAccessor<float>(vd, colorFormat == 0 ? 2 : -1, d.firstVertex);
    const auto colorBytes = ChannelAccessor<uint8_t>(vd, colorFormat == 2 ? 2 : -1, d.firstVertex);
    const auto uv0 = ChannelAccessor<float>(vd, 3, d.firstVertex);
    const auto uv1 = ChannelAccessor<float>(vd, 4, d.firstVertex);
    const auto tangent = ChannelAccessor<float>(vd, 7, d.firstVertex);

    const float* m = d.matrix.GetPtr();
    float r[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
    // The length of the first column stands for the whole scale, so a uniform scale of 2 drops out
    // of normals and tangents. Near zero the matrix is left alone to avoid the division.
    const float axis = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
    if (axis > 1e-6f)
        for (float& x : r)
            x /= axis;

    for (uint32_t i = 0; i < d.vertexCount; ++i)
    {
        OutVertex& o = vertices[outFirst + i];
        const float* p = Step(position, i);
        const float x = p != nullptr ? p[0] : 0, y = p != nullptr ? p[1] : 0, z = p != nullptr ? p[2] : 0;
        for (int k = 0; k < 3; ++k)
            o.position[k] = m[k] * x + m[4 + k] * y + m[8 + k] * z + m[12 + k];

        static const float kNormal[3] = {0, 0, -1};
        const float* n = Step(normal, i);
        Rotate(r, n != nullptr ? n : kNormal, o.normal);

        float c[4] = {1, 1, 1, 1};
        if (const uint8_t* b = Step(colorBytes, i))
            for (int k = 0; k < 4; ++k)
                c[k] = float(b[k]) / 255.0f;
        else if (const float* f = Step(colorFloats, i))
            for (int k = 0; k < 4; ++k)
                c[k] = float(ToByte(f[k])) / 255.0f;
        // Converted before the tint, whose colour is used as it comes; alpha is left as it is.
        if (linear)
            for (int k = 0; k < 3; ++k)
                c[k] = CanvasGammaToLinear(c[k]);
        for (int k = 0; k < 4; ++k)
            o.color[k] = ToByte(c[k] * d.color[k]);

        const float* a = Step(uv0, i);
        o.uv0[0] = a != nullptr ? a[0] : 0, o.uv0[1] = a != nullptr ? a[1] : 0;
        const float* b = Step(uv1, i);
        o.uv1[0] = b != nullptr ? b[0] : 0, o.uv1[1] = b != nullptr ? b[1] : 0;

        static const float kTangent[3] = {1, 0, 0};
        const float* t = Step(tangent, i);
        Rotate(r, t != nullptr ? t : kTangent, o.tangent);
        o.tangent[3] = t != nullptr ? t[3] : -1;
    }

    const uint16_t* source = reinterpret_cast<const uint16_t*>(d.meshData->m_IndexBuffer.data() + d.firstIndexByte);
    // Source indices count from the mesh's first vertex, written ones from the batch's. With
    // firstVertex 100, outFirst 40 and batchBaseVertex 30, index 103 becomes 13, which is vertex
    // 43 in the buffer. The shift may wrap below zero; the unsigned sum still comes out right and
    // fits 16 bits because a batch has fewer than 65536 vertices.
    const uint32_t shift = outFirst - d.firstVertex - d.batchBaseVertex;
    for (uint32_t i = 0; i < d.indexCount; ++i)
        indices[i] = uint16_t(source[i] + shift);
}
} // namespace

void WriteCanvasGeometry(CanvasGeometryArgs& args)
{
    if (args.vertices == nullptr || args.indices == nullptr || args.job == nullptr)
        return;
    OutVertex* vertices = static_cast<OutVertex*>(args.vertices);
    uint16_t* indices = static_cast<uint16_t*>(args.indices);
    // Output positions, moved on only by records that are written, so invalid ones leave no gap.
    uint32_t v = 0, n = 0;
    for (const CanvasDrawRecord& d : args.job->drawRecords)
    {
        if (!d.valid || d.meshData == nullptr)
            continue;
        const SharedMeshData& mesh = *d.meshData;
        // The totals count every submesh a record may draw; a record that
        // would pass them (or read past its mesh) is left out, not written.
        const bool fits = uint64_t(v) + d.vertexCount <= args.vertexCapacity &&
                          uint64_t(n) + d.indexCount <= args.indexCapacity &&
                          uint64_t(d.firstVertex) + d.vertexCount <= mesh.m_VertexData.GetVertexCount() &&
                          uint64_t(d.firstIndexByte) + uint64_t(d.indexCount) * 2 <= mesh.m_IndexBuffer.size();
        // The sums are 64-bit because 32-bit ones could wrap and pass: 0xFFFFFFF0 + 32 would come
        // out as 16.
        if (!fits)
        {
            assert(!"a canvas record passes the geometry totals");
            ++args.skippedRecords;
            continue;
        }
        WriteRecord(d, v, args.linearColorSpace, vertices, indices + n);
        v += d.vertexCount;
        n += d.indexCount;
    }
}

void GeometryJob(void* userData)
{
    CanvasGeometryJobBlock& block = *static_cast<CanvasGeometryJobBlock*>(userData);
    SyncJobFenceKeep(block.batchFence);
    block.args.vertices = block.mapped.vertexData;
    block.args.indices = block.mapped.indexData;
    // Whole vertices only: 6059 bytes hold 100.
    block.args.vertexCapacity = block.mapped.vertexSize / kCanvasVertexStride;
    block.args.indexCapacity = block.mapped.indexSize / 2;
    WriteCanvasGeometry(block.args);
}

CanvasGeometryCounters& GetCanvasGeometryCounters()
{
    static CanvasGeometryCounters counters;
    return counters;
}
} // namespace UI
