// A frame of 500 dynamic-geometry chunks (4 vertices of 24 bytes and 6
// indices each) through GenericDynamicVBO on Mesa (llvmpipe), against raw
// glMapBufferRange writes of the same bytes; the live-allocation count of
// the memory manager must not move once the buffers have grown. The OpenGL
// ES device's own buffer objects are still being built, so the buffers here
// are GL buffers of a small shim over the device's GL context.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
GfxDeviceGLES* Device()
{
    static GfxDeviceGLES* device = []
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        return CreateGfxDeviceGLESAtLevel(2);
    }();
    return device;
}

GLFunctionsGLES& GL()
{
    return Device()->Wrapper().gl;
}

class GLBuffer : public GfxBuffer
{
public:
    GLBuffer(Kind kind, GLuint n) : GfxBuffer(kind), name(n) {}
    GLuint name;
    GLenum Target() const { return GetKind() == kIndexBuffer ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER; }
};

// Buffers as GL names in stream usage, written through mapped ranges.
class GLBufferShim : public NullGfxDevice
{
public:
    VertexBuffer* CreateVertexBuffer() override { return Make(GfxBuffer::kVertexBuffer); }
    IndexBuffer* CreateIndexBuffer() override { return Make(GfxBuffer::kIndexBuffer); }
    void UpdateBuffer(GfxBuffer* buffer, int, int, uint32_t size, const void* data, uint32_t) override
    {
        GLBuffer* b = static_cast<GLBuffer*>(buffer);
        GL().glBindBuffer(b->Target(), b->name);
        GL().glBufferData(b->Target(), GLsizeiptr(size), data, GL_STREAM_DRAW);
        b->SetSize(size);
    }
    void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) override
    {
        GLBuffer* b = static_cast<GLBuffer*>(buffer);
        GL().glBindBuffer(b->Target(), b->name);
        return GL().glMapBufferRange(b->Target(), offset, size,
                                     GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    }
    void EndBufferWrite(GfxBuffer* buffer, uint32_t written) override
    {
        GLBuffer* b = static_cast<GLBuffer*>(buffer);
        GL().glBindBuffer(b->Target(), b->name);
        GL().glFlushMappedBufferRange(b->Target(), 0, written);
        GL().glUnmapBuffer(b->Target());
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        GLBuffer* b = static_cast<GLBuffer*>(buffer);
        GL().glDeleteBuffers(1, &b->name);
        delete b;
    }

private:
    GLBuffer* Make(GfxBuffer::Kind kind)
    {
        GLuint name = 0;
        GL().glGenBuffers(1, &name);
        return new GLBuffer(kind, name);
    }
};

int64_t LiveAllocations()
{
    MemoryManager& mm = GetMemoryManager();
    int64_t n = 0;
    for (int i = 0; i < mm.GetAllocatorCount(); ++i)
        n += mm.GetAllocator(i)->GetNumberOfAllocations();
    if (mm.GetFallbackAllocator() != nullptr)
        n += mm.GetFallbackAllocator()->GetNumberOfAllocations();
    return n;
}

constexpr int kChunks = 500;
constexpr uint32_t kStride = 24, kVertices = 4, kIndices = 6;

struct Payload
{
    uint8_t vertices[kStride * kVertices];
    uint16_t indices[kIndices] = {0, 1, 2, 0, 2, 3};
    Payload() { std::memset(vertices, 0x3F, sizeof(vertices)); }
};

void BM_DynamicVBOFrame500Chunks(benchmark::State& state)
{
    Device();
    GLBufferShim shim;
    GenericDynamicVBO vbo(shim, 2, 0x100000, 0x10000);
    const Payload payload;
    DynamicVBOChunkHandle chunks[kChunks];
    uint32_t frame = 1;
    auto runFrame = [&]
    {
        for (DynamicVBOChunkHandle& chunk : chunks)
        {
            if (!vbo.GetChunk(kStride, kVertices, kIndices, kPrimitiveTriangles, chunk))
                continue;
            std::memcpy(chunk.vertices, payload.vertices, sizeof(payload.vertices));
            std::memcpy(chunk.indices, payload.indices, sizeof(payload.indices));
            vbo.ReleaseChunk(chunk, kVertices, kIndices);
        }
        vbo.EndFrame(++frame);
    };
    for (int i = 0; i < 3; ++i)
        runFrame(); // warm-up: the buffers and chunk tables grow
    const int64_t before = LiveAllocations();
    for (auto _ : state)
        runFrame();
    state.counters["allocations"] = double(LiveAllocations() - before);
}
BENCHMARK(BM_DynamicVBOFrame500Chunks);

void BM_BaselineRawMapWrites500(benchmark::State& state)
{
    Device();
    GLuint buffers[2];
    GL().glGenBuffers(2, buffers);
    GL().glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    GL().glBufferData(GL_ARRAY_BUFFER, 0x100000, nullptr, GL_STREAM_DRAW);
    GL().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    GL().glBufferData(GL_ELEMENT_ARRAY_BUFFER, 0x10000, nullptr, GL_STREAM_DRAW);
    const Payload payload;
    const GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
    for (auto _ : state)
    {
        for (int c = 0; c < kChunks; ++c)
        {
            GL().glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
            void* v = GL().glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(c) * sizeof(payload.vertices),
                                            sizeof(payload.vertices), access);
            std::memcpy(v, payload.vertices, sizeof(payload.vertices));
            GL().glFlushMappedBufferRange(GL_ARRAY_BUFFER, 0, sizeof(payload.vertices));
            GL().glUnmapBuffer(GL_ARRAY_BUFFER);
            GL().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
            void* i = GL().glMapBufferRange(GL_ELEMENT_ARRAY_BUFFER, GLintptr(c) * sizeof(payload.indices),
                                            sizeof(payload.indices), access);
            std::memcpy(i, payload.indices, sizeof(payload.indices));
            GL().glFlushMappedBufferRange(GL_ELEMENT_ARRAY_BUFFER, 0, sizeof(payload.indices));
            GL().glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
        }
    }
    GL().glDeleteBuffers(2, buffers);
}
BENCHMARK(BM_BaselineRawMapWrites500);
} // namespace
