// A frame of 500 dynamic-geometry chunks (4 vertices of 24 bytes and 6
// indices each) through GenericDynamicVBO on Mesa (llvmpipe), against raw
// glMapBufferRange writes of the same bytes; the live-allocation count of
// the memory manager must not move once the buffers have grown. The chunks
// live in the OpenGL ES device's own stream buffers, made by the device.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// Writes the same 500 small chunks per frame in two ways: through the device's dynamic VBO, and by
// mapping ranges of two plain buffers directly. Both use one device, created on first use and
// kept, and copy from the same Payload layout, so the difference is the cost of chunk handling. No
// draw call is issued in either loop. The VBO run also compares the count of live allocations
// before and after its timed frames.
GfxDeviceGLES* Device()
{
    static GfxDeviceGLES* device = []
    {
        // Set before the device exists, so that Mesa sees it when it starts up. The final 0 leaves
        // a value already in the environment alone.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        return CreateGfxDeviceGLESAtLevel(2);
    }();
    return device;
}

GLFunctionsGLES& GL()
{
    return Device()->Wrapper().gl;
}

// Counts blocks still live, not calls: a block taken and freed within a frame doesn't show. Use it
// for differences between two moments.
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
// A chunk is 4 * 24 = 96 bytes of vertices and 6 * 2 = 12 bytes of indices, so a frame writes
// 48000 and 6000 bytes.
constexpr uint32_t kStride = 24, kVertices = 4, kIndices = 6;

struct Payload
{
    uint8_t vertices[kStride * kVertices];
    uint16_t indices[kIndices] = {0, 1, 2, 0, 2, 3};
    Payload() { std::memset(vertices, 0x3F, sizeof(vertices)); }
};

void BM_DynamicVBOFrame500Chunks(benchmark::State& state)
{
    DynamicVBO& vbo = Device()->GetDynamicVBO();
    // The cast is just a test: with another implementation behind the interface, the figures would
    // describe something else.
    if (dynamic_cast<GenericDynamicVBO*>(&vbo) == nullptr)
    {
        state.SkipWithError("the device has no generic dynamic VBO");
        return;
    }
    const Payload payload;
    DynamicVBOChunkHandle chunks[kChunks];
    uint32_t frame = 1;
    // One frame: get, fill and release each chunk at its full size, then move on to the next frame
    // number. The counter is raised first, so the first call passes 2.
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
        vbo.BeginFrame(++frame);
    };
    for (int i = 0; i < 3; ++i)
        runFrame(); // warm-up: the buffers and chunk tables grow
    // Taken after the warm-up, so growth in those three frames isn't counted.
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
    // Storage is allocated once, outside the timing, and is larger than a frame's 48000 vertex
    // bytes and 6000 index bytes.
    GL().glBufferData(GL_ARRAY_BUFFER, 0x100000, nullptr, GL_STREAM_DRAW);
    GL().glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    GL().glBufferData(GL_ELEMENT_ARRAY_BUFFER, 0x10000, nullptr, GL_STREAM_DRAW);
    const Payload payload;
    // With explicit flushing, written bytes must be flushed before the unmap or their contents are
    // undefined. Unsynchronized mapping doesn't wait for earlier use of the buffer, which suits
    // ranges that no draw reads.
    const GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
    for (auto _ : state)
    {
        for (int c = 0; c < kChunks; ++c)
        {
            GL().glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
            // Chunk c starts at c * 96, so the last one covers 47904 to 48000 and ranges within a
            // frame don't overlap. The buffer has to be unmapped before the next chunk maps it
            // again.
            void* v = GL().glMapBufferRange(GL_ARRAY_BUFFER, GLintptr(c) * sizeof(payload.vertices),
                                            sizeof(payload.vertices), access);
            std::memcpy(v, payload.vertices, sizeof(payload.vertices));
            // The flush offset counts from the start of the mapped range, not of the buffer, hence
            // 0 for every chunk.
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
