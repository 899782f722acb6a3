#pragma once

// Per-frame dynamic geometry as the device layer uses it: a caller reserves a
// chunk of vertex (and index) memory, writes into it, releases it with the
// counts it wrote, and draws it. The device creates its buffer lazily
// (GfxDevice::GetDynamicVBO); a frame's chunks are recycled at BeginFrame.
//
// Sections: chunk handle; DynamicVBO (base behaviour, the device hooks);
// the frame counter.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "platform/threads/PlatformAtomicWord.h"

// A reserved chunk. The addresses are null until the buffer allocated the
// memory; frame has bit 31 set for chunks taken off the main thread.
struct DynamicVBOChunkHandle
{
    void* vertices = nullptr;
    void* indices = nullptr;
    uint32_t id = kInvalidId;
    uint32_t frame = kInvalidId;
    // What GetChunk reserved and ReleaseChunk recorded.
    uint32_t stride = 0;
    uint32_t maxVertices = 0;
    uint32_t maxIndices = 0;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    int32_t renderMode = kPrimitiveTriangles;

    static constexpr uint32_t kInvalidId = 0xFFFFFFFFu;
    bool IsEmpty() const { return id == kInvalidId; }
};

// One draw of a chunk: the 20-byte range record.
struct DynamicVBOChunkRange
{
    uint32_t stride = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

uint32_t DynamicVBOFrameCounter();

class DynamicVBO
{
public:
    DynamicVBO();
    virtual ~DynamicVBO();
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // Reserves room for at most maxVertices of stride bytes and maxIndices
    // 16-bit indices. Keeps the handle's id when it is one of this frame's;
    // false (and no memory) when either allocation fails.
    virtual bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int renderMode,
                          DynamicVBOChunkHandle& chunk);
    // Records what was written; the chunk stays drawable.
    virtual void ReleaseChunk(DynamicVBOChunkHandle& chunk, uint32_t vertexCount, uint32_t indexCount);
    // Nothing for a chunk without vertices (or without indices when indexed);
    // no ranges means one range over the whole chunk.
    virtual void DrawChunk(const DynamicVBOChunkHandle& chunk, uint32_t channelMask, VertexDeclaration* declaration,
                           const DynamicVBOChunkRange* ranges, int rangeCount);
    // Ends the frame with the id the main thread's AdvanceMainFrame gave:
    // per-frame fill positions are reset and earlier handles go stale. Runs
    // in command order on the device's thread (GfxDevice::ResetDynamicVBO).
    virtual void BeginFrame(uint32_t frameId);
    virtual void* GetChunkRecord(const DynamicVBOChunkHandle& chunk) { return nullptr; }

    // A handle of this buffer's current frame.
    bool IsChunkHandleValid(const DynamicVBOChunkHandle& chunk) const
    {
        return !chunk.IsEmpty() && chunk.frame == CurrentFrameWord();
    }
    // The main thread ends a rendered frame with this and passes the id it
    // answers (the previous main frame id) to GfxDevice::ResetDynamicVBO.
    static uint32_t AdvanceMainFrame() { return DynamicVBOFrameCounter(); }

    bool IsCurrentChunk(const DynamicVBOChunkHandle& chunk) const
    {
        return !chunk.IsEmpty() && chunk.id == m_CurrentChunkId && chunk.frame == m_CurrentChunkFrame;
    }
    bool WasCreatedOffMainThread() const { return m_CreatedOffMainThread; }
    uint32_t GetFrameNumber() const { return m_FrameNumber; }

protected:
    virtual bool AllocateVertexMemory(DynamicVBOChunkHandle& chunk, uint32_t bytes) = 0;
    virtual bool AllocateIndexMemory(DynamicVBOChunkHandle& chunk, uint32_t bytes) = 0;
    virtual void DrawChunkInternal(const DynamicVBOChunkHandle& chunk, uint32_t channelMask,
                                   VertexDeclaration* declaration, const DrawBuffersRange* ranges, int rangeCount) = 0;
    virtual void ReleaseChunkInternal(DynamicVBOChunkHandle& chunk, uint32_t vertexCount, uint32_t indexCount) = 0;

    // A fresh handle: both addresses null, the next id of this buffer's
    // counter, the current frame.
    DynamicVBOChunkHandle NewChunkIdentity();
    DynamicVBOChunkHandle AllocateChunkHandle() { return NewChunkIdentity(); }
    // For implementations with their own GetChunk: the chunk just reserved
    // becomes the current one (what the geometry jobs release at their end).
    void MarkCurrentChunk(const DynamicVBOChunkHandle& chunk, bool valid)
    {
        m_ChunkValid = valid;
        m_CurrentChunkId = valid ? chunk.id : DynamicVBOChunkHandle::kInvalidId;
        m_CurrentChunkFrame = valid ? chunk.frame : DynamicVBOChunkHandle::kInvalidId;
    }
    // The frame word a handle of this buffer's current frame carries.
    uint32_t CurrentFrameWord() const
    {
        return m_CreatedOffMainThread ? (m_JobFrameNumber | 0x80000000u) : (m_FrameNumber & 0x7FFFFFFFu);
    }

private:
    AtomicWord<uint32_t> m_MainThreadChunkCounter{0};
    AtomicWord<uint32_t> m_JobThreadChunkCounter{0};
    uint32_t m_FrameNumber = 0;
    uint32_t m_JobFrameNumber = 1;
    uint32_t m_CurrentChunkId = DynamicVBOChunkHandle::kInvalidId;
    uint32_t m_CurrentChunkFrame = DynamicVBOChunkHandle::kInvalidId;
    bool m_ChunkValid = false;
    bool m_CreatedOffMainThread = false;
};

bool IsCurrentDynamicVBOChunk(const DynamicVBO& vbo, const DynamicVBOChunkHandle& chunk);

// The next frame number for ResetDynamicVBO (post-increment of a global
// counter).
uint32_t DynamicVBOFrameCounter();
