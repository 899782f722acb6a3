// Vertex and index buffers, vertex declarations, the attribute setup and
// DrawBuffers of the OpenGL ES device.

#include "Runtime/GfxDevice/OpenGLES/DrawBuffersGLES.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/OpenGLES/DataBufferGLES.h"
#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/OpenGLES/GlslGpuProgramGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/StaticObject.h"

// The GL buffer goes back to the pool instead of being deleted, because draws already submitted
// may still read it.
DrawBufferGLES::~DrawBufferGLES()
{
    if (data != nullptr)
        data->Release();
    data = nullptr;
}

// Usages 0, 1 and 2 become 4, 5 and 6. Anything else, such as -1 or 3, falls back to 5, the
// dynamic code.
int IndexBufferUsageMapperGLES::Map(int u)
{
    return u >= 0 && u < 3 ? u + 4 : 5;
}

// Usage 3 is valid here, unlike for index buffers. Values outside 0 to 3 become 1, dynamic.
int VertexBufferUsageMapperGLES::Map(int u)
{
    return u >= 0 && u < 4 ? u : 1;
}

int DrawBufferGLES::MapUsage(Kind kind, int u)
{
    return kind == kIndexBuffer ? IndexBufferUsageMapperGLES::Map(u) : VertexBufferUsageMapperGLES::Map(u);
}

VertexDeclaration* VertexDeclarationCacheGLES::CreateVertexDeclaration(const VertexChannelLayout& key)
{
    return new VertexDeclarationGLES(key);
}

void VertexDeclarationCacheGLES::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    delete declaration;
}

// Format 2 is packed, so it takes four bytes whatever the dimension; the other known formats scale
// with it. Format 1 with dimension 3 gives 6 bytes. An unknown format gives 0.
uint32_t VertexChannelByteSize(int format, int dimension)
{
    switch (format)
    {
    case 0:
        return 4u * uint32_t(dimension);
    case 1:
        return 2u * uint32_t(dimension);
    case 2:
        return 4u;
    case 3:
        return uint32_t(dimension);
    case 4:
        return 4u * uint32_t(dimension);
    default:
        return 0;
    }
}

// ------------------------------------------------------------------ buffers

namespace
{
// Leaves b.data either null or pointing at a buffer that holds at least `size` bytes and was not
// in flight when checked. Replacing the buffer does not carry its contents over, so a caller that
// needs old bytes must write them again.
void EnsureDataBuffer(DrawBufferGLES& b, int size)
{
    DataBufferPoolGLES& pool = DataBufferPoolGLES::GetPool();
    if (b.data != nullptr)
    {
        // A buffer the GPU may still read is swapped for another one, so the caller neither waits
        // nor overwrites data that a pending draw uses.
        if (b.data->GetSize() < size || pool.IsInFlight(*b.data))
        {
            b.data->Release();
            b.data = nullptr;
        }
        else
        {
            if (b.dataUsage == 3)
                b.data->EnsureSize(size);
            return;
        }
    }
    // A request for zero bytes still acquires a one-byte buffer, so b.data can be valid for an
    // empty buffer.
    b.data = pool.AcquireBuffer(std::max(size, 1), b.dataUsage, false);
    if (b.data != nullptr && b.dataUsage == 3)
        b.data->EnsureSize(size);
}
} // namespace

IndexBuffer* GfxDeviceGLES::CreateIndexBuffer()
{
    DrawBufferGLES* b = new DrawBufferGLES(GfxBuffer::kIndexBuffer);
    RegisterBuffer(b);
    return b;
}

VertexBuffer* GfxDeviceGLES::CreateVertexBuffer()
{
    DrawBufferGLES* b = new DrawBufferGLES(GfxBuffer::kVertexBuffer);
    RegisterBuffer(b);
    return b;
}

void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, int usage, int mode, uint32_t size, const void* data,
                                 uint32_t flags)
{
    DrawBufferGLES* b = static_cast<DrawBufferGLES*>(buffer);
    if (b == nullptr)
        return;
    b->mode = mode;
    // The pool keeps its free lists by usage, so a buffer acquired for the old usage is given up.
    // dataUsage has to change before EnsureDataBuffer, which acquires with it.
    if (usage != b->usage)
    {
        b->usage = usage;
        b->dataUsage = DrawBufferGLES::MapUsage(b->GetKind(), usage);
        if (b->data != nullptr)
            b->data->Release();
        b->data = nullptr;
    }
    b->SetSize(size);
    EnsureDataBuffer(*b, int(size));
    if (b->data != nullptr)
        b->data->UploadData(0, int(size), data);
}

// Opens a write of `size` bytes at `offset`, where size 0 means everything up to the end. Returns
// null for a range outside the buffer or when no mapping can be made. EndBufferWrite finishes the
// write and takes the byte count from `offset` on, not from the buffer start.
void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size)
{
    DrawBufferGLES* b = static_cast<DrawBufferGLES*>(buffer);
    if (b == nullptr || offset > b->GetSize())
        return nullptr;
    if (size == 0)
        size = b->GetSize() - offset;
    // The sum is widened first: in 32 bits, offset 16 plus size 0xFFFFFFF8 would wrap to 8 and
    // pass the test.
    if (size_t(offset) + size > b->GetSize())
        return nullptr;
    b->mapped = GetGLESCaps().hasBufferRangeMapping && m_Wrapper.gl.glMapBufferRange != nullptr;
    if (b->mapped)
    {
        uint32_t access;
        if (b->usage == 1)
        {
            // Unsynchronised mapping skips the driver's wait, so a buffer in flight must be
            // replaced before it is mapped. The old contents are invalidated as a whole.
            EnsureDataBuffer(*b, int(offset + size));
            access =
                GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
        }
        else if (b->usage == 2)
        {
            // Usage 2 is filled piece by piece. A write at offset 0 starts over and may take a new
            // buffer; later offsets must stay in the same one, or the pieces already written would
            // be lost. Nothing is synchronised, so those later writes must not touch ranges that
            // earlier draws read.
            if (offset == 0)
                EnsureDataBuffer(*b, int(b->GetSize()));
            access = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
        }
        else
        {
            // Clearing `mapped` on each failure keeps EndBufferWrite from flushing and unmapping a
            // mapping that was never made.
            b->mapped = 0;
            return nullptr;
        }
        if (b->data == nullptr)
        {
            b->mapped = 0;
            return nullptr;
        }
        b->writeOffset = offset;
        void* pointer = b->data->MapRange(int(offset), int(size), access);
        if (pointer == nullptr)
            b->mapped = 0;
        return pointer;
    }
    // The staging copy spans the whole buffer, so the offset indexes it directly. New bytes are
    // uninitialised.
    if (b->staging.size() < b->GetSize())
        b->staging.resize_uninitialized(b->GetSize());
    b->writeOffset = offset;
    return b->staging.data() + offset;
}

void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, uint32_t written)
{
    DrawBufferGLES* b = static_cast<DrawBufferGLES*>(buffer);
    if (b == nullptr)
        return;
    if (b->mapped)
    {
        if (b->data != nullptr)
        {
            // The flush offset counts from the start of the mapping. For a write begun at 256 with
            // 64 bytes written, bytes 0 to 63 of the mapping are flushed; mapped bytes beyond them
            // are undefined afterwards.
            b->data->FlushMapped(0, int(written));
            b->data->Unmap();
        }
        b->mapped = 0;
        return;
    }
    if (b->staging.size() < b->writeOffset + written)
        return;
    EnsureDataBuffer(*b, int(b->writeOffset + written));
    if (b->data != nullptr)
        b->data->UploadData(int(b->writeOffset), int(written), b->staging.data() + b->writeOffset);
    // A usage 0 buffer gives its CPU copy back after the upload; another staged write allocates it
    // again.
    if (b->usage == 0)
        b->staging.FreeData();
}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Unregistering comes first so that the device does not keep a pointer to a deleted buffer.
    UnregisterBuffer(buffer);
    delete static_cast<DrawBufferGLES*>(buffer);
}

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    return declarationCache.GetVertexDeclaration(layout);
}

// The result is the GL buffer name cast to a pointer, not an address. It can change with a later
// write, since EnsureDataBuffer may swap the buffer, so it should not be cached across writes.
void* GfxDeviceGLES::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    const DrawBufferGLES* b = static_cast<const DrawBufferGLES*>(buffer);
    return b != nullptr && b->data != nullptr ? reinterpret_cast<void*>(uintptr_t(b->data->GetName())) : nullptr;
}

void* GfxDeviceGLES::GetNativeIndexBufferPointer(GfxBuffer* buffer)
{
    return GetNativeVertexBufferPointer(buffer);
}

// ------------------------------------------------------------------- draws

void GfxDeviceGLES::SetVertexInput(uint32_t mask, const VertexDeclarationGLES& declaration,
                                   const VertexStreamGLES* streams, uint32_t baseVertex, int streamCount,
                                   uint32_t defaultCount)
{
    const int maximum = std::min(GetGLESCaps().maxVertexAttributes, int(kGLMaxVertexAttributes));
    uint32_t bound = 0;
    int attribute = 0;
    for (int j = 0; j < kVertexChannelCount && (mask >> j) != 0; ++j)
    {
        if ((mask & (1u << j)) == 0)
            continue;
        const ChannelInfo& channel = declaration.layout.channels[j];
        // Locations are packed in channel order: a mask of channels 0, 1 and 3 gives attributes 0,
        // 1 and 2. The number is taken before the checks below, so a skipped channel leaves a gap
        // instead of shifting the ones after it.
        const int a = attribute++;
        if (channel.dimension == 0 || channel.stream > streamCount)
            continue;
        const DrawBufferGLES* buffer = nullptr;
        uint64_t stride = 0;
        size_t offset = channel.offset;
        // A stream index equal to streamCount selects the default vertex buffer. With two streams,
        // 0 and 1 are the caller's, 2 is the default and 3 is skipped.
        if (channel.stream == streamCount)
        {
            if (defaultCount == 0)
                continue;
            buffer =
                static_cast<const DrawBufferGLES*>(GetDefaultVertexBuffer(j == 1 || j == 7 ? 1 : 0, int(defaultCount)));
            stride = 8;
            offset = 0;
        }
        else
        {
            buffer = static_cast<const DrawBufferGLES*>(streams[channel.stream].buffer);
            stride = streams[channel.stream].stride;
            // The base vertex becomes a byte offset: base 100 with stride 32 adds 3200.
            offset += size_t(baseVertex) * stride;
        }
        if (buffer == nullptr || buffer->data == nullptr)
            continue;
        if (a >= maximum)
        {
            PrintConsole("OpenGL warning: Trying to bind too many vertex attributes (got %i max is %i).\n", a, maximum);
            continue;
        }
        const int cls = channel.format == 4 ? 2 : channel.format == 2 ? 1 : 0;
        // Format 2 is passed as four components whatever its dimension, matching its fixed four
        // bytes in VertexChannelByteSize.
        const int components = channel.format == 2 ? 4 : channel.dimension;
        m_Wrapper.SetVertexAttribute(uint32_t(a), buffer->data->GetName(), cls, components, channel.format,
                                     uint32_t(stride), offset);
        bound |= 1u << a;
    }
    // Attributes left enabled by an earlier draw would still point at that draw's buffers.
    // Attribute 0 is not disabled here, even when nothing was bound to it.
    for (int a = 1; a < maximum; ++a)
        if ((bound & (1u << a)) == 0)
            m_Wrapper.DisableVertexAttribute(uint32_t(a));
}

namespace
{
uint32_t PrimitiveCount(int topology, uint32_t count)
{
    switch (topology)
    {
    case kPrimitiveTriangles:
        return count / 3;
    case kPrimitiveTriangleStrip:
        // The guard stops the unsigned subtraction from wrapping for fewer than two vertices.
        return count >= 2 ? count - 2 : 0;
    case kPrimitiveQuads:
        // Each quad counts as two triangles. Dividing first drops a partial quad: 6 vertices give
        // 2, not 3.
        return count / 4 * 2;
    case kPrimitiveLines:
        return count / 2;
    case kPrimitiveLineStrip:
        return count >= 1 ? count - 1 : 0;
    case kPrimitivePoints:
        return count;
    default:
        return 0;
    }
}
} // namespace

// Draws all ranges with one declaration and one set of streams. With base vertex support the
// attributes are set once before the loop; otherwise they are set again whenever the base vertex
// changes.
void GfxDeviceGLES::DrawBuffersGLES(GfxBuffer* indexBuffer, const VertexStreamGLES* streams, int streamCount,
                                    const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                    uint32_t mask)
{
    const VertexDeclarationGLES* d = static_cast<const VertexDeclarationGLES*>(declaration);
    if (d == nullptr)
        return;
    const GLESCapabilities& caps = GetGLESCaps();
    uint32_t defaultCount = 0;
    for (int i = 0; i < rangeCount; ++i)
        defaultCount = std::max(defaultCount, ranges[i].vertexCount);
    const bool baseVertexDraws = caps.hasBaseVertex;
    if (baseVertexDraws)
        SetVertexInput(mask, *d, streams, 0, streamCount, defaultCount);
    BeforeDrawCall();
    const DrawBufferGLES* index = static_cast<const DrawBufferGLES*>(indexBuffer);
    bool haveBase = false;
    uint32_t lastBase = 0;
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& r = ranges[i];
        int baseVertex = int(r.baseVertex);
        if (!baseVertexDraws)
        {
            // haveBase forces the first setup, because a first range with base 0 would otherwise
            // equal the initial lastBase and draw with stale attributes.
            if (!haveBase || r.baseVertex != lastBase)
            {
                SetVertexInput(mask, *d, streams, r.baseVertex, streamCount, defaultCount);
                ++m_VertexInputSetups;
                haveBase = true;
                lastBase = r.baseVertex;
            }
            // The base is already in the stream offsets here; passing it to the draw as well would
            // apply it twice.
            baseVertex = 0;
        }
        const GlslGpuProgramGLES* program = m_State.currentProgram;
        if (program != nullptr && program->stagePresent[3] && program->geometryInputTopology != r.topology)
            // clang-format off
            LogMessageOnce("The given primitive topology does not match with the topology expected by the geometry shader", 256, 0);
        // clang-format on
        const bool points = r.topology == kPrimitivePoints && m_Level != 1;
        if (points)
            m_Wrapper.Enable(kGLCapProgramPointSize);
        // An instance count of 0 means a plain draw and counts as one instance.
        const uint32_t instances = std::max(1u, r.instanceCount);
        if (index != nullptr && index->data != nullptr)
        {
            m_Wrapper.BindElementArrayBuffer(index->data->GetName());
            m_Wrapper.DrawElements(r.topology, r.firstIndexByte, r.indexCount, baseVertex, instances);
        }
        else
            m_Wrapper.DrawArrays(r.topology, r.firstVertex, r.vertexCount, instances);
        if (points)
            m_Wrapper.Disable(kGLCapProgramPointSize);
        GfxDeviceStats& stats = GetFrameStats();
        const uint32_t primitives =
            PrimitiveCount(r.topology, index != nullptr ? r.indexCount : r.vertexCount) * instances;
        stats.draw.calls++;
        stats.draw.triangles += primitives;
        stats.draw.trianglesSent += primitives;
        stats.draw.vertices += r.vertexCount * instances;
        // A call counts as one batch however many ranges it draws.
        if (i == 0)
            stats.draw.batches++;
    }
    // Marking the buffers after the draws is what lets IsInFlight report them later; without it a
    // following write could reuse a buffer the GPU is still reading.
    if (index != nullptr && index->data != nullptr)
        index->data->MarkUsed();
    m_State.uniformBuffers.MarkUsed();
    for (int s = 0; s < streamCount; ++s)
    {
        const DrawBufferGLES* b = static_cast<const DrawBufferGLES*>(streams[s].buffer);
        if (b != nullptr && b->data != nullptr)
            b->data->MarkUsed();
    }
}

void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration)
{
    if (declaration == nullptr)
        return;
    // A declaration names at most one stream per channel; more streams
    // than channels cannot be read.
    VertexStreamGLES glStreams[kVertexChannelCount];
    // Null streams count as zero streams, which makes stream index 0 the default vertex buffer.
    const int n = streams != nullptr ? std::clamp(streamCount, 0, int(kVertexChannelCount)) : 0;
    for (int s = 0; s < n; ++s)
    {
        glStreams[s].buffer = streams[s].buffer;
        glStreams[s].stride = streams[s].stride;
    }
    // Attribute locations follow the channels the current program reads.
    const uint32_t mask = m_State.currentProgram != nullptr ? m_State.currentProgram->channelMask : 0;
    // Without a current program the mask is 0, so no channel is bound.
    DrawBuffersGLES(indexBuffer, glStreams, n, ranges, rangeCount, declaration, mask);
}
