#pragma once

// The dynamic vertex buffer of the real devices: chunks live in device
// vertex and index buffers that are rewound every frame and only grow (to
// powers of two in stream mode), so steady frames allocate nothing.
//
// Buffer modes: 1 dynamic (every chunk gets a buffer of its own, sized to
// it), 2 stream (chunks follow each other in a buffer until it is full).

#include <cstdint>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Memory/DynamicArray.h"

class GfxDevice;
class GfxBuffer;

class GenericDynamicVBO : public DynamicVBO
{
public:
    struct ChunkRecord
    {
        bool indexed = false;
        uint32_t vertexStride = 0;
        uint32_t vertexCount = 0;
        uint32_t indexCount = 0;
        uint32_t topology = 0xFFFFFFFFu;
        GfxBuffer* vertexBuffer = nullptr;
        GfxBuffer* indexBuffer = nullptr;
        uint32_t vertexByteOffset = 0;
        uint32_t indexByteOffset = 0;
    };

    // Minimum sizes of the buffers the device asks for (Metal: stream mode,
    // 4 MiB and 64 KiB; OpenGL ES with mapped writes: stream mode, 1 MiB and
    // 64 KiB, without them dynamic mode and no minimum).
    GenericDynamicVBO(GfxDevice& device, uint32_t mode, uint32_t minimumVertexSize, uint32_t minimumIndexSize,
                      bool nativeQuads = false);
    ~GenericDynamicVBO() override;

    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int renderMode,
                  DynamicVBOChunkHandle& chunk) override;
    void ReleaseChunk(DynamicVBOChunkHandle& chunk, uint32_t vertexCount, uint32_t indexCount) override;
    void DrawChunk(const DynamicVBOChunkHandle& chunk, uint32_t channelMask, VertexDeclaration* declaration,
                   const DynamicVBOChunkRange* ranges, int rangeCount) override;
    void BeginFrame(uint32_t frameId) override;
    void* GetChunkRecord(const DynamicVBOChunkHandle& chunk) override { return FindRecord(chunk); }
    // The chunk's record; with create a table too short grows to hold it.
    ChunkRecord* GetChunkInfo(const DynamicVBOChunkHandle& chunk, bool create)
    {
        return create ? &GetRecord(chunk) : FindRecord(chunk);
    }
    void* AllocateVertexSpace(uint32_t bytes, DynamicVBOChunkHandle& chunk) { return AllocateSpace(false, bytes, chunk); }
    void* AllocateIndexSpace(uint32_t bytes, DynamicVBOChunkHandle& chunk) { return AllocateSpace(true, bytes, chunk); }

    bool LastRequestSucceeded() const { return m_LastRequestSucceeded; }
    uint32_t GetMode() const { return m_Mode; }
    size_t GetVertexBufferCount() const { return m_VertexBuffers.size(); }
    size_t GetIndexBufferCount() const { return m_IndexBuffers.size(); }
    GfxBuffer* GetVertexBuffer(size_t i) const { return m_VertexBuffers[i]; }
    uint32_t GetVertexBufferSize(size_t i) const { return m_VertexSizes[i]; }
    uint32_t GetIndexBufferSize(size_t i) const { return m_IndexSizes[i]; }

protected:
    bool AllocateVertexMemory(DynamicVBOChunkHandle& chunk, uint32_t bytes) override;
    bool AllocateIndexMemory(DynamicVBOChunkHandle& chunk, uint32_t bytes) override;
    void DrawChunkInternal(const DynamicVBOChunkHandle& chunk, uint32_t channelMask, VertexDeclaration* declaration,
                           const DrawBuffersRange* ranges, int rangeCount) override;
    void ReleaseChunkInternal(DynamicVBOChunkHandle& chunk, uint32_t vertexCount, uint32_t indexCount) override;

private:
    ChunkRecord* FindRecord(const DynamicVBOChunkHandle& chunk);
    ChunkRecord& GetRecord(const DynamicVBOChunkHandle& chunk);
    void* AllocateSpace(bool index, uint32_t bytes, DynamicVBOChunkHandle& chunk);
    void CommitChunk(DynamicVBOChunkHandle& chunk, uint32_t vertexCount, uint32_t indexCount);
    void DrawChunkRanges(const DynamicVBOChunkHandle& chunk, VertexDeclaration* declaration,
                         const DrawBuffersRange* ranges, int rangeCount, uint32_t stride);
    dynamic_array<ChunkRecord>& TableFor(uint32_t frameWord);

    GfxDevice& m_Device;
    uint32_t m_Mode;
    dynamic_array<GfxBuffer*> m_VertexBuffers{kMemGfxDevice};
    dynamic_array<GfxBuffer*> m_IndexBuffers{kMemGfxDevice};
    dynamic_array<uint32_t> m_VertexSizes{kMemGfxDevice};
    dynamic_array<uint32_t> m_IndexSizes{kMemGfxDevice};
    uint32_t m_VertexWriteOffset = 0;
    uint32_t m_IndexWriteOffset = 0;
    int64_t m_CurrentVertexBuffer = -1;
    int64_t m_CurrentIndexBuffer = -1;
    uint32_t m_MinimumVertexSize;
    uint32_t m_MinimumIndexSize;
    bool m_NativeQuads;
    bool m_LastRequestSucceeded = false;
    dynamic_array<uint16_t> m_QuadScratch{kMemGfxDevice};
    dynamic_array<ChunkRecord> m_Tables[3]; // main (even frames), main (odd), render thread
};

// The buffer a device makes for itself: Metal stream mode with 4 MiB and
// 64 KiB minimums; OpenGL ES stream mode with 1 MiB and 64 KiB when the
// capabilities report mapped buffer writes, else dynamic mode without
// minimums.
GenericDynamicVBO* CreateGenericDynamicVBOForDevice(GfxDevice& device, int renderer, bool mappedBufferWrites,
                                                    bool nativeQuads = false);
