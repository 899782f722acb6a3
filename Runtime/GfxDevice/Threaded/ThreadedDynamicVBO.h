#pragma once

// The dynamic vertex buffer of a device client. Chunks are staged in memory
// of the calling thread's temporary allocator and shipped through the
// command stream at release; the worker copies them into a chunk of the real
// device's dynamic buffer and draws them there. When the client does not
// serialize, every call goes to the real device's buffer unchanged.

#include <cstdint>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Threads/ThreadUtility.h"

class GfxDeviceClient;
class GfxDevice;
class StreamBuffer;

// The worker's record of the real chunks it filled, by the client's chunk
// identity: the real buffer numbers its chunks its own way.
class RealChunkTable
{
public:
    void Store(uint32_t clientId, uint32_t clientFrame, const DynamicVBOChunkHandle& real);
    const DynamicVBOChunkHandle* Find(uint32_t clientId, uint32_t clientFrame) const;
    void Clear() { m_Entries.clear(); }

private:
    struct Entry
    {
        uint32_t id;
        uint32_t frame;
        DynamicVBOChunkHandle real;
    };
    dynamic_array<Entry> m_Entries{kMemGfxThread};
};

class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);
    ~ThreadedDynamicVBO() override;

    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int renderMode,
                  DynamicVBOChunkHandle& chunk) override;
    void ReleaseChunk(DynamicVBOChunkHandle& chunk, uint32_t vertexCount, uint32_t indexCount) override;
    void DrawChunk(const DynamicVBOChunkHandle& chunk, uint32_t channelMask, VertexDeclaration* declaration,
                   const DynamicVBOChunkRange* ranges, int rangeCount) override;
    // The draw with its pass-through argument.
    void DrawChunk(const DynamicVBOChunkHandle& chunk, uint32_t channelMask, uint32_t drawArgument,
                   VertexDeclaration* declaration, const DynamicVBOChunkRange* ranges, int rangeCount);

    // A fresh handle of the main-thread numbering (geometry jobs use it).
    DynamicVBOChunkHandle MakeChunkIdentity() { return NewChunkIdentity(); }

    // Worker side of the two commands.
    static void ReadChunk(GfxDevice& real, StreamBuffer& stream, RealChunkTable& chunks);
    static void ReadDraw(GfxDevice& real, StreamBuffer& stream, const RealChunkTable& chunks);

protected:
    bool AllocateVertexMemory(DynamicVBOChunkHandle& chunk, uint32_t bytes) override { return false; }
    bool AllocateIndexMemory(DynamicVBOChunkHandle& chunk, uint32_t bytes) override { return false; }
    void DrawChunkInternal(const DynamicVBOChunkHandle& chunk, uint32_t channelMask, VertexDeclaration* declaration,
                           const DrawBuffersRange* ranges, int rangeCount) override
    {
    }
    void ReleaseChunkInternal(DynamicVBOChunkHandle& chunk, uint32_t vertexCount, uint32_t indexCount) override {}

private:
    GfxDeviceClient& m_Client;
    dynamic_array<uint8_t> m_VertexStaging{kMemTempAlloc};
    dynamic_array<uint16_t> m_IndexStaging{kMemTempAlloc};
    uint32_t m_ReleasedVertices = 0;
    uint32_t m_ReleasedIndices = 0;
    uint32_t m_Stride = 0;
    uint32_t m_RenderMode = 0;
    bool m_ChunkValid = false;
    bool m_IndicesRequested = false;
    ThreadId m_OwnerThread;
};
