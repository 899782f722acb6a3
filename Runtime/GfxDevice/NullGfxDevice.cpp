/*
 * Implements a graphics device that renders nothing: its methods raise a counter, record an
 * argument or keep a small piece of state. Several of the counted calls then forward to GfxDevice,
 * so the base class bookkeeping still runs. State objects are heap records that copy the
 * description they were made from, and m_StateObjects owns them until the destructor. Dynamic
 * geometry is written into two reusable scratch blocks, one for vertices and one for indices.
 */
#include "Runtime/GfxDevice/NullGfxDevice.h"

#include <algorithm>

#include "Runtime/Memory/MemoryManager.h"

namespace
{
// Hands out scratch memory and draws nothing.
class NullDynamicVBO final : public DynamicVBO
{
public:
    // Both blocks stay allocated between chunks, so this is where they are finally given back.
    ~NullDynamicVBO() override
    {
        ZZ_FREE(kMemGfxDevice, m_Vertices);
        ZZ_FREE(kMemGfxDevice, m_Indices);
    }

protected:
    // Asking for zero bytes succeeds even while the block is still null, so an empty chunk is not
    // reported as a failed allocation. The pointer is the one shared block: the next vertex
    // request may overwrite or free what an earlier chunk points at.
    bool AllocateVertexMemory(DynamicVBOChunkHandle& chunk, uint32_t bytes) override
    {
        chunk.vertices = Grow(m_Vertices, m_VertexCapacity, bytes);
        return bytes == 0 || chunk.vertices != nullptr;
    }
    bool AllocateIndexMemory(DynamicVBOChunkHandle& chunk, uint32_t bytes) override
    {
        chunk.indices = Grow(m_Indices, m_IndexCapacity, bytes);
        return bytes == 0 || chunk.indices != nullptr;
    }
    void DrawChunkInternal(const DynamicVBOChunkHandle&, uint32_t, VertexDeclaration*, const DrawBuffersRange*,
                           int) override
    {
    }
    void ReleaseChunkInternal(DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}

private:
    // Keeps one block that never shrinks. With a capacity of 100, a request for 60 returns the
    // same block, while 200 frees it and allocates 200 bytes. Old contents are not carried over.
    static void* Grow(void*& block, uint32_t& capacity, uint32_t bytes)
    {
        if (bytes > capacity)
        {
            ZZ_FREE(kMemGfxDevice, block);
            block = ZZ_MALLOC(kMemGfxDevice, bytes);
            // A failed allocation sets the capacity to 0, so the next non-zero request tries again
            // instead of taking the null block for a large enough one.
            capacity = block != nullptr ? bytes : 0;
        }
        return block;
    }
    void* m_Vertices = nullptr;
    void* m_Indices = nullptr;
    uint32_t m_VertexCapacity = 0;
    uint32_t m_IndexCapacity = 0;
};

// Works for state types whose sourceState can be assigned from S. Equal descriptions are not
// merged, so two calls give two objects. The device owns the result, and callers must not delete
// it.
template <class T, class S> T* NewState(dynamic_array<void*>& owned, const S& description)
{
    T* state = new T;
    state->sourceState = description;
    owned.push_back(state);
    return state;
}
} // namespace

NullGfxDevice::NullGfxDevice()
{
    SetRenderer(kGfxRendererNone);
    SetMaxBufferedFrames(1);
}

NullGfxDevice::~NullGfxDevice()
{
    // Virtual calls made from this destructor body still reach this class; from the base
    // destructor they no longer would.
    DeleteDefaultBuffers();
    // The four kinds are plain records: deleting through the right type.
    for (void* state : m_StateObjects)
        ::operator delete(state);
}

// The device becomes valid again only if both scripted flags are set: an answer of false leaves it
// invalid whatever m_HandleRestores says.
bool NullGfxDevice::HandleInvalidState()
{
    counts.handleInvalidState++;
    if (m_HandleAnswer && m_HandleRestores)
        m_Valid = true;
    return m_HandleAnswer;
}

void NullGfxDevice::BeginFrame()
{
    counts.beginFrame++;
    SetInsideFrame(true);
}

void NullGfxDevice::EndFrame()
{
    counts.endFrame++;
    SetInsideFrame(false);
}

void NullGfxDevice::SetInvertProjectionMatrix(bool invert)
{
    if (!invert)
        counts.invertProjectionCleared++;
    GfxDevice::SetInvertProjectionMatrix(invert);
}

void NullGfxDevice::ResetFrameStats()
{
    counts.resetFrameStats++;
    GfxDevice::ResetFrameStats();
}

void NullGfxDevice::AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, uint32_t flags)
{
    counts.asyncUploads++;
    lastAsyncTimeSlice = timeSliceMs;
    lastAsyncBufferSize = bufferSizeMB;
    // Streamed textures wait for this queue while they load, also in batch mode.
    GfxDevice::AsyncResourceUpload(timeSliceMs, bufferSizeMB, flags);
}

bool NullGfxDevice::SetActiveDisplay(int displayIndex)
{
    counts.setActiveDisplay++;
    lastActiveDisplay = displayIndex;
    // The request is recorded but refused, and the base class is not asked.
    return false;
}

void NullGfxDevice::EndAllGeometryJobs()
{
    counts.endAllGeometryJobs++;
    GfxDevice::EndAllGeometryJobs();
}

void NullGfxDevice::SyncAsyncRenderJobs()
{
    counts.syncAsyncRenderJobs++;
    GfxDevice::SyncAsyncRenderJobs();
}

void NullGfxDevice::EndDynamicVBOFrame(uint32_t frameNumber)
{
    counts.endDynamicVBOFrame++;
    lastDynamicVBOFrame = frameNumber;
    GfxDevice::EndDynamicVBOFrame(frameNumber);
}

void NullGfxDevice::BeforePluginRender()
{
    counts.beforePluginRender++;
    GfxDevice::BeforePluginRender();
}

void NullGfxDevice::AfterPluginRender()
{
    counts.afterPluginRender++;
    GfxDevice::AfterPluginRender();
}

void NullGfxDevice::IssueVRDeviceEvent(int eventID, intptr_t data)
{
    counts.vrEvents++;
    lastVREvent = eventID;
    GfxDevice::IssueVRDeviceEvent(eventID, data);
}

DeviceBlendState* NullGfxDevice::CreateBlendState(const GfxBlendState& state)
{
    return NewState<DeviceBlendState>(m_StateObjects, state);
}

DeviceDepthState* NullGfxDevice::CreateDepthState(const GfxDepthState& state)
{
    return NewState<DeviceDepthState>(m_StateObjects, state);
}

DeviceStencilState* NullGfxDevice::CreateStencilState(const GfxStencilState& state)
{
    return NewState<DeviceStencilState>(m_StateObjects, state);
}

DeviceRasterState* NullGfxDevice::CreateRasterState(const GfxRasterState& state)
{
    return NewState<DeviceRasterState>(m_StateObjects, state);
}

// A negative or too large index gives null, and so does a slot past the active count, because
// SetRenderTargets clears those.
RenderSurfaceBase* NullGfxDevice::GetActiveRenderColorSurface(int index) const
{
    return index >= 0 && index < kMaxSupportedRenderTargets ? m_ActiveColor[index] : nullptr;
}

DynamicVBO* NullGfxDevice::CreateDynamicVBO()
{
    return new NullDynamicVBO;
}

void NullGfxDevice::SetRenderTargets(const RenderSurfaceSetup& setup)
{
    m_ActiveColorCount = std::clamp(setup.colorCount, 0, int(kMaxSupportedRenderTargets));
    // Visits all slots, not just the active ones: going from three colour targets to one must
    // leave slots 1 and 2 null.
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_ActiveColor[i] = i < m_ActiveColorCount ? setup.color[i] : nullptr;
    m_ActiveDepth = setup.depth;
    m_Stats.renderTargetChanges++;
}
