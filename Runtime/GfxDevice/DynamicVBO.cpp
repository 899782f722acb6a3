/*
 * Hands out chunk handles stamped with a frame and runs the reserve, release and draw steps around
 * four hooks that a derived buffer implements. GetChunk resets the handle and asks the hooks for
 * memory, ReleaseChunk stores the written counts in it, and DrawChunk turns those counts or the
 * caller's ranges into device draw ranges. BeginFrame restarts the ids and moves the frame on,
 * which is what makes older handles stale.
 */
#include "Runtime/GfxDevice/DynamicVBO.h"

#include <atomic>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Threads/ThreadUtility.h"

namespace
{
std::atomic<uint32_t> g_DynamicVBOFrameCounter{0};
}

// The constructing thread decides, for the buffer's whole life, which counter and which frame word
// its handles use.
DynamicVBO::DynamicVBO() : m_CreatedOffMainThread(!CurrentThreadIsMainThread()) {}

DynamicVBO::~DynamicVBO() = default;

DynamicVBOChunkHandle DynamicVBO::NewChunkIdentity()
{
    // Ids repeat from frame to frame, so only the pair with the frame word identifies a chunk.
    // After BeginFrame(6) a main-thread buffer stamps 7 and any other stamps 0x80000007.
    DynamicVBOChunkHandle handle;
    if (m_CreatedOffMainThread)
    {
        handle.id = m_JobThreadChunkCounter.fetch_add(1);
        handle.frame = m_JobFrameNumber | 0x80000000u;
    }
    else
    {
        handle.id = m_MainThreadChunkCounter.fetch_add(1);
        handle.frame = m_FrameNumber & 0x7FFFFFFFu;
    }
    return handle;
}

bool DynamicVBO::GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int renderMode,
                          DynamicVBOChunkHandle& chunk)
{
    const uint32_t frame = m_CreatedOffMainThread ? (m_JobFrameNumber | 0x80000000u) : (m_FrameNumber & 0x7FFFFFFFu);
    // A handle from this frame keeps its id, so reserving again through it replaces the chunk
    // instead of using up another id.
    if (chunk.IsEmpty() || chunk.frame != frame)
        chunk = NewChunkIdentity();
    chunk.vertices = nullptr;
    chunk.indices = nullptr;
    chunk.stride = stride;
    chunk.maxVertices = maxVertices;
    chunk.maxIndices = maxIndices;
    chunk.vertexCount = 0;
    chunk.indexCount = 0;
    chunk.renderMode = renderMode;
    m_ChunkValid = false;
    if (!AllocateVertexMemory(chunk, stride * maxVertices))
        return false;
    if (maxIndices > 0 && !AllocateIndexMemory(chunk, maxIndices * 2))
        return false;
    m_ChunkValid = true;
    m_CurrentChunkId = chunk.id;
    m_CurrentChunkFrame = chunk.frame;
    return true;
}

void DynamicVBO::ReleaseChunk(DynamicVBOChunkHandle& chunk, uint32_t vertexCount, uint32_t indexCount)
{
    chunk.vertexCount = vertexCount;
    chunk.indexCount = indexCount;
    ReleaseChunkInternal(chunk, vertexCount, indexCount);
}

void DynamicVBO::DrawChunk(const DynamicVBOChunkHandle& chunk, uint32_t channelMask, VertexDeclaration* declaration,
                           const DynamicVBOChunkRange* ranges, int rangeCount)
{
    // Decided by the reservation, not by what was written: a chunk reserved with indices but
    // released with none is skipped, not drawn unindexed.
    const bool indexed = chunk.maxIndices > 0;
    if (chunk.vertexCount == 0 || (indexed && chunk.indexCount == 0))
        return;
    DynamicVBOChunkRange whole;
    if (ranges == nullptr || rangeCount <= 0)
    {
        whole.stride = chunk.stride;
        whole.vertexCount = chunk.vertexCount;
        whole.indexCount = chunk.indexCount;
        ranges = &whole;
        rangeCount = 1;
    }
    dynamic_array<DrawBuffersRange> draws(kMemTempAlloc);
    draws.resize_uninitialized(size_t(rangeCount));
    for (int i = 0; i < rangeCount; ++i)
    {
        DrawBuffersRange& d = draws[size_t(i)];
        // The array starts uninitialised, so the defaults must be assigned before the fields below
        // are filled in.
        d = DrawBuffersRange();
        d.topology = chunk.renderMode;
        d.firstVertex = ranges[i].firstVertex;
        d.vertexCount = ranges[i].vertexCount;
        // Indices are 16-bit, so first index 6 becomes byte 12.
        d.firstIndexByte = ranges[i].firstIndex * 2;
        d.indexCount = ranges[i].indexCount;
        d.instanceCount = 1;
    }
    DrawChunkInternal(chunk, channelMask, declaration, draws.data(), rangeCount);
}

void DynamicVBO::BeginFrame(uint32_t frameId)
{
    // frameId is the frame that just ended: the next one is frameId + 1, so
    // that frame's handles go stale even on the very first reset.
    m_FrameNumber = frameId + 1;
    // Handles are (index, frame) pairs: indices start again every frame, so
    // per-frame chunk tables stay as large as one frame's chunks.
    m_MainThreadChunkCounter.store(0);
    m_JobThreadChunkCounter.store(0);
    m_JobFrameNumber = frameId + 1;
    m_ChunkValid = false;
    m_CurrentChunkId = DynamicVBOChunkHandle::kInvalidId;
    m_CurrentChunkFrame = DynamicVBOChunkHandle::kInvalidId;
}

bool IsCurrentDynamicVBOChunk(const DynamicVBO& vbo, const DynamicVBOChunkHandle& chunk)
{
    return vbo.IsCurrentChunk(chunk);
}

uint32_t DynamicVBOFrameCounter()
{
    // Answers the value before the increment: the first call gives 0, and BeginFrame(0) then
    // starts frame 1.
    return g_DynamicVBOFrameCounter.fetch_add(1);
}
