#pragma once

// Client-side stand-ins for device objects. The client hands one out at
// once; the worker fills its `real` field when it runs the creation command,
// and every later command naming the stand-in is resolved through that field
// at execution time. Only the worker writes `real` in threaded mode (the
// back-buffer surfaces and the failure flag of surfaces come back after a
// wait); the main thread never reads it there.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Memory/DynamicArray.h"

class GfxDevice;
class Semaphore;

// State objects: the description first (so the client can hand the object
// out as the device's state type), the real state after it.
struct ClientBlendState : DeviceBlendState
{
    DeviceBlendState* real = nullptr;
};
struct ClientDepthState : DeviceDepthState
{
    DeviceDepthState* real = nullptr;
};
struct ClientStencilState : DeviceStencilState
{
    DeviceStencilState* real = nullptr;
};
struct ClientRasterState : DeviceRasterState
{
    DeviceRasterState* real = nullptr;
};

class ThreadedBuffer : public GfxBuffer
{
public:
    explicit ThreadedBuffer(Kind kind) : GfxBuffer(kind) {}
    int32_t usage = 0;
    int32_t mode = 0;
    void* staging = nullptr;
    uint32_t stagingOffset = 0;
    uint32_t stagingSize = 0;
    GfxBuffer* real = nullptr;
};

class ThreadedGPUSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    int GetBoneCount() const override { return boneCount; }
    int32_t boneCount = 0;
    // Stays null when the real device has no GPU skinning.
    GPUSkinPoseBuffer* real = nullptr;
};

// 48 bytes: the common surface header, the real surface, a spare word and
// the contents state the client keeps while frame statistics are timed.
struct ClientRenderSurface : RenderSurfaceBase
{
    RenderSurfaceBase* real;
    uint32_t word;
    uint32_t contentsState;
};
static_assert(sizeof(ClientRenderSurface) == 48, "client surfaces are 48 bytes");

struct ComputeProgramBox
{
    ComputeProgramHandle real = nullptr;
};
struct ComputeConstantBufferBox
{
    ComputeConstantBufferHandle real = nullptr;
    uint32_t size = 0;
};
const int kMaxComputeBuffersPerCall = 16;

class ThreadedVertexDeclaration : public VertexDeclaration
{
public:
    explicit ThreadedVertexDeclaration(const VertexChannelLayout& l) : layout(l) {}
    VertexDeclaration* real = nullptr;
    VertexChannelLayout layout;
};

// The real declaration behind a stand-in, made on first use on the thread
// that owns `device`. Null stays null.
VertexDeclaration* ResolveVertexDeclaration(GfxDevice& device, VertexDeclaration* declaration);

// One per process, shared by every client; its declarations live until the
// last client goes and never own their real declarations.
class ThreadedVertexDeclarationCache : public VertexDeclarationCache
{
public:
    ThreadedVertexDeclarationCache() = default;
    ~ThreadedVertexDeclarationCache() override;

    // The first caller creates the cache; every call takes a reference.
    static ThreadedVertexDeclarationCache& Acquire();
    // Merges the pending declarations, drops one reference; the last one
    // destroys the cache.
    static void ReleaseShared();
    static ThreadedVertexDeclarationCache* GetShared();
    int GetRefCount() const { return __atomic_load_n(&m_RefCount, __ATOMIC_SEQ_CST); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& key) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;

private:
    int32_t m_RefCount = 1;
};

// A GPU program wanted by a thread that does not write the main ring; the
// worker creates it and signals `done`.
struct GpuProgramRequest
{
    int32_t programType = 0;
    dynamic_array<uint8_t> code{kMemDynamicArray};
    CreateGpuProgramOutput* output = nullptr;
    GpuProgram** result = nullptr;
    Semaphore* done = nullptr;
};

template <class T> inline T* RealOf(T* proxyReal)
{
    return proxyReal;
}
inline GfxBuffer* RealBuffer(GfxBuffer* b)
{
    return b != nullptr ? static_cast<ThreadedBuffer*>(b)->real : nullptr;
}
inline RenderSurfaceBase* RealSurface(RenderSurfaceBase* s)
{
    return s != nullptr ? static_cast<ClientRenderSurface*>(s)->real : nullptr;
}
inline GPUSkinPoseBuffer* RealPose(GPUSkinPoseBuffer* p)
{
    return p != nullptr ? static_cast<ThreadedGPUSkinPoseBuffer*>(p)->real : nullptr;
}
inline ComputeProgramHandle RealProgram(ComputeProgramHandle h)
{
    return h != nullptr ? static_cast<ComputeProgramBox*>(h)->real : nullptr;
}
