#pragma once

// Recording stand-ins for what the device layer draws through: a DynamicVBO
// that keeps every chunk and draw, a null device with CPU-side buffers, and
// a factory that records which real devices and clients creation asked for.

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

class RecordingDynamicVBO : public DynamicVBO
{
public:
    struct Draw
    {
        uint32_t chunkId;
        int topology;
        uint32_t stride;
        uint32_t vertexCount;
        uint32_t indexCount;
        uint32_t channelMask;
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
    };

    std::vector<DynamicVBOChunkHandle> reserved;
    std::vector<Draw> draws;
    int releases = 0;
    // Each BeginFrame: its id, the draws made before it, its thread.
    std::vector<uint32_t> beginFrames;
    std::vector<size_t> drawsBeforeBeginFrame;
    std::thread::id beginFrameThread;
    // Makes the next reservations fail.
    bool failAllocations = false;

    void BeginFrame(uint32_t frameId) override
    {
        beginFrames.push_back(frameId);
        drawsBeforeBeginFrame.push_back(draws.size());
        beginFrameThread = std::this_thread::get_id();
        DynamicVBO::BeginFrame(frameId);
    }

protected:
    bool AllocateVertexMemory(DynamicVBOChunkHandle& chunk, uint32_t bytes) override;
    bool AllocateIndexMemory(DynamicVBOChunkHandle& chunk, uint32_t bytes) override;
    void DrawChunkInternal(const DynamicVBOChunkHandle& chunk, uint32_t channelMask, VertexDeclaration* declaration,
                           const DrawBuffersRange* ranges, int rangeCount) override;
    void ReleaseChunkInternal(DynamicVBOChunkHandle& chunk, uint32_t vertexCount, uint32_t indexCount) override;

private:
    std::vector<std::unique_ptr<std::vector<uint8_t>>> m_Storage;
};

class RecordingBuffer : public GfxBuffer
{
public:
    explicit RecordingBuffer(Kind kind) : GfxBuffer(kind) {}
    std::vector<uint8_t> data;
    int updates = 0;
    int beginWrites = 0;
    int endWrites = 0;
    uint32_t lastBytesWritten = 0;
};

class RecordingGfxDevice : public NullGfxDevice
{
public:
    RecordingGfxDevice() = default;
    ~RecordingGfxDevice() override;

    IndexBuffer* CreateIndexBuffer() override;
    VertexBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int usage, int mode, uint32_t size, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override { return &m_Declaration; }
    DynamicVBO* CreateDynamicVBO() override { return new RecordingDynamicVBO; }
    bool CreateColorSurfacePlatform(RenderSurfaceBase* surface, int colorFormat) override
    {
        platformCreations++;
        return !failPlatformCreation;
    }
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override { platformDestructions++; }
    void SetMirroredTransform(bool mirrored) override
    {
        mirroredCalls++;
        NullGfxDevice::SetMirroredTransform(mirrored);
    }

    RecordingDynamicVBO& Recorder() { return static_cast<RecordingDynamicVBO&>(GetDynamicVBO()); }

    bool failPlatformCreation = false;
    int platformCreations = 0;
    int platformDestructions = 0;
    int mirroredCalls = 0;
    int updateBufferCalls = 0;
    int deletedBuffers = 0;

private:
    VertexDeclaration m_Declaration;
};

// Records the devices and clients creation asks for. A real device is made
// for the renderers listed in `realRenderers`; clients are null devices
// with a worker whose loop returns at once.
struct RecordingGfxFactory
{
    struct ClientRequest
    {
        bool threaded;
        uint32_t flags;
        uint32_t streamSize;
    };
    std::vector<std::pair<int, bool>> realRequests;
    std::vector<ClientRequest> clientRequests;
    std::vector<int> realRenderers = {8, 11, 16, 17};
    int workerLoopsRun = 0;
    int onDeviceCreatedCalls = 0;

    // Installs this factory (one at a time) and, on destruction, the empty one.
    RecordingGfxFactory();
    ~RecordingGfxFactory();
};

// The console lines printed while it lives.
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    const std::string& Text() const { return m_Text; }
    void Append(const char* text) { m_Text += text; }

private:
    std::string m_Text;
};
