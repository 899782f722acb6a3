/*
 * Implements graphics doubles that keep buffers and draws in ordinary memory, where a suite can
 * read them. The dynamic VBO hands out chunk memory and copies what is drawn, while the device
 * counts updates, writes and deletions. A separate factory installs creation functions for a
 * client and a real device, with a worker that owns the real device and its thread. The factory
 * and the console capture are reached through global pointers, because the installed hooks are
 * plain functions; their destructors remove the hooks again.
 */
#include "tests/support/gfx/RecordingGfxDevice.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"

bool RecordingDynamicVBO::AllocateVertexMemory(DynamicVBOChunkHandle& chunk, uint32_t bytes)
{
    if (failAllocations)
        return false;
    // Each block is its own heap vector, so chunk pointers stay valid when m_Storage grows. At
    // least one byte is allocated so that an empty request still gets a usable address.
    m_Storage.push_back(std::make_unique<std::vector<uint8_t>>(std::max<uint32_t>(bytes, 1)));
    chunk.vertices = m_Storage.back()->data();
    // This copy is taken before any index memory exists; AllocateIndexMemory replaces it with the
    // complete chunk.
    reserved.push_back(chunk);
    return true;
}

bool RecordingDynamicVBO::AllocateIndexMemory(DynamicVBOChunkHandle& chunk, uint32_t bytes)
{
    if (failAllocations)
        return false;
    m_Storage.push_back(std::make_unique<std::vector<uint8_t>>(std::max<uint32_t>(bytes, 2)));
    chunk.indices = m_Storage.back()->data();
    // Relies on the vertex memory of the same chunk having been allocated last; otherwise the
    // record of another chunk would be overwritten.
    if (!reserved.empty())
        reserved.back() = chunk;
    return true;
}

void RecordingDynamicVBO::DrawChunkInternal(const DynamicVBOChunkHandle& chunk, uint32_t channelMask,
                                            VertexDeclaration*, const DrawBuffersRange* ranges, int rangeCount)
{
    Draw d;
    d.chunkId = chunk.id;
    // Only the first range's topology is recorded; without ranges the chunk's own render mode
    // stands in.
    d.topology = rangeCount > 0 ? ranges[0].topology : chunk.renderMode;
    d.stride = chunk.stride;
    d.vertexCount = chunk.vertexCount;
    d.indexCount = chunk.indexCount;
    d.channelMask = channelMask;
    const uint8_t* v = static_cast<const uint8_t*>(chunk.vertices);
    // The bytes are copied, so later writes to the chunk do not change the recorded draw. A stride
    // of 24 with 4 vertices gives 96 bytes; widening to size_t first keeps a large product from
    // wrapping at 32 bits.
    d.vertices.assign(v, v + size_t(chunk.stride) * chunk.vertexCount);
    if (chunk.indices != nullptr)
    {
        const uint16_t* i = static_cast<const uint16_t*>(chunk.indices);
        d.indices.assign(i, i + chunk.indexCount);
    }
    draws.push_back(std::move(d));
}

// Only counts. The memory stays in m_Storage, so pointers in reserved can still be read after a
// release.
void RecordingDynamicVBO::ReleaseChunkInternal(DynamicVBOChunkHandle&, uint32_t, uint32_t)
{
    releases++;
}

RecordingGfxDevice::~RecordingGfxDevice()
{
    // Before the base: DeleteBuffer is ours.
    DeleteDefaultBuffers();
}

IndexBuffer* RecordingGfxDevice::CreateIndexBuffer()
{
    RecordingBuffer* b = new RecordingBuffer(GfxBuffer::kIndexBuffer);
    RegisterBuffer(b);
    return b;
}

VertexBuffer* RecordingGfxDevice::CreateVertexBuffer()
{
    RecordingBuffer* b = new RecordingBuffer(GfxBuffer::kVertexBuffer);
    RegisterBuffer(b);
    return b;
}

// Replaces the whole contents, so a smaller update also shrinks the data. The usage, mode and
// flags are not recorded.
void RecordingGfxDevice::UpdateBuffer(GfxBuffer* buffer, int usage, int mode, uint32_t size, const void* data,
                                      uint32_t flags)
{
    updateBufferCalls++;
    RecordingBuffer* b = static_cast<RecordingBuffer*>(buffer);
    b->updates++;
    // Null data sizes the buffer without contents, as devices allow.
    if (data == nullptr)
        b->data.assign(size, 0);
    else
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        b->data.assign(p, p + size);
    }
    b->SetSize(size);
}

void* RecordingGfxDevice::BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size)
{
    RecordingBuffer* b = static_cast<RecordingBuffer*>(buffer);
    b->beginWrites++;
    // Grows but never shrinks: offset 16 with size 32 on an empty buffer makes 48 bytes, while a
    // larger buffer keeps its tail. The returned pointer goes straight into data, so it holds only
    // until the data is next resized.
    if (b->data.size() < size_t(offset) + size)
        b->data.resize(size_t(offset) + size);
    return b->data.data() + offset;
}

void RecordingGfxDevice::EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten)
{
    RecordingBuffer* b = static_cast<RecordingBuffer*>(buffer);
    b->endWrites++;
    // Nothing needs copying here, since the caller wrote directly into data; the count is kept as
    // reported.
    b->lastBytesWritten = bytesWritten;
}

void RecordingGfxDevice::DeleteBuffer(GfxBuffer* buffer)
{
    // A null buffer is accepted and does not count as a deletion.
    if (buffer == nullptr)
        return;
    deletedBuffers++;
    // Unregistering comes before the delete because it still needs a live buffer pointer.
    UnregisterBuffer(buffer);
    delete static_cast<RecordingBuffer*>(buffer);
}

// ---- factory ----

namespace
{
RecordingGfxFactory* g_Factory = nullptr;

class TestWorker : public GfxDeviceWorkerLink
{
public:
    ~TestWorker() override
    {
        // The thread is waited for before anything is destroyed, since it may still be running the
        // loop of this worker. The worker owns the thread object once SetRenderThread has passed
        // it in.
        if (m_Thread != nullptr)
        {
            m_Thread->WaitForExit(false);
            delete m_Thread;
        }
        DestroyRealDevice();
    }
    void SetRealDevice(GfxDevice* device) override { m_Real = device; }
    // Returns at once instead of serving commands; the count shows that the loop was entered. The
    // factory may already be gone by then, hence the null check.
    void RunMainLoop() override
    {
        if (g_Factory != nullptr)
            g_Factory->workerLoopsRun++;
    }
    void SetRenderThread(Thread* thread) override { m_Thread = thread; }
    GfxDevice* m_Real = nullptr;

private:
    void DestroyRealDevice()
    {
        // Uses the global destroy function only when this device is the registered real one and
        // not also the current device; otherwise it is deleted directly. The pointers are cleared
        // afterwards so that neither keeps a destroyed device.
        if (GetRealGfxDeviceUnchecked() == m_Real && m_Real != GetGfxDeviceUnchecked())
            DestroyRealGfxDevice();
        else
            delete m_Real;
        SetRealGfxDevice(nullptr);
        m_Real = nullptr;
    }
    Thread* m_Thread = nullptr;
};

// Holds its worker as a member, so deleting the client also waits for the thread and destroys the
// real device, before the client's base classes are torn down.
class TestClient : public NullGfxDevice, public GfxDeviceClientLink
{
public:
    GfxDeviceWorkerLink* GetWorker() override { return &m_Worker; }
    void AttachRealDevice(GfxDevice& real) override
    {
        SetRenderer(real.GetRenderer());
        SetMaxBufferedFrames(real.GetMaxBufferedFrames());
        real.GetStateCacheSeed();
    }

private:
    TestWorker m_Worker;
};

// Succeeds at setup without touching a GPU. State objects come from an inner null device, which is
// given the same renderer so that both agree.
class TestRealDevice : public GfxThreadableDevice
{
public:
    explicit TestRealDevice(int renderer)
    {
        SetRenderer(renderer);
        m_Null.SetRenderer(renderer);
    }
    void OnDeviceCreated(bool) override
    {
        if (g_Factory != nullptr)
            g_Factory->onDeviceCreatedCalls++;
    }
    void SetShadersThreadable(GpuProgram* const*, GpuProgramParamSet* const*, const uint8_t* const*) override {}
    int Init(int) override { return 0; }
    uint32_t GetActiveFramebuffer() override { return 0; }
    void SetLineAntialiasing(bool) override {}

    // Everything else as the null device does it.
    void Clear(uint32_t, const float*, float, int) override {}
    DeviceBlendState* CreateBlendState(const GfxBlendState& s) override { return m_Null.CreateBlendState(s); }
    DeviceDepthState* CreateDepthState(const GfxDepthState& s) override { return m_Null.CreateDepthState(s); }
    DeviceStencilState* CreateStencilState(const GfxStencilState& s) override { return m_Null.CreateStencilState(s); }
    DeviceRasterState* CreateRasterState(const GfxRasterState& s) override { return m_Null.CreateRasterState(s); }
    void SetBlendState(const DeviceBlendState*) override {}
    void SetRasterState(const DeviceRasterState*) override {}
    void SetDepthState(const DeviceDepthState*) override {}
    void SetStencilState(const DeviceStencilState*, int) override {}
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    void SetInvertCulling(bool) override {}
    void SetForceCullMode(int) override {}
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    void SetMirroredTransform(bool) override {}
    void SetViewport(const RectInt&) override {}
    RectInt GetViewport() const override { return RectInt(); }
    void SetScissorRect(const RectInt&) override {}
    void DisableScissor() override {}
    bool IsScissorEnabled() const override { return false; }
    RectInt GetScissorRect() const override { return RectInt(); }
    void SetTextures(int, int, const GfxTextureBinding*) override {}
    void SetTextureParams(TextureID, const GfxTextureParams&) override {}
    void SetShaderPropertiesCopied(const ShaderPropertySheet&) override {}
    bool IsShaderActive(int) const override { return false; }
    void DestroySubProgram(void*) override {}
    void ResolveColorSurface(RenderSurfaceBase*, RenderSurfaceBase*) override {}
    void DiscardContents(RenderSurfaceBase*&) override {}
    RenderSurfaceBase* GetActiveRenderColorSurface(int) const override { return nullptr; }
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override { return nullptr; }
    int GetActiveRenderTargetCount() const override { return 1; }
    size_t GetRenderSurfaceStructSize(bool) const override { return sizeof(RenderSurfaceBase); }
    bool CreateColorSurfacePlatform(RenderSurfaceBase*, int) override { return true; }
    bool CreateDepthSurfacePlatform(RenderSurfaceBase*, int) override { return true; }
    void DestroyRenderSurfacePlatform(RenderSurfaceBase*) override {}
    void SetRenderSurfaceFlags(RenderSurfaceBase*, uint32_t, uint32_t) override {}
    void UploadTexture2D(TextureID, int, const uint8_t*, int, int, int, int, int, uint32_t, int, int) override {}
    void UploadTextureSubData2D(TextureID, const uint8_t*, int, int, int, int, int, int, int, int) override {}
    void UploadTextureCube(TextureID, const uint8_t*, int, int, int, int, int, uint32_t, int) override {}
    void UploadTexture3D(TextureID, const uint8_t*, int, int, int, int, int, int, uint32_t) override {}
    void DeleteTexture(TextureID) override {}
    bool IsFrameReady() override { return true; }
    void BeginFrame() override { SetInsideFrame(true); }
    void EndFrame() override { SetInsideFrame(false); }
    void PresentFrame() override {}
    bool IsValidState() override { return true; }
    void Finish() override {}
    bool ReadPixels(int, int, int, int, uint8_t*) override { return false; }
    bool CaptureScreenshot(ImageReference&, int, int, int, int, int, int) override { return false; }
    void GrabIntoRenderTexture(RenderSurfaceBase*, RenderSurfaceBase*, int, int, int, int) override {}
    void BeforeDrawCall() override {}
    void RecreateResources() override {}
    DynamicVBO* CreateDynamicVBO() override { return m_Null.CreateDynamicVBO(); }
    void SetRenderTargets(const RenderSurfaceSetup&) override {}

private:
    NullGfxDevice m_Null;
};

GfxDevice* CreateReal(int renderer, bool flag)
{
    // Recorded before the check, so refused attempts show up too. With realRenderers holding only
    // 4, requests for 2 and then 4 leave two entries, and only the second yields a device.
    g_Factory->realRequests.push_back({renderer, flag});
    const std::vector<int>& ok = g_Factory->realRenderers;
    if (std::find(ok.begin(), ok.end(), renderer) == ok.end())
        return nullptr;
    return new TestRealDevice(renderer);
}

GfxClientCreation CreateClient(bool threaded, uint32_t flags, uint32_t streamSize)
{
    g_Factory->clientRequests.push_back({threaded, flags, streamSize});
    TestClient* client = new TestClient;
    GfxClientCreation c;
    // One object fills both roles, so device and link point to different bases of the same client
    // and only one of them may be deleted.
    c.device = client;
    c.link = client;
    return c;
}
} // namespace

RecordingGfxFactory::RecordingGfxFactory()
{
    // Set before the functions are installed, as CreateReal and CreateClient use it without a null
    // check. Only one factory can be active at a time.
    g_Factory = this;
    GfxDeviceFactory f;
    f.createRealDevice = &CreateReal;
    f.createClientDevice = &CreateClient;
    SetGfxDeviceFactory(f);
}

RecordingGfxFactory::~RecordingGfxFactory()
{
    // The functions are uninstalled before the pointer is cleared, so neither can be called with
    // no factory behind it.
    SetGfxDeviceFactory(GfxDeviceFactory());
    g_Factory = nullptr;
}

// ---- console ----

namespace
{
ConsoleCapture* g_Console = nullptr;

bool OnConsole(int, const char* format, va_list args)
{
    // Returns true when no capture is in place and false once the line has been taken.
    if (g_Console == nullptr)
        return true;
    char line[2048];
    // Longer output is cut to 2047 characters plus the terminator. The message type is dropped.
    std::vsnprintf(line, sizeof(line), format, args);
    g_Console->Append(line);
    return false;
}
} // namespace

ConsoleCapture::ConsoleCapture()
{
    g_Console = this;
    SetConsoleHook(&OnConsole);
}

ConsoleCapture::~ConsoleCapture()
{
    // Unhooked first, so no message arrives for a capture that is going away. Captures do not
    // nest: ending one removes the hook for any other.
    SetConsoleHook(nullptr);
    g_Console = nullptr;
}
