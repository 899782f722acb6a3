#pragma once

// The OpenGL ES device's vertex and index buffers and vertex declarations.
// A buffer keeps its contents in a pooled DataBufferGLES; writes go through
// mapped unsynchronised ranges where the context has them, else through a
// CPU staging copy uploaded at the end of the write.

#include <cstdint>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Memory/DynamicArray.h"

class DataBufferGLES;

// Engine buffer usage to data-buffer usage: index 4 static, 5 dynamic, 6
// stream; vertex 0 static, 1 dynamic, 2 stream, 3 static copy.
struct IndexBufferUsageMapperGLES
{
    static int Map(int usage);
};
struct VertexBufferUsageMapperGLES
{
    static int Map(int usage);
};

class DrawBufferGLES final : public GfxBuffer
{
public:
    explicit DrawBufferGLES(Kind kind) : GfxBuffer(kind), dataUsage(kind == kIndexBuffer ? 4 : 0) {}
    ~DrawBufferGLES() override;
    DrawBufferGLES* GetRealBuffer() { return this; }

    // Engine buffer usage to the data-buffer usage code.
    static int MapUsage(Kind kind, int usage);

    DataBufferGLES* data = nullptr;
    int32_t dataUsage;
    dynamic_array<uint8_t> staging{kMemDynamicArray};
    uint8_t mapped = 0;
    uint64_t writeOffset = 0;
    int32_t usage = 0;
    int32_t mode = 0;
};

class VertexDeclarationGLES final : public VertexDeclaration
{
public:
    explicit VertexDeclarationGLES(const VertexChannelLayout& l) : layout(l) {}
    VertexChannelLayout layout;
};

class VertexDeclarationCacheGLES final : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheGLES() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& key) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

// One vertex stream of a draw: its buffer (may be none) and stride.
struct VertexStreamGLES
{
    GfxBuffer* buffer = nullptr;
    uint64_t stride = 0;
};

// The byte size of one vertex channel of `format` and `dimension`.
uint32_t VertexChannelByteSize(int format, int dimension);
