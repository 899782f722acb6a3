/*
 * Carves vertex and index chunks out of device buffers and keeps a record per chunk that ties its
 * handle to buffers, offsets and counts. GetChunk opens the writes through AllocateSpace,
 * ReleaseChunk turns quads into triangles where needed, and CommitChunk fixes the offsets and
 * closes the writes. Drawing then works from the record and shifts each range to the chunk's place
 * in the buffer. Write offsets, current buffers and the quad scratch are shared by all chunks and
 * the offsets advance only at commit, so one chunk must be released before the next is reserved.
 */
#include "Runtime/GfxDevice/GenericDynamicVBO.h"

// Sections: construction; chunks; space in the buffers; drawing; frames.

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Rounds up to a power of two: 0 and 1 give 1, 5 gives 8. The loop stops at the top bit because
// another shift would make p zero and never end; larger values come back unchanged.
uint32_t NextPowerOfTwo(uint32_t v)
{
    uint32_t p = 1;
    while (p < v && p != 0x80000000u)
        p <<= 1;
    return p < v ? v : p;
}
} // namespace

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, uint32_t mode, uint32_t minimumVertexSize,
                                     uint32_t minimumIndexSize, bool nativeQuads)
    : m_Device(device), m_Mode(mode), m_MinimumVertexSize(minimumVertexSize), m_MinimumIndexSize(minimumIndexSize),
      m_NativeQuads(nativeQuads)
{
    // Only list capacity is set aside here; device buffers are first created by AllocateSpace.
    m_VertexBuffers.reserve(8);
    m_IndexBuffers.reserve(8);
    m_VertexSizes.reserve(8);
    m_IndexSizes.reserve(8);
    for (dynamic_array<ChunkRecord>& table : m_Tables)
    {
        table.set_memory_label(kMemRenderer);
        table.reserve(64);
    }
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    // The buffers belong to this object but are deleted through the device, so the device must
    // outlive it.
    for (GfxBuffer* b : m_VertexBuffers)
        m_Device.DeleteBuffer(b);
    for (GfxBuffer* b : m_IndexBuffers)
        m_Device.DeleteBuffer(b);
}

// ---- chunks ----

dynamic_array<GenericDynamicVBO::ChunkRecord>& GenericDynamicVBO::TableFor(uint32_t frameWord)
{
    // Bit 31 marks handles of a buffer created off the main thread. The rest alternate by parity:
    // frame 7 uses table 1, frame 8 uses table 0.
    if ((frameWord & 0x80000000u) != 0)
        return m_Tables[2];
    return m_Tables[frameWord & 1];
}

// Null for an empty handle or an id past the end of its table. The frame word only selects the
// table and is not compared, so the caller must pass a handle whose frame is still live.
GenericDynamicVBO::ChunkRecord* GenericDynamicVBO::FindRecord(const DynamicVBOChunkHandle& chunk)
{
    if (chunk.IsEmpty())
        return nullptr;
    dynamic_array<ChunkRecord>& table = TableFor(chunk.frame);
    return chunk.id < table.size() ? &table[chunk.id] : nullptr;
}

// Grows the table to reach the id: id 3 in a table of two makes it four long, with default records
// in between. Growth can move the records, so don't hold a reference across a call for another
// chunk. The handle must not be empty, as its invalid id would be taken as a size.
GenericDynamicVBO::ChunkRecord& GenericDynamicVBO::GetRecord(const DynamicVBOChunkHandle& chunk)
{
    dynamic_array<ChunkRecord>& table = TableFor(chunk.frame);
    if (table.size() < size_t(chunk.id) + 1)
        table.resize_initialized(size_t(chunk.id) + 1, ChunkRecord());
    return table[chunk.id];
}

bool GenericDynamicVBO::GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int renderMode,
                                 DynamicVBOChunkHandle& chunk)
{
    if (chunk.IsEmpty() || chunk.frame != CurrentFrameWord())
        chunk = NewChunkIdentity();
    chunk.vertices = nullptr;
    chunk.indices = nullptr;
    chunk.stride = stride;
    chunk.maxVertices = maxVertices;
    chunk.maxIndices = maxIndices;
    chunk.vertexCount = 0;
    chunk.indexCount = 0;
    chunk.renderMode = renderMode;
    ChunkRecord& record = GetRecord(chunk);
    // A reused handle lands on its old record, so buffers and counts from the earlier reservation
    // are wiped first.
    record = ChunkRecord();
    record.vertexStride = stride;
    record.vertexCount = maxVertices;
    record.indexCount = maxIndices;
    record.topology = uint32_t(renderMode);
    record.indexed = maxIndices != 0;
    uint32_t indexBytes = 2 * maxIndices;
    if (renderMode == kPrimitiveQuads && !m_NativeQuads)
    {
        // Quads are converted to triangles at release: the caller writes
        // its indices here first.
        m_QuadScratch.resize_uninitialized(maxIndices);
        // The caller writes into scratch memory, and zeroing indexBytes keeps the index buffer
        // untouched until release, when the number of triangles is known. The scratch holds the
        // indices of one chunk at a time.
        chunk.indices = maxIndices != 0 ? m_QuadScratch.data() : nullptr;
        indexBytes = 0;
    }
    bool failed = false;
    // Computed in 64 bits: 64 bytes times 67108864 vertices is 4294967296, which would wrap to 0
    // in 32 bits and pass as an empty request.
    const uint64_t vertexBytes = uint64_t(stride) * maxVertices;
    if (vertexBytes > 0xFFFFFFFFu)
        failed = true;
    else if (vertexBytes != 0)
    {
        chunk.vertices = AllocateSpace(false, uint32_t(vertexBytes), chunk);
        failed = chunk.vertices == nullptr;
    }
    if (indexBytes != 0 && !failed)
    {
        chunk.indices = AllocateSpace(true, indexBytes, chunk);
        failed = chunk.indices == nullptr;
    }
    if (failed)
    {
        // A failed chunk is an empty one: drawing it draws nothing.
        ChunkRecord& empty = GetRecord(chunk);
        empty.vertexCount = 0;
        empty.indexCount = 0;
        // If the vertices were reserved and the indices were not, the vertex write is still open.
        // Committing zero counts ends it and leaves the write offsets where they were.
        CommitChunk(chunk, 0, 0);
        chunk.vertices = nullptr;
        chunk.indices = nullptr;
    }
    m_LastRequestSucceeded = !failed;
    MarkCurrentChunk(chunk, !failed);
    return !failed;
}

void GenericDynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& chunk, uint32_t vertexCount, uint32_t indexCount)
{
    chunk.vertexCount = vertexCount;
    chunk.indexCount = indexCount;
    ReleaseChunkInternal(chunk, vertexCount, indexCount);
}

void GenericDynamicVBO::ReleaseChunkInternal(DynamicVBOChunkHandle& chunk, uint32_t vertexCount, uint32_t indexCount)
{
    // A handle without a record is ignored, though ReleaseChunk has already stored the counts in
    // it.
    ChunkRecord* found = FindRecord(chunk);
    if (found == nullptr)
        return;
    ChunkRecord& record = *found;
    record.vertexCount = vertexCount;
    record.indexCount = indexCount;
    if (record.topology == uint32_t(kPrimitiveQuads) && !m_NativeQuads)
    {
        // Counts quad corners: the indices written, capped at the number reserved, or the vertices
        // when there are no indices.
        const uint32_t q = record.indexed ? std::min<uint32_t>(indexCount, uint32_t(m_QuadScratch.size())) : vertexCount;
        if (q != 0)
        {
            uint16_t* out = nullptr;
            if (q >= 4)
            {
                // Each quad takes six 16-bit indices, 12 bytes. Ten corners make two quads, so 24
                // bytes, and the two left over are dropped.
                out = static_cast<uint16_t*>(AllocateSpace(true, (q / 4) * 12, chunk));
                if (out == nullptr)
                {
                    // No room for the triangles: the chunk is committed empty
                    // rather than converted into a null pointer.
                    m_QuadScratch.clear();
                    record.vertexCount = record.indexCount = 0;
                    chunk.vertexCount = chunk.indexCount = 0;
                    CommitChunk(chunk, 0, 0);
                    return;
                }
                chunk.indices = out;
                for (uint32_t k = 0; k < q / 4; ++k)
                {
                    uint16_t a, b, c, d;
                    if (record.indexed)
                    {
                        a = m_QuadScratch[4 * k];
                        b = m_QuadScratch[4 * k + 1];
                        c = m_QuadScratch[4 * k + 2];
                        d = m_QuadScratch[4 * k + 3];
                    }
                    else
                    {
                        // Without indices the corners are consecutive vertices, so quad 2 uses 8,
                        // 9, 10 and 11.
                        a = uint16_t(4 * k);
                        b = uint16_t(4 * k + 1);
                        c = uint16_t(4 * k + 2);
                        d = uint16_t(4 * k + 3);
                    }
                    // Both triangles share the a-c diagonal and keep the quad's winding: corners
                    // 4, 5, 6, 7 become 4, 5, 6 and 4, 6, 7.
                    const uint16_t tri[6] = {a, b, c, a, c, d};
                    std::copy(tri, tri + 6, out + 6 * k);
                }
            }
            // From here the record describes indexed triangles even if the chunk was reserved
            // without indices, which is why drawing goes by the record and not by the handle's
            // maxIndices. One to three corners leave an index count of 0, and DrawChunk skips the
            // chunk.
            record.indexCount = (q / 4) * 6;
            record.topology = kPrimitiveTriangles;
            record.indexed = true;
            chunk.indexCount = record.indexCount;
        }
        m_QuadScratch.clear();
    }
    CommitChunk(chunk, record.vertexCount, record.indexCount);
}

// Stores where the chunk starts, then advances by what was written, not by what was reserved: with
// stride 20, room for 100 vertices and 40 written, the offset moves 800 bytes and the other 1200
// are reused. It must run after AllocateSpace, which may align or reset the offset, and once per
// chunk, since a second run would move the stored start past the data.
void GenericDynamicVBO::CommitChunk(DynamicVBOChunkHandle& chunk, uint32_t vertexCount, uint32_t indexCount)
{
    ChunkRecord* record = FindRecord(chunk);
    if (record == nullptr)
        return;
    record->vertexByteOffset = m_VertexWriteOffset;
    m_VertexWriteOffset += record->vertexStride * vertexCount;
    record->indexByteOffset = m_IndexWriteOffset;
    m_IndexWriteOffset += 2 * indexCount;
    if (record->vertexBuffer != nullptr)
        m_Device.EndBufferWrite(record->vertexBuffer, record->vertexStride * vertexCount);
    if (record->indexBuffer != nullptr)
        m_Device.EndBufferWrite(record->indexBuffer, 2 * indexCount);
}

// ---- space in the buffers ----

bool GenericDynamicVBO::AllocateVertexMemory(DynamicVBOChunkHandle& chunk, uint32_t bytes)
{
    chunk.vertices = AllocateSpace(false, bytes, chunk);
    return chunk.vertices != nullptr;
}

bool GenericDynamicVBO::AllocateIndexMemory(DynamicVBOChunkHandle& chunk, uint32_t bytes)
{
    chunk.indices = AllocateSpace(true, bytes, chunk);
    return chunk.indices != nullptr;
}

void* GenericDynamicVBO::AllocateSpace(bool index, uint32_t bytes, DynamicVBOChunkHandle& chunk)
{
    ChunkRecord* record = FindRecord(chunk);
    if (record == nullptr)
        return nullptr;
    // The references select the vertex or the index set, so the code below serves both and updates
    // the chosen members directly.
    dynamic_array<GfxBuffer*>& buffers = index ? m_IndexBuffers : m_VertexBuffers;
    dynamic_array<uint32_t>& sizes = index ? m_IndexSizes : m_VertexSizes;
    uint32_t& offset = index ? m_IndexWriteOffset : m_VertexWriteOffset;
    int64_t& current = index ? m_CurrentIndexBuffer : m_CurrentVertexBuffer;
    const uint32_t minimum = index ? m_MinimumIndexSize : m_MinimumVertexSize;

    int64_t a = current;
    if (m_Mode != 2)
    {
        // Outside stream mode each request moves on to the next buffer and starts at byte 0.
        a = a + 1;
        offset = 0;
    }
    else if (a == -1)
        a = 0;
    else
    {
        // Rounds the offset up to a whole number of vertices, because draws address the chunk by
        // vertex number: offset 100 with stride 24 becomes 120, which is vertex 5.
        const uint32_t stride = record->vertexStride;
        if (stride != 0)
            offset = uint32_t((uint64_t(offset) + stride - 1) / stride * stride);
        // An exact fit also moves on: with 1000 bytes, offset 900 and a request for 100, the next
        // buffer is taken.
        if (uint64_t(offset) + bytes >= sizes[size_t(a)])
        {
            a = a + 1;
            offset = 0;
        }
    }
    // The index is at most one past the end, so a single append is enough. The size list grows in
    // step, and its 0 makes the new buffer get its storage below.
    if (size_t(a) >= buffers.size())
    {
        GfxBuffer* fresh = index ? m_Device.CreateIndexBuffer() : m_Device.CreateVertexBuffer();
        if (fresh == nullptr)
            return nullptr;
        buffers.push_back(fresh);
        sizes.push_back(0);
    }
    current = a;
    GfxBuffer* buffer = buffers[size_t(a)];
    uint32_t& size = sizes[size_t(a)];
    const uint32_t wanted = std::max(bytes, minimum);
    uint32_t newSize = size;
    // Dynamic mode follows the request in both directions, while stream mode only grows: 70000
    // bytes in a smaller buffer give 131072.
    if (m_Mode == 1)
        newSize = wanted;
    else if (size < wanted)
        newSize = NextPowerOfTwo(wanted);
    if (newSize != size)
    {
        m_Device.UpdateBuffer(buffer, int(m_Mode), 1, newSize, nullptr, 0);
        size = newSize;
    }
    if (size < bytes)
        return nullptr;
    // The record needs the buffer so that CommitChunk can end the write begun here.
    if (index)
        record->indexBuffer = buffer;
    else
        record->vertexBuffer = buffer;
    return m_Device.BeginBufferWrite(buffer, offset, bytes);
}

// ---- drawing ----

void GenericDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& chunk, uint32_t channelMask,
                                  VertexDeclaration* declaration, const DynamicVBOChunkRange* ranges, int rangeCount)
{
    // The record's counts are used because release may have changed them when converting quads.
    const ChunkRecord* record = FindRecord(chunk);
    if (record == nullptr || (record->indexed && record->indexCount == 0) || record->vertexCount == 0)
        return;
    DynamicVBOChunkRange whole;
    if (ranges == nullptr || rangeCount <= 0)
    {
        whole.stride = record->vertexStride;
        whole.vertexCount = record->vertexCount;
        whole.indexCount = record->indexCount;
        ranges = &whole;
        rangeCount = 1;
    }
    // On the stack up to 62 ranges.
    DrawBuffersRange local[62];
    dynamic_array<DrawBuffersRange> heap(kMemTempAlloc);
    DrawBuffersRange* draws = local;
    if (rangeCount > 62)
    {
        heap.resize_uninitialized(size_t(rangeCount));
        draws = heap.data();
    }
    for (int i = 0; i < rangeCount; ++i)
    {
        DrawBuffersRange& d = draws[i];
        d = DrawBuffersRange();
        d.topology = int32_t(record->topology);
        d.vertexCount = ranges[i].vertexCount;
        d.instanceCount = 1;
        // Indexed draws add the range's first vertex to each index, while the others simply start
        // at it.
        if (record->indexed)
        {
            d.firstIndexByte = ranges[i].firstIndex * 2;
            d.indexCount = ranges[i].indexCount;
            d.baseVertex = ranges[i].firstVertex;
        }
        else
            d.firstVertex = ranges[i].firstVertex;
    }
    // One stride serves the whole call: the first range's, or the record's when that is 0.
    const uint32_t stride = ranges[0].stride != 0 ? ranges[0].stride : record->vertexStride;
    DrawChunkRanges(chunk, declaration, draws, rangeCount, stride);
}

void GenericDynamicVBO::DrawChunkInternal(const DynamicVBOChunkHandle& chunk, uint32_t channelMask,
                                          VertexDeclaration* declaration, const DrawBuffersRange* ranges,
                                          int rangeCount)
{
    // Ranges that are already in device form skip the conversion in DrawChunk and use the stride
    // stored in the handle.
    DrawChunkRanges(chunk, declaration, ranges, rangeCount, chunk.stride);
}

void GenericDynamicVBO::DrawChunkRanges(const DynamicVBOChunkHandle& chunk, VertexDeclaration* declaration,
                                        const DrawBuffersRange* ranges, int rangeCount, uint32_t stride)
{
    const ChunkRecord* record = FindRecord(chunk);
    if (record == nullptr || record->vertexBuffer == nullptr)
        return;
    const uint32_t s = stride != 0 ? stride : record->vertexStride;
    // The stride is the divisor below, so zero has to leave here.
    if (s == 0)
        return;
    DrawBuffersRange local[62];
    dynamic_array<DrawBuffersRange> heap(kMemTempAlloc);
    DrawBuffersRange* adjusted = local;
    if (rangeCount > 62)
    {
        heap.resize_uninitialized(size_t(rangeCount));
        adjusted = heap.data();
    }
    // Byte offsets of the chunk rounded up to whole vertices.
    const uint32_t chunkFirstVertex = (s - 1 + record->vertexByteOffset) / s;
    for (int i = 0; i < rangeCount; ++i)
    {
        // The caller's ranges count from the start of the chunk and are const, so copies are
        // shifted. A chunk at byte 120 with stride 24 adds 5 to the base vertex when indexed,
        // otherwise to the first vertex.
        adjusted[i] = ranges[i];
        if (record->indexBuffer != nullptr)
        {
            adjusted[i].firstIndexByte += record->indexByteOffset;
            adjusted[i].baseVertex += chunkFirstVertex;
        }
        else
            adjusted[i].firstVertex += chunkFirstVertex;
    }
    const VertexStreamSource stream{record->vertexBuffer, s};
    m_Device.DrawBuffers(record->indexBuffer, &stream, 1, adjusted, rangeCount, declaration);
}

// ---- frames ----

void GenericDynamicVBO::BeginFrame(uint32_t frameId)
{
    DynamicVBO::BeginFrame(frameId);
    // Empties the table of the frame that ended. BeginFrame(6) clears the even table, and frame 7
    // fills the odd one, which BeginFrame(5) emptied.
    m_Tables[frameId & 1].clear();
    m_Tables[2].clear();
    // -1 means no buffer exists yet. It must stay, because 0 would make AllocateSpace read the
    // size of a missing buffer in stream mode.
    if (m_CurrentVertexBuffer != -1)
        m_CurrentVertexBuffer = 0;
    if (m_CurrentIndexBuffer != -1)
        m_CurrentIndexBuffer = 0;
    m_VertexWriteOffset = 0;
    m_IndexWriteOffset = 0;
}

GenericDynamicVBO* CreateGenericDynamicVBOForDevice(GfxDevice& device, int renderer, bool mappedBufferWrites,
                                                    bool nativeQuads)
{
    // Metal is tested first, so mappedBufferWrites has no effect there. The caller owns the
    // returned object in all three cases.
    if (renderer == kGfxRendererMetal)
        return new GenericDynamicVBO(device, 2, 0x400000, 0x10000, nativeQuads);
    if (mappedBufferWrites)
        return new GenericDynamicVBO(device, 2, 0x100000, 0x10000, nativeQuads);
    return new GenericDynamicVBO(device, 1, 0, 0, nativeQuads);
}
